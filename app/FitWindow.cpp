#include "app/FitWindow.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QToolBar>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "analysis/FitPlot.h"
#include "text/NumberText.h"

namespace ostrevy {

namespace {

// Points along [a, b] for the fitted curves.
constexpr int kCurveSteps = 400;

QChartView* MakeView(QWidget* parent, const QString& name) {
  auto* view = new QChartView(parent);
  view->setObjectName(name);
  view->setRenderHint(QPainter::Antialiasing);
  view->setFocusPolicy(Qt::NoFocus);
  return view;
}

QLineSeries* Line(const QString& name, const QString& objectName, const std::vector<PlotPoint>& points) {
  auto* series = new QLineSeries;
  series->setName(name);
  series->setObjectName(objectName);
  QList<QPointF> list;
  list.reserve(static_cast<qsizetype>(points.size()));
  for (const PlotPoint& p : points) {
    const QPointF q(static_cast<double>(p.X), static_cast<double>(p.Y));
    if (std::isfinite(q.x()) && std::isfinite(q.y())) list.append(q);  // the chart takes finite points only
  }
  series->replace(list);
  return series;
}

// A value axis over [lo, hi] with ticks at whole multiples of a round interval.
QValueAxis* Axis(const QString& title, double lo, double hi, extended interval) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setRange(lo, hi);
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0);
  axis->setTickInterval(static_cast<double>(interval));
  // As many decimals as the interval needs.
  int decimals = 0;
  for (extended scaled = interval; decimals < 12 && std::fabs(scaled - std::round(scaled)) > 1e-9L * scaled;
       scaled *= 10) {
    ++decimals;
  }
  axis->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
  return axis;
}

// A new chart into the view; the view releases the chart it showed before.
void Replace(QChartView* view, QChart* chart) {
  QChart* old = view->chart();
  view->setChart(chart);
  delete old;
}

}  // namespace

