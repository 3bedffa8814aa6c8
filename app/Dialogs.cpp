#include "app/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace ostrevy {

void ToolkitDialogs::Information(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QStringLiteral("Information"), text);
}

void ToolkitDialogs::Error(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QStringLiteral("Ostrevy"), text);
}

QString ToolkitDialogs::OpenFileName(QWidget* parent, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString ToolkitDialogs::SaveFileName(QWidget* parent, const QString& suggested, const QString& filters) {
  return QFileDialog::getSaveFileName(parent, QStringLiteral("Save image"), suggested, filters);
}

}  // namespace ostrevy
