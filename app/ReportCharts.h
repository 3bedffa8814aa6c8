#pragma once
#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

#include "analysis/FittedDistribution.h"
#include "text/Extended.h"

namespace ostrevy {

// The report's charts, drawn for print with QPainter alone (Qt Gui, no
// widgets, so ostrevy-fit draws them without a display): no buttons, white
// ground, the axes, ticks and legends of the fit view's pages, in the frame
// of analysis/FitPlot (MakePlotFrame) that the pages use.

struct ReportCurve {
  QString Label;
  FittedDistribution Fit;
};

// Two charts one above the other: the sample's histogram of densities with
// the fitted densities (the first curve solid, the others dashed), and the
// empirical distribution function with the fitted ones. `sorted` ascending.
QImage DrawFitCharts(const std::vector<extended>& sorted, const std::vector<ReportCurve>& curves, const QString& title,
                     QSize size);

// P-P and Q-Q of the first curve side by side, each with its diagonal.
QImage DrawProbabilityCharts(const std::vector<extended>& sorted, const FittedDistribution& fit, QSize size);

}  // namespace ostrevy
