// pages/play/: the pages on the way to a match: players, teams, court, seats, house rules, Online.
//
// The player picker of the choose-players page: one side's tiles, picks and cursor, and the piece
// builders that draw it (tiles, the pulsing cursor, the seat-coloured frames and the readout of
// the player under the cursor). Held by the menus (two of them, the away picker first); the
// page's keys step it and the page drawing shows it.
//
// Geometry: tile i lies in row i / 2, column i % 2; three rows show at a time, from `scroll`.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/place.hpp"

#include <glm/vec2.hpp>

namespace kovo_game::portraits {
struct Portraits;
}

namespace kovo_game::choose {

struct Tile {
  enum class State : std::uint8_t { Available, Locked, Empty };
  std::uint64_t player = 0;  // a player record; 0 for an empty cell
  State state = State::Available;
  friend bool operator==(const Tile&, const Tile&) = default;

  static Tile available(std::uint64_t player) { return {player, State::Available}; }
  static Tile locked(std::uint64_t player) { return {player, State::Locked}; }
  static Tile empty() { return {0, State::Empty}; }
  [[nodiscard]] bool has_player() const { return state != State::Empty; }
};

// What `Picker::pick` answers.
namespace status {
inline constexpr std::uint8_t kPicked = 0;      // a pick was added, more to come
inline constexpr std::uint8_t kConfirming = 1;  // the third pick waits for a confirming press
inline constexpr std::uint8_t kDone = 2;        // the side is done
inline constexpr std::uint8_t kRefused = 3;     // already picked, not selectable or out of range
inline constexpr std::uint8_t kWasDone = 6;     // the side was done already
}  // namespace status

struct Picker {
  std::vector<Tile> tiles;                // two to a row
  std::vector<std::uint64_t> picks;       // tile positions in pick order, at most three
  std::vector<controls::Device> devices;  // who drives it; empty for a computer side
  // The person number of each device's seat, filled together with `devices`.
  std::vector<std::optional<std::uint32_t>> seats;
  std::uint64_t cursor = 0;  // the highlighted tile
  std::uint64_t scroll = 0;  // first visible row (three rows show)
  std::uint8_t turn = 0;     // which of two devices picks next
  bool confirmed = false;    // three picks made, waiting for the confirming press
  bool done = false;
  friend bool operator==(const Picker&, const Picker&) = default;

