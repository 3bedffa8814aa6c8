/*
 * Handles the window program's command line in two passes and then opens the window. The first
 * pass works on the raw argument array, with no application object, and reports errors through its
 * return value. The second needs the application object and can end the process itself. Both build
 * their parser from the same setup, so they accept the same program options and the same single
 * file.
 */
#include "app/StartUp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/MainWindow.h"
#include "app/WindowSet.h"

namespace ostrevy {

namespace {

void SetUp(QCommandLineParser& parser) {
  parser.setApplicationDescription(
      QStringLiteral("Fits triangular and two-sided power distributions to a sample by maximum likelihood."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("An ordered data file to read at start."),
                               QStringLiteral("[FILE]"));
}

}  // namespace

// Uses parse(), which just reports, where process() would exit; a request for help therefore
// passes here with 0.
int CheckArguments(int argc, char** argv) {
  QCommandLineParser parser;
  SetUp(parser);
  // The toolkit's own options, which the window toolkit takes out of the
  // command line itself later, are not usage errors.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // These are declared as taking a value so that the value is not counted as a file: "-platform
  // offscreen data.txt" leaves one positional argument. Long-option mode is needed too, or
  // "-platform" would be split into single letters.
  for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                           "qwindowicon", "qwindowtitle", "style", "stylesheet", "session", "display", "geometry",
                           "qmljsdebugger", "title", "name"}) {
    QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QString error;
  if (!parser.parse(arguments)) {
    error = parser.errorText();
  } else if (parser.positionalArguments().size() > 1) {
    error = QStringLiteral("Only one data file can be read at start.");
  }
  if (error.isEmpty()) return 0;
  std::fprintf(stderr, "ostrevy: %s\nUsage: ostrevy [options] [FILE]\nTry 'ostrevy --help' for more information.\n",
               qPrintable(error));
  return kUsageError;
}

// Compares whole arguments without parsing, so combined short options are not recognised.
bool AsksForHelpOrVersion(int argc, char** argv) {
  static const char* const kOptions[] = {"-h", "--help", "-?", "--help-all", "-v", "--version"};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;  // the rest are file names
    for (const char* option : kOptions) {
      if (std::strcmp(argv[i], option) == 0) return true;
    }
  }
  return false;
}

QString ParseArguments(const QCoreApplication& app) {
  // Name and version must be set before process(), which prints them for --version.
  QCoreApplication::setApplicationName(QStringLiteral("Ostrevy"));
  QCoreApplication::setApplicationVersion(QStringLiteral(OSTREVY_VERSION));
  QCommandLineParser parser;
  SetUp(parser);
  parser.process(app);
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) {
    // As the parser itself ends on an unknown option.
    std::fprintf(stderr, "%s: Only one data file can be read at start.\n",
                 qPrintable(QCoreApplication::applicationName()));
    std::exit(kUsageError);
  }
  return files.isEmpty() ? QString() : files.front();
}

// The window is shown first, so it is already up when the file is read.
void ShowMainWindow(WindowSet& forms, const QString& dataFile) {
  forms.MainForm->show();
  if (!dataFile.isEmpty()) forms.MainForm->OpenDataFile(dataFile);
}

// Call this before widgets are created, since a default locale set later does not reach existing
// ones. 1234.5 is then written "1234.5", not "1,234.5".
void UseProgramNumberFormat() {
  QLocale numbers = QLocale::c();
  numbers.setNumberOptions(QLocale::OmitGroupSeparator);
  QLocale::setDefault(numbers);
}

}  // namespace ostrevy
