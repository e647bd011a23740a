// Screens. The screener runs to a spot beside the holder's defender, holds it, shoves the defender
// when he is still there and rolls to the rim; the holder walks to his starting point, waits with
// the ball until the screen stands and runs off it; an off-ball screen frees a cutting team-mate.
#include "kovo_sim/ai/picks.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/plays.hpp"

namespace kovo_sim::ai {

namespace {

using kovo_base::wrapping_add;
using kovo_base::wrapping_mul;

constexpr std::uint32_t kTurbo = 0x2000;
constexpr std::uint32_t kBrace = 0x400000;  // held while the screen stands
constexpr std::uint32_t kShove = 0x4000000;

float distance(Point a, Point b) {
  const float dx = a[0] - b[0];
  const float dz = a[1] - b[1];
  return std::sqrt(dx * dx + dz * dz);
}

// A stored index that names a player of the match.
bool is_player(const Ctx& ctx, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < ctx.players();
}

// -1 when the wrapped difference of two headings is negative, else +1.
std::int32_t side_sign(std::int32_t e) { return court::wrap(e) < 0 ? -1 : 1; }

// `a` turned by k times `side`, wrapping: a stored side may hold any word.
std::int32_t turned(std::int32_t a, std::int32_t k, std::int32_t side) {
  return wrapping_add(a, wrapping_mul(k, side));
}

// The point w ft from the centre of p's own hoop along `court::direction(a)`.
Point round_hoop(const Ctx& ctx, std::size_t p, std::int32_t a, float w) {
  const Point d = court::direction(a);
  const Point h = ctx.hoop(ctx.team(p));
  return {h[0] + w * d[0], w * d[1]};
}

// p stumbles through a braced reaction: the record his reaction shows is 650, 651 or 652.
bool braced(const Ctx& ctx, std::size_t p) {
  const auto* s = ctx.action(p).get_if<body::player::Stumbling>();
  if (s == nullptr || !s->reaction) return false;
  const auto record = s->reaction->run.shown().record;
  return record && *record >= 650 && *record <= 652;
}

// Turns p's stick toward q's position at once.
void turn_to(const Ctx& ctx, Brain& brain, std::size_t p, std::size_t q) {
  brain.face_point(ctx, p, ctx.position(q), 1, 0);
}

std::int32_t speed_of(std::int32_t speed_class) { return std::clamp(speed_class, 0, 3); }

}  // namespace

// --- Readings --------------------------------------------------------------------------------------------

bool picks::facing_rim(const Ctx& ctx, std::size_t s) {
  const std::int32_t e = court::wrap(ctx.angle_to_hoop(s) - ctx.facing_heading(s));
  return e >= -171 && e <= 171;
}

Point picks::round_rim(const Ctx& ctx, std::size_t p, std::int32_t a) {
  return round_hoop(ctx, p, a, 26.75f);
}

// --- Creators --------------------------------------------------------------------------------------------

picks::SetPick picks::SetPick::make(std::optional<std::size_t> user, bool by_court_side) {
  SetPick s;
  s.user = user ? static_cast<std::int32_t>(*user) : -1;
  s.defender = -1;
  s.speed_class = 3;
  s.by_court_side = by_court_side;
  return s;
}

picks::Roll picks::Roll::make(std::int32_t side) {
  Roll r;
  r.turn = side >= 1 ? -256 : 256;
  return r;
}

picks::RunPick picks::RunPick::make(Point spot, std::int32_t screener, std::int32_t focus, bool round) {
  RunPick r;
  r.spot = spot;
  r.screener = screener;
  r.focus = focus;
  r.round = round;
  r.side = 0;
  r.speed_class = 2;
  r.slow = 9;
  r.pause = offence::CarrierPause{};
  r.pause.advance = 0.0f;
  r.pause.eager = false;
  r.pause.margin = 7.0f;
  r.to_spot = true;
  r.wait = true;
  return r;
}

picks::PickOffBall picks::PickOffBall::make(const Ctx& ctx, std::size_t user) {
  PickOffBall s;
  s.user = static_cast<std::int32_t>(user);
  const auto d = plays::defender(ctx, user);
  s.defender = d ? static_cast<std::int32_t>(*d) : -1;
  s.speed_class = 3;
  return s;
}

// --- The screener's pick ----------------------------------------------------------------------------------

void picks::SetPick::enter(Ctx& ctx, Brain& brain, std::size_t p) {
  if (!is_player(ctx, user) || !ctx.holds(static_cast<std::size_t>(user))) {
    finished = true;
    return;
  }
  const auto u = static_cast<std::size_t>(user);
  const auto d = plays::defender(ctx, u);
  if (!d) {
    finished = true;
    return;
  }
  defender = static_cast<std::int32_t>(*d);

  if (by_court_side) {
    const Point h = ctx.hoop(ctx.team(u));
    if (ctx.position(u)[1] >= 0.0f) {
      side = h[0] < 0.0f ? 1 : -1;
    } else {
      side = h[0] >= 0.0f ? 1 : -1;
    }
  } else {
    side = side_sign(ctx.hoop_angle(p) - ctx.hoop_angle(u));
  }
  brain.pick_side = side;

  spot = ctx.position(u);
  // Six ticks for each foot beyond 10 ft of the run to the screen.
  time_limit = 66;
  const float far = ctx.between(p, u);
  if (far > 10.0f)
    time_limit = wrapping_add(66, kovo_base::sat_cast<std::int32_t>((far - 10.0f) * 0.1f * 60.0f));
}

void picks::SetPick::update(Ctx& ctx, Brain& brain, std::size_t p) {
  if (!is_player(ctx, user) || !is_player(ctx, defender)) {
    finished = true;
    return;
  }
  const auto u = static_cast<std::size_t>(user);
  const auto d = static_cast<std::size_t>(defender);
  const float near = ctx.between(p, d);
  if (!close) close = near <= 5.0f;
  if (!set) set = near <= 2.7f;

  if (shove != 0 || braced(ctx, p)) {
    // The roll follows on the first tick after the shove and the braced reaction.
    if (shove > 0) shove -= 1;
    roll_wait = 1;
  } else if (ctx.down(d)) {
    brain.push(Roll::make(side));
    finished = true;
  } else if (hold > 0) {
    hold -= 1;
    // A defender who slips round to the other side runs the hold down twice as fast.
    if (side_sign(ctx.hoop_angle(p) - ctx.hoop_angle(d)) != side) hold -= 1;
    if (hold >= 3) {
      brain.stop(ctx, p);
      brain.pad.buttons |= kBrace;
    } else if (hold >= 1) {
      turn_to(ctx, brain, p, d);
    } else if (near <= 4.5f) {
      brain.pad.buttons |= kShove;
      turn_to(ctx, brain, p, d);
      brain.move_to(ctx, p, ctx.position(d), 3, 0);
      shove = 5;
    } else {
      brain.push(Roll::make(side));
      finished = true;
    }
  } else if (roll_wait == 1) {
    // A roll due on this tick.
    roll_wait = 0;
    brain.push(Roll::make(side));
    finished = true;
  } else {
    // A later roll counts down while the screener goes on to the screen spot.
    if (roll_wait > 0) roll_wait -= 1;
    // The screen spot: as far from the rim as the defender, 20/1024 of a turn round from him.
    const Point s = round_hoop(ctx, p, turned(ctx.hoop_angle(d), 20, side), ctx.hoop_dist(d));
    const float g = distance(ctx.position(p), s);
    if (g <= 1.4f || near < 3.0f) {
      hold = 15;
      roll_wait = 1;
      turn_to(ctx, brain, p, d);
    } else {
      std::int32_t c = speed_class;
      if (g < 5.5f) {
        speed_class = 2;
        c = 2;
      } else if (c == 3) {
        brain.pad.buttons |= kTurbo;
      }
      brain.move_to(ctx, p, s, speed_of(c), g >= 5.0f ? 1 : 0);
    }
  }
  tail(ctx, brain, p, u, d);
}

void picks::SetPick::tail(const Ctx& ctx, Brain& brain, std::size_t p, std::size_t u, std::size_t d) {
  // The user has gone round the screener to the other side: the roll follows in 30 ticks.
  if (roll_wait == 0 && set && side_sign(ctx.hoop_angle(p) - ctx.hoop_angle(u)) != side) roll_wait = 30;
  if (release > 0) {
    release -= 1;
    if (release == 0) finished = true;
    brain.pick_flag = true;
  } else if (ctx.between(u, d) > 20.0f) {
    release = 6;
    brain.pick_flag = true;
  }
}

bool picks::SetPick::done(Ctx& ctx, Brain& /*brain*/, std::size_t p, std::uint16_t age) const {
  if (finished || !is_player(ctx, user)) return true;
  if (braced(ctx, p) || shove != 0) return false;
  const auto u = static_cast<std::size_t>(user);
  if (roll_wait == 0 && distance(ctx.position(u), spot) > 20.0f) return true;
  const float h = ctx.hoop_dist(u);
  if (h < 23.75f && ctx.hoop_dist(p) - 2.0f > h) return true;
  if (h < 13.0f) return true;
  if (roll_wait == 0 && time_limit < static_cast<std::int32_t>(age)) return true;
  if (!is_player(ctx, defender)) return true;
  return ctx.hoop_dist(static_cast<std::size_t>(defender)) > 33.75f;
}

// --- The roll ---------------------------------------------------------------------------------------------

void picks::Roll::update(Ctx& ctx, Brain& brain, std::size_t p) {
  if (ctx.receiver() == p) {
    // The pass to him is in the air: wait for it.
    brain.stop(ctx, p);
    return;
  }
  const std::optional<std::size_t> h = ctx.holder();
  if (h == p) {
    finished = true;
    brain.push(offence::Drive::make(ctx, p));
  } else if (h) {
    if (turn != 0) {
      // Bend in from across the line to the rim.
      const auto a = static_cast<std::uint32_t>(ctx.hoop_angle(p));
      const auto along = static_cast<std::int32_t>((a + 512u - static_cast<std::uint32_t>(turn)) & 1023u);
      brain.steer(ctx, p, along, 3, 1, std::nullopt);
      brain.pad.buttons |= kTurbo;
      turn = turn > 0 ? std::max(turn - 5, 0) : std::min(turn + 5, 0);
    } else {
      brain.move_to(ctx, p, ctx.hoop(ctx.team(p)), 3, 1);
    }
  } else {
    finished = true;
  }
}

// --- The holder's run off the screen ----------------------------------------------------------------------

void picks::RunPick::update(Ctx& ctx, Brain& brain, std::size_t p) {
  if (!is_player(ctx, screener)) {
    finished = true;
    return;
  }
  const auto s = static_cast<std::size_t>(screener);
  const Point at = ctx.position(p);
  if (to_spot) {
    brain.move_to(ctx, p, spot, 3, 2);
    to_spot = distance(at, spot) > 1.4f;
    return;
  }
  const bool picking = s < ctx.brains.size() && ctx.brains[s].front_kind == 1;
  if (wait) {
    if (!pause_entered) {
      pause_entered = true;
      pause.enter(ctx, brain, p);
    }
    pause.update(ctx, brain, p);
    if (picking) {
      side = ctx.brains[s].pick_side;
      if (ctx.between(p, s) < 8.0f) {
        wait = false;
      } else if (const std::optional<std::size_t> d = plays::defender(ctx, p);
                 d && ctx.between(s, *d) < 4.5f) {
        wait = false;
      }
    }
    return;
  }
  if (!run_begun) {
    std::int32_t c = 3;
    if (slow >= 1) {
      slow -= 1;
      c = speed_of(speed_class);
    } else {
      speed_class = 3;
    }
    // Past the screener, 1 ft farther from the rim, 14/1024 of a turn round on the screen's side.
    const std::int32_t a = ctx.hoop_angle(s);
    const Point t = round_hoop(ctx, p, turned(a, 14, side), ctx.hoop_dist(s) + 1.0f);
    brain.move_to(ctx, p, t, c, 1);
    const std::int32_t g = a < ctx.hoop_angle(p) ? 1 : -1;
    if (picking && g != side) return;
    run_begun = true;
    if (round) {
      to_rim = true;
      spot = round_rim(ctx, p, turned(ctx.hoop_angle(p), 28, side));
    }
    return;
  }
  if (to_rim) {
    if (distance(at, spot) < 1.4f) {
      to_rim = false;
      brain.stop(ctx, p);
      if (offence::can_act(ctx, p) && offence::quality(ctx, p) > 4) {
        shooting = true;
      } else {
        brain.pick_flag = true;
        finished = true;
      }
    } else {
      brain.move_to(ctx, p, spot, 3, 1);
    }
    return;
  }
  if (shooting) {
    brain.stop(ctx, p);
    (void)offence::build(ctx, brain, p, 0x80);
    return;
  }
  // The screener's openness he needs for the pass: more when the play aims at the holder, less
  // when it aims at the screener.
  std::int32_t t1 = 6;
  std::int32_t t2 = 5;
  if (focus == static_cast<std::int32_t>(p)) {
    t1 = 7;
    t2 = 6;
  } else if (focus == screener) {
    t1 = 5;
    t2 = 4;
  }
  bool pass = false;
  if (plays::can_pass_now(ctx, brain, p, 6)) {
    if (passing) {
      pass = true;
    } else if (offence::openness(ctx, p) <= 4 && facing_rim(ctx, s)) {
      const std::int32_t open = offence::openness(ctx, s);
      pass = open >= t1 || (open >= t2 && !offence::path_open_ignoring(ctx, p, std::nullopt));
    }
  }
  if (pass) {
    passing = true;
    brain.pad.buttons |= 0x100;
    brain.pad.aim_at = screener;
  } else if (ctx.hoop_dist(p) < 16.0f) {
    finished = true;
    brain.push(offence::Drive::make(ctx, p));
  }
  brain.move_to(ctx, p, ctx.hoop(ctx.team(p)), 3, 2);
}

// --- The off-ball screen ----------------------------------------------------------------------------------

void picks::PickOffBall::update(Ctx& ctx, Brain& brain, std::size_t p) {
  if (!is_player(ctx, user) || !is_player(ctx, defender)) {
    finished = true;
    return;
  }
  const auto u = static_cast<std::size_t>(user);
  const auto d = static_cast<std::size_t>(defender);
  if (hold >= 1) {
    hold -= 1;
    if (hold == 0) {
      turn_to(ctx, brain, p, d);
      if (ctx.between(p, d) < 4.5f) brain.pad.buttons |= kShove;
      finished = true;
    } else if (hold == 1) {
      turn_to(ctx, brain, p, d);
    } else {
      brain.pad.buttons |= kBrace;
      brain.stop(ctx, p);
    }
    return;
  }
  // The screen spot: 2.5 ft from the defender, about where the user faces.
  const std::int32_t m = ctx.facing_heading(u);
  const std::int32_t k = court::wrap(ctx.angle_between(d, u) - m) / 8;
  const Point toward = court::direction(m + k);
  const Point at = ctx.position(d);
  const Point s{at[0] + 2.5f * toward[0], at[1] + 2.5f * toward[1]};
  const float e = distance(ctx.position(p), s);
  if (speed_class == 3 && e <= 6.0f) speed_class = 2;
  if (ctx.between(p, d) <= 3.5f || e < 1.4f) {
    hold = 12;
    turn_to(ctx, brain, p, d);
  } else {
    brain.move_to(ctx, p, s, speed_of(speed_class), 0);
  }
}

bool picks::PickOffBall::done(Ctx& ctx, Brain& brain, std::size_t p, std::uint16_t age) {
  // Every ask runs the whole test, follow-up included: the run asks a started act twice, so a
  // screen that gives up on the second ask queues its follow-up again on the next run's first.
  if (!finished) {
    bool end = !is_player(ctx, user) || age >= 300 || !is_player(ctx, defender);
    if (!end) {
      const float far = ctx.between(p, static_cast<std::size_t>(defender));
      if (hold == 0 && far > 5.0f) {
        late = wrapping_add(late, 1);
        end = late > 9;
      }
      if (!end) end = far > 40.0f;
    }
    if (!end) {
      const std::optional<std::size_t> h = ctx.holder();
      if (!h) return false;
      finished = ctx.hoop_dist(*h) < 13.0f;
      if (!finished) return false;
    }
    finished = true;
  }
  if (!is_player(ctx, user)) return true;
  const auto u = static_cast<std::size_t>(user);
  if (const std::optional<std::size_t> t = ctx.third_of(p, u); t && ctx.zone_ahead(*t) >= 5) {
    brain.push(spots::PerimPlayer{true, false});
    return true;
  }
  const float c = ctx.hoop(ctx.team(p))[0] >= 0.0f ? 1.0f : -1.0f;
  const Point ahead = ctx.heading_for(u);
  const std::uint32_t r = ctx.rand();
  const std::uint32_t zone = c * ctx.position(p)[1] > c * ahead[1] ? 6 : 5;
  brain.push(spots::PostCut::make(ctx, p, zone, r % 4 != 0, false));
  return true;
}

}  // namespace kovo_sim::ai
