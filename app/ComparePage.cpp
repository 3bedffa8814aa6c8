#include "app/ComparePage.h"

#include "app/Dialogs.h"

#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/FitPlot.h"
#include "analysis/StartValues.h"
#include "app/ChartSupport.h"
#include "app/CopyKey.h"
#include "app/FitWindow.h"

namespace ostrevy {

namespace {

constexpr int kCurveSteps = 300;
constexpr int kCheckColumn = 0;
constexpr int kModelColumn = 1;

// One colour per model choice, in the order of kAllModelChoices.
const QColor kColours[] = {QColor(0xc0, 0x20, 0x20), QColor(0x20, 0x80, 0x30), QColor(0x80, 0x30, 0xb0),
                           QColor(0xe0, 0x80, 0x10), QColor(0x10, 0x90, 0xa0), QColor(0x60, 0x60, 0x60)};

std::size_t ChoiceIndex(ModelChoice choice) {
  return static_cast<std::size_t>(std::find(kAllModelChoices.begin(), kAllModelChoices.end(), choice) -
                                  kAllModelChoices.begin());
}

// The table's value columns after the check box and the model: k, then the
// comparison's own columns with the p-values last.
std::vector<ComparisonColumn> TableColumns() {
  std::vector<ComparisonColumn> columns = {
      {"k", [](const ComparisonRow& r) { return std::optional<extended>(r.K); }}};
  for (const ComparisonColumn& c : ComparisonValueColumns()) columns.push_back(c);
  for (const ComparisonColumn& c : ComparisonPValueColumns()) columns.push_back(c);
  return columns;
}
const std::vector<ComparisonColumn> kColumns = TableColumns();
const int kValueColumns = static_cast<int>(kColumns.size());
const int kStatusColumn = 2 + kValueColumns;
const int kMessageColumn = kStatusColumn + 1;
const int kColumnCount = kMessageColumn + 1;

// Sorts by the number behind the text; cells without one sort after all numbers.
class NumberItem : public QTableWidgetItem {
 public:
  NumberItem(const QString& text, double value) : QTableWidgetItem(text) { setData(Qt::UserRole, value); }
  bool operator<(const QTableWidgetItem& other) const override {
    return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
  }
};

QString NumberText(extended v) {
  if (std::isinf(v)) return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
  return QString::number(static_cast<double>(v), 'g', 10);
}


void Attach(QChart* chart, const QString& xTitle, double left, double right, const QString& yTitle, double top) {
  auto* x = MakeAxis(xTitle, left, right, NiceTickInterval(right - left, 8));
  auto* y = MakeAxis(yTitle, 0, top, NiceTickInterval(top, 5));
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  AttachAxes(chart, x, y);
  chart->legend()->setAlignment(Qt::AlignRight);
}

// What the worker thread hands back; read by the page once the thread ended.
struct WorkerResult {
  std::optional<Comparison> comparison;
  std::atomic<int> done{0};
  std::atomic<int> total{0};
};

}  // namespace

ComparePage::ComparePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ComparePage"));
  SaveFileName = [](QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Export comparison"), QString(),
                                        QStringLiteral("CSV files (*.csv)"));
  };

  startButton_ = new QPushButton(QStringLiteral("Compare"), this);
  startButton_->setObjectName(QStringLiteral("CompareButton"));
  replicates_ = new QSpinBox(this);
  replicates_->setObjectName(QStringLiteral("Replicates"));
  replicates_->setRange(0, 100000);
  replicates_->setSingleStep(100);
  replicates_->setToolTip(QStringLiteral("Bootstrap replicates for p-values (0: none)"));
  seed_ = new QSpinBox(this);
  seed_->setObjectName(QStringLiteral("Seed"));
  seed_->setRange(0, 2147483647);
  seed_->setValue(0);
  cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton_->setObjectName(QStringLiteral("CancelButton"));
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("Progress"));
  copyButton_ = new QPushButton(QStringLiteral("Copy"), this);
  copyButton_->setObjectName(QStringLiteral("CopyButton"));
  exportButton_ = new QPushButton(QStringLiteral("Export CSV..."), this);
  exportButton_->setObjectName(QStringLiteral("ExportButton"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("CompareStatus"));

  auto* bar = new QHBoxLayout;
  bar->addWidget(startButton_);
  bar->addWidget(new QLabel(QStringLiteral("Bootstrap replicates:"), this));
  bar->addWidget(replicates_);
  bar->addWidget(new QLabel(QStringLiteral("Seed:"), this));
  bar->addWidget(seed_);
  bar->addWidget(progress_, 1);
  bar->addWidget(cancelButton_);
  bar->addWidget(copyButton_);
  bar->addWidget(exportButton_);

  table_ = new QTableWidget(0, kColumnCount, this);
  table_->setObjectName(QStringLiteral("CompareTable"));
  QStringList headers = {QString(), QStringLiteral("model")};
  for (const ComparisonColumn& c : kColumns) headers << QString::fromLatin1(c.Name);
  headers << QStringLiteral("status") << QStringLiteral("message");
  table_->setHorizontalHeaderLabels(headers);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setStretchLastSection(true);

  densityView_ = MakeChartView(this, QStringLiteral("CompareDensityChart"));
  cdfView_ = MakeChartView(this, QStringLiteral("CompareCdfChart"));
  auto* charts = new QHBoxLayout;
  charts->addWidget(densityView_, 1);
  charts->addWidget(cdfView_, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(bar);
  layout->addWidget(status_);
  layout->addWidget(table_, 2);
  layout->addLayout(charts, 3);

  connect(startButton_, &QPushButton::clicked, this, &ComparePage::Start);
  connect(cancelButton_, &QPushButton::clicked, this, &ComparePage::Cancel);
  connect(copyButton_, &QPushButton::clicked, this, &ComparePage::CopyTable);
  connect(exportButton_, &QPushButton::clicked, this, &ComparePage::ExportCsv);
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() == kCheckColumn) RowToggled(item->row());
  });
  table_->installEventFilter(this);
  SetBusy(false);
}

