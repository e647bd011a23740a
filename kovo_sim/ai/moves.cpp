// The movement acts: the perimeter pause, the ball carrier's run to a spot, and the leap plays
// (the leaper who jumps for the lob and the follower who trails him to the rim).
#include <cmath>
#include <cstdint>

#include "base/num.hpp"
#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/offence.hpp"

namespace kovo_sim::ai {

namespace {

float distance(Point a, Point b) {
  const float dx = a[0] - b[0];
  const float dz = a[1] - b[1];
  return std::sqrt(dx * dx + dz * dz);
}

// The centre of the hoop p's team attacks.
Point own_hoop(const Ctx& ctx, std::size_t p) { return ctx.hoop(ctx.team(p)); }

// The leader, when he is a player of the match.
std::optional<std::size_t> valid(const Ctx& ctx, std::int32_t leader) {
  if (leader < 0 || static_cast<std::size_t>(leader) >= ctx.players()) return std::nullopt;
  return static_cast<std::size_t>(leader);
}

}  // namespace

// --- The perimeter pause ------------------------------------------------------------------------

void offball::PerimPause::update(Ctx& ctx, Brain& brain, std::size_t p) {
  if (face) {
    brain.face_point(ctx, p, own_hoop(ctx, p), 1, 57);
    face = false;
  } else {
    brain.stop(ctx, p);
  }
  if (ctx.person_team[ctx.team(p)] == 1 && offence::path_open_ignoring(ctx, p, std::nullopt)) {
    duration = kovo_base::wrapping_sub(duration, 1);
  }
}

// --- The carrier's run ----------------------------------------------------------------------------

moves::CarrierMove moves::CarrierMove::make(Ctx& ctx, std::size_t p, std::uint32_t zone, bool long_range) {
  CarrierMove m;
  const std::uint32_t r = ctx.rand();
  m.target = offence::spot_in(ctx, p, zone, long_range);
  m.delay = static_cast<std::int32_t>(r % 30);
  return m;
}

void moves::CarrierMove::update(Ctx& ctx, Brain& brain, std::size_t p) {
  // 1.
  if (distance(ctx.position(p), target) < 1.5f) {
    arrived = true;
    brain.stop(ctx, p);
    return;
  }
  // 2. Juking: the next check waits half a second to a second; the stick keeps its heading.
  if (offence::juking(ctx, brain.pad.buttons, p)) {
    const std::uint32_t r = ctx.rand();
    delay = static_cast<std::int32_t>(r % 30) + 30;
    return;
  }
  if (delay > 0) {
    // 3.
    delay = kovo_base::wrapping_sub(delay, 1);
  } else if (offence::should_juke(ctx, p, target)) {
    // 4.
    const auto g =
        kovo_base::sat_cast<std::int32_t>(skill::value(ctx, ctx.team(p), 0.0f, 20.0f, 40.0f, 80.0f) + 0.5f);
    const std::uint32_t r = ctx.rand();
    if (static_cast<std::int64_t>(r % 100) < g) {
      offence::build(ctx, brain, p, 0x10);
      brain.move_to(ctx, p, target, 3, 0);
      return;
    }
  }
  // 5.
  brain.sprint(ctx, p);
  brain.move_to(ctx, p, target, 3, 2);
}

// --- The leap plays -----------------------------------------------------------------------------

void moves::Follower::update(Ctx& ctx, Brain& brain, std::size_t p) {
  if (approach) {
    if (!(ctx.hoop_dist(p) > 10.0f)) {
      approach = false;
      brain.face_point(ctx, p, own_hoop(ctx, p), 1, 57);
    } else {
      brain.move_to(ctx, p, own_hoop(ctx, p), 3, 1);
      brain.sprint(ctx, p);
    }
    return;
  }
  brain.stop(ctx, p);
  const auto l = valid(ctx, leader);
  if (l && ctx.player(*l).rise < 0.0f) {
    fired = true;
    Leaper leap;
    leap.no_pass = true;
    leap.approach = true;
    leap.toggle = true;
    brain.push(leap);
  }
}

bool moves::Follower::done(Ctx& ctx, Brain&, std::size_t, std::uint16_t) const {
  if (leader < 0 || fired) return true;
  const auto l = valid(ctx, leader);
  if (!l || *l >= ctx.brains.size()) return true;
  // 4: the leader still runs a leap play.
  if (ctx.brains[*l].front_kind != 4) return true;
  return ctx.player(*l).rise < 0.0f && ctx.height(*l) >= 7.5f;
}

void moves::Leaper::update(Ctx& ctx, Brain& brain, std::size_t p) {
  // 1. In the air with the ball: on to the first team-mate who is up as well.
  if (ctx.leaping(p)) {
    leapt = true;
    if (ctx.holds(p) && !no_pass) {
      for (const std::size_t m : ctx.squad(ctx.team(p))) {
        if (m == p || !ctx.leaping(m)) continue;
        finished = true;
        brain.push(offence::Pass::make(ctx, m));
        break;
      }
    }
  }
  // 2.
  if (approach && ctx.hoop_dist(p) > 5.0f) {
    brain.move_to(ctx, p, own_hoop(ctx, p), 3, 1);
  } else {
    brain.stop(ctx, p);
    approach = false;
  }
  // 3. The jump press (turbo straight on the pad, whatever the team saves), the jump itself on
  // every other tick.
  const auto h = ctx.holder();
  const bool ball_away = (h && *h != p) || ctx.in_pass();
  if (!ctx.holds(p) && (ctx.holder_bits(p) & 0xC088) == 0 && ctx.dunk_on(p, false) == 2 && ball_away &&
      ctx.height(p) == 0.0f && std::fabs(ctx.position(p)[0]) < 35.0f) {
    brain.pad.buttons |= 0x2000;
    if (toggle) {
      brain.pad.buttons |= 0x80;
      toggle = false;
    } else {
      toggle = true;
    }
    return;
  }
  // 4.
  if (!leapt && brain.front_age > 1) finished = true;
}

}  // namespace kovo_sim::ai
