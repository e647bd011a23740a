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
  const auto c = static_cast<std::size_t>(std::clamp(catch_up_of(ctx, team), 0, 6));
  turbo_marks = {kLowMarks[c], kHighMarks[c]};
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
