/*
 * Pins down two outward forms of the simulation's records: the number of each sampled event kind,
 * and the text that to_string gives for events, ball states and player actions. The text follows
 * one pattern throughout: the type's name, then its fields in order inside braces, with nested
 * records written the same way and optionals as Some(...) or None. The event texts run as one
 * parameterised test over a table of pairs, the states and actions as plain tests.
 */
#include "kovo_sim/events/event.hpp"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace kovo_sim {
namespace event_test {
namespace {

// The samples run from 0 to 38, the last number that 39 kinds allow. A kind inserted or removed in
// a way that shifts later numbers therefore breaks the next sample after it.
TEST(EventTest, KindsKeepTheirNumbers) {
  EXPECT_EQ(kEventKinds, 39u);
  EXPECT_EQ(Event(event::Shot{}).kind(), 0u);
  EXPECT_EQ(Event(event::Steal{}).kind(), 7u);
  EXPECT_EQ(Event(event::ShotClockViolation{}).kind(), 10u);
  EXPECT_EQ(Event(event::Fumble{}).kind(), 14u);
  EXPECT_EQ(Event(event::Combo{}).kind(), 17u);
  EXPECT_EQ(Event(event::BrevantoFrame{}).kind(), 23u);
  EXPECT_EQ(Event(event::TakeOff{}).kind(), 28u);
  EXPECT_EQ(Event(event::Slam{}).kind(), 36u);
  EXPECT_EQ(Event(event::StagedRerun{}).kind(), 38u);
  EXPECT_EQ(Event(event::PumpFakeBite{}).name(), "PumpFakeBite");
}

// The text points at a string literal, which lives for the whole program, so copies of a case stay
// valid.
struct TextCase {
  Event event;
  const char* text;
};

// gtest finds this by argument-dependent lookup, so it must stay in TextCase's namespace; without
// it a failing case would be shown as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.text; }

class EventText : public testing::TestWithParam<TextCase> {};

TEST_P(EventText, PrintsKindThenFieldsInOrder) { EXPECT_EQ(to_string(GetParam().event), GetParam().text); }

// The table covers the shapes a field can take: no fields at all, a nested Basket, an enum by
// name, an optional both set and empty, an array with negative entries, and 4294967295, which
// would print as -1 if taken as signed 32-bit.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EventText,
    testing::Values(
        TextCase{event::Steal{2, 4, true}, "Steal { player: 2, from: 4, intercepted_pass: true }"},
        TextCase{event::RimOut{}, "RimOut"},
        TextCase{event::Shot{1, 0, 2}, "Shot { player: 1, hoop: 0, points: 2 }"},
        TextCase{event::Score{1, 5, 3, rules::kovo::Basket{6, 1, 2}},
                 "Score { team: 1, player: 5, points: 3, basket: Basket { kind: 6, flags: 1, level: 2 } }"},
        TextCase{event::Pass{0, 2, ball::passing::PassStyle::GiveAndGo},
                 "Pass { from: 0, to: 2, style: GiveAndGo }"},
        TextCase{event::Trick{3, 2, 74, std::optional<std::size_t>(4), 1500},
                 "Trick { player: 3, level: 2, script: 74, fakeout: Some(4), points: 1500 }"},
        TextCase{event::Trick{3, 2, 74, std::nullopt, 750},
                 "Trick { player: 3, level: 2, script: 74, fakeout: None, points: 750 }"},
        TextCase{
            event::Combo{0, 4500, 2, {-1, -1, 10, 19, 20, 21}, 9000, -1},
            "Combo { team: 0, points: 4500, multiplier: 2, walked: [-1, -1, 10, 19, 20, 21], paid: 9000, "
            "newest: -1 }"},
        TextCase{event::TakeOff{5, true, 255, 1200},
                 "TakeOff { player: 5, leap: true, finish: 255, dunk: 1200 }"},
        TextCase{event::ReplayRoll{4294967295u}, "ReplayRoll { draw: 4294967295 }"},
        TextCase{event::StagedRerun{1, false, 10, 90, 150, 9},
                 "StagedRerun { script: 1, mirrored: false, from: 10, frames: 90, speed: 150, camera: 9 }"}),
    [](const testing::TestParamInfo<TextCase>& info) {
      // gtest needs unique names within a suite, and Trick occurs twice; the index makes them
      // Trick5 and Trick6.
      return std::string(info.param.event.name()) + std::to_string(info.index);
    });

TEST(StateText, BallStatesPrintTheirNameAndTheHolder) {
  EXPECT_EQ(to_string(ball::BallState{ball::Held{2}}), "Held { holder: 2 }");
  EXPECT_EQ(to_string(ball::BallState{ball::Shot{}}), "Shot");
  EXPECT_EQ(to_string(ball::BallState{ball::Pass{}}), "Pass");
  EXPECT_EQ(to_string(ball::BallState{ball::Loose{}}), "Loose");
}

TEST(StateText, ActionsPrintEveryFieldNestedRecordsIncluded) {
  namespace p = body::player;
  // A default-made action holds no act and prints as None, like an empty optional.
  EXPECT_EQ(to_string(p::Action{}), "None");
  EXPECT_EQ(to_string(p::Action{p::Dive{1, 12}}), "Dive { script: 1, tick: 12 }");
  p::Passing pass;
  // Must print as 0.1, not with the extra digits of the nearest float.
  pass.elapsed = 0.1f;
  pass.row = 255;
  EXPECT_EQ(to_string(p::Action{pass}), "Passing { elapsed: 0.1, row: 255, tick: 0 }");
  p::Dunking dunk;
  // Whole floats print without a decimal point: -2.0f becomes -2.
  dunk.from = {1.5f, -2.0f};
  dunk.style = p::DunkStyle::Advanced;
  dunk.row = 40;
  // The field is an optional bool, so setting it true prints Some(true) instead of plain true.
  dunk.hang = true;
  EXPECT_EQ(
      to_string(p::Action{dunk}),
      "Dunking { hoop: 0, elapsed: 0, from: [1.5, -2], to: [0, 0], style: Advanced, layup: false, tick: 0, "
      "release: 0, end: 0, row: 40, hang: Some(true) }");
  p::Stealing steal;
  // Nests an optional ClipAt inside an optional Swipe, to show that Some wraps at both depths
  // while the unset stance stays None.
  steal.swipe = body::swipe::Swipe{3, 7, body::ClipAt{12, 2.5f}, 4, true};
  EXPECT_EQ(to_string(p::Action{steal}),
            "Stealing { elapsed: 0, counter: false, swipe: Some(Swipe { script: 3, record: 7, from: "
            "Some(ClipAt { clip: 12, frame: 2.5 }), tick: 4, tested: true }), stance: None }");
  p::Trick trick;
  // A pair prints in its own round brackets, which gives the doubled ones in Some((2, 9)).
  trick.play.run.join = std::pair<std::uint8_t, std::uint8_t>{2, 9};
  const std::string text = to_string(p::Action{trick});
  // rfind with position 0 can match at the very start alone, so this is a prefix test. The trick's
  // text is long, so its start, its join field and its end are checked instead of the whole.
  EXPECT_EQ(
      text.rfind("Trick { id: TrickIdentity { slot: 0, script: 0, level: 0, equipped_row: None }, play: "
                 "Play { run: Run { pc: 0, count: 1, tick: -1, ",
                 0),
      0u)
      << text;
  EXPECT_NE(text.find("join: Some((2, 9))"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 2), " }");
}

}  // namespace
}  // namespace event_test
}  // namespace kovo_sim
