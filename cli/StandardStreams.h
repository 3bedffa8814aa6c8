#pragma once
// ostrevy-fit's standard streams: closed ones noticed at start, standard
// output written through a buffer that remembers why a write failed, and such
// a failure turned into a message and exit status 74.

#include <iosfwd>
#include <string>

namespace ostrevy {

// Exit status when an output could not be written (sysexits' EX_IOERR).
constexpr int kExitOutputFailed = 74;

// Puts a stand-in on each of descriptors 0, 1 and 2 that is closed, so no file
// the program opens takes its number; the stand-in refuses the use (reading
// the closed input, writing the closed outputs fails). Then gives std::cout a
// buffer of its own on descriptor 1. Call first in main.
void GuardStandardStreams();

// Whether standard input was closed when the program started.
bool StandardInputClosed();

// Flushes `out` (standard output). When it or an earlier write failed, tells
// `err` why, naming standard output, and returns false.
bool FlushStandardOutput(std::ostream& out, std::ostream& err);

}  // namespace ostrevy
