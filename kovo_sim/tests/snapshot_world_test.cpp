// The world's whole round trip through its snapshot: a rich world in every action kind, its cuts,
// the checksum's sensitivity to single changes, the values that only the item of extras holds, and
// a world read back and given its disc data again.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kovo_sim/snapshot/snapshot.hpp"
#include "kovo_sim/tests/rich_world.hpp"
#include "kovo_sim/tests/step_fixture.hpp"
#include "kovo_sim/world/disc.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace snapshot_world_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string read_error(const Bytes& bytes) {
  auto w = World::from_snapshot(bytes);
  return w ? std::string("(read fine)") : w.error().to_string();
}

// The world read back equals the one written, its shared gait and staged records new ones that
// hold the same match values, and it writes the same bytes again.
void expect_back_equal(const World& w) {
  const Bytes first = w.to_snapshot();
  auto back = World::from_snapshot(first);
  ASSERT_TRUE(back) << back.error();
  EXPECT_TRUE(*back == w) << diff(*back, w).value_or("(no field named)");
  if (w.gait) {
    EXPECT_NE(back->gait, w.gait);
  }
  EXPECT_EQ(back->to_snapshot(), first);
  EXPECT_EQ(w.checksum(), snapshot::fnv1a64(first));
}

class RichWorld : public testing::TestWithParam<std::size_t> {};

TEST_P(RichWorld, ReadsBackEqual) { expect_back_equal(rich::rich_world(GetParam())); }

TEST_P(RichWorld, EveryCutIsCutShortAndOneMoreByteLeftOver) {
  Bytes full = rich::rich_world(GetParam()).to_snapshot();
  for (std::size_t n = 0; n < full.size(); ++n) {
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    ASSERT_EQ(read_error(cut), "world snapshot cut short") << "cut at " << n << " of " << full.size();
  }
  full.push_back(0);
  EXPECT_EQ(read_error(full), "1 bytes left over");
}

INSTANTIATE_TEST_SUITE_P(ActionKinds, RichWorld, testing::Range<std::size_t>(0, rich::kActionKinds));

// One change to the rich world `kind` (where player i is in action kind `kind` + i): it moves the
// checksum and reads back equal.
struct Change {
  std::string what;
  std::function<void(World&)> apply;
  std::size_t kind = 0;
};

