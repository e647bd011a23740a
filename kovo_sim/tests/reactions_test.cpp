#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace reactions_test {
namespace {

using body::player::Player;
using body::player::Stealing;
using body::player::Stumbling;
using body_world_fixture::posed_world;
using body_world_fixture::Spot;
using step_fixture::Program;
using step_fixture::Table;
namespace sf = step_fixture;

const Program kForever{sf::loop(10, 1.0f)};
const Program kAtOnce{sf::end()};

// Player 0 of team 0 at centre court facing +z, player 1 of team 1 ten feet up the court.
World reacting_world(std::vector<std::pair<std::pair<Table, std::size_t>, Program>> rows) {
  return posed_world({Spot{0, 0.0f, 0.0f, 0.0f}, Spot{1, 10.0f, 0.0f, 0.0f}}, body_world_fixture::poses(),
                     sf::tables(std::move(rows)));
}

const body::trick::Reacting& reaction_of(const World& w, std::size_t i) {
  const auto* s = w.players[i].action.get_if<Stumbling>();
  if (s == nullptr || !s->reaction) throw kovo_base::Panic("not reacting");
  return *s->reaction;
}

std::uint32_t units(float facing) { return angle::steps_of_facing_wrapped(facing); }

// --- Starting a reaction ---------------------------------------------------------------------------

TEST(BeginReaction, MeasuresItsProgramForAtMost4096Steps) {
  struct Case {
    const char* name;
    Program program;
    float seconds;
  };
  const Program swept{sf::sweep(0, 3), sf::end()};
  const float swept_seconds = static_cast<float>(body::trick::measure(swept, 0)) * 0.016666668f;
  for (const Case& c :
       {Case{"never ends", kForever, 4095.0f * 0.016666668f}, Case{"ends at once", kAtOnce, 0.0f},
        Case{"a sweep, then the end", swept, swept_seconds}}) {
    SCOPED_TRACE(c.name);
    World w = reacting_world({{{Table::Reaction, 7}, c.program}});
    const rng::Rng before = w.generator;
    w.begin_reaction_by(0, 7, 1);
    const auto* s = w.players[0].action.get_if<Stumbling>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->duration, c.seconds);
    EXPECT_EQ(s->elapsed, 0.0f);
    const body::trick::Reacting& r = reaction_of(w, 0);
    EXPECT_EQ(r.script, 7);
    EXPECT_TRUE(r.run.left);
    EXPECT_EQ(r.run.tick, -1);  // a fresh run
    EXPECT_FALSE(r.shove);
    EXPECT_EQ(r.from, (body::ClipRef{body::ClipAt{body_world_fixture::kStanding, 0.0f}}));
    EXPECT_EQ(w.generator, before);
  }
}

TEST(BeginReaction, AKeptLengthIsTheMeasuredOneForItsHeight) {
  // A fall whose landing sweep waits for the ground: its length depends on the height it starts at.
  const Program fall{sf::make(19, 0, 0, 0, 0.0f), sf::land(5), sf::end()};
  World w = reacting_world({{{Table::Reaction, 40}, fall}});
  const auto seconds = [](const World& world) {
    return world.players[0].action.get_if<Stumbling>()->duration;
  };
  w.begin_reaction_by(0, 40, 0);
  const float floor = seconds(w);
  w.players[0].height = 3.0f;
  w.begin_reaction_by(0, 40, 0);
  const float high = seconds(w);
  EXPECT_GT(high, floor);
  w.players[0].height = 0.0f;
  w.begin_reaction_by(0, 40, 0);
  EXPECT_EQ(seconds(w), floor);
  // A copy measures afresh and agrees.
  World copy = w;
  copy.players[0].height = 3.0f;
  copy.begin_reaction_by(0, 40, 0);
  EXPECT_EQ(seconds(copy), high);
  EXPECT_EQ(copy.reaction_seconds(40, 1, 3.0f), w.reaction_seconds(40, 1, 3.0f));
}

TEST(BeginReaction, RefusesAKindPastTheTable) {
  World w = reacting_world({});
  EXPECT_THROW(w.begin_reaction_by(0, 87, 0), kovo_base::Panic);
  EXPECT_THROW(w.begin_reaction_by(2, 3, 0), kovo_base::Panic);
  EXPECT_NO_THROW(w.begin_reaction_by(0, 86, 0));
}

// --- The reaction tick -----------------------------------------------------------------------------

