// A career tournament's bracket: who sits in which game slot, who won which game of each series,
// the tournament's shape and the seed that decides the games the user does not play.
//
// Shapes (rounds in order; series length: slots of the round):
//   0  1: 0 1 2 3 | 1: 8 9 | 1: 12            eight crews, single knock-out
//   1  1: 0..7 | 1: 8..11 | 1: 12 13 | 1: 14   sixteen crews, single knock-out
//   2  1: 0 1 | 1: 8 2 | 1: 9 | 1: 12          four crews, double knock-out (2 and 9: losers)
//   3  3: 0                                    two crews, one best-of-three series
//   4  3: 0 1 | 3: 8                           four crews, best-of-three semis and final
// A slot's winner moves on to slot s/2 + 8 (s < 8), (s - 8)/2 + 12 (s < 12), 14 (12, 13) or 15
// (14), on side s mod 2 (slot 14's winner to side 0). In shape 2 the losers of slots 0 and 1 drop
// to slot 2, the loser of slot 8 to slot 9 side 1. The champion's place is the first slot of the
// last round's destination; it is never played.
//
// Byte form, 197 bytes, little-endian:
//   offset     size  field
//   0          1     shape, 0..4
//   1          4     seed
//   5 + 12i    1     slot i side 0 entrant tag, 0..3
//   6 + 12i    4     slot i side 0 payload: the team (Team), the number (Cpu), else 0
//   10 + 12i   1     slot i side 1 entrant tag
//   11 + 12i   4     slot i side 1 payload
//   15 + 12i   2     slot i wins: low byte side 0's set, high byte side 1's
// for the 16 slots i = 0..15. A Team payload reads back as its low 16 bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace kovo_sim::career::bracket {

// One side of a slot. Equal when the tags are and the payload of that tag is.
struct Entrant {
  enum class Tag : std::uint16_t { Open = 0, User = 1, Team = 2, Cpu = 3 };
  Tag tag = Tag::Open;
  std::uint16_t team = 0;    // Team: the disc team (the event's boss team)
  std::uint32_t number = 0;  // Cpu: the crew's number, counted on from the bracket's seed

  [[nodiscard]] static Entrant open() { return {}; }
  [[nodiscard]] static Entrant user() { return {Tag::User, 0, 0}; }
  [[nodiscard]] static Entrant of_team(std::uint16_t team) { return {Tag::Team, team, 0}; }
  [[nodiscard]] static Entrant cpu(std::uint32_t number) { return {Tag::Cpu, 0, number}; }

  friend bool operator==(const Entrant& a, const Entrant& b) {
    if (a.tag != b.tag) return false;
    if (a.tag == Tag::Team) return a.team == b.team;
    if (a.tag == Tag::Cpu) return a.number == b.number;
    return true;
  }
};

// One game slot: its two sides and the games each side won (bit k: that side won game k of the
// series, k counting the games the slot recorded before it).
struct Slot {
  std::array<Entrant, 2> sides{};
  std::array<std::uint8_t, 2> wins{};
  friend bool operator==(const Slot&, const Slot&) = default;
};

// The user's next game.
struct Game {
  std::size_t round = 0;
  std::uint8_t slot = 0;
  std::uint8_t side = 0;  // the user's side in the slot
  friend bool operator==(const Game&, const Game&) = default;
};

inline constexpr std::size_t kSlotCount = 16;
inline constexpr std::size_t kEncodedSize = 197;
inline constexpr std::uint8_t kLastShape = 4;

struct Decoded;

// Slot arguments are below 16 and sides 0 or 1; anything else is our bug (kovo_base::Panic).
struct Bracket {
  std::array<Slot, kSlotCount> slots{};
  std::uint32_t seed = 0;
  std::uint8_t shape = 0;  // 0..4

  Bracket() = default;
  // A fresh bracket: shape clamped to 4; the user against the first computer crew in the first
  // round's first slot, the boss (the team, or computer crew seed + 1 without a boss) in its last,
  // every other place a computer crew numbered on from the seed.
  Bracket(std::uint8_t shape, bool boss, std::uint16_t team, std::uint32_t seed);

  // The slots of round `round` of this shape, in listed order; empty past the last round.
  [[nodiscard]] std::span<const std::uint8_t> round_rows(std::size_t round) const;
  [[nodiscard]] std::size_t rounds() const;
  // The side that won the slot's series, none while undecided (or for a slot the shape never plays).
  [[nodiscard]] std::optional<std::uint8_t> decided(std::size_t slot) const;
  // One game of the slot won by `side`; a decided slot is left alone. Deciding moves the winner (and
  // in shape 2 the loser) on to its destination.
  void record(std::size_t slot, std::size_t side);
  // The user's first undecided slot, round by round, once the other side is filled in.
  [[nodiscard]] std::optional<Game> current() const;
  // Who holds the champion's place (Open while undecided).
  [[nodiscard]] Entrant champion() const;
  [[nodiscard]] bool won() const;
  [[nodiscard]] bool out() const;
  // Plays every computer-against-computer series in rounds 0 ..= min(last_round, last round of the
  // shape), drawing each game's winner from the seed.
  void play_out(std::size_t last_round);

  // Appends the 197 bytes.
  void encode(std::vector<std::uint8_t>& out) const;
  // A bracket from the front of `bytes`; the bytes after the 197th are the caller's.
  [[nodiscard]] static kovo_base::Result<Decoded> decode(std::span<const std::uint8_t> bytes);

  friend bool operator==(const Bracket&, const Bracket&) = default;
};

struct Decoded {
  Bracket bracket;
  std::size_t used = kEncodedSize;
};

}  // namespace kovo_sim::career::bracket
