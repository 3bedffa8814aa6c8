// The user's own data in the window: the starting solution from the data
// (Ctrl+D, the edits' menu, the offer in Estimate's refusal), values out of
// order sorted on request, a column of delimited text through the column
// dialog, the clipboard, and the origin shown in the title and copies.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QSignalSpy>
#include <QTableWidget>
#include <random>
#include <QtTest>

#include "WindowFixture.h"
#include "analysis/Quantile.h"
#include "app/ColumnDialog.h"
#include "app/ComparePage.h"
#include "app/FitWindow.h"

using namespace ostrevy;

class DataIntakeTest : public WindowFixture {
  Q_OBJECT

 private slots:
  void init() { SetUpWindow(); }
  void cleanup() { TearDownWindow(); }
  void refusalOffersTheDataStart();
  void startFromTheDataByKeyAndMenu();
  void sortAndReadOnRequest();
  void delimitedTextThroughTheColumnDialog();
  void columnDialogNamesABadCell();
  void pasteFromTheClipboard();
  void missingFileNamedInTheBox();
  void compareStartsFromTheDataWhenTheBoundsDoNotEnclose();

 private:
  QStringList Edits() {
    return {Find<QLineEdit>("Edit1")->text(), Find<QLineEdit>("Edit2")->text(), Find<QLineEdit>("Edit3")->text(),
            Find<QLineEdit>("Edit4")->text()};
  }
  const QByteArray kTwentyToSixty = "20\n25\n31\n33\n40\n47\n60\n";
};

void DataIntakeTest::refusalOffersTheDataStart() {
  Load(kTwentyToSixty);
  Choose(0, 1);  // TSP, a and b fixed
  // Declined: the box keeps its text and nothing changes.
  Click("Button2");
  QCOMPARE(dialogs_.infos, QStringList{"Parameter B should be strictly larger than X(s)"});
  QCOMPARE(dialogs_.offers, QStringList{"Use a = 4, b = 76 from the data"});
  QCOMPARE(Edits(), (QStringList{"    0.00", "    0.50", "    1.00", "    2.00"}));
  // Pressed: the edits take the data's start; Estimate again succeeds.
  dialogs_.offerAnswers << true;
  Click("Button2");
  QCOMPARE(Edits(), (QStringList{"4", "32.0", "76", "    2.00"}));
  QVERIFY(Fields().join("").trimmed().isEmpty());
  dialogs_.infos.clear();
  Click("Button2");
  QCOMPARE(dialogs_.infos, QStringList{});
  QVERIFY(!Text("Panel2").trimmed().isEmpty());
  QVERIFY(!Text("Panel15").trimmed().isEmpty());

  // Both bounds refused: one offer, on the first box.
  Parameters("30", "35", "40");
  dialogs_.offers.clear();
  dialogs_.infos.clear();
  Click("Button2");
  QCOMPARE(dialogs_.infos, (QStringList{"Parameter A should be strictly less than X(1)",
                                        "Parameter B should be strictly larger than X(s)"}));
  QCOMPARE(dialogs_.offers.size(), 2);  // declined on the first, offered again on the second
}

void DataIntakeTest::startFromTheDataByKeyAndMenu() {
  // No sample: says so.
  QTest::keyClick(Window(), Qt::Key_D, Qt::ControlModifier);
  QCOMPARE(dialogs_.infos, QStringList{"The sample is empty: read an ordered data file first"});
  Load(kTwentyToSixty);
  // From an edit too: Ctrl+D is the window's there.
  Find<QLineEdit>("Edit3")->setFocus();
  QTest::keyClick(Find<QLineEdit>("Edit3"), Qt::Key_D, Qt::ControlModifier);
  QCOMPARE(Edits(), (QStringList{"4", "32.0", "76", "2"}));
  Choose(0, 3);  // UTSP
  Click("Button2");
  QCOMPARE(dialogs_.infos.size(), 1);
  QVERIFY(!Text("Panel8").trimmed().isEmpty());
}

