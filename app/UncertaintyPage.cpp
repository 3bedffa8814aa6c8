/*
 * Runs a bootstrap of the current fit as a background job and shows its intervals in a table, with
 * a histogram of the replicates for the selected row. SetFit and Clear set what can be run, Run
 * hands copies of it to the job, and Finished takes the outcome back. The shared state is result_:
 * a successful run replaces it, a cancelled or failed one leaves it, and a new fit or sample
 * empties it. ShowResult and ShowHistogram draw from it, so they have to be called after it
 * changes. UpdateControls follows each change of state, and RunEnded tells listeners such as the
 * Summary page that a run is over.
 */
#include "app/UncertaintyPage.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

#include "analysis/FitPlot.h"
#include "analysis/Notices.h"
#include "command/Vocabulary.h"
#include "app/ChartSupport.h"
#include "app/CopyKey.h"
#include "app/FitWindow.h"
#include "text/NumberText.h"

namespace ostrevy {

// What one run of the bootstrap hands back: its result, or why it has none.
struct UncertaintyPage::Job {
  // Null when RunBootstrap threw, and then error holds the message. A cancelled run or a sample
  // that could not be fitted still has a result, told apart by its Status.
  std::unique_ptr<BootstrapResult> result;
  QString error;
};

namespace {

// ShowResult lists its cells in this same order, and the table takes its column count from here. A
// column added here needs a cell there as well.
const QStringList kColumns = {QStringLiteral("Quantity"),       QStringLiteral("Estimate"),
                              QStringLiteral("Std. error"),     QStringLiteral("Percentile low"),
                              QStringLiteral("Percentile high"), QStringLiteral("BCa low"),
                              QStringLiteral("BCa high")};

QString Number(extended value) { return QString::fromStdString(FormatFixed(value, 0, 8)); }

// An upright line at x from 0 to top, used to mark a value across the histogram. The caller has to
// add it to a chart, which then owns it. An empty name keeps it out of the legend.
QLineSeries* Vertical(const QString& name, const QString& objectName, extended x, double top, const QPen& pen) {
  auto* line = new QLineSeries;
  line->setName(name);
  line->setObjectName(objectName);
  line->append(static_cast<double>(x), 0);
  line->append(static_cast<double>(x), top);
  line->setPen(pen);
  return line;
}

}  // namespace

UncertaintyPage::UncertaintyPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("UncertaintyPage"));

  replicates_ = new QSpinBox(this);
  replicates_->setObjectName(QStringLiteral("Replicates"));
  replicates_->setRange(10, kMaxIntervalReplicates);
  replicates_->setValue(1000);
  level_ = new QDoubleSpinBox(this);
  level_->setObjectName(QStringLiteral("Level"));
  level_->setRange(50.0, 99.9);
  level_->setDecimals(1);
  level_->setValue(95.0);
  level_->setSuffix(QStringLiteral(" %"));
  kind_ = new QComboBox(this);
  kind_->setObjectName(QStringLiteral("Kind"));
  kind_->addItem(QStringLiteral("Parametric (draws from the fit)"));
  kind_->addItem(QStringLiteral("Nonparametric (resampled data)"));
  seed_ = new QLineEdit(QStringLiteral("0"), this);
  seed_->setObjectName(QStringLiteral("Seed"));
  // Twenty digits are enough for the largest 64-bit number but also let larger ones through, such
  // as twenty nines. Run therefore checks the value again.
  seed_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,20}")), seed_));

  run_ = new QPushButton(QStringLiteral("Run"), this);
  run_->setObjectName(QStringLiteral("Run"));
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("Cancel"));
  copy_ = new QPushButton(QStringLiteral("Copy table"), this);
  copy_->setObjectName(QStringLiteral("CopyTable"));
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("Progress"));
  // A range of 0 to 1 at value 0 shows an idle, empty bar; Qt would draw 0 to 0 as a moving busy
  // bar.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("Status"));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  // Above the table, in red, when the intervals may mislead: many replicates
  // refused or faulted, an interval that leaves out its estimate.
  warning_ = new QLabel(this);
  warning_->setObjectName(QStringLiteral("Warning"));
  warning_->setWordWrap(true);
  warning_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  warning_->setStyleSheet(QStringLiteral("color: #b00000;"));
  warning_->hide();

  table_ = new QTableWidget(0, static_cast<int>(kColumns.size()), this);
  table_->setObjectName(QStringLiteral("Intervals"));
  table_->setHorizontalHeaderLabels(kColumns);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->installEventFilter(this);

  chart_ = new QChartView(new QChart, this);
  chart_->setObjectName(QStringLiteral("ReplicateHistogram"));
  chart_->setRenderHint(QPainter::Antialiasing);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Replicates"), replicates_);
  form->addRow(QStringLiteral("Level"), level_);
  form->addRow(QStringLiteral("Kind"), kind_);
  form->addRow(QStringLiteral("Seed"), seed_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(run_);
  buttons->addWidget(cancel_);
  buttons->addWidget(progress_, 1);
  buttons->addWidget(copy_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  layout->addWidget(status_);
  layout->addWidget(warning_);
  layout->addWidget(table_, 1);
  layout->addWidget(chart_, 2);

  connect(run_, &QPushButton::clicked, this, &UncertaintyPage::Run);
  connect(cancel_, &QPushButton::clicked, this, &UncertaintyPage::Cancel);
  connect(copy_, &QPushButton::clicked, this, &UncertaintyPage::CopyTable);
  // Passes on the new row and ignores the signal's other arguments. The signal also comes when
  // code moves the current cell, as ShowResult does.
  connect(table_, &QTableWidget::currentCellChanged, this, [this](int row) { ShowHistogram(row); });
  UpdateControls();
}

// Follows the form: a new fit replaces the inputs, while a new sample empties the page until it is
// fitted.
UncertaintyPage::UncertaintyPage(FitView& form) : UncertaintyPage(static_cast<QWidget*>(nullptr)) {
  const auto follow = [this, &form] {
    if (const FitView::FitData* fit = form.CurrentFit()) {
      SetFit(fit->Model, fit->Start, form.Sample().Values);
    } else {
      Clear();
    }
  };
  connect(&form, &FitView::FitChanged, this, follow);
  connect(&form, &FitView::SampleChanged, this, &UncertaintyPage::Clear);
  // Called once by hand, to pick up a fit that the form already had before these connections were
  // made.
  follow();
}

UncertaintyPage::~UncertaintyPage() = default;  // the job cancels and joins its thread

bool UncertaintyPage::eventFilter(QObject* watched, QEvent* event) {
  // Ctrl+C in the table copies the table.
  if (watched == table_ && ClaimCopyKey(event, [this] { CopyTable(); })) return true;
  return QWidget::eventFilter(watched, event);
}

// Clear has to come first: it stops a job working on the old fit and also resets haveFit_ and
// sample_, which are set again below it. The sample is the page's own copy, so later changes in
// the form do not reach it.
void UncertaintyPage::SetFit(ModelChoice choice, const FitStart& start, std::vector<extended> sample) {
  Clear();
  choice_ = choice;
  start_ = start;
  sample_ = std::move(sample);
  haveFit_ = true;
  status_->setText(QStringLiteral("%1: press Run for bootstrap intervals.").arg(ModelChoiceTitle(choice)));
  UpdateControls();
}

// The job is stopped before the data goes, and result_ is reset before ShowResult so that the
// table and chart come out empty. UpdateControls is last because the copy button depends on the
// table's row count. RunEnded is not emitted, even when a job was stopped.
void UncertaintyPage::Clear() {
  StopJob();
  haveFit_ = false;
  sample_.clear();
  result_.reset();
  ShowResult();
  progress_->setRange(0, 1);
  progress_->setValue(0);
  status_->setText(QStringLiteral("No fit: estimate first."));
  UpdateControls();
}

void UncertaintyPage::Run() {
  // Checked here as well as through the button's state, so a direct call cannot start a second job
  // or run without a fit.
  if (!haveFit_ || job_.Running()) return;
  BootstrapOptions options;
  options.Replicates = replicates_->value();
  // The box holds a percentage and the options take a fraction: 95.0 becomes 0.95.
  options.Level = static_cast<extended>(level_->value()) / 100;
  // Index 1 is the second entry added in the constructor, so the order there must stay in step
  // with this test.
  options.Kind = kind_->currentIndex() == 1 ? BootstrapKind::Nonparametric : BootstrapKind::Parametric;
  const std::string seedText = seed_->text().toStdString();
  const auto [end, ec] = std::from_chars(seedText.data(), seedText.data() + seedText.size(), options.Seed);
  // The whole text has to be one number that fits. "12a" is refused because parsing stops before
  // the end, and 18446744073709551616 because it is one past the largest 64-bit value.
  if (seedText.empty() || ec != std::errc() || end != seedText.data() + seedText.size()) {
    status_->setText(QStringLiteral("The seed is a whole number from 0 to 18446744073709551615."));
    return;
  }

  // The previous run's intervals stay on show until this run has finished,
  // so a cancelled or failed run loses nothing.
  progress_->setRange(0, 100);
  progress_->setValue(0);
  status_->setText(QStringLiteral("Running %1 replicates...").arg(options.Replicates));

  // The work reads its own copies; the job cancels and joins it before the
  // page goes.
  const auto work = [options, choice = choice_, start = start_, sample = sample_](const BackgroundJob::Control& control) {
    ReplicateControl replicates;
    replicates.Cancel = control.CancelFlag();
    // Captures control by reference, which is good for as long as this call of the work lasts;
    // replicates is a local of the same call.
    replicates.Progress = [&control](int done, int total) { control.Progress(done, total); };
    Job job;
    // An exception is turned into text here, so that Finished can show it in the status line like
    // any other outcome.
    try {
      // The job's flag also stops the sample's own fit, not only the replicates.
      job.result = std::make_unique<BootstrapResult>(RunBootstrap(choice, start, sample, options, replicates));
    } catch (const std::exception& e) {
      job.error = QString::fromUtf8(e.what());
    }
    return std::make_shared<Job>(std::move(job));
  };
  BackgroundJob::Hooks hooks;
  hooks.Progress = [this](int done, int total) {
    // Widened before the multiplication, since 30000000 * 100 is more than an int holds. A total
    // of 0 counts as 1 to avoid dividing by zero; 250 of 1000 gives 25.
    progress_->setValue(static_cast<int>(static_cast<long long>(done) * 100 / std::max(1, total)));
  };
  job_.Start(work, [this](const std::shared_ptr<Job>& job) { Finished(job); }, std::move(hooks));
  // Comes after Start, when the job counts as running: Run and the inputs are switched off and
  // Cancel is switched on.
  UpdateControls();
}

// A stopped job never reaches Finished, so the bar, the status, the controls and RunEnded are all
// dealt with here. With no job running nothing happens and no signal goes out.
void UncertaintyPage::Cancel() {
  if (!job_.Running()) return;
  StopJob();
  progress_->setValue(0);
  status_->setText(CancelledText());
  UpdateControls();
  emit RunEnded();
}

// Used by Cancel and by Finished, so both ways a run can be cancelled read the same.
QString UncertaintyPage::CancelledText() const {
  return result_ ? QStringLiteral("Cancelled: the previous run's intervals stay on show.")
                 : QStringLiteral("Cancelled: no intervals.");
}

// Cancels the running job: its fits stop at their next poll, and its end is
// never taken for a result.
void UncertaintyPage::StopJob() { job_.Cancel(); }

// Takes the outcome of a job that was not stopped. Whichever branch is taken, the controls are
// updated and RunEnded is emitted, so a listener hears of failed runs too.
void UncertaintyPage::Finished(const std::shared_ptr<Job>& job) {
  progress_->setValue(100);
  // A run without a result leaves the previous one on show, and says so.
  const QString kept = result_ ? QStringLiteral(" The previous run's intervals stay on show.") : QString();
  // The missing result has to be ruled out first, because the branches after it read through the
  // pointer.
  if (!job->result) {
    status_->setText(QStringLiteral("The bootstrap stopped: %1.").arg(job->error) + kept);
  } else if (job->result->Status == BootstrapStatus::Cancelled) {
    // Undoes the full bar set at the top, as this run did not get to its end.
    progress_->setValue(0);
    status_->setText(CancelledText());
  } else if (job->result->Status == BootstrapStatus::NoFit) {
    status_->setText(QStringLiteral("The sample itself could not be fitted: %1")
                         .arg(QString::fromStdString(job->result->Original.Message())) + kept);
  } else {
    // The one branch that replaces the result on show. ShowResult also writes the status line, so
    // no text is set here.
    result_ = std::move(job->result);
    ShowResult();
  }
  UpdateControls();
  emit RunEnded();
}

// Draws the page anew from result_, starting from an empty table and a hidden warning so that
// nothing of an earlier run remains. Without a result it stops there and leaves the status line to
// the caller.
void UncertaintyPage::ShowResult() {
  table_->setRowCount(0);
  warning_->clear();
  warning_->hide();
  if (!result_) {
    // Row -1 matches no parameter, so this puts an empty chart in place of the old one.
    ShowHistogram(-1);
    return;
  }
  const BootstrapResult& r = *result_;
  const int total = r.Options.Replicates;
  QString text = QStringLiteral("%1 of %2 replicates fitted (%3 bootstrap, %4 % level, seed %5).")
                     .arg(r.Done)
                     .arg(total)
                     .arg(r.Options.Kind == BootstrapKind::Parametric ? QStringLiteral("parametric")
                                                                     : QStringLiteral("nonparametric"))
                     .arg(static_cast<double>(r.Options.Level * 100))
                     .arg(r.Options.Seed);
  if (r.Refused > 0) {
    // The number goes in before the message, so a percent sign followed by a digit in the message
    // is not taken for a place to fill.
    text += QStringLiteral(" %1 refused (first: %2).").arg(r.Refused).arg(QString::fromStdString(r.FirstRefusal));
  }
  if (r.Faulted > 0) {
    text += QStringLiteral(" %1 faulted (first: %2).").arg(r.Faulted).arg(QString::fromStdString(r.FirstFault));
  }
  if (r.NotConverged > 0) text += QStringLiteral(" %1 stopped at the iteration cap.").arg(r.NotConverged);
  if (r.JackknifeFailed > 0) {
    text += QStringLiteral(" No BCa intervals: %1 of %2 jackknife fits failed.").arg(r.JackknifeFailed).arg(r.JackknifeFits);
  }
  if (const std::string note = SupportBoundIntervalNote(r.Choice); !note.empty()) {
    text += QLatin1Char(' ') + QString::fromStdString(note) + QLatin1Char('.');
  }
  status_->setText(text);

  QStringList warnings;
  if (const std::string warning = FailedReplicatesWarning(r); !warning.empty()) {
    warnings << QStringLiteral("Warning: %1.").arg(QString::fromStdString(warning));
  }
  // Counts on the failure note being first in Notes whenever ManyFailed holds. With two notes,
  // ManyFailed shows just the second, and otherwise both appear.
  for (const ParameterInterval& p : r.Parameters) {
    // The count, each parameter's first note then, is said once, above.
    for (std::size_t i = r.ManyFailed() ? 1 : 0; i < p.Notes.size(); ++i) {
      warnings << QStringLiteral("%1: %2.").arg(QString::fromUtf8(ResultLabel(p.Field)), QString::fromStdString(p.Notes[i]));
    }
  }
  if (!warnings.isEmpty()) {
    warning_->setText(warnings.join(QLatin1Char('\n')));
    warning_->show();
  }

  table_->setRowCount(static_cast<int>(r.Parameters.size()));
  for (int row = 0; row < table_->rowCount(); ++row) {
    const ParameterInterval& p = r.Parameters[static_cast<std::size_t>(row)];
    // One text for each entry of kColumns, in that order, since the loop below indexes this array
    // by table column. An estimate without a standard error or an interval gets blank cells, not
    // zeros.
    const QString cells[] = {
        QString::fromUtf8(ResultLabel(p.Field)),
        Number(p.Estimate),
        p.StdError ? Number(*p.StdError) : QString(),
        p.Percentile ? Number(p.Percentile->Low) : QString(),
        p.Percentile ? Number(p.Percentile->High) : QString(),
        p.BCa ? Number(p.BCa->Low) : QString(),
        p.BCa ? Number(p.BCa->High) : QString(),
    };
    for (int column = 0; column < table_->columnCount(); ++column) {
      table_->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
  }
  table_->setCurrentCell(0, 0);
  // Called directly too, because currentCellChanged comes only when the current cell changes. With
  // no parameter rows it would not come, and the previous chart would stay.
  ShowHistogram(0);
}

// Builds a whole new chart for one parameter, where the table row is also the index into
// Parameters. A row out of range, a missing result or a parameter without replicate values gives
// an empty chart; the last test also protects the calls of front and back below.
void UncertaintyPage::ShowHistogram(int row) {
  auto* chart = new QChart;
  chart->legend()->setAlignment(Qt::AlignBottom);
  if (result_ && row >= 0 && row < static_cast<int>(result_->Parameters.size()) &&
      !result_->Parameters[static_cast<std::size_t>(row)].Values.empty()) {
    const ParameterInterval& p = result_->Parameters[static_cast<std::size_t>(row)];
    chart->setTitle(QStringLiteral("%1: %2 replicates").arg(ResultLabel(p.Field)).arg(p.Values.size()));
    // Last minus first is the full range only if Values is in ascending order, which this relies
    // on.
    const extended spread = p.Values.back() - p.Values.front();
    // Twice the suggested number of bins, held between 10 and 60: 4 becomes 10, 11 becomes 22 and
    // 40 becomes 60. The last argument is a twentieth of the spread. If all replicates are equal
    // it is a hundredth of the estimate's size, at least 0.000001, so it stays above zero: an
    // estimate of 5 gives 0.05.
    const Histogram histogram =
        SampleHistogram(p.Values, std::clamp(HistogramBinCount(static_cast<int>(p.Values.size())) * 2, 10, 60),
                        spread > 0 ? spread / 20 : std::max<extended>(std::fabs(p.Estimate) / 100, 1e-6L));
    extended top = 0;
    auto* outline = new QLineSeries;
    outline->append(static_cast<double>(histogram.Edges.front()), 0);
    // Traces each bar as up, across and back down to 0, so neighbouring bars keep a line between
    // them. That makes three points a bin after the starting one, 31 for ten bins. Edges needs one
    // entry more than there are bins.
    for (int i = 0; i < histogram.Bins(); ++i) {
      outline->append(static_cast<double>(histogram.Edges[i]), static_cast<double>(histogram.Heights[i]));
      outline->append(static_cast<double>(histogram.Edges[i + 1]), static_cast<double>(histogram.Heights[i]));
      outline->append(static_cast<double>(histogram.Edges[i + 1]), 0);
      top = std::max(top, histogram.Heights[i]);
    }
    auto* bars = new QAreaSeries(outline);
    // The area series does not own its line: tie it to the bars, so the chart
    // frees both together.
    outline->setParent(bars);
    bars->setName(QStringLiteral("Replicates (histogram)"));
    bars->setObjectName(QStringLiteral("Histogram"));
    bars->setProperty("bins", histogram.Bins());
    bars->setColor(QColor(0xb8, 0xcf, 0xe8));
    bars->setBorderColor(QColor(0x4a, 0x6f, 0x9a));
    chart->addSeries(bars);
    // The marker lines stand a tenth taller than the highest bar: 2.2 over a bar of 2.
    const double height = static_cast<double>(top) * 1.1;
    // Starts from the histogram's edges and is widened below for the BCa limits and the estimate,
    // which can lie outside the replicates and would otherwise be cut off.
    extended lo = histogram.Edges.front(), hi = histogram.Edges.back();
    QPen intervalPen(QColor(0xc0, 0x20, 0x20), 2, Qt::DashLine);
    if (p.Percentile) {
      // The low line carries the interval's name and the high line has none, so the legend shows
      // one entry for the pair.
      chart->addSeries(Vertical(QStringLiteral("Percentile interval"), QStringLiteral("PercentileLow"),
                                p.Percentile->Low, height, intervalPen));
      auto* high = Vertical(QString(), QStringLiteral("PercentileHigh"), p.Percentile->High, height, intervalPen);
      chart->addSeries(high);
    }
    if (p.BCa) {
      QPen bcaPen(QColor(0x20, 0x80, 0x30), 2, Qt::DotLine);
      chart->addSeries(Vertical(QStringLiteral("BCa interval"), QStringLiteral("BcaLow"), p.BCa->Low, height, bcaPen));
      chart->addSeries(Vertical(QString(), QStringLiteral("BcaHigh"), p.BCa->High, height, bcaPen));
      lo = std::min(lo, p.BCa->Low);
      hi = std::max(hi, p.BCa->High);
    }
    chart->addSeries(Vertical(QStringLiteral("Estimate"), QStringLiteral("Estimate"), p.Estimate, height,
                              QPen(Qt::black, 2)));
    lo = std::min(lo, p.Estimate);
    hi = std::max(hi, p.Estimate);
    // Round ticks on both axes: x at whole multiples of a 1-2-2.5-5 step,
    // the density axis from 0 up to the next tick above the tallest bar.
    const extended margin = hi > lo ? (hi - lo) / 40 : 1e-6L;
    // The margin is counted on both sides: a range of 4 gets 0.1 at each end, and the ticks are
    // chosen for 4.2. When lo equals hi, the fixed margin keeps the axis from having zero width.
    const extended xTick = NiceTickInterval(hi - lo + 2 * margin, 8);
    const extended yTick = NiceTickInterval(height, 5);
    auto* x = MakeAxis(QString::fromUtf8(ResultLabel(p.Field)), static_cast<double>(lo - margin),
                       static_cast<double>(hi + margin), xTick);
    auto* y = MakeAxis(QStringLiteral("Density"), 0, static_cast<double>(RoundUpTo(height, yTick)), yTick);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Has to come after the series and both axes are in the chart, because Qt attaches a series
    // only to an axis that its chart already holds.
    AttachAxes(chart, x, y);
    // The unnamed second lines of each interval stay out of the legend.
    for (QAbstractSeries* s : chart->series()) {
      if (s->name().isEmpty()) {
        for (auto* marker : chart->legend()->markers(s)) marker->setVisible(false);
      }
    }
  }
  // QChartView does not delete the chart that setChart replaces, so it is kept here and deleted
  // once the new one is in place. Its series and axes go with it.
  QChart* old = chart_->chart();
  chart_->setChart(chart);
  delete old;
}

QString UncertaintyPage::TableText() const {
  QString text = kColumns.join(QLatin1Char('\t')) + QLatin1Char('\n');
  for (int row = 0; row < table_->rowCount(); ++row) {
    QStringList cells;
    // Reads the items without a null check, which holds because ShowResult fills every cell of the
    // rows it makes. With no result the text is the header line alone.
    for (int column = 0; column < table_->columnCount(); ++column) cells << table_->item(row, column)->text();
    text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  return text;
}

void UncertaintyPage::CopyTable() const { QGuiApplication::clipboard()->setText(TableText()); }

// Works out the state of the buttons and inputs afresh from the job, the fit and the table, so
// call it after any of them changes. Copying depends on the table alone, so the previous intervals
// can be copied while a new run is under way. The inputs are locked during a run and keep showing
// the settings it was started with.
void UncertaintyPage::UpdateControls() {
  const bool running = job_.Running();
  run_->setEnabled(haveFit_ && !running);
  cancel_->setEnabled(running);
  copy_->setEnabled(table_->rowCount() > 0);
  for (QWidget* w : std::initializer_list<QWidget*>{replicates_, level_, kind_, seed_}) w->setEnabled(!running);
}

}  // namespace ostrevy
