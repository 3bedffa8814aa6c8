/*
 * Shows the form's current fit as a density chart above a distribution function chart, with a
 * notice bar and a line of parameters on top. The page keeps no copy of the data: each of the
 * form's three change signals runs Redraw, which reads the form afresh, computes one frame for
 * both charts, builds them anew and swaps them into the views. Relayout then matches ticks and
 * plot areas between the two, so it has to follow the swap. Resizing a view needs only that last
 * step, which the event filter queues once however many resize events arrive.
 */
#include "app/FitPage.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "analysis/FitPlot.h"
#include "analysis/ProbabilityPlots.h"
#include "app/ChartSupport.h"
#include "app/FitWindow.h"
#include "app/NumberSelection.h"
#include "text/NumberText.h"

namespace ostrevy {

namespace {

// Points along [a, b] for the fitted curves.
constexpr int kCurveSteps = 400;

const QColor kBarFill(0xb8, 0xcf, 0xe8);
const QColor kSampleLine(0x4a, 0x6f, 0x9a);
const QColor kFitLine(0xc0, 0x20, 0x20);

// Eight significant digits, for display only: 1234567.891 becomes 1234567.9. The value passes
// through a double, so this text must not be read back as the exact bound.
QString Short(extended value) { return QString::number(static_cast<double>(value), 'g', 8); }

// `field` indexes the outcome's texts directly, without a range check, so pass one of the kField
// constants. Trimming drops any padding around the number.
QString FieldText(const FitOutcome& outcome, int field) {
  return QString::fromStdString(outcome.Texts[field]).trimmed();
}

// The fitted parameters in one line: the bounds (typed or estimated), m, the
// powers and alpha the model has, the log-likelihood and, for GTSP and
// UTSP, the iterations.
QString ParameterLine(const FitView::FitData& fit) {
  const FitOutcome& out = fit.Outcome;
  const FittedDistribution& d = out.Results.Fit;
  // Estimated bounds have a text in the outcome; fixed ones are formatted from the fit itself and
  // marked, so a lower bound fixed at 0 reads "a = 0 (fixed)".
  const bool estimated = BoundsEstimated(fit.Model);
  QStringList parts;
  parts << QStringLiteral("a = %1%2").arg(estimated ? FieldText(out, kFieldA) : Short(d.A),
                                          estimated ? QString() : QStringLiteral(" (fixed)"));
  parts << QStringLiteral("m = %1").arg(FieldText(out, kFieldM));
  parts << QStringLiteral("b = %1%2").arg(estimated ? FieldText(out, kFieldB) : Short(d.B),
                                          estimated ? QString() : QStringLiteral(" (fixed)"));
  if (HasTwoPowers(fit.Model)) {
    parts << QStringLiteral("n1 = %1").arg(FieldText(out, kFieldN1));
    parts << QStringLiteral("n3 = %1").arg(FieldText(out, kFieldN3));
    if (fit.Model == ModelChoice::FixedUTSP) parts << QStringLiteral("alpha = %1").arg(FieldText(out, kFieldAlpha));
  } else {
    // A model with a single power keeps it in the n1 field, so the same slot is read here under
    // the label n.
    parts << QStringLiteral("n = %1").arg(FieldText(out, kFieldN1));
  }
  parts << QStringLiteral("log-likelihood = %1").arg(FieldText(out, kFieldLogLik));
  if (HasTwoPowers(fit.Model)) {
    // The second placeholder takes either nothing or the warning, giving "12 iterations" or "12
    // iterations, not converged".
    parts << QStringLiteral("%1 iterations%2")
                 .arg(out.Results.Iterations)
                 .arg(out.Results.Converged ? QString() : QStringLiteral(", not converged"));
  }
  return parts.join(QStringLiteral(",  "));
}

// The legend's text for the marks where the curve leaves the chart: the
// peaks it reaches there. Short, so the legend keeps it whole at small sizes.
QString PeakText(const std::vector<DensityCut>& cuts) {
  // Finite peaks are listed one by one to four digits, while infinite ones collapse into a single
  // word placed first. Cuts of 12.3456, infinity and infinity therefore give "Peaks infinite,
  // 12.35". The plural depends on the entries listed, not on the number of cuts, so two infinite
  // cuts alone read "Peak infinite".
  QStringList peaks;
  bool unbounded = false;
  for (const DensityCut& cut : cuts) {
    if (std::isfinite(cut.Peak)) {
      peaks << QString::number(static_cast<double>(cut.Peak), 'g', 4);
    } else {
      unbounded = true;
    }
  }
  if (unbounded) peaks.prepend(QStringLiteral("infinite"));
  return (peaks.size() > 1 ? QStringLiteral("Peaks ") : QStringLiteral("Peak ")) + peaks.join(QStringLiteral(", "));
}

// Picked modulo 3, so a fourth overlay repeats the first colour. Changing the number of colours
// means changing that divisor in both charts.
const QColor kOverlayColours[] = {QColor(0x20, 0x80, 0x30), QColor(0x80, 0x40, 0xa0), QColor(0xd0, 0x80, 0x10)};

}  // namespace

FitPage::FitPage(FitView& form) : form_(form) {
  setObjectName(QStringLiteral("FitPage"));
  noticeBar_ = new QWidget(this);
  noticeBar_->setObjectName(QStringLiteral("FitNoticeBar"));
  notice_ = new QLabel(noticeBar_);
  notice_->setObjectName(QStringLiteral("FitNotice"));
  notice_->setWordWrap(true);
  notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  noticeButton_ = new QToolButton(noticeBar_);
  noticeButton_->setObjectName(QStringLiteral("FitNoticeButton"));
  auto* noticeLayout = new QHBoxLayout(noticeBar_);
  noticeLayout->setContentsMargins(4, 2, 4, 2);
  noticeLayout->addWidget(notice_, 1);
  noticeLayout->addWidget(noticeButton_);
  noticeBar_->setStyleSheet(QStringLiteral("#FitNoticeBar { background: #fff6d5; border: 1px solid #d8c98a; }"));
  noticeBar_->hide();

  parameters_ = new QLabel(this);
  parameters_->setObjectName(QStringLiteral("FitParameters"));
  parameters_->setWordWrap(true);
  parameters_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  SelectWholeNumbersOnDoubleClick(parameters_);
  parameters_->setContentsMargins(4, 0, 4, 0);

  densityView_ = MakeChartView(this, QStringLiteral("DensityChart"));
  cdfView_ = MakeChartView(this, QStringLiteral("CdfChart"));
  // Filtering the views rather than the page catches a resize of either chart, including one
  // caused by the notice bar appearing or the parameter line wrapping.
  densityView_->installEventFilter(this);
  cdfView_->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(noticeBar_);
  layout->addWidget(parameters_);
  layout->addWidget(densityView_, 1);
  layout->addWidget(cdfView_, 1);

  // All three signals lead to the same full rebuild, so no order among them matters. The direct
  // call at the end fills the views before any signal has come.
  connect(&form_, &FitView::SampleChanged, this, &FitPage::Redraw);
  connect(&form_, &FitView::FitChanged, this, &FitPage::Redraw);
  connect(&form_, &FitView::DecorationChanged, this, &FitPage::Redraw);
  Redraw();
}

// Works with no sample and with no fit: the charts are still built, with axes and a title saying
// what to do, but without the series that lack data.
void FitPage::Redraw() {
  // The notice.
  noticeBar_->setVisible(!form_.Notice().isEmpty());
  notice_->setText(form_.Notice());
  noticeButton_->setDefaultAction(form_.NoticeAction());
  // Without an action the button would be an empty box, so only the text stays.
  noticeButton_->setVisible(form_.NoticeAction() != nullptr);

  const std::vector<extended>& sample = form_.Sample().Values;
  const FitView::FitData* current = form_.CurrentFit();
  // Null exactly when `current` is null, so the blocks below may test either one.
  const FittedDistribution* fit = current ? &current->Outcome.Results.Fit : nullptr;
  parameters_->setText(current ? ParameterLine(*current) : QString());
  parameters_->setVisible(current != nullptr);

  // One frame (analysis/FitPlot.h) for the sample, the fit and its overlays,
  // as the Compare page and the report draw theirs; the fit sets the density
  // axis. Drawn coordinates are the frame's (scaled only beyond a double's range).
  std::vector<FittedDistribution> fits;
  if (fit) {
    // The order fixes the indices used below: the main fit is frame.Fits[0] and overlay k, counted
    // from 0, is frame.Fits[1 + k]. Overlays are left out when there is no main fit.
    fits.push_back(*fit);
    for (const auto& overlay : form_.Overlays()) fits.push_back(overlay.Fit);
  }
  const PlotFrame frame = MakePlotFrame(sample, fits, 1);
  const QString xTitle = QStringLiteral("x") + QString::fromStdString(ScaleNote(frame.Scale));
  const double left = static_cast<double>(frame.Lo);
  const double right = static_cast<double>(frame.Hi);
  const extended xTick = frame.XTick;
  const Histogram& histogram = frame.Bars;
  const extended densityTick = frame.DensityTick;
  const extended ceiling = frame.DensityTop;

  auto* upper = new QChart;
  if (histogram.Bins() > 0) {
    upper->addSeries(MakeHistogram(histogram, QStringLiteral("Sample"), QStringLiteral("Histogram"),
                                   QStringLiteral("HistogramOutline"), kBarFill, kSampleLine));
  }
  if (fit) {
    auto* density = MakeLine(QStringLiteral("Fitted density"), QStringLiteral("FittedDensity"),
                             DensityCurve(frame.Fits[0], kCurveSteps, ceiling));
    density->setPen(QPen(kFitLine, 2));
    upper->addSeries(density);
  }
  // Serves both as palette index and as position in the frame, so the loop must walk the overlays
  // in the order they were pushed. The fifth overlay has colour 4, which reads frame.Fits[5] and
  // the palette's entry 1.
  int colour = 0;
  if (fit) {
    for (auto it = form_.Overlays().begin(); it != form_.Overlays().end(); ++it, ++colour) {
      auto* curve = MakeLine(it->Label, QStringLiteral("OverlayDensity:") + it.key(),
                             DensityCurve(frame.Fits[1 + colour], kCurveSteps, ceiling));
      curve->setPen(QPen(kOverlayColours[colour % 3], 2, Qt::DashLine));
      upper->addSeries(curve);
    }
    // Where the fitted density leaves the chart: a mark at the top edge.
    const std::vector<DensityCut> cuts = DensityCuts(frame.Fits[0], kCurveSteps, ceiling);
    if (!cuts.empty()) {
      auto* marks = new QScatterSeries;
      marks->setObjectName(QStringLiteral("DensityCut"));
      marks->setName(PeakText(cuts));
      marks->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
      marks->setMarkerSize(11);
      marks->setColor(kFitLine);
      marks->setBorderColor(kFitLine);
      QVariantList peaks;
      // A marker is centred on its point, so it sits slightly below the edge to stay in view: with
      // a ceiling of 2 it is drawn at 1.94. The height says nothing about the peak, whose value
      // goes into the property in the same order as the points.
      for (const DensityCut& cut : cuts) {
        marks->append(static_cast<double>(cut.X), static_cast<double>(ceiling) * 0.97);
        peaks << static_cast<double>(cut.Peak);
      }
      marks->setProperty("peaks", peaks);
      upper->addSeries(marks);
    }
  }
  if (current) {
    upper->setTitle(
        FitView::Title(QString::fromUtf8(ModelChoiceTitle(current->Model)), current->Outcome.Results.LogLik));
  } else {
    upper->setTitle(sample.empty() ? QStringLiteral("No sample: read an ordered data file")
                                   : QStringLiteral("No fit of this sample yet: press Estimate"));
  }
  auto* x1 = MakeAxis(xTitle, left, right, xTick);
  // The top a hair above the last tick, so that tick keeps its label.
  auto* y1 = MakeAxis(QStringLiteral("Density"), 0, static_cast<double>(ceiling) * (1 + 1e-9), densityTick);
  upper->addAxis(x1, Qt::AlignBottom);
  upper->addAxis(y1, Qt::AlignLeft);
  // A series can be attached only to axes its chart already holds, so this follows both addAxis
  // calls and comes after the last series.
  AttachAxes(upper, x1, y1);
  upper->legend()->setAlignment(Qt::AlignBottom);

  // Lower chart: the empirical distribution function and the fitted ones.
  auto* lower = new QChart;
  if (fit) {
    auto* fitted = MakeLine(QStringLiteral("Fitted"), QStringLiteral("FittedCdf"), CdfCurve(frame.Fits[0], kCurveSteps));
    fitted->setPen(QPen(kFitLine, 2));
    lower->addSeries(fitted);
    // Restarted so that each overlay has the same colour and frame index here as in the density
    // chart.
    colour = 0;
    for (auto it = form_.Overlays().begin(); it != form_.Overlays().end(); ++it, ++colour) {
      auto* curve =
          MakeLine(it->Label, QStringLiteral("OverlayCdf:") + it.key(), CdfCurve(frame.Fits[1 + colour], kCurveSteps));
      curve->setPen(QPen(kOverlayColours[colour % 3], 2, Qt::DashLine));
      lower->addSeries(curve);
    }
  }
  if (!sample.empty()) {
    auto* empirical = MakeLine(QStringLiteral("Empirical"), QStringLiteral("EmpiricalCdf"),
                               EmpiricalCdf(frame.Sample, frame.Lo, frame.Hi));
    empirical->setPen(QPen(kSampleLine, 1.5));
    lower->addSeries(empirical);  // the staircase over the curves
  }
  lower->setTitle(QStringLiteral("Distribution function"));
  auto* x2 = MakeAxis(xTitle, left, right, xTick);
  // The range runs a little past 1 so that a curve at its full height does not lie on the frame;
  // with steps of 0.2 the last tick is still 1.
  auto* y2 = MakeAxis(QStringLiteral("Probability"), 0, 1.05, 0.2L);
  lower->addAxis(x2, Qt::AlignBottom);
  lower->addAxis(y2, Qt::AlignLeft);
  AttachAxes(lower, x2, y2);
  lower->legend()->setAlignment(Qt::AlignBottom);

  // Relayout takes its charts from the views, so both must be in place first.
  ReplaceChart(densityView_, upper);
  ReplaceChart(cdfView_, lower);
  Relayout();
}

void FitPage::Relayout() {
  // Cleared first, so a Redraw that comes between a resize and its timer does the work and the
  // timer then finds nothing to do.
  relayoutPending_ = false;
  QChart* upper = densityView_->chart();
  QChart* lower = cdfView_->chart();
  FitTicksToSize(upper);
  FitTicksToSize(lower);
  // Both x axes keep the same ticks: the narrower choice of the two.
  auto* x1 = qobject_cast<QValueAxis*>(upper->axes(Qt::Horizontal).value(0));
  // With no horizontal axis value(0) is null, and the cast gives null for another axis type;
  // either way the ticks are left as they are.
  auto* x2 = qobject_cast<QValueAxis*>(lower->axes(Qt::Horizontal).value(0));
  if (x1 && x2) {
    // The larger step wins because it gives fewer labels: if one chart chose 1 and the other 2,
    // both get 2.
    const double interval = std::max(x1->tickInterval(), x2->tickInterval());
    SetTickInterval(x1, static_cast<extended>(interval));
    SetTickInterval(x2, static_cast<extended>(interval));
  }
  AlignPlotAreas(upper, lower);
}

bool FitPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && !relayoutPending_) {
    // After the views have passed their new size on to the charts.
    relayoutPending_ = true;
    // The zero delay runs this once control is back in the event loop, and the flag folds the
    // resizes of both views into one pass. With the page as context, the call is dropped if the
    // page is destroyed first.
    QTimer::singleShot(0, this, [this] {
      if (relayoutPending_) Relayout();
    });
  }
  // The resize is only observed, never consumed, since the view itself still has to handle it.
  return QWidget::eventFilter(watched, event);
}

}  // namespace ostrevy
