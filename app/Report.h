#pragma once
#include <QDateTime>
#include <QImage>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Bootstrap.h"
#include "analysis/Comparison.h"
#include "analysis/Notices.h"
#include "command/EstimateCommand.h"
#include "command/FitSample.h"

namespace ostrevy {

// The fit report: one document with the data's origin and size, the starting
// solution, the model, the eight fields, the notices, the summary table, the
// Fit and P-P/Q-Q charts drawn for print and, when they were computed, the
// bootstrap intervals and the model comparison, with the program's version
// and the date. Written as self-contained HTML (charts as embedded PNG) or as
// PDF (Qt's QTextDocument printed on a QPdfWriter). Needs Qt Gui only, so the
// fit view and ostrevy-fit write the same document.

struct ReportInput {
  QString DataFile;  // the data file's path as given
  QString Origin;    // how the sample was read, when it says more than the file
  std::vector<extended> Sample;  // ascending
  ModelChoice Model = ModelChoice::FixedTriangular;
  FitStart Start;
  std::array<std::string, kResultFieldCount> FieldTexts{};  // as the window shows them
  FittedDistribution Fit;
  std::vector<std::string> Notices;
  std::vector<extended> Probabilities;
  std::optional<extended> TailX;
  std::optional<OfferedFit> Offered;  // the fit offered beside the estimate
  // Bootstrap of the fit (its intervals; the summary's intervals come from
  // its replicates) and the comparison of the six model choices, when run.
  const BootstrapResult* Bootstrap = nullptr;
  const Comparison* Compare = nullptr;
  QString Version;
  QDateTime When;
};

// The document as HTML; `image` gives the src of each chart (a data URI for
// a file of its own, a resource name for QTextDocument).
QString ReportHtml(const ReportInput& input, const std::function<QString(const QString& name, const QImage&)>& image);

// Writes the report to `fileName`: ".pdf" as PDF, ".html" or ".htm" as HTML.
// Returns an empty string, or the text of what went wrong.
QString WriteReport(const ReportInput& input, const QString& fileName);

}  // namespace ostrevy
