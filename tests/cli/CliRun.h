#pragma once
// Runs the built ostrevy-fit as a user would, in a folder of its own, and
// collects its output, its messages and its exit status.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace cli_run {

// A path in single quotes for the shell.
inline std::string Quoted(const std::string& path) {
  std::string quoted(1, '\'');
  quoted += path;
  quoted += '\'';
  return quoted;
}

namespace fs = std::filesystem;

// The parts of text between separators; a separator at the end leaves an
// empty last part.
inline std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) parts.push_back(part);
  if (!text.empty() && text.back() == sep) parts.emplace_back();
  return parts;
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class FitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder no other run can share, whatever process ids other machines'
    // containers give their tests in a shared temporary folder.
    std::string name = (fs::temp_directory_path() / "ostrevy-fit-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string File(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

  static std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Runs the program with the given argument text; `input` feeds standard input.
  Outcome Fit(const std::string& args, const std::string& input = "") {
    return FitWithStandardInput(args, File("stdin", input));
  }

  // Runs the program with standard input opened on the path `in`.
  Outcome FitWithStandardInput(const std::string& args, const std::string& in) {
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    const std::string command = std::string("'") + OSTREVY_FIT + "' " + args + " <'" + in + "' >'" + out.string() +
                                "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = Slurp(out);
    o.err = Slurp(err);
    return o;
  }

  fs::path dir_;
};

}  // namespace cli_run

using cli_run::FitTest;
using cli_run::Outcome;
using cli_run::Quoted;
using cli_run::Split;
