#pragma once
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "analysis/Bootstrap.h"
#include "analysis/Summary.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace ostrevy {

class FitView;

// The fit view's "Summary" page: what the fitted distribution says, in the
// figures analysts quote. One row each for the mean, standard deviation,
// mode, median, skewness and the percentiles of an editable list (kept
// between runs), then P(X <= x) and P(X > x) for a typed x. Columns: the fit
// shown; its bootstrap interval once the Uncertainty page has run on that fit
// (from the same replicates, no second run); the best fit when the view
// offers one.
class SummaryPage : public QWidget {
  Q_OBJECT

 public:
  // The settings key of the percentile list.
  static inline const char* kPercentileKey = "summary/percentiles";

  explicit SummaryPage(FitView& form);
  ~SummaryPage() override;

  // The table as tab-separated lines with a header line.
  QString TableText() const;
  // The probabilities of the percentile rows.
  const std::vector<extended>& Probabilities() const { return probabilities_; }
  // The x of the tail rows, when one is typed.
  const std::optional<extended>& TailX() const { return x_; }
  // The interval columns' level, when the page shows intervals.
  std::optional<extended> IntervalLevel() const;
  // True while the intervals are being formed from the replicates.
  bool FormingIntervals() const { return job_ != nullptr; }

  // Takes the texts of the percentile list and of x as if typed and
  // confirmed: false (with the status line saying why, and the focus on the
  // edit at fault) when one is refused.
  bool ApplyPercentiles();
  bool ApplyTailX();

 public slots:
  void Refresh();
  void CopyTable() const;

 signals:
  // The table was filled again.
  void Refreshed();

 private:
  struct Job;
  void StartIntervals();
  void StopJob();
  void IntervalsArrived(const std::shared_ptr<Job>& job);
  void Fill();
  bool eventFilter(QObject* watched, QEvent* event) override;

  FitView& form_;
  QLabel* heading_;
  QLineEdit* percentiles_;
  QLineEdit* tailX_;
  QLabel* status_;
  QTableWidget* table_;
  QPushButton* copy_;

  std::vector<extended> probabilities_;
  std::optional<extended> x_;
  // The intervals of the rows, for the bootstrap result they were formed from.
  const BootstrapResult* intervalsOf_ = nullptr;
  std::vector<std::optional<Interval>> intervals_;
  std::shared_ptr<Job> job_;
};

}  // namespace ostrevy
