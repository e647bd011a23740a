// Contacts that throw players, with every reaction a looping program (so the thrown player stays
// in it): trick throws, shoves, leap knocks and counter steals, by their draws.
#include <optional>
#include <vector>

#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/tests/step_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace contacts_throw_test {
namespace {

using body_world_fixture::Spot;
namespace sf = step_fixture;
constexpr float kPi = 3.1415927f;

std::shared_ptr<const body::steps::StepTables> looping_reactions() {
  std::vector<std::pair<std::pair<sf::Table, std::size_t>, sf::Program>> rows;
  for (std::size_t k = 0; k < 87; ++k) rows.push_back({{sf::Table::Reaction, k}, {sf::loop(10, 1.0f)}});
  for (std::size_t k = 0; k < 4; ++k) rows.push_back({{sf::Table::Counter, k}, {sf::loop(10, 1.0f)}});
  return sf::tables(std::move(rows));
}

// Two opponents face each other 1.5 ft apart along z: player 0 (team 1, the side with the ball)
// at the origin, player 1 (team 0) in front of him. No poses: bodies touch within 3.5 ft.
World facing_pair() {
  World w = body_world_fixture::world_of({{1, 0.0f, 0.0f, 0.0f}, {0, 0.0f, 1.5f, kPi}});
  w.steps = looping_reactions();
  w.restart = 0;
  w.phase.state = 4;
  w.possession = 1;
  return w;
}

std::optional<std::uint8_t> reaction_of(const World& w, std::size_t i) {
  const auto* s = w.players[i].action.get_if<body::player::Stumbling>();
  if (s == nullptr || !s->reaction) return std::nullopt;
  return s->reaction->script;
}

TEST(TrickThrow, AFallCostsThreeDrawsAStumbleTwo) {
  // Trick rating 99 in value class 0: a chance of 45 + 10.
  for (const std::uint32_t remainder : {0u, 55u, 56u, 99u}) {
    World w = facing_pair();
    body::player::Trick t;
    t.play.knock = true;
    t.play.row = 5;
    t.play.run.record = 100;
    t.id.level = 0;
    w.players[0].action = t;
    w.players[0].ratings[6] = 1.0f;
    const auto g = draws::seeded([&](rng::Rng& r) { return r.next_u32() % 100 == remainder; });
    ASSERT_TRUE(g.has_value());
    w.generator = *g;
    rng::Rng peek = *g;
    (void)peek.next_u32();
    const std::uint32_t r2 = peek.next_u32();
    w.step_contacts({});
    const bool fall = remainder <= 55;
    EXPECT_EQ(draws::between(*g, w.generator), fall ? 3u : 2u) << remainder;
    // The defender faces the trickster: quadrant 2.
    const std::vector<std::uint8_t> list =
        fall ? std::vector<std::uint8_t>{14, 15, 16, 17, 6} : std::vector<std::uint8_t>{12, 13, 5};
    EXPECT_EQ(reaction_of(w, 1), list[r2 % list.size()]) << remainder;
    const auto* after = w.players[0].action.get_if<body::player::Trick>();
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(after->play.knock);
    EXPECT_EQ(after->play.landed, fall);
    if (fall) {
      EXPECT_EQ(after->play.victim, std::optional<std::uint8_t>{1});
    }
  }
}

TEST(TrickThrow, AClearOutShovesInsteadOfThrowingLikeATrick) {
  // The same pair and a draw that would make a trick's throw a fall: the clear-out's armed steps
  // shove, so it never lands a trick throw.
  World w = facing_pair();
  w.players[0].ratings[6] = 1.0f;
  w.start_clearout(0);
  auto* t = w.players[0].action.get_if<body::player::Trick>();
  ASSERT_NE(t, nullptr);
  t->play.knock = true;
  t->play.run.record = 100;
  const auto g = draws::seeded([&](rng::Rng& r) { return r.next_u32() % 100 == 0; });
  ASSERT_TRUE(g.has_value());
  w.generator = *g;
  w.step_contacts({});
  const auto* after = w.players[0].action.get_if<body::player::Trick>();
  ASSERT_NE(after, nullptr);
  EXPECT_FALSE(after->play.landed);
  EXPECT_FALSE(after->play.victim.has_value());
}

TEST(Shove, ATargetWhoWinsTheRollPicksByTheSecondDrawsLowBits) {
  for (std::uint32_t seed = 0; seed < 12; ++seed) {
    World w = facing_pair();
    w.players[1].ratings[8] = 1.0f;  // 99: no roll beats him
    w.generator = rng::Rng(seed * 77u + 5u);
    rng::Rng peek = w.generator;
    (void)peek.next_u32();
    const std::uint32_t r2 = peek.next_u32();
    const rng::Rng before = w.generator;
    EXPECT_TRUE(w.shove_contact(0, 1, {}));
    EXPECT_EQ(reaction_of(w, 1), (std::array<std::uint8_t, 4>{28, 29, 30, 31}[r2 & 3u]));
    EXPECT_EQ(draws::between(before, w.generator), 3u);  // the roll, the pick and his face turn
    EXPECT_EQ(w.players[1].face_time, 120);
  }
  World mates = facing_pair();
  mates.players[1].team = 1;
  const rng::Rng before = mates.generator;
  EXPECT_FALSE(mates.shove_contact(0, 1, {}));
  EXPECT_EQ(mates.generator, before);
}

TEST(LeapKnock, ADefenderIsKnockedByOneLeapAtMostOnce) {
  World w = body_world_fixture::world_of({{0, 0.0f, 0.0f, 0.0f}, {1, 0.0f, 1.5f, kPi}, {0, -30.0f, 0.0f}});
  w.steps = looping_reactions();
  w.restart = 0;
  w.phase.state = 4;
  w.possession = 0;
  w.ball.state = ball::Held{2};
  body::player::Dunking d;
  d.row = 200;  // no move row
  w.players[0].action = d;
  w.players[0].height = 3.0f;
  w.players[0].flight.leap_contact = true;
  w.players[0].flight.leap_frames = 10;
  w.players[0].flight.leap_elapsed = 5;
  w.players[1].action = body::player::Jumping{};
  w.players[1].height = 3.0f;
  const rng::Rng before = w.generator;
  w.step_contacts({});
  EXPECT_EQ(w.players[0].flight.knock_mask, 0x2);
  EXPECT_GE(draws::between(before, w.generator), 1u);
  const std::uint8_t knocks = w.players[0].flight.knocks;
  w.players[1].action = body::player::Jumping{};
  w.players[1].position = {0.0f, 1.5f};
  const rng::Rng again = w.generator;
  w.step_contacts({});
  EXPECT_EQ(w.generator, again);
  EXPECT_EQ(w.players[0].flight.knocks, knocks);
}

TEST(CounterSteal, DrawsThreeOfItsOwnFourInClassTwo) {
  struct Case {
    const char* name;
    std::uint16_t first_clip;
    bool lesson10;
    std::uint8_t cls;
  };
  const Case cases[] = {
      {"class 2 in lesson 10", 100, true, 2},
      {"class 3 after a no-throw clip, lesson 10", 202, true, 3},
  };
  for (const Case& c : cases) {
    // The defender (player 1, team 0) waits in his counter stance facing the trickster who holds
    // the ball (player 0, team 1).
    World w = facing_pair();
    if (c.lesson10) w.lesson = {true, 10, 0};
    body::player::Trick t;
    t.play.row = 5;
    t.play.run.record = c.first_clip;
    w.players[0].action = t;
    w.ball.state = ball::Held{0};
    body::player::Stealing s;
    s.counter = true;
    s.stance = body::counter::Stance{};
    w.players[1].action = s;

    World taking = w;
    taking.take_ball(1);
    const std::size_t take_draws = draws::between(w.generator, taking.generator);
    const rng::Rng before = w.generator;
    w.step_contacts({});
    // Its own (3, or 4 in class 2) and the two face turns.
    EXPECT_EQ(draws::between(before, w.generator), (c.cls == 2 ? 4u : 3u) + 2u + take_draws) << c.name;
    EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>{1}) << c.name;
    const auto* after = w.players[1].action.get_if<body::player::Stealing>();
    ASSERT_NE(after, nullptr) << c.name;
    ASSERT_TRUE(after->stance.has_value()) << c.name;
    EXPECT_EQ(after->stance->script, c.cls) << c.name;
    EXPECT_EQ(reaction_of(w, 0), std::optional<std::uint8_t>{26}) << c.name;
    ASSERT_FALSE(w.events.empty()) << c.name;
    const auto* counter = std::get_if<event::Counter>(&w.events.back());
    ASSERT_NE(counter, nullptr) << c.name;
    EXPECT_EQ(counter->player, 1u) << c.name;
    EXPECT_EQ(counter->from, 0u) << c.name;
  }
}

}  // namespace
}  // namespace contacts_throw_test
}  // namespace kovo_sim
