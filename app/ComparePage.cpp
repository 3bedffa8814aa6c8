/*
 * Runs the comparison of the model choices on the current sample in a background job and shows the
 * result as a sortable table and four charts. Start copies its inputs into the job, and Show takes
 * the finished comparison, fills the table and calls Redraw. The table can be sorted, so its rows
 * are tied back to the result by a stored model index through RowAt, and curves are tied to their
 * model by a property that RowToggled looks up. SetSample drops the result when the sample or
 * start changes, and a generation counter keeps an outdated run from writing its cancelled status
 * over newer text. Copy and export build their text from the result at full precision, in the
 * table's current row order.
 */
#include "app/ComparePage.h"

#include "app/Dialogs.h"

#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/FitPlot.h"
#include "analysis/ProbabilityPlots.h"
#include "analysis/StartValues.h"
#include "app/ChartSupport.h"
#include "app/CopyKey.h"
#include "app/FitWindow.h"
#include "text/FullPrecision.h"

namespace ostrevy {

namespace {

constexpr int kCurveSteps = 300;
constexpr int kCheckColumn = 0;
constexpr int kModelColumn = 1;

// One colour per model choice, in the order of kAllModelChoices.
const QColor kColours[] = {QColor(0xc0, 0x20, 0x20), QColor(0x20, 0x80, 0x30), QColor(0x80, 0x30, 0xb0),
                           QColor(0xe0, 0x80, 0x10), QColor(0x10, 0x90, 0xa0), QColor(0x60, 0x60, 0x60)};

// The index serves both kAllModelChoices and kColours, so the two lists must keep the same order
// and length. A choice that is not in the list would give the index one past the end.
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
// These constants are initialised from top to bottom, each from the one before. Table column 0 is
// the check box, 1 the model, 2 onwards the entries of kColumns, then status and message. These
// are logical columns, which stay the same when the header shows them in another order.
const std::vector<ComparisonColumn> kColumns = TableColumns();
const int kValueColumns = static_cast<int>(kColumns.size());
const int kStatusColumn = 2 + kValueColumns;
const int kMessageColumn = kStatusColumn + 1;
const int kColumnCount = kMessageColumn + 1;

// Sorts by the number behind the text; cells without one sort after all numbers.
class NumberItem : public QTableWidgetItem {
 public:
  // The number sits in Qt::UserRole apart from the text, so 10 sorts after 9 where text would put
  // it before. The first column uses the same class with an empty text and the row's rank as its
  // number.
  NumberItem(const QString& text, double value) : QTableWidgetItem(text) { setData(Qt::UserRole, value); }
  bool operator<(const QTableWidgetItem& other) const override {
    return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
  }
};

// The table shows seven significant digits, so that its key columns fit
// the view; the tooltip, the copy and the CSV file carry every digit.
QString NumberText(extended v) {
  // An infinite value gets a fixed spelling. Others are rounded for display only: 1234.56789 shows
  // as 1234.568.
  if (std::isinf(v)) return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
  return QString::number(static_cast<double>(v), 'g', 7);
}

QString FullText(extended v) { return QString::fromStdString(ShortestText(v)); }

// The columns shown first after the frozen ones, in this order: what the
// models are compared by. The estimates, the status and the message follow.
const char* const kKeyColumns[] = {"k",  "loglik", "AIC", "BIC",  "AICc",  "KS",
                                   "CvM", "AD",    "p_KS", "p_CvM", "p_AD"};

// A chart view this wide or wider has room for a legend of the models' names.
constexpr int kLegendWidth = 520;

// Call this after the series are in the chart: AttachAxes reaches only those already there, and
// the axes themselves must belong to the chart before a series can be attached to them.
void Attach(QChart* chart, const QString& xTitle, extended left, extended right, extended xTick, const QString& yTitle,
            extended bottom, extended top, extended yTick) {
  auto* x = MakeAxis(xTitle, static_cast<double>(left), static_cast<double>(right), xTick);
  // The top a hair above the last tick, so that tick keeps its label.
  auto* y = MakeAxis(yTitle, static_cast<double>(bottom), static_cast<double>(top + (top - bottom) * 1e-9L), yTick);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  AttachAxes(chart, x, y);
  chart->legend()->setAlignment(Qt::AlignRight);
}

// Why no row has a fit: each message once, with the models that gave it.
QString NoFitText(const Comparison& comparison) {
  // The two lists run in parallel: models[i] names the models that gave messages[i]. If two models
  // share one message and a third has another, the text has two parts, the first headed by both
  // names joined with " / ". A single message is shown once, marked as holding for every model.
  QStringList messages;
  QList<QStringList> models;
  for (const ComparisonRow& row : comparison.Rows) {
    QString message = QString::fromStdString(row.Message());
    // A row without a message is described by its status name, so that its model still appears
    // with a reason.
    if (message.isEmpty()) message = QString::fromLatin1(row.StatusName());
    message.replace(QLatin1Char('\n'), QStringLiteral("; "));
    qsizetype at = messages.indexOf(message);
    if (at < 0) {
      at = messages.size();
      messages << message;
      models << QStringList();
    }
    models[at] << QString::fromUtf8(ModelChoiceTitle(row.Choice));
  }
  if (messages.size() == 1) return QStringLiteral("No model could be fitted: %1 (every model)").arg(messages.front());
  QStringList parts;
  for (qsizetype i = 0; i < messages.size(); ++i) parts << models[i].join(QStringLiteral(" / ")) + QStringLiteral(": ") + messages[i];
  return QStringLiteral("No model could be fitted. ") + parts.join(QStringLiteral("; "));
}

// A comment line of the CSV file: one line whatever the text holds.
QString CommentLine(QString text) {
  // A line break inside a file name or label would end the comment and turn the rest into a data
  // line of the CSV file.
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return QStringLiteral("# ") + text + QLatin1Char('\n');
}

}  // namespace

ComparePage::ComparePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ComparePage"));
  // ExportCsv asks for the file through this replaceable function, so the dialog can be swapped
  // for another source of names. An empty name means that no file was chosen.
  SaveFileName = [](QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Export comparison"), suggested,
                                        QStringLiteral("CSV files (*.csv)"));
  };

  startButton_ = new QPushButton(QStringLiteral("Compare"), this);
  startButton_->setObjectName(QStringLiteral("CompareButton"));
  replicates_ = new QSpinBox(this);
  replicates_->setObjectName(QStringLiteral("Replicates"));
  // Zero skips the bootstrap, and the p-value columns are then hidden.
  replicates_->setRange(0, kMaxComparisonReplicates);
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
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  // Two rows of controls, so that all of them show at the fit view's
  // default width: what to run, then the run and what to do with its table.
  auto* settings = new QHBoxLayout;
  settings->addWidget(startButton_);
  settings->addWidget(new QLabel(QStringLiteral("Bootstrap replicates:"), this));
  settings->addWidget(replicates_);
  settings->addWidget(new QLabel(QStringLiteral("Seed:"), this));
  settings->addWidget(seed_);
  settings->addStretch(1);
  auto* actions = new QHBoxLayout;
  actions->addWidget(progress_, 1);
  actions->addStretch(0);
  actions->addWidget(cancelButton_);
  actions->addWidget(copyButton_);
  actions->addWidget(exportButton_);

  table_ = new QTableWidget(0, kColumnCount, this);
  table_->setObjectName(QStringLiteral("CompareTable"));
  QStringList headers = {QString(), QStringLiteral("model")};
  for (const ComparisonColumn& c : kColumns) headers << QString::fromLatin1(c.Name);
  headers << QStringLiteral("status") << QStringLiteral("message");
  table_->setHorizontalHeaderLabels(headers);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->verticalHeader()->setVisible(false);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 8);
  table_->horizontalHeader()->setStretchLastSection(true);
  // The key columns first (the copy and the file keep the columns' order).
  QHeaderView* header = table_->horizontalHeader();
  // Moving a section changes only where a column is shown. Logical numbers stay, so the column
  // constants, the sorting and the copied text are unaffected. "k" goes to visual position 2,
  // "loglik" to 3, and so on; a name without a matching header is passed over and takes no
  // position.
  int next = kModelColumn + 1;
  for (const char* name : kKeyColumns) {
    for (int c = 0; c < kColumnCount; ++c) {
      if (headers[c] == QLatin1String(name)) header->moveSection(header->visualIndex(c), next++);
    }
  }

  // The check box and model columns stay in sight while the others scroll
  // sideways: a view of the same rows laid over the table's left edge.
  frozen_ = new QTableView(table_);
  frozen_->setObjectName(QStringLiteral("CompareModels"));
  frozen_->setModel(table_->model());
  // Set after the model, because setModel gives the view a selection model of its own. Sharing the
  // table's makes a row selected in either view appear selected in both.
  frozen_->setSelectionModel(table_->selectionModel());
  frozen_->setFocusPolicy(Qt::NoFocus);
  frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  frozen_->setSelectionBehavior(QAbstractItemView::SelectRows);
  frozen_->verticalHeader()->setVisible(false);
  frozen_->verticalHeader()->setDefaultSectionSize(table_->verticalHeader()->defaultSectionSize());
  frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setFrameShape(QFrame::NoFrame);
  for (int c = kModelColumn + 1; c < kColumnCount; ++c) frozen_->setColumnHidden(c, true);
  // Both are children of the table, so the stacking order decides which one is seen. Under the
  // viewport, the frozen columns would be hidden.
  table_->viewport()->stackUnder(frozen_);
  // The handler gets the logical column. A change of the check box or model column is copied to
  // the overlay, which is then resized to cover exactly those two; the other columns do not
  // concern it.
  connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
    if (column > kModelColumn) return;
    frozen_->setColumnWidth(column, size);
    PlaceFrozenColumns();
  });
  // The two scroll bars drive each other. This comes to rest because a scroll bar signals only
  // when its value really changes.
  connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, table_->verticalScrollBar(), &QScrollBar::setValue);
  connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(), &QScrollBar::setValue);
  // A click on a frozen header sorts as one on the table's own.
  connect(frozen_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    QHeaderView* own = table_->horizontalHeader();
    // A second click on an ascending column turns it to descending; a first click on another
    // column starts ascending. The table's own indicator is updated too, since the next click
    // reads the order from it.
    const Qt::SortOrder order = own->sortIndicatorSection() == column && own->sortIndicatorOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    table_->sortItems(column, order);
    own->setSortIndicator(column, order);
  });
  frozen_->horizontalHeader()->setSortIndicatorShown(false);
  frozen_->show();

  // Two pairs of charts, one pair at a time.
  densityView_ = MakeChartView(this, QStringLiteral("CompareDensityChart"));
  cdfView_ = MakeChartView(this, QStringLiteral("CompareCdfChart"));
  ppView_ = MakeChartView(this, QStringLiteral("ComparePPChart"));
  qqView_ = MakeChartView(this, QStringLiteral("CompareQQChart"));
  charts_ = new QTabWidget(this);
  charts_->setObjectName(QStringLiteral("CompareCharts"));
  charts_->setDocumentMode(true);
  const auto pair = [this](QChartView* left, QChartView* right, const QString& title) {
    auto* both = new QWidget;
    auto* row = new QHBoxLayout(both);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    charts_->addTab(both, title);
    // Both charts of a pair have the same stretch, so watching the left one is enough to notice a
    // change of width.
    left->installEventFilter(this);
  };
  pair(densityView_, cdfView_, QStringLiteral("Densities and distribution functions"));
  pair(ppView_, qqView_, QStringLiteral("P-P and Q-Q plots"));

  auto* split = new QSplitter(Qt::Vertical, this);
  split->setObjectName(QStringLiteral("CompareSplitter"));
  split->setChildrenCollapsible(false);
  split->addWidget(table_);
  split->addWidget(charts_);
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(settings);
  layout->addLayout(actions);
  layout->addWidget(status_);
  layout->addWidget(split, 1);

  connect(startButton_, &QPushButton::clicked, this, &ComparePage::Start);
  connect(cancelButton_, &QPushButton::clicked, this, &ComparePage::Cancel);
  connect(copyButton_, &QPushButton::clicked, this, &ComparePage::CopyTable);
  connect(exportButton_, &QPushButton::clicked, this, &ComparePage::ExportCsv);
  // The signal comes for a change to any cell, so other columns are filtered out. Show blocks the
  // table's signals while it fills in the check boxes.
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() == kCheckColumn) RowToggled(item->row());
  });
  table_->installEventFilter(this);
  // Without a result this puts titled, empty charts into the views, so the page is laid out before
  // the first run.
  Redraw();
  SetBusy(false);
}

