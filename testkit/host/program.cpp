#include "testkit/host/program.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace kovo_testkit {

namespace {

// Forks the program with standard output on `out` and standard error on `err` (write ends).
pid_t start(const std::filesystem::path& program, const std::vector<std::string>& args,
            const Environment& env, int out, int err, int close_out, int close_err) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid != 0) return pid;
  // As a shell starts a command in the foreground: the stop signals at their default actions and
  // nothing blocked, whatever the test program inherited (a run from a script in the background
  // ignores SIGINT).
  for (const int number : {SIGINT, SIGTERM}) ::signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int devnull = open("/dev/null", O_RDONLY);
  dup2(devnull, 0);
  dup2(out, 1);
  dup2(err, 2);
  close(close_out);
  close(close_err);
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

// Reads both streams to their ends (or until nothing comes for a minute) into `out` and `err`.
void drain(int& out_fd, int& err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* into[2] = {&out, &err};
  int open_fds = (out_fd >= 0) + (err_fd >= 0);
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
  out_fd = err_fd = -1;
}

// A wait status as an exit code: -1 for a program that did not exit (a signal ended it).
int exit_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

int exit_code(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return exit_of(status);
}

// The next line of `fd` (what was read past it is kept in `pending`).
std::optional<std::string> next_line(int fd, std::string& pending, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (true) {
    if (const auto end = pending.find('\n'); end != std::string::npos) {
      std::string got = pending.substr(0, end);
      pending.erase(0, end + 1);
      return got;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
            .count();
    if (fd < 0) return std::nullopt;
    // A wait used up (or none asked for) still takes what is there already.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) return std::nullopt;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    pending.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

Ran run(const std::filesystem::path& program, const std::vector<std::string>& args, const Environment& env,
        bool err_on_terminal) {
  int out_pipe[2], err_fds[2];
  if (pipe(out_pipe) != 0) throw std::runtime_error("pipe");
  if (err_on_terminal) {
    if (openpty(&err_fds[0], &err_fds[1], nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty");
  } else if (pipe(err_fds) != 0) {
    throw std::runtime_error("pipe");
  }
  const pid_t pid = start(program, args, env, out_pipe[1], err_fds[1], out_pipe[0], err_fds[0]);
  close(out_pipe[1]);
  close(err_fds[1]);
  Ran ran;
  drain(out_pipe[0], err_fds[0], ran.out, ran.err);
  ran.exit = exit_code(pid);
  return ran;
}

Running::Running(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const Environment& env) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  pid_ = start(program, args, env, out_pipe[1], err_pipe[1], out_pipe[0], err_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  out_ = out_pipe[0];
  err_ = err_pipe[0];
}

Running::~Running() {
  if (pid_ < 0) return;
  if (!status_) kill(pid_, SIGKILL);
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
  if (!status_) waitpid(pid_, nullptr, 0);
}

std::optional<std::string> Running::line(std::chrono::milliseconds wait) {
  return next_line(out_, pending_, wait);
}

std::optional<std::string> Running::err_line(std::chrono::milliseconds wait) {
  return next_line(err_, err_pending_, wait);
}

void Running::signal(int number) const {
  if (!status_) kill(pid_, number);
}

bool Running::ends_within(std::chrono::milliseconds wait) {
  if (status_) return true;
  const auto until = std::chrono::steady_clock::now() + wait;
  while (true) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    usleep(2000);
  }
}

Ran Running::finish() {
  Ran ran;
  ran.out = std::move(pending_);
  pending_.clear();
  ran.err = std::move(err_pending_);
  err_pending_.clear();
  drain(out_, err_, ran.out, ran.err);
  if (status_) {
    ran.exit = exit_of(*status_);
  } else {
    ran.exit = exit_code(pid_);
  }
  pid_ = -1;
  status_.reset();
  return ran;
}

std::optional<Ran> validate_gltf(const std::filesystem::path& source_dir,
                                 const std::vector<std::filesystem::path>& files) {
  const std::filesystem::path validator = source_dir / "tools/gltf-validator/node_modules/gltf-validator";
  if (!std::filesystem::exists(validator) || std::system("node --version > /dev/null 2>&1") != 0) {
    return std::nullopt;
  }
  std::vector<std::string> args{"node", (source_dir / "scripts/gltf-validate.mjs").string()};
  for (const auto& f : files) args.push_back(f.string());
  return run("/usr/bin/env", args);
}

std::filesystem::path build_dir() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

}  // namespace kovo_testkit
