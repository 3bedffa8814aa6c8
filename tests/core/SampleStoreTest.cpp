/*
 * Feeds whole files, as byte strings, paths or descriptors, to SampleStore and checks the values
 * kept or the exact text of the DataFileError. Accepted input replaces DataCount and the first
 * slots of X, which count from 1; refused input must leave both as they were, so the refusal tests
 * load known values first. Tables cover line ends, long tokens, limits and error messages, and a
 * seeded random test covers byte mixtures that no table lists.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "sample/SampleStore.h"
#include "text/MessageText.h"
#include "text/NumberText.h"

using ostrevy::DataFileError;
using ostrevy::extended;
using ostrevy::SampleStore;

namespace {

// One accepted file with the count and the end values it must give; first and last are not looked
// at when count is 0.
struct ReadCase {
  const char* name;
  std::string bytes;
  std::int32_t count;
  extended first;
  extended last;
};

// Each row is a whole file; the store starts empty.
TEST(ReadOrderedData, ReadingRules) {
  // In the Ctrl-Z row the -5 would be refused as descending if it were read. Its literal is split
  // because the 0 would otherwise become part of the hex escape, and the row with NUL bytes passes
  // its length, 7, because a plain literal would end at the first NUL.
  const ReadCase cases[] = {
      {"LF line ends", "1\n2\n3\n", 3, 1, 3},
      {"CR LF line ends", "1\r\n2\r\n3\r\n", 3, 1, 3},
      {"no line end after the last value", "1\n2\n3", 3, 1, 3},
      {"extra empty line at the end adds nothing", "1\n2\n3\n\n", 3, 1, 3},
      {"trailing spaces at the end add nothing", "1\n2\n3\n   ", 3, 1, 3},
      {"empty lines before and between values", "\n\n1\n\n\n2\n3\n", 3, 1, 3},
      {"second token of a line is ignored", "7 8\n9\n", 2, 7, 9},
      {"lone CR ends a line", "1\r2\r3\r", 3, 1, 3},
      {"LF, CR LF and lone CR mixed", "1\n2\r\n3\r\r4", 4, 1, 4},
      {"Ctrl-Z ends the data", "1\n2\n\x1a" "0\n-5\n", 2, 1, 2},
      {"nothing after Ctrl-Z is read, NUL bytes included", std::string("1\n2\n\x1a\0\0", 7), 2, 1, 2},
      {"leading blanks and tabs", "  \t 0.25\n\t1.5 \n12\n", 3, 0.25L, 12},
      {"empty file", "", 0, 0, 0},
      {"only blanks", " \n\t\n", 0, 0, 0},
      {"equal neighbours are ascending", "2\n2\n2\n", 3, 2, 2},
      {"negative and exponent values", "-3.2\n-1e-1\n4.5E2\n", 3, -3.2L, 450},
  };
  for (const auto& c : cases) {
    SampleStore store;
    store.ReadOrderedData(c.bytes);
    EXPECT_EQ(store.DataCount, c.count) << c.name;
    if (c.count > 0) {
      EXPECT_EQ(store.X[1], c.first) << c.name;
      EXPECT_EQ(store.LastValue(), c.last) << c.name;
    }
  }
}

// Every token is read whole and to the nearest extended, however long, so
// that sorted texts stay sorted; each row is a file of one or two lines.
TEST(ReadOrderedData, TokensAreReadWholeToTheNearestValue) {
  // With "0." before and "1" after, the 4000 zeros make a token of 4003 characters worth 1e-4001,
  // which extended can still hold.
  const std::string zeros(4000, '0');
  // Exactly kMaxNumberTextLength characters, the point included; the refusal table has the token
  // that is two longer.
  const std::string longest = "1." + std::string(ostrevy::kMaxNumberTextLength - 2, '0');
  const struct {
    const char* name;
    std::string first, second;  // the texts of the values; second may be empty
  } cases[] = {
      {"65 characters of 1e5", "1." + std::string(61, '0') + "e5", ""},
      {"digits past the 64th count", "0." + std::string(62, '5') + "999", "0.9"},
      {"4003 characters of 1e-4001", "0." + zeros + "1", "1"},
      {"the longest token", longest, ""},
      {"two ascending 23-digit values", "0.19498230041571301695999", "0.19498230041571301696000"},
      {"two ascending 20-digit values far out", "1.2345678901234567891e-400", "1.2345678901234567892e-400"},
  };
  for (const auto& c : cases) {
    SampleStore store;
    store.ReadOrderedData(c.first + "\n" + c.second + "\n");
    // An empty second text leaves just an empty line at the end of the file, which adds no value.
    ASSERT_EQ(store.DataCount, c.second.empty() ? 1 : 2) << c.name;
    // The C library's strtold is the reference, and the comparison is exact: a result one unit off
    // in the last place fails.
    EXPECT_EQ(store.X[1], std::strtold(c.first.c_str(), nullptr)) << c.name;
    if (!c.second.empty()) {
      EXPECT_EQ(store.X[2], std::strtold(c.second.c_str(), nullptr)) << c.name;
    }
  }

  // Random sorted texts of 20 to 30 digits are read in their order.
  std::mt19937_64 rng(7);
  std::vector<std::string> texts;
  for (int i = 0; i < 2000; ++i) {
    std::string t = "0.19498230041";
    // The prefix has 11 decimals, and 9 to 19 more give the 20 to 30 digits.
    const int more = 9 + static_cast<int>(rng() % 11);
    for (int d = 0; d < more; ++d) t.push_back(static_cast<char>('0' + rng() % 10));
    texts.push_back(t);
  }
  // Sorted by value, as the reader compares them. Texts that round to the same extended may stand
  // in either order, since equal neighbours count as ascending.
  std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
    return std::strtold(a.c_str(), nullptr) < std::strtold(b.c_str(), nullptr);
  });
  std::string bytes;
  for (const auto& t : texts) bytes += t + "\n";
  SampleStore store;
  // Neighbours may differ far beyond the precision of extended, so a token cut or rounded
  // inconsistently could look descending; the reader would then throw and fail the test.
  store.ReadOrderedData(bytes);
  EXPECT_EQ(store.DataCount, 2000);

  // A file with CR line ends only: every line is a value.
  std::string cr;
  for (int i = 1; i <= 1000; ++i) cr += std::to_string(i) + "\r";
  // The same store is used again, so the count must drop from 2000 to 1000 and LastValue must
  // follow it.
  store.ReadOrderedData(cr);
  EXPECT_EQ(store.DataCount, 1000);
  EXPECT_EQ(store.LastValue(), 1000);
}

// One file that must be refused, with the complete message expected from it.
struct RefusedCase {
  const char* name;
  std::string bytes;
  const char* message;
};

TEST(ReadOrderedData, RefusedFilesLeaveTheStoreUnchanged) {
  std::string tooMany;
  // Counts from 0 up to and including kMaxSampleSize, which makes 10001 ascending lines, one too
  // many.
  for (int i = 0; i <= ostrevy::kMaxSampleSize; ++i) tooMany += std::to_string(i) + "\n";
  const RefusedCase cases[] = {
      {"decimal comma", "1\n2,5\n3\n", "Invalid numeric input (line 2: \"2,5\")"},
      {"semicolon", "5;\n", "Invalid numeric input (line 1: \"5;\")"},
      {"byte-order mark", "\xEF\xBB\xBF" "1\n2\n", "Invalid numeric input (line 1: \"\xEF\xBB\xBF" "1\")"},
      {"after blank lines, rest of the line ignored", "1\r\n\n  x7 8\n", "Invalid numeric input (line 3: \"x7\")"},
      {"descending values", "1\n3\n\n2\n", "Values are not in ascending order (line 4)"},
      {"more than 10000 values", tooMany, "The data file holds more than 10000 values"},
      {"descending after lone CRs", "1\r3\r2\r", "Values are not in ascending order (line 3)"},
      // A token is never cut: too long, out of range or not a number, it is
      // refused, and quoted only as a short excerpt with control characters escaped.
      {"longer than any number", "1." + std::string(ostrevy::kMaxNumberTextLength, '0') + "\n",
       "Invalid numeric input (line 1: \"1.0000000000000000000000...\")"},
      {"5000 digits of 1e-4999", "0.5\n0." + std::string(4998, '0') + "1\n",
       "Invalid numeric input (line 2: \"0.0000000000000000000000...\")"},
      {"5000 digits of 1e4999", "1" + std::string(4999, '0') + "\n",
       "Invalid numeric input (line 1: \"100000000000000000000000...\")"},
      {"1e4999", "1\n1e4999\n", "Invalid numeric input (line 2: \"1e4999\")"},
      {"-1e4999", "-1e4999\n", "Invalid numeric input (line 1: \"-1e4999\")"},
      {"DEL and a C1 control sequence", "5\x7f\xc2\x9b" "31m\n", "Invalid numeric input (line 1: \"5\\x7F\\xC2\\x9B31m\")"},
      {"a secret's first line", "password=correct-horse-battery-staple\n",
       "Invalid numeric input (line 1: \"password=correct-horse-b...\")"},
      {"quote and backslash", "5\"\\\n", "Invalid numeric input (line 1: \"5\\\"\\\\\")"},
      {"Latin-1", "caf\xe9\n", "Invalid numeric input (line 1: \"caf\\xE9\")"},
      // A NUL byte anywhere before a Ctrl-Z: binary data or UTF-16 is not text.
      {"NUL on line 3", std::string("1\n2\n3\0\n", 7), "The data file is not text (line 3)"},
      {"NUL in the ignored rest of a line", std::string("1 x\0\n2\n", 7), "The data file is not text (line 1)"},
      {"NUL after lone CRs", std::string("1\r2\r\0", 5), "The data file is not text (line 3)"},
      {"UTF-16LE without byte-order mark", std::string("1\0\n\0" "2\0\n\0", 8), "The data file is not text (line 1)"},
      {"UTF-16BE without byte-order mark", std::string("\0" "1\0\n\0" "2\0\n", 8), "The data file is not text (line 1)"},
  };
  for (const auto& c : cases) {
    SampleStore store;
    // Four known values to be kept. The descending row fails after 1 and 3 have been accepted, so
    // a reader that wrote straight into X would show a 1 in slot 1 here.
    store.ReadOrderedData("10\n20\n30\n40\n");
    try {
      store.ReadOrderedData(c.bytes);
      // ADD_FAILURE records the failure without leaving the loop, so the checks of the store below
      // still run for this row.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const DataFileError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
    EXPECT_EQ(store.DataCount, 4) << c.name;
    EXPECT_EQ(store.X[1], 10) << c.name;
    EXPECT_EQ(store.X[2], 20) << c.name;
    EXPECT_EQ(store.X[4], 40) << c.name;
  }
}

TEST(ReadOrderedData, ExactlyTenThousandValuesAreAccepted) {
  std::string bytes;
  // The largest sample allowed; one value more is refused in the table above.
  for (int i = 1; i <= ostrevy::kMaxSampleSize; ++i) bytes += std::to_string(i) + "\n";
  SampleStore store;
  store.ReadOrderedData(bytes);
  EXPECT_EQ(store.DataCount, 10000);
  EXPECT_EQ(store.X[10000], 10000);
}

TEST(ReadOrderedData, ShorterFileLeavesHigherSlots) {
  SampleStore store;
  store.ReadOrderedData("1\n2\n3\n4\n5\n");
  store.ReadOrderedData("7\n8\n9\n");
  EXPECT_EQ(store.DataCount, 3);
  // Reading three values does not clear slots 4 and 5, so DataCount alone tells which slots belong
  // to the current sample.
  EXPECT_EQ(store.X[4], 4);
  EXPECT_EQ(store.X[5], 5);
}

// Gives each test a fresh folder of its own under /tmp and removes it with its contents
// afterwards, so tests running side by side cannot meet in a file name.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/ostrevy-store-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Binary mode keeps CR and LF as given. The temporary stream is destroyed at the end of its
  // statement, which flushes and closes the file before the path is handed to a reader.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string dir_;
};

using ReadOrderedDataFile = TempDir;

TEST_F(ReadOrderedDataFile, ReadsAFileAndSummarises) {
  SampleStore store;
  store.ReadOrderedDataFile(Write("a.txt", "0.25\n1.5\n12\n"));
  const auto summary = ostrevy::SummaryTexts(store);
  EXPECT_EQ(summary.First, "0.25000000");
  EXPECT_EQ(summary.Size, "  3");
  EXPECT_EQ(summary.Last, "12.00000000");
}

TEST_F(ReadOrderedDataFile, EmptyFileKeepsSlotOneInTheSummary) {
  SampleStore store;
  store.ReadOrderedDataFile(Write("a.txt", "4\n5\n"));
  store.ReadOrderedDataFile(Write("empty.txt", ""));
  const auto summary = ostrevy::SummaryTexts(store);
  // The empty file sets DataCount to 0 but leaves the 4 in slot 1, which still appears as First,
  // while Last shows zero.
  EXPECT_EQ(summary.First, "4.00000000");
  EXPECT_EQ(summary.Size, "  0");
  EXPECT_EQ(summary.Last, "0.00000000");
}

TEST_F(ReadOrderedDataFile, OpenFailures) {
  SampleStore store;
  store.ReadOrderedData("1\n2\n");
  // Compares the whole message and then checks that the failed open has left the two values loaded
  // above in place.
  const auto expectError = [&](const std::string& path, const std::string& message) {
    try {
      store.ReadOrderedDataFile(path);
      ADD_FAILURE() << path << ": no error";
    } catch (const DataFileError& e) {
      EXPECT_EQ(e.what(), message);
    }
    EXPECT_EQ(store.DataCount, 2);
  };
  expectError(dir_ + "/missing.txt", "File not found");
  // Other errors in words, with the file's name (control characters escaped).
  expectError(dir_, "Is a directory: " + dir_);  // a folder opens but cannot be read
  const std::string oddFolder = dir_ + "/odd\x1b[2J";
  ASSERT_EQ(mkdir(oddFolder.c_str(), 0700), 0);
  expectError(oddFolder, "Is a directory: " + dir_ + "/odd\\x1B[2J");
  const std::string loop = dir_ + "/loop.txt";
  // A link that points to itself can never be resolved, so opening it fails with ELOOP.
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  expectError(loop, "Too many levels of symbolic links: " + loop);
  // The path goes on below a regular file as if that were a folder, which the system reports as
  // ENOTDIR.
  const std::string plain = Write("plain.txt", "1\n") + "/b.txt";
  expectError(plain, "Not a directory: " + plain);
  if (geteuid() != 0) {  // root reads anything
    const std::string locked = Write("locked.txt", "1\n");
    chmod(locked.c_str(), 0);
    expectError(locked, "File access denied");
  }
}

// A descriptor (standard input) that cannot be read is named as such.
TEST_F(ReadOrderedDataFile, DescriptorFailures) {
  SampleStore store;
  const int folder = ::open(dir_.c_str(), O_RDONLY);
  ASSERT_GE(folder, 0);
  // Returns the error text, or an empty string if the read succeeds, so an unexpected success
  // shows up as a mismatch.
  const auto errorOf = [&store](int fd) -> std::string {
    try {
      store.ReadOrderedDataFrom(fd);
    } catch (const DataFileError& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(errorOf(folder), "Is a directory: standard input");
  ::close(folder);
  // Nothing is opened after the close, so the number still names no descriptor. An open in between
  // could reuse it and change the error.
  EXPECT_EQ(errorOf(folder), "Standard input is closed");
}

// Arbitrary bytes never crash the reader, never produce more than 10000
// values, and a refused input leaves the store exactly as it was.
TEST(ReadOrderedData, RandomBytes) {
  // A fixed seed gives the same inputs on every run, so a failing round can be repeated.
  std::mt19937 rng(12345);
  // The line feed stands three times to make line ends more frequent; otherwise more of the text
  // would run together into long refused tokens.
  const std::string alphabet = "0123456789.eE+- \t\r\n\n\n,x\x1a";
  SampleStore store;
  store.ReadOrderedData("1\n2\n3\n");
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const int len = static_cast<int>(rng() % 200);
    for (int i = 0; i < len; ++i) {
      // About one byte in four is arbitrary; the rest come from characters that numbers and line
      // ends are made of, so that some inputs get past the first token.
      bytes.push_back(rng() % 4 == 0 ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()]);
    }
    // The store lives on through the rounds, so a refusal is compared with whatever the last
    // accepted input left, not with the first three values.
    const SampleStore before = store;
    try {
      store.ReadOrderedData(bytes);
      ASSERT_LE(store.DataCount, ostrevy::kMaxSampleSize);
      // Starts at the second value, so samples of none or one have no pair to compare.
      for (int i = 2; i <= store.DataCount; ++i) ASSERT_LE(store.X[i - 1], store.X[i]);
    } catch (const DataFileError& e) {
      // The message echoes no control character and no byte that is not UTF-8.
      const std::string message = e.what();
      for (std::size_t i = 0; i < message.size();) {
        const auto c = static_cast<unsigned char>(message[i]);
        const std::size_t length = ostrevy::Utf8SequenceLength(message, i);
        // Length 0 marks a byte that starts no valid sequence. This must stop the test before the
        // step below, which would otherwise add 0 and loop for ever.
        ASSERT_NE(length, 0u) << message;
        if (length == 1) {
          ASSERT_TRUE(c >= 0x20 && c < 0x7F) << message;
        }
        // U+0080 to U+009F are encoded as C2 80 to C2 9F, so after C2 the second byte must be at
        // least A0. It exists, because the sequence length was checked above.
        if (c == 0xC2) {
          ASSERT_GE(static_cast<unsigned char>(message[i + 1]), 0xA0) << message;  // no C1 control
        }
        i += length;
      }
      ASSERT_LE(message.size(), 160u) << message;
      ASSERT_EQ(store.DataCount, before.DataCount);
      // Compares the whole of X, including the slots beyond DataCount.
      ASSERT_TRUE(store.X == before.X);
    }
  }
}

}  // namespace

// What the reader takes is bounded: more bytes than the limit refuse the read
// (so an endless stream ends), and line numbers run past a 32-bit counter.
TEST(ReadOrderedData, Limits) {
  SampleStore store;
  // The spaces and the two bytes "1\n" add up to exactly kMaxDataFileBytes, the largest input
  // still accepted.
  store.ReadOrderedData(std::string(ostrevy::kMaxDataFileBytes - 2, ' ') + "1\n");
  EXPECT_EQ(store.DataCount, 1);
  const struct {
    const char* name;
    std::string bytes;
    ostrevy::DataLine firstLine;
    const char* message;
  } refused[] = {
      {"one byte too many", std::string(ostrevy::kMaxDataFileBytes + 1, ' '), 1,
       "The data file is larger than 16 MiB"},
      {"line 2^31 + 3", "5\n\n6\n1\n", ostrevy::DataLine{1} << 31,
       "Values are not in ascending order (line 2147483651)"},
  };
  for (const auto& c : refused) {
    try {
      store.ReadOrderedData(c.bytes, c.firstLine);
      ADD_FAILURE() << c.name << ": read";
    } catch (const DataFileError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
    EXPECT_EQ(store.DataCount, 1) << c.name;
  }
}
