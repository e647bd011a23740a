// Whether a disc image is the game's own disc: the one test the launcher and the client share,
// so both programs agree on which file is the disc.
//
// The disc is an ISO 9660 image whose main executable "/SKPX_408.73" can be read whole. The
// executable is read, not only found in the directory, so an image cut short inside it fails
// here rather than later in the game.
#pragma once

#include <filesystem>
#include <string_view>

#include "kovo_assets/iso.hpp"

namespace kovo_assets::game_disc {

// The main executable of the USA PlayStation 2 release the game reads.
inline constexpr std::string_view kExecutable = "/SKPX_408.73";
// The same release as printed on the disc.
inline constexpr std::string_view kSerial = "SKPX-40873";

enum class Verdict {
  TheGame,     // an ISO 9660 image holding the executable, readable whole
  NotAnImage,  // the file did not open as an ISO 9660 image, or the executable could not be read
  NotTheGame,  // an ISO 9660 image without the executable (another disc)
};

// Opens the image, reads the executable and closes the image again. Only a regular file or a
// block device is opened (a pipe would block): anything else is NotAnImage.
[[nodiscard]] Verdict check(const std::filesystem::path& image);
// The same on an image already open (reads the executable through it).
[[nodiscard]] Verdict check(iso::Iso& image);

}  // namespace kovo_assets::game_disc
