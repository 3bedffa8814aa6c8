// Drives the real main window offscreen: the boxes and the file dialog are
// answered by a recording stand-in (see WindowFixture.h).

#include <QClipboard>
#include <QFileInfo>
#include <QFont>
#include <QMenu>
#include <QRegularExpression>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "WindowFixture.h"
#include "app/NumberSelection.h"
#include "command/EstimateCommand.h"
#include "text/NumberText.h"

using namespace ostrevy;

namespace {

// Counts how often a widget is shown.
class ShowCounter : public QObject {
 public:
  int shows = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shows;
    return false;
  }
};

}  // namespace

class MainWindowTest : public WindowFixture {
  Q_OBJECT

  void MarkFields();

 private slots:
  void init();
  void cleanup();

  void startState();
  void layoutAndFonts();
  void everyControlAsDesigned();
  void fullStopRule();
  void tabOrder();
  void supportSwitchingKeepsSelections();
  void readFile();
  void refusals_data();
  void refusals();
  void estimates_data();
  void estimates();
  void triangularIgnoresEdit4();
  void triangularThenTSPOnOneFile();
  void eachRunWritesAllEightFields();
  void faultKeepsEarlierFields();
  void likelihoodOverflowAfterLogLikelihood();
  void refusalOfTheEstimatorWritesNoField();
  void closingTheWindowEndsTheProgram();
  void resultsBelongToTheirSample();
  void copyResults();
  void keys_data();
  void keys();
  void longLikelihoodInTheTooltip();
  void focusGoesToTheEditAtFault_data();
  void focusGoesToTheEditAtFault();
  void doubleClickSelectsTheWholeNumber();
  void numberAround_data();
  void numberAround();
};

void MainWindowTest::init() { SetUpWindow(); }

// A read empties the result fields: they are given their start text again, so
// that a field written empty shows.
void MainWindowTest::MarkFields() {
  for (const auto& p : kResultPanels) Find<QLabel>(p)->setText("Panel1");
}

void MainWindowTest::cleanup() { TearDownWindow(); }

void MainWindowTest::startState() {
  QCOMPARE(Window()->windowTitle(), QString("Ostrevy"));
  QCOMPARE(Find<QLineEdit>("Edit1")->text(), QString("    0.00"));
  QCOMPARE(Find<QLineEdit>("Edit2")->text(), QString("    0.50"));
  QCOMPARE(Find<QLineEdit>("Edit3")->text(), QString("    1.00"));
  QCOMPARE(Find<QLineEdit>("Edit4")->text(), QString("    2.00"));
  for (const auto& p : kAllPanels) QCOMPARE(Text(p), QString("Panel1"));
  QVERIFY(!Find("Label18")->isVisible());
  QVERIFY(Find<QRadioButton>("RadioGroup3Item0")->isChecked());
  QVERIFY(Find<QRadioButton>("RadioGroup1Item0")->isChecked());
  QVERIFY(Find<QRadioButton>("RadioGroup2Item0")->isChecked());
  QVERIFY(Find("RadioGroup1")->isEnabled());
  QVERIFY(!Find("RadioGroup2")->isEnabled());
  QCOMPARE(Window()->focusWidget(), Find("Button2"));

  // Activation writes the edits once: a second showing keeps what was typed.
  Type("Edit1", "7");
  Window()->hide();
  Window()->show();
  QCOMPARE(Find<QLineEdit>("Edit1")->text(), QString("7"));
}

void MainWindowTest::layoutAndFonts() {
  // The controls' places and texts are in everyControlAsDesigned's table.
  QCOMPARE(Window()->size(), QSize(586, 649));
  QCOMPARE(Find<QLabel>("Panel4")->alignment(), Qt::AlignCenter);
  QCOMPARE(Find<QLabel>("Panel4")->frameShadow(), QFrame::Sunken);
  QVERIFY(!Text("Label21").isEmpty());
  // No fixed text is cut, whichever face stands in for the window's fonts.
  for (QLabel* label : Window()->findChildren<QLabel*>()) {
    if (label->frameShape() != QFrame::NoFrame) continue;
    QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), qPrintable(label->objectName()));
  }

  struct {
    const char* name;
    const char* family;
    int pixels;
    bool bold;
    bool italic;
  } const fonts[] = {
      {"Label1", "MS Sans Serif", 10, false, false}, {"Label24", "Arial", 19, true, false},
      {"Label8", "Arial", 12, true, false},           {"Label16", "Arial", 11, false, false},
      {"Label10", "MS Sans Serif", 11, false, false}, {"Label18", "MS Sans Serif", 16, true, false},
      {"Label19", "MS Sans Serif", 13, true, true},   {"Label21", "MS Sans Serif", 11, false, false},
  };
  for (const auto& f : fonts) {
    QWidget* w = Find(f.name);
    w->ensurePolished();
    QCOMPARE(w->font().family(), QString(f.family));
    QCOMPARE(w->font().pixelSize(), f.pixels);
    QCOMPARE(w->font().bold(), f.bold);
    QCOMPARE(w->font().italic(), f.italic);
  }
}

