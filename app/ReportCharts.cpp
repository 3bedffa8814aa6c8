/*
 * Draws the report's charts into in-memory images: a white image is made, a painter is opened on
 * it with the chart font, and each chart becomes one panel that turns data coordinates into
 * pixels. What is plotted comes from the frame that MakePlotFrame builds, not straight from the
 * arguments, and the frame's scale note is appended to the axis titles that carry data values.
 * Later strokes cover earlier ones, so a panel's axes and grid go first, then bars, curves or
 * points, and the legend last. The font has to be set before a panel exists, because its margins
 * are measured from it.
 */
#include "app/ReportCharts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "analysis/FitPlot.h"
#include "analysis/ProbabilityPlots.h"

namespace ostrevy {

namespace {

constexpr int kCurveSteps = 400;
const QColor kBarFill(0xb8, 0xcf, 0xe8);
const QColor kSampleLine(0x4a, 0x6f, 0x9a);
const QColor kCurveColours[] = {QColor(0xc0, 0x20, 0x20), QColor(0x20, 0x80, 0x30), QColor(0x80, 0x40, 0xa0),
                                QColor(0xd0, 0x80, 0x10), QColor(0x10, 0x90, 0xa0), QColor(0x60, 0x60, 0x60)};

// Colours repeat after six curves, but the dash still tells them apart from the first: index 6
// gets the colour of index 0, dashed instead of solid.
QPen CurvePen(std::size_t i) {
  return QPen(kCurveColours[i % 6], 2, i == 0 ? Qt::SolidLine : Qt::DashLine);
}

// The legend mark follows from these fields in a fixed order: a brush gives a filled box,
// otherwise `point` gives a circle, otherwise a line sample is drawn.
struct LegendEntry {
  QString label;
  QPen pen;
  QBrush brush = Qt::NoBrush;
  bool point = false;
};

// One chart: a plot area inside `outer` with axes over [x0, x1] x [y0, y1].
class Panel {
 public:
  // Margins are counted in text lines so they grow with the font. The left one holds a label as
  // wide as "-0.000000" plus the rotated title. Of the 6.2 lines taken from the height, 1.6 lie
  // above the plot and 4.6 below, where the legend starts 3.2 lines down. The painter is kept by
  // reference and must outlive the panel, and neither range may have zero width, since Map divides
  // by it.
  Panel(QPainter& p, const QRectF& outer, const QString& title, extended x0, extended x1, extended y0, extended y1)
      : p_(p), x0_(static_cast<double>(x0)), x1_(static_cast<double>(x1)), y0_(static_cast<double>(y0)),
        y1_(static_cast<double>(y1)) {
    const QFontMetricsF m(p.font());
    const double line = m.height();
    const double left = m.horizontalAdvance(QStringLiteral("-0.000000")) + line * 1.6;
    plot_ = QRectF(outer.left() + left, outer.top() + line * 1.6, outer.width() - left - line,
                   outer.height() - line * 6.2);
    QFont bold = p.font();
    bold.setBold(true);
    p.save();
    p.setFont(bold);
    p.drawText(QRectF(outer.left(), outer.top(), outer.width(), line * 1.4), Qt::AlignCenter, title);
    p.restore();
    legendTop_ = plot_.bottom() + line * 3.2;
    outer_ = outer;
  }

  // Scales linearly and flips y, because the painter's y grows downwards: over [0, 10], x = 2.5
  // lands a quarter of the way across, and y = y0 lands on the bottom edge. Values outside the
  // range are not clamped, so the drawing methods clip.
  QPointF Map(extended x, extended y) const {
    const double fx = (static_cast<double>(x) - x0_) / (x1_ - x0_);
    const double fy = (static_cast<double>(y) - y0_) / (y1_ - y0_);
    return {plot_.left() + fx * plot_.width(), plot_.bottom() - fy * plot_.height()};
  }

