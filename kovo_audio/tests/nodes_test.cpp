/*
 * Steps single nodes of a sound program by hand and compares their outputs with worked numbers. A
 * Stepper owns a node, the cell holding its inputs, outputs and state, and all that evaluate needs
 * around it; each step writes inputs, evaluates once and returns out0. The cell lives on between
 * steps, so the order of calls within a test is part of what it checks. Time also runs by steps,
 * one step standing for 10 ms in the timed kinds.
 */
#include "kovo_audio/aems/nodes.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace nodes_test {
namespace {

using kovo_audio::aems::Cell;
using kovo_audio::aems::make_cell;
using kovo_audio::aems::Mixer;
using kovo_audio::aems::Node;
using kovo_audio::aems::port_value;
using kovo_audio::aems::Program;
using kovo_audio::aems::Random;
using kovo_audio::aems::Started;
using kovo_audio::aems::StepContext;
using kovo_audio::aems::VoiceParams;
using kovo_audio::aems::VoiceStatus;
using Values = std::vector<std::int32_t>;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Fills the mixer place in the step context: it returns a default Started and knows no voice. No
// test here uses kind 4, the voice kind of the engine tests.
class Silent : public Mixer {
 public:
  Started start(std::size_t, std::uint64_t, const VoiceParams&) override { return {}; }
  void update(std::uint32_t, const VoiceParams&) override {}
  void stop(std::uint32_t) override {}
  std::optional<VoiceStatus> status(std::uint32_t) override { return std::nullopt; }
};

Node node(std::uint8_t kind, std::uint8_t inputs, Values params = {}, Values table = {}) {
  Node n;
  n.kind = kind;
  n.inputs = inputs;
  n.params = std::move(params);
  n.table = std::move(table);
  return n;
}

// One node stepped on its own, outside an engine.
struct Stepper {
  // Members are set up in the order they are declared, so node must stay declared before cell:
  // make_cell reads the stored node, not the parameter, which has been moved from.
  explicit Stepper(Node n, std::uint32_t seed = 1) : node(std::move(n)), cell(make_cell(node)), rng(seed) {}

  // Sets the inputs given (the rest keep their values), steps once and gives out0.
  std::int32_t step(const Values& in = {}) {
    // Surplus values are ignored rather than written past the cell's inputs.
    for (std::size_t i = 0; i < in.size() && i < cell.inputs.size(); ++i) cell.inputs[i] = in[i];
    // The context is built anew for each step but refers to the Stepper's generator, queue and
    // drop count, so draws and sends add up over steps.
    StepContext context{mixer, 0, program, rng, sends, dropped};
    kovo_audio::aems::evaluate(node, cell, context);
    return cell.out[0];
  }
  // out0 after each step of the same inputs.
  Values steps(std::size_t count, const Values& in) {
    Values out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(step(in));
    return out;
  }

