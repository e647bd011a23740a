// The pause screen's pages drawn as pieces (the ten-row list, the controller page, the music
// page) over the game side's layout art, the nodes that show them, and the two small rules the
// pause keys use: the list cursor past hidden rows and the stepping of a row's value.
//
// The list, its labels and values (game texts of pause.txt):
//   row  label   value
//   0    0x5809  -                 confirm opens the controller page
//   1    0x5821  -                 confirm opens the music page
//   2    0x5806  camera style      Kovo 0x580F, Court 0x5810, Slide 0x5811, Solid 0x5812, Wide 0x5814
//   3    0x5802  speech volume     slider
//   4    0x5804  music volume      slider
//   5    0x5803  effects volume    slider
//   6    0x580B  replays           Always 0x5818, Automatic 0x5817, Manual 0x5819
//   7    0x5807  on-screen help    on 0x5815, off 0x5816
//   8    0x5808  visual effects    the same
//   9    0x580C  -                 confirm opens the quit question
// Everything is laid out in the 640 x 480 screen space.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/query.hpp"
#include "kovo_audio/music/music.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/settings/volumes.hpp"

namespace kovo_game::pause {

inline constexpr std::size_t kRows = 10;
using Hidden = std::array<bool, kRows>;

// The options bytes the list edits.
inline constexpr std::size_t kCameraByte = 14;
inline constexpr std::size_t kReplaysByte = options::byte::REPLAYS;
inline constexpr std::size_t kFirstSwitch = options::byte::HELP;
inline constexpr std::size_t kSecondSwitch = options::byte::VISUAL_EFFECTS;

// Game texts of the list.
inline constexpr std::array<std::uint16_t, kRows> kLabels{0x5809, 0x5821, 0x5806, 0x5802, 0x5804,
                                                          0x5803, 0x580B, 0x5807, 0x5808, 0x580C};
inline constexpr std::uint16_t kListTitle = 0x5800, kControllerTitle = 0x5823, kMusicTitle = 0x5821;

// Colours handed to the font renderer (red in the lowest byte).
inline constexpr std::uint32_t kHighlight = 0xFF00ACFB;              // (251, 172, 0)
inline constexpr std::uint32_t kPlain = 0xFFBEA088;                  // (136, 160, 190)
inline constexpr std::uint32_t kLegendWord = 0xFF23B4EB;             // (235, 180, 35)
inline constexpr std::uint32_t kCaption = 0xFFD7F4F6;                // (246, 244, 215)
inline constexpr std::uint32_t kTitleDefault = 0xFFD7F4F6;           // (246, 244, 215)
inline constexpr look::Shadow kTitleShadow{0xFF350704, 0xFF9E493E};  // (4, 7, 53), (62, 73, 158)

// The music page's rows.
struct TraxRow {
  std::string first;
  std::string second;
  bool on = false;
};
struct Trax {
  std::string title;
  std::string mode;
  std::vector<TraxRow> rows;  // at most 20
};

// What one pause page shows.
struct View {
  std::uint8_t page = 0;  // 0 list, 1 controller page, 2 music page
  std::uint32_t row = 0;
  std::uint64_t frames = 0;
  std::uint32_t track_row = 0;  // 0 the mode row, n the n-th song
  std::uint32_t pad_row = 0;    // 0 player line, 1 layout line, 2 side line
  Hidden hidden{};
  options::Options options;
  audio::AudioSettings audio;
  Trax trax;
  std::uint32_t seat = 0;
  std::uint8_t layout = 0;  // 0..2
  bool defence = false;
  bool vibration = false;
};

// One pause-screen image node: slot n shows piece n of the list last shown.
struct PauseSlot {
  std::uint32_t slot = 0;
};

// --- Drawing ---

// The page of `view` over the first game-side layout numbered 0; nothing without that layout.
[[nodiscard]] std::vector<look::Piece> pieces(const look::Look& look, const boards::Gm& gm,
                                              look::Labels& labels, engine::Assets<engine::Image>& images,
                                              boards::Panels& panels, const View& view);

// The music page's rows from the soundtrack page's lines (bigradio.txt): its title (line 2),
// the mode (line 9 interactive, line 8 playlist) and the first 20 songs, each on while its bit of
// the song mask is clear.
[[nodiscard]] Trax trax_rows(const options::Options& options, std::span<const kovo_audio::music::Song> songs,
                             std::span<const std::string> lines);

// The white tint of a blinking text at `frames`.
[[nodiscard]] engine::Color blink(std::uint64_t frames);

using SlotNodes = engine::Query<const PauseSlot&, engine::ImageNode&, engine::Node&, engine::Visibility&>;

// Brings the pause nodes in line with `pieces`: slot n takes piece n and is shown, the other
// nodes are hidden; missing slots are spawned (z index 400 + slot, gone when Playing is left).
// Nodes are never despawned here.
void show(engine::Commands& commands, SlotNodes& nodes, std::span<const look::Piece> pieces);

// --- The list's rules ---

// The next row from `current` by `step` (+1 or -1) that is not hidden, trying ten rows; when all
// ten are hidden, the last row reached.
[[nodiscard]] std::uint32_t next_row(std::uint32_t current, int step, const Hidden& hidden);

// Steps the value of list row `row` by `direction` (+1 or -1); rows without a value do nothing.
void step(std::uint32_t row, int direction, options::Options& options, audio::AudioSettings& audio);

// The game text of the value a list row shows: rows 2, 6, 7 and 8; 0 for the others.
[[nodiscard]] std::uint16_t value_text(std::uint32_t row, const options::Options& options);

}  // namespace kovo_game::pause
