#include "kovo_sim/body/held.hpp"

#include <cmath>
#include <vector>

#include "kovo_sim/ball/ball.hpp"
#include "kovo_sim/ball/passing.hpp"
#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/body/touch.hpp"
#include "kovo_sim/tests/step_fixture.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::body::held {
namespace held_test {
namespace {

using namespace step_fixture;
using player::Action;

// A program that waits `ticks` ticks (one sweep of that length) and ends.
Program waits(std::uint8_t ticks) { return {sweep(10, ticks), end()}; }

TEST(HeldScripted, NamesTheProgramScriptAndTickOfEachHeldAction) {
  const auto t = tables({{{Table::JumpShot, 4}, waits(3)},
                         {{Table::JumpShot, 15}, waits(4)},
                         {{Table::FadeFake, 0}, waits(5)},
                         {{Table::Move, 94}, waits(6)},
                         {{Table::PumpFake, 31}, waits(7)},
                         {{Table::Pass, 92}, waits(8)},
                         {{Table::Dive, 1}, waits(9)}});
  const auto of = [&](const Action& a) { return scripted(*t, a); };

  player::Shooting shot;
  shot.script = 4;
  shot.tick = 30;
  shot.stall = 5;
  auto h = of(Action{shot});
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->steps.data(), t->program(Table::JumpShot, 4).data());
  EXPECT_EQ(h->script, timing::shot_row(4).script);
  EXPECT_EQ(h->tick, 25);
  EXPECT_FALSE(h->fake.has_value());
  EXPECT_FALSE(h->hang.has_value());

  // The fade-away runs its fake list `check` ticks later than the shot would.
  shot.script = 15;
  shot.check = 12;
  EXPECT_EQ(of(Action{shot})->steps.data(), t->program(Table::JumpShot, 15).data());
  EXPECT_EQ(of(Action{shot})->tick, 25);
  shot.fade = true;
  h = of(Action{shot});
  EXPECT_EQ(h->steps.data(), t->program(Table::FadeFake, 0).data());
  EXPECT_EQ(h->tick, 13);
  EXPECT_EQ(h->fake, std::optional<std::uint32_t>(12));

  player::Dunking dunk;
  dunk.row = 94;
  dunk.tick = 40;
  dunk.hang = false;
  h = of(Action{dunk});
  EXPECT_EQ(h->steps.data(), t->program(Table::Move, 94).data());
  EXPECT_EQ(h->script, 0x447900u);
  EXPECT_EQ(h->hang, std::optional<bool>(false));
  player::Layup layup;
  layup.row = 94;
  EXPECT_FALSE(of(Action{layup})->hang.has_value());

  player::PumpFake fake;
  fake.script = 31;
  fake.tick = 2;
  EXPECT_EQ(of(Action{fake})->script, timing::shot_row(31).script);
  player::Passing pass;
  pass.row = 92;
  EXPECT_EQ(of(Action{pass})->script, 0x45627Bu);
  player::Dive dive;
  dive.script = 1;
  EXPECT_EQ(of(Action{dive})->script, 0x45776Au);

