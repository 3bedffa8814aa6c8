// Data as users hold it: values in any order sorted on request, a column of
// delimited text with its header, delimiter and bad cells, and the origin
// carried with the sample.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "sample/DelimitedText.h"
#include "sample/SampleOrigin.h"

namespace ostrevy {
namespace {

// Runs f and returns the text of the DataFileError it throws, or an empty string when it returns
// normally, so a comparison with an expected message also fails if nothing was refused. An
// exception of another type is not caught here and fails the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DataFileError& e) {
    return e.what();
  }
  return "";
}

TEST(DelimitedTextTest, ValueLinesSortedOnlyOnRequest) {
  ReadValues read = ReadValueLines("3 first token only\n\n  1\r\n2.5\n");
  EXPECT_EQ(read.Values, (std::vector<extended>{3, 1, 2.5L}));
  EXPECT_EQ(read.FirstDescent(), 3);
  // The refusal is tried on a copy, so the Order(true) below starts from the values as read.
  ReadValues copy = read;
  EXPECT_EQ(ErrorOf([&] { copy.Order(false); }), "Values are not in ascending order (line 3)");
  EXPECT_TRUE(read.Order(true));
  EXPECT_EQ(read.Values, (std::vector<extended>{1, 2.5L, 3}));
  ReadValues ascending = ReadValueLines("1\n2\n2\n");
  // Equal neighbours are no descent, so 1, 2, 2 passes without a sort, and Order returns false
  // because nothing was reordered.
  EXPECT_FALSE(ascending.Order(false));
  EXPECT_EQ(ErrorOf([] { ReadValueLines("1\n2\nx\n"); }), "Invalid numeric input (line 3: \"x\")");
  EXPECT_EQ(ReadValueLines("1\n2\x1a" "x\n").Values.size(), 2u);  // Ctrl-Z ends the data
}

struct LayoutCase {
  const char* name;
  std::string bytes;
  char delimiter;
  bool header;
  // What InspectDelimited must give; without a header the columns are called "column 1", "column
  // 2" and so on.
  std::vector<std::string> names;
  std::string column;  // as --column gives it
  std::vector<extended> values;
  // Rows whose cell in the chosen column is empty or absent. In "empty cells skipped" these are
  // "3,", "," and "5", which makes 3; the blank line is not counted.
  int skipped;
};

// Each case runs the whole path: the layout found from the bytes is used both to look up the
// column and to read it, so a wrong delimiter or header also shows in the values.
TEST(DelimitedTextTest, ColumnsOfDelimitedText) {
  const std::vector<LayoutCase> cases = {
      {"csv with a header", "Task,Duration,Cost\nA,12.5,3\nB,3,4\n", ',', true, {"Task", "Duration", "Cost"},
       "Duration", {12.5L, 3}, 0},
      {"by number", "Task,Duration,Cost\nA,12.5,3\nB,3,4\n", ',', true, {"Task", "Duration", "Cost"}, "3", {3, 4}, 0},
      {"semicolon", "x;y\r\n1;2\r\n3;-4e1\r\n", ';', true, {"x", "y"}, "y", {2, -40}, 0},
      {"tab, no header", "1\t2\n3\t4\n", '\t', false, {"column 1", "column 2"}, "2", {2, 4}, 0},
      {"quoted", "\"Name\",\"Value, in h\"\n\"a, b\",\"1.5\"\n\"c\", 7 \n", ',', true, {"Name", "Value, in h"},
       "Value, in h", {1.5L, 7}, 0},
      {"empty cells skipped", "a,b\n1,2\n3,\n,\n5\n\n6,7\n", ',', true, {"a", "b"}, "b", {2, 7}, 3},
      {"blanks", "  10   20\n 30 40\n", ' ', false, {"column 1", "column 2"}, "1", {10, 30}, 0},
      {"one column", "5\n1\n", ' ', false, {"column 1"}, "1", {5, 1}, 0},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DelimitedLayout layout = InspectDelimited(c.bytes);
    EXPECT_EQ(layout.Delimiter, c.delimiter);
    EXPECT_EQ(layout.Header, c.header);
    EXPECT_EQ(layout.Names, c.names);
    // The text may be a header name or a number counted from 1; the result is an index counted
    // from 0, as ReadColumn takes it.
    const auto column = FindColumn(layout, c.column);
    // Must stop here on failure, since the next line dereferences the result.
    ASSERT_TRUE(column.has_value());
    const ColumnValues read = ReadColumn(c.bytes, layout, *column);
    EXPECT_EQ(read.Values, c.values);
    EXPECT_EQ(read.Skipped, c.skipped);
  }
  // With two columns, "3" is past the end, "0" is before the first because numbers start at 1, and
  // "c" matches no name.
  const DelimitedLayout layout = InspectDelimited("a,b\n1,2\n");
  EXPECT_FALSE(FindColumn(layout, "3").has_value());
  EXPECT_FALSE(FindColumn(layout, "0").has_value());
  EXPECT_FALSE(FindColumn(layout, "c").has_value());
}

