/*
 * Works out which animation clip a player's layup, dunk or trick shows; these are kinds 0, 1 and 2
 * throughout. A player's move lists are routed through the roster's animation profile, laid out
 * into fixed slots and turned into a script id, from which move_selection picks a clip that the
 * disc holds. Two further functions run the same lookup across all the trick or dunk slots of a
 * player. A lookup that cannot be completed gives nullopt, while a kind outside the three is a
 * panic.
 */
#include "kovo_game/data/clip.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "base/panic.hpp"
#include "kovo_assets/roster/roster_edits.hpp"
#include "kovo_game/data/match_load.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/setup.hpp"

#include <fmt/format.h>

namespace kovo_game::clip {

namespace {

namespace player = kovo_sim::body::player;
namespace roster_edits = kovo_assets::roster_edits;

// Doubles as the range check for kind: functions that take one from outside call it first, even
// where they drop the count, because the helpers below do not check.
std::size_t slot_count(std::uint8_t kind) {
  if (kind >= kSlotCounts.size())
    throw kovo_base::Panic(fmt::format("move kind {} out of range (3 kinds)", kind));
  return kSlotCounts[kind];
}

// The first slot and the end of a category's range of dunk or trick slots; none for another
// category.
std::optional<std::pair<std::size_t, std::size_t>> category_range(std::int16_t category) {
  // The ranges exclude their end: category 4 has slot 0, category 3 slots 1..4 and category 2
  // slots 5..10. Together they cover eleven slots without overlap. A negative category becomes a
  // large unsigned value and falls to the default.
  switch (static_cast<std::uint16_t>(category)) {
    case 4:
      return std::pair<std::size_t, std::size_t>{0, 1};
    case 3:
      return std::pair<std::size_t, std::size_t>{1, 5};
    case 2:
      return std::pair<std::size_t, std::size_t>{5, 11};
    default:
      return std::nullopt;
  }
}

// Any kind other than 0 and 1 reads as tricks, so the kind must have been checked before.
const std::vector<std::uint8_t>& list_of(const roster_edits::Moves& moves, std::uint8_t kind) {
  if (kind == 0) return moves.layups;
  if (kind == 1) return moves.dunks;
  return moves.tricks;
}

// A match player's lists routed through the roster's animation profile; none without an entry.
std::optional<roster_edits::Route> routed(const PlayerMoves& moves, std::size_t player) {
  if (player >= moves.players.size()) return std::nullopt;
  const PlayerMoves::Entry& entry = moves.players[player];
  return roster_edits::route_moves(entry.record, entry.moves);
}

// The slot column a move code presses.
std::size_t selected_slot(std::uint8_t kind, std::uint16_t native, std::uint32_t variety) {
  // Only the low byte of the move code chooses the slot.
  const auto low = static_cast<std::uint8_t>(native & 0xFF);
  if (kind != 0) {
    if (const auto slot = player::NativeTricks::slot(low)) return *slot;
    // The remainder 0..5 is shifted onto slots 5..10, the range of category 2; variety 8 gives
    // slot 7.
    return variety % 6 + 5;  // one of the two-button slots
  }
  // Indexed by the high half of the low byte, starting from 5: 0x60 takes entry 1 and gives slot
  // 3, 0xC0 takes entry 7 and gives slot 5. Values outside 5..12 fall back to slot 0.
  constexpr std::array<std::size_t, 8> kLayupSlots{1, 3, 0, 0, 2, 4, 0, 5};
  const std::size_t nibble = low >> 4;
  return nibble >= 5 && nibble <= 12 ? kLayupSlots[nibble - 5] : 0;
}

}  // namespace

std::vector<std::uint8_t> native_move_slots(const setup::Disc& disc, std::uint8_t kind,
                                            std::span<const std::uint8_t> moves) {
  const std::size_t count = slot_count(kind);
  std::vector<std::uint8_t> slots(count, kEmptySlot);
  // A row past the move table or of another kind does not count as a move here, so it can never
  // fill a slot.
  const auto of_kind = [&](std::uint8_t m) {
    return m < disc.moves.size() && static_cast<std::uint16_t>(disc.moves[m].column2) == kind;
  };
  // A list is taken slot by slot when it has the full length, is for layups, is empty or holds an
  // empty marker. Otherwise it is a plain collection of moves whose slots follow from their
  // categories.
  const bool positional = moves.size() == count || kind == 0 || moves.empty() ||
                          std::find(moves.begin(), moves.end(), kEmptySlot) != moves.end();
  if (positional) {
    // A rejected entry leaves its own slot empty and does not shift the ones after it.
    for (std::size_t i = 0; i < moves.size() && i < count; ++i) {
      if (of_kind(moves[i])) slots[i] = moves[i];
    }
    return slots;
  }
  for (const std::uint8_t m : moves) {
    if (!of_kind(m)) continue;
    const auto range = category_range(disc.moves[m].column3);
    if (!range) continue;
    // Takes the first free slot of the category, so list order decides. Two moves of category 3
    // land in slots 1 and 2; a second move of category 4 finds slot 0 taken and is dropped.
    for (std::size_t s = range->first; s < range->second; ++s) {
      if (slots[s] == kEmptySlot) {
        slots[s] = m;
        break;
      }
    }
  }
  return slots;
}

std::optional<std::uint16_t> move_script_id(const setup::GameClips& clips, const PlayerMoves& moves,
                                            const setup::Disc& disc, std::size_t player, std::uint8_t kind,
                                            std::size_t slot) {
  // Checked before the player is looked up, so a bad kind panics even for a player without an
  // entry.
  slot_count(kind);
  const auto route = routed(moves, player);
  if (!route || route->record > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  const std::vector<std::uint8_t> slots = native_move_slots(disc, kind, list_of(route->moves, kind));
  if (slot >= slots.size()) return std::nullopt;
  const std::uint8_t b = slots[slot];
  // Stays empty when the routed record lies outside the player table; the script lookup still goes
  // ahead without it.
  std::optional<std::uint16_t> type;
  if (route->record < disc.players.size())
    type = static_cast<std::uint16_t>(disc.players[route->record].team);
  // An empty slot is not a failure: the lookup runs with no chosen move and may still yield a
  // script.
  const std::optional<std::size_t> chosen = b != kEmptySlot ? std::optional<std::size_t>(b) : std::nullopt;
  return clips.move_scripts.slot_script(kind, static_cast<std::uint32_t>(route->record), type, slot, chosen);
}

std::optional<std::array<player::TrickIdentity, 11>> resolved_trick_slots(const setup::GameClips& clips,
                                                                          const PlayerMoves& moves,
                                                                          const setup::Disc& disc,
                                                                          std::size_t player) {
  // The slots are worked out here as well as inside move_script_id, because that returns only the
  // script and not the move row behind it.
  const auto route = routed(moves, player);
  if (!route) return std::nullopt;
  const std::vector<std::uint8_t> slots = native_move_slots(disc, 2, route->moves.tricks);
  std::array<player::TrickIdentity, 11> out{};
  for (std::uint8_t s = 0; s < out.size(); ++s) {
    const auto script = move_script_id(clips, moves, disc, player, 2, s);
    // One unresolved slot voids the whole result, so a caller never sees a partly filled array.
    if (!script || *script >= clips.move_scripts.tricks.size()) return std::nullopt;
    out[s].slot = s;
    out[s].script = *script;
    out[s].level = player::NativeTricks::kLevels[s];
    // Left at its default for an empty slot, which keeps an equipped move apart from a script
    // found without one.
    if (slots[s] != kEmptySlot) out[s].equipped_row = slots[s];
  }
  return out;
}

std::optional<std::uint16_t> advanced_dunk_slots(const setup::GameClips& clips, const PlayerMoves& moves,
                                                 const setup::Disc& disc, std::size_t player) {
  // Bit c stands for dunk slot c: flagged scripts in slots 0 and 5 give 0x21. An unresolved slot
  // gives nullopt instead of a clear bit, so a returned mask has tested every slot.
  std::uint16_t mask = 0;
  for (std::size_t c = 0; c < kSlotCounts[1]; ++c) {
    const auto script = move_script_id(clips, moves, disc, player, 1, c);
    if (!script || *script >= clips.move_scripts.dunk_flags.size()) return std::nullopt;
    if ((clips.move_scripts.dunk_flags[*script] & 0x800u) != 0)
      mask = static_cast<std::uint16_t>(mask | (1u << c));
  }
  return mask;
}

std::optional<Selection> move_selection(const setup::GameClips& clips, const PlayerMoves& moves,
                                        const setup::Disc& disc, std::size_t player, std::uint8_t kind,
                                        std::uint16_t native, std::uint32_t variety) {
  // Has to come before selected_slot, which treats every kind other than 0 alike.
  slot_count(kind);
  const auto script_id =
      move_script_id(clips, moves, disc, player, kind, selected_slot(kind, native, variety));
  if (!script_id) return std::nullopt;
  const kovo_assets::scripts::MoveScript* script = clips.move_scripts.playback_script(kind, *script_id);
  if (script == nullptr) return std::nullopt;
  // A target may carry no name, so passing this test is also what allows the name to be
  // dereferenced below.
  const auto on_disc = [&](const std::optional<std::string>& name) {
    return name && clips.clips.get(*name) != nullptr;
  };

  // The variety's target of each blend, then any target of any blend.
  for (const auto& blend : script->blends) {
    // Keeps the remainder from dividing by zero. With three targets, variety 5 takes index 2.
    if (blend.clips.empty()) continue;
    const auto& target = blend.clips[variety % blend.clips.size()];
    if (on_disc(target.name)) return Selection{*target.name, target.linked};
  }
  // Runs only when no blend had its chosen target on disc. Variety no longer matters here; the
  // first usable target in script order wins.
  for (const auto& blend : script->blends) {
    for (const auto& target : blend.clips) {
      if (on_disc(target.name)) return Selection{*target.name, target.linked};
    }
  }
  // The script's own animation names.
  const std::vector<std::string>& names = script->animations;
  if (names.empty()) return std::nullopt;
  // Bare names follow the same two steps, the variety's pick and then the first one present. They
  // carry no link information, so linked is false.
  if (const std::string& pick = names[variety % names.size()]; clips.clips.get(pick) != nullptr)
    return Selection{pick, false};
  for (const std::string& name : names) {
    if (clips.clips.get(name) != nullptr) return Selection{name, false};
  }
  return std::nullopt;
}

}  // namespace kovo_game::clip
