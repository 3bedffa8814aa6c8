/*
 * Holds one sample and at most one fit of it, shows them in tabbed pages, and writes the page
 * shown as a picture or the fit as a report. The setters store the new state, clear what belonged
 * to the old one and only then emit a signal, so a slot that reads the view back finds it
 * complete. A new sample drops the fit, which keeps a fit from being shown against other data.
 * Saving takes the state as it stands at the call and returns the path written, or an empty string
 * on failure.
 */
#include "app/FitWindow.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QScrollArea>
#include <QShortcut>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/BestFitNotice.h"
#include "app/ChartSupport.h"
#include "app/ComparePage.h"
#include "app/Dialogs.h"
#include "app/FitPage.h"
#include "app/ProbabilityPage.h"
#include "app/ProgramIcon.h"
#include "app/Report.h"
#include "app/SummaryPage.h"
#include "app/UncertaintyPage.h"
#include "text/NumberText.h"

namespace ostrevy {

// The pages get *this while the constructor still runs, so the toolbar and the tab widget are made
// first; a page may call ToolBar() or AddPage() from its own constructor.
FitView::FitView(Dialogs& dialogs) : dialogs_(dialogs) {
  setObjectName(QStringLiteral("FitForm"));
  setWindowIcon(ProgramIcon());
  // The main window keeps the focus when this one appears, and closing the
  // main window ends the program although this one is open.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_QuitOnClose, false);

  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName(QStringLiteral("FitToolBar"));
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  saveAction_ = toolBar_->addAction(QStringLiteral("Save image..."), this, [this] { SaveImageAs(); });
  saveAction_->setObjectName(QStringLiteral("SaveImage"));
  saveAction_->setShortcut(QKeySequence::Save);
  saveAction_->setToolTip(QStringLiteral("Save the page shown as PNG, JPEG, SVG or PDF (Ctrl+S)"));
  copyAction_ = toolBar_->addAction(QStringLiteral("Copy image"), this, [this] { CopyImage(); });
  copyAction_->setObjectName(QStringLiteral("CopyImage"));
  copyAction_->setShortcut(QKeySequence::Copy);
  copyAction_->setToolTip(QStringLiteral("Copy a picture of the page shown (Ctrl+C)"));
  reportAction_ = toolBar_->addAction(QStringLiteral("Save report..."), this, [this] { SaveReportAs(); });
  reportAction_->setObjectName(QStringLiteral("SaveReport"));
  reportAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  reportAction_->setToolTip(
      QStringLiteral("Save one document with the data, the fit, its notices, summary and charts, and the comparison "
                     "and intervals when computed, as PDF or HTML (Ctrl+R)"));
  // There is no fit to report yet. SetFit turns the action on and SetSample turns it off again.
  reportAction_->setEnabled(false);
  // The same actions on a right click anywhere a page leaves it to us.
  addAction(saveAction_);
  addAction(copyAction_);
  addAction(reportAction_);
  setContextMenuPolicy(Qt::ActionsContextMenu);

  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("FitPages"));
  pages_->setDocumentMode(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 4);
  layout->setSpacing(2);
  layout->addWidget(toolBar_);
  // The stretch of 1 gives the pages all the height the toolbar leaves.
  layout->addWidget(pages_, 1);

  // The pages, in the order of their tabs.
  AddPage(new FitPage(*this), QStringLiteral("Fit"));
  AddPage(new ProbabilityPage(*this), QStringLiteral("P-P/Q-Q"));
  // Kept in a member because ShowPage and SuggestedImageName tell pages apart by their pointers.
  compare_ = new ComparePage(*this);
  pages_->setTabToolTip(AddPage(compare_, QStringLiteral("Compare")),
                        QStringLiteral("All six models fitted to this sample (Ctrl+K)"));
  uncertainty_ = new UncertaintyPage(*this);
  pages_->setTabToolTip(AddPage(uncertainty_, QStringLiteral("Uncertainty")),
                        QStringLiteral("Bootstrap intervals of this fit (Ctrl+U)"));
  // The main window's keys for the two pages work here too.
  const auto pageKey = [this](Qt::Key key, QWidget* page) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
    connect(shortcut, &QShortcut::activated, this, [this, page] { ShowPage(page); });
  };
  pageKey(Qt::Key_K, compare_);
  pageKey(Qt::Key_U, uncertainty_);

  // After an estimate with estimated bounds: the best fit, when better.
  bestFit_ = new BestFitNotice(*this);
  // The Summary page reads the best fit and the Uncertainty page's result,
  // so it is made after both (and hears of a new fit after them).
  summary_ = new SummaryPage(*this);
  pages_->setTabToolTip(AddPage(summary_, QStringLiteral("Summary")),
                        QStringLiteral("Mean, standard deviation, mode, percentiles and tails of the fit"));

  UpdateTitle();
  resize(620, 700);
}

