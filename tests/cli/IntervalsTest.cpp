// ostrevy-fit --intervals: the interval lines after the fields, the JSON
// member, the messages about refused and faulted replicates, usage errors.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"

namespace {

class IntervalsTest : public FitTest {
 protected:
  // Thirty values drawn from a beta(2, 4) distribution, written with six decimals.
  std::string Sample() {
    std::string text = "0.100044 0.123845 0.128323 0.158049 0.191606 0.212677 0.237964 0.267248 0.287070 0.298319 0.313233 0.314768 0.335593 0.356015 0.359550 0.360693 0.361036 0.378184 0.389135 0.390799 0.433979 0.503129 0.516990 0.536061 0.570707 0.611579 0.640296 0.640856 0.769898 0.774713";
    for (char& c : text) c = c == ' ' ? '\n' : c;
    return Quoted(File("sample.txt", text + "\n"));
  }
};

// The lines after the eight fields, for each model choice: exactly the
// estimated quantities, in order, low <= high, numbers as the fields show them.
TEST_F(IntervalsTest, OneLinePerEstimatedQuantityAfterTheFields) {
  const struct {
    std::string options;
    std::string kind;  // the bootstrap's kind, not given to the plain run
    std::vector<std::string> labels;
  } rows[] = {
      {"--model triangular", "", {"Parameter M", "Log-Likelihood"}},
      {"--model tsp", "", {"Parameter M", "Parameter n or n1", "Log-Likelihood"}},
      {"--model utsp", "--nonparametric",
       {"Parameter M", "Parameter n or n1", "Parameter n or n3", "Parameter alpha", "Log-Likelihood"}},
      {"--support estimate --model tsp --a -1 --b 2", "--nonparametric",
       {"Parameter A", "Parameter M", "Parameter B", "Parameter n or n1", "Log-Likelihood"}},
  };
  const std::string sample = Sample();
  // A fourth column only when more than 5 % of the replicates were refused
  // or faulted (a few UTSP resamples fault).
  const std::regex line("([^\t]+)\t(-?[0-9]+\\.[0-9]{8})\t(-?[0-9]+\\.[0-9]{8})(\t[0-9]+ of 40 replicates refused or faulted)?");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.options);
    const Outcome plain = Fit(row.options + " " + sample);
    const Outcome o = Fit(row.options + " " + row.kind + " --intervals 40 --seed 7 " + sample);
    ASSERT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(o.out.substr(0, plain.out.size()), plain.out) << "the eight fields first, unchanged";
    // With the bounds estimated, their intervals are said to be approximate.
    const bool estimated = row.options.find("--support estimate") != std::string::npos;
    EXPECT_EQ(o.err.find("Bootstrap: The bootstrap intervals of the support bounds a and b are approximate") !=
                  std::string::npos,
              estimated)
        << o.err;
    std::istringstream rest(o.out.substr(plain.out.size()));
    std::string text;
    std::size_t k = 0;
    for (; std::getline(rest, text); ++k) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(text, m, line)) << text;
      ASSERT_LT(k, row.labels.size());
      EXPECT_EQ(m[1], row.labels[k]);
      EXPECT_LE(std::stold(m[2]), std::stold(m[3])) << text;
    }
    EXPECT_EQ(k, row.labels.size());
    EXPECT_EQ(Fit(row.options + " " + row.kind + " --intervals=40 --seed=7 " + sample).out, o.out) << "same seed, same lines";
  }
  EXPECT_NE(Fit("--model tsp --intervals 40 --seed 8 " + sample).out,
            Fit("--model tsp --intervals 40 --seed 7 " + sample).out);
}

