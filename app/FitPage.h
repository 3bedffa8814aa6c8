#pragma once
#include <QWidget>

class QChartView;
class QLabel;
class QToolButton;

namespace ostrevy {

class FitView;

// The fit view's "Fit" page: above, the sample as a histogram of densities
// with the fitted density; below, the empirical distribution function with
// the fitted one. The charts share their x range and line up; the fitted
// parameters are shown above them, and the form's notice above those.
class FitPage : public QWidget {
  Q_OBJECT

 public:
  explicit FitPage(FitView& form);

  // Builds both charts again from the form's sample, fit and overlays.
  void Redraw();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Ticks and plot areas for the charts' present size.
  void Relayout();

  FitView& form_;
  QWidget* noticeBar_;
  QLabel* notice_;
  QToolButton* noticeButton_;
  QLabel* parameters_;
  QChartView* densityView_;
  QChartView* cdfView_;
  bool relayoutPending_ = false;
};

}  // namespace ostrevy
