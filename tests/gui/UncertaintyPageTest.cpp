// The Uncertainty page on its own, offscreen: its controls, a run to the end
// against the bootstrap run directly, Cancel, and a new fit or sample
// cancelling a running bootstrap.

#include <QAreaSeries>
#include <QLineSeries>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>
#include <cmath>

#include "WindowFixture.h"
#include "app/FitWindow.h"
#include "app/MainWindow.h"
#include "app/UncertaintyPage.h"
#include "text/NumberText.h"

using namespace ostrevy;

namespace {

// s values of a skewed sample inside (0, 1).
std::vector<extended> Sample(int s) {
  std::vector<extended> values;
  for (int i = 1; i <= s; ++i) {
    const extended u = static_cast<extended>(i) / (s + 1);
    values.push_back(u < 0.5L ? 0.3L * std::sqrt(2 * u) : 1 - 0.7L * std::sqrt(2 * (1 - u)));
  }
  return values;
}

}  // namespace

class UncertaintyPageTest : public WindowFixture {
  Q_OBJECT

 private slots:
  void init() { page_ = std::make_unique<UncertaintyPage>(); }
  void cleanup() { page_.reset(); }

  void defaultsAndNoFit();
  void runShowsTheBootstrapOfTheChosenOptions();
  void manyFailedReplicatesAreSaidAboveTheTable();
  void cancelStopsTheRun();
  void newFitOrSampleCancelsARun();
  void shortcutOpensThePageOnTheLastEstimate();

 private:
  template <class T>
  T* Get(const char* name) {
    T* w = page_->findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no control %s", name);
    return w;
  }
  QChart* Chart() { return Get<QChartView>("ReplicateHistogram")->chart(); }
  QStringList SeriesNames() {
    QStringList names;
    for (QAbstractSeries* s : Chart()->series()) names << s->objectName();
    return names;
  }

  std::unique_ptr<UncertaintyPage> page_;
};

void UncertaintyPageTest::defaultsAndNoFit() {
  QCOMPARE(Get<QSpinBox>("Replicates")->value(), 1000);
  QCOMPARE(Get<QDoubleSpinBox>("Level")->value(), 95.0);
  QCOMPARE(Get<QComboBox>("Kind")->currentIndex(), 0);
  QCOMPARE(Get<QComboBox>("Kind")->count(), 2);
  QCOMPARE(Get<QLineEdit>("Seed")->text(), QStringLiteral("0"));
  QVERIFY(!Get<QPushButton>("Run")->isEnabled());
  QVERIFY(!Get<QPushButton>("Cancel")->isEnabled());
  QCOMPARE(Get<QTableWidget>("Intervals")->rowCount(), 0);
  page_->SetFit(ModelChoice::FixedTSP, FitStart{}, Sample(50));
  QVERIFY(Get<QPushButton>("Run")->isEnabled());
}

