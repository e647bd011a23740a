// The match world from the disc data and a plan: the plan's checks, the players' records as world
// players and gait profiles, and the world read whole from the sample disc.
#include <cmath>
#include <vector>

#include "kovo_matchdata/match/match.hpp"
#include "kovo_matchdata/tests/disc_fixture.hpp"

#include <gtest/gtest.h>

namespace match_setup_test {
namespace {

using kovo_assets::db::Player;
using kovo_matchdata::match::gait_profile;
using kovo_matchdata::match::Plan;
using kovo_matchdata_test::value_of;

// The sample disc read whole, as a user's disc is: Harbor Gulls (team 0, players 0..2) against
// Summit Owls (team 2, players 4..6).
const kovo_matchdata::disc::Disc& sample_disc() {
  // Read once, on first use, and shared by the tests as const. A test that needs other values
  // edits its plan, not the disc.
  static const kovo_matchdata::disc::Disc disc = [] {
    auto iso = kovo_matchdata_test::SyntheticDisc().open();
    return value_of(kovo_matchdata::disc::Disc::read(iso));
  }();
  return disc;
}

// Returned by value, so a test can change its copy without affecting the others.
Plan sample_plan() { return value_of(Plan::make(sample_disc().tables, 0, 2)); }

TEST(MatchPlan, TakesTheFirstThreeOfEachRosterWithTheNormalRules) {
  const Plan plan = sample_plan();
  EXPECT_EQ(plan.teams, (std::array<std::size_t, 2>{0, 2}));
  // These are row numbers in the disc's player table, not positions within a roster.
  EXPECT_EQ(plan.players[0], (std::array<std::size_t, 3>{0, 1, 2}));
  EXPECT_EQ(plan.players[1], (std::array<std::size_t, 3>{4, 5, 6}));
  EXPECT_EQ(plan.seed, 2002u);
  const auto& r = plan.rules;
  EXPECT_EQ(r.shot_clock_on, 1u);
  EXPECT_EQ(r.shot_clock_seconds, 24.0f);
  EXPECT_EQ(r.goal, 0);
  EXPECT_EQ(r.goal_detail, 0);
  EXPECT_EQ(r.target, 21);
  EXPECT_EQ(r.margin, 2u);
  EXPECT_EQ(r.start_a, (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(r.game_flags, (std::array<std::uint8_t, 4>{0, 1, 1, 1}));
  EXPECT_EQ(r.setup_word, 0u);  // no unlimited turbo
  EXPECT_EQ(r.difficulty, kovo_sim::rules::Difficulty::Medium);
}

TEST(MatchPlan, RefusesAShortRosterAndATeamPastTheTable) {
  const auto& tables = sample_disc().tables;
  const auto created = Plan::make(tables, 0, 1);  // the created team has one player
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "team 1 has fewer than three players");
  // The table's size is the first number past its end, the smallest one that must be refused.
  const auto past = Plan::make(tables, tables.teams.size(), 0);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), fmt::format("no team {} in this disc's database", tables.teams.size()));
}

TEST(MatchWorld, RefusesAPlanOutsideTheDatabase) {
  const auto& tables = sample_disc().tables;
  struct Case {
    const char* name;
    bool team;  // else a player
    std::size_t side, slot;
  };
  // Each case breaks one number of a valid plan. Between them they reach both sides and the first
  // and last player slot, so a check that stopped early would let one through.
  for (const Case& c : std::vector<Case>{{"away player past the table", false, 1, 2},
                                         {"home player past the table", false, 0, 0},
                                         {"away team past the table", true, 1, 0}}) {
    // Plan::make has already checked these numbers, but the fields stay open to change afterwards,
    // so the world has to check them again.
    Plan plan = sample_plan();
    if (c.team) {
      plan.teams[c.side] = tables.teams.size();
    } else {
      plan.players[c.side][c.slot] = tables.players.size();
    }
    const auto world = kovo_matchdata::match::world(sample_disc(), plan);
    ASSERT_FALSE(world) << c.name;
    EXPECT_EQ(world.error(), "The match references a team or player outside this disc's database.") << c.name;
  }
}

TEST(MatchWorld, PutsTheSixPlayersOnTheirSpotsWithTheDiscDataAndTheTossWaiting) {
  const auto world = kovo_matchdata::match::world(sample_disc(), sample_plan());
  ASSERT_TRUE(world) << world.error();
  const auto& w = *world;
  ASSERT_EQ(w.players.size(), 6u);
  EXPECT_EQ(w.rules, sample_plan().rules);
  EXPECT_EQ(w.toss.state, 1);
  EXPECT_EQ(w.team_numbers, (std::array<std::uint16_t, 2>{0, 2}));
  // Checked before the pointers are followed below.
  EXPECT_TRUE(w.poses && w.steps && w.gait && w.staged_config);
  ASSERT_EQ(w.gait->profiles.size(), 6u);
  ASSERT_EQ(w.staged_config->scales.size(), 6u);
  const auto& records = sample_disc().tables.players;
  // World players run home first, then away, while the records are numbered by table row: world
  // player 3 is record 4.
  const std::array<std::size_t, 6> order{0, 1, 2, 4, 5, 6};
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& record = records[order[i]];
    // The expected meters are computed from the record with no options given. Entry 10 is not
    // compared as a rating below: it becomes the player's reach.
    const auto meters = kovo_matchdata::setup::ratings(record, {});
    EXPECT_EQ(w.players[i].team, i < 3 ? 0u : 1u) << i;
    EXPECT_EQ(w.players[i].ratings[8], meters[8]) << i;
    EXPECT_EQ(w.players[i].reach, meters[10]) << i;
    EXPECT_EQ(w.gait->profiles[i], gait_profile(record, order[i], meters)) << i;
    EXPECT_EQ(w.staged_config->scales[i], kovo_matchdata::match::staged_scale(record)) << i;
    EXPECT_EQ(w.staged_config->width_ratios[i], kovo_matchdata::match::width_ratio(record)) << i;
  }
  // Dario Vents and Okonkwo are stock builds with a model size: their world bodies carry it.
  for (std::size_t i : {0, 1}) {
    const auto body = records[i].native_body_scale();
    // Both optionals must hold a value before they are read; a record without a model size gives
    // the player no body scales.
    ASSERT_TRUE(body && w.players[i].body_scales) << i;
    EXPECT_EQ((*w.players[i].body_scales)[0], (*body)[0]);
    EXPECT_EQ((*w.players[i].body_scales)[1], (*body)[1]);
    // The third value comes from the head scale, not from the body's own third value.
    EXPECT_EQ((*w.players[i].body_scales)[2], (*records[i].native_head_scale())[0]);
  }
}