// SampleChanged reports later changes only, so the form's present sample is fetched once here.
ComparePage::ComparePage(FitView& form) : ComparePage(static_cast<QWidget*>(nullptr)) {
  form_ = &form;
  connect(&form, &FitView::SampleChanged, this, &ComparePage::FollowForm);
  FollowForm();
}

void ComparePage::FollowForm() {
  if (form_) SetSample(form_->Sample().Values, form_->TypedStart());
}

// A claimed copy key ends here and does not reach the table. Resize events are only observed and
// go on to the widget, which still has to lay itself out.
bool ComparePage::eventFilter(QObject* watched, QEvent* event) {
  // Ctrl+C in the table copies the table.
  if (watched == table_ && ClaimCopyKey(event, [this] { CopyTable(); })) return true;
  if (event->type() == QEvent::Resize) {
    if (watched == table_) PlaceFrozenColumns();
    if (watched == densityView_ || watched == ppView_) ShowLegendsWhereTheyFit();
  }
  return QWidget::eventFilter(watched, event);
}

// The overlay starts inside the table's frame and is as high as header and viewport together,
// which leaves a horizontal scroll bar free. With column widths of 30 and 120 and a frame of 1, it
// lies at (1, 1) and is 150 wide.
void ComparePage::PlaceFrozenColumns() {
  int width = 0;
  for (int c = 0; c <= kModelColumn; ++c) width += table_->columnWidth(c);
  const int frame = table_->frameWidth();
  frozen_->setGeometry(frame, frame, width, table_->viewport()->height() + table_->horizontalHeader()->height());
}

