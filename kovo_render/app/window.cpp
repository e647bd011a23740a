/*
 * Works out the client's window size from the environment and finds the disc image to play from.
 * The search runs in stages: from_process collects the starting points, search_folders turns them
 * into an ordered list without repeats, and find_iso walks that list, first by file name and then
 * by content. File system errors along the way only drop a starting point or skip a folder; the
 * caller sees a single error when nothing is found.
 */
#include "kovo_render/app/window.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "base/text.hpp"
#include "kovo_assets/disc/game_disc.hpp"

namespace kovo_render::app {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kMinWidth = 160;
constexpr std::uint32_t kMinHeight = 120;
// The folder itself and up to seven above it.
constexpr std::size_t kFoldersPerStart = 8;

// An empty variable counts as unset, so an empty KOVO_ISO does not win the search with an empty
// path.
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

bool has_iso_extension(const fs::path& path) {
  return kovo_base::equal_ignoring_ascii_case(path.extension().string(), ".iso");
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> window_size(std::string_view value) {
  if (!kovo_base::utf8_valid(value)) return std::nullopt;
  const std::string_view size = kovo_base::trim(value);
  const std::size_t x = size.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = kovo_base::parse_unsigned<std::uint32_t>(size.substr(0, x));
  // Only the first x splits the value: "800x600x2" leaves "600x2" as the height, which is no
  // number, so the whole value is refused.
  const auto height = kovo_base::parse_unsigned<std::uint32_t>(size.substr(x + 1));
  if (!width || !height || *width < kMinWidth || *height < kMinHeight) return std::nullopt;
  return std::pair{*width, *height};
}

engine::WindowPlugin window_plugin(std::string_view title) {
  std::uint32_t width = kDefaultWidth;
  std::uint32_t height = kDefaultHeight;
  if (const char* value = std::getenv("KOVO_WINDOW")) {
    // Both numbers are replaced together or not at all; a bad height does not leave a custom
    // width.
    if (auto size = window_size(value)) std::tie(width, height) = *size;
  }
  engine::WindowPlugin plugin;
  plugin.primary_window.title = std::string(title);
  plugin.primary_window.resolution =
      engine::WindowResolution{static_cast<float>(width), static_cast<float>(height), width, height, 1.0f};
  return plugin;
}

bool is_the_game(const fs::path& image) {
  return kovo_assets::game_disc::check(image) == kovo_assets::game_disc::Verdict::TheGame;
}

IsoSearch IsoSearch::from_process() {
  IsoSearch where;
  where.kovo_iso = environment("KOVO_ISO");
  std::error_code ec;
  fs::path working = fs::current_path(ec);
  if (!ec && !working.empty()) where.working_folder = working;
  // On Linux this link names the running program's file. Where it cannot be read, `ec` is set and
  // the program folder stays empty.
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && program.has_parent_path()) where.program_folder = program.parent_path();
  return where;
}

// From /home/u/game the list is /home/u/game, /home/u, /home and /. Folders already listed by the
// first start are not added again, but still use up the second start's eight steps.
std::vector<fs::path> search_folders(const IsoSearch& where) {
  std::vector<fs::path> folders;
  for (const auto& start : {where.working_folder, where.program_folder}) {
    if (!start) continue;
    fs::path folder = start->lexically_normal();
    // Without this, the parent of "a/b/" would be "a/b", the same folder again under another
    // spelling, at the cost of a step. The root has no relative part and stays as it is.
    if (folder.has_relative_path() && !folder.has_filename())
      folder = folder.parent_path();  // "a/b/" is "a/b"
    for (std::size_t k = 0; k < kFoldersPerStart; ++k) {
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
      const fs::path above = folder.parent_path();
      if (above == folder || above.empty()) break;  // the root
      folder = above;
    }
  }
  return folders;
}

kovo_base::Result<fs::path> find_iso(const IsoSearch& where) {
  if (where.kovo_iso) return fs::path(*where.kovo_iso);
  const std::vector<fs::path> folders = search_folders(where);
  // This pass covers every folder before any other name is tried, so a game.iso further up wins
  // over a differently named image close by.
  for (const fs::path& folder : folders) {
    std::error_code ec;
    const fs::path named = folder / "game.iso";
    if (fs::is_regular_file(named, ec)) return named;
  }
  for (const fs::path& folder : folders) {
    std::vector<fs::path> images;
    std::error_code ec;
    fs::directory_iterator entries(folder, ec);
    if (ec) continue;
    for (auto it = entries; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (has_iso_extension(it->path())) images.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the choice the same on each run.
    std::sort(images.begin(), images.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    for (const fs::path& image : images) {
      if (is_the_game(image)) return image;
    }
  }
  return kovo_base::fail(kovo_base::error::Error::text(std::string(kNotFound)));
}

kovo_base::Result<fs::path> find_iso() { return find_iso(IsoSearch::from_process()); }

}  // namespace kovo_render::app