  void Axes(const QString& xTitle, const QString& yTitle, extended xTick, extended yTick) {
    const QFontMetricsF m(p_.font());
    p_.save();
    p_.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 1));
    const auto ticks = [](double lo, double hi, extended step) {
      std::vector<double> at;
      if (!(step > 0)) return at;
      const double s = static_cast<double>(step);
      // Ticks are whole multiples of the step, so rounding errors do not add up along the axis.
      // The small slack keeps a tick that sits on an end: [0, 1] with step 0.2 gives k = 0 to 5. A
      // step that is zero, negative or NaN gives no ticks, and the cap of 200 bounds the loop when
      // the step is tiny against the range.
      for (double k = std::ceil(lo / s - 1e-9); k * s <= hi + s * 1e-9 && at.size() < 200; k += 1) at.push_back(k * s);
      return at;
    };
    const std::vector<double> xs = ticks(x0_, x1_, xTick);
    const std::vector<double> ys = ticks(y0_, y1_, yTick);
    for (double x : xs) p_.drawLine(Map(x, y0_), Map(x, y1_));
    for (double y : ys) p_.drawLine(Map(x0_, y), Map(x1_, y));
    p_.setPen(QPen(Qt::black, 1));
    p_.drawRect(plot_);
    const int xd = TickDecimals(xTick), yd = TickDecimals(yTick);
    for (double x : xs) {
      const QPointF at = Map(x, y0_);
      // A multiple that is zero but for rounding is replaced by 0.0, so the label shows no stray
      // minus sign.
      const QString text = QString::number(std::fabs(x) < 1e-12 * std::fabs(static_cast<double>(xTick)) ? 0.0 : x, 'f', xd);
      p_.drawLine(at, at + QPointF(0, 4));
      p_.drawText(QRectF(at.x() - 60, at.y() + 5, 120, m.height()), Qt::AlignHCenter | Qt::AlignTop, text);
    }
    for (double y : ys) {
      const QPointF at = Map(x0_, y);
      p_.drawLine(at, at - QPointF(4, 0));
      p_.drawText(QRectF(outer_.left(), at.y() - m.height() / 2, at.x() - 6 - outer_.left(), m.height()),
                  Qt::AlignRight | Qt::AlignVCenter, QString::number(y, 'f', yd));
    }
    p_.drawText(QRectF(plot_.left(), plot_.bottom() + m.height() * 1.3, plot_.width(), m.height() * 1.2),
                Qt::AlignCenter, xTitle);
    // Moving the origin to the middle of the left edge before turning lets the title be centred in
    // a box as wide as the plot is high. The restore below undoes both steps; without it all later
    // drawing would be turned.
    p_.translate(outer_.left() + m.height() * 0.1, plot_.center().y());
    p_.rotate(-90);
    p_.drawText(QRectF(-plot_.height() / 2, 0, plot_.height(), m.height() * 1.2), Qt::AlignCenter, yTitle);
    p_.restore();
  }

  void Line(const std::vector<PlotPoint>& points, const QPen& pen) {
    QPainterPath path;
    bool started = false;
    for (const PlotPoint& pt : points) {
      const QPointF q = Map(pt.X, pt.Y);
      // A point that is not finite is left out without breaking the path, so its neighbours are
      // joined by a straight line.
      if (!std::isfinite(q.x()) || !std::isfinite(q.y())) continue;
      if (!started) {
        path.moveTo(q);
        started = true;
      } else {
        path.lineTo(q);
      }
    }
    p_.save();
    // One pixel of extra room keeps a curve that runs along the frame from losing half its width.
    p_.setClipRect(plot_.adjusted(-1, -1, 1, 1));
    p_.setRenderHint(QPainter::Antialiasing);
    p_.setPen(pen);
    p_.drawPath(path);
    p_.restore();
  }

