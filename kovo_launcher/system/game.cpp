/*
 * Locates the game's executable near the launcher's own, runs it as a child process with a disc
 * image, and afterwards turns its log and wait status into short text. The log path that start()
 * hands back names a file first_error() can read once the game has ended, so it belongs together
 * with the pid. Failures come back as empty optionals or error strings, and the filesystem queries
 * take an error code so that a failed one doesn't throw.
 */
#include "kovo_launcher/system/game.hpp"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include "base/text.hpp"
#include "kovo_launcher/system/spawn.hpp"

#include <fmt/format.h>

namespace kovo_launcher::game {

std::optional<std::filesystem::path> own_folder() {
  std::error_code ec;
  // The link's target is the real executable, so the folder is right even when the launcher was
  // run through a symbolic link.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty() || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

std::vector<std::filesystem::path> places(const std::filesystem::path& folder) {
  return {folder / "bin" / "kovo-game", folder / "kovo-game", folder / ".." / "kovo_game" / "kovo-game"};
}

std::optional<std::filesystem::path> find(const std::filesystem::path& folder) {
  for (auto& place : places(folder)) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(place, ec)) return place;
  }
  return std::nullopt;
}

std::filesystem::path log_path(const std::filesystem::path& settings_path) {
  return settings_path.parent_path() / std::string(kLogName);
}

namespace {

// Whether the log can be made (its folder first): the game's start would fail on it otherwise.
bool can_make(const std::filesystem::path& log) {
  std::error_code ec;
  if (log.has_parent_path()) std::filesystem::create_directories(log.parent_path(), ec);
  // O_TRUNC empties an earlier run's log here, before the child exists, so old error lines can't
  // be mistaken for the new game's.
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

tl::expected<Started, std::string> start(const std::filesystem::path& game, const std::filesystem::path& disc,
                                         const std::optional<std::filesystem::path>& log) {
  // The child starts in the game's folder, so relative paths would be read from there: all go
  // absolute (without resolving links) first.
  std::error_code ec;
  const auto program = std::filesystem::absolute(game, ec);
  if (ec) return tl::unexpected(ec.message());
  const auto image = std::filesystem::absolute(disc, ec);
  if (ec) return tl::unexpected(ec.message());
  spawn::Options options;
  options.working_folder = program.parent_path();
  if (log) {
    // A log that can't be made isn't an error: output_file stays empty, the game is still started,
    // and the returned Started has no log.
    const auto whole = std::filesystem::absolute(*log, ec);
    if (!ec && can_make(whole)) options.output_file = whole;
  }
  auto child = spawn::start({program.string(), "--iso", image.string()}, options);
  if (!child) return tl::unexpected(child.error().message());
  return Started{child->pid, options.output_file};
}

void reap(std::vector<pid_t>& running) {
  std::erase_if(running, [](pid_t pid) { return spawn::ended(pid); });
}

namespace {

constexpr std::size_t kMostLogRead = std::size_t{1} << 20;
constexpr std::size_t kMostShown = 160;

std::string trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  // Cutting by decoded scalars rather than bytes keeps a multi-byte character whole; a line of 200
  // scalars comes out as its first 160 and an ellipsis.
  const std::vector<char32_t> scalars = kovo_base::utf8_decode_lossy(line);
  std::string out;
  for (std::size_t i = 0; i < scalars.size() && i < kMostShown; ++i) kovo_base::append_utf8(out, scalars[i]);
  if (scalars.size() > kMostShown) out += "\xE2\x80\xA6";
  return out;
}

}  // namespace

std::optional<std::string> first_error(const std::filesystem::path& log) {
  std::ifstream in(log, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(kMostLogRead, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  std::optional<std::string> logged, last;
  for (std::size_t start = 0; start < text.size();) {
    // For a last line without a break find() gives npos, min() turns that into the text's size,
    // and start then lands past the end, which stops the loop.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    // Returning at once lets this line outrank an ERROR line already held in `logged`; "error: no
    // disc" gives "no disc".
    if (line.starts_with("error: ")) return trimmed(line.substr(7));
    // The game's log lines: "<time> ERROR <part>: <text>".
    if (const std::size_t at = line.find(" ERROR "); !logged && at != std::string_view::npos)
      logged = trimmed(line.substr(at + 7));
    if (const std::string shown = trimmed(line); !shown.empty()) last = shown;
  }
  return logged ? logged : last;
}

std::string ending(int wait_status) {
  if (WIFEXITED(wait_status)) return fmt::format("exit code {}", WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) return fmt::format("signal {}", WTERMSIG(wait_status));
  return "an unknown ending";
}

}  // namespace kovo_launcher::game
