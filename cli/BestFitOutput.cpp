#include "cli/BestFitOutput.h"

#include "cli/JsonText.h"

namespace ostrevy::cli {

std::optional<BestFit> ReportBestFit(const TBetaCalcForm& sample, const EstimateInput& input,
                                     const EstimateResults& results, std::ostream& err) {
  std::optional<BestFit> fit = BestFitOfEstimate(sample, input, results);
  if (fit) {
    for (const std::string& line : BestFitNotices(*fit)) err << line << '\n';
  }
  return fit;
}

std::string BestFitJsonMember(const std::optional<BestFit>& fit) {
  if (!fit || !fit->Better) return {};
  const BestFitFields fields = FieldsOf(*fit);
  std::string out = "  \"best_fit\": {";
  for (int i = 0; i < kResultFieldCount; ++i) {
    out += i == 0 ? "\n    " : ",\n    ";
    out += JsonString(ResultLabel(i)) + ": {\"text\": " + JsonString(fields.Texts[i]) +
           ", \"value\": " + (fields.Values[i] ? JsonNumber(*fields.Values[i]) : "null") + "}";
  }
  return out + "\n  }";
}

}  // namespace ostrevy::cli
