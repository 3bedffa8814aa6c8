#pragma once
#include <QList>
#include <QPointF>
#include <QString>
#include <vector>

#include "analysis/FitPlot.h"
#include "text/Extended.h"

class QAreaSeries;
class QGraphicsItem;
class QChart;
class QColor;
class QChartView;
class QLineSeries;
class QValueAxis;
class QWidget;

namespace ostrevy {

// Pieces the window's charts are built from (the fit view's pages, the
// Compare page).

QChartView* MakeChartView(QWidget* parent, const QString& objectName);

// The finite points only, as the chart's points (a chart takes no others).
QList<QPointF> FinitePoints(const std::vector<PlotPoint>& points);

// A line through the finite points only.
QLineSeries* MakeLine(const QString& name, const QString& objectName, const std::vector<PlotPoint>& points);

// The histogram as bars: each bar drawn up, across and down again, so the
// bars show apart. The outline line belongs to the bars (the chart frees
// both together).
QAreaSeries* MakeHistogram(const Histogram& histogram, const QString& name, const QString& objectName,
                           const QString& outlineName, const QColor& fill, const QColor& border);

// A value axis over [lo, hi] with ticks at whole multiples of `interval`.
QValueAxis* MakeAxis(const QString& title, double lo, double hi, extended interval);

// Ticks at whole multiples of `interval`, labelled with the decimals it needs.
void SetTickInterval(QValueAxis* axis, extended interval);

// Attaches every series of the chart to both axes.
void AttachAxes(QChart* chart, QValueAxis* x, QValueAxis* y);

// A new chart into the view; the one shown before is deleted with all it owns.
void ReplaceChart(QChartView* view, QChart* chart);

// Tick intervals that leave every label room at the chart's present size,
// so no label is cut short when the window is made small.
void FitTicksToSize(QChart* chart);

// The two charts' plot areas given the same left and right edges, so
// charts that share their x range line up.
void AlignPlotAreas(QChart* upper, QChart* lower);

// While it lives, the legends of the charts under `root` do not clip their
// entries. A chart drawn as a child widget into a PDF (QWidget::render)
// gets its legend's clip placed by the child's position twice over, and the
// entries outside it are lost: all but the first. Nothing is drawn outside
// a legend that has room for its entries, as on the pages.
class LegendClipsOff {
 public:
  explicit LegendClipsOff(QWidget* root);
  ~LegendClipsOff();
  LegendClipsOff(const LegendClipsOff&) = delete;
  LegendClipsOff& operator=(const LegendClipsOff&) = delete;

 private:
  QList<QGraphicsItem*> legends_;
};

}  // namespace ostrevy
