// Scoring a basket in the world: whether a basket would win, and the settlement of a made one.
#include <algorithm>
#include <cstdlib>

#include "base/panic.hpp"
#include "kovo_sim/ball/scoring.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim {

namespace {

void check_team(std::size_t team) {
  if (team > 1) throw kovo_base::Panic(fmt::format("team index {} out of range (2 teams)", team));
}

}  // namespace

bool World::basket_would_win(std::size_t team, std::uint8_t kind, std::uint8_t level) const {
  check_team(team);
  if (lesson.on) return false;
  const std::size_t other = 1 - team;
  if (rules.goal == 1) {
    const std::int32_t own = stats.team(team, 11);
    return own > rules.target && own > stats.team(other, 11);
  }
  if (rules.goal == 2) {
    if (kind > rules::kovo::Basket::kLongBrevanto) return false;
    if (level == 1) return rules.goal_detail < 2;
    return level >= 2;
  }
  const ball::scoring::Points pair =
      ball::scoring::points(ball::scoring::scoring_row(rules), std::min<std::uint8_t>(level, 2), 1);
  const std::int64_t own = std::int64_t{goal_scores[team]} + pair.points;
  const std::int64_t them = std::int64_t{goal_scores[other]} + pair.deduction;
  const std::int64_t target = rules.target;
  return (own >= target || them >= target) && std::llabs(own - them) >= 2;
}

bool World::basket_wins(std::size_t team, const rules::kovo::Basket& basket) const {
  if (lesson.on) return false;
  const std::size_t other = 1 - team;
  switch (rules.goal) {
    case 2:
      return basket.is_brevanto() && basket.level >= rules.goal_detail;
    case 1: {
      const std::int32_t own = stats.team(team, 11);
      return own > rules.target && own > stats.team(other, 11);
    }
    default:
      return std::int64_t{goal_scores[team]} >= std::int64_t{rules.target} &&
             std::int64_t{goal_scores[team]} >= std::int64_t{goal_scores[other]} + rules.margin;
  }
}

