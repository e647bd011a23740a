// The special-move meter in the world: its fill rule with the catch-up cap and the full-meter
// hold, direct setting, the pocket and cancel buttons and the per-match fill weights.
#include <cmath>
#include <utility>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "kovo_sim/rules/meter.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim {

namespace {

constexpr float kFull = 50000.0f;
constexpr float kCapped = 42500.0f;
// At 60 ticks a second this is 30 seconds.
constexpr std::uint32_t kHoldTicks = 1800;

void check_team(std::size_t team) {
  if (team > 1) throw kovo_base::Panic(fmt::format("team index {} out of range (2 teams)", team));
}

// A NaN would answer false to each threshold test in fill_meter and end up stored in the meter, so
// non-finite amounts stop here.
void check_amount(float amount, const char* what) {
  if (!std::isfinite(amount))
    throw kovo_base::Panic(fmt::format("{} {} is not a finite meter amount", what, amount));
}

float meter_value(const rules::kovo::TeamRecord& r) { return static_cast<float>(r.meter) + r.meter_fraction; }

// Whole points and fraction of a value of 0 or more.
void store(rules::kovo::TeamRecord& r, float value) {
  // A value of 1234.75 is kept as 1234 and 0.75; meter_value adds the two back together.
  r.meter = kovo_base::sat_cast<std::uint32_t>(value);
  r.meter_fraction = value - static_cast<float>(r.meter);
}

}  // namespace

// Flags are counted from 1, so flag(3) is game_flags[2], the one pocket tests. A nonzero goal or
// flag 1 is enough alone; flag 4 needs flag 2 or 3 beside it.
bool World::meter_fills() const {
  const auto flag = [&](std::size_t n) { return rules.game_flags[n - 1] != 0; };
  return rules.goal != 0 || flag(1) || (flag(4) && (flag(2) || flag(3)));
}

// Expects a team its caller has already range-checked. The level picks the statistic, so
// launch_lesson must set it before calling set_meter: lesson 25 counts under 19, lesson 14 under
// 17.
void World::meter_full(std::size_t team) {
  rules::kovo::TeamRecord& r = teams[team];
  r.hold = kHoldTicks;
  r.meter = rules::kovo::kMeterCapacity;
  r.meter_fraction = 0.0f;
  events.push_back(event::BrevantoReady{team});
  stats.add_team(team, r.level != 0 ? 19 : 17, 1);
  rules::stats::MeterMarks& marks = stats.meter_marks[team];
  marks.previous = marks.current;
  const bool by_trick_points = rules.goal == 1 || (rules.goal == 2 && !lesson.on);
  marks.current = by_trick_points ? stats.team(team, 11) : static_cast<std::int32_t>(goal_scores[team]);
}

void World::fill_meter(std::size_t team, float amount) {
  check_team(team);
  check_amount(amount, "fill");
  if (!meter_fills()) return;
  const std::uint8_t kind = lesson.kind;
  const bool blocked = lesson.on && kind != 14 && kind != 23 && kind != 24 && kind != 25;
  rules::kovo::TeamRecord& r = teams[team];
  // During the hold, fills of either sign are dropped, so the full meter stays put until the hold
  // ends.
  if (r.hold != 0) return;
  const float e = meter_value(r);
  float f = amount * r.fill_weight * r.second_weight + e;
  // The catch-up cap: unless this team trails by three or more, a capped meter stops short of
  // full. Scores are compared signed: a team behind must not look far ahead.
  const std::int64_t behind = std::int64_t{goal_scores[1 - team]} - std::int64_t{goal_scores[team]};
  if (rules.goal == 0 && !lesson.on && r.cap != 0 && behind <= 2 && f > kCapped) {
    // A meter already above the cap keeps its value, while one below it stops at the cap: 42000
    // plus 1000 gives 42500, but 43000 plus 1000 stays 43000.
    if (e > kCapped) {
      f = e;
    } else {
      store(r, kCapped);
      return;
    }
  }
  if (f >= kFull) {
    if (blocked) {
      // One point short of full, 49999 also fails the test in meter_tick, so no hold starts and
      // the meter goes on draining.
      store(r, kFull - 1.0f);
    } else {
      meter_full(team);
    }
    return;
  }
  store(r, f < 0.0f ? 0.0f : f);
}

