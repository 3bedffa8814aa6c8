/*
 * Runs the main window: it reads a sample, takes a starting solution from four edits, runs the
 * estimate and passes sample and fit on to the fit view. Files, drops and the clipboard all end in
 * ShowLoaded, which expects the new sample to be in the store already and then renews the panels,
 * the title and the fit view. An estimate goes from Button2Click through WindowEstimateView, which
 * shows each message and field as it comes, to ShowFit. The fit view is made on first need and
 * given the sample loaded before. User actions that can throw run inside Run, which turns an
 * exception into a message.
 */
#include "app/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QUrl>
#include <exception>
#include <functional>

#include "app/ComparePage.h"
#include "app/Dialogs.h"
#include "app/FitWindow.h"
#include "app/NumberSelection.h"
#include "app/ProgramIcon.h"
#include "app/UncertaintyPage.h"
#include "app/WindowSet.h"
#include "analysis/StartValues.h"
#include "sample/DataFileMessages.h"
#include "sample/DelimitedText.h"
#include "text/NumberText.h"
#include "ui_MainWindow.h"

namespace ostrevy {

namespace {

// Finds the buttons by name: for the group "RadioGroup1" the item 2 is "RadioGroup1Item2". The
// number becomes the button's id, which checkedId() later hands to ModelFromOptions, so the form
// must hold every name from 0 to count - 1, in the order the model choice expects.
QButtonGroup* GroupItems(QWidget* owner, QWidget* group, int count) {
  auto* items = new QButtonGroup(owner);
  items->setObjectName(group->objectName() + QStringLiteral("Items"));
  for (int i = 0; i < count; ++i) {
    auto* item = group->findChild<QRadioButton*>(group->objectName() + QStringLiteral("Item") + QString::number(i));
    items->addButton(item, i);
  }
  return items;
}

// The text as typed, in UTF-8; nothing is trimmed or parsed here.
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

// A result field's text. A centred text wider than the field would show only
// its middle digits (a likelihood of 2.857e31 as "03034688184000000000000000.0"):
// such a text is shown from its start, and in full in the tooltip.
void SetFieldText(QLabel* field, const QString& text) {
  field->setText(text);
  // Polishing applies the style's font, which has to be settled before the text is measured.
  field->ensurePolished();
  const bool fits = field->fontMetrics().horizontalAdvance(text) <= field->contentsRect().width();
  field->setAlignment(fits ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
  field->setToolTip(fits ? QString() : text);
}

// Moves the Estimate command's requests to the window's controls, and keeps
// what it showed in `record` for the fit view.
class WindowEstimateView : public OutcomeView {
 public:
  using FieldWriter = std::function<void(int field, const QString& text)>;
  // The window, the label and the dialogs are kept but not owned, so the view must not outlive
  // them. Button2Click makes one for each run.
  WindowEstimateView(QWidget* window, Dialogs& dialogs, QLabel* waitLabel, FieldWriter write, FitOutcome& record)
      : OutcomeView(record), window_(window), dialogs_(dialogs), waitLabel_(waitLabel), write_(std::move(write)) {}

  void Inform(const std::string& text) override {
    // The base class gets the message whichever box follows, so the record does not depend on the
    // user's answer.
    OutcomeView::Inform(text);
    // A bound refused against the sample: the box offers the data's bounds
    // (once a run).
    const bool bound = text == "Parameter A should be strictly less than X(1)" ||
                       text == "Parameter B should be strictly larger than X(s)";
    // The texts are compared whole, so a change of wording in the estimate's messages has to be
    // made here too. Once the offer has been taken, a later refusal in the same run gets the plain
    // box.
    if (bound && !offer_.isEmpty() && !accepted_) {
      accepted_ = dialogs_.InformationWithOffer(window_, QString::fromStdString(text), offer_);
      return;
    }
    dialogs_.Information(window_, QString::fromStdString(text));
  }

  // The label of the offer's button; empty: no offer.
  void Offer(const QString& label) { offer_ = label; }
  bool Accepted() const { return accepted_; }

  void ShowWait(bool visible) override {
    waitLabel_->setVisible(visible);
    // One pass of message processing, so the label is drawn before the work.
    if (visible) QCoreApplication::processEvents();
  }

  void WriteField(int field, const std::string& text, std::optional<extended> value) override {
    // Recorded first, then shown: the record is what the fit view gets, the label is what this
    // window displays.
    OutcomeView::WriteField(field, text, value);
    write_(field, QString::fromStdString(text));
  }

 private:
  QWidget* window_;
  Dialogs& dialogs_;
  QLabel* waitLabel_;
  FieldWriter write_;
  QString offer_;
  bool accepted_ = false;
};

// The offer's button: "Use a = 4, b = 76 from the data".
QString OfferLabel(const DataStart& start) {
  return QStringLiteral("Use a = %1, b = %2 from the data")
      .arg(QString::fromStdString(start.Text.A), QString::fromStdString(start.Text.B));
}

// rfind from position 0 can match only at the very start, so the rest of the text is not searched.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

TMainForm::TMainForm(WindowSet& forms, Dialogs& dialogs)
    : ui_(std::make_unique<Ui::MainForm>()), forms_(forms), dialogs_(dialogs) {
  // The form file keeps point sizes only; the window's default face is set
  // here at its pixel height. Controls with their own font set it in the form.
  QFont base(QStringLiteral("MS Sans Serif"));
  // The font is set before setupUi, so that the controls made there inherit it unless they set
  // their own.
  base.setPixelSize(10);
  setFont(base);
  ui_->setupUi(this);
  setWindowIcon(ProgramIcon());
  move(290, 54);
  // Needs the labels of the form, so it can only run after setupUi.
  FitLabelsToText();

  // A plain object that holds the file filter as a property; Button7Click reads it from there.
  openDialog1_ = new QObject(this);
  openDialog1_->setObjectName(QStringLiteral("OpenDialog1"));
  openDialog1_->setProperty("filter", QStringLiteral("Text Files (*.txt)"));

  radioGroup1_ = GroupItems(this, ui_->RadioGroup1, 4);
  radioGroup2_ = GroupItems(this, ui_->RadioGroup2, 2);
  radioGroup3_ = GroupItems(this, ui_->RadioGroup3, 2);

  // The position in this list is the field number of the estimate: WriteField(4, ...) lands in
  // Panel10. Changing the order would put results under the wrong captions.
  QLabel* const fields[kResultFieldCount] = {ui_->Panel1, ui_->Panel2,  ui_->Panel3,  ui_->Panel4,
                                             ui_->Panel10, ui_->Panel8, ui_->Panel15, ui_->Panel16};
  std::copy(std::begin(fields), std::end(fields), fields_);

  connect(ui_->Button7, &QPushButton::clicked, this, [this] { Run([this] { Button7Click(); }); });
  connect(ui_->Button2, &QPushButton::clicked, this, [this] { Run([this] { Button2Click(); }); });
  // The signal comes twice for one change, for the button switched off and for the one switched
  // on. Only the second is acted on.
  connect(radioGroup3_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (checked) Run([this] { RadioGroup3Click(); });
  });
  ui_->Button2->setFocus();

  setAcceptDrops(true);
  auto* compare = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), this);
  compare->setObjectName(QStringLiteral("CompareShortcut"));
  connect(compare, &QShortcut::activated, this, [this] { Run([this] { OpenCompare(); }); });
  auto* uncertainty = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_U), this);
  uncertainty->setObjectName(QStringLiteral("UncertaintyShortcut"));
  connect(uncertainty, &QShortcut::activated, this, [this] { Run([this] { OpenUncertainty(); }); });
  auto* fromData = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
  fromData->setObjectName(QStringLiteral("StartFromDataShortcut"));
  connect(fromData, &QShortcut::activated, this, [this] { Run([this] { StartFromTheData(); }); });
  // An edit keeps Ctrl+V for its own text; elsewhere it reads the clipboard.
  auto* paste = new QShortcut(QKeySequence::Paste, this);
  paste->setObjectName(QStringLiteral("PasteShortcut"));
  connect(paste, &QShortcut::activated, this, [this] { Run([this] { PasteData(); }); });
  for (QLineEdit* edit : {ui_->Edit1, ui_->Edit2, ui_->Edit3, ui_->Edit4}) {
    // The filter lets files dropped on an edit, and some keys pressed in it, reach the window.
    edit->installEventFilter(this);
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QLineEdit::customContextMenuRequested, this, [this, edit](const QPoint& at) {
      // Qt leaves the standard menu to its caller, so it is deleted here; exec() returns only
      // after the menu has closed.
      std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
      menu->addSeparator();
      AddDataActions(*menu);
      menu->exec(edit->mapToGlobal(at));
    });
  }
  SetUpKeysAndCopy();
}

