// A ball carrier who is not attacking the rim yet: the pause in which he holds the ball round an
// anchor and reads the defence, and the feeder who walks beside a team-mate's spot and passes to
// him once he stands ready.
#include <cmath>
#include <cstdint>

#include "base/num.hpp"
#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/offence.hpp"

namespace kovo_sim::ai::offence {

// --- The carrier's pause ----------------------------------------------------------------------------------

void CarrierPause::enter(Ctx& ctx, Brain&, std::size_t p) {
  const float d = ctx.hoop_dist(p);
  const Point h = ctx.hoop(ctx.team(p));
  const Point at = ctx.position(p);
  if (advance >= d) {
    anchor = h;
  } else {
    const float f = advance / d;
    anchor = {at[0] + (h[0] - at[0]) * f, at[1] + (h[1] - at[1]) * f};
  }
  anchor[0] = kovo_base::clamp_number(anchor[0], margin - 42.0f, 42.0f - margin);
  anchor[1] = kovo_base::clamp_number(anchor[1], margin - 26.5f, 26.5f - margin);
}

}  // namespace kovo_sim::ai::offence
