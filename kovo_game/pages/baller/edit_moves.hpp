// The move editor's rules: which moves each of its seven groups offers, whether the edited baller
// may use a move, placing a move in a slot, buying it, and the question put when a move is not
// free. No state of its own: it reads the story's owned cards and the disc's move and card tables
// and changes only the baller held by ballers::Editing.
//
// A move is its row in the disc's move table (a byte; 255 an empty slot). Of a move record the
// rules read its list (column 2: 0 layups, 1 dunks, 2 tricks) and its price in development points
// (column 4; below 0 counts as 0). A move past the table is unavailable.
//
// A baller's list is compared and edited in its native slot form (clip::native_move_slots): 6
// layup slots, 11 dunk and 11 trick slots, where category 4 owns slot 0, category 3 slots 1 to 4
// and category 2 slots 5 to 10.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/pages/baller/editing.hpp"
#include "kovo_game/pages/baller/panel.hpp"

namespace kovo_game::edit_moves {

using ballers::CreatedBaller;

// One group of the editor: the list it edits (0 layups, 1 dunks, 2 tricks), the category whose
// slots it edits (none for the layups), and the range of move ids it offers.
struct Group {
  std::uint64_t family = 0;  // 0 dunks, 1 tricks, 2 layups
  std::uint64_t kind = 0;
  std::uint16_t title = 0;
  std::uint16_t noun = 0;
  std::optional<std::uint16_t> category;
  std::uint8_t first = 0;
  std::uint8_t count = 0;

  // The half-open range of list slots the group edits.
  [[nodiscard]] std::size_t slot_begin() const;
  [[nodiscard]] std::size_t slot_end() const;
  [[nodiscard]] std::size_t slots() const { return slot_end() - slot_begin(); }
};

inline const std::array<Group, 7> GROUPS{{
    {0, 1, 0x3604, 0x360C, 2, 10, 16},
    {0, 1, 0x3605, 0x360C, 3, 26, 23},
    {0, 1, 0x3606, 0x360C, 4, 49, 5},
    {1, 2, 0x3607, 0x360D, 2, 54, 14},
    {1, 2, 0x3608, 0x360D, 3, 68, 16},
    {1, 2, 0x3609, 0x360D, 4, 89, 4},
    {2, 0, 0x360A, 0x360B, std::nullopt, 0, 10},
}};
// The group of an editor page's category index (above 6 reads as 6).
[[nodiscard]] const Group& group(std::uint64_t index);

// The moves every baller may use without buying, per list, in native slot order.
inline constexpr std::array<std::uint8_t, 6> kStartingLayups{0, 1, 2, 3, 4, 5};
inline constexpr std::array<std::uint8_t, 11> kStartingDunks{49, 26, 27, 48, 28, 10, 11, 12, 13, 14, 15};
inline constexpr std::array<std::uint8_t, 11> kStartingTricks{89, 68, 69, 70, 71, 54, 55, 56, 57, 58, 59};

// The moves tied to reward cards: (move, card).
inline constexpr std::array<std::pair<std::uint8_t, std::uint16_t>, 16> MOVE_CARDS{{
    {8, 5},
    {9, 68},
    {39, 8},
    {40, 60},
    {41, 58},
    {42, 65},
    {43, 70},
    {44, 34},
    {45, 3},
    {46, 67},
    {47, 62},
    {78, 4},
    {79, 6},
    {80, 69},
    {81, 7},
    {82, 66},
}};

[[nodiscard]] std::optional<std::uint16_t> card_of(std::uint8_t move);

// A move's standing for a baller.
struct Standing {
  enum class Kind : std::uint8_t { Usable = 0, Buyable = 1, Unavailable = 2 };
  Kind kind = Kind::Unavailable;
  std::uint32_t price = 0;  // Buyable
  friend bool operator==(const Standing&, const Standing&) = default;
};

// The question put when a picked move is not free: Unlock (buy it for `price`), Short (too few
// points), Locked.
struct Ask {
  enum class Kind : std::uint8_t { Unlock = 0, Short = 1, Locked = 2 };
  Kind kind = Kind::Locked;
  std::uint8_t move = 0;
  std::uint32_t price = 0;
  friend bool operator==(const Ask&, const Ask&) = default;

