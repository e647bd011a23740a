// Shots in the world: the shot call at the release, the launch that makes the ball fly as called,
// and the catch-up standing the odds read.
#include "kovo_sim/ball/shooting.hpp"

#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

ball::shooting::Standing World::catch_up_standing() const {
  ball::shooting::Standing s;
  s.goal = rules.goal;
  s.level = rules.goal_detail;
  s.target = rules.target;
  s.scores = goal_scores;
  for (std::size_t t = 0; t < 2; ++t) {
    s.trick_points[t] = teams[t].trick_points;
    s.meters[t] = teams[t].meter;
    s.level_one_basket[t] = stats.team(t, 12) != 0;
  }
  s.low = catch_up_low;
  s.high = catch_up_high;
  return s;
}

}  // namespace kovo_sim
