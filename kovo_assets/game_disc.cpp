#include "kovo_assets/game_disc.hpp"

#include <system_error>

namespace kovo_assets::game_disc {

Verdict check(iso::Iso& image) {
  if (!image.stat(kExecutable)) return Verdict::NotTheGame;
  return image.read(kExecutable) ? Verdict::TheGame : Verdict::NotAnImage;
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
  if (!opened) return Verdict::NotAnImage;
  return check(*opened);
}

}  // namespace kovo_assets::game_disc
