// The shipped step programs against the game's own figures: the size of every table and list, the
// release, end, gate and check frames of the shots, the release frames of the passes and moves, the
// catch frames, the leaps, the fade-away and the pump fakes. The figures are written out here; each
// program is stepped from a fresh run as the world steps it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "kovo_matchdata/disc/steps.hpp"
#include "kovo_matchdata/tests/step_names.hpp"
#include "kovo_sim/body/swipe.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/body/trick.hpp"

#include <gtest/gtest.h>

namespace step_figures_test {
namespace {

namespace ks = kovo_matchdata::disc::steps;
using kovo_sim::body::steps::Table;
using kovo_sim::body::trick::Program;
using kovo_sim::body::trick::Step;

// --- The figures ---------------------------------------------------------------------------------

// Jump-shot rows: release, check, end, gate, latest; the fade byte (may become a fade-away).
struct ShotRow {
  std::uint8_t release, check, end, gate, latest;
  bool fade;
};
constexpr std::array<ShotRow, 36> kShots{{
    {30, 15, 40, 26, 47, true}, {41, 0, 49, 35, 41, false},  {41, 0, 50, 35, 43, false},
    {34, 14, 46, 30, 44, true}, {42, 28, 49, 38, 54, true},  {37, 12, 50, 33, 45, true},
    {38, 15, 54, 33, 41, true}, {31, 15, 42, 26, 40, true},  {32, 0, 46, 0, 0, false},
    {27, 0, 40, 0, 0, false},   {29, 0, 42, 0, 0, false},    {30, 0, 37, 0, 0, false},
    {32, 0, 41, 0, 0, false},   {32, 0, 41, 0, 0, false},    {32, 0, 41, 0, 0, false},
    {19, 0, 35, 15, 30, false}, {44, 24, 59, 41, 69, false}, {24, 0, 31, 20, 40, false},
    {34, 14, 45, 30, 44, true}, {34, 13, 49, 32, 46, true},  {33, 12, 50, 31, 45, true},
    {15, 12, 26, 0, 0, true},   {28, 0, 43, 0, 0, false},    {28, 11, 41, 24, 47, true},
    {32, 0, 46, 0, 0, false},   {27, 0, 40, 0, 0, false},    {29, 0, 42, 0, 0, false},
    {39, 0, 58, 33, 45, false}, {39, 0, 58, 33, 45, false},  {32, 0, 49, 28, 50, false},
    {32, 0, 49, 28, 50, false}, {19, 8, 70, 0, 0, false},    {48, 0, 98, 0, 0, false},
    {24, 0, 40, 0, 0, false},   {33, 0, 46, 29, 49, false},  {33, 0, 44, 29, 49, false},
}};
// The jump shots with a pump fake.
const std::set<std::size_t> kFakes{0, 3, 4, 5, 6, 7, 16, 18, 19, 20, 21, 23, 31};

// Pass rows' release ticks (the pass-outs 83..90 take those of the special passes).
constexpr std::array<std::uint8_t, 93> kPassRelease{
    16, 22, 22, 22, 22, 24, 26, 32, 26, 26, 18, 18, 18, 20, 15, 20, 16, 16, 16, 16, 21, 21, 21, 21,
    46, 46, 10, 14, 17, 17, 18, 23, 21, 21, 31, 31, 24, 31, 18, 17, 17, 18, 23, 21, 21, 31, 31, 24,
    31, 18, 20, 20, 20, 20, 24, 24, 28, 26, 12, 12, 20, 14, 15, 18, 23, 22, 21, 19, 22, 14, 15, 18,
    23, 22, 21, 19, 22, 6,  4,  6,  12, 10, 12, 20, 20, 14, 32, 20, 15, 21, 24, 14, 26};
bool airborne_pass(std::size_t row) { return row >= 61 && row <= 79; }

// Move rows: release, end, form (0 dunk, 2 lay-up).
struct MoveRow {
  std::uint8_t release, end, form;
};
constexpr std::array<MoveRow, 138> kMoves{{
    {54, 68, 0},  {54, 63, 0},  {59, 70, 0},  {57, 70, 0},  {56, 68, 0},  {56, 68, 0},  {57, 73, 0},
    {46, 55, 2},  {46, 55, 2},  {34, 41, 2},  {46, 55, 2},  {46, 55, 2},  {47, 54, 2},  {46, 53, 2},
    {59, 68, 0},  {63, 82, 0},  {57, 74, 0},  {56, 102, 0}, {59, 68, 0},  {59, 74, 0},  {57, 70, 0},
    {60, 83, 0},  {57, 77, 0},  {47, 74, 0},  {57, 119, 0}, {52, 66, 0},  {45, 58, 0},  {56, 78, 0},
    {60, 72, 0},  {42, 58, 0},  {55, 70, 0},  {55, 84, 0},  {51, 77, 0},  {59, 78, 0},  {62, 75, 0},
    {49, 77, 0},  {66, 93, 0},  {54, 116, 0}, {0, 10, 0},   {61, 74, 0},  {53, 69, 0},  {57, 68, 0},
    {53, 78, 0},  {61, 76, 0},  {57, 68, 0},  {51, 77, 0},  {57, 70, 0},  {59, 70, 0},  {57, 119, 0},
    {59, 121, 0}, {57, 73, 0},  {57, 74, 0},  {57, 69, 0},  {57, 76, 0},  {57, 119, 0}, {57, 119, 0},
    {0, 10, 0},   {0, 10, 0},   {0, 10, 0},   {0, 10, 0},   {65, 83, 0},  {65, 76, 0},  {57, 71, 0},
    {57, 119, 0}, {57, 83, 0},  {54, 75, 0},  {60, 74, 0},  {61, 75, 0},  {54, 65, 2},  {54, 65, 2},
    {57, 67, 2},  {49, 62, 2},  {50, 61, 2},  {50, 61, 2},  {45, 56, 2},  {45, 56, 2},  {49, 56, 2},
    {49, 56, 2},  {39, 46, 2},  {43, 52, 2},  {41, 44, 2},  {42, 60, 2},  {39, 60, 2},  {69, 84, 2},
    {69, 84, 2},  {44, 53, 2},  {56, 63, 2},  {75, 82, 2},  {31, 44, 2},  {31, 44, 2},  {44, 55, 2},
    {41, 51, 2},  {42, 51, 2},  {37, 48, 2},  {89, 112, 0}, {89, 112, 0}, {91, 117, 0}, {92, 108, 0},
    {92, 154, 0}, {94, 109, 0}, {92, 107, 0}, {49, 62, 2},  {22, 33, 2},  {23, 36, 2},  {14, 25, 2},
    {15, 22, 2},  {14, 24, 2},  {18, 25, 2},  {18, 31, 2},  {22, 33, 2},  {17, 27, 2},  {18, 25, 2},
    {57, 76, 0},  {57, 76, 0},  {56, 77, 0},  {56, 77, 0},  {52, 72, 0},  {51, 64, 0},  {54, 72, 0},
    {51, 63, 0},  {51, 63, 0},  {57, 68, 0},  {57, 68, 0},  {52, 67, 0},  {57, 79, 0},  {57, 79, 0},
    {57, 119, 0}, {57, 119, 0}, {56, 77, 0},  {56, 77, 0},  {98, 156, 0}, {84, 86, 0},  {64, 82, 0},
    {90, 126, 0}, {98, 100, 0}, {88, 90, 0},  {53, 55, 0},  {98, 128, 0},
}};
bool leaping_move(std::size_t row) { return row >= 94 && row <= 100; }
bool placeholder_move(std::size_t row) { return row == 38 || (row >= 56 && row <= 59); }
bool begun_in_the_air(std::size_t row) { return row >= 102 && row <= 111; }

// Catch rows: the first step's kind, the list's length, the catch frame.
struct CatchRow {
  std::uint8_t first, steps, frame;
};
constexpr std::array<CatchRow, 39> kCatches{{
    {4, 9, 10},  {13, 8, 10}, {4, 8, 11},  {13, 8, 11}, {4, 8, 11},  {13, 8, 11}, {4, 8, 15},  {13, 8, 15},
    {4, 8, 15},  {13, 8, 15}, {4, 8, 11},  {13, 8, 11}, {4, 8, 11},  {13, 8, 11}, {4, 8, 6},   {4, 8, 17},
    {13, 9, 17}, {4, 8, 17},  {13, 9, 17}, {4, 8, 17},  {13, 9, 17}, {4, 8, 17},  {13, 9, 17}, {4, 8, 17},
    {13, 8, 17}, {4, 8, 17},  {13, 8, 17}, {4, 9, 7},   {4, 9, 11},  {4, 9, 12},  {4, 9, 12},  {4, 9, 7},
    {4, 9, 7},   {4, 9, 16},  {4, 9, 16},  {4, 10, 5},  {4, 10, 5},  {4, 10, 7},  {4, 10, 7},
}};

// --- Stepping ------------------------------------------------------------------------------------

// What one tick of a fresh run reports.
struct Tick {
  std::int32_t frame = 0;  // the frame shown after the tick (a fade's target while it fades)
  bool blend = false;
  std::uint32_t marks = 0;
  std::uint32_t marks2 = 0;
  bool rim = false;
  std::vector<Step> events;
  bool done = false;
  std::int16_t landing = -1;
};

std::vector<Tick> trace(const Program& p, std::optional<bool> hang = std::nullopt,
                        std::size_t at_most = 600) {
  kovo_sim::body::trick::Run run;
  run.hang = hang;
  std::vector<Tick> out;
  while (!run.done && out.size() < at_most) {
    const auto r = run.step(p, 0.0f);
    Tick t;
    const auto shown = run.shown();
    t.frame = static_cast<std::int32_t>(shown.frame);
    t.blend = shown.blend;
    t.marks = r.marks;
    t.marks2 = r.marks2;
    t.rim = r.bit10;
    for (const Step& e : r.events) {
      if (e.kind != kovo_sim::body::trick::kEmptyEvent) t.events.push_back(e);
    }
    t.done = run.done;
    t.landing = run.landing;
    out.push_back(std::move(t));
  }
  return out;
}

// The first tick whose result passes `test`.
template <class F>
std::optional<std::size_t> first(const std::vector<Tick>& ticks, F test) {
  for (std::size_t t = 0; t < ticks.size(); ++t) {
    if (test(ticks[t])) return t;
  }
  return std::nullopt;
}

bool has_kind(const Tick& t, std::uint8_t kind, std::optional<std::uint8_t> a = std::nullopt) {
  return std::any_of(t.events.begin(), t.events.end(),
                     [&](const Step& e) { return e.kind == kind && (!a || e.a == *a); });
}

// A take-off: a jump, a launch, a hop or a fade's own drift.
bool takes_off(const Tick& t) {
  return has_kind(t, 12) || has_kind(t, 18) || has_kind(t, 19) || has_kind(t, 13, 18) || has_kind(t, 21);
}

// The tick a flight begun on `tick` lands on: the run's own landing, or for a fade's drift the
// airtime of the rise its vertical step sets.
std::int32_t landing_of(const Tick& t, std::size_t tick) {
  for (const Step& e : t.events) {
    if (e.kind == 17) {
      return static_cast<std::int32_t>(tick) + kovo_sim::body::timing::airtime(e.c_float(), 0.0f);
    }
  }
  return t.landing;
}

class StepFigures : public testing::Test {
 protected:
  ks::Authored a = [] {
    auto r = ks::load(ks::shipped_text(), step_names::records());
    if (!r) throw std::runtime_error(r.error().to_string());
    return std::move(*r);
  }();
  kovo_sim::body::steps::StepTables tables{a.contents};

