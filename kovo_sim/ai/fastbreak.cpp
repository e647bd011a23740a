// The fast-break acts: the lane run up the court and the peel-off to a spot, paced against the
// ball carrier; getting open near the hoop while a loose ball is fought for; the outlet run.
#include <optional>

#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/court.hpp"

namespace kovo_sim::ai {

void fastbreak::outlet(Ctx& ctx, Brain& brain, std::size_t p) {
  const std::int32_t heading = ctx.hoop(ctx.team(p))[0] >= 0.0f ? 768 : 256;
  brain.steer(ctx, p, heading, 3, 1, std::nullopt);
}

}  // namespace kovo_sim::ai
