/*
 * Builds the parts of a chart and fits them to the space they get. Plot points pass through
 * FinitePoints into line series, and a histogram becomes one outlined area. ReplaceChart puts a
 * finished chart in a view and deletes the one before. Once a chart has its size, FitTicksToSize
 * picks titles, legend and tick spacing from it; AlignPlotAreas has to come after that, since
 * FitTicksToSize gives up a fixed plot area.
 */
#include "app/ChartSupport.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "analysis/FitPlot.h"

namespace ostrevy {

namespace {

// The chart sizes below which the axes go without titles.
constexpr qreal kTitledHeight = 260;
constexpr qreal kTitledWidth = 360;
// The chart height below which the title and the legend go too.
constexpr qreal kLegendHeight = 190;
// Properties that keep a chart's own title and legend setting.
constexpr const char* kFullTitle = "fullTitle";
constexpr const char* kLegendWanted = "legendWanted";

// The widest label an axis shows with ticks `interval` apart.
qreal WidestLabel(const QValueAxis* axis, extended interval) {
  const QFontMetricsF metrics(axis->labelsFont());
  const int decimals = TickDecimals(interval);
  qreal widest = 0;
  // The third value is the larger bound with a minus sign: on an axis from 0 to 20 the text of -20
  // is measured too.
  for (const double v : {axis->min(), axis->max(), -std::max(std::fabs(axis->min()), std::fabs(axis->max()))}) {
    const double rounded = std::round(v / static_cast<double>(interval)) * static_cast<double>(interval);
    widest = std::max(widest, metrics.horizontalAdvance(QString::number(rounded, 'f', decimals)));
  }
  return widest;
}

}  // namespace

QChartView* MakeChartView(QWidget* parent, const QString& objectName) {
  auto* view = new QChartView(parent);
  view->setObjectName(objectName);
  view->setRenderHint(QPainter::Antialiasing);
  view->setFocusPolicy(Qt::NoFocus);
  view->setMinimumSize(120, 90);
  return view;
}

QList<QPointF> FinitePoints(const std::vector<PlotPoint>& points) {
  QList<QPointF> list;
  list.reserve(static_cast<qsizetype>(points.size()));
  for (const PlotPoint& p : points) {
    // The test follows the conversion, as the chart takes doubles. A point left out makes no gap:
    // its neighbours are joined directly.
    const QPointF q(static_cast<double>(p.X), static_cast<double>(p.Y));
    if (std::isfinite(q.x()) && std::isfinite(q.y())) list.append(q);
  }
  return list;
}

QLineSeries* MakeLine(const QString& name, const QString& objectName, const std::vector<PlotPoint>& points) {
  auto* series = new QLineSeries;
  series->setName(name);
  series->setObjectName(objectName);
  series->replace(FinitePoints(points));
  return series;
}

QAreaSeries* MakeHistogram(const Histogram& histogram, const QString& name, const QString& objectName,
                           const QString& outlineName, const QColor& fill, const QColor& border) {
  // Edges 0, 1, 2 with heights 3 and 5 give (0,0) (0,3) (1,3) (1,0) (1,5) (2,5) (2,0). The return
  // to 0 after each bin draws the side between bars.
  std::vector<PlotPoint> outline;
  if (histogram.Bins() > 0) outline.push_back({histogram.Edges.front(), 0});
  for (int i = 0; i < histogram.Bins(); ++i) {
    outline.push_back({histogram.Edges[i], histogram.Heights[i]});
    outline.push_back({histogram.Edges[i + 1], histogram.Heights[i]});
    outline.push_back({histogram.Edges[i + 1], 0});
  }
  QLineSeries* edge = MakeLine(QString(), outlineName, outline);
  auto* bars = new QAreaSeries(edge);
  // The area series does not own its line: tie it to the bars.
  edge->setParent(bars);
  bars->setName(name);
  bars->setObjectName(objectName);
  bars->setProperty("bins", histogram.Bins());
  bars->setColor(fill);
  bars->setBorderColor(border);
  return bars;
}

void SetTickInterval(QValueAxis* axis, extended interval) {
  axis->setTickType(QValueAxis::TicksDynamic);
  // An anchor of 0 puts ticks at multiples of the interval: a range from 3 to 17 with interval 5
  // shows 5, 10 and 15.
  axis->setTickAnchor(0);
  axis->setTickInterval(static_cast<double>(interval));
  axis->setLabelFormat(QStringLiteral("%.%1f").arg(TickDecimals(interval)));
}

QValueAxis* MakeAxis(const QString& title, double lo, double hi, extended interval) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setRange(lo, hi);
  SetTickInterval(axis, interval);
  return axis;
}

