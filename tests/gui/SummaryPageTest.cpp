// The fit view's Summary page in the window, offscreen: its figures against
// analysis/Summary, the percentile list (refused entries, kept between runs),
// the tails at a typed x, the best fit's column, and the intervals formed
// from the Uncertainty page's replicates (kept when a later run is cancelled).

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QtTest>

#include "WindowFixture.h"
#include "analysis/Summary.h"
#include "analysis/SummaryIntervals.h"
#include "app/BestFitNotice.h"
#include "app/FitWindow.h"
#include "app/SummaryPage.h"
#include "app/UncertaintyPage.h"

using namespace ostrevy;

// Drives the fit view through the real main window and compares the Summary table's cell text with
// the analysis functions called directly on the same fit. Each test gets a fresh window from
// init() and must run an estimate first, since Page() and Table() are reached through the fit view
// it opens. What can outlive a window is the percentile list in QSettings, so it is removed before
// the first test and again by the test that stores one. Long work, the best fit search and the
// bootstrap, is waited for through signals or polling before the table is read.
class SummaryPageTest : public WindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // A list left by an earlier run would change the rows, and the tests expect the default
    // percentiles.
    QSettings().remove(QLatin1String(SummaryPage::kPercentileKey));
  }
  void init() { SetUpWindow(); }
  void cleanup() { TearDownWindow(); }

  void figuresOfTheFitShown();
  void percentileListIsCheckedAndKept();
  void tailsAtATypedX();
  void bestFitColumn();
  void intervalsFromTheUncertaintyRun();

 private:
  FitView* Form() { return static_cast<TMainForm*>(Window())->FitForm(); }
  SummaryPage* Page() { return Form()->Summary(); }
  QTableWidget* Table() { return Page()->findChild<QTableWidget*>("SummaryTable"); }
  // Top to bottom, column 0 holds the labels, column 1 the fit. The first five rows are fixed
  // quantities, so mid(5) starts at the percentiles.
  QStringList Column(int c) {
    QStringList cells;
    for (int r = 0; r < Table()->rowCount(); ++r) cells << Table()->item(r, c)->text();
    return cells;
  }
  QStringList Headers() {
    QStringList h;
    for (int c = 0; c < Table()->columnCount(); ++c) h << Table()->horizontalHeaderItem(c)->text();
    return h;
  }
  // Seven ordered values with 0, 0.5 and 1 as parameters, estimated by the button; Form() is only
  // usable after this.
  void EstimateTSP() {
    Load("0.1\n0.2\n0.25\n0.4\n0.5\n0.7\n0.9\n");
    Parameters("0", "0.5", "1");
    Choose(0, 1);
    Click("Button2");
    QVERIFY(dialogs_.errors.isEmpty());
    QVERIFY(Form());
  }
  // Hides the fixture's Text(name) in this class: here Text formats a number just as the summary
  // writes it, so cells compare as strings.
  static QString Text(extended v) { return QString::fromStdString(SummaryValueText(v)); }
  // Return commits the entry. With an empty text no keys are typed, and Return alone commits the
  // cleared edit.
  void TypeInto(const char* edit, const QString& text) {
    auto* e = Page()->findChild<QLineEdit*>(edit);
    e->clear();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
  }
};

