// The off-ball attackers' acts: the perimeter and post players' decisions, the cuts to a spot on
// the perimeter or in the paint, and the hold of a post spot.
//
// Court frames: a player's mirror sign c is +1 when the hoop his team attacks lies at x >= 0, else
// -1; (c x, c z) puts that hoop at (36.75, 0). Two points lie on the same side when their raw z are
// both >= 0 or both < 0. A player is deep when his x is within 8 ft of the hoop centre's.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "base/num.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/plays.hpp"
#include "kovo_sim/ai/spot_tables.hpp"
#include "kovo_sim/core/angle.hpp"

namespace kovo_sim::ai::spots {

namespace {

using angle::cos1024;
using kovo_base::wrapping_add;

constexpr float kHoopX = 36.75f;

float length(Point a, Point b) {
  const float dx = a[0] - b[0];
  const float dz = a[1] - b[1];
  return std::sqrt(dx * dx + dz * dz);
}

// The heading of the vector from b to a, 0..1023: steering along it takes a player at a toward b.
std::int32_t heading(Point a, Point b) { return court::heading_of(a[0] - b[0], a[1] - b[1]); }

// |wrap(a - b)| of two headings that may hold any word.
std::int64_t turn_between(std::int32_t a, std::int32_t b) {
  return std::abs(static_cast<std::int64_t>(court::wrap(kovo_base::wrapping_sub(a, b))));
}

float mirror_sign(const Ctx& ctx, std::size_t p) { return ctx.hoop(ctx.team(p))[0] >= 0.0f ? 1.0f : -1.0f; }

bool same_side(Point a, Point b) { return (a[1] >= 0.0f) == (b[1] >= 0.0f); }

bool deep(Point at) { return kHoopX - std::fabs(at[0]) < 8.0f; }

bool lane_open(const Ctx& ctx, std::size_t p) { return offence::path_open_ignoring(ctx, p, std::nullopt); }

// The zone of the point reflected across the court's long axis.
std::int32_t mirror_zone(std::int32_t z) {
  if (z <= 4) return 4 - z;
  return z == 5 ? 6 : 5;
}

std::uint32_t other_post(std::uint32_t z) { return z == 5 ? 6 : 5; }

// The arc angle of a point for a player of mirror sign c: the heading of (c z, c x - 36.75).
std::int32_t arc_angle(Point at, float c) { return court::heading_of(c * at[1], c * at[0] - kHoopX); }

// A pause on the perimeter facing the hoop.
offball::PerimPause perim_pause(std::int32_t duration) { return offball::PerimPause{duration, true}; }

// A pause of 24 to 35 ticks from one draw.
offball::Pause short_pause(Ctx& ctx) {
  const std::uint32_t d = ctx.rand();
  return offball::Pause{24 + static_cast<std::int32_t>(d % 12)};
}

// The spot phase of a cut: done within `reach` (strictly below it unless `inclusive`), else a run to
// the spot, sprinting beyond 5 ft.
void to_spot(CutMove& cut, Ctx& ctx, Brain& brain, std::size_t p, bool inclusive) {
  const float d = length(ctx.position(p), cut.spot);
  if (inclusive ? d <= 1.0f : d < 1.0f) {
    cut.finished = true;
    return;
  }
  std::int32_t speed = 2;
  if (d > 5.0f) {
    speed = 3;
    brain.sprint(ctx, p);
  }
  brain.move_to(ctx, p, cut.spot, speed, 1);
}

}  // namespace

bool defended(const Ctx& ctx, std::size_t p, float radius, float slack) {
  const float mine = ctx.hoop_dist(p);
  for (const std::size_t o : ctx.squad(ctx.team(p) == 0 ? 1 : 0)) {
    if (ctx.between(p, o) < radius && slack + mine > ctx.hoop_dist(o)) return true;
  }
  return false;
}

// --- CutMove ---------------------------------------------------------------------------------------

CutMove CutMove::make(Ctx& ctx, std::size_t p, Cut cut, std::uint32_t sector, bool long_range, bool repeat) {
  CutMove m;
  m.spot = offence::spot_in(ctx, p, sector, long_range);
  m.cut = cut;
  m.sector = sector;
  m.long_ = long_range;
  m.repeat = repeat;
  const Point at = ctx.position(p);
  switch (cut) {
    case Cut::Straight:
      break;
    case Cut::Basket:
      m.inside = ctx.zone(p) >= 5;
      break;
    case Cut::Curl: {
      m.mid = {(m.spot[0] + at[0]) / 2.0f, (m.spot[1] + at[1]) / 2.0f};
      m.start_heading = heading(m.mid, at);
      const std::int32_t b = heading(ctx.hoop(ctx.team(p)), m.mid);
      const std::int32_t a = heading(ctx.attacked_hoop(), at);
      m.turn = court::wrap(a - b) < 0 ? -1 : 1;
      m.radius = length(m.mid, at);
      m.run_heading = heading(at, ctx.attacked_hoop());
      break;
    }
    case Cut::Arc: {
      const float c = mirror_sign(ctx, p);
      m.turn = arc_angle(at, c) < arc_angle(m.spot, c) ? 1 : -1;
      const float dx = std::fabs(m.spot[0]) - kHoopX;
      m.radius = std::sqrt(dx * dx + m.spot[1] * m.spot[1]);
      break;
    }
  }
  return m;
}

void CutMove::update(Ctx& ctx, Brain& brain, std::size_t p) {
  const Point at = ctx.position(p);
  switch (cut) {
    case Cut::Straight:
      to_spot(*this, ctx, brain, p, false);
      return;
    case Cut::Basket: {
      if (inside) {
        to_spot(*this, ctx, brain, p, false);
        return;
      }
      const Point own = ctx.hoop(ctx.team(p));
      const float x = own[0] < 0.0f ? -at[0] : at[0];
      const float dx = kHoopX - x;
      if (dx * dx + at[1] * at[1] <= 25.0f) {
        inside = true;
        return;
      }
      brain.move_to(ctx, p, own, 3, 1);
      brain.sprint(ctx, p);
      return;
    }
    case Cut::Curl: {
      const std::int32_t a = heading(mid, at);
      const std::int64_t e0 = turn_between(start_heading, a);
      if (e0 > 298 || inside) {
        inside = true;
        to_spot(*this, ctx, brain, p, true);
        return;
      }
      const std::int64_t e = e0 < 257 ? e0 : 512 - e0;
      const float l = radius + static_cast<float>(e) * 5.0f * 0.00390625f;
      const std::int32_t g = wrapping_add(a, kovo_base::wrapping_mul(28, turn));
      const auto gu = static_cast<std::uint32_t>(g);
      const Point target{mid[0] - l * cos1024((gu + 768) & 1023), mid[1] - l * cos1024(gu & 1023)};
      const std::int32_t h = heading(at, target);
      brain.steer(ctx, p, h, 3, 1, std::nullopt);
      brain.sprint(ctx, p);
      run_heading = h;
      return;
    }
    case Cut::Arc: {
      const float c = mirror_sign(ctx, p);
      const std::int32_t o1 = arc_angle(at, c);
      const std::int32_t o2 = arc_angle(spot, c);
      const std::int32_t s = o1 < o2 ? 1 : -1;
      if (s != turn) {
        finished = true;
        return;
      }
      // Not reduced: the bounds below compare the raw sum.
      const std::int32_t o = o1 + 14 * s;
      const auto ou = static_cast<std::uint32_t>(o);
      float r = radius;
      if (r >= 22.0f && (o < 294 || o > 730)) {
        r = kovo_base::min_number(r, 25.5f) / std::fabs(cos1024((ou + 768) & 1023));
      }
      float x = kHoopX + r * cos1024(ou & 1023);
      float z = r * cos1024((ou + 768) & 1023);
      // Past the side line's reach the run heads for the hoop's line instead.
      if (std::fabs(at[1]) >= 25.5f && z != 0.0f && (z < 0.0f) == (at[1] < 0.0f)) {
        x = x < 0.0f ? -1.0f : 1.0f;
        z = 0.0f;
      }
      const Point target{c * x, c * z};
      std::int32_t speed = 2;
      if (length(at, spot) > 5.0f) {
        speed = 3;
        brain.sprint(ctx, p);
      }
      brain.steer(ctx, p, heading(at, target), speed, 1, std::nullopt);
      return;
    }
  }
}

bool CutMove::done(Ctx& ctx, Brain& brain, std::size_t p, std::uint16_t age) {
  bool over = false;
  if (finished) {
    const std::uint32_t d = ctx.rand();
    brain.push(perim_pause(114 + static_cast<std::int32_t>(d % 60)));
    over = true;
  } else if (age > 42 && ctx.closing_on_ball(p)) {
    brain.push(short_pause(ctx));
    if (repeat) brain.push(make(ctx, p, Cut::Straight, sector, long_, true));
    finished = true;
    over = true;
  }
  if (ctx.holds(p)) {
    finished = true;
    over = true;
  }
  return over;
}

// --- PostCut ----------------------------------------------------------------------------------------

PostCut PostCut::make(Ctx& ctx, std::size_t p, std::uint32_t zone, bool near, bool repeat) {
  PostCut m;
  m.spot = offence::paint_spot(ctx, p, zone, near);
  m.speed_class = length(ctx.position(p), m.spot) < 3.0f ? 1 : 3;
  m.zone = zone;
  m.near = near;
  m.repeat = repeat;
  return m;
}

void PostCut::update(Ctx& ctx, Brain& brain, std::size_t p) {
  if (length(ctx.position(p), spot) < 1.5f) {
    finished = true;
    brain.push(PostPause::make(ctx));
  } else {
    brain.move_to(ctx, p, spot, speed_class, 1);
    if (speed_class == 3) brain.sprint(ctx, p);
  }
  if (brain.front_age >= 43 && ctx.closing_on_ball(p)) {
    if (repeat) {
      brain.push(short_pause(ctx));
      brain.push(make(ctx, p, zone, near, true));
    } else if (ctx.zone(p) >= 5) {
      brain.push(PostPause::make(ctx));
    } else {
      brain.push(short_pause(ctx));
    }
    finished = true;
  }
}

// --- PostPause --------------------------------------------------------------------------------------

PostPause PostPause::make(Ctx& ctx) {
  const std::uint32_t d = ctx.rand();
  PostPause m;
  m.duration = 222 + static_cast<std::int32_t>(d % 132);
  m.watch = true;
  return m;
}

namespace {

// Whether p may start leaning on his man: no team-mate near him or leaning already, the holder out
// on the perimeter and on his side, p facing him with a defender between him and the rim.
bool may_press(const Ctx& ctx, std::size_t p, std::size_t h) {
  for (const std::size_t q : ctx.squad(ctx.team(p))) {
    if (q == p) continue;
    if (ctx.between(p, q) < 12.0f) return false;
    if (q != h && ctx.player(q).body_flags[1] != 0) return false;
  }
  const float reach = ctx.hoop_dist(h);
  if (!(reach > 18.75f && reach < 35.75f)) return false;
  const Point at = ctx.position(p);
  const Point there = ctx.position(h);
  if (!(std::fabs(there[1]) <= 3.0f || same_side(there, at))) return false;
  if (turn_between(ctx.angle_between(p, h), ctx.facing_heading(p)) > 113) return false;
  if (lane_open(ctx, p)) return false;
  if (!defended(ctx, p, 5.5f, 0.0f)) return false;
  if (!deep(at)) return std::fabs(there[0]) <= 27.75f;
  std::int32_t g = ctx.hoop_angle(h);
  if (ctx.hoop(ctx.team(h))[0] < 0.0f) g = 1024 - g;
  return g < 171 || g > 341;
}

// The lean on his man: once started it repeats while the timer is high or a defender is on p; the
// timer counts down only while his second body flag is set.
void press(PostPause& pause, Ctx& ctx, Brain& brain, std::size_t p) {
  const std::optional<std::size_t> h = ctx.holder();
  if (!h) {
    pause.press_timer = 0;
    return;
  }
  const std::int32_t s = pause.press_timer;
  const bool held = s >= 1 && (defended(ctx, p, 6.5f, 1.0f) || s > 48);
  if (!held && !may_press(ctx, p, *h)) {
    pause.press_timer = 0;
    return;
  }
  brain.pad.buttons |= 0x800000;
  if (ctx.player(p).body_flags[1] != 0) {
    if (s > 0) pause.press_timer = s - 1;
  } else {
    pause.press_timer = 60;
  }
}

}  // namespace

bool PostPause::done(Ctx& ctx, Brain& brain, std::size_t p, std::uint16_t age) const {
  if (finished || static_cast<std::int32_t>(age) >= duration) return true;
  // Only a post player stays while the third man heads into the paint.
  if (brain.style != 2) {
    const std::optional<std::size_t> t = ctx.third_man(p);
    if (t) {
      const std::int32_t z = ctx.zone_ahead(*t);
      if (z == 5 || z == 6) return true;
    }
  }
  const std::optional<std::size_t> r = ctx.ball_player();
  if (!r) return true;
  if (ctx.between(p, *r) <= 10.0f) return true;
  return ctx.zone(*r) == ctx.zone(p);
}

void PostPause::update(Ctx& ctx, Brain& brain, std::size_t p) {
  const Point at = ctx.position(p);
  const std::int32_t facing = ctx.facing_heading(p);
  const std::optional<std::size_t> r = ctx.ball_player();

  // Face the ball; only standing square to it does he lean on his man.
  const std::int32_t y = r ? ctx.angle_between(p, *r) : facing;
  if (turn_between(y, facing) >= 128) {
    brain.face(y, 1);
  } else {
    brain.stop(ctx, p);
    press(*this, ctx, brain, p);
  }

  const std::optional<std::size_t> h = ctx.holder();
  if (watch && brain.front_age > 131) {
    if (!h) {
      watch = false;
    } else {
      const std::int32_t z = ctx.zone(*h);
      if (z == 2 || z >= 5 || !same_side(ctx.position(*h), at)) watch = false;
    }
  }

  // A carrier standing still on the far wing draws a flash across the lane.
  if (!r) {
    still = 0;
  } else {
    const std::int32_t z = ctx.zone(*r);
    const Point there = ctx.position(*r);
    if (z <= 4 && !same_side(there, at)) {
      if (z == 2) {
        still = 0;
      } else if (still == 0) {
        still = 1;
        mark = there;
      } else if (length(there, mark) >= 5.0f) {
        still = 0;
      } else {
        still = wrapping_add(still, 1);
        if (still > 65) {
          const std::uint32_t half = z <= 1 ? 5 : 6;
          const std::optional<std::size_t> t = ctx.third_man(p);
          finished = true;
          if (t && ctx.zone_at(*t, ctx.heading_for(*t)) == static_cast<std::int32_t>(half)) return;
          brain.push(PostCut::make(ctx, p, half, z == 1 || z == 3, false));
          return;
        }
      }
    } else {
      still = 0;
    }
  }

  // The screen calls, which the pick-and-roll lesson leaves to the pupil.
  if (ctx.lesson_kind() != std::optional<std::uint8_t>{15}) {
    const std::optional<std::size_t> t = ctx.third_man(p);
    if (h && t) {
      const Point tp = ctx.position(*t);
      const bool boxed = std::fabs(tp[0]) < 27.0f && std::fabs(tp[1]) < 12.0f;
      const std::array<float, 2> v = ctx.player(*t).velocity();
      if (!boxed && ctx.between(*t, p) <= 15.0f && (v[0] != 0.0f || v[1] != 0.0f)) {
        const std::int32_t m = court::heading_of(-v[0], -v[1]);
        const std::int32_t k = ctx.angle_between(*t, p);
        if (turn_between(k, m) < 217 && (!same_side(ctx.position(*h), at) || ctx.zone(*h) == 2)) {
          brain.push(picks::PickOffBall::make(ctx, *t));
          finished = true;
          return;
        }
      }
    }
    if (watch && brain.front_age >= 150 && h && ctx.hoop_dist(*h) < 35.75f) {
      const std::optional<std::size_t> d = plays::defender(ctx, *h);
      if (d && ctx.between(*h, *d) <= 15.0f) {
        brain.push(picks::SetPick::make(*h, true));
        finished = true;
        return;
      }
    }
  }

  // Against a person the post is given up sooner while the lane stays open.
  if (!deep(at) && ctx.person_team[ctx.team(p)] == 1 && lane_open(ctx, p)) {
    duration = kovo_base::wrapping_sub(duration, 1);
  }
}

// --- PerimPlayer ------------------------------------------------------------------------------------

void PerimPlayer::update(Ctx& ctx, Brain& brain, std::size_t p) {
  const std::optional<std::size_t> r = ctx.ball_player();
  if (!r) {
    finished = true;
    return;
  }
  std::int32_t o = ctx.zone(p);
  std::int32_t k = called && ctx.holder() ? ctx.zone_ahead(*r) : ctx.zone(*r);
  const std::optional<std::size_t> t = ctx.third_man(p);
  if (!t) return;
  std::int32_t n = ctx.zone_ahead(*t);

  // Two players in one zone are classed apart: on the perimeter by their angles round the hoop, in
  // the paint the one further from the hoop by his sector.
  if (o == k && o <= 4) {
    const std::int32_t g = court::wrap(ctx.hoop_angle(p) - ctx.hoop_angle(*r));
    const std::int32_t low = o == 4 ? 3 : o;
    o = g >= 0 ? low + 1 : low;
    k = g >= 0 ? low : low + 1;
  } else if (o == k) {
    if (ctx.hoop_dist(p) > ctx.hoop_dist(*r)) {
      o = ctx.sector(p);
    } else {
      k = ctx.sector(*r);
    }
  }

  const bool mirrored = o == 3 || o == 4 || o == 6;
  std::int32_t u = o == 5 ? 3 : o;
  if (mirrored) {
    u = o == 6 ? 3 : 4 - o;
    k = mirror_zone(k);
    n = mirror_zone(n);
  }
  const auto uu = static_cast<std::size_t>(u);
  const auto ku = static_cast<std::size_t>(k);
  const auto nu = static_cast<std::size_t>(n);
  tables::Options list{tables::kCalled[uu][ku][nu], tables::kNone, tables::kNone};
  if (!called) list = tables::kDefault[uu][ku][nu];
  std::size_t count = 0;
  while (count < list.size() && list[count] != tables::kNone) ++count;

  const std::uint32_t d1 = ctx.rand();
  const std::uint8_t option = list[tables::kChoice[count - 1][d1 % 16]];
  const std::int32_t j = option & 15;
  const std::int32_t target = mirrored ? mirror_zone(j) : j;
  const auto zone = static_cast<std::uint32_t>(target);
  const std::uint32_t d2 = ctx.rand();
  const std::uint8_t action = tables::kActions[option >> 4][d2 % 4];

  if (target == ctx.zone(p)) {
    brain.push(CutMove::make(ctx, p, Cut::Straight, zone, false, false));
  } else if (action == 0x10) {
    brain.push(CutMove::make(ctx, p, Cut::Straight, zone, false, false));
  } else if (action == 0x20) {
    if (ctx.hoop_dist(p) > 33.75f) {
      brain.push(CutMove::make(ctx, p, Cut::Straight, static_cast<std::uint32_t>(ctx.zone(p)), false, false));
    } else {
      const std::uint32_t d3 = ctx.rand();
      const auto ticks =
          called ? 60 + static_cast<std::int32_t>(d3 % 24) : 24 + static_cast<std::int32_t>(d3 % 18);
      brain.push(perim_pause(ticks));
    }
  } else if (action == 0x40) {
    const Cut cut = std::abs(ctx.zone(p) - target) >= 2 ? Cut::Basket : Cut::Curl;
    brain.push(CutMove::make(ctx, p, cut, zone, false, false));
  } else if (action == 0x80) {
    brain.push(CutMove::make(ctx, p, Cut::Arc, zone, false, false));
  }
  finished = true;
}

// --- PostPlayer -------------------------------------------------------------------------------------

bool PostPlayer::near(Ctx& ctx, Brain& brain, std::size_t p) {
  const std::int32_t zone = ctx.zone(p);
  if (zone <= 4) {
    brain.push(PerimPlayer{false, false});
    return true;
  }
  const std::optional<std::size_t> r = ctx.ball_player();
  if (!r) return false;
  const std::optional<std::size_t> t = ctx.third_man(p);
  if (!t) return false;

  // The octant of p seen from the carrier, rounded to the nearest eighth of a turn: the unreduced
  // heading rounds down, so headings just below 0 fall in octant 7.
  const Point at = ctx.position(p);
  const Point from = ctx.position(*r);
  const std::int32_t h = angle::unmasked_steps_of_direction(at[0] - from[0], at[1] - from[1]);
  std::int32_t o = ((h + 64) >> 7) & 7;
  if (ctx.hoop(ctx.team(p))[0] < 0.0f) o ^= 4;
  const bool far_half = zone == 6;
  if (far_half) o = (4 - o) & 7;

  const tables::Choices& row = tables::kOctants[deep(at) ? 1 : 0][static_cast<std::size_t>(o)];
  const auto seen = [far_half](tables::Choice c) {
    if (far_half) c.value = static_cast<std::uint8_t>(c.post ? other_post(c.value) : 4u - c.value);
    return c;
  };
  const tables::Choice first = seen(row.first);
  const bool taken = ctx.zone_at(*t, ctx.heading_for(*t)) == first.value;
  const tables::Choice pick = taken ? seen(row.alternative) : first;
  if (pick.post) {
    brain.push(PostCut::make(ctx, p, pick.value, true, false));
  } else {
    brain.push(CutMove::make(ctx, p, Cut::Straight, pick.value, false, false));
  }
  return true;
}

void PostPlayer::update(Ctx& ctx, Brain& brain, std::size_t p) {
  brain.stop(ctx, p);
  const std::optional<std::size_t> r = ctx.ball_player();
  if (!r) {
    finished = true;
    return;
  }
  const bool open = lane_open(ctx, p);
  const std::optional<std::size_t> t = ctx.third_man(p);
  if (!t) return;
  const std::int32_t w = ctx.zone(p);
  const std::int32_t v = ctx.zone_ahead(*r);
  const std::int32_t f = ctx.zone_ahead(*t);
  if (w == v || ctx.between(p, *r) <= 10.0f) {
    finished = near(ctx, brain, p);
    return;
  }
  const Point at = ctx.position(p);
  const Point qr = ctx.heading_for(*r);
  const auto own = static_cast<std::uint32_t>(w);

  if (w >= 5) {
    if (same_side(qr, at)) {
      // Hold this half of the paint with an open lane, else cross to the other one.
      std::uint32_t z = own;
      bool deep_spot = true;
      if (!(open && w != f)) {
        const std::uint32_t d = ctx.rand();
        z = other_post(own);
        deep_spot = (d & 1) != 0;
      }
      if (static_cast<std::int32_t>(z) != f) {
        brain.push(PostCut::make(ctx, p, z, deep_spot, false));
        finished = true;
      } else {
        finished = near(ctx, brain, p);
      }
      return;
    }
    const Point qt = ctx.heading_for(*t);
    if (v <= 4 && !same_side(qr, qt)) {
      brain.push(PostCut::make(ctx, p, other_post(own), v == 1 || v == 3, false));
    } else {
      const std::uint32_t d = ctx.rand();
      if (d % 2 == 0) {
        brain.push(PerimPlayer{false, false});
      } else {
        brain.push(PostCut::make(ctx, p, own, !deep(at), false));
      }
    }
    finished = true;
    return;
  }

  // Outside the paint: out to the perimeter or into the paint.
  const float c = mirror_sign(ctx, p);
  bool paint = false;
  if (v >= 5 && f >= 5) {
    paint = false;
  } else if (v <= 4 && f <= 4) {
    paint = true;
  } else if (open && !same_side(qr, at) && !same_side(ctx.heading_for(*t), at)) {
    paint = true;
  } else if (f >= 5) {
    paint = false;
  } else {
    const bool on_its_half = v == 5 ? c * at[1] < 0.0f : c * at[1] > 0.0f;
    paint = !on_its_half;
  }
  if (paint) {
    const std::uint32_t z = c * at[1] > 0.0f ? 6 : 5;
    const bool deep_spot = (v <= 4 ? (v == 1 || v == 3) : !deep(ctx.position(*r))) || open;
    brain.push(PostCut::make(ctx, p, z, deep_spot, false));
  } else {
    brain.push(PerimPlayer{false, false});
  }
  finished = true;
}

}  // namespace kovo_sim::ai::spots
