// The defence act's tick: rolls, the press, the man pick, the counter steal, blocks, the passing
// lane, the plain steal, and the positioning between the man and the hoop at a pace with a reaction
// delay. Every draw is in its own statement, in the order the match depends on; a draw whose value
// is not used is still made.
#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

#include "base/num.hpp"
#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/defence.hpp"
#include "kovo_sim/ai/offence.hpp"

namespace kovo_sim::ai::defence {

namespace {

using body::player::Dunking;
using body::player::Jumping;
using body::player::PumpFake;
using body::player::Stealing;

// Gap table: breakpoints of the man's distance to the defended hoop and the gaps of angle classes 1
// and 2, in feet.
constexpr std::array<float, 7> kBreaks{42.0f, 27.0f, 22.0f, 19.0f, 8.0f, 2.0f, 0.0f};
constexpr std::array<std::array<float, 7>, 2> kGaps{{
    {20.0f, 10.0f, 8.0f, 4.5f, 3.5f, 3.5f, 0.0f},
    {15.0f, 4.0f, 3.5f, 3.5f, 3.5f, 3.5f, 0.0f},
}};
// Speed classes in units of the slack: the distance each holds, and up to where a defender already
// in it stays.
constexpr std::array<float, 4> kBounds{0.8f, 1.2f, 1.7f, 200.0f};
constexpr std::array<float, 4> kKeeps{1.6f, 1.9f, 2.5f, 200.0f};

// The lessons that leave out blocks and intercepts.
bool quiet_lesson(std::uint8_t kind) {
  switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 9:
    case 11:
    case 13:
    case 14:
    case 18:
    case 19:
    case 21:
      return true;
    default:
      return false;
  }
}

// The reach of a steal try: s less a hundredth part of a draw's remainder by 150, plus a half.
float reach_of(float s, std::uint32_t r) { return s - static_cast<float>(r % 150) / 100.0f + 0.5f; }

bool juking(const Ctx& ctx, std::size_t p) { return offence::juking(ctx, last_pad(ctx, p), p); }

// A stick last tick of at most 15 (or none at all).
bool stick_still(const Ctx& ctx, std::size_t p) {
  const auto s = ctx.last_stick(p);
  return !s || *s <= 15;
}

}  // namespace

bool Defense::counter(Ctx& ctx, Brain& brain, std::size_t me) {
  if (ctx.lesson_kind()) return false;
  if (counter_wait > 0) {
    --counter_wait;
    return false;
  }
  counter_wait = 7;
  const std::size_t mine = ctx.team(me);
  const auto skill = [&](float a, float b, float c, float d) { return skill::value(ctx, mine, a, b, c, d); };
  bool countering = false;
  for (const std::size_t q : ctx.squad(mine)) {
    const auto* s = ctx.action(q).get_if<Stealing>();
    countering = countering || (s != nullptr && s->counter);
  }
  const bool front = in_front(ctx, me);
  if (!(ctx.player(me).turbo >= 0.2f) || !front || countering) return false;

  const float s = skill(8.5f, 6.0f, 6.0f, 6.0f);
  const std::uint32_t r1 = ctx.rand();
  float v = reach_of(s, r1);
  if (front) v += 2.0f;

  const auto h = ctx.holder();
  if (!h || ctx.team(*h) == mine) return false;
  const std::size_t holder = *h;
  std::int64_t c = 0;
  const std::optional<PassOut> out = trick_pass(ctx);
  if (!out) {
    const bool far = floor_distance(ctx.position(me), ctx.ball_point()) >= v && ctx.between(me, holder) >= v;
    if (offence::busy(ctx, holder) || ctx.height(holder) > 0.0f || far ||
        ctx.hoop_dist(holder) <= ctx.hoop_dist(me) - 1.0f) {
      c = 0;
    } else if (juking(ctx, holder)) {
      if (blending(ctx, holder)) {
        counter_wait = 0;
        c = 0;
      } else {
        const std::int64_t b = percent_of(skill(-13.0f, -17.0f, 40.0f, 50.0f));
        const std::int32_t gap = std::min(50, std::max(0, ctx.rating(me, 6) - ctx.rating(holder, 7)));
        const auto j =
            kovo_base::sat_cast<std::int32_t>(static_cast<float>(gap) * skill(-0.25f, -0.3333f, 0.75f, 1.0f));
        c = std::max<std::int64_t>(0, b + j);
        counter_wait = 60;
      }
    } else {
      c = std::max<std::int64_t>(0, percent_of(skill(8.0f, 8.0f, -4.0f, -4.0f)));
    }
  } else if (out->defender == me) {
    c = percent_of(skill(10.0f, 15.0f, 35.0f, 50.0f));
    counter_wait = 60;
  }
  if (!roll(ctx, c)) return false;
  brain.face_point(ctx, me, ctx.position(holder), 1, 0);
  brain.pad.buttons |= 0x200 | 0x40000;
  return true;
}

