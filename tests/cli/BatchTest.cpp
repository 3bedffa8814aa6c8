// ostrevy-fit with several data files: one row per file, in input order.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"

namespace {

// The lines of an output that ends with a line feed.
std::vector<std::string> Lines(const std::string& text) {
  // Split leaves an empty part after the final line feed. Only that one is dropped, so a blank
  // line before it still counts and would upset the row counts below.
  std::vector<std::string> lines = Split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The eight unrounded values of a single file's --json output, in order
// ("" for null).
std::vector<std::string> JsonValues(const std::string& json) {
  std::vector<std::string> values;
  // The capture runs up to the closing brace, so it finds a value only where that is the last
  // member of its object.
  const std::regex value("\"value\": ([^}]+)\\}");
  // The iterator refers to both the text and the regex, so both must outlive the loop.
  for (auto it = std::sregex_iterator(json.begin(), json.end(), value); it != std::sregex_iterator(); ++it) {
    // A null becomes "", the form an absent number has in a table cell, so the two outputs can be
    // compared directly.
    values.push_back((*it)[1] == "null" ? "" : (*it)[1].str());
  }
  return values;
}

// Runs the same files with one job and with four and expects identical text. The missing file is
// only named, never created; the equal values all lie on m = 5, and 11 and 12 lie above b = 10,
// which gives one file for each kind of failure.
TEST_F(FitTest, BatchRowsComeInInputOrderWithEachFilesStatus) {
  const std::string options = "--model tsp --m 5 --b 10 ";
  struct Kind {
    std::string path;
    std::string status;
    std::string message;
  } const kinds[] = {
      {File("good.txt", "0.2\n0.5\n0.9\n"), "ok", ""},
      {(dir_ / "missing.txt").string(), "unreadable", "File not found."},
      {File("equal.txt", "5\n5\n5\n"), "fault", "Floating point division by zero."},
      {File("above.txt", "11\n12\n"), "refused", "Parameter B should be strictly larger than X(s)"},
      {File("other.txt", "1\n4\n6\n9.5\n"), "ok", ""},
  };
  // Enough files that four threads finish them out of order.
  std::vector<const Kind*> order;
  std::string args;
  // Eight rounds of five kinds make 40 paths and so 41 lines with the header. The order list keeps
  // pointers into kinds, which lives to the end of the test.
  for (int round = 0; round < 8; ++round) {
    for (const Kind& kind : kinds) {
      order.push_back(&kind);
      args += ' ';
      args += Quoted(kind.path);
    }
  }
  const Outcome one = Fit(options + "--jobs 1" + args);
  const Outcome four = Fit(options + "--jobs 4" + args);
  // Failed files turn the exit status to 1, yet their messages stand in the rows and nothing goes
  // to standard error.
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.err, "");
  EXPECT_EQ(four.status, one.status);
  EXPECT_EQ(four.out, one.out);

  const std::vector<std::string> lines = Lines(one.out);
  // Stops the test here on a wrong count, since the loop below indexes lines[i + 1] unchecked.
  ASSERT_EQ(lines.size(), order.size() + 1);
  EXPECT_EQ(lines[0], "file\ta\tm\tb\tn1\tn3\talpha\tloglik\tlikelihood\tstatus\tmessage\tbest_loglik\tnotice");
  for (std::size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(lines[i + 1]);
    const std::vector<std::string> cells = Split(lines[i + 1], '\t');
    // Split keeps an empty last cell, so a row ending in tabs still has all 13.
    ASSERT_EQ(cells.size(), 13u);
    EXPECT_EQ(cells[0], order[i]->path);
    EXPECT_EQ(cells[9], order[i]->status);
    EXPECT_EQ(cells[10], order[i]->message);
    if (order[i]->status == "ok") {
      // The same values as the file fitted alone.
      const std::vector<std::string> alone = JsonValues(Fit(options + "--json " + Quoted(order[i]->path)).out);
      // Cells 1 to 8 are the numbers from a to likelihood; cell 0 is the path and cell 9 the
      // status.
      EXPECT_EQ(std::vector<std::string>(cells.begin() + 1, cells.begin() + 9), alone);
      EXPECT_EQ(cells[11], cells[7]);  // nothing offered beside it: its own log-likelihood
      EXPECT_EQ(cells[12], "");
    } else {
      // Nine tabs in all put eight empty cells between path and status; the two at the end leave
      // best_loglik and notice empty.
      EXPECT_EQ(lines[i + 1], order[i]->path + std::string(8, '\t') + "\t" + order[i]->status + "\t" +
                                  order[i]->message + "\t\t");
    }
  }
}

TEST_F(FitTest, BatchFormats) {
  // The fitted mode is 0.9, where the triangular densities of the three values on [0, 1] are 4/9,
  // 10/9 and 2. Their product, 80/81 = 0.98765..., is the likelihood expected below.
  const std::string good = File("good.txt", "0.2\n0.5\n0.9\n");
  const std::string odd = File("a,\"b\"\tc.txt", "-1\n0.5\n");
  const std::string args = Quoted(good) + " " + Quoted(odd);
  const std::string refusal = "Parameter A should be strictly less than X(1)";
  struct Row {
    std::string format;
    std::string out;
  } const rows[] = {
      {"tsv",
       "file\ta\tm\tb\tn1\tn3\talpha\tloglik\tlikelihood\tstatus\tmessage\tbest_loglik\tnotice\n" + good +
           "\t\t0.899999999999999999978\t\t2\t2\t\t-0.0124225199985571533364\t0.987654320987654320968\tok\t\t-0.0124225199985571533364\t\n" +
           dir_.string() + "/a,\"b\"\\tc.txt\t\t\t\t\t\t\t\t\trefused\t" + refusal + "\t\t\n"},
      {"csv",
       "file,a,m,b,n1,n3,alpha,loglik,likelihood,status,message,best_loglik,notice\n" + good +
           ",,0.899999999999999999978,,2,2,,-0.0124225199985571533364,0.987654320987654320968,ok,,-0.0124225199985571533364,\n\"" +
           dir_.string() + "/a,\"\"b\"\"\tc.txt\",,,,,,,,,refused," + refusal + ",,\n"},
      {"jsonl",
       "{\"file\": \"" + good +
           "\", \"a\": null, \"m\": 0.899999999999999999978, \"b\": null, \"n1\": 2, \"n3\": 2, \"alpha\": null, "
           "\"loglik\": -0.0124225199985571533364, \"likelihood\": 0.987654320987654320968, \"status\": \"ok\", "
           "\"message\": \"\", \"best_loglik\": -0.0124225199985571533364, \"notice\": \"\"}\n"
           "{\"file\": \"" +
           dir_.string() +
           "/a,\\\"b\\\"\\u0009c.txt\", \"a\": null, \"m\": null, \"b\": null, \"n1\": null, \"n3\": null, "
           "\"alpha\": null, \"loglik\": null, \"likelihood\": null, \"status\": \"refused\", \"message\": \"" +
           refusal + "\", \"best_loglik\": null, \"notice\": \"\"}\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    const Outcome o = Fit("--format " + row.format + " " + args);
    // The refused second file sets the status to 1 in every format, although the first one fits.
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, row.out);
  }
  // One file with --format is one row too; tsv is the default for several.
  const Outcome single = Fit("--format csv " + Quoted(good));
  // The same good file alone gives 0, so the 1 above came from the refused row.
  EXPECT_EQ(single.status, 0);
  EXPECT_EQ(single.out, "file,a,m,b,n1,n3,alpha,loglik,likelihood,status,message,best_loglik,notice\n" + good +
                            ",,0.899999999999999999978,,2,2,,-0.0124225199985571533364,0.987654320987654320968,ok,,-0.0124225199985571533364,\n");
  EXPECT_EQ(Fit(args).out, rows[0].out);
}

// A row whose estimate is degenerate carries the best regular fit's
// log-likelihood and the notices, the plain words first.
TEST_F(FitTest, BatchRowsCarryTheBestLogLikelihoodAndTheNotice) {
  const std::string eight = File("eight.txt", "0.1\n0.25\n0.3\n0.4\n0.45\n0.6\n0.75\n0.8\n");
  const Outcome o = Fit("--support estimate --model tsp --format tsv " + Quoted(eight));
  // A degenerate estimate is not a failure: the exit status stays 0.
  EXPECT_EQ(o.status, 0);
  const std::vector<std::string> lines = Lines(o.out);
  ASSERT_EQ(lines.size(), 2u);
  const std::vector<std::string> cells = Split(lines[1], '\t');
  ASSERT_EQ(cells.size(), 13u);
  // Cell 7 is the search's own log-likelihood and cell 11 the regular fit's, which is lower here.
  // Only the leading digits are compared.
  EXPECT_EQ(cells[7].substr(0, 5), "13.05");
  EXPECT_EQ(cells[11].substr(0, 4), "2.85");
  // Searching backwards from position 0 makes this a prefix test: the notice must begin with these
  // words.
  EXPECT_EQ(cells[12].rfind("The estimate has n = 0.28966521 < 1", 0), 0u) << cells[12];
  EXPECT_NE(cells[12].find("; The best regular fit (n >= 1, finite bounds): log-likelihood 2.85339955"),
            std::string::npos);
}

TEST_F(FitTest, BatchReadsTheListOfFiles) {
  const std::string a = File("a.txt", "0.2\n0.5\n0.9\n"), b = File("b.txt", "0.1\n0.3\n");
  // One path a line, LF or CR LF, empty lines skipped; FILE arguments come first.
  const std::string list = a + "\r\n\n" + b + "\n";
  // The argument b comes before the list's a and b, so b is fitted twice; a repeated path keeps
  // its own row.
  const Outcome fromFile = Fit("--files-from " + Quoted(File("list", list)) + " " + Quoted(b));
  // The second argument of Fit becomes standard input, which "-" names as the list.
  const Outcome fromInput = Fit("--files-from - " + Quoted(b), list);
  EXPECT_EQ(fromFile.status, 0);
  EXPECT_EQ(fromInput.status, 0);
  EXPECT_EQ(fromInput.out, fromFile.out);
  const std::vector<std::string> lines = Lines(fromFile.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].substr(0, b.size() + 1), b + "\t");
  // The tab right after the path shows that the carriage return of the CR LF line was stripped
  // from it.
  EXPECT_EQ(lines[2].substr(0, a.size() + 1), a + "\t");
  EXPECT_EQ(lines[3].substr(0, b.size() + 1), b + "\t");