void MainWindowTest::everyControlAsDesigned() {
  // Every control of the window: its container, its place and size, and its
  // text (nullptr: none, or written at activation). A fixed text keeps its
  // place and may only grow to hold its text in a substitute face.
  struct {
    const char* name;
    const char* parent;
    QRect geometry;
    const char* text;
  } const controls[] = {
      {"GroupBox1", "MainForm", {8, 8, 249, 161}, "Starting Solution"},
      {"Label1", "GroupBox1", {14, 27, 57, 13}, "Parameter a"},
      {"Edit1", "GroupBox1", {88, 21, 153, 21}, nullptr},
      {"Label2", "GroupBox1", {14, 60, 59, 13}, "Parameter m"},
      {"Edit2", "GroupBox1", {88, 53, 153, 21}, nullptr},
      {"Label3", "GroupBox1", {14, 92, 57, 13}, "Parameter b"},
      {"Edit3", "GroupBox1", {88, 86, 153, 21}, nullptr},
      {"Label4", "GroupBox1", {14, 125, 57, 13}, "Parameter n"},
      {"Edit4", "GroupBox1", {88, 118, 153, 21}, nullptr},
      {"Button7", "MainForm", {10, 176, 119, 25}, "Read Ordered Data File"},
      {"Button2", "MainForm", {136, 176, 121, 25}, "Estimate"},
      {"Bevel3", "MainForm", {8, 208, 249, 113}, nullptr},
      {"Label6", "MainForm", {63, 223, 19, 13}, "X(1)"},
      {"Panel5", "MainForm", {96, 216, 153, 25}, "Panel1"},
      {"Label5", "MainForm", {16, 248, 66, 13}, "Sample Size s"},
      {"Panel6", "MainForm", {96, 246, 153, 25}, "Panel1"},
      {"Label7", "MainForm", {64, 278, 18, 13}, "X(s)"},
      {"Panel7", "MainForm", {96, 280, 153, 25}, "Panel1"},
      {"Bevel1", "MainForm", {8, 328, 249, 169}, nullptr},
      {"Label24", "MainForm", {80, 344, 96, 22}, "WARNING:"},
      {"Label8", "MainForm", {40, 368, 182, 15}, "FOUR PARAMETER MLE OF TSP, "},
      {"Label22", "MainForm", {24, 384, 223, 15}, "THREE PARAMETER MLE OF GTSP, AND "},
      {"Label23", "MainForm", {40, 400, 190, 15}, "FOUR PARAMETER MLE OF UTSP, "},
      {"Label16", "MainForm", {24, 416, 210, 14}, "SHOULD NOT BE USED  WHEN NUMBER OF"},
      {"Label17", "MainForm", {24, 432, 214, 14}, "DATAPOINTS IS SMALL OR HISTOGRAM OF"},
      {"Label11", "MainForm", {64, 448, 143, 14}, "THE DATA IS NOT UNIMODAL"},
      {"Label10", "MainForm", {40, 480, 191, 13}, "(Sample Size shound not exceed 10000)"},
      {"Label18", "MainForm", {24, 512, 215, 20}, "Calculating Please Wait ...."},
      {"Label19", "MainForm", {16, 568, 231, 16}, "Disclaimer: use of this Prototype"},
      {"Label20", "MainForm", {32, 584, 195, 16}, "Software is at your own risk"},
      {"Label21", "MainForm", {8, 600, 240, 13}, nullptr},
      {"RadioGroup3", "MainForm", {264, 8, 313, 49}, "Support Options "},
      {"RadioGroup1", "MainForm", {264, 64, 313, 161}, "Bounds a and b Fixed"},
      {"RadioGroup2", "MainForm", {264, 232, 313, 89}, "Estimate Bounds a and b"},
      {"GroupBox2", "MainForm", {264, 328, 313, 211}, "ML parameter estimates"},
      {"Label12", "GroupBox2", {14, 27, 58, 13}, "Parameter A"},
      {"Panel1", "GroupBox2", {147, 16, 150, 25}, "Panel1"},
      {"Label13", "GroupBox2", {14, 60, 60, 13}, "Parameter M"},
      {"Panel2", "GroupBox2", {147, 48, 150, 25}, "Panel1"},
      {"Label14", "GroupBox2", {14, 92, 58, 13}, "Parameter B"},
      {"Panel3", "GroupBox2", {147, 80, 150, 25}, "Panel1"},
      {"Label15", "GroupBox2", {14, 125, 84, 13}, "Parameter n or n1"},
      {"Panel4", "GroupBox2", {147, 112, 150, 26}, "Panel1"},
      {"Label25", "GroupBox2", {14, 157, 84, 13}, "Parameter n or n3"},
      {"Panel10", "GroupBox2", {147, 144, 150, 26}, "Panel1"},
      {"Label9", "GroupBox2", {14, 189, 77, 13}, "Parameter alpha"},
      {"Panel8", "GroupBox2", {147, 176, 150, 26}, "Panel1"},
      {"GroupBox3", "MainForm", {264, 549, 313, 84}, "Likelihood estimates"},
      {"Label30", "GroupBox3", {14, 24, 69, 13}, "Log-Likelihood"},
      {"Panel15", "GroupBox3", {139, 16, 150, 26}, "Panel1"},
      {"Label31", "GroupBox3", {14, 56, 48, 13}, "Likelihood"},
      {"Panel16", "GroupBox3", {139, 48, 150, 26}, "Panel1"},
  };
  for (const auto& c : controls) {
    QWidget* w = Find(c.name);
    const QString what = QString::fromLatin1(c.name);
    QVERIFY2(w->parentWidget()->objectName() == QLatin1String(c.parent), qPrintable(what));
    auto* label = qobject_cast<QLabel*>(w);
    if (label && label->frameShape() == QFrame::NoFrame) {
      QVERIFY2(w->pos() == c.geometry.topLeft() && w->height() == c.geometry.height() &&
                   w->width() >= c.geometry.width(),
               qPrintable(what));
    } else {
      QVERIFY2(w->geometry() == c.geometry, qPrintable(what));
    }
    if (!c.text) continue;
    QString text;
    if (label) text = label->text();
    // A button's caption as the user sees it: the mnemonic's & is not shown.
    if (auto* button = qobject_cast<QPushButton*>(w)) text = button->text().replace(QRegularExpression("&(.)"), "\\1");
    if (auto* box = qobject_cast<QGroupBox*>(w)) text = box->title();
    QVERIFY2(text == QLatin1String(c.text), qPrintable(what + ": " + text));
  }

  // The items of the option groups, in order.
  const struct {
    const char* group;
    QStringList items;
  } groups[] = {
      {"RadioGroup3", {"Bounds Fixed", "Estimate Bounds"}},
      {"RadioGroup1",
       {"Triangular - Estimate m, Parameter n=2", "TSP - Estimate m, n", "GTSP - Estimate m, n1, n3",
        "UTSP - Estimate m, n1, n3, alpha"}},
      {"RadioGroup2", {"Triangular - Estimate a, m, b, parameter n=2", "TPS - Estimate a, m, b, n"}},
  };
  for (const auto& g : groups) {
    for (int i = 0; i < g.items.size(); ++i) {
      QCOMPARE(Find<QRadioButton>(QStringLiteral("%1Item%2").arg(g.group).arg(i))->text(), g.items[i]);
    }
  }
  // The two support options side by side.
  QVERIFY(Find("RadioGroup3Item1")->x() > Find("RadioGroup3Item0")->x() + Find("RadioGroup3Item0")->width() - 1);
  QCOMPARE(Find("RadioGroup3Item1")->y(), Find("RadioGroup3Item0")->y());

  // The colours of the warning and the wait label.
  const struct {
    const char* name;
    QColor colour;
  } colours[] = {
      {"Label24", QColor(0x80, 0, 0)}, {"Label8", Qt::red},    {"Label22", Qt::red},     {"Label23", Qt::red},
      {"Label16", Qt::black},          {"Label17", Qt::black}, {"Label11", Qt::black},   {"Label18", Qt::blue},
  };
  for (const auto& c : colours) {
    QWidget* w = Find(c.name);
    w->ensurePolished();
    QVERIFY2(w->palette().color(w->foregroundRole()) == c.colour, c.name);
  }
}