void Defense::update(Ctx& ctx, Brain& brain, std::size_t me) {
  const std::size_t mine = ctx.team(me);
  const bool full = ctx.meter_full(0) || ctx.meter_full(1);
  roll_traits(ctx, mine);
  roll_press(ctx, mine, full);
  const std::optional<std::size_t> held = ctx.holder();
  const bool rival = held && ctx.team(*held) != mine;
  const std::size_t h = held.value_or(0);
  count_busy(ctx, rival, h);
  if (!pick_man(ctx, brain, me, held)) return;
  track_man(ctx, static_cast<std::size_t>(man));
  // Busy with a steal or a jump of my own.
  if (ctx.action(me).get_if<Stealing>() || in_block_jump(ctx, me)) return;
  if (counter(ctx, brain, me)) return;
  if (block_or_lane(ctx, brain, me, held)) return;
  if (plain_steal(ctx, brain, me, rival, h, full)) return;
  move(ctx, brain, me);
}

void Defense::roll_traits(Ctx& ctx, std::size_t mine) {
  const auto skill = [&](float a, float b, float c, float d) { return skill::value(ctx, mine, a, b, c, d); };
  if (reroll_wait != 0) {
    reroll_wait = kovo_base::wrapping_sub(reroll_wait, 1);
  } else {
    sharp = roll(ctx, percent_of(skill(0.0f, 0.0f, 94.0f, 100.0f)));
    reroll_wait = 180;
    wary = roll(ctx, percent_of(skill(70.0f, 100.0f, 70.0f, 100.0f)));
  }
}

void Defense::roll_press(Ctx& ctx, std::size_t mine, bool full) {
  const auto skill = [&](float a, float b, float c, float d) { return skill::value(ctx, mine, a, b, c, d); };
  const float ball_up = ctx.ball_point()[0] * up_sign(ctx, mine);
  if (!full && ball_up < 25.0f) {
    press_wait = 0;
    press = false;
  } else if (press_wait != 0) {
    press_wait = kovo_base::wrapping_sub(press_wait, 1);
  } else if (const auto target = ctx.ball_player()) {
    const std::uint32_t r = ctx.rand();
    press_wait = static_cast<std::int32_t>(r % 36) + 84;
    std::int64_t p = ctx.up_court(*target) < -20.0f ? percent_of(skill(0.0f, 20.0f, 10.0f, 100.0f)) : 0;
    if (full) p += percent_of(skill(0.0f, 0.0f, 100.0f, 100.0f));
    press = roll(ctx, p);
  }
}

void Defense::count_busy(const Ctx& ctx, bool rival, std::size_t h) {
  if (rival && offence::busy(ctx, h)) {
    busy_ticks = kovo_base::wrapping_add(busy_ticks, 1);
    if (ctx.height(h) > 0.0f) air_ticks = kovo_base::wrapping_add(air_ticks, 1);
  } else {
    busy_ticks = 0;
    air_ticks = 0;
  }
}

