// What computer players do around a ball nobody holds: chase it, take a rebound spot while a shot
// flies, go up for the rebound, box out, wait under the rim for a ball falling in, drift up court
// after a change of possession, and the team-wide scramble for a loose ball.
//
// The ball's velocity is in feet per second; a per-tick value is it times 0.016666668. Bodies and
// the ball fall by 0.01125 ft per tick per tick in these forecasts.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/num.hpp"
#include "kovo_sim/ai/acts.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/core/angle.hpp"

namespace kovo_sim::ai {

namespace {

constexpr float kTick = 0.016666668f;
constexpr float kGravity = 0.01125f;

float per_tick(float v) { return v * kTick; }

float distance(Point a, Point b) {
  const float dx = a[0] - b[0];
  const float dz = a[1] - b[1];
  return std::sqrt(dx * dx + dz * dz);
}

// The mix between the two ends of a level's reaction times: the match's own weight when it has
// one, else 0.5, or 0 at level 0.
float mix(const Ctx& ctx, std::int32_t level) {
  if (const auto w = ctx.meter_weight()) return *w;
  return level == 0 ? 0.0f : 0.5f;
}

// The reaction time in ticks of a level's four constants: at the two ends of the mix, for a team
// far behind (l, j) and one that is not (m, k).
struct Reaction {
  float m, l, k, j;
};
using Reactions = std::array<Reaction, 3>;  // by level 0..2

std::int32_t reaction_ticks(const Ctx& ctx, std::size_t team, const Reactions& by_level) {
  const std::int32_t level = skill::level(ctx, team);
  const Reaction& r = by_level[static_cast<std::size_t>(std::clamp(level, 0, 2))];
  const float b = mix(ctx, level);
  const float u = static_cast<float>(skill::catch_up(ctx, team)) / 6.0f;
  return kovo_base::sat_cast<std::int32_t>(
      60.0f * (u * (r.l * b + r.j * (1.0f - b)) + (1.0f - u) * (r.m * b + r.k * (1.0f - b))));
}

// How soon a chaser jumps for a high ball, and how soon he dives.
constexpr Reactions kJumpReaction{
    {{1.1f, 0.75f, 1.2f, 0.8f}, {0.9f, 0.65f, 1.075f, 0.7375f}, {0.8f, 0.6f, 0.95f, 0.675f}}};
constexpr Reactions kDiveReaction{
    {{1.45f, 0.9f, 1.6f, 1.0f}, {1.15f, 0.7f, 1.4125f, 0.875f}, {1.0f, 0.6f, 1.225f, 0.75f}}};

constexpr std::uint32_t kJump = 0x40000 | 0x100000;
constexpr std::uint32_t kJumpHeld = 0x100000;
constexpr std::uint32_t kDive = 0x1000000;

bool rebound_jumping(const Ctx& ctx, std::size_t q) {
  return ctx.action(q).get_if<body::player::ReboundJump>() != nullptr;
}

// A computer player who pressed jump in his last run.
bool pressed_jump(const Ctx& ctx, std::size_t q) {
  return ctx.computer_seat(q) && q < ctx.brains.size() && (ctx.brains[q].buttons & kJumpHeld) != 0;
}

// The jump press, skipped on the tick after one, so that a held jump presses every other tick.
void latched_jump(Brain& brain, bool latch) {
  if (!latch) brain.pad.buttons |= kJump;
}

bool jump_held(const Brain& brain) { return (brain.pad.buttons & kJumpHeld) != 0; }

// Where a ball moving at its present floor velocity is `ticks` from now.
Point ball_ahead(const Ctx& ctx, float ticks) {
  const ball::Ball& ball = ctx.ball;
  return {ball.position[0] + per_tick(ball.velocity[0]) * ticks,
          ball.position[2] + per_tick(ball.velocity[2]) * ticks};
}

// A chase at speed class `mode` that may dive.
loose::LooseBall chase(std::int32_t mode) {
  loose::LooseBall act;
  act.mode = mode;
  act.may_dive = true;
  return act;
}

}  // namespace

// --- The acts' creators ---------------------------------------------------------------------------

loose::DriftUpCourt loose::DriftUpCourt::make(Ctx& ctx) {
  DriftUpCourt drift;
  drift.delay = static_cast<std::int32_t>(ctx.rand() % 12) + 12;
  return drift;
}

loose::PrepareRebound loose::PrepareRebound::make(Ctx& ctx, Point spot, std::int32_t speed) {
  PrepareRebound act;
  act.spot = spot;
  act.speed = speed;
  act.wait = static_cast<std::int32_t>(ctx.rand() % 18) + 6;
  act.jump_timer = static_cast<std::int32_t>(ctx.rand() % 18);
  return act;
}

std::optional<loose::Rebound> loose::Rebound::make(Ctx& ctx, std::size_t p) {
  using kovo_base::sat_cast;
  const body::player::Player& me = ctx.player(p);
  const ball::Ball& ball = ctx.ball;
  // The top of his jump, and how long he takes to get there (plus his take-off).
  const auto r = static_cast<float>(angle::rating_points(me.ratings[3]));
  const float reach = kovo_base::max_number(me.reach / 1.5694f, 4.0f) * 1.2f * 1.25f;
  const float top = 2.0f + reach + r * 4.0f / 99.0f;
  const std::int32_t w = sat_cast<std::int32_t>(std::sqrt((top - reach) * 2.0f / kGravity)) + 8;
  const auto up_ticks = static_cast<float>(w);
  const float rise = per_tick(ball.velocity[1]);
  const auto height_at = [&](float t) { return ball.position[1] + rise * t - 0.5f * kGravity * (t * t); };

  float meet = 0.0f;  // ticks until the ball comes down to the top of his jump
  std::int32_t extra = 0;
  if (top > height_at(up_ticks)) {
    const float low = std::sqrt(2.0f * 2.0f / kGravity) + 8.0f;
    if (2.0f + reach > height_at(low)) return std::nullopt;
    meet = low;
  } else {
    const float peak_at = rise / kGravity;
    const float peak = height_at(peak_at);
    meet = kovo_base::max_number(std::sqrt((peak - top) * 2.0f / kGravity) + peak_at, up_ticks);
    extra = kovo_base::wrapping_sub(sat_cast<std::int32_t>(meet), w);
  }

  const std::size_t team = ctx.team(p);
  const std::int32_t level = skill::level(ctx, team);
  float early = 0.0625f;
  float late = 0.171875f;
  if (level == 2) {
    early = 0.0f;
    late = 0.09375f;
  } else if (level == 0) {
    early = 0.1875f;
    late = 0.25f;
  }
  const float b = mix(ctx, level);
  const std::uint32_t d = ctx.rand();
  const std::int32_t base = sat_cast<std::int32_t>(60.0f * (early * b + late * (1.0f - b)));
  const float u = static_cast<float>(skill::catch_up(ctx, team)) / 6.0f;
  std::uint32_t spread = sat_cast<std::uint32_t>(60.0f * (u * 0.066667f + (1.0f - u) * 0.216667f));
  if (spread == 0) spread = 1;

  Rebound act;
  act.wait =
      kovo_base::wrapping_add(kovo_base::wrapping_add(static_cast<std::int32_t>(d % spread), base), extra);
  act.spot = ball_ahead(ctx, meet);
  act.mode = distance(ctx.position(p), act.spot) > 1.4f ? 2 : 0;
  return act;
}

// --- The loose-ball chase -------------------------------------------------------------------------

bool loose::LooseBall::jump_clear(const Ctx& ctx, std::size_t p) {
  const std::optional<std::size_t> near = ctx.nth_opponent(p, 0, false);
  if (!near || !(ctx.between(p, *near) < 15.0f)) return false;
  for (const std::size_t q : ctx.squad(ctx.team(p))) {
    if (q == p || !(ctx.between(p, q) < 10.0f)) continue;
    if (ctx.height(q) > 0.0f || rebound_jumping(ctx, q)) return false;
  }
  return true;
}

bool loose::LooseBall::dives(bool may_dive, const Ctx& ctx, std::size_t p, std::int32_t speed) {
  if (!may_dive || speed != 3) return false;
  const std::size_t team = ctx.team(p);
  const Players mates = ctx.squad(team);
  for (const std::size_t q : mates) {
    if (!ctx.computer_seat(q)) return false;
  }
  if (ctx.game.phase < 2 || ctx.game.phase > 5) return false;
  const ball::Ball& ball = ctx.ball;
  if (!(ball.position[1] < 7.0f) || reaction_ticks(ctx, team, kDiveReaction) > ctx.game.phase_count)
    return false;
  if (!std::holds_alternative<ball::Loose>(ball.state)) return false;
  const Point at = ctx.ball_point();
  const float a = distance(ctx.position(p), at);
  if (!(a > 6.0f && a < 14.0f)) return false;
  for (const std::size_t q : mates) {
    if (q == p) continue;
    if (distance(ctx.position(q), at) < a || ctx.action(q).get_if<body::player::Dive>()) return false;
  }
  bool contested = false;
  for (const std::size_t o : ctx.squad(team == 0 ? 1 : 0)) {
    const float d = distance(ctx.position(o), at);
    if (!(a > d - 3.0f)) continue;
    if (d < 4.0f || a / 2.0f > d) return false;
    contested = true;
  }
  return contested && std::fabs(at[0]) <= 42.0f && std::fabs(at[1]) <= 26.5f;
}

void loose::LooseBall::update(Ctx& ctx, Brain& brain, std::size_t p) {
  const body::player::Player& me = ctx.player(p);
  const ball::Ball& ball = ctx.ball;
  const Point at = ctx.position(p);
  const Point b = ctx.ball_point();
  if (wait > 0) wait -= 1;
  if (!(me.height > 0.0f) && !rebound_jumping(ctx, p)) {
    if (wait != 0) {
      brain.stop(ctx, p);
    } else {
      const std::int32_t t = mode == 3 && me.catch_wait != 0 ? 2 : mode;
      const float reach = kovo_base::max_number(me.reach / 1.5694f, 4.0f) + 2.0f;
      const float over = ball.position[1] - reach;
      const float gap = distance(at, b);
      bool jump = false;
      if (over <= 0.0f) {
        // A low ball: run at it, or dive.
        if (gap <= 1.5f) {
          brain.stop(ctx, p);
          const std::int32_t busy = static_cast<std::int32_t>(me.cooldown | me.catch_wait);
          if (ctx.game.phase == 6 && busy != 0) wait = busy;
        } else {
          if (t == 3) brain.sprint(ctx, p);
          committed = false;
          if (dives(may_dive, ctx, p, t)) {
            brain.pad.buttons |= kDive;
            may_dive = false;
            brain.move_to(ctx, p, ball_ahead(ctx, 10.0f), 3, 0);
          } else {
            brain.move_to(ctx, p, b, t, 0);
          }
        }
      } else {
        // A high ball: get under where it comes down to his reach, and jump for it in time.
        const std::int32_t ready = reaction_ticks(ctx, ctx.team(p), kJumpReaction);
        const float r = per_tick(ball.velocity[1]);
        const bool in_time = ready < ctx.game.phase_count;
        if (over > 4.5f && over < 7.0f && in_time && r <= 0.0f && gap < 3.5f && jump_clear(ctx, p)) {
          jump = true;
        } else {
          const float e =
              std::sqrt((ball.position[1] + 0.5f * (r * r) / kGravity - reach) * 2.0f / kGravity) +
              r / kGravity;
          const Point m = ball_ahead(ctx, e);
          const float q = distance(at, m);
          if (q <= 1.4f || committed) {
            if (over > 4.5f && q <= 4.0f && in_time && e >= 18.0f && e <= 22.0f && jump_clear(ctx, p)) {
              jump = true;
            } else {
              committed = true;
              brain.stop(ctx, p);
            }
          } else {
            if (t == 3) brain.sprint(ctx, p);
            brain.move_to(ctx, p, m, t, 0);
          }
        }
      }
      if (jump) latched_jump(brain, jump_latch);
    }
  }
  jump_latch = jump_held(brain);

  // A ball nobody plays: handed to the chaser after ten seconds.
  const bool no_persons = ctx.person_team[0] == 0 && ctx.person_team[1] == 0;
  const bool unplayed =
      (no_persons && ctx.game.situation == 1) || (ctx.game.phase == 6 && ball.position[1] >= 10.5f);
  if (!ball.holder() && !ball.airborne && unplayed) {
    stall = kovo_base::wrapping_add(stall, 1);
    if (stall >= 600 && ctx.game.stalled_chaser == 0)
      ctx.game.stalled_chaser = static_cast<std::int32_t>(p) + 1;
  } else {
    stall = 0;
  }
}

// --- Rebounds -------------------------------------------------------------------------------------

void loose::PrepareRebound::update(Ctx& ctx, Brain& brain, std::size_t p) {
  const std::int32_t situation = ctx.game.situation;
  if (situation != 5 && situation != 6) {
    brain.stop(ctx, p);
    done = true;
    return;
  }
  if (settled || static_cast<std::int32_t>(brain.front_age) < wait) {
    brain.stop(ctx, p);
  } else {
    const float d = distance(ctx.position(p), spot);
    if (d < 1.25f) {
      brain.stop(ctx, p);
      settled = true;
    } else {
      brain.move_to(ctx, p, spot, d > 2.5f ? speed : 2, 1);
    }
  }

  // The man nearest the rim goes up for a ball falling off it.
  if (!(ctx.ball.velocity[1] < 0.0f) || situation != 6 || rebound_jumping(ctx, p)) return;
  const std::size_t team = ctx.team(p);
  for (const std::size_t q : ctx.squad(team)) {
    if (rebound_jumping(ctx, q) || pressed_jump(ctx, q)) return;
  }
  if (!(ctx.hoop_dist(p) < 10.0f) || ctx.nth_of_team_to_rim(team, 0) != p) return;
  if (jump_timer > 0) {
    jump_timer -= 1;
  } else if (ctx.ball.position[1] > 12.5f) {
    settled = false;
    brain.pad.buttons |= kJump;
    jump_timer = static_cast<std::int32_t>(ctx.rand() % 12) + 12;
  }
}

void loose::Rebound::update(Ctx& ctx, Brain& brain, std::size_t p) {
  const Point at = ctx.position(p);
  const float d = distance(at, spot);
  if (static_cast<std::int32_t>(brain.front_age) < wait) {
    if (mode >= 2 && d <= 1.75f) {
      mode = 1;
    } else if (d <= 1.4f) {
      mode = 0;
    }
    brain.move_to(ctx, p, spot, mode, 1);
  } else if (mode != 0 && d > 7.0f) {
    done = true;
    brain.push(chase(3));
  } else {
    const std::size_t team = ctx.team(p);
    std::int32_t crowd = 0;
    for (const std::size_t q : ctx.squad(team)) {
      if (q == p || !(ctx.between(p, q) < 12.0f)) continue;
      const bool going = pressed_jump(ctx, q) && !ctx.down(q);
      if (rebound_jumping(ctx, q) || going) ++crowd;
    }
    const bool may_go = crowd == 0 || (crowd == 1 && team != ctx.attacking() && ctx.meter_full(team));
    if (!may_go || (std::fabs(at[0]) >= 38.0f && std::fabs(at[1]) < 4.0f)) {
      done = true;
      brain.push(chase(3));
    } else {
      latched_jump(brain, jump_latch);
    }
    brain.sprint(ctx, p);
    brain.move_to(ctx, p, ctx.ball_point(), 3, 0);
  }
  jump_latch = jump_held(brain);
}

void loose::DriftUpCourt::update(Ctx& ctx, Brain& brain, std::size_t p) {
  if (ctx.holder()) {
    brain.stop(ctx, p);
    done = true;
    return;
  }
  if (static_cast<std::int32_t>(brain.front_age) < delay) {
    brain.stop(ctx, p);
    return;
  }
  // He drifts toward the hoop the side without the ball attacks, at class 2 for 18 ticks after he
  // was far up court (or, with the ball, after an opponent was ahead of him), then at class 1.
  const std::size_t c = ctx.attacking();
  const Point far = ctx.hoop(1 - c);
  const Point at = ctx.position(p);
  const float up = ctx.hoop(c)[0] < 0.0f ? -at[0] : at[0];
  const auto count_down = [&] {
    if (hold > 0) {
      hold -= 1;
      return 2;
    }
    return 1;
  };
  bool quick = up > 13.0f;
  if (!quick && ctx.team(p) == c) {
    const float s = far[0] < 0.0f ? -1.0f : 1.0f;
    for (const std::size_t o : ctx.squad(c == 0 ? 1 : 0)) {
      if (ctx.position(o)[0] * s > at[0] * s) quick = true;
    }
  }
  std::int32_t speed = 2;
  if (quick) {
    hold = 18;
  } else {
    speed = count_down();
  }
  brain.move_to(ctx, p, far, speed, 1);
}

void loose::GoalTend::enter(Ctx& ctx, Brain&, std::size_t) {
  const Point hoop = ctx.attacked_hoop();
  const Point b = ctx.ball_point();
  const Point out = court::direction(court::heading_of(hoop[0] - b[0], hoop[1] - b[1]));
  const auto k = static_cast<float>(ctx.rand() % 50);
  const float far = 2.0f + k / 10.0f;
  spot = {hoop[0] + out[0] * far, hoop[1] + out[1] * far};
  const auto& v = ctx.ball.velocity;
  const float s = std::sqrt(v[0] * v[0] + v[2] * v[2]) * kTick;
  if (s > 0.0f) {
    const std::int32_t t = kovo_base::sat_cast<std::int32_t>(distance(spot, b) / s);
    const auto late = static_cast<std::int32_t>(ctx.rand() % 6);
    wait = kovo_base::wrapping_sub(kovo_base::wrapping_add(t, 2), late);
  } else {
    wait = 0;
  }
}

void loose::GoalTend::update(Ctx& ctx, Brain& brain, std::size_t p) {
  const std::int32_t w = wait;
  const float d = distance(ctx.position(p), spot);
  wait = kovo_base::wrapping_sub(w, 1);
  // The ball is due: while it is still some ticks off he presses for it (0x1000 brings turbo).
  if (w <= 21 && d < 5.0f) {
    if (wait >= 11) (void)offence::build(ctx, brain, p, 0x1000);
    done = true;
  }
  if (d < 1.5f) {
    brain.stop(ctx, p);
    settled = true;
  } else if (!settled) {
    brain.move_to(ctx, p, spot, 3, 1);
  }
}

void loose::BoxOut::update(Ctx& ctx, Brain& brain, std::size_t p) {
  if (engaged) {
    if (face_hoop) {
      face_hoop = false;
      brain.face_point(ctx, p, ctx.hoop(ctx.team(p)), 1, 57);
    } else {
      brain.stop(ctx, p);
    }
    return;
  }
  ticks = kovo_base::wrapping_add(ticks, 1);
  if (target >= 0 && ticks < 12) {
    const auto t = static_cast<std::size_t>(target);
    const float e = ctx.between(p, t);
    if (e < 4.0f) {
      engaged = true;
    } else {
      far_ticks = kovo_base::wrapping_add(far_ticks, 1);
      if (far_ticks > 8) {
        speed = e > 4.0f ? 3 : 2;
        far_ticks = 0;
      }
    }
    if (speed == 3) brain.sprint(ctx, p);
    brain.move_to(ctx, p, ctx.position(t), speed, 1);
    return;
  }

  // Choose the opponent camped nearest the ball among those nearer the hoop than the shooter was.
  const ball::Ball& ball = ctx.ball;
  float shot_range = 0.0f;
  if (ball.shot) {
    shot_range = distance(ctx.position(ball.shot->shooter), ctx.hoop_at(ball.shot->hoop));
  }
  const Point hoop = ctx.attacked_hoop();
  const Point b = ctx.ball_point();
  target = -1;
  float best = 0.0f;
  for (const std::size_t o : ctx.squad(ctx.team(p) == 0 ? 1 : 0)) {
    const std::int32_t camped = ctx.game.lane_ticks[std::min<std::size_t>(o, 5)];
    if (!(distance(ctx.position(o), hoop) < shot_range) || camped <= 360) continue;
    const float d = distance(ctx.position(o), b);
    if (target < 0 || d < best) {
      target = static_cast<std::int32_t>(o);
      best = d;
    }
  }
  ticks = 0;
}

// --- The scramble ---------------------------------------------------------------------------------

namespace {

// Sends p after the ball at speed class `mode`, his queue emptied first outside his own run.
void give_chase(const Ctx& ctx, std::span<Brain> brains, std::size_t p, std::int32_t mode) {
  if (p < brains.size()) brains[p].replace(ctx, p, chase(mode));
}

// Not in the air, a jump, a dunk or on the floor.
bool free_to_chase(const Ctx& ctx, std::size_t q) {
  const body::player::Action& a = ctx.action(q);
  if (ctx.dunking(q) || ctx.leaping(q)) return false;
  if (a.get_if<body::player::Jumping>() || a.get_if<body::player::Stumbling>() ||
      a.get_if<body::player::Dive>() || a.get_if<body::player::ReboundJump>()) {
    return false;
  }
  return !(ctx.height(q) > 0.0f);
}

}  // namespace

void loose::Scramble::start(Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  slots = {0, 0, 0};
  ticks = 0;
  for (const std::size_t q : ctx.squad(team)) {
    if (q < brains.size()) brains[q].clear(ctx, q);
  }
}

bool loose::Scramble::update(Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  ticks = kovo_base::wrapping_add(ticks, 1);
  const Players mates = ctx.squad(team);
  const Players near = ctx.by_ball(team);

  std::optional<std::size_t> chaser;
  if (!near.empty() && free_to_chase(ctx, near[0])) {
    chaser = near[0];
  } else if (near.size() >= 2 && free_to_chase(ctx, near[1])) {
    chaser = near[1];
  }
  if (chaser) {
    const std::size_t g = *chaser;
    std::size_t m = 0;
    for (std::size_t k = 0; k < mates.size(); ++k) {
      if (mates[k] == g) {
        m = std::min<std::size_t>(k, 2);
        break;
      }
    }
    const bool chasing = g < brains.size() && !brains[g].nodes.empty() &&
                         std::holds_alternative<LooseBall>(brains[g].nodes.front().act) && slots[m] == 3;
    if (ctx.computer_seat(g) && !chasing) {
      slots[m] = 3;
      give_chase(ctx, brains, g, 3);
    }
  }

  if (ticks > 6) return true;
  const Point b = ctx.ball_point();
  for (std::size_t k = 0; k < 3 && k < mates.size(); ++k) {
    const std::size_t t = mates[k];
    if (t == chaser) continue;
    const std::int32_t u = slots[k];
    if (u > 2) continue;
    const Point at = ctx.position(t);
    const float c = distance(at, b);
    const bool third_nearest = near.size() >= 3 && near[2] == t;
    if (u == 2 && c <= 20.0f) {
      if (ctx.computer_seat(t)) {
        slots[k] = 1;
        give_chase(ctx, brains, t, 1);
      }
    } else if (u != 2 && !third_nearest && (c >= 40.0f || std::fabs(at[1] - b[1]) > 25.0f)) {
      if (ctx.computer_seat(t)) {
        slots[k] = 2;
        give_chase(ctx, brains, t, 2);
      }
    } else if (u == 0 && ctx.computer_seat(t)) {
      slots[k] = 1;
      give_chase(ctx, brains, t, 1);
    }
  }
  return false;
}

}  // namespace kovo_sim::ai