  Node node;
  Cell cell;
  Silent mixer;
  Program program;
  Random rng;
  std::deque<std::vector<std::int32_t>> sends;
  std::uint64_t dropped = 0;
};

TEST(Nodes, ArithmeticKindsWrapAndReadMissingInputsAsZero) {
  struct Case {
    const char* shape;
    Node node;
    Values in;
    std::int32_t out;
  };
  // Kind 11 adds as many inputs as its first parameter says: 40 + 50 + 60 = 150, capped at 100.
  // Kind 13 fits 10 x 6 x 4 / (2 x 2) = 60, dividing by p0 once for each input after the first.
  // The kMin and kMax rows pin results that plain signed arithmetic would leave undefined, such as
  // kMin / -1, which must give 0.
  const Case cases[] = {
      {"9 selects input in0", node(9, 3), {2, 11, 22}, 22},
      {"9 with in0 0", node(9, 3), {0, 11, 22}, 0},
      {"9 with in0 past the inputs", node(9, 3), {3, 11, 22}, 0},
      {"11 capped", node(11, 3, {3, 100}), {40, 50, 60}, 100},
      {"11 of two inputs", node(11, 3, {2, 1000}), {40, 50, 60}, 90},
      {"11 past the inputs", node(11, 3, {5, 1000}), {40, 50, 60}, 150},
      {"11 of no inputs", node(11, 3, {0, 5}), {40, 50, 60}, 0},
      {"11 sum wraps", node(11, 2, {2, kMax}), {kMax, 1}, kMin},
      {"12 floored", node(12, 2, {-10}), {5, 9}, -4},
      {"12 difference wraps", node(12, 2, {0}), {kMin, 1}, kMax},
      {"13 scaled product", node(13, 3, {2, 3}), {10, 6, 4}, 60},
      {"13 with p1 1", node(13, 3, {2, 1}), {10, 6, 4}, 10},
      {"13 with p0 0", node(13, 3, {0, 3}), {10, 6, 4}, 0},
      {"13 keeps the low 32 bits", node(13, 2, {-1, 2}), {kMin, 1}, kMin},
      {"14 capped", node(14, 2, {1000}), {30, 40}, 1000},
      {"14 product wraps", node(14, 2, {1000}), {0x10000, 0x10000}, 0},
      {"15 toward zero", node(15, 2), {-7, 2}, -3},
      {"15 by 0", node(15, 2), {-7, 0}, 0},
      {"15 by -1", node(15, 2), {kMin, -1}, 0},
      {"15 of one input", node(15, 1), {9}, 0},
      {"16 takes in0's sign", node(16, 2), {-7, 2}, -1},
      {"16 of -2^31 by -1", node(16, 2), {kMin, -1}, 0},
      {"16 by 0", node(16, 2), {7, 0}, 0},
      {"17 in range", node(17, 1, {0, 5, 100}, {10, 20, 30, 40, 50}), {50}, 30},
      {"17 at hi", node(17, 1, {0, 5, 100}, {10, 20, 30, 40, 50}), {100}, 50},
      {"17 above hi", node(17, 1, {0, 5, 100}, {10, 20, 30, 40, 50}), {1000}, 50},
      {"17 below lo", node(17, 1, {0, (10 << 16) | 5, 100}, {10, 20, 30, 40, 50}), {-5}, 10},
      {"17 with hi = lo", node(17, 1, {0, 5, 0}, {10, 20, 30, 40, 50}), {60}, 10},
      {"17 past the table", node(17, 1, {0, 9, 100}, {10, 20}), {100}, 0},
      {"22 passes in0", node(22, 1), {-123}, -123},
      {"23 maximum", node(23, 3, {3}), {-5, 7, 2}, 7},
      {"23 at least 0", node(23, 3, {3}), {-5, -7, -2}, 0},
      {"23 without parameters", node(23, 3), {5, 7, 2}, 0},
      {"24 minimum", node(24, 3, {3}), {5, 7, 2}, 2},
      {"24 reads missing inputs as 0", node(24, 2, {3}), {5, 7}, 0},
      {"24 of no inputs", node(24, 3, {0}), {5, 7, 2}, kMax},
      {"30 ranged", node(30, 1, {0, 4, 0, 99, 1}, {1, 2, 3, 4}), {50}, 3},
      {"30 at hi", node(30, 1, {0, 4, 0, 99, 1}, {1, 2, 3, 4}), {99}, 4},
      {"30 above hi", node(30, 1, {0, 4, 0, 99, 1}, {1, 2, 3, 4}), {500}, 4},
      {"30 with hi = lo", node(30, 1, {0, 4, 5, 5, 1}, {1, 2, 3, 4}), {7}, 1},
      {"30 over the widest range", node(30, 1, {0, 1, kMin, kMax, 1}, {1, 2, 3, 4}), {kMin + 3}, 4},
  };
  for (const Case& c : cases) {
    // A fresh Stepper per row keeps one row's state out of the next.
    Stepper s(c.node);
    EXPECT_EQ(s.step(c.in), c.out) << c.shape;
  }
}

TEST(Nodes, PulsesLastOneStep) {
  Stepper pulse(node(2, 0));
  pulse.cell.out[0] = 1;  // a trigger
  EXPECT_EQ(pulse.steps(3, {}), (Values{1, 0, 0}));
  // Kind 32 pulses again on every other step while an input stays nonzero: 1, 0, 1. With all
  // inputs at 0 it stays silent.
  Stepper any(node(32, 2));
  EXPECT_EQ(any.steps(3, {0, 5}), (Values{1, 0, 1}));
  EXPECT_EQ(any.step({0, 0}), 0);
}

TEST(Nodes, WindowTriggerFiresHoldsAndRearms) {
  // 15 lies in the window 10 to 20 and gives 1 for two steps, then 0 though it has not moved. 3
  // lies in the second window, 0 to 5, which rearms the node, so the next 15 fires again.
  Stepper s(node(5, 1, {10, 20, 0, 5}));
  Values out;
  for (const std::int32_t w : {15, 15, 15, 3, 15}) out.push_back(s.step({w}));
  EXPECT_EQ(out, (Values{1, 1, 0, 0, 1}));
}

TEST(Nodes, CounterCountsRisesAndLoadsInRange) {
  Stepper up(node(7, 2, {0, 3, 1}));
  EXPECT_EQ(up.cell.out[0], 0);  // starts at p0 when it counts up
  Values out;
  // Input 0 rises on even turns, so the count goes 1, 2, 3 and then wraps to 0. Input 1 at -1 lies
  // outside the range 0 to 3 and loads nothing; the 2 given afterwards does load.
  for (int i = 0; i < 8; ++i) out.push_back(up.step({i % 2 == 0 ? 1 : 0, -1}));
  EXPECT_EQ(out, (Values{1, 1, 2, 2, 3, 3, 0, 0}));
  EXPECT_EQ(up.step({0, 2}), 2);
  Stepper down(node(7, 2, {0, 3, 0}));
  EXPECT_EQ(down.cell.out[0], 3);
  out.clear();
  for (int i = 0; i < 4; ++i) {
    out.push_back(down.step({1, -1}));
    // Input 0 must fall before it can rise again.
    down.step({0, -1});
  }
  EXPECT_EQ(out, (Values{2, 1, 0, 3}));
  // A missing third parameter reads as counting down, so the cell starts at the upper bound.
  EXPECT_EQ(make_cell(node(7, 0, {4, 9})).out[0], 9);
}

TEST(Nodes, RouterAndEdgeTable) {
  Stepper router(node(10, 2, {3}));
  // Input 0 picks the place counting from 1, so 2 writes the second of three values, which port 1
  // then reads.
  router.step({2, 77});
  EXPECT_EQ(router.cell.state, (Values{0, 77, 0}));
  EXPECT_EQ(port_value(router.node, router.cell, 1), 77);
  EXPECT_EQ(port_value(router.node, router.cell, 5), 0);
  Stepper edges(node(25, 2, {2, 0}, {100, 200}));
  // Each input that rises copies its own table entry to out0; with no rise, out0 keeps its value.
  EXPECT_EQ(edges.step({1, 0}), 100);
  EXPECT_EQ(edges.step({1, 1}), 200);  // only input 1 rose
  EXPECT_EQ(edges.step({0, 0}), 200);
  EXPECT_EQ(edges.step({1, 1}), 200);  // both rose: the later one wins
  // The remembered values are 16-bit: 65536 reads as 0, so it rises again.
  edges.step({65536, 0});
  EXPECT_EQ(edges.step({65536, 0}), 100);
}

TEST(Nodes, DelayedTriggerPulsesOnTheFourthStep) {
  Stepper s(node(18, 2, {1000}));
  EXPECT_EQ(s.cell.out[1], -1);
  // 30 ms are three steps: the first step starts the wait and the fourth pulses. Input 0 staying
  // at 1 does not start it again.
  EXPECT_EQ(s.steps(6, {1, 30}), (Values{0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(s.cell.out[1], -1);  // idle again
}

TEST(Nodes, DelayLineKeepsSixValues) {
  Stepper s(node(19, 2, {50}));
  // A longest delay of 50 ms needs 50 / 10 + 1 = 6 places, the extra one for the current value.
  EXPECT_EQ(s.cell.state.size(), 6u);
  Values out;
  // A delay of 20 ms looks two steps back, so 100 comes out on the third step and zeros before it.
  for (std::int32_t k = 0; k < 8; ++k) out.push_back(s.step({100 + k, 20}));
  EXPECT_EQ(out, (Values{0, 0, 100, 101, 102, 103, 104, 105}));
  // Values are kept as 16-bit.
  for (int k = 0; k < 3; ++k) s.step({70000, 20});
  EXPECT_EQ(s.cell.out[0], 70000 - 65536);
}

TEST(Nodes, RandomChoiceModeTwoUsesEveryChoiceOncePerPass) {
  for (const std::uint32_t seed : {1u, 2u, 12345u, 0xFFFFFFFFu}) {
    // Mode 2 over 10 to 12 keeps one state value per choice. A multiset catches a repeated choice
    // within a pass, which a plain set would hide.
    Stepper s(node(8, 1, {10, 12, 0, 2}), seed);
    ASSERT_EQ(s.cell.state.size(), 3u);
    for (int pass = 0; pass < 3; ++pass) {
      std::multiset<std::int32_t> chosen;
      for (int i = 0; i < 3; ++i) {
        chosen.insert(s.step({1}));
        s.step({0});
      }
      EXPECT_EQ(chosen, (std::multiset<std::int32_t>{10, 11, 12})) << seed << " pass " << pass;
    }
  }
}

TEST(Nodes, RandomChoiceWeightedAndUniform) {
  // Only the middle weight is above zero, so 6, the middle choice of 5 to 7, is certain.
  Stepper weighted(node(8, 1, {5, 7, 0, 0}, {0, 100, 0}));
  Stepper uniform(node(8, 1, {5, 7, 0, 1}));
  Stepper none(node(8, 1, {5, 7, 0, 0}, {10, 10}));
  std::set<std::int32_t> seen;
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(weighted.step({1}), 6);
    seen.insert(uniform.step({1}));
    weighted.step({0});
    uniform.step({0});
    // Weights of 20 per cent: most draws choose nothing and keep out0.
    none.cell.out[0] = -1;
    const std::int32_t v = none.step({1});
    none.step({0});
    EXPECT_TRUE(v == -1 || v == 5 || v == 6) << v;
  }
  // The seed is fixed, so whether 50 draws reach all three values does not vary from run to run.
  EXPECT_EQ(seen, (std::set<std::int32_t>{5, 6, 7}));
  // Only a rising in0 chooses.
  const std::uint32_t n = uniform.rng.n;
  uniform.step({1});
  uniform.step({1});
  EXPECT_EQ(uniform.rng.n, n + 1);
}

TEST(Nodes, EnvelopeRunsItsSegments) {
  // Two pairs (100 ms to 1000, 100 ms to 0), both segments run on a start, starting at 0.
  Stepper s(node(6, 1, {0, (2 << 16) | 2, 0}, {100, 1000, 100, 0}));
  const Values out = s.steps(22, {1});
  EXPECT_EQ(out[0], 0);   // the start
  // A tenth has no exact binary form, so the rise falls just short and truncates to 99 and 899; on
  // the way down the same shortfall leaves 900.
  EXPECT_EQ(out[1], 99);  // 10 of 100 ms toward 1000, in 32.32 fixed point
  EXPECT_EQ(out[9], 899);
  EXPECT_EQ(out[10], 1000);  // segment 1 begins
  EXPECT_EQ(out[11], 900);
  EXPECT_EQ(out[20], 0);  // past the last segment
  EXPECT_EQ(s.cell.out[2], 2);
  // Hold keeps the level, another command ends it.
  Stepper held(node(6, 1, {0, (2 << 16) | 2, 0}, {100, 1000, 100, 0}));
  held.steps(4, {1});
  // The four steps gave 0, 99, 199 and 299, so 299 is the level being held.
  EXPECT_EQ(held.step({2}), 299);
  EXPECT_EQ(held.step({5}), 0);
}

TEST(Nodes, EnvelopeReleaseJumpsToTheLastSegment) {
  Stepper s(node(6, 1, {0, (3 << 16) | 3, 0}, {100, 1000, 100, 500, 100, 0}));
  s.steps(3, {1});
  // The release starts the last segment from table[2 x 3 - 3], the second pair's level.
  EXPECT_EQ(s.step({3}), 500);
  EXPECT_EQ(s.cell.out[2], 2);
  EXPECT_EQ(s.step({3}), 450);  // 10 of 100 ms from 500 toward 0
}

TEST(Nodes, RampReachesItsTargetAfterItsDuration) {
  Stepper s(node(31, 3));
  // 4096 is normal speed: 100 ms take ten steps of 100 after the starting one. At 8192 the way
  // back takes five steps of 200.
  const Values out = s.steps(13, {100, 4096, 1000});
  EXPECT_EQ(out, (Values{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1000, 1000}));
  // A new target starts from where the ramp is; twice the speed halves the time.
  const Values back = s.steps(7, {100, 8192, 0});
  EXPECT_EQ(back, (Values{1000, 800, 600, 400, 200, 0, 0}));
  // No duration: at once.
  EXPECT_EQ(s.step({0, 4096, -5}), -5);
  // Speeds whose products pass 64 bits wrap instead of overflowing.
  Stepper wild(node(31, 3));
  // No value is compared here or in the loop below; an overflow would show only in a build that
  // traps it.
  for (int i = 0; i < 5; ++i) wild.step({1, kMax, kMax});
  Stepper fall(node(31, 3));
  for (int i = 0; i < 5; ++i) fall.step({1, kMin, kMin});
}

TEST(Nodes, LfoShapes) {
  struct Case {
    const char* shape;
    std::int32_t p0;
    Values out;  // at phases 16384, 32768, 49152, 0
  };
  const Case cases[] = {
      {"square", 1, {-100, 100, 100, -100}}, {"square unipolar", 0x10001, {0, 100, 100, 0}},
      {"saw", 2, {-50, 0, 50, -100}},        {"saw unipolar", 0x10002, {25, 50, 75, 0}},
      {"triangle", 3, {0, 100, 0, -100}},    {"triangle unipolar", 0x10003, {50, 100, 50, 0}},
      {"sine", 0, {100, 0, -100, 0}},        {"sine unipolar", 0x10000, {100, 50, 0, 50}},
      {"unknown shape", 9, {7, 7, 7, 7}},
  };
  for (const Case& c : cases) {
    Stepper s(node(21, 2, {c.p0}));
    // The preset 7 shows that an unknown shape leaves out0 alone; the others overwrite it.
    s.cell.out[0] = 7;
    // Each step adds 65536 / 4 = 16384 to the phase. Unipolar values are half the sum of the
    // signed value and the amplitude: the saw's -50 becomes (-50 + 100) / 2 = 25.
    EXPECT_EQ(s.steps(4, {40, 100}), c.out) << c.shape;  // a 40 ms period: a quarter a step
  }
  // The saw's product is taken in 64 bits.
  Stepper saw(node(21, 2, {0x10002}));
  // This is kMax x 65535 / 65536 rounded down, a product of about 47 bits.
  EXPECT_EQ(saw.step({2, kMax}), 2147450879);
  // Without exactly two inputs the phase step stays as it is.
  Stepper fixed(node(21, 3, {1}));
  fixed.cell.out[1] = 32768;
  // The preset step of 32768 is half a period, so the square flips on each step.
  EXPECT_EQ(fixed.steps(2, {40, 100, 0}), (Values{100, -100}));
}

TEST(Nodes, SendsQueueChangesUpToTheCap) {
  Stepper s(node(29, 2, {2, 42}));
  s.step({3, 4});
  s.step({3, 4});
  ASSERT_EQ(s.sends.size(), 1u);
  // A queued send is the event number from the second parameter followed by the input values.
  EXPECT_EQ(s.sends.front(), (Values{42, 3, 4}));
  s.step({3, 5});
  EXPECT_EQ(s.sends.back(), (Values{42, 3, 5}));
  // Filling the queue to its cap first makes both changes below overflow it; they are dropped and
  // counted, and the queue does not grow.
  s.sends.resize(kovo_audio::aems::kMaxQueuedSends);
  s.step({0, 0});
  s.step({1, 0});
  EXPECT_EQ(s.sends.size(), kovo_audio::aems::kMaxQueuedSends);
  EXPECT_EQ(s.dropped, 2u);
}

}  // namespace
}  // namespace nodes_test