bool Defense::pick_man(Ctx& ctx, Brain& brain, std::size_t me, std::optional<std::size_t> held) {
  const std::size_t mine = ctx.team(me);
  const auto skill = [&](float a, float b, float c, float d) { return skill::value(ctx, mine, a, b, c, d); };
  if (repick > 0) --repick;
  const bool pass_in_air = ctx.game.situation == 4 && !held;
  const bool due = man < 0 || (repick == 0 && (!pass_in_air || ctx.game.situation_ticks >= 20));
  if (due) {
    const std::size_t s = std::min<std::size_t>(ctx.slot(me), 2);
    const CoachView& view = ctx.coaches[mine];
    const auto valid = [&](std::int32_t v) {
      return v >= 0 && static_cast<std::size_t>(v) < ctx.players() ? v : -1;
    };
    man = valid(view.men[s]);
    second = valid(view.seconds[s]);
    const bool moved = man >= 0 && ctx.slot(static_cast<std::size_t>(man)) != s;
    repick = second >= 0 || moved ? ticks_of(skill(0.25f, 0.2f, 0.14f, 0.1f)) : 1;
    if (man < 0) {
      brain.stop(ctx, me);
      return false;
    }
  }
  return true;
}

void Defense::track_man(const Ctx& ctx, std::size_t guarded) {
  if (ctx.holds(guarded)) {
    ring[static_cast<std::size_t>(kovo_base::rem_euclid(ring_count, 40))] = ctx.position(guarded)[0];
    const auto& him = ctx.player(guarded);
    still_ticks = him.speed == 0.0f || him.locomotion == 0 ? kovo_base::wrapping_add(still_ticks, 1) : 0;
    ring_count = kovo_base::wrapping_add(ring_count, 1);
  } else {
    still_ticks = 0;
    ring_count = 0;
  }
}

bool Defense::block_or_lane(Ctx& ctx, Brain& brain, std::size_t me, std::optional<std::size_t> held) {
  const std::size_t mine = ctx.team(me);
  const auto skill = [&](float a, float b, float c, float d) { return skill::value(ctx, mine, a, b, c, d); };
  const auto lesson = ctx.lesson_kind();
  if (!(lesson && quiet_lesson(*lesson))) {
    std::optional<std::size_t> attacker = held;
    if (!attacker && ctx.in_pass() && ctx.ball.pass &&
        std::holds_alternative<ball::ToReceiver>(ctx.ball.pass->target)) {
      const std::size_t r = ctx.ball.pass->receiver;
      if (ctx.leaping(r) || ctx.dunking(r)) attacker = r;
    }
    const bool opponent = attacker && ctx.team(*attacker) != mine;
    if (opponent && offence::busy(ctx, *attacker)) {
      const std::size_t a = *attacker;
      bool judge = true;
      if (bite_fakes && ctx.action(a).get_if<PumpFake>()) {
        if (can_reach(ctx, me, a)) {
          brain.pad.buttons |= 0x1000;
          bite_fakes = false;
          return true;
        }
        judge = false;
      }
      if (judge) {
        if (judge_ready) {
          const std::int32_t c1 = percent_of(skill(0.0f, 20.0f, 88.0f, 100.0f));
          const std::uint32_t r = ctx.rand();
          judged = static_cast<std::int32_t>(a);
          judge_ready = false;
          block_move = static_cast<std::int64_t>(r % 100) < c1;
          late_block = !block_move;
          std::int32_t c2 = percent_of(skill(100.0f, 100.0f, 20.0f, 20.0f));
          if (ctx.meter_full(mine == 0 ? 1 : 0)) {
            block_wait = 0;
            c2 /= 2;
          } else {
            const std::uint32_t rw = ctx.rand();
            block_wait = static_cast<std::int32_t>(rw % 3);
          }
          bite_fakes = roll(ctx, c2) || lesson == 12;
        }
        if ((block_move || late_block) && ctx.height(a) > 0.0f && can_reach(ctx, me, a)) {
          if (late_block) {
            if (busy_ticks >= ticks_of(skill(0.95f, 0.95f, 0.45f, 0.45f))) {
              brain.pad.buttons |= 0x1000;
              late_block = false;
              return true;
            }
          } else if (air_ticks >= block_wait || busy_ticks >= 18) {
            block_move = false;
            brain.face_point(ctx, me, ctx.position(a), 3, 0);
            brain.pad.buttons |= 0x1000;
            brain.sprint(ctx, me);
            return true;
          }
        }
      }
    } else {
      // No busy opponent: the judgement resets; a late block left over watches the shot once.
      const bool shot_watch = late_block && judged >= 0;
      judge_ready = true;
      block_move = false;
      late_block = false;
      bite_fakes = false;
      if (shot_watch && std::holds_alternative<ball::Shot>(ctx.ball.state) &&
          static_cast<std::size_t>(judged) < ctx.players() &&
          can_reach(ctx, me, static_cast<std::size_t>(judged))) {
        offence::build(ctx, brain, me, 0x1000);
        return true;
      }
      if (!opponent && ctx.in_pass()) {
        if (intercept_wait != 0) {
          intercept_wait = kovo_base::wrapping_sub(intercept_wait, 1);
        } else if (intercept(ctx, me)) {
          offence::build(ctx, brain, me, 0x1000);
          return true;
        }
      }
    }
  }
  return false;
}

