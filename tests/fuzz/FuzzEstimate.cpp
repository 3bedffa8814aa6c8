// The Estimate command on small samples. The input is text: the model choice
// as one digit 0 to 5 (the order of kAllModelChoices) on the first line, the
// four start texts a, m, b and n on the next four lines, then an ordered data
// file of at most 40 values. FitSample must never throw: a refusal and an
// arithmetic fault both come back in its outcome. A fit then gives the fit
// view's figures, as the window draws them.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/FitPlot.h"
#include "command/FitSample.h"

using namespace ostrevy;

namespace {

// The next line of `rest` without its line end; `rest` moves past it.
std::string NextLine(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string line(rest.substr(0, end));
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string choiceText = NextLine(rest);
  if (choiceText.size() != 1 || choiceText[0] < '0' || choiceText[0] > '5') return 0;
  const ModelChoice choice = kAllModelChoices[choiceText[0] - '0'];
  FitStart start;
  start.A = NextLine(rest);
  start.M = NextLine(rest);
  start.B = NextLine(rest);
  start.N = NextLine(rest);

  static FitWorkspace workspace;
  try {
    workspace.Store.ReadOrderedData(rest);
  } catch (const DataFileError&) {
    return 0;
  }
  if (workspace.Store.DataCount > 40) return 0;
  const FitOutcome outcome = FitSample(choice, start, workspace);
  if (outcome.Status == FitStatus::Fault && outcome.Messages.empty()) std::abort();
  if (outcome.Status != FitStatus::Done) return 0;

  const SampleStore& store = workspace.Store;
  const std::vector<extended> sample(store.X.begin() + 1, store.X.begin() + 1 + store.DataCount);
  const FittedDistribution& fit = outcome.Results.Fit;
  const Histogram histogram = SampleHistogram(sample, HistogramBinCount(store.DataCount), (fit.B - fit.A) / 50);
  const extended ceiling = DensityCeiling(fit, histogram);
  DensityCurve(fit, 200, ceiling);
  CdfCurve(fit, 200);
  EmpiricalCdf(sample, fit.A, fit.B);
  return 0;
}
