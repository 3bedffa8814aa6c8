#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>

#include "analysis/BestFit.h"

class QAction;
class QThread;

namespace ostrevy {

class TFitForm;

// After each estimate with estimated bounds, looks for the best fit (up to a
// few hundred milliseconds on large samples, so on a thread of its own) and
// tells the fit view what it found: when it beats the estimate, its curves as
// an overlay on the Fit page and the line "A better fit exists: ..." with a
// button that shows its eight fields; and the plain words on a degenerate
// estimate (n < 1, no finite maximum, b limited by its bracket). A result
// that arrives after the sample or the fit has changed is dropped.
class BestFitNotice : public QObject {
  Q_OBJECT

 public:
  // The key of the best fit's overlay.
  static inline const QString kOverlayKey = QStringLiteral("best-fit");

  explicit BestFitNotice(TFitForm& form);
  ~BestFitNotice() override;

  // The best fit found for the fit shown, once it has arrived.
  const std::optional<BestFit>& Found() const { return found_; }
  // True while a search for the fit shown runs.
  bool Running() const { return running_; }
  // The window that shows the best fit's eight fields (opened by the notice's button).
  void ShowFields();

 signals:
  // The search for the fit shown has ended (found or not).
  void Finished();

 private:
  void Restart();
  void Arrived(std::uint64_t generation, std::optional<BestFit> found);

  TFitForm& form_;
  QAction* showFields_;
  std::uint64_t generation_ = 0;
  bool running_ = false;
  std::optional<BestFit> found_;
  QList<QPointer<QThread>> threads_;
};

}  // namespace ostrevy
