// ostrevy-fit --summary: the summary lines after the fields, --quantiles,
// the JSON member, and usage errors.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"

namespace {

using namespace cli_run;

class SummaryCliTest : public FitTest {
 protected:
  // Thirty values drawn from a beta(2, 4) distribution, written with six decimals.
  std::string Sample() {
    std::string text = "0.100044 0.123845 0.128323 0.158049 0.191606 0.212677 0.237964 0.267248 0.287070 0.298319 0.313233 0.314768 0.335593 0.356015 0.359550 0.360693 0.361036 0.378184 0.389135 0.390799 0.433979 0.503129 0.516990 0.536061 0.570707 0.611579 0.640296 0.640856 0.769898 0.774713";
    // The values are stored on one line with spaces between them; here each space becomes a
    // newline, and the newline added below ends the thirtieth value, so the file holds one value
    // per line.
    for (char& c : text) c = c == ' ' ? '\n' : c;
    return Quoted(File("sample.txt", text + "\n"));
  }
};

// Each label is the text before a line's first tab. A line without a tab is kept whole, because
// find then returns npos, and the newline at the very end adds no empty label.
std::vector<std::string> Labels(const std::string& lines) {
  std::vector<std::string> labels;
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) labels.push_back(line.substr(0, line.find('\t')));
  return labels;
}

TEST_F(SummaryCliTest, LinesAfterTheFields) {
  const std::string sample = Sample();
  // The last case starts from bounds of -1 and 2, well outside the sample's range of 0.100044 to
  // 0.774713, and has them estimated.
  for (const std::string model : {"--model triangular", "--model tsp", "--model gtsp", "--model utsp",
                                  "--support estimate --model tsp --a -1 --b 2"}) {
    SCOPED_TRACE(model);
    const Outcome plain = Fit(model + " " + sample);
    const Outcome o = Fit(model + " --summary " + sample);
    ASSERT_EQ(o.status, 0) << o.err;
    // This has to be an ASSERT: if the summary run printed less than the plain run, the substr
    // below would start past the end and throw.
    ASSERT_EQ(o.out.substr(0, plain.out.size()), plain.out) << "the eight fields first, unchanged";
    const std::string rest = o.out.substr(plain.out.size());
    EXPECT_EQ(Labels(rest), (std::vector<std::string>{"Mean", "Standard deviation", "Mode", "Median", "Skewness",
                                                      "P1", "P5", "P10", "P20", "P50", "P80", "P90", "P95", "P99"}));
    EXPECT_TRUE(std::regex_search(rest, std::regex("^Mean\t0\\.[0-9]{10}\n"))) << rest;
    // P50 is the median.
    std::smatch median, p50;
    // The newline before each label ties the match to the start of a line. The matches point into
    // rest, which therefore has to outlive them, and they are compared as text, so both lines must
    // print the same digits.
    ASSERT_TRUE(std::regex_search(rest, median, std::regex("\nMedian\t([^\n]*)\n")));
    ASSERT_TRUE(std::regex_search(rest, p50, std::regex("\nP50\t([^\n]*)\n")));
    EXPECT_EQ(median[1], p50[1]);
  }
  const Outcome chosen = Fit("--model tsp --quantiles 0.1,0.025,0.9 " + sample);
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  const std::vector<std::string> labels = Labels(chosen.out);
  // The chosen quantiles keep the order given, unsorted, and each label is the probability times
  // 100: 0.025 gives P2.5. The option brings the summary without --summary.
  EXPECT_EQ(std::vector<std::string>(labels.end() - 3, labels.end()), (std::vector<std::string>{"P10", "P2.5", "P90"}));
}

TEST_F(SummaryCliTest, JsonGainsASummaryObject) {
  const Outcome o = Fit("--json --model tsp --summary --quantiles=0.1,0.5,0.9 " + Sample());
  ASSERT_EQ(o.status, 0) << o.err;
  // The closing braces and the $ make the summary the last member of the object. Quantile keys are
  // probabilities, such as 0.1, where the text output has P10.
  EXPECT_TRUE(std::regex_search(
      o.out, std::regex("\\},\n  \"summary\": \\{\"mean\": [0-9.e-]+, \"sd\": [0-9.e-]+, \"mode\": [0-9.e-]+, "
                        "\"median\": ([0-9.e-]+), \"skewness\": -?[0-9.e-]+, \"quantiles\": \\{\"0\\.1\": [0-9.e-]+, "
                        "\"0\\.5\": ([0-9.e-]+), \"0\\.9\": [0-9.e-]+\\}\\}\n\\}\n$")))
      << o.out;
  // A U-shaped fit has no single mode: null, and an empty text without --json.
  const std::string u = Quoted(File("u.txt", "0.01\n0.02\n0.03\n0.5\n0.97\n0.98\n0.99\n"));
  const Outcome uj = Fit("--json --model tsp --summary " + u);
  ASSERT_EQ(uj.status, 0) << uj.err;
  EXPECT_NE(uj.out.find("\"mode\": null"), std::string::npos) << uj.out;
  EXPECT_NE(Fit("--model tsp --summary " + u).out.find("\nMode\t\nMedian\t"), std::string::npos);
}

TEST_F(SummaryCliTest, UsageErrors) {
  const std::string sample = Sample();
  for (const std::string args : {"--quantiles 0.1,1", "--quantiles x", "--quantiles ''", "--summary --compare",
                                 "--summary --format csv", "--quantiles"}) {
    // The bare --quantiles must come last with nothing after it; otherwise the sample's path would
    // be taken as its value and the missing value would go untested.
    const Outcome o = Fit(args + " " + (args == "--quantiles" ? "" : sample));
    EXPECT_EQ(o.status, 64) << args;
    EXPECT_NE(o.err.find("Usage: ostrevy-fit"), std::string::npos) << args;
    EXPECT_EQ(o.out, "") << args;
  }
}

}  // namespace
