#pragma once
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/Comparison.h"
#include "app/BackgroundJob.h"

class QChartView;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace ostrevy {

class FitView;

// The Compare page: all six model choices fitted to the loaded sample, as a
// table (sortable, the best row by AIC marked, the model column kept in
// sight while the statistics scroll, copied as tab-separated text or
// exported as CSV at full precision) and as two pairs of charts: the six
// fitted densities over one histogram and the six distribution functions
// over the empirical one; the six P-P and Q-Q plots. Each row's check box
// shows or hides its curves. The fits run on a thread of their own, with
// progress and Cancel; the main window's fields are never touched. Ctrl+C in
// the table copies the table.
class ComparePage : public QWidget {
  Q_OBJECT

 public:
  // A page of its own, fed through SetSample.
  explicit ComparePage(QWidget* parent = nullptr);
  // A page of the fit view: it takes the view's sample whenever that changes,
  // and the starting solution typed in the main window when Compare is pressed.
  explicit ComparePage(FitView& form);
  ~ComparePage() override;

  // The sample to compare (ascending) and the starting solution as typed.
  // A different sample or start cancels a running comparison and clears the
  // shown one: a result is only ever shown against the sample it was made
  // from. The same sample and start again change nothing.
  void SetSample(std::vector<extended> sorted, const FitStart& start);

  // Starts a comparison of the current sample, with bootstrap p-values when
  // the replicates box is above 0. Does nothing while one runs.
  void Start();
  // Stops the running comparison; nothing of it is shown.
  void Cancel();
  bool Busy() const { return job_.Busy(); }

  // The comparison shown, if any.
  const std::optional<Comparison>& Result() const { return result_; }
  // The table as shown (in its current order), tab-separated with a header.
  QString TableText() const;
  // The same as comma-separated values, after comment lines ("# ...") that
  // name the data file and the starting solution.
  QString CsvText() const;
  // Puts TableText on the clipboard.
  void CopyTable() const;
  // Writes CsvText to the file SaveFileName names (".csv" added to the name
  // of a new file without a suffix); false when it could not.
  bool ExportCsv();
  // <data file>-compare.csv beside the data file ("compare.csv" without one).
  QString SuggestedCsvName() const;

  // Asks for the file an export writes, starting at `suggested`; an empty
  // name cancels. Replaced by tests.
  std::function<QString(QWidget*, const QString& suggested)> SaveFileName;

 signals:
  // A comparison ended: shown (true) or cancelled and discarded (false).
  void Finished(bool shown);

 private:
  void Show(Comparison comparison);
  void SetBusy(bool busy);
  // The fit view's sample and typed start, when the page is one of its pages.
  void FollowForm();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void RowToggled(int row);
  void Redraw();
  QString TextOf(QChar separator, bool quote) const;
  // The comparison's row shown in the table's row `row`.
  const ComparisonRow* RowAt(int row) const;
  // The frozen columns' view laid over the table's left edge.
  void PlaceFrozenColumns();
  // Legends where the charts have room for the models' names.
  void ShowLegendsWhereTheyFit();

  FitView* form_ = nullptr;
  std::vector<extended> sample_;
  FitStart start_;
  // The comparison running or shown started from the data's start.
  bool fromData_ = false;
  // Rises with every new sample and every start; a finished run whose number
  // is no longer current is discarded.
  quint64 generation_ = 0;
  std::optional<Comparison> result_;

  BackgroundJob job_;

  QPushButton* startButton_;
  QPushButton* cancelButton_;
  QPushButton* copyButton_;
  QPushButton* exportButton_;
  QSpinBox* replicates_;
  QSpinBox* seed_;
  QProgressBar* progress_;
  QLabel* status_;
  QTableWidget* table_;
  QTableView* frozen_;
  QTabWidget* charts_;
  QChartView* densityView_;
  QChartView* cdfView_;
  QChartView* ppView_;
  QChartView* qqView_;
};

}  // namespace ostrevy