void MainWindowTest::fullStopRule() {
  // A full stop is added when the last character's code is above that of the
  // full stop (46) itself.
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"Invalid numeric input", "Invalid numeric input."},
      {"I/O error 21", "I/O error 21."},
      {"Values are not in ascending order (line 2)", "Values are not in ascending order (line 2)"},
      {"Already ends.", "Already ends."},
      {"Ends in a slash/", "Ends in a slash/."},
      {"Ends in a dash-", "Ends in a dash-"},
      {"Ends in a blank ", "Ends in a blank "},
      {"", ""},
  };
  for (const auto& c : cases) QCOMPARE(QString::fromStdString(ErrorBoxText(c.text)), QString(c.shown));
}

void MainWindowTest::tabOrder() {
  // Real Tab presses from the Estimate button, which has the focus at start.
  // With "Bounds Fixed" the disabled estimate-bounds group is skipped, and an
  // option group is entered at its selected item.
  Window()->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(Window()));
  const auto tabs = [this](int count) {
    QStringList seen{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < count; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      seen << QApplication::focusWidget()->objectName();
    }
    return seen;
  };
  QCOMPARE(tabs(9), (QStringList{"Button2", "Button7", "Edit1", "Edit2", "Edit3", "Edit4", "RadioGroup1Item0",
                                 "RadioGroup3Item0", "Button2"}));

  Click("RadioGroup3Item1");
  Click("RadioGroup2Item1");
  Find("Button2")->setFocus();
  QCOMPARE(tabs(8), (QStringList{"Button2", "RadioGroup2Item1", "Button7", "Edit1", "Edit2", "Edit3", "Edit4",
                                 "RadioGroup3Item1"}));
}

void MainWindowTest::supportSwitchingKeepsSelections() {
  Click("RadioGroup1Item2");
  Click("RadioGroup3Item1");
  QVERIFY(!Find("RadioGroup1")->isEnabled());
  QVERIFY(Find("RadioGroup2")->isEnabled());
  Click("RadioGroup2Item1");
  Click("RadioGroup3Item0");
  QVERIFY(Find("RadioGroup1")->isEnabled());
  QVERIFY(!Find("RadioGroup2")->isEnabled());
  QVERIFY(Find<QRadioButton>("RadioGroup1Item2")->isChecked());
  QVERIFY(Find<QRadioButton>("RadioGroup2Item1")->isChecked());
  for (const auto& p : kAllPanels) QCOMPARE(Text(p), QString("Panel1"));
}