// Defined here, where Ui::MainForm and FitView are complete types, as deleting them through
// unique_ptr requires.
TMainForm::~TMainForm() = default;

void TMainForm::FitLabelsToText() {
  // Fixed texts size themselves to their text, keeping their left and top:
  // the substitute faces run a little wider than the faces the layout was
  // drawn with, and a fixed text must never be cut. Panels keep their size.
  for (QLabel* label : findChildren<QLabel*>()) {
    // A frame marks a panel, whose size belongs to the layout.
    if (label->frameShape() != QFrame::NoFrame) continue;
    label->ensurePolished();
    // Labels only grow: a text 83 pixels wide needs 84, so a label of 80 is widened to 84 and one
    // of 90 is left alone.
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 1;
    if (needed > label->width()) label->resize(needed, label->height());
  }
}

// Calls the handler at once, so lambdas passed to it may capture locals by reference. No exception
// may pass through Qt's event loop, so whatever escapes a handler ends here as a message and the
// window stays open.
template <class Handler>
void TMainForm::Run(Handler&& handler) {
  try {
    handler();
  } catch (...) {
    HandleEscapedError(dialogs_, this, std::current_exception());
  }
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window can be shown more than once. Filling the edits again would overwrite what the user
  // has typed.
  if (!activated_) {
    activated_ = true;
    Run([this] { FormActivate(); });
  }
}

