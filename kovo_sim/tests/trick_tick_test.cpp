/*
 * Runs tick::trick_tick on small hand-built worlds and checks what a trick does to the score, the
 * player's motion and facing, the ball and the tick's note. Tables collects step programs and
 * columns, trick_world builds them into a world with player 0 already in the trick, and a test
 * then changes a few fields before it steps. The rest of the world's tick does not run, so a
 * change seen after a step comes from trick_tick alone. Many float checks are exact, so expected
 * values are computed with the same operations or chosen to stay exact.
 */
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/math.hpp"
#include "kovo_sim/ball/self_toss.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/tick/tick.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace trick_tick_test {
namespace {

using body::player::Trick;
using body_world_fixture::Spot;
using step_fixture::Program;
using step_fixture::Table;
namespace sf = step_fixture;

constexpr float kFaceZ = 0.0f;  // facing +z: 512 in 1024ths

// Tables whose trick rows hold `rows`, with the trick columns and toss offsets the test sets.
struct Tables {
  // Left open so that tests can write offsets and toss columns directly. They do this before
  // trick_world, which is where build() reads the contents.
  sf::Contents contents = sf::empty_contents();
  // Replaces the program already stored under this id. Returning *this lets a temporary Tables be
  // filled and handed to trick_world in one expression.
  Tables& row(std::uint16_t id, Program p) {
    contents.programs[static_cast<std::size_t>(Table::Trick)][id] = std::move(p);
    return *this;
  }
  std::shared_ptr<const body::steps::StepTables> build() const {
    return std::make_shared<const body::steps::StepTables>(contents);
  }
};

// Three players a side; player 0 holds the ball and plays trick `id` (level `level`, facing steps
// `word`) in live play. No poses unless `posed`.
World trick_world(const Tables& tables, std::uint16_t id, std::uint8_t level, bool posed = false,
                  std::int32_t word = 512) {
  // The order fixes the player numbers: 0 to 2 are on side 0 and 3 to 5 on side 1, so the victims
  // 3 and 4 used below are opponents of player 0.
  const std::vector<Spot> spots{Spot{0, 0.0f, 0.0f, kFaceZ},  Spot{0, -10.0f, 5.0f, 0.0f},
                                Spot{0, -15.0f, -5.0f, 0.0f}, Spot{1, 5.0f, 0.0f, 0.0f},
                                Spot{1, 10.0f, 5.0f, 0.0f},   Spot{1, 15.0f, -5.0f, 0.0f}};
  World w = posed ? body_world_fixture::posed_world(spots, body_world_fixture::poses(), tables.build())
                  : body_world_fixture::world_of(spots);
  // posed_world takes the tables as an argument but world_of does not, so without poses they are
  // put in here.
  if (!posed) w.steps = tables.build();
  // State 3 counts as live play. The score test also scores in states 2 and 5, and gets nothing in
  // state 6.
  w.phase.state = 3;
  w.ball.state = ball::Held{0};
  w.ball.position = {0.0f, 4.0f, 0.5f};
  Trick t;
  t.id.slot = 255;
  t.id.script = id;
  t.id.level = level;
  t.play = body::trick::Play(id, false, word);
  w.players[0].action = t;
  return w;
}

// Each call starts from a fresh Tick, so the stick is untouched and only the world carries state
// from step to step. Tests that need a stick or a note call trick_tick with their own Tick.
void step(World& w, std::size_t i = 0) {
  tick::Tick t;
  tick::trick_tick(w, i, t);
}

// Keeps the trick events in the order they were pushed and drops other kinds, so a test can count
// tricks whatever else the step reports.
std::vector<event::Trick> tricks(const World& w) {
  std::vector<event::Trick> out;
  for (const Event& e : w.events) {
    if (const auto* t = std::get_if<event::Trick>(&e)) out.push_back(*t);
  }
  return out;
}

// --- The score ---------------------------------------------------------------------------------

TEST(TrickTick, AFinishedTrickScoresOnlyHeldInLivePlayAndNeverTheClearout) {
  struct Case {
    const char* name;
    std::uint16_t id;
    std::uint8_t level;
    std::size_t holder;
    std::uint32_t state;
    std::optional<std::uint8_t> victim;  // the defender the trick threw
    std::optional<event::Trick> event;
    std::uint32_t streak;
  };
  // The event's second number is one above the level: 2 gives 3 and 5 gives 6. The same level 2
  // trick pays 1000 without a victim and 2000 with one, and only the throw raises the streak.
  for (const Case& c : {
           Case{"a trick of level 2 at half value", 5, 2, 0, 3, std::nullopt,
                event::Trick{0, 3, 5, std::nullopt, 1000}, 0},
           Case{"one that threw a defender at full value", 5, 2, 0, 2, std::uint8_t{4},
                event::Trick{0, 3, 5, 4, 2000}, 1},
           Case{"word 0x0500: the event says 6, the points level 4", 7, 5, 0, 5, std::nullopt,
                event::Trick{0, 6, 7, std::nullopt, 2500}, 0},
           Case{"the clear-out", 75, 0, 0, 3, std::nullopt, std::nullopt, 0},
           Case{"a team-mate holds the ball", 5, 2, 1, 3, std::nullopt, std::nullopt, 0},
           Case{"game phase 6", 5, 2, 0, 6, std::nullopt, std::nullopt, 0},
       }) {
    SCOPED_TRACE(c.name);
    // A program that holds just an end finishes on its first tick, so a single step reaches the
    // scoring.
    World w = trick_world(Tables{}.row(c.id, Program{sf::end()}), c.id, c.level);
    w.phase.state = c.state;
    w.ball.state = ball::Held{c.holder};
    // This reference points into the action, which the step below removes, so it must not be used
    // after that.
    auto& play = w.players[0].action.get_if<Trick>()->play;
    play.landed = c.victim.has_value();
    play.victim = c.victim;
    // A copy taken before the step, so the cases without an event can show that the whole record
    // stayed as it was.
    const rules::kovo::TeamRecord before = w.teams[0];
    step(w);
    // The trick ends in every case, including those that score nothing.
    EXPECT_TRUE(w.players[0].action.is_none());
    const std::vector<event::Trick> got = tricks(w);
    const rules::kovo::TeamRecord& after = w.teams[0];
    if (!c.event) {
      EXPECT_TRUE(got.empty());
      EXPECT_EQ(after, before);
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], *c.event);
    // The team's record is fresh, so the points of this one trick are the whole total.
    EXPECT_EQ(after.combo_points, c.event->points);
    EXPECT_EQ(after.combo_count, 1u);
    EXPECT_EQ(after.combo_multiplier, c.streak);
  }
}

