/*
 * Makes a double-click select a whole number in a label or a whole cell in a table. For a label,
 * an event filter lets Qt select its word, then widens that selection to the number NumberAround
 * finds there. For a table, a delegate opens the cell in a read-only editor and writes nothing
 * back.
 */
#include "app/NumberSelection.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace ostrevy {

namespace {

// Lets the label select its word, then widens the selection to the number.
class NumberClick : public QObject {
 public:
  explicit NumberClick(QLabel* label) : QObject(label), label_(label) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != label_ || event->type() != QEvent::MouseButtonDblClick) return false;
    // QLabel keeps event() protected, so the call goes through QObject. A direct call also
    // bypasses event filters, so this one is not entered again; returning true afterwards keeps
    // the label from handling the click twice.
    static_cast<QObject*>(label_)->event(event);
    const int start = label_->selectionStart();
    if (start < 0) return true;
    if (const auto number = NumberAround(label_->text(), start, start + static_cast<int>(label_->selectedText().size()))) {
      label_->setSelection(number->first, number->second);
    }
    return true;
  }

 private:
  QLabel* label_;
};

// A read-only editor holding the cell's text, all of it selected.
class SelectingDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setFrame(false);
    return edit;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* edit = static_cast<QLineEdit*>(editor);
    edit->setText(index.data(Qt::DisplayRole).toString());
    edit->selectAll();
  }
  void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}  // read-only
};

}  // namespace

std::optional<std::pair<int, int>> NumberAround(const QString& text, int from, int to) {
  // The look-arounds refuse digits joined to a word or to another dot: "3-5" yields 3 and 5
  // without a sign, and "1.2.3" yields nothing.
  static const QRegularExpression number(
      QStringLiteral(R"((?<![\w.])(?:[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?|[-+]?inf|nan)(?![\w.]))"));
  for (auto it = number.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const int start = static_cast<int>(m.capturedStart()), end = static_cast<int>(m.capturedEnd());
    // The from + 1 lets an empty range count as one character. With "1.5E" selected in "-1.5E-05"
    // the range is [1, 5) and the number [0, 8), so (0, 8) is returned.
    if (start < std::max(to, from + 1) && from < end) return std::make_pair(start, end - start);
  }
  return std::nullopt;
}

void SelectWholeNumbersOnDoubleClick(QLabel* label) { label->installEventFilter(new NumberClick(label)); }

void SelectWholeCellOnDoubleClick(QTableWidget* table, int column) {
  table->setItemDelegateForColumn(column, new SelectingDelegate(table));
  table->setEditTriggers(QAbstractItemView::DoubleClicked);
  // The edit trigger holds for the whole table, so existing items of the other columns lose their
  // editable flag. Call this after filling the table.
  for (int c = 0; c < table->columnCount(); ++c) {
    if (c == column) continue;
    for (int r = 0; r < table->rowCount(); ++r) {
      if (QTableWidgetItem* item = table->item(r, c)) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
  }
}

}  // namespace ostrevy