// The toolbar, the tabs and the pages in them are children in Qt's object tree and are deleted
// with the view.
FitView::~FitView() = default;

// Returns the index of the new tab, which the constructor uses to set tooltips. Every tab has to
// be added here: ShowPage and CurrentPage cast each tab's widget to QScrollArea without a check.
int FitView::AddPage(QWidget* page, const QString& title) {
  // A page that needs more room than the view has scrolls, so that the view
  // stays as small as its smallest-needing page lets it be.
  auto* room = new QScrollArea;
  room->setFrameShape(QFrame::NoFrame);
  // Lets the page grow with the view; without it the page would keep its own size inside the
  // scroll area.
  room->setWidgetResizable(true);
  room->setWidget(page);
  return pages_->addTab(room, title);
}

// Looks for the scroll area that holds the page. A page that was never added leaves the current
// tab in front.
void FitView::ShowPage(QWidget* page) {
  for (int i = 0; i < pages_->count(); ++i) {
    if (static_cast<QScrollArea*>(pages_->widget(i))->widget() == page) pages_->setCurrentIndex(i);
  }
}

// Needs at least one tab, since currentWidget() is null on an empty tab widget.
QWidget* FitView::CurrentPage() const { return static_cast<QScrollArea*>(pages_->currentWidget())->widget(); }

QString FitView::Title(const QString& model, extended logLik) {
  // Both places are filled by one arg() call, so a percent sign in the model's name is not taken
  // for the second place.
  return QStringLiteral("%1: log-likelihood %2").arg(model, QString::fromStdString(FormatFixed(logLik, 0, 8)));
}

// Emits nothing itself: SetSample and SetFit send their own signal afterwards, and the pages hear
// of one change, not two.
void FitView::ClearDecorations() {
  overlays_.clear();
  notice_.clear();
  noticeAction_ = nullptr;
}

void FitView::SetSample(std::vector<extended> values, const QString& fileName, const QString& label,
                         const QString& stem) {
  sample_.Values = std::move(values);
  sample_.FileName = fileName;
  // An empty label or stem falls back to the file's name: "/data/run.2.csv" gives the label
  // "run.2.csv" and the stem "run.2". Without a file name both stay as given.
  sample_.Label = label.isEmpty() && !fileName.isEmpty() ? QFileInfo(fileName).fileName() : label;
  sample_.Stem = stem.isEmpty() && !fileName.isEmpty() ? QFileInfo(fileName).completeBaseName() : stem;
  // Must come before the signal, so that CurrentFit() is already nullptr when the slots run.
  fit_.reset();
  reportAction_->setEnabled(false);
  ClearDecorations();
  UpdateTitle();
  emit SampleChanged();
}

void FitView::SetFit(FitData fit) {
  fit_ = std::move(fit);
  reportAction_->setEnabled(true);
  ClearDecorations();
  UpdateTitle();
  // Directly connected slots run in the order they were connected, which is why the order of the
  // pages in the constructor matters.
  emit FitChanged();
}

void FitView::SetOverlay(const QString& key, const QString& label, const FittedDistribution& fit) {
  overlays_.insert(key, Overlay{label, fit});
  emit DecorationChanged();
}

void FitView::ClearOverlay(const QString& key) {
  // remove() returns how many entries went, so clearing a key that is not there causes no redraw.
  if (overlays_.remove(key) > 0) emit DecorationChanged();
}

void FitView::ShowNotice(const QString& text, QAction* action) {
  notice_ = text;
  // A hidden notice keeps no action, whatever the caller passed.
  noticeAction_ = text.isEmpty() ? nullptr : action;
  emit DecorationChanged();
}

