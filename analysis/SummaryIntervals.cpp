/*
 * Turns many fitted distributions into at most one interval per summary row. Each fit adds its
 * figures to per-row columns, and each column is then sorted and read at two quantiles. Figures
 * that are absent or not finite are left out, so columns may differ in length.
 */
#include "analysis/SummaryIntervals.h"

#include <algorithm>
#include <cmath>

namespace ostrevy {

std::optional<std::vector<std::optional<Interval>>> SummaryIntervals(std::span<const FittedDistribution> fits,
                                                                     std::span<const extended> probabilities,
                                                                     std::optional<extended> x, extended level,
                                                                     const std::atomic<bool>* cancel) {
  // Nine probabilities and an x make 5 + 9 + 2 = 16 rows. The 5 must match the fixed rows of
  // SummaryRows, the 2 those of TailRows.
  const std::size_t rows = 5 + probabilities.size() + (x ? 2 : 0);
  std::vector<std::vector<extended>> values(rows);
  for (auto& v : values) v.reserve(fits.size());
  for (std::size_t j = 0; j < fits.size(); ++j) {
    if (cancel && (j & 255) == 0 && cancel->load()) return std::nullopt;
    std::vector<SummaryRow> figures = SummaryRows(Summarize(fits[j], probabilities));
    if (x) {
      for (SummaryRow& tail : TailRows(fits[j], *x)) figures.push_back(std::move(tail));
    }
    for (std::size_t i = 0; i < rows; ++i) {
      if (figures[i].Value && std::isfinite(*figures[i].Value)) values[i].push_back(*figures[i].Value);
    }
  }
  std::vector<std::optional<Interval>> out(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    std::vector<extended>& v = values[i];
    if (v.empty()) continue;
    // SortedQuantile needs ascending values; at level 0.9 it is asked for 0.05 and 0.95.
    std::sort(v.begin(), v.end());
    out[i] = Interval{SortedQuantile(v, (1 - level) / 2), SortedQuantile(v, (1 + level) / 2)};
  }
  return out;
}

}  // namespace ostrevy
