#include "app/BestFitNotice.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "app/FitWindow.h"
#include "app/NumberSelection.h"

namespace ostrevy {

namespace {

// What the analysis says beside an estimate of `values` (sorted), or nothing
// when it cannot take the sample.
std::optional<FitNotices> Analyse(std::vector<extended> values, ModelChoice model, const FitStart& start,
                                  const FitOutcome& outcome) {
  try {
    std::sort(values.begin(), values.end());
    return AnalyseFit(model, start, outcome, values);
  } catch (...) {
    // A sample the analysis cannot take: nothing to say beside the estimate.
    return std::nullopt;
  }
}

// The eight fields as label<TAB>text lines.
QString FieldLines(const OfferedFit& fields) {
  QString text;
  for (int field = 0; field < kResultFieldCount; ++field) {
    text += QString::fromUtf8(ResultLabel(field)) + QLatin1Char('\t') +
            QString::fromStdString(fields.Texts[field]).trimmed() + QLatin1Char('\n');
  }
  return text;
}

// A read-only table whose Ctrl+C copies all its rows as label<TAB>text lines
// (an item view would copy its current cell alone).
class FieldsTable : public QTableWidget {
 public:
  FieldsTable(const QString& lines, QWidget* parent) : QTableWidget(kResultFieldCount, 2, parent), lines_(lines) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event == QKeySequence::Copy) {
      QApplication::clipboard()->setText(lines_);
      event->accept();
      return;
    }
    QTableWidget::keyPressEvent(event);
  }

 private:
  QString lines_;
};

}  // namespace

BestFitNotice::BestFitNotice(FitView& form) : QObject(&form), form_(form) {
  setObjectName(QStringLiteral("BestFitNotice"));
  showFields_ = new QAction(QStringLiteral("Show best fit..."), this);
  showFields_->setObjectName(QStringLiteral("ShowBestFit"));
  showFields_->setToolTip(QStringLiteral("The best fit's eight fields, to read or copy"));
  connect(showFields_, &QAction::triggered, this, &BestFitNotice::ShowFields);
  connect(&form_, &FitView::SampleChanged, this, &BestFitNotice::Restart);
  connect(&form_, &FitView::FitChanged, this, &BestFitNotice::Restart);
}

// A search still running works on copies of its own; the job cancels it and
// waits for its thread, so it never outlives the program's objects.
BestFitNotice::~BestFitNotice() = default;

void BestFitNotice::Restart() {
  // The search for a sample or fit no longer shown stops; its result is dropped.
  job_.Cancel();
  found_.reset();
  const FitView::FitData* fit = form_.CurrentFit();
  if (!fit) return;
  if (!AnalysisSearches(fit->Model)) {
    // Nothing to search: the outcome's own notices, at once.
    Arrived(Analyse(form_.Sample().Values, fit->Model, fit->Start, fit->Outcome));
    return;
  }
  job_.Start(
      [values = form_.Sample().Values, model = fit->Model, start = fit->Start,
       outcome = fit->Outcome](const BackgroundJob::Control&) { return Analyse(values, model, start, outcome); },
      [this](std::optional<FitNotices> found) { Arrived(std::move(found)); });
}

void BestFitNotice::Arrived(std::optional<FitNotices> found) {
  found_ = std::move(found);
  if (found_) {
    QStringList lines;
    for (const std::string& line : found_->Lines()) lines << QString::fromStdString(line);
    if (found_->Best) {
      // One short legend entry for both (the small view's legend has no room
      // for more); the notice says which fit it is.
      form_.SetOverlay(kOverlayKey, QStringLiteral("Best fit"), found_->Best->Fit);
    }
    if (!lines.isEmpty()) form_.ShowNotice(lines.join(QLatin1Char('\n')), found_->Best ? showFields_ : nullptr);
  }
  emit Finished();
}

void BestFitNotice::ShowFields() {
  if (!found_ || !found_->Best) return;
  const OfferedFit& fields = *found_->Best;
  auto* dialog = new QDialog(&form_);
  dialog->setObjectName(QStringLiteral("BestFitDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(fields.Regular ? QStringLiteral("Best regular fit") : QStringLiteral("Best fit"));
  const QString lines = FieldLines(fields);
  auto* table = new FieldsTable(lines, dialog);
  table->setObjectName(QStringLiteral("BestFitTable"));
  table->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Value")});
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int field = 0; field < kResultFieldCount; ++field) {
    table->setItem(field, 0, new QTableWidgetItem(QString::fromUtf8(ResultLabel(field))));
    table->setItem(field, 1, new QTableWidgetItem(QString::fromStdString(fields.Texts[field]).trimmed()));
  }
  SelectWholeCellOnDoubleClick(table, 1);
  table->resizeColumnsToContents();
  table->horizontalHeader()->setStretchLastSection(true);
  const auto copy = [lines] { QApplication::clipboard()->setText(lines); };
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  QPushButton* copyButton = buttons->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
  copyButton->setObjectName(QStringLiteral("CopyBestFit"));
  connect(copyButton, &QPushButton::clicked, dialog, copy);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  auto* shortcut = new QShortcut(QKeySequence::Copy, dialog);
  connect(shortcut, &QShortcut::activated, dialog, copy);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(table);
  layout->addWidget(buttons);
  dialog->resize(420, 320);
  dialog->show();
}

}  // namespace ostrevy
