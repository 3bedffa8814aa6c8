#pragma once
#include <QString>

class QCoreApplication;

namespace ostrevy {

struct WindowSet;

// The command line of the window program: `ostrevy [FILE]`, with --help and
// --version.

// The exit status of a usage error, as ostrevy-fit's.
constexpr int kUsageError = 64;

// Checks the arguments before any window toolkit starts, so that a usage
// error (an unknown option, more than one file) is told without a display:
// prints the error and the usage line and returns kUsageError; 0 when the
// arguments are usable.
int CheckArguments(int argc, char** argv);

// True when the arguments ask for --help or --version. These are answered
// before any window toolkit starts, so they work without a display.
bool AsksForHelpOrVersion(int argc, char** argv);

// Names the program and its version, then parses its arguments. --help,
// --version and a usage error print their text and end the process; otherwise
// the result is the data file named on the command line, or empty.
QString ParseArguments(const QCoreApplication& app);

// Shows the main window; a data file named on the command line is then read
// as "Read Ordered Data File" reads the file chosen in its dialog, with the
// same messages.
void ShowMainWindow(WindowSet& forms, const QString& dataFile);

// Every widget shows and reads numbers as the data file and the edits do
// ("." as the decimal point, no group separator), whatever the user's locale.
void UseProgramNumberFormat();

}  // namespace ostrevy
