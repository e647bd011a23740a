// The field lists: equality and the field-by-field difference walk the same list the snapshot
// writes and reads.
#include "kovo_sim/core/fields.hpp"

#include <cctype>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kovo_sim/tests/pose_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace fields_test {
namespace {

// The first three players are built with 0 and the last three with 1, one unit apart from -2.5 to
// 2.5. The cases below index up to players[5], so the count must stay at six.
World six_players() {
  std::vector<body::player::Player> ps;
  for (std::size_t i = 0; i < 6; ++i) {
    ps.emplace_back(i < 3 ? 0 : 1, std::array<float, 2>{static_cast<float>(i) - 2.5f, 1.0f}, 0.25f);
  }
  return World(Hoop::native(), std::move(ps), rules::Rules{}, 3);
}

// One case: path is the exact text diff must return once apply has altered a world.
struct Change {
  std::string path;
  std::function<void(World&)> apply;
  // GoogleTest finds this friend through argument-dependent lookup, so a failing case prints its
  // path instead of the raw bytes of the struct.
  friend void PrintTo(const Change& c, std::ostream* os) { *os << c.path; }
};

class OneChangedField : public testing::TestWithParam<Change> {};

TEST_P(OneChangedField, IsNamedByDiff) {
  const World a = six_players();
  World b = a;
  // The copy has to start out equal; otherwise an earlier difference could be reported in place of
  // the one under test.
  ASSERT_EQ(diff(a, b), std::nullopt);
  ASSERT_TRUE(a == b);
  GetParam().apply(b);
  EXPECT_FALSE(a == b);
  EXPECT_EQ(diff(a, b), GetParam().path);
  // Swapping the sides must give the same name, which matters where one side has fewer players or
  // an optional is set on one side alone.
  EXPECT_EQ(diff(b, a), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    World, OneChangedField,
    testing::Values(Change{"players[3].flight.word", [](World& w) { w.players[3].flight.word = 7; }},
                    Change{"players[5].facing", [](World& w) { w.players[5].facing = -0.25f; }},
                    Change{"players", [](World& w) { w.players.pop_back(); }},
                    Change{"teams[1].meter", [](World& w) { w.teams[1].meter = 100; }},
                    Change{"ball.pass", [](World& w) { w.ball.pass = ball::PassFlight{}; }},
                    Change{"phase.game_over", [](World& w) { w.phase.game_over = 150; }},
                    Change{"rim_rigs[1].offsets[2][1]", [](World& w) { w.rim_rigs[1].offsets[2][1] = 0.5f; }},
                    Change{"contacts.count[4]", [](World& w) { w.contacts.count[4] = -600; }},
                    Change{"staged.wait", [](World& w) { w.staged.wait = 2; }},
                    Change{"spot_run.steer",
                           [](World& w) {
                             w.spot_run.steer = ai::SpotRun::Steer{1, 2, 3};
                           }},
                    Change{"tip_off.jumped[1]", [](World& w) { w.tip_off.jumped[1] = true; }},
                    Change{"ai", [](World& w) { w.ai.game.restart.slots[0] = 2; }},
                    // Fields the snapshot does not store are still compared.
                    Change{"poses",
                           [](World& w) {
                             w.poses = std::make_shared<const body::pose::Poses>(
                                 *body::pose::Poses::make(pose_fixture::skeleton(), {}, {}));
                           }}),
    [](const testing::TestParamInfo<Change>& info) {
      // Test names may hold only letters, digits and underscores, so "players[3].flight.word"
      // becomes players_3__flight_word. Paths that differ in punctuation alone would collide, and
      // GoogleTest rejects duplicate names.
      std::string name;
      // isalnum is undefined for negative values other than EOF, and plain char may be signed,
      // hence the cast.
      for (const char c : info.param.path) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The writes run backwards through the list, so an answer that followed the order of assignment
// would fail. Undoing the earliest difference each time uncovers the next.
TEST(FieldDiff, NamesTheFirstFieldInListOrder) {
  const World a = six_players();
  World b = a;
  b.stats.shot_up = true;     // item 46
  b.ball.spin = 0.5f;         // item 5
  b.players[0].turbo = 0.5f;  // item 4, a field the snapshot does not store yet
  EXPECT_EQ(diff(a, b), "players[0].turbo");
  b.players[0].turbo = a.players[0].turbo;
  EXPECT_EQ(diff(a, b), "ball.spin");
  b.ball.spin = a.ball.spin;
  EXPECT_EQ(diff(a, b), "stats");  // a section with a codec of its own is named whole
}

TEST(FieldDiff, OptionalRecordsAreEnteredWhenBothArePresent) {
  World a = six_players();
  a.passout = Passout{};
  World b = a;
  b.passout->hand = Passout::Hand{{1.0f, 2.0f, 3.0f}, 4};
  // Only b has a hand here, so the path stops at the optional itself.
  EXPECT_EQ(diff(a, b), "passout.hand");
  // Now both have one: the three equal floats are passed over and the path reaches ticks, 5
  // against 4.
  a.passout->hand = Passout::Hand{{1.0f, 2.0f, 3.0f}, 5};
  EXPECT_EQ(diff(a, b), "passout.hand.ticks");
}

TEST(FieldEquality, SignOfZeroAndNanAreTheFieldsOwn) {
  // Equality is the fields' own ==, as a defaulted one would be: -0 equals +0, a NaN nothing.
  World a = six_players();
  World b = a;
  a.shot_clock = 0.0f;
  b.shot_clock = -0.0f;
  EXPECT_TRUE(a == b);
  // The checksum does tell the two zeros apart, so worlds that compare equal need not share a
  // checksum.
  EXPECT_NE(a.checksum(), b.checksum());
  b.shot_clock = std::numeric_limits<float>::quiet_NaN();
  // A world holding a NaN differs even from itself, so comparison must not take a shortcut when
  // both sides are the same object.
  EXPECT_FALSE(b == b);
  EXPECT_EQ(diff(b, b), "shot_clock");
}

}  // namespace
}  // namespace fields_test
}  // namespace kovo_sim
