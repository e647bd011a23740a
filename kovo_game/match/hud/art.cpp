/*
 * Reads the HUD's names and sprites from the disc and turns them into engine resources. start
 * calls make, which opens each source separately, so one that cannot be read does not keep the
 * others from loading. Sprites pass through cut, which checks a rectangle before copying its
 * pixels.
 */
#include "kovo_game/match/hud/art.hpp"

#include <cstdint>
#include <utility>

#include "engine/app/log.hpp"
#include "kovo_assets/art/fe.hpp"
#include "kovo_assets/motion/overlays.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_render/picture/convert.hpp"

namespace kovo_game::hud {

namespace {

constexpr std::string_view kExecutable = "/SKPX_408.73";
constexpr std::string_view kTeamSheets = "/FE/XATEAMS.BIN";
constexpr std::string_view kCommon = "/FE/XACOMMON.BIN";
constexpr std::string_view kReplay = "/FE/REPLAY.SSH";

// Either failure, reading the file or finding the names in it, gives an empty Names, so `start`
// still has one to insert.
Names move_names(kovo_assets::iso::Iso& iso) {
  auto exe = iso.read(kExecutable);
  if (!exe) {
    engine::log::warn(kLogTarget, "pop-up move names: {}", exe.error().to_string());
    return {};
  }
  auto names = kovo_assets::overlays::MoveNames::from_executable(*exe);
  if (!names) {
    engine::log::warn(kLogTarget, "pop-up move names: {}", names.error().to_string());
    return {};
  }
  return Names{std::move(*names)};
}

}  // namespace

std::optional<look::Picture> cut(const kovo_assets::ssh::Sheet& sheet, std::size_t picture, std::size_t frame,
                                 engine::Assets<engine::Image>& images) {
  // Textures and frames are parallel lists indexed by picture, so the index must fit both.
  if (picture >= sheet.textures.size() || picture >= sheet.frames.size()) return std::nullopt;
  const auto& frames = sheet.frames[picture];
  if (frame >= frames.size()) return std::nullopt;
  const kovo_assets::ssh::Texture& pic = sheet.textures[picture];
  const auto b = frames[frame].bounds();
  // This must precede the casts to unsigned below, where a corner of -1 would become a huge
  // offset.
  if (b.x < 0 || b.y < 0 || b.width <= 0 || b.height <= 0) return std::nullopt;
  // The far edges are exclusive: in a picture 256 wide, x 200 with width 56 fits and width 57 does
  // not.
  if (std::int64_t{b.x} + b.width > std::int64_t{pic.width} ||
      std::int64_t{b.y} + b.height > std::int64_t{pic.height})
    return std::nullopt;
  const kovo_assets::ssh::Texture copy =
      art::crop(pic, static_cast<std::uint32_t>(b.x), static_cast<std::uint32_t>(b.y),
                static_cast<std::uint32_t>(b.width), static_cast<std::uint32_t>(b.height));
  const auto handle = images.reserve();
  images.insert(handle.id(), kovo_render::convert::image(copy));
  return look::Picture{handle, {static_cast<float>(b.width), static_cast<float>(b.height)}};
}

Started make(kovo_assets::iso::Iso& iso, engine::Assets<engine::Image>& images) {
  Started out;
  out.names = move_names(iso);

  if (auto sheets = kovo_assets::fe::read(iso, kTeamSheets)) {
    for (const auto& sheet : *sheets) {
      std::array<std::optional<look::Picture>, 2> pair;
      pair[0] = cut(sheet, 2, 0, images);
      pair[1] = cut(sheet, 3, 0, images);
      // Pushed even when both cuts are absent, so an entry's index stays its sheet's index.
      out.art.teams.push_back(std::move(pair));
    }
  }

  if (auto sheets = kovo_assets::fe::read(iso, kCommon); sheets && !sheets->empty()) {
    const auto& first = sheets->front();
    if (first.textures.size() >= 6 && first.frames.size() >= 6) {
      out.art.panel_back = cut(first, 5, 1, images);
      out.art.ornament = cut(first, 5, 2, images);
    }
  }

  if (auto sheet = kovo_assets::fe::sheet(iso, kReplay)) {
    // A sheet that reads but has no usable picture leaves the art absent without a warning.
    out.art.replay = banner::ReplayArt::make(*sheet, images);
  } else {
    engine::log::warn(kLogTarget, "replay banner art: {}", sheet.error().to_string());
  }
  return out;
}

void start(engine::Commands commands, engine::ResMut<setup::Disc> disc,
           engine::ResMut<engine::Assets<engine::Image>> images) {
  // Both resources are inserted whatever was absent, so they may be empty.
  Started s = make(disc->iso, *images);
  commands.insert_resource(std::move(s.names));
  commands.insert_resource(std::move(s.art));
}

}  // namespace kovo_game::hud
