// The steps several set plays share: the screen, the cutter's cut, the hand-offs, the kick-out,
// the pull-up, the move to the top and the penetration set-up.
#include <array>
#include <cmath>
#include <utility>

#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/plays.hpp"
#include "kovo_sim/ai/plays_orders.hpp"

namespace kovo_sim::ai::plays {

namespace {

using orders::give;
using orders::in_paint;
using orders::queue;
using orders::ref;
using orders::who;

// The cutter's sector by his own band (row) and the handler's sector ahead (column).
constexpr std::array<std::array<std::uint32_t, 5>, 5> kCut{{
    {2, 3, 4, 2, 2},
    {3, 3, 4, 4, 3},
    {4, 4, 0, 0, 1},
    {1, 0, 0, 1, 1},
    {2, 2, 0, 1, 2},
}};

}  // namespace

// Orders the pick and leaves its bookkeeping for screen_branch: memo[1] is the screener, memo[2]
// the third player, memo[5] and memo[6] the zones where handler and screener must stand. A missing
// handler changes nothing; a defender missing or over 20 ft off, or no team-mate fit to screen,
// ends the play.
void Play::set_screen(Ctx& ctx, std::span<Brain> brains) {
  const std::optional<std::size_t> h = who(handler);
  if (!h) return;
  const std::optional<std::size_t> d = defender(ctx, *h);
  if (!d || ctx.between(*h, *d) > 20.0f) {
    ended = true;
    return;
  }
  // Which of the holder's team-mates stand up-court enough to screen.
  std::uint32_t bits = 0;
  if (const std::optional<std::size_t> b = ctx.holder(); b && ctx.team(*b) == ctx.team(*h)) {
    const auto up = [&](std::optional<std::size_t> m) { return m && ctx.up_court(*m) > -5.0f; };
    bits = (up(ctx.other_of(*b, false)) ? 1u : 0u) + (up(ctx.other_of(*b, true)) ? 2u : 0u);
  }
  if (bits == 0) {
    ended = true;
    return;
  }
  const std::optional<std::size_t> m0 = ctx.other_of(*h, false);
  const std::optional<std::size_t> m1 = ctx.other_of(*h, true);
  if (!m0 || !m1) {
    ended = true;
    return;
  }
  // Bit 1 stands for the first team-mate and bit 2 for the second, so bits 1 keeps this default.
  // With both fit the featured man goes first, else the one nearer the handler, a tie going to the
  // second.
  std::size_t s = *m0;
  if (bits == 2) {
    s = *m1;
  } else if (bits == 3) {
    if (featured == ref(m0) || featured == ref(m1)) {
      s = static_cast<std::size_t>(featured);
    } else {
      s = ctx.between(*h, *m0) < ctx.between(*h, *m1) ? *m0 : *m1;
    }
  }
  const std::size_t other = s == *m0 ? *m1 : *m0;
  memo[1] = static_cast<std::int32_t>(s);
  memo[2] = static_cast<std::int32_t>(other);

  // A screener already in the paint posts on the handler's side of it: with the handler at across
  // 0 or more, the zones are 3 for him and 6 for the screener, otherwise 1 and 5.
  if (in_paint(ctx.zone(s))) {
    const bool side = ctx.across(*h) >= 0.0f;
    memo[5] = side ? 3 : 1;
    memo[6] = side ? 6 : 5;
    give(ctx, brains, s, spots::PostCut::make(ctx, s, static_cast<std::uint32_t>(memo[6]), true, true));
  } else {
    const std::int32_t a = orders::hoop_bearing(ctx, *h);
    // Bearings 205 to 306 give zone 2, 307 to 768 zone 3, the rest zone 1. The screener takes the
    // neighbouring zone on his own side: at bearing 250 the handler gets 2, and a screener with
    // the smaller hoop angle gets 1.
    const std::int32_t e = (a < 205 || a >= 769) ? 1 : (a <= 306 ? 2 : 3);
    memo[5] = e;
    memo[6] = ctx.hoop_angle(s) < ctx.hoop_angle(*h) ? e - 1 : e + 1;
    give(
        ctx, brains, s,
        spots::CutMove::make(ctx, s, spots::Cut::Straight, static_cast<std::uint32_t>(memo[6]), true, false));
  }

  // The handler's run: 27.25 ft out from the hoop toward a spot of his band.
  const Point w = offence::spot_in(ctx, *h, static_cast<std::uint32_t>(memo[5]), false);
  const Point g = ctx.hoop(ctx.team(*h));
  const float dx = w[0] - g[0];
  const float dz = w[1] - g[1];
  // Scales the hoop-to-spot offset to 27.25 ft: an offset of (3, 4) has length 5 and becomes
  // (16.35, 21.8).
  const float length = std::sqrt(dx * dx + dz * dz);
  // A spot on the hoop itself has no way out from it: the run goes to the spot.
  const Point run = length > 0.0f ? Point{g[0] + 27.25f * (dx / length), g[1] + 27.25f * (dz / length)} : w;
  give(ctx, brains, *h, picks::RunPick::make(run, memo[1], featured, kind == 3 || kind == 7 || kind == 9));
  put(ctx, brains, other, orders::watch_ball());
  // screen_branch ends the play as soon as either flag is set, so one left from an earlier pick
  // would stop this one on its first tick.
  orders::brain(brains, *h).pick_flag = false;
  orders::brain(brains, s).pick_flag = false;
}

// A cutter 20 ft or more out goes to the basket; one closer is first sent out to a sector, and on
// later calls is left to finish that move.
void Play::cutter_cut(Ctx& ctx, std::span<Brain> brains, bool first) {
  const std::optional<std::size_t> k = who(memo[0]);
  const std::optional<std::size_t> h = who(handler);
  if (!k || !h) return;
  if (ctx.hoop_dist(*k) >= 20.0f) {
    // Both sectors index kCut unchecked, so they must lie in 0 to 4. Band 1 with the handler's
    // sector ahead 2 gives sector 4.
    const auto b = static_cast<std::size_t>(ctx.sector(*k));
    const auto s = static_cast<std::size_t>(ctx.sector_ahead(*h));
    give(ctx, brains, *k, spots::CutMove::make(ctx, *k, spots::Cut::Basket, kCut[b][s], false, true));
    // Starts cutter_countdown at three; while the count is above zero that step no longer calls
    // back here.
    memo[2] = 3;
    return;
  }
  if (!first) return;
  const std::int32_t s = ctx.sector_ahead(*h);
  std::uint32_t sector = 0;
  if (s < 2) {
    sector = 3;
  } else if (s > 2) {
    sector = 1;
  } else {
    sector = ctx.across(*k) < 0.0f ? 0 : 4;
  }
  give(ctx, brains, *k, spots::CutMove::make(ctx, *k, spots::Cut::Straight, sector, true, true));
  // Zero keeps the countdown unstarted, so cutter_countdown orders the basket cut once he is 20 ft
  // out.
  memo[2] = 0;
}

// Roles are stored before the ball moves: memo[3] marks the hand-off pending, and take_hand_off
// waits until the man in perim holds the ball, then swaps him with the handler.
void Play::hand_off_ball(Ctx& ctx, std::span<Brain> brains, std::size_t receiver, std::size_t other) {
  const std::optional<std::size_t> h = who(handler);
  if (!h) return;
  perim = static_cast<std::int32_t>(receiver);
  post = static_cast<std::int32_t>(other);
  memo[3] = 1;
  give(ctx, brains, *h, offence::Pass::make(ctx, receiver));
  give(ctx, brains, receiver, spots::CutMove::make(ctx, receiver, spots::Cut::Straight, 2, false, false));
}

// Unlike hand_off_ball this marks memo[0], not memo[3], and accepts a missing third player, stored
// in post as -1.
void Play::hand_off(Ctx& ctx, std::span<Brain> brains, std::optional<std::size_t> receiver,
                    std::optional<std::size_t> other) {
  const std::optional<std::size_t> h = who(handler);
  if (!h || !receiver) return;
  memo[0] = 1;
  give(ctx, brains, *h, offence::Pass::make(ctx, *receiver));
  give(ctx, brains, *receiver, spots::CutMove::make(ctx, *receiver, spots::Cut::Straight, 2, true, false));
  post = ref(other);
  perim = static_cast<std::int32_t>(*receiver);
}

// Returns whether a pass was ordered. False leaves the memo untouched, and kick_out then falls
// back to pull_up when the holder's time is up.
bool Play::kick_to_shooter(Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  const std::optional<std::size_t> h = who(handler);
  if (!h) return false;
  std::optional<std::size_t> receiver;
  const std::optional<std::size_t> f = who(featured);
  // A featured man who qualifies here is chosen without the position and openness tests. If he is
  // the handler himself, there is no kick-out, even with others open.
  if (f && (ctx.meter_full(team) || ctx.rating(*f, 1) > 49)) {
    if (*f == *h) return false;
    receiver = f;
  } else {
    const std::optional<std::size_t> p = who(post);
    const std::optional<std::size_t> q = who(perim);
    if (!p || !q) return false;
    const std::size_t a = ctx.rating(*p, 1) > ctx.rating(*q, 1) ? *p : *q;
    const std::size_t b = a == *p ? *q : *p;
    const auto shooter = [&](std::size_t c, std::int32_t open) {
      const Point at = ctx.position(c);
      return offence::openness(ctx, c) >= open && ctx.zone(c) <= 4 && std::fabs(at[1]) <= 27.5f &&
             std::fabs(at[0]) <= 43.0f && ctx.up_court(c) >= 0.0f;
    };
    // Openness outranks rating on the first pass, rating decides on the second. With openness 1
    // for a and 4 for b, b gets the ball; with 1 and 2, a does.
    if (shooter(a, 3)) {
      receiver = a;
    } else if (shooter(b, 3)) {
      receiver = b;
    } else if (shooter(a, 0)) {
      receiver = a;
    } else if (shooter(b, 0)) {
      receiver = b;
    } else {
      return false;
    }
  }
  memo[0] = static_cast<std::int32_t>(*receiver);
  // Tells kick_out that a pass is on its way: its next holder who is neither busy nor passing
  // pulls up, and the mark is cleared.
  memo[1] = 1;
  give(ctx, brains, *h, offence::Pass::make(ctx, *receiver));
  return true;
}

void Play::pull_up(Ctx& ctx, std::span<Brain> brains) {
  const std::optional<std::size_t> h = who(handler);
  if (!h) return;
  const Brain& b = orders::brain(brains, *h);
  const std::int32_t k = b.front_kind();
  const bool paused = !b.nodes.empty() && std::holds_alternative<offence::CarrierPause>(b.nodes.front().act);
  memo[3] = 0;
  // Rating 2 of 60 with rating 1 of 44 drives; with rating 1 of 45 he drives only if
  // basket_would_win says so.
  const bool drive =
      ctx.rating(*h, 2) > 49 && (ctx.rating(*h, 1) < 45 || ctx.basket_would_win(ctx.team(*h), 3, 0));
  // Set before the early returns below, so it holds even when no order is given. In kick_out it
  // skips the paint and arrival checks and raises the time limit to 1440 ticks.
  if (drive) memo[3] = 1;
  // kick_out can call this on successive ticks, and give clears the queue, so certain running acts
  // are left alone. A pause at the front is always replaced.
  if (!paused) {
    if (k == 8 || k == 9) return;
    if (drive ? (k == 5 || k == 6) : k == 17) return;
  }
  if (drive) {
    give(ctx, brains, *h, offence::Drive::make(ctx, *h));
  } else {
    give(ctx, brains, *h, orders::iso());
  }
}

void Play::go_to_top(Ctx& ctx, std::span<Brain> brains) {
  const std::optional<std::size_t> h = who(handler);
  if (!h) return;
  // give must come before queue, since it clears the queue and would drop the pause.
  give(ctx, brains, *h, moves::CarrierMove::make(ctx, *h, 2, true));
  queue(brains, *h, orders::plain_pause());
  if (featured == post) std::swap(post, perim);
}

void Play::pen_setup(Ctx& ctx, std::span<Brain> brains) {
  const std::optional<std::size_t> h = who(handler);
  if (!h) return;
  give(ctx, brains, *h, moves::CarrierMove::make(ctx, *h, 2, true));
  queue(brains, *h, orders::plain_pause());
  // The cutter x and the poster y; afterwards `post` names the cutter and `perim` the poster.
  std::int32_t x = -1;
  std::int32_t y = -1;
  if (featured == post) {
    x = perim;
    y = featured;
    post = x;
    perim = y;
  } else {
    if (post < 0 || perim < 0) return;
    const auto p = static_cast<std::size_t>(post);
    const auto q = static_cast<std::size_t>(perim);
    // The perimeter man stays poster with rating 1 above 49 or at least equal to the other's. Post
    // 60 and perim 50 keep their places; post 48 and perim 40 swap, making the 48 the poster.
    if (ctx.rating(q, 1) > 49 || ctx.rating(q, 1) >= ctx.rating(p, 1)) {
      x = post;
      y = perim;
    } else {
      std::swap(post, perim);
      x = post;
      y = perim;
    }
  }
  // Featured and post can match as -1 for none, so the references are checked before they become
  // indices.
  if (x < 0 || y < 0) return;
  const auto cutter = static_cast<std::size_t>(x);
  const auto poster = static_cast<std::size_t>(y);
  // The two go to opposite sides: a cutter at across 0 or more takes sector 4 and the poster zone
  // 5, otherwise sector 0 and zone 6.
  const bool right = ctx.across(cutter) >= 0.0f;
  memo[3] = right ? 5 : 6;
  give(ctx, brains, cutter,
       spots::CutMove::make(ctx, cutter, spots::Cut::Straight, right ? 4 : 0, false, true));
  give(ctx, brains, poster,
       spots::PostCut::make(ctx, poster, static_cast<std::uint32_t>(memo[3]), false, true));
}

// Accepts an open player other than the featured one in zones 1 to 3. Zone 2 suits whatever the
// handler's place; zones 1 and 3 need a handler on the same side of the court, where a coordinate
// of 0 counts as positive.
bool Play::fit(const Ctx& ctx, std::int32_t featured_player, std::int32_t handler_player, std::size_t p) {
  if (static_cast<std::int32_t>(p) == featured_player) return false;
  const std::int32_t z = ctx.zone(p);
  if (z < 1 || z > 3) return false;
  if (offence::openness(ctx, p) <= 2) return false;
  if (z == 2) return true;
  if (handler_player < 0) return false;
  const bool mine = ctx.position(p)[1] >= 0.0f;
  const bool his = ctx.position(static_cast<std::size_t>(handler_player))[1] >= 0.0f;
  return mine == his;
}

}  // namespace kovo_sim::ai::plays
