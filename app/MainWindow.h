#pragma once
#include <QWidget>
#include <memory>

#include "app/EstimateCommand.h"

class QButtonGroup;
class QLabel;
namespace Ui {
class MainForm;
}

namespace ostrevy {

class Dialogs;
struct TWindowSet;

// The program's only visible window. Its controls come from MainWindow.ui;
// each carries its control name as objectName.
class TMainForm : public QWidget {
  Q_OBJECT

 public:
  TMainForm(TWindowSet& forms, Dialogs& dialogs);
  ~TMainForm() override;

  // Activation: the engine's start values into the four edits (once).
  void FormActivate();
  // The option groups that belong to the support option are enabled.
  void RadioGroup3Click();
  // "Read Ordered Data File".
  void Button7Click();
  // "Estimate".
  void Button2Click();

  // The values the last estimate gave back.
  const EstimateResults& Results() const { return results_; }

 protected:
  // The window's first showing counts as its activation.
  void showEvent(QShowEvent* event) override;

 private:
  // Runs a handler; an error that escapes it goes to the general error handler.
  template <class Handler>
  void Run(Handler&& handler);
  void FitLabelsToText();

  std::unique_ptr<Ui::MainForm> ui_;
  TWindowSet& forms_;
  Dialogs& dialogs_;
  QButtonGroup* radioGroup1_ = nullptr;
  QButtonGroup* radioGroup2_ = nullptr;
  QButtonGroup* radioGroup3_ = nullptr;
  QLabel* fields_[kResultFieldCount] = {};
  EstimateResults results_;
  bool activated_ = false;
};

}  // namespace ostrevy