// Edit1 to Edit4 stand for a, m, b and n in this order; TypedStart and Button2Click read them back
// the same way.
void TMainForm::FormActivate() {
  const TGlobForm& engine = *forms_.GlobForm;
  ui_->Edit1->setText(QString::fromStdString(FormatFixed(engine.ParamA, 8, 2)));
  ui_->Edit2->setText(QString::fromStdString(FormatFixed(engine.ParamM, 8, 2)));
  ui_->Edit3->setText(QString::fromStdString(FormatFixed(engine.ParamB, 8, 2)));
  ui_->Edit4->setText(QString::fromStdString(FormatFixed(engine.ParamN, 8, 2)));
}

// Only the option group that applies to the chosen treatment of the bounds can be used. The
// disabled one keeps its selection, and Button2Click still passes on all three ids.
void TMainForm::RadioGroup3Click() {
  ui_->RadioGroup1->setEnabled(radioGroup3_->checkedId() == kBoundsFixed);
  ui_->RadioGroup2->setEnabled(radioGroup3_->checkedId() == kEstimateBounds);
}

void TMainForm::Button7Click() {
  // OpenDialog1's filter first, then the kinds read on request.
  const QString name = dialogs_.OpenFileName(
      this, openDialog1_->property("filter").toString() +
                QStringLiteral(";;Delimited text (*.csv *.tsv);;All files (*)"));
  // No file chosen: the sample read before stays.
  if (name.isEmpty()) return;
  ReadDataFile(name);
}

// For callers that already have a path. It adds the Run that ReadDataFile itself leaves to its
// caller.
void TMainForm::OpenDataFile(const QString& name) {
  Run([this, &name] { ReadDataFile(name); });
}

void TMainForm::ReadDataFile(const QString& name) {
  TBetaCalcForm& store = *forms_.BetaCalcForm;
  SampleOrigin origin;
  // The path in the file system's own encoding; LoadValues turns it back with decodeName.
  origin.Path = QFile::encodeName(name).toStdString();
  std::string refusal;
  try {
    store.ReadOrderedDataFile(origin.Path);
  } catch (const DataFileError& error) {
    // Only noted here and answered after the catch block, so that the boxes and the second read in
    // ReadRefused do not run inside the handler. Other exceptions pass on to Run.
    refusal = error.what();
  }
  if (!refusal.empty()) {
    ReadRefused(name, refusal);
    return;
  }
  ShowLoaded(origin, name);
}

