// One tick of a running set play: the court is watched and the script's next orders given. Each
// kind's tick lists its steps in the order they run, the steps just above it; kinds 0 to 10 are
// here, 11 to 15 in plays_update_steps.cpp, and the update at the end picks the kind's tick.
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include "base/num.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/plays.hpp"
#include "kovo_sim/ai/plays_orders.hpp"
#include "kovo_sim/ai/strategy.hpp"

namespace kovo_sim::ai::plays {

namespace {

using orders::apart;
using orders::give;
using orders::holds;
using orders::in_paint;
using orders::queue;
using orders::ref;
using orders::stick_free;
using orders::to_go;
using orders::watch_ball;
using orders::who;
using strategy::front_is;

// A stored reference that names one of the world's players.
std::optional<std::size_t> player_of(const Ctx& ctx, std::int32_t v) {
  if (v < 0 || static_cast<std::size_t>(v) >= ctx.players()) return std::nullopt;
  return static_cast<std::size_t>(v);
}

}  // namespace

// --- PostFeed ---

// The post man posts up on the catch, once.
void ticks::post_feed(Play& play, Ctx& ctx, std::span<Brain> brains) {
  const std::optional<std::size_t> p = who(play.post);
  if (p && holds(ctx, p) && play.memo[0] == 0) {
    play.memo[0] = 1;
    give(ctx, brains, *p, offence::PostUp::make(ctx));
  }
}

// --- FeedCut and FeedCutFinish (receiver r) ---

namespace {

// Spacing: once the ball is away from the offence's hands and the receiver stands in his cut's
// zone or in the paint, the other two watch the ball.
void spacing(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team, std::size_t r) {
  std::array<std::int32_t, 10>& memo = play.memo;
  if (memo[4] == 0 && !holder(ctx, team) && (ctx.zone(r) == memo[6] || in_paint(ctx.zone(r)))) {
    memo[4] = 1;
    put(ctx, brains, player_of(ctx, memo[2]), watch_ball());
    put(ctx, brains, player_of(ctx, memo[3]), watch_ball());
  }
}

// The catch: a receiver other than the handler who gets the ball pauses with it, and the tick
// ends there; whether he did.
bool the_catch(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t r) {
  if (who(play.handler) != r && holds(ctx, r) && play.memo[7] == 0) {
    give(ctx, brains, r, orders::plain_pause());
    play.memo[7] = 1;
    return true;
  }
  return false;
}

// The pause, counted in ticks: a receiver who may drive does so once his lane is open after 9
// ticks, or after 60 whatever the lane; one who may not shoots after 9 ticks when he can act, is
// inside 30.75 ft and his shot is good enough, and isolates otherwise.
void the_pause(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t r) {
  std::array<std::int32_t, 10>& memo = play.memo;
  if (!front_is<offence::CarrierPause>(orders::brain(brains, r))) return;
  memo[7] = kovo_base::wrapping_add(memo[7], 1);
  const std::int32_t t = memo[7];
  if (play.kind == 2 || memo[8] != 0) {
    if (t > 60 || (t > 9 && offence::path_open_ignoring(ctx, r, std::nullopt)))
      give(ctx, brains, r, offence::Drive::make(ctx, r));
  } else if (t > 9) {
    if (offence::can_act(ctx, r) && ctx.hoop_dist(r) < 30.75f && offence::quality(ctx, r) > 5) {
      give(ctx, brains, r, offence::Shoot::make(ctx, r));
    } else {
      give(ctx, brains, r, orders::iso());
    }
  }
}

}  // namespace

// The receiver is fed on his cut: spacing, then the catch or the pause.
void ticks::feed_cut(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  const std::optional<std::size_t> r = who(play.memo[1]);
  if (!r) return;
  spacing(play, ctx, brains, team, *r);
  if (the_catch(play, ctx, brains, *r)) return;
  the_pause(play, ctx, brains, *r);
}

// --- CutterPlay (handler h, cutter k) ---

namespace {

// The cutter with the ball drives, once.
void cutter_drives(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t k) {
  if (play.memo[5] == 0) {
    play.memo[5] = 1;
    give(ctx, brains, k, offence::Drive::make(ctx, k));
  }
}

// The cutter's countdown: before it starts, a cutter still 20 ft or more from the hoop cuts again;
// once it runs, each tick he stands inside 20 ft with his back to the hoop counts one down, and at
// zero the handler feeds him if he can pass, else the count waits at one.
void cutter_countdown(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t h, std::size_t k) {
  std::array<std::int32_t, 10>& memo = play.memo;
  const std::int32_t c = memo[2];
  const float d = ctx.hoop_dist(k);
  if (c < 1) {
    if (d >= 20.0f) play.cutter_cut(ctx, brains, false);
  } else if (d < 20.0f) {
    // The cutter turns his back on the hoop: his facing's reverse near his bearing from it.
    const float back = (ctx.player(k).facing + std::numbers::pi_v<float>)*162.97466f + 0.5f;
    const std::int32_t f = kovo_base::sat_cast<std::int32_t>(back) & 1023;
    const std::int32_t a = court::wrap(f - ctx.angle_to_hoop(k));
    if (std::abs(a) < 200) {
      memo[2] = c - 1;
      if (c == 1) {
        if (can_pass(ctx, brains, h, 6)) {
          give(ctx, brains, h, offence::Pass::make(ctx, k));
        } else {
          memo[2] = 1;
        }
      }
    }
  }
}

// The late feed: after 177 ticks a handler who can pass feeds the featured man inside 32 ft.
void late_feed(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t h) {
  const std::optional<std::size_t> f = who(play.featured);
  if (play.age > 177 && can_pass(ctx, brains, h, 6) && f && f != h && ctx.hoop_dist(*f) < 32.0f)
    give(ctx, brains, h, offence::Pass::make(ctx, *f));
}

// The handler with the ball, unless he is passing already: the cutter's countdown, the late feed.
void handler_feeds(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t h, std::size_t k) {
  if (ctx.passing_now(h, orders::brain(brains, h))) return;
  cutter_countdown(play, ctx, brains, h, k);
  late_feed(play, ctx, brains, h);
}

}  // namespace

// The handler holds at his spot while the cutter cuts: the cutter with the ball drives, the handler
// with it feeds; with the ball anywhere else the third player watches it, once.
void ticks::cutter_play(Play& play, Ctx& ctx, std::span<Brain> brains) {
  const std::optional<std::size_t> h = who(play.handler);
  const std::optional<std::size_t> k = who(play.memo[0]);
  if (!k || !h) return;
  if (holds(ctx, k)) {
    cutter_drives(play, ctx, brains, *k);
  } else if (holds(ctx, h)) {
    handler_feeds(play, ctx, brains, *h, *k);
  } else if (play.memo[4] == 0) {
    play.memo[4] = 1;
    put(ctx, brains, who(play.memo[1]), watch_ball());
  }
}

// --- ScreenOrShooter and ScreenOrFinisher ---

namespace {

// The pass branch, while the ball is with the offence: the pass target with it becomes the handler
// and gets his screen; the handler with it waits; anyone else with it ends the play.
void pass_branch(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  const std::optional<std::size_t> b = holder(ctx, team);
  if (!b) return;
  if (static_cast<std::int32_t>(*b) == play.memo[3]) {
    play.handler = play.memo[3];
    play.memo[3] = -1;
    play.set_screen(ctx, brains);
  } else if (b != who(play.handler)) {
    play.ended = true;
  }
}

// The screen branch: the play ends without a handler or screener or once either's pick is done.
// Until the pick is ordered the ticks each has his stick released are counted; the screener sets
// the pick when both stand released in their zones or both counts pass 24, or counts as ordered
// when he already runs one, and then the other team-mate watches the ball.
void screen_branch(Play& play, Ctx& ctx, std::span<Brain> brains) {
  std::array<std::int32_t, 10>& memo = play.memo;
  const std::optional<std::size_t> h = who(play.handler);
  const std::optional<std::size_t> s = player_of(ctx, memo[1]);
  if (!h || !s || orders::brain(brains, *h).pick_flag || orders::brain(brains, *s).pick_flag) {
    play.ended = true;
    return;
  }
  if (memo[4] != 0) return;
  memo[7] = stick_free(ctx, *h) ? kovo_base::wrapping_add(memo[7], 1) : 0;
  memo[8] = stick_free(ctx, *s) ? kovo_base::wrapping_add(memo[8], 1) : 0;
  const bool placed =
      ctx.zone(*h) == memo[5] && stick_free(ctx, *h) && ctx.zone(*s) == memo[6] && stick_free(ctx, *s);
  if (placed || (memo[7] > 24 && memo[8] > 24)) {
    memo[4] = 1;
    give(ctx, brains, *s, picks::SetPick::make(ctx.holder(), false));
  } else if (orders::brain(brains, *s).front_kind() == 1) {
    memo[4] = 1;
  } else {
    return;
  }
  put(ctx, brains, player_of(ctx, memo[2]), watch_ball());
}

}  // namespace

// A screen for the handler, or first a pass to a shooter: the pass branch while a target is named,
// else the screen branch.
void ticks::screen_or_shooter(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  if (play.memo[3] != -1) {
    pass_branch(play, ctx, brains, team);
  } else {
    screen_branch(play, ctx, brains);
  }
}

// --- HandOff and HandOffLong (handler h, perimeter man q, post man p) ---

namespace {

// The hand-off, pending: the perimeter man who gets the ball becomes the handler (the handler the
// perimeter man) and dribbles to the top to pause there.
void take_hand_off(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t h, std::size_t q) {
  if (!holds(ctx, q)) return;
  play.memo[3] = 0;
  play.handler = play.perim;
  play.perim = ref(h);
  give(ctx, brains, q, moves::CarrierMove::make(ctx, q, 2, true));
  queue(brains, q, orders::plain_pause());
}

// The first cuts, once the handler is at the top: the perimeter man cuts straight to his sector
// (from the top to the side he stands on), the post man to the side of the paint he stands on.
void first_cuts(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t h, std::size_t q, std::size_t p) {
  std::array<std::int32_t, 10>& memo = play.memo;
  if (ctx.zone(h) != 2) return;
  memo[1] = 1;
  std::int32_t s = ctx.sector(q);
  if (s == 2) s = ctx.across(q) < 0.0f ? 1 : 3;
  memo[4] = s;
  give(ctx, brains, q,
       spots::CutMove::make(ctx, q, spots::Cut::Straight, static_cast<std::uint32_t>(s), false, true));
  memo[5] = ctx.across(p) < 0.0f ? 5 : 6;
  give(ctx, brains, p, spots::PostCut::make(ctx, p, static_cast<std::uint32_t>(memo[5]), true, true));
}

// The second cuts, once the perimeter man is outside the paint and the post man in it: the
// perimeter man cuts to the basket, for one of the two sectors across the court (drawn), and the
// post man picks for him.
void second_cuts(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t q, std::size_t p) {
  std::array<std::int32_t, 10>& memo = play.memo;
  if (!(ctx.zone(q) <= 4 && in_paint(ctx.zone(p)))) return;
  memo[2] = 1;
  const std::int32_t base = ctx.sector(q) < 2 ? 3 : 0;
  const std::uint32_t r = ctx.rand();
  memo[4] = base + static_cast<std::int32_t>(r % 2);
  give(ctx, brains, q,
       spots::CutMove::make(ctx, q, spots::Cut::Basket, static_cast<std::uint32_t>(memo[4]), play.kind == 9,
                            false));
  give(ctx, brains, p, picks::PickOffBall::make(ctx, q));
}

// The pass to the cutter, when the handler can pass: not while the cutter (where he is when in
// the air, else where he heads) or his heading point is within 11 ft of his team's hoop, and only
// when he reaches his point within 55 ticks.
void pass_to_cutter(Ctx& ctx, std::span<Brain> brains, std::size_t team, std::size_t h, std::size_t q) {
  if (!can_pass(ctx, brains, h, 6)) return;
  const Point g = ctx.hoop(team);
  const Point a = ctx.height(q) > 0.0f ? ctx.position(q) : ctx.heading_for(q);
  if (apart(a, g) <= 11.0f || apart(ctx.heading_for(q), g) <= 11.0f) return;
  if (to_go(ctx, q) < std::fabs(ctx.player(q).speed) * 55.0f / 60.0f)
    give(ctx, brains, h, offence::Pass::make(ctx, q));
}

}  // namespace

// The hand-off and the cuts: the pending hand-off, else the first step not yet ordered.
void ticks::hand_off_and_cut(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  const std::optional<std::size_t> h = who(play.handler);
  const std::optional<std::size_t> q = who(play.perim);
  const std::optional<std::size_t> p = who(play.post);
  if (!q || !h || !p) return;
  if (play.memo[3] != 0) {
    take_hand_off(play, ctx, brains, *h, *q);
  } else if (play.memo[1] == 0) {
    first_cuts(play, ctx, brains, *h, *q, *p);
  } else if (play.memo[2] == 0) {
    second_cuts(play, ctx, brains, *q, *p);
  } else {
    pass_to_cutter(ctx, brains, team, *h, *q);
  }
}

// --- KickOut (holder b) ---

namespace {

// A new holder becomes the handler, and the post and perimeter men are found again by role.
void follow_holder(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team, std::size_t b) {
  if (static_cast<std::int32_t>(b) == play.handler) return;
  play.handler = static_cast<std::int32_t>(b);
  play.post = ref(orders::with_role(ctx, brains, team, 2));
  play.perim = ref(orders::with_role(ctx, brains, team, 3));
}

// Headed into the paint before a drive is chosen: the featured man pulls up, anyone else kicks out.
void into_paint(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team, std::size_t b) {
  if (static_cast<std::int32_t>(b) == play.featured) {
    play.pull_up(ctx, brains);
  } else {
    (void)play.kick_to_shooter(ctx, brains, team);
  }
}

// The ticks the holder may keep the ball before the kick-out is forced: 240, less for rating 1
// below 50, and less again for rating 7 below 50.
std::int32_t hold_limit(const Ctx& ctx, std::size_t b) {
  const std::int32_t skill = ctx.rating(b, 1);
  std::int32_t limit =
      skill > 49
          ? 240
          : 240 - kovo_base::sat_cast<std::int32_t>(static_cast<float>(50 - skill) * 1.5f / 50.0f * 60.0f);
  const std::int32_t shooting = ctx.rating(b, 7);
  if (shooting <= 49)
    limit -= kovo_base::sat_cast<std::int32_t>(static_cast<float>(50 - shooting) / 50.0f * 60.0f);
  return limit;
}

}  // namespace

// The handler penetrates and kicks out. The ticks the offence holds the ball are counted (from 0
// again whenever it does not) and a new holder becomes the handler; one neither busy nor passing
// then pulls up after an ordered kick-out, or is dealt with on his way into the paint, or is made
// to kick out (else pull up) once his time is up unless the running shot clock shows 5 seconds or
// fewer, or pulls up at his point.
void ticks::kick_out(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  std::array<std::int32_t, 10>& memo = play.memo;
  const std::optional<std::size_t> b = holder(ctx, team);
  if (!b) {
    memo[2] = 0;
    return;
  }
  memo[2] = kovo_base::wrapping_add(memo[2], 1);
  const std::int32_t t = memo[2];
  follow_holder(play, ctx, brains, team, *b);
  if (offence::busy(ctx, *b) || ctx.passing_now(*b, orders::brain(brains, *b))) return;
  if (memo[1] != 0) {
    memo[0] = -1;
    memo[1] = 0;
    play.pull_up(ctx, brains);
    return;
  }
  std::int32_t limit = 1440;
  if (memo[3] == 0) {
    if (in_paint(ctx.zone_ahead(*b))) {
      into_paint(play, ctx, brains, team, *b);
      return;
    }
    limit = hold_limit(ctx, *b);
  }
  if (t > limit && !offence::clock_below(ctx, 6)) {
    play.featured = -1;
    if (!play.kick_to_shooter(ctx, brains, team)) play.pull_up(ctx, brains);
    return;
  }
  if (memo[3] != 0) return;
  if (to_go(ctx, *b) < 4.0f) play.pull_up(ctx, brains);
}

// Each kind's tick; kinds 1 and 4, and any other, have none.
void Play::update(Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  switch (kind) {
    case 0:
      ticks::post_feed(*this, ctx, brains);
      return;
    case 2:
    case 3:
      ticks::feed_cut(*this, ctx, brains, team);
      return;
    case 5:
      ticks::cutter_play(*this, ctx, brains);
      return;
    case 6:
    case 7:
      ticks::screen_or_shooter(*this, ctx, brains, team);
      return;
    case 8:
    case 9:
      ticks::hand_off_and_cut(*this, ctx, brains, team);
      return;
    case 10:
      ticks::kick_out(*this, ctx, brains, team);
      return;
    case 11:
      ticks::penetrate(*this, ctx, brains);
      return;
    case 12:
      ticks::relocate(*this, ctx, brains);
      return;
    case 13:
      ticks::post_and_cut(*this, ctx, brains, team);
      return;
    case 14:
      ticks::post_cut_call(*this, ctx, brains);
      return;
    case 15:
      ticks::alley_oop(*this, ctx, brains, team);
      return;
    default:
      return;
  }
}

}  // namespace kovo_sim::ai::plays
