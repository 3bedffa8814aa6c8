// The fit view beside the main window and files dropped on the window, both
// driven offscreen through the shared window fixture.

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QImageReader>
#include <QLegend>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QValueAxis>
#include <QFile>
#include <QLineSeries>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QTabWidget>
#include <QPointer>
#include <QtTest>
#include <algorithm>
#include <utility>

#include "WindowFixture.h"
#include "app/BestFitNotice.h"
#include "app/ComparePage.h"
#include "app/UncertaintyPage.h"
#include "app/FitWindow.h"
#include "analysis/BestFit.h"
#include "analysis/FitPlot.h"
#include "analysis/ProbabilityPlots.h"
#include "analysis/Quantile.h"

using namespace ostrevy;

class FitViewTest : public WindowFixture {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void fitViewShowsEachModel_data();
  void fitViewShowsEachModel();
  void fitViewKeepsThePreviousFit();
  void closingTheWindowClosesTheFitView();
  void dropReadsTheFile();
  void newSampleClearsTheFitView();
  void parametersShownWithTheChart_data();
  void parametersShownWithTheChart();
  void probabilityPlots();
  void spikingDensityIsCapped();
  void chartsLineUpAndStayReadable();
  void saveAndCopyImage_data();
  void saveAndCopyImage();
  void pdfDrawsEveryLegendEntry();
  void comparisonAndIntervalPages_data();
  void comparisonAndIntervalPages();
  void betterFitLineAndItsCurves();
  void degenerateEstimateIsNamed();
  void gtspBestFitLine();
  void bestFitOfAnotherSampleIsDropped();
  void manyEstimatesLeaveNothingBehind();

 private:
  // The fit view's charts and series.
  QChart* Chart(const QString& view) {
    FitView* fit = forms_->MainForm->FitForm();
    if (!fit) qFatal("no fit view");
    return fit->findChild<QChartView*>(view)->chart();
  }
  template <class T = QLineSeries>
  T* Series(const QString& view, const QString& name) {
    for (QAbstractSeries* s : Chart(view)->series()) {
      if (s->objectName() == name) return qobject_cast<T*>(s);
    }
    qFatal("no series %s", qPrintable(name));
  }
  QList<QPointF> Points(const QString& view, const QString& name) { return Series(view, name)->points(); }
  bool HasSeries(const QString& view, const QString& name) {
    const QList<QAbstractSeries*> all = Chart(view)->series();
    return std::any_of(all.begin(), all.end(), [&](QAbstractSeries* s) { return s->objectName() == name; });
  }
  FitView* Fit() { return forms_->MainForm->FitForm(); }
  // Twelve values on [10, 30] (read once) and an estimate with the model chosen.
  void Estimate(int support, int item) {
    if (forms_->BetaCalcForm->DataCount == 0) Load(kTwelve);
    Parameters("10", "20", "30");
    Choose(support, item);
    Click("Button2");
    QVERIFY(dialogs_.errors.isEmpty());
  }
  // Makes the page with the given tab title the current one.
  QWidget* ShowPage(const QString& title) {
    auto* tabs = Fit()->findChild<QTabWidget*>("FitPages");
    for (int i = 0; i < tabs->count(); ++i) {
      if (tabs->tabText(i) == title) {
        tabs->setCurrentIndex(i);
        // The charts' layout follows their new size over a few passes of the
        // event loop (the page's size, its relayout, the charts' own layout);
        // each pass may take longer than the wait in a sanitizer build.
        for (int pass = 0; pass < 5; ++pass) QTest::qWait(20);
        return Fit()->CurrentPage();
      }
    }
    qFatal("no page %s", qPrintable(title));
  }
  // Waits for the best-fit search of the fit shown; what it found.
  const FitNotices& AwaitBestFit() {
    BestFitNotice* search = Fit()->BestFitSearch();
    if (search->Running()) {
      QSignalSpy finished(search, &BestFitNotice::Finished);
      if (!finished.wait(10000)) qFatal("no best fit arrived");
    }
    if (!search->Found()) qFatal("no best fit");
    return *search->Found();
  }
  static constexpr const char* kTwelve = "12.4\n15\n16.2\n17.6\n18.4\n19.4\n19.4\n21\n22.2\n23.6\n25.4\n27.8\n";
  // Sends a drag of the given urls and, when it is taken, the drop, to a widget.
  bool Drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    data.setText(urls.isEmpty() ? QString() : urls.front().toLocalFile());
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
  }
};

void FitViewTest::init() { SetUpWindow(); }

void FitViewTest::cleanup() { TearDownWindow(); }

void FitViewTest::fitViewShowsEachModel_data() {
  QTest::addColumn<int>("support");
  QTest::addColumn<int>("item");
  QTest::addColumn<QString>("model");
  QTest::newRow("triangular") << 0 << 0 << "Triangular, a and b fixed";
  QTest::newRow("TSP") << 0 << 1 << "TSP, a and b fixed";
  QTest::newRow("GTSP") << 0 << 2 << "GTSP, a and b fixed";
  QTest::newRow("UTSP") << 0 << 3 << "UTSP, a and b fixed";
  QTest::newRow("triangular, bounds estimated") << 1 << 0 << "Triangular, a and b estimated";
  QTest::newRow("TSP, bounds estimated") << 1 << 1 << "TSP, a and b estimated";
}

