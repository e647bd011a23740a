/*
 * Runs World::install, which joins the tables in a disc::Data with the per-match values that
 * set_match_values stored in the World earlier. The fixture sets the match values first and leaves
 * the install to the tests, because install refuses a world without them. Failures come in two
 * sorts: checks made before the join leave the world equal to its earlier copy, while a failure of
 * the joined world's own check carries a prefix and leaves the new data in place. The last test
 * calls World::validate directly on a world that has match values but no disc data.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kovo_sim/tests/step_fixture.hpp"
#include "kovo_sim/world/disc.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace disc_install_test {
namespace {

// The seed is fixed, so two worlds built here start with the same generator state.
World six_player_world() {
  std::vector<body::player::Player> ps;
  for (int i = 0; i < 6; ++i) {
    // i / 3 puts players 0 to 2 on team 0 and 3 to 5 on team 1, spaced one foot apart: i = 4 gives
    // team 1 at (1.5, 1.0).
    ps.emplace_back(static_cast<std::size_t>(i / 3), std::array<float, 2>{static_cast<float>(i) - 2.5f, 1.0f},
                    0.0f);
  }
  rules::Rules r;
  r.goal = 1;
  r.target = 21;
  return World::from_generator(Hoop::native(), std::move(ps), r, rng::Rng(7));
}

// The values differ from entry to entry ({1, -1, 0}, then {2, -1, 1}), so a comparison fails if
// install drops or reorders profiles.
std::vector<body::gait_select::GaitProfile> profiles(std::size_t n) {
  std::vector<body::gait_select::GaitProfile> out;
  for (std::size_t i = 0; i < n; ++i)
    out.push_back({static_cast<std::uint32_t>(i + 1), -1, static_cast<std::int32_t>(i)});
  return out;
}

// Disc data with one gait record and its hand tables, a region map, a hand track and empty step
// tables; no plans.
disc::Data disc_data() {
  disc::Data d;
  // The one record makes 0 the sole valid record index, which the index check further down relies
  // on.
  d.gait.records.push_back({0.1f, 0.3f, {12, 40}, 5, -1, 3, 1.5f, 2});
  d.gait.record_hands.push_back({12, {0, 1, 2, 3}});
  d.gait.flair_hands = {3, 3};
  d.gait.row_hands.push_back({0, {std::vector<std::uint8_t>{1}, std::vector<std::uint8_t>{2}}});
  d.staged.hands.push_back({12, {{0.0f, 1.0f, 0.0f}}, {{0.0f, 0.5f, 0.0f}}});
  std::vector<body::pose::SkeletonBone> chain(body::pose::kBones);
  // Links bone i to bone i - 1; bone 0 keeps its default parent, as it has no predecessor.
  for (std::size_t i = 1; i < chain.size(); ++i) chain[i].parent = static_cast<std::uint8_t>(i - 1);
  auto poses = body::pose::Poses::make(chain, {}, {});
  // A throw rather than an ASSERT, since gtest's fatal assertions need a function returning void.
  if (!poses) throw std::runtime_error("no poses from a plain bone chain");
  // Held through a shared pointer to const, so that several worlds can point at one set of poses
  // and the tests can compare the pointers.
  d.poses = std::make_shared<const body::pose::Poses>(std::move(*poses));
  d.steps = step_fixture::tables();
  return d;
}

// gtest builds a new fixture object for each test, so changes to world or data do not reach the
// next test.
class Install : public testing::Test {
 protected:
  World world = six_player_world();
  disc::Data data = disc_data();

  void SetUp() override {
    // Scales and width ratios get different numbers, so that mixing up the two lists would show.
    world.set_match_values(profiles(6), std::vector<float>(6, 1.2f), std::vector<float>(6, 1.5f));
  }
};

TEST_F(Install, SetMatchValuesKeepsOnlyTheMatchsPart) {
  // Fatal, because the lines below dereference both pointers.
  ASSERT_TRUE(world.gait && world.staged_config);
  EXPECT_EQ(world.gait->profiles, profiles(6));
  EXPECT_TRUE(world.gait->records.empty());
  EXPECT_EQ(world.staged_config->scales, std::vector<float>(6, 1.2f));
  EXPECT_TRUE(world.staged_config->hands.empty());
  EXPECT_EQ(world.poses, nullptr);  // the world cannot step yet
  EXPECT_EQ(world.steps, nullptr);
}

TEST_F(Install, JoinsTheDiscDataWithTheMatchValues) {
  ASSERT_TRUE(world.install(data).has_value());
  EXPECT_EQ(world.poses, data.poses);  // shared, not copied
  EXPECT_EQ(world.steps, data.steps);
  EXPECT_EQ(world.gait->records, data.gait.records);
  EXPECT_EQ(world.gait->row_hands, data.gait.row_hands);
  // The profiles come from the match and the records from the disc, yet both end up in the same
  // gait object; neither may overwrite the other.
  EXPECT_EQ(world.gait->profiles, profiles(6));
  EXPECT_EQ(world.staged_config->hands, data.staged.hands);
  EXPECT_EQ(world.staged_config->width_ratios, std::vector<float>(6, 1.5f));

  // A second install takes the values the first one joined and gives the same contents.
  const World once = world;
  ASSERT_TRUE(world.install(data).has_value());
  // Dereferenced to compare contents, so the check holds even if the second install builds new
  // objects.
  EXPECT_EQ(*world.gait, *once.gait);
  EXPECT_EQ(*world.staged_config, *once.staged_config);

  // A second world from the same data shares its poses and carries equal disc contents.
  World other = six_player_world();
  // Empty scales and ratios are accepted, unlike a list of the wrong length.
  other.set_match_values(profiles(6), {}, {});
  ASSERT_TRUE(other.install(data).has_value());
  EXPECT_EQ(other.poses, world.poses);
  EXPECT_EQ(other.gait->records, world.gait->records);
  EXPECT_EQ(other.staged_config->hands, world.staged_config->hands);
}

TEST_F(Install, RefusesWithoutTheMatchValuesAndLeavesTheWorldAsItWas) {
  World fresh = six_player_world();
  const World before = fresh;
  auto r = fresh.install(data);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "the match has no gait profiles");
  EXPECT_EQ(fresh, before);

  // Five profiles for six players; the error text must carry both numbers.
  world.set_match_values(profiles(5), {}, {});
  const World five = world;
  r = world.install(data);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "the match has 5 gait profiles for 6 players");
  EXPECT_EQ(world, five);

  // Restores six profiles first, so the missing staged config is the one thing left to refuse.
  world.set_match_values(profiles(6), {}, {});
  world.staged_config.reset();
  const World no_staged = world;
  r = world.install(data);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "the match has no staged brevantos' players");
  EXPECT_EQ(world, no_staged);

  world.set_match_values(profiles(6), {}, {});
  // Spoils a copy, because the unspoiled data is installed at the end of this test.
  disc::Data no_steps = data;
  no_steps.steps.reset();
  const World without = world;
  r = world.install(no_steps);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "the disc's data has no step tables");
  EXPECT_EQ(world, without);

  // Clearing the match values drops the installed tables with the poses.
  ASSERT_TRUE(world.install(data).has_value());
  world.set_match_values(profiles(6), {}, {});
  EXPECT_EQ(world.steps, nullptr);
}

TEST_F(Install, StagedCheckFailureComesBackUnprefixedAndChangesNothing) {
  // The setter takes the wrong count without complaint; it is install that refuses it.
  world.set_match_values(profiles(6), std::vector<float>(7, 1.0f), {});  // seven scales: too many
  const World before = world;
  const auto r = world.install(data);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "invalid staged hand tracks or model scales");
  EXPECT_EQ(world, before);
}

// Here the data is stored before the check that fails, so a caller who wants the former world
// after such an error has to keep a copy.
TEST_F(Install, WorldCheckFailureIsPrefixedAndLeavesTheDataInstalled) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*spoil)(disc::Data&);
  };
  // The error names the field group rather than the value, so a NaN stride and an out-of-range
  // clip expect the same text. The 257 records are copies of a valid one, which leaves their
  // number as the fault.
  const Case cases[] = {
      {"gait record values",
       [](disc::Data& d) { d.gait.records[0].stride = std::numeric_limits<float>::quiet_NaN(); }},
      {"gait record values", [](disc::Data& d) { d.gait.records[0].clips[1] = 1144; }},
      {"gait hand flags", [](disc::Data& d) { d.gait.row_hands[0].hands[1] = {4}; }},
      {"gait hand flags",
       [](disc::Data& d) {
         d.gait.flair_hands = {0, 7};
       }},
      {"gait record count", [](disc::Data& d) { d.gait.records.resize(257, d.gait.records[0]); }},
  };
  for (const Case& c : cases) {
    disc::Data spoiled = disc_data();
    c.spoil(spoiled);
    // A fresh copy for each case, as a failed install leaves its data behind.
    World w = world;
    const auto r = w.install(spoiled);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error(),
              std::string("the disc's data doesn't fit the match: invalid world field: ") + c.name);
    EXPECT_EQ(w.poses, spoiled.poses) << c.name;
  }

  World w = world;
  // This time the disc data is good and the player's state does not fit it: with one record, index
  // 1 is already out of range.
  w.players[2].gait.record = 1;  // past the one gait record
  const auto r = w.install(data);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "the disc's data doesn't fit the match: invalid world field: gait record index");
}

// The record index that install refuses must pass here, or a world without tables could not be
// validated.
TEST(WorldValidate, ASnapshotWorldWithoutDiscDataPasses) {
  World w = six_player_world();
  w.set_match_values(profiles(6), {}, {});
  w.players[0].gait.record = 40;  // no records yet: the index is not checked
  EXPECT_TRUE(w.validate().has_value());
  auto config = std::make_shared<brevanto::Config>();
  // Six entries match the six players, so the length of the list cannot be what fails.
  config->scales = std::vector<float>(6, 50.0f);
  w.staged_config = config;
  ASSERT_FALSE(w.validate().has_value());
  EXPECT_EQ(w.validate().error(), "staged plans");
}

}  // namespace
}  // namespace disc_install_test
}  // namespace kovo_sim
