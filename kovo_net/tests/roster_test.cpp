// The roster checks of a proposed match: a world built from six records passes; each change a
// peer could make to the world, the record numbers or the teams is reported with its text, and
// values a check cannot compare (NaN) are refused; a roster built on an unknown roster mod.
#include "kovo_net/netplay/roster.hpp"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kovo_assets/db/models.hpp"
#include "kovo_assets/roster/roster_share.hpp"
#include "kovo_matchdata/disc/disc.hpp"
#include "kovo_matchdata/match/match.hpp"
#include "kovo_net/netplay/protocol.hpp"
#include "kovo_net/netplay/sim_world.hpp"
#include "kovo_sim/body/gait_select.hpp"
#include "testkit/net/sim_match.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace roster_test {
namespace {

using namespace kovo_net::netplay;
namespace db = kovo_assets::db;
using kovo_sim::World;

// Every ordered comparison with NaN is false, so a check written only as "differs by more than"
// would let it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Six disc records 0..5: heights 70..75 in, model heights the same, 200 lb, ratings rising with
// the record (threes 40 + record, so they differ between players).
std::vector<db::Player> records() {
  // The index-dependent ratings make a mix-up of positions visible: record 0 holds 50, 40, 52, 53,
  // 54, 55, 56, 57, 58.
  std::vector<db::Player> out;
  for (std::int16_t r = 0; r < 6; ++r) {
    db::Player p;
    p.index = static_cast<std::size_t>(r);
    p.heightIn = static_cast<std::int16_t>(70 + r);
    p.modelHeightIn = p.heightIn;
    p.weightLb = 200;
    for (std::size_t k = 0; k < 9; ++k) p.ratings[k] = static_cast<std::int16_t>(50 + r + k);
    // Must follow the loop, which also writes position 1.
    p.ratings[1] = static_cast<std::int16_t>(40 + r);
    out.push_back(p);
  }
  return out;
}

// A 71 in model gives 71 x 1.2 / 78 = 1.0923077, the figure the one-ulp case expects.
float record_scale(const db::Player& r) {
  return db::model_scale_mul(static_cast<float>(r.modelHeightIn), 1.2f) / 78.0f;
}

// The sample disc's match world with every checked value taken from `recs`.
World fitted(const std::vector<db::Player>& recs) {
  World w = kovo_testkit::sim_world(7);
  // The world keeps eight ratings and leaves out the record's position 4, so from index 4 on the
  // two are shifted by one: world rating 5 is record rating 6, which is 56 for record 0.
  constexpr std::array<std::size_t, 8> kPositions{0, 1, 2, 3, 5, 6, 7, 8};
  // The world points to const configs, so both are copied, changed and put back below. The cases
  // can then edit them without touching the sample world's own.
  auto gait = std::make_shared<kovo_sim::body::gait_select::GaitConfig>(*w.gait);
  auto staged = std::make_shared<kovo_sim::brevanto::Config>(*w.staged_config);
  for (std::size_t i = 0; i < 6; ++i) {
    auto& p = w.players[i];
    for (std::size_t k = 0; k < kPositions.size(); ++k)
      p.ratings[k] = static_cast<float>(recs[i].ratings[kPositions[k]]) / 99.0f;
    // For 70 in this is 70 / 12 x 1.33 x 1.18 = 9.154834, the value quoted in the reach reasons.
    p.reach = static_cast<float>(recs[i].heightIn) / 12.0f * 1.33f * 1.18f;
    // The identity is the record number and the last field is record rating 7, which is 57 for
    // record 0.
    gait->profiles[i] = {1, static_cast<std::int32_t>(i), recs[i].ratings[7]};
    staged->scales[i] = record_scale(recs[i]);
    staged->width_ratios[i] = 1.0f;
  }
  w.gait = gait;
  w.staged_config = staged;
  return w;
}

// Starts as a match that passes; a test changes world, setup or known and then calls check. recs
// must stay declared before world, which is built from it.
struct Fixture {
  std::vector<db::Player> recs = records();
  World world = fitted(recs);
  protocol::MatchSetup setup;
  roster::Known known;

