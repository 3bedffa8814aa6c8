/*
 * Shows the figures of the current fit in a table and adds bootstrap intervals to them when the
 * Uncertainty page holds a result. A new fit or sample, a finished best-fit search, an ended
 * bootstrap run and an accepted edit all lead to Refresh. It stops the running job, drops the old
 * intervals, fills the table at once and starts a new job. The worker thread writes to its own Job
 * and posts IntervalsArrived back to the page's thread, which fills the table a second time.
 * Widgets and members are thus touched in the page's thread alone.
 */
#include "app/SummaryPage.h"

#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

#include "analysis/SummaryIntervals.h"
#include "app/BestFitNotice.h"
#include "app/CopyKey.h"
#include "app/FitWindow.h"
#include "app/UncertaintyPage.h"
#include "text/NumberText.h"

namespace ostrevy {

// The intervals formed from a bootstrap's replicates on a thread of their own
// (a million replicates take seconds). The page owns it.
struct SummaryPage::Job {
  // Set by StopJob while the worker runs, hence atomic. SummaryIntervals gets its address.
  std::atomic<bool> cancel{false};
  // Two levels of absence: the outer one means the whole formation gave nothing, an inner one that
  // a single row has no interval. The worker writes it, and the page reads it after joining the
  // thread, so it needs no lock.
  std::optional<std::vector<std::optional<Interval>>> intervals;
  // Has to be joined before the Job goes, because destroying a joinable std::thread ends the
  // program. StopJob and IntervalsArrived both join first.
  std::thread thread;
};

namespace {

QString Text(extended value) { return QString::fromStdString(SummaryValueText(value)); }

const char* const kNoModeTip =
    "No single mode: the density is unbounded at both bounds, or flat where it is highest.";

}  // namespace

SummaryPage::SummaryPage(FitView& form) : form_(form) {
  setObjectName(QStringLiteral("SummaryPage"));

  heading_ = new QLabel(this);
  heading_->setObjectName(QStringLiteral("SummaryHeading"));
  heading_->setWordWrap(true);

  percentiles_ = new QLineEdit(this);
  percentiles_->setObjectName(QStringLiteral("Percentiles"));
  percentiles_->setToolTip(
      QStringLiteral("Probabilities of the percentile rows, between 0 and 1, separated by commas (Enter applies)"));
  tailX_ = new QLineEdit(this);
  tailX_->setObjectName(QStringLiteral("TailX"));
  tailX_->setPlaceholderText(QStringLiteral("a value of the data's scale"));
  tailX_->setToolTip(QStringLiteral("P(X <= x) and P(X > x) of the fitted distribution at this x (Enter applies)"));

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("SummaryStatus"));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  table_ = new QTableWidget(0, 2, this);
  table_->setObjectName(QStringLiteral("SummaryTable"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->installEventFilter(this);

  copy_ = new QPushButton(QStringLiteral("Copy table"), this);
  copy_->setObjectName(QStringLiteral("CopySummary"));

  auto* edits = new QFormLayout;
  edits->addRow(QStringLiteral("Percentiles"), percentiles_);
  edits->addRow(QStringLiteral("x"), tailX_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(status_, 1);
  buttons->addWidget(copy_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading_);
  layout->addLayout(edits);
  layout->addLayout(buttons);
  layout->addWidget(table_, 1);

  // The list kept from the last run; one that no longer reads falls back to the default.
  const QString kept = QSettings().value(QLatin1String(kPercentileKey)).toString();
  const auto list = ParseProbabilityList(kept.toStdString());
  probabilities_ = list ? *list : DefaultSummaryProbabilities();
  percentiles_->setText(QString::fromStdString(ProbabilityListText(probabilities_)));

  connect(percentiles_, &QLineEdit::returnPressed, this, &SummaryPage::ApplyPercentiles);
  connect(tailX_, &QLineEdit::returnPressed, this, &SummaryPage::ApplyTailX);
  connect(copy_, &QPushButton::clicked, this, &SummaryPage::CopyTable);
  connect(&form_, &FitView::FitChanged, this, &SummaryPage::Refresh);
  connect(&form_, &FitView::SampleChanged, this, &SummaryPage::Refresh);
  // The search and the Uncertainty page are both optional here, so a view without them still gets
  // its table.
  if (BestFitNotice* best = form_.BestFitSearch()) connect(best, &BestFitNotice::Finished, this, &SummaryPage::Refresh);
  if (UncertaintyPage* u = form_.Uncertainty()) connect(u, &UncertaintyPage::RunEnded, this, &SummaryPage::Refresh);
  Refresh();
}

// Joins the worker while the page still exists, since the worker posts its result through the
// page's pointer.
SummaryPage::~SummaryPage() { StopJob(); }

bool SummaryPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && ClaimCopyKey(event, [this] { CopyTable(); })) return true;
  return QWidget::eventFilter(watched, event);
}

// A refused list leaves the probabilities, the saved setting and the table alone, because the
// method returns before Refresh. An empty "bad" is taken to mean that nothing was typed; otherwise
// it holds the entry to quote.
bool SummaryPage::ApplyPercentiles() {
  std::string bad;
  const auto list = ParseProbabilityList(percentiles_->text().toStdString(), &bad);
  if (!list) {
    status_->setText(bad.empty() ? QStringLiteral("The percentile list is empty: type probabilities such as 0.1, 0.5, 0.9.")
                                 : QStringLiteral("\"%1\" is not a probability between 0 and 1: the list stays as it was.")
                                       .arg(QString::fromStdString(bad)));
    percentiles_->setFocus();
    return false;
  }
  probabilities_ = *list;
  // The edit is rewritten from the parsed values before it is saved, so the setting holds the same
  // form that the constructor reads back.
  percentiles_->setText(QString::fromStdString(ProbabilityListText(probabilities_)));
  QSettings().setValue(QLatin1String(kPercentileKey), percentiles_->text());
  Refresh();
  return true;
}

bool SummaryPage::ApplyTailX() {
  const std::string text = tailX_->text().trimmed().toStdString();
  // An edit that is empty or holds just spaces is no error: it takes the tail rows away.
  if (text.empty()) {
    x_.reset();
    Refresh();
    return true;
  }
  bool ok = false;
  const extended x = ParseReal(text, ok);
  if (!ok) {
    status_->setText(QStringLiteral("x is not a number (write it with \".\" as the decimal point)."));
    tailX_->setFocus();
    return false;
  }
  x_ = x;
  Refresh();
  return true;
}

// Gives nothing while a job is still running, since Refresh has emptied intervals_ by then and it
// is filled when the job arrives.
std::optional<extended> SummaryPage::IntervalLevel() const {
  const UncertaintyPage* u = form_.Uncertainty();
  if (!form_.CurrentFit() || !u || !u->Result() || intervals_.empty()) return std::nullopt;
  return u->Result()->Options.Level;
}

void SummaryPage::Refresh() {
  StopJob();
  // Must come before Fill, which matches intervals to rows by their number alone. Changing 0.1,
  // 0.5 to 0.2, 0.5 keeps that number, so the old intervals would appear beside the new
  // percentiles.
  intervals_.clear();
  Fill();
  // Comes after Fill because Fill, finding no job, writes a final status text, which the "Forming"
  // message then replaces.
  StartIntervals();
}

// Blocks until the worker has returned. Its queued IntervalsArrived may still be waiting
// afterwards; the comparison with job_ there turns it away.
void SummaryPage::StopJob() {
  if (!job_) return;
  job_->cancel = true;
  if (job_->thread.joinable()) job_->thread.join();
  job_.reset();
}

void SummaryPage::StartIntervals() {
  const UncertaintyPage* u = form_.Uncertainty();
  // The Uncertainty page empties itself on every new fit or sample, so a
  // result it shows belongs to the fit shown here.
  if (!form_.CurrentFit() || !u || !u->Result() || u->Result()->Fits.empty()) return;
  // Shared by the page, the worker and the queued call. As the queued call keeps its Job alive, a
  // later Job cannot get the same address, and comparing pointers is enough to spot a stale one.
  auto job = std::make_shared<Job>();
  job_ = job;
  // The thread takes copies of the fits, list, x and level, so a later edit or run cannot change
  // them under it. The queued call runs once control is back in the event loop, so job->thread has
  // been assigned by the time it is joined.
  job->thread = std::thread([this, job, fits = u->Result()->Fits, probabilities = probabilities_, x = x_,
                             level = u->Result()->Options.Level] {
    job->intervals = SummaryIntervals(fits, probabilities, x, level, &job->cancel);
    QMetaObject::invokeMethod(this, [this, job] { IntervalsArrived(job); }, Qt::QueuedConnection);
  });
  status_->setText(QStringLiteral("Forming the intervals from %1 bootstrap replicates...").arg(u->Result()->Fits.size()));
}

void SummaryPage::IntervalsArrived(const std::shared_ptr<Job>& job) {
  if (job != job_) return;  // stopped and replaced meanwhile
  // Posting this call was the worker's last step, so the join hardly waits.
  job->thread.join();
  // Cleared before Fill, which leaves the status line alone as long as job_ is set.
  job_.reset();
  if (job->intervals) intervals_ = std::move(*job->intervals);
  Fill();
}

void SummaryPage::Fill() {
  table_->clear();
  table_->setRowCount(0);
  const FitView::FitData* fit = form_.CurrentFit();
  copy_->setEnabled(fit != nullptr);
  if (!fit) {
    heading_->setText(QStringLiteral("No fit: estimate first."));
    table_->setColumnCount(0);
    if (!job_) status_->clear();
    emit Refreshed();
    return;
  }
  const FittedDistribution& shown = fit->Outcome.Results.Fit;
  heading_->setText(QStringLiteral("%1: the fitted distribution's figures.").arg(ModelChoiceTitle(fit->Model)));

  // The order is fixed: summary rows first, tail rows after them. Intervals and best-fit figures
  // are matched to these rows by index.
  std::vector<SummaryRow> rows = SummaryRows(Summarize(shown, probabilities_));
  if (x_) {
    for (SummaryRow& tail : TailRows(shown, *x_)) rows.push_back(std::move(tail));
  }
  // The best fit, when the view offers one beside the estimate.
  std::optional<std::vector<SummaryRow>> bestRows;
  QString bestTitle;
  if (const BestFitNotice* best = form_.BestFitSearch(); best && best->Found() && best->Found()->Best) {
    const OfferedFit& offered = *best->Found()->Best;
    bestTitle = offered.Regular ? QStringLiteral("Best regular fit") : QStringLiteral("Best fit");
    // Built with the same probabilities and the same x as the rows of the shown fit, because the
    // loop below reads bestRows at the same index without a bounds check.
    bestRows = SummaryRows(Summarize(offered.Fit, probabilities_));
    if (x_) {
      for (SummaryRow& tail : TailRows(offered.Fit, *x_)) bestRows->push_back(std::move(tail));
    }
  }
  // Ten rows need ten entries, where an entry may itself be empty. Before the intervals arrive the
  // vector is empty and the two columns are left out.
  const bool withIntervals = intervals_.size() == rows.size();

  QStringList headers{QStringLiteral("Quantity"), QStringLiteral("Fit")};
  if (withIntervals) {
    // The level is a fraction, so 0.95 becomes 95. Four significant digits keep 99.9 whole and
    // hide rounding noise.
    const double level = static_cast<double>(form_.Uncertainty()->Result()->Options.Level * 100);
    headers << QStringLiteral("%1 % low").arg(QString::number(level, 'g', 4))
            << QStringLiteral("%1 % high").arg(QString::number(level, 'g', 4));
  }
  if (bestRows) headers << bestTitle;
  table_->setColumnCount(static_cast<int>(headers.size()));
  table_->setHorizontalHeaderLabels(headers);
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < table_->rowCount(); ++r) {
    const SummaryRow& row = rows[static_cast<std::size_t>(r)];
    QString label = QString::fromStdString(row.Label);
    // The pattern's leading space and closing bracket confine the change to the typed x: with 2.5,
    // "P(X <= x)" turns into "P(X <= 2.5)" and the capital X stays.
    if (x_ && label.contains(QLatin1String(" x)"))) {
      label.replace(QLatin1String(" x)"), QStringLiteral(" %1)").arg(Text(*x_)));
    }
    // Counts on past columns that are absent: the best fit lands in column 2 without intervals and
    // in column 4 with them.
    int column = 0;
    table_->setItem(r, column++, new QTableWidgetItem(label));
    auto* value = new QTableWidgetItem(row.Value ? Text(*row.Value) : QStringLiteral("none"));
    if (!row.Value) value->setToolTip(QString::fromLatin1(kNoModeTip));
    table_->setItem(r, column++, value);
    if (withIntervals) {
      const auto& interval = intervals_[static_cast<std::size_t>(r)];
      table_->setItem(r, column++, new QTableWidgetItem(interval ? Text(interval->Low) : QString()));
      table_->setItem(r, column++, new QTableWidgetItem(interval ? Text(interval->High) : QString()));
    }
    if (bestRows) {
      const SummaryRow& b = (*bestRows)[static_cast<std::size_t>(r)];
      auto* item = new QTableWidgetItem(b.Value ? Text(*b.Value) : QStringLiteral("none"));
      if (!b.Value) item->setToolTip(QString::fromLatin1(kNoModeTip));
      table_->setItem(r, column++, item);
    }
  }
  if (!job_) {
    QString text;
    if (withIntervals) {
      text = QStringLiteral("Intervals: percentile intervals over the %1 replicates of the Uncertainty page's run.")
                 .arg(form_.Uncertainty()->Result()->Fits.size());
      // As loud as the Uncertainty page when many replicates failed.
      if (const std::string warning = FailedReplicatesWarning(*form_.Uncertainty()->Result()); !warning.empty()) {
        text += QStringLiteral(" Warning: %1.").arg(QString::fromStdString(warning));
      }
    } else {
      text = QStringLiteral("Run the Uncertainty page for intervals of these figures.");
    }
    if (bestRows) text += QStringLiteral(" %1: the fit the view offers beside the estimate.").arg(bestTitle);
    status_->setText(text);
  }
  emit Refreshed();
}

// Reads the cells as shown, so the copy has the same columns as the table. A cell without an item
// gives an empty field, which keeps the later fields in their columns.
QString SummaryPage::TableText() const {
  QStringList headers;
  for (int c = 0; c < table_->columnCount(); ++c) headers << table_->horizontalHeaderItem(c)->text();
  QString text = headers.join(QLatin1Char('\t')) + QLatin1Char('\n');
  for (int r = 0; r < table_->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < table_->columnCount(); ++c) cells << (table_->item(r, c) ? table_->item(r, c)->text() : QString());
    text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  return text;
}

void SummaryPage::CopyTable() const { QGuiApplication::clipboard()->setText(TableText()); }

}  // namespace ostrevy