TEST(ReactionTick, AnEndedRunLeavesHimOnTheFloorInNoneThatTick) {
  World w = reacting_world({{{Table::Reaction, 30}, kAtOnce}});
  w.players[0].height = 2.0f;
  w.react(0, 30);
  EXPECT_TRUE(w.players[0].action.is_none());
  EXPECT_EQ(w.players[0].height, 0.0f);
}

// Player 0 stands on the court's centre line with hoop 0 straight along +x: the bearing from the
// hoop to him is -255 (-256 + 0.5 truncated toward zero), so a drift record at angle 255 moves him
// along -z at its speed.
TEST(ReactionTick, ALandedDriftKeepsMovingHimUntilAStop) {
  const Program drift{sf::make(18, 0, 255, sf::bits(0.25f), 0.05f), sf::sweep(0, 30), sf::flag(7),
                      sf::loop(4, 1.0f)};
  World w = reacting_world({{{Table::Reaction, 12}, drift}});
  w.react(0, 12);
  const Player& p = w.players[0];
  EXPECT_NEAR(p.position[0], 0.0f, 1e-6f);  // the step sine of 0 is the cosine table's 6e-17
  EXPECT_EQ(p.position[1], -0.25f);
  EXPECT_EQ(p.height, 0.05f - 0.005625f);
  EXPECT_TRUE(reaction_of(w, 0).up);

  // The rise 0.05 ft a tick against gravity lands him within ten ticks; the drift carries on.
  for (int t = 0; t < 12; ++t) w.reaction_tick(0);
  EXPECT_EQ(p.height, 0.0f);
  EXPECT_FALSE(reaction_of(w, 0).up);
  EXPECT_EQ(reaction_of(w, 0).vy, 0.0f);
  const float z = p.position[1];
  w.reaction_tick(0);
  EXPECT_FLOAT_EQ(p.position[1], z - 0.25f);

  // The stop step stills him for good.
  for (int t = 0; t < 20; ++t) w.reaction_tick(0);
  const auto still = p.position;
  w.reaction_tick(0);
  EXPECT_EQ(p.position, still);
  EXPECT_EQ(reaction_of(w, 0).drift, (std::array<float, 2>{0.0f, 0.0f}));
  EXPECT_EQ(p.speed, 0.0f);
}

TEST(ReactionTick, TurnsTowardTheNearestOpponentAndAlongTurnRecords) {
  // Flag 0 asks to face the nearest opponent, who stands along +x: the bearing from him is -255,
  // kept as the facing 769.
  const Program look{sf::flag(0), sf::loop(4, 1.0f)};
  // A turn record adds its angle to the bearing from hoop 0 to him (-255) and faces that: 100
  // gives 869.
  const Program turn{sf::make(24, 0, 100), sf::loop(4, 1.0f)};
  World w = reacting_world({{{Table::Reaction, 3}, look}, {{Table::Reaction, 4}, turn}});
  w.react(0, 3);
  EXPECT_EQ(units(w.players[0].heading), 769u);
  w.react(0, 4);
  EXPECT_EQ(units(w.players[0].heading), 869u);
  // An ordinary reaction does not turn his body to it.
  EXPECT_EQ(units(w.players[0].facing), 512u);
}

TEST(ReactionTick, CelebrationsTurnAtMost46UnitsATick) {
  World w = reacting_world({{{Table::Reaction, 70}, kForever}});
  w.players[0].heading = angle::facing_of_steps(612);
  w.react(0, 70);
  EXPECT_EQ(units(w.players[0].facing), 558u);
  w.reaction_tick(0);
  EXPECT_EQ(units(w.players[0].facing), 604u);
  w.reaction_tick(0);
  EXPECT_EQ(w.players[0].facing, w.players[0].heading);
}

