/*
 * Decides which moves a created baller may use or buy, and puts them into his layup, dunk or trick
 * slots. `standing` is the central rule: `pick_list` orders by it, while `select` and `buy` act on
 * it. `select` assigns a usable move at once and otherwise returns an `Ask` for the caller; `buy`
 * carries out the purchase. Both change the baller through `assign`, which works on the list in
 * the slot form given by `clip::native_move_slots`.
 */
#include "kovo_game/edit_moves.hpp"

#include <algorithm>

#include "kovo_game/ballers/prices.hpp"
#include "kovo_game/clip.hpp"

namespace kovo_game::edit_moves {

namespace {

// Any kind above 1 means tricks, matching the cut to 2 made where a kind is passed on to `clip` or
// `assign_in_slot`.
std::vector<std::uint8_t>& list_of(CreatedBaller& baller, std::uint64_t kind) {
  return kind == 0 ? baller.layups : kind == 1 ? baller.dunks : baller.tricks;
}
const std::vector<std::uint8_t>& list_of(const CreatedBaller& baller, std::uint64_t kind) {
  return kind == 0 ? baller.layups : kind == 1 ? baller.dunks : baller.tricks;
}

std::vector<std::uint8_t> native(const setup::Disc& disc, const CreatedBaller& baller, std::uint64_t kind) {
  return clip::native_move_slots(disc, static_cast<std::uint8_t>(std::min<std::uint64_t>(kind, 2)),
                                 list_of(baller, kind));
}

bool holds(std::span<const std::uint8_t> list, std::uint8_t move) {
  return std::find(list.begin(), list.end(), move) != list.end();
}

std::span<const std::uint8_t> starting(std::int64_t list) {
  if (list <= 0) return kStartingLayups;
  if (list == 1) return kStartingDunks;
  return kStartingTricks;
}

const kovo_assets::db::Card* card_record(const setup::Disc& disc, std::uint16_t id) {
  for (const kovo_assets::db::Card& c : disc.cards)
    if (static_cast<std::uint16_t>(c.id) == id) return &c;
  return nullptr;
}

bool owns_card(const story::Story& story, std::uint16_t card) {
  return std::find(story.owned_cards.begin(), story.owned_cards.end(), card) != story.owned_cards.end();
}

}  // namespace

// Groups with a category share one list: category 4 has slot 0, category 3 slots 1..4 and the
// others slots 5..10. These ranges must not overlap and must agree with `slot_end`. A group
// without a category uses slots 0..5 of its list.
std::size_t Group::slot_begin() const {
  if (!category) return 0;
  return *category == 3 ? 1 : *category == 4 ? 0 : 5;
}

std::size_t Group::slot_end() const {
  if (!category) return 6;
  return *category == 3 ? 5 : *category == 4 ? 1 : 11;
}

// An index past the table gives the last group.
const Group& group(std::uint64_t index) { return GROUPS[std::min<std::uint64_t>(index, GROUPS.size() - 1)]; }

std::optional<std::uint16_t> card_of(std::uint8_t move) {
  for (const auto& [m, card] : MOVE_CARDS)
    if (m == move) return card;
  return std::nullopt;
}

// The order of the tests matters. A move tied to a card is settled by the card alone, so it is
// never for sale: it is usable when the card is owned or its record has no positive `unlock`.
// Other moves are usable when they are in the starting list or the baller owns them, and are
// otherwise buyable.
Standing standing(const setup::Disc& disc, const story::Story& story, const CreatedBaller& baller,
                  std::uint8_t move) {
  if (move >= disc.moves.size()) return {};
  if (const auto card = card_of(move)) {
    if (owns_card(story, *card)) return {Standing::Kind::Usable, 0};
    const kovo_assets::db::Card* record = card_record(disc, *card);
    if (record == nullptr || record->unlock > 0) return {};
    return {Standing::Kind::Usable, 0};
  }
  const kovo_assets::db::Move& record = disc.moves[move];
  // `column2` is clamped to 0..2 to pick the starting list, so a value of 5 is looked up among the
  // tricks.
  if (holds(starting(std::clamp<std::int64_t>(record.column2, 0, 2)), move))
    return {Standing::Kind::Usable, 0};
  if (baller.owns(move)) return {Standing::Kind::Usable, 0};
  // A negative `column4` would become a huge unsigned price, so it is raised to 0 first.
  return {Standing::Kind::Buyable, static_cast<std::uint32_t>(std::max<std::int16_t>(record.column4, 0))};
}

std::vector<std::uint8_t> slot_moves(const setup::Disc& disc, const CreatedBaller& baller,
                                     const Group& group) {
  const std::vector<std::uint8_t> slots = native(disc, baller, group.kind);
  std::vector<std::uint8_t> out;
  // The result has one entry per slot of the group, filled with `kEmptySlot` where the baller's
  // list is shorter.
  for (std::size_t s = group.slot_begin(); s < group.slot_end(); ++s)
    out.push_back(s < slots.size() ? slots[s] : clip::kEmptySlot);
  return out;
}

std::vector<std::uint8_t> pick_list(const setup::Disc& disc, const story::Story& story,
                                    const CreatedBaller& baller, const Group& group) {
  const std::vector<std::uint8_t> slots = native(disc, baller, group.kind);
  std::vector<std::uint8_t> offered, locked;
  // The counter is wider than a byte so that the end can be 256: with first 250 and count 6, a
  // byte counter would wrap to 0 and never stop.
  for (unsigned m = group.first; m < unsigned{group.first} + group.count; ++m) {
    const auto move = static_cast<std::uint8_t>(m);
    // Checks the baller's whole list, not only this group's slots, because `assign` refuses a move
    // found anywhere in it.
    if (holds(slots, move)) continue;
    (standing(disc, story, baller, move).kind == Standing::Kind::Unavailable ? locked : offered)
        .push_back(move);
  }
  // Locked moves stay in the list but come last; both parts keep ascending order.
  offered.insert(offered.end(), locked.begin(), locked.end());
  return offered;
}

// Needs no baller or story: moves without a card come first, then those tied to one, whether or
// not it is owned.
std::vector<std::uint8_t> browse_list(const Group& group) {
  std::vector<std::uint8_t> plain, carded;
  for (unsigned m = group.first; m < unsigned{group.first} + group.count; ++m) {
    const auto move = static_cast<std::uint8_t>(m);
    (card_of(move) ? carded : plain).push_back(move);
  }
  plain.insert(plain.end(), carded.begin(), carded.end());
  return plain;
}

// Mirrors the card part of `standing`. A move without a card is not locked here, even if a baller
// would have to buy it.
bool browse_locked(const setup::Disc& disc, const story::Story& story, std::uint8_t move) {
  const auto card = card_of(move);
  if (!card || owns_card(story, *card)) return false;
  const kovo_assets::db::Card* record = card_record(disc, *card);
  return record == nullptr || record->unlock > 0;
}

bool assign(const setup::Disc& disc, ballers::Editing& editing, const Group& group, std::uint64_t slot,
            std::uint8_t move) {
  if (!editing.baller) return false;
  CreatedBaller& baller = *editing.baller;
  std::vector<std::uint8_t>& list = list_of(baller, group.kind);
  // The list is put into slot form before the slot is used as an index. This happens even when a
  // check below then returns false.
  list = native(disc, baller, group.kind);
  if (slot >= group.slots()) return false;
  const std::size_t s = group.slot_begin() + static_cast<std::size_t>(slot);
  if (holds(list, move)) return false;
  // The displaced move is noted before it is overwritten, and only once, so it stays on the
  // baller's unlocked list after leaving the slot.
  if (s < list.size() && list[s] != clip::kEmptySlot && !holds(baller.unlocked_moves, list[s]))
    baller.unlocked_moves.push_back(list[s]);
  return baller.assign_in_slot(static_cast<std::size_t>(std::min<std::uint64_t>(group.kind, 2)), s, move);
}

std::optional<Ask> select(const setup::Disc& disc, const story::Story& story, ballers::Editing& editing,
                          const Group& group, std::uint64_t slot, std::uint8_t move) {
  if (!editing.baller) return Ask{};
  const Standing st = standing(disc, story, *editing.baller, move);
  if (st.kind == Standing::Kind::Usable) {
    (void)assign(disc, editing, group, slot, move);
    return std::nullopt;
  }
  if (st.kind == Standing::Kind::Unavailable) return Ask{};
  // Compared as signed 64-bit values, so a negative balance counts as too little instead of
  // turning into a large unsigned number.
  if (ballers::points_left(editing, story) < std::int64_t{st.price}) return Ask{Ask::Kind::Short, move, 0};
  return Ask{Ask::Kind::Unlock, move, st.price};
}

bool buy(const setup::Disc& disc, const story::Story& story, ballers::Editing& editing, const Group& group,
         std::uint64_t slot, std::uint8_t move) {
  if (!editing.baller) return false;
  // Standing and points are worked out again rather than taken from the earlier `Ask`, so a move
  // that has become usable is not charged for.
  const Standing st = standing(disc, story, *editing.baller, move);
  if (st.kind != Standing::Kind::Buyable) return false;
  if (ballers::points_left(editing, story) < std::int64_t{st.price}) return false;
  // The price is added only after the move is in its slot; a refused assignment costs nothing.
  if (!assign(disc, editing, group, slot, move)) return false;
  editing.moves_spent += st.price;
  return true;
}

}  // namespace kovo_game::edit_moves
