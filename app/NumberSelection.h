#pragma once
#include <QString>
#include <optional>
#include <utility>

class QLabel;
class QTableWidget;

namespace ostrevy {

// Double-clicks that select whole numbers. The text's own word selection
// stops at a sign or an exponent's sign ("-1.5E-05" gave "1.5E" or "05").

// The number in `text` that overlaps [from, to), as its start and length:
// a sign, digits with a decimal point, an exponent, or inf/nan. Nothing
// when no number overlaps it (a name such as "n1" is not a number).
std::optional<std::pair<int, int>> NumberAround(const QString& text, int from, int to);

// A double-click in the label selects the whole number under it.
void SelectWholeNumbersOnDoubleClick(QLabel* label);

// A double-click on a cell of the column opens it read-only with its whole
// text selected, to copy.
void SelectWholeCellOnDoubleClick(QTableWidget* table, int column);

}  // namespace ostrevy
