// The shared set-up of the window tests: the real main window driven
// offscreen, its boxes and file dialog answered by a recording stand-in.
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPoint>
#include <QRadioButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/Dialogs.h"
#include "app/MainWindow.h"
#include "app/WindowSet.h"

class RecordingDialogs : public ostrevy::Dialogs {
 public:
  QStringList infos;
  QStringList errors;
  QStringList filters;
  QStringList fileAnswers;     // answered in turn; none left means cancel
  QStringList saveAnswers;     // the save dialog's answers, likewise
  QStringList suggested;       // the paths the save dialog suggested
  QList<bool> waitShownAtBox;  // was the wait label visible when a box opened
  QLabel* waitLabel = nullptr;

  void Information(QWidget*, const QString& text) override {
    infos << text;
    waitShownAtBox << (waitLabel && waitLabel->isVisible());
  }
  void Error(QWidget*, const QString& text) override {
    errors << text;
    waitShownAtBox << (waitLabel && waitLabel->isVisible());
  }
  QString OpenFileName(QWidget*, const QString& filter) override {
    filters << filter;
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
  }
  QString SaveFileName(QWidget*, const QString& suggestedName, const QString&) override {
    suggested << suggestedName;
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
  }

  // The boxes with an offer record their text as the plain boxes do.
  QStringList offers;        // the offered buttons' labels, in order
  QList<bool> offerAnswers;  // pressed or not, in turn; none left means OK
  QStringList details;       // what error boxes named below their text
  QList<int> columnAnswers;  // the column chosen in turn (-1: cancel); none left means cancel
  QStringList columnSources;
  void ErrorAbout(QWidget* parent, const QString& text, const QString& detail) override {
    details << detail;
    Error(parent, text);
  }
  bool ErrorWithOffer(QWidget* parent, const QString& text, const QString& offer) override {
    offers << offer;
    Error(parent, text);
    return !offerAnswers.isEmpty() && offerAnswers.takeFirst();
  }
  bool InformationWithOffer(QWidget* parent, const QString& text, const QString& offer) override {
    offers << offer;
    Information(parent, text);
    return !offerAnswers.isEmpty() && offerAnswers.takeFirst();
  }
  // The real column dialog, with the column chosen in it and Read pressed
  // when it lets it be pressed.
  std::optional<ostrevy::ColumnChoice> ChooseColumn(QWidget*, const QString& source,
                                                    const std::string& bytes) override {
    columnSources << source;
    const int column = columnAnswers.isEmpty() ? -1 : columnAnswers.takeFirst();
    if (column < 0) return std::nullopt;
    ostrevy::ColumnDialog dialog(source, bytes);
    dialog.SelectColumn(column);
    if (!dialog.Acceptable()) return std::nullopt;
    return dialog.Choice();
  }
};

inline const QStringList kResultPanels = {"Panel1", "Panel2",  "Panel3",  "Panel4",
                                          "Panel10", "Panel8", "Panel15", "Panel16"};
inline const QStringList kAllPanels = kResultPanels + QStringList{"Panel5", "Panel6", "Panel7"};

// Base of the window test classes: a fresh window set per test function (their
// init() and cleanup() call SetUpWindow() and TearDownWindow()) and the helpers
// that drive it.
class WindowFixture : public QObject {
 protected:
  void SetUpWindow() {
    dialogs_ = RecordingDialogs();
    forms_ = std::make_unique<ostrevy::WindowSet>(dialogs_);
    dialogs_.waitLabel = Find<QLabel>("Label18");
    Window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window()));
  }
  void TearDownWindow() { forms_.reset(); }

  QWidget* Window() { return forms_->MainForm.get(); }
  template <class T = QWidget>
  T* Find(const QString& name) {
    auto* w = Window()->findChild<T*>(name);
    if (!w) qFatal("no control %s", qPrintable(name));
    return w;
  }
  QString Text(const QString& panel) { return Find<QLabel>(panel)->text(); }

  // Closes the main window from inside a running message loop; true when the
  // loop then returns by itself (within ten seconds).
  bool CloseWindowEndsTheLoop() {
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [&timedOut] {
      timedOut = true;
      QCoreApplication::quit();
    });
    guard.start(10000);
    QTimer::singleShot(0, Window(), [this] { Window()->close(); });
    QCoreApplication::exec();
    guard.stop();
    return !timedOut;
  }
  QStringList Fields() {
    QStringList texts;
    for (const auto& p : kResultPanels) texts << Text(p);
    return texts;
  }
  void Type(const QString& edit, const QString& text) {
    auto* e = Find<QLineEdit>(edit);
    e->clear();
    QTest::keyClicks(e, text);
  }
  // Clicks a button; an option item is clicked on its indicator.
  void Click(const QString& name) {
    QWidget* w = Find(name);
    const QPoint at = qobject_cast<QRadioButton*>(w) ? QPoint(6, w->height() / 2) : w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
  }
  // Selects a model: support 0 with a fixed-bounds item, or 1 with an estimate-bounds item.
  void Choose(int support, int item) {
    Click(QStringLiteral("RadioGroup3Item%1").arg(support));
    Click(QStringLiteral("RadioGroup%1Item%2").arg(support == 0 ? 1 : 2).arg(item));
  }
  QString WriteFile(const QByteArray& bytes) {
    const QString name = dir_.filePath(QStringLiteral("sample%1.txt").arg(++files_));
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(name));
    f.write(bytes);
    return name;
  }
  void Load(const QByteArray& bytes) {
    dialogs_.fileAnswers << WriteFile(bytes);
    Click("Button7");
  }
  void Parameters(const QString& a, const QString& m, const QString& b, const QString& n = "2") {
    Type("Edit1", a);
    Type("Edit2", m);
    Type("Edit3", b);
    Type("Edit4", n);
  }

  RecordingDialogs dialogs_;
  std::unique_ptr<ostrevy::WindowSet> forms_;
  QTemporaryDir dir_;
  int files_ = 0;
};