TEST(TrickTick, TheStreakOfThrowsStopsAtSix) {
  World w = trick_world(Tables{}.row(5, Program{sf::end()}), 5, 0);
  // Already at the cap: one more throw would make 7 if the streak were not held. The count still
  // goes from 0 to 1, which shows that the trick itself was scored.
  w.teams[0].combo_multiplier = 6;
  auto& play = w.players[0].action.get_if<Trick>()->play;
  play.landed = true;
  play.victim = 3;
  step(w);
  EXPECT_EQ(w.teams[0].combo_multiplier, 6u);
  EXPECT_EQ(w.teams[0].combo_count, 1u);
}

// --- Moving -------------------------------------------------------------------------------------

TEST(TrickTick, HeWalksByHisStickButKeepsHisFacingAndHisMotionBecomesTheDrift) {
  World w = trick_world(Tables{}.row(5, Program{sf::loop(10, 1.0f)}), 5, 0);
  w.players[0].height = 0.5f;
  tick::Tick t;
  t.walking[0].set_words(300, 64);
  // A copy walks on its own as the reference. The real player must match its position and course,
  // but not its facing or its speed.
  body::player::Player walked = w.players[0];
  walked.walk(t.walking[0], true, body::player::FaceLock{}, 1.0f);
  const std::array<float, 2> v = walked.velocity();
  const float facing = w.players[0].facing;
  tick::trick_tick(w, 0, t);
  const body::player::Player& p = w.players[0];
  // Guards the next check: had the walk not turned the copy, an unchanged facing would prove
  // nothing.
  EXPECT_NE(walked.facing, facing);
  EXPECT_EQ(p.facing, facing);
  EXPECT_EQ(p.position, walked.position);
  EXPECT_EQ(p.course, walked.course);
  EXPECT_EQ(p.speed, 0.0f);
  EXPECT_EQ(p.height, 0.0f);
  EXPECT_GT(std::hypot(v[0], v[1]), 3.0f);
  // Velocity is per second and the drift per tick, hence the division by 60.
  EXPECT_EQ(p.action.get_if<Trick>()->play.drift, (std::array<float, 2>{v[0] / 60.0f, v[1] / 60.0f}));
}

