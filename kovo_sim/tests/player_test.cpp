/*
 * Drives a Player from outside and checks its speed, turning, clips, timing and landing, often to
 * the exact float. Walking tests feed walk a packed stick word and read the fields it leaves
 * behind. Action tests set or start an action, then call step tick by tick with empty step
 * programs until the action is none again or an outcome reports a release or strike. Headings are
 * compared in steps, 1024 to a full turn, where facing 0 is 512 and looks along +z. The Player
 * keeps its state between calls, so their order within a test matters.
 */
#include "kovo_sim/body/player.hpp"

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/core/rng.hpp"
#include "kovo_sim/tests/step_fixture.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::body::player {
namespace player_test {
namespace {

constexpr float kTick = 0.016666668f;

// A move stick word from its two signed bytes.
input::Input stick(int x, int z, std::uint16_t buttons = 0) {
  input::Input in;
  // x goes into the low byte and z into the high one. The detour through the unsigned byte keeps a
  // negative x from spreading its sign into z's byte: -127 becomes 0x81, so stick(0, -127) is
  // 0x8100.
  in.move_word = static_cast<std::uint16_t>((static_cast<std::uint8_t>(static_cast<std::int8_t>(x))) |
                                            (static_cast<std::uint8_t>(static_cast<std::int8_t>(z)) << 8));
  in.buttons = buttons;
  return in;
}

// A facing's steps, as the console stores them.
std::int32_t steps(float facing) {
  // Half a turn is added so that facing 0 lands in the middle, at 512, and +x at 768. fmod keeps
  // the sign of a negative angle, so a turn is added back; the mask folds a rounded 1024 to 0.
  float v = std::fmod(facing + 3.1415927f, 6.2831855f);
  if (v < 0.0f) v += 6.2831855f;
  return static_cast<std::int32_t>(v * 162.97466f + 0.5f) & 0x3FF;
}

Player standing() { return Player(0, {0.0f, 0.0f}, 0.0f); }

// Step tables whose every program is empty.
const kovo_sim::body::steps::StepTables& no_programs() {
  static const auto tables = step_fixture::tables();
  return *tables;
}

TEST(PlayerTest, NewPlayerHasTheDefaults) {
  const Player p(1, {3.0f, -4.0f}, 0.5f);
  EXPECT_EQ(p.team, 1u);
  EXPECT_EQ(p.course, 0.5f);
  EXPECT_EQ(p.heading, 0.5f);
  EXPECT_EQ(p.reach, 10.2011f);
  EXPECT_EQ(p.weight, 200);
  EXPECT_EQ(p.pass_kind, 4u);
  EXPECT_EQ(p.face_time, 60);
  EXPECT_EQ(p.turbo, 1.0f);
  EXPECT_EQ(p.lock_state, (std::array<std::int64_t, 4>{-1, -1, 0, 0}));
  EXPECT_EQ(p.gait.clip, 65);
  EXPECT_EQ(p.gait.clips, (std::array<std::uint16_t, 2>{65, 65}));
  EXPECT_EQ(p.gait.frame_step, 1.0f / 6.0f);
  EXPECT_EQ(p.gait.side, 2);
  EXPECT_EQ(p.head_look.target, -1);
  EXPECT_EQ(p.head_look.value, 1);
  EXPECT_EQ(p.flight.mark, -1);
  EXPECT_TRUE(p.action.is_none());
  EXPECT_EQ(p.with_weight(0).weight, 1);
  EXPECT_EQ(p.with_weight(250).weight, 250);
}

TEST(PlayerTest, ElapsedReadsEachActionsClock) {
  // Ticks are turned into seconds: 30 of 60 a second is 0.5. The trick's -1 before its first tick
  // reads as 0, not as a negative time, and a stumble already keeps seconds, so 1.25 comes back as
  // it is.
  Action a = Dive{0, 30};
  EXPECT_EQ(a.elapsed(), 0.5f);
  a = None{};
  EXPECT_EQ(a.elapsed(), 0.0f);
  Trick t;
  t.play.run.tick = -1;  // a fresh run
  a = t;
  EXPECT_EQ(a.elapsed(), 0.0f);
  t.play.run.tick = 60;
  a = t;
  EXPECT_EQ(a.elapsed(), 60.0f * kTick);
  a = Stumbling{1.25f, 2.0f, std::nullopt};
  EXPECT_EQ(a.elapsed(), 1.25f);
}

// --- Stick locomotion ---------------------------------------------------------------------------

struct SpeedCase {
  int x;
  float rating7;
  std::uint16_t buttons;
  float speed;
};

void PrintTo(const SpeedCase& c, std::ostream* os) { *os << "stick " << c.x << ", rating " << c.rating7; }

class WalkSpeed : public testing::TestWithParam<SpeedCase> {};

TEST_P(WalkSpeed, FullStickSetsTheRunningRate) {
  const SpeedCase c = GetParam();
  Player p = standing();
  p.ratings[7] = c.rating7;
  // At scale 1 a single call is enough: the speed is set outright and not eased, unlike in the
  // slow-scale test below.
  p.walk(stick(c.x, 0, c.buttons), false, FaceLock{}, 1.0f);
  EXPECT_EQ(p.speed, c.speed);
}

std::string speed_case_name(const testing::TestParamInfo<SpeedCase>& info) {
  static const char* const names[] = {"MiddlingRunnerFixedRate", "FasterRunner", "Turbo", "StickAt15Stands",
                                      "StickAt16Walks"};
  // The index follows the order of the values below, so a case added or moved there needs its name
  // at the same place here.
  return names[info.index];
}

// The rate runs from 11.7 to 14.3 over a rating of 0 to 99. Rating 0.6 is 59, which gives about
// 13.25; rating 0.5 is 50, which would give 13.01 but is fixed at 13. With button bit 0x0010 the
// formula applies again, times about 1.2, for about 15.6.
INSTANTIATE_TEST_SUITE_P(
    Ratings, WalkSpeed,
    testing::Values(SpeedCase{127, 0.5f, 0, 13.0f},  // the console's fixed rate for a middling runner
                    SpeedCase{127, 0.6f, 0, 11.7f + (14.3f - 11.7f) * (59.0f / 99.0f)},
                    SpeedCase{127, 0.5f, 0x0010,
                              (11.7f + (14.3f - 11.7f) * (50.0f / 99.0f)) * (1.25f - 0.1f * (50.0f / 99.0f))},
                    SpeedCase{30, 0.5f, 0, 0.0f},           // m = 15 stands
                    SpeedCase{32, 0.5f, 0, 6.0f * 0.25f}),  // m = 16 walks
    speed_case_name);

TEST(PlayerTest, FullAndDiagonalSticks) {
  // m is 64 for a full stick and 91 for a diagonal: both run (class 0x1000).
  for (auto [x, z] : {std::pair{127, 0}, std::pair{127, 127}}) {
    Player p = standing();
    p.walk(stick(x, z), false, FaceLock{}, 1.0f);
    EXPECT_EQ(p.gait.class_bits, 0x1000);
    EXPECT_EQ(p.locomotion, 2);
  }
}

TEST(PlayerTest, SpeedClassHasHysteresis) {
  struct Case {
    std::int32_t from;
    int x;  // stick byte giving the magnitude named in the comment
    std::int32_t to;
  };
  // A single-axis byte gives m as half its value, rounded up: 119 is 60 and 121 is 61. The class
  // he is already in matters too: at m = 39 a jog goes on as a jog, but a run falls past it to a
  // walk. The gap between the limits keeps a stick resting near one from switching the gait back
  // and forth.
  const Case cases[] = {
      {0x800, 77, 0x800},     // jog stays jog at m = 39
      {0x800, 119, 0x800},    // and at m = 60
      {0x800, 121, 0x1000},   // runs from m = 61
      {0x400, 79, 0x400},     // walk stays walk at m = 40
      {0x400, 81, 0x800},     // jogs from m = 41
      {0x1000, 119, 0x1000},  // run stays run down to m = 59
      {0x1000, 77, 0x400},    // m = 39 drops below jog
      {0x800, 31, 0x400},     // m = 16 walks
      {0x800, 30, 0},         // m = 15 stands
  };
  for (const Case& c : cases) {
    Player p = standing();
    p.gait.class_bits = c.from;
    p.walk(stick(c.x, 0), false, FaceLock{}, 1.0f);
    EXPECT_EQ(p.gait.class_bits, c.to) << "from " << c.from << " byte " << c.x;
  }
}

TEST(PlayerTest, FullSpeedTurnIsCappedAt46Steps) {
  Player p = standing();                           // facing 0 is steps 512
  // He wants to turn 256 steps and gets 46 a call, so the second call leaves him at 92. The holder
  // below, with his body flag set, gets half of that.
  p.walk(stick(127, 0), false, FaceLock{}, 1.0f);  // wants to face +x: steps 768
  EXPECT_EQ(steps(p.facing), 512 + 46);
  p.walk(stick(127, 0), false, FaceLock{}, 1.0f);
  EXPECT_EQ(steps(p.facing), 512 + 92);

  Player holder = standing();
  holder.body_flags[1] = 1;
  holder.walk(stick(127, 0), true, FaceLock{}, 1.0f);
  EXPECT_EQ(steps(holder.facing), 512 + 23);
}

TEST(PlayerTest, AStandShowingTheGuardStanceTurnsElevenStepsAtMost) {
  // A stick 30 steps to the right of his facing: a small turn, taken whole without a stand.
  const input::Input slight = stick(23, 125);
  Player free = standing();
  free.walk(slight, false, FaceLock{}, 1.0f);
  const std::int32_t whole = steps(free.facing);
  ASSERT_GT(whole, 512 + 11);
  ASSERT_LE(whole, 512 + 57);
  struct Case {
    std::optional<std::uint16_t> shown;  // the stand's clip
    bool fading;
    std::optional<std::uint16_t> into;  // its fade's clip
    std::int32_t turned;
  };
  // The clip that counts is the fade's if the fade runs and has one, else the stand's own. With
  // 718 or 719 there the 30-step turn is held to 11; a stand with no clip does not limit it.
  const std::vector<Case> cases{
      {718, false, std::nullopt, 512 + 11},  // the guard stance
      {100, true, 719, 512 + 11},            // fading into it
      {718, true, 100, whole},               // fading out of it
      {718, true, std::nullopt, 512 + 11},   // a fade without a clip leaves the stand's own
      {718, false, 100, 512 + 11},           // a fade that does not run is not looked at
      {std::nullopt, false, std::nullopt, whole},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    Player p = standing();
    p.stand = Stand{};
    p.stand->run.record = cases[k].shown;
    if (cases[k].fading || cases[k].into) {
      p.stand->run.span = trick::Span{cases[k].fading, 4, 1, 0.0f, 0, cases[k].into, 0};
    }
    p.walk(slight, false, FaceLock{}, 1.0f);
    EXPECT_EQ(steps(p.facing), cases[k].turned) << k;
  }
}

TEST(PlayerTest, AMoveStartLiftsTheReplayLimitOfAnEarlierFlight) {
  Player p = standing();
  p.script_limit = 0;
  p.start_shot(0, {30.0f, 0.0f}, 0, false, 0);
  EXPECT_EQ(p.script_limit, 0xFFFF);
  // The limit is planted again before each start; otherwise the 0xFFFF left by the move before
  // would satisfy the check.
  p.script_limit = 12;
  p.start_dunk(0, {36.0f, 0.0f}, DunkStyle::Normal, 3, 10, 20);
  EXPECT_EQ(p.script_limit, 0xFFFF);
  p.script_limit = 12;
  p.start_dive(0);
  EXPECT_EQ(p.script_limit, 0xFFFF);
}

TEST(PlayerTest, HalfTurnOf512GoesThePositiveWay) {
  // The sign of the plain difference decides which way an exact half turn goes; folding -512 to
  // +512 first would turn both players the same way.
  Player p(0, {0.0f, 0.0f}, -3.1415927f / 2.0f);   // steps 256
  p.walk(stick(127, 0), false, FaceLock{}, 1.0f);  // wants steps 768: a difference of +512
  EXPECT_EQ(steps(p.facing), 256 + 46);
  Player q = standing();                            // steps 512
  q.walk(stick(0, -127), false, FaceLock{}, 1.0f);  // wants steps 0: a difference of -512
  EXPECT_EQ(steps(q.facing), 512 - 46);
}

TEST(PlayerTest, SmallTurnTakesTheWantedHeadingExactly) {
  Player p = standing();
  p.walk(stick(10, 127), false, FaceLock{}, 1.0f);
  EXPECT_EQ(p.facing, p.heading);
  EXPECT_EQ(p.facing, p.course);
}

TEST(PlayerTest, SlowScaleEasesSpeedAndTurnsAFifthOfARadian) {
  Player p = standing();
  const input::Input right = stick(127, 0);
  // At scale 0.5 the speed climbs by 1.0 a call and falls by 0.75000006, and the turn cap is about
  // 33 steps instead of 46.
  p.walk(right, false, FaceLock{}, 0.5f);
  EXPECT_EQ(p.speed, 1.0f);
  // The turn is clamped to 0.20000002 and folded through -pi..pi.
  EXPECT_EQ(p.facing, std::fmod(0.20000002f + 3.1415927f, 6.2831855f) - 3.1415927f);
  p.walk(right, false, FaceLock{}, 0.5f);
  EXPECT_EQ(p.speed, 2.0f);
  p.speed = 5.0f;
  p.walk(stick(0, 0), false, FaceLock{}, 0.5f);
  EXPECT_EQ(p.speed, 5.0f - 0.75000006f);
}

TEST(PlayerTest, LockedWalkFacesTheLockHeading) {
  Player p = standing();
  // 512 steps is facing 0, so the lock's heading differs from the stick's +x and must win.
  // Locomotion 1 sets this walk apart from the free run's 2.
  FaceLock lock{true, 0, 512};  // facing 0
  p.walk(stick(127, 0), false, lock, 1.0f);
  EXPECT_EQ(p.heading, 0.0f);
  EXPECT_EQ(p.speed, 11.7f + (14.3f - 11.7f) * 1.0f);  // no fixed rate and no boost under a lock
  EXPECT_EQ(p.locomotion, 1);
}

TEST(PlayerTest, WalkingIntoTheSideLineSlides) {
  Player p(0, {47.9f, 0.0f}, 3.1415927f / 2.0f);
  // He starts 0.1 ft from the line and pushes into it with a little z. x stops at 48 while z goes
  // on growing, so the line takes away one component and does not stop him.
  for (int k = 0; k < 30; ++k) p.walk(stick(127, 20), false, FaceLock{}, 1.0f);
  EXPECT_EQ(p.position[0], 48.0f);
  EXPECT_GT(p.position[1], 0.0f);
  Player q(0, {0.0f, -32.4f}, 3.1415927f);
  for (int k = 0; k < 60; ++k) q.walk(stick(0, -127), false, FaceLock{}, 1.0f);
  EXPECT_EQ(q.position[1], -32.5f);
}

TEST(PlayerTest, RandomSticksNeverLeaveTheCourt) {
  rng::Rng g(7);
  Player p(0, {40.0f, 25.0f}, 1.0f);
  for (int k = 0; k < 5000; ++k) {
    // One word supplies the whole input: the low 16 bits the stick, bits 20 to 23 the buttons, bit
    // 26 the ball, bit 27 the lock. The top four bits are below 4 in about a quarter of the words,
    // which gives the slow scale. The lock heading has 12 bits, so it also goes past one turn of
    // 1024.
    const std::uint32_t w = g.next_u32();
    input::Input in;
    in.move_word = static_cast<std::uint16_t>(w);
    in.buttons = static_cast<std::uint16_t>((w >> 16) & 0x00F0);
    const float scale = (w >> 28) < 4 ? 0.5f : 1.0f;
    FaceLock lock{(w >> 27 & 1) != 0, 0, w >> 20};
    p.walk(in, (w >> 26 & 1) != 0, lock, scale);
    ASSERT_GE(p.position[0], -48.0f);
    ASSERT_LE(p.position[0], 48.0f);
    ASSERT_GE(p.position[1], -32.5f);
    ASSERT_LE(p.position[1], 32.5f);
    ASSERT_GE(p.facing, -3.1415927f);
    ASSERT_LE(p.facing, 3.1415927f);
    ASSERT_GE(p.speed, 0.0f);
    ASSERT_GT(p.gait.frame_step, 0.0f);
  }
}

TEST(PlayerTest, GaitChannelSwitchesClipsAndFades) {
  Player p = standing();
  p.walk(stick(127, 0), true, FaceLock{}, 1.0f);
  EXPECT_EQ(p.gait.clip, 88);  // moving with the ball
  // A clip change starts a fade of 6 and keeps the old clip, 65, in previous; the next call takes
  // blend down by one.
  EXPECT_EQ(p.gait.blend, 6);
  EXPECT_EQ(p.gait.previous, (GaitChannel::Previous{65, 0.0f}));
  p.walk(stick(127, 0), true, FaceLock{}, 1.0f);
  EXPECT_EQ(p.gait.blend, 5);
  EXPECT_GT(p.gait.phase, 0.0f);
  p.walk(stick(0, 0), false, FaceLock{}, 1.0f);
  EXPECT_EQ(p.gait.clip, 65);
  EXPECT_EQ(p.locomotion, 0);
}

// --- The body step ------------------------------------------------------------------------------

int release_tick(Player p, const input::Input& in) {
  // The player is taken by value, so each call steps a copy and the caller can release the same
  // shot again. A run without a release ends after 200 steps with -1.
  for (int t = 1; t <= 200; ++t) {
    if (p.step(no_programs(), in, true, FaceLock{}).kind == StepOutcome::Kind::ShotReleased) return t;
  }
  return -1;
}

TEST(PlayerTest, HoldingShootThroughTheGateStallsTheRelease) {
  Player p = standing();
  p.start_shot(0, {36.75f, 0.0f}, 0, false, 0);  // release 30, gate 26, latest 47
  ASSERT_NE(p.action.get_if<Shooting>(), nullptr);
  EXPECT_EQ(p.action.get_if<Shooting>()->release, 30);
  // The first step plays frame 0, so release frame 30 comes on the 31st step.
  EXPECT_EQ(release_tick(p, input::Input{}), 31);
  input::Input hold;
  hold.buttons = 0x0001;
  EXPECT_EQ(release_tick(p, hold), 31 + 21);  // one stall a tick from tick 27 to 47
  hold.buttons = 0x8001;                      // computer inputs never stall
  EXPECT_EQ(release_tick(p, hold), 31);
}

TEST(PlayerTest, ShotEndsOnTheFloorAtItsEnd) {
  Player p = standing();
  p.start_shot(1, {-36.75f, 0.0f}, 0, false, 16);
  EXPECT_TRUE(p.action.get_if<Shooting>()->fade);  // script 16 always fades
  int ended = -1;
  for (int t = 1; t <= 200 && ended < 0; ++t) {
    p.step(no_programs(), input::Input{}, true, FaceLock{});
    if (p.action.is_none()) ended = t;
  }
  EXPECT_EQ(ended, 59 + 1);  // f = t - 1 reaches the end byte 59
  EXPECT_THROW(p.start_shot(0, {0.0f, 0.0f}, 0, false, 36), kovo_base::Panic);
}

TEST(PlayerTest, RowlessDunkPeaksAtTheReleaseAndLandsAtItsEnd) {
  Player p(0, {30.0f, 0.0f}, 0.0f);
  p.start_dunk(0, {35.0f, 0.0f}, DunkStyle::Normal, 200, 20, 40);
  EXPECT_EQ(p.heading, 3.1415927f / 2.0f);
  float peak = 0.0f;
  int released = -1;
  int ended = -1;
  // t starts at 0 here, so it equals the dunk's frame and can be compared with 20 and 40 directly;
  // the shot tests count from 1.
  for (int t = 0; t < 200 && ended < 0; ++t) {
    const StepOutcome out = p.step(no_programs(), input::Input{}, true, FaceLock{});
    if (out.kind == StepOutcome::Kind::DunkReleased) {
      released = t;
      peak = p.height;
    }
    if (p.action.is_none()) ended = t;
  }
  EXPECT_EQ(released, 20);
  EXPECT_EQ(peak, 4.5f);
  EXPECT_EQ(ended, 40);
  EXPECT_EQ(p.height, 0.0f);
  EXPECT_EQ(p.position, (std::array<float, 2>{35.0f, 0.0f}));
}

TEST(PlayerTest, PlainJumpLastsFourFifthsOfASecond) {
  Player p = standing();
  p.action = Jumping{0.0f, true, std::nullopt};
  float top = 0.0f;
  int ticks = 0;
  while (!p.action.is_none() && ticks < 100) {
    p.step(no_programs(), input::Input{}, false, FaceLock{});
    top = std::fmax(top, p.height);
    ++ticks;
  }
  // Sixtieths added up in single precision reach 0.8 only on the 49th tick.
  EXPECT_EQ(ticks, 49);
  EXPECT_GT(top, 3.7f);
  EXPECT_LE(top, 3.8f);
  EXPECT_EQ(p.height, 0.0f);
}

TEST(PlayerTest, EmptyHandedStealStrikesOnceAndEndsAfter32Ticks) {
  Player p = standing();
  p.action = Stealing{};
  int strikes = 0;
  int strike_tick = -1;
  int ticks = 0;
  while (!p.action.is_none() && ticks < 100) {
    ++ticks;
    if (p.step(no_programs(), input::Input{}, false, FaceLock{}).kind == StepOutcome::Kind::SwipeStrike) {
      ++strikes;
      strike_tick = ticks;
    }
  }
  EXPECT_EQ(strikes, 1);
  EXPECT_EQ(strike_tick, 13);
  EXPECT_EQ(ticks, 32);
}

TEST(PlayerTest, TipJumpFallsUnderGravityAndLands) {
  Player p = standing();
  p.action = TipJump{0, 0, 0.2f, {0.01f, 0.0f}, true};
  p.step(no_programs(), input::Input{}, false, FaceLock{});
  // The first tick rises by the starting speed less half of the tick's gravity, 0.2 - 0.005625,
  // while the speed loses the full 0.01125. At that rate he is down after about 36 ticks, well
  // inside the bound of 100.
  EXPECT_EQ(p.height, 0.0f + 0.2f - 0.005625f);
  EXPECT_EQ(p.rise, p.height);
  EXPECT_EQ(p.action.get_if<TipJump>()->vy, 0.2f - 0.01125f);
  EXPECT_EQ(p.heading, p.facing);
  int ticks = 1;
  while (!p.action.is_none() && ticks < 100) {
    p.step(no_programs(), input::Input{}, false, FaceLock{});
    ++ticks;
  }
  EXPECT_LT(ticks, 100);
  EXPECT_EQ(p.height, 0.0f);
}

TEST(BlockJumpTest, LengthIsTheLeadInPlusEverySegment) {
  body::block::Jump j;
  j.script = 5;
  j.meet = 20;
  j.airtime = 50;
  // Lead-in 4, crouch 4, the stretch to the ball 20 - 10, a fixed 16, and the landing the rest of
  // the 50 ticks in the air (from tick 34, 26 after take-off).
  EXPECT_EQ(body::block::length(j), 58u);
  j.meet = 0;  // the stretch never lasts less than a tick
  j.airtime = 10;
  // Stretch and fixed part already take 17 ticks, more than the 10 in the air, so the landing is
  // held at 1 as well: 26 in all.
  EXPECT_EQ(body::block::length(j), 4u + 4u + 1u + 16u + 1u);
  j.script = 12;
  j.branch = true;  // a longer lead-in
  j.meet = 5;
  j.airtime = 30;
  // Meet 5 leaves a stretch of 2, and 2 + 9 = 11 ticks are gone since take-off, so 19 of the 30
  // remain for the landing: 40 in all.
  EXPECT_EQ(body::block::length(j), 6u + 4u + 2u + 9u + (30u - 11u));
  j.script = 15;
  EXPECT_THROW((void)body::block::length(j), kovo_base::Panic);
}

TEST(PlayerTest, BlockJumpFliesUntilItLandsAndItsScriptEnds) {
  Player p = standing();
  body::block::Jump j;
  j.script = 2;  // lead-in 4, crouch 6, stretch meet, landing
  j.meet = 10;
  j.airtime = 20;
  j.vy = 0.1125f;  // lands after 20 ticks in the air
  j.drift = {0.05f, 0.0f};
  p.action = Jumping{0.0f, false, std::nullopt};
  p.action.get_if<Jumping>()->block = j;
  // Not up yet: he stands where he is.
  p.step(no_programs(), input::Input{}, false, FaceLock{});
  EXPECT_EQ(p.height, 0.0f);
  EXPECT_EQ(p.position[0], 0.0f);
  p.action.get_if<Jumping>()->block->up = true;
  int ticks = 0;
  while (!p.action.is_none() && ticks < 200) {
    // The world counts the jump's tick; the body step flies it.
    if (auto* jump = p.action.get_if<Jumping>()) ++jump->block->tick;
    p.step(no_programs(), input::Input{}, false, FaceLock{});
    ++ticks;
  }
  EXPECT_EQ(p.height, 0.0f);
  EXPECT_GT(p.position[0], 0.5f);
  // The jump's tick is already 1 when the first pass steps him, so the action ends on the pass
  // that brings it to length - 1.
  EXPECT_EQ(ticks, static_cast<int>(body::block::length(j)) - 1);
}

TEST(PlayerTest, ReboundJumpLandsThenWaitsItsLandingTicks) {
  Player p = standing();
  ReboundJump r;
  r.script = 2;  // 12 landing ticks
  r.vy = 0.05f;
  r.up = true;
  // This end lies far beyond the flight; touching down replaces it with the current tick plus the
  // script's 12.
  r.end = 65535;
  p.action = r;
  int air = 0;
  while (p.action.get_if<ReboundJump>()->up) {
    p.step(no_programs(), input::Input{}, false, FaceLock{});
    ++air;
  }
  const std::uint16_t landed = p.action.get_if<ReboundJump>()->tick;
  EXPECT_EQ(p.action.get_if<ReboundJump>()->end, landed + 12);
  int after = 0;
  while (!p.action.is_none()) {
    p.step(no_programs(), input::Input{}, false, FaceLock{});
    ++after;
  }
  EXPECT_EQ(after, 12);
  EXPECT_GT(air, 1);
  ReboundJump bad;
  bad.script = 17;
  p.action = bad;
  EXPECT_THROW(p.step(no_programs(), input::Input{}, false, FaceLock{}), kovo_base::Panic);
}

TEST(PlayerTest, FacingHistoryKeepsTheLastSevenNewestFirst) {
  Player p = standing();
  p.facing_history = {1, 2, 3, 4, 5, 6, 7};
  p.action = Scoop{};
  p.step(no_programs(), input::Input{}, false, FaceLock{});
  // Facing 0 goes in front as 512 steps, the rest move back by one and the oldest, 7, drops out.
  EXPECT_EQ(p.facing_history, (std::array<std::int32_t, 7>{512, 1, 2, 3, 4, 5, 6}));
}

TEST(PlayerTest, BeginFlightCarriesTheRunIntoTheAir) {
  Player p(0, {0.0f, 0.0f}, 0.0f);
  // Facing 0 points along +z, so the run goes into velocity[2], per tick: 12 / 60 = 0.2. rise is
  // already a height per tick and becomes the upward part unchanged. The script number left over
  // from before is cleared.
  p.speed = 12.0f;
  p.rise = 0.25f;
  p.flight.script = 77;
  p.begin_flight();
  EXPECT_EQ(p.flight.velocity[0], 0.0f);
  EXPECT_EQ(p.flight.velocity[1], 0.25f);
  EXPECT_EQ(p.flight.velocity[2], 12.0f * kTick);
  EXPECT_EQ(p.flight.script, 0u);
  EXPECT_EQ(p.flight.mark, -1);
}

}  // namespace
}  // namespace player_test
}  // namespace kovo_sim::body::player
