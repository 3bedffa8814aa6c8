// Reading ordered data files held in memory: 10000 short values, 10000 values
// of 25 significant digits (the correctly rounded conversion), and the
// slowest file the reader accepts within its 16 MiB: about 800 tokens of
// 20000 characters, each as small as extended reaches.
#include <benchmark/benchmark.h>

#include <string>

#include "sample/SampleStore.h"
#include "text/NumberText.h"

namespace {

using namespace ostrevy;

std::string Lines(int count, const std::string& prefix, int digits) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    std::string value = std::to_string(100000 + i);
    value.resize(static_cast<std::size_t>(digits), '7');
    bytes += prefix + value + "\n";
  }
  return bytes;
}

void Read(benchmark::State& state, const std::string& bytes) {
  SampleStore store;
  for (auto _ : state) {
    store.ReadOrderedData(bytes);
    benchmark::DoNotOptimize(store.DataCount);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_ReadShortValues(benchmark::State& state) { Read(state, Lines(10000, "0.", 6)); }
void BM_Read25DigitValues(benchmark::State& state) { Read(state, Lines(10000, "0.", 25)); }
void BM_ReadLongestTokens(benchmark::State& state) {
  // "0." and 4940 zeros, then digits up to the longest token: subnormal
  // values written with every digit, the conversion's hardest case.
  const std::string zeros = "0." + std::string(4940, '0');
  const int digits = static_cast<int>(kMaxNumberTextLength - zeros.size());
  const int count = static_cast<int>((kMaxDataFileBytes - 1) / (kMaxNumberTextLength + 1));
  Read(state, Lines(count, zeros, digits));
}

BENCHMARK(BM_ReadShortValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read25DigitValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLongestTokens)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