TEST(TrickTick, AStepThatMovesHimUsesTheDriftAndAStopClearsIt) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop);
    // Both programs get past their flags to the loop within one tick. The added flag 7 is the only
    // difference, and it leaves him at the origin instead of moving him by the drift.
    const Program p = stop ? Program{sf::flag(27), sf::flag(7), sf::loop(10, 1.0f)}
                           : Program{sf::flag(27), sf::loop(10, 1.0f)};
    World w = trick_world(Tables{}.row(5, p), 5, 0);
    w.players[0].action.get_if<Trick>()->play.drift = {0.5f, -0.25f};
    tick::Tick t;
    t.walking[0].set_words(0, 64);  // not read
    tick::trick_tick(w, 0, t);
    EXPECT_EQ(w.players[0].position,
              stop ? (std::array<float, 2>{0.0f, 0.0f}) : (std::array<float, 2>{0.5f, -0.25f}));
  }
}

TEST(TrickTick, HeTurnsTowardTheTrickFacingAtMost46ATick) {
  // The targets are 712, 482 and, after the mask, 936 (-88 wrapped). The last is 424 steps away
  // the short way round, which at 46 a tick takes ten ticks, just what the loop allows; 30 steps
  // take one.
  for (const std::int32_t word : {512 + 200, 512 - 30, 512 - 600}) {
    SCOPED_TRACE(word);
    World w = trick_world(Tables{}.row(5, Program{sf::loop(10, 1.0f)}), 5, 0, false, word & 0x3FF);
    std::int32_t last = 512;
    for (int k = 0; k < 10; ++k) {
      step(w);
      const auto now = static_cast<std::int32_t>(angle::steps_of_facing_wrapped(w.players[0].facing));
      EXPECT_LE(std::abs(angle::fold(now - last)), 46);
      last = now;
    }
    // The nearer targets are reached early, so this also shows that he stays on the facing and
    // does not swing past it.
    EXPECT_EQ(last, word & 0x3FF);
  }
}

TEST(TrickTick, RootMotionPastTheSidelineEndsExactlyOnIt) {
  // Facing -x (768 in 1024ths): the motion across the body goes toward +z.
  const float facing = angle::facing_of_steps(768);
  for (const bool posed : {true, false}) {
    SCOPED_TRACE(posed);
    Tables tables;
    // With poses: the ramp clip's root moves 1 ft across a frame. Without: the trick's offsets.
    tables.row(5, Program{sf::blend(pose_fixture::kRamp, 0, 0), sf::sweep(9, 9), sf::loop(10, 1.0f)});
    tables.contents.tricks[5].offsets[0] = {4095.0f, 0.0f};  // 1.2 ft a tick over its 4095 ticks
    World w = trick_world(tables, 5, 0, posed, 768);
    // Facing and trick word are both 768. Left at the 512 of trick_world, he would turn while
    // moving and the motion would not run straight toward +z.
    w.players[0].facing = facing;
    // He starts 1.5 ft from the line at 32.5. Without poses the first tick brings him to 32.2 and
    // the second would reach 33.4, so it has to be cut.
    w.players[0].position = {1.0f, 31.0f};
    for (int k = 0; k < 4; ++k) step(w);
    EXPECT_EQ(w.players[0].position[1], 32.5f);
  }
}

// A trick step that asks for the facing from the pose, on a clip whose root's y axis points 64
// steps on from his facing (its z axis upright): he faces that way.
TEST(TrickTick, TheFacingFromThePoseFollowsTheRootsYAxis) {
  constexpr std::uint16_t kTurned = 20;
  auto poses = body_world_fixture::builder();
  poses.play(kTurned, poses.add(pose_fixture::turned_root_clip(64.0f * angle::kTwoPi / 1024.0f)));
  World w = trick_world(Tables{}.row(5, Program{sf::blend(kTurned, 0, 0), sf::flag(16), sf::sweep(9, 9)}), 5,
                        0, true);
  // Takes the place of the poses trick_world put in, and must come before the step, which blends
  // to kTurned.
  w.poses = std::make_shared<const body::pose::Poses>(poses.build());
  step(w);
  // All 64 steps come in one tick, more than the 46 allowed when turning toward the trick facing,
  // so the facing from the pose is not held to that limit.
  EXPECT_EQ(angle::steps_of_facing(w.players[0].facing), 512u + 64u);
}