void FitViewTest::fitViewShowsEachModel() {
  QFETCH(int, support);
  QFETCH(int, item);
  QFETCH(QString, model);

  // Twelve values on [10, 30], one of them twice.
  Load("12.4\n15\n16.2\n17.6\n18.4\n19.4\n19.4\n21\n22.2\n23.6\n25.4\n27.8\n");
  QVERIFY(!forms_->MainForm->FitForm());
  Parameters("10", "20", "30");
  Choose(support, item);
  Click("Button2");
  QCOMPARE(dialogs_.infos, QStringList());
  QCOMPARE(dialogs_.errors, QStringList());
  FitView* fit = forms_->MainForm->FitForm();
  QVERIFY(fit && fit->isVisible());
  QVERIFY(QApplication::activeWindow() != fit);

  // The title: the model and the log-likelihood its field shows.
  QCOMPARE(Chart("DensityChart")->title(), model + ": log-likelihood " + Text("Panel15").trimmed());

  // The support [a, b] of the fit: typed, or the estimates shown.
  const bool estimated = support == 1;
  const double a = estimated ? Text("Panel1").toDouble() : 10;
  const double b = estimated ? Text("Panel3").toDouble() : 30;
  const double m = Text("Panel2").toDouble();

  // Histogram: Sturges' bins over [X(1), X(s)] as densities, one bar drawn
  // as up, across, down.
  auto* bars = Series<QAreaSeries>("DensityChart", "Histogram");
  const int bins = bars->property("bins").toInt();
  QCOMPARE(bins, HistogramBinCount(12));
  const QList<QPointF> outline = bars->upperSeries()->points();
  QCOMPARE(outline.size(), 1 + 3 * bins);
  QCOMPARE(outline.front(), QPointF(12.4, 0));
  QCOMPARE(outline.back(), QPointF(27.8, 0));
  double area = 0;
  for (int i = 0; i < bins; ++i) area += (outline[3 * i + 2].x() - outline[3 * i + 1].x()) * outline[3 * i + 1].y();
  QVERIFY(qAbs(area - 1) < 1e-12);

  // The density spans [a, b], with its value from each side at m.
  const QList<QPointF> density = Points("DensityChart", "FittedDensity");
  QVERIFY(density.size() > 400);
  QVERIFY(qAbs(density.front().x() - a) < 1e-6);
  QVERIFY(qAbs(density.back().x() - b) < 1e-6);
  int atM = 0;
  for (int i = 1; i < density.size(); ++i) {
    QVERIFY(density[i].x() >= density[i - 1].x());
    QVERIFY(density[i].y() >= 0);
    if (density[i].x() == density[i - 1].x()) {
      ++atM;
      QVERIFY(qAbs(density[i].x() - m) < 1e-6);
    }
  }
  QCOMPARE(atM, 1);
  if (item == 3 && !estimated) {
    // The UTSP's jump: the left value over the right one is alpha.
    const auto jump = std::find_if(density.begin() + 1, density.end(), [&](const QPointF& p) {
      return p.x() == (&p - 1)->x();
    });
    QVERIFY(qAbs((jump - 1)->y() / jump->y() - Text("Panel8").toDouble()) < 1e-6);
  }

  // Both distribution functions: the fitted one from (a, 0) to (b, 1), the
  // staircase rising at each of the 11 distinct values to 1.
  const QList<QPointF> cdf = Points("CdfChart", "FittedCdf");
  QVERIFY(qAbs(cdf.front().x() - a) < 1e-6);
  QCOMPARE(cdf.front().y(), 0.0);
  QVERIFY(qAbs(cdf.back().x() - b) < 1e-6);
  QCOMPARE(cdf.back().y(), 1.0);
  const QList<QPointF> ecdf = Points("CdfChart", "EmpiricalCdf");
  QCOMPARE(ecdf.size(), 2 + 2 * 11);
  QCOMPARE(ecdf.front().y(), 0.0);
  QCOMPARE(ecdf.back().y(), 1.0);
  QCOMPARE(ecdf[11], QPointF(19.4, 5.0 / 12));
  QCOMPARE(ecdf[12], QPointF(19.4, 7.0 / 12));
  for (QAbstractSeries* s : Chart("DensityChart")->series() + Chart("CdfChart")->series()) {
    QCOMPARE(s->attachedAxes().size(), 2);
  }
}

void FitViewTest::fitViewKeepsThePreviousFit() {
  Load("5\n5\n5\n");
  Parameters("0", "5", "10");
  Click("Button2");
  QCOMPARE(dialogs_.errors, QStringList());
  QChart* density = Chart("DensityChart");
  QChart* cdf = Chart("CdfChart");
  const QString title = density->title();
  const QList<QPointF> curve = Points("DensityChart", "FittedDensity");
  QCOMPARE(Series<QAreaSeries>("DensityChart", "Histogram")->property("bins").toInt(), 1);
  const auto unchanged = [&] {
    return Chart("DensityChart") == density && Chart("CdfChart") == cdf && density->title() == title &&
           Points("DensityChart", "FittedDensity") == curve;
  };

  // A failed check.
  Type("Edit1", "5");
  Click("Button2");
  QCOMPARE(dialogs_.infos, QStringList{"Parameter A should be strictly less than X(1)"});
  QVERIFY(unchanged());
  // A fault: TSP on equal values divides by zero.
  Type("Edit1", "0");
  Choose(0, 1);
  Click("Button2");
  QCOMPARE(dialogs_.errors, QStringList{"Floating point division by zero."});
  QVERIFY(unchanged());
  // The estimator's refusal.
  Choose(1, 0);
  Click("Button2");
  QCOMPARE(dialogs_.infos.last(), QString("Estimating the bounds needs at least two distinct values"));
  QVERIFY(unchanged());
  // A read that fails changes nothing either.
  Load("1\n3\n2\n");
  QCOMPARE(dialogs_.errors.size(), 2);
  QVERIFY(unchanged());
  // A new sample drops the fit; the next estimate draws the new one.
  Load("1\n2\n4\n");
  QVERIFY(!HasSeries("DensityChart", "FittedDensity"));
  Parameters("0", "1", "10");
  Choose(0, 0);
  Click("Button2");
  QVERIFY(Chart("DensityChart")->title() != title);
  QCOMPARE(Points("CdfChart", "EmpiricalCdf").size(), 2 + 2 * 3);
}

