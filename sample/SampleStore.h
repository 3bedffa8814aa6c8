#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include <vector>

#include "text/Extended.h"

namespace ostrevy {

// Capacity of the sample store and of the standardised sample.
constexpr std::int32_t kMaxSampleSize = 10000;

// The most bytes the reader takes from one data file or stream; beyond it the
// read is refused, so an endless stream ends. 10000 values need far less.
constexpr std::int64_t kMaxDataFileBytes = std::int64_t{16} << 20;

// The limits of one read. The described reader's: at most kMaxSampleSize
// values and kMaxDataFileBytes bytes. LargeReadLimits() lifts them for the
// tools that take large samples (ostrevy-fit --large): storage is sized by
// the sample.
struct ReadLimits {
  std::int64_t MaxValues = kMaxSampleSize;
  std::int64_t MaxBytes = kMaxDataFileBytes;
};
constexpr std::int64_t kMaxLargeSampleSize = 50'000'000;
constexpr std::int64_t kMaxLargeDataFileBytes = std::int64_t{2} << 30;
constexpr ReadLimits LargeReadLimits() { return {kMaxLargeSampleSize, kMaxLargeDataFileBytes}; }

// Line numbers of a data file, as the reader's messages give them.
using DataLine = std::int64_t;

// An error while reading the ordered data file ("File not found",
// "Invalid numeric input (line 3: \"2,5\")", ...). The window's general error handler shows it.
class DataFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The sample store: raw observations in file order, 1-based.
class SampleStore {
 public:
  // X[1..]; slot 0 is unused. At least kMaxSampleSize slots, more once a
  // larger sample was stored (never fewer again). Slots above DataCount keep
  // what an earlier read left there.
  std::vector<extended> X = std::vector<extended>(kMaxSampleSize + 1);
  std::int32_t DataCount = 0;

  // Creation handler: touches nothing the program reads.
  void FormCreate() {}

  // Reads the named file into X and DataCount. Throws DataFileError; a read
  // that fails leaves X and DataCount exactly as they were.
  void ReadOrderedDataFile(const std::string& fileName, const ReadLimits& limits = {});

  // Reads an open descriptor (standard input) to its end by the same rules
  // and limits as ReadOrderedDataFile, as a stream; the descriptor stays open.
  void ReadOrderedDataFrom(int descriptor, const ReadLimits& limits = {});

  // Reads file contents already in memory by the same rules as
  // ReadOrderedDataFile. `firstLine` numbers the first line (tests of far
  // lines start past 1).
  void ReadOrderedData(std::string_view bytes, DataLine firstLine = 1, const ReadLimits& limits = {});

  // Puts values (ascending) into X[1..] and DataCount, growing X when they
  // need more slots.
  void Store(std::span<const extended> values);

  // X[1..DataCount] as a 0-based view: Values()[0] is X(1).
  std::span<const extended> Values() const { return {X.data() + 1, static_cast<std::size_t>(DataCount)}; }

  // X(s): the value in slot DataCount, 0 when DataCount is 0.
  extended LastValue() const { return DataCount > 0 ? X[DataCount] : 0; }
};

// The three summary texts the window shows after a read: X(1), s, X(s).
struct SampleSummary {
  std::string First;  // Panel5
  std::string Size;   // Panel6
  std::string Last;   // Panel7
};
SampleSummary SummaryTexts(const SampleStore& store);

}  // namespace ostrevy