void ComparePage::ShowLegendsWhereTheyFit() {
  for (QChartView* view : {densityView_, cdfView_, ppView_, qqView_}) {
    if (view->chart()) view->chart()->legend()->setVisible(view->width() >= kLegendWidth);
  }
}

ComparePage::~ComparePage() = default;  // the job cancels and joins its threads

void ComparePage::SetSample(std::vector<extended> sorted, const FitStart& start) {
  // The test of the generation lets the first call through even when an empty sample equals the
  // initial one, so that the "No sample" text gets set.
  if (sorted == sample_ && start.A == start_.A && start.M == start_.M && start.B == start_.B &&
      start.N == start_.N && generation_ > 0) {
    return;  // the same sample and start: what is shown or running stays
  }
  // The old run is cancelled before the generation moves on. When its end is reported later, its
  // number no longer matches and the status text set below stays.
  Cancel();
  ++generation_;
  sample_ = std::move(sorted);
  start_ = start;
  result_.reset();
  table_->setRowCount(0);
  Redraw();
  status_->setText(sample_.empty() ? QStringLiteral("No sample: read an ordered data file first")
                                   : QStringLiteral("%1 values; press Compare").arg(sample_.size()));
  // The job is asked because a cancelled run may still be winding down. Its Ended hook calls
  // SetBusy again when it is over.
  SetBusy(job_.Busy());
}