void FitViewTest::closingTheWindowClosesTheFitView() {
  // With the fit view open, closing the main window still ends the loop.
  Load("0.2\n0.5\n0.9\n");
  Parameters("0", "0.5", "1");
  Click("Button2");
  QVERIFY(forms_->MainForm->FitForm()->isVisible());
  QVERIFY(CloseWindowEndsTheLoop());
  QVERIFY(!forms_->MainForm->FitForm()->isVisible());
}

void FitViewTest::dropReadsTheFile() {
  // Dropped on the window: read as the file dialog's choice.
  QVERIFY(Drop(Window(), {QUrl::fromLocalFile(WriteFile("0.25\n1.5\n12\n"))}));
  QCOMPARE(Text("Panel5"), QString("0.25000000"));
  QCOMPARE(Text("Panel6"), QString("  3"));
  QCOMPARE(Text("Panel7"), QString("12.00000000"));
  QVERIFY(dialogs_.filters.isEmpty());

  // Dropped on an edit: the file is read and the edit keeps its text.
  const QString before = Find<QLineEdit>("Edit2")->text();
  QVERIFY(Drop(Find("Edit2"), {QUrl::fromLocalFile(WriteFile("2\n3\n"))}));
  QCOMPARE(Text("Panel6"), QString("  2"));
  QCOMPARE(Find<QLineEdit>("Edit2")->text(), before);
  // ... and on a control inside a group box.
  QVERIFY(Drop(Find("Panel15"), {QUrl::fromLocalFile(WriteFile("1\n2\n3\n4\n"))}));
  QCOMPARE(Text("Panel6"), QString("  4"));

  // A bad file goes to the general error handler and keeps the sample.
  QVERIFY(Drop(Window(), {QUrl::fromLocalFile(WriteFile("1\n2,5\n"))}));
  QCOMPARE(dialogs_.errors, QStringList{"Invalid numeric input (line 2: \"2,5\")"});
  QVERIFY(Drop(Window(), {QUrl::fromLocalFile(dir_.filePath("missing.txt"))}));
  QCOMPARE(dialogs_.errors.last(), QString("File not found."));
  QCOMPARE(forms_->BetaCalcForm->DataCount, 4);
  QCOMPARE(Text("Panel6"), QString("  4"));

  // Not taken: more than one file (the box says why), a remote file.
  QVERIFY(Drop(Window(), {QUrl::fromLocalFile(WriteFile("7\n")), QUrl::fromLocalFile(WriteFile("8\n"))}));
  QCOMPARE(dialogs_.infos.last(), QString("Drop one data file at a time: 2 files were dropped"));
  QVERIFY(!Drop(Window(), {QUrl("https://example.org/sample.txt")}));
  QCOMPARE(forms_->BetaCalcForm->DataCount, 4);
  QCOMPARE(dialogs_.errors.size(), 2);
  // Any other kind of file goes the same way as a .txt file.
  const QString csv = dir_.filePath("sample.csv");
  QFile(WriteFile("9\n")).copy(csv);
  QVERIFY(Drop(Window(), {QUrl::fromLocalFile(csv)}));
  QCOMPARE(forms_->BetaCalcForm->DataCount, 1);
  QCOMPARE(Window()->windowTitle(), QString("Ostrevy - sample.csv"));

  // A text dragged onto an edit is still the edit's.
  QMimeData text;
  text.setText("3.5");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Find("Edit1"), &enter);
  QVERIFY(enter.isAccepted());
}

void FitViewTest::manyEstimatesLeaveNothingBehind() {
  // Every object a fit is drawn with goes when the next fit replaces it.
  Load("12.4\n15\n16.2\n17.6\n18.4\n19.4\n19.4\n21\n22.2\n23.6\n25.4\n27.8\n");
  Parameters("10", "20", "30");
  QList<QPointer<QObject>> drawn;
  for (int i = 0; i < 30; ++i) {
    Choose(0, i % 4);
    Click("Button2");
    QVERIFY(dialogs_.errors.isEmpty());
    if (i > 0) continue;
    auto* tabs = Fit()->findChild<QTabWidget*>("FitPages");
    QList<QChartView*> views = tabs->widget(0)->findChildren<QChartView*>();
    views += tabs->widget(1)->findChildren<QChartView*>();
    for (QChartView* view : views) {
      QChart* chart = view->chart();
      drawn << chart;
      for (QAbstractSeries* s : chart->series()) {
        drawn << s;
        if (auto* area = qobject_cast<QAreaSeries*>(s)) drawn << area->upperSeries();
      }
      for (QAbstractAxis* axis : chart->axes()) drawn << axis;
    }
  }
  // Four charts (density, distribution function, P-P, Q-Q) of two series
  // and two axes each, and the histogram's outline.
  QCOMPARE(drawn.size(), 4 * 5 + 1);
  for (const QPointer<QObject>& object : drawn) QVERIFY(object.isNull());
}

