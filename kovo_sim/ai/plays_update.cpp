// One tick of a running set play: the court is watched and the script's next orders given.
#include <bit>
#include <cmath>
#include <numbers>
#include <variant>

#include "base/num.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/plays.hpp"
#include "kovo_sim/ai/plays_orders.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim::ai::plays {

namespace {

using orders::give;
using orders::in_paint;
using orders::queue;
using orders::ref;
using orders::watch_ball;
using orders::who;

float apart(Point a, Point b) {
  const float dx = a[0] - b[0];
  const float dz = a[1] - b[1];
  return std::sqrt(dx * dx + dz * dz);
}

// How far p still has to go to the point he heads for.
float to_go(const Ctx& ctx, std::size_t p) { return apart(ctx.position(p), ctx.heading_for(p)); }

// A stored reference that names one of the world's players.
std::optional<std::size_t> player_of(const Ctx& ctx, std::int32_t v) {
  if (v < 0 || static_cast<std::size_t>(v) >= ctx.players()) return std::nullopt;
  return static_cast<std::size_t>(v);
}

bool stick_free(const Ctx& ctx, std::size_t p) { return ctx.strength_class(p) == 0; }

template <class A>
bool front_is(const Brain& b) {
  return !b.nodes.empty() && std::holds_alternative<A>(b.nodes.front().act);
}

}  // namespace

