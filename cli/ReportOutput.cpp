/*
 * Writes the fit report from a fit already made, adding a comparison of the models that it
 * computes itself. ReadReportOption settles the file name before any data is read; WriteCliReport
 * later runs the comparison, makes sure a Qt application exists, copies or points to the parts in
 * a ReportInput and hands that to WriteReport. The application object and the comparison have to
 * live until that call returns.
 */
#include "cli/ReportOutput.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QString>
#include <cstdlib>
#include <memory>
#include <span>

#include "analysis/Comparison.h"
#include "app/Report.h"
#include "cli/Options.h"

namespace ostrevy {

const char* const kReportHelp =
    "  --report FILE              also write the fit report (data, start, model,\n"
    "                             fields, notices, summary, charts, comparison of\n"
    "                             the six models, intervals with --intervals) as\n"
    "                             FILE.html or FILE.pdf; no display needed\n";

// The suffix is whatever follows the last dot, compared in lower case, so "Fit.PDF" passes while
// "report", which has no dot, is refused.
std::optional<std::string> ReadReportOption(const CommandLine& line, std::string& file) {
  const std::optional<std::string> given = line.Value("--report");
  if (!given) return std::nullopt;
  file = *given;
  const auto dot = file.rfind('.');
  std::string suffix = dot == std::string::npos ? "" : file.substr(dot + 1);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold for bytes outside ASCII.
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (suffix != "html" && suffix != "htm" && suffix != "pdf") {
    return std::string("--report writes FILE.html or FILE.pdf, not ") + (file.empty() ? "an empty name" : file);
  }
  return std::nullopt;
}

bool WriteCliReport(const CliReport& report, const SampleStore& store, std::ostream& err) {
  const std::span<const extended> values = store.Values();
  const FitStart start{report.Input.TextA, report.Input.TextM, report.Input.TextB, report.Input.TextN};
  // The comparison fits in a workspace of its own, loaded from the caller's values, so the
  // caller's store is only read.
  FitWorkspace workspace;
  LoadSample(workspace.Store, values);
  const std::optional<Comparison> comparison = CompareModels(start, workspace);

  // Qt Gui draws the charts and writes the PDF; the offscreen platform needs
  // no display. A platform the user chose is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Declared before the report input so that it is destroyed after it, and left empty when the
  // process already has an application, since Qt allows one at a time.
  std::unique_ptr<QGuiApplication> app;
  if (!QGuiApplication::instance()) {
    // Static because QGuiApplication keeps a reference to argc and uses argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "ostrevy-fit";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
  }

  ReportInput in;
  in.DataFile = report.DataFile == "-" ? QStringLiteral("(standard input)") : QString::fromStdString(report.DataFile);
  in.Sample.assign(values.begin(), values.end());
  in.Model = report.Input.Model;
  in.Start = start;
  in.FieldTexts = report.FieldTexts;
  in.Fit = report.Fit;
  // Without notices the two report members keep their defaults.
  if (report.Notices) {
    in.Notices = report.Notices->Lines();
    in.Offered = report.Notices->Best;
  }
  in.Probabilities = report.Probabilities;
  in.Bootstrap = report.Bootstrap;
  // Points at the local comparison, or is null when CompareModels gave none.
  in.Compare = comparison ? &*comparison : nullptr;
  in.Version = QStringLiteral(OSTREVY_VERSION);
  in.When = QDateTime::currentDateTime();
  // WriteReport answers with an error text, where empty means the report was written.
  const QString error = WriteReport(in, QString::fromStdString(report.File));
  if (!error.isEmpty()) {
    err << "ostrevy-fit: the report could not be written to " << report.File << ": " << error.toStdString() << '\n';
    return false;
  }
  return true;
}

}  // namespace ostrevy