void ComparePage::Start() {
  // One run at a time: a second request is dropped, not queued.
  if (job_.Busy()) return;
  // The start as typed now; another start than the shown result's drops that.
  FollowForm();
  if (sample_.empty()) return;
  const quint64 generation = ++generation_;
  // The job gets copies of the sample, start, replicates and seed, and its work function captures
  // nothing of the page. The page's members can therefore change while it runs.
  const std::vector<extended> sample = sample_;
  // Typed bounds that do not enclose the sample give way to the data's start
  // (the fixed-bounds rows then fit on the data's bounds); the page says so.
  const CompareStart chosen = ChooseCompareStart(start_, sample_);
  const FitStart start = chosen.Start;
  // Kept for Show and CsvText, which tell the user that the typed bounds were not used.
  fromData_ = chosen.FromData;
  const int replicates = replicates_->value();
  const auto seed = static_cast<std::uint64_t>(seed_->value());
  const auto work = [sample, start, replicates, seed](const BackgroundJob::Control& control) {
    FitWorkspace workspace;
    LoadSample(workspace.Store, sample);
    // An empty result skips the bootstrap and is returned as it is. The same cancel flag is handed
    // to both stages, so either can be stopped.
    std::optional<Comparison> c = CompareModels(start, workspace, control.CancelFlag());
    control.Progress(6, 6);
    if (c && replicates > 0) {
      BootstrapRequest request;
      request.Replicates = replicates;
      request.Seed = seed;
      request.Cancel = control.CancelFlag();
      // The six fits count as the first six steps, and the bootstrap's own count is added to them.
      // A report of 50 out of 200 shows as 56 out of 206, so the bar does not start again from
      // zero.
      request.Progress = [&control](int done, int total) { control.Progress(6 + done, 6 + total); };
      // If the bootstrap does not complete, the whole comparison is dropped, fits included, so no
      // table with part of its p-values is shown.
      if (!AddBootstrapPValues(*c, request)) c.reset();
    }
    return c;
  };
  BackgroundJob::Hooks hooks;
  hooks.Progress = [this](int done, int total) {
    // At least 1, because a progress bar whose minimum and maximum are both 0 shows an endless
    // busy animation.
    progress_->setMaximum(std::max(1, total));
    progress_->setValue(done);
  };
  hooks.Ended = [this, generation](bool shown) {
    SetBusy(job_.Busy());
    // "Cancelled" is written only if this run is still the latest. After a new sample the status
    // already speaks of that one.
    if (!shown && generation == generation_) status_->setText(QStringLiteral("Cancelled"));
    emit Finished(shown);
  };
  progress_->setRange(0, 6);
  progress_->setValue(0);
  status_->setText(replicates > 0 ? QStringLiteral("Fitting the six models, then %1 bootstrap replicates each...")
                                        .arg(replicates)
                                  : QStringLiteral("Fitting the six models..."));
  job_.Start(
      work,
      [this](std::optional<Comparison> comparison) {
        // Without a comparison nothing is replaced, so an earlier result for the same sample and
        // start stays on the page.
        if (comparison) Show(std::move(*comparison));
      },
      std::move(hooks));
  SetBusy(true);
}

