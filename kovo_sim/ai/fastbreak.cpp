// The fast-break acts: the lane run up the court and the peel-off to a spot, paced against the
// ball carrier; getting open near the hoop while a loose ball is fought for; the outlet run.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/num.hpp"
#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/offence.hpp"

namespace kovo_sim::ai {

namespace {

using fastbreak::FastBreak;
using fastbreak::OpenLooseBall;

// A spot to peel off to: a court zone (-1 none) and whether it lies beyond the arc.
struct SpotEntry {
  std::int32_t zone;
  bool long_;
};

// The lanes' across values, by lane; every lane's front ends this far up court.
constexpr std::array<float, 3> kLaneAcross{-17.0f, 0.0f, 17.0f};
constexpr float kLaneUpCourt = 7.0f;

// The spots, by group (0: styles 0 to 2, 1: the perimeter style 3), lane and entry. Entries 0..2
// serve while the carrier is on the negative side across the court (mirrored), 3..5 otherwise.
constexpr std::array<std::array<std::array<SpotEntry, 6>, 3>, 2> kSpots{{
    {{
        {{{5, true}, {5, false}, {1, false}, {5, true}, {1, false}, {-1, false}}},
        {{{6, true}, {2, false}, {-1, false}, {5, true}, {2, false}, {-1, false}}},
        {{{6, true}, {3, false}, {-1, false}, {6, true}, {6, false}, {3, false}}},
    }},
    {{
        {{{1, false}, {0, false}, {2, false}, {1, false}, {0, false}, {2, false}}},
        {{{3, false}, {2, false}, {4, false}, {1, false}, {2, false}, {0, false}}},
        {{{3, false}, {4, false}, {2, false}, {3, false}, {4, false}, {0, false}}},
    }},
}};

float distance(Point a, Point b) {
  const float dx = a[0] - b[0];
  const float dz = a[1] - b[1];
  return std::sqrt(dx * dx + dz * dz);
}

// +1 when p's own hoop lies at positive x, else -1.
float side(const Ctx& ctx, std::size_t p) { return ctx.hoop(ctx.team(p))[0] >= 0.0f ? 1.0f : -1.0f; }

// What p plays once the break is over: the post for a post player, else the perimeter.
Act default_spot(const Brain& brain) {
  if (brain.style == 2) return spots::PostPlayer{};
  return spots::PerimPlayer{};
}

// A short stand of 6 to 17 ticks, from one draw.
offball::Pause short_pause(Ctx& ctx) {
  const std::uint32_t r = ctx.rand();
  return offball::Pause{static_cast<std::int32_t>(r % 12) + 6};
}

// How far p is up court of the holder h.
float ahead_of(const Ctx& ctx, std::size_t p, std::size_t h) {
  return side(ctx, p) * (ctx.position(p)[0] - ctx.position(h)[0]);
}

// Far ahead of the holder a runner walks for 24 ticks, somewhat ahead he jogs for 30.
void pace(FastBreak& f, float w) {
  if (f.jog == 0 && w > 30.0f) {
    f.walk = 24;
  } else if (w > 24.0f) {
    f.jog = 30;
  }
}

// The speed class of this tick: a sprint spell, then a walk or a jog while one runs, else a new
// sprint spell of 18 ticks.
std::int32_t speed_class(FastBreak& f) {
  using kovo_base::wrapping_sub;
  if (f.sprint_hold >= 1) {
    f.walk = 0;
    f.jog = 0;
    f.sprint_hold = wrapping_sub(f.sprint_hold, 1);
    return 3;
  }
  if (f.walk >= 1) {
    f.jog = 0;
    f.walk = wrapping_sub(f.walk, 1);
    return 1;
  }
  if (f.jog >= 1) {
    f.jog = wrapping_sub(f.jog, 1);
    return 2;
  }
  f.sprint_hold = 18;
  return 3;
}

// Whether player q is heading into the spot `e`: into its zone, and for the paint zones also to
// its depth (within 8 ft of the baseline for a long one).
bool takes(const Ctx& ctx, std::size_t p, std::size_t q, SpotEntry e) {
  const Point to = ctx.heading_for(q);
  if (ctx.zone_at(p, to) != e.zone) return false;
  if (e.zone != 5 && e.zone != 6) return true;
  return e.long_ == (36.75f - std::fabs(to[0]) < 8.0f);
}

// The spot entry p peels off to, read from his row of the spot table.
SpotEntry choose_spot(const Ctx& ctx, const Brain& brain, std::size_t p) {
  const auto& row = kSpots[brain.style == 3 ? 1 : 0][std::min<std::size_t>(brain.lane, 2)];
  const auto c = ctx.ball_player();
  if (!c) return row[0];
  const bool own_negative = ctx.hoop(ctx.team(p))[0] < 0.0f;
  const std::size_t base = (ctx.position(*c)[1] < 0.0f) == own_negative ? 3 : 0;
  const auto t = ctx.third_man(p);
  if (!t) return row[base + 2];
  const auto untaken = [&](SpotEntry e) { return !takes(ctx, p, *c, e) && !takes(ctx, p, *t, e); };
  if (untaken(row[base])) return row[base];
  if (untaken(row[base + 1])) return row[base + 1];
  return row[base + 2];
}

// The lane run: the lane's front, re-aimed every 30 ticks, until p reaches the front court; then
// the carrier hands over to a carrier pause and the others pick their spot.
void run_lane(FastBreak& f, Ctx& ctx, Brain& brain, std::size_t p) {
  // 1.
  if (f.retarget != 0 && distance(ctx.position(p), f.target) >= 1.0f) {
    f.retarget = kovo_base::wrapping_sub(f.retarget, 1);
    return;
  }
  const float s = side(ctx, p);
  const Point at = ctx.position(p);
  if (s * at[0] < 4.0f) {
    // 2. Never less far forward than sideways.
    const float z = s * kLaneAcross[std::min<std::size_t>(brain.lane, 2)];
    const float g = kLaneUpCourt * s - at[0];
    const float u = std::fabs(z - at[1]);
    f.target = {u > std::fabs(g) ? at[0] + std::copysign(u, g) : kLaneUpCourt * s, z};
    f.retarget = 30;
    return;
  }
  // 3.
  f.lane_mode = false;
  if (ctx.holds(p)) {
    brain.push(offence::CarrierPause{});
    f.done = true;
  } else if (brain.style != 1) {
    const SpotEntry e = choose_spot(ctx, brain, p);
    if (e.zone < 0) {
      brain.push(default_spot(brain));
      f.done = true;
    } else {
      f.target = offence::spot_in(ctx, p, static_cast<std::uint32_t>(e.zone), e.long_);
    }
  }
  f.retarget = 30;
}

// The carrier's dribble up his lane, with a juke check every 12 ticks (60 after a juke).
void carry(FastBreak& f, Ctx& ctx, Brain& brain, std::size_t p) {
  if (offence::juking(ctx, brain.pad.buttons, p)) {
    f.juke = 60;
  } else if (f.juke < 1) {
    f.juke = 12;
    const float v = skill::value(ctx, ctx.team(p), 0.0f, 20.0f, 60.0f, 100.0f);
    if (offence::should_juke(ctx, p, f.target)) {
      const std::uint32_t r = ctx.rand();
      if (static_cast<std::int64_t>(r % 100) < kovo_base::sat_cast<std::int32_t>(v + 0.5f)) {
        offence::build(ctx, brain, p, 0x10);
        brain.move_to(ctx, p, f.target, 3, 0);
        return;
      }
    }
  } else {
    f.juke = kovo_base::wrapping_sub(f.juke, 1);
  }
  brain.sprint(ctx, p);
  brain.move_to(ctx, p, f.target, 3, 2);
}

void run_lanes(FastBreak& f, Ctx& ctx, Brain& brain, std::size_t p) {
  run_lane(f, ctx, brain, p);
  // 4. Pacing and steering.
  const auto h = ctx.holder();
  if (h == p) {
    carry(f, ctx, brain, p);
    return;
  }
  if (h) {
    if (f.sprint_hold == 0) pace(f, ahead_of(ctx, p, *h));
  } else {
    f.walk = 0;
    f.jog = 0;
  }
  brain.move_to(ctx, p, f.target, speed_class(f), 1);
}

void run_to_spot(FastBreak& f, Ctx& ctx, Brain& brain, std::size_t p) {
  // 1. Too close to the carrier: wait a moment, then play the spot.
  if (ctx.closing_on_ball(p)) {
    brain.push(short_pause(ctx));
    brain.push(default_spot(brain));
    f.done = true;
    brain.stop(ctx, p);
    return;
  }
  // 2. At the spot: wait there for the half-court offence.
  if (distance(ctx.position(p), f.target) <= 1.4f) {
    brain.push(TransitionWait{});
    brain.push(short_pause(ctx));
    brain.face_point(ctx, p, ctx.ball_point(), 1, 57);
    f.done = true;
    return;
  }
  // 3.
  const auto h = ctx.holder();
  if (f.sprint_hold == 0 && h) pace(f, ahead_of(ctx, p, *h));
  brain.move_to(ctx, p, f.target, speed_class(f), 1);
}

}  // namespace

// --- The fast break -------------------------------------------------------------------------------

void FastBreak::update(Ctx& ctx, Brain& brain, std::size_t p) {
  if (lane_mode) {
    run_lanes(*this, ctx, brain, p);
  } else {
    run_to_spot(*this, ctx, brain, p);
  }
}

// --- Getting open for a loose ball -----------------------------------------------------------------

void OpenLooseBall::update(Ctx& ctx, Brain& brain, std::size_t p) {
  // 1.
  if (waiting) {
    if (wait != 0) {
      wait = kovo_base::wrapping_sub(wait, 1);
      brain.stop(ctx, p);
    } else {
      respot(ctx, p);
      waiting = false;
    }
  }
  // 2. A wait that ran out goes for the new spot on the same tick.
  if (!waiting) {
    if (distance(ctx.position(p), spot) > 1.4f) {
      brain.move_to(ctx, p, spot, 3, 1);
    } else {
      waiting = true;
      brain.face_point(ctx, p, ctx.ball_point(), 1, 57);
      const std::uint32_t r = ctx.rand();
      wait = static_cast<std::int32_t>(r % 12) + 24;
    }
  }
  // 3. The ball comes close: go for it.
  if (distance(ctx.position(p), ctx.ball_point()) < 15.0f) {
    done = true;
    loose::LooseBall chase{};
    chase.mode = 2;
    chase.may_dive = true;
    brain.push(chase);
  }
}

void OpenLooseBall::respot(Ctx& ctx, std::size_t p) {
  const float b = side(ctx, p) * ctx.ball_point()[1];
  const std::uint32_t weak_paint = b < 0.0f ? 6 : 5;
  const std::uint32_t weak_wing = b < 0.0f ? 3 : 1;
  const std::uint32_t strong_wing = b < 0.0f ? 1 : 3;
  const std::size_t team = ctx.team(p);
  const auto occupied = [&](std::uint32_t zone) {
    for (const std::size_t m : ctx.squad(team)) {
      if (m != p && ctx.zone_ahead(m) == static_cast<std::int32_t>(zone)) return true;
    }
    return false;
  };
  Point point{};
  if (ctx.nth_of_team_to_rim(team, 0) == p || !occupied(weak_paint)) {
    point = offence::paint_spot(ctx, p, weak_paint, true);
  } else {
    std::uint32_t zone = strong_wing;
    if (!occupied(weak_wing)) {
      zone = weak_wing;
    } else if (!occupied(2)) {
      zone = 2;
    }
    point = offence::spot_in(ctx, p, zone, true);
  }
  // A spot right by him: he waits where he stands.
  spot = distance(ctx.position(p), point) < 5.0f ? ctx.position(p) : point;
}

// --- The outlet -----------------------------------------------------------------------------------

void fastbreak::outlet(Ctx& ctx, Brain& brain, std::size_t p) {
  const std::int32_t heading = ctx.hoop(ctx.team(p))[0] >= 0.0f ? 768 : 256;
  brain.steer(ctx, p, heading, 3, 1, std::nullopt);
}

}  // namespace kovo_sim::ai
