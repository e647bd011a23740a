/*
 * Runs a netplay session on a scripted world, with the tests standing in for the server. They fill
 * `frames`, keyed by tick, and `local_inputs`, then call `advance()`, which takes up confirmed
 * frames in tick order, corrects the prediction where a guess was wrong and steps it one tick. The
 * session keeps two matches, `confirmed` and `predicted`, and `guesses` holds the frames between
 * them. A `resync()` replaces the confirmed match and brings the prediction back above it.
 */
#include "kovo_net/netplay/session.hpp"

#include <memory>
#include <vector>

#include "kovo_net/tests/script_world.hpp"

#include <gtest/gtest.h>

namespace session_test {
namespace {

using kovo_net::netplay::Input;
using kovo_net::netplay::OwnedWorld;
using kovo_net::netplay::game::Frame;
using kovo_net::netplay::game::Match;
using kovo_net::netplay::session::Session;
using kovo_net::netplay::session::SessionSettings;
using kovo_net_test::ScriptWorld;
namespace ev = kovo_sim::event;

Match a_match(std::uint64_t tick = 0) {
  auto w = std::make_unique<ScriptWorld>();
  w->at = tick;
  return Match(OwnedWorld(std::move(w)), {0, 0, 0, 1, 1, 1});
}

Input pad(std::uint16_t move, std::uint16_t buttons = 0) {
  Input in;
  in.move_word = move;
  in.buttons = buttons;
  return in;
}

// The settings are, in order, the ticks between checksums, the delay of local inputs in ticks and
// the most ticks the prediction may run ahead of the confirmed match. `{0}` lists the local seats.
Session a_session(std::uint64_t tick = 0) { return Session(a_match(tick), {0}, SessionSettings{30, 2, 120}); }

// The frame the server confirms: seat 0 as the client sent it, seat 3 a remote player.
Frame confirmed_frame(const Input& local, const Input& remote) {
  // The other four seats stay absent, as in the session's guesses, so they can't cause a
  // misprediction themselves.
  Frame f;
  f.seats[0] = local;
  f.seats[3] = remote;
  return f;
}

TEST(Session, WithoutConfirmedFramesItPredicts120TicksThenStalls) {
  // Starting at 10 shows that the limit is a distance from the confirmed tick: the prediction
  // stops at 130, which is 10 + 120.
  Session s = a_session(10);
  for (std::uint64_t k = 0; k < 120; ++k) {
    const auto r = s.advance();
    ASSERT_TRUE(r) << k;
    EXPECT_EQ(r->first, 10 + k);
    EXPECT_EQ(r->second, 0u);
  }
  for (int k = 0; k < 5; ++k) EXPECT_FALSE(s.advance());
  EXPECT_EQ(s.stalls, 5u);
  EXPECT_EQ(s.advances, 120u);
  EXPECT_EQ(s.predicted.tick(), 130u);
  EXPECT_EQ(s.confirmed.tick(), 10u);
}

TEST(Session, ALocalInputTakesEffectTwoTicksAfterItsAdvance) {
  Session s = a_session();
  s.local_inputs = {pad(7)};
  ASSERT_TRUE(s.advance());  // predicts tick 0 and schedules pad(7) for tick 2
  s.local_inputs = {pad(8)};
  ASSERT_TRUE(s.advance());  // tick 1; pad(8) for tick 3
  ASSERT_TRUE(s.advance());  // tick 2
  const auto& w = dynamic_cast<const ScriptWorld&>(s.predicted.world());
  ASSERT_EQ(w.stepped_with.size(), 3u);
  EXPECT_EQ(w.stepped_with[0][0], Input{});
  EXPECT_EQ(w.stepped_with[1][0], Input{});
  EXPECT_EQ(w.stepped_with[2][0], pad(7));
  EXPECT_EQ(s.history_start, 0u);
  // The advance at tick 2 schedules for tick 4, so the history runs two ticks past the last one
  // predicted.
  ASSERT_EQ(s.history.size(), 5u);  // ticks 0 to 4
  EXPECT_EQ(s.history[3][0], pad(8));
  EXPECT_EQ(s.guess(3).seats[0], pad(8));
  EXPECT_EQ(s.guess(99).seats[0], s.history.back()[0]);  // past the end: the newest entry
  EXPECT_FALSE(s.guess(3).seats[3]);                     // no confirmed frame yet: remote absent
}

TEST(Session, FramesEqualToTheGuessesNeverRollBack) {
  Session s = a_session();
  for (int k = 0; k < 10; ++k) ASSERT_TRUE(s.advance());
  const auto before = s.predicted.checksum();
  ASSERT_EQ(s.guesses.size(), 10u);
  // `guesses` starts at the confirmed tick, so index and tick agree here only because nothing is
  // confirmed yet.
  for (std::uint64_t t = 0; t < 4; ++t) s.frames[t] = s.guesses[t];
  ASSERT_TRUE(s.advance());
  EXPECT_EQ(s.rollbacks, 0u);
  EXPECT_EQ(s.confirmed.tick(), 4u);
  // Eleven ticks predicted less four confirmed leaves seven guesses.
  EXPECT_EQ(s.guesses.size(), 7u);  // ticks 4 to 10
  // The prediction kept its state and took one more step.
  Match expect = a_match();
  for (int k = 0; k < 11; ++k) expect.step(s.guess(static_cast<std::uint64_t>(k)));
  EXPECT_NE(s.predicted.checksum(), before);
  EXPECT_EQ(s.predicted.checksum(), expect.checksum());
}

TEST(Session, AMispredictionRebuildsThePredictionFromTheConfirmedMatch) {
  Session s = a_session();
  for (int k = 0; k < 10; ++k) ASSERT_TRUE(s.advance());
  // The remote seat pressed something at tick 2; the session guessed it absent.
  for (std::uint64_t t = 0; t < 3; ++t) s.frames[t] = confirmed_frame(Input{}, pad(t == 2 ? 5 : 0));
  const auto r = s.advance();
  ASSERT_TRUE(r);
  // The pair gives the newly predicted tick, not the first one run again, and then the number of
  // ticks run again: 10 - 3 = 7.
  EXPECT_EQ(r->first, 10u);
  EXPECT_EQ(r->second, 7u);  // ticks 3 to 9 again
  EXPECT_EQ(s.rollbacks, 1u);
  EXPECT_EQ(s.resimulated, 7u);
  // The same steps from scratch give the same state.
  Match expect = a_match();
  for (std::uint64_t t = 0; t < 3; ++t) expect.step(confirmed_frame(Input{}, pad(t == 2 ? 5 : 0)));
  const auto& guesses = s.guesses;
  // Ticks 3 to 9, guessed anew, and tick 10, which this advance added.
  ASSERT_EQ(guesses.size(), 8u);
  for (const Frame& g : guesses) expect.step(g);
  EXPECT_EQ(s.predicted.checksum(), expect.checksum());
}

TEST(Session, AnAbsentSeatWhereTheGuessHadOneIsAMisprediction) {
  Session s = a_session();
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(s.advance());
  // Copying the guess leaves the presence of seat 0 as the only difference.
  Frame f = s.guesses[0];
  ASSERT_TRUE(f.seats[0]);
  f.seats[0].reset();
  s.frames[0] = f;
  ASSERT_TRUE(s.advance());
  EXPECT_EQ(s.rollbacks, 1u);
}

TEST(Session, ALocalInputWithBitsThatDoNotTravelIsNoMisprediction) {
  Session s = a_session();
  Input odd = pad(3, 0x4001);
  odd.yaw = 0xFFFF;
  odd.offscreen = 0xFF;
  s.local_inputs = {odd};
  for (int k = 0; k < 6; ++k) ASSERT_TRUE(s.advance());
  // The server confirms what it received: the record as it crossed the network.
  for (std::uint64_t t = 0; t < 5; ++t) s.frames[t] = s.guess(t);
  EXPECT_EQ(s.frames[3].seats[0]->buttons, 0x0001);
  EXPECT_EQ(s.frames[3].seats[0]->yaw, 0x3FF);
  EXPECT_EQ(s.frames[3].seats[0]->offscreen, 0x3F);
  ASSERT_TRUE(s.advance());
  EXPECT_EQ(s.rollbacks, 0u);
}

TEST(Session, MoreConfirmedTicksThanPredictedMovesThePredictionUp) {
  Session s = a_session();
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(s.advance());
  for (std::uint64_t t = 0; t < 6; ++t) s.frames[t] = confirmed_frame(Input{}, pad(1));
  // The guesses for ticks 0 and 1 were wrong, but no predicted tick lies beyond the confirmed
  // ones, so nothing is run again. The prediction moves to tick 6 and steps to 7.
  const auto r = s.advance();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first, 6u);
  EXPECT_EQ(s.rollbacks, 0u);
  EXPECT_EQ(s.predicted.tick(), 7u);
  EXPECT_EQ(s.guesses.size(), 1u);
}

TEST(Session, FramesAheadOfTheConfirmedTickWait) {
  Session s = a_session();
  for (int k = 0; k < 5; ++k) ASSERT_TRUE(s.advance());
  // Tick 0 is missing, so ticks 1 and 2 have to stay in `frames`; once it arrives, one advance
  // takes up all three.
  s.frames[1] = s.guesses[1];
  s.frames[2] = s.guesses[2];
  ASSERT_TRUE(s.advance());
  EXPECT_EQ(s.confirmed.tick(), 0u);
  EXPECT_EQ(s.frames.size(), 2u);
  s.frames[0] = s.guesses[0];
  ASSERT_TRUE(s.advance());
  EXPECT_EQ(s.confirmed.tick(), 3u);
  EXPECT_TRUE(s.frames.empty());
}

TEST(Session, ChecksumsEveryIntervalAndEventsOfConfirmedTicks) {
  Session s = a_session();
  // The events are set on the confirmed world, which gives one per step. The prediction also steps
  // tick 61 in this advance, yet only the 61 confirmed ticks, 0 to 60, are reported.
  auto& w = dynamic_cast<ScriptWorld&>(s.confirmed.world());
  w.next_events = {kovo_net::netplay::Event{ev::Brevanto{1, 1}}};
  for (std::uint64_t t = 0; t < 61; ++t) s.frames[t] = Frame{};
  (void)s.advance();
  ASSERT_EQ(s.checksums.size(), 2u);
  EXPECT_EQ(s.checksums[0].tick, 30u);
  EXPECT_EQ(s.checksums[1].tick, 60u);
  ASSERT_EQ(s.events.size(), 61u);
  EXPECT_EQ(s.events.front().tick, 0u);
  EXPECT_EQ(s.events.back().tick, 60u);

  // An interval of 0 turns checksums off.
  Session none(a_match(), {0}, SessionSettings{0, 2, 120});
  for (std::uint64_t t = 0; t < 61; ++t) none.frames[t] = Frame{};
  (void)none.advance();
  EXPECT_TRUE(none.checksums.empty());
}

TEST(Session, ResyncBehindThePredictionResimulatesAheadOfItDoesNot) {
  Session s = a_session();
  for (int k = 0; k < 10; ++k) ASSERT_TRUE(s.advance());
  // Entries on both sides of tick 5 show that the resync drops what lies below its tick and keeps
  // what lies above.
  s.checksums = {{3, 1}, {6, 2}};
  s.frames[2] = Frame{};
  s.frames[7] = Frame{};
  Match at5 = a_match(5);
  s.resync(at5);
  EXPECT_EQ(s.confirmed.tick(), 5u);
  EXPECT_EQ(s.predicted.tick(), 10u);
  EXPECT_EQ(s.resimulated, 5u);
  EXPECT_EQ(s.resyncs, 1u);
  EXPECT_EQ(s.guesses.size(), 5u);
  ASSERT_EQ(s.checksums.size(), 1u);
  EXPECT_EQ(s.checksums[0].tick, 6u);
  EXPECT_EQ(s.frames.size(), 1u);

  // Tick 40 is past the prediction at 10, so the prediction jumps there and `resimulated` keeps
  // its total of 5.
  s.resync(a_match(40));
  EXPECT_EQ(s.predicted.tick(), 40u);
  EXPECT_EQ(s.resimulated, 5u);
  EXPECT_TRUE(s.guesses.empty());
}

TEST(Session, AResyncBelowTheHistoryRefillsItWithZeros) {
  Session s = a_session(100);
  s.local_inputs = {pad(9)};
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(s.advance());
  // Acknowledged inputs may leave the history, which lets `history_start` rise above 100.
  s.acked = 104;
  for (std::uint64_t t = 100; t < 104; ++t) s.frames[t] = s.guesses[t - 100];
  ASSERT_TRUE(s.advance());
  ASSERT_GT(s.history_start, 100u);
  s.resync(a_match(50));
  EXPECT_TRUE(s.history.empty());
  EXPECT_EQ(s.history_start, 50u);
  s.local_inputs = {pad(4)};
  ASSERT_TRUE(s.advance());
  // The prediction went back up to 105, so the input is due at 107: zeros from 50 to 106.
  EXPECT_EQ(s.predicted.tick(), 106u);
  // An entry's index is its tick less `history_start`, so the history must have no gaps: ticks 50
  // to 107 make 58 entries.
  ASSERT_EQ(s.history.size(), 107u - 50u + 1u);
  EXPECT_EQ(s.history.front()[0], Input{});
  EXPECT_EQ(s.history[106 - 50][0], Input{});
  EXPECT_EQ(s.history.back()[0], pad(4));
}

TEST(Session, AStalledAdvanceRecordsNoLocalInput) {
  Session s(a_match(), {0}, SessionSettings{30, 2, 3});
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(s.advance());
  const auto size = s.history.size();
  // Recording during a stall would push later inputs beyond the two-tick delay, since the
  // prediction doesn't move.
  s.local_inputs = {pad(6)};
  EXPECT_FALSE(s.advance());
  EXPECT_EQ(s.history.size(), size);
  s.local_inputs = {pad(7)};
  // Confirming tick 0 brings the lead from 3 down to 2, below the limit, so the next advance can
  // step.
  s.frames[0] = s.guesses[0];
  ASSERT_TRUE(s.advance());
  EXPECT_EQ(s.history.back()[0], pad(7));
  for (const auto& entry : s.history) EXPECT_NE(entry[0], pad(6));
}

TEST(Session, SeatNumbersAboveFiveAreSkipped) {
  Session s(a_match(), {7, 1}, SessionSettings{});
  // Inputs pair with the seat list by position: `pad(1)` belongs to seat 7 and is dropped, while
  // `pad(2)` still reaches seat 1.
  s.local_inputs = {pad(1), pad(2)};
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(s.advance());
  const Frame g = s.guess(2);
  EXPECT_EQ(g.seats[1], pad(2));
  for (std::size_t seat : {0, 2, 3, 4, 5}) EXPECT_FALSE(g.seats[seat]) << seat;
}

}  // namespace
}  // namespace session_test
