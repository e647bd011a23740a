// Whether a disc image is the game's own disc: the one test the launcher and the programs share,
// so that every program agrees on which file is the disc and says the same of one that is not.
//
// The disc is an ISO 9660 image whose main executable "/SKPX_408.73" can be read whole. The
// executable is read, not only found in the directory, so an image cut short inside it fails
// here rather than later in the game; and every file the directory lists must lie inside the
// image, so a copy cut short anywhere is told apart from another disc.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "kovo_assets/disc/iso.hpp"

namespace kovo_assets::game_disc {

// The main executable of the USA PlayStation 2 release the game reads.
inline constexpr std::string_view kExecutable = "/SKPX_408.73";
// The same release as printed on the disc.
inline constexpr std::string_view kSerial = "SKPX-40873";

enum class Verdict {
  TheGame,     // an ISO 9660 image holding the executable, readable whole, every file inside it
  Missing,     // nothing at that path
  NotAnImage,  // neither an ISO 9660 image nor a GameCube disc image (a folder, a short file...)
  NotTheGame,  // an ISO 9660 image without the executable (another disc)
  GameCube,    // a GameCube disc image (plain, CISO, WIA or RVZ), which the programs take beside
               // the game's disc (--v3, --v1), never in its place
  Damaged,     // the game's disc, but a file on it cannot be read: the executable's read fails or
               // a file the directory lists reaches past the end of the image
};

// What the check found: the verdict and, for any but TheGame and Missing, the reader's own words
// of what it met (the system's, the image reader's, the executable's read, or the first file that
// reaches past the image's end), for a program's second line.
struct Finding {
  Verdict verdict = Verdict::TheGame;
  std::string detail;
};

// Opens the image, reads the executable and closes the image again. Only a regular file or a
// block device is opened (a pipe would block): anything else is NotAnImage.
[[nodiscard]] Finding examine(const std::filesystem::path& image);
// The same on an image already open (reads the executable through it). An image that is open is
// never a GameCube image.
[[nodiscard]] Finding examine(iso::Iso& image);
// The verdict of the one above.
[[nodiscard]] Verdict check(const std::filesystem::path& image);

// What the launcher shows of a disc that is not the game's in good order, and the sentence of every
// program's first line of it (first_line): one per verdict, empty for TheGame.
//   Missing     "That file doesn't exist."
//   NotAnImage  "That file isn't a disc image the game can read (.iso)."
//   NotTheGame  "This disc isn't the USA PlayStation 2 release the game needs (SKPX-40873)."
//   GameCube    "That's a GameCube disc image: it goes beside the game's disc (--v3, --v1), and the
//               game's own disc is the USA PlayStation 2 release (SKPX-40873)."
//   Damaged     "This is the game's disc, but a file on it can't be read: the image may be cut
//               short or damaged."
[[nodiscard]] std::string_view message(Verdict verdict);

// What every program prints first of a disc image that is not the game's disc in good order,
// before anything else and before any window opens, each after its own prefix ("error: ",
// "kovo-server: ", ...): the path as given, ": " and the verdict's sentence. The caller writes the
// finding's detail, when there is one, on a line of its own after the same prefix. Empty for
// TheGame.
[[nodiscard]] std::string first_line(const std::filesystem::path& image, Verdict verdict);

}  // namespace kovo_assets::game_disc
