#include "app/Dialogs.h"

#include <QFile>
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

bool WriteWholeFile(const QString& name, const QByteArray& bytes, QString& error) {
  QFile file(name);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    error = file.errorString();
    return false;
  }
  const bool written = file.write(bytes) == bytes.size() && file.flush();
  if (!written) error = file.errorString();
  file.close();
  if (written && file.error() != QFileDevice::NoError) {
    error = file.errorString();
    return false;
  }
  return written;
}

}  // namespace ostrevy
