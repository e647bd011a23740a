// The text writer of the HUD and of every screen drawn with the front end's kit (the match HUD
// and its panel, the court title, banners, the lesson prompt, the reward and rematch pages,
// screen titles): a text of one or more lines laid out at a point with an alignment, with an
// optional drop shadow and an optional eight-way outline under it. Each line is one cached label
// picture (`look::Labels`); the writer only scales and places them, one piece per line and pass.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"

namespace kovo_game::hud {

using Rgba = std::array<std::uint8_t, 4>;  // red, green, blue, alpha

struct TextStyle {
  std::uint32_t outline = 0;  // 1: draw the outline
  Rgba outline_colour{0, 0, 0, 255};
  float outline_dx = 0.0f;
  float outline_dy = 0.0f;
  std::uint64_t font = 0;    // index into the look's fonts
  std::uint32_t shadow = 0;  // 1: draw the drop shadow
  float shadow_dx = 0.0f;
  float shadow_dy = 0.0f;
  Rgba shadow_colour{0, 0, 0, 255};
  float shadow_stretch = 1.0f;  // vertical stretch of the shadow (1: none; negative flips it)
  Rgba colour{255, 255, 255, 255};
  float scale = 1.0f;  // applied to the font's pixel sizes
};

// The colour word the font renderer takes: red in the lowest byte, alpha in the highest.
[[nodiscard]] constexpr std::uint32_t word(const Rgba& c) {
  return std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16 |
         std::uint32_t{c[3]} << 24;
}
[[nodiscard]] constexpr Rgba bytes(std::uint32_t word) {
  return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
          static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
}

// One drawing pass's kit.
struct Writer {
  look::Labels& labels;
  const look::Look& look;
  engine::Assets<engine::Image>& images;

  // Appends the text's pieces: the shadow's, then the outline's eight, then the text's, each
  // pass all lines. `align`: bits 0-1 horizontal (0 left, 1 centre, 2 right end of each line),
  // bits 2-3 vertical (0 top, 1 centre, 2 bottom of the whole block); other values count as 0.
  // Lines split at line feeds; a line with nothing visible keeps its place. `alpha` is clamped
  // to 0..1: the outline takes its sixth power and the text, under an outline, its square.
  // Nothing is drawn when the style's font is not in the look.
  void text(std::vector<look::Piece>& pieces, std::string_view text, const TextStyle& style,
            std::uint8_t align, float x, float y, float alpha);
};

}  // namespace kovo_game::hud
