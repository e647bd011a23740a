// Line-ups: which three players a side that nobody picks by hand puts on the court, and which
// players a story opponent may field at all. A choice reads a line-up book made from the disc's
// player, team and court tables and draws with the C library's linear congruential step on a
// 32-bit state the caller holds, so the same state, book, pool and team always give the same three.
//
// Fixed numbers of the tables:
//   teams 0..28     the league teams; their roster slots 0..4 are the league pool
//   team 11         tried first when a city event fields a whole league team
//   team 36         the story's default opponent
//   team 37         created players (a card of team 37 is a create-a-player record)
//   teams 29..35    players of these teams stay locked until the save unlocks them
//   team 38         pool of players 158..183; team 39 pool of the league teams' stars
//   teams 40..46    the story's host teams; their players need cleared city events
//   players 145..157  a pool of city event 10 and of the story pool
//   players 184..233  the local players of the story pools
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::setup {
struct Disc;
}

namespace kovo_game::lineup {

// One player record as the line-up rules see it.
struct Card {
  std::uint16_t id = 0;
  std::uint16_t team = 0;
  std::int16_t style = 0;
  std::array<std::uint8_t, 7>
      skills{};  // rating bands 0..6, Shots, Dunks, Power, Blocks, Steals, Handles, Rebounds
  bool female = false;
  bool star = false;

  // The bands come from the skill level scale of the created-player editor.
  [[nodiscard]] static Card of(const kovo_assets::db::Player& player);

  // The sum of the bands over 7, in single precision.
  [[nodiscard]] float average() const;
  // 0: average up to 1.75, 1: up to 2.49, 2: up to 3.0, 3: up to 3.45, 4: above.
  [[nodiscard]] std::uint8_t tier() const;
  // A style field of 0..4, or one derived from the bands for a negative field; none for 5 and up.
  [[nodiscard]] std::optional<std::uint8_t> playing_style() const;
  friend bool operator==(const Card&, const Card&) = default;
};

// The rating tier of an average: each limit belongs to the lower tier.
[[nodiscard]] std::uint8_t tier_of(float average);

// The first five entries of a team's player list; missing entries are empty.
using Roster = std::array<std::optional<std::size_t>, 5>;

struct Book {
  std::vector<Card> cards;                         // one per player record, in table order
  std::vector<Roster> rosters;                     // one per team record
  std::vector<std::array<float, 5>> court_shares;  // per court: the share of each rating tier 0..4

  [[nodiscard]] static Book of(const setup::Disc& disc);
  [[nodiscard]] static Book of(std::span<const kovo_assets::db::Player> players,
                               std::span<const kovo_assets::db::Team> teams,
                               std::span<const kovo_assets::db::Court> courts);

  // A player number beyond the cards has team 0, no style and average 0 (tier 0).
  [[nodiscard]] const Card* card(std::size_t player) const;
  [[nodiscard]] std::uint8_t tier(std::size_t player) const;
  [[nodiscard]] std::optional<std::uint8_t> playing_style(std::size_t player) const;
  // Roster slot `slot` of `team`; empty past the table.
  [[nodiscard]] std::optional<std::size_t> slot(std::size_t team, std::size_t slot) const;
};

// -- The three small rules every search shares ------------------------------------------------

// The availability test of line-ups: a player number past the table is available; a player whose
// team field is not 29..35 is available; otherwise only when his number (below 65536) is in the
// story's unlocked players.
[[nodiscard]] bool unlocked(std::span<const kovo_assets::db::Player> players,
                            const kovo_sim::career::story::Story& story, std::size_t player);

// The filled roster slots of teams [first, end) in team order and slot order 0..4, teams past the
// book skipped.
[[nodiscard]] std::vector<std::size_t> league(const Book& book, std::size_t first, std::size_t end);

// The strength of a team: the sum of the rating tiers of its roster slots 0..2 (an empty slot
// counts 0); 0 for a team past the book. Teams are sorted by it ascending with a stable sort.
[[nodiscard]] std::uint64_t strength(const Book& book, std::size_t team);

// -- Pools ------------------------------------------------------------------------------------

using PlayerTest = std::function<bool(std::size_t)>;
using EventTest = std::function<bool(std::size_t)>;

// A pick-up game: the availability test (`unlocked` over the disc and the save).
struct PickUp {
  PlayerTest unlocked;
};

// A story match.
struct Career {
  std::vector<std::size_t> crew;    // never chosen
  std::vector<std::size_t> others;  // the save's other created ballers (234 + slot)
  PlayerTest unlocked;
  EventTest cleared;          // whether the story has cleared a city event
  std::uint32_t event = 0;    // the match's city event 0..16 (above reads 16)
  std::uint32_t redraws = 0;  // tournaments: whole threes drawn and thrown away first

  // The story's availability rule.
  [[nodiscard]] bool available(const Book& book, std::size_t player) const;
};

using Pool = std::variant<PickUp, Career>;

// Three optional player numbers a choice leaves for last (the other side's, usually).
using KeepOut = std::array<std::optional<std::size_t>, 3>;

// The three players of `team`. `seed_override`, when given, is stored into `seed` first; every
// draw advances `seed`. A slot that nothing could fill holds 0.
[[nodiscard]] std::array<std::size_t, 3> choose(const Book& book, const Pool& pool, std::size_t team,
                                                const KeepOut& keep_out,
                                                std::optional<std::uint32_t> seed_override,
                                                std::uint32_t& seed);

}  // namespace kovo_game::lineup
