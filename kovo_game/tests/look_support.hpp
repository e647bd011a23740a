// The look's tests draw on the test kit's synthetic front end (testkit/samples/front_end_disc.hpp).
#pragma once

#include <cstdint>
#include <string>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"
#include "testkit/art/font_writer.hpp"
#include "testkit/disc/locale_writer.hpp"
#include "testkit/samples/front_end_disc.hpp"

namespace kovo_game_test {

using kovo_testkit::archive;
using kovo_testkit::block_font;
using kovo_testkit::direct;
using kovo_testkit::palette_sheet;
using kovo_testkit::palettised;
using kovo_testkit::sheet;
using kovo_testkit::slider_sheet;
using kovo_testkit::small_frames;

// A font whose glyphs (capitals, digits, ",", "/" and the space, which inks nothing) are 8 units
// wide and advance 8, with lines 16 high and 20 apart.
inline kovo_assets::font::Font eight_wide_font() {
  kovo_assets::font::Font f;
  f.texture_width = 8;
  f.texture_height = 16;
  f.pixels.assign(8 * 16, 255);
  f.line_height = 20;
  f.text_height = 16;
  for (char c : std::string(" ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,/")) {
    const bool space = c == ' ';
    f.glyphs[static_cast<std::uint8_t>(c)] = {
        std::uint8_t(space ? 0 : 8), std::uint8_t(space ? 0 : 16), 0, 0, 8, 0, 0};
  }
  return f;
}

// What the in-match drawing reads and fills: the look, the game texts, the label and panel caches
// and the image store.
struct InMatchDrawing {
  kovo_game::look::Look look;
  kovo_game::boards::Gm gm;
  kovo_game::look::Labels labels;
  kovo_game::boards::Panels panels;
  engine::Assets<engine::Image> images;
};

// The small front end, each file replaceable or left out.
struct LookDisc : kovo_testkit::FrontEndDisc {
  LookDisc() : FrontEndDisc(basic()) {}
};

}  // namespace kovo_game_test
