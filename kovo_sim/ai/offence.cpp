// The offensive readings of the court the pass press needs (the busy test and the open lane), and
// the shooting and passing acts as their creators start them.
#include "kovo_sim/ai/offence.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/num.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/body/angle.hpp"

namespace kovo_sim::ai {

using body::angle::cos1024;
using body::player::Dunking;
using body::player::Jumping;
using body::player::Layup;
using body::player::PumpFake;
using body::player::Shooting;

namespace {

// A percent draw against t: the draw's remainder by 100 lies below t.
bool percent(Ctx& ctx, std::int32_t t) { return static_cast<std::int32_t>(ctx.rand() % 100) < t; }

// The skill scale's value for p's team over (a, b, c, d), rounded to a whole number.
std::int32_t skill_points(const Ctx& ctx, std::size_t p, float a, float b, float c, float d) {
  return kovo_base::sat_cast<std::int32_t>(skill::value(ctx, ctx.team(p), a, b, c, d) + 0.5f);
}

// The delay of a pass press: 6 to 8 held ticks from one draw.
std::int32_t press_delay(Ctx& ctx) { return static_cast<std::int32_t>(ctx.rand() % 3) + 6; }

}  // namespace

// --- The acts' creators ---------------------------------------------------------------------------

offence::Shoot offence::Shoot::make(Ctx& ctx, std::size_t p) {
  Shoot s;
  s.pull_up = true;
  s.baseline = true;
  s.first_look = true;
  // The shooting lessons always pull up.
  const auto lesson = ctx.lesson_kind();
  if (!(lesson && (*lesson == 9 || *lesson == 11))) {
    if (ctx.nearest_to_rim() == p) {
      s.pull_up = false;
    } else {
      s.pull_up = ctx.rand() % 4 != 0;
    }
  }
  s.may_pass = percent(ctx, skill_points(ctx, p, 40.0f, 50.0f, 50.0f, 100.0f));
  s.step_in = std::fabs(ctx.position(p)[1]) < 22.5f && ctx.hoop_dist(p) < 24.25f &&
              body::angle::rating_points(ctx.player(p).ratings[1]) >= 50;
  return s;
}

offence::Pass offence::Pass::make(Ctx& ctx, std::optional<std::size_t> target) {
  Pass pass;
  pass.delay = press_delay(ctx);
  pass.target = target ? static_cast<std::int32_t>(*target) : -1;
  return pass;
}

offence::TrickPass offence::TrickPass::new_out(Ctx& ctx) {
  TrickPass pass;
  pass.delay = press_delay(ctx);
  return pass;
}

// --- Readings of the court ------------------------------------------------------------------------

bool offence::busy(const Ctx& ctx, std::size_t p) {
  const body::player::Action& a = ctx.action(p);
  if (a.get_if<Shooting>() || a.get_if<Dunking>() || a.get_if<Layup>()) return true;
  if (ctx.leaping(p) && ctx.holds(p)) return true;
  if (a.get_if<PumpFake>()) return true;
  return ctx.self_pass();
}

bool offence::path_open_ignoring(const Ctx& ctx, std::size_t p,
                                 std::optional<std::array<std::int32_t, 3>> ignore) {
  const float d = ctx.hoop_dist(p);
  if (d < 3.0f) return true;

  // The lane: wc wide on each side at p, wide2 at the reach ahead of him.
  float w = 0.0f;
  float wide = 0.0f;
  if (ctx.holds(p)) {
    w = 4.0f;
    wide = 6.0f;
  } else if (d <= 8.0f) {
    w = 5.0f;
    wide = 7.0f;
  } else if (d >= 20.0f) {
    w = 6.0f;
    wide = 8.0f;
  } else {
    const float g = (d - 8.0f) / 12.0f;
    w = 5.0f + g;
    wide = 7.0f + g;
  }
  const Point at = ctx.position(p);
  const Point hoop = ctx.attacked_hoop();
  const std::int32_t a = body::angle::unmasked_steps_of_direction(hoop[0] - at[0], hoop[1] - at[1]);
  const float wc = kovo_base::max_number(w, 1.0f);
  const float wide2 = wide - wc < 0.5f ? wc + 0.5f : wide;
  const float reach = kovo_base::min_number(0.9f * d, 20.0f);
  const float back = kovo_base::min_number(reach * wc / (wide2 - wc), 1000.0f);
  const auto turn = [](std::int32_t v) { return static_cast<std::uint32_t>(kovo_base::rem_euclid(v, 1024)); };
  const float s = cos1024(turn(a + 768));
  const float c = cos1024(turn(a));
  const std::int32_t half = std::min(court::heading_of(wide2, reach + back) & 1023, 171);
  const std::int32_t b = court::heading_of(at[0] - hoop[0], at[1] - hoop[1]);
  const Point own = ctx.hoop(ctx.team(p));
  const Point apex{own[0] - (back + d) * s, own[1] - (back + d) * c};

  const std::size_t mine = ctx.slot(p);
  const Players them = ctx.squad(ctx.team(p) == 0 ? 1 : 0);
  for (std::size_t i = 0; i < them.size(); ++i) {
    const std::size_t o = them[i];
    if (ignore && i != mine && i < 3 && (*ignore)[i] == static_cast<std::int32_t>(p)) continue;
    if (ctx.action(o).get_if<Jumping>() && !busy(ctx, p)) continue;
    if (ctx.down(o)) continue;
    const float e = ctx.between(p, o);
    if (ignore && e < 3.0f) return false;
    if (e < reach && d > ctx.hoop_dist(o) - 1.0f) {
      const Point there = ctx.position(o);
      const std::int32_t to_apex = court::heading_of(apex[0] - there[0], apex[1] - there[1]);
      if (std::abs(court::wrap(to_apex - b)) <= half) return false;
    }
  }
  return true;
}

}  // namespace kovo_sim::ai
