// pages/baller/: the created-baller pages and the move editor, with the editor's state and prices.
//
// The created-baller editor's working state, and the conversions between a baller of the story and
// his roster record that the editor, the creation wizard and the premade page open with.
//
// Slot s always means roster record 234 + s. The pages offer slots 0..5; the creation wizard dresses
// record 239 for any slot above 4. A baller from a save is taken as it is: every table lookup below
// (height rows, outfit lists, the level scale) is bounds-checked, so a hand-made save cannot index
// past a table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/ballers.hpp"

namespace kovo_game::setup {
struct Disc;
}

namespace kovo_game::ballers {

// The outfits a baller may wear beyond his build's nine (filled by refresh_outfit_extras).
struct OutfitExtras {
  std::vector<std::uint8_t> outfits;         // reward outfits in reward order, then 71 when offered
  std::optional<std::uint16_t> team_jersey;  // the created team whose sixth man he is
  bool event_cleared = false;                // his career has cleared city event 10
  friend bool operator==(const OutfitExtras&, const OutfitExtras&) = default;
};

// The open edit (an engine resource). Nothing is taken from the story until commit.
struct Editing {
  // With trade_in the worn outfit is priced as the difference to row trade_in_row (a refund when
  // cheaper), and buying or committing an outfit replaces the owned one.
  bool trade_in = false;
  std::uint64_t trade_in_row = 0;
  OutfitExtras extras;
  std::optional<CreatedBaller> baller;    // none: no edit is open
  std::optional<CreatedBaller> to_apply;  // committed, waiting for its roster record
  std::optional<std::uint32_t> budget;    // none: the story's points for this baller
  std::uint64_t skill_row = 0;            // the highlighted skill 0..6
  std::int64_t moves_spent = 0;
  std::int64_t skills_spent = 0;  // goes down when a level is taken back
  std::int64_t items_spent = 0;   // outfits and shoes bought in the editor
  std::uint32_t paid_body = 0;    // the body price he had already paid when the editor opened
  friend bool operator==(const Editing&, const Editing&) = default;
};

// --- Bodies -------------------------------------------------------------------------------------

// One height row of a build: its price in development points, height and weight.
struct HeightRow {
  std::uint32_t price = 0;
  std::uint8_t height_in = 0;
  std::uint16_t weight_lb = 0;
};
inline constexpr std::array<std::array<HeightRow, 4>, 6> kHeights{{
    {{{0, 69, 200}, {200, 73, 220}, {300, 77, 240}, {400, 81, 260}}},
    {{{0, 72, 210}, {200, 76, 220}, {300, 80, 250}, {400, 84, 275}}},
    {{{0, 70, 185}, {200, 74, 205}, {300, 78, 225}, {400, 82, 240}}},
    {{{0, 71, 175}, {200, 75, 200}, {300, 79, 215}, {400, 83, 235}}},
    {{{0, 65, 130}, {200, 69, 140}, {300, 73, 170}, {400, 77, 190}}},
    {{{0, 67, 140}, {200, 71, 155}, {300, 75, 180}, {400, 79, 210}}},
}};
inline constexpr std::array<std::string_view, 4> kSizeLabels{"M", "L", "XL", "XXL"};
// Builds 0..3 are male ("Slender", "Big", "Cross Trainer", "Long"), 4 and 5 female.
inline constexpr std::array<std::string_view, 6> kBuildNames{"Slender", "Big",    "Cross Trainer",
                                                             "Long",    "Active", "Toned"};

// The build as the tables read it: 0..5.
[[nodiscard]] std::size_t build_of(const CreatedBaller& baller);
// The row of `build` (clamped to 0..5) whose height is nearest `height_in`; the lower row on a tie.
[[nodiscard]] std::size_t nearest_height_row(std::size_t build, std::int64_t height_in);
[[nodiscard]] std::size_t height_row(const CreatedBaller& baller);
// The baller's build's outfit list, in clothes-row order (the first is the build's default).
[[nodiscard]] const std::array<std::uint8_t, 9>& build_outfits(const CreatedBaller& baller);

// A style byte (0xFF none) as the signed style it stands for, and back.
[[nodiscard]] int style_of(std::uint8_t saved);
[[nodiscard]] std::uint8_t saved_style(int style);

// --- Ballers and records ------------------------------------------------------------------------

// A baller for `slot` made from a roster record: names, sex, build, body, looks and colours, shoes
// and icon from the record, each clamped into its range; his build's default outfit in the record's
// colour; every skill at level 0; no moves and an empty wardrobe.
[[nodiscard]] CreatedBaller make(std::uint8_t slot, const kovo_assets::db::Player& record);
// A brand-new baller for the creation wizard: `make`, then the plain male (build 0) or female
// (build 4) body, the default face, no hair, the build's default outfit and its wardrobe, the name
// "NAME" and the default move lists.
[[nodiscard]] CreatedBaller fresh(std::uint8_t slot, const kovo_assets::db::Player& record, bool female);
// Reads the disc's player table again and puts back record `index` when it lies inside both
// tables; a read failure changes nothing.
void restore(setup::Disc& disc, std::size_t index);

// --- Opening an edit ----------------------------------------------------------------------------
// Each answers whether the edit opened; the wizard and the editor open nothing and change nothing
// for a slot whose record lies outside the table.

// The creation wizard for slot s: a fresh baller from record 234 + s (239 above slot 4), a fixed
// budget of 1500, no trade-in, nothing paid or spent.
bool open_wizard(Editing& editing, std::span<const kovo_assets::db::Player> players, std::uint8_t slot,
                 bool female);
// The baller editor for slot s: the story's baller of the slot, else one made from record 234 + s
// wearing the record's outfit; the story's points, a trade-in against the worn outfit's row, and
// the body price already paid.
bool open_editor(Editing& editing, const Story& story, std::span<const kovo_assets::db::Player> players,
                 std::uint8_t slot);
// The premade page for slot s: a baller made from record 234 + s wearing the record's outfit; none
// when the record is missing (then false). Budget, trade-in and totals are left as they are.
bool open_premade(Editing& editing, std::span<const kovo_assets::db::Player> players, std::uint8_t slot);

}  // namespace kovo_game::ballers