void FitViewTest::newSampleClearsTheFitView() {
  Estimate(0, 3);
  const auto fileName = [this] { return QStringLiteral("sample%1.txt").arg(files_); };  // the last written
  const QString first = fileName();
  QCOMPARE(Fit()->windowTitle(), "Ostrevy fit - " + first + " - UTSP, a and b fixed");
  QVERIFY(Fit()->CurrentFit());
  QVERIFY(HasSeries("DensityChart", "FittedDensity"));

  // A failed read keeps the fit and the title.
  Load("1\n2,5\n");
  QCOMPARE(dialogs_.errors.size(), 1);
  QVERIFY(Fit()->CurrentFit());
  QCOMPARE(Fit()->windowTitle(), "Ostrevy fit - " + first + " - UTSP, a and b fixed");
  QVERIFY(HasSeries("DensityChart", "FittedDensity"));

  // A successful one leaves no fit, and shows the new sample alone on every page.
  Load("0.5\n1.5\n2.5\n");
  QVERIFY(!Fit()->CurrentFit());
  QCOMPARE(Fit()->Sample().Values, (std::vector<extended>{0.5L, 1.5L, 2.5L}));
  const QString second = fileName();
  QCOMPARE(Fit()->windowTitle(), "Ostrevy fit - " + second + " - no fit yet");
  QCOMPARE(Chart("DensityChart")->title(), QString("No fit of this sample yet: press Estimate"));
  QVERIFY(!HasSeries("DensityChart", "FittedDensity"));
  QVERIFY(!HasSeries("CdfChart", "FittedCdf"));
  QCOMPARE(Points("CdfChart", "EmpiricalCdf").size(), 2 + 2 * 3);
  QCOMPARE(Series<QAreaSeries>("DensityChart", "Histogram")->upperSeries()->points().front(), QPointF(0.5, 0));
  QVERIFY(Fit()->findChild<QLabel*>("FitParameters")->isHidden());
  QVERIFY(Chart("PPChart")->series().isEmpty());
  QVERIFY(Chart("QQChart")->series().isEmpty());

  // The next estimate names its model again.
  Parameters("0", "1", "3");
  Choose(1, 1);
  Click("Button2");
  QCOMPARE(Fit()->windowTitle(), "Ostrevy fit - " + second + " - TSP, a and b estimated");
}

void FitViewTest::parametersShownWithTheChart_data() {
  QTest::addColumn<int>("support");
  QTest::addColumn<int>("item");
  QTest::addColumn<QStringList>("panels");  // the fields the line shows, in order
  QTest::addColumn<QStringList>("names");
  QTest::newRow("TSP") << 0 << 1 << QStringList{"Panel2", "Panel4", "Panel15"}
                       << QStringList{"a = 10 (fixed)", "m", "b = 30 (fixed)", "n", "log-likelihood"};
  QTest::newRow("UTSP") << 0 << 3 << QStringList{"Panel2", "Panel4", "Panel10", "Panel8", "Panel15"}
                        << QStringList{"m", "n1", "n3", "alpha", "log-likelihood", "iterations"};
  QTest::newRow("triangular, bounds estimated")
      << 1 << 0 << QStringList{"Panel1", "Panel2", "Panel3", "Panel4", "Panel15"}
      << QStringList{"a", "m", "b", "n", "log-likelihood"};
}

void FitViewTest::parametersShownWithTheChart() {
  QFETCH(int, support);
  QFETCH(int, item);
  QFETCH(QStringList, panels);
  QFETCH(QStringList, names);
  Estimate(support, item);
  const QString line = Fit()->findChild<QLabel*>("FitParameters")->text();
  QVERIFY(!Fit()->findChild<QLabel*>("FitParameters")->isHidden());
  // Each field's text as the main window shows it, after its name.
  for (const QString& panel : panels) {
    const QString shown = Text(panel).trimmed();
    QVERIFY2(line.contains(" = " + shown), qPrintable(line + " lacks " + shown));
  }
  int at = 0;
  for (const QString& name : names) {
    const int found = line.indexOf(name, at);
    QVERIFY2(found >= at, qPrintable(line + " lacks " + name));
    at = found;
  }
  QCOMPARE(line.contains("iterations"), item >= 2 && support == 0);
}

void FitViewTest::probabilityPlots() {
  Estimate(0, 2);
  ShowPage("P-P/Q-Q");
  const FittedDistribution fit = Fit()->CurrentFit()->Outcome.Results.Fit;
  const std::vector<extended>& sample = Fit()->Sample().Values;
  QCOMPARE(sample.size(), std::size_t{12});
  const auto points = [&](const QString& chart, const QString& name) {
    for (QAbstractSeries* s : Chart(chart)->series()) {
      if (s->objectName() == name) return static_cast<QXYSeries*>(s)->points();
    }
    qFatal("no series %s", qPrintable(name));
  };
  const QList<QPointF> pp = points("PPChart", "PPPoints");
  const QList<QPointF> qq = points("QQChart", "QQPoints");
  QCOMPARE(pp.size(), 12);
  QCOMPARE(qq.size(), 12);
  for (int i = 0; i < 12; ++i) {
    QCOMPARE(pp[i].x(), static_cast<double>(Cdf(fit, sample[i])));
    QCOMPARE(pp[i].y(), static_cast<double>(PlottingPosition(i + 1, 12)));
    QCOMPARE(qq[i].x(), static_cast<double>(Quantile(fit, PlottingPosition(i + 1, 12))));
    QCOMPARE(qq[i].y(), static_cast<double>(sample[i]));
  }
  QCOMPARE(points("PPChart", "PPDiagonal"), (QList<QPointF>{{0, 0}, {1, 1}}));
  const QList<QPointF> diagonal = points("QQChart", "QQDiagonal");
  QCOMPARE(diagonal.size(), 2);
  QCOMPARE(diagonal[0].x(), diagonal[0].y());
  QCOMPARE(diagonal[1].x(), diagonal[1].y());
  QVERIFY(diagonal[0].x() <= 10 && diagonal[1].x() >= 30);
  QVERIFY(Chart("PPChart")->title().contains("GTSP"));
}