void MainWindowTest::readFile() {
  // The dialog is the control OpenDialog1 with its filter. Cancel changes
  // nothing.
  const QObject* openDialog = Window()->findChild<QObject*>("OpenDialog1");
  QVERIFY(openDialog);
  QCOMPARE(openDialog->property("filter").toString(), QString("Text Files (*.txt)"));
  Click("Button7");
  // The dialog offers OpenDialog1's filter first, then the kinds read on request.
  QCOMPARE(dialogs_.filters,
           QStringList{"Text Files (*.txt);;Delimited text (*.csv *.tsv);;All files (*)"});
  QCOMPARE(Text("Panel6"), QString("Panel1"));

  Load("0.25\n1.5\n12\n");
  QCOMPARE(Text("Panel5"), QString("0.25000000"));
  QCOMPARE(Text("Panel6"), QString("  3"));
  QCOMPARE(Text("Panel7"), QString("12.00000000"));

  // A bad value goes to the general error handler with a full stop; the
  // window keeps the earlier sample and stays usable.
  // The reader names the line and the token; a closing bracket takes no full stop.
  Load("1\n2,5\n3\n");
  QCOMPARE(dialogs_.errors, QStringList{"Invalid numeric input (line 2: \"2,5\")"});
  QCOMPARE(Text("Panel6"), QString("  3"));
  dialogs_.fileAnswers << dir_.filePath("missing.txt");
  Click("Button7");
  QCOMPARE(dialogs_.errors.last(), QString("File not found."));
  // No full stop after a closing bracket: its code is below the full stop's.
  Load("3\n1\n");
  QCOMPARE(dialogs_.errors.last(), QString("Values are not in ascending order (line 2)"));
  // A folder, and a file that is not text (UTF-16 without a byte-order mark):
  // what went wrong in words, with the folder's name.
  dialogs_.fileAnswers << dir_.path();
  Click("Button7");
  QCOMPARE(dialogs_.errors.last(), "Is a directory: " + dir_.path() + ".");
  Load(QByteArray("1\0\n\0" "2\0\n\0", 8));
  QCOMPARE(dialogs_.errors.last(), QString("The data file is not text (line 1)"));
  QCOMPARE(forms_->BetaCalcForm->DataCount, 3);
  QCOMPARE(Text("Panel7"), QString("12.00000000"));
  // A lone CR ends a line.
  Load("0.5\r0.75\r2\r");
  QCOMPARE(Text("Panel6"), QString("  3"));
  QCOMPARE(Text("Panel7"), QString("2.00000000"));
}

void MainWindowTest::refusals_data() {
  QTest::addColumn<QByteArray>("file");  // empty: no file read
  QTest::addColumn<int>("support");
  QTest::addColumn<int>("item");
  QTest::addColumn<QStringList>("edits");  // a, m, b, n
  QTest::addColumn<QStringList>("messages");

  const QByteArray sample = "0.2\n0.5\n0.9\n";
  const QString checkA = "Parameter A should be strictly less than X(1)";
  const QString checkB = "Parameter B should be strictly larger than X(s)";
  const QString checkM = "Parameter M should be in [A,B]";
  // Without a sample only the empty sample is named, after the texts.
  QTest::newRow("no file, start values") << QByteArray() << 0 << 0 << QStringList{"    0.00", "    0.50", "    1.00", "    2.00"} << QStringList{"The sample is empty: read an ordered data file first"};
  QTest::newRow("no file, bad a") << QByteArray() << 0 << 0 << QStringList{"x", "0.5", "1", "2"} << QStringList{"Parameter a is not a number"};
  QTest::newRow("no file, checks pass") << QByteArray() << 0 << 1 << QStringList{"-1", "0", "1", "2"} << QStringList{"The sample is empty: read an ordered data file first"};
  QTest::newRow("a equal to X(1)") << sample << 0 << 0 << QStringList{"0.2", "0.5", "1", "2"} << QStringList{checkA};
  QTest::newRow("b equal to X(s)") << sample << 0 << 0 << QStringList{"0", "0.5", "0.9", "2"} << QStringList{checkB};
  QTest::newRow("m below a") << sample << 0 << 1 << QStringList{"0.1", "0.05", "1", "2"} << QStringList{checkM};
  QTest::newRow("m above b") << sample << 1 << 0 << QStringList{"0", "1.5", "1", "2"} << QStringList{checkM};
  QTest::newRow("all three") << sample << 0 << 0 << QStringList{"0.3", "5", "0.8", "2"} << QStringList{checkA, checkB, checkM};
  QTest::newRow("1.5x is not a number") << sample << 0 << 0 << QStringList{"0", "1.5x", "1", "2"} << QStringList{"Parameter m is not a number"};
  QTest::newRow("empty a, bad b") << sample << 0 << 1 << QStringList{"", "0.5", "b", "2"} << QStringList{"Parameter a is not a number", "Parameter b is not a number"};
  QTest::newRow("bad n for TSP") << sample << 0 << 1 << QStringList{"0", "0.5", "1", "two"} << QStringList{"Parameter n is not a number"};
  QTest::newRow("bad n, estimate bounds TSP") << sample << 1 << 1 << QStringList{"0", "0.5", "1", "2 "} << QStringList{"Parameter n is not a number"};
  QTest::newRow("out of range") << sample << 0 << 0 << QStringList{"-1e5000", "0.5", "1", "2"} << QStringList{"Parameter a is not a number"};
}

