// Saves the README's picture of the column dialog on a delimited file, with
// the column chosen by its header.
// Usage: column_screenshot DATAFILE COLUMN OUTFILE (offscreen or under a display).

#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <cstdio>

#include "app/ColumnDialog.h"
#include "app/WindowSet.h"
#include "sample/DelimitedText.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "Usage: column_screenshot DATAFILE COLUMN OUTFILE\n");
    return 64;
  }
  ostrevy::RegisterFontSubstitutes();
  const std::string bytes = ostrevy::ReadDataBytes(argv[1]);
  ostrevy::ColumnDialog dialog(QFileInfo(QString::fromLocal8Bit(argv[1])).fileName(), bytes);
  const auto column = ostrevy::FindColumn(ostrevy::InspectDelimited(bytes), argv[2]);
  if (column) dialog.SelectColumn(*column);
  dialog.resize(560, 420);
  dialog.show();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  if (!dialog.grab().save(QString::fromLocal8Bit(argv[3]))) return 1;
  return 0;
}