// Resamples of 0.2 alone cannot have their bounds estimated: more than 5 %
// of the replicates are refused, and the line above the table says how many
// and says it for each interval.
void UncertaintyPageTest::manyFailedReplicatesAreSaidAboveTheTable() {
  page_->SetFit(ModelChoice::BoundsTriangular, FitStart{}, {0.2L, 0.2L, 0.2L, 0.8L});
  QVERIFY(Get<QLabel>("Warning")->isHidden());
  Get<QSpinBox>("Replicates")->setValue(100);
  Get<QComboBox>("Kind")->setCurrentIndex(1);
  QTest::mouseClick(Get<QPushButton>("Run"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!page_->Running(), 60000);
  QVERIFY(page_->Result());
  const BootstrapResult& r = *page_->Result();
  QVERIFY(r.ManyFailed());
  const QString warning = Get<QLabel>("Warning")->text();
  QVERIFY(!Get<QLabel>("Warning")->isHidden());
  QVERIFY2(warning.startsWith(QStringLiteral("Warning: %1 of 100 replicates (").arg(r.Failed())), qPrintable(warning));
  QCOMPARE(Get<QTableWidget>("Intervals")->rowCount(), static_cast<int>(r.Parameters.size()));
  // The bounds were estimated: their intervals are said to be approximate.
  QVERIFY(Get<QLabel>("Status")->text().contains(QStringLiteral("approximate")));
  // A new fit empties the page and hides the warning.
  page_->SetFit(ModelChoice::FixedTSP, FitStart{}, Sample(50));
  QVERIFY(Get<QLabel>("Warning")->isHidden());
}

void UncertaintyPageTest::runShowsTheBootstrapOfTheChosenOptions() {
  const std::vector<extended> sample = Sample(300);
  page_->SetFit(ModelChoice::FixedTSP, FitStart{}, sample);
  Get<QSpinBox>("Replicates")->setValue(200);
  Get<QDoubleSpinBox>("Level")->setValue(90.0);
  Get<QComboBox>("Kind")->setCurrentIndex(1);
  Get<QLineEdit>("Seed")->setText(QStringLiteral("42"));
  QSignalSpy ended(page_.get(), &UncertaintyPage::RunEnded);
  QTest::mouseClick(Get<QPushButton>("Run"), Qt::LeftButton);
  QVERIFY(page_->Running());
  QVERIFY(!Get<QPushButton>("Run")->isEnabled());
  QVERIFY(Get<QPushButton>("Cancel")->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(!page_->Running(), 60000);
  QCOMPARE(ended.count(), 1);
  QCOMPARE(Get<QProgressBar>("Progress")->value(), 100);

  // The same bootstrap run directly.
  BootstrapOptions options;
  options.Replicates = 200;
  options.Level = 0.9L;
  options.Kind = BootstrapKind::Nonparametric;
  options.Seed = 42;
  const BootstrapResult direct = RunBootstrap(ModelChoice::FixedTSP, FitStart{}, sample, options, ReplicateControl{});
  QVERIFY(page_->Result());
  const BootstrapResult& shown = *page_->Result();
  QCOMPARE(shown.Parameters.size(), direct.Parameters.size());
  auto* table = Get<QTableWidget>("Intervals");
  QCOMPARE(table->rowCount(), 3);
  const char* labels[] = {"Parameter M", "Parameter n or n1", "Log-Likelihood"};
  for (int row = 0; row < 3; ++row) {
    const ParameterInterval& p = direct.Parameters[static_cast<std::size_t>(row)];
    QCOMPARE(shown.Parameters[static_cast<std::size_t>(row)].Values, p.Values);
    QCOMPARE(table->item(row, 0)->text(), QString::fromLatin1(labels[row]));
    QCOMPARE(table->item(row, 3)->text(), QString::fromStdString(FormatFixed(p.Percentile->Low, 0, 8)));
    QCOMPARE(table->item(row, 4)->text(), QString::fromStdString(FormatFixed(p.Percentile->High, 0, 8)));
    QCOMPARE(table->item(row, 6)->text(), p.BCa ? QString::fromStdString(FormatFixed(p.BCa->High, 0, 8)) : QString());
  }
  QVERIFY(Get<QLabel>("Status")->text().startsWith(QStringLiteral("200 of 200 replicates fitted (nonparametric")));
  QVERIFY(!Get<QLabel>("Status")->text().contains(QStringLiteral("approximate")));  // the bounds were fixed

  // The histogram of the selected row, with its interval and the estimate.
  QCOMPARE(Chart()->title(), QStringLiteral("Parameter M: 200 replicates"));
  QCOMPARE(SeriesNames().mid(0, 3),
           (QStringList{QStringLiteral("Histogram"), QStringLiteral("PercentileLow"), QStringLiteral("PercentileHigh")}));
  QVERIFY(SeriesNames().contains(QStringLiteral("Estimate")));
  // Everything the histogram was drawn with goes with it, its outline too.
  QList<QPointer<QObject>> drawn{Chart()};
  for (QAbstractSeries* series : Chart()->series()) {
    drawn << series;
    if (auto* area = qobject_cast<QAreaSeries*>(series)) drawn << area->upperSeries();
  }
  table->setCurrentCell(2, 0);
  QCOMPARE(Chart()->title(), QStringLiteral("Log-Likelihood: 200 replicates"));
  for (const QPointer<QObject>& object : drawn) QVERIFY(object.isNull());

  // The table as tab-separated lines, on the clipboard.
  QTest::mouseClick(Get<QPushButton>("CopyTable"), Qt::LeftButton);
  const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QCOMPARE(lines.size(), 4);
  QVERIFY(lines[0].startsWith(QStringLiteral("Quantity\tEstimate\tStd. error\tPercentile low")));
  QCOMPARE(lines[1].split(QLatin1Char('\t')).size(), 7);
  QVERIFY(lines[1].startsWith(QStringLiteral("Parameter M\t")));
}

void UncertaintyPageTest::cancelStopsTheRun() {
  page_->SetFit(ModelChoice::FixedTSP, FitStart{}, Sample(5000));
  Get<QSpinBox>("Replicates")->setValue(1000000);
  QSignalSpy ended(page_.get(), &UncertaintyPage::RunEnded);
  QTest::mouseClick(Get<QPushButton>("Run"), Qt::LeftButton);
  QTest::mouseClick(Get<QPushButton>("Cancel"), Qt::LeftButton);
  QVERIFY(!page_->Running());
  QCOMPARE(ended.count(), 1);
  QVERIFY(!page_->Result());
  QCOMPARE(Get<QTableWidget>("Intervals")->rowCount(), 0);
  QVERIFY(Get<QLabel>("Status")->text().startsWith(QStringLiteral("Cancelled")));
  QVERIFY(Get<QPushButton>("Run")->isEnabled());
  // The end the thread posted is not taken for a result.
  QTest::qWait(100);
  QVERIFY(!page_->Result());
  QCOMPARE(ended.count(), 1);
}

void UncertaintyPageTest::newFitOrSampleCancelsARun() {
  for (const bool newSample : {false, true}) {
    page_->SetFit(ModelChoice::FixedGTSP, FitStart{}, Sample(5000));
    Get<QSpinBox>("Replicates")->setValue(1000000);
    QTest::mouseClick(Get<QPushButton>("Run"), Qt::LeftButton);
    QVERIFY(page_->Running());
    if (newSample) {
      page_->Clear();
      QVERIFY(!Get<QPushButton>("Run")->isEnabled());
    } else {
      page_->SetFit(ModelChoice::FixedTriangular, FitStart{}, Sample(20));
      QVERIFY(Get<QPushButton>("Run")->isEnabled());
    }
    QVERIFY(!page_->Running());
    QTest::qWait(100);
    QVERIFY(!page_->Result());
    QCOMPARE(Get<QTableWidget>("Intervals")->rowCount(), 0);
  }
}

// In the window: Ctrl+U opens the page on the last successful estimate; a new
// estimate hands it the new fit and a new sample empties it, each cancelling a
// running bootstrap.
void UncertaintyPageTest::shortcutOpensThePageOnTheLastEstimate() {
  SetUpWindow();
  Load("0.2\n0.3\n0.45\n0.5\n0.6\n0.7\n");
  Click("Button2");
  Window()->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(Window()));
  QTest::keyClick(Window(), Qt::Key_U, Qt::ControlModifier);
  auto* main = static_cast<TMainForm*>(Window());
  QVERIFY(main->FitForm());
  UncertaintyPage* page = main->FitForm()->Uncertainty();
  QVERIFY(page);
  QVERIFY(page->isVisible());
  // Ctrl+U in the fit view shows the same page again, after another tab.
  main->FitForm()->findChild<QTabWidget*>(QStringLiteral("FitPages"))->setCurrentIndex(0);
  QVERIFY(!page->isVisible());
  QVERIFY(QTest::qWaitForWindowActive(main->FitForm()));
  QTest::keyClick(main->FitForm(), Qt::Key_U, Qt::ControlModifier);
  QCOMPARE(main->FitForm()->Uncertainty(), page);
  QVERIFY(page->isVisible());
  auto* run = page->findChild<QPushButton*>(QStringLiteral("Run"));
  QVERIFY(run->isEnabled());
  page->findChild<QSpinBox*>(QStringLiteral("Replicates"))->setValue(1000000);

  page->Run();
  QVERIFY(page->Running());
  Click("Button2");  // a new estimate
  QVERIFY(!page->Running());
  QVERIFY(run->isEnabled());

  page->Run();
  QVERIFY(page->Running());
  Load("1\n2\n3\n");  // a new sample
  QVERIFY(!page->Running());
  QVERIFY(!run->isEnabled());
  QTest::qWait(100);
  QVERIFY(!page->Result());
  TearDownWindow();
}

QTEST_MAIN(UncertaintyPageTest)
#include "UncertaintyPageTest.moc"