// Reaches only the series already in the chart, so it is called after they are added; both axes
// must belong to the chart by then too.
void AttachAxes(QChart* chart, QValueAxis* x, QValueAxis* y) {
  for (QAbstractSeries* s : chart->series()) {
    s->attachAxis(x);
    s->attachAxis(y);
  }
}

void ReplaceChart(QChartView* view, QChart* chart) {
  // Little room around the plot: the page's space goes to the data.
  chart->setMargins(QMargins(4, 2, 4, 2));
  chart->setBackgroundRoundness(0);
  if (chart->layout()) chart->layout()->setContentsMargins(0, 0, 0, 0);
  QChart* old = view->chart();
  view->setChart(chart);
  // The view gives up the old chart on setChart, so it is freed here; pointers to its series and
  // axes end with it.
  delete old;
}

void FitTicksToSize(QChart* chart) {
  // A small chart keeps its tick labels and drops first the axis titles,
  // then the legend and its title, which would take the labels' room and be
  // cut short themselves. The title is kept aside to come back.
  const QSizeF size = chart->size();
  for (QAbstractAxis* axis : chart->axes()) {
    axis->setTitleVisible(size.height() >= kTitledHeight && size.width() >= kTitledWidth);
  }
  const bool low = size.height() < kLegendHeight;
  // Stored on the first call only; a later call on a low chart would otherwise save the blanked
  // title.
  if (chart->property(kFullTitle).isNull()) chart->setProperty(kFullTitle, chart->title());
  chart->setTitle(low ? QString() : chart->property(kFullTitle).toString());
  if (chart->legend()->property(kLegendWanted).isNull()) {
    chart->legend()->setProperty(kLegendWanted, chart->legend()->isVisible());
  }
  chart->legend()->setVisible(!low && chart->legend()->property(kLegendWanted).toBool());
  chart->setPlotArea(QRectF());
  // The layout runs at once, so that plotArea below reflects the titles and legend just shown or
  // hidden.
  if (chart->layout()) chart->layout()->activate();
  const QRectF area = chart->plotArea();
  for (QAbstractAxis* abstract : chart->axes()) {
    auto* axis = qobject_cast<QValueAxis*>(abstract);
    if (!axis || !(axis->max() > axis->min())) continue;
    const extended span = static_cast<extended>(axis->max()) - static_cast<extended>(axis->min());
    const bool horizontal = axis->orientation() == Qt::Horizontal;
    const qreal length = horizontal ? area.width() : area.height();
    // Room per label: its width and a gap across, two lines of text upright.
    extended interval = NiceTickInterval(span, 8);
    // Label width depends on the interval's decimals, and the interval on the label width, so a
    // few rounds let the two settle.
    for (int round = 0; round < 3; ++round) {
      const qreal room = horizontal ? WidestLabel(axis, interval) + 16
                                    : QFontMetricsF(axis->labelsFont()).height() * 2;
      // With 240 pixels across and labels 44 wide, room is 60 and 4 ticks fit. The lower limit of
      // 1 applies when the area is too small for even one label.
      const int ticks = std::clamp(static_cast<int>(length / room), 1, horizontal ? 8 : 6);
      interval = NiceTickInterval(span, ticks);
    }
    SetTickInterval(axis, interval);
  }
}

void AlignPlotAreas(QChart* upper, QChart* lower) {
  for (QChart* chart : {upper, lower}) {
    chart->setPlotArea(QRectF());
    if (chart->layout()) chart->layout()->activate();
  }
  const QRectF a = upper->plotArea();
  const QRectF b = lower->plotArea();
  if (a.isEmpty() || b.isEmpty()) return;
  // Plots spanning 50 to 390 and 62 to 380 both get 62 to 380: taking the inner edges leaves each
  // chart room for its own labels.
  const qreal left = std::max(a.left(), b.left());
  const qreal right = std::min(a.right(), b.right());
  if (!(right > left)) return;
  upper->setPlotArea(QRectF(QPointF(left, a.top()), QPointF(right, a.bottom())));
  lower->setPlotArea(QRectF(QPointF(left, b.top()), QPointF(right, b.bottom())));
}

// Remembers just the legends it changed, so the destructor leaves the others alone. It keeps bare
// pointers: the charts must outlive it.
LegendClipsOff::LegendClipsOff(QWidget* root) {
  for (QChartView* view : root->findChildren<QChartView*>()) {
    if (!view->chart()) continue;
    QGraphicsItem* legend = view->chart()->legend();
    if (!(legend->flags() & QGraphicsItem::ItemClipsChildrenToShape)) continue;
    legend->setFlag(QGraphicsItem::ItemClipsChildrenToShape, false);
    legends_ << legend;
  }
}

LegendClipsOff::~LegendClipsOff() {
  for (QGraphicsItem* legend : legends_) legend->setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
}

}  // namespace ostrevy
