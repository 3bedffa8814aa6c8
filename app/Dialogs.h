#pragma once
#include <QByteArray>
#include <QString>

class QWidget;

namespace ostrevy {

// Every modal box and the file-open dialog of the window go through this
// interface, so that tests can answer them and read what they said.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Information box titled "Information" with one "OK" button.
  virtual void Information(QWidget* parent, const QString& text) = 0;
  // The general error box: stop icon, "OK" button, the program's title.
  virtual void Error(QWidget* parent, const QString& text) = 0;
  // File-open dialog with one filter; an empty result means cancelled.
  virtual QString OpenFileName(QWidget* parent, const QString& filter) = 0;
  // File-save dialog starting at a suggested path, with its filters (";;"
  // between them); an empty result means cancelled.
  virtual QString SaveFileName(QWidget* parent, const QString& suggested, const QString& filters) = 0;
};

// The real boxes and dialog of the toolkit.
class ToolkitDialogs : public Dialogs {
 public:
  void Information(QWidget* parent, const QString& text) override;
  void Error(QWidget* parent, const QString& text) override;
  QString OpenFileName(QWidget* parent, const QString& filter) override;
  QString SaveFileName(QWidget* parent, const QString& suggested, const QString& filters) override;
};

// Writes `bytes` to the named file, replacing what it held, and checks every
// step (open, write, flush, close). On failure `error` says why and the
// result is false.
bool WriteWholeFile(const QString& name, const QByteArray& bytes, QString& error);

}  // namespace ostrevy
