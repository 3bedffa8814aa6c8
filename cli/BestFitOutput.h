#pragma once
// ostrevy-fit's report of what is said beside an estimate (analysis/Notices):
// the lines on standard error and the "notices" and "best_fit" members of
// the --json object.
#include <ostream>
#include <string>

#include "analysis/Notices.h"
#include "command/EstimateCommand.h"
#include "command/FitSample.h"
#include "sample/SampleStore.h"

namespace ostrevy::cli {

// The analysis of an estimate of the sample in workspace.Store (`outcome`
// holds its status and, when done, its results), with its lines already
// written to `err`. It may leave workspace.Engine changed (AnalyseFit).
FitNotices ReportNotices(FitWorkspace& workspace, ModelChoice choice, const FitStart& start, const FitOutcome& outcome,
                         std::ostream& err);

// `  "notices": [...]` and `  "best_fit": {...}` (indented as members of the
// main object; best_fit with the eight fields as the main object writes
// them), each only when there is something in it; empty when neither is.
std::string NoticesJsonMembers(const FitNotices& notices);

}  // namespace ostrevy::cli
