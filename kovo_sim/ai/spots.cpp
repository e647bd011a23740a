// The off-ball attackers' acts: the perimeter and post players' decisions, the cuts to a spot on
// the perimeter or in the paint, and the hold of a post spot.
//
// Court frames: a player's mirror sign c is +1 when the hoop his team attacks lies at x >= 0, else
// -1; (c x, c z) puts that hoop at (36.75, 0). Two points lie on the same side when their raw z are
// both >= 0 or both < 0. A player is deep when his x is within 8 ft of the hoop centre's.
#include "kovo_sim/ai/court.hpp"

namespace kovo_sim::ai::spots {

bool defended(const Ctx& ctx, std::size_t p, float radius, float slack) {
  const float mine = ctx.hoop_dist(p);
  for (const std::size_t o : ctx.squad(ctx.team(p) == 0 ? 1 : 0)) {
    if (ctx.between(p, o) < radius && slack + mine > ctx.hoop_dist(o)) return true;
  }
  return false;
}

}  // namespace kovo_sim::ai::spots