void Play::update(Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  const std::optional<std::size_t> h = who(handler);
  const auto holds = [&](std::optional<std::size_t> p) { return orders::holds(ctx, p); };
  switch (kind) {
    case 0: {
      const std::optional<std::size_t> p = who(post);
      if (p && holds(p) && memo[0] == 0) {
        memo[0] = 1;
        give(ctx, brains, *p, offence::PostUp::make(ctx));
      }
      return;
    }
    case 2:
    case 3: {
      const std::optional<std::size_t> r = who(memo[1]);
      if (!r) return;
      // Spacing, once the ball is away from the offence's hands.
      if (memo[4] == 0 && !holder(ctx, team) && (ctx.zone(*r) == memo[6] || in_paint(ctx.zone(*r)))) {
        memo[4] = 1;
        put(ctx, brains, player_of(ctx, memo[2]), watch_ball());
        put(ctx, brains, player_of(ctx, memo[3]), watch_ball());
      }
      // The catch.
      if (r != h && holds(r) && memo[7] == 0) {
        give(ctx, brains, *r, orders::plain_pause());
        memo[7] = 1;
        return;
      }
      // The pause.
      if (front_is<offence::CarrierPause>(orders::brain(brains, *r))) {
        memo[7] = kovo_base::wrapping_add(memo[7], 1);
        const std::int32_t t = memo[7];
        if (kind == 2 || memo[8] != 0) {
          if (t > 60 || (t > 9 && offence::path_open_ignoring(ctx, *r, std::nullopt)))
            give(ctx, brains, *r, offence::Drive::make(ctx, *r));
        } else if (t > 9) {
          if (offence::can_act(ctx, *r) && ctx.hoop_dist(*r) < 30.75f && offence::quality(ctx, *r) > 5) {
            give(ctx, brains, *r, offence::Shoot::make(ctx, *r));
          } else {
            give(ctx, brains, *r, orders::iso());
          }
        }
      }
      return;
    }
    case 5: {
      const std::optional<std::size_t> k = who(memo[0]);
      if (!k || !h) return;
      if (holds(k)) {
        if (memo[5] == 0) {
          memo[5] = 1;
          give(ctx, brains, *k, offence::Drive::make(ctx, *k));
        }
        return;
      }
      if (holds(h)) {
        if (ctx.passing_now(*h, orders::brain(brains, *h))) return;
        const std::int32_t c = memo[2];
        const float d = ctx.hoop_dist(*k);
        if (c < 1) {
          if (d >= 20.0f) cutter_cut(ctx, brains, false);
        } else if (d < 20.0f) {
          // The cutter turns his back on the hoop: his facing's reverse near his bearing from it.
          const float back = (ctx.player(*k).facing + std::numbers::pi_v<float>)*162.97466f + 0.5f;
          const std::int32_t f = kovo_base::sat_cast<std::int32_t>(back) & 1023;
          const std::int32_t a = court::wrap(f - ctx.angle_to_hoop(*k));
          if (std::abs(a) < 200) {
            memo[2] = c - 1;
            if (c == 1) {
              if (can_pass(ctx, brains, *h, 6)) {
                give(ctx, brains, *h, offence::Pass::make(ctx, *k));
              } else {
                memo[2] = 1;
              }
            }
          }
        }
        const std::optional<std::size_t> f = who(featured);
        if (age > 177 && can_pass(ctx, brains, *h, 6) && f && f != h && ctx.hoop_dist(*f) < 32.0f)
          give(ctx, brains, *h, offence::Pass::make(ctx, *f));
        return;
      }
      if (memo[4] == 0) {
        memo[4] = 1;
        put(ctx, brains, who(memo[1]), watch_ball());
      }
      return;
    }
    case 6:
    case 7: {
      if (memo[3] != -1) {
        const std::optional<std::size_t> b = holder(ctx, team);
        if (!b) return;
        if (static_cast<std::int32_t>(*b) == memo[3]) {
          handler = memo[3];
          memo[3] = -1;
          set_screen(ctx, brains);
        } else if (b != h) {
          ended = true;
        }
        return;
      }
      const std::optional<std::size_t> s = player_of(ctx, memo[1]);
      if (!h || !s || orders::brain(brains, *h).pick_flag || orders::brain(brains, *s).pick_flag) {
        ended = true;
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
      return;
    }
    case 8:
    case 9: {
      const std::optional<std::size_t> q = who(perim);
      const std::optional<std::size_t> p = who(post);
      if (!q || !h || !p) return;
      if (memo[3] != 0) {
        // The hand-off: the receiver takes over and goes to the top.
        if (holds(q)) {
          memo[3] = 0;
          handler = perim;
          perim = ref(h);
          give(ctx, brains, *q, moves::CarrierMove::make(ctx, *q, 2, true));
          queue(brains, *q, orders::plain_pause());
        }
        return;
      }
      if (memo[1] == 0) {
        if (ctx.zone(*h) == 2) {
          memo[1] = 1;
          std::int32_t s = ctx.sector(*q);
          if (s == 2) s = ctx.across(*q) < 0.0f ? 1 : 3;
          memo[4] = s;
          give(ctx, brains, *q,
               spots::CutMove::make(ctx, *q, spots::Cut::Straight, static_cast<std::uint32_t>(s), false,
                                    true));
          memo[5] = ctx.across(*p) < 0.0f ? 5 : 6;
          give(ctx, brains, *p,
               spots::PostCut::make(ctx, *p, static_cast<std::uint32_t>(memo[5]), true, true));
        }
        return;
      }
      if (memo[2] == 0) {
        if (ctx.zone(*q) <= 4 && in_paint(ctx.zone(*p))) {
          memo[2] = 1;
          const std::int32_t base = ctx.sector(*q) < 2 ? 3 : 0;
          const std::uint32_t r = ctx.rand();
          memo[4] = base + static_cast<std::int32_t>(r % 2);
          give(ctx, brains, *q,
               spots::CutMove::make(ctx, *q, spots::Cut::Basket, static_cast<std::uint32_t>(memo[4]),
                                    kind == 9, false));
          give(ctx, brains, *p, picks::PickOffBall::make(ctx, *q));
        }
        return;
      }
      if (!can_pass(ctx, brains, *h, 6)) return;
      const Point g = ctx.hoop(team);
      const Point a = ctx.height(*q) > 0.0f ? ctx.position(*q) : ctx.heading_for(*q);
      if (apart(a, g) <= 11.0f || apart(ctx.heading_for(*q), g) <= 11.0f) return;
      // He reaches his point within 55 ticks.
      if (to_go(ctx, *q) < std::fabs(ctx.player(*q).speed) * 55.0f / 60.0f)
        give(ctx, brains, *h, offence::Pass::make(ctx, *q));
      return;
    }
    case 10: {
      const std::optional<std::size_t> b = holder(ctx, team);
      if (!b) {
        memo[2] = 0;
        return;
      }
      memo[2] = kovo_base::wrapping_add(memo[2], 1);
      const std::int32_t t = memo[2];
      if (static_cast<std::int32_t>(*b) != handler) {
        handler = static_cast<std::int32_t>(*b);
        post = ref(orders::with_role(ctx, brains, team, 2));
        perim = ref(orders::with_role(ctx, brains, team, 3));
      }
      if (offence::busy(ctx, *b) || ctx.passing_now(*b, orders::brain(brains, *b))) return;
      if (memo[1] != 0) {
        memo[0] = -1;
        memo[1] = 0;
        pull_up(ctx, brains);
        return;
      }
      std::int32_t limit = 1440;
      if (memo[3] == 0) {
        if (in_paint(ctx.zone_ahead(*b))) {
          if (static_cast<std::int32_t>(*b) == featured) {
            pull_up(ctx, brains);
          } else {
            (void)kick_to_shooter(ctx, brains, team);
          }
          return;
        }
        const std::int32_t skill = ctx.rating(*b, 1);
        limit = skill > 49 ? 240
                           : 240 - kovo_base::sat_cast<std::int32_t>(static_cast<float>(50 - skill) * 1.5f /
                                                                     50.0f * 60.0f);
        const std::int32_t shooting = ctx.rating(*b, 7);
        if (shooting <= 49)
          limit -= kovo_base::sat_cast<std::int32_t>(static_cast<float>(50 - shooting) / 50.0f * 60.0f);
      }
      if (t > limit && !offence::clock_below(ctx.world, 6)) {
        featured = -1;
        if (!kick_to_shooter(ctx, brains, team)) pull_up(ctx, brains);
        return;
      }
      if (memo[3] != 0) return;
      if (to_go(ctx, *b) < 4.0f) pull_up(ctx, brains);
      return;
    }
    case 11: {
      const std::optional<std::size_t> t = who(perim);
      if (!h || !t) return;
      if (memo[0] != 0) {
        if (holds(t)) {
          memo[0] = 0;
          perim = handler;
          handler = static_cast<std::int32_t>(*t);
          pen_setup(ctx, brains);
        }
        return;
      }
      Brain& hb = orders::brain(brains, *h);
      if (memo[1] == 0) {
        if (hb.front_kind() == 3 || (ctx.zone(*h) == 2 && offence::outside(ctx, *h, 0.5f))) {
          if (ctx.zone(*t) != memo[3]) return;
          memo[1] = 1;
          give(ctx, brains, *h, offence::Drive::make_patient(ctx, *h));
          const std::uint32_t r = ctx.rand();
          const std::int32_t s =
              memo[3] == 5 ? static_cast<std::int32_t>(r % 2) : 4 - static_cast<std::int32_t>(r % 2);
          give(ctx, brains, *t,
               spots::CutMove::make(ctx, *t, spots::Cut::Straight, static_cast<std::uint32_t>(s), false,
                                    false));
          memo[3] = s;
        }
        return;
      }
      if (memo[2] != 0) {
        if (!holds(h)) ended = true;
        return;
      }
      bool passed = false;
      if (can_pass(ctx, brains, *h, 7)) {
        const std::optional<std::size_t> o = ctx.nth_opponent(*t, 0, true);
        const bool free =
            !o || !(ctx.between(*t, *o) <= 14.0f) ||
            (offence::openness(ctx, *t) >= 4 && ctx.hoop_dist(*h) < 18.75f && to_go(ctx, *t) < 13.0f);
        if (free) {
          memo[2] = 1;
          give(ctx, brains, *h, offence::Pass::make(ctx, *t));
          queue(brains, *h, watch_ball());
          passed = true;
        }
      }
      if (!passed && orders::brain(brains, *h).front_kind() != 5) ended = true;
      return;
    }
    case 12: {
      const std::optional<std::size_t> p = who(post);
      const std::optional<std::size_t> q = who(perim);
      if (!h || !p || !q) return;
      const bool left = memo[7] == 0;
      if (memo[0] == 0) {
        if (to_go(ctx, *h) < 25.0f) {
          memo[0] = 1;
          give(ctx, brains, *p, spots::PostCut::make(ctx, *p, left ? 6 : 5, false, false));
        }
        return;
      }
      if (memo[1] == 0) {
        if (to_go(ctx, *h) < 10.0f) {
          memo[1] = 1;
          give(ctx, brains, *p, spots::CutMove::make(ctx, *p, spots::Cut::Straight, 2, true, false));
          give(ctx, brains, *q, spots::PostCut::make(ctx, *q, left ? 6 : 5, true, false));
        }
        return;
      }
      if (memo[2] == 0) {
        if (ctx.zone(*p) == 2) {
          memo[2] = 1;
          const std::int32_t o = offence::openness(ctx, *p);
          if (o > 1 && !(o == 2 && stick_free(ctx, *p))) {
            give(ctx, brains, *h, offence::Pass::make(ctx, *p));
          } else {
            give(ctx, brains, *p, spots::PostCut::make(ctx, *p, left ? 5 : 6, true, false));
            give(ctx, brains, *h, moves::CarrierMove::make(ctx, *h, left ? 1 : 3, false));
            queue(brains, *h, orders::plain_pause());
            memo[4] = 1;
          }
          give(ctx, brains, *q,
               spots::CutMove::make(ctx, *q, spots::Cut::Straight, left ? 4 : 0, true, false));
        }
        return;
      }
      if (memo[4] != 0) {
        memo[5] = kovo_base::wrapping_add(memo[5], 1);
        const std::int32_t c = memo[5];
        if (stick_free(ctx, *p)) {
          ended = true;
        } else if (can_pass(ctx, brains, *h, 6)) {
          const std::int32_t o = offence::openness(ctx, *p);
          if (o > 3 || (c >= 13 && o >= 3)) {
            memo[4] = 0;
            give(ctx, brains, *h, offence::Pass::make(ctx, *p));
            memo[6] = 45;
          }
        }
        return;
      }
      if (memo[6] >= 1) {
        memo[6] -= 1;
        if (memo[6] == 0) ended = true;
        return;
      }
      if (memo[3] != 0) {
        if (holds(q) && offence::can_act(ctx, *q)) {
          if (offence::quality(ctx, *q) > 4) {
            give(ctx, brains, *q, offence::Shoot::make(ctx, *q));
          } else {
            ended = true;
          }
        }
        return;
      }
      const std::int32_t corner = left ? 4 : 0;
      if (ctx.zone_ahead(*q) != corner) {
        ended = true;
        return;
      }
      if (holds(p) && ctx.zone(*q) == corner) {
        memo[3] = 1;
        if (offence::openness(ctx, *q) > 2) {
          give(ctx, brains, *p, offence::Pass::make(ctx, *q));
        } else {
          ended = true;
        }
      }
      return;
    }
    case 13: {
      const std::optional<std::size_t> p = who(post);
      const std::optional<std::size_t> q = who(perim);
      if (!h || !p || !q) return;
      if (memo[0] == 0) {
        const bool ready =
            stick_free(ctx, *p) && orders::brain(brains, *h).front_kind() == 3 && ctx.zone(*p) == memo[8];
        if (!ready) {
          memo[6] = 0;
          return;
        }
        if (memo[6] < 12) {
          memo[6] += 1;
          return;
        }
        if (double_teamed(ctx, *p, 5.0f)) {
          ended = true;
          return;
        }
        memo[0] = 1;
        give(ctx, brains, *h, offence::Pass::make(ctx, *p));
        const std::uint32_t r = ctx.rand();
        if (static_cast<std::int64_t>(r % 100) < 75) memo[7] += memo[9] < memo[7] ? 1 : -1;
        queue(
            brains, *h,
            spots::CutMove::make(ctx, *h, spots::Cut::Arc, static_cast<std::uint32_t>(memo[7]), true, false));
      }
      if (memo[1] != 0) {
        if (!holds(p)) return;
        memo[2] = kovo_base::wrapping_add(memo[2], 1);
        const std::int32_t t = memo[2];
        if (ctx.catching(*p)) return;
        if (offence::path_open_ignoring(ctx, *p, std::nullopt)) {
          give(ctx, brains, *p, offence::Drive::make(ctx, *p));
          memo[1] = 0;
          memo[4] = 1;
        } else if (can_pass(ctx, brains, *p, 6)) {
          const std::optional<std::size_t> f = who(featured);
          if (t == memo[3]) {
            if (f && f != p) {
              memo[1] = 0;
              memo[5] = 1;
              give(ctx, brains, *p, offence::Pass::make(ctx, *f));
            }
          } else {
            const std::int32_t open_q = offence::openness(ctx, *q);
            const std::int32_t open_h = offence::openness(ctx, *h);
            if (double_teamed(ctx, *p, 5.0f) || open_q > 5 || open_h >= 6) {
              memo[1] = 0;
              memo[5] = 1;
              give(ctx, brains, *p, offence::Pass::make(ctx, open_q < open_h ? *h : *q));
            }
          }
        }
        return;
      }
      if (memo[4] == 0 && memo[5] != 0) {
        const std::optional<std::size_t> b = holder(ctx, team);
        if (b && b != p && offence::can_act(ctx, *b)) {
          memo[5] = 0;
          if (offence::quality(ctx, *b) > 4) {
            give(ctx, brains, *b, offence::Shoot::make(ctx, *b));
          } else {
            ended = true;
          }
        }
      }
      return;
    }
    case 14: {
      const std::optional<std::size_t> f = who(featured);
      if (!h || !f) return;
      if (age == 2) {
        give(ctx, brains, *h, offence::Pass::make(ctx, *f));
      } else if (memo[0] == 0 && holds(f)) {
        memo[0] = 1;
        give(ctx, brains, *f, offence::Drive::make(ctx, *f));
      }
      memo[1] = ctx.holder() ? 0 : 1;
      return;
    }
    case 15: {
      const std::optional<std::size_t> g = who(featured);
      if (!g || !h) {
        ended = true;
        return;
      }
      const Brain& gb = orders::brain(brains, *g);
      const bool lob_act = front_is<offence::Pass>(gb) || front_is<moves::Leaper>(gb) ||
                           front_is<moves::Follower>(gb) || front_is<offence::TrickPass>(gb);
      if (!lob_act && ctx.game.situation != 4) {
        const std::optional<std::size_t> b = holder(ctx, team);
        if (!(b && ctx.leaping(*b))) {
          ended = true;
          return;
        }
      }
      if (memo[0] != 0 || !holds(h) || !(ctx.height(*g) > std::bit_cast<float>(memo[1]))) return;
      memo[0] = 1;
      if (ctx.hoop_dist(*h) > 23.75f) {
        const std::uint32_t r = ctx.rand();
        if (r % 100 <= 9) {
          ended = true;
          return;
        }
      }
      const body::player::Action& act = ctx.action(*h);
      if (act.get_if<body::player::Stumbling>() != nullptr || act.get_if<body::player::Dive>() != nullptr) {
        const std::uint32_t r = ctx.rand();
        if (r % 100 <= 89) {
          ended = true;
          return;
        }
      }
      Brain& hb = orders::brain(brains, *h);
      const std::uint8_t code = offence::trick_pass_out(ctx, hb, *h, true);
      if (code == 2) {
        give(ctx, brains, *h, offence::Pass::make(ctx, *g));
      } else {
        give(ctx, brains, *h, offence::TrickPass::make(ctx, *g, code == 1));
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace kovo_sim::ai::plays
