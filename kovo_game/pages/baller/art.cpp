/*
 * Cuts the editor's sprites once at start-up. start passes the disc and the image store to
 * make_art, which takes the first sheet of each of two files and calls cut for the frames it
 * wants; cut puts the picture into the store and returns its handle with the size.
 */
#include "kovo_game/pages/baller/art.hpp"

#include <vector>

#include "kovo_assets/art/fe.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/picture.hpp"

namespace kovo_game::cab_view {

namespace {

std::vector<kovo_assets::ssh::Sheet> sheets(kovo_assets::iso::Iso& iso, std::string_view path) {
  auto read = kovo_assets::fe::read(iso, path);
  return read ? std::move(*read) : std::vector<kovo_assets::ssh::Sheet>{};
}

}  // namespace

OptPicture cut(const kovo_assets::ssh::Sheet& sheet, std::size_t row, std::size_t frame,
               engine::Assets<engine::Image>& images) {
  const auto picture = look::sprite_crop(sheet, row, frame);
  if (!picture) return std::nullopt;
  return look::Picture{look::detail::image_of(images, *picture),
                       {static_cast<float>(picture->width), static_cast<float>(picture->height)}};
}

CabArt make_art(kovo_assets::iso::Iso& iso, engine::Assets<engine::Image>& images) {
  CabArt art;
  const auto common = sheets(iso, "/FE/XACOMMON.BIN");
  // A failed read comes back as an empty list, so this check is what makes front valid.
  if (!common.empty()) {
    const auto& s = common.front();
    for (std::size_t f = 0; f < art.common_strip.size(); ++f) art.common_strip[f] = cut(s, 6, f, images);
    art.common_1_1 = cut(s, 1, 1, images);
    art.common_1_8 = cut(s, 1, 8, images);
    // Frames 0..3 of row 6 are the common strip's own pictures.
    for (const auto& [row, frames] : {std::pair<std::uint8_t, std::uint8_t>{6, 10}, {1, 9}})
      for (std::uint8_t f = 0; f < frames; ++f) {
        // Cutting the strip's frames again would put the same pixels into the image store a second
        // time.
        auto p = row == 6 && f < art.common_strip.size() ? art.common_strip[f] : cut(s, row, f, images);
        // A frame that could not be cut gets no entry, so looking up its row and frame finds
        // nothing.
        if (p) art.crops.emplace(std::pair{row, f}, *p);
      }
  }
  const auto screen = sheets(iso, "/FE/XAFESCRN.BIN");
  if (!screen.empty()) {
    const auto& s = screen.front();
    for (std::size_t f = 0; f < art.screen_strip.size(); ++f) art.screen_strip[f] = cut(s, 7, f, images);
    art.screen_3_0 = cut(s, 3, 0, images);
  }
  return art;
}

void start(engine::Commands commands, engine::ResMut<setup::Disc> disc,
           engine::ResMut<engine::Assets<engine::Image>> images) {
  commands.insert_resource(make_art(disc->iso, *images));
}

}  // namespace kovo_game::cab_view
