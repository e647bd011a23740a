/*
 * Checks playback in two stages: `compile` turns animation bytecode at an address in an ELF image
 * into a flat list of ops, and `pose_at` plays such a list up to a given tick. The compile tests
 * assemble bytecode, wrap it in a one-segment image and compare the ops or the error text. The
 * pose tests mostly build a `Program` by hand and pass a `TestClock` that answers the evaluator's
 * questions about clips and events. The last test joins both stages. Ticks count from 0, and the
 * pose for a tick already includes that tick's movement.
 */
#include "kovo_assets/motion/playback.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testkit/executable/elf_writer.hpp"
#include "testkit/executable/scripts_writer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace playback_test {
namespace {

using namespace kovo_assets;
using namespace kovo_assets::playback;
using kovo_testkit::Bytecode;
using kovo_testkit::ElfBuilder;
using Bytes = std::vector<std::uint8_t>;

// Both the segment's load address and the script's start, so a branch target is written as `kAt`
// plus a byte offset into the code.
constexpr std::uint32_t kAt = 0x1000;

template <typename T>
std::string error_of(const Result<T>& r) {
  // A success becomes a fixed text, so an unexpected one shows up as a readable mismatch and
  // `error()` is called on failures only.
  return r ? std::string("(no error)") : r.error().message();
}

// `code` at 0x1000 followed by `slack` zero bytes.
Bytes exe_with(const Bytes& code, std::size_t slack = 16) {
  // Zero bytes decode as no-ops, so a script that has no end of its own runs on through the slack
  // and stops where the segment does.
  Bytes data = code;
  data.resize(code.size() + slack);
  return ElfBuilder().segment(kAt, data).build();
}

// A slack of 0 makes the first address after the code unmapped, which the tests for running off
// the end rely on.
Result<Program> compile_code(const Bytes& code, std::uint8_t variant = 0, std::size_t slack = 16) {
  return compile(exe_with(code, slack), kAt, variant);
}

scripts::ClipTarget target(std::uint32_t index) { return scripts::ClipTarget{std::nullopt, index, false}; }

// A fade of 0 changes the clip without using up a tick, so the op after it starts on the same
// tick.
Blend blend_to(std::uint32_t clip, std::int32_t frame, std::uint8_t fade) {
  return Blend{{}, {target(clip)}, frame, fade};
}

// The world as the tests set it up.
class TestClock final : public Clock {
 public:
  // A clip that is absent here reports no frame count, which is how the tests reach the
  // evaluator's path for unknown clips.
  std::map<std::uint32_t, std::uint32_t> clip_frames;
  // Flight and landing are ticks on the channel's timeline, not durations: a move fetched at tick
  // 10 with flight at 20 lasts 10 ticks.
  std::optional<std::uint32_t> flight_tick;
  std::optional<std::uint32_t> landing_tick;
  bool left = false;