// This only asks the job to stop. The buttons change when its end is reported through the Ended
// hook.
void ComparePage::Cancel() { job_.Cancel(); }

// Copy and export need a result and no running job; Compare needs a sample. Call this again
// whenever the job, the sample or the result changes, as the buttons do not follow by themselves.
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
  // Setting the check boxes would otherwise call RowToggled for each row while the charts still
  // show the previous result. The table's model is a separate object and keeps signalling, so the
  // frozen view follows.
  QSignalBlocker block(table_);
  // With sorting on, each item set could move its row, and the following cells of row i would land
  // in another model's row.
  table_->setSortingEnabled(false);
  table_->setRowCount(static_cast<int>(result_->Rows.size()));
  const ComparisonRow* best = result_->Best();
  for (int i = 0; i < static_cast<int>(result_->Rows.size()); ++i) {
    const ComparisonRow& row = result_->Rows[static_cast<std::size_t>(i)];
    // The row's place in the result is stored as a number, so sorting by this column brings back
    // the rank order after the user has sorted by another.
    auto* check = new NumberItem(QString(), i);
    // A row that is not ranked has no curves in the charts, so it gets no check box. Its colour is
    // still shown.
    check->setFlags(row.Ranked() ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled);
    if (row.Ranked()) check->setCheckState(Qt::Checked);
    check->setData(Qt::DecorationRole, kColours[ChoiceIndex(row.Choice)]);
    table_->setItem(i, kCheckColumn, check);
    // The model's name in words; the copy, the file and the command line
    // keep the short name ("tsp-bounds").
    auto* model = new QTableWidgetItem(QString::fromUtf8(ModelChoiceTitle(row.Choice)));
    // The model's index in kAllModelChoices travels with the item when rows are sorted. RowAt
    // relies on it to find the result's row again.
    model->setData(Qt::UserRole + 1, static_cast<int>(ChoiceIndex(row.Choice)));
    model->setToolTip(QString::fromLatin1(ModelChoiceName(row.Choice)));
    table_->setItem(i, kModelColumn, model);
    for (int c = 0; c < kValueColumns; ++c) {
      const auto v = kColumns[c].Value(row);
      // A missing value sorts as infinity and shows an empty cell, so such rows come last in
      // ascending order and first in descending order.
      const double key = v ? static_cast<double>(*v) : std::numeric_limits<double>::infinity();
      auto* cell = new NumberItem(v ? NumberText(*v) : QString(), key);
      if (v) cell->setToolTip(FullText(*v));
      table_->setItem(i, 2 + c, cell);
    }
    table_->setItem(i, kStatusColumn, new QTableWidgetItem(QString::fromLatin1(row.StatusName())));
    QString message = QString::fromStdString(row.Message());
    if (fromData_) {
      message = QStringLiteral("From the data's start") + (message.isEmpty() ? QString() : QStringLiteral("; ")) +
                message;
    }
    auto* said = new QTableWidgetItem(message);
    said->setToolTip(message);  // the whole text, which the column may cut
    table_->setItem(i, kMessageColumn, said);
    // Compared by address: the best row is a pointer into the same list, which must not be changed
    // or moved during this loop. When no model was fitted the pointer is null and no row is
    // marked.
    if (&row == best) {
      for (int c = 0; c < kColumnCount; ++c) {
        QTableWidgetItem* item = table_->item(i, c);
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
        item->setBackground(QColor(0xdf, 0xf0, 0xd8));
        item->setData(Qt::UserRole + 2, true);  // the best row
      }
      model->setToolTip(QString::fromLatin1(ModelChoiceName(row.Choice)) + QStringLiteral(": best by AIC"));
    }
  }
  // The p-values are the last three of the value columns. If there were 15 value columns, these
  // would be columns 14, 15 and 16. Hidden columns are also left out of the copied and exported
  // text.
  for (int c = 0; c < 3; ++c) table_->setColumnHidden(2 + kValueColumns - 3 + c, !pValues);
  // Sorting on: the rows in rank order, which the first column holds.
  table_->setSortingEnabled(true);
  table_->sortItems(kCheckColumn, Qt::AscendingOrder);
  table_->resizeColumnsToContents();
  // The message column ends the table: as wide as the room left, its text
  // whole in the tooltip.
  table_->setColumnWidth(kMessageColumn, std::min(table_->columnWidth(kMessageColumn), 400));
  PlaceFrozenColumns();
  QString status = best ? QStringLiteral("Best by AIC: %1").arg(QString::fromUtf8(ModelChoiceTitle(best->Choice)))
                       : NoFitText(*result_);
  if (fromData_) {
    status += QStringLiteral(". The typed bounds do not enclose the sample: every model started from the data (%1)")
                  .arg(QString::fromStdString(DescribeStart(result_->Start)));
  }
  status_->setText(status);
  Redraw();
}

