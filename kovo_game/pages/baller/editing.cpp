/*
 * Fills an Editing with one CreatedBaller and the spending counters that go with it. make turns a
 * player record into a baller with every number held in range, and fresh and dressed_as_record
 * build on it with either the starting look or the record's own clothes. The wizard and the editor
 * look up their source first and return false before writing anything, so a failed open leaves the
 * previous edit as it was. The premade route writes only the baller, and clears it on failure.
 */
#include "kovo_game/pages/baller/editing.hpp"

#include <algorithm>
#include <cstdlib>

#include "kovo_game/data/setup.hpp"
#include "kovo_game/pages/baller/prices.hpp"

namespace kovo_game::ballers {

namespace {

namespace career = kovo_sim::career::story;

// The range is applied at 64 bits, before narrowing, so an oversized record value stops at the
// limit instead of wrapping. Both limits must fit T.
template <class T>
T clamped(std::int64_t value, std::int64_t lo, std::int64_t hi) {
  return static_cast<T>(std::clamp(value, lo, hi));
}

// The record of `slot`, when the table holds it.
const kovo_assets::db::Player* record_of(std::span<const kovo_assets::db::Player> players, std::size_t slot) {
  // Slots count from kFirstRecord, not from the table's start. The pointer refers into the
  // caller's table and lasts no longer than it.
  const std::size_t n = kFirstRecord + slot;
  return n < players.size() ? &players[n] : nullptr;
}

// The record's outfit (bits 0..13) and colour (bits 14..15, 3 read as 2).
std::uint8_t record_outfit(const kovo_assets::db::Player& r) {
  const std::uint16_t bits = static_cast<std::uint16_t>(r.clothing) & 0x3FFFu;
  // Outfit ids past a byte name no outfit the editor knows; they stay past the priced ones.
  return static_cast<std::uint8_t>(std::min<std::uint16_t>(bits, 255));
}
std::uint8_t record_colour(const kovo_assets::db::Player& r) {
  // For example, 0xC005 gives outfit 5 and colour 3, which is held to 2.
  const unsigned colour = (static_cast<std::uint16_t>(r.clothing) >> 14) & 3u;
  return static_cast<std::uint8_t>(std::min(colour, 2u));
}

// The baller made from the record, wearing the record's own outfit and colour.
CreatedBaller dressed_as_record(std::uint8_t slot, const kovo_assets::db::Player& r) {
  CreatedBaller b = make(slot, r);
  b.clothing = record_outfit(r);
  b.clothing_variant = record_colour(r);
  return b;
}

}  // namespace

std::size_t build_of(const CreatedBaller& baller) { return std::min<std::size_t>(baller.build, 5); }

std::size_t nearest_height_row(std::size_t build, std::int64_t height_in) {
  const auto& rows = kHeights[std::min<std::size_t>(build, 5)];
  std::size_t best = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // The strict comparison keeps the earlier row when two are equally near.
    if (std::llabs(rows[i].height_in - height_in) < std::llabs(rows[best].height_in - height_in)) best = i;
  }
  return best;
}

std::size_t height_row(const CreatedBaller& baller) {
  return nearest_height_row(build_of(baller), baller.height_in);
}

const std::array<std::uint8_t, 9>& build_outfits(const CreatedBaller& baller) {
  return career::kOutfits[build_of(baller)];
}

// Reads the saved byte as signed, so 255 comes back as -1; saved_style is the inverse.
int style_of(std::uint8_t saved) { return static_cast<std::int8_t>(saved); }

std::uint8_t saved_style(int style) { return static_cast<std::uint8_t>(static_cast<std::int8_t>(style)); }

CreatedBaller make(std::uint8_t slot, const kovo_assets::db::Player& r) {
  CreatedBaller b;
  b.slot = slot;
  b.first_name = r.firstName;
  b.last_name = r.lastName;
  b.female = r.female;
  b.build = clamped<std::uint8_t>(r.build, 0, 5);
  b.height_in = clamped<std::uint8_t>(r.heightIn, 60, 92);
  b.weight_lb = clamped<std::uint16_t>(r.weightLb, 100, 350);
  b.look = clamped<std::uint8_t>(r.look, 0, 255);
  b.hair_color = clamped<std::uint8_t>(r.hairColor, 0, 255);
  b.facial_hair_color = clamped<std::uint8_t>(r.facialHairColor, 0, 255);
  // The sign is tested before clamping, because clamping alone would turn a negative style into
  // style 0.
  b.hair_style = r.hairStyle < 0 ? career::kNoStyle : clamped<std::uint8_t>(r.hairStyle, 0, 30);
  b.facial_hair_style =
      r.facialHairStyle < 0 ? career::kNoStyle : clamped<std::uint8_t>(r.facialHairStyle, 0, 30);
  // Needs build to be set already, since the outfit list is chosen by it. The record's own outfit
  // is not used here, though its colour is.
  b.clothing = build_outfits(b)[0];
  b.clothing_variant = record_colour(r);
  b.shoes = clamped<std::uint8_t>(r.shoes, 0, 19);
  b.icon = clamped<std::uint8_t>(r.portrait, 0, 6);
  b.skills = {skill_rating(0, 0), 0, 0, 0, 0, 0, 0};
  return b;
}

