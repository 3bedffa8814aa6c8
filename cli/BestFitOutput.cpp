/*
 * Hands a fit's outcome to AnalyseFit, echoes the resulting lines to the error stream and returns
 * the notices, which can then be rendered as members of a JSON object. The rendered text has no
 * comma or newline at either end, so the caller adds the braces and the separators around it.
 */
#include "cli/BestFitOutput.h"

#include "cli/JsonText.h"

namespace ostrevy::cli {

FitNotices ReportNotices(FitWorkspace& workspace, ModelChoice choice, const FitStart& start, const FitOutcome& outcome,
                         std::ostream& err) {
  FitNotices notices = AnalyseFit(choice, start, outcome, workspace);
  for (const std::string& line : notices.Lines()) err << line << '\n';
  return notices;
}

std::string NoticesJsonMembers(const FitNotices& notices) {
  std::string out;
  if (!notices.Notices.empty()) {
    out += "  \"notices\": [";
    for (std::size_t i = 0; i < notices.Notices.size(); ++i) {
      const Notice& notice = notices.Notices[i];
      out += (i == 0 ? "\n    " : ",\n    ");
      out += "{\"kind\": " + JsonString(NoticeKindName(notice.Kind)) + ", \"text\": " + JsonString(notice.Text) + "}";
    }
    out += "\n  ]";
  }
  if (notices.Best) {
    // The comma is due only when the notices array was written; best_fit alone starts with its own
    // indentation.
    if (!out.empty()) out += ",\n";
    out += "  \"best_fit\": {";
    for (int i = 0; i < kResultFieldCount; ++i) {
      out += i == 0 ? "\n    " : ",\n    ";
      // An absent value becomes null, while its text is still given.
      out += JsonString(ResultLabel(i)) + ": {\"text\": " + JsonString(notices.Best->Texts[i]) +
             ", \"value\": " + (notices.Best->Values[i] ? JsonNumber(*notices.Best->Values[i]) : "null") + "}";
    }
    out += "\n  }";
  }
  return out;
}

}  // namespace ostrevy::cli
