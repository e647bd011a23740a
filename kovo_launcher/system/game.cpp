#include "kovo_launcher/system/game.hpp"

#include <algorithm>
#include <system_error>

#include "kovo_launcher/system/spawn.hpp"

namespace kovo_launcher::game {

std::optional<std::filesystem::path> own_folder() {
  std::error_code ec;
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

tl::expected<pid_t, std::string> start(const std::filesystem::path& game, const std::filesystem::path& disc) {
  // The child starts in the game's folder, so relative paths would be read from there: both go
  // absolute (without resolving links) first.
  std::error_code ec;
  const auto program = std::filesystem::absolute(game, ec);
  if (ec) return tl::unexpected(ec.message());
  const auto image = std::filesystem::absolute(disc, ec);
  if (ec) return tl::unexpected(ec.message());
  spawn::Options options;
  options.working_folder = program.parent_path();
  auto child = spawn::start({program.string(), "--iso", image.string()}, options);
  if (!child) return tl::unexpected(child.error().message());
  return child->pid;
}

void reap(std::vector<pid_t>& running) {
  std::erase_if(running, [](pid_t pid) { return spawn::ended(pid); });
}

}  // namespace kovo_launcher::game
