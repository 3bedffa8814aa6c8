// ostrevy-fit --compare: the six model choices in one table or JSON array.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"

namespace {

std::vector<std::vector<std::string>> Table(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : Split(text, '\n')) {
    if (!line.empty()) rows.push_back(Split(line, '\t'));
  }
  return rows;
}

const char* const kSample = "0.12\n0.18\n0.25\n0.27\n0.31\n0.33\n0.4\n0.46\n0.52\n0.61\n0.7\n0.83\n";

TEST_F(FitTest, CompareTableRanksTheSixChoicesByAIC) {
  const Outcome o = Fit("--compare " + Quoted(File("s.txt", kSample)));
  ASSERT_EQ(o.status, 0) << o.err;
  const auto rows = Table(o.out);
  ASSERT_EQ(rows.size(), 7u);
  const std::vector<std::string> header = {"model", "k",   "a",    "m",   "b",  "n1",  "n3",     "alpha",  "loglik",
                                           "best_loglik", "AIC", "AICc", "BIC", "KS", "CvM", "AD", "status", "message"};
  EXPECT_EQ(rows[0], header);
  std::vector<std::string> models;
  double lastAIC = -1e300;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& r = rows[i];
    ASSERT_EQ(r.size(), header.size()) << o.out;
    models.push_back(r[0]);
    // A row ranked by the search's answer says nothing; one ranked by a
    // better fit beside it names that fit; where the likelihood has no finite
    // maximum (the UTSP always) the row says so, ranked by its regular fit.
    if (r[16] == "no_maximum") {
      EXPECT_TRUE(r[0] == "utsp" || r[0] == "gtsp") << r[0];
      EXPECT_EQ(r[17].rfind("The likelihood has no finite maximum: ", 0), 0u) << r[17];
      EXPECT_NE(r[17].find("; The best regular fit (at least two values on each side of m): "), std::string::npos);
    } else if (r[8] == r[9]) {
      EXPECT_EQ(r[16], "ok");
      EXPECT_EQ(r[17], "");
    } else {
      EXPECT_EQ(r[16], "ok");
      EXPECT_GT(std::stod(r[9]), std::stod(r[8]));
      EXPECT_EQ(r[17].rfind("A better fit exists: log-likelihood ", 0), 0u) << r[17];
    }
    const double aic = std::stod(r[10]);
    EXPECT_LE(lastAIC, aic);
    lastAIC = aic;
    // AIC = 2k - 2 lnL of the fit the row is ranked by
    EXPECT_NEAR(aic, 2 * std::stod(r[1]) - 2 * std::stod(r[9]), 1e-12);
  }
  std::sort(models.begin(), models.end());
  EXPECT_EQ(models, (std::vector<std::string>{"gtsp", "triangular", "triangular-bounds", "tsp", "tsp-bounds", "utsp"}));
  // Each row describes its fitted distribution whole: the typed bounds where
  // they are fixed, n = 2 and alpha = 1 where the model holds them.
  for (const auto& r : rows) {
    if (r[0] == "triangular") {
      EXPECT_EQ(std::vector<std::string>(r.begin() + 1, r.begin() + 8),
                (std::vector<std::string>{"1", "0", r[3], "1", "2", "2", "1"}));
    }
    if (r[0] == "tsp") {
      EXPECT_EQ(r[1], "2");
      EXPECT_EQ(r[4], "1");
      EXPECT_EQ(r[5], r[6]);
    }
    if (r[0] == "tsp-bounds") {
      EXPECT_EQ(r[1], "4");
      // The best fit's bounds (a may sit at X(1), its limit with m = a).
      EXPECT_LE(std::stod(r[2]), 0.12);
      EXPECT_GT(std::stod(r[4]), 0.83);
    }
  }
}

TEST_F(FitTest, CompareKeepsRefusedAndFaultedRows) {
  // Equal values: the triangular fits, the TSP faults, the bounds cannot be estimated.
  const Outcome o = Fit("--compare --m 5 --b 10 " + Quoted(File("e.txt", "5\n5\n5\n")));
  ASSERT_EQ(o.status, 0) << o.err;
  const auto rows = Table(o.out);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[1][0], "triangular");
  EXPECT_EQ(rows[1][16], "ok");
  int faults = 0, refusals = 0;
  for (std::size_t i = 2; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 18u);
    EXPECT_NE(rows[i][17], "");
    EXPECT_EQ(rows[i][8], "");  // no log-likelihood
    faults += rows[i][16] == "fault";
    refusals += rows[i][16] == "refused";
  }
  EXPECT_GT(faults, 0);
  EXPECT_GT(refusals, 0);
  // No choice fits: exit status 1, the rows still printed.
  const Outcome none = Fit("--compare --a 0.3 " + Quoted(File("s.txt", kSample)));
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(Table(none.out).size(), 7u);
}