// The staged body values of the sample disc's players: the Gulls' stock builds by their model size
// (Luz Marin slight, so wider than her scale), the Owls without a model height at 1.0.
TEST(MatchWorld, StagesEachPlayerAtHisModelsScaleAndWidth) {
  const auto& records = sample_disc().tables.players;
  struct Case {
    std::size_t record;
    float scale, ratio;
  };
  // The scale is 1.2 times the model height over 78, so a height of 70 gives about 1.077. The
  // ratio does not go below 1: the second player's 0.99 is raised to 1.0, while the slight third
  // player keeps her 1.24.
  for (const Case& c : std::vector<Case>{{0, 78.0f * 1.2f / 78.0f, 1.000558f},
                                         {1, 80.0f * 1.2f / 78.0f, 1.0f},  // 0.99: not wider
                                         {2, 70.0f * 1.2f / 78.0f, 1.2424716f},
                                         {4, 1.0f, 1.0f}}) {
    EXPECT_FLOAT_EQ(kovo_matchdata::match::staged_scale(records[c.record]), c.scale) << c.record;
    EXPECT_FLOAT_EQ(kovo_matchdata::match::width_ratio(records[c.record]), c.ratio) << c.record;
  }
}

TEST(MatchWorld, TheSamePlanGivesTheSameWorldAndAnotherSeedAnother) {
  const auto a = kovo_matchdata::match::world(sample_disc(), sample_plan());
  const auto b = kovo_matchdata::match::world(sample_disc(), sample_plan());
  ASSERT_TRUE(a && b);
  // Each install joins its own gait table and staged configuration: equal data, other copies.
  ASSERT_EQ(*a->gait, *b->gait);
  ASSERT_EQ(*a->staged_config, *b->staged_config);
  // The contents were just found equal, so this copy of the second world takes the first one's
  // pointers. Otherwise the diff would report the two separate copies as a difference.
  kovo_sim::World shared = *b;
  shared.gait = a->gait;
  shared.staged_config = a->staged_config;
  EXPECT_EQ(kovo_sim::diff(*a, shared), std::nullopt);
  // Uses the second world with its own copies, so the checksum must depend on the data and not on
  // where it is stored.
  EXPECT_EQ(a->checksum(), b->checksum());
  Plan other = sample_plan();
  other.seed = 2003;
  const auto c = kovo_matchdata::match::world(sample_disc(), other);
  ASSERT_TRUE(c);
  EXPECT_NE(a->checksum(), c->checksum());
}