TEST(TrickTick, WithoutPosesTheOffsetsSpreadOverTheTrickLengthAndStopWhenItEnds) {
  Tables tables;
  tables.row(5, Program{sf::sweep(9, 4), sf::end()});  // done on its fifth tick
  tables.contents.tricks[5].offsets = {{{1.0f, 2.0f}, {-3.0f, 4.0f}}};
  for (const bool left : {false, true}) {
    SCOPED_TRACE(left);
    World w = trick_world(tables, 5, 0);
    w.players[0].action.get_if<Trick>()->play.run.left = left;
    const auto n = static_cast<float>(w.steps->trick_length(5));
    ASSERT_GE(n, 2.0f);
    const float r = World::scales_of(w.players[0])[0];
    const std::array<float, 2> pair =
        left ? std::array<float, 2>{-3.0f, 4.0f} : std::array<float, 2>{1.0f, 2.0f};
    std::array<float, 2> want{};
    // Eight ticks run past the end on purpose. The first four move him; the fifth finishes the
    // trick and adds nothing, and after it he must stand still.
    for (int k = 0; k < 8; ++k) {
      const bool running = w.players[0].action.get_if<Trick>() != nullptr;
      step(w);
      if (running && w.players[0].action.get_if<Trick>() != nullptr) {
        // Facing +z (512): across is -x, along is -z.
        const float f = 512.0f * angle::kTwoPi * 0.0009765625f;
        // The position is compared exactly, so keep the order of divide, then scale: regrouping
        // could change the last bit.
        const float across = pair[0] / n * r;
        const float along = pair[1] / n * r;
        want[0] += kovo_base::math::cos(f) * across + kovo_base::math::sin(f) * along;
        want[1] += kovo_base::math::cos(f) * along - kovo_base::math::sin(f) * across;
      }
      EXPECT_EQ(w.players[0].position, want) << k;
    }
  }
}

// --- The self toss ------------------------------------------------------------------------------

// A tossing trick: it tosses on its first tick and runs on.
World tossing(std::uint16_t id, float up) {
  Tables tables;
  tables.row(id, Program{sf::cue4(), sf::loop(10, 1.0f)});
  // The toss columns are indexed from the first toss trick. A smaller id would wrap round in this
  // unsigned index and write far outside them.
  const std::size_t k = id - body::steps::kFirstTossTrick;
  tables.contents.toss.forward[k] = 2.0f;
  tables.contents.toss.up[k] = up;
  tables.contents.toss.side[k] = 1.0f;
  return trick_world(tables, id, 0);
}

TEST(TrickTick, AStraightSelfTossMeetsTheFallbackHandWhenTheTrickComesDown) {
  World w = tossing(21, 3.0f);  // 42 ticks
  w.tick = 1234;
  const std::array<float, 3> from = w.ball.position;
  // Copied so that the test can show the toss takes no random draws.
  const rng::Rng before = w.generator;
  step(w);
  EXPECT_EQ(draws::between(before, w.generator), 0u);
  const ball::Ball& b = w.ball;
  ASSERT_TRUE(std::holds_alternative<ball::Pass>(b.state));
  ASSERT_TRUE(b.pass.has_value());
  EXPECT_EQ(b.pass->thrower, 0u);
  EXPECT_EQ(b.pass->receiver, 0u);
  EXPECT_EQ(b.pass->release_tick, 1234u);
  EXPECT_EQ(b.position, from);
  const float time = 42.0f / 60.0f;
  EXPECT_EQ(b.flight_time, (std::array<float, 3>{time, time, time}));
  EXPECT_FALSE(b.clean_bounce);
  // Facing +z: the hand is 1 ft to the side (+x) and 2 ft ahead (+z), 3 ft up.
  const std::array<float, 3> hand{1.0f, 3.0f, 2.0f};
  for (std::size_t a = 0; a < 3; ++a) {
    // Only height falls, by 20.25 t squared. Over 0.7 s that is about 9.92 ft, so going from 4 ft
    // to the hand at 3 ft needs an upward speed of about 12.75 ft/s.
    const float fall = a == 1 ? 20.25f * time * time : 0.0f;
    EXPECT_NEAR(from[a] + b.velocity[a] * time - fall, hand[a], 1e-4f) << a;
  }
  // Backspin about the axis across the throw.
  const float l = std::hypot(b.velocity[0], b.velocity[2]);
  EXPECT_NEAR(b.spin_axis[0], -b.velocity[2] / l, 1e-6f);
  EXPECT_NEAR(b.spin_axis[2], b.velocity[0] / l, 1e-6f);
  EXPECT_EQ(b.spin, 0.20943953f);
}

