// The fit report in both formats: the HTML parsed (its sections, tables and
// embedded charts), the PDF's pages rendered to images with pdftoppm and
// checked for their size and for content; the fit view's Save report action
// and its suggested name; ostrevy-fit --report without a display.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <random>

#include "WindowFixture.h"
#include "analysis/Quantile.h"
#include "app/FitWindow.h"
#include "app/Report.h"

using namespace ostrevy;

namespace {

// Share of pixels that are not near white.
double InkShare(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  qint64 ink = 0;
  for (int y = 0; y < rgb.height(); y += 2) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); x += 2) {
      if (qGray(line[x]) < 200) ++ink;
    }
  }
  return static_cast<double>(ink) / ((rgb.height() / 2.0) * (rgb.width() / 2.0));
}

}  // namespace

class ReportTest : public WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    std::mt19937_64 rng(5);
    sample_ = DrawSortedSample(TSPFit(20, 30, 60, 2.5L), 60, rng);
    input_ = ReportInput();
    input_.DataFile = QStringLiteral("/data/durations.txt");
    input_.Sample = sample_;
    input_.Model = ModelChoice::FixedTSP;
    input_.Start = FitStart{"20", "30", "60", "2"};
    input_.FieldTexts = {"", "30.00000000", "", "2.50000000", "2.50000000", "", "-200.00000000", "0.00000000"};
    input_.Fit = TSPFit(20, 30, 60, 2.5L);
    input_.Notices = {"A first notice & <its> words"};
    input_.Probabilities = {0.1L, 0.5L, 0.9L};
    input_.Version = QStringLiteral("9.9.9");
    input_.When = QDateTime(QDate(2026, 12, 14), QTime(12, 0));
  }
  void htmlParsed();
  void pdfPagesRendered();
  void saveReportFromTheFitView();
  void commandLineWritesItWithoutADisplay();

 private:
  std::vector<extended> sample_;
  ReportInput input_;
  QTemporaryDir out_;
};

void ReportTest::htmlParsed() {
  BootstrapOptions options;
  options.Replicates = 30;
  const BootstrapResult bootstrap = RunBootstrap(ModelChoice::FixedTSP, input_.Start, sample_, options, {});
  input_.Bootstrap = &bootstrap;
  const QString name = out_.filePath("r.html");
  QCOMPARE(WriteReport(input_, name), QString());
  QFile file(name);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  QStringList headings, cells, images;
  QList<QImage> charts;
  QString element;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      element = xml.name().toString();
      if (element == "img") {
        const QString src = xml.attributes().value("src").toString();
        QVERIFY(src.startsWith("data:image/png;base64,"));
        charts << QImage::fromData(QByteArray::fromBase64(src.mid(22).toLatin1()), "PNG");
        images << xml.attributes().value("alt").toString();
      }
    } else if (xml.isCharacters() && !xml.isWhitespace()) {
      if (element == "h2") headings << xml.text().toString();
      if (element == "td") cells << xml.text().toString();
    }
  }
  QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
  QCOMPARE(headings, (QStringList{"Data", "Model and starting solution", "Estimate", "Notices", "Summary", "Charts",
                                  "Bootstrap intervals"}));
  for (const QString& cell : {QString("/data/durations.txt"), QString("TSP, a and b fixed"), QString("Parameter M"),
                              QString("30.00000000"), QString("Mean"), QString("P90"), QString("Log-Likelihood")}) {
    QVERIFY2(cells.contains(cell), qPrintable(cell));
  }
  const QString html = [&] {
    file.seek(0);
    return QString::fromUtf8(file.readAll());
  }();
  QVERIFY(html.contains("<li>A first notice &amp; &lt;its&gt; words</li>"));
  QVERIFY(html.contains("Written by Ostrevy 9.9.9 on 2026-12-14 12:00."));
  QVERIFY(html.contains("<th>95 % low</th>"));  // the summary's intervals from the replicates
  QCOMPARE(charts.size(), 2);
  for (const QImage& chart : charts) {
    QVERIFY(!chart.isNull());
    QVERIFY(chart.width() >= 1000);
    QVERIFY2(InkShare(chart) > 0.01, "a chart with content");
  }
  // No comparison was run: no section for it.
  QVERIFY(!html.contains("Model comparison"));
}