ComparePage::ComparePage(FitView& form) : ComparePage(static_cast<QWidget*>(nullptr)) {
  form_ = &form;
  connect(&form, &FitView::SampleChanged, this, &ComparePage::FollowForm);
  FollowForm();
}

void ComparePage::FollowForm() {
  if (form_) SetSample(form_->Sample().Values, form_->TypedStart());
}

bool ComparePage::eventFilter(QObject* watched, QEvent* event) {
  // Ctrl+C in the table copies the table.
  if (watched == table_ && ClaimCopyKey(event, [this] { CopyTable(); })) return true;
  return QWidget::eventFilter(watched, event);
}

ComparePage::~ComparePage() {
  if (worker_) {
    cancel_->store(true);
    worker_->wait();
    delete worker_;
  }
}

void ComparePage::SetSample(std::vector<extended> sorted, const FitStart& start) {
  if (sorted == sample_ && start.A == start_.A && start.M == start_.M && start.B == start_.B &&
      start.N == start_.N && generation_ > 0) {
    return;  // the same sample and start: what is shown or running stays
  }
  Cancel();
  ++generation_;
  sample_ = std::move(sorted);
  start_ = start;
  result_.reset();
  table_->setRowCount(0);
  ReplaceChart(densityView_, new QChart);
  ReplaceChart(cdfView_, new QChart);
  status_->setText(sample_.empty() ? QStringLiteral("No sample: read an ordered data file first")
                                   : QStringLiteral("%1 values; press Compare").arg(sample_.size()));
  SetBusy(worker_ != nullptr);
}

void ComparePage::Start() {
  if (worker_) return;
  // The start as typed now; another start than the shown result's drops that.
  FollowForm();
  if (sample_.empty()) return;
  const quint64 generation = ++generation_;
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  auto shared = std::make_shared<WorkerResult>();
  const std::vector<extended> sample = sample_;
  // Typed bounds that do not enclose the sample give way to the data's start
  // (the fixed-bounds rows then fit on the data's bounds); the page says so.
  const CompareStart chosen = ChooseCompareStart(start_, sample_);
  const FitStart start = chosen.Start;
  fromData_ = chosen.FromData;
  const int replicates = replicates_->value();
  const auto seed = static_cast<std::uint64_t>(seed_->value());
  const std::shared_ptr<std::atomic<bool>> cancel = cancel_;
  shared->total = 6;
  worker_ = QThread::create([sample, start, replicates, seed, cancel, shared] {
    FitWorkspace workspace;
    LoadSample(workspace.Store, sample);
    std::optional<Comparison> c = CompareModels(start, workspace, cancel.get());
    shared->done = 6;
    if (c && replicates > 0) {
      BootstrapRequest request;
      request.Replicates = replicates;
      request.Seed = seed;
      request.Cancel = cancel.get();
      request.Progress = [shared](int done, int total) {
        shared->total = 6 + total;
        shared->done = 6 + done;
      };
      if (!AddBootstrapPValues(*c, request)) c.reset();
    }
    if (!cancel->load()) shared->comparison = std::move(c);
  });
  // Progress from the worker's counters, read on this thread.
  auto* timer = new QTimer(worker_);
  timer->setInterval(100);
  connect(timer, &QTimer::timeout, this, [this, shared] {
    progress_->setMaximum(std::max(1, shared->total.load()));
    progress_->setValue(shared->done.load());
  });
  connect(worker_, &QThread::finished, this, [this, generation, shared, timer] {
    timer->stop();
    QThread* ended = worker_;
    worker_ = nullptr;
    ended->deleteLater();
    const bool current = generation == generation_ && shared->comparison && !cancel_->load();
    if (current) Show(std::move(*shared->comparison));
    SetBusy(false);
    if (!current && generation == generation_) status_->setText(QStringLiteral("Cancelled"));
    emit Finished(current);
  });
  progress_->setRange(0, 6);
  progress_->setValue(0);
  status_->setText(replicates > 0 ? QStringLiteral("Fitting the six models, then %1 bootstrap replicates each...")
                                        .arg(replicates)
                                  : QStringLiteral("Fitting the six models..."));
  SetBusy(true);
  timer->start();
  worker_->start();
}