// Reads the panel texts from the store, so the store must be filled first. The path is empty for a
// clipboard sample.
void TMainForm::ShowLoaded(const SampleOrigin& origin, const QString& path) {
  const TBetaCalcForm& store = *forms_.BetaCalcForm;
  const SampleSummary summary = SummaryTexts(store);
  ui_->Panel5->setText(QString::fromStdString(summary.First));
  ui_->Panel6->setText(QString::fromStdString(summary.Size));
  ui_->Panel7->setText(QString::fromStdString(summary.Last));
  SampleLoaded(origin);
  // The fit view and its pages show nothing of the sample read before.
  dataFile_ = path;
  // Together with dataFile_ and origin_ this lets MakeFitForm give the sample to a fit view made
  // later.
  loaded_ = true;
  if (fitForm_) {
    // The view gets its own copy of the values, so the next read into the store does not change
    // them under its pages.
    fitForm_->SetSample(std::vector<extended>(store.Values().begin(), store.Values().end()), path,
                        QString::fromStdString(origin.Describe()), QString::fromStdString(origin.Stem()));
  }
}

// Chooses the answer by the refusal's own wording, not by the text shown in the box. A file that
// cannot be opened is named; unsorted values can be sorted; text that is not plain numbers may
// offer a choice of column; any other refusal is just shown. Declining an offer loads nothing.
void TMainForm::ReadRefused(const QString& name, const std::string& refusal) {
  const QString text = QString::fromStdString(ErrorBoxText(refusal));
  const std::string path = QFile::encodeName(name).toStdString();
  if (refusal == "File not found" || refusal == "File access denied") {
    dialogs_.ErrorAbout(this, text, QDir::toNativeSeparators(name));
    return;
  }
  SampleOrigin origin;
  origin.Path = path;
  if (StartsWith(refusal, "Values are not in ascending order")) {
    if (!dialogs_.ErrorWithOffer(this, text, QStringLiteral("Sort and read"))) return;
    // The file is read again, now as values that can be put in order. LoadValues expects them
    // ascending, so Order has to come first.
    ReadValues read = ReadValueLines(ReadDataBytes(path));
    origin.Sorted = read.Order(true);
    LoadValues(read.Values, origin);
    return;
  }
  if (StartsWith(refusal, "Invalid numeric input")) {
    // Delimited text: more than one column, or a header line.
    std::string bytes = ReadDataBytes(path);
    const DelimitedLayout layout = InspectDelimited(bytes);
    // A single column without a header leaves nothing to choose and falls through to the plain
    // message below.
    if (layout.Names.size() > 1 || layout.Header) {
      if (dialogs_.ErrorWithOffer(this, text, QStringLiteral("Choose a column..."))) {
        ReadColumnOf(QFileInfo(name).fileName(), bytes, origin);
      }
      // Also when the offer was declined, as its box has already shown the refusal.
      return;
    }
  }
  dialogs_.Error(this, text);
}

// Serves files and the clipboard alike. The origin is taken by value and completed here with the
// column and whether the values were sorted.
void TMainForm::ReadColumnOf(const QString& source, const std::string& bytes, SampleOrigin origin) {
  const std::optional<ColumnChoice> choice = dialogs_.ChooseColumn(this, source, bytes);
  if (!choice) return;
  ColumnValues read = ReadColumn(bytes, choice->Layout, choice->Column);
  const std::string name = choice->Layout.Names.at(static_cast<std::size_t>(choice->Column));
  // Thrown, not shown: the Run around the caller reports it, and the sample loaded before is
  // untouched.
  if (read.Values.empty()) throw DataFileError(EmptyColumnMessage(name));
  // Columns are counted from 0 inside and from 1 for the user: without a header, column 2 is
  // called "3".
  origin.Column = choice->Layout.Header ? name : std::to_string(choice->Column + 1);
  origin.Sorted = read.Order(choice->Sort);
  LoadValues(read.Values, origin);
}

