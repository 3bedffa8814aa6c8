#include "analysis/StartValues.h"

#include <algorithm>
#include <cmath>

#include "text/NumberText.h"

namespace ostrevy {

namespace {

// The text of `value` with `decimals` decimals, without padding.
std::string Plain(extended value, int decimals) {
  std::string text = FormatFixed(value, 0, decimals);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// Reads a text the rule wrote; nothing when it does not read back.
std::optional<extended> ReadBack(const std::string& text) {
  bool ok = false;
  const extended value = ParseReal(text, ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

extended HalfSampleMode(std::span<const extended> sorted) {
  std::size_t lo = 0;
  std::size_t n = sorted.size();
  while (n > 3) {
    const std::size_t half = (n + 1) / 2;
    std::size_t best = lo;
    extended width = sorted[lo + half - 1] - sorted[lo];
    for (std::size_t i = lo + 1; i + half <= lo + n; ++i) {
      const extended w = sorted[i + half - 1] - sorted[i];
      if (w < width) {
        width = w;
        best = i;
      }
    }
    lo = best;
    n = half;
  }
  if (n == 1) return sorted[lo];
  if (n == 2) return sorted[lo] / 2 + sorted[lo + 1] / 2;
  const extended left = sorted[lo + 1] - sorted[lo];
  const extended right = sorted[lo + 2] - sorted[lo + 1];
  if (left < right) return sorted[lo] / 2 + sorted[lo + 1] / 2;
  if (right < left) return sorted[lo + 1] / 2 + sorted[lo + 2] / 2;
  return sorted[lo + 1];
}

std::optional<DataStart> StartFromData(std::span<const extended> sorted) {
  if (sorted.empty()) return std::nullopt;
  const std::size_t s = sorted.size();
  const extended first = sorted.front();
  const extended last = sorted.back();
  const extended range = last - first;
  if (!std::isfinite(first) || !std::isfinite(last) || !std::isfinite(range)) return std::nullopt;

  // The margins at each end: the outermost spacing, at least range / sqrt(s)
  // (bounds that hug the data make the fixed-bounds GTSP search fault far
  // more often). One distinct value takes a tenth of its size (or 1 at zero)
  // on either side.
  extended below = 0;
  extended above = 0;
  if (range > 0) {
    const extended least = range / std::sqrt(static_cast<extended>(s));
    below = std::max(s > 1 ? sorted[1] - first : range, least);
    above = std::max(s > 1 ? last - sorted[s - 2] : range, least);
  } else {
    below = above = first != 0 ? std::fabs(first) / 10 : 1;
  }

  // Outwards to the decimal place below the smaller margin's first digit; where the data's
  // magnitude leaves that place below the precision of extended, the place
  // moves up until the texts read back outside the data.
  int place = static_cast<int>(std::floor(std::log10(std::min(below, above)))) - (range > 0 ? 1 : 0);
  for (int tries = 0; tries < 64; ++tries, ++place) {
    const extended step = std::pow(10.0L, static_cast<extended>(place));
    const int decimals = std::max(0, -place);
    const extended lower = std::floor((first - below) / step) * step;
    const extended upper = std::ceil((last + above) / step) * step;
    if (!std::isfinite(lower) || !std::isfinite(upper)) return std::nullopt;
    DataStart start;
    start.Text.A = Plain(lower, decimals);
    start.Text.B = Plain(upper, decimals);
    const auto a = ReadBack(start.Text.A);
    const auto b = ReadBack(start.Text.B);
    if (!a || !b) return std::nullopt;
    if (!(*a < first && *b > last)) continue;
    start.Text.M = Plain(HalfSampleMode(sorted), decimals + 1);
    auto m = ReadBack(start.Text.M);
    if (!m || *m < *a || *m > *b) {
      // A mode text that rounds outside the bounds gives way to the middle.
      start.Text.M = Plain(*a / 2 + *b / 2, decimals + 1);
      m = ReadBack(start.Text.M);
      if (!m || *m < *a || *m > *b) return std::nullopt;
    }
    start.Text.N = "2";
    start.A = *a;
    start.M = *m;
    start.B = *b;
    start.N = 2;
    return start;
  }
  return std::nullopt;
}

std::optional<DataStart> StartFromData(const SampleStore& store) {
  return StartFromData(store.Values());
}

bool BoundsEnclose(const FitStart& start, std::span<const extended> sorted) {
  if (sorted.empty()) return true;
  bool okA = false;
  bool okB = false;
  const extended a = ParseReal(start.A, okA);
  const extended b = ParseReal(start.B, okB);
  return okA && okB && a < sorted.front() && b > sorted.back();
}

CompareStart ChooseCompareStart(const FitStart& typed, std::span<const extended> sorted) {
  if (BoundsEnclose(typed, sorted)) return {typed, false};
  const auto data = StartFromData(sorted);
  if (!data) return {typed, false};
  return {data->Text, true};
}

std::string DescribeStart(const FitStart& start) {
  return "a = " + start.A + ", m = " + start.M + ", b = " + start.B + ", n = " + start.N;
}

}  // namespace ostrevy
