#pragma once
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "command/EstimateCommand.h"
#include "command/FitSample.h"
#include "sample/SampleOrigin.h"

class QButtonGroup;
class QLabel;
class QMenu;
class QMimeData;
namespace Ui {
class MainForm;
}

namespace ostrevy {

class Dialogs;
class FitView;
struct WindowSet;

// The program's only visible window. Its controls come from MainWindow.ui;
// each carries its control name as objectName.
class TMainForm : public QWidget {
  Q_OBJECT

 public:
  TMainForm(WindowSet& forms, Dialogs& dialogs);
  ~TMainForm() override;

  // Activation: the engine's start values into the four edits (once).
  void FormActivate();
  // The option groups that belong to the support option are enabled.
  void RadioGroup3Click();
  // "Read Ordered Data File".
  void Button7Click();
  // "Estimate".
  void Button2Click();
  // Reads a data file named outside the dialog (the command line), as "Read
  // Ordered Data File" reads the file chosen in its dialog, with the same messages.
  void OpenDataFile(const QString& name);

  // The fit view, a window of its own; shown by the first successful estimate,
  // or before one by Ctrl+K or Ctrl+U. Null until first shown.
  FitView* FitForm() const { return fitForm_.get(); }
  // Ctrl+K: the fit view's Compare page, the six models fitted to the loaded
  // sample from the typed starting solution.
  void OpenCompare();
  // Ctrl+U: the fit view's Uncertainty page, bootstrap intervals of the last
  // successful estimate of the loaded sample.
  void OpenUncertainty();

  // The data file a drag carries: one local file of any kind, or empty.
  static QString DroppedDataFile(const QMimeData* data);
  // Every local file a drag carries.
  static QStringList DroppedFiles(const QMimeData* data);

  // Ctrl+V and the context menus' "Read data from the clipboard": the numbers
  // on the clipboard (one a line, or a copied spreadsheet column; with more
  // columns the column dialog) become the sample; values out of order are
  // sorted only when the user asks.
  void PasteData();
  // Ctrl+D and the edits' context menu "Starting solution from the data":
  // the start taken from the loaded sample into the four edits.
  void StartFromTheData();
  // Where the loaded sample came from.
  const SampleOrigin& Origin() const { return origin_; }

  // The results as `label<TAB>text` lines, ready to paste into a spreadsheet:
  // the data file's name, the model of the estimate shown, then the eight
  // fields with the labels and texts ostrevy-fit prints. Texts are empty
  // while no estimate of the loaded sample is shown.
  QString ResultsText() const;
  // Ctrl+C outside an edit's selection, and the result fields' context menu:
  // the selection of a result field that has the focus, else ResultsText().
  void CopyResults();

 protected:
  // The window's first showing counts as its activation.
  void showEvent(QShowEvent* event) override;
  // Closing the main window closes the fit view with it.
  void closeEvent(QCloseEvent* event) override;
  // A .txt file dropped anywhere on the window is read as "Read Ordered Data
  // File" reads the file chosen in its dialog.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Enter that no control takes (an edit passes it on) runs Estimate, as the
  // default button of a dialog would.
  void keyPressEvent(QKeyEvent* event) override;
  // The window's own context menu: the clipboard's data, the data's start.
  void contextMenuEvent(QContextMenuEvent* event) override;
  // The edits take text drops of their own; a data file dropped on one goes
  // to the window.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs a handler; an error that escapes it goes to the general error handler.
  template <class Handler>
  void Run(Handler&& handler);
  void FitLabelsToText();
  // Reads the named ordered data file and shows X(1), s and X(s).
  void ReadDataFile(const QString& name);
  // After the reader refused a file: the refusal in its box, with what else
  // can be done offered there (sorting, a column of delimited text); a file
  // that cannot be opened is named below its message.
  void ReadRefused(const QString& name, const std::string& refusal);
  // The column dialog on delimited text; the chosen column becomes the sample.
  void ReadColumnOf(const QString& source, const std::string& bytes, SampleOrigin origin);
  // Values read beside the ordered data reader (ascending, within the
  // store's size) become the sample.
  void LoadValues(const std::vector<extended>& ascending, const SampleOrigin& origin);
  // After a successful read: X(1), s, X(s), the title and the fit view.
  void ShowLoaded(const SampleOrigin& origin, const QString& path);
  // The starting solution as typed in the four edits.
  FitStart TypedStart() const;
  // Creates the fit view with the loaded sample, if not there yet.
  void MakeFitForm();
  // Shows the fit view, placing it beside this window at its first showing;
  // with a page, that page at the front, the view raised and active.
  void ShowFitForm(QWidget* page = nullptr);
  // Hands the fit of the estimate just run to the fit view and shows it.
  void ShowFit(ModelChoice model, FitStart start, FitOutcome outcome);
  // After a successful read: the result fields of the previous sample are
  // emptied and the title names where the sample came from.
  void SampleLoaded(const SampleOrigin& origin);
  // The edits' and the window's own context menu items.
  void AddDataActions(QMenu& menu);
  // Writes one result field of an estimate of `model`; a text wider than its
  // field is shown from its start, and in full in the tooltip.
  void WriteResultField(ModelChoice model, int field, const QString& text);
  // Ctrl+C, Ctrl+O, Enter, the mnemonics and the result fields' selection and
  // context menu.
  void SetUpKeysAndCopy();

  std::unique_ptr<Ui::MainForm> ui_;
  WindowSet& forms_;
  Dialogs& dialogs_;
  QButtonGroup* radioGroup1_ = nullptr;
  QButtonGroup* radioGroup2_ = nullptr;
  QButtonGroup* radioGroup3_ = nullptr;
  QLabel* fields_[kResultFieldCount] = {};
  // OpenDialog1: the settings of the file-open dialog of "Read Ordered Data
  // File" (its filter); the Dialogs seam shows the dialog.
  QObject* openDialog1_ = nullptr;
  std::unique_ptr<FitView> fitForm_;
  // The path of the data file last read successfully (the fit view's title;
  // empty for the clipboard), and whether a sample was loaded at all.
  QString dataFile_;
  bool loaded_ = false;
  // Where the loaded sample came from, and the model whose estimate the
  // result fields show (none at start and after a read).
  SampleOrigin origin_;
  std::optional<ModelChoice> fieldsModel_;
  bool activated_ = false;
  bool fitPlaced_ = false;
};

}  // namespace ostrevy
