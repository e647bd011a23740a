// Runs a program the way a user's shell would, for the tests of the programs: standard input
// from /dev/null, standard output and standard error apart (each a pipe, or standard error a
// pseudo-terminal), environment variables set or removed for the run, SIGINT and SIGTERM at their
// default actions.
//
// run() waits for the program and gives all it printed and its exit code. Running starts it and
// reads its output (or its error stream) line by line while it runs (for a server), sends it
// signals and waits for it; its destructor kills a program still running.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kovo_testkit {

struct Ran {
  int exit = -1;  // -1 when the program did not exit by itself (a signal ended it)
  std::string out;
  std::string err;
};

// An environment change: a value sets the variable, none removes it.
using Environment = std::map<std::string, std::optional<std::string>>;

Ran run(const std::filesystem::path& program, const std::vector<std::string>& args,
        const Environment& env = {}, bool err_on_terminal = false);

// The build folder the running test program stands in a package folder of (its programs are
// build_dir() / "<package>" / "<program>").
[[nodiscard]] std::filesystem::path build_dir();

// The glTF validator of tools/gltf-validator (scripts/gltf-validate.mjs under Node.js) over
// `files`, from the source tree at `source_dir`: its run, whose output has a line "<file>: 0
// errors" for each file that passes; none when the validator or Node.js is not installed.
[[nodiscard]] std::optional<Ran> validate_gltf(const std::filesystem::path& source_dir,
                                               const std::vector<std::filesystem::path>& files);

class Running {
 public:
  Running(const std::filesystem::path& program, const std::vector<std::string>& args,
          const Environment& env = {});
  ~Running();
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  // The next line of standard output without its line break; none when the program closed its
  // output or nothing came within `wait`.
  [[nodiscard]] std::optional<std::string> line(std::chrono::milliseconds wait);
  // The same of standard error (what finish gives then holds only the rest).
  [[nodiscard]] std::optional<std::string> err_line(std::chrono::milliseconds wait);
  void signal(int number) const;
  // The program's process id (for a look at its /proc entry while it runs).
  [[nodiscard]] pid_t pid() const { return pid_; }
  // Whether the program has ended, waiting for it at most `wait` (finish then gives its exit).
  [[nodiscard]] bool ends_within(std::chrono::milliseconds wait);
  // Waits for the end; the rest of both streams and the exit code.
  Ran finish();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;  // the wait status, once ends_within saw the end
  int out_ = -1;
  int err_ = -1;
  std::string pending_;
  std::string err_pending_;
};

}  // namespace kovo_testkit