void MainWindowTest::refusals() {
  QFETCH(QByteArray, file);
  QFETCH(int, support);
  QFETCH(int, item);
  QFETCH(QStringList, edits);
  QFETCH(QStringList, messages);

  if (!file.isEmpty()) Load(file);
  MarkFields();
  Choose(support, item);
  Parameters(edits[0], edits[1], edits[2], edits[3]);
  ShowCounter waits;
  Find("Label18")->installEventFilter(&waits);
  Click("Button2");

  QCOMPARE(dialogs_.infos, messages);
  QVERIFY(dialogs_.errors.isEmpty());
  QCOMPARE(waits.shows, 0);
  for (const auto& p : kResultPanels) QCOMPARE(Text(p), QString("Panel1"));
  // The edits still show what was typed.
  QCOMPARE(Find<QLineEdit>("Edit2")->text(), edits[1]);
  QCOMPARE(Find<QLineEdit>("Edit4")->text(), edits[3]);
}

void MainWindowTest::estimates_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<int>("support");
  QTest::addColumn<int>("item");
  QTest::addColumn<QStringList>("edits");
  QTest::addColumn<QStringList>("fields");

  const QByteArray unit = "0.2\n0.5\n0.9\n";
  QTest::newRow("triangular, unit scale") << unit << 0 << 0 << QStringList{"0", "0.5", "1", "2"}
      << QStringList{"", "0.90000000", "", "2.00000000", "2.00000000", "", "-0.01242252", "0.98765432"};
  QTest::newRow("TSP, unit scale") << unit << 0 << 1 << QStringList{"0", "0.5", "1", "2"}
      << QStringList{"", "0.90000000", "", "1.43412761", "1.43412761", "", "0.17353424", "1.18950141"};
  // On [10, 20] the same standardised sample: m maps to 19 and the
  // log-likelihood loses 3 ln 10.
  QTest::newRow("triangular, scale 10") << QByteArray("12\n15\n19\n") << 0 << 0 << QStringList{"10", "15", "20", "2"}
      << QStringList{"", "19.00000000", "", "2.00000000", "2.00000000", "", "-6.92017780", "0.00098765"};
  // m may equal a or b.
  QTest::newRow("m equal to b") << unit << 0 << 0 << QStringList{"0", "1", "1", "2"}
      << QStringList{"", "0.90000000", "", "2.00000000", "2.00000000", "", "-0.01242252", "0.98765432"};
  QTest::newRow("m equal to a") << unit << 0 << 1 << QStringList{"0", "0", "1", "2"}
      << QStringList{"", "0.90000000", "", "1.43412761", "1.43412761", "", "0.17353424", "1.18950141"};
}

void MainWindowTest::estimates() {
  QFETCH(QByteArray, file);
  QFETCH(int, support);
  QFETCH(int, item);
  QFETCH(QStringList, edits);
  QFETCH(QStringList, fields);

  Load(file);
  Choose(support, item);
  Parameters(edits[0], edits[1], edits[2], edits[3]);
  ShowCounter waits;
  Find("Label18")->installEventFilter(&waits);
  Click("Button2");

  QCOMPARE(dialogs_.infos, QStringList());
  QCOMPARE(dialogs_.errors, QStringList());
  QCOMPARE(Fields(), fields);
  QCOMPARE(waits.shows, 1);
  QVERIFY(!Find("Label18")->isVisible());
  // The edits are not rewritten; ParamM holds the estimate on the data scale.
  QCOMPARE(Find<QLineEdit>("Edit2")->text(), edits[1]);
  QCOMPARE(QString::fromStdString(FormatFixed(forms_->GlobForm->ParamM, 10, 8)), fields[1]);
}

void MainWindowTest::triangularIgnoresEdit4() {
  Load("0.2\n0.5\n0.9\n");
  Parameters("0", "0.5", "1", "not a number");
  Click("Button2");
  QCOMPARE(dialogs_.infos, QStringList());
  QCOMPARE(Text("Panel4"), QString("2.00000000"));
  QCOMPARE(forms_->GlobForm->ParamN, 2.0L);

  // With "Estimate Bounds" the fixed-bounds choice (TSP here) plays no part:
  // the estimate-bounds triangular model is run, and n is still not read.
  Click("RadioGroup1Item1");
  Choose(1, 0);
  Click("Button2");
  QCOMPARE(dialogs_.infos, QStringList());
  QVERIFY(!Text("Panel1").isEmpty());
  QCOMPARE(Text("Panel4"), QString("2.00000000"));
}