TEST(ReactionTick, ASlideDriftsAgainstHisFacing) {
  // A slide at angle 0 of 0.5 ft a tick carries him along his facing (+z) and up by its rise.
  const Program slide{sf::jump(0.1f, 0, sf::bits(0.5f)), sf::loop(4, 1.0f)};
  World w = reacting_world({{{Table::Reaction, 20}, slide}});
  w.react(0, 20);
  const body::trick::Reacting& r = reaction_of(w, 0);
  EXPECT_TRUE(r.up);
  EXPECT_NEAR(r.drift[0], 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(r.drift[1], 0.5f);
  EXPECT_FLOAT_EQ(w.players[0].height, 0.1f - 0.005625f);
}

// A reaction step that asks to follow the root, on a clip whose root's y axis points 64 steps on
// from his facing (its z axis upright): he faces that way.
TEST(ReactionTick, FollowingTheRootFacesAlongItsYAxis) {
  constexpr std::uint16_t kTurned = 20;
  auto poses = body_world_fixture::builder();
  poses.play(kTurned, poses.add(pose_fixture::turned_root_clip(64.0f * angle::kTwoPi / 1024.0f)));
  World w = posed_world(
      {Spot{0, 0.0f, 0.0f, 0.0f}, Spot{1, 10.0f, 0.0f, 0.0f}}, poses.build(),
      sf::tables({{{Table::Reaction, 12}, {sf::blend(kTurned, 0, 0), sf::flag(16), sf::sweep(9, 9)}}}));
  w.react(0, 12);
  EXPECT_EQ(units(w.players[0].facing), 512u + 64u);
}

TEST(ReactionTick, NothingUnlessReacting) {
  World w = reacting_world({});
  const World before = w;
  w.reaction_tick(0);
  w.players[0].action = Stumbling{};  // the inert reaction
  w.reaction_tick(0);
  EXPECT_EQ(w.players[0].position, before.players[0].position);
  EXPECT_EQ(w.generator, before.generator);
}

// --- Counters --------------------------------------------------------------------------------------

TEST(StartCounter, DrawsTwiceAndTurnsOnce) {
  World w = reacting_world({});
  rng::Rng g = w.generator;
  (void)g.next_u32();
  const std::uint32_t r2 = g.next_u32();
  (void)g.next_u32();  // the face turn
  w.start_counter(0, 300);
  EXPECT_EQ(w.generator, g);
  const auto* s = w.players[0].action.get_if<Stealing>();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->counter);
  EXPECT_FALSE(s->swipe.has_value());
  ASSERT_TRUE(s->stance.has_value());
  EXPECT_EQ(s->stance->script, r2 & 1);
  EXPECT_EQ(s->stance->word, 300);
  EXPECT_EQ(w.players[0].face_time, 120);
}

TEST(CounterTick, TurnsAtMost46UnitsAndLandsOnItsFacing) {
  struct Case {
    std::int32_t target;
    std::uint32_t after;
  };
  // He faces 512.
  for (const Case& c : {Case{612, 558}, Case{400, 466}, Case{558, 558}, Case{466, 466}, Case{513, 513},
                        Case{512, 512}, Case{1020, 558}, Case{10, 466}}) {
    SCOPED_TRACE(c.target);
    World w = reacting_world({{{Table::Counter, 0}, kForever}, {{Table::Counter, 1}, kForever}});
    w.start_counter(0, static_cast<std::uint32_t>(c.target));
    w.counter_tick(0);
    EXPECT_EQ(units(w.players[0].facing), c.after);
    EXPECT_NE(w.players[0].action.get_if<Stealing>(), nullptr);
  }
}

TEST(CounterTick, EndsInNoneWithItsRun) {
  World w = reacting_world({{{Table::Counter, 0}, kAtOnce}, {{Table::Counter, 1}, kAtOnce}});
  w.start_counter(0, 512);
  w.counter_tick(0);
  EXPECT_TRUE(w.players[0].action.is_none());
}

// --- Celebrations and the clear-out ----------------------------------------------------------------

TEST(Celebrate, PicksOneOf64To80WithOneDraw) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    World w = reacting_world({});
    w.generator = rng::Rng(seed);
    w.ball.position = {0.0f, 3.0f, -5.0f};  // behind him: he wants to face -z (0)
    rng::Rng g = w.generator;
    const std::uint32_t r = g.next_u32();
    w.celebrate(0);
    EXPECT_EQ(w.generator, g);
    EXPECT_EQ(reaction_of(w, 0).script, 64 + r % 17);
    EXPECT_FALSE(reaction_of(w, 0).run.left);
    EXPECT_EQ(units(w.players[0].heading), 0u);
    EXPECT_EQ(reaction_of(w, 0).run.tick, -1);  // its first tick is the caller's
  }
}

TEST(StartClearout, PlaysRow75MirroredForTheSecondHand) {
  for (const std::uint8_t side : {std::uint8_t{1}, std::uint8_t{2}}) {
    World w = reacting_world({});
    w.players[0].gait.side = side;
    w.players[0].facing = angle::facing_of_steps(700);
    w.start_clearout(0);
    const auto* t = w.players[0].action.get_if<body::player::Trick>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id.script, 75);
    EXPECT_EQ(t->id.slot, 255);
    EXPECT_EQ(t->id.level, 0);
    EXPECT_EQ(t->play.run.left, side == 2);
    EXPECT_EQ(t->play.word, 700);
    EXPECT_EQ(w.players[0].gait.mark, side == 2 ? 1 : 0);
  }
}

}  // namespace
}  // namespace reactions_test
}  // namespace kovo_sim