TEST(DelimitedTextTest, ABadCellIsNamedWithItsLineAndColumn) {
  const std::string bytes = "Task;Duration\nA;12\n\nB;12,5\nC;3\n";
  const DelimitedLayout layout = InspectDelimited(bytes);
  EXPECT_EQ(ErrorOf([&] { ReadColumn(bytes, layout, 1); }), "Invalid numeric input (line 4, column 2: \"12,5\")");
  std::string many = "v\n";
  // The loop includes its upper bound, so it writes 10001 values under the header, one more than
  // the limit.
  for (int i = 0; i <= kMaxSampleSize; ++i) many += "1\n";
  EXPECT_EQ(ErrorOf([&] { ReadColumn(many, InspectDelimited(many), 0); }), "The column holds more than 10000 values");
}

// Lines, NUL bytes, long tokens and echoed cells follow the ordered data
// file's rules, so a file refused there and read here reads alike.
TEST(DelimitedTextTest, TheReadersRulesForLinesAndMessages) {
  const ReadValues lines = ReadValueLines("3\r1\r\n2\r");
  EXPECT_EQ(lines.Values, (std::vector<extended>{3, 1, 2}));
  EXPECT_EQ(lines.Lines, (std::vector<DataLine>{1, 2, 3}));
  const std::string cr = "a,b\r1,2\r3,4\r";
  EXPECT_EQ(ReadColumn(cr, InspectDelimited(cr), 1).Values, (std::vector<extended>{2, 4}));

  // The length is passed because a string built from the literal alone would end at the NUL. The
  // NUL lies in the second column while the test below reads the first, so the whole line is
  // checked, not just the wanted cell.
  const std::string nul("a,b\n1,2\n3,\0\n", 12);
  const std::string escape = "a,b\n1,2\x1b[2J\n";
  // The expected messages show the escape byte as \x1B instead of passing it raw to a terminal,
  // and cut the long token short. Descriptor -1 is never open, so the closed case needs no change
  // to the test's own standard input.
  const struct {
    const char* name;
    std::function<void()> read;
    std::string message;
  } refused[] = {
      {"NUL in a line", [] { ReadValueLines(std::string("1\r2\0\n", 5)); }, "The data file is not text (line 2)"},
      {"NUL in a column", [&] { ReadColumn(nul, InspectDelimited(nul), 0); }, "The data file is not text (line 3)"},
      {"a cell with a terminal escape", [&] { ReadColumn(escape, InspectDelimited(escape), 1); },
       "Invalid numeric input (line 2, column 2: \"2\\x1B[2J\")"},
      {"a token of 5000 digits", [] { ReadValueLines("0." + std::string(4998, '0') + "1\n"); },
       "Invalid numeric input (line 1: \"0.0000000000000000000000...\")"},
      {"a folder", [] { ReadDataBytes(::testing::TempDir()); }, "Is a directory: " + ::testing::TempDir()},
      {"a closed descriptor", [] { ReadDataBytesFrom(-1); }, "Standard input is closed"},
  };
  for (const auto& c : refused) EXPECT_EQ(ErrorOf(c.read), c.message) << c.name;
}

