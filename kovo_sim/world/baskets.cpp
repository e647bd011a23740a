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

// A made basket as its settlement reads it: the scorer, his team and the other, the basket and
// its kinds, and the rules' dunks-only and trick-points flags.
struct Made {
  std::size_t scorer = 0;
  std::size_t team = 0;
  std::size_t other = 0;
  const rules::kovo::Basket& basket;
  bool special = false;
  bool dunk_like = false;
  std::uint8_t stats_kind = 0;
  bool dunks_only = false;
  bool trick_flag = false;
};

Made made_of(const World& w, std::size_t scorer, std::size_t team, const rules::kovo::Basket& basket) {
  return Made{scorer,
              team,
              1 - team,
              basket,
              basket.is_brevanto(),
              basket.is_dunk_like(),
              basket.stats_kind(),
              w.rules.game_flags[0] != 0,
              w.rules.game_flags[1] != 0};
}

// The points to the scorer's team and the deduction from the other (neither score goes below 0),
// and the box score's line of the basket, which a dunks-only match keeps for its dunks alone; the
// points credited.
std::int32_t credit_points(World& w, const Made& m, const ball::scoring::Points& pair) {
  const std::int32_t credited = std::max(pair.points, 0);
  w.goal_scores[m.team] += static_cast<std::uint32_t>(credited);
  const std::int64_t left = std::int64_t{w.goal_scores[m.other]} + pair.deduction;
  w.goal_scores[m.other] = static_cast<std::uint32_t>(std::max<std::int64_t>(left, 0));

  if (!(m.dunks_only && (m.stats_kind == 2 || m.stats_kind == 5))) {
    // The box score takes the deduction as the amount to take off (the table keeps it negative).
    w.stats.basket(m.scorer, m.team, credited, -pair.deduction, m.stats_kind,
                   m.stats_kind == 2 && m.basket.is_long(), m.special ? m.basket.level : 0, 0);
  }
  return credited;
}

// The combo chain's entry of a basket: its points, the basket's own trick award and the combo the
// chain then makes.
struct ComboEntry {
  std::int32_t entry_points = -1;
  ball::scoring::TrickAward own;
  std::optional<body::combo::Combo> found;
};

