/*
 * Tests the staged special moves from the arithmetic up: truncating float sums, the phase of a
 * playback, the per-tick clock, poses and ball states of a plan, the binding of players to roles,
 * the start of a move and the checks on a configuration. A plan is a pure function of a frame,
 * while a Sequence carries clocks that advance once per frame through update_native_clocks, so
 * tests that use clocks must step the frames in order. Authored positions are in one team's view
 * and are mirrored for team 0. Plans and players come from the shared fixture, and expected
 * numbers are worked out by hand.
 */
#include "kovo_sim/brevanto/brevanto.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/math.hpp"
#include "base/panic.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/tests/brevanto_fixture.hpp"

#include <gtest/gtest.h>

namespace brevanto_test {
namespace {

using namespace kovo_sim::brevanto;
using namespace brevanto_fixture;
using kovo_sim::body::player::Player;

// Comparing bit patterns shows a difference in the last place plainly, such as 0x3EAAAAAA against
// 0x3EAAAAAB.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// --- Console arithmetic -----------------------------------------------------------------------

TEST(BrevantoConsole, TruncatesTowardZeroAndAlignsTheSmallerOperand) {
  EXPECT_EQ(bits(tz(1.0 / 3.0)), 0x3EAAAAAAu);  // nearest would be ...AB
  EXPECT_EQ(bits(tz(-1.0 / 3.0)), 0xBEAAAAAAu);
  EXPECT_EQ(tz(std::numeric_limits<double>::infinity()), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(tz(std::nan(""))));
  // Rounding toward zero can't carry a finite value up to infinity, so a double too large for a
  // float gives the largest float. A real infinity stays infinite.
  EXPECT_EQ(tz(1e300), std::numeric_limits<float>::max());

  // The smaller operand's lowest bit falls off before the sum: 1 - (0.25 + 2^-25) gives 0.75,
  // where a truncated exact sum gives the float below it.
  EXPECT_EQ(bits(console_sum(1.0f, -(0.25f + 0x1p-25f))), 0x3F400000u);
  EXPECT_EQ(bits(tz(1.0 - (0.25 + 0x1p-25))), 0x3F3FFFFFu);
  // From an exponent difference of 25 on, the smaller operand is a zero.
  EXPECT_EQ(console_difference(1.0f, 0x1p-30f), 1.0f);
  EXPECT_EQ(bits(tz(1.0 - 0x1p-30)), 0x3F7FFFFFu);
  EXPECT_EQ(console_sum(2.0f, 3.0f), 5.0f);
}

// --- Native playback --------------------------------------------------------------------------

TEST(BrevantoPlayback, CompressesPlaybackThatIsNeitherFirstNorCycling) {
  // r = 1, n = 30, tz(30 - 6) = 24, r = 0.8: 1.25 frames per tick.
  EXPECT_EQ(playback(31, 256, false).step(), 1.25f);
  EXPECT_EQ(playback(31, 256, true).step(), 1.0f);
  EXPECT_EQ(playback(31, 256, false, true).step(), 1.0f);
  // 512 / 256 = 2 frames a tick.
  EXPECT_EQ(playback(31, 512, true).step(), 2.0f);
}

// A playback that is first in its slot starts on tick 0 and advances one frame a tick here.
// Fractions of a tick interpolate between the two whole ticks, so 5.5 gives 5.5. The final phase
// is the last frame, 31 - 1 = 30, and time before the start counts as tick 0.
TEST(BrevantoPlayback, PhaseOfAPlaybackFirstInItsSlot) {
  const NativePlayback p = playback(31, 256, true);
  EXPECT_EQ(p.phase_at(20, 0.0f), (PlaybackPhase{0.0f, 0.0f, false, false}));
  EXPECT_EQ(p.phase_at(20, 5.0f).phase, 5.0f);
  EXPECT_EQ(p.phase_at(20, 5.5f).phase, 5.5f);
  EXPECT_EQ(p.phase_at(20, 18.0f).phase, 18.0f);
  // The tick whose counter reaches the limit shows the final phase, and the clock then stops there.
  EXPECT_EQ(p.phase_at(20, 19.0f).phase, 30.0f);
  EXPECT_EQ(p.phase_at(20, 25.0f).phase, 30.0f);
  EXPECT_EQ(p.phase_at(20, -3.0f).phase, 0.0f);
  NativePlayback cut = p;
  cut.end_fraction = 128;  // last playable frame floor(31 x 128 / 256) - 1 = 14
  EXPECT_EQ(cut.phase_at(20, 19.0f).phase, 14.0f);
  EXPECT_EQ(cut.phase_at(20, 12.0f).phase, 12.0f);
}

TEST(BrevantoPlayback, LaterPlaybackWaitsSixTicksThenRunsCompressed) {
  const NativePlayback p = playback(31, 256, false);  // 1.25 frames per tick, limit 14
  // The last field is true during the wait, when the phase is held at 0. From tick 6 on the phase
  // is (tick - 5) x 1.25, so tick 7 gives 2.5 and tick 18 gives 13 x 1.25 = 16.25.
  EXPECT_EQ(p.phase_at(20, 5.0f), (PlaybackPhase{0.0f, 0.0f, false, true}));
  EXPECT_EQ(p.phase_at(20, 6.0f), (PlaybackPhase{1.25f, 1.25f, false, false}));
  EXPECT_EQ(p.phase_at(20, 7.0f).phase, 2.5f);
  // Counter 14 on tick 18 shows the final phase; it runs out after that.
  EXPECT_EQ(p.phase_at(20, 18.0f).phase, 16.25f);
  EXPECT_EQ(p.phase_at(20, 19.0f).phase, 30.0f);
  EXPECT_EQ(p.phase_at(20, 40.0f).phase, 30.0f);
}

// record[7] drops the wait. Tick 0 shows 1.25 - 1 = 0.25 and tick 2 shows 0.25 + 2.5 = 2.75. Tick
// 2.5 lies halfway to 4.0, which is 3.375.
TEST(BrevantoPlayback, HeldPlaybackStepsFromTheFirstTick) {
  NativePlayback p = playback(31, 256, false);  // compressed to 1.25 frames per tick
  p.record[7] = 1;
  // The first tick's advance less one frame, then 1.25 a tick without the six-tick wait.
  EXPECT_EQ(p.phase_at(20, 0.0f), (PlaybackPhase{0.25f, 0.25f, false, false}));
  EXPECT_EQ(p.phase_at(20, 2.0f).phase, 2.75f);
  EXPECT_EQ(p.phase_at(20, 2.5f).phase, 3.375f);
}

TEST(BrevantoPlayback, CyclingPlaybackWrapsAndInterpolatesAcrossTheWrap) {
  const NativePlayback p = playback(10, 256, false, true);  // 1 frame per tick, no compression
  EXPECT_EQ(p.phase_at(20, 7.0f).phase, 2.0f);              // ticks 5 and 6 step
  EXPECT_EQ(p.phase_at(20, 14.0f).phase, 9.0f);
  EXPECT_EQ(p.phase_at(20, 15.0f).phase, 0.0f);
  // Tick 14 shows 9 and tick 15 shows 0. Blending those directly would give 4.5 and run the cycle
  // backwards, so ten frames are added to the later phase first.
  EXPECT_EQ(p.phase_at(20, 14.5f).phase, 9.5f);  // fmod((0 + 10 - 9) x 0.5 + 9, 10)
  EXPECT_TRUE(p.phase_at(20, 15.0f).cycle);
}

// 29.5 + 1 = 30.5 passes the 30 frames, and the remainder 0.5 is kept rather than restarting at 0,
// so the cycle doesn't lose time.
TEST(BrevantoClock, CyclingClockWrapsPastTheLastFrame) {
  ActorTrack t = track(0, 0, 0.0f, 0.0f);
  t.native = playback(30, 256, true, true);
  NativeClock c;
  c.phase = 29.5f;
  c.rate = 1.0f;
  c.active = true;
  c.actor_update(t);
  EXPECT_EQ(c.phase, 0.5f);
  EXPECT_EQ(c.shown, 0.5f);
}

TEST(BrevantoClock, LimitIsTicksLessSixUnlessFirstInSlot) {
  for (const bool first : {false, true}) {
    ActorTrack t = track(0, 0, 0.0f, 0.0f);
    t.ticks = 20;
    t.native = playback(2048, 1, first);  // slow enough never to reach the last frame
    NativeClock c;
    c.active = true;
    // Twenty ticks at 0.01 move the phase by 0.2 frames, so the clock can stop through its tick
    // limit alone. The cap of 100 in the loop keeps a clock that fails to stop from hanging the
    // test.
    c.rate = 0.01f;
    c.final_phase = -1.0f;
    int active_ticks = 0;
    while (c.active && active_ticks < 100) {
      c.actor_update(t);
      // The update that stops the clock isn't counted. The result is the number of updates that
      // left it running.
      if (c.active) ++active_ticks;
    }
    EXPECT_EQ(active_ticks, first ? 20 : 14) << "first in slot " << first;
  }
}

// The clock starts with blend 1, the first tick of the hand-over, so six updates finish it. During
// the first five the counter rises from 2 to 6 and the phase stays at 4: the rate of 1/6 is not
// added to it.
TEST(BrevantoClock, BlendHandsOverToTheIncomingTrackOnItsSeventhTick) {
  ActorTrack t = track(0, 0, 0.0f, 0.0f);
  t.native = playback(30, 256, true);
  NativeClock c;
  c.active = true;
  c.phase = 4.0f;
  c.rate = 1.0f / 6.0f;
  c.next_rate = 2.0f;
  c.next_phase = 3.0f;
  c.current_track = 0;
  c.incoming_track = 1;
  c.blend = 1;
  for (int i = 0; i < 5; ++i) {
    c.actor_update(t);
    EXPECT_EQ(c.duration_counter, i + 2);
    EXPECT_EQ(c.phase, 4.0f);
    EXPECT_EQ(c.current_track, 0);
  }
  // This update swaps in the incoming values and steps at once, so the new track shows phase 5 and
  // not its starting phase of 3.
  c.actor_update(t);
  EXPECT_EQ(c.blend, 0);
  EXPECT_EQ(c.current_track, 1);
  EXPECT_EQ(c.rate, 2.0f);
  EXPECT_EQ(c.phase, 5.0f);  // next phase 3 + rate 2
  EXPECT_EQ(c.duration_counter, 1);
}

// A clock can be stepped only against a track that has a playback. This is a caller's mistake, so
// it panics instead of returning an error.
TEST(BrevantoClock, TrackWithoutPlaybackIsABrokenInvariant) {
  NativeClock c;
  EXPECT_THROW(c.actor_update(track(0, 0, 0.0f, 0.0f)), kovo_base::Panic);
}

TEST(BrevantoMotion, LoopDistanceSetsTheRateFromTheDistanceMoved) {
  // Moving 3 along x and 4 along z is a distance of 5. At scale 2 the stride is twice as long, so
  // the same movement plays half as fast: 1 / (20 / 5) = 0.25.
  NativeMotion m{{3.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 1.0f, 5, false};
  EXPECT_EQ(m.step(10.0f), 0.5f);  // 1 / (10 / 5)
  m.scale = 2.0f;
  EXPECT_EQ(m.step(10.0f), 0.25f);
  // In the four cases from here on step() returns no value, which is different from a rate of 0:
  // off the floor, on frame 0, without movement, or when disabled.
  NativeMotion airborne = m;
  airborne.height = 0.5f;
  EXPECT_FALSE(airborne.step(10.0f));
  NativeMotion first = m;
  first.frame = 0;
  EXPECT_FALSE(first.step(10.0f));
  NativeMotion standing = m;
  standing.last_position = standing.position;
  EXPECT_FALSE(standing.step(10.0f));
  NativeMotion blending = m;
  blending.disabled = true;
  EXPECT_FALSE(blending.step(10.0f));
}

// --- Plans ------------------------------------------------------------------------------------

TEST(BrevantoPlan, LengthEndsAfterTheEndFrame) {
  // The end frame is itself played, so 40 gives the 41 frames 0 to 40. The plan's frame count
  // still caps it: an end frame of 60 would give 61, but the length stays 60.
  SequencePlan p;
  p.frames = 60;
  EXPECT_EQ(p.length(), 60u);
  p.end_frame = 40;
  EXPECT_EQ(p.length(), 41u);
  p.end_frame = 60;
  EXPECT_EQ(p.length(), 60u);
}

TEST(BrevantoPlan, FacingCurvesSnapToWholeDegrees) {
  SequencePlan p;
  p.frames = 100;
  p.actors.push_back(track(0, 0, 0.0f, 0.0f));
  // Channel 3 is the facing. At the curve's end the value is 0.5 radians, or 28.65 degrees, which
  // is snapped to 29 before it turns back into radians.
  p.curves.push_back(Curve{0, 3, 1, 0, 10, 0.0f, 0.5f, 0.0f, 0.0f});
  const Poses at = p.pose_at(10.0f);
  ASSERT_TRUE(at[0]);
  EXPECT_EQ(bits(at[0]->facing), bits(0.50614548f));  // rint(28.64789) = 29 degrees
}

// Both roles get identical curves, and role 0 alone has a playback. A difference in the last bits
// must therefore come from the arithmetic chosen for the role. Exact bits are compared because a
// tolerance would hide it.
TEST(BrevantoPlan, CurvesUseConsoleArithmeticOnRolesWithNativePlayback) {
  SequencePlan p;
  p.frames = 100;
  ActorTrack native = track(0, 0, 0.0f, 0.0f);
  native.native = playback(31, 256, true);
  p.actors.push_back(native);
  p.actors.push_back(track(1, 0, 0.0f, 0.0f));
  const float from = 1.3f, to = -2.7f, in = 0.11f, out = -0.07f;
  for (std::uint8_t role : {0, 1}) {
    p.curves.push_back(Curve{role, 1, 2, 2, 12, from, to, in, out});      // cubic on y
    p.curves.push_back(Curve{role, 0, 1, 0, 3, 1.0f, 2.0f, 0.0f, 0.0f});  // linear on x
  }
  const Poses at = p.pose_at(7.25f);
  ASSERT_TRUE(at[0] && at[1]);
  EXPECT_EQ(bits(at[0]->y), 0xBF1B118Au);  // truncating, aligned sums
  EXPECT_EQ(bits(at[1]->y), 0xBF1B1190u);  // ordinary rounding
  const Poses early = p.pose_at(1.0f);
  EXPECT_EQ(bits(early[0]->x), 0x3FAAAAAAu);  // 1 + 1/3 with the third's last bit aligned away
  EXPECT_EQ(bits(early[1]->x), 0x3FAAAAABu);
  // Without console arithmetic both roles agree.
  const Poses plain = p.authored_pose_with_position_policy(true, false, 7.25f);
  EXPECT_EQ(bits(plain[0]->y), 0xBF1B1190u);
}

// The three tracks belong to one role and overlap, and the latest one started is in force. A track
// resets position and facing to its own values unless it keeps one of them.
TEST(BrevantoPlan, LaterTracksKeepPositionOrFacingAndCurvesWaitForTheirChannel) {
  SequencePlan p;
  p.frames = 100;
  p.actors.push_back(track(0, 0, 1.0f, 2.0f, 0.5f));
  ActorTrack second = track(0, 10, 5.0f, 6.0f, 1.0f);
  second.keep_position = true;
  p.actors.push_back(second);
  ActorTrack third = track(0, 20, 7.0f, 8.0f, 1.5f);
  third.keep_facing = true;
  p.actors.push_back(third);
  // A curve on x ending before the third track's start no longer acts once that track resets x.
  p.curves.push_back(Curve{0, 0, 0, 1, 15, 0.0f, 9.0f, 0.0f, 0.0f});
  // Curve kind 0 doesn't interpolate. At frame 12 it still gives its start value of 0, where a
  // straight line would be near 7, and from its end frame 15 on it gives 9.
  EXPECT_EQ(p.pose_at(12.0f)[0]->x, 0.0f);
  EXPECT_EQ(p.pose_at(12.0f)[0]->facing, 1.0f);
  EXPECT_EQ(p.pose_at(16.0f)[0]->x, 9.0f);  // the curve's end is after the second track kept x
  const Pose late = *p.pose_at(25.0f)[0];
  EXPECT_EQ(late.x, 7.0f);
  // The third track keeps the facing it finds, which is the second track's 1.0 and not its own
  // 1.5.
  EXPECT_EQ(late.facing, 1.0f);
  EXPECT_EQ(late.phase, 5.0f);  // 5 frames at rate 1
}

TEST(BrevantoPlan, FinishSpansSetAnimationAndPhase) {
  SequencePlan p;
  p.frames = 100;
  p.actors.push_back(track(2, 0, 0.0f, 0.0f));
  FinishTrack f;
  f.role = 2;
  f.start = 10;
  f.animation = 77;
  // Span starts count from the finisher's start, so both begin at frame 15. They overlap up to
  // frame 25, and the first span that contains the frame wins. At frame 30 the first is over and
  // the second applies.
  f.spans = {FinishSpan{5, 10, 2.0f, 12.0f}, FinishSpan{5, 20, 100.0f, 100.0f}};
  p.finishers.push_back(f);
  EXPECT_EQ(p.pose_at(14.0f)[2]->animation, 10);
  EXPECT_EQ(p.pose_at(15.0f)[2]->animation, 77);
  EXPECT_EQ(p.pose_at(18.0f)[2]->phase, 5.0f);   // 2 + 10 x 3 / 10
  EXPECT_EQ(p.pose_at(25.0f)[2]->phase, 12.0f);  // the end is included, first span only
  EXPECT_EQ(p.pose_at(30.0f)[2]->phase, 100.0f);
}

// The cue drops role 1 from height 2 to the floor in 20 frames. The fall takes 0.005625 t^2, which
// is 2.25 after 20 frames, so the starting speed must be slightly upward, 0.0125 a frame, to land
// on 0 exactly. At t = 10 the height is 2 + 0.125 - 0.5625 = 1.5625.
TEST(BrevantoPlan, DropCueSinksItsSourceToTheFloor) {
  SequencePlan p;
  p.frames = 100;
  ActorTrack a = track(1, 0, 3.0f, 4.0f);
  a.y = 2.0f;
  p.actors.push_back(a);
  p.curves.push_back(Curve{1, 0, 1, 0, 99, 3.0f, 50.0f, 0.0f, 0.0f});  // x keeps moving
  p.ball_cues.push_back(cue(10, 20, 3, 1, -1));
  // The curve has already moved x for ten frames, so the spot where the drop holds its role is the
  // pose at the cue's start and not the track's own x of 3.
  const Pose start = *p.pose_at(10.0f)[1];
  EXPECT_EQ(start.y, 2.0f);
  const Pose mid = *p.pose_at(20.0f)[1];
  EXPECT_EQ(mid.x, start.x);  // x and z stay where the drop began
  EXPECT_FLOAT_EQ(mid.y, 2.0f - (2.0f - 0.005625f * 400.0f) / 20.0f * 10.0f - 0.005625f * 100.0f);
  EXPECT_NEAR(p.pose_at(30.0f)[1]->y, 0.0f, 1e-6f);
  EXPECT_GT(p.pose_at(31.0f)[1]->x, start.x);  // the cue is over
}

// For team 0 x is negated and the facing becomes pi - 0.5. Team 1 keeps x and turns by half a
// circle, giving 0.5 - pi. The authored height of -1 is raised to the floor at 0, and the speed
// left from before is cleared.
TEST(BrevantoPlan, ApplyMirrorsForTeamZeroAndSkipsFinishingRoles) {
  SequencePlan p;
  p.frames = 100;
  ActorTrack a = track(0, 0, 10.0f, 5.0f, 0.5f);
  a.y = -1.0f;
  p.actors.push_back(a);
  p.actors.push_back(track(1, 0, 20.0f, 6.0f));
  for (const std::size_t team : {std::size_t{0}, std::size_t{1}}) {
    std::vector<Player> players = six_players();
    players[0].speed = 9.0f;
    Sequence s;
    s.team = team;
    s.actors[0] = 0;
    s.actors[1] = 1;
    // Bit 1 marks role 1 as finishing, so apply() must leave its player where six_players put it,
    // at x = 1.
    s.finishing = 0b10;
    s.frame = 3;
    const auto applied = p.apply(s, players);
    EXPECT_EQ(applied.frame, 3u);
    EXPECT_EQ(players[0].position[0], team == 0 ? -10.0f : 10.0f);
    EXPECT_EQ(players[0].position[1], 5.0f);
    EXPECT_EQ(players[0].height, 0.0f);
    EXPECT_EQ(players[0].speed, 0.0f);
    EXPECT_NEAR(players[0].facing, team == 0 ? 2.6415927f : 0.5f - 3.1415927f, 1e-6f);
    EXPECT_EQ(players[1].position[0], 1.0f);  // finishing: untouched
  }
}

// The latest cue that changes the ball decides its state, also after the cue has run out, so frame
// 85 still shows the cue of frame 70 with its fraction at 1. A finished pass turns into the target
// holding the ball. For a held ball the number is the holder's role, otherwise it is the fraction
// of the cue played: frame 31 is 1 / 4.
TEST(BrevantoPlan, BallStateFollowsTheCues) {
  SequencePlan p;
  p.frames = 100;
  p.ball_cues = {cue(10, 10, 0, 1, 2), cue(30, 4, 2, 2, -1),     cue(40, 10, 0, -1, -1, 2),
                 cue(60, 1, 1, 4, -1), cue(70, 10, 0, 3, -1, 1), cue(90, 5, 4, 0, 0)};
  struct Case {
    std::uint32_t frame;
    BallAt want;
  };
  const Case cases[] = {
      {0, {BallAt::kHeld, 0.0f, 0, 0, 0}},
      {15, {BallAt::kFlight, 0.5f, 1, 2, 0}},
      {20, {BallAt::kHeld, 2.0f, 2, 2, 0}},
      {31, {BallAt::kReleased, 0.25f, 2, 2, 0}},
      {45, {BallAt::kPlaced, 0.5f, 0, 0, 2}},
      {55, {BallAt::kPlaced, 1.0f, 0, 0, 2}},
      {60, {BallAt::kHeld, 4.0f, 4, 4, 0}},
      {72, {BallAt::kReleased, 0.2f, 3, 3, 1}},
      {85, {BallAt::kReleased, 1.0f, 3, 3, 1}},
      {95, {BallAt::kReleased, 1.0f, 3, 3, 1}},  // kind 4 changes nothing
  };
  for (const Case& c : cases) EXPECT_EQ(p.ball_at(c.frame), c.want) << "frame " << c.frame;
}

// --- Binding ----------------------------------------------------------------------------------

TEST(BrevantoBind, BindsByModeAndNeverBindsRoleSix) {
  const std::vector<Player> players = six_players();
  std::array<std::optional<std::array<float, 2>>, 7> placed{};
  using Roles = std::array<std::optional<std::size_t>, 7>;
  // Mode 0 gives roles 0 to 2 to the trigger's team in index order and roles 3 to 5 to the
  // opponents. Mode 2 moves the trigger to role 0 and leaves the others in order. A trigger index
  // past the last player binds nobody.
  EXPECT_EQ(kovo_sim::brevanto::bind(players, 4, 0, placed), (Roles{3, 4, 5, 0, 1, 2, std::nullopt}));
  EXPECT_EQ(kovo_sim::brevanto::bind(players, 4, 2, placed), (Roles{4, 3, 5, 0, 1, 2, std::nullopt}));
  EXPECT_EQ(kovo_sim::brevanto::bind(players, 9, 2, placed), Roles{});
  // Binding 1 with only role 3 placed: the trigger and the opponent nearest role 3's spot. The
  // trigger is on team 0, so the spot's x is negated: (3, 6.5) lies nearest player 3 at (3, 6).
  placed[3] = std::array<float, 2>{-3.0f, 6.5f};
  EXPECT_EQ(kovo_sim::brevanto::bind(players, 1, 1, placed),
            (Roles{1, std::nullopt, std::nullopt, 3, std::nullopt, std::nullopt, std::nullopt}));
  placed[3] = std::array<float, 2>{-4.5f, 9.0f};  // (4.5, 9): player 4 at (4, 8)
  // The spot is equally far from player 4 at (4, 8) and player 5 at (5, 10), a squared distance of
  // 1.25 each, so the lower index decides here too.
  EXPECT_EQ(kovo_sim::brevanto::bind(players, 1, 1, placed)[3], 4u);
  // Ties go to the lower index; each player is bound once.
  placed[3] = std::array<float, 2>{-3.5f, 7.0f};
  placed[4] = std::array<float, 2>{-3.5f, 7.0f};
  // Roles pick in order. Role 3 takes player 3 from the tie, and role 4, wanting the same spot,
  // gets player 4 because player 3 is already bound.
  const Roles tied = kovo_sim::brevanto::bind(players, 1, 1, placed);
  EXPECT_EQ(tied[3], 3u);
  EXPECT_EQ(tied[4], 4u);
}

// --- Starting a special move ------------------------------------------------------------------

Config cell_config(std::size_t row, std::size_t column) {
  Config c;
  SequencePlan p;
  p.id = 7;
  p.frames = 50;
  c.plans.push_back(p);
  c.variants[1][0] = 7;
  c.regions.rows.assign(kRegionRows, {});
  std::vector<RegionRun> runs;
  // A run of length zero is invalid, so the filler on either side is left out at columns 0 and
  // 319. The runs add up to 320 columns.
  if (column > 0) runs.push_back({static_cast<std::uint16_t>(column), 0});
  runs.push_back({1, 1});
  if (column < 319) runs.push_back({static_cast<std::uint16_t>(319 - column), 0});
  c.regions.rows[row] = runs;
  return c;
}

// Columns run from x = 42 down to -42 in 320 steps and rows from z = 26.5 down to -26.5 in 206.
// For (20, 10) that is 22 / 84 x 320 = 83.8 and 16.5 / 53 x 206 = 64.1, so cell (64, 83).
// Positions outside the court are clamped to the edge cells, and for team 0 x is negated first.
TEST(BrevantoStart, CourtPositionPicksTheRegionCell) {
  struct Case {
    float x, z;
    std::size_t team, row, column;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 1, 103, 160},     {42.0f, 26.5f, 1, 0, 0},   {-42.0f, -26.5f, 1, 205, 319},
      {-90.0f, -40.0f, 1, 205, 319}, {90.0f, 40.0f, 1, 0, 0},   {42.0f, 0.0f, 0, 103, 319},
      {-41.9f, 0.0f, 0, 103, 0},     {20.0f, 10.0f, 1, 64, 83},
  };
  for (const Case& k : cases) {
    std::vector<Player> players = six_players();
    const std::size_t trigger = k.team == 0 ? 0 : 3;
    players[trigger].position = {k.x, k.z};
    Variety v;
    EXPECT_TRUE(cell_config(k.row, k.column).start(players, trigger, 2, v, 0)) << k.x << ", " << k.z;
    // Starting in the right cell isn't enough. The cell one step lower must refuse, or a position
    // rounded to the wrong neighbour would go unnoticed.
    if (k.column > 0) {
      EXPECT_FALSE(cell_config(k.row, k.column - 1).start(players, trigger, 2, v, 0)) << k.x << ", " << k.z;
    }
    if (k.row > 0) {
      EXPECT_FALSE(cell_config(k.row - 1, k.column).start(players, trigger, 2, v, 0));
    }
  }
}

// A refused start gives an empty result and no error text. The triggers here are an index past the
// six players, a level other than 2, a position that isn't a number, a spot without a region and a
// plan with no frames.
TEST(BrevantoStart, RefusesWhatCannotStart) {
  std::vector<Player> players = six_players();
  Config c = valid_config();
  Variety v;
  EXPECT_TRUE(c.start(players, 3, 2, v, 0));
  EXPECT_FALSE(c.start(players, 6, 2, v, 0));
  EXPECT_FALSE(c.start(players, 3, 1, v, 0));
  players[3].position[0] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(c.start(players, 3, 2, v, 0));
  players = six_players();
  // Runs adding up to 300 leave columns 300..319 without a region.
  c.regions.rows.assign(kRegionRows, std::vector<RegionRun>{{300, 1}});
  // Lies 0.01 past the left edge of column 300. The position tried next is the middle of column
  // 299, the last that the runs cover.
  players[3].position = {42.0f - 84.0f * 300.0f / 320.0f - 0.01f, 0.0f};
  EXPECT_FALSE(c.start(players, 3, 2, v, 0));
  players[3].position = {42.0f - 84.0f * 299.5f / 320.0f, 0.0f};
  EXPECT_TRUE(c.start(players, 3, 2, v, 0));
  // No rows: nothing starts, and the configuration is still valid.
  c.regions.rows.clear();
  EXPECT_FALSE(c.start(players, 3, 2, v, 0));
  EXPECT_TRUE(c.validate());
  // A plan without frames.
  c = valid_config();
  c.plans[0].frames = 0;
  EXPECT_FALSE(c.start(players, 3, 2, v, 0));
}

TEST(BrevantoStart, PlaysEveryVariantBeforeRepeating) {
  Config c;
  for (std::uint32_t id = 0; id < 4; ++id) {
    SequencePlan p;
    p.id = 10 + id;
    p.frames = 30;
    c.plans.push_back(p);
    c.variants[4][id] = 10 + id;
  }
  c.regions = uniform_map(4);
  const std::vector<Player> players = six_players();
  Variety v;
  std::vector<std::uint32_t> played;
  for (int i = 0; i < 4; ++i) {
    // The product wraps in 32 bits, which merely spreads the draws. The order of the four moves
    // depends on them, so the list is sorted before it is compared.
    const auto s = c.start(players, 3, 2, v, 0x9E3779B9u * static_cast<std::uint32_t>(i + 1));
    ASSERT_TRUE(s);
    played.push_back(s->script);
  }
  std::sort(played.begin(), played.end());
  EXPECT_EQ(played, (std::vector<std::uint32_t>{10, 11, 12, 13}));
  // Each start sets the bit of the slot it played, and four slots make 1 + 2 + 4 + 8 = 15. A full
  // mask is cleared on the next start.
  EXPECT_EQ(v.masks[4], 15);
  const auto fifth = c.start(players, 3, 2, v, 2);
  ASSERT_TRUE(fifth);
  EXPECT_EQ(fifth->script, 12u);  // the mask was cleared: draw 2 of four free slots
  EXPECT_EQ(v.masks[4], 0b0100);
}

TEST(BrevantoStart, SingleSlotAlwaysPlaysAndTheSequenceStartsClean) {
  Config c = valid_config();
  c.variants[1][0].reset();
  c.variants[1][2] = 5;
  const std::vector<Player> players = six_players();
  for (std::uint32_t draw : {0u, 1u, 7u, 0xFFFFFFFFu}) {
    Variety v;
    // The slot counts as played already. With no other slot in the region it must still be chosen,
    // whatever the draw, and the mask ends up the same.
    v.masks[1] = 0b0100;
    const auto s = c.start(players, 4, 2, v, draw);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->script, 5u);
    EXPECT_EQ(v.masks[1], 0b0100);
    EXPECT_EQ(s->shooter, 4u);
    EXPECT_EQ(s->team, 1u);
    EXPECT_EQ(s->frame, 0u);
    EXPECT_EQ(s->level, 2);
    EXPECT_EQ(s->actors[0], 3u);  // binding 0: the trigger's team in index order
    EXPECT_EQ(s->actors[3], 0u);
    EXPECT_FALSE(s->actors[6]);
    for (const auto& clock : s->clocks) EXPECT_FALSE(clock);
  }
}

// --- Hand and clip poses ----------------------------------------------------------------------

TEST(BrevantoHands, HandPointTurnsWithTheFacingAndWidensTheBody) {
  Config c = valid_config();
  SequencePlan& p = c.plans[0];
  p.actors[0].facing = 0.7f;
  p.curves.clear();
  for (const std::size_t team : {std::size_t{0}, std::size_t{1}}) {
    Sequence s;
    s.team = team;
    // Scale and width ratio are looked up by player index, not by role, so binding role 0 to
    // player 1 selects the second entries.
    s.actors[0] = 1;  // scale 1.2, width ratio 1.5
    const auto at = c.hand_position(p, s, 0, 3.0f);
    ASSERT_TRUE(at);
    // The width offset counts for the part of the ratio above 1: (0.5 + 0.1 x 0.5) x 1.2 = 0.66.
    // For team 0 the sideways offset, the angle and x all change sign, while z does not.
    const float a0 = (0.5f + 0.1f * 0.5f) * 1.2f, b = 0.25f * 1.2f;
    const float theta = team == 0 ? -0.7f : 0.7f, x = team == 0 ? -1.0f : 1.0f, a = team == 0 ? -a0 : a0;
    const float cs = kovo_base::math::cos(theta), sn = kovo_base::math::sin(theta);
    // Exact equality holds only while this formula uses the same order of operations and the same
    // sine and cosine as the code under test.
    EXPECT_EQ((*at)[0], x + a * cs + b * sn);
    EXPECT_EQ((*at)[1], 0.0f + 4.0f * 1.2f);
    EXPECT_EQ((*at)[2], 2.0f - a * sn + b * cs);
  }
  // The next checks cover an unbound role, a role whose track starts at frame 10, a role number
  // past 6 and an animation without hand points. They give no value.
  Sequence unbound;
  EXPECT_FALSE(c.hand_position(p, unbound, 0, 3.0f));
  unbound.actors[0] = 0;
  unbound.actors[3] = 2;
  EXPECT_FALSE(c.hand_position(p, unbound, 3, 3.0f));  // role 3 is not on the court yet
  EXPECT_FALSE(c.hand_position(p, unbound, 7, 3.0f));
  c.hands[0].animation = 11;
  EXPECT_FALSE(c.hand_position(p, unbound, 0, 3.0f));
}

TEST(BrevantoHands, ClipPoseTakesTheClockTrackOutsideFinishSpans) {
  Config c = valid_config();
  SequencePlan& p = c.plans[0];
  p.actors[1].animation = 33;
  Sequence s;
  s.actors[3] = 0;
  NativeClock clock;
  // current_track is an index into the plan's tracks, not a role. Role 3 therefore shows the
  // animation of track 0, which belongs to role 0, but keeps the position of its own track.
  clock.current_track = 0;
  clock.phase = 4.0f;
  clock.rate = 0.5f;
  clock.manager_tick = 40;
  s.clocks[3] = clock;
  const auto free = c.clip_pose(p, s, 3, 44.0f);
  ASSERT_TRUE(free);
  EXPECT_EQ(free->animation, 10);  // track 0's animation
  // The clock was last stepped at tick 40 with phase 4, and four more ticks at rate 0.5 add 2.
  EXPECT_EQ(free->phase, 6.0f);
  EXPECT_EQ(free->x, -1.0f);
  const auto finishing = c.clip_pose(p, s, 3, 55.0f);  // the finish span from frame 50
  EXPECT_EQ(finishing->animation, 12);
  // Five frames into a span of twenty that runs from 0 to 19: 19 x 5 / 20 = 4.75. A finish span
  // takes precedence over the clock.
  EXPECT_EQ(finishing->phase, 4.75f);
  // The plan has two tracks, so index 9 points at none and the pose is empty. Without a clock the
  // role's own track supplies the animation again, here 33.
  s.clocks[3]->current_track = 9;
  EXPECT_FALSE(c.clip_pose(p, s, 3, 44.0f));
  s.clocks[3].reset();
  EXPECT_EQ(c.clip_pose(p, s, 3, 44.0f)->animation, 33);
}

// --- Native clocks of a running sequence ------------------------------------------------------

TEST(BrevantoClocks, ClocksAreMadeSteppedHandedOverAndDropped) {
  // One role passes through three tracks: a playback that is first in its slot, one that continues
  // from it, and a plain track without playback. These make the clock, hand it over and drop it.
  SequencePlan p;
  p.frames = 100;
  ActorTrack first = track(0, 0, 0.0f, 0.0f);
  first.native = playback(31, 256, true);
  ActorTrack second = track(0, 10, 0.0f, 0.0f);
  second.native = playback(31, 256, false);
  p.actors = {first, second, track(0, 30, 0.0f, 0.0f)};
  Sequence s;
  s.team = 1;
  s.actors[0] = 0;
  s.update_native_clocks(p, {});
  ASSERT_TRUE(s.clocks[0]);
  EXPECT_EQ(s.clocks[0]->phase, 0.0f);
  EXPECT_EQ(s.clocks[0]->manager_tick, 0u);
  EXPECT_EQ(s.clocks[0]->final_phase, 30.0f);
  // The clock remembers the tick it was last stepped on, so a second update on the same frame must
  // not advance it.
  s.update_native_clocks(p, {});  // same frame: nothing
  EXPECT_EQ(s.clocks[0]->phase, 0.0f);
  for (s.frame = 1; s.frame < 10; ++s.frame) s.update_native_clocks(p, {});
  EXPECT_EQ(s.clocks[0]->phase, 9.0f);
  // The loop leaves frame at 10, but the clock was last stepped on 9. pose_frame() reports the
  // clock's tick, so poses match the phase that the clock holds.
  EXPECT_EQ(s.pose_frame(), 9u);
  // Frame 10: the second track continues from the first with a six-tick hand-over.
  s.update_native_clocks(p, {});
  EXPECT_EQ(s.clocks[0]->incoming_track, 1);
  EXPECT_EQ(s.clocks[0]->current_track, 0);
  EXPECT_EQ(s.clocks[0]->blend, 1);
  EXPECT_EQ(s.clocks[0]->rate, 1.0f / 6.0f);
  EXPECT_EQ(s.clocks[0]->next_rate, 1.25f);
  EXPECT_EQ(s.clocks[0]->delay, 7);
  // Six updates, frames 11 to 16, end the hand-over and bring the delay from 7 down to 1.
  for (s.frame = 11; s.frame < 17; ++s.frame) s.update_native_clocks(p, {});
  EXPECT_EQ(s.clocks[0]->blend, 0);
  EXPECT_EQ(s.clocks[0]->current_track, 1);
  EXPECT_EQ(s.clocks[0]->phase, 1.25f);  // next phase 0 + 1.25
  EXPECT_EQ(s.clocks[0]->delay, 1);
  // Resuming steps the clock once more without a new frame: 1.25 + 1.25 = 2.5.
  s.resume_native_actors(p);
  EXPECT_EQ(s.clocks[0]->phase, 2.5f);
  s.frame = 30;
  s.update_native_clocks(p, {});
  EXPECT_FALSE(s.clocks[0]);
  // With no clock left, pose_frame() falls back to the sequence's own frame.
  EXPECT_EQ(s.pose_frame(), 30u);
}

TEST(BrevantoClocks, LoopDistanceMatchesTheStrideToTheAuthoredMovement) {
  SequencePlan p;
  p.frames = 100;
  ActorTrack walk = track(0, 0, 0.0f, 0.0f);
  walk.native = playback(31, 256, true, true);
  // Team 1 uses loop_distance and team 0 uses linked_loop_distance. Player 1 has scale 2, so a
  // step of one foot gives 1 / (2 x 10) = 0.05 for team 1 and 1 / (2 x 20) = 0.025 for team 0.
  walk.native->loop_distance = 10.0f;
  walk.native->linked_loop_distance = 20.0f;
  p.actors = {walk};
  p.curves.push_back(Curve{0, 0, 1, 0, 64, 0.0f, 64.0f, 0.0f, 0.0f});  // one foot a frame along x
  const std::vector<float> scales = {1.0f, 2.0f};
  for (const std::size_t team : {std::size_t{0}, std::size_t{1}}) {
    Sequence s;
    s.team = team;
    s.actors[0] = 1;
    s.update_native_clocks(p, scales);
    EXPECT_EQ(s.clocks[0]->rate, 1.0f);  // nothing moved yet
    EXPECT_EQ(s.clocks[0]->phase, 1.0f);
    s.frame = 1;
    s.update_native_clocks(p, scales);
    const float rate = team == 0 ? 0.025f : 0.05f;  // 1 / (scale 2 x distance / 1 ft)
    EXPECT_EQ(s.clocks[0]->rate, rate);
    EXPECT_EQ(s.clocks[0]->next_rate, rate);
    EXPECT_EQ(s.clocks[0]->phase, 1.0f + rate);
    // The clock keeps authored positions. They are the same for both teams, without the mirroring
    // that apply() does for team 0.
    EXPECT_EQ(s.clocks[0]->last_position[0], 0.0f);
    EXPECT_EQ(s.clocks[0]->position[0], 1.0f);
  }
}

TEST(BrevantoClocks, RuntimeDisplayPhaseReadsTheClock) {
  SequencePlan p;
  p.frames = 100;
  ActorTrack first = track(0, 0, 0.0f, 0.0f);
  first.native = playback(10, 256, true, true);
  p.actors = {first};
  Sequence s;
  EXPECT_FALSE(p.runtime_display_phase(s, 0));
  // Four updates, frames 0 to 3, bring this cycling clock to the same phase of 4 that
  // display_phase_at works out directly for frame 3.
  for (s.frame = 0; s.frame < 4; ++s.frame) s.update_native_clocks(p, {});
  const auto d = p.runtime_display_phase(s, 0);
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, (DisplayPhase{s.clocks[0]->phase, s.clocks[0]->shown, true, false}));
  EXPECT_EQ(p.display_phase_at(0, 3.0f), (DisplayPhase{4.0f, 4.0f, true, false}));
  EXPECT_FALSE(p.display_phase_at(1, 3.0f));
}

