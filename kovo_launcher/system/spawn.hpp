// Starting other programs without a shell: an argument vector goes straight to posix_spawn, so
// paths with spaces, quotes or any other bytes reach the program exactly as they are.
//
// The child gets the default signal mask and every signal's default disposition, whatever the
// launcher itself has set, and inherits the launcher's environment and standard streams (its
// standard output goes to a pipe when asked, or both its output streams to a file).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <system_error>
#include <vector>

#include <tl/expected.hpp>

namespace kovo_launcher::spawn {

struct Options {
  std::optional<std::filesystem::path> working_folder;  // the child's working folder
  bool search_path = false;                             // argv[0] is a program name looked up on PATH
  bool capture_stdout = false;                          // the child's standard output goes to a pipe
  // The child's standard output and error both go to this file, made anew (else both are the
  // launcher's). A file, not a pipe: the child outlives the launcher and writes on.
  std::optional<std::filesystem::path> output_file;
};

struct Child {
  pid_t pid = -1;
  int stdout_fd = -1;  // non-blocking read end of the pipe, when captured; the caller closes it
};

// Starts the program. Fails with the system's error when it cannot start (ENOENT when it is not
// there, EACCES when it may not be run, ...).
[[nodiscard]] tl::expected<Child, std::error_code> start(const std::vector<std::string>& argv,
                                                         const Options& options);

// Whether the child has ended (reaping it), without waiting; its wait status in `status`.
[[nodiscard]] bool ended(pid_t pid, int* status = nullptr);

}  // namespace kovo_launcher::spawn
