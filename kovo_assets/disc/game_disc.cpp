#include "kovo_assets/disc/game_disc.hpp"

#include <cstdint>
#include <system_error>
#include <utility>

#include "kovo_assets/gamecube/gcn/image.hpp"

#include <fmt/format.h>

namespace kovo_assets::game_disc {

namespace {

Finding found(Verdict verdict, std::string detail) { return Finding{verdict, std::move(detail)}; }

// The first file the directory lists that does not lie inside the image: a copy cut short keeps
// its directory and loses the files at its end. Empty when every file is inside.
std::string file_past_the_end(iso::Iso& image) {
  const std::uint64_t size = image.reader().size();
  for (const auto& [path, file] : image.files()) {
    const std::uint64_t end = std::uint64_t{file.sector} * iso::kSectorSize + file.size;
    if (file.size != 0 && end > size)
      return fmt::format("{} ends at byte {}, past the image's end at byte {}", path, end, size);
  }
  return {};
}

}  // namespace

Finding examine(iso::Iso& image) {
  if (!image.stat(kExecutable)) return found(Verdict::NotTheGame, fmt::format("no {} on it", kExecutable));
  if (auto read = image.read(kExecutable); !read) return found(Verdict::Damaged, read.error().to_string());
  if (std::string past = file_past_the_end(image); !past.empty())
    return found(Verdict::Damaged, std::move(past));
  return {};
}

Finding examine(const std::filesystem::path& image) {
  // A pipe or a terminal would block the open or the read for as long as nobody writes to it:
  // only files and disc devices can hold an image.
  std::error_code ec;
  const auto type = std::filesystem::status(image, ec).type();
  if (type == std::filesystem::file_type::not_found) return found(Verdict::Missing, "");
  if (type == std::filesystem::file_type::directory) return found(Verdict::NotAnImage, "it is a folder");
  if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::block) {
    return found(Verdict::NotAnImage, ec ? ec.message() : std::string("it is not a file"));
  }
  auto opened = iso::Iso::open(image);
  if (!opened) {
    // A GameCube image has no ISO 9660 volume; its own reader knows it by its content.
    const bool gamecube = type == std::filesystem::file_type::regular && gcn::Image::open(image).has_value();
    return found(gamecube ? Verdict::GameCube : Verdict::NotAnImage, opened.error().to_string());
  }
  return examine(*opened);
}

Verdict check(const std::filesystem::path& image) { return examine(image).verdict; }

std::string_view message(Verdict verdict) {
  switch (verdict) {
    case Verdict::TheGame:
      return "";
    case Verdict::Missing:
      return "That file doesn't exist.";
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

std::string first_line(const std::filesystem::path& image, Verdict verdict) {
  if (verdict == Verdict::TheGame) return {};
  return fmt::format("{}: {}", image.string(), message(verdict));
}

}  // namespace kovo_assets::game_disc
