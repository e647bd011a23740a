// Runs a program the way a user's shell would and collects what it printed: standard output and
// standard error apart (each a pipe, or standard error a pseudo-terminal), the exit code, and
// environment variables set or removed for the run.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kovo_export_test {

struct Ran {
  int exit = -1;
  std::string out;
  std::string err;
};

// An environment change: a value sets the variable, none removes it.
using Environment = std::map<std::string, std::optional<std::string>>;

inline std::filesystem::path build_dir() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}
inline std::filesystem::path exporter() { return build_dir() / "kovo_export" / "kovo-export"; }
inline std::filesystem::path sample_disc_writer() { return build_dir() / "testkit" / "kovo-sample-disc"; }

inline Ran run(const std::filesystem::path& program, const std::vector<std::string>& args,
               const Environment& env = {}, bool err_on_terminal = false) {
  int out_pipe[2], err_fds[2];
  if (pipe(out_pipe) != 0) throw std::runtime_error("pipe");
  if (err_on_terminal) {
    if (openpty(&err_fds[0], &err_fds[1], nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty");
  } else if (pipe(err_fds) != 0) {
    throw std::runtime_error("pipe");
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    const int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(out_pipe[1], 1);
    dup2(err_fds[1], 2);
    close(out_pipe[0]);
    close(err_fds[0]);
    for (const auto& [name, value] : env) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::vector<char*> argv;
    std::string path = program.string();
    argv.push_back(path.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_fds[1]);
  Ran ran;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_fds[0], POLLIN, 0}};
  std::string* into[2] = {&ran.out, &ran.err};
  int open_fds = 2;
  while (open_fds > 0) {
    if (poll(fds, 2, 60000) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);  // end of file (a terminal whose writer closed reads as an error)
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ran.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

}  // namespace kovo_export_test
