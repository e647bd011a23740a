// Finding and starting the game client beside the launcher.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include <tl/expected.hpp>

namespace kovo_launcher::game {

// The launcher's own folder, from /proc/self/exe; nothing when it cannot be had.
[[nodiscard]] std::optional<std::filesystem::path> own_folder();

// Where the client may be, in order: "bin/kovo-game" and "kovo-game" in the launcher's folder
// (a release), then "../kovo_game/kovo-game" (the build tree).
[[nodiscard]] std::vector<std::filesystem::path> places(const std::filesystem::path& launcher_folder);

// The first of places() that is an existing file.
[[nodiscard]] std::optional<std::filesystem::path> find(const std::filesystem::path& launcher_folder);

// The game's log beside the settings file: "kovo-game.log" in the same folder.
inline constexpr std::string_view kLogName = "kovo-game.log";
[[nodiscard]] std::filesystem::path log_path(const std::filesystem::path& settings_path);

// Starts `game --iso <disc>` in the game's own folder (both paths made absolute first, since the
// working folder changes). With `log`, the game's standard output and error go to that file, made
// anew (its folder made first); when it cannot be made, and without `log`, the game has the
// launcher's standard streams. The child is independent of the launcher: it runs on after the
// launcher ends. Fails with the system's text ("Permission denied").
struct Started {
  pid_t pid = -1;
  std::optional<std::filesystem::path> log;  // where its output goes, when a file
};
[[nodiscard]] tl::expected<Started, std::string> start(const std::filesystem::path& game,
                                                       const std::filesystem::path& disc,
                                                       const std::optional<std::filesystem::path>& log);

// Collects the children in `running` that have ended, removing them; never waits.
void reap(std::vector<pid_t>& running);

// What a game that ended said of why, from its log: the text of its first "error: " line, else
// of its first line logged at the error level, else its last line; each cut to 160 characters.
// None for a log that cannot be read or holds no text. At most the log's first MiB is read.
[[nodiscard]] std::optional<std::string> first_error(const std::filesystem::path& log);

// How a child ended, as a person reads it: "exit code 1", "signal 11".
[[nodiscard]] std::string ending(int wait_status);

}  // namespace kovo_launcher::game
