// The ball handler's acts once his side has chosen how he attacks: the drive at the rim, the
// isolation from outside, the keep-away that runs the clock and the post-up with its post moves.
#include <array>
#include <cmath>
#include <cstdint>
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

// A percent draw against t: the draw's remainder by 100 lies below t.
bool percent(Ctx& ctx, std::int32_t t) {
  const std::uint32_t draw = ctx.rand();
  return static_cast<std::int64_t>(draw % 100) < t;
}

// The player runs or walks.
bool moving(const body::player::Player& me) { return me.speed != 0.0f && me.locomotion != 0; }

// The player is in a trick other than the plain juke.
bool tricking(const body::player::Player& me) {
  const auto* t = me.action.get_if<body::player::Trick>();
  return t != nullptr && t->id.script != 75;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The post move's turn off the line to the rim, in degrees, by the octant in which the defender
// stands seen from that line: a range for an odd draw and one for an even draw.
struct PostRange {
  std::int32_t lo = 0;
  std::int32_t hi = 0;
};
constexpr std::array<std::array<PostRange, 2>, 8> kPostMoves{{
    {{{315, 360}, {180, 360}}},
    {{{340, 380}, {300, 380}}},
    {{{340, 380}, {340, 380}}},
    {{{340, 380}, {340, 380}}},
    {{{340, 380}, {340, 380}}},
    {{{340, 380}, {340, 380}}},
    {{{340, 380}, {340, 420}}},
    {{{0, 45}, {0, 180}}},
}};

// The first choices of a finish, the drive's and the post-up's: a pass out when the shot should
// become one, once the dunk is blocked a shoot press on every other tick (by the match's toggle),
// or the switch to pumping when the dunk is blocked now. False when none applies.
bool pass_or_pump(Ctx& ctx, Brain& brain, std::size_t p, bool may_pass, bool& toggle, bool& pump,
                  bool& done) {
  if (should_pass(ctx, p, !may_pass)) {
    done = true;
    const std::optional<std::size_t> q = pass_target(ctx, p);
    brain.push(Pass::make(ctx, q));
    return true;
  }
  if (pump) {
    const bool was = toggle;
    toggle = !was;
    if (!was) brain.pad.buttons |= 0x80;
    return true;
  }
  if (ctx.dunking(p) && dunk_blocked(ctx, p)) {
    pump = true;
    return true;
  }
  return false;
}

// The end of a drive's tick once the finish is on: at the rim, facing the hoop, at full speed.
void finishing_tail(Drive& drive, Ctx& ctx, Brain& brain, std::size_t p) {
  drive.avoid = 0;
  brain.face_point(ctx, p, ctx.hoop(ctx.team(p)), 3, 0);
  brain.sprint(ctx, p);
  brain.move_to(ctx, p, drive.aim, 3, 0);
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
  const std::int32_t dunk = angle::rating_points(ctx.player(p).ratings[2]);
  if (dunk < 40) {
    big_dunk = false;
  } else if (dunk < 65) {
    const std::uint32_t r3 = ctx.rand();
    if (r3 % 100 < 90) big_dunk = false;
  }
}

void Drive::update(Ctx& ctx, Brain& brain, std::size_t p) {
  // 1. Too close to drive: a post-up takes over.
  if (post_up) {
    done = true;
    brain.push(PostUp::make(ctx));
    return;
  }
  // 2. Patient: wait for the defender, then walk at him and juke him.
  if (patient) {
    if (openness(ctx, p) == 7) {
      patient = false;
      return;
    }
    const bool known = defender >= 0 && static_cast<std::size_t>(defender) < ctx.players();
    if (known) {
      const auto k = static_cast<std::size_t>(defender);
      if (ctx.down(k)) {
        defender = -1;
        return;
      }
      if (ctx.player(p).turbo > 0.2f) {
        const Point at = ctx.position(k);
        brain.move_to(ctx, p, at, 3, 1);
        if (should_juke(ctx, p, at)) {
          brain.face_point(ctx, p, at, 3, 57);
          build(ctx, brain, p, 0x10);
          patient = false;
        }
        return;
      }
    } else if (ctx.player(p).turbo > 0.2f) {
      const std::optional<std::size_t> o = ctx.nth_opponent(p, 0, true);
      if (o) {
        defender = static_cast<std::int32_t>(*o);
      } else {
        patient = false;
      }
      return;
    }
    // Hold, backing away from an opponent closer than 8 ft.
    const std::optional<std::size_t> o = ctx.nth_opponent(p, 0, true);
    if (o && ctx.between(p, *o) < 8.0f) {
      brain.steer(ctx, p, ctx.angle_between(*o, p), 3, 1, std::nullopt);
    } else {
      brain.stop(ctx, p);
    }
    return;
  }
  // 3.
  if (juking(ctx, brain.pad.buttons, p)) {
    finishing = false;
    countdown = 4;
    return;
  }
  // 4. The finish.
  if (finishing) {
    if (!pass_or_pump(ctx, brain, p, may_pass, ctx.game.drive_flag, pump, done)) build(ctx, brain, p, 0x80);
    finishing_tail(*this, ctx, brain, p);
    return;
  }
  // 5. The approach.
  const float d = ctx.hoop_dist(p);
  bool committed = false;
  if (range > d) {
    range = 100.0f;
    if (on_baseline(ctx, p, 0.0f, 80.0f)) {
      brain.steer(ctx, p, off_baseline(ctx, p), 3, 1, std::nullopt);
      return;
    }
    if (ctx.holds(p) && can_act(ctx, p)) {
      if (!path_open_ignoring(ctx, p, std::nullopt) && !(quality(ctx, p) > 2)) {
        done = true;
      } else if (!mode_pass(ctx, ctx.generator, p)) {
        finishing = true;
        build(ctx, brain, p, 0x80);
        finishing_tail(*this, ctx, brain, p);
        return;
      } else if (dunk_close(ctx, p)) {
        build(ctx, brain, p, 0x80);
        const std::int32_t h = ctx.angle_to_hoop(p);
        brain.face(h, 1);
        brain.steer(ctx, p, h, 3, 1, std::nullopt);
        committed = true;
      }
    }
  } else if (big_dunk && big_dunk_spot(ctx, p)) {
    range = 100.0f;
    finishing = true;
    build(ctx, brain, p, 0x80);
    finishing_tail(*this, ctx, brain, p);
    return;
  }
  // 6. The lane check.
  if (countdown > 0) {
    countdown -= 1;
    brain.sprint(ctx, p);
    if (committed) return;
  } else {
    countdown = 6;
    const bool open = path_open_ignoring(ctx, p, std::nullopt);
    std::int32_t a = 1;
    if (open && openness(ctx, p) > 4) {
      a = 1;
    } else if (juking(ctx, brain.pad.buttons, p)) {
      a = 1;
    } else {
      const std::uint32_t draw = ctx.rand();
      const auto r = static_cast<std::int32_t>(draw % 100);
      const std::int32_t k = skill_points(ctx, p, 0.0f, 40.0f, 60.0f, 100.0f);
      const Point own = ctx.hoop(ctx.team(p));
      const bool j = should_juke(ctx, p, own);
      if (r < k && j && !open) {
        brain.face_point(ctx, p, own, 3, 0);
        build(ctx, brain, p, 0x10);
        a = 0;
      } else {
        const std::int32_t lim = (300 - 3 * k) / 4;
        a = r < lim || ctx.meter_full(ctx.team(p)) ? 2 : 1;
      }
    }
    avoid = a;
    brain.sprint(ctx, p);
    if (committed) return;
  }
  // 7.
  brain.move_to(ctx, p, aim, 3, avoid);
}

// --- The isolation ----------------------------------------------------------------------------------------

bool Iso::near(const Ctx& ctx, std::size_t p) {
  const std::optional<std::size_t> o = ctx.nth_opponent(p, 0, true);
  if (!o) return false;
  const bool hoop_ahead = ctx.hoop(ctx.team(p))[0] >= 0.0f;
  if ((ctx.position(*o)[0] >= 0.0f) != hoop_ahead) return false;  // in the other half
  return ctx.between(*o, p) < 15.0f;
}

void Iso::relocate(Ctx& ctx, std::size_t p) {
  retreat = 60;
  const std::uint32_t r = ctx.rand();
  margin = 1.4f + static_cast<float>(r % 35) / 10.0f;
  spot = spot_in(ctx, p, static_cast<std::uint32_t>(ctx.sector(p)), false);
}

void Iso::update(Ctx& ctx, Brain& brain, std::size_t p) {
  const std::int32_t g = off_baseline(ctx, p);
  const body::player::Player& me = ctx.player(p);
  // 1. A juke sends him back out.
  if (juking(ctx, brain.pad.buttons, p)) {
    engage = 0;
    probe = 0;
    rest = 0;
    relocate(ctx, p);
    return;
  }
  // 2. Rest up-court while the turbo comes back.
  if (rest > 0) {
    if (me.turbo > 0.2f) {
      rest = 0;
      return;
    }
    rest -= 1;
    if (outbound) {
      if (distance(ctx.position(p), spot) < 2.0f) {
        rest = 0;
      } else {
        brain.move_to(ctx, p, spot, 3, 2);
      }
      return;
    }
    if (ctx.hoop_dist(p) <= 35.75f) {
      brain.steer(ctx, p, g, 3, 0, std::nullopt);
      return;
    }
    outbound = true;
    spot = spot_in(ctx, p, static_cast<std::uint32_t>(ctx.sector(p)), false);
    return;
  }
  // 3. Engage the nearest defender and juke him.
  if (engage > 0) {
    engage -= 1;
    // A stored defender that names no player counts as none.
    const bool known = defender >= 0 && static_cast<std::size_t>(defender) < ctx.players();
    const auto k = static_cast<std::size_t>(known ? defender : 0);
    const auto* steal = known ? ctx.action(k).get_if<body::player::Stealing>() : nullptr;
    if (!known || ctx.down(k) || (steal != nullptr && steal->counter)) {
      engage = 0;
      return;
    }
    if (hold != 0) return;
    if (ctx.between(k, p) <= 5.5f && moving(me) && !ctx.catching(p)) {
      if (me.turbo <= 0.2f) {
        engage = 0;
        relocate(ctx, p);
      } else if (percent(ctx, skill_points(ctx, p, 50.0f, 75.0f, 100.0f, 100.0f))) {
        const bool was = juke;
        juke = !juke;
        if (!was) {
          build(ctx, brain, p, 0x10);
          brain.face_point(ctx, p, ctx.position(k), 3, 0);
        }
      } else {
        hold = 9;
      }
      return;
    }
    brain.move_to(ctx, p, ctx.position(k), 3, 1);
    return;
  }
  // 4. Back out beyond the arc, by `margin`.
  if (retreat > 0) {
    const Point at = ctx.position(p);
    const float z = std::fabs(at[1]);
    if (z < kovo_base::max_number(margin, 0.5f) + 22.0f && z <= 23.0f && ctx.hoop_dist(p) < margin + 23.75f) {
      const float x = ctx.hoop(ctx.team(p))[0] >= 0.0f ? at[0] : -at[0];
      // Behind the rim he goes along the baseline direction, else straight away from the rim.
      const std::int32_t h = x > 36.75f ? g : ctx.hoop_angle(p);
      brain.steer(ctx, p, h, 3, 1, std::nullopt);
      brain.sprint(ctx, p);
      retreat -= 1;
    } else {
      brain.stop(ctx, p);
      retreat = 0;
    }
    return;
  }
  // 5.
  const float d = ctx.hoop_dist(p);
  // 6. Probe toward the rim from far out.
  if (probe > 0) {
    if (d >= 28.35f) {
      if (should_juke(ctx, p, ctx.hoop(ctx.team(p))) &&
          percent(ctx, skill_points(ctx, p, 0.0f, 0.0f, 50.0f, 70.0f))) {
        const bool was = juke;
        juke = !juke;
        if (!was) build(ctx, brain, p, 0x10);
      }
      brain.steer(ctx, p, ctx.angle_to_hoop(p), 3, 1, std::nullopt);
      probe -= 1;
    } else {
      probe = 0;
    }
    return;
  }
  // 7. Evaluate: engage, relocate, shoot or rest.
  if (d <= 33.75f) {
    if (me.turbo > 0.3f) {
      const std::uint8_t q = quality(ctx, p);
      if (d > 17.0f && q < 7 && near(ctx, p)) {
        engage = 9;
        hold = 0;
        const std::optional<std::size_t> o = ctx.nth_opponent(p, 0, true);
        defender = o ? static_cast<std::int32_t>(*o) : -1;
        return;
      }
    }
    if (d <= 29.75f) {
      if (!outside(ctx, p, 0.5f)) {
        relocate(ctx, p);
        return;
      }
      const std::uint8_t t = ctx.meter_full(ctx.team(p)) ? 7 : 6;
      if (quality(ctx, p) >= t) {
        shot = true;
        brain.push(Shoot::make(ctx, p));
      } else {
        rest = 24;
        outbound = false;
      }
      return;
    }
  }
  // 8.
  probe = 9;
  spot = spot_in(ctx, p, static_cast<std::uint32_t>(ctx.sector(p)), false);
}

// --- The keep-away ----------------------------------------------------------------------------------------

void KeepAway::update(Ctx& ctx, Brain& brain, std::size_t p) {
  const std::optional<std::size_t> o = ctx.nth_opponent(p, 0, false);
  const body::player::Player& me = ctx.player(p);
  if (wait <= 0) {
    if (distance(ctx.position(p), spot) < 1.4f) {
      // Arrived: stand for a while, the longer the weaker the side.
      const auto w =
          kovo_base::sat_cast<std::int32_t>(60.0f * skill::value(ctx, ctx.team(p), 1.5f, 0.8f, 0.6f, 0.2f));
      wait = w < 3 ? 2 : w;
      return;
    }
    cycle = cycle > 0 ? cycle - 1 : 24;
    brain.move_to(ctx, p, spot, 3, cycle >= 12 ? 2 : 1);
    // A juke at a defender who comes close on the way.
    if (tricking(me)) return;
    if (!o) return;
    if (ctx.holds(p) && (brain.pad.buttons & 0x10) != 0 && me.turbo >= 0.2f) return;
    if (ctx.down(*o)) return;
    if (!should_juke(ctx, p, spot)) return;
    if (!(ctx.between(*o, p) < 5.5f)) return;
    if (!(me.turbo > 0.2f)) return;
    const bool was = juke;
    juke = !juke;
    if (was) build(ctx, brain, p, 0x10);
    return;
  }
  if (wait == 1) {
    if (o && ctx.between(*o, p) < 10.0f) {
      // Somebody came close: off to a new spot round mid-court.
      wait = 0;
      const Point at = ctx.position(p);
      const Point them = ctx.position(*o);
      const std::int32_t s = at[1] < 0.0f ? -1 : 1;
      std::int32_t f = 3 * s;
      if (std::fabs(at[1]) > 13.25f) {
        f = s;
      } else if ((them[1] < 0.0f) == (at[1] < 0.0f) && std::fabs(them[1]) > std::fabs(at[1])) {
        f = -s;
      }
      const std::uint32_t r1 = ctx.rand();
      const std::uint32_t r2 = ctx.rand();
      const auto jitter = static_cast<std::int32_t>(r2 % 8);
      const std::int32_t m = ctx.hoop(ctx.team(p))[0] >= 0.0f ? jitter : -jitter;
      spot = {static_cast<float>(static_cast<std::int32_t>(r1 % 36) - 18 + m),
              static_cast<float>(f) * 6.625f};
    } else {
      brain.stop(ctx, p);
    }
    return;
  }
  wait = kovo_base::wrapping_sub(wait, 1);
  brain.stop(ctx, p);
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

void PostUp::enter(Ctx& ctx, Brain&, std::size_t p) {
  wait = 0;
  if (!ctx.holds(p) || (!path_open_ignoring(ctx, p, std::nullopt) && openness(ctx, p) < 5)) {
    const std::uint32_t r = ctx.rand();
    wait = 12 + static_cast<std::int32_t>(r % 24);
  }
  inside = ctx.zone(p) >= 5;
}

std::int32_t PostUp::avoid_mode(Ctx& ctx, Brain& brain, std::size_t p) {
  if (path_open_ignoring(ctx, p, std::nullopt) && quality(ctx, p) > 5) return 1;
  if (juking(ctx, brain.pad.buttons, p)) return 1;
  const std::int32_t k = skill_points(ctx, p, 0.0f, 40.0f, 60.0f, 100.0f);
  const std::uint32_t draw = ctx.rand();
  const bool j = should_juke(ctx, p, ctx.hoop(ctx.team(p)));
  const auto r = static_cast<std::int64_t>(draw % 100);
  if (r < k && j) {
    const std::optional<std::size_t> o = ctx.nth_opponent(p, 0, false);
    if (o) brain.face_point(ctx, p, ctx.position(*o), 1, 0);
    build(ctx, brain, p, 0x10);
    return 0;
  }
  const std::int64_t c1 = floor_div(3 * (100 - static_cast<std::int64_t>(k)), 4);
  const std::int64_t c2 = floor_div(3 * (100 - c1), 4);
  if (r < c1) return 0;
  if (r < c2) return 2;
  return 1;
}

void PostUp::choose_move(Ctx& ctx, std::size_t p) {
  const std::optional<std::size_t> o = ctx.nth_opponent(p, 0, false);
  const std::int32_t k = skill_points(ctx, p, 0.0f, 50.0f, 100.0f, 100.0f);
  bool around = false;
  if (o && ctx.between(*o, p) <= 6.0f) {
    const std::uint32_t r1 = ctx.rand();
    around = static_cast<std::int64_t>(r1 % 100) >= k;
  }
  if (!around) {
    heading = ctx.angle_to_hoop(p);  // straight at the rim
    return;
  }
  // Round the defender: a turn off the line to the rim by the side he stands on.
  const Point at = ctx.position(p);
  const Point hoop = ctx.attacked_hoop();
  const Point them = ctx.position(*o);
  const std::int32_t a_rim = angle::unmasked_steps_of_direction(hoop[0] - at[0], hoop[1] - at[1]);
  const std::int32_t a_them = angle::unmasked_steps_of_direction(them[0] - at[0], them[1] - at[1]);
  const auto row = static_cast<std::size_t>(
      (static_cast<std::uint32_t>(kovo_base::wrapping_sub(a_them, a_rim)) & 1023u) / 128u);
  const std::uint32_t r2 = ctx.rand();
  const PostRange& range = (r2 & 1) != 0 ? kPostMoves[row][0] : kPostMoves[row][1];
  const std::uint32_t r3 = ctx.rand();
  const auto deg =
      range.lo + static_cast<std::int32_t>(r3 % static_cast<std::uint32_t>(range.hi - range.lo + 1));
  const auto turn = kovo_base::sat_cast<std::int32_t>(static_cast<float>(deg) * 2.8444364f + 0.5f);
  heading = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(kovo_base::wrapping_add(kovo_base::wrapping_add(a_rim, 512), turn)) & 1023u);
  if (on_baseline(ctx, p, -2.0f, 80.0f)) {
    // No move toward the baseline.
    const std::int32_t base = ctx.hoop(ctx.team(p))[0] >= 0.0f ? 512 : 0;
    if (base + 57 < heading && heading < base + 455) heading = ctx.angle_to_hoop(p);
  }
}

void PostUp::update(Ctx& ctx, Brain& brain, std::size_t p) {
  const body::player::Player& me = ctx.player(p);
  const Point own = ctx.hoop(ctx.team(p));
  // 1.
  if (tricking(me)) return;
  // 2.
  const std::optional<std::size_t> holder = ctx.holder();
  if (!holder) {
    brain.stop(ctx, p);
    return;
  }
  if (*holder == p && (brain.pad.buttons & 0x10) != 0 && me.turbo >= 0.2f) return;
  if (*holder != p) {
    brain.stop(ctx, p);
    return;
  }
  // 3. After a pump fake, until the fake is over.
  if (faked) {
    if (!busy(ctx, p)) faked = false;
    return;
  }
  // 4. The avoidance for moving in, chosen again every 7th tick.
  if (moves != 0) {
    avoid = 1;
  } else if (refresh != 0) {
    refresh = kovo_base::wrapping_sub(refresh, 1);
  } else {
    refresh = 6;
    avoid = avoid_mode(ctx, brain, p);
  }
  // 5.
  if (juking(ctx, brain.pad.buttons, p)) return;
  // 6. Into the paint.
  if (!inside) {
    inside = ctx.zone(p) >= 5;
    if (inside) return;
    brain.sprint(ctx, p);
    brain.move_to(ctx, p, own, 3, avoid);
    return;
  }
  // 7. Wait there, then now and then a pump fake.
  if (wait > 0) {
    if (path_open_ignoring(ctx, p, std::nullopt)) {
      wait = 0;
      brain.stop(ctx, p);
      return;
    }
    wait -= 1;
    brain.stop(ctx, p);
    if (wait > 0) return;
    if (on_baseline(ctx, p, -2.0f, 80.0f)) return;
    if (me.hold_state == 1) return;
    const std::uint32_t r = ctx.rand();
    if (r % 4 != 0) return;
    const std::int32_t o = openness(ctx, p);
    if (o >= 3 && o <= 5) {
      faked = true;
      brain.pad.buttons |= 0x80;
    }
    return;
  }
  bool decide = false;
  if (moves != 0) {
    // 8. A post move runs: two ticks of moving, then a decision each tick.
    moves = kovo_base::wrapping_add(moves, 1);
    decide = moves >= 3;
  } else {
    // 9. Move in to `reach`, away from the baseline.
    if (ctx.hoop_dist(p) > reach) {
      brain.sprint(ctx, p);
      brain.move_to(ctx, p, own, 3, avoid);
      return;
    }
    if (on_baseline(ctx, p, -2.0f, 80.0f)) {
      reach = 20.0f;
      brain.steer(ctx, p, off_baseline(ctx, p), 3, 1, std::nullopt);
      return;
    }
    // 10. Pass out of a poor look, else start a post move.
    if (quality(ctx, p) < 3 && !path_open_ignoring(ctx, p, std::nullopt) && !clock_below(ctx, 6)) {
      done = true;
      const std::optional<std::size_t> q = pass_target(ctx, p);
      brain.push(Pass::make(ctx, q));
      return;
    }
    choose_move(ctx, p);
    moves = 1;
  }
  // 11. Decide: a pass out, a pump, a dunk or shot press, or a hand-over to a drive.
  if (decide && !pass_or_pump(ctx, brain, p, may_pass, ctx.game.post_flag, pump, done)) {
    if (!mode_pass(ctx, ctx.generator, p)) {
      build(ctx, brain, p, 0x80);
    } else if (dunk_close(ctx, p)) {
      build(ctx, brain, p, 0x80);
      const std::int32_t h = ctx.angle_to_hoop(p);
      brain.face(h, 1);
      brain.steer(ctx, p, h, 3, 1, std::nullopt);
      brain.sprint(ctx, p);
      return;
    } else {
      done = true;
      brain.push(Drive::make(ctx, p));
    }
  }
  // 12. The post move.
  brain.sprint(ctx, p);
  brain.face(heading, 1);
  brain.steer(ctx, p, heading, 3, 0, std::nullopt);
}

}  // namespace kovo_sim::ai::offence
