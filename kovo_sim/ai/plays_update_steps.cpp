// The ticks of the set plays of kinds 11 to 15, each listing its steps in the order they run, the
// steps just above it: the penetration, the relocation, the post and cut, the post-cut call and the
// alley-oop. `Play::update` (plays_update.cpp) picks them.
#include <array>
#include <bit>

#include "base/num.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/plays.hpp"
#include "kovo_sim/ai/plays_orders.hpp"
#include "kovo_sim/ai/strategy.hpp"

namespace kovo_sim::ai::plays {

namespace {

using orders::give;
using orders::holds;
using orders::queue;
using orders::stick_free;
using orders::to_go;
using orders::watch_ball;
using orders::who;
using strategy::front_is;

}  // namespace

// --- Penetrate (handler h, t the poster `perim` names) ---

namespace {

// The hand-off branch: the poster who gets the ball becomes the handler (the handler the poster),
// and the penetration is set up again for him.
void pen_hand_off(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t t) {
  if (!holds(ctx, t)) return;
  play.memo[0] = 0;
  play.perim = play.handler;
  play.handler = static_cast<std::int32_t>(t);
  play.pen_setup(ctx, brains);
}

// Before the drive: once the handler pauses, or stands outside at the top, and the poster is in
// his side of the paint, the handler drives patiently and the poster cuts straight to one of the
// two sectors on that side, drawn.
void before_drive(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t h, const Brain& hb,
                  std::size_t t) {
  std::array<std::int32_t, 10>& memo = play.memo;
  if (!(hb.front_kind() == 3 || (ctx.zone(h) == 2 && offence::outside(ctx, h, 0.5f)))) return;
  if (ctx.zone(t) != memo[3]) return;
  memo[1] = 1;
  give(ctx, brains, h, offence::Drive::make_patient(ctx, h));
  const std::uint32_t r = ctx.rand();
  const std::int32_t s =
      memo[3] == 5 ? static_cast<std::int32_t>(r % 2) : 4 - static_cast<std::int32_t>(r % 2);
  give(ctx, brains, t,
       spots::CutMove::make(ctx, t, spots::Cut::Straight, static_cast<std::uint32_t>(s), false, false));
  memo[3] = s;
}

// After the drive: once the pass is made the play ends when the handler loses the ball. Before it,
// a handler who can pass feeds the poster when no standing opponent is within 14 ft of him, or
// when he is open, the handler inside 18.75 ft and the poster near his point; without that pass
// the play ends unless the handler still drives.
void after_drive(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t h, std::size_t t) {
  std::array<std::int32_t, 10>& memo = play.memo;
  if (memo[2] != 0) {
    if (!holds(ctx, h)) play.ended = true;
    return;
  }
  bool passed = false;
  if (can_pass(ctx, brains, h, 7)) {
    const std::optional<std::size_t> o = ctx.nth_opponent(t, 0, true);
    const bool free = !o || !(ctx.between(t, *o) <= 14.0f) ||
                      (offence::openness(ctx, t) >= 4 && ctx.hoop_dist(h) < 18.75f && to_go(ctx, t) < 13.0f);
    if (free) {
      memo[2] = 1;
      give(ctx, brains, h, offence::Pass::make(ctx, t));
      queue(brains, h, watch_ball());
      passed = true;
    }
  }
  if (!passed && orders::brain(brains, h).front_kind() != 5) play.ended = true;
}

}  // namespace

// The penetration: the hand-off branch, else before the drive, else after it.
void ticks::penetrate(Play& play, Ctx& ctx, std::span<Brain> brains) {
  const std::optional<std::size_t> h = who(play.handler);
  const std::optional<std::size_t> t = who(play.perim);
  if (!h || !t) return;
  if (play.memo[0] != 0) {
    pen_hand_off(play, ctx, brains, *t);
    return;
  }
  const Brain& hb = orders::brain(brains, *h);
  if (play.memo[1] == 0) {
    before_drive(play, ctx, brains, *h, hb, *t);
  } else {
    after_drive(play, ctx, brains, *h, *t);
  }
}

// --- Relocate (handler h, post man p, perimeter man q; `left` when the handler's sector is 0) ---

namespace {

// Phase 0: with the handler less than 25 ft from his point, the post man cuts to a side of the
// paint (zone 6 when the handler's sector is 0, else 5).
void relocate_phase_0(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t h, std::size_t p,
                      bool left) {
  if (to_go(ctx, h) < 25.0f) {
    play.memo[0] = 1;
    give(ctx, brains, p, spots::PostCut::make(ctx, p, left ? 6 : 5, false, false));
  }
}

// Phase 1: with the handler less than 10 ft from his point, the post man cuts out to the top and
// the perimeter man into the paint.
void relocate_phase_1(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t h, std::size_t p,
                      std::size_t q, bool left) {
  if (to_go(ctx, h) < 10.0f) {
    play.memo[1] = 1;
    give(ctx, brains, p, spots::CutMove::make(ctx, p, spots::Cut::Straight, 2, true, false));
    give(ctx, brains, q, spots::PostCut::make(ctx, q, left ? 6 : 5, true, false));
  }
}

// Phase 2: with the post man at the top, an open post man gets the pass; else he cuts to the
// paint's other side and the handler moves up to his wing and pauses, the feed pending. Either way
// the perimeter man cuts to the far corner.
void relocate_phase_2(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t h, std::size_t p,
                      std::size_t q, bool left) {
  if (ctx.zone(p) != 2) return;
  play.memo[2] = 1;
  const std::int32_t o = offence::openness(ctx, p);
  if (o > 1 && !(o == 2 && stick_free(ctx, p))) {
    give(ctx, brains, h, offence::Pass::make(ctx, p));
  } else {
    give(ctx, brains, p, spots::PostCut::make(ctx, p, left ? 5 : 6, true, false));
    give(ctx, brains, h, moves::CarrierMove::make(ctx, h, left ? 1 : 3, false));
    queue(brains, h, orders::plain_pause());
    play.memo[4] = 1;
  }
  give(ctx, brains, q, spots::CutMove::make(ctx, q, spots::Cut::Straight, left ? 4 : 0, true, false));
}

// The feed pending, counted in ticks: the play ends once the post man releases his stick; else a
// handler who can pass feeds him when he is open enough (less open after 12 ticks), and the
// cooldown starts.
void feed_pending(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t h, std::size_t p) {
  std::array<std::int32_t, 10>& memo = play.memo;
  memo[5] = kovo_base::wrapping_add(memo[5], 1);
  const std::int32_t c = memo[5];
  if (stick_free(ctx, p)) {
    play.ended = true;
  } else if (can_pass(ctx, brains, h, 6)) {
    const std::int32_t o = offence::openness(ctx, p);
    if (o > 3 || (c >= 13 && o >= 3)) {
      memo[4] = 0;
      give(ctx, brains, h, offence::Pass::make(ctx, p));
      memo[6] = 45;
    }
  }
}

// The cooldown after the feed: the play ends when it runs out.
void cooldown(Play& play) {
  play.memo[6] -= 1;
  if (play.memo[6] == 0) play.ended = true;
}

// The shot phase: the perimeter man with the ball, once he can act, shoots when his shot is good
// enough, else the play ends.
void shot_phase(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t q) {
  if (holds(ctx, q) && offence::can_act(ctx, q)) {
    if (offence::quality(ctx, q) > 4) {
      give(ctx, brains, q, offence::Shoot::make(ctx, q));
    } else {
      play.ended = true;
    }
  }
}

// The corner pass: the play ends unless the perimeter man heads for that corner; once he stands in
// it and the post man has the ball, the post man passes to him when he is open (the shot phase
// follows), else the play ends.
void corner_pass(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t p, std::size_t q, bool left) {
  const std::int32_t corner = left ? 4 : 0;
  if (ctx.zone_ahead(q) != corner) {
    play.ended = true;
    return;
  }
  if (holds(ctx, p) && ctx.zone(q) == corner) {
    play.memo[3] = 1;
    if (offence::openness(ctx, q) > 2) {
      give(ctx, brains, p, offence::Pass::make(ctx, q));
    } else {
      play.ended = true;
    }
  }
}

}  // namespace

// The handler relocates to his side: the first of these steps still to run.
void ticks::relocate(Play& play, Ctx& ctx, std::span<Brain> brains) {
  std::array<std::int32_t, 10>& memo = play.memo;
  const std::optional<std::size_t> h = who(play.handler);
  const std::optional<std::size_t> p = who(play.post);
  const std::optional<std::size_t> q = who(play.perim);
  if (!h || !p || !q) return;
  const bool left = memo[7] == 0;
  if (memo[0] == 0) {
    relocate_phase_0(play, ctx, brains, *h, *p, left);
  } else if (memo[1] == 0) {
    relocate_phase_1(play, ctx, brains, *h, *p, *q, left);
  } else if (memo[2] == 0) {
    relocate_phase_2(play, ctx, brains, *h, *p, *q, left);
  } else if (memo[4] != 0) {
    feed_pending(play, ctx, brains, *h, *p);
  } else if (memo[6] >= 1) {
    cooldown(play);
  } else if (memo[3] != 0) {
    shot_phase(play, ctx, brains, *q);
  } else {
    corner_pass(play, ctx, brains, *p, *q, left);
  }
}

// --- PostAndCut (handler h, post man p, cutter q) ---

namespace {

// Before the feed: once the post man stands released in his zone and the handler pauses, 12 more
// such ticks pass; then a double-teamed post man ends the play, else the handler feeds him and
// cuts on an arc to a sector most often one step further from the cutter's. Whether the feed went
// now (the tick carries on).
bool before_feed(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t h, std::size_t p) {
  std::array<std::int32_t, 10>& memo = play.memo;
  const bool ready =
      stick_free(ctx, p) && orders::brain(brains, h).front_kind() == 3 && ctx.zone(p) == memo[8];
  if (!ready) {
    memo[6] = 0;
    return false;
  }
  if (memo[6] < 12) {
    memo[6] += 1;
    return false;
  }
  if (double_teamed(ctx, p, 5.0f)) {
    play.ended = true;
    return false;
  }
  memo[0] = 1;
  give(ctx, brains, h, offence::Pass::make(ctx, p));
  const std::uint32_t r = ctx.rand();
  if (static_cast<std::int64_t>(r % 100) < 75) memo[7] += memo[9] < memo[7] ? 1 : -1;
  queue(brains, h,
        spots::CutMove::make(ctx, h, spots::Cut::Arc, static_cast<std::uint32_t>(memo[7]), true, false));
  return true;
}

// The post man's pass-out on tick t of his turn: at the feed window's end to the featured man;
// before it, when he is double-teamed or a team-mate is open, to the more open of the cutter and
// the handler.
void pass_out(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t h, std::size_t p, std::size_t q,
              std::int32_t t) {
  std::array<std::int32_t, 10>& memo = play.memo;
  const std::optional<std::size_t> f = who(play.featured);
  if (t == memo[3]) {
    if (f && f != p) {
      memo[1] = 0;
      memo[5] = 1;
      give(ctx, brains, p, offence::Pass::make(ctx, *f));
    }
  } else {
    const std::int32_t open_q = offence::openness(ctx, q);
    const std::int32_t open_h = offence::openness(ctx, h);
    if (double_teamed(ctx, p, 5.0f) || open_q > 5 || open_h >= 6) {
      memo[1] = 0;
      memo[5] = 1;
      give(ctx, brains, p, offence::Pass::make(ctx, open_q < open_h ? h : q));
    }
  }
}

// The post man's turn, counted in the ticks he holds the ball: once he has caught it he drives
// when his lane is open, else passes out when he can pass.
void post_turn(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t h, std::size_t p, std::size_t q) {
  std::array<std::int32_t, 10>& memo = play.memo;
  if (!holds(ctx, p)) return;
  memo[2] = kovo_base::wrapping_add(memo[2], 1);
  const std::int32_t t = memo[2];
  if (ctx.catching(p)) return;
  if (offence::path_open_ignoring(ctx, p, std::nullopt)) {
    give(ctx, brains, p, offence::Drive::make(ctx, p));
    memo[1] = 0;
    memo[4] = 1;
  } else if (can_pass(ctx, brains, p, 6)) {
    pass_out(play, ctx, brains, h, p, q, t);
  }
}

// After the pass-out: a team-mate of the post man with the ball, once he can act, shoots when his
// shot is good enough, else the play ends.
void after_pass_out(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team, std::size_t p) {
  const std::optional<std::size_t> b = holder(ctx, team);
  if (b && b != p && offence::can_act(ctx, *b)) {
    play.memo[5] = 0;
    if (offence::quality(ctx, *b) > 4) {
      give(ctx, brains, *b, offence::Shoot::make(ctx, *b));
    } else {
      play.ended = true;
    }
  }
}

}  // namespace

// The post man is fed in the paint while the handler cuts: before the feed, then the post man's
// turn, or after his pass-out.
void ticks::post_and_cut(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  std::array<std::int32_t, 10>& memo = play.memo;
  const std::optional<std::size_t> h = who(play.handler);
  const std::optional<std::size_t> p = who(play.post);
  const std::optional<std::size_t> q = who(play.perim);
  if (!h || !p || !q) return;
  if (memo[0] == 0 && !before_feed(play, ctx, brains, *h, *p)) return;
  if (memo[1] != 0) {
    post_turn(play, ctx, brains, *h, *p, *q);
  } else if (memo[4] == 0 && memo[5] != 0) {
    after_pass_out(play, ctx, brains, team, *p);
  }
}

// --- PostCutCall (handler h, featured man f) ---

// The featured man gets the ball on the play's second tick and drives with it, once; the tick ends
// noting whether the ball is loose.
void ticks::post_cut_call(Play& play, Ctx& ctx, std::span<Brain> brains) {
  const std::optional<std::size_t> h = who(play.handler);
  const std::optional<std::size_t> f = who(play.featured);
  if (!h || !f) return;
  if (play.age == 2) {
    give(ctx, brains, *h, offence::Pass::make(ctx, *f));
  } else if (play.memo[0] == 0 && holds(ctx, f)) {
    play.memo[0] = 1;
    give(ctx, brains, *f, offence::Drive::make(ctx, *f));
  }
  play.memo[1] = ctx.holder() ? 0 : 1;
}

// --- AlleyOop (thrower h, leaper g) ---

namespace {

// Whether the lob is still on: the leaper runs his part of it (a pass, leap, follow or trick pass),
// or a pass is winding up or in the air, or a holder of the offence is leaping.
bool lob_on(const Ctx& ctx, std::span<Brain> brains, std::size_t team, std::size_t g) {
  const Brain& gb = orders::brain(brains, g);
  const bool lob_act = front_is<offence::Pass>(gb) || front_is<moves::Leaper>(gb) ||
                       front_is<moves::Follower>(gb) || front_is<offence::TrickPass>(gb);
  if (lob_act || ctx.game.situation == 4) return true;
  const std::optional<std::size_t> b = holder(ctx, team);
  return b && ctx.leaping(*b);
}

// Whether the thrower gives up the lob: from beyond 23.75 ft one time in ten, and while stumbling or
// diving nine times in ten (each a draw).
bool lob_given_up(Ctx& ctx, std::size_t h) {
  if (ctx.hoop_dist(h) > 23.75f) {
    const std::uint32_t r = ctx.rand();
    if (r % 100 <= 9) return true;
  }
  const body::player::Action& act = ctx.action(h);
  if (act.get_if<body::player::Stumbling>() != nullptr || act.get_if<body::player::Dive>() != nullptr) {
    const std::uint32_t r = ctx.rand();
    if (r % 100 <= 89) return true;
  }
  return false;
}

// The throw, once, by the thrower with the ball when the leaper rises above the timing height: the
// play ends if he gives it up; else he lobs with a pass, or a trick pass when he has one.
void throw_lob(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t h, std::size_t g) {
  std::array<std::int32_t, 10>& memo = play.memo;
  if (memo[0] != 0 || !holds(ctx, h) || !(ctx.height(g) > std::bit_cast<float>(memo[1]))) return;
  memo[0] = 1;
  if (lob_given_up(ctx, h)) {
    play.ended = true;
    return;
  }
  Brain& hb = orders::brain(brains, h);
  const std::uint8_t code = offence::trick_pass_out(ctx, hb, h, true);
  if (code == 2) {
    give(ctx, brains, h, offence::Pass::make(ctx, g));
  } else {
    give(ctx, brains, h, offence::TrickPass::make(ctx, g, code == 1));
  }
}

}  // namespace

// The lob to the leaper: the play ends without both players or once the lob is off; else the
// throw.
void ticks::alley_oop(Play& play, Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  const std::optional<std::size_t> h = who(play.handler);
  const std::optional<std::size_t> g = who(play.featured);
  if (!g || !h || !lob_on(ctx, brains, team, *g)) {
    play.ended = true;
    return;
  }
  throw_lob(play, ctx, brains, *h, *g);
}

}  // namespace kovo_sim::ai::plays