void DataIntakeTest::sortAndReadOnRequest() {
  Load("0.5\n0.2\n0.9\n");
  QCOMPARE(dialogs_.errors, QStringList{"Values are not in ascending order (line 2)"});
  QCOMPARE(dialogs_.offers, QStringList{"Sort and read"});
  QCOMPARE(forms_->BetaCalcForm->DataCount, 0);
  dialogs_.offerAnswers << true;
  Load("0.5\n0.2\n0.9\n0.1\n");
  QCOMPARE(forms_->BetaCalcForm->DataCount, 4);
  QCOMPARE(Text("Panel5"), QString("0.10000000"));
  QCOMPARE(Text("Panel7"), QString("0.90000000"));
  const QString title = Window()->windowTitle();
  QVERIFY2(title.startsWith("Ostrevy - sample") && title.endsWith(".txt, sorted"), qPrintable(title));
  // The origin goes into the copied results.
  QVERIFY(forms_->MainForm->ResultsText().startsWith("File\t" + title.mid(10) + "\n"));
}

void DataIntakeTest::delimitedTextThroughTheColumnDialog() {
  // The reader refuses the header line; the box offers the column dialog.
  dialogs_.offerAnswers << true;
  dialogs_.columnAnswers << 1;
  Load("Task,Hours,Cost\nA,40,3\nB,22,1\n\nC,31,2\n");
  QCOMPARE(dialogs_.errors, QStringList{"Invalid numeric input (line 1: \"Task,Hours,Cost\")"});
  QCOMPARE(dialogs_.offers, QStringList{"Choose a column..."});
  QCOMPARE(dialogs_.columnSources.size(), 1);
  QCOMPARE(forms_->BetaCalcForm->DataCount, 3);
  QCOMPARE(Text("Panel5"), QString("22.00000000"));
  QVERIFY(Window()->windowTitle().endsWith(".txt, column Hours, sorted"));

  // A semicolon file without a header; the fit view's title follows.
  dialogs_.offerAnswers << true;
  dialogs_.columnAnswers << 0;
  Load("1.5;x\n2.5;y\n");
  QCOMPARE(forms_->BetaCalcForm->DataCount, 2);
  QVERIFY(Window()->windowTitle().endsWith(".txt, column 1"));
  Parameters("0", "2", "3");
  Click("Button2");
  QVERIFY(forms_->MainForm->FitForm()->windowTitle().contains(".txt, column 1 - "));
  QVERIFY(forms_->MainForm->FitForm()->SuggestedImageName().contains("-1-triangular"));

  // A column with a bad cell cannot be chosen: nothing is loaded.
  dialogs_.offerAnswers << true;
  dialogs_.columnAnswers << 1;
  Load("a,b\n1,2\n3,x\n");
  QCOMPARE(forms_->BetaCalcForm->DataCount, 2);
}

void DataIntakeTest::columnDialogNamesABadCell() {
  ColumnDialog dialog("data.csv", "Task;Hours\nA;12\nB;12,5\nC;3\n");
  QCOMPARE(dialog.findChild<QComboBox*>("DelimiterBox")->currentText(), QString("Semicolon"));
  QCOMPARE(dialog.findChild<QComboBox*>("ColumnBox")->count(), 2);
  dialog.SelectColumn(1);
  QVERIFY(!dialog.Acceptable());
  QCOMPARE(dialog.Verdict(), QString("Invalid numeric input (line 3, column 2: \"12,5\")."));
  // Read as comma-separated, the second column holds 5 and nothing else.
  dialog.SelectDelimiter(',');
  dialog.SelectColumn(1);
  QVERIFY(dialog.Acceptable());
  QCOMPARE(dialog.Verdict(), QString("1 values; 2 empty cells passed over."));
}

