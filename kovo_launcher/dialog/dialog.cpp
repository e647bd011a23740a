/*
 * Runs one file pick through an ordered list of choices: desktop helper programs first, the
 * in-window browser last. pick stores the request and starts the first choice; poll is then called
 * once a frame and reads the helper without waiting, or hands the frame to the browser. A helper
 * that fails moves the pick on to the next choice with the same title, filters and folder, while a
 * pick or cancel closes it. HelperRun owns the child's process id and the read end of its output,
 * and marks each as gone with -1.
 */
#include "kovo_launcher/dialog/dialog.hpp"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "base/text.hpp"
#include "kovo_launcher/system/spawn.hpp"

namespace kovo_launcher::dialog {

namespace {

// A helper prints one path; anything past this is not a path.
constexpr std::size_t kMaxPrinted = 64 * 1024;

// A glob matching the extension in any letter case: "iso" gives "*.[iI][sS][oO]".
std::string any_case_glob(const std::string& extension) {
  if (extension == "*") return "*";
  std::string glob = "*.";
  for (char c : extension) {
    const auto u = static_cast<unsigned char>(c);
    // Only letters get a bracket pair; other characters are copied as they are, so "7z" gives
    // "*.7[zZ]".
    if (std::isalpha(u) != 0) {
      glob += '[';
      glob += static_cast<char>(std::tolower(u));
      glob += static_cast<char>(std::toupper(u));
      glob += ']';
    } else {
      glob += c;
    }
  }
  return glob;
}

std::string with_trailing_slash(const std::filesystem::path& folder) {
  std::string s = folder.native();
  // The root folder already ends in a slash and stays "/".
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

bool names_kde(std::string_view desktop) {
  // XDG_CURRENT_DESKTOP is a colon-separated list such as "KDE" or "ubuntu:GNOME".
  std::size_t start = 0;
  while (start <= desktop.size()) {
    // For the last item find returns npos, which the minimum turns into the text's length; `start`
    // then passes the end and the loop stops. "ubuntu:GNOME" is compared as 0 to 6 and 7 to 12,
    // then `start` is 13.
    const std::size_t end = std::min(desktop.find(':', start), desktop.size());
    if (kovo_base::equal_ignoring_ascii_case(desktop.substr(start, end - start), "KDE")) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// Each list ends with the browser, so there is something to fall back on. An unset `forced` equals
// none of the names, and a forced helper is honoured even when SDL draws off screen.
std::vector<Choice> choices(const std::optional<std::string>& forced, std::string_view video_driver,
                            std::string_view desktop) {
  if (forced == "window") return {Choice::Window};
  if (forced == "zenity") return {Choice::Zenity, Choice::Window};
  if (forced == "kdialog") return {Choice::Kdialog, Choice::Window};
  // Drawing off screen, nobody could see another program's window.
  if (video_driver == "offscreen" || video_driver == "dummy") return {Choice::Window};
  if (names_kde(desktop)) return {Choice::Kdialog, Choice::Zenity, Choice::Window};
  return {Choice::Zenity, Choice::Kdialog, Choice::Window};
}

std::vector<std::string> helper_arguments(Choice helper, std::string_view title,
                                          const std::vector<Filter>& filters,
                                          const std::optional<std::filesystem::path>& start) {
  std::vector<std::string> argv;
  if (helper == Choice::Zenity) {
    argv = {"zenity", "--file-selection", "--title=" + std::string(title)};
    for (const auto& f : filters) {
      std::string patterns;
      for (const auto& e : f.extensions) patterns += (patterns.empty() ? "" : " ") + any_case_glob(e);
      // One argument per filter, such as "--file-filter=Disc image | *.[iI][sS][oO]", with several
      // patterns separated by spaces.
      argv.push_back("--file-filter=" + f.name + " | " + patterns);
    }
    // A trailing slash opens the folder itself rather than selecting it in its parent.
    if (start) argv.push_back("--filename=" + with_trailing_slash(*start));
    return argv;
  }
  // kdialog: "patterns|description" lines; its dialog compares names without regard to case.
  std::string filter_lines;
  for (const auto& f : filters) {
    std::string patterns;
    for (const auto& e : f.extensions)
      patterns += (patterns.empty() ? "" : " ") + (e == "*" ? "*" : "*." + e);
    if (!filter_lines.empty()) filter_lines += '\n';
    // Two filters come out as "*.iso|Disc image", a newline, then "*|All files".
    filter_lines += patterns + "|" + f.name;
  }
  // The folder is a positional argument with the filter after it, so it can't be left out when no
  // start is given.
  std::string folder = ".";
  if (start) {
    folder = with_trailing_slash(*start);
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    folder = with_trailing_slash(home);
  }
  return {"kdialog", "--title", std::string(title), "--getopenfilename", folder, filter_lines};
}

// HelperRun -------------------------------------------------------------------------------------

HelperRun::~HelperRun() { stop(); }

bool HelperRun::start(const std::vector<std::string>& argv) {
  // Ends any earlier run first; otherwise its process id and descriptor would be overwritten and
  // lost.
  stop();
  printed_.clear();
  path_.clear();
  spawn::Options options;
  options.search_path = true;
  options.capture_stdout = true;
  auto child = spawn::start(argv, options);
  if (!child) return false;
  pid_ = child->pid;
  out_ = child->stdout_fd;
  return true;
}

void HelperRun::drain() {
  if (out_ < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n > 0) {
      // Output beyond the limit is still read but thrown away, so the helper never blocks on a
      // full pipe. With 65000 bytes held, a read of 4096 adds 536.
      const auto room = kMaxPrinted - std::min(kMaxPrinted, printed_.size());
      printed_.append(buffer, std::min(static_cast<std::size_t>(n), room));
      continue;
    }
    // A read interrupted by a signal is neither the end nor an error, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      ::close(out_);
      out_ = -1;
    }
    return;  // EOF, or nothing more for now
  }
}

HelperRun::State HelperRun::poll() {
  if (pid_ <= 0) return State::Failed;
  drain();
  int status = 0;
  if (!spawn::ended(pid_, &status)) return State::Open;
  // Cleared as soon as the process has ended, so that stop can't signal an id the system may have
  // given to another process.
  pid_ = -1;
  // Read once more: the helper may have printed its path between the first drain and its exit.
  drain();
  if (out_ >= 0) {
    ::close(out_);
    out_ = -1;
  }
  // A helper killed by a signal has no exit code; it counts as failed, which brings up the next
  // choice.
  if (!WIFEXITED(status)) return State::Failed;
  const int code = WEXITSTATUS(status);
  if (code == 1) return State::Cancelled;
  if (code != 0) return State::Failed;
  std::string path = printed_;
  // Only the one newline that ends the output is removed; spaces and other newlines can belong to
  // the file's name.
  if (!path.empty() && path.back() == '\n') path.pop_back();
  // A successful exit that printed nothing has no path to give, so it is taken as a cancel.
  if (path.empty()) return State::Cancelled;
  path_ = path;
  return State::Picked;
}

// Used by both start and the destructor. Each part is skipped when its field is already -1, so a
// second call does nothing.
void HelperRun::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    (void)spawn::ended(pid_);
    pid_ = -1;
  }
  if (out_ >= 0) {
    ::close(out_);
    out_ = -1;
  }
}

// SystemDialog ----------------------------------------------------------------------------------

SystemDialog::SystemDialog(std::vector<Choice> order) : order_(std::move(order)) {}

std::unique_ptr<SystemDialog> SystemDialog::from_environment() {
  std::optional<std::string> forced;
  if (const char* v = std::getenv("KOVO_LAUNCHER_DIALOG")) forced = v;
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  return std::make_unique<SystemDialog>(
      choices(forced, driver != nullptr ? driver : "", desktop != nullptr ? desktop : ""));
}

void SystemDialog::pick(std::string_view title, const std::vector<Filter>& filters,
                        const std::optional<std::filesystem::path>& start) {
  // The request is copied because a helper can fail many frames after pick has returned, and
  // start_next then needs it again.
  title_ = title;
  filters_ = filters;
  start_ = start;
  next_ = 0;
  open_ = true;
  start_next();
}

void SystemDialog::start_next() {
  while (next_ < order_.size()) {
    // The index moves on before the attempt, so a helper that starts but fails later is not tried
    // twice: after Zenity at 0, the next call begins at 1.
    const Choice choice = order_[next_++];
    if (choice == Choice::Window) break;
    if (helper_.start(helper_arguments(choice, title_, filters_, start_))) return;
  }
  // The browser is the last choice, and the one left when every helper failed.
  next_ = order_.size();
  browser_.open(title_, filters_, start_);
}

Outcome SystemDialog::poll(const FrameInput& input, const look::Painter& painter, ImRect panel) {
  if (!open_) return Outcome{Outcome::Kind::Cancelled, {}};
  if (helper_.running()) {
    switch (helper_.poll()) {
      case HelperRun::State::Open:
        return {};
      case HelperRun::State::Picked:
        open_ = false;
        return Outcome{Outcome::Kind::Picked, helper_.path()};
      case HelperRun::State::Cancelled:
        open_ = false;
        return Outcome{Outcome::Kind::Cancelled, {}};
      case HelperRun::State::Failed:
        // Either another helper or the browser is open after this, so the pick is still undecided;
        // the browser is first drawn on the next frame.
        start_next();
        return {};
    }
  }
  Outcome outcome = browser_.frame(input, painter, panel);
  if (outcome.kind != Outcome::Kind::Open) open_ = false;
  return outcome;
}

}  // namespace kovo_launcher::dialog
