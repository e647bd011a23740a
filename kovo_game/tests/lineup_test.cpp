// Line-ups: the rating bands, tiers and playing styles of the cards, the availability rules of
// pick-up games and story matches, the pools of each team and city event, and the fill of the
// three on the caller's generator state.
#include "kovo_game/data/lineup.hpp"

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace lineup_test {
namespace {

namespace lineup = kovo_game::lineup;
namespace db = kovo_assets::db;
using lineup::Book;
using lineup::Card;

// A card of `tier` (every band the same, except tier 3 which needs a sum of 22..24) and `style`.
Card card_of(std::uint8_t tier, std::int16_t style = 0, bool female = false, bool star = false) {
  Card c;
  c.style = style;
  c.female = female;
  c.star = star;
  static constexpr std::array<std::array<std::uint8_t, 7>, 5> kBands{{
      {0, 0, 0, 0, 0, 0, 0},  // 0
      {2, 2, 2, 2, 2, 2, 2},  // 14 / 7 = 2
      {3, 3, 3, 3, 3, 3, 3},  // 21 / 7 = 3.0, the top of tier 2
      {4, 4, 3, 3, 3, 3, 3},  // 23 / 7
      {4, 4, 4, 4, 4, 4, 4},
  }};
  c.skills = kBands[tier];
  return c;
}

// A book of `players` plain cards (tier 0, style 0), `teams` empty rosters and one court per
// entry of `shares`.
Book book_of(std::size_t players, std::size_t teams, std::vector<std::array<float, 5>> shares = {}) {
  Book b;
  b.cards.assign(players, card_of(0));
  for (std::size_t p = 0; p < players; ++p) b.cards[p].id = static_cast<std::uint16_t>(p);
  b.rosters.assign(teams, lineup::Roster{});
  b.court_shares = std::move(shares);
  return b;
}

void set_roster(Book& b, std::size_t team, std::vector<std::size_t> players) {
  for (std::size_t k = 0; k < players.size() && k < 5; ++k) b.rosters[team][k] = players[k];
}

const lineup::PlayerTest kEveryone = [](std::size_t) { return true; };

std::array<std::size_t, 3> pick_up(const Book& b, std::size_t team, std::uint32_t& seed,
                                   lineup::PlayerTest test = kEveryone, lineup::KeepOut keep_out = {}) {
  return lineup::choose(b, lineup::Pool{lineup::PickUp{std::move(test)}}, team, keep_out, std::nullopt, seed);
}

lineup::Career story(std::uint32_t event, std::vector<std::size_t> crew = {}) {
  lineup::Career c;
  c.crew = std::move(crew);
  c.unlocked = kEveryone;
  c.cleared = [](std::size_t) { return true; };
  c.event = event;
  return c;
}

std::array<std::size_t, 3> in_story(const Book& b, const lineup::Career& c, std::size_t team,
                                    std::uint32_t seed) {
  return lineup::choose(b, lineup::Pool{c}, team, {}, std::nullopt, seed);
}

std::size_t zeros(const std::array<std::size_t, 3>& three) {
  return static_cast<std::size_t>(std::count(three.begin(), three.end(), std::size_t{0}));
}

// -- Cards ------------------------------------------------------------------------------------

TEST(LineupCard, RatingBandsOfShotsAndTheOtherSkills) {
  struct Case {
    std::int16_t rating;
    std::uint8_t shots, other;
  };
  const Case cases[] = {
      {-40, 0, 0}, {0, 0, 0},  {1, 0, 1},  {9, 0, 1},  {10, 1, 1}, {20, 1, 1},  {21, 1, 2},    {30, 1, 2},
      {31, 2, 2},  {40, 2, 2}, {41, 2, 3}, {50, 2, 3}, {51, 3, 3}, {60, 3, 3},  {61, 3, 4},    {70, 3, 4},
      {71, 4, 4},  {80, 4, 4}, {81, 5, 5}, {90, 5, 5}, {91, 6, 6}, {300, 6, 6}, {32767, 6, 6},
  };
  for (const Case& c : cases) {
    db::Player p;
    p.ratings.fill(c.rating);
    const Card card = Card::of(p);
    EXPECT_EQ(card.skills[0], c.shots) << c.rating;
    for (std::size_t s = 1; s < 7; ++s) EXPECT_EQ(card.skills[s], c.other) << c.rating << " skill " << s;
  }
  // Each skill reads its own rating: Shots 0, Dunks 2, Power 4, Blocks 5, Steals 6, Handles 7,
  // Rebounds 3 (a rating of 21 is band 2; the unread threes, speed and 9, 10 stay at band 0).
  const std::array<std::size_t, 7> slots{0, 2, 4, 5, 6, 7, 3};
  for (std::size_t s = 0; s < 7; ++s) {
    db::Player p;
    p.ratings[slots[s]] = 95;
    const Card card = Card::of(p);
    for (std::size_t t = 0; t < 7; ++t) EXPECT_EQ(card.skills[t], t == s ? 6 : 0) << s << " " << t;
  }
}

TEST(LineupCard, FieldsComeFromTheRecord) {
  db::Player p;
  p.id = -2;
  p.team = 37;
  p.style = -1;
  p.female = true;
  p.star = true;
  const Card c = Card::of(p);
  EXPECT_EQ(c.id, 65534);
  EXPECT_EQ(c.team, 37);
  EXPECT_EQ(c.style, -1);
  EXPECT_TRUE(c.female);
  EXPECT_TRUE(c.star);
}

TEST(LineupCard, TiersStraddleEachLimitAndTheLimitsBelongBelow) {
  // Sums of seven bands cannot average exactly 1.75, 2.49 or 3.45; the sums either side of each
  // limit can, and 21 is exactly 3.0.
  struct Case {
    std::uint32_t sum;
    std::uint8_t tier;
  };
  for (const Case c : {Case{0, 0}, Case{12, 0}, Case{13, 1}, Case{17, 1}, Case{18, 2}, Case{21, 2},
                       Case{22, 3}, Case{24, 3}, Case{25, 4}, Case{42, 4}}) {
    Card card;
    std::uint32_t left = c.sum;
    for (auto& band : card.skills) {
      band = static_cast<std::uint8_t>(std::min<std::uint32_t>(left, 6));
      left -= band;
    }
    EXPECT_EQ(card.tier(), c.tier) << c.sum;
  }
  // The limits themselves as single-precision averages.
  for (const auto& [average, tier] : std::vector<std::pair<float, std::uint8_t>>{
           {1.75f, 0}, {2.49f, 1}, {3.0f, 2}, {3.45f, 3}, {6.0f, 4}}) {
    EXPECT_EQ(lineup::tier_of(average), tier) << average;
    EXPECT_EQ(lineup::tier_of(std::nextafter(average, 10.0f)), std::min(tier + 1, 4)) << average;
  }
}

TEST(LineupCard, PlayingStyleFromTheFieldOrTheBands) {
  struct Case {
    std::int16_t style;
    std::array<std::uint8_t, 7> bands;  // Shots, Dunks, Power, Blocks, Steals, Handles, Rebounds
    std::optional<std::uint8_t> playing;
  };
  const Case cases[] = {
      {0, {}, 0},
      {4, {}, 4},
      {5, {}, std::nullopt},  // 5 and up have no style
      {300, {}, std::nullopt},
      {-1, {0, 3, 0, 0, 0, 3, 0}, 1},  // Dunks ties Handles: style 1
      {-1, {0, 2, 0, 0, 0, 3, 0}, 2},
      {-1, {3, 2, 0, 0, 0, 3, 0}, 2},  // Shots must beat the best strictly
      {-1, {4, 2, 0, 0, 0, 3, 0}, 0},
      {-1, {4, 2, 0, 5, 0, 3, 0}, 3},  // Blocks beats the raised best
      {-1, {4, 2, 0, 4, 0, 3, 0}, 0},
      {-1, {4, 2, 0, 5, 0, 3, 6}, 4},
      {-1, {4, 2, 0, 5, 0, 3, 5}, 3},
      {-1, {0, 0, 6, 0, 6, 0, 0}, 1},  // Power and Steals play no part
  };
  for (const Case& c : cases) {
    Card card;
    card.style = c.style;
    card.skills = c.bands;
    EXPECT_EQ(card.playing_style(), c.playing) << c.style << " " << int{c.bands[0]};
  }
}

// -- The book and the shared rules ------------------------------------------------------------

TEST(LineupBook, MadeFromTheTables) {
  std::vector<db::Player> players(3);
  players[1].ratings.fill(95);
  players[2].star = true;
  std::vector<db::Team> teams(2);
  teams[0].players = {2, 1, 0, 5, 6, 7};
  teams[1].players = {1};
  std::vector<db::Court> courts(1);
  courts[0].values = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  const Book b = Book::of(players, teams, courts);
  ASSERT_EQ(b.cards.size(), 3u);
  EXPECT_EQ(b.tier(1), 4);
  EXPECT_TRUE(b.cards[2].star);
  EXPECT_EQ(b.rosters[0], (lineup::Roster{2, 1, 0, 5, 6}));
  EXPECT_EQ(b.rosters[1], (lineup::Roster{1, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(b.court_shares[0], courts[0].values);
  // Out of range: no card, tier 0, no style, empty slots.
  EXPECT_EQ(b.card(3), nullptr);
  EXPECT_EQ(b.tier(99), 0);
  EXPECT_EQ(b.playing_style(99), std::nullopt);
  EXPECT_EQ(b.slot(2, 0), std::nullopt);
}

TEST(LineupRules, UnlockedTestOfTheLockedTeams) {
  std::vector<db::Player> players(40);
  players[31].team = 31;
  players[32].team = 36;
  players[33].team = 29;
  players[34].team = 35;
  players[35].team = 28;
  kovo_sim::career::story::Story story;
  EXPECT_FALSE(lineup::unlocked(players, story, 31));
  EXPECT_TRUE(lineup::unlocked(players, story, 32));  // team 36 is never locked
  EXPECT_FALSE(lineup::unlocked(players, story, 33));
  EXPECT_FALSE(lineup::unlocked(players, story, 34));
  EXPECT_TRUE(lineup::unlocked(players, story, 35));
  EXPECT_TRUE(lineup::unlocked(players, story, 40));  // past the table
  story.unlocked_players = {31, 33};
  EXPECT_TRUE(lineup::unlocked(players, story, 31));
  EXPECT_TRUE(lineup::unlocked(players, story, 33));
  EXPECT_FALSE(lineup::unlocked(players, story, 34));
}

TEST(LineupRules, ANumberPastSixteenBitsIsNeverTakenForAnUnlockedOne) {
  std::vector<db::Player> players(65536 + 32);
  players[65536 + 31].team = 31;
  kovo_sim::career::story::Story story;
  story.unlocked_players = {31};
  EXPECT_FALSE(lineup::unlocked(players, story, 65536 + 31));
}

TEST(LineupRules, LeagueSlotSequenceSkipsEmptySlotsAndMissingTeams) {
  Book b = book_of(20, 3);
  b.rosters[0] = {5, std::nullopt, 7, 9, std::nullopt};
  b.rosters[1] = {std::nullopt, 3, std::nullopt, std::nullopt, 4};
  b.rosters[2] = {1};
  EXPECT_EQ(lineup::league(b, 0, 29), (std::vector<std::size_t>{5, 7, 9, 3, 4, 1}));
  EXPECT_EQ(lineup::league(b, 1, 2), (std::vector<std::size_t>{3, 4}));
}

TEST(LineupRules, StrengthIsTheSumOfTheStartingThreesTiers) {
  Book b = book_of(10, 3);
  b.cards[5] = card_of(4);
  b.cards[6] = card_of(4);
  b.cards[7] = card_of(1);
  b.cards[8] = card_of(3);
  b.rosters[0] = {std::nullopt, 5, 6, 7, 7};  // an empty slot and two players averaging 4: 8
  b.rosters[1] = {7, 8, 5, 6, 6};             // 1 + 3 + 4; slots 3 and 4 do not count
  b.rosters[2] = {5, 99, std::nullopt};       // a player without a card counts 0
  EXPECT_EQ(lineup::strength(b, 0), 8u);
  EXPECT_EQ(lineup::strength(b, 1), 8u);
  EXPECT_EQ(lineup::strength(b, 2), 4u);
  EXPECT_EQ(lineup::strength(b, 3), 0u);
  // Averages of 6 in two slots.
  b.cards[5].skills.fill(6);
  b.cards[6].skills.fill(6);
  EXPECT_EQ(lineup::strength(b, 0), 8u);
}

TEST(LineupRules, StoryAvailability) {
  Book b = book_of(240, 47);
  b.cards[235].team = 37;
  b.cards[235].id = 235;
  b.cards[236].team = 37;
  b.cards[236].id = 235;  // the same created player as 235
  b.cards[237].team = 37;
  b.cards[237].id = 237;
  b.cards[30].team = 36;
  b.cards[31].team = 36;
  b.cards[151].team = 36;
  set_roster(b, 40, {40, 41});
  set_roster(b, 45, {50, 30, 52});
  set_roster(b, 41, {60, 61, 31});
  lineup::Career c = story(0, {235, 7});
  std::set<std::size_t> cleared{8, 9};
  c.cleared = [&](std::size_t e) { return cleared.count(e) != 0; };
  c.unlocked = [](std::size_t p) { return p != 9; };

  struct Case {
    std::size_t player;
    bool available;
  };
  const Case cases[] = {
      {7, false},                // in the crew
      {235, false},              // in the crew, a created player
      {9, false},                // refused by the unlocked test
      {236, false},              // a created player standing for a crew member's baller
      {237, true},               // another created player
      {40, false},               // team 40 needs event 2
      {41, false},  {50, true},  // team 45 needs event 9, cleared
      {60, true},                // team 41 needs event 8, cleared
      {30, false},               // team 36, slot 1 of team 45
      {31, false},               // team 36, slot 2 of team 41
      {151, true},               // team 36 and nowhere else
      {152, false}, {153, true}, {154, false}, {157, false},
      {158, true},  {144, true}, {500, true},  // past the cards: team 0
  };
  for (const Case& k : cases) EXPECT_EQ(c.available(b, k.player), k.available) << k.player;

  cleared.insert(2);
  EXPECT_TRUE(c.available(b, 40));
  cleared.erase(9);
  EXPECT_FALSE(c.available(b, 50));
  // A gate needs the team inside the table.
  Book short_book = book_of(240, 45);
  set_roster(short_book, 44, {40});
  set_roster(short_book, 40, {41});
  cleared = {};
  EXPECT_FALSE(c.available(short_book, 40));  // team 44 needs event 5
  EXPECT_FALSE(c.available(short_book, 41));
  short_book.rosters.resize(40);
  EXPECT_TRUE(c.available(short_book, 40));
  EXPECT_TRUE(c.available(short_book, 41));
}

// -- Pick-up choices ----------------------------------------------------------------------------

TEST(LineupPickUp, TeamThirtyEightDrawsTheSameThreeFromTheSameSeed) {
  Book b = book_of(240, 40);
  const std::array<std::int16_t, 4> styles{1, 1, 2, 3};
  for (std::size_t k = 0; k < 4; ++k) b.cards[158 + k].style = styles[k];
  const auto accepted = [](std::size_t p) { return p >= 158 && p <= 161; };
  std::uint32_t seed = 5;
  EXPECT_EQ(pick_up(b, 38, seed, accepted), (std::array<std::size_t, 3>{160, 159, 161}));
  EXPECT_EQ(seed, 1186464276u);

  // Only two of style 1: the second comes back from the fallback list, the third is empty.
  const auto two = [](std::size_t p) { return p == 158 || p == 159; };
  seed = 5;
  const auto three = pick_up(b, 38, seed, two);
  EXPECT_EQ(std::set<std::size_t>(three.begin(), three.begin() + 2), (std::set<std::size_t>{158, 159}));
  EXPECT_EQ(three[2], 0u);

  // Everyone refused and nobody kept out.
  seed = 5;
  EXPECT_EQ(pick_up(b, 38, seed, [](std::size_t) { return false; }), (std::array<std::size_t, 3>{0, 0, 0}));
}

TEST(LineupPickUp, SeedOverrideRepeatsAndTheStateAdvances) {
  Book b = book_of(240, 40);
  for (std::size_t p = 158; p <= 183; ++p) b.cards[p].style = static_cast<std::int16_t>(p % 5);
  const lineup::Pool pool{lineup::PickUp{kEveryone}};
  std::uint32_t a = 1, c = 999;
  const auto first = lineup::choose(b, pool, 38, {}, 1234u, a);
  const auto second = lineup::choose(b, pool, 38, {}, 1234u, c);
  EXPECT_EQ(first, second);
  EXPECT_EQ(a, c);
  EXPECT_NE(a, 1234u);
  // Without the override the state given is the start.
  std::uint32_t d = 1234;
  EXPECT_EQ(lineup::choose(b, pool, 38, {}, std::nullopt, d), first);
  EXPECT_EQ(d, a);
  // The diverse fill never repeats a style while others are left.
  for (std::uint32_t seed = 0; seed < 200; ++seed) {
    std::uint32_t s = seed;
    const auto three = lineup::choose(b, pool, 38, {}, std::nullopt, s);
    std::set<std::uint8_t> seen;
    for (std::size_t p : three) {
      ASSERT_GE(p, 158u);
      ASSERT_LE(p, 183u);
      seen.insert(*b.playing_style(p));
    }
    EXPECT_EQ(seen.size(), 3u) << seed;
  }
}

TEST(LineupPickUp, KeptOutPlayersComeLast) {
  Book b = book_of(240, 40);
  for (std::size_t p = 158; p <= 161; ++p) b.cards[p].style = static_cast<std::int16_t>(p - 158);
  b.cards[162].style = 4;
  const lineup::KeepOut out{158, 159, std::nullopt};
  for (std::uint32_t seed = 0; seed < 50; ++seed) {
    // Four accepted, two kept out: both others play and one kept-out player makes up the third.
    std::uint32_t s = seed;
    const auto three = pick_up(
        b, 38, s, [](std::size_t p) { return p <= 161; }, out);
    const std::set<std::size_t> got(three.begin(), three.end());
    EXPECT_EQ(got.size(), 3u);
    EXPECT_TRUE(got.count(160) && got.count(161)) << seed;
    // Five accepted: the three others.
    s = seed;
    const auto five = pick_up(
        b, 38, s, [](std::size_t p) { return p <= 162; }, out);
    EXPECT_EQ(std::set<std::size_t>(five.begin(), five.end()), (std::set<std::size_t>{160, 161, 162}))
        << seed;
  }
}

TEST(LineupPickUp, TeamThirtyNineTakesTheLeagueStarsWithoutTheTest) {
  Book b = book_of(240, 40);
  set_roster(b, 0, {1, 2, 3, 4, 5});
  set_roster(b, 28, {6, 7});
  set_roster(b, 29, {8});  // not a league team
  for (std::size_t p : {2, 4, 7, 8}) b.cards[p].star = true;
  b.cards[2].style = 1;
  b.cards[4].style = 2;
  b.cards[7].style = 3;
  b.cards[8].style = 4;
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    std::uint32_t s = seed;
    const auto three = pick_up(b, 39, s, [](std::size_t) { return false; });
    EXPECT_EQ(std::set<std::size_t>(three.begin(), three.end()), (std::set<std::size_t>{2, 4, 7})) << seed;
  }
}

TEST(LineupPickUp, AnyOtherTeamPlaysItsRosterAndDrawsNothing) {
  Book b = book_of(240, 40);
  set_roster(b, 3, {12, 11, 10, 9});
  set_roster(b, 4, {20, 21});
  std::uint32_t seed = 77;
  EXPECT_EQ(pick_up(b, 3, seed), (std::array<std::size_t, 3>{12, 11, 10}));
  EXPECT_EQ(pick_up(b, 4, seed), (std::array<std::size_t, 3>{20, 21, 0}));  // a short roster
  EXPECT_EQ(pick_up(b, 40, seed), (std::array<std::size_t, 3>{0, 0, 0}));   // past the table
  EXPECT_EQ(seed, 77u);
}

// -- Story choices ------------------------------------------------------------------------------

// A book whose story pool holds `n` players 0.. of tier 2 in league team 0..; every court's
// shares take the whole of tier 2 and nothing of the others (players 145..233 are past the cards:
// tier 0).
Book tier_two_pool(std::size_t n) {
  Book b = book_of(140, 29, std::vector<std::array<float, 5>>(11, {0.0f, 0.0f, 1.0f, 0.0f, 0.0f}));
  for (std::size_t p = 1; p <= n; ++p) {
    b.cards[p] = card_of(2, static_cast<std::int16_t>(p % 5));
    b.rosters[(p - 1) / 5][(p - 1) % 5] = p;
  }
  return b;
}

TEST(LineupStory, RedrawsThrowAwayWholeThreesFirst) {
  struct Case {
    std::size_t pool;
    std::uint32_t redraws;
    std::size_t zeros;
  };
  for (const Case c :
       {Case{3, 0, 0}, Case{6, 2, 3}, Case{7, 2, 2}, Case{8, 2, 1}, Case{9, 2, 0}, Case{4, 1, 2}}) {
    const Book b = tier_two_pool(c.pool);
    lineup::Career pool = story(2);  // a tournament, cleared: no host three
    pool.redraws = c.redraws;
    const auto three = in_story(b, pool, 20, 31);
    EXPECT_EQ(zeros(three), c.zeros) << c.pool << " " << c.redraws;
  }
  // The redraws count only at tournaments.
  const Book b = tier_two_pool(3);
  lineup::Career pick_up_event = story(1);
  pick_up_event.redraws = 2;
  EXPECT_EQ(zeros(in_story(b, pick_up_event, 20, 31)), 0u);
}

TEST(LineupStory, CourtSharesTakeTheirPartOfEachBucket) {
  struct Case {
    float share;
    std::size_t zeros;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case c : {Case{0.5f, 1}, Case{0.75f, 0}, Case{0.49f, 2}, Case{nan, 3}, Case{-1.0f, 3},
                       Case{1e30f, 0}, Case{std::numeric_limits<float>::infinity(), 0}}) {
    Book b = tier_two_pool(4);
    for (auto& shares : b.court_shares) shares[2] = c.share;
    EXPECT_EQ(zeros(in_story(b, story(0), 20, 8)), c.zeros) << c.share;
  }
  // A court past the court table takes nobody.
  Book b = tier_two_pool(4);
  b.court_shares.resize(0);
  EXPECT_EQ(zeros(in_story(b, story(0), 20, 8)), 3u);
}

TEST(LineupStory, AnUnclearedTournamentsHostThreeStayOutOfThePool) {
  Book b = book_of(190, 47, std::vector<std::array<float, 5>>(11, {0.0f, 1.0f, 0.0f, 0.0f, 0.0f}));
  for (std::size_t p = 184; p < 190; ++p) b.cards[p] = card_of(1, static_cast<std::int16_t>(p % 5));
  set_roster(b, 40, {100});
  lineup::Career c = story(2);
  c.cleared = [](std::size_t) { return false; };
  for (std::uint32_t seed = 0; seed < 30; ++seed) {
    std::uint32_t s1 = 0, s2 = 0;
    const auto host = lineup::choose(b, lineup::Pool{c}, 40, {}, seed, s1);
    EXPECT_EQ(host[0], 100u);
    const auto three = lineup::choose(b, lineup::Pool{c}, 36, {}, seed, s2);
    for (std::size_t p : three) {
      EXPECT_TRUE(p >= 184 && p < 190) << p;
      EXPECT_EQ(std::count(host.begin(), host.end(), p), 0) << seed << " " << p;
    }
  }
}

TEST(LineupStory, HostTeamsOfTheEarlyEvents) {
  Book b = book_of(240, 47, std::vector<std::array<float, 5>>(11, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
  for (std::size_t p = 184; p < 188; ++p) b.cards[p] = card_of(1);
  for (std::size_t p = 188; p < 192; ++p) b.cards[p] = card_of(2);
  for (std::size_t t = 40; t <= 45; ++t) set_roster(b, t, {t, t + 100, t + 150});
  const lineup::Career c = story(4);
  for (std::uint32_t seed = 0; seed < 10; ++seed) {
    for (std::size_t t : {40, 42, 43, 44}) {
      const auto three = in_story(b, c, t, seed);
      EXPECT_EQ(three[0], t);
      const std::size_t low = t == 40 || t == 42 ? 184 : 188;
      for (std::size_t k = 1; k < 3; ++k) EXPECT_TRUE(three[k] >= low && three[k] < low + 4) << t;
    }
    for (std::size_t t : {41, 45})
      EXPECT_EQ(in_story(b, c, t, seed), (std::array<std::size_t, 3>{t, t + 100, t + 150}));
  }
}

TEST(LineupStory, EventFifteenFieldsAWholeLeagueTeam) {
  Book b = book_of(100, 29);
  for (std::size_t t = 0; t < 29; ++t) set_roster(b, t, {3 * t + 1, 3 * t + 2, 3 * t + 3});
  const auto strong = [&](std::size_t t) {
    for (std::size_t k = 1; k <= 3; ++k) b.cards[3 * t + k] = card_of(4);
  };
  strong(5);
  strong(20);
  const std::array<std::size_t, 3> team11{34, 35, 36}, team20{61, 62, 63}, team5{16, 17, 18};
  for (std::uint32_t seed : {0u, 9u}) {
    EXPECT_EQ(in_story(b, story(15), 36, seed), team11);
    // Team 11 cannot play: the strongest, the higher team first among equals.
    EXPECT_EQ(in_story(b, story(15, {35}), 36, seed), team20);
    EXPECT_EQ(in_story(b, story(15, {35, 62}), 36, seed), team5);
  }
  // Team 11 is tried first even as the weakest team of all.
  Book weak = b;
  for (std::size_t p = 1; p < 88; ++p)
    if (p < 34 || p > 36) weak.cards[p] = card_of(1);
  EXPECT_LT(lineup::strength(weak, 11), lineup::strength(weak, 0));
  EXPECT_EQ(in_story(weak, story(15), 36, 4), team11);
  // Nobody qualifies: three empty slots.
  lineup::Career none = story(15);
  none.unlocked = [](std::size_t) { return false; };
  EXPECT_EQ(in_story(b, none, 36, 1), (std::array<std::size_t, 3>{0, 0, 0}));
}

TEST(LineupStory, EventTenTakesTeamFortySixThenLeagueStarsBeforeItsOwnPool) {
  Book b = book_of(200, 47);
  set_roster(b, 46, {170, 171, 172});
  set_roster(b, 0, {1, 2, 3});
  b.cards[170].style = 1;
  b.cards[172].style = 2;
  b.cards[2] = card_of(4, 3, false, true);  // a top-tier league star
  b.cards[3] = card_of(3, 4, false, true);  // a star of tier 3
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    EXPECT_EQ(in_story(b, story(10), 36, seed), (std::array<std::size_t, 3>{170, 171, 172}));
    // A crew member in team 46 leaves his slot to the candidates: the league star first.
    EXPECT_EQ(in_story(b, story(10, {171}), 36, seed), (std::array<std::size_t, 3>{170, 2, 172}));
    // With the star in the crew too the slot goes to one of 145..157 that may play.
    const auto three = in_story(b, story(10, {171, 2}), 36, seed);
    EXPECT_TRUE(three[1] >= 145 && three[1] <= 153 && three[1] != 151 && three[1] != 152) << three[1];
  }
}

TEST(LineupStory, EventElevenPairsPlayingStyles) {
  Book b = book_of(240, 29, std::vector<std::array<float, 5>>(11));
  for (std::size_t p = 1; p <= 12; ++p) {
    b.cards[p] = card_of(2, static_cast<std::int16_t>(1 + p % 2));
    b.rosters[(p - 1) / 5][(p - 1) % 5] = p;
  }
  b.cards[13] = card_of(2, 3);  // style 3 never fits
  b.rosters[2][2] = 13;
  for (std::uint32_t seed = 0; seed < 60; ++seed) {
    const auto three = in_story(b, story(11), 20, seed);
    const auto style = [&](std::size_t k) { return *b.playing_style(three[k]); };
    ASSERT_EQ(zeros(three), 0u) << seed;
    if (style(0) == 1) {
      EXPECT_EQ(style(1), 2);
      EXPECT_EQ(style(2), 2);
    } else {
      ASSERT_EQ(style(0), 2);
      EXPECT_NE(style(1), style(2)) << seed;
    }
  }
  // One player of each style: either lead finds its one partner and the last slot stays empty.
  Book pair = book_of(240, 29, std::vector<std::array<float, 5>>(11));
  pair.cards[1] = card_of(2, 1);
  pair.cards[2] = card_of(2, 2);
  set_roster(pair, 0, {1, 2});
  for (std::uint32_t seed = 0; seed < 10; ++seed) EXPECT_EQ(zeros(in_story(pair, story(11), 20, seed)), 1u);
}

TEST(LineupStory, AnEventPastSixteenReadsRowSixteen) {
  Book b = book_of(240, 29);
  for (std::size_t p = 1; p <= 5; ++p) {
    b.cards[p] = card_of(4);
    b.rosters[0][p - 1] = p;
  }
  for (std::uint32_t seed = 0; seed < 5; ++seed)
    EXPECT_EQ(in_story(b, story(40), 20, seed), in_story(b, story(16), 20, seed));
  EXPECT_EQ(zeros(in_story(b, story(40), 20, 3)), 0u);
}

}  // namespace
}  // namespace lineup_test