bool Defense::plain_steal(Ctx& ctx, Brain& brain, std::size_t me, bool rival, std::size_t h, bool full) {
  const std::size_t mine = ctx.team(me);
  const auto skill = [&](float a, float b, float c, float d) { return skill::value(ctx, mine, a, b, c, d); };
  if (!ctx.lesson_kind()) {
    const float s = skill(8.5f, 6.0f, 6.0f, 6.0f);
    const std::uint32_t r = ctx.rand();
    const bool front = in_front(ctx, me);
    float v = reach_of(s, r);
    if (front) v += 2.0f;
    if (steal_wait > 0) {
      --steal_wait;
    } else {
      steal_wait = 12;
      if (rival && !offence::busy(ctx, h) && !(ctx.height(h) > 0.0f) &&
          (floor_distance(ctx.position(me), ctx.ball_point()) < v || ctx.between(me, h) < v) &&
          ctx.hoop_dist(me) - 1.0f < ctx.hoop_dist(h)) {
        const bool person = ctx.person_team[mine] != 0;
        std::int64_t c = percent_of(skill(0.0f, 0.0f, 8.0f, 16.0f));
        if (!person) {
          c += ctx.rating(me, 6) / 16;
          if (front) c += percent_of(skill(0.0f, 0.0f, 5.0f, 15.0f));
        }
        if (standing(ctx, me)) c += percent_of(skill(0.0f, 0.0f, 30.0f, 50.0f));
        if (!person && full) c += percent_of(skill(0.0f, 0.0f, 6.0f, 16.0f));
        if (roll(ctx, c)) {
          brain.face_point(ctx, me, ctx.position(h), 1, 0);
          brain.pad.buttons |= 0x200;
          brain.sprint(ctx, me);
          return true;
        }
      }
    }
  }
  return false;
}

