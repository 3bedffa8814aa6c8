// ostrevy-fit's outputs and inputs at their limits: standard output that
// cannot be written, closed standard streams, lists of files that are not
// lists, rows that must appear before the batch ends, JSON of any bytes.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include <string>
#include <vector>

#include "CliRun.h"

namespace {

class OutputTest : public FitTest {
 protected:
  // Runs the program through the shell with `redirections` as given.
  Outcome Run(const std::string& args, const std::string& redirections) {
    const std::filesystem::path err = dir_ / "stderr";
    const std::string command = std::string("'") + OSTREVY_FIT + "' </dev/null " + args + " " + redirections +
                                " 2>'" + err.string() + "'";
    const int raw = std::system(("sh -c " + Quoted(command)).c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.err = Slurp(err);
    return o;
  }
};

// Every kind of output, to a full device and to a closed standard output:
// a message naming standard output and exit status 74, whatever the fit did.
TEST_F(OutputTest, StandardOutputThatCannotBeWrittenFails) {
  const std::string good = Quoted(File("good.txt", "0.2\n0.5\n0.9\n"));
  const std::string refused = Quoted(File("above.txt", "11\n12\n"));
  const std::vector<std::string> runs = {
      good,
      "--json " + good,
      "--model tsp --intervals 20 " + good,
      "--model tsp --intervals 20 --json " + good,
      "--compare " + good,
      "--compare --json --bootstrap 5 " + good,
      good + " " + good,
      "--format jsonl " + good,
      "--format csv " + good + " " + refused,
      "--help",
  };
  struct Target {
    std::string redirection;
    std::string reason;
  } const targets[] = {
      {">/dev/full", "No space left on device"},
      {">&-", "it is closed"},
  };
  for (const std::string& args : runs) {
    for (const Target& target : targets) {
      SCOPED_TRACE(args + " " + target.redirection);
      const Outcome o = Run(args, target.redirection);
      EXPECT_EQ(o.status, 74);
      EXPECT_NE(o.err.find("ostrevy-fit: cannot write standard output: " + target.reason + "\n"),
                std::string::npos)
          << o.err;
    }
  }
  // Nothing to write is no failure: an unreadable file keeps its own status.
  const Outcome missing = Run(Quoted((dir_ / "missing.txt").string()), ">/dev/full");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "File not found.\n");
}

TEST_F(OutputTest, ClosedStandardInputIsNamed) {
  for (const char* args : {"- <&-", "--sort - <&-", "--column 1 - <&-"}) {
    const Outcome data = Run(args, "");
    EXPECT_EQ(data.status, 2) << args;
    EXPECT_EQ(data.err, "Standard input is closed.\n") << args;
  }
  const Outcome list = Run("--files-from - <&-", "");
  EXPECT_EQ(list.status, 2);
  EXPECT_EQ(list.err, "ostrevy-fit: cannot read the list of files on standard input: standard input is closed\n");
}

// A list of files is read with a data file's limits; one that cannot be read
// ends the run before any row, with status 2 and a message that says why.
TEST_F(OutputTest, ListsThatAreNotListsAreRefused) {
  const std::string good = File("good.txt", "0.2\n0.5\n0.9\n");
  const std::string folder = (dir_ / "folder").string();
  std::filesystem::create_directories(folder);
  const std::string big = File("big.list", std::string((16 << 20) + 1, '\n'));
  struct Case {
    std::string args;
    std::string input;
    std::string err;
  } const cases[] = {
      {"--files-from " + Quoted(folder), "", "cannot read the list of files " + folder + ": Is a directory\n"},
      {"--files-from " + Quoted((dir_ / "none").string()), "",
       "cannot read the list of files " + (dir_ / "none").string() + ": No such file or directory\n"},
      {"--files-from " + Quoted(File("nul.list", good + "\n" + good + std::string("\n\0\n", 3))), "",
       "the list of files " + (dir_ / "nul.list").string() + " is not text (line 3)\n"},
      {"--files-from " + Quoted(big), "", "the list of files " + big + " is larger than 16 MiB\n"},
      {"--files-from -", std::string("a\0b", 3), "the list of files on standard input is not text (line 1)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome o = Fit(c.args, c.input);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "ostrevy-fit: " + c.err);
  }
}

// More jobs than cores or files run as many as can gain; the rows are the same.
TEST_F(OutputTest, JobsBeyondTheMachineGiveTheSameRows) {
  std::string list;
  for (int i = 0; i < 60; ++i) {
    std::string values = "0.2\n0.5\n0.";
    values += std::to_string(6 + i % 4);
    values += '\n';
    std::string name = "s";
    name += std::to_string(i);
    list += File(name, values);
    list += '\n';
  }
  const Outcome one = Fit("--jobs 1 --files-from -", list);
  const Outcome many = Fit("--jobs 9999 --files-from -", list);
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(many.status, 0);
  EXPECT_EQ(many.out, one.out);
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 61);
}

// A row is written as soon as it and the rows before it are done: the first
// file's row comes out while the second (a pipe nobody writes yet) waits.
TEST_F(OutputTest, RowsAppearAsTheyAreDone) {
  const std::string good = File("good.txt", "0.2\n0.5\n0.9\n");
  const std::string pipe = (dir_ / "pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string command =
      std::string("'") + OSTREVY_FIT + "' --jobs 1 " + Quoted(good) + " " + Quoted(pipe) + " 2>/dev/null";
  FILE* program = ::popen(command.c_str(), "r");
  ASSERT_NE(program, nullptr);
  // Read up to the end of the first row; without flushing it would never come
  // (the guard only keeps a broken program from hanging the suite).
  std::string seen;
  int newlines = 0;
  const int fd = ::fileno(program);
  while (newlines < 2) {
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 120000), 1) << "no row before the pipe was written: " << seen;
    char c;
    ASSERT_EQ(::read(fd, &c, 1), 1);
    seen += c;
    if (c == '\n') ++newlines;
  }
  EXPECT_NE(seen.find(good + "\t"), std::string::npos) << seen;
  std::ofstream(pipe) << "1\n2\n3\n";
  std::string rest;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) rest.append(buffer, static_cast<std::size_t>(got));
  EXPECT_EQ(WEXITSTATUS(::pclose(program)), 1);  // 1, 2, 3 lie above b = 1
  EXPECT_NE(rest.find(pipe + "\t"), std::string::npos) << rest;
}

