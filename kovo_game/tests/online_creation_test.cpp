/*
 * Checks how a local match is turned into the data that peers receive when it goes online. The
 * helpers build blank worlds and numbered player records, and each test feeds them to one
 * conversion: team numbers, gait numbers, the world itself, the looks, the set-up record, or the
 * creation call that can refuse the match. Much of the checking is about what must not travel or
 * change, such as local rating boosts, created players who are not in the match and the loaded
 * world's own gait table.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "kovo_game/data/roster.hpp"
#include "kovo_game/online/creation.hpp"
#include "kovo_game/tests/menu_support.hpp"
#include "kovo_net/netplay/sim_world.hpp"
#include "kovo_sim/body/gait_select.hpp"

#include <gtest/gtest.h>

namespace online_creation_test {
namespace {

namespace online = kovo_game::online;
namespace db = kovo_assets::db;

db::Team team_with_field(std::int16_t field) {
  db::Team t;
  t.column10 = field;
  return t;
}

// A team inside the disc's table of 50 travels as its own index. One past it travels as its
// column10, clamped to 0..49: team 52 gives 7, team 53 turns -3 into 0, and team 54 turns 9999
// into 49.
TEST(OnlineCreation, CreatedTeamsTravelAsTheirRecordsTeamFieldInsideTheDiscTable) {
  std::vector<db::Team> teams(50);
  teams.push_back(team_with_field(0));     // 50
  teams.push_back(team_with_field(0));     // 51
  teams.push_back(team_with_field(7));     // 52 = N + 2
  teams.push_back(team_with_field(-3));    // 53
  teams.push_back(team_with_field(9999));  // 54
  struct Case {
    std::size_t team;
    std::uint16_t wire;
  } cases[] = {{0, 0}, {49, 49}, {52, 7}, {53, 0}, {54, 49}};
  for (const auto& c : cases) EXPECT_EQ(online::wire_team(c.team, teams, 50), c.wire) << c.team;
}

TEST(OnlineCreation, GaitNumbersRoundHalfAwayAndSaturate) {
  // The scale is 99, so 0.505 gives 49.995 and rounds to 50, where truncation would give 49.
  EXPECT_EQ(online::gait_number(0.505f), 50);
  EXPECT_EQ(online::gait_number(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(online::gait_number(1.0f), 99);
  // Converting a float beyond the integer's range is undefined in C++, so the limits have to be
  // applied before the cast.
  EXPECT_EQ(online::gait_number(1e30f), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(online::gait_number(-1e30f), std::numeric_limits<std::int32_t>::min());
}

kovo_sim::World world_of(std::size_t players) {
  return kovo_sim::World(std::array<kovo_sim::Hoop, 2>{},
                         std::vector<kovo_sim::body::player::Player>(players), kovo_sim::rules::Rules{}, 0);
}

// Rating r of record i is 40 + r + i, so record 2 has 49 at rating 7. Changing either index alone
// changes the value, which exposes a mixed-up player or rating.
std::vector<db::Player> records(std::size_t n) {
  std::vector<db::Player> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t r = 0; r < out[i].ratings.size(); ++r)
      out[i].ratings[r] = static_cast<std::int16_t>(40 + r + i);
    out[i].heightIn = 78;
  }
  return out;
}

TEST(OnlineCreation, TheWorldTakesEveryPeersMetersWithTheTwoCheatOverrides) {
  const auto recs = records(6);
  // Word 16 at 2 forces rating 7 to 1. Word 19 forces rating 1 to 0 when it is 1, and to 1 when it
  // is 2. At 0 neither has an effect.
  struct Case {
    std::uint32_t word16, word19;
    std::optional<float> meter7, meter1;  // none: as the ratings give it
  } cases[] = {
      {2, 0, 1.0f, std::nullopt}, {0, 1, std::nullopt, 0.0f},         {2, 1, 1.0f, 0.0f},
      {0, 2, std::nullopt, 1.0f}, {0, 0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    kovo_game::cheats::Settings cheats;
    cheats.words[16] = c.word16;
    cheats.words[19] = c.word19;
    auto loaded = world_of(6);
    for (auto& p : loaded.players) p.ratings.fill(0.123f);  // a local boost that must not travel
    const auto w = online::net_world(loaded, recs, cheats, nullptr);
    for (std::size_t i = 0; i < 6; ++i) {
      // The expected values come from the records with no bonuses, so a 0.123 left over from the
      // loaded world would fail.
      const auto plain = kovo_matchdata::setup::ratings(recs[i], kovo_matchdata::setup::Bonuses{});
      EXPECT_EQ(w.players[i].ratings[7], c.meter7.value_or(plain[7])) << i;
      EXPECT_EQ(w.players[i].ratings[1], c.meter1.value_or(plain[1])) << i;
      EXPECT_EQ(w.players[i].ratings[0], plain[0]);
      EXPECT_EQ(w.players[i].reach, plain[10]);
    }
    EXPECT_EQ(w.state_byte, 1);  // no options
  }
}

// Six records are passed for four players, so the surplus records and gait profiles must be left
// alone.
TEST(OnlineCreation, AWorldOfFourPlayersUpdatesOnlyThoseAndTheGaitFollowsMeterSix) {
  auto loaded = world_of(4);
  auto gait = std::make_shared<kovo_sim::body::gait_select::GaitConfig>();
  gait->profiles.resize(6);
  // A marker value: a profile that still holds -5 was not written.
  for (auto& p : gait->profiles) p.handles = -5;
  loaded.gait = gait;
  kovo_game::options::Options options;
  options.bytes[kovo_game::options::byte::REPLAYS] = 2;
  const auto w = online::net_world(loaded, records(6), {}, &options);
  // Asserted because the loop below indexes four players.
  ASSERT_EQ(w.players.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(w.gait->profiles[i].handles, online::gait_number(w.players[i].ratings[6]));
  EXPECT_EQ(w.gait->profiles[4].handles, -5);
  EXPECT_EQ(w.gait->profiles[5].handles, -5);
  EXPECT_EQ(gait->profiles[0].handles, -5);  // the loaded world's table is shared, never changed
  EXPECT_EQ(w.state_byte, 2);
}

// A created player's record number is 234 plus the slot, so slot 3 is record 237, which side 0
// fields. Slots 1 and 9 give 235 and 243, which are in neither line-up.
TEST(OnlineCreation, LooksCarryOnlyTheCreatedPlayersWhoPlayAndEveryCheatWord) {
  kovo_game::setup::MatchSetup setup;
  // Side 0 plays disc team 1, so the names must follow this order and not the disc's: Oslo comes
  // first.
  setup.teams = {1, 0};
  setup.players = {{{5, 237, 6}, {7, 8, 9}}};
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  disc.teams.resize(2);
  disc.teams[0].city = "Rome";
  disc.teams[0].nickname = "Lions";
  disc.teams[1].city = "Oslo";
  disc.teams[1].nickname = "Elks";
  std::vector<kovo_sim::career::story::CreatedBaller> ballers(3);
  ballers[0].slot = 1;  // record 235: not playing
  ballers[1].slot = 3;  // record 237: playing
  ballers[2].slot = 9;
  kovo_game::cheats::Settings cheats;
  cheats.words[34] = 7;
  const auto looks = online::match_looks(setup, disc, ballers, cheats);
  ASSERT_EQ(looks.players.size(), 1u);
  EXPECT_EQ(looks.players[0].slot, 3);
  EXPECT_EQ(looks.sides[0], (std::pair<std::string, std::string>{"Oslo", "Elks"}));
  EXPECT_EQ(looks.sides[1], (std::pair<std::string, std::string>{"Rome", "Lions"}));
  EXPECT_EQ(looks.cheats, cheats.words);
}

TEST(OnlineCreation, TheSetUpRecordKeepsLowBitsAndTheFixedSeatTeams) {
  kovo_game::setup::MatchSetup setup;
  setup.court = "pier";
  // Player numbers are cut to 16 bits, so 0x10003 becomes 3. The two sides are joined in order,
  // side 0's three players first.
  setup.players = {{{1, 2, 0x1'0003}, {4, 5, 6}}};
  setup.seed = 99;
  const auto s = online::net_setup(setup, world_of(6), {1, 2}, {3}, {7, 8});
  EXPECT_EQ(s.court, "pier");
  EXPECT_EQ(s.players, (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(s.teams, (std::array<std::uint16_t, 2>{7, 8}));
  EXPECT_EQ(s.seed, 99u);
  // Seats alternate between the sides whatever the line-up is.
  EXPECT_EQ(s.seat_teams, (std::array<std::uint8_t, 6>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(s.looks, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(s.roster, (std::vector<std::uint8_t>{3}));
  // The world is dereferenced next, so a null one has to stop the test here.
  ASSERT_TRUE(s.world);
  EXPECT_EQ(s.world->players(), 6u);
}

}  // namespace
}  // namespace online_creation_test

namespace online_creation_test {
namespace {

// The look is checked before anything is sent, and the refusal comes back as an error text instead
// of a creation.
TEST(OnlineCreation, RefusesLooksThePeersWouldRefuseWithTheBrokenRule) {
  kovo_game::setup::MatchSetup setup;
  setup.teams = {0, 1};
  setup.players = {{{237, 1, 2}, {3, 4, 5}}};
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  disc.teams.resize(2);
  // Makes record 237 a valid index into the disc's players.
  disc.players.resize(240);
  std::vector<kovo_sim::career::story::CreatedBaller> ballers(1);
  // Slot 3 is record 237, which plays here; a created player outside the match would not have his
  // look carried at all.
  ballers[0].slot = 3;
  ballers[0].clothing = 11;  // no outfit the editors offer
  ballers[0].shoes = 1;
  const auto made =
      online::creation(setup, world_of(6), disc, kovo_game::roster::Original{}, ballers, {}, nullptr);
  ASSERT_FALSE(made);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(made.error().rfind("Cannot go online: ", 0), 0u) << made.error();
  // Something has to follow the prefix, so that the player is told which rule was broken.
  EXPECT_GT(made.error().size(), std::string("Cannot go online: ").size());
}

}  // namespace
}  // namespace online_creation_test