void ComparePage::Cancel() {
  if (worker_ && cancel_) cancel_->store(true);
}

void ComparePage::SetBusy(bool busy) {
  startButton_->setEnabled(!busy && !sample_.empty());
  cancelButton_->setEnabled(busy);
  progress_->setVisible(busy);
  copyButton_->setEnabled(!busy && result_.has_value());
  exportButton_->setEnabled(!busy && result_.has_value());
}

void ComparePage::Show(Comparison comparison) {
  result_ = std::move(comparison);
  const bool pValues = std::any_of(result_->Rows.begin(), result_->Rows.end(),
                                   [](const ComparisonRow& r) { return r.PValues.has_value(); });
  QSignalBlocker block(table_);
  table_->setSortingEnabled(false);
  table_->setRowCount(static_cast<int>(result_->Rows.size()));
  const ComparisonRow* best = result_->Best();
  for (int i = 0; i < static_cast<int>(result_->Rows.size()); ++i) {
    const ComparisonRow& row = result_->Rows[static_cast<std::size_t>(i)];
    auto* check = new NumberItem(QString(), i);
    check->setFlags(row.Ranked() ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled);
    if (row.Ranked()) check->setCheckState(Qt::Checked);
    check->setData(Qt::DecorationRole, kColours[ChoiceIndex(row.Choice)]);
    table_->setItem(i, kCheckColumn, check);
    auto* model = new QTableWidgetItem(QString::fromLatin1(ModelChoiceName(row.Choice)));
    model->setData(Qt::UserRole + 1, static_cast<int>(ChoiceIndex(row.Choice)));
    table_->setItem(i, kModelColumn, model);
    for (int c = 0; c < kValueColumns; ++c) {
      const auto v = kColumns[c].Value(row);
      const double key = v ? static_cast<double>(*v) : std::numeric_limits<double>::infinity();
      table_->setItem(i, 2 + c, new NumberItem(v ? NumberText(*v) : QString(), key));
    }
    table_->setItem(i, kStatusColumn, new QTableWidgetItem(QString::fromLatin1(row.StatusName())));
    QString message = QString::fromStdString(row.Message());
    if (fromData_) {
      message = QStringLiteral("From the data's start") + (message.isEmpty() ? QString() : QStringLiteral("; ")) +
                message;
    }
    table_->setItem(i, kMessageColumn, new QTableWidgetItem(message));
    if (&row == best) {
      for (int c = 0; c < kColumnCount; ++c) {
        QTableWidgetItem* item = table_->item(i, c);
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
        item->setBackground(QColor(0xdf, 0xf0, 0xd8));
        item->setData(Qt::UserRole + 2, true);  // the best row
      }
      model->setToolTip(QStringLiteral("Best by AIC"));
    }
  }
  for (int c = 0; c < 3; ++c) table_->setColumnHidden(2 + kValueColumns - 3 + c, !pValues);
  // Sorting on: the rows in rank order, which the first column holds.
  table_->setSortingEnabled(true);
  table_->sortItems(kCheckColumn, Qt::AscendingOrder);
  table_->resizeColumnsToContents();
  QString status = best ? QStringLiteral("Best by AIC: %1").arg(QString::fromLatin1(ModelChoiceName(best->Choice)))
                       : QStringLiteral("No model could be fitted");
  if (fromData_) {
    status += QStringLiteral(". The typed bounds do not enclose the sample: every model started from the data (%1)")
                  .arg(QString::fromStdString(DescribeStart(result_->Start)));
  }
  status_->setText(status);
  Redraw();
}

void ComparePage::RowToggled(int row) {
  const QTableWidgetItem* model = table_->item(row, kModelColumn);
  const QTableWidgetItem* check = table_->item(row, kCheckColumn);
  if (!model || !check) return;
  const QString name = model->text();
  const bool on = check->checkState() == Qt::Checked;
  for (QChartView* view : {densityView_, cdfView_}) {
    if (!view->chart()) continue;
    for (QAbstractSeries* s : view->chart()->series()) {
      if (s->property("model").toString() == name) s->setVisible(on);
    }
  }
}