void World::score_basket(std::size_t scorer, const rules::kovo::Basket& basket) {
  check_player(scorer);
  if (restart != 0) return;
  const std::size_t team = players[scorer].team;
  check_team(team);
  const std::size_t other = 1 - team;
  const bool special = basket.is_brevanto();
  const bool dunk_like = basket.is_dunk_like();
  const std::uint8_t stats_kind = basket.stats_kind();
  const bool dunks_only = rules.game_flags[0] != 0;
  const bool trick_flag = rules.game_flags[1] != 0;

  // Points, and the deduction from the other team.
  const ball::scoring::Points pair =
      ball::scoring::points(ball::scoring::scoring_row(rules), basket.points_level(), basket.column());
  const std::int32_t credited = std::max(pair.points, 0);
  goal_scores[team] += static_cast<std::uint32_t>(credited);
  const std::int64_t left = std::int64_t{goal_scores[other]} + pair.deduction;
  goal_scores[other] = static_cast<std::uint32_t>(std::max<std::int64_t>(left, 0));

  if (!(dunks_only && (stats_kind == 2 || stats_kind == 5))) {
    // The box score takes the deduction as the amount to take off (the table keeps it negative).
    stats.basket(scorer, team, credited, -pair.deduction, stats_kind, stats_kind == 2 && basket.is_long(),
                 special ? basket.level : 0, 0);
  }

  const bool assisted = assister.has_value() && assister->player < players.size() &&
                        assister->player != scorer && players[assister->player].team == team;
  const bool wins = basket_wins(team, basket);
  const bool finish = wins && rules.goal != 1 && (stats_kind == 3 || stats_kind == 4);
  if (finish) rims[ball.position[0] > 0.0f ? 1 : 0].finish();

  // The combo entry.
  std::int32_t kind = 0;
  std::int32_t value = -1;
  std::int32_t entry_points = -1;
  const auto* dunking = players[scorer].action.get_if<body::player::Dunking>();
  const bool putback = dunking != nullptr && dunking->style == body::player::DunkStyle::Putback;
  const std::uint8_t grade = ball::scoring::dunk_grade(players[scorer].action_buttons);
  const ball::scoring::TrickAward own = ball::scoring::basket_trick_points(basket, grade, putback);
  if (special) {
    const bool dunk = basket.flag_set();
    const bool two = basket.level >= 2;
    kind = finish ? 6 : 7;
    value = finish ? -1 : (two ? 1 : 0) + (dunk ? 0 : 4);
    entry_points = two ? (dunk ? 250000 : basket.is_long() ? 50000 : 100000) : (dunk ? 50000 : 25000);
    if (finish) entry_points += 25000;
  } else if (finish) {
    kind = 6;
  } else if (basket.kind == rules::kovo::Basket::kAlleyOop && !basket.flag_set()) {
    kind = 1;
    value = 0;
    entry_points = 3000;
  } else if (dunk_like) {
    if (putback) {
      kind = 5;
    } else {
      kind = 0;
      value = grade;
      entry_points = own.points;
    }
  } else {
    kind = basket.kind == rules::kovo::Basket::kLayup ? 2 : basket.is_long() ? 3 : 4;
  }
  if (combo.side != team) {
    combo.side = team;
    combo.pattern = -1;
    combo.bonus = 0;
    combo.slots = {};
  }
  if (!staged_running() || kind == 6 || kind == 7) {
    std::rotate(combo.slots.begin(), combo.slots.begin() + 1, combo.slots.end());
    combo.slots[5] = body::combo::Slot{kind, value, static_cast<std::uint32_t>(tick + 1), entry_points, 0};
  }
  const std::optional<body::combo::Combo> found =
      combo.evaluate(combo_now(), static_cast<std::uint32_t>(kind));
  combo.clear = true;

  // Trick points and the meter.
  const bool no_tricks = rules.goal == 0 && dunks_only && !dunk_like;
  if (!no_tricks) {
    const std::int64_t bonus = combo.bonus > 0 ? combo.bonus : 0;
    std::optional<ball::scoring::TrickAward> award;
    if (special) {
      rules::kovo::TeamRecord& r = teams[team];
      r.second_weight = r.second_weight * r.sequence_weight;
      if (trick_flag && in_play()) award = ball::scoring::TrickAward{entry_points, 9};
    } else if (wins) {
      if (trick_flag && in_play()) {
        award = dunk_like && rules.goal != 1 ? ball::scoring::TrickAward{25000, 14} : own;
      }
    } else {
      const std::int64_t fill = bonus + own.points;
      if (fill != 0) fill_meter(team, static_cast<float>(fill));
      if (trick_flag && in_play()) award = own;
    }
    if (award) {
      const std::int64_t total = award->points + bonus;
      if (total != 0) {
        const auto total32 = static_cast<std::int32_t>(total);
        stats.add_player(scorer, team, 11, total32);
        add_trick_points(team, total);
        const std::size_t category = std::size_t{award->kind} + 22;
        if (special && !wins) {
          stats.add_team(team, 30, award->points - 25000);
          stats.add_team(team, 35, 25000);
        } else if ((award->kind >= 2 && award->kind <= 5) || !staged_running() || category == 30 ||
                   category == 34 || category == 35) {
          stats.add_team(team, category, award->points);
        }
        combo_breakdown(team, special);
      }
    }
  }

  if (assisted && in_play() && !staged_running()) stats.add_player(assister->player, team, 3, 1);
  combo_paid(team, found);
  events.push_back(event::Score{team, scorer, static_cast<std::uint32_t>(credited), basket});

  const bool over = basket_wins(team, basket);
  const bool full =
      teams[0].meter >= rules::kovo::kMeterCapacity || teams[1].meter >= rules::kovo::kMeterCapacity;
  if (pair.points > 0 && !wins && !over && (full || state_byte != 2 || (special && basket.level != 0))) {
    events.push_back(event::ReplayRoll{generator.next_u32()});
  }
  if (phase.state != 9) last_scorer = scorer;

  if (over) {
    restart = 2;
    restart_team = team;
    events.push_back(event::GameOver{team});
  } else {
    start_restart(other);
    if (special) phase.post_basket = 240;
  }
  for (body::player::Player& p : players) p.catch_wait = 40;

  // Everybody turns to the basket: the scorer's team first, then the other team, one draw each,
  // with one more before it for the scorer's team-mates, for the scorer after a dunk or alley-oop,
  // and for his defender after any other basket.
  const std::optional<std::size_t> defender = holder_defender(scorer);
  const bool slam = stats_kind == 3 || stats_kind == 4;
  for (const std::size_t side : {team, other}) {
    for (std::size_t i = 0; i < players.size(); ++i) {
      if (players[i].team != side) continue;
      const bool extra = side == team ? (i != scorer || slam) : (!slam && defender == i);
      if (extra) (void)generator.next_u32();
      face(i, 180);
    }
  }
}

}  // namespace kovo_sim