// What the client brings lands in the world; every part it leaves at its default keeps the world
// of two computer teams.
TEST(MatchWorld, TakesWhatTheClientBringsInPlaceOfTheDefaults) {
  // The reference world for this test: first for equality with a default generator, and at the end
  // for a generator that differs.
  const auto plain = kovo_matchdata::match::world(sample_disc(), sample_plan());
  ASSERT_TRUE(plain) << plain.error();
  Plan plan = sample_plan();
  plan.generator = kovo_sim::rng::Rng(2002);  // the dice's copy of the default seed changes nothing
  const auto same = kovo_matchdata::match::world(sample_disc(), plan);
  ASSERT_TRUE(same) << same.error();
  EXPECT_EQ(plain->checksum(), same->checksum());

  plan.generator = kovo_sim::rng::Rng(99);
  kovo_sim::ball::rim::Rig rig;
  rig.offsets[1] = {9.488515f, 0.0f, 0.0f};
  // Only the first rim gets an offset, so a swap of the two would show below.
  plan.rim_rigs = std::array<kovo_sim::ball::rim::Rig, 2>{rig, kovo_sim::ball::rim::Rig{}};
  plan.ball_radius = 0.45f;
  plan.ceiling = 25.58f;
  plan.person_flags = 0x0001;
  plan.meter_weight = 0.5f;
  plan.full_meters = 1;
  // Side 0, slot 0 is world player 0. The other five entries stay unset, so their players must
  // keep the values from their records.
  auto& own = plan.own[0][0];
  // The optional needs a value before fill can be called through it.
  own.meters = kovo_matchdata::setup::Ratings{};
  own.meters->fill(0.25f);
  own.body_factor = 0.5f;
  own.head_factor = 1.5f;
  own.staged_scale = 0.75f;
  own.width_ratio = 1.25f;
  own.gait = kovo_sim::body::gait_select::GaitProfile{4, 77, 9};
  std::array<kovo_sim::body::player::TrickIdentity, 11> tricks{};
  for (std::uint8_t k = 0; k < tricks.size(); ++k) {
    // Gives each of the eleven tricks its own number and the level listed for it, so entries that
    // changed places would not compare equal.
    tricks[k] = {k, 0, kovo_sim::body::player::NativeTricks::kLevels[k], std::nullopt};
  }
  // One script differs from the pattern, so the check below also shows that the brought list
  // itself arrived and not one rebuilt from defaults.
  tricks[3].script = 5;
  own.tricks = tricks;
  own.dunks = 0x404;
  const auto world = kovo_matchdata::match::world(sample_disc(), plan);
  ASSERT_TRUE(world) << world.error();
  const auto& w = *world;
  const auto& p = w.players[0];
  EXPECT_EQ(w.rim_rigs[0], rig);
  EXPECT_EQ(w.rim_rigs[1], kovo_sim::ball::rim::Rig{});
  EXPECT_EQ(w.ball.radius, 0.45f);
  EXPECT_EQ(w.ball.ceiling, 25.58f);
  EXPECT_EQ(p.ratings[0], 0.25f);
  // Reach comes from the brought meters too, not from the record's height.
  EXPECT_EQ(p.reach, 0.25f);
  const auto& record = sample_disc().tables.players[0];
  const auto body = *record.native_body_scale();
  ASSERT_TRUE(p.body_scales);
  // The factors multiply the record's own model scales and do not replace them: 0.5 on both body
  // values and 1.5 on the head.
  EXPECT_EQ(*p.body_scales,
            (std::array<float, 3>{body[0] * 0.5f, body[1] * 0.5f, (*record.native_head_scale())[0] * 1.5f}));
  EXPECT_EQ(p.native_tricks, own.tricks);
  EXPECT_EQ(p.native_dunks, std::optional<std::uint16_t>(0x404));
  // Tricks brought for one player must not spread to his neighbour.
  EXPECT_FALSE(w.players[1].native_tricks);
  EXPECT_EQ(w.gait->profiles[0], *own.gait);
  EXPECT_EQ(w.staged_config->scales[0], 0.75f);
  EXPECT_EQ(w.staged_config->width_ratios[0], 1.25f);
  // The player without brought values is still staged from his own record.
  EXPECT_EQ(w.staged_config->scales[1], kovo_matchdata::match::staged_scale(sample_disc().tables.players[1]));
  EXPECT_EQ(w.teams[0].own, 1);  // a person plays home
  EXPECT_EQ(w.teams[1].own, 0);
  EXPECT_EQ(w.story_weight.word, 1u);
  EXPECT_EQ(w.story_weight.weight, 0.5f);
  EXPECT_EQ(w.teams[0].level, 1);  // full meters: level 2 ready for home only
  EXPECT_EQ(w.teams[0].meter, 50000u);
  EXPECT_EQ(w.teams[1].meter, 0u);
  // Compared with fresh statistics for six players.
  EXPECT_EQ(w.stats, kovo_sim::rules::stats::Stats(6));  // filling the meter counted nothing
  // The plan's seed is still the default, so the difference comes from the brought generator,
  // which takes precedence over the seed.
  EXPECT_NE(w.generator, plain->generator);
}