  // Indices past their tables, pump fakes without a list, and actions without a program.
  shot.script = 36;
  EXPECT_FALSE(of(Action{shot}).has_value());
  fake.script = 1;
  EXPECT_FALSE(of(Action{fake}).has_value());
  fake.script = 36;
  EXPECT_FALSE(of(Action{fake}).has_value());
  pass.row = 93;
  EXPECT_FALSE(of(Action{pass}).has_value());
  dunk.row = 138;
  EXPECT_FALSE(of(Action{dunk}).has_value());
  layup.row = 200;
  EXPECT_FALSE(of(Action{layup}).has_value());
  dive.script = 2;
  EXPECT_FALSE(of(Action{dive}).has_value());
  EXPECT_FALSE(of(Action{player::None{}}).has_value());
  EXPECT_FALSE(of(Action{player::Stealing{}}).has_value());
}

TEST(HeldReplay, RunsAtMost600TicksFromAFreshRunWithTheGivenStart) {
  const Program looping{loop(20, 1.0f)};
  const ReplayStart start{true, true, false, 30, true};

  auto [fresh, none] = replay(looping, -5, start);
  trick::Run want;
  want.left = true;
  want.handed = true;
  want.land_at = 30;
  want.hang = true;
  EXPECT_EQ(fresh, want);
  EXPECT_EQ(none, trick::RunStep{});
  EXPECT_EQ(replay(looping, 0, start).first, want);

  EXPECT_EQ(replay(looping, 1000, start).first.tick, 599);
  EXPECT_EQ(replay(looping, 600, start).first.tick, 599);
  EXPECT_EQ(replay(looping, 37, start).first.tick, 36);

  // A program that ends stops the replay: its last result is the ending tick's.
  const Program marks{mark(0x40), sweep(5, 3), mark(0x80), end()};
  const auto [run, last] = replay(marks, 100, {});
  EXPECT_TRUE(run.done);
  EXPECT_EQ(run.tick, 3);
  EXPECT_EQ(last.marks, 0x80u);
}

TEST(HeldReplay, FlightByteCountsDownInTheFormWithAFlight) {
  // Kind 11 sweeps over the run's flight: started on the first tick, it spans the count then.
  const Program flies{fly(30), end()};
  const auto span_of = [](const trick::Run& r) { return r.span ? r.span->length : 0; };
  EXPECT_EQ(span_of(replay(flies, 1, {}).first), 1);  // flight 0 counts as 1
  EXPECT_EQ(span_of(replay(flies, 1, {}, 12).first), 12);
  EXPECT_EQ(replay(flies, 5, {}, 12).first.flight, 8);  // 12, 11, 10, 9, 8
  EXPECT_EQ(replay(flies, 5, {}, 300).first.flight, 255);
  EXPECT_EQ(replay(flies, 5, {}, 2).first.flight, 1);  // never below 1
  EXPECT_EQ(replay(flies, 5, {}, -7).first.flight, 1);
  EXPECT_EQ(replay(flies, 5, {}).first.flight, 0);
}

TEST(HeldYaw, HalfTheAngleAboutTheVerticalAxis) {
  const auto q0 = yaw(0);
  EXPECT_EQ(q0, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
  const auto q = yaw(512);  // half a turn: h = pi / 2
  EXPECT_EQ(q[0], 0.0f);
  EXPECT_EQ(q[2], 0.0f);
  EXPECT_NEAR(q[1], 1.0f, 1e-6f);
  EXPECT_NEAR(q[3], 0.0f, 1e-6f);
  const auto r = yaw(-256);
  EXPECT_NEAR(r[1], -std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(r[3], std::sqrt(0.5f), 1e-6f);
}

// --- The tables derived with the step tables ---------------------------------------------------

TEST(DerivedTables, FakeEndsAreTheTickEachPumpFakeIsDone) {
  Program long_wait;
  for (int i = 0; i < 3; ++i) long_wait.push_back(sweep(10, 250));
  long_wait.push_back(end());
  const auto t = tables({{{Table::PumpFake, 0}, waits(9)},
                         {{Table::PumpFake, 3}, {loop(10, 1.0f)}},
                         {{Table::PumpFake, 4}, long_wait},
                         {{Table::PumpFake, 5}, {mark(1)}}});
  EXPECT_EQ(fake_end(*t, 0), std::optional<std::uint16_t>(9));
  EXPECT_EQ(fake_end(*t, 3), std::nullopt);  // never done
  EXPECT_EQ(fake_end(*t, 4), std::nullopt);  // done only after 600 ticks
  EXPECT_EQ(fake_end(*t, 5), std::optional<std::uint16_t>(0));
  EXPECT_EQ(fake_end(*t, 6), std::nullopt);  // an empty list
  EXPECT_EQ(fake_end(*t, 36), std::nullopt);
}

TEST(DerivedTables, LeapEndsMarkTheTopOfLeapingMovesOnly) {
  const Program leap{sweep(10, 7), mark(0x80), sweep(20, 5), end()};
  const auto t = tables({{{Table::Move, 94}, leap},
                         {{Table::Move, 95}, {sweep(10, 3), mark(0x40), end()}},  // ends first
                         {{Table::Move, 96}, {loop(10, 1.0f)}},                   // never marks
                         {{Table::Move, 100}, {mark(0x81), end()}},
                         {{Table::Move, 14}, leap},     // no leap flag
                         {{Table::Move, 101}, leap}});  // past 100
  EXPECT_EQ(leap::leap_end(*t, 94), std::optional<std::uint16_t>(7));
  EXPECT_EQ(leap::leap_end(*t, 95), std::nullopt);
  EXPECT_EQ(leap::leap_end(*t, 96), std::nullopt);
  EXPECT_EQ(leap::leap_end(*t, 100), std::optional<std::uint16_t>(0));
  EXPECT_EQ(leap::leap_end(*t, 14), std::nullopt);
  EXPECT_EQ(leap::leap_end(*t, 101), std::nullopt);

  player::Dunking dunk;
  dunk.row = 94;
  dunk.tick = 7;
  EXPECT_TRUE(leap::leaping(*t, Action{dunk}));
  dunk.tick = 8;
  EXPECT_FALSE(leap::leaping(*t, Action{dunk}));
  dunk.row = 14;
  dunk.tick = 0;
  EXPECT_FALSE(leap::leaping(*t, Action{dunk}));
  EXPECT_FALSE(leap::leaping(*t, Action{player::Layup{}}));
}

TEST(HandCatch, ACatchRowCatchesAnywhereAndOtherwiseOnlyALeapingDunk) {
  const auto t = tables({{{Table::Move, 94}, {sweep(10, 7), mark(0x80), sweep(20, 5), end()}}});
  std::vector<player::Player> players(2);
  ball::PassFlight pass;
  pass.receiver = 1;
  // A row of the catch table catches by hand even while the receiver stands still.
  for (std::uint8_t row = 0; row < 39; ++row) {
    pass.catch_row = row;
    EXPECT_TRUE(ball::passing::bone_catch(t.get(), players, pass)) << int{row};
    EXPECT_FALSE(ball::passing::bone_catch(nullptr, players, pass));  // a world without its disc data
  }
  // Row 39 and above (255: none) need the receiver in the leap of a leaping dunk.
  for (const std::uint8_t row : {39, 200, 255}) {
    pass.catch_row = row;
    players[1].action = player::None{};
    EXPECT_FALSE(ball::passing::bone_catch(t.get(), players, pass));
    player::Dunking dunk;
    dunk.row = 94;
    dunk.tick = 7;
    players[1].action = dunk;
    EXPECT_TRUE(ball::passing::bone_catch(t.get(), players, pass));
    dunk.tick = 8;  // past the leap's top
    players[1].action = dunk;
    EXPECT_FALSE(ball::passing::bone_catch(t.get(), players, pass));
    dunk.row = 14;  // a dunk that does not leap
    dunk.tick = 0;
    players[1].action = dunk;
    EXPECT_FALSE(ball::passing::bone_catch(t.get(), players, pass));
    EXPECT_FALSE(ball::passing::bone_catch(nullptr, players, pass));
  }
  // A receiver past the player list catches nothing.
  pass.receiver = 2;
  EXPECT_FALSE(ball::passing::bone_catch(t.get(), players, pass));
}

}  // namespace
}  // namespace held_test
}  // namespace kovo_sim::body::held
