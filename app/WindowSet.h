#pragma once
#include <exception>
#include <memory>

#include "app/BetaDistUnit.h"
#include "app/MainWindow.h"
#include "app/Moment_Converter.h"
#include "engine/Dist_Unit.h"
#include "engine/GlobUnit.h"
#include "sample/BetaCalcUnit.h"

class QWidget;

namespace ostrevy {

class Dialogs;

// The six objects of the program, created in a fixed order at start-up and
// kept until exit. Only MainForm is a window; the others hold state and
// routines.
struct WindowSet {
  explicit WindowSet(Dialogs& dialogs);
  ~WindowSet();
  WindowSet(const WindowSet&) = delete;
  WindowSet& operator=(const WindowSet&) = delete;

  std::unique_ptr<TMainForm> MainForm;
  std::unique_ptr<TDistForm> DistForm;
  std::unique_ptr<TGlobForm> GlobForm;
  std::unique_ptr<TBetaForm> BetaForm;
  std::unique_ptr<TBetaCalcForm> BetaCalcForm;
  std::unique_ptr<TMomConvForm> MomConvForm;
};

// The general error handler: shows an error that escaped a command in the
// error box, with a full stop added where the text needs one. The program
// goes on afterwards.
void HandleEscapedError(Dialogs& dialogs, QWidget* parent, std::exception_ptr error);

// Registers the faces that stand in for the window's fonts where the system
// lacks them.
void RegisterFontSubstitutes();

}  // namespace ostrevy
