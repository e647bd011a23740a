// look/: the front end's drawing kit, its fixed art, text writer, in-game layouts, panels and save card.
//
// The front end's drawing kit: the disc's fonts, screen layouts and text files, and the pictures
// cut from its front-end sheets (row bullets, the row star, button icons, bar and slider parts,
// the pre-match pictures). `start` builds it once at start-up; every front-end page, the HUD,
// the boards and the pause, loading and online pages read it and none changes it. Without the
// files it cannot do without there is no `Look` at all, and the readers keep their plain drawing.
//
// What the disc readers give, in the words the front end's code uses:
// - A font's "line advance" (the distance between stacked lines) is `font::Font::line_height`;
//   its "line height" (the block of one line) is `font::Font::text_height`. `Font::measure` gives
//   the width only.
// - `font::Rendered::origin_y` is the row of the line's top, so a label placed at y has its
//   line's top at y.
// - A layout's number is `font::Layout::class_`: the id of its first kind-0 element, -1 (no
//   number) when it has none.
// - `font::Element::id` is signed; ids are compared as unsigned 32-bit values. Colour properties
//   23 and 24 are stored with red and blue exchanged, as property 10 is (`Element::colour`).
// - A sheet's pictures are `ssh::Sheet::textures`, with `frames` per picture; palette p of
//   palette sheet s is `sheets[s].palettes[p]`.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/layers.hpp"

#include <glm/vec2.hpp>

namespace kovo_game::look {

using ImageHandle = engine::Handle<engine::Image>;

// A picture and its size in disc pixels.
struct Picture {
  ImageHandle image;
  glm::vec2 size{0.0f};
};

// A picture and its mirror image.
struct Mirrored {
  ImageHandle image;
  ImageHandle mirrored;
  glm::vec2 size{0.0f};
};

// An edge-faded picture and its four recolours through the palette sheet 0, each faded alike.
struct FadedSet {
  ImageHandle faded;
  std::array<ImageHandle, 4> recolours;
  glm::vec2 size{0.0f};
};

struct Recolours {
  std::vector<ImageHandle> images;
  glm::vec2 size{0.0f};
};

// The pictures of the User Setup and Choose Team pages, named after their disc source: sheet,
// picture (t) and sprite frame (f) of XACOMMON ("common"), XAFESCRN ("screen") or REPLAY.SSH.
struct PrematchArt {
  Mirrored common0_t0_f0;  // mirrored top to bottom
  Mirrored common0_t0_f1;  // mirrored left to right
  Picture common1_t2_f0;
  FadedSet common0_t2_f6;
  FadedSet common0_t2_f3;  // turned a quarter before fading
  FadedSet common0_t2_f2;
  Recolours common0_t2_f0;  // the four faded recolours only
  Picture screen0_t0_f0;
  Picture screen0_t0_f1;
  Picture screen0_t0_f3;
  Picture common0_t1_f2;
  std::array<ImageHandle, 4> screen1_t0;  // frames 0, 1, 10 and 11
  glm::vec2 screen1_t0_f0_size{0.0f};
  glm::vec2 screen1_t0_f10_size{0.0f};
  std::array<ImageHandle, 5> screen1_t0_f10_recolours;  // palettes 0 to 4 of palette sheet 1
  Picture screen0_t7_f33;
  Recolours screen0_t4_f1;  // one per palette of palette sheet 2
  Picture screen0_t5_f0;
  Picture screen0_t9_f0;
  Picture screen0_t14_f4;
  Recolours screen0_t4_f0;  // one per palette of palette sheet 2
  Picture screen0_t6_f0;
  Picture screen0_t1_f5;
  std::optional<Picture> replay;  // the 156 x 95 block at (6, 143) of the replay picture
};

// The pre-match skill bar's fills by level: frame 10 of the second screen sheet's first picture
// (the empty fill, level 0), its five recolours (levels 1 to 5) and frame 11 (the top level).
[[nodiscard]] std::array<ImageHandle, 7> skill_bar_fills(const PrematchArt& art);

// Rectangles in picture pixels of the slider picture.
struct NativeSlider {
  ImageHandle image;
  engine::PixelRect sprite4;
  engine::PixelRect sprite0;
  engine::PixelRect sprite1;  // narrowed: 0.5 % of the picture's width off the left, 0.25 % off the right
  std::optional<std::pair<engine::PixelRect, engine::PixelRect>> sprites23;  // frame 3 narrowed alike
};

struct ButtonAtlas {
  ImageHandle image;
  std::vector<engine::PixelRect> icons;  // icon n of a legend is rectangle n
};

struct Caps {
  std::array<ImageHandle, 2> images;
  glm::vec2 size{0.0f};  // of the first
};

// The arrows beside a selected text: a left and a right picture of one size; and the mark under
// a list that goes on below its last shown row, at its own size.
struct Arrows {
  ImageHandle left;
  ImageHandle right;
  glm::vec2 size{0.0f};
  Picture more_below{};
};

// The created-player panel's four bullets (0 and 1 of one size, 2 and 3 of another) and its level
// meter: a background and a full one, fills for level 0, levels 1 to 5 and the top level.
struct PanelBullets {
  std::array<ImageHandle, 4> bullets;
  glm::vec2 small_size{0.0f};  // bullets 0 and 1
  glm::vec2 large_size{0.0f};  // bullets 2 and 3
  ImageHandle meter;
  ImageHandle meter_full;
  std::array<ImageHandle, 7> fills;  // level 0, 1..5, the top level
  glm::vec2 meter_size{0.0f};
  glm::vec2 fill_size{0.0f};
};

// The background and frame of a created player's icon slot, one size.
struct IconSlot {
  ImageHandle background;
  ImageHandle frame;
  glm::vec2 size{0.0f};
};

struct Look {
  std::vector<kovo_assets::font::Font> fonts;  // archive order; layouts name fonts by index
  std::optional<kovo_assets::font::Font> system_font;
  std::vector<kovo_assets::font::Layout> layouts;
  std::map<std::string, std::vector<std::string>> texts;  // by file name as stored
  ImageHandle bullet;
  ImageHandle bullet_marked;
  ImageHandle row_star;
  std::optional<ButtonAtlas> buttons;
  std::optional<std::array<ImageHandle, 3>> bar_parts;
  std::optional<NativeSlider> slider;
  std::optional<Caps> caps;
  std::optional<std::array<ImageHandle, 2>> icon_pair;
  std::optional<ImageHandle> tint_shape;  // white with the frame's alpha, for tinting
  std::optional<PrematchArt> prematch;
  std::optional<Arrows> arrows;               // the common sheet's first picture, frames 1 and 0
  std::optional<PanelBullets> panel_bullets;  // none without the pre-match art
  std::optional<IconSlot> icon_slot;          // none until the build cuts them from the disc
  glm::vec2 bullet_size{0.0f};
  glm::vec2 bullet_marked_size{0.0f};
  glm::vec2 row_star_size{0.0f};

