// A ball carrier who is not attacking the rim yet: the pause in which he holds the ball round an
// anchor and reads the defence, and the feeder who walks beside a team-mate's spot and passes to
// him once he stands ready.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "base/num.hpp"
#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/handling.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/core/angle.hpp"

namespace kovo_sim::ai::offence {

namespace {

using handling::distance;
using handling::skill_points;

// The distance to the nearest opponent, standing or down; 100 without one.
float nearest_gap(const Ctx& ctx, std::size_t p) {
  const std::optional<std::size_t> o = ctx.nth_opponent(p, 0, false);
  return o ? ctx.between(p, *o) : 100.0f;
}

void unpressed(CarrierPause& s, Ctx& ctx, Brain& brain, std::size_t p, float c) {
  s.back_ticks = 6;
  if (s.back_in(ctx, brain, p)) return;
  const std::int32_t delta = court::wrap(ctx.angle_to_hoop(p) - ctx.facing_heading(p));
  if (std::abs(delta) < 172) {
    brain.stop(ctx, p);
  } else if (c > 8.5f && ctx.hoop_dist(p) > 3.0f) {
    brain.face_point(ctx, p, ctx.hoop(ctx.team(p)), 1, 0);
  } else {
    brain.stop(ctx, p);
  }
}

void read(CarrierPause& s, Ctx& ctx, Brain& brain, std::size_t p) {
  const std::int32_t o = openness(ctx, p);
  const std::optional<std::size_t> near = ctx.nth_opponent(p, 0, false);
  const float c = near ? ctx.between(p, *near) : 100.0f;

  // The early jump shot now and then, from a fair look without a lane to the rim.
  if (s.look_timer == 0 && can_act(ctx, p) && ctx.player(p).hold_state != 1 && o >= 3 && o <= 5 &&
      !path_open_ignoring(ctx, p, std::nullopt)) {
    const std::uint32_t d = ctx.rand();
    if (d % 8 == 0) {
      s.waiting = true;
      brain.stop(ctx, p);
      brain.pad.buttons |= 0x80;
      return;
    }
    unpressed(s, ctx, brain, p, c);
    return;
  }

  if (o <= 2 && c <= 7.5f) {
    // Pressed: juke the defender, or side-step away from him.
    s.backing = false;
    Point target = ctx.hoop(ctx.team(p));
    if (near && ctx.hoop_dist(p) > ctx.hoop_dist(*near)) target = ctx.position(*near);
    if (should_juke(ctx, p, target)) {
      const std::uint32_t d = ctx.rand();
      std::int32_t odds = s.eager ? skill_points(ctx, p, 0.0f, 40.0f, 40.0f, 100.0f)
                                  : skill_points(ctx, p, 3.0f, 18.0f, 20.0f, 100.0f);
      if (fresh_combo(ctx, p)) {
        odds += skill_points(ctx, p, 0.0f, 5.0f, 40.0f, 40.0f);
      }
      if (static_cast<std::int64_t>(d % 100) < odds) {
        brain.face_point(ctx, p, target, 1, 0);
        build(ctx, brain, p, 0x10);
        return;
      }
    }
    s.choose_step(ctx, p);
    // This tick he moves toward the target; the new step is walked to from the next one on.
    if (s.moving) brain.move_to(ctx, p, target, 2, 2);
    return;
  }
  unpressed(s, ctx, brain, p, c);
}

}  // namespace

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

void CarrierPause::choose_step(Ctx& ctx, std::size_t p) {
  const std::optional<std::size_t> o = ctx.nth_opponent(p, 0, false);
  const Point from = o ? ctx.position(*o) : anchor;
  // The heading away from the opponent, before it is taken to 0..1023.
  const std::int32_t k = angle::unmasked_steps_of_direction(anchor[0] - from[0], anchor[1] - from[1]);
  const std::uint32_t d = ctx.rand();
  const auto turned = static_cast<std::int32_t>((static_cast<std::uint32_t>(k) + 299u + d % 427u) & 1023u);
  const Point dir = court::direction(turned);
  step = {anchor[0] + dir[0] * margin, anchor[1] + dir[1] * margin};
  moving = distance(ctx.position(p), step) >= 4.0f;
}

bool CarrierPause::back_in(Ctx& ctx, Brain& brain, std::size_t p) {
  const float c = nearest_gap(ctx, p);
  backing = backing ? c > 9.0f : c > 11.0f;
  if (ctx.hoop_dist(p) < 3.0f) {
    backing = false;
    return false;
  }
  if (!backing) return false;
  brain.move_to(ctx, p, ctx.hoop(ctx.team(p)), 1, 1);
  return true;
}

void CarrierPause::update(Ctx& ctx, Brain& brain, std::size_t p) {
  if (ctx.catching(p)) return;
  if (juking(ctx, brain.pad.buttons, p)) return;
  const std::int32_t zone = ctx.zone(p);
  const bool held_still = ctx.player(p).hold_state == 1;
  // Near the hoop a new step is drawn every tick.
  if ((zone == 5 || zone == 6) && !held_still) {
    choose_step(ctx, p);
    if (moving) brain.move_to(ctx, p, step, 3, 2);
    return;
  }
  if (waiting) {
    if (!busy(ctx, p)) waiting = false;
    return;
  }
  if (moving) {
    brain.move_to(ctx, p, step, 3, 2);
    moving = distance(ctx.position(p), step) > 1.4f;
    return;
  }
  if (back_ticks > 0) {
    back_ticks = kovo_base::wrapping_sub(back_ticks, 1);
    if (!back_in(ctx, brain, p)) brain.stop(ctx, p);
    return;
  }

  read(*this, ctx, brain, p);
  if (look_timer > 0) {
    look_timer = kovo_base::wrapping_sub(look_timer, 1);
  } else {
    look_timer = 48;
  }
}

// --- The feeder -------------------------------------------------------------------------------------------

Feeder Feeder::make(Ctx& ctx, std::size_t p, std::size_t n, std::int32_t kind, bool near) {
  Feeder f;
  if (kind <= 4) {
    // The sector next to the receiver's, on the feeder's side of him.
    const float m = ctx.hoop(ctx.team(p))[0] < 0.0f ? -1.0f : 1.0f;
    const bool up = ctx.position(p)[1] * m > ctx.position(n)[1] * m;
    if (kind == 4 && up) {
      f.sector = 3;
    } else if (kind == 0 && !up) {
      f.sector = 1;
    } else {
      f.sector = up ? kind + 1 : kind - 1;
    }
    if (kind != 2 && f.sector != ctx.sector(p) &&
        std::fabs(ctx.position(p)[1] - ctx.position(n)[1]) < 15.0f) {
      f.sector = 2;
    }
  } else if (!near) {
    f.sector = 2;
  } else {
    f.sector = kind == 5 ? 1 : 3;
  }
  f.spot = spot_in(ctx, p, static_cast<std::uint32_t>(f.sector), false);
  f.receiver = static_cast<std::int32_t>(n);
  f.kind = kind;
  f.near = near;
  f.to_spot = true;
  f.ready_ticks = 0;
  f.done = false;
  f.pause = CarrierPause{};
  f.pause.advance = 0.0f;
  f.pause.margin = 9.0f;
  f.pause.eager = false;
  f.pause_entered = false;
  return f;
}

void Feeder::update(Ctx& ctx, Brain& brain, std::size_t p) {
  const bool valid = receiver >= 0 && static_cast<std::size_t>(receiver) < ctx.players();
  bool counts = false;
  if (valid) counts = kind <= 4 ? !to_spot || distance(ctx.position(p), spot) < 10.0f : !to_spot;
  if (counts) {
    const auto n = static_cast<std::size_t>(receiver);
    if (ctx.strength_class(n) >= 1) {
      ready_ticks = 0;  // he is still moving on his own stick
    } else {
      const bool ready = kind <= 4 ? ctx.zone(n) == kind : ctx.hoop_dist(n) < (near ? 16.0f : 18.5f);
      ready_ticks = ready ? kovo_base::wrapping_add(ready_ticks, 1) : 0;
    }
    if (ctx.holds(p) && !juking(ctx, brain.pad.buttons, p) && !ctx.passing_now(p, brain) && !ctx.leaping(p) &&
        ready_ticks >= 12 && (ctx.hoop_dist(p) > 38.75f || quality(ctx, p) < 6 || ready_ticks >= 24)) {
      brain.push(Pass::make(ctx, n));
      to_spot = false;
      done = true;
      return;
    }
  }
  if (done) return;
  if (to_spot) {
    to_spot = distance(ctx.position(p), spot) >= 1.4f;
    brain.move_to(ctx, p, spot, 3, 2);
    return;
  }
  if (!pause_entered) {
    pause_entered = true;
    pause.enter(ctx, brain, p);
  }
  pause.update(ctx, brain, p);
}

}  // namespace kovo_sim::ai::offence