// --- Checking a configuration -----------------------------------------------------------------

TEST(BrevantoValidate, AcceptsAValidConfiguration) {
  EXPECT_TRUE(valid_config().validate());
  Config c = valid_config();
  c.width_ratios = {1.0f, 1.0f};
  c.hands[0].width_offsets.clear();
  EXPECT_TRUE(c.validate());  // ratios of exactly 1 need no width offsets
  c.width_ratios[1] = 1.01f;
  EXPECT_EQ(c.validate().error(), "invalid staged hand animation");
  EXPECT_TRUE(Config{}.validate());
}

// Each case breaks valid_config() in one place and expects the text of the check that finds it.
// Most changes go one step past a limit, such as region 13 or end frame 100 in a plan of 100
// frames. When you add a check, keep earlier ones ahead of it, or a text here may change.
TEST(BrevantoValidate, ReportsTheFirstBrokenLimit) {
  struct Case {
    const char* what;
    std::function<void(Config&)> change;
    const char* message;
  };
  const auto plan = [](Config& c) -> SequencePlan& { return c.plans[0]; };
  const std::vector<Case> cases = {
      {"seven scales",
       [](Config& c) {
         c.scales.assign(7, 1.0f);
         c.width_ratios.clear();
       },
       "invalid staged hand tracks or model scales"},
      {"ratio count", [](Config& c) { c.width_ratios = {1.0f}; },
       "invalid staged hand tracks or model scales"},
      {"scale too small", [](Config& c) { c.scales[0] = 0.05f; },
       "invalid staged hand tracks or model scales"},
      {"NaN ratio", [](Config& c) { c.width_ratios[0] = NAN; }, "invalid staged hand tracks or model scales"},
      {"hand animation", [](Config& c) { c.hands[0].animation = 1144; }, "invalid staged hand animation"},
      {"repeated hand", [](Config& c) { c.hands.push_back(c.hands[0]); }, "invalid staged hand animation"},
      {"no points",
       [](Config& c) {
         // Points and offsets are both emptied so that their counts still agree. The empty list
         // itself is then what gets refused.
         c.hands[0].points.clear();
         c.hands[0].width_offsets.clear();
       },
       "invalid staged hand animation"},
      {"offset count", [](Config& c) { c.hands[0].width_offsets.pop_back(); },
       "invalid staged hand animation"},
      {"huge point", [](Config& c) { c.hands[0].points[3][1] = 2e6f; }, "invalid staged hand animation"},
      {"region rows", [](Config& c) { c.regions.rows.pop_back(); },
       "invalid staged plan or region row count"},
      {"plans", [](Config& c) { c.plans.resize(17, c.plans[0]); }, "invalid staged plan or region row count"},
      {"zero run",
       [](Config& c) {
         c.regions.rows[5].push_back({0, 1});
       },
       "invalid staged region row"},
      {"long row",
       [](Config& c) {
         // The row already covers 320 columns, so one more makes 321.
         c.regions.rows[5].push_back({1, 1});
       },
       "invalid staged region row"},
      {"region 13", [](Config& c) { c.regions.rows[5][0].region = 13; }, "invalid staged region row"},
      {"plan id", [&](Config& c) { plan(c).id = 70; }, "invalid staged script metadata"},
      {"repeated id", [](Config& c) { c.plans.push_back(c.plans[0]); }, "invalid staged script metadata"},
      {"binding", [&](Config& c) { plan(c).binding = 3; }, "invalid staged script metadata"},
      {"frames", [&](Config& c) { plan(c).frames = 10001; }, "invalid staged script metadata"},
      {"track role", [&](Config& c) { plan(c).actors[1].role = 7; }, "invalid staged actor track"},
      {"track start", [&](Config& c) { plan(c).actors[1].start = 100; }, "invalid staged actor track"},
      {"track ticks", [&](Config& c) { plan(c).actors[1].ticks = 0; }, "invalid staged actor track"},
      {"negative rate", [&](Config& c) { plan(c).actors[1].rate = -0.5f; }, "invalid staged actor track"},
      {"playback frames", [&](Config& c) { plan(c).actors[0].native->frames = 2049; },
       "invalid or unsupported staged native playback"},
      {"record byte 1", [&](Config& c) { plan(c).actors[0].native->record[1] = 0; },
       "invalid or unsupported staged native playback"},
      {"record byte 9", [&](Config& c) { plan(c).actors[0].native->record[9] = 1; },
       "invalid or unsupported staged native playback"},
      {"loop distance", [&](Config& c) { plan(c).actors[0].native->loop_distance = 101.0f; },
       "invalid or unsupported staged native playback"},
      {"end fraction", [&](Config& c) { plan(c).actors[0].native->end_fraction = 0x8000; },
       "invalid or unsupported staged native playback"},
      {"short later track",
       [&](Config& c) {
         // A later track loses six ticks to the hand-over, so with 6 ticks none would be left to
         // play.
         plan(c).actors[0].native->first_in_slot = false;
         plan(c).actors[0].ticks = 6;
       },
       "invalid or unsupported staged native playback"},
      {"advance past frames",
       [&](Config& c) {
         // 1024 / 256 = 4 frames a tick, more than the 2 frames the playback has.
         plan(c).actors[0].native->frames = 2;
         plan(c).actors[0].native->speed = 1024;
       },
       "invalid or unsupported staged native playback"},
      {"curve channel", [&](Config& c) { plan(c).curves[0].channel = 4; }, "invalid staged scalar curve"},
      {"curve order", [&](Config& c) { plan(c).curves[0].end = 4; }, "invalid staged scalar curve"},
      {"curve value", [&](Config& c) { plan(c).curves[0].tangent_out = INFINITY; },
       "invalid staged scalar curve"},
      {"end frame", [&](Config& c) { plan(c).end_frame = 100; }, "invalid staged controls"},
      {"hold ticks", [&](Config& c) { plan(c).hold->ticks = 601; }, "invalid staged controls"},
      {"hold code", [&](Config& c) { plan(c).hold->code = 10; }, "invalid staged controls"},
      {"rerun window", [&](Config& c) { plan(c).rerun->from = 90; }, "invalid staged controls"},
      {"rerun speed", [&](Config& c) { plan(c).rerun->speed = 24; }, "invalid staged controls"},
      {"cue duration", [&](Config& c) { plan(c).ball_cues[0].duration = 0; }, "invalid staged ball cue"},
      {"cue kind", [&](Config& c) { plan(c).ball_cues[0].payload[0] = 6; }, "invalid staged ball cue"},
      {"cue target", [&](Config& c) { plan(c).ball_cues[0].payload[4] = 7; }, "invalid staged ball cue"},
      {"cue reserved", [&](Config& c) { plan(c).ball_cues[0].payload[33] = 1; }, "invalid staged ball cue"},
      {"cue point",
       [&](Config& c) {
         // The high bytes 0x7F and 0x80 set all exponent bits of the float in bytes 24 to 27, so
         // it isn't finite.
         plan(c).ball_cues[0].payload[27] = 0x7F;
         plan(c).ball_cues[0].payload[26] = 0x80;
       },
       "invalid staged ball cue"},
      {"65 finishers", [&](Config& c) { plan(c).finishers.resize(65, plan(c).finishers[0]); },
       "too many staged finishers"},
      {"finisher row", [&](Config& c) { plan(c).finishers[0].move_row = 138; }, "invalid staged finisher"},
      {"finisher spans",
       [&](Config& c) { plan(c).finishers[0].spans.resize(65, plan(c).finishers[0].spans[0]); },
       "invalid staged finisher"},
      {"span duration", [&](Config& c) { plan(c).finishers[0].spans[0].duration = 0; },
       "invalid staged finisher clock"},
      {"span phase", [&](Config& c) { plan(c).finishers[0].spans[0].to = -2e6f; },
       "invalid staged finisher clock"},
      {"NaN span phase", [&](Config& c) { plan(c).finishers[0].spans[0].from = NAN; },
       "invalid staged finisher clock"},
      {"missing plan", [](Config& c) { c.variants[12][3] = 6; }, "staged variant references missing plan"},
      {"variant id 70", [](Config& c) { c.variants[0][0] = 70; }, "staged variant references missing plan"},
  };
  for (const Case& k : cases) {
    Config c = valid_config();
    k.change(c);
    const auto r = c.validate();
    ASSERT_FALSE(r) << k.what;
    EXPECT_EQ(r.error(), k.message) << k.what;
  }
  // The first failure wins: a bad scale before a bad region row.
  Config both = valid_config();
  both.scales[0] = 20.0f;
  both.regions.rows[0][0].region = 13;
  EXPECT_EQ(both.validate().error(), "invalid staged hand tracks or model scales");
  // Move row 137 is a staged finish row; no row is fine too.
  Config rows = valid_config();
  rows.plans[0].finishers[0].move_row = 137;
  EXPECT_TRUE(rows.validate());
  rows.plans[0].finishers[0].move_row.reset();
  EXPECT_TRUE(rows.validate());
}

