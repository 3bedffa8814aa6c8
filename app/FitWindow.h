#pragma once
#include <QColor>
#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "analysis/FittedDistribution.h"
#include "command/FitSample.h"

class QAction;
class QTabWidget;
class QToolBar;

namespace ostrevy {

class BestFitNotice;
class ComparePage;
class Dialogs;
class SummaryPage;
class UncertaintyPage;

// The fit view: a window of its own beside the main window, with a toolbar
// and pages (tabs): Fit, P-P/Q-Q, Compare, Uncertainty and Summary. It opens at the
// first successful estimate, or earlier when Ctrl+K or Ctrl+U asks for one of
// its pages, and follows every later read and estimate. The main window is
// its only writer (SetSample, SetFit, SetStartSource).
//
// Adding a page
//   Write the page as a QWidget that takes the FitView& in its constructor,
//   and add it with one line in FitView's constructor (FitWindow.cpp):
//       AddPage(new SomePage(*this), QStringLiteral("Title"));
//   The form owns the page; a page that needs more room than the view has
//   scrolls. Actions for the toolbar go into ToolBar().
//
// What a page can read
//   Sample()      the loaded sample: its values, sorted ascending, and the
//                 data file's path (both empty before the first read).
//   CurrentFit()  the fit shown, or nullptr when the loaded sample has none
//                 yet: the ModelChoice, the typed FitStart texts and the
//                 FitOutcome with its Results (Fit: the FittedDistribution
//                 on the data's scale, LogLik, Iterations, Converged), the
//                 eight field texts and values. Its Status is always Done.
//   TypedStart()  the starting solution as typed in the main window now (the
//                 defaults when no source is set).
//
// When to react
//   SampleChanged()  a new data file was read. CurrentFit() is then nullptr,
//                    overlays and the notice are gone. A page drops every
//                    result it holds and cancels its running work: a result
//                    must never be shown against a sample other than its own.
//   FitChanged()     a new estimate of the loaded sample is shown; overlays
//                    and the notice are gone (they belong to the fit before).
//
// Drawing on the Fit page
//   SetOverlay(key, label, fit) draws a further fitted distribution, named
//   `label` in the legends, as a dashed curve on both the density chart and
//   the distribution-function chart; the same key replaces it,
//   ClearOverlay(key) removes it.
//   ShowNotice(text, action) shows the notice above the charts, with a button
//   for `action` when one is given; an empty text hides it.
class FitView : public QWidget {
  Q_OBJECT

 public:
  // The loaded sample.
  struct SampleData {
    std::vector<extended> Values;  // sorted ascending
    QString FileName;              // the data file's path; empty for the clipboard
    QString Label;                 // where it came from ("data.csv, column Hours, sorted")
    QString Stem;                  // the start of the names of files made from it
  };
  // The estimate shown.
  struct FitData {
    ModelChoice Model = ModelChoice::FixedTriangular;
    FitStart Start;
    FitOutcome Outcome;
  };
  struct Overlay {
    QString Label;
    FittedDistribution Fit;
  };

  explicit FitView(Dialogs& dialogs);
  ~FitView() override;

  // ---- for pages ----
  const SampleData& Sample() const { return sample_; }
  const FitData* CurrentFit() const { return fit_ ? &*fit_ : nullptr; }
  int AddPage(QWidget* page, const QString& title);
  QToolBar* ToolBar() const { return toolBar_; }
  FitStart TypedStart() const { return startSource_ ? startSource_() : FitStart{}; }
  void SetOverlay(const QString& key, const QString& label, const FittedDistribution& fit);
  void ClearOverlay(const QString& key);
  void ShowNotice(const QString& text, QAction* action = nullptr);
  const QMap<QString, Overlay>& Overlays() const { return overlays_; }
  // Brings a page added with AddPage to the front; the page shown.
  void ShowPage(QWidget* page);
  QWidget* CurrentPage() const;
  ComparePage* Compare() const { return compare_; }
  UncertaintyPage* Uncertainty() const { return uncertainty_; }
  SummaryPage* Summary() const { return summary_; }
  const QString& Notice() const { return notice_; }
  // The search for a better fit than the estimate shown.
  BestFitNotice* BestFitSearch() const { return bestFit_; }
  QAction* NoticeAction() const { return noticeAction_; }

  // ---- for the main window ----
  // A data file was read: its values (sorted) and path, with where they came
  // from (title) and a stem for image names when they are more than the
  // file. Drops the fit shown.
  void SetSample(std::vector<extended> values, const QString& fileName, const QString& label = QString(),
                 const QString& stem = QString());
  // An estimate of the loaded sample succeeded.
  void SetFit(FitData fit);
  // Where TypedStart() reads the typed starting solution.
  void SetStartSource(std::function<FitStart()> source) { startSource_ = std::move(source); }

  // The title of the density chart for a model and its log-likelihood.
  static QString Title(const QString& model, extended logLik);

  // ---- pictures of the page shown ----
  // The path the save dialog suggests beside the data file ("fit.png"
  // without a sample): <data file>-<model>.png, on the Compare page
  // <data file>-compare.png, on the Uncertainty page
  // <data file>-<model>-uncertainty.png.
  QString SuggestedImageName() const;
  // Saves the page shown as SVG, PDF or any image format Qt writes (PNG,
  // JPEG, BMP, ...), chosen by the name's suffix (a name without one of
  // these gets ".png"). Returns the path written, or an
  // empty string when the file could not be written (`error` then says why).
  QString SaveImage(const QString& fileName);
  QString SaveImage(const QString& fileName, QString& error);
  // Puts a picture of the page shown on the clipboard.
  void CopyImage();
  // "Save image...": asks for a path through the dialogs seam and saves.
  void SaveImageAs();

  // ---- the report ----
  // <data file>-<model>-report.pdf beside the data file.
  QString SuggestedReportName() const;
  // Writes the report of the fit shown (PDF or HTML by the suffix; a name
  // with neither gets ".pdf"). Returns the path written, or an empty string
  // with `error` saying why.
  QString SaveReport(const QString& fileName, QString* error = nullptr);
  // "Save report..." (Ctrl+R): asks for a path and writes the report.
  void SaveReportAs();

 signals:
  void SampleChanged();
  void FitChanged();
  // Overlays or the notice changed.
  void DecorationChanged();

 private:
  void UpdateTitle();
  void ClearDecorations();

  Dialogs& dialogs_;
  QToolBar* toolBar_;
  QTabWidget* pages_;
  QAction* saveAction_;
  QAction* copyAction_;
  QAction* reportAction_;
  SampleData sample_;
  std::optional<FitData> fit_;
  QMap<QString, Overlay> overlays_;
  QString notice_;
  QAction* noticeAction_ = nullptr;
  BestFitNotice* bestFit_ = nullptr;
  ComparePage* compare_ = nullptr;
  UncertaintyPage* uncertainty_ = nullptr;
  SummaryPage* summary_ = nullptr;
  std::function<FitStart()> startSource_;
};

}  // namespace ostrevy
