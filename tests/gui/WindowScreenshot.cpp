// Saves pictures of the main window for the README: at start, after a UTSP
// estimate of DATAFILE, then the fit view of that estimate once per page
// (fitview-<page>.png), and, beside the fit view, one picture per model
// fitted to an example file from DATAFILE's folder; last the fit view's
// better-fit line and curves for an 8-value sample (fitview-best-fit.png).
// Usage: window_screenshot DATAFILE OUTDIR (run under a display, e.g. xvfb-run).

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "app/BestFitNotice.h"
#include "app/Dialogs.h"
#include "app/FitWindow.h"
#include "app/WindowSet.h"

namespace {

// Answers the file dialog with the file set last; boxes are written to stderr.
class ScriptedDialogs : public ostrevy::Dialogs {
 public:
  QString file;
  void Information(QWidget*, const QString& text) override { qWarning("Information: %s", qPrintable(text)); }
  void Error(QWidget*, const QString& text) override { qWarning("Ostrevy: %s", qPrintable(text)); }
  QString OpenFileName(QWidget*, const QString&) override { return file; }
  QString SaveFileName(QWidget*, const QString&, const QString&) override { return QString(); }
};

void Settle() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

// Waits for the fit view's best-fit search, when one runs, then settles.
void AwaitBestFit(ostrevy::FitView* view) {
  ostrevy::BestFitNotice* search = view ? view->BestFitSearch() : nullptr;
  if (search && search->Running()) {
    QEventLoop loop;
    QObject::connect(search, &ostrevy::BestFitNotice::Finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
  }
  Settle();
}

// One picture of a fit: the example file, the options and the starting solution.
struct FitShot {
  const char* picture;
  const char* file;
  int support;  // 0 bounds fixed, 1 estimate bounds
  int item;     // the model in the group of the support option
  const char* a;
  const char* m;
  const char* b;
};

const FitShot kFitShots[] = {
    {"fit-triangular.png", "skewed-left.txt", 0, 0, "0", "0.5", "1"},
    {"fit-tsp.png", "skewed-right.txt", 0, 1, "0", "0.5", "1"},
    {"fit-gtsp.png", "symmetric.txt", 0, 2, "0", "0.5", "1"},
    {"fit-utsp.png", "task-durations.txt", 0, 3, "20", "30", "60"},
    {"fit-estimated-triangular.png", "task-durations.txt", 1, 0, "20", "30", "60"},
    {"fit-estimated-tsp.png", "symmetric.txt", 1, 1, "0", "0.5", "1"},
};

// The main window and the fit view side by side, as they open.
QPixmap SideBySide(QWidget* left, QWidget* right) {
  const QPixmap a = left->grab();
  const QPixmap b = right->grab();
  constexpr int gap = 8;
  QPixmap both(a.width() + gap + b.width(), std::max(a.height(), b.height()));
  both.fill(QColor(0x80, 0x80, 0x80));
  QPainter painter(&both);
  painter.drawPixmap(0, 0, a);
  painter.drawPixmap(a.width() + gap, 0, b);
  return both;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) qFatal("usage: window_screenshot DATAFILE OUTDIR");
  ostrevy::RegisterFontSubstitutes();
  ScriptedDialogs dialogs;
  dialogs.file = QString::fromLocal8Bit(argv[1]);
  const QDir examples = QFileInfo(dialogs.file).absoluteDir();
  ostrevy::WindowSet forms(dialogs);
  ostrevy::TMainForm* window = forms.MainForm.get();
  const QString out = QString::fromLocal8Bit(argv[2]);
  const auto edit = [&](const char* name, const char* text) {
    window->findChild<QLineEdit*>(name)->setText(QString::fromLatin1(text));
  };
  const auto click = [&](const QString& name) { window->findChild<QAbstractButton*>(name)->click(); };
  window->show();
  QTimer::singleShot(300, [&] {
    Settle();
    window->grab().save(out + "/window-start.png");
    click("Button7");
    edit("Edit1", "20");
    edit("Edit2", "30");
    edit("Edit3", "60");
    click("RadioGroup1Item3");
    click("Button2");
    Settle();
    window->grab().save(out + "/window-estimate.png");

    // Each page of the fit view that draws this estimate, then back to the
    // first (compare_screenshot pictures the Compare page).
    QWidget* view = window->FitForm();
    if (auto* pages = view ? view->findChild<QTabWidget*>() : nullptr) {
      for (int i = 0; i < pages->count(); ++i) {
        if (pages->tabText(i) == QLatin1String("Compare") || pages->tabText(i) == QLatin1String("Uncertainty")) continue;
        pages->setCurrentIndex(i);
        Settle();
        const QString page = pages->tabText(i).remove('&').toLower().replace(QRegularExpression("[^a-z0-9]+"), "-");
        view->grab().save(out + "/fitview-" + page + ".png");
      }
      pages->setCurrentIndex(0);
    }

    for (const FitShot& shot : kFitShots) {
      dialogs.file = examples.filePath(QString::fromLatin1(shot.file));
      click("Button7");
      edit("Edit1", shot.a);
      edit("Edit2", shot.m);
      edit("Edit3", shot.b);
      click(QStringLiteral("RadioGroup3Item%1").arg(shot.support));
      click(QStringLiteral("RadioGroup%1Item%2").arg(shot.support == 0 ? 1 : 2).arg(shot.item));
      click("Button2");
      AwaitBestFit(window->FitForm());
      SideBySide(window, window->FitForm()).save(out + "/" + shot.picture);
    }

    // The better fit the bounds search misses on eight values.
    QTemporaryDir scratch;
    dialogs.file = scratch.filePath("eight-values.txt");
    QFile eight(dialogs.file);
    if (!eight.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(dialogs.file));
    eight.write("0.1\n0.25\n0.3\n0.4\n0.45\n0.6\n0.75\n0.8\n");
    eight.close();
    click("Button7");
    edit("Edit1", "0");
    edit("Edit2", "0.5");
    edit("Edit3", "1");
    click("RadioGroup3Item1");
    click("RadioGroup2Item0");
    click("Button2");
    AwaitBestFit(window->FitForm());
    window->FitForm()->grab().save(out + "/fitview-best-fit.png");
    app.quit();
  });
  return app.exec();
}
