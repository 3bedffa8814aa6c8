// The Compare page on its own: the six rows, the best one marked, sorting,
// the series toggled by row, copy and export, and runs that are cancelled or
// overtaken by a new sample leaving nothing behind.
#include <QAbstractSeries>
#include <QAreaSeries>
#include <QLineSeries>
#include <QPointer>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QSignalSpy>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <random>

#include "WindowFixture.h"
#include "app/FitWindow.h"
#include "analysis/Quantile.h"
#include "app/ComparePage.h"

using namespace ostrevy;

namespace {

std::vector<extended> Sample(std::uint64_t seed, int count = 80) {
  std::mt19937_64 rng(seed);
  return DrawSortedSample(TSPFit(0, 0.3L, 1, 3), count, rng);
}

QStringList SeriesNames(const ComparePage& page, const char* chart) {
  QStringList names;
  for (QAbstractSeries* s : page.findChild<QChartView*>(chart)->chart()->series()) names << s->objectName();
  return names;
}

QAbstractSeries* Series(const ComparePage& page, const char* chart, const QString& name) {
  for (QAbstractSeries* s : page.findChild<QChartView*>(chart)->chart()->series()) {
    if (s->objectName() == name) return s;
  }
  return nullptr;
}

int ColumnOf(const QTableWidget* table, const QString& header) {
  for (int c = 0; c < table->columnCount(); ++c) {
    if (table->horizontalHeaderItem(c)->text() == header) return c;
  }
  return -1;
}

}  // namespace

class ComparePageTest : public WindowFixture {
  Q_OBJECT