// Every sample that does not come straight from the strict file read is loaded here. The values
// must already be ascending.
void TMainForm::LoadValues(const std::vector<extended>& ascending, const SampleOrigin& origin) {
  StoreSample(*forms_.BetaCalcForm, ascending);
  ShowLoaded(origin, origin.Clipboard ? QString() : QFile::decodeName(origin.Path.c_str()));
}

void TMainForm::PasteData() {
  // The size is checked on the UTF-8 bytes, the form in which the text is parsed, and against the
  // same limit constant that is named for data files.
  const std::string bytes = QGuiApplication::clipboard()->text().toStdString();
  if (static_cast<std::int64_t>(bytes.size()) > kMaxDataFileBytes) {
    // Shifting right by 20 bits divides by 1048576, which turns bytes into MiB.
    throw DataFileError("The clipboard holds more than " + std::to_string(kMaxDataFileBytes >> 20) + " MiB");
  }
  SampleOrigin origin;
  origin.Clipboard = true;
  const DelimitedLayout layout = InspectDelimited(bytes);
  if (layout.Names.empty()) {
    dialogs_.Information(this, QStringLiteral("The clipboard holds no numbers"));
    return;
  }
  // Several columns need a choice, and ReadColumnOf then does the rest, sorting included. Below
  // this point there is a single column.
  if (layout.Names.size() > 1) {
    ReadColumnOf(QStringLiteral("the clipboard"), bytes, origin);
    return;
  }
  ColumnValues read = ReadColumn(bytes, layout, 0);
  if (read.Values.empty()) {
    dialogs_.Information(this, QStringLiteral("The clipboard holds no numbers"));
    return;
  }
  if (layout.Header) origin.Column = layout.Names.front();
  // Zero means the values never descend and can be loaded as they are. Otherwise it is the line to
  // name, and sorting needs the user's consent.
  if (const DataLine descent = read.FirstDescent(); descent != 0) {
    const QString text = QStringLiteral("Values are not in ascending order (line %1)").arg(descent);
    if (!dialogs_.InformationWithOffer(this, text, QStringLiteral("Sort and read"))) return;
    origin.Sorted = read.Order(true);
  }
  LoadValues(read.Values, origin);
}

// Only fills the four edits; the estimate waits for its button. With no sample, or one that gives
// no start, the edits keep what was typed.
void TMainForm::StartFromTheData() {
  const TBetaCalcForm& store = *forms_.BetaCalcForm;
  if (store.DataCount == 0) {
    dialogs_.Information(this, QStringLiteral("The sample is empty: read an ordered data file first"));
    return;
  }
  const std::optional<DataStart> start = StartFromData(store);
  if (!start) {
    dialogs_.Information(this, QStringLiteral("No starting solution can be taken from this sample"));
    return;
  }
  ui_->Edit1->setText(QString::fromStdString(start->Text.A));
  ui_->Edit2->setText(QString::fromStdString(start->Text.M));
  ui_->Edit3->setText(QString::fromStdString(start->Text.B));
  ui_->Edit4->setText(QString::fromStdString(start->Text.N));
}

// Shared by the window's own menu and the menus of the edits. The actions belong to the menu
// passed in and go with it, so they are made anew each time and the enabled state is always
// current.
void TMainForm::AddDataActions(QMenu& menu) {
  QAction* start = menu.addAction(QStringLiteral("Starting solution from the data"));
  start->setObjectName(QStringLiteral("StartFromDataAction"));
  start->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  start->setEnabled(forms_.BetaCalcForm->DataCount > 0);
  connect(start, &QAction::triggered, this, [this] { Run([this] { StartFromTheData(); }); });
  QAction* paste = menu.addAction(QStringLiteral("Read data from the clipboard"));
  paste->setObjectName(QStringLiteral("PasteDataAction"));
  paste->setShortcut(QKeySequence::Paste);
  connect(paste, &QAction::triggered, this, [this] { Run([this] { PasteData(); }); });
}

// The menu can be a local because exec() returns only when it has closed.
void TMainForm::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  AddDataActions(menu);
  menu.exec(event->globalPos());
}

