/*
 * Lets the user pick one column of delimited text and shows at once whether it can be read.
 * Control runs one way: a new delimiter calls Inspect, which splits the text again, refills the
 * column box and the preview and ends in Check, while a new column or sort setting calls Check
 * alone. Check reads the whole chosen column from the kept bytes and sets both the verdict line
 * and the Read button. Choice, Verdict and Acceptable read the widgets and the stored split, so
 * they reflect the last Check.
 */
#include "app/ColumnDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ostrevy {

namespace {

// The order matches the entries of the delimiter box, since a box index is used directly as an
// index here. Index 2, for example, is "Tab" in the box and '\t' here.
constexpr char kDelimiters[] = {',', ';', '\t', ' '};

}  // namespace

ColumnDialog::ColumnDialog(const QString& source, std::string bytes, QWidget* parent)
    : QDialog(parent), bytes_(std::move(bytes)) {
  setObjectName(QStringLiteral("ColumnDialog"));
  setWindowTitle(QStringLiteral("Choose a column - ") + source);
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(QStringLiteral("The first lines of %1. Choose the column that holds the sample.").arg(source));
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* form = new QFormLayout;
  delimiter_ = new QComboBox;
  delimiter_->setObjectName(QStringLiteral("DelimiterBox"));
  delimiter_->addItems({QStringLiteral("Comma"), QStringLiteral("Semicolon"), QStringLiteral("Tab"),
                        QStringLiteral("Blanks")});
  form->addRow(QStringLiteral("&Delimiter:"), delimiter_);
  column_ = new QComboBox;
  column_->setObjectName(QStringLiteral("ColumnBox"));
  form->addRow(QStringLiteral("&Column:"), column_);
  layout->addLayout(form);

  preview_ = new QTableWidget;
  preview_->setObjectName(QStringLiteral("PreviewTable"));
  preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  preview_->setSelectionBehavior(QAbstractItemView::SelectColumns);
  preview_->setSelectionMode(QAbstractItemView::SingleSelection);
  preview_->horizontalHeader()->setStretchLastSection(false);
  preview_->setMinimumSize(420, 200);
  layout->addWidget(preview_);

  sort_ = new QCheckBox(QStringLiteral("&Sort the values into ascending order"));
  sort_->setObjectName(QStringLiteral("SortBox"));
  sort_->setChecked(true);
  layout->addWidget(sort_);
  verdict_ = new QLabel;
  verdict_->setObjectName(QStringLiteral("VerdictLabel"));
  verdict_->setWordWrap(true);
  layout->addWidget(verdict_);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Read"));
  layout->addWidget(buttons_);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // This first split has no delimiter given, and the one it reports preselects the box. The index
  // is set before the signals are connected, so it starts no Inspect of its own. The call at the
  // end does that once, and it is needed even when the index stays 0 and no change would be
  // signalled.
  layout_ = InspectDelimited(bytes_);
  const auto at = std::find(std::begin(kDelimiters), std::end(kDelimiters), layout_.Delimiter);
  delimiter_->setCurrentIndex(static_cast<int>(at - std::begin(kDelimiters)));
  connect(delimiter_, &QComboBox::currentIndexChanged, this, [this] { Inspect(); });
  connect(column_, &QComboBox::currentIndexChanged, this, [this] { Check(); });
  connect(sort_, &QCheckBox::toggled, this, [this] { Check(); });
  connect(preview_, &QTableWidget::currentCellChanged, this, [this](int, int column) {
    // A click in the preview acts through the column box, whose change runs Check. The column is
    // -1 when the table has no current cell, and it can lie past the box's entries while the two
    // are being refilled, so both are ignored.
    if (column >= 0 && column < column_->count()) column_->setCurrentIndex(column);
  });
  Inspect();
}

