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
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QValueAxis>
#include <cstdlib>
#include <QtTest>
#include <random>

#include "WindowFixture.h"
#include "app/FitWindow.h"
#include "analysis/FitPlot.h"
#include "analysis/FittedDistribution.h"
#include "analysis/ProbabilityPlots.h"
#include "analysis/Quantile.h"
#include "text/FullPrecision.h"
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
    // Ranked by AIC, the best first, bold and marked; the models named in words.
    const QString best = QString::fromLatin1(ModelChoiceName(page.Result()->Best()->Choice));
    const QString bestTitle = QString::fromUtf8(ModelChoiceTitle(page.Result()->Best()->Choice));
    QCOMPARE(table->item(0, model)->text(), bestTitle);
    QVERIFY(table->item(0, model)->font().bold());
    QVERIFY(!table->item(1, model)->font().bold());
    for (int r = 1; r < 6; ++r) QVERIFY(table->item(r - 1, aic)->text().toDouble() <= table->item(r, aic)->text().toDouble());
    QVERIFY(table->isColumnHidden(ColumnOf(table, "p_KS")));

    // Sorted by AIC descending: by the numbers, and the mark stays with its model.
    table->sortItems(aic, Qt::DescendingOrder);
    QCOMPARE(table->item(5, model)->text(), bestTitle);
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
      if (table->item(r, model)->text() == "UTSP, a and b fixed") utsp = r;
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
    page.SaveFileName = [&](QWidget*, const QString&) { return path; };
    QVERIFY(page.ExportCsv());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(file.readAll());
    QCOMPARE(csv, page.CsvText());
    QVERIFY(csv.contains("\nmodel,k,a,m,b,"));
    page.SaveFileName = [](QWidget*, const QString&) { return QString(); };
    QVERIFY(!page.ExportCsv());
    // A device that takes no bytes fails the export, and the page says why.
    page.SaveFileName = [](QWidget*, const QString&) { return QStringLiteral("/dev/full"); };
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
             QString::fromUtf8(ModelChoiceTitle(page.Result()->Best()->Choice)));
  }

  // Export CSV: the name suggested beside the data file, ".csv" added to a
  // name without a suffix, every value at full precision, the data file and
  // the starting solution in comment lines.
  void CsvExportBesideTheDataAtFullPrecision() {
    SetUpWindow();
    Load("0.2\n0.3\n0.45\n0.5\n0.6\n0.7\n0.71\n0.9\n");
    Parameters("0.1", "0.5", "1");
    Click("Button2");
    FitView* view = static_cast<TMainForm*>(Window())->FitForm();
    ComparePage* page = view->Compare();
    QSignalSpy finished(page, &ComparePage::Finished);
    page->Start();
    QVERIFY(finished.wait(60000));
    const QString data = view->Sample().FileName;
    QStringList suggested;
    const QString chosen = QFileInfo(data).dir().filePath("cmp1");
    page->SaveFileName = [&](QWidget*, const QString& name) {
      suggested << name;
      return chosen;
    };
    QVERIFY(page->ExportCsv());
    QCOMPARE(suggested, QStringList{QFileInfo(data).dir().filePath(QFileInfo(data).completeBaseName() + "-compare.csv")});
    QVERIFY(!QFileInfo::exists(chosen));
    QFile file(chosen + ".csv");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.contains("# data file: " + QDir::toNativeSeparators(data)));
    QVERIFY(lines.contains("# starting solution: a = 0.1, m = 0.5, b = 1, n = 2"));
    QVERIFY(lines.contains("# values: 8"));
    const qsizetype header = lines.indexOf(QRegularExpression("model,.*"));
    QVERIFY(header > 0);
    for (qsizetype i = 0; i < header; ++i) QVERIFY(lines[i].startsWith("# "));
    const QStringList columns = lines[header].split(',');
    QCOMPARE(lines.size(), header + 7);
    int checked = 0;
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
      const QStringList fields = lines[i].split(',');
      const ComparisonRow* row = nullptr;
      for (const ComparisonRow& r : page->Result()->Rows) {
        if (fields[0] == ModelChoiceName(r.Choice)) row = &r;
      }
      QVERIFY2(row, qPrintable(lines[i]));
      for (const ComparisonColumn& c : ComparisonValueColumns()) {
        const auto v = c.Value(*row);
        const QString text = fields[columns.indexOf(QString::fromLatin1(c.Name))];
        if (!v) {
          QVERIFY(text.isEmpty());
          continue;
        }
        // Reads back as the very value, and no longer than it needs.
        QCOMPARE(std::strtold(text.toLatin1().constData(), nullptr), *v);
        QCOMPARE(text.toStdString(), ShortestText(*v));
        ++checked;
      }
    }
    QVERIFY(checked > 30);
    TearDownWindow();
  }

  // The density axis is capped as on the Fit page (one frame for both): a
  // UTSP spike far above the histogram does not flatten it.
  void SpikeDoesNotFlattenTheHistogram() {
    std::vector<extended> sample;
    for (int i = 1; i <= 8; ++i) sample.push_back(i / 10.0L);
    for (int i = 0; i < 40; ++i) sample.push_back(0.95L + 0.00025L * i);
    ComparePage page;
    page.resize(1000, 700);
    page.show();
    page.SetSample(sample, FitStart{"0", "0.5", "1", "2"});
    QSignalSpy finished(&page, &ComparePage::Finished);
    page.Start();
    QVERIFY(finished.wait(60000));
    std::vector<FittedDistribution> fits;
    extended peak = 0;
    for (const ComparisonRow& row : page.Result()->Rows) {
      if (!row.Ranked()) continue;
      fits.push_back(row.RankedFit());
      peak = std::max({peak, DensityLeftOfM(row.RankedFit()), DensityRightOfM(row.RankedFit())});
    }
    const PlotFrame frame = MakePlotFrame(sample, fits);
    extended tallest = 0;
    for (extended h : frame.Bars.Heights) tallest = std::max(tallest, h);
    QVERIFY2(peak > 3 * kDensityCapMultiple * tallest, qPrintable(QString("peak %1, histogram %2")
                                                                      .arg(static_cast<double>(peak))
                                                                      .arg(static_cast<double>(tallest))));
    QChart* chart = page.findChild<QChartView*>("CompareDensityChart")->chart();
    auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).front());
    const double top = static_cast<double>(frame.DensityTop);
    QVERIFY2(std::fabs(y->max() - top) <= 1e-8 * top, qPrintable(QString("axis %1, frame %2").arg(y->max()).arg(top)));
    const double cap = static_cast<double>(kDensityCapMultiple * tallest);
    QVERIFY(y->max() >= cap && y->max() <= cap + y->tickInterval() * 1.001);
    for (QAbstractSeries* s : chart->series()) {
      auto* line = qobject_cast<QLineSeries*>(s);
      if (!line || !line->objectName().startsWith("Density:")) continue;
      for (const QPointF& p : line->points()) QVERIFY(p.y() <= y->max());
    }
  }

  // At the fit view's default size the page shows its buttons and the
  // table's key columns without scrolling; the model column stays in sight
  // when the table scrolls sideways; each model has its P-P and Q-Q curves.
  void KeyColumnsAndButtonsAtTheDefaultSize() {
    SetUpWindow();
    Load("0.2\n0.3\n0.45\n0.5\n0.6\n0.7\n0.71\n0.9\n");
    Parameters("0.1", "0.5", "1");
    Click("Button2");
    FitView* view = static_cast<TMainForm*>(Window())->FitForm();
    QCOMPARE(view->size(), QSize(620, 700));
    ComparePage* page = view->Compare();
    view->ShowPage(page);
    QSignalSpy finished(page, &ComparePage::Finished);
    page->Start();
    QVERIFY(finished.wait(60000));
    QTest::qWait(50);
    auto* room = qobject_cast<QScrollArea*>(page->parentWidget()->parentWidget());
    QVERIFY(room);
    QVERIFY2(page->width() <= room->viewport()->width() && page->height() <= room->viewport()->height(),
             qPrintable(QString("page %1 x %2").arg(page->width()).arg(page->height())));
    for (const char* button : {"CompareButton", "CopyButton", "ExportButton"}) {
      auto* b = page->findChild<QPushButton*>(button);
      QVERIFY(b->isVisible());
      QVERIFY(page->rect().contains(QRect(b->mapTo(page, QPoint()), b->size())));
    }
    auto* table = page->findChild<QTableWidget*>("CompareTable");
    for (const char* column : {"model", "k", "loglik", "AIC", "BIC"}) {
      const int c = ColumnOf(table, column);
      QVERIFY2(table->columnViewportPosition(c) + table->columnWidth(c) <= table->viewport()->width(), column);
    }
    QVERIFY(table->viewport()->height() >= 6 * table->rowHeight(0));
    // Scrolled to the far right: the frozen view still shows the models.
    auto* frozen = page->findChild<QTableView*>("CompareModels");
    QVERIFY(frozen->isVisible());
    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
    QVERIFY(table->horizontalScrollBar()->value() > 0);
    const int model = ColumnOf(table, "model");
    QVERIFY(!frozen->isColumnHidden(model));
    QVERIFY(frozen->isColumnHidden(ColumnOf(table, "AIC")));
    QCOMPARE(frozen->model(), table->model());
    QCOMPARE(frozen->geometry().left(), table->frameWidth());
    QVERIFY(frozen->geometry().right() < table->width() / 2);
    QCOMPARE(frozen->columnWidth(model), table->columnWidth(model));
    const QString first = frozen->model()->index(0, model).data().toString();
    QCOMPARE(first, QString::fromUtf8(ModelChoiceTitle(page->Result()->Best()->Choice)));
    // The message column's whole text in its tooltip.
    const int message = ColumnOf(table, "message");
    for (int r = 0; r < table->rowCount(); ++r) QCOMPARE(table->item(r, message)->toolTip(), table->item(r, message)->text());
    // P-P and Q-Q: one curve a model, named in words.
    for (const char* chart : {"ComparePPChart", "CompareQQChart"}) {
      int curves = 0;
      for (QAbstractSeries* s : page->findChild<QChartView*>(chart)->chart()->series()) {
        if (s->objectName().contains(':')) {
          ++curves;
          QVERIFY(s->name().contains(", a and b "));
        }
      }
      QCOMPARE(curves, 6);
    }
    TearDownWindow();
  }

  // A comparison where no model could be fitted says why.
  void NoFitSaysWhy() {
    ComparePage page;
    page.SetSample({0.5L, 1, 1.5L}, FitStart{"0", "5", "2", "2"});
    QSignalSpy finished(&page, &ComparePage::Finished);
    page.Start();
    QVERIFY(finished.wait(60000));
    QVERIFY(!page.Result()->Best());
    QCOMPARE(page.findChild<QLabel*>("CompareStatus")->text(),
             QStringLiteral("No model could be fitted: Parameter M should be in [A,B] (every model)"));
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
