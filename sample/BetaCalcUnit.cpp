/*
 * Defines SampleStore members through its alias; the readers ignore their input, and the summary
 * is empty.
 */
#include "sample/BetaCalcUnit.h"

namespace ostrevy {

void TBetaCalcForm::ReadOrderedDataFile(const std::string&) {}
void TBetaCalcForm::ReadOrderedData(std::string_view) {}
SampleSummary SummaryTexts(const TBetaCalcForm&) { return {}; }

}  // namespace ostrevy
