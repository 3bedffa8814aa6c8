// Runs the built ostrevy-fit on small generated files and checks its output,
// its messages and its exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CliRun.h"

// Built with the address sanitizer (GCC says so in a macro, Clang as a feature).
#if defined(__SANITIZE_ADDRESS__)
#define OSTREVY_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTREVY_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

const char* const kTriangular =
    "Parameter A\t\n"
    "Parameter M\t0.90000000\n"
    "Parameter B\t\n"
    "Parameter n or n1\t2.00000000\n"
    "Parameter n or n3\t2.00000000\n"
    "Parameter alpha\t\n"
    "Log-Likelihood\t-0.01242252\n"
    "Likelihood\t0.98765432\n";

TEST_F(FitTest, PrintsTheEightFieldsAsTheWindowShowsThem) {
  const std::string sample = File("s.txt", "0.2\n0.5\n0.9\n");
  const Outcome tri = Fit("'" + sample + "'");
  EXPECT_EQ(tri.status, 0);
  EXPECT_EQ(tri.out, kTriangular);
  EXPECT_EQ(tri.err, "");

  const Outcome tsp = Fit("--model tsp '" + sample + "'");
  EXPECT_EQ(tsp.status, 0);
  EXPECT_EQ(tsp.out,
            "Parameter A\t\n"
            "Parameter M\t0.90000000\n"
            "Parameter B\t\n"
            "Parameter n or n1\t1.43412761\n"
            "Parameter n or n3\t1.43412761\n"
            "Parameter alpha\t\n"
            "Log-Likelihood\t0.17353424\n"
            "Likelihood\t1.18950141\n");
  EXPECT_EQ(tsp.err, "");
}

TEST_F(FitTest, ReadsStandardInputAndConvertsTheScale) {
  const Outcome o = Fit("--a 10 --m=15 --b 20 -", "12\n15\n19\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("Parameter M\t19.00000000\n"), std::string::npos);
  EXPECT_NE(o.out.find("Log-Likelihood\t-6.92017780\n"), std::string::npos);
  // The same bytes from a file give the same output.
  EXPECT_EQ(Fit("--a 10 --m 15 --b 20 '" + File("s.txt", "12\n15\n19\n") + "'").out, o.out);

  // Standard input that cannot be read is a data file that cannot be read.
  const Outcome folder = FitWithStandardInput("--a -1 --m 0 -", dir_.string());
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "Is a directory: standard input.\n");
  EXPECT_EQ(folder.out, "");
}