TEST(DelimitedTextTest, ReadSampleFillsTheStoreOnlyWhenEveryValueReads) {
  const std::string path = ::testing::TempDir() + "delimited_test.csv";
  // Each call replaces the file's whole content, and the temporary stream closes at the end of the
  // statement, so the bytes are on disk before the next read.
  const auto write = [&path](const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; };
  SampleStore store;
  write("Task,Hours\nA,40\nB,22\nC,31\n");
  SampleOrigin origin = ReadSample(store, path, SampleRequest{std::string("Hours"), 0, true});
  EXPECT_EQ(store.DataCount, 3);
  // X counts from 1: the hours 40, 22, 31 are stored as 22, 31, 40 in slots 1 to 3.
  EXPECT_EQ(store.X[1], 22);
  EXPECT_EQ(store.X[3], 40);
  EXPECT_EQ(origin.Describe(), "delimited_test.csv, column Hours, sorted");
  EXPECT_EQ(origin.Stem(), "delimited_test-Hours-sorted");

  // Unsorted without --sort, a bad cell, an unknown column: the store stays.
  EXPECT_EQ(ErrorOf([&] { ReadSample(store, path, SampleRequest{std::string("2"), 0, false}); }),
            "Values are not in ascending order (line 3)");
  write("Task,Hours\nA,40\nB,x\n");
  EXPECT_EQ(ErrorOf([&] { ReadSample(store, path, SampleRequest{std::string("Hours"), 0, true}); }),
            "Invalid numeric input (line 3, column 2: \"x\")");
  // The file still holds the bad cell x under Hours, yet the missing column is what gets reported.
  EXPECT_EQ(ErrorOf([&] { ReadSample(store, path, SampleRequest{std::string("Cost"), 0, true}); }),
            "No column Cost (the columns: Task, Hours)");
  // Names from the file are quoted with control characters escaped.
  write("a\x7f,b\n,1\n");
  EXPECT_EQ(ErrorOf([&] { ReadSample(store, path, SampleRequest{std::string("1"), 0, true}); }),
            "Column a\\x7F holds no values");
  EXPECT_EQ(ErrorOf([&] { ReadSample(store, path, SampleRequest{std::string("c\x1b"), 0, true}); }),
            "No column c\\x1B (the columns: a\\x7F, b)");
  // Still the count from the first read, after five refused ones.
  EXPECT_EQ(store.DataCount, 3);

  // One value a line, sorted on request; without a request, the ordered reader.
  write("3\n1\n2\n");
  // With no column named, the file is read as one value a line.
  origin = ReadSample(store, path, SampleRequest{std::nullopt, 0, true});
  EXPECT_EQ(store.X[1], 1);
  EXPECT_EQ(origin.Describe(), "delimited_test.csv, sorted");
  EXPECT_EQ(ErrorOf([&] { ReadSample(store, path, SampleRequest{}); }), "Values are not in ascending order (line 2)");
  EXPECT_EQ(ErrorOf([&] { ReadSample(store, path + ".missing", SampleRequest{std::nullopt, 0, true}); }),
            "File not found");
  std::remove(path.c_str());

  // An origin filled by hand: Describe joins its parts with commas, Stem with hyphens.
  SampleOrigin clipboard;
  clipboard.Clipboard = true;
  clipboard.Sorted = true;
  EXPECT_EQ(clipboard.Describe(), "clipboard, sorted");
  EXPECT_EQ(clipboard.Stem(), "clipboard-sorted");
}

}  // namespace
}  // namespace ostrevy