// The order is a, m, b, n, with m before b, as in the edits.
FitStart TMainForm::TypedStart() const {
  return FitStart{Text(ui_->Edit1), Text(ui_->Edit2), Text(ui_->Edit3), Text(ui_->Edit4)};
}

// MakeFitForm has to come first: until then fitForm_ is null. The view can open this way before
// any sample is read.
void TMainForm::OpenCompare() {
  MakeFitForm();
  ShowFitForm(fitForm_->Compare());
}

void TMainForm::OpenUncertainty() {
  MakeFitForm();
  ShowFitForm(fitForm_->Uncertainty());
}

void TMainForm::Button2Click() {
  EstimateInput input;
  input.TextA = Text(ui_->Edit1);
  input.TextM = Text(ui_->Edit2);
  input.TextB = Text(ui_->Edit3);
  input.TextN = Text(ui_->Edit4);
  // The ids come from GroupItems. The model is fixed before the run, because the field writer
  // below reads it from input.
  input.Model = ModelFromOptions(radioGroup3_->checkedId(), radioGroup1_->checkedId(), radioGroup2_->checkedId());
  FitOutcome outcome;
  // The writer refers to input and the view records into outcome, so both are declared before the
  // view and outlive it.
  WindowEstimateView view(
      this, dialogs_, ui_->Label18,
      [this, &input](int field, const QString& text) { WriteResultField(input.Model, field, text); }, outcome);
  // A bound refused against the sample offers the data's start; pressed, it
  // fills the edits for the next Estimate.
  const std::optional<DataStart> fromData = StartFromData(*forms_.BetaCalcForm);
  if (fromData) view.Offer(OfferLabel(*fromData));
  // A refusal or a fault leaves the fit view as it was.
  const EstimateOutcome ran = RunEstimate(input, *forms_.GlobForm, view, outcome.Results);
  if (ran == EstimateOutcome::Done) {
    outcome.Status = FitStatus::Done;
    // The texts passed are those the run used, not read again from the edits. outcome is moved
    // from here and not used afterwards.
    ShowFit(input.Model, FitStart{input.TextA, input.TextM, input.TextB, input.TextN}, std::move(outcome));
  } else if (view.Accepted()) {
    // An offer can be accepted only if one was made, so fromData holds a value here. The edit for
    // n keeps its text, and no new run is started.
    ui_->Edit1->setText(QString::fromStdString(fromData->Text.A));
    ui_->Edit2->setText(QString::fromStdString(fromData->Text.M));
    ui_->Edit3->setText(QString::fromStdString(fromData->Text.B));
  } else {
    // After the box, the edit its first message names takes the focus, its
    // text selected to type over.
    for (const std::string& text : outcome.Messages) {
      QLineEdit* edit = nullptr;
      // The space after the letter makes the name a whole word. Both spellings of a, m and b are
      // looked for.
      if (text.rfind("Parameter a ", 0) == 0 || text.rfind("Parameter A ", 0) == 0) edit = ui_->Edit1;
      if (text.rfind("Parameter m ", 0) == 0 || text.rfind("Parameter M ", 0) == 0) edit = ui_->Edit2;
      if (text.rfind("Parameter b ", 0) == 0 || text.rfind("Parameter B ", 0) == 0) edit = ui_->Edit3;
      if (text.rfind("Parameter n ", 0) == 0) edit = ui_->Edit4;
      // A message that names no parameter is passed over; the first that names one decides the
      // focus.
      if (!edit) continue;
      edit->setFocus(Qt::OtherFocusReason);
      edit->selectAll();
      break;
    }
  }
}

void TMainForm::MakeFitForm() {
  if (fitForm_) return;
  const TBetaCalcForm& store = *forms_.BetaCalcForm;
  fitForm_ = std::make_unique<FitView>(dialogs_);
  // The lambda keeps a pointer to this window, which owns the view and so can be asked for the
  // typed start as long as the view is there.
  fitForm_->SetStartSource([this] { return TypedStart(); });
  // Nothing read yet (Ctrl+K or Ctrl+U at start): the view starts empty.
  if (loaded_) {
    fitForm_->SetSample(std::vector<extended>(store.Values().begin(), store.Values().end()), dataFile_,
                        QString::fromStdString(origin_.Describe()), QString::fromStdString(origin_.Stem()));
  }
}

