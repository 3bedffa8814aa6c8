#include "app/MainWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <exception>

#include "app/Dialogs.h"
#include "app/WindowSet.h"
#include "text/NumberText.h"
#include "ui_MainWindow.h"

namespace ostrevy {

namespace {

QButtonGroup* GroupItems(QWidget* owner, QWidget* group, int count) {
  auto* items = new QButtonGroup(owner);
  items->setObjectName(group->objectName() + QStringLiteral("Items"));
  for (int i = 0; i < count; ++i) {
    auto* item = group->findChild<QRadioButton*>(group->objectName() + QStringLiteral("Item") + QString::number(i));
    items->addButton(item, i);
  }
  return items;
}

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

// Moves the Estimate command's requests to the window's controls.
class WindowEstimateView : public EstimateView {
 public:
  WindowEstimateView(QWidget* window, Dialogs& dialogs, QLabel* waitLabel, QLabel* const* fields)
      : window_(window), dialogs_(dialogs), waitLabel_(waitLabel), fields_(fields) {}

  void Inform(const std::string& text) override { dialogs_.Information(window_, QString::fromStdString(text)); }

  void ShowWait(bool visible) override {
    waitLabel_->setVisible(visible);
    // One pass of message processing, so the label is drawn before the work.
    if (visible) QCoreApplication::processEvents();
  }

  void WriteField(int field, const std::string& text, std::optional<extended>) override {
    fields_[field]->setText(QString::fromStdString(text));
  }

 private:
  QWidget* window_;
  Dialogs& dialogs_;
  QLabel* waitLabel_;
  QLabel* const* fields_;
};

}  // namespace

TMainForm::TMainForm(TWindowSet& forms, Dialogs& dialogs)
    : ui_(std::make_unique<Ui::MainForm>()), forms_(forms), dialogs_(dialogs) {
  // The form file keeps point sizes only; the window's default face is set
  // here at its pixel height. Controls with their own font set it in the form.
  QFont base(QStringLiteral("MS Sans Serif"));
  base.setPixelSize(10);
  setFont(base);
  ui_->setupUi(this);
  move(290, 54);
  FitLabelsToText();

  radioGroup1_ = GroupItems(this, ui_->RadioGroup1, 4);
  radioGroup2_ = GroupItems(this, ui_->RadioGroup2, 2);
  radioGroup3_ = GroupItems(this, ui_->RadioGroup3, 2);

  QLabel* const fields[kResultFieldCount] = {ui_->Panel1, ui_->Panel2,  ui_->Panel3,  ui_->Panel4,
                                             ui_->Panel10, ui_->Panel8, ui_->Panel15, ui_->Panel16};
  std::copy(std::begin(fields), std::end(fields), fields_);

  connect(ui_->Button7, &QPushButton::clicked, this, [this] { Run([this] { Button7Click(); }); });
  connect(ui_->Button2, &QPushButton::clicked, this, [this] { Run([this] { Button2Click(); }); });
  connect(radioGroup3_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (checked) Run([this] { RadioGroup3Click(); });
  });
  ui_->Button2->setFocus();
}

TMainForm::~TMainForm() = default;

void TMainForm::FitLabelsToText() {
  // Fixed texts size themselves to their text, keeping their left and top:
  // the substitute faces run a little wider than the faces the layout was
  // drawn with, and a fixed text must never be cut. Panels keep their size.
  for (QLabel* label : findChildren<QLabel*>()) {
    if (label->frameShape() != QFrame::NoFrame) continue;
    label->ensurePolished();
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 1;
    if (needed > label->width()) label->resize(needed, label->height());
  }
}

template <class Handler>
void TMainForm::Run(Handler&& handler) {
  try {
    handler();
  } catch (...) {
    HandleEscapedError(dialogs_, this, std::current_exception());
  }
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!activated_) {
    activated_ = true;
    Run([this] { FormActivate(); });
  }
}

void TMainForm::FormActivate() {
  const TGlobForm& engine = *forms_.GlobForm;
  ui_->Edit1->setText(QString::fromStdString(FormatFixed(engine.ParamA, 8, 2)));
  ui_->Edit2->setText(QString::fromStdString(FormatFixed(engine.ParamM, 8, 2)));
  ui_->Edit3->setText(QString::fromStdString(FormatFixed(engine.ParamB, 8, 2)));
  ui_->Edit4->setText(QString::fromStdString(FormatFixed(engine.ParamN, 8, 2)));
}

void TMainForm::RadioGroup3Click() {
  ui_->RadioGroup1->setEnabled(radioGroup3_->checkedId() == kBoundsFixed);
  ui_->RadioGroup2->setEnabled(radioGroup3_->checkedId() == kEstimateBounds);
}

void TMainForm::Button7Click() {
  const QString name = dialogs_.OpenFileName(this, QStringLiteral("Text Files (*.txt)"));
  if (name.isEmpty()) return;
  TBetaCalcForm& store = *forms_.BetaCalcForm;
  store.ReadOrderedDataFile(QFile::encodeName(name).toStdString());
  const SampleSummary summary = SummaryTexts(store);
  ui_->Panel5->setText(QString::fromStdString(summary.First));
  ui_->Panel6->setText(QString::fromStdString(summary.Size));
  ui_->Panel7->setText(QString::fromStdString(summary.Last));
}

void TMainForm::Button2Click() {
  EstimateInput input;
  input.TextA = Text(ui_->Edit1);
  input.TextM = Text(ui_->Edit2);
  input.TextB = Text(ui_->Edit3);
  input.TextN = Text(ui_->Edit4);
  input.Support = radioGroup3_->checkedId();
  input.FixedChoice = radioGroup1_->checkedId();
  input.BoundsChoice = radioGroup2_->checkedId();
  WindowEstimateView view(this, dialogs_, ui_->Label18, fields_);
  RunEstimate(input, *forms_.GlobForm, *forms_.BetaCalcForm, view, results_);
}

}  // namespace ostrevy