TEST(MatchPlayer, StandsOnHisSideFacingTheCentreWithHisMeters) {
  Player record;
  // The value at position i is 9 * (i + 1), so each rating can be recognised by its number after
  // reordering.
  const std::array<std::int16_t, 10> values{9, 18, 27, 36, 45, 54, 63, 72, 81, 90};
  std::copy(values.begin(), values.end(), record.ratings.begin());
  record.heightIn = 78;
  record.weightLb = 0;  // below 2: one pound
  struct Case {
    std::size_t side, slot;
    std::array<float, 2> at;
    float facing;
  };
  // The side sets the sign of x and of the facing: home stands at -12 and faces 1.57, away is the
  // reverse. The slot sets the other coordinate in steps of 9: slot 0 at -9, slot 1 at 0, slot 2
  // at 9.
  for (const Case& c : std::vector<Case>{
           {0, 0, {-12.0f, -9.0f}, 1.57f}, {0, 2, {-12.0f, 9.0f}, 1.57f}, {1, 1, {12.0f, 0.0f}, -1.57f}}) {
    const auto p = kovo_matchdata::match::player(record, c.side, c.slot);
    EXPECT_EQ(p.team, c.side);
    EXPECT_EQ(p.position, c.at) << c.side << " " << c.slot;
    EXPECT_EQ(p.facing, c.facing);
    EXPECT_EQ(p.course, c.facing);
    EXPECT_EQ(p.weight, 1u);
    // Ratings are divided by 99 and reordered: 54 moves from position 5 to 4, and 45 from position
    // 4 to 8.
    EXPECT_EQ(p.ratings[4], 54.0f / 99.0f);  // r5 comes before r4
    EXPECT_EQ(p.ratings[8], 45.0f / 99.0f);
    // For 78 inches this is 6.5 feet times the two factors, about 10.2.
    EXPECT_EQ(p.reach, 78.0f / 12.0f * 1.33f * 1.18f);
    EXPECT_FALSE(p.body_scales);  // the record names no model
    EXPECT_FALSE(p.left_handed);
  }
  // The same record with one field changed, so the flag alone decides the result.
  record.leftHanded = true;
  EXPECT_TRUE(kovo_matchdata::match::player(record, 1, 2).left_handed);
}

TEST(GaitProfile, TakesTheFamilyFromWeightAndSexAndTheQuicknessFromMeterSix) {
  struct Case {
    std::int16_t weight;
    bool female;
    float meter6;
    std::uint32_t family;
    std::int32_t quickness;
  };
  // Below 240 pounds the family follows sex, 1 for men and 2 for women; from 240 up it is 4 for
  // both, so 239 and 240 test the boundary. Quickness is the meter times 99, rounded.
  for (const Case& c : std::vector<Case>{{239, false, 0.5f, 1, 50},  // 49.5 rounds away from zero
                                         {239, true, 0.0f, 2, 0},
                                         {240, true, 1.0f, 4, 99},
                                         {300, false, 0.25f, 4, 25},  // 24.75
                                         {100, false, NAN, 1, 0}}) {
    Player record;
    record.weightLb = c.weight;
    record.female = c.female;
    // The other meters are zero, so a profile that read the wrong one would give quickness 0 and
    // fail the cases with a positive meter.
    kovo_matchdata::setup::Ratings meters{};
    meters[6] = c.meter6;
    const auto g = gait_profile(record, 12, meters);
    EXPECT_EQ(g.category, c.family) << c.weight;
    // The identity is the record number passed in, not something read from the record.
    EXPECT_EQ(g.identity, 12);
    EXPECT_EQ(g.handles, c.quickness) << c.meter6;
  }
}

}  // namespace
}  // namespace match_setup_test