// Only the slot, shoes and skills from make survive; the rest of what it sets is overwritten
// below.
CreatedBaller fresh(std::uint8_t slot, const kovo_assets::db::Player& record, bool female) {
  CreatedBaller b = make(slot, record);
  b.female = female;
  b.build = female ? 4 : 0;
  b.height_in = kHeights[b.build][0].height_in;
  b.weight_lb = kHeights[b.build][0].weight_lb;
  b.look = female ? 3 : 15;
  b.hair_style = career::kNoStyle;
  b.hair_color = 0;
  b.facial_hair_style = career::kNoStyle;
  b.facial_hair_color = 0;
  b.clothing = build_outfits(b)[0];
  b.clothing_variant = 0;
  b.first_name = "NAME";
  b.last_name.clear();
  b.icon = 0;
  b.wardrobe = b.worn_wardrobe();
  b.layups = {0, 1, 2, 3, 4, 5};
  // These three lists repeat the kStarting lists of edit_moves and must stay equal to them. Order
  // matters: 49 fills the category 4 slot, the next four are category 3 and the last six category
  // 2.
  b.dunks = {49, 26, 27, 48, 28, 10, 11, 12, 13, 14, 15};
  b.tricks = {89, 68, 69, 70, 71, 54, 55, 56, 57, 58, 59};
  return b;
}

// Reads the whole table from the disc again but puts back one row. The index is a table row, not a
// baller slot, and a failed read or an index outside either table changes nothing.
void restore(setup::Disc& disc, std::size_t index) {
  auto fresh_table = kovo_assets::db::players(disc.iso);
  if (!fresh_table) return;
  if (index < fresh_table->size() && index < disc.players.size())
    disc.players[index] = std::move((*fresh_table)[index]);
}

bool open_wizard(Editing& editing, std::span<const kovo_assets::db::Player> players, std::uint8_t slot,
                 bool female) {
  const auto* record = record_of(players, std::min<std::uint8_t>(slot, 5));
  if (record == nullptr) return false;
  editing.baller = fresh(slot, *record, female);
  editing.budget = 1500;
  editing.trade_in = false;
  editing.trade_in_row = 0;
  editing.paid_body = 0;
  editing.moves_spent = 0;
  editing.skills_spent = 0;
  editing.items_spent = 0;
  editing.skill_row = 0;
  return true;
}

bool open_editor(Editing& editing, const Story& story, std::span<const kovo_assets::db::Player> players,
                 std::uint8_t slot) {
  std::optional<CreatedBaller> baller;
  for (const CreatedBaller& b : story.ballers) {
    if (b.slot == slot) {
      // A copy, so edits do not reach the story's own baller.
      baller = b;
      break;
    }
  }
  if (!baller) {
    const auto* record = record_of(players, slot);
    if (record == nullptr) return false;
    baller = dressed_as_record(slot, *record);
    // make does not fill the wardrobe, so a baller built from the record gets it here, while a
    // saved one keeps its own.
    baller->wardrobe = baller->worn_wardrobe();
  }
  editing.trade_in = true;
  editing.trade_in_row = baller->outfit_row();
  editing.paid_body = price(*baller);
  // Moved only after outfit_row and price have been read, as the local baller's contents are
  // unspecified afterwards.
  editing.baller = std::move(baller);
  editing.budget.reset();
  editing.moves_spent = 0;
  editing.skills_spent = 0;
  // Bought items of an edit left without saving were never paid for: they go with that edit.
  editing.items_spent = 0;
  editing.skill_row = 0;
  return true;
}

bool open_premade(Editing& editing, std::span<const kovo_assets::db::Player> players, std::uint8_t slot) {
  const auto* record = record_of(players, slot);
  if (record == nullptr) {
    editing.baller.reset();
    return false;
  }
  editing.baller = dressed_as_record(slot, *record);
  return true;
}

}  // namespace kovo_game::ballers
