// ostrevy-fit on data as users hold it: the start from the data (--start
// data), values in any order (--sort), a column of delimited text (--column,
// --delimiter), and --version.

#include <string>

#include "CliRun.h"

namespace {

const std::string kTwentyToSixty = "20\n25\n31\n33\n40\n47\n60\n";

TEST_F(FitTest, VersionIsAnswered) {
  const Outcome r = Fit("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ostrevy-fit " OSTREVY_VERSION "\n");
}

TEST_F(FitTest, StartFromTheDataFillsWhatWasNotGiven) {
  const std::string file = Quoted(File("hours.txt", kTwentyToSixty));
  // The defaults stay 0, 0.5, 1, 2 without it.
  Outcome r = Fit("--model tsp " + file);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Parameter B should be strictly larger than X(s)\n");
  for (const std::string options : {"--model tsp", "--model utsp", "--support estimate --model tsp"}) {
    SCOPED_TRACE(options);
    r = Fit(options + " --start data " + file);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Log-Likelihood\t"), std::string::npos);
  }
  // Given values are kept: a = 25 is refused against X(1) = 20.
  r = Fit("--model tsp --start data --a 25 " + file);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Parameter A should be strictly less than X(1)\n");
  // The same fit as the data's start typed in full.
  EXPECT_EQ(Fit("--model tsp --start=data " + file).out, Fit("--model tsp --a 4 --m 32.0 --b 76 " + file).out);
  // Compare from the data's start: no row refused.
  r = Fit("--compare --start data " + file);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("refused"), std::string::npos) << r.out;
}

TEST_F(FitTest, SortAndColumnReadOnRequest) {
  const std::string ordered = Fit("--model tsp --start data " + Quoted(File("o.txt", kTwentyToSixty))).out;
  ASSERT_FALSE(ordered.empty());
  const std::string unsorted = Quoted(File("u.txt", "40\n20\n33\n60\n25\n31\n47\n"));
  Outcome r = Fit("--model tsp --start data " + unsorted);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Values are not in ascending order (line 2)\n");
  EXPECT_EQ(Fit("--model tsp --start data --sort " + unsorted).out, ordered);

  const std::string csv = Quoted(File("h.csv", "Task,Hours\nA,40\nB,20\nC,33\nD,60\nE,25\nF,31\nG,47\n"));
  EXPECT_EQ(Fit("--model tsp --start data --sort --column Hours " + csv).out, ordered);
  EXPECT_EQ(Fit("--model tsp --start data --sort --column 2 --delimiter , " + csv).out, ordered);
  r = Fit("--model tsp --start data --column Hours " + csv);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Values are not in ascending order (line 3)\n");
  const std::string semicolon = Quoted(File("s.txt", "20;a\n25;b\n31;c\n33;d\n40;e\n47;f\n60;g\n"));
  EXPECT_EQ(Fit("--model tsp --start data --column 1 --delimiter ';' " + semicolon).out, ordered);
  // Standard input too.
  EXPECT_EQ(Fit("--model tsp --start data --sort -", "40\n20\n33\n60\n25\n31\n47\n").out, ordered);

  const std::string bad = Quoted(File("b.csv", "Task,Hours\nA,40\nB,4O\n"));
  r = Fit("--column Hours " + bad);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Invalid numeric input (line 3, column 2: \"4O\")\n");
  r = Fit("--column Cost " + csv);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "No column Cost (the columns: Task, Hours)\n");
}

TEST_F(FitTest, DataOptionsUsage) {
  const std::string file = Quoted(File("d.txt", kTwentyToSixty));
  for (const std::string& args : {"--delimiter , " + file, "--start typed " + file, "--column 1 --delimiter x " + file,
                                 "--sort " + file + " " + file}) {
    SCOPED_TRACE(args);
    const Outcome r = Fit(args);
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.err.find("Usage: ostrevy-fit"), std::string::npos) << r.err;
  }
}

}  // namespace
