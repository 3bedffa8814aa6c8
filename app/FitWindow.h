#pragma once
#include <QString>
#include <QWidget>
#include <vector>

#include "command/EstimateCommand.h"

class QChartView;

namespace ostrevy {

// The fit view: a window of its own beside the main window, opened by the
// first successful estimate and redrawn by every later one. The upper chart
// shows the sample as a histogram of densities with the fitted density over
// it, the lower one the empirical distribution function with the fitted one,
// both on the data's scale.
class TFitForm : public QWidget {
  Q_OBJECT

 public:
  TFitForm();
  ~TFitForm() override;

  // Draws the fit an estimate gave back, over the sample it was fitted to
  // (sorted ascending). `model` names the model in the chart titles.
  void ShowFit(const EstimateResults& results, const std::vector<extended>& sample, const QString& model);

  // The title of the density chart for a model and its log-likelihood.
  static QString Title(const QString& model, extended logLik);

 signals:
  // The toolbar's "Compare" button: compare all models on the sample.
  void CompareRequested();
  // The toolbar's "Uncertainty" button: bootstrap intervals of this fit.
  void UncertaintyRequested();

 private:
  QChartView* densityView_;
  QChartView* cdfView_;
};

}  // namespace ostrevy
