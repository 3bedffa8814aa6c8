/*
 * Puts messages and questions on screen as modal Qt boxes, each call blocking until the user
 * answers and then handing back a plain value: an empty string or nullopt for a cancelled dialog,
 * false for an offer not taken. Both offer boxes run through one helper and differ in icon and
 * title. WriteWholeFile shows nothing itself; it reports through its result and `error`, which
 * leaves telling the user to the caller.
 */
#include "app/Dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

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
  // Written bytes may still sit in a buffer, so a full count from write proves little until flush
  // succeeds too. The reason is fetched before close, which can clear it.
  const bool written = file.write(bytes) == bytes.size() && file.flush();
  if (!written) error = file.errorString();
  file.close();
  // Closing can fail after a good flush. Testing `written` first keeps an earlier message from
  // being replaced.
  if (written && file.error() != QFileDevice::NoError) {
    error = file.errorString();
    return false;
  }
  return written;
}

void ToolkitDialogs::ErrorAbout(QWidget* parent, const QString& text, const QString& detail) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Ostrevy"), text, QMessageBox::Ok, parent);
  box.setInformativeText(detail);
  box.exec();
}

namespace {

// A box with OK and one button more; true when that one was pressed.
bool OfferBox(QMessageBox::Icon icon, const QString& title, QWidget* parent, const QString& text,
              const QString& offer) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
  QPushButton* more = box.addButton(offer, QMessageBox::AcceptRole);
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
  // Compared by pointer while the box, which owns the button, is still alive.
  return box.clickedButton() == more;
}

}  // namespace

bool ToolkitDialogs::ErrorWithOffer(QWidget* parent, const QString& text, const QString& offer) {
  return OfferBox(QMessageBox::Critical, QStringLiteral("Ostrevy"), parent, text, offer);
}

bool ToolkitDialogs::InformationWithOffer(QWidget* parent, const QString& text, const QString& offer) {
  return OfferBox(QMessageBox::Information, QStringLiteral("Information"), parent, text, offer);
}

std::optional<ColumnChoice> ToolkitDialogs::ChooseColumn(QWidget* parent, const QString& source,
                                                         const std::string& bytes) {
  ColumnDialog dialog(source, bytes, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Choice();
}

}  // namespace ostrevy
