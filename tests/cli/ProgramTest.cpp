// The window program's command line answered without any display: --version
// and --help must work on a machine with no desktop session (a fresh install,
// a build server, a shell over ssh).

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
  int status = -1;
  std::string out;
};

// Runs ostrevy with no display of any kind in its environment.
Outcome Program(const std::string& args) {
  const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '") +
                              OSTREVY_PROGRAM + "' " + args + " 2>&1";
  Outcome r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buffer;
  for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) r.out.append(buffer.data(), n);
  const int raw = ::pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

TEST(ProgramTest, VersionAndHelpNeedNoDisplay) {
  const struct {
    const char* args;
    const char* shows;
  } cases[] = {
      {"--version", "Ostrevy " OSTREVY_VERSION "\n"},
      {"-v", "Ostrevy " OSTREVY_VERSION "\n"},
      {"--help", "Usage: "},
      {"-h", "Usage: "},
      {"--help examples/symmetric.txt", "Usage: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = Program(c.args);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.shows), std::string::npos) << r.out;
  }
  // A usage error is told without a display, with the status of ostrevy-fit's.
  for (const char* args : {"--bogus", "-x", "a.txt b.txt"}) {
    SCOPED_TRACE(args);
    const Outcome r = Program(args);
    EXPECT_EQ(r.status, 64) << r.out;
    EXPECT_NE(r.out.find("Usage: ostrevy"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("platform"), std::string::npos) << r.out;
  }
  EXPECT_NE(Program("--bogus").out.find("Unknown option 'bogus'"), std::string::npos);
  const std::string help = Program("--help").out;
  EXPECT_NE(help.find("[options] [FILE]"), std::string::npos) << help;
  EXPECT_NE(help.find("--version"), std::string::npos) << help;
}

}  // namespace