 private slots:
  void ShortcutOpensThePageOnTheLoadedSample() {
    SetUpWindow();
    Load("0.2\n0.3\n0.45\n0.5\n0.6\n0.7\n");
    const QStringList fields = Fields();
    Window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Window()));
    QTest::keyClick(Window(), Qt::Key_K, Qt::ControlModifier);
    QVERIFY(static_cast<TMainForm*>(Window())->FitForm());
    ComparePage* page = static_cast<TMainForm*>(Window())->FitForm()->Compare();
    QVERIFY(page);
    QVERIFY(page->isVisible());
    QSignalSpy finished(page, &ComparePage::Finished);
    page->Start();
    QVERIFY(finished.wait(60000));
    QVERIFY(finished.front().front().toBool());
    QCOMPARE(page->Result()->SampleSize, 6);
    // The main window's fields are not touched.
    QCOMPARE(Fields(), fields);
    // Another data file: the comparison of the old sample goes.
    Load("1\n2\n3\n");
    QVERIFY(!page->Result());
    QCOMPARE(page->findChild<QTableWidget*>("CompareTable")->rowCount(), 0);
    TearDownWindow();
  }

  void FitViewTabAndKeyShowThePage() {
    SetUpWindow();
    Load("0.2\n0.3\n0.45\n0.5\n0.6\n0.7\n");
    Click("Button2");
    auto* main = static_cast<TMainForm*>(Window());
    QVERIFY(main->FitForm());
    ComparePage* page = main->FitForm()->Compare();
    QVERIFY(page);
    QVERIFY(!page->isVisible());
    // The tab shows the page; Ctrl+K in the fit view does too.
    auto* tabs = main->FitForm()->findChild<QTabWidget*>("FitPages");
    tabs->setCurrentIndex(2);
    QCOMPARE(tabs->tabText(2), QStringLiteral("Compare"));
    QVERIFY(page->isVisible());
    tabs->setCurrentIndex(0);
    QVERIFY(!page->isVisible());
    main->FitForm()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main->FitForm()));
    QTest::keyClick(main->FitForm(), Qt::Key_K, Qt::ControlModifier);
    QVERIFY(page->isVisible());
    TearDownWindow();
  }

  // Before any estimate, and before any read: the page needs only a sample,
  // and compares from the start typed when Compare is pressed.
  void PageBeforeAnEstimateUsesTheTypedStart() {
    SetUpWindow();
    auto* main = static_cast<TMainForm*>(Window());
    Window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Window()));
    QTest::keyClick(Window(), Qt::Key_K, Qt::ControlModifier);
    QVERIFY(main->FitForm());
    ComparePage* page = main->FitForm()->Compare();
    QVERIFY(page->isVisible());
    auto* button = page->findChild<QPushButton*>("CompareButton");
    QVERIFY(!button->isEnabled());
    QVERIFY(page->findChild<QLabel*>("CompareStatus")->text().startsWith("No sample"));

    Load("0.2\n0.3\n0.45\n0.5\n0.6\n0.7\n");
    QVERIFY(button->isEnabled());
    QVERIFY(main->FitForm()->isVisible());
    QVERIFY(page->isVisible());
    Parameters("0.1", "0.5", "0.9");
    QSignalSpy finished(page, &ComparePage::Finished);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(finished.wait(60000));
    QVERIFY(finished.takeFirst().front().toBool());
    const auto row = [page](ModelChoice choice) -> const ComparisonRow& {
      for (const ComparisonRow& r : page->Result()->Rows) {
        if (r.Choice == choice) return r;
      }
      qFatal("no row");
    };
    QVERIFY(row(ModelChoice::FixedTSP).Done());
    QCOMPARE(static_cast<double>(row(ModelChoice::FixedTSP).Outcome.Results.Fit.A), 0.1);
    QCOMPARE(static_cast<double>(row(ModelChoice::FixedTSP).Outcome.Results.Fit.B), 0.9);
    // No estimate was run: the main window's fields are empty still.
    QCOMPARE(Fields(), QStringList(kResultPanels.size(), QString()));
    TearDownWindow();
  }

  void TableSeriesAndToggles() {
    ComparePage page;
    page.resize(1000, 700);
    page.show();
    page.SetSample(Sample(1), FitStart{});
    QSignalSpy finished(&page, &ComparePage::Finished);
    page.Start();
    QVERIFY(page.Busy());
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.front().front().toBool(), true);
    QVERIFY(page.Result());

    auto* table = page.findChild<QTableWidget*>("CompareTable");
    QCOMPARE(table->rowCount(), 6);
    const int model = ColumnOf(table, "model"), aic = ColumnOf(table, "AIC");
    QVERIFY(model >= 0 && aic >= 0);
    // Ranked by AIC, the best first, bold and marked.
    const QString best = QString::fromLatin1(ModelChoiceName(page.Result()->Best()->Choice));
    QCOMPARE(table->item(0, model)->text(), best);
    QVERIFY(table->item(0, model)->font().bold());
    QVERIFY(!table->item(1, model)->font().bold());
    for (int r = 1; r < 6; ++r) QVERIFY(table->item(r - 1, aic)->text().toDouble() <= table->item(r, aic)->text().toDouble());
    QVERIFY(table->isColumnHidden(ColumnOf(table, "p_KS")));

    // Sorted by AIC descending: by the numbers, and the mark stays with its model.
    table->sortItems(aic, Qt::DescendingOrder);
    QCOMPARE(table->item(5, model)->text(), best);
    QVERIFY(table->item(5, model)->font().bold());
    for (int r = 1; r < 6; ++r) QVERIFY(table->item(r - 1, aic)->text().toDouble() >= table->item(r, aic)->text().toDouble());

    // One histogram and six densities; the empirical and six distribution functions.
    QStringList density = {"CompareHistogram"}, cdf = {"CompareEmpiricalCdf"};
    for (ModelChoice c : kAllModelChoices) {
      density << QStringLiteral("Density:") + ModelChoiceName(c);
      cdf << QStringLiteral("Cdf:") + ModelChoiceName(c);
    }
    QStringList gotDensity = SeriesNames(page, "CompareDensityChart"), gotCdf = SeriesNames(page, "CompareCdfChart");
    gotDensity.sort();
    gotCdf.sort();
    density.sort();
    cdf.sort();
    QCOMPARE(gotDensity, density);
    QCOMPARE(gotCdf, cdf);

    // A row's check box shows and hides its two curves.
    int utsp = -1;
    for (int r = 0; r < 6; ++r) {
      if (table->item(r, model)->text() == "utsp") utsp = r;
    }
    QVERIFY(utsp >= 0);
    table->item(utsp, 0)->setCheckState(Qt::Unchecked);
    QVERIFY(!Series(page, "CompareDensityChart", "Density:utsp")->isVisible());
    QVERIFY(!Series(page, "CompareCdfChart", "Cdf:utsp")->isVisible());
    QVERIFY(Series(page, "CompareDensityChart", "Density:tsp")->isVisible());
    table->item(utsp, 0)->setCheckState(Qt::Checked);
    QVERIFY(Series(page, "CompareDensityChart", "Density:utsp")->isVisible());
    QVERIFY(Series(page, "CompareCdfChart", "Cdf:utsp")->isVisible());

    // Copy as tab-separated text, export as CSV: a header and the rows as shown.
    const QStringList lines = page.TableText().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 7);
    QVERIFY(lines[0].startsWith("model\tk\ta\tm\tb\tn1\tn3\talpha\tloglik\tbest_loglik\tAIC\tAICc\tBIC\tKS\tCvM\tAD\tstatus\tmessage"));
    QVERIFY(lines[6].startsWith(best + "\t"));
    QTemporaryDir dir;
    const QString path = dir.filePath("compare.csv");
    page.SaveFileName = [&](QWidget*) { return path; };
    QVERIFY(page.ExportCsv());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(file.readAll());
    QCOMPARE(csv, page.CsvText());
    QVERIFY(csv.startsWith("model,k,a,m,b,"));
    page.SaveFileName = [](QWidget*) { return QString(); };
    QVERIFY(!page.ExportCsv());
    // A device that takes no bytes fails the export, and the page says why.
    page.SaveFileName = [](QWidget*) { return QStringLiteral("/dev/full"); };
    QVERIFY(!page.ExportCsv());
    QVERIFY(page.findChild<QLabel*>("CompareStatus")->text().startsWith("Could not write /dev/full: "));

    // Another sample drops the charts with all they were drawn with, the
    // histogram's outline included.
    auto* bars = qobject_cast<QAreaSeries*>(Series(page, "CompareDensityChart", "CompareHistogram"));
    QVERIFY(bars);
    const QPointer<QObject> outline = bars->upperSeries();
    page.SetSample(Sample(2), FitStart{});
    QVERIFY(outline.isNull());
  }

  void BootstrapAddsPValues() {
    ComparePage page;
    page.SetSample(Sample(2, 40), FitStart{});
    page.findChild<QSpinBox*>("Replicates")->setValue(4);
    QSignalSpy finished(&page, &ComparePage::Finished);
    page.Start();
    QVERIFY(finished.wait(120000));
    auto* table = page.findChild<QTableWidget*>("CompareTable");
    const int p = ColumnOf(table, "p_KS");
    QVERIFY(!table->isColumnHidden(p));
    for (int r = 0; r < 6; ++r) {
      if (table->item(r, ColumnOf(table, "status"))->text() == "ok") QVERIFY(!table->item(r, p)->text().isEmpty());
    }
    QVERIFY(page.TableText().contains("\tp_KS\tp_CvM\tp_AD\t"));
    // Still in rank order, the best first.
    QCOMPARE(table->item(0, ColumnOf(table, "model"))->text(),
             QString::fromLatin1(ModelChoiceName(page.Result()->Best()->Choice)));
  }

  void CancelAndANewSampleLeaveNoResult() {
    ComparePage page;
    QSignalSpy finished(&page, &ComparePage::Finished);
    auto* table = page.findChild<QTableWidget*>("CompareTable");

    // Cancelled: nothing shown, nothing left running.
    page.SetSample(Sample(3, 2000), FitStart{});
    page.findChild<QSpinBox*>("Replicates")->setValue(100000);
    page.Start();
    QTest::qWait(50);
    page.Cancel();
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.takeFirst().front().toBool(), false);
    QVERIFY(!page.Busy());
    QVERIFY(!page.Result());
    QCOMPARE(table->rowCount(), 0);

    // A comparison started on one sample is dropped when another is loaded.
    page.findChild<QSpinBox*>("Replicates")->setValue(0);
    page.Start();
    page.SetSample(Sample(4, 50), FitStart{});
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.takeFirst().front().toBool(), false);
    QVERIFY(!page.Result());
    QCOMPARE(table->rowCount(), 0);
    // The new sample compares as usual.
    page.Start();
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.takeFirst().front().toBool(), true);
    QCOMPARE(page.Result()->SampleSize, 50);
  }
};

QTEST_MAIN(ComparePageTest)
#include "ComparePageTest.moc"
