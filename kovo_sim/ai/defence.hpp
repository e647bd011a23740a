// Man-to-man defence: the readings of the court that the defence act and its coach share, and the
// small skill helpers both use. The act and the coach records live with the other records
// (kovo_sim/ai/acts.hpp, kovo_sim/ai/coach.hpp); their steps are in defence.cpp and
// defence_coach.cpp. Nothing here draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/num.hpp"
#include "kovo_sim/ai/court.hpp"

namespace kovo_sim::ai::defence {

// A pass-out the defence may read, with the defender it names, if any.
struct PassOut {
  std::optional<std::size_t> defender;
  bool operator==(const PassOut&) const = default;
};

// p stands nearer the attacked hoop than the opposing ball holder, who faces him within 71 steps.
[[nodiscard]] bool in_front(const Ctx& ctx, std::size_t p);
// The pending pass-out: the game memory's special-pass request while it is set, else the world's
// unreleased pass-out record; none otherwise.
[[nodiscard]] std::optional<PassOut> trick_pass(const Ctx& ctx);
// p is in a blended move: a trick whose run is blending, else a channel fading in from a clip.
[[nodiscard]] bool blending(const Ctx& ctx, std::size_t p);
// The players of `team` within 12 ft of the ball who are up for a block (a block jump, or a
// computer seat whose last pad pressed block).
[[nodiscard]] std::int32_t up_near_ball(const Ctx& ctx, std::size_t team);

// The percent of a skill value, trunc(v + 0.5), and its ticks, trunc(60 v); saturating, NaN 0.
[[nodiscard]] inline std::int32_t percent_of(float v) { return kovo_base::sat_cast<std::int32_t>(v + 0.5f); }
[[nodiscard]] inline std::int32_t ticks_of(float v) { return kovo_base::sat_cast<std::int32_t>(60.0f * v); }
// The last pad buttons of player p as the view took them, 0 for a player without a Brain.
[[nodiscard]] inline std::uint32_t last_pad(const Ctx& ctx, std::size_t p) {
  return p < ctx.brains.size() ? ctx.brains[p].buttons : 0;
}
// A roll against p: one draw, its remainder by 100 below p (the draw is made whatever p is).
bool roll(Ctx& ctx, std::int64_t p);
// The floor distance of two points.
[[nodiscard]] float floor_distance(Point a, Point b);
// The sign of team t's up-court direction: -1 when the hoop it attacks lies at negative x.
[[nodiscard]] inline float up_sign(const Ctx& ctx, std::size_t t) {
  return ctx.hoop(t)[0] < 0.0f ? -1.0f : 1.0f;
}
// p is in a block jump.
[[nodiscard]] bool in_block_jump(const Ctx& ctx, std::size_t p);
// Up for a block: a block jump, or a computer seat whose last pad pressed block.
[[nodiscard]] bool up_for_block(const Ctx& ctx, std::size_t p);

}  // namespace kovo_sim::ai::defence