bool Defense::intercept(Ctx& ctx, std::size_t me) {
  intercept_wait = 5;
  const std::optional<std::size_t> t = ctx.ball_player();
  if (!t) return false;
  const bool board_out = ctx.board_pass_out_thrown();
  if (!ctx.leaping(*t) && !board_out) return false;
  const Point b = ctx.ball_point();
  const Point m = ctx.position(me);
  const float ft = kovo_base::max_number(0.0f, ctx.ball.flight_time[0]);
  const Point q{b[0] + ft * ctx.ball.velocity[0], b[1] + ft * ctx.ball.velocity[2]};
  const Point qb{q[0] - b[0], q[1] - b[1]};
  const Point mb{m[0] - b[0], m[1] - b[1]};
  const float dot = qb[0] * mb[0] + qb[1] * mb[1];
  if (up_near_ball(ctx, ctx.team(me)) != 0 || !ctx.in_pass()) return false;
  const float mb_len = floor_distance(m, b);
  if (!(mb_len < 22.0f) || !(floor_distance(b, q) > floor_distance(m, q)) || !(mb_len > 10.0f) ||
      !(dot > 0.0f))
    return false;
  const float along = dot / (qb[0] * qb[0] + qb[1] * qb[1]);
  const float ox = mb[0] - along * qb[0];
  const float oz = mb[1] - along * qb[1];
  if (!(std::sqrt(ox * ox + oz * oz) < 5.0f)) return false;
  return roll(ctx, percent_of(skill::value(ctx, ctx.team(me), 0.0f, 5.0f, 50.0f, 100.0f)));
}

// --- Positioning
// ----------------------------------------------------------------------------------------------

namespace {

// The gap for a man `l` feet from the defended hoop at angle class u (1 or 2).
float gap_lookup(float l, std::size_t u) {
  const auto& gaps = kGaps[u == 2 ? 1 : 0];
  if (l > kBreaks[0]) return gaps[0];
  std::size_t i = 1;
  while (i < 6 && !(l > kBreaks[i])) ++i;
  return (l - kBreaks[i]) * (gaps[i - 1] - gaps[i]) / (kBreaks[i - 1] - kBreaks[i]) + gaps[i];
}

}  // namespace