  void Points(const std::vector<PlotPoint>& points, const QColor& colour) {
    p_.save();
    // The clip is widened by more than the largest radius, 2.8, so markers centred on the frame
    // are drawn whole.
    p_.setClipRect(plot_.adjusted(-4, -4, 4, 4));
    p_.setRenderHint(QPainter::Antialiasing);
    p_.setPen(QPen(colour, 1));
    p_.setBrush(colour);
    // Large samples get smaller dots so that they merge less.
    const double r = points.size() > 1000 ? 1.5 : 2.8;
    for (const PlotPoint& pt : points) {
      const QPointF q = Map(pt.X, pt.Y);
      if (std::isfinite(q.x()) && std::isfinite(q.y())) p_.drawEllipse(q, r, r);
    }
    p_.restore();
  }

  void Bars(const Histogram& h) {
    p_.save();
    p_.setClipRect(plot_);
    p_.setPen(QPen(kSampleLine, 1));
    p_.setBrush(kBarFill);
    for (int i = 0; i < h.Bins(); ++i) {
      // Bar i spans Edges[i] to Edges[i + 1], so there must be one more edge than bins. Heights
      // are cut at the top of the axis, and bars stand on 0, which the y range has to include.
      const QPointF a = Map(h.Edges[i], std::min(h.Heights[i], static_cast<extended>(y1_)));
      const QPointF b = Map(h.Edges[i + 1], 0);
      p_.drawRect(QRectF(a, b));
    }
    p_.restore();
  }

  // The legend under the axis title, entries side by side.
  void Legend(const std::vector<LegendEntry>& entries) {
    const QFontMetricsF m(p_.font());
    double x = plot_.left();
    double y = legendTop_;
    p_.save();
    p_.setRenderHint(QPainter::Antialiasing);
    for (const LegendEntry& e : entries) {
      const double width = 28 + m.horizontalAdvance(e.label) + 18;
      // An entry takes 28 pixels for the mark, its text and an 18 pixel gap, so a 100 pixel label
      // needs 146. It wraps when that passes the right edge, except at the start of a row, where
      // wrapping would just leave an empty row.
      if (x + width > outer_.right() && x > plot_.left()) {
        x = plot_.left();
        y += m.height() * 1.2;
      }
      const QRectF mark(x, y + m.height() * 0.2, 22, m.height() * 0.6);
      p_.setPen(e.pen);
      p_.setBrush(e.brush);
      if (e.brush.style() != Qt::NoBrush) {
        p_.drawRect(mark);
      } else if (e.point) {
        p_.drawEllipse(mark.center(), 3, 3);
      } else {
        p_.drawLine(QPointF(mark.left(), mark.center().y()), QPointF(mark.right(), mark.center().y()));
      }
      p_.setPen(Qt::black);
      p_.drawText(QRectF(x + 28, y, width - 28, m.height()), Qt::AlignLeft | Qt::AlignVCenter, e.label);
      x += width;
    }
    p_.restore();
  }

 private:
  QPainter& p_;
  double x0_, x1_, y0_, y1_;
  QRectF plot_;
  QRectF outer_;
  double legendTop_ = 0;
};

QImage Blank(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  // A new QImage has undefined contents, so the fill is required.
  image.fill(Qt::white);
  return image;
}

void SetFont(QPainter& p, QSize size) {
  QFont font(QStringLiteral("DejaVu Sans"));
  // The size follows the image width with a floor: 1400 pixels give 20, while 700 would give 10
  // and are raised to 11.
  font.setPixelSize(std::max(11, size.width() / 70));
  p.setFont(font);
}

}  // namespace

