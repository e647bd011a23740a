// The body of the created-baller pages (premade baller, creation wizard, baller editor) and of the
// move editor pages: a disc screen layout drawn with a per-frame record of values.
//
// The layout says where things go (solid boxes, picture spots, fixed labels); the values say what
// the page shows this frame (value texts, meters, list rows, colour chips, free boxes and images,
// cursor bullets). Positions are in the 640 x 480 screen space; colours are words with red in the
// lowest byte. An element's anchor byte places a picture of size (w, h) at (x, y): bits 0-1 give
// x, x - w / 2 or x - w; bits 2-3 give y, y - h / 2 or y - h.
//
// The editor art is cut at start-up from the first sheet of two front-end files:
//   common_strip   "/FE/XACOMMON.BIN" sprite row 6, frames 0..3
//   screen_strip   "/FE/XAFESCRN.BIN" sprite row 7, frames 0..31
//   crops          "/FE/XACOMMON.BIN" frames (6, 0..9) and (1, 0..8), by (row, frame)
//   common_1_1, common_1_8, screen_3_0   single frames
// A frame the sheet lacks leaves its entry empty.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"

namespace kovo_game::cab_view {

using Elements = std::vector<kovo_assets::font::Element>;
using OptPicture = std::optional<look::Picture>;

// One list row: its text at the kind-10 element `at`, in the font and anchor of the kind-19
// element `style`.
struct PanelRow {
  std::string text;
  std::uint32_t at = 0;
  std::uint32_t style = 0;
  bool lit = false;
  friend bool operator==(const PanelRow&, const PanelRow&) = default;
};

// What a picture spot shows.
struct PanelPicture {
  static constexpr std::uint8_t kCrop = 0;    // the editor art's crop (row, col)
  static constexpr std::uint8_t kBullet = 1;  // the look's bullet `bullet`
  static constexpr std::uint8_t kNothing = 2;
  std::uint32_t id = 0;
  std::uint8_t state = kCrop;
  std::uint8_t bullet = 0;
  std::uint8_t row = 0;
  std::uint8_t col = 0;
  friend bool operator==(const PanelPicture&, const PanelPicture&) = default;
};

struct Shadow {
  std::uint32_t id = 0;
  std::array<std::uint8_t, 4> rgba{};
  friend bool operator==(const Shadow&, const Shadow&) = default;
};

struct Box {
  look::Rect rect;
  std::uint32_t colour = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

struct FreeImage {
  look::ImageHandle image;
  look::Rect rect;
  float brightness = 1.0f;
  friend bool operator==(const FreeImage&, const FreeImage&) = default;
};

struct Bullet {
  std::uint32_t id = 0;
  float dx = 0.0f;
  float dy = 0.0f;
  friend bool operator==(const Bullet&, const Bullet&) = default;
};

// One frame's values of a panel page; every list may be empty.
struct Values {
  std::vector<std::pair<std::uint32_t, std::string>> texts;    // in place of a kind-4 element's text
  std::vector<std::pair<std::uint32_t, std::uint8_t>> meters;  // at kind-20 elements, level 0..6
  std::vector<std::pair<std::uint32_t, std::uint8_t>> bars;    // the same at kind-10 elements
  std::vector<std::uint32_t> hidden;                           // kinds 2, 3 and 4 not drawn
  std::vector<std::pair<std::uint32_t, std::size_t>> frames;   // a spot's screen-strip frame
  std::vector<PanelRow> rows;
  std::vector<Shadow> shadows;  // colour chips at kind-10 elements
  std::vector<Box> boxes;
  std::vector<FreeImage> images;
  std::vector<Bullet> bullets;  // cursor bullets at kind-10 elements
  std::vector<PanelPicture> pictures;
  std::vector<std::uint32_t> dimmed;   // rows positioned at these elements are dimmed
  std::optional<std::string> caption;  // at element 1 of kind 5
  friend bool operator==(const Values&, const Values&) = default;
};

// The editor art (an engine resource made once at start-up).
struct CabArt {
  std::array<OptPicture, 4> common_strip;
  std::array<OptPicture, 32> screen_strip;
  std::map<std::pair<std::uint8_t, std::uint8_t>, look::Picture> crops;  // by (row, frame)
  OptPicture common_1_1;
  OptPicture common_1_8;
  OptPicture screen_3_0;
};

// The panel's pieces in drawing order: the layout's elements from last to first (so earlier ones
// lie on top), then the chips, boxes and images of the values, and, while the look's panel
// bullets are loaded, the meters, bullets, bars, rows and value texts. `plain` is the white image
// that solid boxes are tinted from.
[[nodiscard]] std::vector<look::Piece> panel_pieces(const look::Look& look, look::Labels& labels,
                                                    engine::Assets<engine::Image>& images, const CabArt& art,
                                                    const look::ImageHandle& plain, const Elements& layout,
                                                    const Values& values);

// The first element of `layout` with this id and kind; kind 0 never matches.
[[nodiscard]] const kovo_assets::font::Element* find(const Elements& layout, std::uint32_t id,
                                                     std::uint8_t kind);
// An element's position with both halves read as signed.
[[nodiscard]] std::optional<std::pair<float, float>> position(const kovo_assets::font::Element& element);

}  // namespace kovo_game::cab_view
