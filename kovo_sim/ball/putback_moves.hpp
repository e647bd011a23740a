// The put-back moves: eleven dunks of a missed shot or a loose rebound at the rim, each in two
// mirror images, with what the trial jump of each needs to find whether the player's hands would
// meet the ball. Constant data of the console's put-back table.
//
// Per candidate: the move rows of side 0 and side 1 (112..129); the sectors around the player's
// hoop (bit k for sector k, `timing::sector`) each side may start from; the start offset from the
// player's court point and height to the body's launch point (scaled by the stride scale); two
// lead ticks added to a check tick to give the tick of the ball's forecast; the two check ticks;
// the trial jump's airtime; its heading's offset (1024ths) from the line to the hoop; the hand
// kind of the first and of the second check (the second also gives the launch hand): 1 the second
// hand, 2 the first, 3 the midpoint of both. Side 1 negates every x and the heading offset.
#pragma once

#include <array>
#include <cstdint>

#include "base/vec.hpp"

namespace kovo_sim::ball::putback {

using kovo_base::vec::Vec3;

struct Candidate {
  std::array<std::uint8_t, 2> rows;
  std::array<std::uint8_t, 2> sectors;
  Vec3 start;
  std::array<std::uint8_t, 2> lead;
  std::array<std::uint8_t, 2> check;
  std::uint8_t airtime;
  std::uint32_t angle;
  std::array<std::uint8_t, 2> hands;
};

// The four hand vectors of one set: each hand is (c vector) x the larger body scale + (e vector)
// x the stride scale.
struct HandSet {
  Vec3 first_c;
  Vec3 first_e;
  Vec3 second_c;
  Vec3 second_e;
};

inline constexpr std::size_t kCandidates = 11;
// The two-handed candidates (1, 2, 8, 9 and 10): their trial jump aims higher and heads along the
// line between the hands.
inline constexpr std::uint32_t kTwoHanded = 0x706;

[[nodiscard]] const std::array<Candidate, kCandidates>& candidates() noexcept;
// Per candidate the hand sets of the first check, the second check and the launch.
[[nodiscard]] const std::array<std::array<HandSet, 3>, kCandidates>& hand_sets() noexcept;
// The largest forecast tick any check asks for: a check tick plus both lead ticks.
[[nodiscard]] std::uint32_t longest_reach() noexcept;

// Where a dunk or lay-up at a hoop aims: the point `reach` feet from the hoop's court point (hx, hz)
// toward the player at `at`, or straight along +x when he stands on that point.
[[nodiscard]] std::array<float, 2> toward(float hx, float hz, const std::array<float, 2>& at, float reach);

}  // namespace kovo_sim::ball::putback