// Paths and messages that are not UTF-8 still make JSON: such bytes become
// U+FFFD; the rest of the text is kept.
TEST_F(OutputTest, JsonlOfBytesThatAreNotUtf8) {
  const std::string good = File("good.txt", "0.2\n0.5\n0.9\n");
  const std::string odd = File("caf\xe9-\xff.txt", "0.2\n0.5\n0.9\n");
  const std::string missing = (dir_ / "\xc3\xa9t\xe9").string();
  const Outcome o = Fit("--format jsonl " + Quoted(odd) + " " + Quoted(missing) + " " + Quoted(good));
  EXPECT_EQ(o.status, 1);
  const std::vector<std::string> lines = Split(o.out, '\n');
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("{\"file\": \"" + dir_.string() + "/caf\\ufffd-\\ufffd.txt\", ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("{\"file\": \"" + dir_.string() + "/\xc3\xa9t\\ufffd\", ", 0), 0u) << lines[1];
  for (const std::string& line : lines) {
    for (const char c : line) EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80 || line == lines[1]) << line;
  }
}

// Ctrl+C ends a long run at once, as SIGINT's default action does (the
// shell's status 130), with nothing left running.
TEST_F(OutputTest, CtrlCEndsALongRun) {
  std::string values;
  for (int i = 1; i <= 400; ++i) values += "0." + std::to_string(1000 + i * 2) + "\n";
  const std::string sample = File("long.txt", values);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGINT, SIG_DFL);  // whatever the test runner left ignored
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(OSTREVY_FIT, OSTREVY_FIT, "--compare", "--bootstrap", "100000", sample.c_str(), nullptr);
    ::_exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let it get under way
  ::kill(child, SIGINT);
  int raw = 0;
  pid_t ended = 0;
  // A guard against a hang only (two minutes), not a measure of speed.
  for (int i = 0; i < 1200 && (ended = ::waitpid(child, &raw, WNOHANG)) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &raw, 0);
    FAIL() << "Ctrl+C did not end the run";
  }
  EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGINT) << raw;
}

}  // namespace