void SummaryPageTest::figuresOfTheFitShown() {
  EstimateTSP();
  const FittedDistribution& fit = Form()->CurrentFit()->Outcome.Results.Fit;
  const auto rows = SummaryRows(Summarize(fit, DefaultSummaryProbabilities()));
  QCOMPARE(Headers(), (QStringList{"Quantity", "Fit"}));
  QCOMPARE(Table()->rowCount(), static_cast<int>(rows.size()));
  for (int r = 0; r < Table()->rowCount(); ++r) {
    QCOMPARE(Table()->item(r, 0)->text(), QString::fromStdString(rows[r].Label));
    QCOMPARE(Table()->item(r, 1)->text(), Text(*rows[r].Value));
  }
  QCOMPARE(Column(0).mid(5), (QStringList{"P1", "P5", "P10", "P20", "P50", "P80", "P90", "P95", "P99"}));
  // Ctrl+C in the table copies it as tab-separated lines.
  QApplication::clipboard()->clear();
  // Focus only takes effect in the active window, and the copy keys need the table focused.
  QApplication::setActiveWindow(Form());
  Table()->setFocus();
  QTest::keySequence(Table(), QKeySequence::Copy);
  QCOMPARE(QApplication::clipboard()->text(), Page()->TableText());
  QVERIFY(Page()->TableText().startsWith("Quantity\tFit\nMean\t"));
  // A new sample leaves no figures of the old fit.
  Load("1\n2\n3\n");
  QCOMPARE(Table()->rowCount(), 0);
}

void SummaryPageTest::percentileListIsCheckedAndKept() {
  EstimateTSP();
  auto* edit = Page()->findChild<QLineEdit*>("Percentiles");
  // One bad entry refuses the whole list: 0.5 is valid, yet the nine defaults stay, giving 5 + 9 =
  // 14 rows.
  TypeInto("Percentiles", "0.5, 1.5");
  QVERIFY(Page()->findChild<QLabel*>("SummaryStatus")->text().contains("\"1.5\" is not a probability"));
  QCOMPARE(Form()->focusWidget(), edit);
  QCOMPARE(Page()->Probabilities(), DefaultSummaryProbabilities());
  QCOMPARE(Table()->rowCount(), 14);

  // A semicolon separates too, and the text is rewritten with commas. The typed order is kept, so
  // P90 stands before P2.5 (0.025 x 100).
  TypeInto("Percentiles", "0.9;0.025");
  QCOMPARE(edit->text(), QString("0.9, 0.025"));
  QCOMPARE(Column(0).mid(5), (QStringList{"P90", "P2.5"}));
  QCOMPARE(QSettings().value(QLatin1String(SummaryPage::kPercentileKey)).toString(), QString("0.9, 0.025"));
  // The next run's fit view starts with the list.
  TearDownWindow();
  // The new window has nothing from the old one, so the list can only come from the settings.
  // cleanup() later tears down this second window.
  SetUpWindow();
  EstimateTSP();
  QCOMPARE(Page()->findChild<QLineEdit*>("Percentiles")->text(), QString("0.9, 0.025"));
  QCOMPARE(Column(0).mid(5), (QStringList{"P90", "P2.5"}));
  QSettings().remove(QLatin1String(SummaryPage::kPercentileKey));
}

void SummaryPageTest::tailsAtATypedX() {
  EstimateTSP();
  const FittedDistribution& fit = Form()->CurrentFit()->Outcome.Results.Fit;
  TypeInto("TailX", "0.75");
  // Counts the two tail rows, which come last: 14 + 2 = 16 here, and n - 2 = 14 once the edit is
  // emptied.
  const int n = Table()->rowCount();
  QCOMPARE(Table()->item(n - 2, 0)->text(), QString("P(X <= 0.75)"));
  QCOMPARE(Table()->item(n - 1, 0)->text(), QString("P(X > 0.75)"));
  QCOMPARE(Table()->item(n - 2, 1)->text(), Text(ProbabilityAtMost(fit, 0.75L)));
  QCOMPARE(Table()->item(n - 1, 1)->text(), Text(ProbabilityAbove(fit, 0.75L)));
  // A comma is not a decimal point here: refused, the focus on the edit.
  TypeInto("TailX", "0,5");
  QCOMPARE(Form()->focusWidget(), Page()->findChild<QLineEdit*>("TailX"));
  // The refused text leaves the last accepted x in use.
  QCOMPARE(static_cast<double>(*Page()->TailX()), 0.75);
  // Emptied: no tail rows.
  TypeInto("TailX", "");
  QCOMPARE(Table()->rowCount(), n - 2);
}