QImage DrawFitCharts(const std::vector<extended>& sorted, const std::vector<ReportCurve>& curves, const QString& title,
                     QSize size) {
  QImage image = Blank(size);
  QPainter p(&image);
  SetFont(p, size);
  std::vector<FittedDistribution> fits;
  // The order of `curves` is kept, since the loops below pair frame.Fits[i] with curves[i].Label.
  for (const ReportCurve& c : curves) fits.push_back(c.Fit);
  const PlotFrame frame = MakePlotFrame(sorted, fits, 1);
  const QString scale = QString::fromStdString(ScaleNote(frame.Scale));
  const QRectF upper(0, 0, size.width(), size.height() * 0.52);
  const QRectF lower(0, size.height() * 0.52, size.width(), size.height() * 0.48);

  Panel density(p, upper, title, frame.Lo, frame.Hi, 0, frame.DensityTop);
  density.Axes(QStringLiteral("x") + scale, QStringLiteral("Density"), frame.XTick, frame.DensityTick);
  std::vector<LegendEntry> legend;
  if (frame.Bars.Bins() > 0) {
    density.Bars(frame.Bars);
    legend.push_back({QStringLiteral("Sample (histogram)"), QPen(kSampleLine, 1), QBrush(kBarFill)});
  }
  for (std::size_t i = 0; i < frame.Fits.size(); ++i) {
    density.Line(DensityCurve(frame.Fits[i], kCurveSteps, frame.DensityTop), CurvePen(i));
    legend.push_back({curves[i].Label, CurvePen(i)});
  }
  density.Legend(legend);

  // The top of 1.05 leaves room above a curve that reaches 1; with step 0.2 the last tick is still
  // 1.0.
  Panel cdf(p, lower, QStringLiteral("Distribution function"), frame.Lo, frame.Hi, 0, 1.05L);
  cdf.Axes(QStringLiteral("x") + scale, QStringLiteral("Probability"), frame.XTick, 0.2L);
  // The list is reused, and the histogram entry does not belong to this chart.
  legend.clear();
  for (std::size_t i = 0; i < frame.Fits.size(); ++i) {
    cdf.Line(CdfCurve(frame.Fits[i], kCurveSteps), CurvePen(i));
    legend.push_back({curves[i].Label, CurvePen(i)});
  }
  if (!frame.Sample.empty()) {
    cdf.Line(EmpiricalCdf(frame.Sample, frame.Lo, frame.Hi), QPen(kSampleLine, 1.5));
    legend.push_back({QStringLiteral("Empirical"), QPen(kSampleLine, 1.5)});
  }
  cdf.Legend(legend);
  return image;
}

QImage DrawProbabilityCharts(const std::vector<extended>& sorted, const FittedDistribution& fit, QSize size) {
  QImage image = Blank(size);
  QPainter p(&image);
  SetFont(p, size);
  const PlotFrame frame = MakePlotFrame(sorted, {fit}, 1);
  const QString scale = QString::fromStdString(ScaleNote(frame.Scale));
  const QRectF left(0, 0, size.width() / 2.0, size.height());
  const QRectF right(size.width() / 2.0, 0, size.width() / 2.0, size.height());
  const QPen diagonal(kCurveColours[0], 1.5);
  // The sample entry needs an empty brush, because a filled one would turn its circle into a box.
  const std::vector<LegendEntry> legend = {{QStringLiteral("Sample"), QPen(kSampleLine), QBrush(Qt::NoBrush), true},
                                           {QStringLiteral("Perfect fit"), diagonal}};

  Panel pp(p, left, QStringLiteral("P-P plot"), 0, 1, 0, 1);
  pp.Axes(QStringLiteral("Theoretical probabilities"), QStringLiteral("Empirical probabilities"), 0.2L, 0.2L);
  pp.Line({{0, 0}, {1, 1}}, diagonal);
  if (!frame.Sample.empty()) pp.Points(ProbabilityPoints(frame.Fits[0], frame.Sample), kSampleLine);
  pp.Legend(legend);

  // Both Q-Q axes share one range and one tick step, so the line of equal quantiles runs from
  // corner to corner.
  const extended tick = NiceTickInterval(frame.Hi - frame.Lo, 5);
  Panel qq(p, right, QStringLiteral("Q-Q plot"), frame.Lo, frame.Hi, frame.Lo, frame.Hi);
  qq.Axes(QStringLiteral("Theoretical quantiles") + scale, QStringLiteral("Empirical quantiles") + scale, tick, tick);
  qq.Line({{frame.Lo, frame.Lo}, {frame.Hi, frame.Hi}}, diagonal);
  if (!frame.Sample.empty()) qq.Points(QuantilePoints(frame.Fits[0], frame.Sample), kSampleLine);
  qq.Legend(legend);
  return image;
}

}  // namespace ostrevy
