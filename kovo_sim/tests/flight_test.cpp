/*
 * Runs a player's dive or dunk through flight_tick, and single marks through apply_marks, against
 * step programs written in the tests. The fixture puts a program in a row of a step table, the
 * player's action selects that row, and each tick then advances the action's clock before the
 * flight reads it. Results show up in the player's Flight record, in the rims, in the events and
 * in the random generator. Since the generator is part of the world, several tests also check
 * exactly how many draws a step takes.
 */
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace flight_test {
namespace {

using body::channel::MoveSteps;
using body::player::Dive;
using body::player::Dunking;
using body::player::Flight;
using body_world_fixture::posed_world;
using body_world_fixture::Spot;
using step_fixture::Program;
using step_fixture::Table;
namespace sf = step_fixture;

constexpr std::uint8_t kRow = 40;  // a move row with a program of the test's own

// Each row pairs a table and row index with the program to put there. Players 0 and 1 have the
// same first Spot value, which the team-mate test relies on, and the third has the other. Restart
// and phase state are zeroed so that a test can set a restart of its own.
World flying_world(std::vector<std::pair<std::pair<Table, std::size_t>, Program>> rows) {
  World w = posed_world({Spot{0, 20.0f, 4.0f, 0.0f}, Spot{0, 15.0f, -4.0f, 0.0f}, Spot{1, 10.0f, 0.0f, 0.0f}},
                        body_world_fixture::poses(), sf::tables(std::move(rows)));
  w.restart = 0;
  w.phase.state = 0;
  return w;
}

// One tick of a dive or dunk as the tick runs it: the action's clock first, then the flight.
void tick(World& w, std::size_t i) {
  if (auto* d = w.players[i].action.get_if<Dive>()) ++d->tick;
  if (auto* d = w.players[i].action.get_if<Dunking>()) ++d->tick;
  w.flight_tick(i, {0.0f, 0.0f});
}

// A generator whose next draw leaves `rest` modulo 100.
rng::Rng drawing(std::uint32_t rest) {
  // The fixed seed makes the search give the same generator on every run.
  rng::Rng g(7);
  for (int n = 0; n < 100000; ++n) {
    // The draw is tried on a copy, so the returned generator still has the wanted draw ahead of
    // it.
    rng::Rng probe = g;
    if (probe.next_u32() % 100 == rest) return g;
    (void)g.next_u32();
  }
  // A rest of 100 or more can never match, so the bounded search ends here instead of running on
  // forever.
  throw kovo_base::Panic("no such draw");
}

// --- Gravity, drag and landing --------------------------------------------------------------------

TEST(FlightTick, FromThreeFeetAtRestHeLandsAfter24Ticks) {
  // The closed calculation and the tick-by-tick flight below must agree on 24 for a fall from 3
  // feet with no vertical speed.
  EXPECT_EQ(body::timing::airtime(0.0f, 3.0f), 24);
  World w = flying_world({{{Table::Dive, 0}, {sf::end()}}});
  w.players[0].action = Dive{0, 0};
  w.players[0].height = 3.0f;
  int ticks = 0;
  // Landing clears the action. The cap of 100 turns a flight that never lands into a failed check
  // instead of an endless loop.
  while (!w.players[0].action.is_none() && ticks < 100) {
    tick(w, 0);
    ++ticks;
  }
  EXPECT_EQ(ticks, 24);
  // Exact equality: landing puts him on the floor itself, not a rounding step above or below it.
  EXPECT_EQ(w.players[0].height, 0.0f);
}

TEST(FlightTick, DragAboveThePlanarSpeedStopsHimInOneTick) {
  const Program drag{sf::make(20, 0, 0, sf::bits(0.5f)), sf::loop(4, 1.0f)};
  World w = flying_world({{{Table::Dive, 0}, drag}});
  w.players[0].action = Dive{0, 0};
  w.players[0].height = 2.0f;
  // The planar speed of 0.1 is less than the drag, so plain subtraction would send him backwards;
  // the checks ask for an exact stop instead.
  w.players[0].flight.velocity = {0.1f, 0.0f, 0.0f};
  tick(w, 0);
  const Flight& f = w.players[0].flight;
  EXPECT_EQ(f.velocity[0], 0.0f);
  EXPECT_EQ(f.velocity[2], 0.0f);
  EXPECT_EQ(f.scalar, 0.0f);
  EXPECT_FLOAT_EQ(w.players[0].position[0], 20.1f);  // this tick's motion came first
  // second still holds the 0.1 he moved by this tick, although velocity is already zero.
  EXPECT_NEAR(f.second[0], 0.1f, 1e-6f);
}

TEST(FlightTick, WithoutAFlightOrAScriptTheRecordClearsAndTheRimIsLetGo) {
  // Two separate ways to have nothing to fly by: step tables without a flight action, and a dive
  // without step tables. Both must end in the same cleanup.
  struct Case {
    const char* name;
    bool tables;
    bool diving;
  };
  for (const Case& c : {Case{"no flight action", true, false}, Case{"no step tables", false, true}}) {
    SCOPED_TRACE(c.name);
    World w = flying_world({{{Table::Dive, 0}, {sf::loop(4, 1.0f)}}});
    if (!c.tables) w.steps.reset();
    if (c.diving) w.players[0].action = Dive{0, 3};
    w.players[0].position = {36.0f, 0.0f};  // under rim 1, the one at positive x
    // Every field checked below starts away from its cleared value, so a cleanup that skipped one
    // would show.
    w.players[0].flight.velocity = {0.2f, 0.1f, 0.0f};
    // This combines 0x40000, which marks the team-mate on the rim in the hang tests, with 0x1000,
    // which the take-off mark sets.
    w.players[0].flight.word = 0x41000;
    w.players[0].script_limit = 40;
    w.players[0].flight_mark = 1;
    w.rims[1].held = true;
    w.flight_tick(0, {0.0f, 0.0f});
    EXPECT_EQ(w.players[0].flight, Flight{});
    EXPECT_EQ(w.players[0].script_limit, 0xFFFF);
    EXPECT_EQ(w.players[0].flight_mark, 0);
    EXPECT_FALSE(w.rims[1].held);
    // Letting go of a held rim also starts it shaking, from 3.75.
    EXPECT_TRUE(w.rims[1].shake_on);
    EXPECT_EQ(w.rims[1].shake_start, 3.75f);
  }
}

TEST(FlightTick, TheGripHangsHimOnTheRimAndItsReleaseLetsGo) {
  // Grab on the first tick, let go on the third.
  const Program grip{sf::mark(0x40), sf::sweep(0, 2), sf::release(0x40), sf::loop(4, 1.0f)};
  World w = flying_world({{{Table::Move, kRow}, grip}});
  Dunking d;
  d.row = kRow;
  // The program has no if_hang step to decide this, so the test sets it.
  d.hang = true;
  w.players[0].action = d;
  w.players[0].position = {36.0f, 0.5f};
  w.players[0].height = 3.0f;
  // The order here is first floor axis, height, second floor axis, while position holds the two
  // floor axes alone; 0.5 therefore matches position[1].
  w.players[0].aim_point = {35.9f, 10.5f, 0.5f};
  tick(w, 0);
  EXPECT_EQ(w.players[0].flight_mark, 1);
  EXPECT_EQ(w.players[0].flight.tail[3], 1);
  EXPECT_TRUE(w.rims[1].held);
  EXPECT_TRUE(w.rims[1].shake_on);
  EXPECT_EQ(w.rims[1].shake_start, 3.75f);
  EXPECT_FALSE(w.rims[0].held);
  // A rim that has not moved yet leaves his hands at the point his take-off aimed at (within the
  // rounding of the rim's court frame).
  for (std::size_t k = 0; k < 3; ++k)
    EXPECT_NEAR(w.players[0].flight.third[k], w.players[0].aim_point[k], 1e-3f);
  // The grab already started the shake. Clearing it means the check at the end can pass only if
  // the release starts it again.
  w.rims[1].shake_on = false;
  // The loop stops as soon as the grip mark clears; the limit of four ticks makes a grip that
  // never ends fail the next check.
  for (int t = 0; t < 4 && w.players[0].flight_mark != 0; ++t) tick(w, 0);
  EXPECT_EQ(w.players[0].flight_mark, 0);
  EXPECT_FALSE(w.rims[1].held);
  EXPECT_TRUE(w.rims[1].shake_on);
}

// --- The hang decision ----------------------------------------------------------------------------

// A dunk whose first step asks whether he hangs.
const Program kHangDunk{sf::if_hang(0, 0), sf::loop(4, 1.0f)};

// hang is left unset for the if_hang step to fill in, and end is 30 so that a decision to hang,
// which changes it, can be seen. The ball's state is left to each test.
World dunking_world() {
  World w = flying_world({{{Table::Move, kRow}, kHangDunk}});
  Dunking d;
  d.row = kRow;
  d.end = 30;
  w.players[0].action = d;
  w.players[0].height = 2.0f;
  return w;
}

// The cases sit on both sides of each threshold. With make set he hangs from a remainder of 2 up,
// 98 in 100; without it from 50 up, 50 in 100.
TEST(HangDecision, TheShotRecordsSureFlagSetsTheOdds) {
  struct Case {
    bool sure;
    std::uint32_t rest;
    bool hang;
  };
  for (const Case& c :
       {Case{true, 1, false}, Case{true, 2, true}, Case{false, 49, false}, Case{false, 50, true}}) {
    SCOPED_TRACE(c.rest);
    World w = dunking_world();
    w.ball.state = ball::Shot{};
    ball::ShotFlight shot;
    shot.shooter = 0;
    shot.make = c.sure;
    w.ball.shot = shot;
    w.generator = drawing(c.rest);
    // g is moved on by one draw, so equality after the tick proves the decision took exactly one.
    rng::Rng g = w.generator;
    (void)g.next_u32();
    tick(w, 0);
    EXPECT_EQ(w.generator, g);
    const auto* d = w.players[0].action.get_if<Dunking>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->hang, std::optional<bool>(c.hang));
    // Hanging replaces the dunk's end with 255; a refusal leaves the 30 from dunking_world.
    EXPECT_EQ(d->end, c.hang ? 255 : 30);
  }
}

TEST(HangDecision, ATeamMateOnTheRimForbidsItButTheDrawIsTaken) {
  World w = dunking_world();
  Dunking mate;
  mate.row = kRow;
  mate.hang = true;
  w.players[1].action = mate;
  // The bit 0x40000 puts the mate on the rim; the hang flag in his action is set along with it.
  w.players[1].flight.word = 0x40000;
  w.ball.state = ball::Held{0};
  // 99 is above both thresholds, so the refusal can come only from the mate and not from the odds.
  w.generator = drawing(99);
  rng::Rng g = w.generator;
  (void)g.next_u32();
  tick(w, 0);
  // The draw is spent although its result cannot matter, which keeps the random sequence
  // independent of the mate.
  EXPECT_EQ(w.generator, g);
  EXPECT_EQ(w.players[0].action.get_if<Dunking>()->hang, std::optional<bool>(false));
  // Without him hanging there, the same draw hangs the holder.
  World free = dunking_world();
  free.ball.state = ball::Held{0};
  free.generator = drawing(99);
  tick(free, 0);
  EXPECT_EQ(free.players[0].action.get_if<Dunking>()->hang, std::optional<bool>(true));
}

// Unlike the team-mate case, these two refusals must leave the generator untouched; a draw here
// would shift every later random result.
TEST(HangDecision, NoDrawAfterTheMatchOrOnALockedRim) {
  for (const bool over : {true, false}) {
    World w = dunking_world();
    w.ball.state = ball::Held{0};
    if (over) {
      w.restart = 2;
    } else {
      w.rims[1].hanging = true;  // someone's game-winner hangs it; he let go
    }
    const rng::Rng before = w.generator;
    tick(w, 0);
    EXPECT_EQ(w.generator, before);
    // The answer is recorded as false rather than left empty, so the question counts as decided.
    EXPECT_EQ(w.players[0].action.get_if<Dunking>()->hang, std::optional<bool>(false));
  }
}

// --- The marks ------------------------------------------------------------------------------------

MoveSteps marked(std::vector<body::trick::Step> marks) {
  // Fills the event slots from the front, which lets apply_marks be called without a program in
  // any table.
  MoveSteps ms;
  for (std::size_t k = 0; k < marks.size(); ++k) ms.step.events[k] = marks[k];
  return ms;
}

TEST(FlightMarks, MarksWithoutAnEffectHereChangeNothing) {
  World w = flying_world({});
  // Nonzero velocity and word, together with nonzero mark arguments, make a stray effect visible.
  w.players[0].flight.velocity = {0.1f, 0.2f, 0.3f};
  w.players[0].flight.word = 0x2;
  const World before = w;
  for (const std::uint8_t kind : {5, 6, 7, 8, 9, 10, 11, 14, 15, 27, 30, 34, 200}) {
    // A fresh copy for each kind keeps one kind's effect from hiding another's. The world itself
    // is shared by them all and compared once at the end.
    Flight f = w.players[0].flight;
    w.apply_marks(0, f, marked({sf::make(kind, 1, 100, sf::bits(2.0f), 3.0f)}));
    EXPECT_EQ(f, before.players[0].flight) << int{kind};
  }
  // Kind 13 acts only as the side fade.
  Flight f = w.players[0].flight;
  w.apply_marks(0, f, marked({sf::make(13, 5, 100, sf::bits(2.0f), 3.0f)}));
  EXPECT_EQ(f, before.players[0].flight);
  EXPECT_EQ(w, before);
}

// The marks act one after another on the same record, so each expectation builds on what came
// before and the order of the calls matters.
TEST(FlightMarks, VelocityMarks) {
  World w = flying_world({});
  w.players[0].height = 1.0f;
  Flight f;
  f.velocity = {0.1f, 0.2f, 0.3f};
  f.second = {0.5f, -0.25f, 1.0f};
  w.apply_marks(0, f, marked({sf::make(4)}));
  EXPECT_EQ(f.velocity, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
  // Kind 23 sets velocity to second times its argument: 0.5, -0.25 and 1.0 times 2.0 give 1.0,
  // -0.5 and 2.0.
  w.apply_marks(0, f, marked({sf::make(23, 0, 0, sf::bits(2.0f))}));
  EXPECT_EQ(f.velocity, (std::array<float, 3>{1.0f, -0.5f, 2.0f}));
  f.mark = -1;
  w.apply_marks(0, f, marked({sf::make(17, 0, 0, sf::bits(0.15f))}));
  EXPECT_EQ(f.velocity[1], 0.15f);
  EXPECT_EQ(f.mark, 0);
  // The expected air time uses the player's height of 1.0, set at the top, because the Flight
  // record is passed in separately from him.
  EXPECT_EQ(f.counts[0], body::timing::airtime(0.15f, 1.0f));
  w.apply_marks(0, f, marked({sf::make(16, 0, 0, 0x1234)}));
  EXPECT_EQ(f.word, 0x1234u);
  w.apply_marks(0, f, marked({sf::make(20, 0, 0, sf::bits(-1.0f))}));
  EXPECT_EQ(f.scalar, 0.5f);
  // A launch along his heading (+z): angle 0 at 0.2 ft a tick gives (sin, cos) x 0.2 of the
  // heading turned by half a turn: the step cosine's -(-1) x 0.2 along z.
  w.players[0].heading = 0.0f;
  w.apply_marks(0, f, marked({sf::make(12, 0, 0, sf::bits(0.2f), 0.3f)}));
  EXPECT_EQ(f.velocity[2], angle::cos1024(512) * -0.2f);
  EXPECT_EQ(f.velocity[1], 0.3f);
}

TEST(FlightMarks, TakeOffReportsOnlyFromTheFloor) {
  // The second height is barely off the floor. Draws, countdown and flight bits must be the same
  // for both; the event alone depends on standing at exactly 0.
  for (const float height : {0.0f, 0.01f}) {
    SCOPED_TRACE(height);
    World w = flying_world({{{Table::Move, kRow}, {sf::loop(4, 1.0f)}}});
    Dunking d;
    d.row = kRow;
    w.players[0].action = d;
    w.players[0].action_buttons = 0x30;  // a two-button chord
    w.players[0].height = height;
    // Two draws are expected at either height.
    rng::Rng g = w.generator;
    (void)g.next_u32();
    (void)g.next_u32();  // the face turn of the countdown
    body::trick::Step mark = sf::make(21);
    // The countdown travels as an integer's bit pattern in a float field. Assigning 24.0f would
    // store different bits and give another count.
    mark.d = std::bit_cast<float>(std::uint32_t{24});  // countdown 24
    mark.e[0] = mark.e[1] = 0xFFFF;
    Flight f;
    w.apply_marks(0, f, marked({mark}));
    EXPECT_EQ(w.generator, g);
    EXPECT_EQ(f.word & 0x1000, 0x1000u);
    EXPECT_EQ(f.tail[0], 24);
    EXPECT_EQ(f.mark, 0);
    EXPECT_EQ(w.players[0].face_time, 24);
    if (height == 0.0f) {
      // This has to stop the test on failure, as the next line indexes the first event.
      ASSERT_EQ(w.events.size(), 1u);
      const auto* e = std::get_if<event::TakeOff>(&w.events[0]);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->player, 0u);
      EXPECT_EQ(e->finish, 2);
      EXPECT_EQ(e->dunk, body::timing::move_row(kRow)->dunk_code());
    } else {
      EXPECT_TRUE(w.events.empty());
    }
  }
}

TEST(FlightMarks, APlantTakesItsHeightOnlyWithAnOddSubKind) {
  for (const std::uint8_t sub : {std::uint8_t{1}, std::uint8_t{2}}) {
    SCOPED_TRACE(int{sub});
    World w = flying_world({});
    // The two bone numbers share one argument, the first in the low byte: 15 + 19 * 256 = 4879,
    // which comes back below as bytes 15 and 19.
    MoveSteps ms = marked({sf::make(25, sub, 0, 15 | (19 << 8))});  // rule 0: bones 15 and 19
    ms.clip = body_world_fixture::kStanding;
    Flight f;
    // -7 is an arbitrary height that no bone average should give, so it shows whether the plant
    // wrote the height.
    f.third = {0.0f, -7.0f, 0.0f};
    f.word = 1u << 25;
    w.apply_marks(0, f, ms);
    const auto pose = w.actor_pose(0);
    ASSERT_TRUE(pose.has_value());
    const auto& b = pose->bones;
    EXPECT_EQ(f.bytes, (std::array<std::uint8_t, 2>{15, 19}));
    EXPECT_EQ(f.third[0], (b[15].position[0] + b[19].position[0]) * 0.5f);
    EXPECT_EQ(f.third[1], sub == 1 ? (b[15].position[1] + b[19].position[1]) * 0.5f : -7.0f);
    // The bit 25 set beforehand must be gone in both cases. Sub-kind 1 leaves 0x80000 and 0x40000
    // set, together 0xC0000; sub-kind 2 leaves 0x80000 alone.
    EXPECT_EQ(f.word, sub == 1 ? 0xC0000u : 0x80000u);
  }
}

}  // namespace
}  // namespace flight_test
}  // namespace kovo_sim