// The view must have the sample before the fit, since SetSample drops any fit. MakeFitForm sees to
// that for a new view, and showing comes last so that it appears with the fit in place.
void TMainForm::ShowFit(ModelChoice model, FitStart start, FitOutcome outcome) {
  MakeFitForm();
  fitForm_->SetFit(FitView::FitData{model, std::move(start), std::move(outcome)});
  ShowFitForm();
}

// Without a page, as after an estimate, the view is shown but not raised or activated here, so the
// user can go on typing in this window.
void TMainForm::ShowFitForm(QWidget* page) {
  if (!fitPlaced_) {
    // First showing: beside the main window, inside the screen where it can.
    fitPlaced_ = true;
    QPoint at = frameGeometry().topRight() + QPoint(8, 0);
    if (const QScreen* screen = this->screen()) {
      const QRect room = screen->availableGeometry();
      // The right edge limits first and the left edge last. On a screen from 0 to 1919 a view 620
      // wide that wants to stand at 1500 goes to 1299; a view wider than the screen starts at the
      // left edge.
      at.setX(std::max(room.left(), std::min(at.x(), room.right() - fitForm_->frameGeometry().width())));
      at.setY(std::max(room.top(), std::min(at.y(), room.bottom() - fitForm_->frameGeometry().height())));
    }
    fitForm_->move(at);
  }
  fitForm_->show();
  if (page) {
    // Asked for by a key: the page comes to the front with the focus.
    fitForm_->ShowPage(page);
    fitForm_->raise();
    fitForm_->activateWindow();
  }
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // The fit view has no parent window, so it would stay open on its own if it were not closed
  // here.
  if (fitForm_) fitForm_->close();
  QWidget::closeEvent(event);
}

// Accepts null. Links that are not local files are left out, so an empty list means there is
// nothing to read.
QStringList TMainForm::DroppedFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files << url.toLocalFile();
  }
  return files;
}

