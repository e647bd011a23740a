// A set play's start with its first orders, its end test and the opportunities it leaves open.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "base/num.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/plays.hpp"
#include "kovo_sim/ai/plays_orders.hpp"

namespace kovo_sim::ai::plays {

namespace {

using orders::give;
using orders::in_paint;
using orders::queue;
using orders::ref;
using orders::watch_ball;
using orders::who;

// Of two team-mates passing a test (bit 0 the first, bit 1 the second), the one a draw picks: the
// draw is made whichever passed and decides only when both did.
std::optional<std::size_t> pick_of(Ctx& ctx, std::uint32_t bits, std::optional<std::size_t> first,
                                   std::optional<std::size_t> second) {
  const std::uint32_t r = ctx.rand();
  if (bits == 1) return first;
  if (bits == 2) return second;
  return r % 2 == 0 ? first : second;
}

std::uint32_t bits_of(std::optional<std::size_t> first, std::optional<std::size_t> second, auto&& test) {
  return (first && test(*first) ? 1u : 0u) + (second && test(*second) ? 2u : 0u);
}

float across_or_zero(const Ctx& ctx, std::optional<std::size_t> p) { return p ? ctx.across(*p) : 0.0f; }

// The ticks of a time in seconds, trunc(60 v), saturating (NaN 0).
std::int32_t ticks_of(float seconds) { return kovo_base::sat_cast<std::int32_t>(60.0f * seconds); }

// A fresh play of `kind` with its roles: the post man and the perimeter man by their Brains' role
// bytes, the ball's holder as its handler and the featured man; its memo cleared (kinds 3, 7 and 9
// start its first word at 1). Without a post man, a perimeter man or a handler it is over at once.
// The handler.
std::optional<std::size_t> cast(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team,
                                std::int32_t kind, std::optional<std::size_t> featured_player) {
  const std::span<const Brain> seen(brains.data(), brains.size());
  play.post = ref(orders::with_role(ctx, seen, team, 2));
  play.perim = ref(orders::with_role(ctx, seen, team, 3));
  const std::optional<std::size_t> h = holder(ctx, team);
  play.handler = ref(h);
  play.featured = ref(featured_player);
  play.kind = kind;
  play.age = 0;
  play.memo = {};
  if (kind == 3 || kind == 7 || kind == 9) play.memo[0] = 1;
  play.ended = play.post < 0 || play.perim < 0 || !h;
  return h;
}

// --- The kinds' first orders ---
// Each gives a fresh play's first orders for its kind, with its draws in a fixed order; some end
// the play at once. The handler holds the ball.
struct Start {
  std::size_t team = 0;
  std::int32_t kind = 0;
  std::size_t handler = 0;
  std::optional<std::size_t> featured;
};

// 0: a team-mate who can post up (the featured man, else one of the other two who can, a draw
// choosing between two) posts on the handler's side or the other and the handler feeds him; the
// third man watches the ball. A draw first for the inside or outside post.
void start_post_feed(Play& play, Ctx& ctx, std::span<Brain> brains, const Start& start) {
  const std::size_t team = start.team;
  const std::size_t hp = start.handler;
  const std::optional<std::size_t> f = start.featured;
  std::array<std::int32_t, 10>& memo = play.memo;
  const bool inside = ctx.rand() % 2 == 0;
  memo[2] = inside ? 1 : 0;
  std::optional<std::size_t> m;
  if (f && *f != hp && can_post(ctx, team, *f)) {
    m = f;
  } else {
    const auto first = ctx.other_of(hp, false);
    const auto second = ctx.other_of(hp, true);
    const std::uint32_t bits = bits_of(first, second, [&](std::size_t p) { return can_post(ctx, team, p); });
    if (bits == 0) {
      play.ended = true;
      memo[2] = 0;
      return;
    }
    m = pick_of(ctx, bits, first, second);
  }
  if (!m) {
    play.ended = true;
    return;
  }
  const std::optional<std::size_t> third = ctx.third_of(*m, hp);
  play.post = ref(m);
  play.perim = ref(third);
  memo[1] = ctx.across(hp) > across_or_zero(ctx, third) ? 6 : 5;
  give(ctx, brains, hp, offence::Feeder::make(ctx, hp, *m, memo[1], memo[2] != 0));
  give(ctx, brains, *m,
       spots::PostCut::make(ctx, *m, static_cast<std::uint32_t>(memo[1]), memo[2] != 0, true));
  put(ctx, brains, third, watch_ball());
}

// 1: the handler (his queue cleared) carries the ball out of the top or from far out to a wing,
// then posts up; the other two watch the ball.
void start_post_up(Play& play, Ctx& ctx, std::span<Brain> brains, const Start& start) {
  const std::size_t hp = start.handler;
  orders::brain(brains, hp).clear(ctx, hp);
  if (ctx.zone(hp) == 2 || ctx.hoop_dist(hp) > 28.75f)
    queue(brains, hp, moves::CarrierMove::make(ctx, hp, ctx.across(hp) >= 0.0f ? 3 : 1, false));
  queue(brains, hp, offence::PostUp::make(ctx));
  put(ctx, brains, who(play.perim), watch_ball());
  put(ctx, brains, who(play.post), watch_ball());
}

// 2 and 3: a cutter (the featured man, else a team-mate who suits the kind; in kind 2 one draw in
// eight calls it off) cuts straight to the side the handler feeds; without one the handler plays
// alone: a drive, a post-up or an isolation, or in kind 2 a carry and a pause.
void start_feed_cut(Play& play, Ctx& ctx, std::span<Brain> brains, const Start& start) {
  const std::size_t team = start.team;
  const std::int32_t kind = start.kind;
  const std::size_t hp = start.handler;
  const std::optional<std::size_t> h = hp;
  const std::optional<std::size_t> f = start.featured;
  std::array<std::int32_t, 10>& memo = play.memo;
  std::optional<std::size_t> x;
  if (f) {
    if (*f != hp) x = f;
  } else {
    const auto first = ctx.other_of(hp, false);
    const auto second = ctx.other_of(hp, true);
    const std::uint32_t bits =
        bits_of(first, second, [&](std::size_t p) { return partner_ok(ctx, team, kind == 3, p); });
    bool chosen = bits != 0;
    if (chosen && kind == 2) {
      const std::uint32_t r = ctx.rand();
      if ((r & 7) == 0) chosen = false;
    }
    if (chosen) {
      x = pick_of(ctx, bits, first, second);
      if (x == hp) x.reset();
    }
  }
  if (x) {
    const std::optional<std::size_t> third = ctx.third_of(hp, *x);
    memo[5] = 1;
    memo[1] = ref(x);
    memo[2] = ref(h);
    memo[3] = ref(third);
    memo[6] = across_or_zero(ctx, third) <= ctx.across(hp) ? 3 : 1;
    give(ctx, brains, hp, offence::Feeder::make(ctx, hp, *x, memo[6], false));
    memo[8] = kind == 2 ? 1 : 0;
    give(
        ctx, brains, *x,
        spots::CutMove::make(ctx, *x, spots::Cut::Straight, static_cast<std::uint32_t>(memo[6]), true, true));
    put(ctx, brains, third, watch_ball());
    return;
  }
  // The handler acts alone.
  memo[1] = ref(h);
  memo[6] = ctx.across(hp) > 0.0f ? 3 : 1;
  const bool open = offence::path_open_ignoring(ctx, hp, std::nullopt);
  if (kind == 3) {
    if (open && ctx.hoop_dist(hp) <= 22.0f) {
      memo[8] = 1;
      if (ctx.zone(hp) < 5) {
        give(ctx, brains, hp, offence::Drive::make(ctx, hp));
      } else {
        give(ctx, brains, hp, offence::PostUp::make(ctx));
      }
    } else {
      memo[8] = 0;
      give(ctx, brains, hp, orders::iso());
    }
  } else {
    memo[8] = 1;
    if (in_paint(ctx.zone(hp))) {
      give(ctx, brains, hp, offence::PostUp::make(ctx));
    } else if (open) {
      give(ctx, brains, hp, offence::Drive::make(ctx, hp));
    } else {
      give(ctx, brains, hp, moves::CarrierMove::make(ctx, hp, static_cast<std::uint32_t>(memo[6]), true));
      queue(brains, hp, orders::eager_pause());
    }
  }
  const auto first = ctx.other_of(hp, false);
  const auto second = ctx.other_of(hp, true);
  memo[2] = ref(first);
  memo[3] = ref(second);
  put(ctx, brains, first, watch_ball());
  put(ctx, brains, second, watch_ball());
}

// 5: the handler carries the ball to his sector and pauses while the cutter (the featured man,
// else the perimeter man) makes his first cut; the third man watches the ball.
void start_cutter_play(Play& play, Ctx& ctx, std::span<Brain> brains, const Start& start) {
  const std::size_t hp = start.handler;
  const std::optional<std::size_t> f = start.featured;
  std::array<std::int32_t, 10>& memo = play.memo;
  memo[2] = memo[3] = memo[4] = memo[5] = 0;
  std::optional<std::size_t> k;
  if (f && *f != hp) {
    k = f;
  } else {
    k = who(play.perim);
    play.featured = play.perim;
  }
  memo[0] = ref(k);
  const auto s = static_cast<std::uint32_t>(ctx.sector(hp));
  give(ctx, brains, hp, moves::CarrierMove::make(ctx, hp, s, true));
  queue(brains, hp, orders::plain_pause());
  play.cutter_cut(ctx, brains, true);
  const std::optional<std::size_t> third = k ? ctx.third_of(hp, *k) : std::nullopt;
  memo[1] = ref(third);
  put(ctx, brains, third, watch_ball());
}

// 6 and 7: a screen for a handler who shoots well (kind 7: from range too); else a pass to the
// first of the featured, the perimeter and the post man who does, else a screen all the same.
void start_screen_or_shooter(Play& play, Ctx& ctx, std::span<Brain> brains, const Start& start) {
  const std::int32_t kind = start.kind;
  const std::size_t hp = start.handler;
  const std::optional<std::size_t> f = start.featured;
  std::array<std::int32_t, 10>& memo = play.memo;
  memo[7] = 0;
  memo[1] = memo[2] = memo[3] = -1;
  const auto good = [&](std::size_t p) {
    return ctx.rating(p, 7) > 49 && (kind != 7 || ctx.rating(p, 1) > 49);
  };
  const auto pass_to = [&](std::size_t p) {
    give(ctx, brains, hp, offence::Pass::make(ctx, p));
    memo[3] = static_cast<std::int32_t>(p);
  };
  if (good(hp)) {
    play.set_screen(ctx, brains);
  } else if (f && *f != hp && good(*f)) {
    pass_to(*f);
  } else if (const auto q = who(play.perim); q && good(*q)) {
    pass_to(*q);
  } else if (const auto p = who(play.post); p && good(*p)) {
    pass_to(*p);
  } else {
    play.set_screen(ctx, brains);
  }
}

// 8 and 9: with both team-mates up the court, the handler goes to the top, or hands off to the
// one of them who suits it (the more open one when neither is featured) and the other posts;
// either far back ends the play.
void start_hand_off_and_cut(Play& play, Ctx& ctx, std::span<Brain> brains, const Start& start) {
  const std::size_t hp = start.handler;
  std::array<std::int32_t, 10>& memo = play.memo;
  memo[2] = 0;
  const std::size_t p = *who(play.post);
  const std::size_t q = *who(play.perim);
  if (ctx.up_court(p) < -10.0f || ctx.up_court(q) < -10.0f) {
    play.ended = true;
    return;
  }
  const std::int32_t zh = ctx.zone(hp);
  const bool other_featured = play.featured != play.handler;
  if ((other_featured && zh >= 1 && zh <= 3) || (in_paint(zh) && std::fabs(ctx.position(hp)[0]) <= 28.75f)) {
    play.go_to_top(ctx, brains);
  } else if (Play::fit(ctx, play.featured, play.handler, q)) {
    play.hand_off_ball(ctx, brains, q, p);
  } else if (Play::fit(ctx, play.featured, play.handler, p)) {
    play.hand_off_ball(ctx, brains, p, q);
  } else if (other_featured) {
    play.go_to_top(ctx, brains);
  } else if (offence::openness(ctx, p) > offence::openness(ctx, q)) {
    play.hand_off_ball(ctx, brains, p, q);
  } else {
    play.hand_off_ball(ctx, brains, q, p);
  }
}

// 10: from the paint a handler who is not the featured man kicks the ball out to a shooter;
// otherwise he pulls up.
void start_kick_out(Play& play, Ctx& ctx, std::span<Brain> brains, const Start& start) {
  const std::size_t team = start.team;
  const std::size_t hp = start.handler;
  std::array<std::int32_t, 10>& memo = play.memo;
  memo[0] = -1;
  memo[1] = memo[2] = memo[3] = 0;
  if (play.featured != play.handler && in_paint(ctx.zone(hp)) && play.kick_to_shooter(ctx, brains, team))
    return;
  play.pull_up(ctx, brains);
}

// 11: the penetration set-up, unless a team-mate shoots better than the handler and takes a
// hand-off (the featured handler near the middle sets up in any case).
void start_penetrate(Play& play, Ctx& ctx, std::span<Brain> brains, const Start& start) {
  const std::size_t hp = start.handler;
  const std::optional<std::size_t> f = start.featured;
  std::array<std::int32_t, 10>& memo = play.memo;
  memo[0] = 0;
  memo[2] = 0;
  const std::optional<std::size_t> p = who(play.post);
  const std::optional<std::size_t> q = who(play.perim);
  const std::int32_t shooting = ctx.rating(hp, 7);
  if (play.featured != play.handler && std::fabs(ctx.position(hp)[0]) <= 32.0f && shooting > 39) {
    play.pen_setup(ctx, brains);
  } else if (q && q != f && shooting < ctx.rating(*q, 7)) {
    play.hand_off(ctx, brains, q, p);
  } else if (p && p != f && shooting < ctx.rating(*p, 7)) {
    play.hand_off(ctx, brains, p, q);
  } else {
    play.pen_setup(ctx, brains);
  }
}

// 12: the handler carries the ball to the corner on his side and pauses (a featured post man
// swaps roles with the perimeter man).
void start_relocate(Play& play, Ctx& ctx, std::span<Brain> brains, const Start& start) {
  const std::size_t hp = start.handler;
  const std::optional<std::size_t> f = start.featured;
  std::array<std::int32_t, 10>& memo = play.memo;
  for (std::size_t k = 0; k <= 6; ++k) memo[k] = 0;
  if (f && play.featured == play.post) std::swap(play.post, play.perim);
  memo[7] = std::signbit(ctx.across(hp)) ? 0 : 4;
  give(ctx, brains, hp, moves::CarrierMove::make(ctx, hp, static_cast<std::uint32_t>(memo[7]), false));
  queue(brains, hp, orders::plain_pause());
}

// 13: the handler carries the ball to the wing and pauses, the post man cuts to the post and the
// perimeter man cuts straight; the wait for the post pass is the team's skill in ticks.
void start_post_and_cut(Play& play, Ctx& ctx, std::span<Brain> brains, const Start& start) {
  const std::size_t team = start.team;
  const std::size_t hp = start.handler;
  const std::optional<std::size_t> f = start.featured;
  std::array<std::int32_t, 10>& memo = play.memo;
  if (f && play.featured == play.post) std::swap(play.post, play.perim);
  memo[0] = 0;
  memo[1] = 1;
  memo[2] = 0;
  memo[6] = 0;
  memo[4] = memo[5] = 0;
  const std::int32_t window = ticks_of(skill::value(ctx, team, 1.5f, 1.0f, 1.0f, 0.5f));
  memo[3] = window > std::numeric_limits<std::int32_t>::max() - 18 ? std::numeric_limits<std::int32_t>::max()
                                                                   : 18 + window;
  const std::size_t p = *who(play.post);
  const std::size_t q = *who(play.perim);
  const float zh = ctx.across(hp);
  const float zq = ctx.across(q);
  memo[7] = zh >= 0.0f ? 3 : 1;
  memo[8] = zh >= 0.0f ? 6 : 5;
  memo[9] = 2 * (zq > zh ? 1 : 0) + (zh >= 0.0f ? 2 : 0);
  give(ctx, brains, hp, moves::CarrierMove::make(ctx, hp, static_cast<std::uint32_t>(memo[7]), true));
  queue(brains, hp, orders::plain_pause());
  give(ctx, brains, p, spots::PostCut::make(ctx, p, static_cast<std::uint32_t>(memo[8]), true, true));
  give(ctx, brains, q,
       spots::CutMove::make(ctx, q, spots::Cut::Straight, static_cast<std::uint32_t>(memo[9]), true, true));
}

// 14: the featured man (not the handler) cuts to the post while the handler pauses.
void start_post_cut_call(Play& play, Ctx& ctx, std::span<Brain> brains, const Start& start) {
  const std::size_t hp = start.handler;
  const std::optional<std::size_t> f = start.featured;
  std::array<std::int32_t, 10>& memo = play.memo;
  if (!f || *f == hp) {
    play.ended = true;
    return;
  }
  memo[0] = 0;
  give(ctx, brains, hp, orders::plain_pause());
  give(ctx, brains, *f, spots::PostCut::make(ctx, *f, ctx.across(*f) >= 0.0f ? 6 : 5, true, true));
}

// 15: the featured man leaps for an alley-oop; the lob's height is one draw against the team's
// skill.
void start_alley_oop(Play& play, Ctx& ctx, std::span<Brain> brains, const Start& start) {
  const std::size_t team = start.team;
  const std::optional<std::size_t> f = start.featured;
  std::array<std::int32_t, 10>& memo = play.memo;
  if (!f) return;
  memo[0] = 0;
  give(ctx, brains, *f, moves::Leaper{});
  const auto s = kovo_base::sat_cast<std::int32_t>(skill::value(ctx, team, 10.0f, 10.0f, 0.0f, 0.0f) + 0.5f);
  const std::uint32_t r = ctx.rand();
  float height = 6.0f;
  if (static_cast<std::int64_t>(r % 100) < s) {
    height = 9.0f;
  } else if (const auto o = owner(ctx, team); o && ctx.hoop_dist(*o) > 22.0f) {
    height = 5.0f;
  }
  memo[1] = std::bit_cast<std::int32_t>(height);
}

}  // namespace

Play Play::begin(Ctx& ctx, std::span<Brain> brains, std::size_t team, std::int32_t kind,
                 std::optional<std::size_t> featured_player) {
  Play play;
  const std::optional<std::size_t> h = cast(play, ctx, brains, team, kind, featured_player);
  // 4: the handler drives, whoever else there is.
  if (kind == 4) {
    if (!h) return play;
    give(ctx, brains, *h, offence::Drive::make(ctx, *h));
    return play;
  }
  if (play.ended || !h || kind < 0 || kind > 15) return play;
  const Start s{team, kind, *h, featured_player};
  switch (kind) {
    case 0:
      start_post_feed(play, ctx, brains, s);
      break;
    case 1:
      start_post_up(play, ctx, brains, s);
      break;
    case 2:
    case 3:
      start_feed_cut(play, ctx, brains, s);
      break;
    case 5:
      start_cutter_play(play, ctx, brains, s);
      break;
    case 6:
    case 7:
      start_screen_or_shooter(play, ctx, brains, s);
      break;
    case 8:
    case 9:
      start_hand_off_and_cut(play, ctx, brains, s);
      break;
    case 10:
      start_kick_out(play, ctx, brains, s);
      break;
    case 11:
      start_penetrate(play, ctx, brains, s);
      break;
    case 12:
      start_relocate(play, ctx, brains, s);
      break;
    case 13:
      start_post_and_cut(play, ctx, brains, s);
      break;
    case 14:
      start_post_cut_call(play, ctx, brains, s);
      break;
    case 15:
      start_alley_oop(play, ctx, brains, s);
      break;
    default:
      break;
  }
  return play;
}

void Play::run(Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  if (done(ctx, brains, team)) return;
  update(ctx, brains, team);
  age = kovo_base::wrapping_add(age, 1);
}

bool Play::done(const Ctx& ctx, std::span<const Brain> brains, std::size_t team) const {
  const std::int32_t n = age;
  const std::optional<std::size_t> hold = holder(ctx, team);
  const std::int32_t held = ref(hold);
  const auto holds = [&](std::int32_t p) { return p >= 0 && held == p; };
  switch (kind) {
    case 0:
      return ended || holds(perim) || n > 420 || (n > 210 && ref(owner(ctx, team)) != post);
    case 1:
      return ended || handler < 0 || !ctx.holds(static_cast<std::size_t>(handler)) || n > 360;
    case 2:
    case 3: {
      const std::int32_t limit = kind == 2 ? 360 : ticks_of(skill::value(ctx, team, 3.5f, 4.5f, 5.0f, 5.0f));
      const bool weak_iso =
          hold && orders::brain(brains, *hold).front_kind() == 17 && ctx.rating(*hold, 1) < 45;
      return ended || memo[7] > 96 || n > limit || weak_iso;
    }
    case 4: {
      const std::optional<std::size_t> b = ctx.holder();
      return !b || ctx.team(*b) != team || static_cast<std::int32_t>(*b) != handler || n > 360;
    }
    case 5: {
      if (ended) return true;
      const bool handling = handler >= 0 && ctx.holds(static_cast<std::size_t>(handler)) &&
                            !ctx.passing_now(static_cast<std::size_t>(handler),
                                             orders::brain(brains, static_cast<std::size_t>(handler)));
      if (n > (handling ? 180 : 390)) return true;
      return hold && held != handler && held != memo[0];
    }
    case 6:
    case 7:
      return ended || n > 360 || (memo[3] == -1 && memo[2] >= 0 && held == memo[2]);
    case 8:
    case 9: {
      if (ended || n > 360 || holds(post)) return true;
      if (memo[2] == 0) return n > 240;
      if (perim < 0 || holds(perim)) return true;
      const auto q = static_cast<std::size_t>(perim);
      return ctx.zone(q) == memo[4] && ctx.strength_class(q) == 0;
    }
    case 10:
      return ended || (hold && held != handler && (memo[0] == -1 || memo[0] != held));
    case 11:
      return ended || holds(post) || n > 354;
    case 12:
      return ended || n > 480;
    case 13:
      return ended || n > 420 || ctx.game.situation == 5 || memo[3] < memo[2];
    case 14:
      // A play begun without its people is over at once, like every other kind's.
      return ended || (hold && held != featured && (memo[1] != 0 || held != handler));
    case 15:
      return ended || featured < 0;
    default:
      return true;
  }
}

bool Play::allows(const Ctx& ctx, std::size_t team, std::int32_t opportunity) const {
  const std::optional<std::size_t> hold = holder(ctx, team);
  switch (kind) {
    case 3: {
      if (opportunity == 4) return true;
      const bool w = memo[8] != 0;
      if (opportunity == 2) return w || (hold && ctx.hoop_dist(*hold) < 14.0f);
      if (opportunity == 1)
        return w || (hold && (ctx.hoop_dist(*hold) < 14.0f || offence::outside(ctx, *hold, 0.5f)));
      return w;
    }
    case 10:
      return false;
    case 12: {
      if (opportunity == 0) {
        if (!hold) return false;
        const auto open = [&](std::optional<std::size_t> m) { return m && offence::openness(ctx, *m) > 5; };
        return open(ctx.other_of(*hold, false)) || open(ctx.other_of(*hold, true));
      }
      if (opportunity == 1) return hold && offence::quality(ctx, *hold) >= 6;
      return true;
    }
    case 15:
      return opportunity != 0;
    default:
      return true;
  }
}

}  // namespace kovo_sim::ai::plays
