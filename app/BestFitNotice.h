#pragma once
#include <QObject>
#include <QString>
#include <optional>

#include "analysis/Notices.h"
#include "app/BackgroundJob.h"

class QAction;

namespace ostrevy {

class FitView;

// After each estimate, runs the analysis of analysis/Notices (a search of up
// to a few hundred milliseconds on large samples, so on a thread of its own)
// and tells the fit view what it found: the notices, one a line, the plain
// words on a degenerate estimate first; and the fit offered (a better fit or
// the best regular fit), its curves as an overlay on the Fit page and a
// button that shows its eight fields. A result that arrives after the sample
// or the fit has changed is dropped.
class BestFitNotice : public QObject {
  Q_OBJECT

 public:
  // The key of the best fit's overlay.
  static inline const QString kOverlayKey = QStringLiteral("best-fit");

  explicit BestFitNotice(FitView& form);
  ~BestFitNotice() override;

  // The analysis of the fit shown, once it has arrived.
  const std::optional<FitNotices>& Found() const { return found_; }
  // True while a search for the fit shown runs.
  bool Running() const { return job_.Running(); }
  // The window that shows the best fit's eight fields (opened by the notice's button).
  void ShowFields();

 signals:
  // The search for the fit shown has ended (found or not).
  void Finished();

 private:
  void Restart();
  void Arrived(std::optional<FitNotices> found);

  FitView& form_;
  QAction* showFields_;
  std::optional<FitNotices> found_;
  BackgroundJob job_;
};

}  // namespace ostrevy
