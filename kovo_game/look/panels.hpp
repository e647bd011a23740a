// Inked panels: every framed box of the front end that is not a disc picture (dialog boxes, the
// pause menu, the memory-card boxes, the help page, the created-team wizard, the lessons, the
// boards). A translucent black body with its top-right corner cut at 45 degrees, a dark frame on
// its edge, a thin light rim outside, a thin accent line inside with an accent header band, and
// up to three ornaments from the common sheet on the header; drawn on the CPU at two pixels a
// screen unit once per distinct request and kept in a cache of the drawing system.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/layers.hpp"

namespace kovo_game::boards {

// Three colours, each 0xRRGGBB in the low 24 bits.
struct Ink {
  std::uint32_t accent = 0;
  std::uint32_t frame = 0;
  std::uint32_t rim = 0;
  friend auto operator<=>(const Ink&, const Ink&) = default;
};
// The front end's common ink.
inline constexpr Ink kCommonInk{0x424A9C, 0x080852, 0x98A8B8};

// The content box the caller lays its texts into, in 640 x 480 units: its top-left corner and size.
struct Box {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
};

// The panel reaches this far beyond the content box: 16 units left, right and below, 33 above.
inline constexpr float kPanelSide = 16.0f;
inline constexpr float kPanelTop = 33.0f;

// The rasterised panel of a content box: RGBA bytes, sRGB, 2 (w + 32) x 2 (h + 49) pixels whose
// pixel (i, j) covers the screen square from (x - 16 + i / 2, y - 33 + j / 2). `alpha` is the
// body's strength (255 for dialogs). Ornaments come from `ornament` ("0001"), the body's opacity
// factor from `body` ("0003"); either may be absent. The box's size is taken within 0..640 x
// 0..480 (a NaN as 0), so no request asks for more than a screen of pixels.
struct Raster {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  look::Rect rect;  // where the panel goes: the box grown 16 units left, right and below, 33 above
};
[[nodiscard]] Raster panel_inked(const Box& box, std::uint8_t alpha, const Ink& ink,
                                 const kovo_assets::ssh::Texture* ornament,
                                 const kovo_assets::ssh::Texture* body);

// The cache of one drawing system. A request whose rounded geometry, alpha and inks match an
// earlier one gets the earlier piece, rectangle included. At most `kKept` panels are kept; the
// least recently asked for goes first.
class Panels {
 public:
  static constexpr std::size_t kKept = 256;

  [[nodiscard]] look::Piece get_inked(const Box& box, std::uint8_t alpha, const Ink& ink, const Gm& gm,
                                      engine::Assets<engine::Image>& images);
  [[nodiscard]] std::size_t size() const { return cache_.size(); }

 private:
  using Key = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint8_t, Ink>;
  struct Entry {
    ImageHandle image;
    look::Rect rect;
    std::uint64_t used = 0;
  };
  std::map<Key, Entry> cache_;
  std::uint64_t clock_ = 0;
};

}  // namespace kovo_game::boards