TFitForm::TFitForm() {
  setObjectName(QStringLiteral("FitForm"));
  setWindowTitle(QStringLiteral("Ostrevy: fit"));
  // The main window keeps the focus when this one appears, and closing the
  // main window ends the program although this one is open.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_QuitOnClose, false);
  densityView_ = MakeView(this, QStringLiteral("DensityChart"));
  cdfView_ = MakeView(this, QStringLiteral("CdfChart"));
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName(QStringLiteral("FitToolBar"));
  QAction* compare = toolbar->addAction(QStringLiteral("Compare"), this, &TFitForm::CompareRequested);
  compare->setObjectName(QStringLiteral("CompareAction"));
  compare->setToolTip(QStringLiteral("Compare all six models on this sample (Ctrl+K)"));
  QAction* uncertainty = toolbar->addAction(QStringLiteral("Uncertainty"), this, &TFitForm::UncertaintyRequested);
  uncertainty->setObjectName(QStringLiteral("UncertaintyAction"));
  uncertainty->setToolTip(QStringLiteral("Bootstrap intervals of this fit (Ctrl+U)"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addWidget(toolbar);
  layout->addWidget(densityView_, 1);
  layout->addWidget(cdfView_, 1);
  resize(620, 649);
}

TFitForm::~TFitForm() = default;

QString TFitForm::Title(const QString& model, extended logLik) {
  return QStringLiteral("%1: log-likelihood %2")
      .arg(model, QString::fromStdString(FormatFixed(logLik, 0, 8)));
}

void TFitForm::ShowFit(const EstimateResults& results, const std::vector<extended>& sample, const QString& model) {
  const FittedDistribution& fit = results.Fit;
  // The data's scale: the support, widened to the sample should it reach out.
  extended lo = fit.A;
  extended hi = fit.B;
  if (!sample.empty()) {
    lo = std::min(lo, sample.front());
    hi = std::max(hi, sample.back());
  }
  const extended margin = (hi - lo) / 50;
  const double left = static_cast<double>(lo - margin);
  const double right = static_cast<double>(hi + margin);

  // Upper chart: histogram of densities and the fitted density.
  const Histogram histogram = SampleHistogram(sample, HistogramBinCount(static_cast<int>(sample.size())),
                                              (fit.B - fit.A) / 50);
  const extended densityTick = NiceTickInterval(DensityCeiling(fit, histogram), 5);
  const extended ceiling = RoundUpTo(DensityCeiling(fit, histogram), densityTick);
  const extended xTick = NiceTickInterval(hi - lo, 8);
  std::vector<PlotPoint> outline;
  if (histogram.Bins() > 0) outline.push_back({histogram.Edges.front(), 0});
  for (int i = 0; i < histogram.Bins(); ++i) {
    // Each bar up, across and down again, so the bars show apart.
    outline.push_back({histogram.Edges[i], histogram.Heights[i]});
    outline.push_back({histogram.Edges[i + 1], histogram.Heights[i]});
    outline.push_back({histogram.Edges[i + 1], 0});
  }
  QLineSeries* edge = Line(QString(), QStringLiteral("HistogramOutline"), outline);
  auto* bars = new QAreaSeries(edge);
  // The area series does not own its line: tie it to the bars, so the chart
  // frees both together.
  edge->setParent(bars);
  bars->setName(QStringLiteral("Sample (histogram)"));
  bars->setObjectName(QStringLiteral("Histogram"));
  bars->setProperty("bins", histogram.Bins());
  bars->setColor(QColor(0xb8, 0xcf, 0xe8));
  bars->setBorderColor(QColor(0x4a, 0x6f, 0x9a));
  auto* density = Line(QStringLiteral("Fitted density"), QStringLiteral("FittedDensity"),
                       DensityCurve(fit, kCurveSteps, ceiling));
  density->setPen(QPen(QColor(0xc0, 0x20, 0x20), 2));

  auto* upper = new QChart;
  upper->setTitle(Title(model, results.LogLik));
  upper->addSeries(bars);
  upper->addSeries(density);
  auto* x1 = Axis(QStringLiteral("x"), left, right, xTick);
  // The top a hair above the last tick, so that tick keeps its label.
  auto* y1 = Axis(QStringLiteral("Density"), 0, static_cast<double>(ceiling) * (1 + 1e-9), densityTick);
  upper->addAxis(x1, Qt::AlignBottom);
  upper->addAxis(y1, Qt::AlignLeft);
  for (QAbstractSeries* s : upper->series()) {
    s->attachAxis(x1);
    s->attachAxis(y1);
  }
  upper->legend()->setAlignment(Qt::AlignBottom);

  // Lower chart: the empirical distribution function and the fitted one.
  auto* empirical = Line(QStringLiteral("Empirical"), QStringLiteral("EmpiricalCdf"),
                         EmpiricalCdf(sample, lo - margin, hi + margin));
  empirical->setPen(QPen(QColor(0x4a, 0x6f, 0x9a), 1.5));
  auto* fitted = Line(QStringLiteral("Fitted"), QStringLiteral("FittedCdf"), CdfCurve(fit, kCurveSteps));
  fitted->setPen(QPen(QColor(0xc0, 0x20, 0x20), 2));
  auto* lower = new QChart;
  lower->setTitle(QStringLiteral("Distribution function"));
  lower->addSeries(fitted);
  lower->addSeries(empirical);  // the staircase over the curve
  auto* x2 = Axis(QStringLiteral("x"), left, right, xTick);
  auto* y2 = Axis(QStringLiteral("Probability"), 0, 1.05, 0.2L);
  lower->addAxis(x2, Qt::AlignBottom);
  lower->addAxis(y2, Qt::AlignLeft);
  for (QAbstractSeries* s : lower->series()) {
    s->attachAxis(x2);
    s->attachAxis(y2);
  }
  lower->legend()->setAlignment(Qt::AlignBottom);

  Replace(densityView_, upper);
  Replace(cdfView_, lower);
}

}  // namespace ostrevy