  // The question's text ("editplyr.txt" lines 4, 6 and 22, with the price and the move's name put
  // in) and the width it is wrapped to.
  [[nodiscard]] static std::pair<std::string, float> words(const Ask& ask, const look::Look& look,
                                                           const setup::Disc& disc);
  // The answer rows: Yes and No for Unlock, Continue otherwise ("common.txt").
  [[nodiscard]] static std::vector<std::string> rows(Kind kind, const look::Look& look);
};

[[nodiscard]] Standing standing(const setup::Disc& disc, const story::Story& story,
                                const CreatedBaller& baller, std::uint8_t move);
// The moves now in the group's slots, one per slot (255 empty).
[[nodiscard]] std::vector<std::uint8_t> slot_moves(const setup::Disc& disc, const CreatedBaller& baller,
                                                   const Group& group);
// The moves that may replace a slot: the group's range without the moves in the baller's list,
// the usable and buyable ones first, then the unavailable ones, each ascending.
[[nodiscard]] std::vector<std::uint8_t> pick_list(const setup::Disc& disc, const story::Story& story,
                                                  const CreatedBaller& baller, const Group& group);
// The group's moves for the catalogue: those without a card, then those with one.
[[nodiscard]] std::vector<std::uint8_t> browse_list(const Group& group);
[[nodiscard]] bool browse_locked(const setup::Disc& disc, const story::Story& story, std::uint8_t move);

// Puts a move in slot `slot` of the group (relative to its range) without a price check; the list
// is left in its native slot form even when refused. A replaced move stays owned.
bool assign(const setup::Disc& disc, ballers::Editing& editing, const Group& group, std::uint64_t slot,
            std::uint8_t move);
// The user picked a move: placed (none) when usable, else the question to put.
[[nodiscard]] std::optional<Ask> select(const setup::Disc& disc, const story::Story& story,
                                        ballers::Editing& editing, const Group& group, std::uint64_t slot,
                                        std::uint8_t move);
// Buys and places a move after a yes: its price goes into the edit's move spending.
bool buy(const setup::Disc& disc, const story::Story& story, ballers::Editing& editing, const Group& group,
         std::uint64_t slot, std::uint8_t move);

// --- The editor's page ---------------------------------------------------------------------------
//
// The three editor pages (step 1 picks a slot, step 2 a new move, the catalogue previews moves)
// draw on layout screen 85 with the created-baller panel: `values` fills the panel, `extra` adds
// what the panel cannot draw (veils over the slot rows not under the cursor, each slot's button
// combination, the shoulder glyphs, the group's title, the catalogue's backdrop). Step 1 shows
// three slot rows at a time, the other pages seven move rows.

// What the page drawing hands the page.
struct View {
  bool picking = false;  // step 2 and the catalogue
  std::uint64_t cursor = 0;
  Group group;
  const setup::Disc& disc;
  const story::Story& story;
  const CreatedBaller& baller;                 // an empty baller on the catalogue when none is edited
  const std::array<std::uint64_t, 2>& scroll;  // the slot list's and the move list's first rows
  std::uint64_t slot = 0;                      // step 1: under the cursor; step 2: being replaced
  std::int64_t points = 0;                     // ballers::points_left
  bool browsing = false;                       // the catalogue
};

[[nodiscard]] cab_view::Values values(const look::Look& look, const View& view);

// The pieces drawn before the panel (first) and after it (second).
[[nodiscard]] std::pair<std::vector<look::Piece>, std::vector<look::Piece>> extra(
    const look::Look& look, look::Labels& labels, engine::Assets<engine::Image>& images,
    const look::ImageHandle& plain, const cab_view::Elements& layout, const View& view);

// --- Button combinations ---
//
// A combination is a set of pad button bits, drawn as glyphs of the look's button sheet joined by
// "+". Each row of COMBO_ICONS whose mask shares a bit with the set gives its frame, in table order.

struct ComboIcon {
  std::uint32_t mask = 0;
  std::uint64_t frame = 0;
};
inline constexpr std::array<ComboIcon, 12> COMBO_ICONS{{
    {0x00800, 14},
    {0x04000, 5},
    {0x08000, 8},
    {0x10000, 6},
    {0x20000, 7},
    {0x00004, 16},
    {0x00008, 17},
    {0x00010, 1},
    {0x00080, 0},
    {0x00100, 3},
    {0x00200, 1},
    {0x01000, 2},
}};

// The buttons of each slot, added to the family's base button (0x10 tricks, 0x80 dunks and
// layups): the layup slots take the six pairs of the four shoulder bits; the dunk and trick slots
// all four, the four triples, then the six pairs.
struct SlotButtons {
  std::array<std::uint32_t, 6> layups;
  std::array<std::uint32_t, 11> others;
};
inline constexpr SlotButtons SLOT_BUTTONS{
    {0x0C000, 0x14000, 0x24000, 0x18000, 0x28000, 0x30000},
    {0x3C000, 0x1C000, 0x2C000, 0x34000, 0x38000, 0x0C000, 0x14000, 0x24000, 0x18000, 0x28000, 0x30000},
};
// The whole combination of slot `slot` of a group's family; past the table the base button alone.
[[nodiscard]] std::uint32_t slot_combo(std::uint64_t family, std::uint64_t slot);

[[nodiscard]] std::vector<std::uint64_t> combo_frames(std::uint32_t bits);
// The width `combo` draws; 0 without the button sheet or a second font.
[[nodiscard]] float combo_width(const look::Look& look, std::uint32_t bits);
// Appends a combination ending at x and centred on y, its glyphs at `brightness`.
void combo(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
           engine::Assets<engine::Image>& images, std::uint32_t bits, float x, float y, float brightness);

}  // namespace kovo_game::edit_moves