TEST(BrevantoValidate, PlansOnlyInRegionZeroAreStillCheckedAndWritten) {
  Config c = valid_config();
  SequencePlan hidden = c.plans[0];
  hidden.id = 9;
  c.plans.push_back(hidden);
  // No move can start from region 0, but its plans are still part of the configuration. Skipping
  // them would change the encoded bytes and let a broken plan through.
  c.variants[0][0] = 9;  // region 0 never starts anything
  EXPECT_TRUE(c.validate());
  const std::size_t with = c.encode_payload().size();
  c.plans.pop_back();
  c.variants[0][0].reset();
  EXPECT_GT(with, c.encode_payload().size());
  c.plans.push_back(hidden);
  c.variants[0][0] = 9;
  c.plans[1].actors[1].ticks = 0;
  EXPECT_EQ(c.validate().error(), "invalid staged actor track");
}

TEST(BrevantoValidate, RegionMapRunsBreakAtChangesAndAtTheRunLimit) {
  std::vector<std::vector<std::uint8_t>> rows = {{1, 1, 0, 0, 0, 5}, {}, std::vector<std::uint8_t>(70000, 3)};
  // Run lengths are 16 bits wide, so 70000 equal cells split into 65535 + 4465. from_rows doesn't
  // enforce the 320-column limit; validate() does. An empty row gives no runs.
  const RegionMap m = RegionMap::from_rows(rows);
  EXPECT_EQ(m.rows[0], (std::vector<RegionRun>{{2, 1}, {3, 0}, {1, 5}}));
  EXPECT_TRUE(m.rows[1].empty());
  EXPECT_EQ(m.rows[2], (std::vector<RegionRun>{{65535, 3}, {4465, 3}}));
}

}  // namespace
}  // namespace brevanto_test