TEST(WorldSnapshotExtrasTest, EverySingleChangeMovesTheChecksum) {
  const std::vector<Change> changes{
      {"a player's height", [](World& w) { w.players[1].height += 0.5f; }},
      {"shooting to dunking",
       [](World& w) {
         ASSERT_TRUE(w.players[1].action.get_if<body::player::Shooting>());
         w.players[1].action = body::player::Dunking{};
       }},
      {"head-look node", [](World& w) { w.players[0].head_look.target = 3; }},
      {"restart hold", [](World& w) { w.restart_hold = !w.restart_hold; }},
      {"restart clock in live play",
       [](World& w) {
         w.restart = 0;
         w.restart_clock = 0.75f;
       }},
      {"restart team in live play",
       [](World& w) {
         w.restart = 0;
         w.restart_team = 0;
       }},
      {"fresh press", [](World& w) { w.fresh_press = !w.fresh_press; }},
      {"possession changed", [](World& w) { w.possession_changed ^= 1; }},
      {"holder flag", [](World& w) { w.holder_flag ^= 1; }},
      {"dribble falling", [](World& w) { w.dribble_falling ^= 1; }},
      {"the ball's movement", [](World& w) { w.ball.moved[1] = -0.25f; }},
      {"first pass", [](World& w) { w.first_pass = !w.first_pass; }},
      {"catching drift", [](World& w) { w.catching->drift[0] = 0.5f; }},
      {"goal detail", [](World& w) { w.rules.goal_detail = 2; }},
      {"set-up word 0x0100", [](World& w) { w.rules.setup_word = 0x0100; }},
      {"set-up byte 7", [](World& w) { w.rules.setup_byte = 8; }},
      {"lesson flag", [](World& w) { w.lesson.value ^= 1; }},
      {"a coach's lesson slot", [](World& w) { w.ai.coaches[1].ai_seen[2] = !w.ai.coaches[1].ai_seen[2]; }},
      {"libc word", [](World& w) { w.libc_word += 1; }},
      {"story weight word", [](World& w) { w.story_weight.word = 4; }},
      {"pass bonus", [](World& w) { w.stats.pass_bonus = !w.stats.pass_bonus; }},
      {"held anchor bits", [](World& w) { w.held_anchor->bits = 0x8; }},
      {"back-court mark", [](World& w) { w.meter_clock = 2; }},
      {"tick start position", [](World& w) { w.control_tables->points[2][0] += 1.0f; }},
      {"a trick's victim",
       [](World& w) {
         auto* trick = w.players[0].action.get_if<body::player::Trick>();
         ASSERT_TRUE(trick);
         trick->play.victim = 4;
       },
       8},
      {"a trick's landing",
       [](World& w) { w.players[0].action.get_if<body::player::Trick>()->play.landed = false; }, 8},
      {"a reaction's shove",
       [](World& w) {
         auto* s = w.players[1].action.get_if<body::player::Stumbling>();
         ASSERT_TRUE(s && s->reaction);
         s->reaction->shove = !s->reaction->shove;
       },
       8},
      {"a script limit", [](World& w) { w.players[4].script_limit = 41; }},
      {"a press window", [](World& w) { w.players[4].press_window = 3; }},
      {"a carried gait clip", [](World& w) { w.players[3].gait.continue_clip.reset(); }},
      {"a leap's knocks", [](World& w) { w.players[3].flight.knocks = 5; }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    const World base = rich::rich_world(c.kind);
    World w = base;
    c.apply(w);
    EXPECT_NE(w.checksum(), base.checksum());
    expect_back_equal(w);
  }
}

// Goal 0 keeps a detail of 2 and goal 2 a target of 1 beside its level; the set-up word's second
// byte (the counters-off switch) and the set-up byte come back too.
TEST(WorldSnapshotExtrasTest, RulesValuesTheRulesSectionCannotHold) {
  World points = rich::plain_world(6);
  points.rules.goal = 0;
  points.rules.goal_detail = 2;
  World level = rich::plain_world(6);
  level.rules.goal = 2;
  level.rules.goal_detail = 2;
  level.rules.target = 1;
  World counters = rich::plain_world(6);
  counters.rules.setup_word = 0x0100;
  counters.rules.setup_byte = 7;
  for (const World& w : {points, level, counters}) expect_back_equal(w);
}

TEST(WorldSnapshotExtrasTest, ALessonValueIsThePageDueFlag) {
  World w = rich::plain_world(6);
  w.launch_lesson(3, 0, 2, {});
  EXPECT_EQ(w.lesson.value, 1);
  expect_back_equal(w);
}

TEST(WorldSnapshotExtrasTest, PassAirTwoPassesTheCheck) {
  World w = rich::plain_world(6);
  w.combo.pass_air = 2;
  expect_back_equal(w);
}

// The item's player count sits just ahead of the players' extras, at the very end. A count that is
// not the player count is refused as the other per-player lists are: after the left-over check.
TEST(WorldSnapshotExtrasTest, TheExtrasCountMustBeThePlayersCheckedAfterTheLeftOvers) {
  const World w = rich::plain_world(2);
  const Bytes whole = w.to_snapshot();
  snapshot::Writer one;
  snapshot::player_extras_out(one, w.players[0]);
  const std::size_t record = one.bytes().size();
  const std::size_t count_at = whole.size() - 2 * record - 1;
  ASSERT_EQ(whole[count_at], 2);
  Bytes bytes = whole;
  bytes[count_at] = 1;  // the second record is left over
  EXPECT_EQ(read_error(bytes), std::to_string(record) + " bytes left over");
  bytes.resize(bytes.size() - record);
  EXPECT_EQ(read_error(bytes), "per-player lists differ in length");
  bytes = whole;
  bytes[count_at] = 3;  // a third record that is not there
  EXPECT_EQ(read_error(bytes), "world snapshot cut short");
  bytes.insert(bytes.end(), one.bytes().begin(), one.bytes().end());
  EXPECT_EQ(read_error(bytes), "per-player lists differ in length");
  bytes.push_back(0);
  EXPECT_EQ(read_error(bytes), "1 bytes left over");
  bytes = whole;
  bytes[count_at] = 65;
  EXPECT_EQ(read_error(bytes), "list of 65, more than 64");
}

// Word 1 travels in item 34; any other word with its weight in the extras, where a word of 1
// would be a second form of item 34's and is refused.
TEST(WorldSnapshotExtrasTest, TheStoryWeightsTwoPlaces) {
  World w = rich::plain_world(1);
  for (const std::uint32_t word : {0u, 1u, 7u}) {
    SCOPED_TRACE(word);
    w.story_weight = StoryWeight{word, 0.5f};
    expect_back_equal(w);
  }
  w.story_weight = StoryWeight{7, 0.5f};
  Bytes bytes = w.to_snapshot();
  snapshot::Writer tail;
  tail.uv(7);
  tail.f(0.5f);
  const auto at = std::search(bytes.begin(), bytes.end(), tail.bytes().begin(), tail.bytes().end());
  ASSERT_NE(at, bytes.end());
  *at = 1;
  EXPECT_EQ(read_error(bytes), "bad scenario word");
}

// Disc data with one gait record, poses of a plain bone chain and step tables whose catch and
// stand programs are as long as the rich world's runs need (their seventh step), the others empty.
disc::Data disc_data() {
  disc::Data d;
  d.gait.records.push_back({0.1f, 0.3f, {12, 40}, 5, -1, 3, 1.5f, 2});
  std::vector<body::pose::SkeletonBone> chain(body::pose::kBones);
  for (std::size_t i = 1; i < chain.size(); ++i) chain[i].parent = static_cast<std::uint8_t>(i - 1);
  auto poses = body::pose::Poses::make(chain, {}, {});
  if (!poses) throw std::runtime_error("no poses from a plain bone chain");
  d.poses = std::make_shared<const body::pose::Poses>(std::move(*poses));
  const step_fixture::Program seven(7, step_fixture::end());
  d.steps = step_fixture::tables(
      {{{step_fixture::Table::Catch, 38}, seven}, {{step_fixture::Table::Stand, 58}, seven}});
  return d;
}

// Read back and given the same disc data (copied, so no record is shared), a world equals the
// one it came from.
TEST(WorldSnapshotExtrasTest, AWorldReadBackAndInstalledAgainEqualsTheOriginal) {
  const disc::Data data = disc_data();
  World w = rich::rich_world(0);
  for (body::player::Player& p : w.players) p.gait.record = 0;  // the disc's one gait record
  const auto installed = w.install(data);
  ASSERT_TRUE(installed) << installed.error();
  auto back = World::from_snapshot(w.to_snapshot());
  ASSERT_TRUE(back) << back.error();
  EXPECT_FALSE(*back == w);  // no poses yet
  disc::Data copy = data;
  copy.poses = std::make_shared<const body::pose::Poses>(*data.poses);
  const auto again = back->install(copy);
  ASSERT_TRUE(again) << again.error();
  EXPECT_NE(back->poses, w.poses);
  EXPECT_TRUE(*back == w) << diff(*back, w).value_or("(no field named)");
  EXPECT_EQ(back->checksum(), w.checksum());
}

// What only the disc data can judge waits for it: a world read back passes the gait-record and
// step-count checks, and fails them once the disc data is installed.
TEST(WorldSnapshotExtrasTest, TheDiscsChecksWaitForItsData) {
  const std::vector<Change> cases{
      {"gait record index", [](World& w) { w.players[2].gait.record = 1; }},
      {"script step", [](World& w) { w.players[2].stand->run.pc = 8; }},
  };
  for (const Change& c : cases) {
    SCOPED_TRACE(c.what);
    World w = rich::rich_world(0);
    for (body::player::Player& p : w.players) p.gait.record = 0;
    c.apply(w);
    auto back = World::from_snapshot(w.to_snapshot());
    ASSERT_TRUE(back) << back.error();
    const auto installed = back->install(disc_data());
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().to_string(),
              "the disc's data doesn't fit the match: invalid world field: " + c.what);
  }
}

}  // namespace
}  // namespace snapshot_world_test
}  // namespace kovo_sim
