/*
 * Drives the trick step runner with small hand-built programs and checks what each tick leaves
 * behind. A run keeps its place, tick, record, frame and open span between calls, while each call
 * returns the marks, events and cues of that tick alone. Steps that take no time run on within one
 * tick until a span opens or the program ends, so the tests read timing from the tick in which a
 * mark appears. Later tests cover the code around the runner: flights and measured lengths, fading
 * poses, random odds, capsule contact, sectors about a hoop and chord slots.
 */
#include "kovo_sim/body/trick.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/tests/pose_fixture.hpp"
#include "kovo_sim/tests/step_fixture.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::body {
namespace trick_test {
namespace {

using namespace step_fixture;
// Ahead of the simulation's own names that other tests' headers may bring in.
using step_fixture::end;
using step_fixture::event;
using step_fixture::jump;
using StepRun = trick::Run;
using trick::RunStep;

// Steps a run `n` times and returns the results.
std::vector<RunStep> run_ticks(StepRun& run, const Program& p, int n, float height = 0.0f) {
  // The run comes in by reference and keeps its state, so a caller can read its fields after the
  // last tick or step it further.
  std::vector<RunStep> out;
  for (int i = 0; i < n; ++i) out.push_back(run.step(p, height));
  return out;
}

// --- The runner's clocks and spans -------------------------------------------------------------

TEST(TrickRun, FreshFirstTickRunsFromPcZeroAtTickZero) {
  // Marks are bits gathered by OR over a tick: both mark steps and the end run in the first tick,
  // giving 1 | 2 = 3.
  const Program p{mark(1), mark(2), end()};
  StepRun run;
  const RunStep s = run.step(p, 0.0f);
  EXPECT_EQ(run.tick, 0);
  EXPECT_EQ(s.marks, 3u);
  EXPECT_TRUE(run.done);
  ASSERT_TRUE(s.start.has_value());
  // A start is reported even though no step has chosen a record; the record inside it is then
  // empty.
  EXPECT_FALSE(s.start->record.has_value());
  // A done run only counts its ticks, saturating.
  run.tick = 32766;
  // Two steps are needed here: the first takes the tick from 32766 to 32767, the largest signed
  // 16-bit value, and the second shows that it stays there.
  EXPECT_EQ(run.step(p, 0.0f).marks, 0u);
  run.step(p, 0.0f);
  EXPECT_EQ(run.tick, 32767);
}

TEST(TrickRun, BlendOfLengthZeroSwitchesAtOnceAndGoesOn) {
  // The blend puts the run at frame 2, so the sweep covers 10 - 2 = 8 frames in 4 ticks, 2 a tick,
  // and the first tick already shows 4. The pc ends at 3 because it moves past the sweep as soon
  // as its span opens.
  const Program p{blend(5, 2, 0), mark(4), sweep(10, 4)};
  StepRun run;
  const RunStep s = run.step(p, 0.0f);
  EXPECT_EQ(run.record, std::optional<std::uint16_t>(5));
  EXPECT_EQ(s.marks, 4u);
  EXPECT_FLOAT_EQ(run.frame, 4.0f);  // the sweep started from frame 2 in the same tick
  EXPECT_EQ(run.pc, 3);
}

TEST(TrickRun, BlendOfThreeTicksSwitchesWhenTheSpanEnds) {
  const Program p{blend(5, 2, 3), mark(4), end()};
  StepRun run;
  const std::vector<RunStep> s = run_ticks(run, p, 4);
  // Ticks 0..2 fade with weights 1/3, 2/3, 1 and show nothing new yet.
  for (int t = 0; t < 3; ++t) EXPECT_EQ(s[static_cast<std::size_t>(t)].marks, 0u) << t;
  // A second run is stepped once, since the first has already gone through its fade. While fading,
  // shown() names the record being faded to.
  StepRun probe;
  probe.step(p, 0.0f);
  EXPECT_FLOAT_EQ(probe.shown().weight, 1.0f / 3.0f);
  EXPECT_TRUE(probe.shown().blend);
  EXPECT_EQ(probe.shown().record, std::optional<std::uint16_t>(5));
  // The fourth tick ends the span: the record switches and the next steps run in it.
  EXPECT_EQ(s[3].marks, 4u);
  EXPECT_EQ(run.record, std::optional<std::uint16_t>(5));
  // The blend's own frame is where the new record begins, so with no sweep after it the run stays
  // at 2.
  EXPECT_EQ(run.int_frame, 2);
  EXPECT_TRUE(run.done);
  EXPECT_FALSE(run.shown().blend);
}

TEST(TrickRun, SweepOverFiveTicksShowsEveryOtherFrameThenGoesOn) {
  // Ten frames over five ticks is 2 a tick. The frame reached by the last tick of a span is shown
  // for that whole tick, and the step after it runs one tick later, so the mark comes in the
  // sixth.
  const Program p{sweep(10, 5), mark(1), end()};
  StepRun run;
  const std::vector<RunStep> s = run_ticks(run, p, 6);
  std::vector<float> frames;
  // The frame lives in the run and not in the returned results, so a second run is read after each
  // step.
  StepRun again;
  for (int t = 0; t < 5; ++t) {
    again.step(p, 0.0f);
    frames.push_back(again.frame);
  }
  EXPECT_EQ(frames, (std::vector<float>{2, 4, 6, 8, 10}));
  for (int t = 0; t < 5; ++t) EXPECT_EQ(s[static_cast<std::size_t>(t)].marks, 0u);
  EXPECT_EQ(s[5].marks, 1u);
}

TEST(TrickRun, PlayReadsItsSpeedAsTheBitsOfAFloat) {
  // Kind 9 at two ticks a frame: half a frame per tick up to frame 4 over 8 ticks.
  const Program p{play(4, 8, 2.0f), end()};
  StepRun run;
  run.step(p, 0.0f);
  EXPECT_FLOAT_EQ(run.frame, 0.5f);
  ASSERT_TRUE(run.span.has_value());
  EXPECT_FLOAT_EQ(run.span->rate, 0.5f);
  // These 8 ticks make 9 in all: eight fill the span and the ninth runs the end, leaving the frame
  // at 4.
  run_ticks(run, p, 8);
  EXPECT_FLOAT_EQ(run.frame, 4.0f);
  EXPECT_TRUE(run.done);
  // A speed below 0.001 (NaN included) counts as 0.001.
  StepRun fast;
  // The rate is one over the speed, so 0.001 gives 1 / 0.001 = 1000 frames a tick. The length of 2
  // keeps the span open after one step, so its rate can still be read.
  fast.step(Program{play(200, 2, std::numeric_limits<float>::quiet_NaN())}, 0.0f);
  EXPECT_FLOAT_EQ(fast.span->rate, 1000.0f);
}

TEST(TrickRun, LoopAtTwoTicksAFrameWrapsToZeroAndNeverEnds) {
  // Half a frame a tick: 39 ticks reach 19.5, and the 40th would reach 20, the loop's length,
  // which reads as frame 0 again.
  const Program p{loop(20, 2.0f), end()};
  StepRun run;
  const std::vector<RunStep> s = run_ticks(run, p, 39);
  EXPECT_FLOAT_EQ(run.frame, 19.5f);
  run.step(p, 0.0f);
  EXPECT_FLOAT_EQ(run.frame, 0.0f);
  EXPECT_EQ(run.int_frame, 0);
  run_ticks(run, p, 500);
  EXPECT_FALSE(run.done);
}

TEST(TrickRun, LongestSpanEndsInsteadOfWrappingItsCounter) {
  // 65535 is the largest length a 16-bit field holds. The loop below allows one tick more, just
  // enough for the mark after the span; a counter that wrapped to 0 would start the span over and
  // the mark would not come.
  const Program p{play(1, 65535, 65534.0f), mark(8)};
  StepRun run;
  std::uint32_t marks = 0;
  for (int t = 0; t < 65536 && marks == 0; ++t) marks = run.step(p, 0.0f).marks;
  EXPECT_EQ(marks, 8u);
  EXPECT_EQ(run.tick, 32767);  // the tick saturated long before
}

// --- Branches ------------------------------------------------------------------------------------

TEST(TrickRun, EveryJumpsWhenTheCallbackIsAMultiple) {
  struct Case {
    std::uint8_t a;
    std::uint32_t answer;
    bool jumps;
  };
  // The branch jumps when the answer divides evenly by a: 6 by 3 does, 1 by 3 does not. An a of 0
  // has to be handled before dividing, and it jumps.
  for (const Case& c : {Case{0, 1, true}, Case{1, 1, true}, Case{3, 1, false}, Case{3, 6, true}}) {
    const Program p{every(c.a, 3), mark(1), end(), mark(2), end()};
    StepRun run;
    // Counts the calls to the callback. It must be asked exactly once in every case, even with a =
    // 0, where the divisor leaves nothing to decide.
    std::uint32_t asked = 0;
    auto answer = [&] {
      ++asked;
      return c.answer;
    };
    const RunStep s = run.step_rolling(p, 0.0f, trick::Callback::of(answer));
    EXPECT_EQ(s.marks, c.jumps ? 2u : 1u) << int{c.a} << " " << c.answer;
    EXPECT_EQ(asked, 1u);
  }
  // StepRun::step answers 1.
  StepRun run;
  // 1 is not a multiple of 3, so the plain step falls through to mark(1) and ends there.
  EXPECT_EQ(run.step(Program{every(3, 3), mark(1), end(), mark(2)}, 0.0f).marks, 1u);
}

TEST(TrickRun, ClipAndHangBranchesJumpOrRunAndSkip) {
  // [branch to pc 2 skipping one step after it] mark 1, mark 2, mark 4.
  const Program by_clip{if_clip(7, 1, 1), mark(1), mark(2), mark(4)};
  // Both branches act as an if and else. Jumping adds the offset to the pc after the branch, 0 + 1
  // + 1 = 2, and gives 2 | 4. Not jumping runs one step, mark(1), then skips one, mark(2), and
  // gives 1 | 4.
  const Program by_hang{if_hang(1, 1), mark(1), mark(2), mark(4)};
  struct Case {
    const char* name;
    const Program* program;
    std::optional<std::uint16_t> record;
    std::optional<bool> hang;
    std::uint32_t marks;
    bool asked;
  };
  const Case cases[] = {
      {"shows the clip: jumps", &by_clip, 7, std::nullopt, 2 | 4, false},
      {"another clip: runs, then skips", &by_clip, 8, std::nullopt, 1 | 4, false},
      {"no clip: runs, then skips", &by_clip, std::nullopt, std::nullopt, 1 | 4, false},
      {"hanging: runs, then skips", &by_hang, std::nullopt, true, 1 | 4, false},
      {"not hanging: jumps", &by_hang, std::nullopt, false, 2 | 4, false},
      {"unanswered: jumps and asks", &by_hang, std::nullopt, std::nullopt, 2 | 4, true},
  };
  for (const Case& c : cases) {
    StepRun run;
    run.record = c.record;
    // The hang answer has three states. Left empty it takes the same way as false, but the result
    // also tells the caller that the question came up.
    run.hang = c.hang;
    const RunStep s = run.step(*c.program, 0.0f);
    EXPECT_EQ(s.marks, c.marks) << c.name;
    EXPECT_EQ(s.hang_asked, c.asked) << c.name;
    EXPECT_TRUE(run.done) << c.name;
  }
}

TEST(TrickRun, RelativeBranchesPastTheLastPcEndTheProgram) {
  // The ten marks put the branch at pc 10, so its offset counts from 11 and leads to 261. Cut to
  // eight bits that would be 5, and the run would go round the marks again; instead it stops with
  // pc 255.
  Program p(10, mark(1));
  p.push_back(if_clip(7, 250, 0));  // 11 + 250 lies past 255
  p.push_back(mark(2));
  StepRun run;
  run.record = 7;
  const RunStep s = run.step(p, 0.0f);
  EXPECT_EQ(s.marks, 1u);
  EXPECT_TRUE(run.done);
  EXPECT_EQ(run.pc, 255);
}

TEST(TrickRun, ShownTestMatchesAnyOfItsTwelveValues) {
  // The values 11 (b), 12, 13 (c), 14, 15 (d's halves) and 20..26 (e0..e6); e7 is not read.
  Step test = make(33, 2, 11, halves(12, 13), std::bit_cast<float>(halves(14, 15)));
  // Fills e with 20 to 27, each value different from the others, so a match tells which field was
  // read. 27 sits in e7 and must not match.
  for (std::size_t i = 0; i < 8; ++i) test.e[i] = static_cast<std::uint16_t>(20 + i);
  const Program p{test, mark(1), mark(2)};
  // Builds a fresh run for each question. A jump goes to pc 2 and collects 2 alone; without it
  // both marks run and give 3.
  const auto jumps = [&](std::optional<std::uint16_t> record, std::optional<std::uint16_t> before) {
    StepRun run;
    run.record = record;
    run.before = before;
    return run.step(p, 0.0f).marks == 2u;
  };
  for (std::uint16_t v : {11, 12, 13, 14, 15, 20, 26}) EXPECT_TRUE(jumps(v, std::nullopt)) << v;
  EXPECT_FALSE(jumps(27, std::nullopt));  // e7
  EXPECT_FALSE(jumps(30, 11));            // the record shown decides when present
  EXPECT_TRUE(jumps(std::nullopt, 11));   // otherwise the one before
  EXPECT_FALSE(jumps(std::nullopt, std::nullopt));
  // A record of 0 never matches, not even zero fields.
  const Program zeros{make(33, 2), mark(1), mark(2)};
  // A step made without values holds zeros in the compared fields, so a plain comparison would
  // match record 0. Marks of 3 show that the branch was not taken.
  StepRun run;
  run.record = 0;
  EXPECT_EQ(run.step(zeros, 0.0f).marks, 3u);
}

TEST(TrickRun, AbsoluteBranchesFollowLeftAndAsked) {
  const Program p{if_right(3), mark(1), end(), if_asked(5), mark(2), mark(4)};
  for (const bool left : {false, true}) {
    for (const bool asked : {false, true}) {
      StepRun run;
      run.left = left;
      run.asked = asked;
      const std::uint32_t marks = run.step(p, 0.0f).marks;
      // Left runs fall through to mark(1) and end. The others land on the asked branch at pc 3:
      // asked jumps to pc 5 for 4 alone, not asked runs both last marks, 2 | 4 = 6. Left wins over
      // asked because its branch comes first.
      const std::uint32_t want = left ? 1u : (asked ? 4u : 6u);
      EXPECT_EQ(marks, want) << left << asked;
    }
  }
  StepRun run;
  EXPECT_EQ(run.step(Program{go_to(2), mark(1), mark(2)}, 0.0f).marks, 2u);
}

TEST(TrickRun, LeftRunsBlendToTheHighHalfAndPickByTheirSelector) {
  StepRun left;
  left.left = true;
  // The record field holds two halves, 5 low and 6 high; a run that is not left would take the 5,
  // as the blends above do.
  left.step(Program{blend(5, 0, 0, 6)}, 0.0f);
  EXPECT_EQ(left.record, std::optional<std::uint16_t>(6));
  // Kind 3 picks by `side` when b has 0x100, by `handed` otherwise.
  for (const bool by_side : {false, true}) {
    StepRun run;
    // Only side is set and handed keeps its default, so the two selectors disagree: reading side
    // gives 6, reading handed gives 5.
    run.side = true;
    run.step(Program{make(3, 0, by_side ? 0x100 : 0, halves(5, 6))}, 0.0f);
    EXPECT_EQ(run.record, std::optional<std::uint16_t>(by_side ? 6 : 5));
  }
  // 0xFFFF keeps the record and remembers nothing new as the one before.
  StepRun keep;
  keep.record = 9;
  keep.step(Program{keep_record(3)}, 0.0f);
  EXPECT_EQ(keep.record, std::optional<std::uint16_t>(9));
  EXPECT_EQ(keep.int_frame, 3);
  EXPECT_FALSE(keep.before.has_value());
  // A done run would only count its ticks. Clearing done and setting the pc back to 0 lets the
  // same run take a second program while it still holds record 9.
  keep.done = false;
  keep.pc = 0;
  keep.step(Program{blend(4, 0, 0)}, 0.0f);
  // The blend to 4 really replaces a record, so the 9 it replaces is now remembered.
  EXPECT_EQ(keep.before, std::optional<std::uint16_t>(9));
}

// --- Results -------------------------------------------------------------------------------------

TEST(TrickRun, NinthEventIsDroppedWhileMarksStillCollect) {
  Program p;
  // Each event is followed by a mark of its own bit. The ninth mark, 1 << 8, comes after the event
  // that found no room, so 0x1FF shows that the run went on past it.
  for (std::uint8_t i = 0; i < 9; ++i) {
    p.push_back(event(16, i));
    p.push_back(mark(1u << i));
  }
  p.push_back(end());
  StepRun run;
  const RunStep s = run.step(p, 0.0f);
  for (std::uint8_t i = 0; i < 8; ++i) {
    EXPECT_EQ(s.events[i].kind, 16);
    EXPECT_EQ(s.events[i].a, i);
  }
  EXPECT_EQ(s.marks, 0x1FFu);
}

TEST(TrickRun, FlagsCuesAndReleasesLandInTheirParts) {
  // Only the low byte of b reaches the cue: 0x1203 arrives as 3.
  Step cue = make(5, 9, 0x1203);
  const Program p{cue4(),   cue,      make(6, 1, 2),  make(7, 3, 4), flag(0),
                  flag(5),  flag(7),  flag(16),       flag(27),      flag(53),
                  flag(18), flag(99), release(0x402), make(14),      end()};
  StepRun run;
  const RunStep s = run.step(p, 0.0f);
  EXPECT_TRUE(s.cue4);
  EXPECT_EQ(s.cue5, (std::pair<std::uint8_t, std::uint8_t>{9, 3}));
  EXPECT_EQ(s.cue6, (std::pair<std::uint8_t, std::uint8_t>{1, 2}));
  EXPECT_EQ(s.cue7, (std::pair<std::uint8_t, std::uint8_t>{3, 4}));
  EXPECT_TRUE(s.flag0 && s.flag5 && s.flag7 && s.flag16 && s.flag27 && s.flag53);
  EXPECT_EQ(s.marks2, 0x402u);
  EXPECT_TRUE(s.bit10);
  // Events: the cue and kind 13 with a 18, in order; a = 99 does nothing.
  EXPECT_EQ(s.events[0].kind, 4);
  // The cues of kinds 5 to 7, the release and the flags with a part of their own use up no event
  // slot, so the flag with a = 18 comes right behind the first cue.
  EXPECT_EQ(s.events[1].kind, 13);
  EXPECT_EQ(s.events[1].a, 18);
  EXPECT_EQ(s.events[2].kind, trick::kEmptyEvent);
}

TEST(TrickRun, JumpsSetTheLandingByTheAirtimeLaw) {
  struct Case {
    float height;
    float vy;
    std::int16_t landing;
  };
  // Down from 3 ft with no vertical speed takes 24 ticks; from the floor 1.
  for (const Case& c : {Case{0.0f, 0.0f, 1}, Case{3.0f, 0.0f, 24}, Case{0.0f, 0.2f, 36}}) {
    // With the fall of 0.01125 ft a tick per tick that the landing-point test uses, 3 ft take
    // sqrt(2 x 3 / 0.01125) = 23.1 ticks, and going up at 0.2 ft a tick and back takes 2 x 0.2 /
    // 0.01125 = 35.6. Both count up to the next whole tick, 24 and 36.
    StepRun run;
    const RunStep s = run.step(Program{jump(c.vy, 7, 99), end()}, c.height);
    EXPECT_EQ(run.landing, c.landing) << c.height << " " << c.vy;
    ASSERT_TRUE(s.jump.has_value());
    EXPECT_EQ(s.jump->b, 7);
    EXPECT_EQ(s.jump->c, 99);
    // A jump is reported twice, in its own part and as an event of kind 12 in the ordinary list.
    EXPECT_EQ(s.events[0].kind, 12);
  }
  // Kinds 18 and 19 set it the same way; no jump part.
  StepRun run;
  const RunStep s = run.step(Program{make(18, 0, 0, 0, 0.0f), end()}, 3.0f);
  EXPECT_EQ(run.landing, 24);
  EXPECT_FALSE(s.jump.has_value());
}

TEST(TrickRun, LandSweepsUntilTheLandingTick) {
  struct Case {
    const char* name;
    std::int16_t land_at;
    Program program;
    float height;
    int ticks;  // the sweep's length
  };
  // The sweep's length is the landing tick less the tick it starts in, and at least 1. Started at
  // tick 0 with landing 5 it lasts 5; started at tick 3, after the leading sweep, with landing 0
  // it lasts 1.
  const Case cases[] = {
      {"the world's landing tick", 5, Program{land(10), mark(1)}, 0.0f, 5},
      {"no landing known: one tick", -1, Program{land(10), mark(1)}, 0.0f, 1},
      {"a jump's landing", -1, Program{jump(0.0f), land(10), mark(1)}, 3.0f, 24},
      {"a landing already past: one tick", 0, Program{sweep(4, 3), land(10), mark(1)}, 0.0f, 1},
  };
  for (const Case& c : cases) {
    StepRun run;
    run.land_at = c.land_at;
    int ticks = 0;
    bool synced = false;
    int start = -1;
    // The bound of 100 lies well above the longest case, 24 ticks, so a sweep that fails to end
    // fails the checks instead of hanging the test.
    for (int t = 0; t < 100; ++t) {
      const RunStep s = run.step(c.program, c.height);
      if (s.synced) {
        synced = true;
        start = t;
      }
      if (s.marks != 0) {
        // The mark runs in the tick after the sweep's last one, so the distance from the starting
        // tick is the length itself. In the last case that is 4 - 3 = 1.
        ticks = t - start;
        break;
      }
    }
    EXPECT_TRUE(synced) << c.name;
    EXPECT_EQ(ticks, c.ticks) << c.name;
    // The sweep reaches frame 10 however short it is; the length changes only its rate.
    EXPECT_EQ(run.int_frame, 10) << c.name;
  }
}

TEST(TrickRun, FlySweepsOverTheFlight) {
  StepRun run;
  run.flight = 6;
  // The step names the frame to reach and the run's flight gives the ticks: 12 frames in 6 ticks.
  const Program p{fly(12), mark(1)};
  int t = 0;
  while (run.step(p, 0.0f).marks == 0) ++t;
  EXPECT_EQ(t, 6);
}

TEST(TrickRun, ProgramRunningOffItsEndIsDone) {
  StepRun run;
  const Program p{sweep(2, 2)};
  run_ticks(run, p, 2);
  EXPECT_FALSE(run.done);
  run.step(p, 0.0f);
  EXPECT_TRUE(run.done);
  // The third step, which finds no step left, shows nothing new and is not counted in the measure.
  EXPECT_EQ(trick::measure(p, 0), 2);
  EXPECT_EQ(trick::measure(Program{}, 0), 0);
}

TEST(TrickRun, LoopWithinOneTickStopsWithAPanicNamingThePc) {
  StepRun run;
  // The jump at pc 1 leads to itself and opens no span, so the tick could not end. The panic must
  // name pc 1, the step that goes round, rather than the start of the program.
  const Program p{mark(1), go_to(1)};
  try {
    run.step(p, 0.0f);
    FAIL() << "no panic";
  } catch (const kovo_base::Panic& e) {
    EXPECT_NE(std::string(e.what()).find("pc 1"), std::string::npos) << e.what();
  }
  // 1024 steps in one tick are allowed.
  Program long_tick(254, mark(1));
  // The program fills pcs 0 to 254 and runs all 255 steps in one tick, so a long straight program
  // must not be taken for a loop.
  long_tick.push_back(end());
  StepRun fine;
  EXPECT_NO_THROW(fine.step(long_tick, 0.0f));
}

TEST(TrickRun, LoopingProgramMeasures4095) {
  // 4095 is the measure given to a program that does not end. The others add up their spans, 4 +
  // 10 = 14, or take the flight passed in, 42.
  EXPECT_EQ(trick::measure(Program{loop(8, 1.0f)}, 0), 4095);
  EXPECT_EQ(trick::measure(Program{blend(1, 0, 4), sweep(10, 10), end()}, 0), 14);
  EXPECT_EQ(trick::measure(Program{fly(10), end()}, 42), 42);
}

TEST(TrickRun, ReusedResultsEqualFreshOnes) {
  const Program p{blend(5, 0, 2), mark(1),       event(16, 3), event(17, 4), jump(0.1f),
                  sweep(8, 3),    make(5, 1, 2), flag(27),     every(2, 0),  end()};
  StepRun fresh;
  StepRun reused;
  // Kept across the whole loop on purpose: each step must clear what the last one wrote, or old
  // marks and events would show in quiet ticks.
  RunStep out;
  // The 40 ticks cover all the stages: the fade in ticks 0 and 1, the busy tick 2, the rest of the
  // sweep, then tick 5, where every(2, 0) gets the answer 1 and does not jump back, so the run
  // ends. The ticks after it check a done run.
  for (int t = 0; t < 40; ++t) {
    const RunStep want = fresh.step(p, 1.0f);
    reused.step(p, 1.0f, out);
    ASSERT_EQ(out, want) << t;
  }
}

TEST(TrickRun, SteppingAllocatesNothing) {
  // Built before the meter, because putting the program together allocates; inside the metered
  // part it would be counted.
  const Program p{blend(5, 0, 2), mark(1), event(16), sweep(8, 3), every(2, 0), end()};
  StepRun run;
  kovo_testkit::Meter meter;
  for (int t = 0; t < 50; ++t) run.step(p, 0.0f);
  EXPECT_EQ(meter.count(), 0u);
}

// --- Tricks --------------------------------------------------------------------------------------

TEST(TrickPlay, NewTakesItsFlightFromTheTrickId) {
  const std::pair<std::uint16_t, std::uint8_t> flights[] = {{21, 42}, {23, 54}, {36, 32}, {60, 69},
                                                            {61, 38}, {69, 28}, {22, 0},  {75, 0}};
  // Ids 22 and 75 stand for tricks without a flight of their own and get 0.
  for (const auto& [id, flight] : flights) {
    const trick::Play play(id, true, 0x00150300);
    EXPECT_EQ(play.run.flight, flight) << id;
    EXPECT_TRUE(play.run.left);
    // The word is kept whole and does not choose the flight: its high half is 21 in each case, yet
    // each id gets its own number.
    EXPECT_EQ(play.word, 0x00150300);
    // No tick has run yet; the first step brings the count to 0.
    EXPECT_EQ(play.run.tick, -1);
    EXPECT_FALSE(play.faked.has_value());
  }
}

TEST(TrickPlay, LengthsAreMeasuredOnceWithTheFlightAndSecondsFollow) {
  // Trick 21 flies 42 ticks; row 75 is the clear-out, also read for ids past it.
  auto t = tables({{{Table::Trick, 21}, Program{fly(30), end()}},
                   {{Table::Trick, 75}, Program{sweep(9, 9), end()}},
                   {{Table::Trick, 3}, Program{loop(4, 1.0f)}}});
  // The 30 in the program is a frame, not a time. The length is the 42 ticks of the trick's
  // flight.
  EXPECT_EQ(trick::length(*t, 21), 42);
  EXPECT_EQ(trick::length(*t, 75), 9);
  EXPECT_EQ(trick::length(*t, 300), 9);
  EXPECT_EQ(trick::length(*t, 3), 4095);
  // A row without a program measures 0 and does not fail.
  EXPECT_EQ(trick::length(*t, 4), 0);
  EXPECT_FLOAT_EQ(player::trick_seconds(*t, 21 << 16), 42.0f / 60.0f);
  // The id is the high half read without a sign. This word is negative as an integer, but its id
  // must be 65535, which falls back to row 75 and its 9 ticks, not -1.
  EXPECT_FLOAT_EQ(player::trick_seconds(*t, static_cast<std::int32_t>(0xFFFF0000u)), 9.0f / 60.0f);
}

TEST(TrickPose, BlendsFromTheClipItCameFromWhileFading) {
  const pose::Poses poses = pose_fixture::standard();
  const pose::Scales scales{1.0f, 1.0f, 1.0f};
  const pose::Placement at{1.0f, 0.0f, 2.0f, 512};
  const trick::Shown fading{true, 0.5f, pose_fixture::kRamp, 4.0f};
  const ClipRef from = ClipAt{pose_fixture::kDribble, 3.0f};
  // The expected pose comes straight from the pose table, with the clip being left first and the
  // trick's record second, so swapped arguments or frames would show.
  EXPECT_EQ(trick::pose(poses, fading, from, scales, at),
            poses.blend(pose::clip_arg(pose_fixture::kDribble, 3.0f, true),
                        pose::clip_arg(pose_fixture::kRamp, 4.0f, false), scales, at, 0.5f));
  // Without a clip to fade from, or not fading: the shown record alone.
  const auto alone = poses.pose(pose::clip_arg(pose_fixture::kRamp, 4.0f, false), scales, at);
  EXPECT_EQ(trick::pose(poses, fading, std::nullopt, scales, at), alone);
  EXPECT_EQ(trick::pose(poses, trick::Shown{false, 0.0f, pose_fixture::kRamp, 4.0f}, from, scales, at),
            alone);
  // Nothing shown, or a record the poses lack.
  EXPECT_FALSE(trick::pose(poses, trick::Shown{}, from, scales, at).has_value());
  // A record that the table lacks gives an empty result, which callers have to check before using
  // the pose.
  EXPECT_FALSE(trick::pose(poses, trick::Shown{false, 0.0f, pose_fixture::kNoEntry, 0.0f}, from, scales, at)
                   .has_value());
}

// --- Odds ----------------------------------------------------------------------------------------

TEST(TrickOdds, KnockOddsFollowTheBandsAndTheirDraws) {
  struct Case {
    std::int32_t a;
    std::uint32_t p1;
    std::uint32_t p2;
  };
  // 80 lies in the 51..100 band: (30 x 20 + 50 x 30) / 50 = 42 and 10.
  for (const Case& c : {Case{0, 10, 10}, Case{80, 42, 10}, Case{250, 90, 2}}) {
    // Counted so that the test can tell that the knocked branch was checked at all. Even at the
    // lowest odds, 10 percent, about 30 of 300 seeds should knock.
    int knocks = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
      rng::Rng generator(seed);
      rng::Rng copy = generator;
      // The copy replays the draws in the order the function makes them. The remainder must lie
      // below the odds, so at 42 percent 41 knocks and 42 does not.
      const std::uint32_t r1 = copy.next_u32();
      const bool knocked = r1 % 100 < c.p1;
      const std::uint32_t r2 = (knocked || c.a <= 100) ? copy.next_u32() : 0;
      // The result has two layers: empty means no knock, and the value inside says whether the
      // second draw also fell below its odds.
      const std::optional<bool> result = trick::knock_odds(generator, c.a);
      ASSERT_EQ(result.has_value(), knocked) << c.a << " seed " << seed;
      if (knocked) {
        EXPECT_EQ(*result, r2 % 100 < c.p2);
      }
      // Both draws for a difference of 100 or less; above it the second only after a knock.
      EXPECT_EQ(generator, copy) << c.a << " seed " << seed;
      knocks += knocked ? 1 : 0;
    }
    EXPECT_GT(knocks, 0) << c.a;
  }
}

TEST(TrickOdds, FumbleChanceByRatingAndLevel) {
  struct Case {
    std::int32_t rating;
    std::int32_t level;
    std::uint32_t percent;
  };
  const Case cases[] = {
      {0, 0, 100}, {0, 9, 100}, {99, 6, 3},  {40, 5, 90},   {20, 1, 0}, {20, 2, 30},
      {20, 3, 60}, {85, 5, 15}, {100, 6, 0}, {60, 10, 100}, {60, 2, 0}, {1, 4, 99},
  };
  for (const Case& c : cases) {
    // A higher level raises the chance and a better rating lowers it: rating 20 gives 0, 30 and 60
    // at levels 1, 2 and 3, while at level 5 rating 40 gives 90 and rating 85 gives 15.
    EXPECT_EQ(trick::fumble_chance(c.rating, c.level), c.percent) << c.rating << " " << c.level;
  }
}

// --- Capsules ------------------------------------------------------------------------------------

TEST(TrickCapsules, MeetByTheirNearestPoints) {
  using trick::Capsule;
  struct Case {
    const char* name;
    Capsule p;
    Capsule q;
    float distance;
  };
  const Case cases[] = {
      // Crossing one foot above the middle of P.
      {"crossing", {{0, 0, 0}, {2, 0, 0}, 0.5f, 0.0f}, {{1, 1, -1}, {1, 1, 1}, 0.5f, 0.0f}, 1.0f},
      // Parallel segments are compared by their start points only.
      {"parallel",
       {{0, 0, 0}, {10, 0, 0}, 0.5f, 0.0f},
       {{5, 3, 0}, {15, 3, 0}, 0.5f, 0.0f},
       std::sqrt(34.0f)},
      // A crossing beyond Q's end leaves Q at its start.
      {"past the end",
       {{0, 0, 0}, {2, 0, 0}, 0.5f, 0.0f},
       {{1, 1, 1}, {1, 1, 3}, 0.5f, 0.0f},
       std::sqrt(2.0f)},
      // An extension reaches on past p1.
      {"extended", {{0, 0, 0}, {1, 0, 0}, 0.5f, 2.0f}, {{2.5f, 1, -1}, {2.5f, 1, 1}, 0.5f, 0.0f}, 1.0f},
  };
  for (const Case& c : cases) {
    // Two capsules meet when the distance is no more than both radii together, 0.5 + 0.5 = 1, so a
    // bare touch counts. In the parallel case the starts lie 5 and 3 ft apart, sqrt(25 + 9),
    // though the lines are only 3 ft apart. In the extended case the first capsule reaches x = 1 +
    // 2 = 3 and so passes under 2.5.
    const auto [meet, d] = trick::capsules_meet(c.p, c.q);
    EXPECT_FLOAT_EQ(d, c.distance) << c.name;
    EXPECT_EQ(meet, d <= 1.0f) << c.name;
  }
}

TEST(TrickCapsules, TouchTestsTheListAgainstTheBodyAndClampsBones) {
  const pose::Poses poses = pose_fixture::standard();
  const pose::Scales scales{1.0f, 1.0f, 1.0f};
  const auto standing = [&](float x, float z) {
    return *poses.pose(pose::clip_arg(pose_fixture::kStand, 0.0f, false), scales, {x, 0.0f, z, 512});
  };
  const auto a = standing(0.0f, 0.0f);
  // A capsule from A's shoulder to his root, slanting across the other body's upright trunk
  // placed under its middle, or 5 ft beside it.
  const pose::Vec3 mid = kovo_base::vec::midpoint(a.bones[13].position, a.bones[0].position);
  // The other body stands at the arm's middle on the floor plan, so its trunk crosses the slanting
  // capsule. Lying parallel, the two would be compared by their start points alone.
  const auto near = standing(mid[0], mid[2]);
  const auto far = standing(mid[0] + 5.0f, mid[2]);
  const trick::BoneCapsule arm{13, 0, 0.3f, 0.0f};
  EXPECT_TRUE(trick::capsules_touch(std::span(&arm, 1), a, near));
  EXPECT_FALSE(trick::capsules_touch(std::span(&arm, 1), a, far));
  EXPECT_FALSE(trick::capsules_touch({}, a, near));
  // Bones past 21 read the head: a capsule from bone 40 to the head is a point at the head.
  const trick::BoneCapsule past{40, 21, 0.3f, 0.0f};
  const trick::BoneCapsule head{21, 21, 0.3f, 0.0f};
  EXPECT_EQ(trick::capsules_touch(std::span(&past, 1), a, near),
            trick::capsules_touch(std::span(&head, 1), a, near));
}

// --- Directions and chords -----------------------------------------------------------------------

TEST(TrickDirections, SectorsAroundAHoop) {
  const std::array<float, 2> hoop{36.75f, 0.0f};
  struct Case {
    std::array<float, 2> player;
    std::uint8_t sector;
    std::uint8_t half;
  };
  for (const Case& c :
       {Case{{20.0f, 0.0f}, 4, 2}, Case{{36.75f, 10.0f}, 2, 1}, Case{{36.75f, -10.0f}, 6, 3}}) {
    // The sector is checked on its own and again through sector_half, so the two must agree. The
    // half is the sector divided by two: 4, 2 and 6 give 2, 1 and 3.
    EXPECT_EQ(timing::sector(256, hoop, c.player), c.sector);
    const auto [sector, half] = trick::sector_half(256, hoop, c.player);
    EXPECT_EQ(sector, c.sector);
    EXPECT_EQ(half, c.half);
  }
}

TEST(TrickDirections, AirtimeLaw) {
  // The result stays within 1 to 255: no height and no speed still take one tick, and the fall
  // from a million feet, thousands of ticks long, stops at 255. NaN needs its own answer because
  // C++ leaves its conversion to an integer undefined.
  EXPECT_EQ(timing::airtime(0.0f, 0.0f), 1);
  EXPECT_EQ(timing::airtime(0.0f, 3.0f), 24);
  EXPECT_EQ(timing::airtime(-50.0f, 1.0e6f), 255);
  EXPECT_EQ(timing::airtime(std::numeric_limits<float>::quiet_NaN(), 0.0f), 1);
}

TEST(TrickChords, NativeSlotOfAChord) {
  const std::pair<std::uint8_t, std::optional<std::uint8_t>> cases[] = {{0xF0, 0},
                                                                        {0x70, 1},
                                                                        {0xB0, 2},
                                                                        {0xD0, 3},
                                                                        {0xE0, 4},
                                                                        {0x30, 5},
                                                                        {0x50, 6},
                                                                        {0x90, 7},
                                                                        {0x60, 8},
                                                                        {0xA0, 9},
                                                                        {0xC0, 10},
                                                                        {0x10, std::nullopt},
                                                                        {0x00, std::nullopt},
                                                                        {0x3F, 5}};
  // Only the high four bits choose the slot, so 0x3F reads as 0x30. All four bits give 0, three
  // give 1 to 4 and two give 5 to 10, in an order that does not follow the numbers: 0x90 comes
  // before 0x60. The single bit 0x10 and no bits at all have no slot.
  for (const auto& [chord, slot] : cases) EXPECT_EQ(player::NativeTricks::slot(chord), slot) << int{chord};
}

}  // namespace
}  // namespace trick_test
}  // namespace kovo_sim::body
