// The man-to-man coach of a defending team: who guards whom from tick to tick, with pass holds,
// switches, help on open lanes and screens and a person's double team. It never steers a pad and
// makes no draw; the defence acts read its tables from the court view.
#include <algorithm>
#include <array>

#include "base/num.hpp"
#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/coach.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/defence.hpp"
#include "kovo_sim/ai/offence.hpp"

namespace kovo_sim::ai::defence {

namespace {

// The turbo-saving marks by catch-up value.
constexpr std::array<float, 7> kLowMarks{0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f};
constexpr std::array<float, 7> kHighMarks{0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f};
// The longest pass hold by catch-up value, in ticks.
constexpr std::array<std::int32_t, 7> kHoldTicks{42, 40, 37, 36, 35, 34, 33};

std::int32_t index_of(std::size_t p) { return static_cast<std::int32_t>(p); }

// A table entry as a player of the view, none for -1 or an index past the players.
std::optional<std::size_t> player_at(const Ctx& ctx, std::int32_t v) {
  if (v < 0 || static_cast<std::size_t>(v) >= ctx.players()) return std::nullopt;
  return static_cast<std::size_t>(v);
}

// p's position in `squad` capped at 2, or 0 when he is not in it.
std::size_t slot_in(const Players& squad, std::size_t p) {
  for (std::size_t k = 0; k < squad.size(); ++k) {
    if (squad[k] == p) return std::min<std::size_t>(k, 2);
  }
  return 0;
}

}  // namespace

void DefenseCoach::start(Ctx& ctx, std::span<Brain> brains, std::size_t team) {
  const Players d = ctx.squad(team);
  const Players o = ctx.squad(team == 0 ? 1 : 0);
  for (std::size_t i = 0; i < d.size() && i < 3; ++i) {
    const std::size_t p = d[i];
    if (p < brains.size()) brains[p].replace(ctx, p, Defense::make(ctx, p));
    seconds[i] = -1;
    men[i] = i < o.size() ? index_of(o[i]) : -1;
    marks[i] = men[i];
  }
  hold = 0;
  lane_ticks = 0;
  call_timer = 0;
  screen_wait = 0;
  beaten = -1;
  const auto c = static_cast<std::size_t>(std::clamp(skill::catch_up(ctx, team), 0, 6));
  turbo_marks = {kLowMarks[c], kHighMarks[c]};
}

void DefenseCoach::update(Ctx& ctx, std::size_t team) {
  const auto c = static_cast<std::size_t>(std::clamp(skill::catch_up(ctx, team), 0, 6));
  const auto skill = [&](float a, float b, float cc, float d) {
    return skill::value(ctx, team, a, b, cc, d);
  };
  seconds = {-1, -1, -1};
  men = marks;

  // Steps up to the end; a return is a jump to the end.
  const auto assign = [&] {
    const auto idle = [&] {
      lane_ticks = 0;
      beaten = -1;
      screen_wait = 0;
    };
    // The pass hold freezes the matchups while a pass is on its way.
    if (hold != 0) {
      beaten = -1;
      hold = kovo_base::wrapping_sub(hold, 1);
      if (hold > 0) return idle();
    } else if (ctx.game.situation == 4 && ctx.game.situation_ticks < 5) {
      std::int32_t w = kHoldTicks[c];
      if (const auto target = ctx.ball_player()) {
        const float pace = skill(0.73f, 0.85f, 0.85f, 1.06f);
        w = std::min(w, kovo_base::sat_cast<std::int32_t>(ctx.hoop_dist(*target) / pace));
      }
      hold = std::max(0, w - ctx.game.situation_ticks);
      if (hold > 0) return idle();
    }

    const Players d = ctx.squad(team);
    const std::optional<std::size_t> attacker = ctx.ball_player();
    if (!attacker) {
      lane_ticks = 0;
      beaten = -1;
      return;
    }
    const std::size_t t = *attacker;
    const float t_hoop = ctx.hoop_dist(t);
    const std::optional<std::size_t> f = defender_of(ctx, team, t);

    // A beaten guard who is up again and better placed takes his man back.
    bool took_back = false;
    if (const auto e = player_at(ctx, beaten); e && !ctx.down(*e) && f) {
      if (ctx.between(*f, t) > ctx.between(*e, t) &&
          (t_hoop >= ctx.hoop_dist(*e) || ctx.hoop_dist(*f) > t_hoop)) {
        switch_(ctx, team, slot_in(d, *e));
        took_back = true;
      }
    }

    // Help on an open lane: the nearest guard who is placed to help takes the attacker.
    if (!took_back) {
      const bool open = offence::path_open_ignoring(ctx, t, men) || offence::openness(ctx, t) == 7;
      if (!open) {
        if (beaten >= 0) lane_ticks = 0;
      } else {
        lane_ticks = kovo_base::wrapping_add(lane_ticks, 1);
        if (lane_ticks > ticks_of(skill(1.15f, 1.0f, 0.317f, 0.1667f))) {
          std::optional<std::size_t> chosen;
          float nearest = 100.0f;
          for (std::size_t j = 0; j < d.size() && j < 3; ++j) {
            const std::size_t p = d[j];
            if (ctx.down(p)) continue;
            const float h = ctx.hoop_dist(p);
            const bool candidate =
                t_hoop < 6.0f || h < t_hoop + 3.0f || (h < t_hoop + 7.0f && ctx.strength_class(t) <= 1);
            if (!candidate) continue;
            const float e = ctx.between(p, t);
            if (e < nearest) {
              nearest = e;
              chosen = j;
            }
          }
          if (chosen && men[*chosen] != index_of(t)) switch_(ctx, team, *chosen);
        }
      }
    }

    // The defender a person plays takes the attacker once he is out beyond him.
    if (ctx.person_team[team] != 0) {
      const auto n = ctx.nth_opponent(t, 0, false);
      if (n && !ctx.computer_seat(*n) && !ctx.down(*n)) {
        const std::size_t j = slot_in(d, *n);
        if (men[j] != index_of(t) && t_hoop > 10.0f && t_hoop > ctx.hoop_dist(*n)) switch_(ctx, team, j);
      }
    }

    // The defender of a screener also helps on the ball.
    const std::optional<std::size_t> g = defender_of(ctx, team, t);
    if (!g) return;
    for (std::size_t i = 0; i < 3; ++i) {
      const auto v = player_at(ctx, men[i]);
      if (!v || *v == t || seconds[i] != -1 || !ctx.computer_seat(*v)) continue;
      if (*v >= ctx.brains.size() || ctx.brains[*v].front_kind != 1) continue;
      if (ctx.between(*v, *g) < 7.0f) seconds[i] = index_of(t);
    }
  };
  assign();

  // The end: the matchups last, a person's double-team call doubles the holder for this tick only,
  // and the view gets the tables.
  marks = men;
  if (call_timer > 0) {
    --call_timer;
    if (const auto h = ctx.holder()) {
      const Players d = ctx.squad(team);
      std::optional<std::size_t> nearest;
      float best = 0.0f;
      for (std::size_t s = 0; s < d.size() && s < 3; ++s) {
        if (men[s] == index_of(*h)) continue;
        const float e = ctx.between(d[s], *h);
        if (!nearest || e < best) {
          nearest = s;
          best = e;
        }
      }
      if (nearest) men[*nearest] = index_of(*h);
    }
  }
  CoachView& view = ctx.coaches[team == 0 ? 0 : 1];
  view.men = men;
  view.seconds = seconds;
  view.marks = marks;
}

void DefenseCoach::switch_(const Ctx& ctx, std::size_t team, std::size_t i) {
  beaten = -1;
  screen_wait = 0;
  if (i > 2) return;
  seconds[i] = -1;
  const std::optional<std::size_t> attacker = ctx.ball_player();
  if (!attacker) return;
  const std::size_t t = *attacker;
  const Players d = ctx.squad(team);
  if (i >= d.size()) return;

  // An attacker in his back court only gets help.
  if (ctx.up_court(t) < 0.0f) {
    seconds[i] = index_of(t);
    return;
  }
  // The big man stays home and only helps against a holder far out.
  const float t_hoop = ctx.hoop_dist(t);
  if (const auto own = player_at(ctx, men[i]); own && ctx.holds(t) && t_hoop > 15.0f &&
                                               ctx.nth_of_team_to_rim(team, 0) == d[i] &&
                                               t_hoop > ctx.hoop_dist(*own) + 3.0f) {
    seconds[i] = index_of(t);
    return;
  }
  // The other slot that guards the attacker now.
  static constexpr std::array<std::array<std::size_t, 2>, 3> kOthers{{{1, 2}, {0, 2}, {0, 1}}};
  std::optional<std::size_t> k;
  for (const std::size_t s : kOthers[i]) {
    if (s < d.size() && men[s] == index_of(t)) {
      k = s;
      break;
    }
  }
  if (!k) return;
  const std::size_t g = d[*k];
  // A post-up keeps a guard who is close and placed to defend it.
  if (ctx.holds(t) && ctx.posting_up(t) &&
      (ctx.post_defending(g) || (!ctx.down(g) && ctx.hoop_dist(g) > t_hoop)) && ctx.between(g, t) < 5.2f) {
    return;
  }
  if (ctx.down(g) && ctx.nth_opponent(t, 0, false) == g) beaten = index_of(g);
  men[*k] = men[i];
  men[i] = index_of(t);
}

std::optional<std::size_t> DefenseCoach::defender_of(const Ctx& ctx, std::size_t team, std::size_t a) const {
  const Players d = ctx.squad(team);
  for (std::size_t s = 0; s < 3; ++s) {
    if (marks[s] == index_of(a)) {
      if (s < d.size()) return d[s];
      break;
    }
  }
  const std::size_t s = std::min<std::size_t>(ctx.slot(a), 2);
  if (s < d.size()) return d[s];
  return std::nullopt;
}

}  // namespace kovo_sim::ai::defence
