// Scoring a basket in the world: whether a basket would win, and the settlement of a made one.
#include "kovo_sim/ball/scoring.hpp"

#include <cstdlib>

#include "base/panic.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim {

namespace {

void check_team(std::size_t team) {
  if (team > 1) throw kovo_base::Panic(fmt::format("team index {} out of range (2 teams)", team));
}

}  // namespace

bool World::basket_would_win(std::size_t team, std::uint8_t kind, std::uint8_t level) const {
  check_team(team);
  if (lesson.on) return false;
  const std::size_t other = 1 - team;
  // Here the basket's kind and level are not read: the team's stat must already be above both the
  // target and the other side's.
  if (rules.goal == 1) {
    const std::int32_t own = stats.team(team, 11);
    return own > rules.target && own > stats.team(other, 11);
  }
  if (rules.goal == 2) {
    if (kind > rules::kovo::Basket::kLongBrevanto) return false;
    // Level 1 is enough only while goal_detail is below 2; level 0 never wins and level 2 does.
    if (level == 1) return rules.goal_detail < 2;
    return level >= 2;
  }
  const ball::scoring::Points pair =
      ball::scoring::points(ball::scoring::scoring_row(rules), std::min<std::uint8_t>(level, 2), 1);
  const std::int64_t own = std::int64_t{goal_scores[team]} + pair.points;
  const std::int64_t them = std::int64_t{goal_scores[other]} + pair.deduction;
  const std::int64_t target = rules.target;
  // Either side may reach the target, but the gap must be 2: with target 21, 21 to 20 plays on and
  // 21 to 19 wins.
  return (own >= target || them >= target) && std::llabs(own - them) >= 2;
}

}  // namespace kovo_sim