  std::optional<std::uint32_t> frames(std::uint32_t clip) const override {
    auto it = clip_frames.find(clip);
    if (it == clip_frames.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::uint32_t> flight() const override { return flight_tick; }
  bool left_hand() const override { return left; }
  std::optional<std::uint32_t> landing() const override { return landing_tick; }
};

// The frames of clip 5 run from 0 to 9, so 9 is the last frame wherever this clock is used.
TestClock ten_frame_clip() {
  TestClock clock;
  clock.clip_frames[5] = 10;
  return clock;
}

// ---------------------------------------------------------------------------------------------
// Compiling
// ---------------------------------------------------------------------------------------------

TEST(PlaybackCompile, FollowsTheScriptsStraightPath) {
  struct Case {
    const char* name;
    Bytes code;
    std::vector<Op> ops;
  };
  // Offsets and operand lengths matter here. The two-way branch takes 1 + 6 x 4 = 25 bytes, so
  // offsets 26 and 27 hold steps 2 and 3, and step 1 at 25 is skipped. The short jump counts from
  // its own end: 2 + 1 = 3, the second step. The bytes 1 to 4 after 0x9B would turn into steps if
  // they were not skipped as operands. In a `Move` the third value is the timing: 0 uses the
  // count, 1 waits for flight, 2 for landing, 3 moves at once.
  const Case cases[] = {
      {"EndAlone", Bytecode().end(), {End{}}},
      {"JumpBackIsCut", Bytecode().step(2).step(3).jump(kAt), {Step{2}, Step{3}, End{}}},
      {"EndingMarker", Bytecode().marker(1).step(5), {Marker{1}, End{}}},
      {"OtherMarkerGoesOn", Bytecode().marker(2).step(5).end(), {Marker{2}, Step{5}, End{}}},
      {"TwoWayBranchTakesTheFirstTarget",
       Bytecode()
           .bytes({0x87})
           .word(0)
           .word(0)
           .word(0)
           .word(0)
           .word(kAt + 26)
           .word(kAt + 27)
           .step(1)
           .step(2)
           .step(3)
           .end(),
       {Step{2}, Step{3}, End{}}},
      {"ShortJump", Bytecode().bytes({0x9A, 0x01}).step(1).step(2).end(), {Step{2}, End{}}},
      {"UnmappedJumpEnds", Bytecode().step(4).jump(0x9000), {Step{4}, End{}}},
      {"UnmappedFallThroughEnds", Bytecode().step(4), {Step{4}, End{}}},
      {"NopsAndOtherOpcodesAddNothing",
       Bytecode().bytes({0x00, 0x80, 0x86, 0, 0, 0, 0, 0x9B, 1, 2, 3, 4}).end(),
       {End{}}},
      {"PlayToEndAndLoopSpeeds",
       Bytecode().play_to_end(2.5f).loop(0.5f),
       {PlayToEnd{2.5f}, Loop{0.5f}, End{}}},
      {"AbsoluteMove", Bytecode().move_to(5, 3).end(), {Move{0, 5, 0, 3}, End{}}},
      {"RelativeMove", Bytecode().move_by(-2, 127).end(), {Move{1, -2, 0, 127}, End{}}},
      {"MoveUntilFlight", Bytecode().move_to(9, 0xFD).end(), {Move{0, 9, 1, 0xFD}, End{}}},
      {"MoveUntilLanding", Bytecode().move_by(9, 0xFE).end(), {Move{1, 9, 2, 0xFE}, End{}}},
      {"MoveCountZeroIsAtOnce", Bytecode().move_to(9, 0).end(), {Move{0, 9, 3, 0}, End{}}},
      {"MoveCount0x80IsAtOnce", Bytecode().move_to(9, 0x80).end(), {Move{0, 9, 3, 0x80}, End{}}},
      {"MoveWithEfCount",
       Bytecode().bytes({0x8D, 0xEE, 0x05, 0xEF, 0x00}).end(),
       {Move{0, 5, 3, 0xEF}, End{}}},
      {"BlendCopiesModifiersAndClips",
       Bytecode().blend(7, -3, 4, {{0xF8, 8}}).end(),
       {Blend{{0xF8}, {target(7), target(8)}, -3, 4}, End{}}},
      {"BlendFadeNotPositiveBecomesZero",
       Bytecode().blend(7, 0, 0x80).blend(7, 0, 0x7F).end(),
       {blend_to(7, 0, 0), blend_to(7, 0, 0x7F), End{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name is compared as a `std::string` because `==` on two `const char*` would compare
    // addresses. Only this case drops the slack, so that the byte right after its step is already
    // unmapped.
    auto program = compile_code(c.code, 0, c.name == std::string("UnmappedFallThroughEnds") ? 0 : 16);
    ASSERT_TRUE(program) << program.error().message();
    EXPECT_EQ(program->ops, c.ops);
    EXPECT_EQ(program->address, kAt);
  }
}

TEST(PlaybackCompile, VariantsDecideTheConditionalBranches) {
  // A conditional branch at 0x1000 (21 bytes); falling through reaches Step 1, branching Step 2.
  auto code_for = [](std::uint8_t opcode, std::uint32_t marker) -> Bytes {
    // The branch fills offsets 0 to 20, step 1 and its end sit at 21 and 22, and the target at 23
    // is step 2. The step found in the program therefore tells which way was taken.
    return Bytecode().branch(opcode, marker, kAt + 23).step(1).end().step(2).end();
  };
  struct Case {
    std::uint8_t opcode;
    std::uint32_t marker;
    std::uint8_t variant;
    std::uint8_t step;  // the step reached
  };
  // In these rows marker 20 goes with variant 1, 28 with variant 2, and 47 and 48 with variant 3.
  // Opcode 0x84 branches when the variant matches the marker and 0x85 when it does not: 0x85 with
  // marker 20 falls through to step 1 for variant 1 and branches to step 2 for variants 0, 2 and
  // 3.
  const Case cases[] = {
      {0x85, 20, 0, 2}, {0x85, 20, 1, 1}, {0x85, 20, 2, 2}, {0x85, 20, 3, 2},
      {0x85, 28, 2, 1}, {0x85, 28, 1, 2}, {0x84, 28, 2, 2}, {0x84, 28, 0, 1},
      {0x84, 28, 3, 1}, {0x84, 47, 3, 2}, {0x84, 48, 3, 2}, {0x84, 47, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("opcode {:#x} marker {} variant {}", c.opcode, c.marker, c.variant));
    auto program = compile_code(code_for(c.opcode, c.marker), c.variant);
    ASSERT_TRUE(program) << program.error().message();
    EXPECT_EQ(program->ops, (std::vector<Op>{Step{c.step}, End{}}));
  }
}

TEST(PlaybackCompile, StopsAfter600Instructions) {
  // Each byte is a one-byte step and nothing jumps back, so only the instruction limit can stop
  // the compile inside these 700 bytes. The 600 steps kept and the closing `End` make 601 ops.
  auto program = compile_code(Bytes(700, 0x01));
  ASSERT_TRUE(program) << program.error().message();
  ASSERT_EQ(program->ops.size(), 601u);
  EXPECT_EQ(program->ops.back(), Op{End{}});
}

TEST(PlaybackCompile, RefusesUndecodableInstructionsOnThePath) {
  // The step fills 0x1000, so the message carries the address of the bad opcode itself and not the
  // start of the script.
  EXPECT_EQ(error_of(compile_code(Bytecode().step(1).bytes({0xAF}))),
            "illegal animation opcode 0xaf at 0x1001");
  // The move's count byte is past the segment: the decoder names the operand range.
  EXPECT_EQ(error_of(compile_code({0x8D, 0x05}, 0, 0)),
            "playback programs: unmapped executable address 0x1001+2");
  // Input that is no ELF image fails with the executable reader's own message.
  EXPECT_EQ(error_of(compile(Bytes{1, 2, 3}, kAt, 0)), "expected little-endian ELF32 MIPS executable");
}

// ---------------------------------------------------------------------------------------------
// Evaluating
// ---------------------------------------------------------------------------------------------

Program program_of(std::vector<Op> ops) { return Program{std::move(ops), kAt}; }

TEST(PlaybackPose, StepShowsTheNextFrameForItsTicks) {
  // The first step holds frame 1 for ticks 0 to 2, the second holds frame 2 for tick 3, and the
  // end is fetched at tick 4.
  const Program p = program_of({Step{3}, Step{1}, End{}});
  const TestClock clock;
  EXPECT_EQ(pose_at(p, 0, clock).frame, 1.0f);
  EXPECT_EQ(pose_at(p, 2, clock).frame, 1.0f);
  EXPECT_EQ(pose_at(p, 3, clock).frame, 2.0f);  // the next op is fetched at tick 3
  EXPECT_FALSE(pose_at(p, 3, clock).done);
  EXPECT_TRUE(pose_at(p, 4, clock).done);
  EXPECT_EQ(pose_at(p, 40, clock).frame, 2.0f);  // a done channel keeps its frame
  // Ticks before the start are treated as tick 0.
  EXPECT_EQ(pose_at(p, -5, clock), pose_at(p, 0, clock));
}

TEST(PlaybackPose, EndingMarkerIsSeenAtTickZeroOnly) {
  const Program p = program_of({Marker{1}, End{}});
  const TestClock clock;
  const ChannelPose first = pose_at(p, 0, clock);
  EXPECT_EQ(first.markers, (std::vector<std::uint32_t>{1}));
  EXPECT_TRUE(first.done);
  // Markers belong to the tick that fetched them and do not pile up, so a caller that skips a tick
  // misses its markers.
  EXPECT_TRUE(pose_at(p, 1, clock).markers.empty());
}

TEST(PlaybackPose, FadeReportsItsProgressThenShowsTheNewClip) {
  // The first blend takes no time, so the step covers ticks 0 and 1 and the fade covers ticks 2 to
  // 5. The marker and the end then both fall on tick 6.
  const Program p = program_of({blend_to(3, 0, 0), Step{2}, blend_to(7, 5, 4), Marker{9}, End{}});
  const TestClock clock;
  // Ticks 0-1: clip 3 at frame 1 (the step). The fade is fetched at tick 2.
  const float weights[] = {0.25f, 0.5f, 0.75f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const ChannelPose pose = pose_at(p, 2 + i, clock);
    EXPECT_EQ(pose.clip, 7u);
    ASSERT_TRUE(pose.fade_from);
    EXPECT_EQ(*pose.fade_from, (FadeFrom{3, 1.0f}));
    // The weight is (i + 1) / 4: the first tick of a fade already shows a quarter of the new clip.
    // The last tick has weight 1 and still reports `fade_from`, which goes away one tick later.
    EXPECT_EQ(pose.weight, weights[i]);
    EXPECT_EQ(pose.frame, 5.0f);
  }
  const ChannelPose after = pose_at(p, 6, clock);
  EXPECT_EQ(after.clip, 7u);
  EXPECT_FALSE(after.fade_from);
  EXPECT_EQ(after.frame, 5.0f);
  EXPECT_EQ(after.markers, (std::vector<std::uint32_t>{9}));  // fetched in the same step
  EXPECT_TRUE(after.done);
}

TEST(PlaybackPose, BlendChoosesTheLeftHandClipAndKeepsTheClipForMinus1000) {
  const Program p =
      program_of({Blend{{0xF2, 0xF8}, {target(7), target(8), target(9)}, 0, 0}, Step{1}, End{}});
  TestClock clock;
  EXPECT_EQ(pose_at(p, 0, clock).clip, 7u);
  clock.left = true;
  // 0xF8 is the modifier at index 1, so the left hand takes the target at index 2, which is clip
  // 9.
  EXPECT_EQ(pose_at(p, 0, clock).clip, 9u);  // the clip after the 0xF8 modifier's position

  // With 0xF8 at index 0 the left hand would need a target at index 1. There is none, so the first
  // clip is used, although the clock still says left hand.
  const Program no_alternative = program_of({Blend{{0xF8}, {target(7)}, 0, 0}, End{}});
  EXPECT_EQ(pose_at(no_alternative, 0, clock).clip, 7u);

  // `kKeepAnimation` keeps the current clip but still applies the blend's frame.
  const Program keep = program_of({blend_to(3, 2, 0), blend_to(scripts::kKeepAnimation, 6, 0), Step{10}});
  const ChannelPose pose = pose_at(keep, 0, clock);
  EXPECT_EQ(pose.clip, 3u);
  EXPECT_EQ(pose.frame, 7.0f);  // moved to frame 6, then the step
}

TEST(PlaybackPose, PlayToEndRunsTheClipOutAtItsSpeed) {
  // The speed is in ticks per frame: 9 frames from 0 to the last one take 9 x 2 = 18 ticks at half
  // a frame each. Tick 9 is the tenth of them, hence frame 5.
  const Program p = program_of({blend_to(5, 0, 0), PlayToEnd{2.0f}, Marker{77}, End{}});
  const TestClock clock = ten_frame_clip();
  EXPECT_EQ(pose_at(p, 0, clock).frame, 0.5f);
  EXPECT_EQ(pose_at(p, 9, clock).frame, 5.0f);
  EXPECT_EQ(pose_at(p, 17, clock).frame, 9.0f);
  EXPECT_FALSE(pose_at(p, 17, clock).done);
  const ChannelPose end = pose_at(p, 18, clock);  // 18 ticks, then the next op
  EXPECT_EQ(end.frame, 9.0f);
  EXPECT_EQ(end.markers, (std::vector<std::uint32_t>{77}));
  EXPECT_TRUE(end.done);

  // Without a frame count the clip is taken as already at its end: nothing to wait for.
  const ChannelPose unknown = pose_at(p, 0, TestClock{});
  // The marker is fetched on tick 0 here, so `PlayToEnd` uses up no tick at all.
  EXPECT_EQ(unknown.markers, (std::vector<std::uint32_t>{77}));
}

TEST(PlaybackPose, LoopWrapsRoundTheClipForever) {
  // A loop never hands over to the next op, so the marker is not reached and the program needs no
  // `End`.
  const Program p = program_of({blend_to(5, 8, 0), Loop{1.0f}, Marker{3}});
  const TestClock clock = ten_frame_clip();
  EXPECT_EQ(pose_at(p, 0, clock).frame, 9.0f);
  // Frame 9 plus 1 gives 10, the frame count, and wraps to 0.
  EXPECT_EQ(pose_at(p, 1, clock).frame, 0.0f);
  EXPECT_EQ(pose_at(p, 2, clock).frame, 1.0f);
  EXPECT_FALSE(pose_at(p, 500, clock).done);
}

TEST(PlaybackPose, MovesReachTheirTargetOverTheirDuration) {
  const TestClock clock = ten_frame_clip();
  // A relative move of +20 from frame 3 stops at the clip's last frame, over 6 ticks.
  const Program relative = program_of({blend_to(5, 3, 0), Move{1, 20, 0, 6}, Marker{1}});
  // The target 3 + 20 = 23 is held to frame 9 before the rate is worked out, so the move covers 6
  // frames in 6 ticks. With the rate taken from 23 the first tick would show more than frame 4.
  EXPECT_EQ(pose_at(relative, 0, clock).frame, 4.0f);
  EXPECT_EQ(pose_at(relative, 4, clock).frame, 8.0f);
  EXPECT_EQ(pose_at(relative, 5, clock).frame, 9.0f);
  EXPECT_EQ(pose_at(relative, 6, clock).markers, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(pose_at(relative, 6, clock).frame, 9.0f);

  // Timing 2 without a landing tick jumps straight to the target.
  const Program landing = program_of({blend_to(5, 0, 0), Move{0, 8, 2, 0xFE}, Marker{1}});
  // Even a jump lasts one tick: the target shows at tick 0 and the marker follows at tick 1.
  EXPECT_EQ(pose_at(landing, 0, clock).frame, 8.0f);
  EXPECT_EQ(pose_at(landing, 1, clock).markers, (std::vector<std::uint32_t>{1}));

  // Timing 1 without a flight tick takes half the distance in ticks.
  const Program flight = program_of({blend_to(5, 0, 0), Move{0, 8, 1, 0xFD}, Marker{1}});
  // The 8 frames take 4 ticks, 2 frames on each.
  EXPECT_EQ(pose_at(flight, 0, clock).frame, 2.0f);
  EXPECT_EQ(pose_at(flight, 4, clock).markers, (std::vector<std::uint32_t>{1}));
}

TEST(PlaybackPose, MovesTimedToAFlightOrLandingTickAlreadyPassedStillArrive) {
  // The move is fetched at tick 10, after the step (frame 1); flight and landing were at tick 2.
  TestClock clock;
  clock.clip_frames[5] = 20;
  clock.flight_tick = 2;
  clock.landing_tick = 2;
  const Program flight = program_of({blend_to(5, 0, 0), Step{10}, Move{0, 10, 1, 0xFD}, Marker{1}});
  // The distance rule: 9 frames in 9 / 3 = 3 ticks.
  EXPECT_EQ(pose_at(flight, 10, clock).frame, 4.0f);
  // The three ticks show frames 4, 7 and 10, so the target is reached on the last tick of the move
  // and the next op is fetched on the tick after.
  EXPECT_EQ(pose_at(flight, 12, clock).frame, 10.0f);
  EXPECT_EQ(pose_at(flight, 13, clock).markers, (std::vector<std::uint32_t>{1}));

  const Program landing = program_of({blend_to(5, 0, 0), Step{10}, Move{0, 10, 2, 0xFE}, Marker{1}});
  // The move does not go back to the landing tick that has passed; it takes its one tick at 10,
  // when it is fetched.
  EXPECT_EQ(pose_at(landing, 10, clock).frame, 10.0f);  // one tick
  EXPECT_EQ(pose_at(landing, 11, clock).markers, (std::vector<std::uint32_t>{1}));

  // A flight tick still ahead sets the duration: 10 ticks from tick 10 to 20.
  clock.flight_tick = 20;
  // The same `flight` program gives a new result because `pose_at` asks the clock it is handed.
  // The 9 frames over 10 ticks make 0.9 a tick, which a float cannot hold exactly, hence the
  // tolerant comparison.
  EXPECT_FLOAT_EQ(pose_at(flight, 10, clock).frame, 1.9f);  // 1 + 0.9
  EXPECT_EQ(pose_at(flight, 19, clock).frame, 10.0f);
  EXPECT_EQ(pose_at(flight, 20, clock).markers, (std::vector<std::uint32_t>{1}));
}

TEST(PlaybackPose, ReplayFromTickZeroMatchesSteppingOnAndTheProgramsTimeline) {
  const Program p = program_of({blend_to(5, 0, 3), Marker{4}, Step{2}, Move{1, 3, 0, 4}, blend_to(6, 2, 2),
                                PlayToEnd{1.5f}, Move{0, 1, 3, 0}, Marker{8}, Step{1}, End{}});
  TestClock clock = ten_frame_clip();
  clock.clip_frames[6] = 6;
  // Worked by hand, tick by tick. A fade of 3 to clip 5 frame 0 (ticks 0-2); the marker and a
  // step to frame 1 for two ticks (3-4); +3 frames over 4 ticks, 0.75 a tick (5-8); a fade of 2
  // from clip 5 frame 4 to clip 6 frame 2 (9-10); clip 6 played to its last frame 5 at 1.5 ticks
  // a frame: ceil(3 x 1.5) = 5 ticks of 1 / 1.5 frames each, in single-precision sums, the last
  // landing on 5 (11-15); a move to frame 1 at once (16); the marker and a step to frame 2 (17);
  // the end (18 on).
  const float third = 1.0f / 1.5f;
  // The sums are written out one addition at a time, because float rounding after each step can
  // differ from a single multiplication, and the poses below are compared exactly. Despite its
  // name, `third` is two thirds of a frame.
  const float played[4] = {2.0f + third, 2.0f + third + third, 2.0f + third + third + third,
                           2.0f + third + third + third + third};
  // These two checks guard the expected values themselves: if the arithmetic here came out
  // differently, the test would stop before blaming the evaluator.
  ASSERT_EQ(played[0], 0x1.555556p+1f);  // 2.6666667
  ASSERT_EQ(played[2], 4.0f);            // the sums round back to a whole frame
  // `fade_from` and `weight` stay at their defaults, the state expected on ticks outside a fade.
  const auto pose = [](std::optional<std::uint32_t> clip, float frame,
                       std::vector<std::uint32_t> markers = {}, bool done = false) {
    ChannelPose out;
    out.clip = clip;
    out.frame = frame;
    out.markers = std::move(markers);
    out.done = done;
    return out;
  };
  // `from` is empty for the first fade, since no clip was showing before it, and the old frame is
  // then 0.
  const auto fading = [](std::optional<std::uint32_t> from, float old_frame, std::uint32_t to, float frame,
                         float weight) {
    ChannelPose out;
    out.clip = to;
    out.fade_from = FadeFrom{from, old_frame};
    out.weight = weight;
    out.frame = frame;
    return out;
  };
  const std::vector<ChannelPose> timeline = {
      fading(std::nullopt, 0, 5, 0, 1.0f / 3.0f),
      fading(std::nullopt, 0, 5, 0, 2.0f / 3.0f),
      fading(std::nullopt, 0, 5, 0, 1.0f),
      pose(5, 1, {4}),
      pose(5, 1),
      pose(5, 1.75f),
      pose(5, 2.5f),
      pose(5, 3.25f),
      pose(5, 4),
      fading(5, 4, 6, 2, 0.5f),
      fading(5, 4, 6, 2, 1.0f),
      pose(6, played[0]),
      pose(6, played[1]),
      pose(6, played[2]),
      pose(6, played[3]),
      pose(6, 5),
      pose(6, 1),
      pose(6, 2, {8}),
      pose(6, 2, {}, true),
  };
  // This one channel keeps its state across the loop, while `pose_at` gets the program and the
  // tick anew each time. The two must agree on every tick, so a caller may jump to a tick or step
  // up to it.
  Channel stepped(p);
  for (std::int32_t tick = 0; tick < 40; ++tick) {
    SCOPED_TRACE(tick);
    // The step comes before `pose()`: the first call produces tick 0, and reading first would
    // leave the channel one tick behind.
    stepped.step(clock);
    const ChannelPose replayed = pose_at(p, tick, clock);
    EXPECT_EQ(replayed, stepped.pose());
    // The timeline has 19 entries, for ticks 0 to 18. Later ticks are held against the last one,
    // as a finished channel keeps its pose and stays done.
    EXPECT_EQ(replayed, timeline[std::min<std::size_t>(static_cast<std::size_t>(tick), timeline.size() - 1)]);
  }
}

TEST(PlaybackPose, CompiledScriptPlaysAsWritten) {
  // The script needs no end instruction, because marker 1 ends it.
  const Bytes code = Bytecode().blend(5, 0, 0).step(2).move_to(6, 3).marker(1);
  auto program = compile_code(code);
  ASSERT_TRUE(program) << program.error().message();
  const TestClock clock = ten_frame_clip();
  EXPECT_EQ(pose_at(*program, 1, clock).frame, 1.0f);
  EXPECT_FLOAT_EQ(pose_at(*program, 2, clock).frame, 1.0f + 5.0f / 3.0f);  // 5 frames in 3 ticks
  // The step uses ticks 0 and 1 and the move ticks 2 to 4, so frame 6 is reached at tick 4 and the
  // marker comes at tick 5.
  EXPECT_EQ(pose_at(*program, 4, clock).frame, 6.0f);
  const ChannelPose end = pose_at(*program, 5, clock);
  EXPECT_EQ(end.clip, 5u);
  EXPECT_EQ(end.markers, (std::vector<std::uint32_t>{1}));
  EXPECT_TRUE(end.done);
}

}  // namespace
}  // namespace playback_test