TEST_F(FitTest, CompareJsonAndBootstrap) {
  const std::string file = Quoted(File("s.txt", kSample));
  const Outcome json = Fit("--compare --json " + file);
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.front(), '[');
  EXPECT_EQ(json.out.substr(json.out.size() - 2), "]\n");
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '{'), 6);
  for (const char* key : {"\"model\": \"utsp\"", "\"k\": 4", "\"loglik\": ", "\"AICc\": ", "\"AD\": ",
                          "\"status\": \"ok\"", "\"message\": \"\""}) {
    EXPECT_NE(json.out.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(json.out.find("p_KS"), std::string::npos);

  // p-values: three more columns, the same for the same seed.
  const Outcome boot = Fit("--compare --bootstrap 9 --seed 4 " + file);
  ASSERT_EQ(boot.status, 0) << boot.err;
  const auto rows = Table(boot.out);
  ASSERT_EQ(rows[0].size(), 21u);
  EXPECT_EQ(std::vector<std::string>(rows[0].begin() + 16, rows[0].begin() + 19),
            (std::vector<std::string>{"p_KS", "p_CvM", "p_AD"}));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const double p = std::stod(rows[i][16]);
    EXPECT_GE(p, 0.1);
    EXPECT_LE(p, 1);
  }
  EXPECT_EQ(Fit("--seed=4 --bootstrap=9 --compare " + file).out, boot.out);
  const Outcome bootJson = Fit("--compare --json --bootstrap 9 " + file);
  EXPECT_NE(bootJson.out.find("\"p_AD\": "), std::string::npos);
  EXPECT_NE(bootJson.out.find("\"replicates\": 9"), std::string::npos);
}

// A degenerate row (TSP with the bounds estimated, n < 1 on eight values):
// status "degenerate" with its notice as the message, never a silent "ok";
// ranked by its best regular fit, both log-likelihoods shown.
TEST_F(FitTest, CompareSaysADegenerateRow) {
  const std::string file = Quoted(File("eight.txt", "0.1\n0.25\n0.3\n0.4\n0.45\n0.6\n0.75\n0.8\n"));
  const Outcome o = Fit("--compare " + file);
  ASSERT_EQ(o.status, 0) << o.err;
  const auto rows = Table(o.out);
  const auto tsp = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r[0] == "tsp-bounds"; });
  ASSERT_NE(tsp, rows.end());
  EXPECT_EQ((*tsp)[16], "degenerate");
  EXPECT_EQ((*tsp)[17].rfind("The estimate has n = 0.28966521 < 1, where the likelihood has no maximum", 0), 0u);
  EXPECT_NE((*tsp)[17].find("; The best regular fit (n >= 1, finite bounds): log-likelihood 2.85339955"),
            std::string::npos);
  EXPECT_EQ((*tsp)[8].substr(0, 5), "13.05");  // the search's
  EXPECT_EQ((*tsp)[9].substr(0, 4), "2.85");   // the regular fit's, which ranks it
  EXPECT_NE(rows[1][0], "tsp-bounds");
  const Outcome json = Fit("--compare --json " + file);
  EXPECT_NE(json.out.find("\"best_loglik\": 2.85"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"status\": \"degenerate\", \"message\": \"The estimate has n = 0.28966521 < 1"),
            std::string::npos)
      << json.out;
}

TEST_F(FitTest, CompareUsageErrors) {
  const std::string file = Quoted(File("s.txt", kSample));
  for (const std::string& args : {"--bootstrap 10 " + file, "--seed 3 " + file, "--compare --bootstrap 0 " + file,
                                  "--compare --intervals 10 " + file, "--compare --bootstrap " + file,
                                 "--compare --bootstrap x " + file, "--compare --seed -1 " + file,
                                 "--compare " + file + " " + file}) {
    const Outcome o = Fit(args);
    EXPECT_EQ(o.status, 64) << args;
    EXPECT_NE(o.err.find("Usage: ostrevy-fit"), std::string::npos) << args;
  }
}

}  // namespace