// For "/data/hours.csv" with the stem "hours" and no fit, this gives "/data/hours-sample.png", on
// the Compare page "/data/hours-compare.png" and on the Uncertainty page
// "/data/hours-sample-uncertainty.png". A clipboard sample with a stem gets the bare name, as it
// has no folder.
QString FitView::SuggestedImageName() const {
  if (sample_.Stem.isEmpty()) return QStringLiteral("fit.png");
  QString what = fit_ ? QString::fromUtf8(ModelChoiceName(fit_->Model)) : QStringLiteral("sample");
  // The comparison belongs to the sample, the intervals to the fit.
  if (CurrentPage() == compare_) what = QStringLiteral("compare");
  if (CurrentPage() == uncertainty_) what += QStringLiteral("-uncertainty");
  const QString name = sample_.Stem + QLatin1Char('-') + what + QStringLiteral(".png");
  return sample_.FileName.isEmpty() ? name : QFileInfo(sample_.FileName).dir().filePath(name);
}

QString FitView::SaveImage(const QString& fileName) {
  QString error;
  return SaveImage(fileName, error);
}

QString FitView::SaveImage(const QString& fileName, QString& error) {
  // The page itself, not its scroll area, so parts scrolled out of sight are in the picture too.
  QWidget* page = CurrentPage();
  QString name = fileName;
  // Lower case serves the choice of format only; "Fit.PNG" keeps its spelling on disk. The suffix
  // is what follows the last dot, so "run.2" has the unknown suffix "2" and becomes "run.2.png".
  QString suffix = QFileInfo(name).suffix().toLower();
  // SVG and PDF are drawn; any suffix Qt's image writer knows (png, jpg,
  // jpeg, bmp, ...) is written in that format; another gets ".png".
  const bool vector = suffix == QLatin1String("svg") || suffix == QLatin1String("pdf");
  if (!vector && !QImageWriter::supportedImageFormats().contains(suffix.toLatin1())) {
    name += QStringLiteral(".png");
    suffix = QStringLiteral("png");
  }
  // The picture is made in memory and then written with every step checked,
  // so a full disk or a closed device is told, not a truncated file left.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  bool drawn = false;
  if (!vector) {
    drawn = page->grab().save(&buffer, suffix.toLatin1().constData());
  } else {
    // The vector formats: the page drawn at its size on screen, one unit a pixel.
    const QSize size = page->size();
    // Declared outside the branches, the painter outlives the SVG or PDF device, so end() has to
    // be called inside each branch while the device exists. It also completes the document in the
    // buffer, so its result decides whether the picture counts as drawn.
    QPainter painter;
    if (suffix == QLatin1String("svg")) {
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setSize(size);
      svg.setViewBox(QRect(QPoint(0, 0), size));
      svg.setTitle(windowTitle());
      svg.setResolution(96);  // the size in CSS pixels, as browsers show it
      if (painter.begin(&svg)) {
        page->render(&painter);
        drawn = painter.end();
      }
    } else {
      QPdfWriter pdf(&buffer);
      pdf.setTitle(windowTitle());
      pdf.setResolution(72);
      // At 72 units an inch one painter unit is one point: a page 600 pixels wide asks for a width
      // of 600 points and needs no scaling.
      pdf.setPageSize(QPageSize(QSizeF(size), QPageSize::Point));
      pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
      if (painter.begin(&pdf)) {
        const LegendClipsOff wholeLegends(page);
        page->render(&painter);
        drawn = painter.end();
      }
    }
  }
  if (!drawn) {
    error = QStringLiteral("the picture could not be made");
    return QString();
  }
  // The name returned can differ from the one asked for, by the ".png" added above.
  return WriteWholeFile(name, bytes, error) ? name : QString();
}

void FitView::CopyImage() { QGuiApplication::clipboard()->setPixmap(CurrentPage()->grab()); }