void FitViewTest::spikingDensityIsCapped() {
  // J-shaped: most values crowded just below the upper bound, a few spread
  // below. The UTSP's density there rises far above the histogram.
  QByteArray file;
  for (const char* v : {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8"}) file += QByteArray(v) + "\n";
  for (int i = 0; i < 40; ++i) file += QByteArray::number(0.95 + 0.00025 * i) + "\n";
  Load(file);
  Parameters("0", "0.5", "1", "2");
  Choose(0, 3);
  Click("Button2");
  QVERIFY2(dialogs_.errors.isEmpty(), qPrintable(dialogs_.errors.join(";")));
  double top = 0;
  for (const QPointF& p : Series<QAreaSeries>("DensityChart", "Histogram")->upperSeries()->points()) {
    top = std::max(top, p.y());
  }
  const QList<QPointF> curve = Points("DensityChart", "FittedDensity");
  const FittedDistribution fit = Fit()->CurrentFit()->Outcome.Results.Fit;
  const double peak = static_cast<double>(std::max(DensityLeftOfM(fit), DensityRightOfM(fit)));
  QVERIFY2(peak > 3 * kDensityCapMultiple * top, qPrintable(QString("peak %1, histogram %2").arg(peak).arg(top)));

  // The axis ends within a tick above the cap of 3 times the histogram's
  // top; the curve is cut there and each place it leaves is marked.
  auto* y = qobject_cast<QValueAxis*>(Chart("DensityChart")->axes(Qt::Vertical).front());
  const double cap = static_cast<double>(kDensityCapMultiple) * top;
  QVERIFY2(y->max() >= cap * (1 - 1e-9) && y->max() <= cap + y->tickInterval() * 1.001,
           qPrintable(QString("axis %1, cap %2").arg(y->max()).arg(cap)));
  int atTop = 0;
  for (const QPointF& p : curve) {
    QVERIFY(p.y() <= y->max());
    atTop += p.y() >= y->max() * (1 - 1e-6);
  }
  QVERIFY(atTop > 0);
  auto* cut = Series<QScatterSeries>("DensityChart", "DensityCut");
  QVERIFY(cut->count() >= 1);
  QVERIFY2(cut->name().contains("peak", Qt::CaseInsensitive), qPrintable(cut->name()));
  for (const QPointF& mark : cut->points()) QVERIFY(mark.x() >= fit.A && mark.x() <= fit.B);

  // A fit well inside the histogram keeps the plain axis and has no mark.
  Parameters("0", "0.5", "1", "2");
  Choose(0, 0);
  Click("Button2");
  QVERIFY(!HasSeries("DensityChart", "DensityCut"));
}

void FitViewTest::chartsLineUpAndStayReadable() {
  Estimate(1, 1);
  // Small: no label, title or tick cut short to "...". The larger pages
  // (Compare, Uncertainty) do not hold the view at their size.
  Fit()->resize(400, 350);
  QCOMPARE(Fit()->size(), QSize(400, 350));
  for (const QString& page : {QString("Fit"), QString("P-P/Q-Q")}) {
    ShowPage(page);
    for (QChartView* view : Fit()->findChildren<QChartView*>()) {
      if (!view->isVisible()) continue;
      // The first label cut short, and how many labels are shown. The charts
      // settle over several passes of the event loop, which take long in a
      // sanitizer build on a busy machine: wait for them to.
      const auto labels = [view] {
        QString cut;
        int shown = 0;
        for (QGraphicsItem* item : view->scene()->items()) {
          if (!item->isVisible()) continue;
          QString text;
          if (auto* t = dynamic_cast<QGraphicsTextItem*>(item)) text = t->toPlainText();
          if (auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(item)) text = t->text();
          shown += !text.isEmpty();
          if (cut.isEmpty() && (text.contains("...") || text.contains(QChar(0x2026)))) cut = text;
        }
        return std::make_pair(cut, shown);
      };
      // No label cut short, and the ticks still have labels.
      const auto readable = [&] { const auto [cut, shown] = labels(); return cut.isEmpty() && shown >= 6; };
      QTRY_VERIFY2_WITH_TIMEOUT(readable(), qPrintable(QString("%1: %2 labels, cut: %3").arg(view->objectName()).arg(labels().second).arg(labels().first)), 10000);
    }
  }
  // The two charts of the Fit page share the x range and line up, at any size.
  for (const QSize size : {QSize(400, 350), QSize(900, 700)}) {
    Fit()->resize(size);
    ShowPage("Fit");
    auto* x1 = qobject_cast<QValueAxis*>(Chart("DensityChart")->axes(Qt::Horizontal).front());
    auto* x2 = qobject_cast<QValueAxis*>(Chart("CdfChart")->axes(Qt::Horizontal).front());
    QCOMPARE(x1->min(), x2->min());
    QCOMPARE(x1->max(), x2->max());
    QCOMPARE(x1->tickInterval(), x2->tickInterval());
    QTRY_COMPARE_WITH_TIMEOUT(Chart("DensityChart")->plotArea().left(), Chart("CdfChart")->plotArea().left(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(Chart("DensityChart")->plotArea().right(), Chart("CdfChart")->plotArea().right(), 10000);
  }
}

void FitViewTest::saveAndCopyImage_data() {
  QTest::addColumn<QString>("answer");
  QTest::addColumn<QString>("written");
  QTest::newRow("PNG") << "fit.png" << "fit.png";
  QTest::newRow("SVG") << "fit.svg" << "fit.svg";
  QTest::newRow("PDF") << "fit.PDF" << "fit.PDF";
  QTest::newRow("JPEG") << "fit.jpg" << "fit.jpg";
  QTest::newRow("JPEG, long suffix") << "fit.JPEG" << "fit.JPEG";
  QTest::newRow("BMP") << "fit.bmp" << "fit.bmp";
  QTest::newRow("no known suffix: PNG") << "fit" << "fit.png";
  QTest::newRow("unknown suffix: PNG") << "fit.data" << "fit.data.png";
}

void FitViewTest::saveAndCopyImage() {
  QFETCH(QString, answer);
  QFETCH(QString, written);
  Estimate(1, 0);
  QWidget* page = ShowPage("P-P/Q-Q");
  const QString data = QFileInfo(QStringLiteral("sample%1.txt").arg(files_)).completeBaseName();
  dialogs_.saveAnswers << dir_.filePath(answer);
  Fit()->findChild<QAction*>("SaveImage")->trigger();
  QCOMPARE(dialogs_.suggested, QStringList{dir_.filePath(data + "-triangular-bounds.png")});
  QCOMPARE(dialogs_.errors, QStringList());
  const QString name = dir_.filePath(written);
  const QString suffix = QFileInfo(name).suffix().toLower();
  // The file asked for, or with ".png" added where the suffix names no format.
  QVERIFY(QFileInfo::exists(name));
  QVERIFY(!QFileInfo::exists(name + ".png"));
  if (suffix != "svg" && suffix != "pdf") {
    // Written in the format its suffix names.
    QImageReader reader(name);
    QCOMPARE(QString::fromLatin1(reader.format()), suffix == "jpg" ? QStringLiteral("jpeg") : suffix);
    QCOMPARE(reader.read().size(), page->size() * page->devicePixelRatio());
  } else if (suffix == "svg") {
    QSvgRenderer svg(name);
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBox(), QRect(QPoint(0, 0), page->size()));
  } else {
    QFile pdf(name);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    const qsizetype box = bytes.indexOf("/MediaBox");
    const QRegularExpressionMatch mediaBox =
        QRegularExpression(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])").match(QString::fromLatin1(bytes.mid(box, 60)));
    QVERIFY(mediaBox.hasMatch());
    QCOMPARE(mediaBox.captured(1).toDouble(), page->width());
    QCOMPARE(mediaBox.captured(2).toDouble(), page->height());
  }
  // Cancelled: nothing more written, nothing said; a folder that is not
  // there: said.
  const QStringList files = QDir(dir_.path()).entryList();
  Fit()->findChild<QAction*>("SaveImage")->trigger();
  QCOMPARE(QDir(dir_.path()).entryList(), files);
  dialogs_.saveAnswers << dir_.filePath("missing/fit.png");
  Fit()->findChild<QAction*>("SaveImage")->trigger();
  QCOMPARE(dialogs_.errors.size(), 1);
  // A device that takes no bytes: said, with the reason.
  const QString full = dir_.filePath("full." + suffix);
  QFile::remove(full);
  QVERIFY(QFile::link("/dev/full", full));
  dialogs_.saveAnswers << full;
  Fit()->findChild<QAction*>("SaveImage")->trigger();
  QCOMPARE(dialogs_.errors.size(), 2);
  QVERIFY2(dialogs_.errors.last().startsWith("The image could not be written to " + full + ": "),
           qPrintable(dialogs_.errors.last()));
  QVERIFY2(dialogs_.errors.last().contains("space"), qPrintable(dialogs_.errors.last()));

  // Copy image: the page's picture on the clipboard. Both actions are also
  // on the right-click menu, and the view carries the program's icon.
  QApplication::clipboard()->clear();
  Fit()->findChild<QAction*>("CopyImage")->trigger();
  QCOMPARE(QApplication::clipboard()->image().size(), page->size() * page->devicePixelRatio());
  QCOMPARE(Fit()->contextMenuPolicy(), Qt::ActionsContextMenu);
  QVERIFY(Fit()->actions().contains(Fit()->findChild<QAction*>("SaveImage")));
  QVERIFY(Fit()->actions().contains(Fit()->findChild<QAction*>("CopyImage")));
  QVERIFY(!Fit()->windowIcon().isNull());
  QVERIFY(!Window()->windowIcon().isNull());
}

// A page saved as PDF draws every legend entry of its charts, as the page
// shows them: the dark pixels of each legend's rectangle in the PDF's
// rendering against those of a picture of the page.
void FitViewTest::pdfDrawsEveryLegendEntry() {
  const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
  if (pdftoppm.isEmpty()) QSKIP("pdftoppm (poppler-utils, scripts/deps.sh) is not installed");
  Estimate(0, 1);
  Fit()->resize(1300, 800);  // room for the Compare page's legends
  QSignalSpy compared(Fit()->Compare(), &ComparePage::Finished);
  Fit()->Compare()->Start();
  QVERIFY(compared.wait(60000));
  const auto dark = [](const QImage& image, const QRect& rect) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      for (int x = rect.left(); x <= rect.right(); ++x) count += qGray(image.pixel(x, y)) < 160;
    }
    return count;
  };
  for (const QString title : {"Fit", "Compare"}) {
    QWidget* page = ShowPage(title);
    const QImage shown = page->grab().toImage();
    const QString pdf = dir_.filePath(title + ".pdf");
    QCOMPARE(Fit()->SaveImage(pdf), pdf);
    QProcess render;
    render.start(pdftoppm, {"-r", "72", "-png", "-singlefile", pdf, dir_.filePath(title)});
    QVERIFY(render.waitForFinished(60000));
    QCOMPARE(render.exitCode(), 0);
    const QImage printed(dir_.filePath(title + ".png"));
    QCOMPARE(printed.size(), shown.size());
    int legends = 0;
    for (QChartView* view : page->findChildren<QChartView*>()) {
      QLegend* legend = view->chart()->legend();
      if (!view->isVisible() || !legend->isVisible() || legend->markers().size() < 2) continue;
      const QRect rect = view->mapFromScene(legend->sceneBoundingRect()).boundingRect().translated(view->mapTo(page, QPoint()))
                             .intersected(shown.rect());
      const int onScreen = dark(shown, rect), inPdf = dark(printed, rect);
      QVERIFY2(onScreen > 0 && inPdf > onScreen * 6 / 10,
               qPrintable(QString("%1 %2: %3 dark pixels shown, %4 in the PDF").arg(title, view->objectName())
                              .arg(onScreen).arg(inPdf)));
      ++legends;
    }
    QVERIFY(legends >= 2);
  }
}