// Shows or hides a model's curves in all four charts without drawing them again. The histogram,
// the empirical line and the diagonals carry no "model" property, so they match no name and stay
// visible.
void ComparePage::RowToggled(int row) {
  const ComparisonRow* shown = RowAt(row);
  const QTableWidgetItem* check = table_->item(row, kCheckColumn);
  if (!shown || !check) return;
  const QString name = QString::fromLatin1(ModelChoiceName(shown->Choice));
  const bool on = check->checkState() == Qt::Checked;
  for (QChartView* view : {densityView_, cdfView_, ppView_, qqView_}) {
    if (!view->chart()) continue;
    for (QAbstractSeries* s : view->chart()->series()) {
      if (s->property("model").toString() == name) s->setVisible(on);
    }
  }
}

// A table row number is not an index into the result, since the user can sort the table. The
// answer is null without a result or without an item in that row, and callers must allow for that.
const ComparisonRow* ComparePage::RowAt(int row) const {
  const QTableWidgetItem* model = table_->item(row, kModelColumn);
  if (!model || !result_) return nullptr;
  const auto choice = kAllModelChoices[static_cast<std::size_t>(model->data(Qt::UserRole + 1).toInt())];
  for (const ComparisonRow& r : result_->Rows) {
    if (r.Choice == choice) return &r;
  }
  return nullptr;
}