  const Program& program(Table t, std::size_t row) const {
    return a.contents.programs[static_cast<std::size_t>(t)][row];
  }
};

// --- Sizes ---------------------------------------------------------------------------------------

TEST_F(StepFigures, EveryTableHoldsItsRowsAndEveryListItsLength) {
  struct Size {
    Table table;
    std::size_t rows;
    std::size_t shortest, longest;  // steps of each list (0, 0: not fixed)
  };
  for (const Size s :
       {Size{Table::Trick, 76, 0, 0}, Size{Table::Reaction, 87, 6, 20}, Size{Table::Counter, 4, 7, 8},
        Size{Table::Scoop, 1, 9, 9}, Size{Table::Stand, 59, 0, 0}, Size{Table::Catch, 39, 8, 10},
        Size{Table::JumpShot, 36, 14, 31}, Size{Table::FadeFake, 1, 23, 23},
        Size{Table::PumpFake, 36, 11, 16}, Size{Table::Pass, 93, 10, 19}, Size{Table::Move, 138, 10, 54},
        Size{Table::Dive, 2, 22, 22}}) {
    const auto& info = kovo_sim::body::steps::info(s.table);
    ASSERT_EQ(info.rows, s.rows) << info.name;
    ASSERT_EQ(a.contents.programs[static_cast<std::size_t>(s.table)].size(), s.rows) << info.name;
    if (s.longest == 0) continue;
    for (std::size_t r = 0; r < s.rows; ++r) {
      const std::size_t n = program(s.table, r).size();
      if (s.table == Table::PumpFake && !kFakes.contains(r)) {
        EXPECT_EQ(n, 0u) << "pumpfake " << r;
        continue;
      }
      EXPECT_GE(n, s.shortest) << info.name << " " << r;
      EXPECT_LE(n, s.longest) << info.name << " " << r;
    }
  }
  for (std::size_t r = 0; r < kCatches.size(); ++r) {
    const Program& p = program(Table::Catch, r);
    EXPECT_EQ(p.size(), kCatches[r].steps) << "catch " << r;
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front().kind, kCatches[r].first) << "catch " << r;
  }
  // The self tosses' airborne ticks and the swipes' clip lengths and frame counts.
  const std::array<std::pair<std::uint16_t, std::uint8_t>, 6> tosses{
      {{21, 42}, {23, 54}, {36, 32}, {60, 69}, {61, 38}, {69, 28}}};
  for (std::uint16_t id = 0; id < 76; ++id) {
    const auto toss =
        std::find_if(tosses.begin(), tosses.end(), [&](const auto& t) { return t.first == id; });
    EXPECT_EQ(kovo_sim::body::trick::flight_ticks(id), toss == tosses.end() ? 0 : toss->second) << id;
  }
  const std::array<std::pair<float, std::uint16_t>, 5> swipes{
      {{23.0f, 22}, {23.0f, 27}, {23.0f, 25}, {23.0f, 27}, {30.0f, 35}}};
  for (std::uint8_t k = 0; k < 5; ++k) {
    EXPECT_EQ(kovo_sim::body::swipe::row(k).span, swipes[k].first) << int{k};
    EXPECT_EQ(kovo_sim::body::swipe::row(k).ticks, swipes[k].second) << int{k};
  }
}

TEST_F(StepFigures, TheWorldsTablesCarryTheSameFramesAsThePrograms) {
  // The programs are held to these figures; the world times its actions by its own tables.
  namespace timing = kovo_sim::body::timing;
  for (std::size_t r = 0; r < kShots.size(); ++r) {
    const auto& row = timing::shot_row(r);
    const ShotRow& want = kShots[r];
    EXPECT_EQ(std::tuple(row.release, row.check, row.end, row.gate, row.latest, row.fade),
              std::tuple(want.release, want.check, want.end, want.gate, want.latest, want.fade))
        << "jumpshot " << r;
  }
  for (std::size_t r = 0; r < kPassRelease.size(); ++r) {
    const bool special = r >= 83 && r <= 90;
    EXPECT_EQ(timing::pass_row_at(r).release, special ? 0 : kPassRelease[r]) << "pass " << r;
  }
  for (std::size_t r = 0; r < kMoves.size(); ++r) {
    const auto* row = timing::move_row(static_cast<std::uint8_t>(r));
    ASSERT_NE(row, nullptr) << r;
    EXPECT_EQ(std::tuple(row->release, row->end, row->form),
              std::tuple(kMoves[r].release, kMoves[r].end, kMoves[r].form))
        << "move " << r;
    EXPECT_EQ(row->leaps(), leaping_move(r)) << "move " << r;
  }
  EXPECT_EQ(timing::move_row(138), nullptr);
  for (std::size_t r = 0; r < kCatches.size(); ++r)
    EXPECT_EQ(timing::catch_row_at(r).catch_frame, kCatches[r].frame) << "catch " << r;
}

// --- Shots ---------------------------------------------------------------------------------------

TEST_F(StepFigures, JumpShotsAreOffTheFloorAtTheirReleaseAndDoneOnTheirEndFrame) {
  for (std::size_t r = 0; r < kShots.size(); ++r) {
    const ShotRow& row = kShots[r];
    const auto ticks = trace(program(Table::JumpShot, r));
    ASSERT_EQ(ticks.size(), row.end + 1u) << r;  // done on the end frame's tick
    EXPECT_TRUE(ticks.back().done);
    EXPECT_EQ(ticks[row.release].frame, row.release) << r;
    EXPECT_EQ(first(ticks, [](const Tick& t) { return (t.marks & 0x10) != 0; }), row.release) << r;
    const auto up = first(ticks, takes_off);
    ASSERT_TRUE(up.has_value()) << r;
    EXPECT_LT(*up, row.release) << r;
    const std::int32_t down = landing_of(ticks[*up], *up);
    EXPECT_GT(down, row.release) << r;
    EXPECT_LE(down, row.end - 1) << r;
  }
}

TEST_F(StepFigures, PumpFakesPlayTheirShotToTheGateAndAreDoneOnItsEndFrame) {
  for (std::size_t r = 0; r < kShots.size(); ++r) {
    if (!kFakes.contains(r)) {
      EXPECT_EQ(tables.fake_end(r), std::nullopt) << r;
      continue;
    }
    const ShotRow& row = kShots[r];
    EXPECT_EQ(tables.fake_end(r), std::optional<std::uint16_t>(row.end)) << r;
    // Up to the gate (the frame before the release for a shot without one) the fake shows what
    // the shot shows, so that a shot turned into a fake goes on from the frame it had.
    const auto fake = trace(program(Table::PumpFake, r));
    const auto shot = trace(program(Table::JumpShot, r));
    const std::size_t top = row.gate != 0 ? row.gate : row.release - 1u;
    ASSERT_GT(fake.size(), top) << r;
    for (std::size_t t = 0; t <= top; ++t) EXPECT_EQ(fake[t].frame, shot[t].frame) << r << " tick " << t;
    EXPECT_FALSE(std::any_of(fake.begin(), fake.end(), takes_off)) << r;
  }
}

TEST_F(StepFigures, TheFadeAwayFakeIsUpThroughEveryReleaseAndDownBeforeEveryEnd) {
  // The fake's tick 0 is the check frame of the shot that fades; the fade-away's frames are the
  // gate + 19 (release) and + 35 (end) of that shot.
  const auto ticks = trace(program(Table::FadeFake, 0));
  const auto up = first(ticks, takes_off);
  ASSERT_TRUE(up.has_value());
  const std::int32_t down = landing_of(ticks[*up], *up);
  for (std::size_t r = 0; r < kShots.size(); ++r) {
    const ShotRow& row = kShots[r];
    if (!row.fade || row.gate == 0) continue;
    const std::int32_t gate = row.gate - row.check;
    const std::int32_t release = row.gate + 19 - row.check;
    const std::int32_t end = row.gate + 35 - row.check;
    EXPECT_GE(static_cast<std::int32_t>(*up), gate) << r;  // it leaves the floor only once faded
    EXPECT_LT(static_cast<std::int32_t>(*up), release) << r;
    EXPECT_GT(down, release) << r;
    EXPECT_LE(down, end - 1) << r;
    EXPECT_GE(static_cast<std::int32_t>(ticks.size()) - 1, end) << r;  // never handed back early
  }
}

// --- Passes, moves, catches ------------------------------------------------------------------

TEST_F(StepFigures, PassesLetGoOnTheirReleaseTick) {
  for (std::size_t r = 0; r < kPassRelease.size(); ++r) {
    const std::size_t release = kPassRelease[r];
    const auto ticks = trace(program(Table::Pass, r));
    ASSERT_GT(ticks.size(), release) << r;
    EXPECT_EQ(ticks[release].frame, static_cast<std::int32_t>(release)) << r;
    EXPECT_EQ(first(ticks, [](const Tick& t) { return (t.marks & 0x10) != 0; }), release) << r;
    const auto up = first(ticks, takes_off);
    EXPECT_EQ(up.has_value(), airborne_pass(r)) << r;
    if (up) {
      EXPECT_LT(*up, release) << r;
      EXPECT_GT(landing_of(ticks[*up], *up), static_cast<std::int32_t>(release)) << r;
      EXPECT_LT(landing_of(ticks[*up], *up), static_cast<std::int32_t>(ticks.size())) << r;
    }
  }
}

TEST_F(StepFigures, MovesMeetTheRimOrLayUpOnTheirReleaseAndAreDoneOnTheirEnd) {
  for (std::size_t r = 0; r < kMoves.size(); ++r) {
    const MoveRow& row = kMoves[r];
    const Program& p = program(Table::Move, r);
    const bool may_hang = std::any_of(p.begin(), p.end(), [](const Step& s) { return s.kind == 28; });
    // A dunk that may hang is done on its end frame when it hangs, earlier when it lets go.
    const auto ticks = trace(p, may_hang ? std::optional<bool>(true) : std::nullopt);
    ASSERT_EQ(ticks.size(), row.end + 1u) << r;
    EXPECT_EQ(ticks[row.release].frame, row.release) << r;
    const bool dunk = row.form == 0 && !placeholder_move(r);
    const auto released = dunk ? first(ticks, [](const Tick& t) { return t.rim; })
                               : first(ticks, [](const Tick& t) { return (t.marks & 0x10) != 0; });
    EXPECT_EQ(released, row.release) << r;
    if (may_hang) {
      EXPECT_LE(trace(p, false).size(), row.end + 1u) << r;
    }
    const auto up = first(ticks, takes_off);
    if (placeholder_move(r) || begun_in_the_air(r)) {
      EXPECT_FALSE(up.has_value()) << r;
    } else {
      ASSERT_TRUE(up.has_value()) << r;
      EXPECT_LT(*up, row.release) << r;
    }
    // The leaps mark their top before the rim; nothing else has a leap's end.
    const auto leap = tables.leap_end(r);
    EXPECT_EQ(leap.has_value(), leaping_move(r)) << r;
    if (leap) {
      EXPECT_LT(*leap, row.release) << r;
    }
  }
}

TEST_F(StepFigures, CatchesHoldTheBallFromTheirCatchFrame) {
  for (std::size_t r = 0; r < kCatches.size(); ++r) {
    const auto ticks = trace(program(Table::Catch, r));
    const auto held = first(ticks, [](const Tick& t) { return (t.marks & 0x200) != 0; });
    ASSERT_TRUE(held.has_value() && *held > 0) << r;
    EXPECT_EQ(ticks[*held - 1].frame, kCatches[r].frame) << r;  // the frame reached before the hold
    const auto let_go = first(ticks, [](const Tick& t) { return (t.marks2 & 0x2) != 0; });
    ASSERT_TRUE(let_go.has_value()) << r;
    EXPECT_GT(*let_go, *held) << r;
  }
}

TEST_F(StepFigures, OnlyDunksTakeHoldOfTheRim) {
  // 0x40 in a flight's marks is a grip on the rim: shots, passes, lay-ups and dives never grip.
  const auto grips = [](const Program& p) {
    const auto ticks = trace(p, std::optional<bool>(false));
    return std::any_of(ticks.begin(), ticks.end(), [](const Tick& t) { return (t.marks & 0x40) != 0; });
  };
  for (std::size_t r = 0; r < 36; ++r) {
    EXPECT_FALSE(grips(program(Table::JumpShot, r))) << "jumpshot " << r;
    EXPECT_FALSE(grips(program(Table::PumpFake, r))) << "pumpfake " << r;
  }
  EXPECT_FALSE(grips(program(Table::FadeFake, 0)));
  for (std::size_t r = 0; r < 93; ++r) EXPECT_FALSE(grips(program(Table::Pass, r))) << "pass " << r;
  for (std::size_t r = 0; r < 2; ++r) EXPECT_FALSE(grips(program(Table::Dive, r))) << "dive " << r;
  for (std::size_t r = 0; r < kMoves.size(); ++r) {
    const bool dunk = kMoves[r].form == 0 && !placeholder_move(r);
    EXPECT_EQ(grips(program(Table::Move, r)), dunk) << "move " << r;
  }
}

}  // namespace
}  // namespace step_figures_test