void FitViewTest::comparisonAndIntervalPages_data() {
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("table");
  QTest::addColumn<QString>("picture");  // the name the save dialog suggests
  QTest::addColumn<QString>("answer");
  QTest::newRow("Compare") << "Compare" << "CompareTable" << "-compare.png" << "page.svg";
  QTest::newRow("Uncertainty") << "Uncertainty" << "Intervals" << "-tsp-uncertainty.png" << "page.png";
}

// The Compare and Uncertainty pages are pages of the fit view: saved and
// copied whole, and Ctrl+C in their table copies the table, not a picture.
void FitViewTest::comparisonAndIntervalPages() {
  QFETCH(QString, title);
  QFETCH(QString, table);
  QFETCH(QString, picture);
  QFETCH(QString, answer);
  Estimate(0, 1);
  QWidget* page = ShowPage(title);
  const QString data = QFileInfo(QStringLiteral("sample%1.txt").arg(files_)).completeBaseName();
  dialogs_.saveAnswers << dir_.filePath(answer);
  Fit()->findChild<QAction*>("SaveImage")->trigger();
  QCOMPARE(dialogs_.suggested, QStringList{dir_.filePath(data + picture)});
  QCOMPARE(dialogs_.errors, QStringList());
  if (answer.endsWith(".svg")) {
    QSvgRenderer svg(dir_.filePath(answer));
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBox(), QRect(QPoint(0, 0), page->size()));
  } else {
    QCOMPARE(QImage(dir_.filePath(answer)).size(), page->size() * page->devicePixelRatio());
  }

  Fit()->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(Fit()));
  QApplication::clipboard()->clear();
  QTest::keyClick(page, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->image().size(), page->size() * page->devicePixelRatio());
  auto* cells = page->findChild<QTableWidget*>(table);
  cells->setFocus();
  QTest::keyClick(cells, Qt::Key_C, Qt::ControlModifier);
  const QString text = title == "Compare" ? qobject_cast<ComparePage*>(page)->TableText()
                                          : qobject_cast<UncertaintyPage*>(page)->TableText();
  QCOMPARE(QApplication::clipboard()->text(), text);
  QVERIFY(QApplication::clipboard()->image().isNull());
}

