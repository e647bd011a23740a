// A whole legend career through `Story::play` alone: every game won, always an open event, each
// pick-up win by win and each tournament game by game, until every event is cleared.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "kovo_sim/career/story.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::career::story {
namespace career_test {
namespace {

// How often a notice's payload came, per notice kind.
struct Tally {
  std::map<std::uint16_t, int> teams, rivals, jerseys, cards, moves, events;

  void add(const std::vector<Notice>& notices) {
    for (const Notice& n : notices) {
      if (const auto* t = std::get_if<notice::TeamUnlocked>(&n)) ++teams[t->team];
      if (const auto* r = std::get_if<notice::RivalJoins>(&n)) ++rivals[r->player];
      if (const auto* j = std::get_if<notice::JerseyCard>(&n)) ++jerseys[j->card];
      if (const auto* c = std::get_if<notice::CardUnlocked>(&n)) ++cards[c->card];
      if (const auto* m = std::get_if<notice::BossMove>(&n)) ++moves[m->move];
      if (const auto* e = std::get_if<notice::EventUnlocked>(&n)) ++events[e->event];
    }
  }
};

std::set<std::uint16_t> keys(const std::map<std::uint16_t, int>& m) {
  std::set<std::uint16_t> out;
  for (const auto& [k, count] : m) {
    EXPECT_EQ(count, 1) << "payload " << k << " came " << count << " times";
    out.insert(k);
  }
  return out;
}

// The open event to play next: the first one in city order not cleared yet, else (to move the
// reputation on, which only the harder events do at the top levels) the first open one of the
// highest tier.
std::size_t next_event(const Story& s) {
  std::optional<std::size_t> hardest;
  for (const CityEvent& c : CITY_LIST) {
    if (!s.open(c.event)) continue;
    if (!s.cleared(c.event)) return c.event;
    if (!hardest || EVENTS[c.event].tier > EVENTS[*hardest].tier) hardest = c.event;
  }
  return hardest.value_or(0);
}

TEST(Career, WinningEveryGameClearsEveryEventWithEachUnlockOnce) {
  Story s;
  ASSERT_TRUE(s.start_career(0, 234));
  Outcome won;
  won.won = true;
  won.difficulty = 2;
  won.trick_points = 600000;

  Tally tally;
  int games = 0;
  while (!s.legend_complete() && games < 2000) {
    const std::size_t event = next_event(s);
    ASSERT_TRUE(s.open(event)) << "game " << games;
    tally.add(s.play(event, won));
    ++games;
  }
  ASSERT_TRUE(s.legend_complete()) << games << " games";
  for (std::size_t e = 0; e < kEventsCount; ++e) EXPECT_TRUE(s.cleared(e)) << e;
  EXPECT_EQ((s.trophies() >> 16) & 0xFF, 1u);
  EXPECT_EQ(s.wins, static_cast<std::uint32_t>(games));
  EXPECT_EQ(s.losses, 0u);

  // Each boss joins once, each boss team opens once, each boss move and jersey card shows once.
  EXPECT_EQ(keys(tally.rivals), (std::set<std::uint16_t>{145, 146, 147, 148, 149, 150, 158}));
  EXPECT_EQ(keys(tally.teams), (std::set<std::uint16_t>{40, 41, 42, 43, 44, 45, 46}));
  EXPECT_EQ(keys(tally.jerseys), (std::set<std::uint16_t>{65, 66, 67, 68, 69, 70}));
  EXPECT_EQ(keys(tally.moves), (std::set<std::uint16_t>{45, 78, 8, 79, 81, 39, 42, 82, 46, 9, 80, 43}));
  EXPECT_TRUE(tally.cards.empty());  // the top trophy's card needs the lessons and the league too
  // Every event but the first, open from the start, is announced once when it opens.
  std::set<std::uint16_t> later;
  for (std::uint16_t e = 1; e < kEventsCount; ++e) later.insert(e);
  EXPECT_EQ(keys(tally.events), later);

  // The story's own lists hold each unlock once, in order.
  EXPECT_EQ(s.unlocked_players, (std::vector<std::uint16_t>{145, 146, 147, 148, 149, 150, 158}));
  EXPECT_EQ(s.unlocked_teams, (std::vector<std::uint16_t>{40, 41, 42, 43, 44, 45, 46}));
  std::vector<std::uint16_t> cards = s.owned_cards;
  std::sort(cards.begin(), cards.end());
  EXPECT_EQ(cards, (std::vector<std::uint16_t>{3, 4, 5, 6, 7, 8, 65, 66, 67, 68, 69, 70}));
}

}  // namespace
}  // namespace career_test
}  // namespace kovo_sim::career::story
