#include "kovo_assets/disc/game_disc.hpp"

#include <cstdint>
#include <system_error>

#include "kovo_assets/gamecube/gcn/image.hpp"

namespace kovo_assets::game_disc {

namespace {

// Whether every file the directory lists lies inside the image: a copy cut short keeps its
// directory and loses the files at its end.
bool files_inside(iso::Iso& image) {
  const std::uint64_t size = image.reader().size();
  for (const auto& [path, file] : image.files()) {
    if (file.size != 0 && std::uint64_t{file.sector} * iso::kSectorSize + file.size > size) return false;
  }
  return true;
}

}  // namespace

Verdict check(iso::Iso& image) {
  if (!image.stat(kExecutable)) return Verdict::NotTheGame;
  return image.read(kExecutable) && files_inside(image) ? Verdict::TheGame : Verdict::Damaged;
}

Verdict check(const std::filesystem::path& image) {
  // A pipe or a terminal would block the open or the read for as long as nobody writes to it:
  // only files and disc devices can hold an image.
  std::error_code ec;
  const auto type = std::filesystem::status(image, ec).type();
  if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::block) {
    return Verdict::NotAnImage;
  }
  auto opened = iso::Iso::open(image);
  if (!opened) {
    // A GameCube image has no ISO 9660 volume; its own reader knows it by its content.
    const bool gamecube = type == std::filesystem::file_type::regular && gcn::Image::open(image).has_value();
    return gamecube ? Verdict::GameCube : Verdict::NotAnImage;
  }
  return check(*opened);
}

std::string_view message(Verdict verdict) {
  switch (verdict) {
    case Verdict::TheGame:
      return "";
    case Verdict::NotAnImage:
      return "That file isn't a disc image the game can read (.iso).";
    case Verdict::NotTheGame:
      return "This disc isn't the USA PlayStation 2 release the game needs (SKPX-40873).";
    case Verdict::GameCube:
      return "That's a GameCube disc image: it goes beside the game's disc (--v3, --v1), and the game's own "
             "disc is the USA PlayStation 2 release (SKPX-40873).";
    case Verdict::Damaged:
      return "This is the game's disc, but a file on it can't be read: the image may be cut short or "
             "damaged.";
  }
  return "";
}

std::string_view problem(const std::filesystem::path& image) { return message(check(image)); }

}  // namespace kovo_assets::game_disc