// Empty unless exactly one file was dropped; none and two give the same answer.
QString TMainForm::DroppedDataFile(const QMimeData* data) {
  const QStringList files = DroppedFiles(data);
  return files.size() == 1 ? files.front() : QString();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  // Several files are accepted here as well, so that dropEvent is reached and can say why it takes
  // only one.
  if (!DroppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event) {
  if (!DroppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  const QStringList files = DroppedFiles(event->mimeData());
  if (files.isEmpty()) return;
  // Accepted before the count is checked: the drop is handled even when the answer is only a
  // message.
  event->acceptProposedAction();
  if (files.size() > 1) {
    // Which one was meant is not ours to guess.
    dialogs_.Information(this, QStringLiteral("Drop one data file at a time: %1 files were dropped").arg(files.size()));
    return;
  }
  const QString name = files.front();
  Run([this, &name] { ReadDataFile(name); });
}

// Watches the four edits. Returning true keeps the event from the edit; whatever breaks out of the
// switch goes on to it as usual.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride: {
      // An edit claims Ctrl+C even with nothing selected; then it is the
      // window's: the results are copied.
      auto* edit = qobject_cast<QLineEdit*>(watched);
      auto* key = static_cast<QKeyEvent*>(event);
      if (edit && key->matches(QKeySequence::Copy) && !edit->hasSelectedText()) {
        // Ignored and stopped: an override the edit accepts makes the key ordinary input for it,
        // and the window's shortcut would not fire.
        event->ignore();
        return true;
      }
      // Ctrl+D is the window's (the data's start), whatever an edit makes of it.
      if (edit && key->key() == Qt::Key_D && key->modifiers() == Qt::ControlModifier) {
        event->ignore();
        return true;
      }
      // Other keys stay with the edit, among them Ctrl+C with a selection and Ctrl+V.
      break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      // Qt derives the enter and move events from QDropEvent, so one cast serves all three.
      auto* drop = static_cast<QDropEvent*>(event);
      if (DroppedFiles(drop->mimeData()).isEmpty()) break;  // text for the edit itself
      if (event->type() == QEvent::Drop) {
        dropEvent(drop);
      } else {
        drop->acceptProposedAction();
      }
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void TMainForm::SetUpKeysAndCopy() {
  auto* read = new QShortcut(QKeySequence::Open, this);
  read->setObjectName(QStringLiteral("ReadShortcut"));
  // Goes through the button, whose handler already runs inside Run.
  connect(read, &QShortcut::activated, this, [this] { ui_->Button7->click(); });
  auto* copy = new QShortcut(QKeySequence::Copy, this);
  copy->setObjectName(QStringLiteral("CopyShortcut"));
  connect(copy, &QShortcut::activated, this, [this] { Run([this] { CopyResults(); }); });
  // Drawn as the default button; Enter on it, or passed on by an edit, runs it.
  ui_->Button2->setDefault(true);
  // Enter on the focused Read button reads, as on any focused push button.
  ui_->Button7->setAutoDefault(true);

  for (QLabel* field : fields_) {
    // Selectable by the mouse; a click gives the focus (never Tab), so that
    // Ctrl+C copies the selection of the field clicked last.
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    field->setFocusPolicy(Qt::ClickFocus);
    SelectWholeNumbersOnDoubleClick(field);
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(field, &QLabel::customContextMenuRequested, this, [this, field](const QPoint& at) {
      QMenu menu(this);
      // Taken when the menu opens and copied into the action, so the text copied is the one the
      // user clicked on.
      const QString text = field->hasSelectedText() ? field->selectedText() : field->text();
      QAction* one = menu.addAction(QStringLiteral("Copy"));
      one->setEnabled(!text.isEmpty());
      connect(one, &QAction::triggered, this, [text] { QGuiApplication::clipboard()->setText(text); });
      QAction* all = menu.addAction(QStringLiteral("Copy results"));
      all->setObjectName(QStringLiteral("CopyResultsAction"));
      connect(all, &QAction::triggered, this, [this] { QGuiApplication::clipboard()->setText(ResultsText()); });
      menu.exec(field->mapToGlobal(at));
    });
  }
}

void TMainForm::SampleLoaded(const SampleOrigin& origin) {
  // The fields showed an estimate of the sample read before.
  for (QLabel* field : fields_) SetFieldText(field, QString());
  // With no model set, ResultsText leaves the model and all values blank until the next estimate
  // writes a field.
  fieldsModel_.reset();
  origin_ = origin;
  setWindowTitle(QStringLiteral("Ostrevy - ") + QString::fromStdString(origin_.Describe()));
}

// Remembers the model of the run that wrote the field, so copied results name that model even if
// the options are changed later. The field number must be below kResultFieldCount.
void TMainForm::WriteResultField(ModelChoice model, int field, const QString& text) {
  SetFieldText(fields_[field], text);
  fieldsModel_ = model;
}

// One line for each item, label and value parted by a tab, which spreadsheets split into two
// columns. The lines are the same with no sample or estimate; only their values are empty.
QString TMainForm::ResultsText() const {
  QString text = QStringLiteral("File\t%1\nModel\t%2\n")
                     .arg(loaded_ ? QString::fromStdString(origin_.Describe()) : QString(),
                          fieldsModel_ ? QString::fromUtf8(ModelChoiceTitle(*fieldsModel_)) : QString());
  for (int field = 0; field < kResultFieldCount; ++field) {
    text += QString::fromUtf8(ResultLabel(field)) + QLatin1Char('\t') +
            (fieldsModel_ ? fields_[field]->text() : QString()) + QLatin1Char('\n');
  }
  return text;
}

void TMainForm::CopyResults() {
  auto* focused = qobject_cast<QLabel*>(focusWidget());
  // Only a selection in one of the result fields counts. The null test comes first, as the focus
  // may be on something other than a label.
  const bool field = focused && std::find(std::begin(fields_), std::end(fields_), focused) != std::end(fields_);
  QGuiApplication::clipboard()->setText(field && focused->hasSelectedText() ? focused->selectedText()
                                                                             : ResultsText());
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
  // The keypad's Enter carries its own modifier, which is masked out so that both keys work.
  // Auto-repeat is left out, so holding the key down starts one estimate, not a series.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat() &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    ui_->Button2->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace ostrevy
