// The match scoreboard's pictures: fixed rectangles of the disc's HUD picture (team panels,
// emblems, score boxes, the special-move meters, one name plate and turbo bar per controlling
// person) and both teams' logos, appended back to front to the frame's piece list. Positions are
// 640 x 480 screen units; part sizes and source rectangles are HUD picture texels.
//
// "Left" pieces belong to team 1 and "right" pieces to team 0; left anchors are aligned by their
// left end and right anchors by their right end unless the code says otherwise.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/match/hud/art.hpp"
#include "kovo_game/match/hud/state.hpp"

namespace kovo_sim {
class World;
}

namespace kovo_game::hud {

namespace data {
// One rectangle of the HUD picture: the size drawn on screen, then the texel rectangle. Drawing
// reads only left, top and bottom: the right edge is left plus a source width given per call, so
// a bar can show a prefix of its art.
struct Part {
  float width = 0.0f, height = 0.0f;
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

inline constexpr Part kEmblem{45, 44, 5, 55, 52, 99};
inline constexpr Part kPanel{174, 34, 6, 127, 180, 161};
inline constexpr Part kScoreBox{47, 34, 59, 57, 107, 91};
inline constexpr Part kMeter{167, 12, 8, 241, 176, 251};
inline constexpr Part kMeterHeld{167, 12, 8, 227, 176, 238};
inline constexpr Part kMeterGain{167, 12, 8, 198, 176, 209};
inline constexpr Part kMeterGainHeld{167, 12, 8, 213, 176, 224};
inline constexpr Part kMeterFlash{167, 12, 8, 183, 176, 194};
inline constexpr Part kPlate{92, 16, 7, 163, 99, 180};
inline constexpr Part kPlateIcon{20, 13, 228, 10, 246, 24};
inline constexpr Part kLabel{113, 17, 5, 21, 118, 38};
inline constexpr Part kLabelGlow{113, 17, 5, 0, 118, 17};
inline constexpr Part kReplayMark{43, 37, 194, 194, 238, 232};

// The turbo bar of person slots 0..3: the lower layer (84 x 12) and the upper layer's rows.
struct TurboRow {
  Part lower;
  float upper_top = 0.0f, upper_bottom = 0.0f;
};
inline constexpr std::array<TurboRow, 4> kTurboRows = {{{{84, 12, 114, 112, 198, 124}, 38, 49},
                                                        {{84, 12, 114, 74, 197, 87}, 93, 104},
                                                        {{84, 12, 114, 58, 198, 70}, 7, 18},
                                                        {{84, 12, 103, 164, 187, 176}, 23, 34}}};
}  // namespace data

// A point and an alignment byte: bits 0-1 horizontal, bits 2-3 vertical (0 the start, 1 the
// middle, 2 the end of the piece at the point).
struct Anchor {
  float x = 0.0f;
  float y = 0.0f;
  std::uint8_t align = 0;
};

// Cuts `part` out of `image` and places it against `anchor`, drawn `width` x `height` with the
// texel columns left .. left + `source_width`. Nothing for a size or alpha of 0 or less.
void sprite(std::vector<look::Piece>& pieces, const look::ImageHandle& image, const data::Part& part,
            Anchor anchor, bool flip_x, bool flip_y, float width, float height, float source_width,
            float alpha);

// The art the scoreboard is cut from: the HUD picture and the front end's extra indicator
// pictures (only the first two count).
struct Sheets {
  look::ImageHandle hud;
  std::span<const look::ImageHandle> extra;
};

// One person's place on the scoreboard.
struct Entry {
  std::size_t slot = 0;  // 0..5: which plate and turbo row
  std::size_t player = 0;
};
// The entries of the left (team 1) and right (team 0) side, as `pictures` draws them.
[[nodiscard]] std::array<std::vector<Entry>, 2> entries(const controls::Control& controls,
                                                        const kovo_sim::World& world);

// Appends the scoreboard. `home` and `away` index `teams`.
void pictures(std::vector<look::Piece>& pieces, const Sheets& sheets, const HudState& state,
              const kovo_sim::World& world, const controls::Control& controls, std::size_t home,
              std::size_t away, const std::vector<kovo_assets::db::Team>& teams, const HudArt* art);

}  // namespace kovo_game::hud