void ComparePage::Redraw() {
  auto* density = new QChart;
  auto* cdf = new QChart;
  density->setTitle(QStringLiteral("Fitted densities"));
  cdf->setTitle(QStringLiteral("Distribution functions"));
  if (result_ && !sample_.empty()) {
    extended lo = sample_.front(), hi = sample_.back();
    for (const ComparisonRow& row : result_->Rows) {
      if (!row.Ranked()) continue;
      lo = std::min(lo, row.RankedFit().A);
      hi = std::max(hi, row.RankedFit().B);
    }
    const extended margin = (hi - lo) / 50;
    const Histogram histogram =
        SampleHistogram(sample_, HistogramBinCount(static_cast<int>(sample_.size())), (hi - lo) / 50);
    extended ceiling = 0;
    for (extended h : histogram.Heights) ceiling = std::max(ceiling, h);
    ceiling *= 1.1L;
    if (const ComparisonRow* best = result_->Best()) {
      ceiling = std::max(ceiling, DensityCeiling(best->RankedFit(), histogram));
    }
    density->addSeries(MakeHistogram(histogram, QStringLiteral("Sample"), QStringLiteral("CompareHistogram"),
                                     QStringLiteral("CompareHistogramOutline"), QColor(0xd8, 0xe4, 0xf2),
                                     QColor(0x8a, 0xa4, 0xc4)));
    auto* empirical = MakeLine(QStringLiteral("Empirical"), QStringLiteral("CompareEmpiricalCdf"),
                           EmpiricalCdf(sample_, lo - margin, hi + margin));
    empirical->setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
    cdf->addSeries(empirical);
    for (const ComparisonRow& row : result_->Rows) {
      if (!row.Ranked()) continue;
      const QString name = QString::fromLatin1(ModelChoiceName(row.Choice));
      const QColor colour = kColours[ChoiceIndex(row.Choice)];
      auto* d = MakeLine(name, QStringLiteral("Density:") + name, DensityCurve(row.RankedFit(), kCurveSteps, ceiling));
      auto* f = MakeLine(name, QStringLiteral("Cdf:") + name, CdfCurve(row.RankedFit(), kCurveSteps));
      for (QLineSeries* s : {d, f}) {
        s->setPen(QPen(colour, 1.8));
        s->setProperty("model", name);
      }
      density->addSeries(d);
      cdf->addSeries(f);
    }
    Attach(density, QStringLiteral("x"), static_cast<double>(lo - margin), static_cast<double>(hi + margin),
           QStringLiteral("Density"), static_cast<double>(ceiling));
    Attach(cdf, QStringLiteral("x"), static_cast<double>(lo - margin), static_cast<double>(hi + margin),
           QStringLiteral("Probability"), 1.05);
  }
  ReplaceChart(densityView_, density);
  ReplaceChart(cdfView_, cdf);
  for (int row = 0; row < table_->rowCount(); ++row) RowToggled(row);
}

QString ComparePage::TextOf(QChar separator, bool quote) const {
  const auto cell = [&](QString text) {
    if (quote && (text.contains(separator) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')))) {
      text.replace(QLatin1String("\""), QLatin1String("\"\""));
      return QLatin1Char('"') + text + QLatin1Char('"');
    }
    if (!quote) text.replace(separator, QLatin1Char(' '));
    return text;
  };
  QStringList lines;
  QStringList header;
  for (int c = kModelColumn; c < kColumnCount; ++c) {
    if (!table_->isColumnHidden(c)) header << cell(table_->horizontalHeaderItem(c)->text());
  }
  lines << header.join(separator);
  for (int r = 0; r < table_->rowCount(); ++r) {
    QStringList fields;
    for (int c = kModelColumn; c < kColumnCount; ++c) {
      if (table_->isColumnHidden(c)) continue;
      const QTableWidgetItem* item = table_->item(r, c);
      fields << cell(item ? item->text() : QString());
    }
    lines << fields.join(separator);
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString ComparePage::TableText() const { return TextOf(QLatin1Char('\t'), false); }

QString ComparePage::CsvText() const { return TextOf(QLatin1Char(','), true); }

void ComparePage::CopyTable() const { QApplication::clipboard()->setText(TableText()); }

bool ComparePage::ExportCsv() {
  if (!result_) return false;
  const QString name = SaveFileName(this);
  if (name.isEmpty()) return false;
  QString error;
  const bool written = WriteWholeFile(name, CsvText().toUtf8(), error);
  if (!written) status_->setText(QStringLiteral("Could not write %1: %2").arg(name, error));
  return written;
}

}  // namespace ostrevy