TEST_F(FitTest, JsonHoldsTheTextsAndTheUnroundedValues) {
  const Outcome o = Fit("--json -", "0.2\n0.5\n0.9\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.front(), '{');
  EXPECT_NE(o.out.find("\"Parameter A\": {\"text\": \"\", \"value\": null}"), std::string::npos);
  EXPECT_NE(o.out.find("\"Parameter M\": {\"text\": \"0.90000000\", \"value\": 0.8999999999999999999"),
            std::string::npos);
  EXPECT_NE(o.out.find("\"Log-Likelihood\": {\"text\": \"-0.01242252\", \"value\": -0.012422519998557"),
            std::string::npos);
  EXPECT_NE(o.out.find("\"Likelihood\": {\"text\": \"0.98765432\""), std::string::npos);
}

// --large lifts the described reader's cap of 10000 values for one ordered
// data file; without it the cap stands, and it takes no batch and no other
// reader.
TEST_F(FitTest, LargeLiftsTheValueCap) {
  std::string many;
  char line[32];
  for (int i = 1; i <= 20001; ++i) {
    std::snprintf(line, sizeof line, "%.8f\n", i / 20002.0);
    many += line;
  }
  const std::string bigPath = File("big.txt", many);
  const std::string big = "'" + bigPath + "'";
  const std::string small = "'" + File("s.txt", "0.2\n0.5\n0.9\n") + "'";
  struct Row {
    std::string args;
    int status;
    std::string err;
  } const rows[] = {
      {big, 2, "The data file holds more than 10000 values.\n"},
      {"--large --model tsp " + big, 0, ""},
      {"--large " + small, 0, ""},
      {"--large " + small + " " + small, 64, "ostrevy-fit: --large takes one data file\n"},
      {"--large --sort " + small, 64,
       "ostrevy-fit: --large reads an ordered data file; it does not combine with --sort or --column\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    const Outcome o = Fit(row.args);
    EXPECT_EQ(o.status, row.status);
    EXPECT_EQ(o.err.substr(0, row.err.size()), row.err);
  }
  // Standard input keeps the cap too, and is lifted the same way.
  EXPECT_EQ(FitWithStandardInput("-", bigPath).status, 2);
  EXPECT_EQ(FitWithStandardInput("--large -", bigPath).out, Fit("--large " + big).out);
  // A small sample gives the same fields with --large as without.
  EXPECT_EQ(Fit("--large " + small).out, kTriangular);
  // 20001 values evenly spaced on (0, 1): the TSP fit with the bounds fixed
  // is close to the uniform density.
  const std::string tsp = Fit("--large --model tsp " + big).out;
  EXPECT_NE(tsp.find("Parameter M\t0.50005000\n"), std::string::npos) << tsp;
  EXPECT_NE(tsp.find("Parameter n or n1\t1.00050269\n"), std::string::npos) << tsp;
}

// 10^5 values on a width of 0.002: the log-likelihood gains 10^5 ln 500, so
// the likelihood lies far beyond the range of extended. With --large the fit
// succeeds and the likelihood is written in the same notation with a longer
// exponent, in the fields and in --json (whose value, beyond any floating
// point type, is null).
TEST_F(FitTest, LargeSampleLikelihoodBeyondExtended) {
  std::string many;
  char line[48];
  for (int i = 1; i <= 100000; ++i) {
    std::snprintf(line, sizeof line, "%.12e\n", i * 2e-3 / 100001.0);
    many += line;
  }
  const std::string big = "'" + File("narrow.txt", many) + "'";
  for (const char* model : {"triangular", "tsp"}) {
    SCOPED_TRACE(model);
    const Outcome o = Fit(std::string("--large --a 0 --m 0.001 --b 0.002 --model ") + model + " " + big);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    const auto at = o.out.find("Log-Likelihood\t");
    ASSERT_NE(at, std::string::npos) << o.out;
    const long double logLik = std::strtold(o.out.c_str() + at + 15, nullptr);
    EXPECT_GT(logLik, 500000);
    // e^LogLik = mantissa * 10^exponent, to the two digits the field shows.
    const long double ln10 = std::log(10.0L);
    const long long exponent = static_cast<long long>(std::floor(logLik / ln10));
    char text[64];
    std::snprintf(text, sizeof text, " %.1LfE+%lld", std::exp(logLik - exponent * ln10), exponent);
    EXPECT_NE(o.out.find(std::string("Likelihood\t") + text + "\n"), std::string::npos) << o.out;
    const Outcome json = Fit(std::string("--json --large --a 0 --m 0.001 --b 0.002 --model ") + model + " " + big);
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find(std::string("\"Likelihood\": {\"text\": \"") + text + "\", \"value\": null}"),
              std::string::npos)
        << json.out;
  }
}

// The usage line, whole, as --help and every usage error print it.
const char* const kUsageLine =
    "Usage: ostrevy-fit [--support fixed|estimate] [--model triangular|tsp|gtsp|utsp] [--a TEXT] [--m TEXT] "
    "[--b TEXT] [--n TEXT] [--json] [--intervals B [--level 0.95] [--seed S] [--nonparametric]] FILE\n";

// One row per way the program can end.
TEST_F(FitTest, ExitStatus) {
  const std::string sample = File("s.txt", "0.2\n0.5\n0.9\n");
  const std::string equal = File("e.txt", "5\n5\n5\n");
  const std::string tiny = File("t.txt", "2e-2001\n5e-2001\n9e-2001\n");
  struct Row {
    std::string args;
    int status;
    std::string err;       // standard error, exactly
    std::string outStart;  // the start of standard output
  } const rows[] = {
      {"--help", 0, "", kUsageLine},
      {"--a 0.3 --m 5 --b 0.8 '" + sample + "'", 1,
       "Parameter A should be strictly less than X(1)\nParameter B should be strictly larger than X(s)\n"
       "Parameter M should be in [A,B]\n",
       ""},
      {"--m 1.5x '" + sample + "'", 1, "Parameter m is not a number\n", ""},
      {"--a -1 --m 0 -", 1, "The sample is empty: read an ordered data file first\n", ""},
      // Without a sample the bounds are not checked (a = 0 is not below X(1) = 0).
      {"-", 1, "The sample is empty: read an ordered data file first\n", ""},
      {"--support estimate --b 10 --m 5 '" + equal + "'", 1,
       "Estimating the bounds needs at least two distinct values\n", ""},
      {Quoted((dir_ / "missing.txt").string()), 2, "File not found.\n", ""},
      {Quoted(File("bad.txt", "1\n2,5\n")), 2, "Invalid numeric input (line 2: \"2,5\")\n", ""},
      {"--model tsp --b 10 --m 5 '" + equal + "'", 3, "Floating point division by zero.\n", ""},
      // Fields written before the fault are still printed.
      // The fault stands; the best fit of the sample is offered beside it.
      {"--b 1e-2000 --m 5e-2001 '" + tiny + "'", 3,
       "Floating point overflow.\nThe search ended in an arithmetic fault (Floating point overflow); the best-fit "
       "analysis offers its fit beside it\nThe best fit: log-likelihood 13815.49813544 at a = 0.0, m = "
       "9.00000000e-2001, b = 1.00000000e-2000\n",
       "Parameter A\t\nParameter M\t0.00000000\nParameter B\t\nParameter n or n1\t2.00000000\n"
       "Parameter n or n3\t2.00000000\nParameter alpha\t\nLog-Likelihood\t13815.49813544\n"},
      {"", 64, "", ""},
      {"--model gtsp --support estimate '" + sample + "'", 64, "", ""},
      {"--model beta '" + sample + "'", 64, "", ""},
      {"--a", 64, "", ""},
      {"--frobnicate '" + sample + "'", 64, "", ""},
      // A flag takes no value; an option of another command is refused.
      {"--json=yes '" + sample + "'", 64, "", ""},
      {"--bootstrap=5 '" + sample + "'", 64, "", ""},
      {"--json '" + sample + "' '" + sample + "'", 64, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    const Outcome o = Fit(row.args);
    EXPECT_EQ(o.status, row.status);
    if (row.status == 64) {
      EXPECT_NE(o.err.find(kUsageLine), std::string::npos);
      EXPECT_EQ(o.out, "");
    } else {
      EXPECT_EQ(o.err, row.err);
      EXPECT_EQ(o.out.substr(0, row.outStart.size()), row.outStart);
      if (row.status == 3) {
        EXPECT_EQ(o.out, row.outStart);
      }
    }
  }
}

// A data file that cannot be read is named with what went wrong in words; a
// file that is not text is refused at once; a token is quoted only as a short
// excerpt with control characters escaped, never cut and read as another number.
TEST_F(FitTest, DataFileMessagesNameTheThing) {
  const std::string loop = (dir_ / "loop.txt").string();
  std::filesystem::create_symlink(loop, loop);
  const std::string folder = dir_.string();
  struct Row {
    std::string file;
    std::string err;
  } const rows[] = {
      {folder, "Is a directory: " + folder + ".\n"},
      {loop, "Too many levels of symbolic links: " + loop + ".\n"},
      {"/dev/zero", "The data file is not text (line 1)\n"},
      {File("utf16.txt", std::string("0\0.\0" "2\0\n\0" "0\0.\0" "5\0\n\0", 12)), "The data file is not text (line 1)\n"},
      {File("nul.txt", std::string("0.2\r0.5\r\0", 9)), "The data file is not text (line 3)\n"},
      {File("long.txt", "0.2\n1." + std::string(61, '0') + "e5x\n"),
       "Invalid numeric input (line 2: \"1.0000000000000000000000...\")\n"},
      {File("huge.txt", "0.2\n1e4999\n"), "Invalid numeric input (line 2: \"1e4999\")\n"},
      {File("secret.txt", "token=ghp_abcdefghijklmnopqrstuvwxyz0123456789\n"),
       "Invalid numeric input (line 1: \"token=ghp_abcdefghijklmn...\")\n"},
      {File("c1.txt", "1\xc2\x9b" "2J\n"), "Invalid numeric input (line 1: \"1\\xC2\\x9B2J\")\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const Outcome o = Fit(Quoted(row.file));
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, row.err);
    EXPECT_EQ(o.out, "");
  }

  // Read whole and to the nearest value: 65 characters of 1e5 are 1e5, and a
  // file with CR line ends only holds as many values as lines.
  const Outcome lf = Fit("--json --b 2e5 " + Quoted(File("lf.txt", "0.2\n0.5\n1e5\n")));
  EXPECT_EQ(lf.status, 0) << lf.err;
  for (const std::string& bytes : {"0.2\n0.5\n1." + std::string(61, '0') + "e5\n", std::string("0.2\r0.5\r1e5\r")}) {
    const Outcome o = Fit("--json --b 2e5 " + Quoted(File("other.txt", bytes)));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, lf.out) << bytes;
  }
}

// An endless stream on standard input ends with the reader's own refusal, in
// bounded memory: the stream is far larger than the memory the program may use.
TEST_F(FitTest, EndlessStandardInputEndsWithTheReadersRefusal) {
#if OSTREVY_ADDRESS_SANITIZER
  const std::string limit;  // the address sanitizer reserves more address space than any such limit
#else
  // 192 MB of address space, about 100 MB of it Qt's libraries (ostrevy-fit
  // draws reports with Qt): still less than the 256 MB stream.
  const std::string limit = "ulimit -v 196608; ";
#endif
  const std::filesystem::path out = dir_ / "stdout", err = dir_ / "stderr";
  const std::string command = "bash -c \"" + limit + "yes '' | head -c 256M | " + Quoted(OSTREVY_FIT) + " - >" +
                              Quoted(out.string()) + " 2>" + Quoted(err.string()) + "\"";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_EQ(Slurp(err), "The data file is larger than 16 MiB.\n");
  EXPECT_EQ(Slurp(out), "");
}

// With the bounds estimated, a fit better than the search's answer is named on
// standard error and, with --json, given as "best_fit" beside the main
// fields; the main fields and the exit status stay as they were.
TEST_F(FitTest, NamesTheBestFitWhenItBeatsTheSearch) {
  const std::string sample = File("eight.txt", "0.1\n0.25\n0.3\n0.4\n0.45\n0.6\n0.75\n0.8\n");
  const Outcome text = Fit("--support estimate '" + sample + "'");
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("Log-Likelihood\t1.03"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("best"), std::string::npos);
  EXPECT_EQ(text.err.rfind("A better fit exists: log-likelihood 1.74", 0), 0u) << text.err;
  EXPECT_NE(text.err.find(", m = 0.8, b = 0.8\n"), std::string::npos) << text.err;
  EXPECT_EQ(std::count(text.err.begin(), text.err.end(), '\n'), 1);

  const Outcome json = Fit("--support estimate --json '" + sample + "'");
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, text.err);
  const auto member = json.out.find(",\n  \"best_fit\": {\n    \"Parameter A\": {\"text\": ");
  ASSERT_NE(member, std::string::npos) << json.out;
  const std::string main = json.out.substr(0, member);
  const std::string best = json.out.substr(member);
  EXPECT_NE(main.find("\"Log-Likelihood\": {\"text\": \"1.03"), std::string::npos) << main;
  for (const std::string field : {"\"Parameter M\": {\"text\": \"0.80000000\", \"value\": 0.8",
                                  "\"Parameter B\": {\"text\": \"0.80000000\", \"value\": 0.8",
                                  "\"Parameter n or n1\": {\"text\": \"2.00000000\", \"value\": 2}",
                                  "\"Parameter alpha\": {\"text\": \"\", \"value\": null}",
                                  "\"Log-Likelihood\": {\"text\": \"1.74", "\"Likelihood\": {\"text\": \""}) {
    EXPECT_NE(best.find(field), std::string::npos) << field << "\n" << best;
  }
  EXPECT_EQ(best.substr(best.size() - 8), "}\n  }\n}\n") << best;

  // Bounds fixed: no best fit.
  const Outcome fixed = Fit("--json '" + sample + "'");
  EXPECT_EQ(fixed.err, "");
  EXPECT_EQ(fixed.out.find("best_fit"), std::string::npos);
}