TEST(TrickTick, ABouncedSelfTossReachesTheFloorAtTheBounceAndSpinsTheOtherWay) {
  World w = tossing(23, 3.0f);  // 54 ticks
  const std::array<float, 3> from = w.ball.position;
  // The bounce time is in ticks, like the 54 of the flight, and is divided by 60 below to go with
  // the velocities.
  const auto tb = ball::self_toss::solve_bounce_time(from[1], w.ball.radius, 3.0f, 54.0f, 0.01125f, 0.8f);
  ASSERT_TRUE(tb.has_value());
  ASSERT_GT(*tb, 0.0f);
  ASSERT_LT(*tb, 54.0f);
  step(w);
  const ball::Ball& b = w.ball;
  ASSERT_TRUE(std::holds_alternative<ball::Pass>(b.state));
  EXPECT_TRUE(b.clean_bounce);
  const float at = *tb / 60.0f;
  // At the bounce the ball's centre is one radius above the floor, not at zero.
  EXPECT_NEAR(from[1] + b.velocity[1] * at - 20.25f * at * at, b.radius, 1e-4f);
  // The sideways speed spans the whole flight of 0.9 s, not just the part before the bounce.
  EXPECT_NEAR(from[0] + b.velocity[0] * (54.0f / 60.0f), 1.0f, 1e-4f);
  const float l = std::hypot(b.velocity[0], b.velocity[2]);
  EXPECT_NEAR(b.spin_axis[0], b.velocity[2] / l, 1e-6f);
  EXPECT_NEAR(b.spin_axis[2], -b.velocity[0] / l, 1e-6f);
}

TEST(TrickTick, NoTossWhenTheBounceWouldComeAfterTheFlightOrWithoutTheBall) {
  struct Case {
    const char* name;
    std::uint16_t id;
    float up;
    std::size_t holder;
  };
  for (const Case& c :
       {Case{"a hand on the floor, a bounce after the flight", 23, 0.0f, 0},
        Case{"a team-mate holds the ball", 21, 3.0f, 1}, Case{"a trick that tosses nothing", 22, 3.0f, 0}}) {
    SCOPED_TRACE(c.name);
    // Trick 22 gets its row directly, without toss columns. It still runs the same cue, so the id
    // alone must keep the ball in hand.
    World w = c.id == 22 ? trick_world(Tables{}.row(22, Program{sf::cue4(), sf::loop(10, 1.0f)}), 22, 0)
                         : tossing(c.id, c.up);
    w.ball.state = ball::Held{c.holder};
    if (c.id == 23) {
      const auto tb =
          ball::self_toss::solve_bounce_time(w.ball.position[1], w.ball.radius, c.up, 54.0f, 0.01125f, 0.8f);
      // Confirms the setup: no solution at all, or one outside the flight, both count as no usable
      // bounce.
      ASSERT_FALSE(tb && *tb > 0.0f && *tb < 54.0f);
    }
    const ball::Ball before = w.ball;
    step(w);
    EXPECT_EQ(w.ball, before);
  }
}

// --- The tick's note and the reaction -----------------------------------------------------------

TEST(TrickTick, TheTrickNoteLastsOnlyWhenTheTrickFinishes) {
  for (const bool finishes : {false, true}) {
    SCOPED_TRACE(finishes);
    World w = trick_world(Tables{}.row(5, finishes ? Program{sf::end()} : Program{sf::loop(10, 1.0f)}), 5, 0);
    tick::Tick t;
    t.trick_note[0] = 5;
    t.trick_note[1] = 9;  // not in a trick
    tick::trick_tick(w, 0, t);
    tick::trick_tick(w, 1, t);
    // An unfinished trick clears its note, and so does a call for a player who is not in a trick.
    EXPECT_EQ(t.trick_note[0].has_value(), finishes);
    EXPECT_FALSE(t.trick_note[1].has_value());
  }
}

}  // namespace
}  // namespace trick_tick_test
}  // namespace kovo_sim