void MainWindowTest::triangularThenTSPOnOneFile() {
  Load("0.2\n0.5\n0.9\n");
  Parameters("0", "0.5", "1", "3");
  Click("Button2");
  QCOMPARE(Fields(), (QStringList{"", "0.90000000", "", "2.00000000", "2.00000000", "", "-0.01242252", "0.98765432"}));
  QCOMPARE(forms_->GlobForm->ParamN, 2.0L);
  Choose(0, 1);
  Click("Button2");
  QCOMPARE(Fields(), (QStringList{"", "0.90000000", "", "1.43412761", "1.43412761", "", "0.17353424", "1.18950141"}));
  QCOMPARE(forms_->GlobForm->ParamN, 3.0L);
  QCOMPARE(dialogs_.infos, QStringList());
}

void MainWindowTest::eachRunWritesAllEightFields() {
  Load("0.12\n0.25\n0.31\n0.38\n0.42\n0.47\n0.51\n0.55\n0.61\n0.68\n0.77\n0.89\n");
  Parameters("0", "0.5", "1");
  Choose(0, 1);
  Click("Button2");
  QCOMPARE(Text("Panel4"), Text("Panel10"));
  QCOMPARE(Text("Panel8"), QString(""));

  // GTSP replaces the n shown in both fields by n1 and n3 and shows alpha 1.
  Choose(0, 2);
  Click("Button2");
  QVERIFY(Text("Panel4") != Text("Panel10"));
  QCOMPARE(Text("Panel8"), QString("1.00000000"));
  Choose(0, 3);
  Click("Button2");
  QVERIFY(!Text("Panel8").isEmpty());

  // A triangular run empties the alpha field again.
  Choose(0, 0);
  Click("Button2");
  QCOMPARE(Text("Panel4"), QString("2.00000000"));
  QCOMPARE(Text("Panel10"), QString("2.00000000"));
  QCOMPARE(Text("Panel8"), QString(""));

  // Estimated bounds fill the a and b fields; back to fixed bounds empties them.
  Choose(1, 1);
  Click("Button2");
  QVERIFY(!Text("Panel1").isEmpty());
  QVERIFY(!Text("Panel3").isEmpty());
  Choose(0, 0);
  Click("Button2");
  QCOMPARE(Text("Panel1"), QString(""));
  QCOMPARE(Text("Panel3"), QString(""));
  QCOMPARE(dialogs_.infos, QStringList());
  QCOMPARE(dialogs_.errors, QStringList());
}

void MainWindowTest::faultKeepsEarlierFields() {
  Load("5\n5\n5\n");
  Parameters("0", "5", "10");
  Click("Button2");
  const QStringList triangular = {"", "5.00000000", "", "2.00000000", "2.00000000", "", "-4.82831374", "0.00800000"};
  QCOMPARE(Fields(), triangular);

  // TSP on equal values divides by zero inside the estimator: the general
  // error handler shows it, no field changes, the wait label is hidden.
  Choose(0, 1);
  Click("Button2");
  QCOMPARE(dialogs_.errors, QStringList{"Floating point division by zero."});
  QCOMPARE(dialogs_.waitShownAtBox, QList<bool>{false});
  QCOMPARE(Fields(), triangular);
  QVERIFY(!Find("Label18")->isVisible());

  // The window goes on working.
  Choose(0, 0);
  Type("Edit2", "4");
  Click("Button2");
  QCOMPARE(dialogs_.errors.size(), 1);
  QCOMPARE(Fields(), triangular);
}

void MainWindowTest::likelihoodOverflowAfterLogLikelihood() {
  // z = (0.2, 0.5, 0.9) on a width of 1e-2000: the log-likelihood gains
  // 3 * 2000 ln 10, beyond the range of e^x.
  Load("2e-2001\n5e-2001\n9e-2001\n");
  MarkFields();
  Parameters("0", "5e-2001", "1e-2000");
  Click("Button2");
  QCOMPARE(dialogs_.errors, QStringList{"Floating point overflow."});
  QCOMPARE(Fields(), (QStringList{"", "0.00000000", "", "2.00000000", "2.00000000", "", "13815.49813544", "Panel1"}));
  QVERIFY(!Find("Label18")->isVisible());
}

void MainWindowTest::refusalOfTheEstimatorWritesNoField() {
  // Bounds cannot be estimated from equal values: an information box, no field.
  Load("5\n5\n5\n");
  MarkFields();
  Parameters("0", "5", "10");
  Choose(1, 0);
  Click("Button2");
  QCOMPARE(dialogs_.infos, QStringList{"Estimating the bounds needs at least two distinct values"});
  QCOMPARE(dialogs_.waitShownAtBox, QList<bool>{false});
  QVERIFY(dialogs_.errors.isEmpty());
  for (const auto& p : kResultPanels) QCOMPARE(Text(p), QString("Panel1"));
  QVERIFY(!Find("Label18")->isVisible());
}

void MainWindowTest::closingTheWindowEndsTheProgram() {
  // The message loop returns once the main window is closed, although the
  // other objects of the set still exist.
  QVERIFY(CloseWindowEndsTheLoop());
  QVERIFY(forms_->GlobForm != nullptr);
}

