#include <QApplication>

#include "app/Dialogs.h"
#include "app/StartUp.h"
#include "app/WindowSet.h"

namespace {

// The message loop's last line of defence: anything that escapes an event
// handler is shown by the general error handler and the loop goes on.
class OstrevyApplication : public QApplication {
 public:
  OstrevyApplication(int& argc, char** argv, ostrevy::Dialogs& dialogs)
      : QApplication(argc, argv), dialogs_(dialogs) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      ostrevy::HandleEscapedError(dialogs_, activeWindow(), std::current_exception());
      return false;
    }
  }

 private:
  ostrevy::Dialogs& dialogs_;
};

}  // namespace

int main(int argc, char** argv) {
  if (ostrevy::AsksForHelpOrVersion(argc, argv)) {
    // No window toolkit: --help and --version need no display.
    QCoreApplication app(argc, argv);
    ostrevy::ParseArguments(app);  // prints and ends the process
    return 0;
  }
  // A usage error needs no display either.
  if (const int status = ostrevy::CheckArguments(argc, argv); status != 0) return status;
  ostrevy::ToolkitDialogs dialogs;
  OstrevyApplication app(argc, argv, dialogs);
  const QString dataFile = ostrevy::ParseArguments(app);
  ostrevy::UseProgramNumberFormat();
  ostrevy::RegisterFontSubstitutes();
  ostrevy::WindowSet forms(dialogs);
  ostrevy::ShowMainWindow(forms, dataFile);
  // Closing the main window, the only one ever shown, ends the loop.
  return app.exec();
}