Point Defense::spot(const Ctx& ctx, std::size_t me, std::size_t guarded) {
  const std::size_t mine = ctx.team(me);
  const Point home = ctx.hoop(mine == 0 ? 1 : 0);
  const Point attacked = ctx.attacked_hoop();
  const Point at = ctx.position(guarded);
  const Point mine_at = ctx.position(me);

  // 1.-3.
  const bool holds = ctx.holds(guarded);
  const bool pass = ctx.receiver() == guarded;
  const float man_to_hoop = floor_distance(at, attacked);
  const bool deep = holds && standing(ctx, me) && man_to_hoop > 33.75f;
  const float l = kovo_base::max_number(1.0f, floor_distance(at, home));
  const Players rim = ctx.by_rim();
  const bool rim_pair = rim.size() >= 2 && rim[0] == me && rim[1] == guarded;
  const bool posting = ctx.posting_up(guarded);
  const bool long_pass = ctx.game.situation_ticks >= 19;

  // 4. The base gap.
  float d = 3.0f;
  bool bonus = true;
  if (posting) {
    bonus = false;
    const std::int32_t a = court::wrap(court::heading_of(attacked[0] - mine_at[0], attacked[1] - mine_at[1]) -
                                       court::heading_of(attacked[0] - at[0], attacked[1] - at[1]));
    if (std::abs(a) > 71 && floor_distance(mine_at, attacked) + 3.0f >= man_to_hoop) {
      d = 4.0f;
    } else {
      d = ctx.between(me, guarded) < 2.9f ? 2.2f : 1.0f;
    }
  } else {
    // The angle rule: class 2 when I stand on the hoop's side of him, or close to him.
    const auto angle_class = [&]() -> std::size_t {
      const std::int32_t b = court::wrap(court::heading_of(at[0] - attacked[0], at[1] - attacked[1]) -
                                         court::heading_of(at[0] - mine_at[0], at[1] - mine_at[1]));
      return std::abs(b) <= 142 || ctx.between(me, guarded) <= 5.0f ? 2 : 1;
    };
    // After a lookup: a pass to a man in a rim pair with me widens; a free man may get the big man's
    // room.
    const auto looked_up = [&](std::size_t u) {
      d = gap_lookup(l, u);
      if (holds) return;
      if (pass) {
        if (rim.size() >= 2 && ((rim[0] == me && rim[1] == guarded) || (rim[0] == guarded && rim[1] == me))) {
          d += 8.0f;
        }
        return;
      }
      const Players squad = ctx.squad(mine);
      std::optional<std::size_t> best;
      float top = 0.0f;
      for (std::size_t k = 0; k < squad.size() && k < 3; ++k) {
        const auto& q = ctx.player(squad[k]);
        const float v = kovo_base::max_number(4.0f, q.reach / 1.5694f) +
                        0.06f * static_cast<float>(ctx.rating(squad[k], 5));
        if (!best || v > top) {
          best = squad[k];
          top = v;
        }
      }
      if (best == me && ctx.hoop_dist(guarded) - d > 12.0f) d += 5.0f;
    };
    if (deep) {
      d = 3.0f;
    } else if (press) {
      if (holds) {
        d = 3.0f;
      } else if (!pass) {
        looked_up(1);
      } else if (ctx.up_court(guarded) < -10.0f) {
        d = 4.0f;
      } else {
        looked_up(long_pass ? angle_class() : 1);
      }
    } else if (holds) {
      if (offence::busy(ctx, guarded)) {
        d = bite_fakes ? 4.0f : 2.5f;
      } else {
        looked_up(angle_class());
      }
    } else if (pass) {
      looked_up(long_pass ? angle_class() : 1);
    } else {
      looked_up(1);
    }
  }

  // 5. The sharp reading of the man.
  if (sharp) {
    bool go = true;
    bool juke = false;
    if (juking(ctx, guarded)) {
      juke = true;
    } else if (posting || press || offence::busy(ctx, guarded) || ctx.leaping(guarded)) {
      go = false;
    }
    if (go) {
      const auto& him = ctx.player(guarded);
      const float k = him.turbo;
      float wide = d;
      if (!holds) {
        wide = pass && k >= 0.2f ? 6.8f : d;
      } else if (juke) {
        if (static_cast<std::int64_t>(reaction) - pace_wait > 6)
          pace_wait = kovo_base::wrapping_sub(reaction, 6);
        wide = 11.0f;
      } else if (deep) {
        if (him.speed != 0.0f && k >= 0.2f && him.locomotion != 0) {
          wide = ctx.hoop_dist(guarded) > 11.0f ? 6.8f : d;
        }
      } else {
        wide = k >= 0.2f && ctx.hoop_dist(guarded) > 11.0f ? 6.8f : d;
      }
      if (bonus && rim_pair) wide += 2.5f;
      d = kovo_base::max_number(d, wide);
    }
  }

  // 6. Wary of a screen set for the man; 7. else no farther out than the man is from the hoop.
  bool capped = true;
  if (holds && wary) {
    const Players theirs = ctx.squad(ctx.team(guarded));
    for (std::size_t k = 0; k < theirs.size() && k < 3; ++k) {
      const std::size_t q = theirs[k];
      if (q == guarded || !ctx.computer_seat(q) || q >= ctx.brains.size() || ctx.brains[q].front_kind != 1)
        continue;
      if (ctx.between(q, me) < 10.0f) {
        d -= 5.0f;
        capped = false;
        break;
      }
    }
  }
  if (capped) d = kovo_base::min_number(d, man_to_hoop);

  // 8.
  return {at[0] + (home[0] - at[0]) * d / l, at[1] + (home[1] - at[1]) * d / l};
}