void FitViewTest::betterFitLineAndItsCurves() {
  // The search stops at an interior maximum; the best fit has m = b = 0.8.
  Load("0.1\n0.25\n0.3\n0.4\n0.45\n0.6\n0.75\n0.8\n");
  Parameters("0", "0.5", "1");
  Choose(1, 0);
  Click("Button2");
  const QStringList fields = Fields();
  const FitNotices& found = AwaitBestFit();
  QVERIFY(found.Best && !found.Best->Regular);
  const OfferedFit& best = *found.Best;
  QCOMPARE(QString::number(static_cast<double>(best.LogLik), 'f', 3), QString("1.740"));
  QCOMPARE(static_cast<double>(best.Fit.M), 0.8);
  QCOMPARE(static_cast<double>(best.Fit.B), 0.8);

  // One line, the analysis' own, with its button; the fields stay the search's.
  QCOMPARE(found.Lines().size(), std::size_t{1});
  const QString line = QString::fromStdString(found.Lines().front());
  QVERIFY(line.startsWith("A better fit exists: log-likelihood 1.740"));
  QCOMPARE(Fit()->findChild<QLabel*>("FitNotice")->text(), line);
  QVERIFY(!Fit()->findChild<QWidget*>("FitNoticeBar")->isHidden());
  QCOMPARE(Fields(), fields);

  // Both fits on both charts, each named.
  QCOMPARE(Series("DensityChart", "FittedDensity")->name(), QString("Fitted density"));
  for (const QString& chart : {QString("DensityChart"), QString("CdfChart")}) {
    QLineSeries* overlay = Series(chart, chart == "DensityChart" ? "OverlayDensity:best-fit" : "OverlayCdf:best-fit");
    QCOMPARE(overlay->name(), QString("Best fit"));
    QCOMPARE(overlay->points().back().x(), 0.8);
    QCOMPARE(overlay->attachedAxes().size(), 2);
  }

  // The button: the eight fields in a read-only table, copied as label<TAB>text lines.
  auto* button = Fit()->findChild<QToolButton*>("FitNoticeButton");
  QVERIFY(!button->isHidden());
  button->defaultAction()->trigger();
  auto* dialog = Fit()->findChild<QDialog*>("BestFitDialog");
  QVERIFY(dialog && dialog->isVisible());
  auto* table = dialog->findChild<QTableWidget*>("BestFitTable");
  QCOMPARE(table->rowCount(), 8);
  const OfferedFit& expected = best;
  QString lines;
  for (int row = 0; row < 8; ++row) {
    QCOMPARE(table->item(row, 0)->text(), QString(ResultLabel(row)));
    QCOMPARE(table->item(row, 1)->text(), QString::fromStdString(expected.Texts[row]).trimmed());
    lines += table->item(row, 0)->text() + "\t" + table->item(row, 1)->text() + "\n";
  }
  QVERIFY(lines.contains("Log-Likelihood\t1.740"));
  // Read-only: a double-click on a value opens it to select, all of it
  // selected; nothing typed reaches the table.
  for (int row = 0; row < 8; ++row) QVERIFY(!(table->item(row, 0)->flags() & Qt::ItemIsEditable));
  const QString value = table->item(6, 1)->text();
  const QPoint cell = table->visualItemRect(table->item(6, 1)).center();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell);
  auto* editor = table->viewport()->findChild<QLineEdit*>();
  QVERIFY(editor && editor->isVisible() && editor->isReadOnly());
  QCOMPARE(editor->selectedText(), value);
  QTest::keyClicks(editor, "9");
  QTest::keyClick(editor, Qt::Key_Return);
  QCOMPARE(table->item(6, 1)->text(), value);
  QApplication::clipboard()->clear();
  QTest::mouseClick(dialog->findChild<QPushButton*>("CopyBestFit"), Qt::LeftButton);
  QCOMPARE(QApplication::clipboard()->text(), lines);
  QApplication::clipboard()->clear();
  QApplication::setActiveWindow(dialog);  // as a click on it would
  table->setFocus();
  QTest::keySequence(table, QKeySequence::Copy);
  QCOMPARE(QApplication::clipboard()->text(), lines);
  dialog->close();

  // A fixed-bounds estimate of the same sample: no search, no notice, no overlay.
  Choose(0, 0);
  Click("Button2");
  QVERIFY(!Fit()->BestFitSearch()->Running());
  QVERIFY(Fit()->Notice().isEmpty());
  QVERIFY(Fit()->Overlays().isEmpty());
  QVERIFY(!HasSeries("DensityChart", "OverlayDensity:best-fit"));
}

