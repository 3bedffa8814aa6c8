#pragma once
#include <QDialog>
#include <optional>
#include <string>

#include "sample/DelimitedText.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QTableWidget;

namespace ostrevy {

// What the column dialog hands back: how the text is split, the column
// (0-based) and whether the values are to be sorted.
struct ColumnChoice {
  DelimitedLayout Layout;
  int Column = 0;
  bool Sort = true;
};

// Delimited text to one column: the first lines in a table, the delimiter,
// the column by its header (or number) and "Sort the values". Every value of
// the chosen column is read as it is chosen; a cell that is not a number is
// named with its line and column and OK stays disabled, so nothing is loaded
// until every value reads.
class ColumnDialog : public QDialog {
  Q_OBJECT

 public:
  // `source` names the text in the dialog ("data.csv", "the clipboard").
  ColumnDialog(const QString& source, std::string bytes, QWidget* parent = nullptr);

  ColumnChoice Choice() const;
  // The line under the table: the values found or the bad cell.
  QString Verdict() const;
  // For tests and the README picture: selects a column (0-based), a
  // delimiter (',', ';', '\t', ' ').
  void SelectColumn(int column);
  void SelectDelimiter(char delimiter);
  bool Acceptable() const;

 private:
  void Inspect();
  void Check();

  std::string bytes_;
  DelimitedLayout layout_;
  QComboBox* delimiter_;
  QComboBox* column_;
  QTableWidget* preview_;
  QCheckBox* sort_;
  QLabel* verdict_;
  QDialogButtonBox* buttons_;
};

}  // namespace ostrevy