void MainWindowTest::resultsBelongToTheirSample() {
  const QByteArray unit = "0.2\n0.5\n0.9\n";
  const QString first = WriteFile(unit);
  dialogs_.fileAnswers << first;
  Click("Button7");
  const QString title = "Ostrevy - " + QFileInfo(first).fileName();
  QCOMPARE(Window()->windowTitle(), title);
  Choose(0, 1);
  Click("Button2");
  const QStringList fit = {"", "0.90000000", "", "1.43412761", "1.43412761", "", "0.17353424", "1.18950141"};
  QCOMPARE(Fields(), fit);

  // A read that fails (a bad value, a missing file) or is cancelled changes
  // neither the fields nor the title.
  Load("1\n2,5\n3\n");
  dialogs_.fileAnswers << dir_.filePath("missing.txt");
  Click("Button7");
  Click("Button7");
  QCOMPARE(dialogs_.errors.size(), 2);
  QCOMPARE(Fields(), fit);
  QCOMPARE(Window()->windowTitle(), title);

  // Another sample, dropped or chosen in the dialog: the fit shown was of the
  // sample before, so every field is emptied.
  const QString second = WriteFile("12\n15\n19\n");
  dialogs_.fileAnswers << second;
  Click("Button7");
  QCOMPARE(Fields(), QStringList(kResultFieldCount, QString()));
  QCOMPARE(Window()->windowTitle(), "Ostrevy - " + QFileInfo(second).fileName());
}

void MainWindowTest::copyResults() {
  const QString file = WriteFile("0.2\n0.5\n0.9\n");
  dialogs_.fileAnswers << file;
  Click("Button7");
  Parameters("0", "0.5", "1");
  Click("Button2");
  QClipboard* clipboard = QGuiApplication::clipboard();
  // The labels and texts ostrevy-fit prints, after the file and the model.
  const QString results = "File\t" + QFileInfo(file).fileName() +
                          "\n"
                          "Model\tTriangular, a and b fixed\n"
                          "Parameter A\t\n"
                          "Parameter M\t0.90000000\n"
                          "Parameter B\t\n"
                          "Parameter n or n1\t2.00000000\n"
                          "Parameter n or n3\t2.00000000\n"
                          "Parameter alpha\t\n"
                          "Log-Likelihood\t-0.01242252\n"
                          "Likelihood\t0.98765432\n";

  const auto copyFrom = [&](const QString& name) {
    clipboard->setText("before");
    Window()->activateWindow();
    if (!QTest::qWaitForWindowActive(Window())) return QString("window not active");
    Find(name)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    return clipboard->text();
  };
  QCOMPARE(copyFrom("Button2"), results);
  // An edit copies its own selection; without one Ctrl+C is the window's.
  Find<QLineEdit>("Edit3")->selectAll();
  QCOMPARE(copyFrom("Edit3"), QString("1"));
  Find<QLineEdit>("Edit3")->deselect();
  QCOMPARE(copyFrom("Edit3"), results);
  // A result field's selection (the mouse's, here set directly).
  Find<QLabel>("Panel15")->setSelection(0, 5);
  QCOMPARE(copyFrom("Panel15"), QString("-0.01"));

  // The context menu of a result field.
  clipboard->setText("before");
  QTimer::singleShot(0, this, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    menu->findChild<QAction*>("CopyResultsAction")->trigger();
    menu->close();
  });
  QWidget* field = Find("Panel4");
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, field->rect().center(), field->mapToGlobal(field->rect().center()));
  QApplication::sendEvent(field, &menuEvent);
  QCOMPARE(clipboard->text(), results);

  // Of a new sample there is no estimate yet.
  const QString next = WriteFile("1\n2\n");
  dialogs_.fileAnswers << next;
  Click("Button7");
  QCOMPARE(copyFrom("Button2"), "File\t" + QFileInfo(next).fileName() +
                                    "\nModel\t\nParameter A\t\nParameter M\t\nParameter B\t\n"
                                    "Parameter n or n1\t\nParameter n or n3\t\nParameter alpha\t\n"
                                    "Log-Likelihood\t\nLikelihood\t\n");
}

void MainWindowTest::keys_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<bool>("estimates");  // else it reads a file

  QTest::newRow("Enter in an edit") << "Edit1" << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
  QTest::newRow("keypad Enter in an edit") << "Edit4" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
  QTest::newRow("Enter on Estimate") << "Button2" << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
  QTest::newRow("Enter on an option") << "RadioGroup1Item0" << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
  QTest::newRow("Alt+E in an edit") << "Edit2" << int(Qt::Key_E) << int(Qt::AltModifier) << true;
  QTest::newRow("Ctrl+O in an edit") << "Edit3" << int(Qt::Key_O) << int(Qt::ControlModifier) << false;
  QTest::newRow("Ctrl+O on Estimate") << "Button2" << int(Qt::Key_O) << int(Qt::ControlModifier) << false;
  QTest::newRow("Alt+R in an edit") << "Edit1" << int(Qt::Key_R) << int(Qt::AltModifier) << false;
  QTest::newRow("Enter on Read") << "Button7" << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
}