void ComparePage::Redraw() {
  auto* density = new QChart;
  auto* cdf = new QChart;
  auto* pp = new QChart;
  auto* qq = new QChart;
  density->setTitle(QStringLiteral("Fitted densities"));
  cdf->setTitle(QStringLiteral("Distribution functions"));
  pp->setTitle(QStringLiteral("P-P plots"));
  qq->setTitle(QStringLiteral("Q-Q plots"));
  if (result_ && !sample_.empty()) {
    // One frame for the six fits, drawn as the Fit page draws one: the same
    // range and the same capped density axis, so a spike of one model does
    // not flatten the histogram.
    std::vector<const ComparisonRow*> rows;
    std::vector<FittedDistribution> fits;
    for (const ComparisonRow& row : result_->Rows) {
      // rows and fits are filled together so that index i means the same model in both. The
      // drawing loop pairs rows[i] with frame.Fits[i], so a row skipped in one list must be
      // skipped in the other.
      if (!row.Ranked()) continue;
      rows.push_back(&row);
      fits.push_back(row.RankedFit());
    }
    const PlotFrame frame = MakePlotFrame(sample_, fits);
    const QString scale = QString::fromStdString(ScaleNote(frame.Scale));
    density->addSeries(MakeHistogram(frame.Bars, QStringLiteral("Sample"), QStringLiteral("CompareHistogram"),
                                     QStringLiteral("CompareHistogramOutline"), QColor(0xd8, 0xe4, 0xf2),
                                     QColor(0x8a, 0xa4, 0xc4)));
    auto* empirical = MakeLine(QStringLiteral("Empirical"), QStringLiteral("CompareEmpiricalCdf"),
                               EmpiricalCdf(frame.Sample, frame.Lo, frame.Hi));
    empirical->setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
    cdf->addSeries(empirical);
    const QPen diagonalPen(QColor(0x30, 0x30, 0x30), 1, Qt::DashLine);
    auto* ppDiagonal = MakeLine(QStringLiteral("Perfect fit"), QStringLiteral("ComparePPDiagonal"), {{0, 0}, {1, 1}});
    auto* qqDiagonal = MakeLine(QStringLiteral("Perfect fit"), QStringLiteral("CompareQQDiagonal"),
                                {{frame.Lo, frame.Lo}, {frame.Hi, frame.Hi}});
    ppDiagonal->setPen(diagonalPen);
    qqDiagonal->setPen(diagonalPen);
    pp->addSeries(ppDiagonal);
    qq->addSeries(qqDiagonal);
    // Markers where the points are few enough to tell apart.
    const bool markers = frame.Sample.size() <= 60;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ComparisonRow& row = *rows[i];
      const FittedDistribution& fit = frame.Fits[i];
      const QString name = QString::fromLatin1(ModelChoiceName(row.Choice));
      const QString title = QString::fromUtf8(ModelChoiceTitle(row.Choice));
      const QColor colour = kColours[ChoiceIndex(row.Choice)];
      // The order is density, distribution function, P-P, Q-Q, and the indices below depend on it.
      QLineSeries* lines[] = {
          MakeLine(title, QStringLiteral("Density:") + name, DensityCurve(fit, kCurveSteps, frame.DensityTop)),
          MakeLine(title, QStringLiteral("Cdf:") + name, CdfCurve(fit, kCurveSteps)),
          MakeLine(title, QStringLiteral("PP:") + name, ProbabilityPoints(fit, frame.Sample)),
          MakeLine(title, QStringLiteral("QQ:") + name, QuantilePoints(fit, frame.Sample))};
      for (QLineSeries* s : lines) {
        s->setPen(QPen(colour, 1.8));
        // RowToggled finds the curves by this property and compares it with the short model name.
        // The series' own name is the longer title that the legend shows.
        s->setProperty("model", name);
      }
      lines[2]->setPointsVisible(markers);
      lines[3]->setPointsVisible(markers);
      density->addSeries(lines[0]);
      cdf->addSeries(lines[1]);
      pp->addSeries(lines[2]);
      qq->addSeries(lines[3]);
    }
    // The axes come last, when each chart has all its series. A series added after this would have
    // no axes.
    Attach(density, QStringLiteral("x") + scale, frame.Lo, frame.Hi, frame.XTick, QStringLiteral("Density"), 0,
           frame.DensityTop, frame.DensityTick);
    // The top of 1.05 leaves a little room above a curve that reaches 1, while ticks at multiples
    // of 0.2 still end at 1.
    Attach(cdf, QStringLiteral("x") + scale, frame.Lo, frame.Hi, frame.XTick, QStringLiteral("Probability"), 0, 1.05L,
           0.2L);
    Attach(pp, QStringLiteral("Theoretical probabilities"), 0, 1, 0.2L, QStringLiteral("Empirical probabilities"), 0,
           1, 0.2L);
    // One range and one tick interval serve both axes, so the diagonal runs from corner to corner
    // and marks equal quantiles.
    const extended qTick = NiceTickInterval(frame.Hi - frame.Lo, 5);
    Attach(qq, QStringLiteral("Theoretical quantiles") + scale, frame.Lo, frame.Hi, qTick,
           QStringLiteral("Empirical quantiles") + scale, frame.Lo, frame.Hi, qTick);
  }
  ReplaceChart(densityView_, density);
  ReplaceChart(cdfView_, cdf);
  ReplaceChart(ppView_, pp);
  ReplaceChart(qqView_, qq);
  // New charts start with their legends and curves visible. Legend visibility and the check boxes
  // are therefore applied again each time the charts are replaced.
  ShowLegendsWhereTheyFit();
  for (int row = 0; row < table_->rowCount(); ++row) RowToggled(row);
}