// A degenerate estimate (TSP, n < 1): the plain words come first on standard
// error and in --json's "notices", and the best regular fit is given as
// "best_fit" although its log-likelihood is below the estimate's.
TEST_F(FitTest, DegenerateEstimateGetsItsNoticesFirstAndTheBestRegularFit) {
  const std::string sample = File("eight.txt", "0.1\n0.25\n0.3\n0.4\n0.45\n0.6\n0.75\n0.8\n");
  const Outcome text = Fit("--support estimate --model tsp '" + sample + "'");
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("Log-Likelihood\t13.05"), std::string::npos) << text.out;
  EXPECT_EQ(text.err.rfind("The estimate has n = 0.28966521 < 1, where the likelihood has no maximum", 0), 0u)
      << text.err;
  EXPECT_NE(text.err.find("\nThe best regular fit (n >= 1, finite bounds): log-likelihood 2.85339955 "
                          "at a = 0.1, m = 0.1, b = 0.8, n = 1.0\n"),
            std::string::npos)
      << text.err;
  EXPECT_EQ(text.err.find("better fit"), std::string::npos) << text.err;

  const Outcome json = Fit("--support estimate --model tsp --json '" + sample + "'");
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, text.err);
  const auto notices = json.out.find(",\n  \"notices\": [\n    {\"kind\": \"n_below_one\", \"text\": \"The estimate has n");
  ASSERT_NE(notices, std::string::npos) << json.out;
  const auto regular = json.out.find("},\n    {\"kind\": \"regular_fit\", \"text\": \"The best regular fit");
  const auto best = json.out.find("\n  ],\n  \"best_fit\": {\n    \"Parameter A\"");
  EXPECT_LT(notices, regular);
  EXPECT_LT(regular, best);
  ASSERT_NE(best, std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"Log-Likelihood\": {\"text\": \"2.85339955\"", best), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"Parameter n or n1\": {\"text\": \"1.00000000\", \"value\": 1}", best), std::string::npos);

  // Nothing to say: neither member.
  const Outcome fixed = Fit("--model tsp --json '" + sample + "'");
  EXPECT_EQ(fixed.out.find("notices"), std::string::npos) << fixed.out;
}

