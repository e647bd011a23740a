// The special-move meter's weights: how fast each team's meter fills, set when a match is
// configured, and the league weights the story mode reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "kovo_sim/rules/rules.hpp"

namespace kovo_sim::rules::meter {

// The fill weight (`fill`) and the sequence fill weight (`sequence_fill`) of each team from the
// teams' person flags (team 0 first). With no person on either team: 0.825 and 0.75 for both.
// Otherwise each team's weight runs between a low and a high end set by the difficulty, over the
// progress value (clamped to 0..1; NaN counts 0) or, without one, the difficulty's default (easy
// 0, medium and hard 0.5): high x e + low x (1 - e). The ends come from two points (F, G) per
// team: fill (0.7, 0.9) for a person's team, (0.95, 0.7) for the computer's; sequence fill
// (0.7, 0.8) and (0.8, 0.7). Easy: high 0.25F + 0.75G, low G; medium: high 0.75F + 0.25G, low
// 0.3125F + 0.6875G; hard: high F, low 0.625F + 0.375G.
[[nodiscard]] std::array<float, 2> fill(std::array<bool, 2> persons, Difficulty difficulty,
                                        std::optional<float> progress);
[[nodiscard]] std::array<float, 2> sequence_fill(std::array<bool, 2> persons, Difficulty difficulty,
                                                 std::optional<float> progress);

// A league's meter weight: with `flag`, 0.71 for kind 1 and 1 for any other; otherwise by the
// count n, 0, 0.25, 0.5, 0.6, 0.65 and 0.7 from n = 5 on.
[[nodiscard]] float league_weight(std::uint8_t kind, bool flag, std::size_t n) noexcept;

// A career game of a tournament: the round it is played in (from 0) of the bracket's rounds.
struct BracketRound {
  std::size_t round = 0;
  std::size_t rounds = 1;
};

// A city event's meter weight, in single precision in this order, from the crew leader's
// reputation level and the event's tier (both out of 6): in a tournament game
// (level / 6 x 0.25 + tier / 6 x 0.5) + round / rounds x 0.25, else tier / 6 x 0.5 +
// level / 6 x 0.25; then 0.25 more against a strong opponent; at most 1. A bracket of no rounds
// adds nothing for its round.
[[nodiscard]] float career_weight(std::uint8_t level, std::uint8_t tier, std::optional<BracketRound> game,
                                  bool strong) noexcept;

}  // namespace kovo_sim::rules::meter
