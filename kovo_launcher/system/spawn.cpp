/*
 * Turns an argument vector and options into one posix_spawn call, and later reaps the child
 * without blocking. start() gathers the signal settings and the ordered file actions, spawns, and
 * hands back the pid with the pipe's read end if one was asked for. The caller then polls ended()
 * with that pid; a child that has exited stays a zombie until it is reaped there.
 */
#include "kovo_launcher/system/spawn.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kovo_launcher::spawn {

namespace {

// Destroys the spawn attributes and file actions however start() leaves.
struct SpawnSetup {
  posix_spawnattr_t attr{};
  posix_spawn_file_actions_t actions{};
  // Set only after the matching init succeeded, so an early return never destroys an object that
  // was not initialised.
  bool attr_ok = false, actions_ok = false;
  ~SpawnSetup() {
    if (actions_ok) posix_spawn_file_actions_destroy(&actions);
    if (attr_ok) posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

tl::expected<Child, std::error_code> start(const std::vector<std::string>& argv, const Options& options) {
  auto failure = [](int code) { return tl::unexpected(std::error_code(code, std::generic_category())); };
  if (argv.empty()) return failure(EINVAL);

  SpawnSetup setup;
  if (int e = posix_spawnattr_init(&setup.attr); e != 0) return failure(e);
  setup.attr_ok = true;
  if (int e = posix_spawn_file_actions_init(&setup.actions); e != 0) return failure(e);
  setup.actions_ok = true;

  // Nothing the launcher blocks or ignores passes on through exec.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  // The two signal sets above take effect only with these flags.
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // The child runs file actions in the order they are added. The folder change comes before the
  // open, so a relative output_file is created under working_folder.
  if (options.working_folder) {
    if (int e = posix_spawn_file_actions_addchdir_np(&setup.actions, options.working_folder->c_str());
        e != 0) {
      return failure(e);
    }
  }
  if (options.output_file) {
    if (int e = posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, options.output_file->c_str(),
                                                 O_WRONLY | O_CREAT | O_TRUNC, 0644);
        e != 0) {
      return failure(e);
    }
    // Standard error shares the open file of standard output, and with it one write offset, so
    // neither overwrites the other's lines.
    posix_spawn_file_actions_adddup2(&setup.actions, STDOUT_FILENO, STDERR_FILENO);
  }
  int pipe_fds[2] = {-1, -1};
  if (options.capture_stdout) {
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return failure(errno);
    // dup2 leaves the copy open across exec; the originals close on exec.
    posix_spawn_file_actions_adddup2(&setup.actions, pipe_fds[1], STDOUT_FILENO);
  }

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  const int e = options.search_path
                    ? posix_spawnp(&pid, args[0], &setup.actions, &setup.attr, args.data(), environ)
                    : posix_spawn(&pid, args[0], &setup.actions, &setup.attr, args.data(), environ);
  // The launcher's own write end has to go, or the reader would never see end of file after the
  // child exits.
  if (options.capture_stdout) ::close(pipe_fds[1]);
  if (e != 0) {
    if (options.capture_stdout) ::close(pipe_fds[0]);
    return failure(e);
  }
  Child child{pid, -1};
  if (options.capture_stdout) {
    ::fcntl(pipe_fds[0], F_SETFL, ::fcntl(pipe_fds[0], F_GETFL) | O_NONBLOCK);
    child.stdout_fd = pipe_fds[0];
  }
  return child;
}

// waitpid gives 0 while the child runs: the result is false and `status` stays untouched. Keep the
// status of the first true result, since a later call finds no child and reports 255 << 8.
bool ended(pid_t pid, int* status) {
  int st = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &st, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid) {
    if (status != nullptr) *status = st;
    return true;
  }
  // ECHILD: not our child (any more); nothing will ever be reaped for it. Its outcome is unknown,
  // which reads as exit code 255.
  if (r < 0 && status != nullptr) *status = 255 << 8;
  return r < 0;
}

}  // namespace kovo_launcher::spawn
