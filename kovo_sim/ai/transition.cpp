// The fast-break and rebound coaches.
#include "kovo_sim/ai/transition.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "base/num.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/playbook.hpp"
#include "kovo_sim/ai/strategy.hpp"

namespace kovo_sim::ai::strategy {

namespace {

// The lanes dealt to (holder, A, B) at 27 LH + 9 LA + 3 LB.
constexpr std::array<std::uint8_t, 81> kLanes{
    1, 0, 2, 1, 0, 2, 1, 0, 2,  // LH 0, LA 0
    1, 2, 0, 0, 1, 2, 0, 1, 2,  // LH 0, LA 1
    1, 2, 0, 0, 2, 1, 0, 1, 2,  // LH 0, LA 2
    1, 0, 2, 1, 0, 2, 1, 0, 2,  // LH 1, LA 0
    1, 2, 0, 1, 0, 2, 1, 0, 2,  // LH 1, LA 1
    1, 2, 0, 1, 2, 0, 1, 2, 0,  // LH 1, LA 2
    2, 0, 1, 2, 0, 1, 2, 0, 1,  // LH 2, LA 0
    2, 1, 0, 2, 0, 1, 1, 0, 2,  // LH 2, LA 1
    1, 2, 0, 1, 2, 0, 1, 0, 2,  // LH 2, LA 2
};

float planar(Point a, Point b) {
  const float dx = a[0] - b[0];
  const float dz = a[1] - b[1];
  return std::sqrt(dx * dx + dz * dz);
}

bool percent(Ctx& ctx, std::int64_t chance) { return static_cast<std::int64_t>(ctx.rand() % 100) < chance; }

std::int32_t round_percent(float v) { return kovo_base::sat_cast<std::int32_t>(v + 0.5f); }

// The two other slots of a holder's slot.
constexpr std::array<std::array<std::size_t, 2>, 3> kOthers{{{1, 2}, {0, 2}, {0, 1}}};

// The box-out wish of the shooting team: a percent chance on the skill scale.
std::int64_t box_out_chance(const Ctx& ctx, std::size_t team) {
  struct Row {
    float f, e, d, c;
  };
  static constexpr std::array<Row, 3> kRows{
      {{2.5f, 18.75f, 0.0f, 0.0f}, {7.5f, 56.25f, 3.125f, 23.4375f}, {10.0f, 75.0f, 6.25f, 46.875f}}};
  const std::int32_t d = ctx.person_team[team == 0 ? 1 : 0] != 0 ? std::clamp(ctx.difficulty(), 0, 2) : 1;
  const Row& r = kRows[static_cast<std::size_t>(d)];
  const float w = catch_up(ctx, team);
  const std::optional<float> weight = ctx.meter_weight();
  const float f = weight ? *weight : (d == 0 ? 0.0f : 0.5f);
  const float chance =
      w / 6.0f * (r.e * f + r.c * (1.0f - f)) + (1.0f - w / 6.0f) * (r.f * f + r.d * (1.0f - f)) + 0.5f;
  return kovo_base::sat_cast<std::int32_t>(chance);
}

}  // namespace

std::uint8_t lane_of(const Ctx& ctx, std::size_t p) {
  const float side = ctx.across(p);
  if (side <= -8.833333f) return 0;
  if (side >= 8.833333f) return 2;
  return 1;
}

std::array<std::uint8_t, 3> deal_lanes(std::uint8_t holder, std::uint8_t a, std::uint8_t b,
                                       std::int32_t flip) {
  const std::size_t i = 27u * holder + 9u * a + 3u * b;
  if (a == b) {
    const std::size_t f = flip != 0 ? 1 : 0;
    return {kLanes[i], kLanes[i + 1 + f], kLanes[i + 2 - f]};
  }
  return {kLanes[i], kLanes[i + 1], kLanes[i + 2]};
}

bool front_court(const Ctx& ctx, std::size_t team, std::size_t p) {
  const float x = ctx.position(p)[0];
  return (ctx.hoop(team)[0] < 0.0f ? -x : x) > 0.0f;
}

// --- The fast break ---------------------------------------------------------------------------------

void start_fast_break(FastBreakCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  coach.dealt = false;
  coach.roles_dealt = false;
  coach.holder = -1;
  coach.flip = 0;
  coach.shot_done = false;
  coach.ahead = true;
  (void)ctx.rand();
  coach.timer = 12 + static_cast<std::int32_t>(ctx.rand() % 15);
  for (const std::size_t p : ctx.squad(team)) {
    if (!ctx.computer_seat(p)) continue;
    brains[p].clear(ctx, p);
    brains[p].push(fastbreak::FastBreak{});
  }
}

void swap_lanes(Ctx& ctx, std::span<Brain> brains, const Players& squad, std::int32_t holder, bool strict) {
  for (const std::size_t p : squad) {
    if (ctx.computer_seat(p)) continue;
    const std::uint8_t lane = lane_of(ctx, p);
    if (lane == brains[p].lane) continue;
    for (const std::size_t q : squad) {
      if (q == p || !ctx.computer_seat(q) || brains[q].lane != lane) continue;
      if (strict && static_cast<std::int32_t>(q) == holder) continue;
      brains[q].lane = brains[p].lane;
      brains[p].lane = lane;
      break;
    }
  }
}

void passes(FastBreakCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t holder,
            std::size_t target) {
  if (ctx.computer_seat(holder)) brains[holder].replace(ctx, holder, offence::Pass::make(ctx, target));
  coach.timer = 60;
}

// The squad's three in their lanes' order: the holder's slot, then the other two.
struct Runners {
  std::size_t holder = 0;
  std::size_t a = 0;
  std::size_t b = 0;
};

// The lanes, dealt once per holder `h` (every tick for a team with a person); the runners when the
// squad has all three.
std::optional<Runners> lanes(FastBreakCoach& coach, Ctx& ctx, std::span<Brain> brains, const Players& squad,
                             std::int32_t h, bool person) {
  const auto slot = static_cast<std::size_t>(std::max(h, 0) % 3);
  const auto& others = kOthers[slot];
  const bool whole = slot < squad.size() && others[1] < squad.size();
  if (!(coach.dealt && coach.holder == h && !person)) {
    coach.dealt = true;
    coach.holder = h;
    if (whole) {
      const std::array<std::size_t, 3> who{squad[slot], squad[others[0]], squad[others[1]]};
      const auto lanes =
          deal_lanes(lane_of(ctx, who[0]), lane_of(ctx, who[1]), lane_of(ctx, who[2]), coach.flip);
      for (std::size_t k = 0; k < 3; ++k) brains[who[k]].lane = lanes[k];
    }
  }
  if (!whole) return std::nullopt;
  return Runners{squad[slot], squad[others[0]], squad[others[1]]};
}

// Persons keep the lane they run in: the lanes swap once, strictly, and once more if a person is
// still out of his.
void keep_persons_lanes(Ctx& ctx, std::span<Brain> brains, const Players& squad, std::int32_t h) {
  for (const std::size_t p : squad) {
    if (ctx.computer_seat(p) || lane_of(ctx, p) == brains[p].lane) continue;
    swap_lanes(ctx, brains, squad, h, true);
    for (const std::size_t q : squad) {
      if (ctx.computer_seat(q) || lane_of(ctx, q) == brains[q].lane) continue;
      swap_lanes(ctx, brains, squad, h, false);
      break;
    }
    break;
  }
}

// The roles: the holder carries, the one further up court runs ahead, the other trails; kept while
// neither of the two carries and one of them is in the front court.
void deal_roles(FastBreakCoach& coach, const Ctx& ctx, std::span<Brain> brains, std::size_t team,
                const Runners& r) {
  const std::size_t a = r.a;
  const std::size_t b = r.b;
  brains[r.holder].style = 1;
  const bool keep = coach.roles_dealt && brains[a].style != 1 && brains[b].style != 1 &&
                    (front_court(ctx, team, a) || front_court(ctx, team, b));
  if (!keep) {
    coach.roles_dealt = true;
    const bool b_ahead = ctx.up_court(b) > ctx.up_court(a);
    brains[a].style = b_ahead ? 3 : (ctx.up_court(a) > ctx.up_court(b) ? 2 : 3);
    brains[b].style = brains[a].style == 2 ? 3 : 2;
  }
}

// What the computer team's holder hp does before he looks for a pass: the pocket and cancel taps,
// the shot as the clock runs out, the wait after a pass call, and nothing while he jukes, passes
// or is busy; true when that was all for this tick.
bool holder_calls(FastBreakCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t team,
                  std::size_t hp) {
  if (playbook::pocket_check(ctx, team)) {
    brains[hp].replace(ctx, hp, PocketTap{});
    return true;
  }
  if (playbook::cancel_check(ctx, team)) {
    brains[hp].replace(ctx, hp, CancelTap{});
    return true;
  }
  if (!coach.shot_done) {
    const auto seconds = clock_seconds(ctx);
    if (seconds && *seconds <= 1) {
      brains[hp].replace(ctx, hp, offence::Shoot::make(ctx, hp));
      coach.shot_done = true;
      return true;
    }
  }
  if (coach.timer > 0) {
    --coach.timer;
    return true;
  }
  return offence::juking(ctx, brains[hp].pad.buttons, hp) || ctx.passing_now(hp, brains[hp]) ||
         offence::busy(ctx, hp);
}

// The first look, once the break is on (none past half court): a long pass to a runner well
// ahead, else to a quicker team-mate close by.
void first_look(FastBreakCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t team,
                const Players& squad, std::size_t hp, float x) {
  const bool front = ctx.hoop(team)[0] > 0.0f ? ctx.position(hp)[0] >= 0.0f : ctx.up_court(hp) > 0.0f;
  if (front) {
    coach.ahead = false;
    return;
  }
  std::optional<std::size_t> runner;
  for (const std::size_t q : squad) {
    if (q == hp || ctx.up_court(q) - x <= 10.0f) continue;
    if (!runner || ctx.up_court(q) > ctx.up_court(*runner)) runner = q;
  }
  const std::int64_t s = round_percent(skill::value(ctx, team, 0.0f, 15.0f, 25.0f, 30.0f));
  bool passed = false;
  if (runner) {
    const std::size_t other = team == 0 ? 1 : 0;
    if (ctx.meters_on() && ctx.meter(team) > 49999) {
      passes(coach, ctx, brains, hp, *runner);
      passed = true;
    } else if (!(ctx.meters_on() && ctx.meter(other) > 49999)) {
      if (percent(ctx, s) || offence::openness(ctx, *runner) > 5) {
        passes(coach, ctx, brains, hp, *runner);
        passed = true;
      }
    }
  }
  if (!passed) {
    const std::optional<std::size_t> t = ctx.nth_teammate(hp, 0);
    if (t && ctx.between(hp, *t) < 20.0f) {
      const std::int64_t edge = (5 * (ctx.rating(*t, 7) - ctx.rating(hp, 7))) / 2;
      if (edge > static_cast<std::int64_t>(ctx.rand() % 100)) passes(coach, ctx, brains, hp, *t);
    }
  }
  coach.ahead = false;
}

// Then: the big man free under the rim, else an open team-mate when the holder is covered; the
// holder waits 30 ticks before he looks again.
void later_look(FastBreakCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t team,
                const Players& squad, std::size_t hp, float x) {
  const std::size_t other = team == 0 ? 1 : 0;
  const std::optional<std::size_t> near = ctx.nth_of_team_to_rim(team, 0);
  const std::optional<std::size_t> guard = ctx.nth_of_team_to_rim(other, 0);
  if (near && *near != hp && guard && ctx.hoop_dist(*guard) > ctx.hoop_dist(*near) + 5.0f) {
    passes(coach, ctx, brains, hp, *near);
    return;
  }
  const std::int32_t v = ctx.rating(hp, 7);
  std::int32_t o = offence::openness(ctx, hp);
  if (v < 25) {
    o -= 3;
  } else if (v < 50) {
    o -= 2;
  }
  if (o > 3) return;
  if ((o == 2 || o == 3) && !ahead_open(ctx, team, hp)) return;
  std::optional<std::size_t> best;
  std::int32_t best_score = 0;
  for (const std::size_t q : squad) {
    if (q == hp || x - ctx.up_court(q) > 10.0f || ctx.between(q, hp) <= 8.0f || ctx.open_frames(q) <= 30)
      continue;
    const std::int32_t score = offence::openness(ctx, q) - (ctx.rating(q, 7) < 50 ? 1 : 0);
    if (score > best_score) {
      best = q;
      best_score = score;
    }
  }
  if (best && best_score >= 5 && percent(ctx, 100 - v)) {
    passes(coach, ctx, brains, hp, *best);
    return;
  }
  coach.timer = 30;
}

void run_fast_break(FastBreakCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  const std::int32_t h = ctx.coaches[team].last_holder;
  const bool person = ctx.person_team[team] != 0;
  const Players squad = ctx.squad(team);
  if (const std::optional<Runners> runners = lanes(coach, ctx, brains, squad, h, person)) {
    keep_persons_lanes(ctx, brains, squad, h);
    deal_roles(coach, ctx, brains, team, *runners);
    // A team with a person has its holder's calls made by him.
    if (person) return;
  }
  const std::optional<std::size_t> held = ctx.holder();
  if (!held || ctx.team(*held) != team) return;
  const std::size_t hp = *held;
  if (holder_calls(coach, ctx, brains, team, hp)) return;
  const float x = ctx.up_court(hp);
  if (coach.ahead) {
    first_look(coach, ctx, brains, team, squad, hp, x);
  } else {
    later_look(coach, ctx, brains, team, squad, hp, x);
  }
}

// --- Rebounds ---------------------------------------------------------------------------------------

Point landing_point(std::array<float, 3> position, std::array<float, 3> velocity) {
  constexpr float g = 0.01125f;
  const float u = velocity[1] / 60.0f;
  const float tp = u / g;
  const float top = position[1] + u * u / (2.0f * g);
  const float t = tp + std::sqrt(kovo_base::max_number(0.0f, 2.0f * (top - 6.0f) / g));
  return {position[0] + t * velocity[0] / 60.0f, position[2] + t * velocity[2] / 60.0f};
}

void prepare(ReboundCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t team, std::size_t k) {
  const std::optional<std::size_t> c = ctx.nth_of_team_to_rim(team, k);
  if (!c) return;
  brains[*c].clear(ctx, *c);
  std::int32_t speed = 3;
  if (k == 1 && ctx.attacking() == team) {
    const Point at = ctx.position(*c);
    bool decided = false;
    if (planar(at, ctx.hoop(team)) >= 19.0f && (ctx.rand() & 1) != 0) {
      speed = 2;
      decided = true;
    }
    if (!decided) speed = (ctx.rand() & 1) != 0 ? 2 : 3;
  }
  if (ctx.computer_seat(*c)) {
    brains[*c].push(
        loose::PrepareRebound::make(ctx, ctx.game.rebound_spots[std::min<std::size_t>(*c, 5)], speed));
  }
  coach.chosen[k] = static_cast<std::int32_t>(ctx.slot(*c));
}

void start_rebound(ReboundCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  // 1.
  ctx.deal_rebound_spots();
  coach.landed = false;
  prepare(coach, ctx, brains, team, 0);
  prepare(coach, ctx, brains, team, 1);

  // 2. The third man.
  if (const std::optional<std::size_t> third = ctx.nth_of_team_to_rim(team, 2)) {
    const std::size_t p = *third;
    brains[p].clear(ctx, p);
    if (ctx.attacking() != team && ctx.hoop_dist(p) < 18.0f) {
      prepare(coach, ctx, brains, team, 2);
    } else if (ctx.computer_seat(p)) {
      brains[p].push(loose::DriftUpCourt::make(ctx));
    }
  }

  // 3. A box-out against a defender camping under the rim.
  bool camping = false;
  const Players others = ctx.squad(team == 0 ? 1 : 0);
  for (std::size_t k = 0; k < others.size() && k < 3; ++k) {
    const std::size_t q = others[k];
    camping = camping || (q < ctx.game.lane_ticks.size() && ctx.game.lane_ticks[q] > 360);
  }
  coach.mode = 0;
  if (camping) coach.mode = percent(ctx, box_out_chance(ctx, team)) ? 1 : 0;
}

void run_rebound(ReboundCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t team,
                 std::int32_t rethink) {
  base(coach, ctx, brains, team, rethink);
  const std::optional<std::size_t> shooter = ctx.shooter();
  if (coach.mode == 0 || ctx.game.situation != 5 || !shooter) return;
  const Players squad = ctx.squad(team);
  for (const std::size_t p : squad) {
    if (ctx.computer_seat(p) && front_is<loose::BoxOut>(brains[p])) return;
  }
  for (std::size_t k = 0; k < 3; ++k) {
    const std::optional<std::size_t> c = ctx.nth_of_team_to_rim(team, k);
    if (!c || !ctx.computer_seat(*c) || *c == *shooter) continue;
    brains[*c].replace(ctx, *c, loose::BoxOut{});
    return;
  }
}

void run_rebound_defence(ReboundCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t team,
                         std::int32_t rethink) {
  if (coach.mode > 0) {
    --coach.mode;
    if (coach.mode == 1) {
      ctx.deal_rebound_spots();
      coach.landed = false;
      prepare(coach, ctx, brains, team, 0);
      prepare(coach, ctx, brains, team, 1);
      const bool full = ctx.meters_on() && ctx.meter(team) >= 50000;
      if (full) prepare(coach, ctx, brains, team, 2);
      if (ctx.person_team[team] != 0) return;
      if (full && (!ctx.shooter() || ctx.shot_level() == 0)) return;
      if (ctx.lesson_kind()) return;
      // A goal-tend try by the man nearest the rim still on his feet.
      const float top = ctx.special_task() ? 40.0f : 80.0f;
      const float low = ctx.special_task() ? 10.0f : 50.0f;
      const std::int64_t s = round_percent(skill::value(ctx, team, 0.0f, 0.0f, low, top));
      if (!percent(ctx, s)) return;
      for (std::size_t k = 0; k < 3; ++k) {
        const std::optional<std::size_t> c = ctx.nth_of_team_to_rim(team, k);
        if (!c) return;
        const auto& a = ctx.action(*c);
        if (a.get_if<body::player::Jumping>() != nullptr || a.get_if<body::player::Stumbling>() != nullptr ||
            a.get_if<body::player::Dive>() != nullptr) {
          continue;
        }
        brains[*c].replace(ctx, *c, loose::GoalTend{});
        return;
      }
      return;
    }
  }
  if (coach.mode == 0) base(coach, ctx, brains, team, rethink);
}

void base(ReboundCoach& coach, Ctx& ctx, std::span<Brain> brains, std::size_t team, std::int32_t rethink) {
  const std::int32_t code = ctx.game.situation;
  if (coach.landed) {
    if (code == 0) {
      const Players order = ctx.by_ball(team);
      if (!order.empty()) {
        const std::size_t p = order[0];
        const Brain& b = brains[p];
        const bool chasing = !b.nodes.empty() &&
                             std::holds_alternative<loose::LooseBall>(b.nodes.front().act) &&
                             std::get<loose::LooseBall>(b.nodes.front().act).mode == 3;
        if (ctx.computer_seat(p) && !front_is<loose::Rebound>(b) && !chasing) {
          brains[p].replace(ctx, p, loose::LooseBall{3, true});
        }
      }
    }
    scramble_tail(ctx, brains, team, rethink);
    return;
  }
  if (code != 0) return;

  // The ball is off the rim: the players near where it comes down, and those by the rim on the side
  // it is heading, go up for it; the nearest to its landing point gets a second look.
  coach.landed = true;
  const Point fall = landing_point(ctx.ball_position(), ctx.ball_velocity());
  const bool ahead = ctx.ball_velocity()[2] >= 0.0f;
  const Point rim = ctx.attacked_hoop();
  const auto go_up = [&](std::size_t q) {
    const std::optional<loose::Rebound> act = loose::Rebound::make(ctx, q);
    if (act && ctx.computer_seat(q)) brains[q].replace(ctx, q, *act);
  };
  std::optional<std::size_t> nearest;
  float best = 100.0f;
  for (const std::size_t q : ctx.squad(team)) {
    const Point at = ctx.position(q);
    const bool by_rim = planar(at, rim) < 8.0f && (at[1] >= 0.0f) == ahead;
    if (planar(at, fall) < 10.0f || by_rim) go_up(q);
    const float d = planar(at, fall);
    if (d < best) {
      best = d;
      nearest = q;
    }
  }
  if (nearest) go_up(*nearest);
}

}  // namespace kovo_sim::ai::strategy
