// Numbers written to be read back do not depend on the locale: a comparison
// with bootstrap p-values run under de_DE.UTF-8 (decimal comma, grouping)
// gives what it gives under C.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <random>
#include <string>

#include "analysis/Comparison.h"
#include "analysis/Quantile.h"
#include "text/FullPrecision.h"

namespace ostrevy {
namespace {

// Sets de_DE.UTF-8 for the whole program (C and C++) while it lives. Uses an
// installed locale where there is one, else compiles it from the sources that
// Debian's locales package ships into a folder of its own (LOCPATH).
class GermanLocale {
 public:
  GermanLocale() {
    if (!Set()) {
      char tmpl[] = "/tmp/ostrevy-de-XXXXXX";
      if (!mkdtemp(tmpl)) return;
      dir_ = tmpl;
      const std::string build = "localedef -i de_DE -f UTF-8 '" + dir_ + "/de_DE.UTF-8' >/dev/null 2>&1";
      if (std::system(build.c_str()) == -1) return;
      setenv("LOCPATH", dir_.c_str(), 1);
      if (!Set()) return;
    }
    active_ = std::localeconv()->decimal_point[0] == ',';
  }
  ~GermanLocale() {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    if (!dir_.empty()) {
      unsetenv("LOCPATH");
      std::filesystem::remove_all(dir_);
    }
  }
  GermanLocale(const GermanLocale&) = delete;
  GermanLocale& operator=(const GermanLocale&) = delete;
  bool Active() const { return active_; }

 private:
  static bool Set() {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) return false;
    try {
      std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
      std::setlocale(LC_ALL, "C");
      return false;
    }
    return true;
  }
  std::string dir_;
  bool active_ = false;
};

Comparison CompareWithPValues(const std::vector<extended>& sample) {
  FitWorkspace ws;
  LoadSample(ws.Store, sample);
  auto comparison = CompareModels(FitStart{}, ws);
  BootstrapRequest request;
  request.Replicates = 100;
  request.Seed = 3;
  EXPECT_TRUE(AddBootstrapPValues(*comparison, request));
  return *comparison;
}

TEST(Locale, ComparisonUnderGermanLocaleIsTheSame) {
  // Estimated bounds reach beyond the typed ones, so their replicates' starts
  // are written and read back.
  std::mt19937_64 rng(5);
  std::gamma_distribution<double> two(2), three(3);
  std::vector<extended> sample;
  for (int i = 0; i < 200; ++i) {
    const double x = two(rng), y = three(rng);
    sample.push_back(x / (x + y));  // beta(2, 3)
  }
  std::sort(sample.begin(), sample.end());
  const Comparison plain = CompareWithPValues(sample);
  const GermanLocale german;
  if (!german.Active()) GTEST_SKIP() << "de_DE.UTF-8 could not be set or built here";
  EXPECT_EQ(FullPrecisionText(0.5L), "0.5");
  const Comparison local = CompareWithPValues(sample);
  ASSERT_EQ(local.Rows.size(), plain.Rows.size());
  for (std::size_t i = 0; i < plain.Rows.size(); ++i) {
    const ComparisonRow& p = plain.Rows[i];
    const ComparisonRow& l = local.Rows[i];
    SCOPED_TRACE(ModelChoiceName(p.Choice));
    EXPECT_EQ(l.Choice, p.Choice);
    EXPECT_EQ(l.Outcome.Status, p.Outcome.Status);
    EXPECT_EQ(l.Outcome.Results.LogLik, p.Outcome.Results.LogLik);
    ASSERT_EQ(l.PValues.has_value(), p.PValues.has_value());
    if (!p.PValues) continue;
    EXPECT_EQ(l.PValues->Failed, p.PValues->Failed);
    EXPECT_EQ(l.PValues->KS, p.PValues->KS);
    EXPECT_EQ(l.PValues->CvM, p.PValues->CvM);
    EXPECT_EQ(l.PValues->AD, p.PValues->AD);
  }
}

}  // namespace
}  // namespace ostrevy