void DataIntakeTest::pasteFromTheClipboard() {
  QGuiApplication::clipboard()->setText("3\n1\n2\n");
  QTest::keyClick(Window(), Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(dialogs_.infos, QStringList{"Values are not in ascending order (line 2)"});
  QCOMPARE(forms_->BetaCalcForm->DataCount, 0);
  dialogs_.offerAnswers << true;
  QTest::keyClick(Window(), Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(forms_->BetaCalcForm->DataCount, 3);
  QCOMPARE(Window()->windowTitle(), QString("Ostrevy - clipboard, sorted"));

  // A copied spreadsheet block: the column dialog, on the clipboard.
  QGuiApplication::clipboard()->setText("Hours\tCost\n5\t1\n6\t2\n7\t4\n");
  dialogs_.columnAnswers << 1;
  QTest::keyClick(Window(), Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(dialogs_.columnSources, QStringList{"the clipboard"});
  QCOMPARE(forms_->BetaCalcForm->DataCount, 3);
  QCOMPARE(Text("Panel7"), QString("4.00000000"));
  QCOMPARE(Window()->windowTitle(), QString("Ostrevy - clipboard, column Cost"));

  // Text that is not a number is named; the sample stays.
  QGuiApplication::clipboard()->setText("1\nabc\n");
  QTest::keyClick(Window(), Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(dialogs_.errors, QStringList{"Invalid numeric input (line 2, column 1: \"abc\")"});
  QCOMPARE(forms_->BetaCalcForm->DataCount, 3);

  // In an edit, Ctrl+V pastes into the edit.
  QGuiApplication::clipboard()->setText("12");
  auto* edit = Find<QLineEdit>("Edit1");
  edit->clear();
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(edit->text(), QString("12"));
  QCOMPARE(forms_->BetaCalcForm->DataCount, 3);
}

void DataIntakeTest::missingFileNamedInTheBox() {
  const QString missing = dir_.filePath("missing.txt");
  dialogs_.fileAnswers << missing;
  Click("Button7");
  QCOMPARE(dialogs_.errors, QStringList{"File not found."});
  QCOMPARE(dialogs_.details, QStringList{QDir::toNativeSeparators(missing)});
}

void DataIntakeTest::compareStartsFromTheDataWhenTheBoundsDoNotEnclose() {
  std::mt19937_64 rng(7);
  const std::vector<extended> sample =
      DrawSortedSample(FittedDistribution{FitModel::TSP, 20, 30, 60, 3, 3, 1}, 60, rng);
  const auto column = [](const QTableWidget* table, const QString& header) {
    for (int c = 0; c < table->columnCount(); ++c) {
      if (table->horizontalHeaderItem(c)->text() == header) return c;
    }
    return -1;
  };
  for (const bool typedEnclose : {false, true}) {
    ComparePage page;
    page.SetSample(sample, typedEnclose ? FitStart{"10", "30", "70", "2"} : FitStart{});
    QSignalSpy finished(&page, &ComparePage::Finished);
    page.Start();
    QVERIFY(finished.wait(60000));
    QVERIFY(page.Result());
    const auto* table = page.findChild<QTableWidget*>("CompareTable");
    QCOMPARE(table->rowCount(), 6);
    for (int r = 0; r < 6; ++r) {
      // Every row fitted; the UTSP rows' likelihood has no finite maximum.
      const QString status = table->item(r, column(table, "status"))->text();
      QVERIFY2(status == "ok" || status == "no_maximum", qPrintable(status));
      QCOMPARE(table->item(r, column(table, "message"))->text().startsWith("From the data's start"), !typedEnclose);
    }
    QCOMPARE(page.Result()->Start.B == "70", typedEnclose);
    bool said = false;
    for (const QLabel* label : page.findChildren<QLabel*>()) {
      said = said || label->text().contains("The typed bounds do not enclose the sample");
    }
    QCOMPARE(said, !typedEnclose);
  }
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  RegisterFontSubstitutes();
  DataIntakeTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "DataIntakeTest.moc"
