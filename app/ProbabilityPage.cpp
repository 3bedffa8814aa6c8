/*
 * Draws the P-P and Q-Q charts of the current fit, one above the other. The fit view's signals for
 * a changed sample or fit both lead to Redraw, which reads the fit and sample afresh and replaces
 * both charts, so no plot data is kept here. Resizing a chart view only refits the axis ticks,
 * once per pass of the event loop.
 */
#include "app/ProbabilityPage.h"

#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "analysis/ProbabilityPlots.h"
#include "app/ChartSupport.h"
#include "app/FitWindow.h"

namespace ostrevy {

namespace {

const QColor kPointColour(0x4a, 0x6f, 0x9a);
const QColor kDiagonalColour(0xc0, 0x20, 0x20);

// Returns a series without a parent; the chart it is added to takes ownership. Markers shrink from
// 7 to 4 above 1000 points, so that large samples stay readable.
QScatterSeries* Points(const QString& name, const QString& objectName, const std::vector<PlotPoint>& points) {
  auto* series = new QScatterSeries;
  series->setName(name);
  series->setObjectName(objectName);
  series->setMarkerSize(points.size() > 1000 ? 4 : 7);
  series->setColor(kPointColour);
  series->setBorderColor(kPointColour);
  series->replace(FinitePoints(points));
  return series;
}

// A chart of points over [lo, hi] on both axes, with the diagonal.
QChart* Plot(const QString& title, const QString& xTitle, const QString& yTitle, QScatterSeries* points,
             const QString& diagonalName, extended lo, extended hi) {
  auto* chart = new QChart;
  chart->setTitle(title);
  // Without points the chart keeps its title and axes but has no series. The diagonal is added
  // first so that the points are drawn over it; both axes share one range, so it runs from corner
  // to corner.
  if (points) {
    auto* diagonal = MakeLine(QStringLiteral("Perfect fit"), diagonalName, {{lo, lo}, {hi, hi}});
    diagonal->setPen(QPen(kDiagonalColour, 1.5));
    chart->addSeries(diagonal);
    chart->addSeries(points);
  }
  const extended tick = NiceTickInterval(hi - lo, 5);
  auto* x = MakeAxis(xTitle, static_cast<double>(lo), static_cast<double>(hi), tick);
  auto* y = MakeAxis(yTitle, static_cast<double>(lo), static_cast<double>(hi), tick);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  // The axes can be attached to the series only once the chart holds both, so this follows
  // addSeries and addAxis.
  AttachAxes(chart, x, y);
  chart->legend()->hide();
  return chart;
}

}  // namespace

ProbabilityPage::ProbabilityPage(FitView& form) : form_(form) {
  setObjectName(QStringLiteral("ProbabilityPage"));
  ppView_ = MakeChartView(this, QStringLiteral("PPChart"));
  qqView_ = MakeChartView(this, QStringLiteral("QQChart"));
  ppView_->installEventFilter(this);
  qqView_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(ppView_, 1);
  layout->addWidget(qqView_, 1);
  connect(&form_, &FitView::SampleChanged, this, &ProbabilityPage::Redraw);
  connect(&form_, &FitView::FitChanged, this, &ProbabilityPage::Redraw);
  Redraw();
}

void ProbabilityPage::Redraw() {
  const FitView::FitData* current = form_.CurrentFit();
  const std::vector<extended>& sample = form_.Sample().Values;
  QString pp = QStringLiteral("P-P plot");
  QString qq = QStringLiteral("Q-Q plot");
  QScatterSeries* ppPoints = nullptr;
  QScatterSeries* qqPoints = nullptr;
  extended qLo = 0, qHi = 1;
  if (current && !sample.empty()) {
    const FittedDistribution& fit = current->Outcome.Results.Fit;
    const QString model = QString::fromUtf8(ModelChoiceTitle(current->Model));
    pp += QStringLiteral(": ") + model;
    qq += QStringLiteral(": ") + model;
    ppPoints = Points(QStringLiteral("Sample"), QStringLiteral("PPPoints"), ProbabilityPoints(fit, sample));
    const std::vector<PlotPoint> quantiles = QuantilePoints(fit, sample);
    qqPoints = Points(QStringLiteral("Sample"), QStringLiteral("QQPoints"), quantiles);
    // The first and last values serve as the extremes, which needs an ascending sample. The range
    // covers the fitted bounds and the data: with A = 2, B = 10 and values from 3 to 12 it is 2 to
    // 12, and the margin of 0.2 makes it 1.8 to 12.2.
    qLo = std::min(fit.A, sample.front());
    qHi = std::max(fit.B, sample.back());
    const extended margin = (qHi - qLo) / 50;
    qLo -= margin;
    qHi += margin;
  } else {
    const QString none = QStringLiteral(": no fit of this sample yet");
    pp += none;
    qq += none;
  }
  ReplaceChart(ppView_, Plot(pp, QStringLiteral("Theoretical probabilities"), QStringLiteral("Empirical probabilities"),
                             ppPoints, QStringLiteral("PPDiagonal"), 0, 1));
  ReplaceChart(qqView_, Plot(qq, QStringLiteral("Theoretical quantiles"), QStringLiteral("Empirical quantiles"),
                             qqPoints, QStringLiteral("QQDiagonal"), qLo, qHi));
  // Comes after both replacements, since chart() must return the new charts.
  FitTicksToSize(ppView_->chart());
  FitTicksToSize(qqView_->chart());
}

bool ProbabilityPage::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the resize before the view has handled it, so the ticks wait for the event
  // loop. The flag merges the resizes of both views into one refit, and with `this` as context the
  // timer's call is dropped if the page is destroyed first.
  if (event->type() == QEvent::Resize && !relayoutPending_) {
    relayoutPending_ = true;
    QTimer::singleShot(0, this, [this] {
      relayoutPending_ = false;
      FitTicksToSize(ppView_->chart());
      FitTicksToSize(qqView_->chart());
    });
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace ostrevy
