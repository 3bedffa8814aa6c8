#include "app/StartUp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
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
    std::exit(1);
  }
  return files.isEmpty() ? QString() : files.front();
}

void ShowMainWindow(WindowSet& forms, const QString& dataFile) {
  forms.MainForm->show();
  if (!dataFile.isEmpty()) forms.MainForm->OpenDataFile(dataFile);
}

}  // namespace ostrevy