  // --- Texts ---
  // A text id is a file number (high byte, an entry of `kTextFiles`) and a line (low byte).
  // Line `index` of the text file named `file` exactly; none without such a file or line.
  [[nodiscard]] std::optional<std::string> text(std::string_view file, std::size_t index) const;
  // The same line, or `fallback` without it.
  [[nodiscard]] std::string text_or(std::string_view file, std::size_t index,
                                    std::string_view fallback) const;
  // Ids of files 0 to 29 only: none above 0x1DFF.
  [[nodiscard]] std::optional<std::string> text_id(std::uint16_t id) const;
  // Ids of the whole file table: none above 0x64FF.
  [[nodiscard]] std::optional<std::string> text_full(std::uint16_t id) const;
};

// The front end's text files by file number.
extern const std::array<std::string_view, 101> kTextFiles;

// --- Building ---

inline constexpr std::string_view kLogTarget = "look";

// Reads the look from the disc and inserts it, or logs why not and inserts nothing. Runs once
// in Startup.
void start(engine::Commands commands, engine::ResMut<setup::Disc> disc,
           engine::ResMut<engine::Assets<engine::Image>> images);
// The same, answering the look instead of inserting it.
[[nodiscard]] std::optional<Look> make(kovo_assets::iso::Iso& iso, engine::Assets<engine::Image>& images);

// Picture operations of the build, open for their tests.
namespace detail {
// Softens a picture's half-transparent edge: each alpha a strictly between 0 and 255 becomes
// A = 1 - (1 - a / 255)^2.2 (times 255) and its colours are scaled by (a / 255) / A^(1/2.2).
void fade_edges(kovo_assets::ssh::Texture& picture);
// The engine image of a picture.
[[nodiscard]] ImageHandle image_of(engine::Assets<engine::Image>& images,
                                   const kovo_assets::ssh::Texture& picture);
// A sprite frame's rectangle when it is valid: positive size, no negative corner, inside the
// picture.
[[nodiscard]] std::optional<engine::PixelRect> frame_rect(const kovo_assets::ssh::Texture& picture,
                                                          const kovo_assets::ssh::SpriteFrame& frame);
// The slider parts of a sheet's picture 0; none without five frames or with frames 4, 0 or 1
// invalid.
[[nodiscard]] std::optional<NativeSlider> slider(engine::Assets<engine::Image>& images,
                                                 const kovo_assets::ssh::Sheet& sheet);
}  // namespace detail

}  // namespace kovo_game::look