QString ComparePage::TextOf(QChar separator, bool quote) const {
  // With quoting, a field holding the separator, a quote or a line break is enclosed and its
  // quotes are doubled: a "b", c becomes "a ""b"", c". Without quoting, a separator inside the
  // text becomes a blank, so that it cannot split the field.
  const auto cell = [&](QString text) {
    if (quote && (text.contains(separator) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')))) {
      text.replace(QLatin1String("\""), QLatin1String("\"\""));
      return QLatin1Char('"') + text + QLatin1Char('"');
    }
    if (!quote) text.replace(separator, QLatin1Char(' '));
    return text;
  };
  // The columns in the command line's order, the rows as the table shows
  // them; the model's short name and every value at full precision.
  QStringList lines;
  QStringList header;
  // This walks the logical columns, so moving the key columns forward on screen does not alter the
  // text. The check box column is left out.
  for (int c = kModelColumn; c < kColumnCount; ++c) {
    if (!table_->isColumnHidden(c)) header << cell(table_->horizontalHeaderItem(c)->text());
  }
  lines << header.join(separator);
  for (int r = 0; r < table_->rowCount(); ++r) {
    const ComparisonRow* row = RowAt(r);
    QStringList fields;
    for (int c = kModelColumn; c < kColumnCount; ++c) {
      if (table_->isColumnHidden(c)) continue;
      QString text;
      if (row && c == kModelColumn) {
        text = QString::fromLatin1(ModelChoiceName(row->Choice));
      } else if (row && c > kModelColumn && c < kStatusColumn) {
        // Column 2 is entry 0 of kColumns. The value comes from the result and not from the cell,
        // whose text is rounded. A missing value gives an empty field, which keeps the later
        // fields in their columns.
        if (const auto v = kColumns[static_cast<std::size_t>(c - kModelColumn - 1)].Value(*row)) text = FullText(*v);
      } else if (const QTableWidgetItem* item = table_->item(r, c)) {
        text = item->text();
      }
      fields << cell(text);
    }
    lines << fields.join(separator);
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString ComparePage::TableText() const { return TextOf(QLatin1Char('\t'), false); }

QString ComparePage::CsvText() const {
  // What the table was made from, as comment lines before it.
  QString text = CommentLine(QStringLiteral("Ostrevy: the six model choices compared"));
  // The file name is preferred; the label is used for a sample that has no file. A page without a
  // form writes neither line.
  if (form_ && !form_->Sample().FileName.isEmpty()) {
    text += CommentLine(QStringLiteral("data file: ") + QDir::toNativeSeparators(form_->Sample().FileName));
  } else if (form_ && !form_->Sample().Label.isEmpty()) {
    text += CommentLine(QStringLiteral("data: ") + form_->Sample().Label);
  }
  if (result_) {
    text += CommentLine(QStringLiteral("values: %1").arg(result_->SampleSize));
    text += CommentLine(QStringLiteral("starting solution: ") + QString::fromStdString(DescribeStart(result_->Start)) +
                        (fromData_ ? QStringLiteral(" (the data's start: the typed bounds do not enclose the sample)")
                                   : QString()));
    // All rows of a run are requested with one replicate count, so the first row that has p-values
    // supplies it and the loop ends.
    for (const ComparisonRow& row : result_->Rows) {
      if (!row.PValues) continue;
      text += CommentLine(QStringLiteral("bootstrap p-values: %1 replicates a model").arg(row.PValues->Replicates));
      break;
    }
  }
  return text + TextOf(QLatin1Char(','), true);
}

// A sample with stem "rain" read from a file suggests rain-compare.csv in that file's folder.
// Without a stem the name is compare.csv, and without a file it has no folder.
QString ComparePage::SuggestedCsvName() const {
  const QString stem = form_ ? form_->Sample().Stem : QString();
  const QString name = (stem.isEmpty() ? QStringLiteral("compare") : stem + QStringLiteral("-compare")) +
                       QStringLiteral(".csv");
  if (!form_ || form_->Sample().FileName.isEmpty()) return name;
  return QFileInfo(form_->Sample().FileName).dir().filePath(name);
}

void ComparePage::CopyTable() const { QApplication::clipboard()->setText(TableText()); }

// False can mean no result, no chosen name or a failed write. Only the failed write changes the
// status line, as the other two need no explanation.
bool ComparePage::ExportCsv() {
  if (!result_) return false;
  QString name = SaveFileName(this, SuggestedCsvName());
  if (name.isEmpty()) return false;
  // A new name without a suffix gets ".csv"; a file chosen as it is stays.
  if (QFileInfo(name).suffix().isEmpty() && !QFileInfo::exists(name)) name += QStringLiteral(".csv");
  QString error;
  const bool written = WriteWholeFile(name, CsvText().toUtf8(), error);
  if (!written) status_->setText(QStringLiteral("Could not write %1: %2").arg(name, error));
  return written;
}

}  // namespace ostrevy
