// The window the client opens and the disc image it plays from, both settled before the engine
// application is built.
//
// Window size. KOVO_WINDOW holds the size as "<width>x<height>" (or "X"): white space around the
// whole value is ignored, each number is whole and decimal with at most one leading "+", and the
// size must be at least 160 x 120. Anything else, an unset variable or one that is not UTF-8
// gives 1280 x 720, without a message.
//
// Disc search, when the command line names no image:
//   1. KOVO_ISO when it is set (not empty), unchecked: opening it tells whether it is the disc;
//   2. the folders to search: the working folder and up to seven above it, then the program's
//      folder and up to seven above it, each folder once;
//   3. "game.iso" in the first of them that holds one as a regular file, unchecked;
//   4. else, folder by folder, the images ending in ".iso" (any case) in byte order of their
//      paths, the first that is the game's disc (`is_the_game`);
//   5. else the error text kNotFound.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "engine/platform/window.hpp"

namespace kovo_render::app {

inline constexpr std::uint32_t kDefaultWidth = 1280;
inline constexpr std::uint32_t kDefaultHeight = 720;

inline constexpr std::string_view kNotFound =
    "could not find the original game's disc image. Put your .iso next to this program or in a folder "
    "above it (any name), or pass --iso <path>, or set KOVO_ISO";

// --- Window -------------------------------------------------------------------------------------
// The size a KOVO_WINDOW value asks for; none when it cannot be used.
[[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint32_t>> window_size(std::string_view value);
// The engine's window settings: `title`, the size from KOVO_WINDOW (else 1280 x 720) at scale
// factor 1, everything else the engine's defaults.
[[nodiscard]] engine::WindowPlugin window_plugin(std::string_view title);

// --- Disc image ---------------------------------------------------------------------------------
// True when the file opens as an ISO 9660 image from which "/SKPX_408.73" reads whole (the
// launcher's test); every failure is false. The image is closed again before it returns.
[[nodiscard]] bool is_the_game(const std::filesystem::path& image);

// What the search starts from. `from_process` takes KOVO_ISO, the working folder and the folder
// of the running program; any of them that cannot be worked out is left out.
struct IsoSearch {
  std::optional<std::string> kovo_iso;
  std::optional<std::filesystem::path> working_folder;
  std::optional<std::filesystem::path> program_folder;

  [[nodiscard]] static IsoSearch from_process();
};
// The folders searched, in order: each start and up to seven folders above it, without repeats.
[[nodiscard]] std::vector<std::filesystem::path> search_folders(const IsoSearch& where);
// The disc image to open, or the error text kNotFound.
[[nodiscard]] kovo_base::Result<std::filesystem::path> find_iso(const IsoSearch& where);
[[nodiscard]] kovo_base::Result<std::filesystem::path> find_iso();

}  // namespace kovo_render::app
