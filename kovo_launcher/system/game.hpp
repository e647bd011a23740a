// Finding and starting the game client beside the launcher.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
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

// Starts `game --iso <disc>` in the game's own folder, with the launcher's standard streams (both
// paths made absolute first, since the working folder changes). The child is independent: nobody
// waits for it, and reap() collects it once it ends. Fails with the system's text ("Permission
// denied").
[[nodiscard]] tl::expected<pid_t, std::string> start(const std::filesystem::path& game,
                                                     const std::filesystem::path& disc);

// Collects the children in `running` that have ended, removing them; never waits.
void reap(std::vector<pid_t>& running);

}  // namespace kovo_launcher::game