  // A list that cannot be read ends the run before any row.
  const Outcome missing = Fit("--files-from " + Quoted((dir_ / "none").string()));
  // Status 2 sets an unreadable list apart from a failed row, which gives 1.
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("cannot read the list of files"), std::string::npos);
  // An empty list is a batch of no files: the header alone.
  const Outcome empty = Fit("--files-from -", "");
  // With no rows there is none that failed, hence 0.
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "file\ta\tm\tb\tn1\tn3\talpha\tloglik\tlikelihood\tstatus\tmessage\tbest_loglik\tnotice\n");
}

TEST_F(FitTest, BatchUsageErrors) {
  const std::string a = Quoted(File("a.txt", "0.2\n0.5\n0.9\n"));
  // Each text breaks one rule: a job count of zero, not a number or too large, an unknown format,
  // "-" among several files, and --json together with --format.
  for (const std::string& args : {"--jobs 0 " + a + " " + a, "--jobs x " + a, "--jobs 99999 " + a,
                                 "--format xml " + a, "--format=tsv - " + a, "--json --format jsonl " + a}) {
    SCOPED_TRACE(args);
    const Outcome o = Fit(args);
    EXPECT_EQ(o.status, 64);
    // Empty output shows that the run was refused before a header or row was printed.
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("Usage: ostrevy-fit"), std::string::npos);
  }
}

}  // namespace