// A described search that faults: the fault stands (exit status 3, its
// message first) and the best-fit analysis still offers its fit of the
// sample, on standard error and as --json's "best_fit".
TEST_F(FitTest, FaultedSearchStillOffersTheBestFit) {
  const std::string sample = File("j.txt",
                                  "0.178\n0.223\n0.304\n0.358\n0.471\n0.474\n0.606\n0.623\n0.643\n0.65\n0.658\n0.7\n"
                                  "0.706\n0.761\n0.775\n0.788\n0.871\n0.912\n0.922\n0.938\n");
  const Outcome text = Fit("--model gtsp '" + sample + "'");
  EXPECT_EQ(text.status, 3);
  EXPECT_EQ(text.err.rfind("Invalid floating point operation.\nThe search ended in an arithmetic fault (Invalid "
                           "floating point operation); the best-fit analysis offers its fit beside it\n",
                           0),
            0u)
      << text.err;
  EXPECT_NE(text.err.find("\nThe best regular fit (at least two values on each side of m): log-likelihood 4.52617829 "
                          "at a = 0.0, m = 0.922, b = 1.0, n1 = "),
            std::string::npos)
      << text.err;
  const Outcome json = Fit("--model gtsp --json '" + sample + "'");
  EXPECT_EQ(json.status, 3);
  EXPECT_EQ(json.out.rfind("{\n  \"notices\": [\n    {\"kind\": \"search_fault\"", 0), 0u) << json.out;
  EXPECT_NE(json.out.find("\"best_fit\": {\n    \"Parameter A\": {\"text\": \"\", \"value\": null}"), std::string::npos);
  EXPECT_NE(json.out.find("\"Log-Likelihood\": {\"text\": \"4.52617829\""), std::string::npos) << json.out;
}

}  // namespace