void MainWindowTest::keys() {
  QFETCH(QString, focus);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(bool, estimates);

  Load("0.2\n0.5\n0.9\n");
  Parameters("0", "0.5", "1");
  Window()->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(Window()));
  Find(focus)->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

  // The file dialog was asked for once by the Load above. A mnemonic
  // presses its button with a short animation, hence the waits.
  QTRY_COMPARE(dialogs_.filters.size(), estimates ? 1 : 2);
  QTRY_COMPARE(Text("Panel2"), estimates ? QString("0.90000000") : QString());
  QCOMPARE(dialogs_.infos, QStringList());
  QCOMPARE(Find<QLineEdit>("Edit2")->text(), QString("0.5"));
}

void MainWindowTest::longLikelihoodInTheTooltip() {
  // On a width of 1e-10 the likelihood is 0.98765432e30: its text is wider
  // than the field, which shows its start; the tooltip holds all of it.
  Load("2e-11\n5e-11\n9e-11\n");
  Parameters("0", "5e-11", "1e-10");
  Click("Button2");
  auto* likelihood = Find<QLabel>("Panel16");
  QVERIFY2(likelihood->text().startsWith("98765432"), qPrintable(likelihood->text()));
  QVERIFY(likelihood->fontMetrics().horizontalAdvance(likelihood->text()) > likelihood->contentsRect().width());
  QCOMPARE(likelihood->toolTip(), likelihood->text());
  QCOMPARE(likelihood->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
  QCOMPARE(Find("Panel15")->toolTip(), QString());

  // A likelihood that fits is centred again, without a tooltip.
  Load("0.2\n0.5\n0.9\n");
  Parameters("0", "0.5", "1");
  Click("Button2");
  QCOMPARE(likelihood->text(), QString("0.98765432"));
  QCOMPARE(likelihood->toolTip(), QString());
  QCOMPARE(likelihood->alignment(), Qt::AlignCenter);
}

void MainWindowTest::focusGoesToTheEditAtFault_data() {
  QTest::addColumn<QStringList>("edits");  // a, m, b, n
  QTest::addColumn<QString>("fault");
  QTest::newRow("a not a number") << QStringList{"1,5", "0.5", "1", "2"} << "Edit1";
  QTest::newRow("m outside [a, b]") << QStringList{"0", "2", "1", "2"} << "Edit2";
  QTest::newRow("b inside the sample") << QStringList{"0", "0.5", "0.8", "2"} << "Edit3";
  QTest::newRow("n not a number") << QStringList{"0", "0.5", "1", "two"} << "Edit4";
  QTest::newRow("a and b inside the sample: the first") << QStringList{"0.3", "0.5", "0.8", "2"} << "Edit1";
}

// After the information box of a refused estimate, the edit at fault has
// the focus with its text selected.
void MainWindowTest::focusGoesToTheEditAtFault() {
  QFETCH(QStringList, edits);
  QFETCH(QString, fault);
  Load("0.2\n0.5\n0.9\n");
  Parameters(edits[0], edits[1], edits[2], edits[3]);
  Choose(0, 1);
  Window()->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(Window()));
  Find("Button2")->setFocus();
  Click("Button2");
  QVERIFY(!dialogs_.infos.isEmpty());
  QCOMPARE(QApplication::focusWidget(), Find(fault));
  QCOMPARE(Find<QLineEdit>(fault)->selectedText(), Find<QLineEdit>(fault)->text());
}

// A double-click in a result field selects its whole number, the sign and
// the exponent included.
void MainWindowTest::doubleClickSelectsTheWholeNumber() {
  Load("-0.9\n-0.5\n-0.2\n");
  Parameters("-1", "-0.5", "0");
  Click("Button2");
  int negative = 0;
  for (const QString& name : kResultPanels) {
    auto* field = Find<QLabel>(name);
    if (field->text().isEmpty()) continue;
    negative += field->text().startsWith('-');
    QTest::mouseClick(field, Qt::LeftButton, {}, field->contentsRect().center());
    QTest::mouseDClick(field, Qt::LeftButton, {}, field->contentsRect().center());
    QCOMPARE(field->selectedText(), field->text().trimmed());
  }
  QVERIFY(negative >= 2);
}

void MainWindowTest::numberAround_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("from");  // the word a double-click selected
  QTest::addColumn<int>("to");
  QTest::addColumn<QString>("number");  // empty: none
  const QString line = "a = -1.25,  m = 3.5e-07,  n1 = 2 (fixed)";
  QTest::newRow("after a sign") << line << 5 << 9 << "-1.25";
  QTest::newRow("the sign itself") << line << 4 << 5 << "-1.25";
  QTest::newRow("an exponent's digits") << line << 21 << 23 << "3.5e-07";
  QTest::newRow("a mantissa") << line << 16 << 20 << "3.5e-07";
  QTest::newRow("a name with a digit") << line << 26 << 28 << "";
  QTest::newRow("a power") << line << 31 << 32 << "2";
  QTest::newRow("a word") << line << 35 << 40 << "";
  QTest::newRow("a field") << "-0.98765432E+0030" << 1 << 11 << "-0.98765432E+0030";
  QTest::newRow("infinite") << "A2 = -inf" << 6 << 9 << "-inf";
}

void MainWindowTest::numberAround() {
  QFETCH(QString, text);
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(QString, number);
  const auto found = NumberAround(text, from, to);
  QCOMPARE(found ? text.mid(found->first, found->second) : QString(), number);
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  RegisterFontSubstitutes();
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