TEST_F(IntervalsTest, JsonGainsAnIntervalsObject) {
  const Outcome o = Fit("--json --model tsp --intervals 30 --level 0.9 --seed 5 --nonparametric " + Sample());
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  for (const char* part : {
           "\"Likelihood\": {\"text\": ",
           "},\n  \"intervals\": {\"replicates\": 30, \"level\": 0.899999999999999999978,",
           "\"kind\": \"nonparametric\", \"seed\": 5,\n    \"done\": 30, \"refused\": 0, \"faulted\": 0, "
           "\"not_converged\": 0, \"jackknife_fits\": 30, \"jackknife_failed\": 0,\n    \"parameters\": {\n",
           "      \"Parameter M\": {\"estimate\": ",
           "      \"Parameter n or n1\": {\"estimate\": ",
           "      \"Log-Likelihood\": {\"estimate\": ",
           ", \"std_error\": ",
           ", \"percentile\": [",
           ", \"bca\": ",
       }) {
    EXPECT_NE(o.out.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(o.out.substr(o.out.size() - 11), "}\n    }}\n}\n");
  EXPECT_EQ(o.out.find("Parameter alpha\": {\"estimate"), std::string::npos);
}

// Resamples of the tied sample with only the value 0.5 fault; the other
// replicates still give intervals, and standard error says how many faulted.
TEST_F(IntervalsTest, FaultedReplicatesAreReported) {
  const Outcome o = Fit("--model tsp --intervals 50 --nonparametric " + Quoted(File("tied.txt", "0.5\n0.5\n0.5\n0.5\n0.7\n")));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(std::regex_search(o.err, std::regex("^Bootstrap: [1-9][0-9]? of 50 replicates faulted \\(first: .+\\)\n")))
      << o.err;
  // More than 5 % of them: the count on the interval lines too.
  EXPECT_TRUE(std::regex_search(o.out, std::regex("\nParameter M\t[0-9.]+\t[0-9.]+\t[1-9][0-9]? of 50 replicates "
                                                  "refused or faulted\n")))
      << o.out;
}

// More than 5 % of the replicates refused (resamples of 0.2 alone cannot
// have their bounds estimated): every interval line carries the count in a
// fourth column, standard error and the JSON say it, and the JSON notes the
// estimated bounds' intervals as approximate.
TEST_F(IntervalsTest, ManyRefusedReplicatesAreSaidOnEveryLine) {
  const std::string sample = Quoted(File("piled.txt", "0.2\n0.2\n0.2\n0.8\n"));
  const std::string options = "--support estimate --model triangular --intervals 100 --nonparametric --seed 1 ";
  const Outcome o = Fit(options + sample);
  ASSERT_EQ(o.status, 0) << o.err;
  std::smatch count;
  ASSERT_TRUE(std::regex_search(o.err, count, std::regex("\nBootstrap: ([0-9]+) of 100 replicates \\([0-9.]+ %\\) "
                                                         "were refused or faulted: the intervals rest on the ")))
      << o.err;
  const std::string said = count[1].str() + " of 100 replicates refused or faulted";
  int lines = 0;
  for (const char* label : {"Parameter A", "Parameter M", "Parameter B", "Log-Likelihood"}) {
    const std::regex line(std::string("\n") + label + "\t[-0-9.]+\t[-0-9.]+\t" + said + "[^\n]*\n");
    lines += std::regex_search(o.out, line);
  }
  EXPECT_EQ(lines, 4) << o.out;

  const Outcome json = Fit("--json " + options + sample);
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("    \"notes\": [\"" + count[1].str() + " of 100 replicates ("), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\", \"The bootstrap intervals of the support bounds a and b are approximate"),
            std::string::npos);
  EXPECT_NE(json.out.find(", \"note\": \"" + said), std::string::npos) << json.out;
}

TEST_F(IntervalsTest, UsageErrors) {
  const std::string sample = Sample();
  for (const std::string args : {"--level 0.9", "--seed 3", "--nonparametric", "--intervals 0", "--intervals x",
                                 "--intervals 10 --level 1", "--intervals 10 --level 0", "--intervals 10 --level x",
                                 "--intervals 10 --seed -1", "--intervals 1000001", "--intervals 10 --format csv",
                                 "--intervals"}) {
    const Outcome o = Fit(args + " " + (args == "--intervals" ? "" : sample));
    EXPECT_EQ(o.status, 64) << args;
    EXPECT_NE(o.err.find("Usage: ostrevy-fit"), std::string::npos) << args;
    EXPECT_EQ(o.out, "") << args;
  }
}

}  // namespace
