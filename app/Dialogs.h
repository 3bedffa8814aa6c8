#pragma once
#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

#include "app/ColumnDialog.h"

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
  // File-open dialog with its filters (";;" between them); an empty result
  // means cancelled.
  virtual QString OpenFileName(QWidget* parent, const QString& filter) = 0;
  // File-save dialog starting at a suggested path, with its filters (";;"
  // between them); an empty result means cancelled.
  virtual QString SaveFileName(QWidget* parent, const QString& suggested, const QString& filters) = 0;

  // The boxes below add to the ones above; each falls back to its plain box,
  // so a stand-in that answers only those declines every offer.
  // The error box with what it concerns (a path) shown below its text.
  virtual void ErrorAbout(QWidget* parent, const QString& text, const QString& detail) {
    static_cast<void>(detail);
    Error(parent, text);
  }
  // The error box with one more button offering a way on ("Sort and read");
  // true when the user pressed it.
  virtual bool ErrorWithOffer(QWidget* parent, const QString& text, const QString& offer) {
    static_cast<void>(offer);
    Error(parent, text);
    return false;
  }
  // The information box likewise.
  virtual bool InformationWithOffer(QWidget* parent, const QString& text, const QString& offer) {
    static_cast<void>(offer);
    Information(parent, text);
    return false;
  }
  // The column dialog (ColumnDialog) on delimited text; nothing when cancelled.
  virtual std::optional<ColumnChoice> ChooseColumn(QWidget* parent, const QString& source, const std::string& bytes) {
    static_cast<void>(parent);
    static_cast<void>(source);
    static_cast<void>(bytes);
    return std::nullopt;
  }
};

// The real boxes and dialog of the toolkit.
class ToolkitDialogs : public Dialogs {
 public:
  void Information(QWidget* parent, const QString& text) override;
  void Error(QWidget* parent, const QString& text) override;
  QString OpenFileName(QWidget* parent, const QString& filter) override;
  QString SaveFileName(QWidget* parent, const QString& suggested, const QString& filters) override;
  void ErrorAbout(QWidget* parent, const QString& text, const QString& detail) override;
  bool ErrorWithOffer(QWidget* parent, const QString& text, const QString& offer) override;
  bool InformationWithOffer(QWidget* parent, const QString& text, const QString& offer) override;
  std::optional<ColumnChoice> ChooseColumn(QWidget* parent, const QString& source, const std::string& bytes) override;
};

// Writes `bytes` to the named file, replacing what it held, and checks every
// step (open, write, flush, close). On failure `error` says why and the
// result is false.
bool WriteWholeFile(const QString& name, const QByteArray& bytes, QString& error);

}  // namespace ostrevy