void ColumnDialog::Inspect() {
  // A box without a selection reports -1, which the clamp turns into the comma.
  const int index = std::clamp(delimiter_->currentIndex(), 0, 3);
  layout_ = InspectDelimited(bytes_, kDelimiters[index]);
  // The first column that reads whole is offered first.
  int first = 0;
  // Each column is read in full until one gives values without an error. With a text column, then
  // a numeric one, the first throws or comes back empty and index 1 is offered. If no column
  // reads, index 0 stays and Check shows the reason.
  for (int c = 0; c < static_cast<int>(layout_.Names.size()); ++c) {
    try {
      if (!ReadColumn(bytes_, layout_, c).Values.empty()) {
        first = c;
        break;
      }
    } catch (const DataFileError&) {
    }
  }
  {
    // Clearing and filling the box would signal index changes and run Check on a half-filled list.
    // The block covers the refill only, and Check runs once at the end of Inspect.
    const QSignalBlocker block(column_);
    column_->clear();
    for (std::size_t c = 0; c < layout_.Names.size(); ++c) {
      column_->addItem(QStringLiteral("%1: %2").arg(c + 1).arg(QString::fromStdString(layout_.Names[c])));
    }
    column_->setCurrentIndex(first);
  }
  preview_->clear();
  preview_->setColumnCount(static_cast<int>(layout_.Names.size()));
  QStringList headers;
  for (const auto& name : layout_.Names) headers << QString::fromStdString(name);
  preview_->setHorizontalHeaderLabels(headers);
  // The header line shows as the table's header, the rest as its rows.
  const std::size_t skip = layout_.Header ? 1 : 0;
  // The smaller of the two is subtracted so that the unsigned difference cannot wrap. Five preview
  // lines with a header give 4 rows, and an empty preview gives 0.
  const int rows = static_cast<int>(layout_.Preview.size() - std::min(skip, layout_.Preview.size()));
  preview_->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    const auto& cells = layout_.Preview[static_cast<std::size_t>(r) + skip];
    for (std::size_t c = 0; c < cells.size(); ++c) {
      preview_->setItem(r, static_cast<int>(c), new QTableWidgetItem(QString::fromStdString(cells[c])));
    }
  }
  preview_->resizeColumnsToContents();
  Check();
}

void ColumnDialog::Check() {
  const int column = column_->currentIndex();
  if (column >= 0) {
    // Selecting the column moves the table's current cell, which would otherwise signal back into
    // the column box.
    const QSignalBlocker block(preview_);
    preview_->selectColumn(column);
  }
  QString verdict;
  bool ok = false;
  try {
    // The whole column is read here, not just the preview lines, so a bad cell far down is found
    // before the dialog can be accepted. A descent of 0 means the values already ascend. A column
    // 1, 3, 2 is refused with sorting off and accepted as "3 values, to be sorted." with it on.
    ColumnValues read = ReadColumn(bytes_, layout_, column);
    if (read.Values.empty()) {
      verdict = QStringLiteral("This column holds no numbers.");
    } else if (const DataLine descent = read.FirstDescent(); descent != 0 && !sort_->isChecked()) {
      verdict = QStringLiteral("Values are not in ascending order (line %1).").arg(descent);
    } else {
      ok = true;
      verdict = QStringLiteral("%1 values%2%3.")
                    .arg(read.Values.size())
                    .arg(descent != 0 ? QStringLiteral(", to be sorted") : QString())
                    .arg(read.Skipped > 0 ? QStringLiteral("; %1 empty cells passed over").arg(read.Skipped)
                                          : QString());
    }
  } catch (const DataFileError& error) {
    verdict = QString::fromStdString(error.what()) + QLatin1Char('.');
  }
  verdict_->setText(verdict);
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(ok);
}

// The column is the box's 0-based index, although its entries are numbered from 1. It belongs to
// the split returned with it, because another delimiter can give other columns.
ColumnChoice ColumnDialog::Choice() const { return ColumnChoice{layout_, column_->currentIndex(), sort_->isChecked()}; }

QString ColumnDialog::Verdict() const { return verdict_->text(); }

bool ColumnDialog::Acceptable() const { return buttons_->button(QDialogButtonBox::Ok)->isEnabled(); }

void ColumnDialog::SelectColumn(int column) { column_->setCurrentIndex(column); }

// A character outside kDelimiters leaves the selection as it is.
void ColumnDialog::SelectDelimiter(char delimiter) {
  const auto at = std::find(std::begin(kDelimiters), std::end(kDelimiters), delimiter);
  if (at != std::end(kDelimiters)) delimiter_->setCurrentIndex(static_cast<int>(at - std::begin(kDelimiters)));
}

}  // namespace ostrevy