  // The confirm press on the tile under the cursor; a `status` code. With `confirm` the third
  // pick waits for one more press. After a pick that leaves more to make, the cursor goes to the
  // next selectable tile not yet picked (searching on past the end from the start), and the turn
  // passes to the other device of a shared side.
  std::uint8_t pick(bool confirm);
  // Moves the cursor to `tile` and brings the visible rows to it.
  void move_to(std::uint64_t tile);
  // The player numbers of the picks in pick order; a pick past the tiles or on an empty tile is
  // skipped.
  [[nodiscard]] std::vector<std::uint64_t> lineup() const;
  // The tile positions of the computer's chosen players: each player's first player or locked
  // tile; a player on no tile is dropped.
  [[nodiscard]] std::vector<std::uint64_t> computer(std::span<const std::size_t> players) const;
};

// The first visible row once the cursor is on `tile`: a row above the window becomes the top, a
// row below it the bottom.
[[nodiscard]] std::uint64_t scrolled(std::uint64_t scroll, std::uint64_t tile);

// Answers whether a player record is locked for the user.
using LockedTest = std::function<bool(std::uint64_t player)>;

// The fixed pools: team 38 holds the players to unlock (158 to 183, 167 the hidden one), team 39
// a fixed selection.
inline constexpr std::uint64_t kUnlockTeam = 38;
inline constexpr std::uint64_t kSelectionTeam = 39;
inline constexpr std::uint64_t kHiddenPlayer = 167;
inline constexpr std::array<std::uint64_t, 25> kSelection{
    100, 55, 56, 130, 95, 80, 115, 75, 82, 40, 5, 21, 22, 20, 141, 15, 50, 105, 32, 120, 60, 86, 116, 45, 42};

// The tiles a picker offers for `team` with roster `roster`. `open`: the side chooses freely;
// else the tiles show `three` (the side's current three). Mode 2 is the story crew pick, which
// offers the first six of the roster and pads a short list with empty cells to five.
[[nodiscard]] std::vector<Tile> tiles(std::uint64_t team, std::span<const std::size_t> roster,
                                      const std::array<std::uint64_t, 3>& three, bool open, std::uint8_t mode,
                                      const LockedTest& locked);

// The placing helpers the picker's pieces use (look/place.hpp).
using look::element;
using look::place;
using look::position;
using look::pulse;

// --- The picker's pictures -------------------------------------------------------------------

// The pre-match pictures the pickers and team panels draw, by their use. Index 0 of a seat-coloured
// family is the side without an owner, 1 to 4 persons 1 to 4.
struct Art {
  std::vector<look::ImageHandle> backgrounds_small;  // by player group
  glm::vec2 background_small_size{0.0f};
  std::vector<look::ImageHandle> backgrounds_large;
  glm::vec2 background_large_size{0.0f};
  look::Picture overlay_small;  // its size is the picker's cell size
  look::Picture overlay_large;
  look::Picture hidden;  // the hidden player's silhouette, at its small size
  look::ImageHandle cursor;
  glm::vec2 team_cursor_size{0.0f};  // the cursor around a team cell
  look::Picture wide_cursor;         // the cursor around a wide badge
  std::array<look::ImageHandle, 5> panels;
  std::array<look::ImageHandle, 5> tabs;
  glm::vec2 tab_size{0.0f};
  std::array<look::ImageHandle, 5> corners;
  glm::vec2 corner_size{0.0f};
  look::Picture check;
  std::array<look::ImageHandle, 2> bar_frames;  // plain, and highlighted for the top level
  glm::vec2 bar_frame_size{0.0f};
  std::array<look::ImageHandle, 7> fills;  // by level: empty, levels 1 to 5, the top level
  glm::vec2 fill_size{0.0f};
  look::ImageHandle arrow_up;
  look::ImageHandle arrow_down;
  glm::vec2 arrow_size{0.0f};
  look::Picture waiting;  // the sign of a side whose turn has not come
};

// The pictures of the look's pre-match art by their use.
[[nodiscard]] Art art_of(const look::PrematchArt& art);

// --- Tiles, frames and readout ---------------------------------------------------------------

// The skill level 0 to 6 of a record's 16-bit rating on skill row `skill` (0 Shots).
[[nodiscard]] std::uint8_t level(std::size_t skill, std::int16_t rating);
// The rating each readout row reads: Shots, Dunks, Power, Blocks, Steals, Handles, Rebounds.
inline constexpr std::array<std::size_t, 7> kSkillRatings{0, 2, 4, 5, 6, 7, 3};

// A picture over (x0, y0)-(x1, y1), or one of `size` centred on (x, y); nothing for a picture the
// art lacks.
void add(std::vector<look::Piece>& pieces, const look::ImageHandle& image, float x0, float y0, float x1,
         float y1, engine::Color tint = engine::Color::white());
void centred(std::vector<look::Piece>& pieces, const look::ImageHandle& image, glm::vec2 size, float x,
             float y, engine::Color tint = engine::Color::white());

// The background group of a player record (0 to 11).
[[nodiscard]] std::size_t group(const kovo_assets::db::Player& record);
// The portrait a record shows.
[[nodiscard]] std::size_t portrait_of(const kovo_assets::db::Player& record);

// One tile centred at (x, y), every piece tinted grey `brightness` at opacity `alpha`: the
// background of the player's group, his portrait and the overlay frame; the hidden player shows
// only his silhouette and the overlay. `large` takes the large sizes and lists.
void tile_pieces(std::vector<look::Piece>& pieces, engine::Assets<engine::Image>& images,
                 portraits::Portraits* portraits, const Art& art, const setup::Disc& disc, const Tile& tile,
                 bool large, float x, float y, float brightness, float alpha = 1.0f);

// The cursor frame centred at (x, y), a little larger than a tile, its alpha pulsing over 52 ticks.
[[nodiscard]] look::Piece cursor_piece(const Art& art, std::uint64_t tick, float x, float y);

// A side's seat-coloured frame: each panel element's rectangle, the tab and the corner, in the
// family image of `colour` (0 to 4; above 4 throws kovo_base::Panic). A page without a tab or a
// corner passes none.
void frame(std::vector<look::Piece>& pieces, std::span<const kovo_assets::font::Element> elements,
           const Art& art, std::span<const std::uint32_t> panel_ids, std::uint64_t colour,
           std::optional<std::uint32_t> tab_id, std::optional<std::uint32_t> corner_id);

// The readout of `tile`: its names and size line at the first four line elements, its seven skill
// bars at the other seven and the skill labels at `label_ids`. The hidden player reads "?" with
// empty bars; no tile, an empty one or a record past the table shows empty lines and bars.
void readout(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
             engine::Assets<engine::Image>& images, std::span<const kovo_assets::font::Element> elements,
             const Art& art, const setup::Disc& disc, const std::array<std::uint32_t, 11>& line_ids,
             const std::array<std::uint32_t, 7>& label_ids, const std::optional<Tile>& tile);

// The four readout lines of a tile: a blank, the first and last names and the size line.
[[nodiscard]] std::array<std::string, 4> readout_lines(const setup::Disc& disc,
                                                       const std::optional<Tile>& tile);

// One skill bar at (x, y): the frame (highlighted at level 6) and the fill 2 right and 17 down.
void bar(std::vector<look::Piece>& pieces, const Art& art, std::uint8_t level, float x, float y);

// --- The choose-players page -----------------------------------------------------------------

// One side as the page shows it.
struct Side {
  std::optional<std::uint64_t> owner;  // the person whose turn it is; none for a computer side
  std::vector<std::uint64_t> persons;  // the person of each of the picker's seats
  const Picker* picker = nullptr;
};

// The page's pieces: side 0 then side 1, each its frame, title, readout, tiles and their marks,
// cursor and arrows or "Ready". `confirm` is the menu's confirm mode; `tick` the page's age in
// sixtieths of a second. Empty without the pre-match art or layout 29.
[[nodiscard]] std::vector<look::Piece> pieces(const look::Look& look, look::Labels& labels,
                                              engine::Assets<engine::Image>& images,
                                              portraits::Portraits* portraits, const setup::Disc& disc,
                                              const std::array<Side, 2>& sides, bool confirm,
                                              std::uint64_t tick);

// The colour family of a side with this owner: min(owner, 3) + 1, 0 without one.
[[nodiscard]] std::uint64_t side_colour(const std::optional<std::uint64_t>& owner);

}  // namespace kovo_game::choose
