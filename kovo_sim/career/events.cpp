// The career map's 17 city events in 6 cities: when each is shown, open and cleared, the rules it
// is played under, and the overall progress that opens later events.
#include <algorithm>
#include <string>

#include "base/panic.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_sim::career::story {

namespace {

constexpr Gate points(std::uint32_t p) { return Gate{0, 0, p}; }
constexpr Gate cleared_gate(std::uint16_t event) { return Gate{1, event, 0}; }

constexpr EventKind P = EventKind::Pickup;
constexpr EventKind T = EventKind::Tournament;
constexpr EventKind C = EventKind::Challenge;

// The per-event fields a clearing test reads, from the running career or a stored one.
bool event_cleared(const CareerFields& c, std::size_t event) {
  const EventRow& row = EVENTS.at(event);
  switch (row.kind) {
    case EventKind::Pickup:
      return event <= 10 && static_cast<std::int16_t>(c.event_points[event]) >= row.target;
    case EventKind::Tournament:
      return ((c.tournaments_won >> event) & 1u) != 0;
    case EventKind::Challenge: {
      // Challenges 11 to 16 use bits 0 to 5 and event 10 takes bit 6, so no two of them share a
      // bit.
      const std::size_t bit = event == 10 ? 6 : event >= 11 ? event - 11 : 0;
      return ((c.special_cleared >> bit) & 1u) != 0;
    }
  }
  return false;
}

// Each 11 points of reputation make a level, up to 5: 32 gives 2, 33 gives 3, and 55 or more gives
// 5. Division truncates towards zero, so -10 to 10 is level 0; anything lower returns early, since
// a negative quotient would wrap to a large unsigned level.
std::uint8_t level_of(std::int16_t reputation) {
  if (reputation < -10) return 0;
  return static_cast<std::uint8_t>(std::min(reputation / 11, 5));
}

// Each reputation level is worth 10 points, so event points of 15 and 20 with reputation 23 make
// 35 + 20 = 55, enough for the 45-point gate that opens event 3. The total can fall again if
// reputation does.
std::uint32_t points_of(const CareerFields& c) {
  std::uint32_t sum = 0;
  for (const std::uint8_t p : c.event_points) sum += p;
  return sum + 10u * level_of(c.reputation);
}

void check_event(std::size_t event) {
  if (event >= kEventsCount) throw kovo_base::Panic("city event " + std::to_string(event) + " past event 16");
}

}  // namespace

// shown gate, open gate, court, target, boss, kind, bracket, tier, step, rules
const std::array<EventRow, kEventsCount> EVENTS{{
    {points(0), points(0), 0, 15, 0, P, 0, 0, 3, 0},
    {points(0), points(9), 1, 20, 0, P, 0, 0, 4, 0},
    {points(12), points(17), 3, 25, 40, T, 0, 1, 0, 0},
    {points(24), points(45), 2, 30, 42, T, 0, 1, 0, 0},
    {points(24), cleared_gate(2), 4, 30, 0, P, 0, 2, 6, 0},
    {points(32), cleared_gate(3), 7, 35, 44, T, 1, 2, 0, 2},
    {points(100), points(130), 6, 40, 0, P, 0, 3, 8, 0},
    {points(130), points(160), 8, 40, 43, T, 2, 3, 0, 4},
    {points(160), points(200), 5, 65, 45, T, 1, 4, 0, 2},
    {points(200), points(300), 9, 100, 41, T, 0, 4, 0, 0},
    {points(300), points(450), 10, 50, 255, C, 0, 4, 0, 6},
    {points(0), cleared_gate(1), 1, -1, 65, C, 0, 1, 0, 1},
    {points(12), cleared_gate(2), 3, -1, 66, C, 0, 2, 0, 0},
    {points(32), cleared_gate(3), 2, -1, 67, C, 0, 2, 0, 3},
    {cleared_gate(5), cleared_gate(5), 7, -1, 68, C, 0, 3, 0, 2},
    {points(130), cleared_gate(7), 8, -1, 69, C, 0, 4, 0, 5},
    {points(200), cleared_gate(8), 5, -1, 70, C, 0, 4, 0, 4},
}};

