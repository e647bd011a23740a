// The AI's game memory services: the rebound spots, the skill scale and the pass lanes.
#include "kovo_sim/ai/game.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/num.hpp"
#include "kovo_sim/ai/court.hpp"

namespace kovo_sim::ai {

namespace {

// Catch-up values 0..6 by score difference -15..15 (rows of three stage columns): the points goal's
// table and the other goals'.
constexpr std::array<std::uint8_t, 93> kPointsCatchUp{
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,  // -15..-11
    6, 6, 6,                                      // -10
    6, 6, 6, 6, 6, 6, 6, 6, 6,                    // -9..-7
    6, 6, 6,                                      // -6
    5, 6, 6,                                      // -5
    5, 6, 6,                                      // -4
    4, 5, 6, 4, 5, 6,                             // -3, -2
    3, 4, 5,                                      // -1
    3, 4, 4,                                      // 0
    3, 3, 4,                                      // 1
    3, 3, 3, 3, 3, 3,                             // 2, 3
    3, 3, 3,                                      // 4
    2, 2, 2, 2, 2, 2,                             // 5, 6
    2, 2, 2,                                      // 7
    1, 2, 2, 1, 2, 2,                             // 8, 9
    1, 1, 1,                                      // 10
    0, 1, 1, 0, 1, 1,                             // 11, 12
    0, 0, 0, 0, 0, 0, 0, 0, 0,                    // 13..15
};
// Same 31 rows of three as the points table, because one index serves both. No cell here is higher
// than its counterpart there, and the two agree from difference 8 upward.
constexpr std::array<std::uint8_t, 93> kOtherCatchUp{
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,  // -15..-11
    5, 6, 6,                                      // -10
    5, 5, 6, 5, 5, 6, 5, 5, 6,                    // -9..-7
    4, 5, 6,                                      // -6
    4, 5, 6,                                      // -5
    4, 4, 6,                                      // -4
    4, 4, 6, 4, 4, 6,                             // -3, -2
    3, 4, 5,                                      // -1
    3, 3, 4,                                      // 0
    3, 3, 3,                                      // 1
    3, 3, 3, 3, 3, 3,                             // 2, 3
    2, 2, 2,                                      // 4
    2, 2, 2, 2, 2, 2,                             // 5, 6
    1, 2, 2,                                      // 7
    1, 2, 2, 1, 2, 2,                             // 8, 9
    1, 1, 1,                                      // 10
    0, 1, 1, 0, 1, 1,                             // 11, 12
    0, 0, 0, 0, 0, 0, 0, 0, 0,                    // 13..15
};

}  // namespace

// Out-of-range input is capped, not rejected: differences past 15 either way use the end rows, and
// stages above 2 use the last column.
std::int32_t skill::catch_up_value(bool points_goal, std::int64_t difference, std::uint64_t stage) {
  const std::int64_t row = std::clamp<std::int64_t>(difference, -15, 15);
  // Row 0 starts at 45, so the index runs from 0 to 92. Difference -3 at stage 1 gives 45 - 9 + 1
  // = 37, which reads 5 for a points goal and 4 otherwise.
  const std::size_t at =
      static_cast<std::size_t>(45 + 3 * row) + static_cast<std::size_t>(std::min<std::uint64_t>(stage, 2));
  return (points_goal ? kPointsCatchUp : kOtherCatchUp)[at];
}

// Catch-up slides the result from the a/c side at 0 to the b/d side at 6, while the level sets how
// far c and d replace a and b. With level 1, catch-up 3 and no weight, the values 1.5, 0.8, 0.6,
// 0.2 give about 0.75.
float skill::blend(std::int32_t level, std::int32_t catch_up, std::optional<float> weight, float a, float b,
                   float c, float d) {
  float r0 = 0.0f, r1 = 0.0f, r2 = 0.0f, r3 = 0.0f, w = 0.5f;
  if (level == 0) {
    r0 = 0.75f * b + 0.25f * d;
    r1 = 0.75f * a + 0.25f * c;
    r2 = b;
    r3 = a;
    // Without a given weight, level 0 uses a and b alone.
    w = 0.0f;
  } else if (level == 2) {
    r0 = d;
    r1 = c;
    r2 = 0.625f * d + 0.375f * b;
    r3 = 0.625f * c + 0.375f * a;
  } else {
    r0 = 0.75f * d + 0.25f * b;
    r1 = 0.75f * c + 0.25f * a;
    r2 = 0.3125f * d + 0.6875f * b;
    r3 = 0.3125f * c + 0.6875f * a;
  }
  // A given weight replaces the level's default, so even level 0 then takes in up to a quarter of
  // c and d.
  if (weight) w = *weight;
  const float u = static_cast<float>(catch_up) / 6.0f;
  return u * (w * r0 + (1.0f - w) * r2) + (1.0f - u) * (w * r1 + (1.0f - w) * r3);
}

// Difficulty counts only against a team with a person on it; any other side gets the middle mix of
// level 1.
std::int32_t skill::level(const Ctx& ctx, std::size_t team) {
  const std::size_t other = team == 0 ? 1 : 0;
  return ctx.person_team[other] == 1 ? ctx.difficulty() : 1;
}

// Having no cell counts as 0, which leaves b and d out of the blend.
std::int32_t skill::catch_up(const Ctx& ctx, std::size_t team) {
  const auto cell = ctx.catch_up(team);
  return cell ? catch_up_value(ctx.points_goal(), cell->first, cell->second) : 0;
}

float skill::value(const Ctx& ctx, std::size_t team, float a, float b, float c, float d) {
  return blend(level(ctx, team), catch_up(ctx, team), ctx.meter_weight(), a, b, c, d);
}

void Ctx::deal_rebound_spots() {
  const auto t = static_cast<std::int64_t>(tick);
  // Later calls in the same tick must neither move the spots nor use up more random draws.
  if (game.spots_tick == t) return;
  game.spots_tick = t;
  const Point h = attacked_hoop();
  const bool negative = h[0] < 0.0f;

  // Taken only in a situation's first ticks, then kept, so later deals use the same distance
  // range.
  if (game.situation_ticks <= 2) game.long_shot = long_shot_now();

  // Each of the six players nearest the rim takes the free slot whose centre heading is nearest his.
  std::array<std::optional<std::size_t>, 6> slots{};
  const Players near = by_rim();
  for (std::size_t k = 0; k < near.size() && k < 6; ++k) {
    const std::size_t q = near[k];
    const Point at = position(q);
    std::int32_t o = court::heading_of(h[0] - at[0], h[1] - at[1]);
    // Mirrors the heading so that one set of slot centres, 66 to 446, serves both hoops.
    if (negative) o = 1024 - o;
    std::optional<std::size_t> best;
    std::int32_t best_gap = 0;
    for (std::size_t j = 0; j < 6; ++j) {
      if (slots[j]) continue;
      std::int32_t gap = std::abs(66 + 76 * static_cast<std::int32_t>(j) - o);
      // Headings wrap at 1024, so the gap is taken the short way round: 1000 against centre 66 is
      // 90, not 934.
      if (gap > 512) gap = 1024 - gap;
      // On a tie the lower slot wins, since only a strictly smaller gap replaces the best.
      if (!best || gap < best_gap) {
        best = j;
        best_gap = gap;
      }
    }
    if (best) slots[*best] = q;
  }
  // Two draws for every slot, taken or not.
  for (std::size_t j = 0; j < 6; ++j) {
    // Drawing for empty slots too keeps each deal at twelve draws, whoever is on court.
    const std::uint32_t r1 = rand();
    const std::uint32_t r2 = rand();
    const auto step = static_cast<std::int32_t>(76 * j);
    const auto spread = static_cast<std::int32_t>(r1 % 76);
    // Slot 2 with a spread of 10 gives 190, or its mirror 834 at the negative hoop.
    const std::int32_t a = negative ? 996 - step - spread : 28 + step + spread;
    const float r = game.long_shot ? static_cast<float>(r2 % 40) / 10.0f + 5.0f
                                   : static_cast<float>(r2 % 35) / 10.0f + 3.0f;
    // Spots are stored by player, not by slot; a player without a slot keeps his earlier spot.
    if (const auto q = slots[j]; q && *q < game.rebound_spots.size()) {
      const Point d = court::direction(a);
      game.rebound_spots[*q] = {h[0] + r * d[0], h[1] + r * d[1]};
    }
  }
}

}  // namespace kovo_sim::ai