// The basket's entry into the combo chain (a chain of the other team's starts afresh), outside a
// staged scene or for a special move or a finishing basket, and the combo it makes.
ComboEntry enter_combo(World& w, const Made& m, bool finish) {
  const rules::kovo::Basket& basket = m.basket;
  std::int32_t kind = 0;
  std::int32_t value = -1;
  std::int32_t entry_points = -1;
  const auto* dunking = w.players[m.scorer].action.get_if<body::player::Dunking>();
  const bool putback = dunking != nullptr && dunking->style == body::player::DunkStyle::Putback;
  const std::uint8_t grade = ball::scoring::dunk_grade(w.players[m.scorer].action_buttons);
  const ball::scoring::TrickAward own = ball::scoring::basket_trick_points(basket, grade, putback);
  if (m.special) {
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
  } else if (m.dunk_like) {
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
  body::combo::Chain& combo = w.combo;
  if (combo.side != m.team) {
    combo.side = m.team;
    combo.pattern = -1;
    combo.bonus = 0;
    combo.slots = {};
  }
  if (!w.staged_running() || kind == 6 || kind == 7) {
    std::rotate(combo.slots.begin(), combo.slots.begin() + 1, combo.slots.end());
    combo.slots[5] = body::combo::Slot{kind, value, static_cast<std::uint32_t>(w.tick + 1), entry_points, 0};
  }
  const std::optional<body::combo::Combo> found =
      combo.evaluate(w.combo_now(), static_cast<std::uint32_t>(kind));
  combo.clear = true;
  return ComboEntry{entry_points, own, found};
}

// Trick points and the meter: a special move weighs the team's next one and pays its entry's
// points, a winning basket its own award (a dunk 25000 outside the trick-points goal), any other
// fills the meter with the combo bonus and its own points and pays its own award; the award with
// the bonus goes to the scorer, his team and the box score's categories. None in a points match
// of dunks only for a basket that is no dunk.
void award_trick_points(World& w, const Made& m, bool wins, const ComboEntry& entry) {
  const std::size_t team = m.team;
  const bool special = m.special;
  const bool no_tricks = w.rules.goal == 0 && m.dunks_only && !m.dunk_like;
  if (no_tricks) return;
  const std::int64_t bonus = w.combo.bonus > 0 ? w.combo.bonus : 0;
  std::optional<ball::scoring::TrickAward> award;
  if (special) {
    rules::kovo::TeamRecord& r = w.teams[team];
    r.second_weight = r.second_weight * r.sequence_weight;
    if (m.trick_flag && w.in_play()) award = ball::scoring::TrickAward{entry.entry_points, 9};
  } else if (wins) {
    if (m.trick_flag && w.in_play()) {
      award = m.dunk_like && w.rules.goal != 1 ? ball::scoring::TrickAward{25000, 14} : entry.own;
    }
  } else {
    const std::int64_t fill = bonus + entry.own.points;
    if (fill != 0) w.fill_meter(team, static_cast<float>(fill));
    if (m.trick_flag && w.in_play()) award = entry.own;
  }
  if (award) {
    const std::int64_t total = award->points + bonus;
    if (total != 0) {
      const auto total32 = static_cast<std::int32_t>(total);
      w.stats.add_player(m.scorer, team, 11, total32);
      w.add_trick_points(team, total);
      const std::size_t category = std::size_t{award->kind} + 22;
      if (special && !wins) {
        w.stats.add_team(team, 30, award->points - 25000);
        w.stats.add_team(team, 35, 25000);
      } else if ((award->kind >= 2 && award->kind <= 5) || !w.staged_running() || category == 30 ||
                 category == 34 || category == 35) {
        w.stats.add_team(team, category, award->points);
      }
      w.combo_breakdown(team, special);
    }
  }
}

// The instant replay's roll (one draw) for a basket that scored and neither wins nor ends the
// match, when a meter is full, the state byte is not 2 or it is a special move above level 0.
void roll_replay(World& w, const Made& m, const ball::scoring::Points& pair, bool wins, bool over) {
  const bool full =
      w.teams[0].meter >= rules::kovo::kMeterCapacity || w.teams[1].meter >= rules::kovo::kMeterCapacity;
  if (pair.points > 0 && !wins && !over &&
      (full || w.state_byte != 2 || (m.special && m.basket.level != 0))) {
    w.events.push_back(event::ReplayRoll{w.generator.next_u32()});
  }
}

// A basket that ends the match ends it for the scorer's team; any other starts the other team's
// restart (a special move holds the post-basket phase for 240 ticks).
void restart_or_end(World& w, const Made& m, bool over) {
  if (over) {
    w.restart = 2;
    w.restart_team = m.team;
    w.events.push_back(event::GameOver{m.team});
  } else {
    w.start_restart(m.other);
    if (m.special) w.phase.post_basket = 240;
  }
}

// Everybody turns to the basket: the scorer's team first, then the other team, one draw each,
// with one more before it for the scorer's team-mates, for the scorer after a dunk or alley-oop,
// and for his defender after any other basket.
void turn_to_basket(World& w, const Made& m) {
  const std::optional<std::size_t> defender = w.holder_defender(m.scorer);
  const bool slam = m.stats_kind == 3 || m.stats_kind == 4;
  for (const std::size_t side : {m.team, m.other}) {
    for (std::size_t i = 0; i < w.players.size(); ++i) {
      if (w.players[i].team != side) continue;
      const bool extra = side == m.team ? (i != m.scorer || slam) : (!slam && defender == i);
      if (extra) (void)w.generator.next_u32();
      w.face(i, 180);
    }
  }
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
  const Made made = made_of(*this, scorer, team, basket);
  const ball::scoring::Points pair =
      ball::scoring::points(ball::scoring::scoring_row(rules), basket.points_level(), basket.column());
  const std::int32_t credited = credit_points(*this, made, pair);
  const bool assisted = assister.has_value() && assister->player < players.size() &&
                        assister->player != scorer && players[assister->player].team == team;
  const bool wins = basket_wins(team, basket);
  const bool finish = wins && rules.goal != 1 && (made.stats_kind == 3 || made.stats_kind == 4);
  if (finish) rims[ball.position[0] > 0.0f ? 1 : 0].finish();
  const ComboEntry entry = enter_combo(*this, made, finish);
  award_trick_points(*this, made, wins, entry);
  if (assisted && in_play() && !staged_running()) stats.add_player(assister->player, team, 3, 1);
  combo_paid(team, entry.found);
  events.push_back(event::Score{team, scorer, static_cast<std::uint32_t>(credited), basket});
  const bool over = basket_wins(team, basket);
  roll_replay(*this, made, pair, wins, over);
  if (phase.state != 9) last_scorer = scorer;
  restart_or_end(*this, made, over);
  for (body::player::Player& p : players) p.catch_wait = 40;
  turn_to_basket(*this, made);
}

}  // namespace kovo_sim