// Pairs of city and event, each event listed once. The order within a city is the order
// city_events returns, so city 1 gives 11, then 1.
const std::array<CityEvent, kEventsCount> CITY_LIST{{
    {0, 0},
    {0, 12},
    {0, 2},
    {0, 4},
    {0, 6},
    {0, 10},
    {0, 9},
    {1, 11},
    {1, 1},
    {2, 3},
    {2, 13},
    {3, 14},
    {3, 5},
    {4, 8},
    {4, 16},
    {5, 15},
    {5, 7},
}};

// Game modes: 0 normal, 1 Trick Point Challenge, 2 Dunks Only, 3 No Brevantos, 4 League Scoring,
// 5 Old School Scoring, 6 Brevanto Wins, 7 Back To Basics. The target is the play-to score, the
// trick points (mode 1) or the brevanto level (mode 6).
const std::array<RuleRow, 7> RULE_ROWS{{
    {5, 2, 12},
    {1, 2, 250000},
    {3, 2, 21},
    {2, 1, 12},
    {6, 2, 1},
    {4, 2, 50},
    {5, 2, 21},
}};

// An event missing from the list also yields 0, the same answer as for a real event of city 0.
std::uint8_t city_of(std::size_t event) {
  for (const CityEvent& c : CITY_LIST) {
    if (c.event == event) return c.city;
  }
  return 0;
}

std::vector<std::uint8_t> city_events(std::size_t city) {
  std::vector<std::uint8_t> out;
  for (const CityEvent& c : CITY_LIST) {
    if (c.city == city) out.push_back(c.event);
  }
  return out;
}

rules::Rules event_rules(std::size_t event, const rules::Rules& base) {
  check_event(event);
  RuleRow row{0, 2, 21};
  // Events below 10 keep mode 0, shot clock 2 and target 21 whatever their table row says; event 5
  // holds a rules value of 2 that is not read here. From 10 on, that value picks the rule row:
  // event 13 has 3, hence mode 2, shot clock 1 and target 12.
  if (event >= 10) {
    row = RULE_ROWS[EVENTS[event].rules];
    row.mode = std::min<std::uint8_t>(row.mode, 7);
    row.shot_clock = std::min<std::uint8_t>(row.shot_clock, 3);
  }
  return rules::Rules::from_setup(row.mode, row.shot_clock, row.target, 0, base);
}

bool Career::cleared(std::size_t event) const {
  check_event(event);
  return event_cleared(*this, event);
}

// Points gates include their threshold, so a gate of 0 is met from the start. Kinds other than 0
// and 1 count as met.
bool Story::gate(const Gate& g) const {
  if (g.kind == 0) return overall_points() >= g.points;
  if (g.kind == 1) return cleared(g.event);
  return true;
}

// Showing and opening are tested separately. Event 4 appears at 24 points but opens once event 2
// is cleared, whereas event 14 has the same gate for both and appears already open.
bool Story::visible(std::size_t event) const {
  check_event(event);
  return gate(EVENTS[event].shown_gate);
}

bool Story::open(std::size_t event) const {
  check_event(event);
  return gate(EVENTS[event].open_gate);
}

// Reads the running career's live fields, while Career::cleared applies the same test to a career
// held apart from the Story.
bool Story::cleared(std::size_t event) const {
  check_event(event);
  return event_cleared(*this, event);
}

std::uint32_t Story::overall_points() const { return points_of(*this); }

std::uint8_t Story::reputation_level() const { return level_of(reputation); }

bool Story::legend_complete() const { return career_complete(*this); }

std::uint32_t career_points(const CareerFields& c) { return points_of(c); }

// One uncleared event is enough to fail, challenges included; points and reputation level are not
// looked at directly.
bool career_complete(const CareerFields& c) {
  for (std::size_t e = 0; e < kEventsCount; ++e) {
    if (!event_cleared(c, e)) return false;
  }
  return true;
}

}  // namespace kovo_sim::career::story
