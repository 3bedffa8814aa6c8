// Start-up with a data file named on the command line (`ostrevy FILE`): the
// file is read as "Read Ordered Data File" reads it, and a file that cannot be
// read shows its message over a window that opens all the same.

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QtTest>

#include "WindowFixture.h"
#include "app/StartUp.h"
#include "app/UncertaintyPage.h"

using namespace ostrevy;

class StartUpTest : public WindowFixture {
  Q_OBJECT

 private slots:
  void cleanup() { TearDownWindow(); }
  void dataFileAtStart_data();
  void dataFileAtStart();
  void numbersIgnoreTheLocale();
};

void StartUpTest::dataFileAtStart_data() {
  QTest::addColumn<QByteArray>("bytes");  // null: the named file does not exist
  QTest::addColumn<QStringList>("summary");
  QTest::addColumn<QStringList>("errors");
  const QStringList untouched{"Panel1", "Panel1", "Panel1"};
  QTest::newRow("ordered") << QByteArray("0.25\n1.5\n12\n") << QStringList{"0.25000000", "  3", "12.00000000"}
                           << QStringList{};
  QTest::newRow("no file") << QByteArray() << untouched << QStringList{"File not found."};
  QTest::newRow("out of order") << QByteArray("3\n1\n") << untouched
                                << QStringList{"Values are not in ascending order (line 2)"};
}

void StartUpTest::dataFileAtStart() {
  QFETCH(QByteArray, bytes);
  QFETCH(QStringList, summary);
  QFETCH(QStringList, errors);
  const QString name = bytes.isNull() ? dir_.filePath("missing.txt") : WriteFile(bytes);

  dialogs_ = RecordingDialogs();
  forms_ = std::make_unique<WindowSet>(dialogs_);
  ShowMainWindow(*forms_, name);
  QVERIFY(QTest::qWaitForWindowExposed(Window()));

  QCOMPARE(dialogs_.errors, errors);
  QCOMPARE((QStringList{Text("Panel5"), Text("Panel6"), Text("Panel7")}), summary);
  QCOMPARE(forms_->BetaCalcForm->DataCount, errors.isEmpty() ? 3 : 0);
  // The title names the file read, without its folder.
  QCOMPARE(Window()->windowTitle(), errors.isEmpty() ? "Ostrevy - " + QFileInfo(name).fileName() : QString("Ostrevy"));
  // The edits hold the start values: the window was activated as usual.
  QCOMPARE(Find<QLineEdit>("Edit4")->text(), QString("    2.00"));
}

// Under a German locale the fit view's boxes would show "95,0 %" while every
// edit reads "1.5"; the program's number format keeps "." everywhere.
void StartUpTest::numbersIgnoreTheLocale() {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  UseProgramNumberFormat();
  UncertaintyPage page;
  auto* level = page.findChild<QDoubleSpinBox*>(QStringLiteral("Level"));
  QVERIFY(level);
  QCOMPARE(level->text(), QStringLiteral("95.0 %"));
  auto* replicates = page.findChild<QSpinBox*>(QStringLiteral("Replicates"));
  QVERIFY(replicates);
  replicates->setValue(20000);
  QCOMPARE(replicates->text(), QStringLiteral("20000"));
  QLocale::setDefault(before);
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  RegisterFontSubstitutes();
  StartUpTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "StartUpTest.moc"