void ReportTest::pdfPagesRendered() {
  FitWorkspace workspace;
  LoadSample(workspace.Store, sample_);
  const std::optional<Comparison> comparison = CompareModels(input_.Start, workspace);
  QVERIFY(comparison.has_value());
  input_.Compare = &*comparison;
  const QString name = out_.filePath("r.pdf");
  QCOMPARE(WriteReport(input_, name), QString());
  QFile pdf(name);
  QVERIFY(pdf.open(QIODevice::ReadOnly));
  QVERIFY(pdf.read(5) == "%PDF-");
  const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
  if (pdftoppm.isEmpty()) QSKIP("pdftoppm (poppler-utils, scripts/deps.sh) is not installed");
  QProcess render;
  render.start(pdftoppm, {"-r", "40", "-png", name, out_.filePath("page")});
  QVERIFY(render.waitForFinished(60000));
  QCOMPARE(render.exitCode(), 0);
  const QStringList pages = QDir(out_.path()).entryList({"page-*.png"}, QDir::Files, QDir::Name);
  // Text, charts and the comparison on the page's full width: the six models'
  // columns fit it instead of running down pages one letter wide.
  QVERIFY2(pages.size() >= 3 && pages.size() <= 4, qPrintable(pages.join(' ')));
  for (const QString& page : pages) {
    const QImage image(out_.filePath(page));
    QVERIFY(!image.isNull());
    // A4 at 40 dpi: 331 x 468 pixels.
    QVERIFY(qAbs(image.width() - 331) <= 2);
    QVERIFY(qAbs(image.height() - 468) <= 2);
    QVERIFY2(InkShare(image) > 0.005, qPrintable(page + " is blank"));
  }
  // The page with the charts holds far more ink than a page of tables.
  double most = 0;
  for (const QString& page : pages) most = std::max(most, InkShare(QImage(out_.filePath(page))));
  QVERIFY(most > 0.04);
}

void ReportTest::saveReportFromTheFitView() {
  SetUpWindow();
  Load("0.1\n0.2\n0.25\n0.4\n0.5\n0.7\n0.9\n");
  Parameters("0", "0.5", "1");
  Choose(0, 1);
  Click("Button2");
  auto* form = static_cast<TMainForm*>(Window())->FitForm();
  QVERIFY(form);
  auto* action = form->findChild<QAction*>("SaveReport");
  QVERIFY(action && action->isEnabled());
  QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
  const QString answer = out_.filePath("view-report");
  dialogs_.saveAnswers << answer;
  action->trigger();
  QVERIFY(dialogs_.errors.isEmpty());
  QVERIFY(dialogs_.suggested.last().endsWith("-tsp-report.pdf"));
  QVERIFY(QFileInfo(answer + ".pdf").size() > 1000);  // no suffix: PDF
  // A folder that does not exist: the error box says so.
  dialogs_.saveAnswers << out_.filePath("missing/r.html");
  action->trigger();
  QCOMPARE(dialogs_.errors.size(), 1);
  QVERIFY(dialogs_.errors[0].startsWith("The report could not be written to"));
  // A new sample: no fit, no report.
  Load("1\n2\n3\n");
  QVERIFY(!action->isEnabled());
  TearDownWindow();
}

void ReportTest::commandLineWritesItWithoutADisplay() {
  QFile data(out_.filePath("d.txt"));
  QVERIFY(data.open(QIODevice::WriteOnly));
  for (extended v : sample_) data.write(QByteArray::number(static_cast<double>(v), 'g', 10) + "\n");
  data.close();
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("QT_QPA_PLATFORM");
  run.setProcessEnvironment(env);
  const QString html = out_.filePath("cli.html");
  run.start(OSTREVY_FIT, {"--model", "tsp", "--a", "20", "--m", "30", "--b", "60", "--report", html, data.fileName()});
  QVERIFY(run.waitForFinished(60000));
  QCOMPARE(run.exitCode(), 0);
  QVERIFY(QString::fromUtf8(run.readAllStandardOutput()).startsWith("Parameter A\t\n"));
  QFile file(html);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  QVERIFY(text.contains("<h2>Model comparison</h2>"));
  QVERIFY(text.contains("<th>TSP, a and b estimated</th>"));  // a column per model
  QVERIFY(text.contains("data:image/png;base64,"));
  // A name that is neither .html nor .pdf is bad usage.
  run.start(OSTREVY_FIT, {"--report", out_.filePath("r.doc"), data.fileName()});
  QVERIFY(run.waitForFinished(60000));
  QCOMPARE(run.exitCode(), 64);
  // A file that cannot be written: exit 74 after the fields.
  run.start(OSTREVY_FIT, {"--model", "tsp", "--a", "20", "--m", "30", "--b", "60", "--report", out_.filePath("missing/r.pdf"), data.fileName()});
  QVERIFY(run.waitForFinished(60000));
  QCOMPARE(run.exitCode(), 74);
  QVERIFY(QString::fromUtf8(run.readAllStandardError()).contains("the report could not be written"));
}

QTEST_MAIN(ReportTest)
#include "ReportTest.moc"
