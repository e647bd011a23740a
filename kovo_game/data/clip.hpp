// A player's equipped moves in the console's native move slots with the move scripts and clips they
// lead to. (The disc animations the match code plays by name are kovo_assets::clip::required.)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kovo_sim/body/player.hpp"

namespace kovo_game::setup {
struct Disc;
struct GameClips;
}  // namespace kovo_game::setup

namespace kovo_game::clip {

// Each match player's record and move lists (declared with the match load, which builds it).
struct PlayerMoves;

// ---- Native move slots --------------------------------------------------------------------------
// Move kinds: 0 layups, 1 dunks, 2 tricks (the move table's column 2; its column 3 is the
// category 2, 3 or 4). A kind above 2 is a bug in the caller: kovo_base::Panic.
//
// The console addresses equipped moves through slots: 6 layup slots, 11 dunk and 11 trick slots.
// Of the dunks and tricks, category 4 owns slot 0, category 3 slots 1 to 4, category 2 slots 5 to
// 10 (for tricks the four-, three- and two-button presses). kEmptySlot marks an empty slot.
inline constexpr std::uint8_t kEmptySlot = 255;
inline constexpr std::array<std::size_t, 3> kSlotCounts{6, 11, 11};

// The slot bytes of one kind's move list. The list is taken position by position when it has the
// slot count's length, holds a 255, is empty or is a layup list (extra ids ignored); otherwise
// each move goes into the first empty slot of its category's range, and a full range drops it.
// Either way only a move of the table whose kind is `kind` lands in a slot.
[[nodiscard]] std::vector<std::uint8_t> native_move_slots(const setup::Disc& disc, std::uint8_t kind,
                                                          std::span<const std::uint8_t> moves);

// The move script id that plays slot `slot` of kind `kind` for match player `player`: his lists
// routed through the roster's animation profile, their native slots, then the move scripts' slot
// table for his routed record (with its team field when the record is in the disc's table). None
// without an entry for the player, for a slot past the kind's count, or when no script applies.
[[nodiscard]] std::optional<std::uint16_t> move_script_id(const setup::GameClips& clips,
                                                          const PlayerMoves& moves, const setup::Disc& disc,
                                                          std::size_t player, std::uint8_t kind,
                                                          std::size_t slot);

// The eleven native trick slots the simulation plays for a match player: each slot's script id
// (below the number of trick scripts), level and equipped move. None when any slot has no such
// script; the match load then refuses the match.
[[nodiscard]] std::optional<std::array<kovo_sim::body::player::TrickIdentity, 11>> resolved_trick_slots(
    const setup::GameClips& clips, const PlayerMoves& moves, const setup::Disc& disc, std::size_t player);

// A match player's advanced-dunk mask: bit c is bit 11 (0x800) of the dunk flag word of dunk slot
// c's script. None when a slot has no script or one past the flag words.
[[nodiscard]] std::optional<std::uint16_t> advanced_dunk_slots(const setup::GameClips& clips,
                                                               const PlayerMoves& moves,
                                                               const setup::Disc& disc, std::size_t player);

// The disc clip that shows a move, and whether it plays mirrored. The name lives in the clips.
struct Selection {
  std::string_view name;
  bool mirrored = false;
  friend bool operator==(const Selection&, const Selection&) = default;
};

// The clip of a player's layup (kind 0), dunk (1) or trick (2), from his 16-bit native move code
// and a number `variety` that varies the choice. The slot: for dunks and tricks the press's trick
// slot, or variety mod 6 + 5 when fewer than two buttons are held; for layups by the high nibble
// of the code's low byte (5..12 give 1, 3, 0, 0, 2, 4, 0, 5; any other nibble 0). Then the slot's
// playback script: the blend target at variety mod its count of the first blend whose target the
// disc has; else the first target of any blend the disc has; else the script's animation name at
// variety mod their count, or the first of them the disc has (not mirrored). None otherwise.
[[nodiscard]] std::optional<Selection> move_selection(const setup::GameClips& clips, const PlayerMoves& moves,
                                                      const setup::Disc& disc, std::size_t player,
                                                      std::uint8_t kind, std::uint16_t native,
                                                      std::uint32_t variety);

}  // namespace kovo_game::clip
