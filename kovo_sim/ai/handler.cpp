// The ball handler's acts once his side has chosen how he attacks: the drive at the rim, the
// isolation from outside, the keep-away that runs the clock and the post-up with its post moves.
#include <cstdint>

#include "base/num.hpp"
#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/body/angle.hpp"

namespace kovo_sim::ai::offence {

namespace {

// The skill scale's value for p's team over (a, b, c, d), rounded to a whole number.
std::int32_t skill_points(const Ctx& ctx, std::size_t p, float a, float b, float c, float d) {
  return kovo_base::sat_cast<std::int32_t>(skill::value(ctx, ctx.team(p), a, b, c, d) + 0.5f);
}

}  // namespace

// --- The drive --------------------------------------------------------------------------------------------

Drive Drive::make(Ctx& ctx, std::size_t p) {
  const std::uint32_t r = ctx.rand();
  Drive d;
  const Point h = ctx.hoop(ctx.team(p));
  // A little in front of the rim's centre, toward mid-court.
  d.aim = {h[0] >= 0.0f ? h[0] - 0.793225f : h[0] + 0.793225f, h[1]};
  d.range = 0.0f;
  d.countdown = 0;
  d.avoid = 1;
  d.defender = -1;
  d.may_pass = r % 100 < 25;
  return d;
}

Drive Drive::make_patient(Ctx& ctx, std::size_t p) {
  Drive d = make(ctx, p);
  d.patient = true;
  return d;
}

void Drive::enter(Ctx& ctx, Brain&, std::size_t p) {
  const std::int32_t zone = ctx.zone(p);
  if (patient || (zone >= 0 && zone <= 4) || ctx.meter_full(ctx.team(p))) {
    const std::uint32_t r = ctx.rand();
    range = 5.0f + 11.0f * static_cast<float>(r & 0x7FFFFFFFu) / 2147483648.0f;
  } else {
    post_up = true;
  }
  const std::int32_t k = skill_points(ctx, p, 0.0f, 10.0f, 100.0f, 100.0f);
  const std::uint32_t r2 = ctx.rand();
  big_dunk = static_cast<std::int64_t>(r2 % 100) < k;
  const std::int32_t dunk = body::angle::rating_points(ctx.player(p).ratings[2]);
  if (dunk < 40) {
    big_dunk = false;
  } else if (dunk < 65) {
    const std::uint32_t r3 = ctx.rand();
    if (r3 % 100 < 90) big_dunk = false;
  }
}

// --- The post-up ------------------------------------------------------------------------------------------

PostUp PostUp::make(Ctx& ctx) {
  const std::uint32_t r1 = ctx.rand();
  const std::uint32_t r2 = ctx.rand();
  (void)ctx.rand();  // drawn, not used
  PostUp u;
  u.moves = 0;
  u.reach = 6.0f + static_cast<float>(r1 % 50) / 10.0f;
  u.reserve = 10.0f + static_cast<float>(r2 % 20) / 10.0f;
  u.wait = 0;
  u.heading = 0;
  u.avoid = 1;
  u.refresh = 0;
  u.may_pass = true;
  return u;
}

}  // namespace kovo_sim::ai::offence
