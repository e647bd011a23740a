// The defence's readings of the court, the defence act's creator and the two tests of it that the
// blocks and steals ask: whether my man stalls with the ball and whether I can still reach an
// attacker.
#include "kovo_sim/ai/defence.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

#include "base/num.hpp"
#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/offence.hpp"

namespace kovo_sim::ai::defence {

using body::player::Jumping;
using body::player::Trick;

bool roll(Ctx& ctx, std::int64_t p) {
  const std::uint32_t r = ctx.rand();
  return static_cast<std::int64_t>(r % 100) < p;
}

float floor_distance(Point a, Point b) {
  const float dx = a[0] - b[0];
  const float dz = a[1] - b[1];
  return std::sqrt(dx * dx + dz * dz);
}

bool in_block_jump(const Ctx& ctx, std::size_t p) { return ctx.action(p).get_if<Jumping>() != nullptr; }

bool up_for_block(const Ctx& ctx, std::size_t p) {
  return in_block_jump(ctx, p) || (ctx.computer_seat(p) && (last_pad(ctx, p) & 0x1000) != 0);
}

// --- Readings
// -----------------------------------------------------------------------------------------------

bool in_front(const Ctx& ctx, std::size_t p) {
  const auto h = ctx.holder();
  if (!h || ctx.team(*h) == ctx.team(p)) return false;
  if (!(ctx.hoop_dist(p) < ctx.hoop_dist(*h))) return false;
  return std::abs(court::wrap(ctx.facing_heading(*h) - ctx.angle_between(*h, p))) <= 71;
}

std::optional<PassOut> trick_pass(const Ctx& ctx) {
  if (ctx.game.special_passer != 0) {
    const std::int32_t v = kovo_base::wrapping_sub(ctx.game.special_look, 1);
    if (v >= 0) return PassOut{static_cast<std::size_t>(v)};
    return PassOut{};
  }
  if (!ctx.pass_out_waiting()) return std::nullopt;
  return PassOut{ctx.pass_out_target()};
}

bool blending(const Ctx& ctx, std::size_t p) {
  if (const Trick* t = ctx.action(p).get_if<Trick>()) return t->play.run.span && t->play.run.span->blend;
  const auto c = ctx.channel(p);
  return c && c->fading == 1 && c->from.has_value();
}

std::int32_t up_near_ball(const Ctx& ctx, std::size_t team) {
  const Point b = ctx.ball_point();
  std::int32_t n = 0;
  for (const std::size_t q : ctx.squad(team)) {
    if (floor_distance(ctx.position(q), b) < 12.0f && up_for_block(ctx, q)) ++n;
  }
  return n;
}

// --- The act
// --------------------------------------------------------------------------------------------------

Defense Defense::make(const Ctx& ctx, std::size_t p) {
  Defense d;
  d.reaction = ticks_of(skill::value(ctx, ctx.team(p), 1.0f, 0.25f, 0.25f, 0.15f));
  d.pace_wait = d.reaction;
  return d;
}

bool Defense::standing(const Ctx& ctx, std::size_t p) const {
  const auto h = ctx.holder();
  if (!h) return false;
  if (still_ticks >= ticks_of(skill::value(ctx, ctx.team(p), 1.5f, 0.8f, 0.3f, 0.2f))) return true;
  if (ring_count < 40 || !(ctx.up_court(*h) < 3.0f)) return false;
  const auto k = static_cast<std::size_t>(kovo_base::rem_euclid(kovo_base::wrapping_add(ring_count, 1), 40));
  return (ctx.position(*h)[0] - ring[k]) * up_sign(ctx, ctx.team(*h)) < 4.0f;
}

bool Defense::can_reach(Ctx& ctx, std::size_t p, std::size_t a) {
  if (const auto t = ctx.nth_teammate(p, 0)) {
    if (up_for_block(ctx, *t) && ctx.height(*t) < 1.5f && ctx.player(*t).rise > 0.0f &&
        ctx.between(*t, p) < 5.0f) {
      return false;
    }
  }
  if (up_near_ball(ctx, ctx.team(p)) > 1) return false;
  const auto m = static_cast<std::uint32_t>(
      std::max(1, percent_of(skill::value(ctx, ctx.team(p), 1.0f, 1.0f, 1.0f, 20.0f))));
  const std::uint32_t r1 = ctx.rand();
  const std::uint32_t r2 = ctx.rand();
  const float e1 = static_cast<float>(r1 % m) / 10.0f;
  const float e2 = static_cast<float>(r2 % m) / 10.0f;
  if (ctx.between(p, a) > 7.0f - e1) return false;
  return ctx.hoop_dist(a) > ctx.hoop_dist(p) + e2 - 2.0f;
}

}  // namespace kovo_sim::ai::defence