void Defense::move(Ctx& ctx, Brain& brain, std::size_t me) {
  const std::size_t guarded = static_cast<std::size_t>(man);
  std::optional<std::size_t> helped;
  if (second >= 0 && static_cast<std::size_t>(second) < ctx.players())
    helped = static_cast<std::size_t>(second);

  // 1. The target: my man's spot, pulled toward the second attacker's by the other's distance.
  Point target = spot(ctx, me, guarded);
  if (helped) {
    const Point other = spot(ctx, me, *helped);
    const float d1 = kovo_base::min_number(3.0f, ctx.hoop_dist(guarded));
    const float d2 = kovo_base::min_number(3.0f, ctx.hoop_dist(*helped));
    if (d1 + d2 > 0.0f) {
      target = {(d2 * target[0] + d1 * other[0]) / (d1 + d2), (d2 * target[1] + d1 * other[1]) / (d1 + d2)};
    }
  }
  // 2.-3.
  const float k = skill::value(ctx, ctx.team(me), 3.0f, 1.8f, 1.0f, 1.0f);
  float d = floor_distance(ctx.position(me), target);

  // 4. A spot a still player already holds counts as reached.
  if (d <= 3.5f && !ctx.holds(guarded) && stick_still(ctx, me)) {
    const Players near = ctx.by_distance(me);
    for (std::size_t n = 0; n < near.size() && n < 2; ++n) {
      const std::size_t q = near[n];
      if (ctx.between(me, q) > 3.5f) break;
      if (!stick_still(ctx, q)) continue;
      if (floor_distance(ctx.position(q), target) <= 3.5f) {
        d = 0.0f;
        break;
      }
    }
  }

  // 5. The distance value and its speed class.
  float x = 0.0f;
  const float side = up_sign(ctx, ctx.team(guarded));
  if (helped && d > 1.6f * k) {
    x = d / 2.0f;
  } else if (d <= 3.1f && pace == 0 && ctx.hoop_dist(guarded) > ctx.hoop_dist(me) &&
             stick_still(ctx, guarded)) {
    x = 0.0f;
  } else if (ctx.holds(guarded) || ctx.receiver() == guarded) {
    x = d;
  } else if (floor_distance(ctx.position(guarded), {36.75f * side, 0.0f}) <= 16.0f) {
    x = d;
  } else {
    x = 0.33333f * d;
  }
  std::int32_t wanted = 3;
  for (std::int32_t c = 0; c < 4; ++c) {
    if (x <= kBounds[static_cast<std::size_t>(c)] * k) {
      wanted = c;
      break;
    }
  }

  // 6. The reaction delay.
  bool reacting = false;
  if (pace_wait < reaction) {
    ++pace_wait;
    reacting = pace_wait < reaction;
  }
  // 7. Holding a post-up close.
  if (ctx.posting_up(guarded) && ctx.holds(guarded) && ctx.post_defending(me) &&
      ctx.between(me, guarded) < 4.0f) {
    wanted = 0;
  }
  // 8. Hysteresis: a lower class at once, a higher one a step at a time after the reaction delay.
  const std::int32_t cur = pace;
  const auto keep = kKeeps[static_cast<std::size_t>(std::clamp(cur, 0, 3))];
  std::int32_t result = cur;
  if (!(wanted >= cur && x <= keep * k)) {
    std::int32_t limited = wanted;
    if (wanted > cur) limited = cur == 0 ? std::min(wanted, 2) : cur + 1;
    if (!(limited >= cur && reacting)) {
      pace = limited;
      pace_wait = 0;
      result = limited;
    }
  }
  result = std::clamp(result, 0, 3);

  // 9. Arrival: face the man, or the middle of man and second.
  if (cur != 0 && result == 0) {
    Point face = ctx.position(guarded);
    if (helped) {
      const Point o = ctx.position(*helped);
      face = {(face[0] + o[0]) / 2.0f, (face[1] + o[1]) / 2.0f};
    }
    brain.face_point(ctx, me, face, 1, 57);
    return;
  }
  // 10.-11.
  if (result == 3) brain.sprint(ctx, me);
  const Point at = ctx.position(me);
  brain.steer(ctx, me, court::heading_of(at[0] - target[0], at[1] - target[1]), result, 0, std::nullopt);
}

}  // namespace kovo_sim::ai::defence
