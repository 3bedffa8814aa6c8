#pragma once
#include <QWidget>
#include <memory>
#include <vector>

#include "analysis/Bootstrap.h"
#include "app/BackgroundJob.h"

class QChartView;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace ostrevy {

class FitView;

// The fit view's "Uncertainty" page: bootstrap intervals for the fit just
// made. The user picks the replicates, the level, the kind and the seed and
// presses Run; the bootstrap runs on threads of its own while a progress bar
// moves, Cancel stops it. The table (copyable) lists each estimated quantity
// with its estimate, standard error and percentile and BCa intervals; the
// chart shows the histogram of the selected row's replicates with the
// interval marked.
//
// A result is shown only against the fit it was started for: SetFit and
// Clear cancel a running bootstrap and empty the page.
class UncertaintyPage : public QWidget {
  Q_OBJECT

 public:
  // A page of its own, fed through SetFit and Clear.
  explicit UncertaintyPage(QWidget* parent = nullptr);
  // A page of the fit view: each new fit of the view is handed to SetFit, a
  // new sample empties the page.
  explicit UncertaintyPage(FitView& form);
  ~UncertaintyPage() override;

  // The fit just made: its choice, starting solution and sample.
  void SetFit(ModelChoice choice, const FitStart& start, std::vector<extended> sample);
  // No fit (a new sample was read).
  void Clear();

  bool Running() const { return job_.Running(); }
  // The last finished bootstrap, when the page shows one.
  const BootstrapResult* Result() const { return result_.get(); }
  // The table as tab-separated lines with a header line.
  QString TableText() const;

 public slots:
  void Run();
  void Cancel();
  void CopyTable() const;

 signals:
  // A run ended: finished, cancelled, or the fit could not be made.
  void RunEnded();

 private:
  struct Job;
  void StopJob();
  void Finished(const std::shared_ptr<Job>& job);
  void ShowResult();
  void ShowHistogram(int row);
  void UpdateControls();
  QString CancelledText() const;
  bool eventFilter(QObject* watched, QEvent* event) override;

  QSpinBox* replicates_;
  QDoubleSpinBox* level_;
  QComboBox* kind_;
  QLineEdit* seed_;
  QPushButton* run_;
  QPushButton* cancel_;
  QPushButton* copy_;
  QProgressBar* progress_;
  QLabel* status_;
  QLabel* warning_;
  QTableWidget* table_;
  QChartView* chart_;

  bool haveFit_ = false;
  ModelChoice choice_ = ModelChoice::FixedTriangular;
  FitStart start_;
  std::vector<extended> sample_;
  BackgroundJob job_;
  std::unique_ptr<BootstrapResult> result_;
};

}  // namespace ostrevy