void FitView::SaveImageAs() {
  const QString name = dialogs_.SaveFileName(
      this, SuggestedImageName(), QStringLiteral("PNG image (*.png);;JPEG image (*.jpg *.jpeg);;SVG image (*.svg);;PDF document (*.pdf)"));
  if (name.isEmpty()) return;
  QString error;
  if (SaveImage(name, error).isEmpty()) {
    dialogs_.Error(this, QStringLiteral("The image could not be written to ") + QDir::toNativeSeparators(name) +
                             QStringLiteral(": ") + error + QLatin1Char('.'));
  }
}

// Reads sample_ and fit_, so it has to run after either changes. Pictures saved as SVG or PDF take
// their document title from here.
void FitView::UpdateTitle() {
  // "Ostrevy fit - task-durations.txt - TSP, a and b fixed"
  QString title = QStringLiteral("Ostrevy fit");
  if (!sample_.Label.isEmpty()) {
    title += QStringLiteral(" - ") + sample_.Label;
    title += QStringLiteral(" - ") +
             (fit_ ? QString::fromUtf8(ModelChoiceTitle(fit_->Model)) : QStringLiteral("no fit yet"));
  }
  setWindowTitle(title);
}

// "/data/hours.csv" gives "/data/hours-<model>-report.pdf". A clipboard sample has no folder or
// file name, so only "<model>-report.pdf" is left.
QString FitView::SuggestedReportName() const {
  const QString model = fit_ ? QString::fromUtf8(ModelChoiceName(fit_->Model)) : QStringLiteral("fit");
  if (sample_.FileName.isEmpty()) return model + QStringLiteral("-report.pdf");
  const QFileInfo data(sample_.FileName);
  return data.dir().filePath(data.completeBaseName() + QLatin1Char('-') + model + QStringLiteral("-report.pdf"));
}

// Collects the sample, the fit and whatever the pages have computed so far, and writes them in one
// call. Nothing is computed for the report's sake, and `error` may be null.
QString FitView::SaveReport(const QString& fileName, QString* error) {
  if (!fit_) {
    if (error) *error = QStringLiteral("there is no fit to report: estimate first");
    return QString();
  }
  QString name = fileName;
  const QString suffix = QFileInfo(name).suffix().toLower();
  if (suffix != QLatin1String("pdf") && suffix != QLatin1String("html") && suffix != QLatin1String("htm")) {
    name += QStringLiteral(".pdf");
  }
  ReportInput in;
  in.DataFile = sample_.FileName;
  in.Origin = sample_.Label;
  in.Sample = sample_.Values;
  in.Model = fit_->Model;
  in.Start = fit_->Start;
  for (int i = 0; i < kResultFieldCount; ++i) in.FieldTexts[static_cast<std::size_t>(i)] = fit_->Outcome.Texts[i];
  in.Fit = fit_->Outcome.Results.Fit;
  // Without a better fit found, Notices and Offered keep the values ReportInput starts with.
  if (bestFit_ && bestFit_->Found()) {
    in.Notices = bestFit_->Found()->Lines();
    in.Offered = bestFit_->Found()->Best;
  }
  in.Probabilities = summary_ ? summary_->Probabilities() : DefaultSummaryProbabilities();
  if (summary_) in.TailX = summary_->TailX();
  in.Bootstrap = uncertainty_ ? uncertainty_->Result() : nullptr;
  // The address of the comparison, not a copy, or null when there is none yet.
  in.Compare = compare_ && compare_->Result() ? &*compare_->Result() : nullptr;
  in.Version = QStringLiteral(OSTREVY_VERSION);
  in.When = QDateTime::currentDateTime();
  const QString failure = WriteReport(in, name);
  // An empty text from WriteReport means success.
  if (!failure.isEmpty()) {
    if (error) *error = failure;
    return QString();
  }
  return name;
}

void FitView::SaveReportAs() {
  // The action is disabled without a fit, but this method is public; returning here avoids asking
  // for a path that could not be used.
  if (!fit_) return;
  const QString name =
      dialogs_.SaveFileName(this, SuggestedReportName(), QStringLiteral("PDF document (*.pdf);;HTML document (*.html)"));
  if (name.isEmpty()) return;
  QString error;
  if (SaveReport(name, &error).isEmpty()) {
    dialogs_.Error(this, QStringLiteral("The report could not be written to ") + QDir::toNativeSeparators(name) +
                             QStringLiteral(": ") + error + QLatin1Char('.'));
  }
}

}  // namespace ostrevy