void World::meter_tick(std::size_t team) {
  check_team(team);
  rules::kovo::TeamRecord& r = teams[team];
  if (r.hold == 0) {
    if (r.meter > 49999) {
      // A full meter found without a hold gets one here, with this tick already counted.
      r.hold = kHoldTicks - 1;
    } else {
      // With both weights at 1 the drain is about 83 points a second, stopping at 0.
      store(r, kovo_base::max_number(0.0f, meter_value(r) + r.fill_weight * -1.3888888f * r.second_weight));
    }
    return;
  }
  if (--r.hold != 0) return;
  r.meter = 0;
  r.meter_fraction = 0.0f;
  // The level is lost with the meter, but its old value is still needed to choose the statistic
  // below.
  const std::uint8_t level = std::exchange(r.level, 0);
  events.push_back(event::MeterDropped{team});
  stats.add_team(team, level != 0 ? 20 : 18, 1);
}

void World::set_meter(std::size_t team, float value) {
  check_team(team);
  check_amount(value, "set");
  rules::kovo::TeamRecord& r = teams[team];
  const float old = meter_value(r);
  float x = value < 0.0f ? 0.0f : value;
  bool filled = false;
  if (x >= kFull) {
    x = kFull;
    // Setting an already full meter to full again neither repeats the event nor restarts the hold.
    filled = old != kFull;
  }
  store(r, x);
  // A hold left running on a partly filled meter would block fills and later empty it.
  if (old != x && x != kFull) {
    r.hold = 0;
    r.starter = 0;
  }
  if (filled) meter_full(team);
  // Unlike the drop in meter_tick, this one leaves the level as it was.
  if (old == kFull && x == 0.0f) {
    events.push_back(event::MeterDropped{team});
    stats.add_team(team, r.level != 0 ? 20 : 18, 1);
  }
}

void World::pocket(std::size_t player, std::uint32_t turbos) {
  check_player(player);
  if (rules.game_flags[2] == 0) return;
  const std::size_t t = players[player].team;
  check_team(t);
  rules::kovo::TeamRecord& r = teams[t];
  rules::kovo::TeamRecord& other = teams[1 - t];
  if (r.meter < rules::kovo::kMeterCapacity) return;
  // Clearing the hold matters: if it ran on, meter_tick would reach its end and wipe the level
  // just pocketed.
  const auto empty = [](rules::kovo::TeamRecord& m) {
    m.meter = 0;
    m.meter_fraction = 0.0f;
    m.hold = 0;
  };
  if (turbos == 0) {
    if ((lesson.on && lesson.kind != 23) || r.level != 0) return;
    r.level = 1;
    empty(r);
    events.push_back(event::Pocket{t});
  } else if (turbos == 1) {
    // A cancel spends this team's full meter to remove the other team's pocketed level, and is
    // refused while this team has one pocketed itself.
    if (other.level != 1 || r.level != 0 || (lesson.on && lesson.kind != 24)) return;
    other.level = 0;
    empty(r);
    enter_play(t, 18, -1);
    if (in_play()) {
      stats.add_player(player, t, 11, 5000);
      add_trick_points(t, 5000);
    }
    events.push_back(event::Cancel{t});
  }
}

void World::configure_meter_fill(std::uint16_t flags, std::int32_t value, float factor) {
  story_weight = StoryWeight{static_cast<std::uint32_t>(value), factor};
  // The low byte stands for team 0 and the high byte for team 1: 0x0100 gives a person to team 1
  // only.
  const std::array<bool, 2> persons{(flags & 0xFF) != 0, (flags >> 8) != 0};
  const std::optional<float> progress = value == 1 ? std::optional<float>(factor) : std::nullopt;
  const auto fill = rules::meter::fill(persons, rules.difficulty, progress);
  const auto sequence = rules::meter::sequence_fill(persons, rules.difficulty, progress);
  const bool easy = rules.difficulty == rules::Difficulty::Easy;
  for (std::size_t t = 0; t < 2; ++t) {
    rules::kovo::TeamRecord& r = teams[t];
    r.fill_weight = fill[t];
    r.sequence_weight = sequence[t];
    r.own = persons[t] ? 1 : 0;
    // Only a team without a person, facing one with a person on Easy, is capped; with flags 0x0100
    // that is team 0.
    r.cap = persons[1 - t] && !persons[t] && easy ? 1 : 0;
  }
}

}  // namespace kovo_sim
