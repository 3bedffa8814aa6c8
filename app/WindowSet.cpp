#include "app/WindowSet.h"

#include <QFont>
#include <QString>
#include <stdexcept>

#include "app/Dialogs.h"

namespace ostrevy {

WindowSet::WindowSet(Dialogs& dialogs) {
  // Creation order: the main window first, then the hidden holders. Each
  // creation handler runs right after its object is built.
  MainForm = std::make_unique<TMainForm>(*this, dialogs);
  DistForm = std::make_unique<TDistForm>();
  DistForm->FormCreate();
  GlobForm = std::make_unique<TGlobForm>();
  GlobForm->FormCreate();
  BetaForm = std::make_unique<TBetaForm>();
  BetaForm->FormCreate();
  BetaCalcForm = std::make_unique<TBetaCalcForm>();
  BetaCalcForm->FormCreate();
  MomConvForm = std::make_unique<TMomConvForm>();
  MomConvForm->FormCreate();
  GlobForm->Connect(*BetaCalcForm, *DistForm);
}

WindowSet::~WindowSet() {
  // The window goes first: nothing else refers to it.
  MainForm.reset();
}

void HandleEscapedError(Dialogs& dialogs, QWidget* parent, std::exception_ptr error) {
  std::string text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = "Unknown error";
  }
  dialogs.Error(parent, QString::fromStdString(ErrorBoxText(text)));
}

void RegisterFontSubstitutes() {
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  QFont::insertSubstitutions(QStringLiteral("Arial"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

}  // namespace ostrevy