  Fixture() {
    setup.teams = {0, 1};
    setup.players = {0, 1, 2, 3, 4, 5};
    setup.seat_teams = {0, 0, 0, 1, 1, 1};
    // Only six records and two teams are known, so higher numbers in the set-up have no record or
    // team behind them.
    known.disc = roster::DiscTables{recs, std::vector<db::Team>(2)};
  }
  roster::Checked check() {
    // Wraps a fresh copy of world on each call, so later edits to world count and check can be
    // repeated. Anything put in setup.world by hand is replaced.
    setup.world = OwnedWorld(std::make_unique<SimWorld>(world));
    return roster::check_setup(setup, known);
  }
  std::vector<std::string> reasons() {
    const auto c = check();
    return c ? std::vector<std::string>{} : c.error().reasons();
  }
  // The cast is sound because fitted made this config as a non-const object.
  auto& staged() { return const_cast<kovo_sim::brevanto::Config&>(*world.staged_config); }
};

struct Case {
  const char* name;
  std::function<void(Fixture&)> change;
  // Compared as a whole list in order, so an extra reason fails the case just as a missing one
  // does.
  std::vector<std::string> reasons;
};

class RosterCheck : public ::testing::TestWithParam<Case> {};

TEST_P(RosterCheck, FindsWhatTheChangeBroke) {
  Fixture f;
  GetParam().change(f);
  EXPECT_EQ(f.reasons(), GetParam().reasons);
}

const std::string kP0 = "world player 0 (record 0)";

INSTANTIATE_TEST_SUITE_P(
    Cases, RosterCheck,
    ::testing::Values(
        Case{"BuiltFromTheRecords", [](Fixture&) {}, {}},
        Case{"ARatingOffByAFraction",
             [](Fixture& f) { f.world.players[0].ratings[0] = 0.73f; },  // the record's 50
             {kP0 + ": shots 72.3 in the world, the record's 50"}},
        Case{"ANaNRating",
             [](Fixture& f) { f.world.players[0].ratings[5] = kNaN; },
             {kP0 + ": steals NaN in the world, the record's 56"}},
        Case{"ThreesAllZeroAreNotCompared",
             [](Fixture& f) {
               // All six are zeroed although the records hold 40..45, and no reason is expected.
               for (auto& p : f.world.players) p.ratings[1] = 0.0f;
             },
             {}},
        Case{"AReachOffItsHeight",
             [](Fixture& f) { f.world.players[0].reach = 9.5f; },
             {kP0 + ": reach 9.5 in the world, a 70 in player's is 9.154834"}},
        Case{"AGaitProfileOfAnotherRecord",
             [](Fixture& f) {
               const_cast<kovo_sim::body::gait_select::GaitConfig&>(*f.world.gait).profiles[0].identity = 3;
             },
             {kP0 + ": gait profile GaitProfile { category: 1, identity: 3, handles: 57 }, the record's "
                    "GaitProfile { "
                    "category: 1, identity: 0, handles: 57 }"}},
        Case{"FivePlayersForSixRecords",
             [](Fixture& f) { f.world.players.pop_back(); },
             {"the world has 5 players, the line-up 6"}},
        Case{"ARecordPastTheDisc",
             [](Fixture& f) {
               // 244 brings the reason about the whole match, while 234 in the cases below does
               // not and is judged by the record-less rules.
               f.setup.players[5] = 244;  // no record: the record-less rules pass him
             },
             {"the match names players or teams past the disc's own"}},
        Case{"ATeamPastTheDisc",
             [](Fixture& f) { f.setup.teams[1] = 49; },
             {"the match names players or teams past the disc's own"}},
        Case{"ACreatedPlayerAtTheCap",
             [](Fixture& f) {
               // His reach and staged scale still come from record 0, and neither brings a reason.
               f.setup.players[0] = 234;  // 6 x 99 + 168 + his threes of 99 = 861
               auto& r = f.world.players[0].ratings;
               for (std::size_t k = 0; k < 8; ++k) r[k] = 1.0f;
               r[0] = 168.0f / 99.0f;
             },
             {}},
        Case{"ACreatedPlayerOverTheCap",
             [](Fixture& f) {
               f.setup.players[0] = 234;
               auto& r = f.world.players[0].ratings;
               for (std::size_t k = 0; k < 8; ++k) r[k] = 1.0f;
               // 169 + 7 x 99 = 862, one above the cap.
               r[0] = 169.0f / 99.0f;
             },
             {"world player 0 (record 234): ratings total 862, over the cap of 861"}},
        Case{"ARecordlessNaNRatingAndReach",
             [](Fixture& f) {
               // The printed total leaves the NaN out: record 0's eight ratings sum to 421, less
               // the 52 replaced here is 369. The refusal uses the cap's wording although 369 is
               // below it.
               f.setup.players[0] = 234;
               f.world.players[0].ratings[2] = kNaN;
               f.world.players[0].reach = kNaN;
             },
             {"world player 0 (record 234): ratings total 369, over the cap of 861",
              "world player 0 (record 234): reach NaN is outside a 63..90 in player's"}},
        Case{"ATinyReachPrintsWithoutAnExponent",
             [](Fixture& f) {
               f.setup.players[0] = 234;
               f.world.players[0].reach = 1e-7f;
             },
             {"world player 0 (record 234): reach 0.0000001 is outside a 63..90 in player's"}},
        Case{"StagedScalesAllAtHalf",
             [](Fixture& f) {
               // Halving a float is exact, so the scales keep their proportions to the last bit
               // and the check accepts the common factor.
               for (std::size_t i = 0; i < 6; ++i) f.staged().scales[i] = record_scale(f.recs[i]) * 0.5f;
             },
             {}},
        Case{"AStagedScaleOneUlpOff",
             [](Fixture& f) {
               float& s = f.staged().scales[1];
               // Adding 1 to the bits of a positive float gives the next larger one, so this is
               // the smallest possible change and shows that the comparison has no tolerance.
               s = std::bit_cast<float>(std::bit_cast<std::uint32_t>(s) + 1);
             },
             {"world player 1 (record 1): staged scale 1.0923078, the record's 1.0923077 (a 71 in model)"}},
        Case{"ANaNWidthRatio",
             [](Fixture& f) { f.staged().width_ratios[2] = kNaN; },
             {"world player 2 (record 2): staged width ratio NaN, the record's 1"}},
        Case{"TooFewStagedScales",
             [](Fixture& f) { f.staged().scales.pop_back(); },
             {"5 staged scales and 6 width ratios for 6 players"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RosterCheck, DiscRosterSetUpsAreAcceptedWithoutARoster) {
  Fixture f;
  const auto c = f.check();
  ASSERT_TRUE(c) << ::testing::PrintToString(c.error().reasons());
  // The set-up carries no roster, so an accepted check has none to hand back.
  EXPECT_FALSE(c->has_value());
}

TEST(RosterCheck, ARosterOnAnUnknownModIsRefusedByItsDigestUnlessTrusted) {
  Fixture f;
  kovo_assets::roster_share::MatchRoster roster;
  std::array<std::uint8_t, 32> id{};
  // Each byte prints as "ab", which makes the 64 digits built below.
  id.fill(0xAB);
  roster.shared.mod_id = id;
  roster.shared.team_count = 2;
  roster.players = f.recs;
  auto packed = roster.pack();
  ASSERT_TRUE(packed) << packed.error();
  f.setup.roster = std::move(*packed);
  const auto c = f.check();
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().missing_mod, id);
  std::string digits;
  for (int i = 0; i < 32; ++i) digits += "ab";
  EXPECT_EQ(c.error().reasons(),
            std::vector<std::string>{"this server doesn't have the " + digits + " roster mod"});
  // Trusted, it is judged: no reason names the missing mod.
  f.known.trust = true;
  // Other reasons may still appear here; only the mention of the mod must be gone. The packed
  // roster is still in setup, as check replaces just the world.
  for (const auto& r : f.reasons()) EXPECT_EQ(r.find("roster mod"), std::string::npos) << r;
}

TEST(RosterCheck, DribbleMoveSlotsHoldMovesOfTheirLevelAsTheRosterLists) {
  Fixture f;
  std::array<kovo_sim::body::player::TrickIdentity, 11> slots{};
  for (std::uint8_t k = 0; k < 11; ++k) slots[k].level = kovo_sim::body::player::NativeTricks::kLevels[k];
  slots[5].equipped_row = 60;  // a level 2 dribble move in a level 2 slot, as the roster lists it
  slots[1].equipped_row = 60;  // in a level 3 slot, and the roster's slot 1 is empty
  slots[6].equipped_row = 40;  // a dunk row, past the end of the roster's list
  f.world.players[0].native_tricks = slots;
  kovo_assets::roster_share::MatchRoster roster;
  roster.shared.team_count = 2;
  kovo_assets::roster_edits::AnimProfile profile;
  // 255 marks an empty slot. The list ends at slot 5, and the expected reasons show that slot 6,
  // past its end, counts as empty too.
  profile.tricks = std::vector<std::uint8_t>{255, 255, 255, 255, 255, 60};
  roster.shared.profiles.emplace_back(0, profile);
  roster.players = f.recs;
  auto packed = roster.pack();
  ASSERT_TRUE(packed) << packed.error();
  f.setup.roster = std::move(*packed);
  // Only the dribble-move reasons are kept, so the test doesn't depend on what else the check says
  // about this roster.
  std::vector<std::string> slot_reasons;
  for (const auto& r : f.reasons()) {
    if (r.rfind("world player 0: dribble-move", 0) == 0) slot_reasons.push_back(r);
  }
  // Level and roster are judged separately, so slots 1 and 6 bring two reasons each, while slot 5
  // satisfies both and brings none.
  EXPECT_EQ(slot_reasons, (std::vector<std::string>{
                              "world player 0: dribble-move slot 1 holds row 60, not a level 3 dribble move",
                              "world player 0: dribble-move slot 1 holds Some(60), the roster's None",
                              "world player 0: dribble-move slot 6 holds row 40, not a level 2 dribble move",
                              "world player 0: dribble-move slot 6 holds Some(40), the roster's None",
                          }));
}

TEST(RosterCheck, TheServersDiscRefusesWithTheReasons) {
  Fixture f;
  f.world.players[0].reach = 9.5f;
  // Set by hand because this test goes through the disc's check_roster rather than Fixture::check.
  f.setup.world = OwnedWorld(std::make_unique<SimWorld>(f.world));
  const auto refusal = kovo_testkit::sample_sim_disc()->check_roster(f.setup, f.known);
  ASSERT_TRUE(refusal);
  EXPECT_FALSE(refusal->missing_mod);
  EXPECT_EQ(refusal->reasons,
            std::vector<std::string>{kP0 + ": reach 9.5 in the world, a 70 in player's is 9.154834"});
}

// The server takes the self-play match of the match disc's own records: its world carries every
// value the roster check holds against them.
TEST(RosterCheck, PassesTheMatchWorldOfTheDiscsOwnRecords) {
  auto iso = kovo_testkit::MatchDisc::make().open();
  const auto read = kovo_matchdata::disc::Disc::read(iso);
  ASSERT_TRUE(read) << read.error();
  const kovo_matchdata::disc::Disc& disc = *read;
  for (const std::uint32_t seed : {2002u, 7u}) {
    auto made = kovo_matchdata::match::Plan::make(disc.tables, 0, 2);
    ASSERT_TRUE(made) << made.error();
    kovo_matchdata::match::Plan plan = *made;
    plan.seed = seed;
    protocol::MatchSetup setup;
    setup.teams = {0, 2};
    // World player i is held against entry i here, so the order must be the one in which the plan
    // places the records of teams 0 and 2.
    setup.players = {0, 1, 2, 4, 5, 6};
    setup.seat_teams = {0, 0, 0, 1, 1, 1};
    setup.seed = seed;
    auto world = kovo_matchdata::match::world(disc, plan);
    ASSERT_TRUE(world) << world.error();
    setup.world = OwnedWorld(std::make_unique<SimWorld>(std::move(*world)));
    roster::Known known;
    known.disc = disc.tables;
    const auto checked = roster::check_setup(setup, known);
    // The streamed text is evaluated only when the expectation fails, so error() is not read from
    // an accepted check.
    EXPECT_TRUE(checked) << seed << ": " << fmt::format("{}", fmt::join(checked.error().reasons(), "; "));
  }
}

}  // namespace
}  // namespace roster_test