void FitViewTest::degenerateEstimateIsNamed() {
  // U-shaped: the TSP search ends with n < 1, where the likelihood has no maximum.
  QByteArray file;
  const FittedDistribution u = TSPFit(0, 0.5, 1, 0.5);
  for (int i = 1; i <= 30; ++i) file += QByteArray::number(static_cast<double>(Quantile(u, (i - 0.5L) / 30)), 'g', 17) + "\n";
  Load(file);
  Parameters("-1", "0.5", "2");
  Choose(1, 1);
  Click("Button2");
  QVERIFY(Text("Panel4").toDouble() < 1);
  const FitNotices& found = AwaitBestFit();
  QCOMPARE(found.Condition, FitCondition::Degenerate);
  QStringList expected;
  for (const std::string& notice : found.Lines()) expected << QString::fromStdString(notice);
  QVERIFY(expected.size() >= 2);
  const QString shown = Fit()->findChild<QLabel*>("FitNotice")->text();
  QCOMPARE(shown, expected.join("\n"));
  // The plain words first, then the best regular fit, never "a better fit".
  QVERIFY2(expected[0].contains("< 1, where the likelihood has no maximum"), qPrintable(shown));
  QVERIFY2(expected[1].startsWith("The best regular fit (n >= 1, finite bounds): log-likelihood"),
           qPrintable(shown));
  QVERIFY2(!shown.contains("better fit"), qPrintable(shown));
  QVERIFY(HasSeries("DensityChart", "OverlayDensity:best-fit"));
  QCOMPARE(Series("DensityChart", "OverlayDensity:best-fit")->name(), QString("Best fit"));
}

void FitViewTest::gtspBestFitLine() {
  // GTSP with the bounds fixed: the described search stops at 5.6019, the
  // best fit (every threshold, the powers maximised for each) reaches 6.0820.
  Load("0.242\n0.321\n0.396\n0.441\n0.453\n0.454\n0.523\n0.549\n0.58\n0.587\n0.604\n0.659\n0.711\n0.723\n"
       "0.729\n0.747\n0.781\n0.805\n0.837\n0.972\n");
  Parameters("0", "0.5", "1");
  Choose(0, 2);
  Click("Button2");
  const QStringList fields = Fields();
  QVERIFY(Text("Panel15").startsWith("5.6018"));
  const FitNotices& found = AwaitBestFit();
  QVERIFY(found.Best && !found.Best->Regular);
  QCOMPARE(QString::number(static_cast<double>(found.Best->LogLik), 'f', 4), QString("6.0820"));
  QCOMPARE(found.Best->Fit.Model, FitModel::GTSP);
  // The line names both powers; the fields stay the search's.
  const QString shown = Fit()->findChild<QLabel*>("FitNotice")->text();
  QVERIFY2(shown.startsWith("A better fit exists: log-likelihood 6.08195716 at a = 0.0, m = "), qPrintable(shown));
  QVERIFY2(shown.contains(", n1 = ") && shown.contains(", n3 = "), qPrintable(shown));
  QCOMPARE(Fields(), fields);
  QCOMPARE(Series("DensityChart", "OverlayDensity:best-fit")->name(), QString("Best fit"));
  // Its fields as the window writes a GTSP result: bounds fixed (empty), alpha shown.
  Fit()->BestFitSearch()->ShowFields();
  auto* table = Fit()->findChild<QDialog*>("BestFitDialog")->findChild<QTableWidget*>("BestFitTable");
  QCOMPARE(table->item(kFieldA, 1)->text(), QString());
  QCOMPARE(table->item(kFieldAlpha, 1)->text(), QString("1.00000000"));
  QVERIFY(table->item(kFieldLogLik, 1)->text().startsWith("6.0819"));
  Fit()->findChild<QDialog*>("BestFitDialog")->close();
}

void FitViewTest::bestFitOfAnotherSampleIsDropped() {
  // A new file read (or a new estimate) before the search ends: its answer
  // is not shown against the sample or fit that replaced its own.
  Load("0.1\n0.25\n0.3\n0.4\n0.45\n0.6\n0.75\n0.8\n");
  Parameters("0", "0.5", "1");
  Choose(1, 0);
  Click("Button2");
  Load("0.5\n1.5\n2.5\n");
  QVERIFY(!Fit()->BestFitSearch()->Running());
  QTest::qWait(500);
  QVERIFY(Fit()->Notice().isEmpty());
  QVERIFY(Fit()->Overlays().isEmpty());
  QVERIFY(!Fit()->BestFitSearch()->Found());
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  RegisterFontSubstitutes();
  FitViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "FitViewTest.moc"
