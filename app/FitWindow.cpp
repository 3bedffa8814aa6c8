#include "app/FitWindow.h"

#include <QAction>
#include <QFileInfo>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/Dialogs.h"
#include "app/FitPage.h"
#include "app/ProbabilityPage.h"
#include "text/NumberText.h"

namespace ostrevy {

TFitForm::TFitForm(Dialogs& dialogs) : dialogs_(dialogs) {
  setObjectName(QStringLiteral("FitForm"));
  // The main window keeps the focus when this one appears, and closing the
  // main window ends the program although this one is open.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_QuitOnClose, false);

  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName(QStringLiteral("FitToolBar"));
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  QAction* compare = toolBar_->addAction(QStringLiteral("Compare"), this, &TFitForm::CompareRequested);
  compare->setObjectName(QStringLiteral("CompareAction"));
  compare->setToolTip(QStringLiteral("Compare all six models on this sample (Ctrl+K)"));
  QAction* uncertainty = toolBar_->addAction(QStringLiteral("Uncertainty"), this, &TFitForm::UncertaintyRequested);
  uncertainty->setObjectName(QStringLiteral("UncertaintyAction"));
  uncertainty->setToolTip(QStringLiteral("Bootstrap intervals of this fit (Ctrl+U)"));

  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("FitPages"));
  pages_->setDocumentMode(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 4);
  layout->setSpacing(2);
  layout->addWidget(toolBar_);
  layout->addWidget(pages_, 1);

  // The pages, in the order of their tabs.
  AddPage(new FitPage(*this), QStringLiteral("Fit"));
  AddPage(new ProbabilityPage(*this), QStringLiteral("P-P/Q-Q"));

  UpdateTitle();
  resize(620, 700);
}

TFitForm::~TFitForm() = default;

int TFitForm::AddPage(QWidget* page, const QString& title) { return pages_->addTab(page, title); }

QString TFitForm::Title(const QString& model, extended logLik) {
  return QStringLiteral("%1: log-likelihood %2").arg(model, QString::fromStdString(FormatFixed(logLik, 0, 8)));
}

void TFitForm::ClearDecorations() {
  overlays_.clear();
  notice_.clear();
  noticeAction_ = nullptr;
}

void TFitForm::SetSample(std::vector<extended> values, const QString& fileName) {
  sample_.Values = std::move(values);
  sample_.FileName = fileName;
  fit_.reset();
  ClearDecorations();
  UpdateTitle();
  emit SampleChanged();
}

void TFitForm::SetFit(FitData fit) {
  fit_ = std::move(fit);
  ClearDecorations();
  UpdateTitle();
  emit FitChanged();
}

void TFitForm::SetOverlay(const QString& key, const QString& label, const FittedDistribution& fit) {
  overlays_.insert(key, Overlay{label, fit});
  emit DecorationChanged();
}

void TFitForm::ClearOverlay(const QString& key) {
  if (overlays_.remove(key) > 0) emit DecorationChanged();
}

void TFitForm::ShowNotice(const QString& text, QAction* action) {
  notice_ = text;
  noticeAction_ = text.isEmpty() ? nullptr : action;
  emit DecorationChanged();
}

void TFitForm::UpdateTitle() {
  // "Ostrevy fit - task-durations.txt - TSP, a and b fixed"
  QString title = QStringLiteral("Ostrevy fit");
  if (!sample_.FileName.isEmpty()) {
    title += QStringLiteral(" - ") + QFileInfo(sample_.FileName).fileName();
    title += QStringLiteral(" - ") +
             (fit_ ? QString::fromUtf8(ModelChoiceTitle(fit_->Model)) : QStringLiteral("no fit yet"));
  }
  setWindowTitle(title);
}

}  // namespace ostrevy