void SummaryPageTest::bestFitColumn() {
  // The bounds search stops at an interior maximum; the best fit has m = b = 0.8.
  Load("0.1\n0.25\n0.3\n0.4\n0.45\n0.6\n0.75\n0.8\n");
  Parameters("0", "0.5", "1");
  Choose(1, 0);
  Click("Button2");
  BestFitNotice* search = Form()->BestFitSearch();
  // A search that has already ended sends no further signal, and waiting for one would time out.
  if (search->Running()) {
    QSignalSpy finished(search, &BestFitNotice::Finished);
    QVERIFY(finished.wait(10000));
  }
  QVERIFY(search->Found() && search->Found()->Best && !search->Found()->Best->Regular);
  QCOMPARE(Headers(), (QStringList{"Quantity", "Fit", "Best fit"}));
  const auto best = SummaryRows(Summarize(search->Found()->Best->Fit, DefaultSummaryProbabilities()));
  // Row 0 is the mean, row 2 the mode.
  QCOMPARE(Table()->item(0, 2)->text(), Text(*best[0].Value));
  QCOMPARE(Table()->item(2, 2)->text(), QString("0.8"));  // the mode at m = b
}

void SummaryPageTest::intervalsFromTheUncertaintyRun() {
  EstimateTSP();
  UncertaintyPage* u = Form()->Uncertainty();
  u->findChild<QSpinBox*>("Replicates")->setValue(40);
  QSignalSpy refreshed(Page(), &SummaryPage::Refreshed);
  // Connected before Run() so that the end cannot be missed.
  QSignalSpy ended(u, &UncertaintyPage::RunEnded);
  u->Run();
  QVERIFY(ended.wait(20000));
  // The replicates' end is not the table's: the Summary page still has to form its intervals from
  // them.
  QTRY_VERIFY_WITH_TIMEOUT(!Page()->FormingIntervals(), 10000);
  QVERIFY(u->Result());
  QCOMPARE(Headers(), (QStringList{"Quantity", "Fit", "95 % low", "95 % high"}));
  // Formed again from the run's own replicate fits, so no seed matters. The nullopt stands for no
  // tail x, and the results match the table row by row.
  const auto expected =
      SummaryIntervals(u->Result()->Fits, DefaultSummaryProbabilities(), std::nullopt, u->Result()->Options.Level);
  QVERIFY(expected.has_value());
  for (int r = 0; r < Table()->rowCount(); ++r) {
    const auto& interval = (*expected)[static_cast<std::size_t>(r)];
    QVERIFY(interval.has_value());
    QCOMPARE(Table()->item(r, 2)->text(), Text(interval->Low));
    QCOMPARE(Table()->item(r, 3)->text(), Text(interval->High));
  }
  const QString before = Page()->TableText();

  // A second run cancelled: the first run's intervals stay, on both pages.
  u->findChild<QSpinBox*>("Replicates")->setValue(1000000);
  // A million replicates keep the run going until Cancel() is called.
  u->Run();
  QVERIFY(u->Running());
  u->Cancel();
  QVERIFY(u->Result());
  QCOMPARE(u->findChild<QTableWidget*>("Intervals")->rowCount(), 3);
  QVERIFY(u->findChild<QLabel*>("Status")->text().contains("previous run's intervals stay"));
  QTRY_VERIFY_WITH_TIMEOUT(!Page()->FormingIntervals(), 10000);
  QCOMPARE(Page()->TableText(), before);

  // A new estimate: no intervals of the old fit.
  Click("Button2");
  // Intervals belong to one fit: estimating the same sample again still drops both columns.
  QCOMPARE(Headers(), (QStringList{"Quantity", "Fit"}));
}

QTEST_MAIN(SummaryPageTest)
#include "SummaryPageTest.moc"
