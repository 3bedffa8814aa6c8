// Saves pictures of the main window for the README: at start, and after a
// TSP estimate of an example file. Usage: window_screenshot DATAFILE OUTDIR
// (run under a display, e.g. xvfb-run).

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/Dialogs.h"
#include "app/WindowSet.h"

namespace {

// Answers the file dialog with the given file; boxes are written to stderr.
class ScriptedDialogs : public ostrevy::Dialogs {
 public:
  explicit ScriptedDialogs(QString file) : file_(std::move(file)) {}
  void Information(QWidget*, const QString& text) override { qWarning("Information: %s", qPrintable(text)); }
  void Error(QWidget*, const QString& text) override { qWarning("Ostrevy: %s", qPrintable(text)); }
  QString OpenFileName(QWidget*, const QString&) override { return file_; }

 private:
  QString file_;
};

void Settle() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) qFatal("usage: window_screenshot DATAFILE OUTDIR");
  ostrevy::RegisterFontSubstitutes();
  ScriptedDialogs dialogs(QString::fromLocal8Bit(argv[1]));
  ostrevy::TWindowSet forms(dialogs);
  QWidget* window = forms.MainForm.get();
  const QString out = QString::fromLocal8Bit(argv[2]);
  window->show();
  QTimer::singleShot(300, [&] {
    Settle();
    window->grab().save(out + "/window-start.png");
    window->findChild<QPushButton*>("Button7")->click();
    window->findChild<QLineEdit*>("Edit1")->setText("20");
    window->findChild<QLineEdit*>("Edit2")->setText("30");
    window->findChild<QLineEdit*>("Edit3")->setText("60");
    window->findChild<QRadioButton*>("RadioGroup1Item3")->setChecked(true);
    window->findChild<QPushButton*>("Button2")->click();
    Settle();
    window->grab().save(out + "/window-estimate.png");
    app.quit();
  });
  return app.exec();
}
