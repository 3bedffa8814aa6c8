#pragma once
#include <QWidget>

class QChartView;

namespace ostrevy {

class FitView;

// The fit view's "P-P/Q-Q" page: the P-P plot (the fitted distribution
// function at each value against the value's plotting position) and the Q-Q
// plot (the fitted quantile at each plotting position against the value),
// each with the diagonal a perfect fit lies on.
class ProbabilityPage : public QWidget {
  Q_OBJECT

 public:
  explicit ProbabilityPage(FitView& form);
  void Redraw();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FitView& form_;
  QChartView* ppView_;
  QChartView* qqView_;
  bool relayoutPending_ = false;
};

}  // namespace ostrevy
