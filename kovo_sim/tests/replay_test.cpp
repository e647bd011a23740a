/*
 * Checks the replay code through its public state: tests drive Manager, Director, BrevantoTask or
 * the whole Replays by hand, then read the fields back. A tick enters as a slot or as world
 * events; the director turns baskets into a delay, a reason and a length, and the manager turns
 * those into a position that moves over the ring of recorded slots. Timing matters throughout, so
 * many expected numbers are one less than the value set, because the same update already spent a
 * tick. The last group pins the byte layout, the refusals of decode and the player check of
 * validate.
 */
#include "kovo_sim/snapshot/replay.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::replay {
namespace replay_test {
namespace {

using body::player::Player;
using Bytes = std::vector<std::uint8_t>;

// Builds three players on each of two teams, since i / 3 gives team 0 for players 0 to 2 and team
// 1 for 3 to 5. They stand one unit apart, from x = -2.5 for player 0 to x = 2.5 for player 5, so
// poses can be told apart by position. Tests that name a team or a player index rely on this
// split.
World six_player_world() {
  std::vector<Player> ps;
  for (int i = 0; i < 6; ++i) {
    ps.emplace_back(static_cast<std::size_t>(i / 3), std::array<float, 2>{static_cast<float>(i) - 2.5f, 1.0f},
                    0.0f);
  }
  rules::Rules r;
  r.target = 21;
  return World(Hoop::native(), ps, r, 0);
}

// Handed to update as a function rather than as a value, for tests that don't look at poses. An
// update that records a slot then gets an empty set of poses with it.
Objects no_objects() { return {}; }

// A slot that carries nothing but its tick. Tests that fill a ring with these can read the tick as
// the slot's identity: without wrapping, index and tick are equal.
Slot at(std::uint64_t tick) { return Slot{std::nullopt, false, false, false, tick, false}; }
// The reverse of at: a focus player and the three moments, with tick 0. Callers that need to know
// the slot's place set the tick afterwards.
Slot marked(std::size_t focus, bool shot, bool leap, bool takeoff) {
  return Slot{focus, shot, leap, takeoff, 0, false};
}

// Fills a ring with n slots of ticks 0 to n - 1 through record itself, so the ring is in the state
// that real recording leaves.
Manager with_slots(std::size_t n) {
  Manager m;
  for (std::size_t i = 0; i < n; ++i) m.record(at(i), {});
  // Recording raises this flag. It is cleared so that a later check of it tells what the update
  // under test did, not what the filling did.
  m.recorded = false;
  return m;
}

// --- The playback machine ---------------------------------------------------------------------

TEST(ReplayManagerTest, ArmingStartsFromTheRingsEnd) {
  struct Case {
    std::size_t slots;
    std::uint32_t frames;
    float start;
    float remaining;
  };
  // The start is size - frames + 1 but not below 3: 200 slots and 90 frames give 111, while 91
  // slots would give 2 and are raised to 3. What remains is the size less that start, 200 - 111 =
  // 89. With fewer than two slots the position stops at size + 1, yet the remainder is still
  // counted from 3, so one slot gives 1 - 3 = -2 and an empty ring gives -3.
  const Case cases[] = {
      {200, 90, 111.0f, 89.0f}, {50, 90, 3.0f, 47.0f}, {92, 90, 3.0f, 89.0f},
      {91, 90, 3.0f, 88.0f},    {1, 90, 2.0f, -2.0f},  {0, 90, 1.0f, -3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slots);
    Manager m = with_slots(c.slots);
    // A leftover shown position from an earlier playback, set so that the last check proves arming
    // clears it.
    m.shown = 5.0f;
    m.arm(c.frames);
    EXPECT_EQ(m.position, c.start);
    EXPECT_EQ(m.remaining, c.remaining);
    EXPECT_EQ(m.pending, Command::Start);
    EXPECT_EQ(m.shown, std::nullopt);
  }
}

// Positions are indexes counted from the oldest slot. When the oldest leaves, the same moment sits
// one index lower, so both positions must drop by exactly 1 and keep their fraction: 40.5 becomes
// 39.5. Without the shift a running playback would jump a frame ahead on each such record.
TEST(ReplayManagerTest, TheThreeHundredAndFirstSlotDropsTheOldestAndShiftsThePositions) {
  Manager m = with_slots(300);
  m.position = 40.5f;
  m.shown = 12.0f;
  m.record(at(300), {});
  EXPECT_EQ(m.ring.size(), 300u);
  EXPECT_EQ(m.ring[0].tick, 1u);
  EXPECT_EQ(m.ring[299].tick, 300u);
  EXPECT_EQ(m.position, 39.5f);
  EXPECT_EQ(m.shown, 11.0f);
  // After wrapping, the ring can't be seen as one contiguous run, so it comes as two. Read one
  // after the other they go from oldest to newest: the first opens with tick 1 and the second
  // closes with tick 300.
  const auto [first, second] = m.slots();
  EXPECT_EQ(first.size() + second.size(), 300u);
  EXPECT_EQ(first.front().tick, 1u);
  EXPECT_EQ(second.back().tick, 300u);
}

// The same command has two meanings, chosen by the state. While recording it is an ordinary tick
// that stores its slot, and no end is reported. While playing it ends the playback, stores nothing
// and leaves the position on the last slot, index 9 of 10.
TEST(ReplayManagerTest, StopRecordsWhileRecordingAndEndsAPlayback) {
  Director d;
  Manager rec = with_slots(10);
  rec.pending = Command::Stop;
  rec.update(at(10), no_objects, d, false, false);
  EXPECT_TRUE(rec.recorded);
  EXPECT_FALSE(rec.ended);
  EXPECT_EQ(rec.ring.size(), 11u);

  Manager play = with_slots(10);
  play.state = State::Playing;
  play.position = 2.0f;
  play.pending = Command::Stop;
  play.update(at(10), no_objects, d, false, false);
  EXPECT_FALSE(play.recorded);
  EXPECT_TRUE(play.ended);
  EXPECT_EQ(play.state, State::Recording);
  EXPECT_EQ(play.position, 9.0f);
  EXPECT_EQ(play.ring.size(), 10u);
}

// A playback runs from its start by speed frames a tick until fewer than one frame is left.
TEST(ReplayManagerTest, APlaybackRunsItsFramesAndStops) {
  Director d;
  Manager m = with_slots(200);
  m.arm(90);
  int playing = 0;
  // The bound of 200 keeps a playback that fails to end from looping for good; the check after the
  // loop then reports it. The slots passed in have ticks that follow those in the ring.
  for (int t = 0; t < 200 && !m.ended; ++t) {
    m.update(at(200u + static_cast<std::uint64_t>(t)), no_objects, d, false, false);
    // Counted after the update, so the tick that carries out the Stop is left out: its state is
    // Recording again by then. That gives 89 + 1 = 90.
    if (m.state == State::Playing) ++playing;
    if (t == 0) {
      EXPECT_TRUE(m.started);
    }
  }
  EXPECT_TRUE(m.ended);
  // 89 frames at speed 1, the tick that sees none left, and the Stop.
  EXPECT_EQ(playing, 90);
  EXPECT_EQ(m.ring.size(), 201u);  // only the tick of the Start was recorded
}

TEST(ReplayManagerTest, APlaybackEasesAtTheFocusPlayersMarkedSlot) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    Slot marked;
    bool quiet;
    std::uint32_t ease;  // 0: no ease
  };
  // The director's kind picks which moment slows the playback: 0 looks for a shot, 1 for a
  // take-off and 2 for a leap pass. The moment counts when its slot has the director's focus,
  // player 2 here, and the quiet flag suppresses it. The leap eases over 8 ticks, the other two
  // over 16.
  const Case cases[] = {
      {"take-off", 1, marked(2, false, false, true), false, 16},
      {"leap pass", 2, marked(2, false, true, false), false, 8},
      {"shot", 0, marked(2, true, false, false), false, 16},
      {"quiet", 1, marked(2, false, false, true), true, 0},
      {"another player's take-off", 1, marked(3, false, false, true), false, 0},
      {"a take-off for a leap kind", 2, marked(2, false, false, true), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Manager m;
    for (std::uint64_t i = 0; i < 100; ++i) {
      // The moment sits at frame 60, nine frames after the start at 51, so the playback has to
      // travel to it. The other slots share the focus player but have no moment, which shows that
      // focus alone doesn't slow anything.
      Slot s = i == 60 ? c.marked : marked(2, false, false, false);
      s.tick = i;
      m.record(s, {});
    }
    Director d;
    d.focus = 2;
    d.kind = c.kind;
    // Speed and target are set together so that no ramp is under way at the start. A later change
    // of target can then come from the marked slot alone.
    m.speed = m.target = kRequestSpeed;
    m.arm(50);  // starts at frame 51
    // Twelve updates carry the playback past frame 60 and begin the ramp. The speed itself isn't
    // checked yet, since it may be part of the way down; the target and the ramp's start and
    // length are already fixed.
    for (int t = 0; t < 12; ++t) m.update(Slot{}, no_objects, d, c.quiet, false);
    if (c.ease == 0) {
      EXPECT_EQ(m.target, kRequestSpeed);
      EXPECT_FALSE(m.slowed);
      continue;
    }
    EXPECT_EQ(m.target, kSlowSpeed);
    EXPECT_EQ(m.ramp_len, c.ease);
    EXPECT_EQ(m.ramp_from, kRequestSpeed);
    EXPECT_TRUE(m.slowed);
    // One update more than the ramp is long, which is enough for the speed to reach the slow value
    // exactly rather than nearly.
    for (std::uint32_t t = 0; t < c.ease + 1; ++t) m.update(Slot{}, no_objects, d, c.quiet, false);
    EXPECT_EQ(m.speed, kSlowSpeed);
  }
}

// A ramp of no length (which a peer's bytes may carry) lands on the target instead of dividing
// by zero.
TEST(ReplayManagerTest, ARampOfNoLengthLandsOnTheTarget) {
  // The ramp is pending because speed and target differ, while step and length are both 0. Step
  // over length would be 0 / 0, which is NaN in floating point and would spread to the position,
  // hence the check that the speed is finite.
  Director d;
  Manager m = with_slots(5);
  m.speed = 1.0f;
  m.target = 0.5f;
  m.ramp_from = 1.0f;
  m.ramp_len = 0;
  m.ramp_step = 0;
  m.update(Slot{}, no_objects, d, false, false);
  EXPECT_EQ(m.speed, 0.5f);
  EXPECT_TRUE(std::isfinite(m.speed));
}

// The position splits into a whole part, which picks the slot, and a fraction, which tells how far
// to blend towards the next: 3.25 gives slots 3 and 4 with 0.25. At the last slot the next one is
// the slot itself, so nothing past the end is read, and a negative position is held at slot 0.
// While recording there is nothing to show.
TEST(ReplayManagerTest, ShownGivesTheSlotsAroundThePosition) {
  Manager m = with_slots(10);
  EXPECT_EQ(m.shown_slots(), std::nullopt);
  m.state = State::Playing;
  m.position = 3.25f;
  auto s = m.shown_slots();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->slot.tick, 3u);
  EXPECT_EQ(s->next.tick, 4u);
  EXPECT_EQ(s->fraction, 0.25f);
  m.position = 9.0f;
  s = m.shown_slots();
  EXPECT_EQ(s->next.tick, 9u);
  EXPECT_EQ(s->fraction, 0.0f);
  m.position = -4.0f;
  EXPECT_EQ(m.shown_slots()->slot.tick, 0u);
}

// --- Presses ----------------------------------------------------------------------------------

TEST(ReplayPressTest, RequestsAndSkipsNeedAnOfferAndTheirMoment) {
  World w = six_player_world();
  std::vector<Event> events;
  Replays r;
  // A hundred quiet ticks fill the ring first, so that the requested 60 frames exist when the
  // playback starts.
  for (int t = 0; t < 100; ++t) r.update(w, events, false, {}, 2, false);
  // An armed offer is built by hand, without a basket. The guard is above 0, which alone must be
  // enough to turn the request down.
  r.manager.armed = true;
  r.manager.length = 60;
  r.manager.guard = 5;
  const Press request{0, kRequestBit, false};
  const Press skip{0, kSkipBit, false};

  r.update(w, events, false, std::span(&request, 1), 2, false);
  EXPECT_EQ(r.manager.state, State::Recording) << "a request while the guard runs does nothing";
  r.update(w, events, false, std::span(&skip, 1), 2, false);
  EXPECT_TRUE(r.manager.armed) << "a skip while not playing does nothing";

  // Cleared by hand instead of waiting for it to run out. The offer and the length are still those
  // set above, because the two refused presses changed neither.
  r.manager.guard = 0;
  r.update(w, events, false, std::span(&request, 1), 2, false);
  EXPECT_EQ(r.manager.reason, 2u);
  EXPECT_EQ(r.manager.guard, 59u);  // 60, less the playback's first tick
  EXPECT_EQ(r.manager.speed, kRequestSpeed);
  EXPECT_EQ(r.manager.state, State::Playing);
  // The same skip that did nothing before now withdraws the offer and ends the playback, both
  // within this one update.
  r.update(w, events, false, std::span(&skip, 1), 2, false);
  EXPECT_FALSE(r.manager.armed);
  EXPECT_TRUE(r.manager.ended);
}

// --- The director -------------------------------------------------------------------------------

struct ScoreCase {
  const char* name;
  rules::kovo::Basket basket;
  std::uint8_t mode;
  std::uint32_t roll;
  bool dunks_only;
  std::optional<std::uint32_t> combo;  // points of the scoring team's combo this tick
  bool same;                           // shot and slam on one tick
  bool replayed;
};

TEST(ReplayDirectorTest, ScoresAreReplayedByTheirRoll) {
  using rules::kovo::Basket;
  // In mode 1 a basket is replayed when its roll is below a limit that depends on the basket: 10
  // for a dunk, 30 for an alley-oop, 20 for a jumper with a 10-point combo and 35 with 18 points.
  // The pairs sit on both sides of each limit, so 9 passes and 10 fails for a dunk. Mode 0 takes
  // the basket whatever its roll.
  const ScoreCase cases[] = {
      {"dunk, roll 9", Basket::dunk(false), 1, 9, false, {}, true, true},
      {"dunk, roll 10", Basket::dunk(false), 1, 10, false, {}, true, false},
      {"dunk, roll 99 in mode 0", Basket::dunk(false), 0, 199, false, {}, true, true},
      {"alley-oop, roll 29", Basket::alley_oop(false), 1, 29, false, {}, true, true},
      {"alley-oop, roll 30", Basket::alley_oop(false), 1, 30, false, {}, true, false},
      {"dunks-only jumper, roll 0", Basket::jumper(false), 1, 0, true, {}, true, false},
      {"dunks-only jumper in mode 0", Basket::jumper(false), 0, 50, true, {}, true, true},
      {"jumper's 10-point combo, roll 19", Basket::jumper(false), 1, 19, false, 10, false, true},
      {"jumper's 10-point combo, roll 20", Basket::jumper(false), 1, 20, false, 10, false, false},
      {"18-point combo, roll 34", Basket::jumper(false), 1, 34, false, 18, false, true},
      {"18-point combo, roll 35", Basket::jumper(false), 1, 35, false, 18, false, false},
      {"jumper without combo, not same", Basket::jumper(false), 1, 0, false, {}, false, false},
  };
  for (const ScoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    World w = six_player_world();
    w.tick = 1000;
    w.restart = 1;
    w.rules.game_flags[0] = c.dunks_only ? 1 : 0;
    Manager m = with_slots(300);
    m.mode = c.mode;
    Director d;
    d.shot_tick = 980;
    // Shot and slam on one tick make the basket count as slammed in the same move; ten ticks apart
    // they don't. The director compares stored ticks, so both have to be set before the score is
    // observed.
    d.slam_tick = c.same ? 980 : 970;
    d.pass_tick = 950;
    d.heights.assign(6, 0.0f);
    std::vector<Event> events;
    // The combo has to stand before the score in the list, as it does here, together with the roll
    // that follows. Its first value is the scoring team, 0, the same as in the score.
    if (c.combo) events.push_back(event::Combo{0, *c.combo, 1, {}, *c.combo, 0});
    events.push_back(event::Score{0, 4, 2, c.basket});
    events.push_back(event::ReplayRoll{c.roll});
    d.observe(w, events, m, false, false, false);
    EXPECT_EQ(d.focus, std::optional<std::size_t>(4));
    EXPECT_EQ(m.delay.has_value(), c.replayed);
    // The focus moves to the scorer even when no replay follows, so it is checked before this
    // line. The timing below exists just for baskets that were taken.
    if (!c.replayed) continue;
    EXPECT_EQ(m.speed, kScoreSpeed);
    EXPECT_EQ(m.guard, 54u);
    EXPECT_EQ(m.post, 54u);
    EXPECT_TRUE(m.armed);
    EXPECT_EQ(m.delay->ticks, 54u);
    // The rewind is the length plus the delay less one tick, here 54 - 1 = 53. It must grow with
    // the delay, so changing one of the two means changing the other.
    EXPECT_EQ(m.delay->rewind, m.length + 53);
  }
}

// The length reaches back from the score to the pass and then 90 ticks further: 1000 - 960 + 90 =
// 130. The shot at 990 isn't the starting point, as that would give 100 and cut off the pass. Kind
// 2 is what later makes the playback slow down at the leap.
TEST(ReplayDirectorTest, AnAlleyOopReplaysFromNinetyTicksBeforeThePassAndEasesAtTheLeap) {
  World w = six_player_world();
  w.tick = 1000;
  Manager m = with_slots(300);
  m.mode = 0;
  Director d;
  d.shot_tick = d.slam_tick = 990;
  d.pass_tick = 960;
  std::vector<Event> events{event::Score{1, 5, 2, rules::kovo::Basket::alley_oop(false)},
                            event::ReplayRoll{3}};
  d.observe(w, events, m, false, false, false);
  EXPECT_EQ(m.reason, 3u);
  EXPECT_EQ(m.length, 130u);
  EXPECT_EQ(d.kind, std::optional<std::uint8_t>(2));
  EXPECT_EQ(d.team, 1u);
}

TEST(ReplayDirectorTest, NoReplayAfterASpecialMoveOrWithAFullMeter) {
  // The roll is 0 in both cases, so the refusal comes from the special move or the meter and not
  // from chance. The full meter belongs to team 1 while team 0 scores, which shows that the
  // scorer's own meter isn't the one needed.
  const std::vector<std::pair<const char*, std::function<void(World&, Director&)>>> cases{
      {"539 ticks after a special move", [](World&, Director& d) { d.brevanto = 461; }},
      {"a full meter", [](World& w, Director&) { w.teams[1].meter = 50000; }},
  };
  for (const auto& [name, set] : cases) {
    SCOPED_TRACE(name);
    World w = six_player_world();
    w.tick = 1000;
    Manager m = with_slots(300);
    Director d;
    d.shot_tick = d.slam_tick = 990;
    set(w, d);
    std::vector<Event> events{event::Score{0, 1, 2, rules::kovo::Basket::dunk(false)}, event::ReplayRoll{0}};
    d.observe(w, events, m, false, false, false);
    EXPECT_FALSE(m.delay);
    EXPECT_EQ(d.kind, std::nullopt);
  }
  World w = six_player_world();
  w.tick = 1000;
  Manager m = with_slots(300);
  Director d;
  // The other side of the limit: 1000 - 460 = 540 ticks are enough, where 1000 - 461 = 539 were
  // not.
  d.brevanto = 460;  // 540 ticks before
  d.shot_tick = d.slam_tick = 990;
  std::vector<Event> events{event::Score{0, 1, 2, rules::kovo::Basket::dunk(false)}, event::ReplayRoll{0}};
  d.observe(w, events, m, false, false, false);
  EXPECT_TRUE(m.delay);
}

// In this mode a jumper with no roll event is still offered, so chance plays no part. The offer
// names the scoring team, 1, and holds the game instead of starting a delay. The post count reads
// 53 rather than 54 because the update that made the offer also counted a tick.
TEST(ReplayDirectorTest, ModeTwoOffersEveryBasketUntilTheInbound) {
  World w = six_player_world();
  w.tick = 1000;
  Replays r;
  r.manager = with_slots(300);
  r.manager.mode = 2;
  r.director.shot_tick = 990;
  r.director.slam_tick = 985;
  std::vector<Event> events{event::Score{1, 4, 2, rules::kovo::Basket::jumper(false)}};
  r.update(w, events, true, {}, 2, false);
  EXPECT_EQ(r.manager.offer, std::optional<std::size_t>(1));
  EXPECT_TRUE(r.manager.armed);
  EXPECT_EQ(r.manager.state, State::Holding);
  EXPECT_EQ(r.manager.post, 53u);
  EXPECT_EQ(r.manager.length, 300u);

  // The inbound ends the pause after the basket, so the offer, the armed flag and the holding
  // state must go together. If one stayed behind, a late press could still ask for a replay of a
  // play that is over.
  std::vector<Event> inbound{event::Inbound{3}};
  ++w.tick;
  r.update(w, inbound, true, {}, 2, false);
  EXPECT_EQ(r.manager.offer, std::nullopt);
  EXPECT_FALSE(r.manager.armed);
  EXPECT_EQ(r.manager.state, State::Recording);
}

TEST(ReplayDirectorTest, TheWinningBasketIsReplayedAfter144Ticks) {
  World w = six_player_world();
  w.tick = 1000;
  // This restart value marks the basket that ends the game. It overrides the chance: roll 99 would
  // refuse an ordinary dunk, whose limit is 10. The length is 1000 - 990 + 90 = 100, and the
  // rewind adds the delay less one, 143, for 243 in total.
  w.restart = 2;
  Manager m = with_slots(300);
  m.mode = 1;
  Director d;
  d.shot_tick = d.slam_tick = 990;
  std::vector<Event> events{event::Score{0, 1, 2, rules::kovo::Basket::dunk(false)}, event::ReplayRoll{99}};
  d.observe(w, events, m, false, false, false);
  ASSERT_TRUE(m.delay);
  EXPECT_EQ(m.delay->ticks, 144u);
  EXPECT_EQ(m.delay->rewind, 100u + 143u);
  EXPECT_EQ(m.reason, 2u);
  EXPECT_EQ(m.speed, kScoreSpeed);
}

TEST(ReplayDirectorTest, TakeOffsShotsAndLeapPassesSetTheFocus) {
  World w = six_player_world();
  w.tick = 50;
  Manager m;
  Director d;
  d.heights.assign(6, 0.0f);
  // A take-off is a change from height 0 in the stored heights to a height above 0 in the world.
  // Observing stores the new heights, so a player who stays in the air doesn't count again on
  // later ticks.
  w.players[3].height = 0.5f;
  d.observe(w, {}, m, false, false, false);
  EXPECT_EQ(d.takeoff_tick, 50u);
  EXPECT_EQ(d.focus, std::optional<std::size_t>(3));
  EXPECT_EQ(d.heights[3], 0.5f);

  w.tick = 60;
  // A pass from a player to himself stands for the leap pass: it sets both the pass tick and the
  // leap tick. The pass from 2 to 4 below moves the pass tick alone, so the leap stays at 60.
  d.observe(w, {event::Pass{2, 2, ball::passing::PassStyle::Normal}}, m, false, false, false);
  EXPECT_EQ(d.pass_tick, 60u);
  EXPECT_EQ(d.leap_tick, 60u);
  EXPECT_EQ(d.focus, std::optional<std::size_t>(2));
  w.tick = 61;
  d.observe(w, {event::Pass{2, 4, ball::passing::PassStyle::Normal}}, m, false, false, false);
  EXPECT_EQ(d.pass_tick, 61u);
  EXPECT_EQ(d.leap_tick, 60u);
  EXPECT_EQ(d.takeoff_tick, 50u) << "a player already in the air is no new take-off";
}

// --- The brevanto task and the staged re-run --------------------------------------------------

TEST(ReplayTaskTest, ASpecialMoveGetsTwoReplaysOfNinetyFrames) {
  World w = six_player_world();
  Replays r;
  std::vector<Event> none;
  // Fills the ring with 200 ticks before the special move, so that both replays have frames to
  // show. The world's tick moves along with each update.
  for (int t = 0; t < 200; ++t, ++w.tick) r.update(w, none, true, {}, 1, false);
  std::vector<Event> brevanto{event::Brevanto{2, 1}};
  r.update(w, brevanto, true, {}, 1, false);
  EXPECT_EQ(r.task.phase, BrevantoTask::Phase::Waiting);
  EXPECT_EQ(r.task.wait, 60u);
  int ticks = 0;
  // The update that saw the event set the wait without spending it, so exactly 60 more updates
  // pass before the first replay. The bound of 100 keeps a stuck wait from looping for good.
  while (r.task.phase == BrevantoTask::Phase::Waiting && ticks < 100) {
    ++w.tick;
    r.update(w, none, true, {}, 1, false);
    ++ticks;
  }
  EXPECT_EQ(ticks, 60);
  EXPECT_EQ(r.task.phase, BrevantoTask::Phase::First);
  // The wait has to be back at 0 once the phase has moved on. It is written to the bytes just
  // while waiting, so a leftover value would be lost and the state read back would differ.
  EXPECT_EQ(r.task.wait, 0u);
  const auto back = Replays::decode(r.encode());
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, r);  // the task past its wait reads back as it is
  EXPECT_EQ(r.manager.reason, 5u);
  EXPECT_EQ(r.manager.speed, kRequestSpeed);
  EXPECT_EQ(r.manager.pending, Command::Start);
  // Reused as a bound for both replay loops. A phase that fails to advance runs out after 400
  // updates and is reported by the check that follows, instead of hanging the test.
  int guard = 0;
  while (r.task.phase == BrevantoTask::Phase::First && guard++ < 400) r.update(w, none, false, {}, 1, false);
  EXPECT_EQ(r.task.phase, BrevantoTask::Phase::Second);
  EXPECT_EQ(r.manager.speed, kSlowSpeed);
  guard = 0;
  while (r.task.phase == BrevantoTask::Phase::Second && guard++ < 400) r.update(w, none, false, {}, 1, false);
  EXPECT_EQ(r.task.phase, BrevantoTask::Phase::Idle);
  EXPECT_TRUE(r.task.done);
  // The done flag lasts for one tick. Code that wants to react to the end of both replays has to
  // look at it right after the update that set it.
  r.update(w, none, false, {}, 1, false);
  EXPECT_FALSE(r.task.done);
}

TEST(ReplayTaskTest, TheWaitIsFortyTicksWhileTheHolderDunks) {
  World w = six_player_world();
  // Both facts are needed: player 1 holds the ball and the same player is dunking. The wait is
  // then 40 ticks instead of 60.
  w.ball.state = ball::Held{1};
  w.players[1].action = body::player::Dunking{};
  Manager m;
  BrevantoTask task;
  task.update(w, {event::Brevanto{1, 1}}, true, m, false);
  EXPECT_EQ(task.wait, 40u);
}

TEST(ReplayStagedTest, AStagedRerunPlaysItsWindow) {
  struct Case {
    std::uint32_t frames;
    std::uint8_t speed;
    bool started;
    std::uint8_t played;
  };
  // A window of 300 frames is the longest accepted; 301 is refused outright, not shortened. A
  // speed is a percentage, and one outside the accepted range falls back to 100, as 200 and 24 do,
  // while 50 is kept.
  const Case cases[] = {
      {300, 50, true, 50}, {301, 50, false, 0}, {120, 200, true, 100}, {120, 24, true, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    World w = six_player_world();
    Replays r;
    std::vector<Event> none;
    for (int t = 0; t < 300; ++t, ++w.tick) r.update(w, none, true, {}, 1, false);
    std::vector<Event> rerun{event::StagedRerun{7, true, 20, c.frames, c.speed, 12}};
    r.update(w, rerun, true, {}, 1, false);
    ASSERT_EQ(r.staged.has_value(), c.started);
    if (!c.started) continue;
    EXPECT_EQ(r.staged->speed, c.played);
    // The event asks for camera 12, which is brought down to 9, the highest that decode accepts as
    // well.
    EXPECT_EQ(r.staged->camera, 9u);
    EXPECT_EQ(r.manager.reason, 7u);
    EXPECT_EQ(r.manager.speed, static_cast<float>(c.played) / 100.0f);
    r.update(w, none, false, {}, 1, false);
    // The clock starts at the event's frame, 20, and moves by the playback speed: at 50 percent
    // the first tick goes from 20.0 to 20.5. The previous clock keeps the value from before the
    // step, so the span covered by a tick can be read from the pair.
    EXPECT_EQ(r.staged->previous_clock, 20.0f);
    EXPECT_EQ(r.staged->clock, 20.0f + static_cast<float>(c.played) / 100.0f);
    int guard = 0;
    while (r.staged && r.staged->phase == StagedReplay::Phase::Running && guard++ < 1000)
      r.update(w, none, false, {}, 1, false);
    ASSERT_TRUE(r.staged);
    EXPECT_EQ(r.staged->phase, StagedReplay::Phase::Finished);
    // A finished rerun stays readable for one tick and is dropped by the next update, so the end
    // can be noticed before the record goes away.
    r.update(w, none, false, {}, 1, false);
    EXPECT_FALSE(r.staged);
  }
}

// At a replay's end after a basket the players stand where they stood before it, and the tick's
// events are the formation snap's.
TEST(ReplayEndTest, TheWorldIsPutBackAndTheFormationSnapped) {
  World w = six_player_world();
  w.restart = 1;
  w.restart_team = 1;
  Replays r;
  std::vector<Event> none;
  for (int t = 0; t < 120; ++t, ++w.tick) r.update(w, none, false, {}, 1, false);
  r.manager.reason = 2;
  r.manager.arm(30);
  std::vector<Event> events;
  Objects before;
  World expected = w;
  int guard = 0;
  while (!r.manager.ended && guard++ < 100) {
    // The players keep moving during the playback, so the world has drifted from the recorded
    // poses by its end. Without this the restored positions would equal the current ones and the
    // check would prove nothing.
    for (Player& p : w.players) p.position[0] += 0.25f;
    events = {event::Pass{0, 1, ball::passing::PassStyle::Normal}};
    // Copied after the moves and before the update, so that at the loop's end it holds the world
    // exactly as the final update received it.
    expected = w;
    r.update(w, events, false, {}, 1, false);
    // Poses are taken from ticks that recorded a slot. The tick that starts the playback is the
    // last of those, so this ends up holding the players as they stood just before the replay.
    if (r.manager.recorded) before = *r.manager.objects;
  }
  ASSERT_TRUE(r.manager.ended);
  ASSERT_EQ(before.players.size(), 6u);
  // Repeats the put-back by hand: the ground position comes from x and z, and facing and height
  // are set as well. The formation snap must come after this, since it works on the restored
  // players and ball.
  for (std::size_t i = 0; i < 6; ++i) {
    expected.players[i].position = {before.players[i].x, before.players[i].z};
    expected.players[i].facing = before.players[i].facing;
    expected.players[i].height = before.players[i].height;
  }
  expected.ball.position = before.ball;
  // Emptied first so that the snap's events are the sole content. The pass fed into the last
  // update must therefore be gone from the list that update leaves.
  expected.events.clear();
  expected.snap_formation(1);
  EXPECT_EQ(events, expected.events);
  EXPECT_EQ(w.players[2].position, expected.players[2].position);
  EXPECT_EQ(w.ball.holder(), expected.ball.holder());
}

// --- Encoding -------------------------------------------------------------------------------------

// A state with every optional part present.
Replays rich() {
  Replays r;
  r.manager = with_slots(12);
  r.manager.record(Slot{3, true, false, true, 77, true},
                   Objects{{{1.0f, 2.0f, 3.0f, 0.5f}, {-1.0f, -2.0f, 0.25f, 0.0f}}, {4.0f, 5.0f, 6.0f}});
  r.manager.state = State::Holding;
  r.manager.pending = Command::Hold;
  r.manager.speed = 0.75f;
  r.manager.target = 4.0f;
  r.manager.ramp_from = 0.5f;
  r.manager.ramp_len = 16;
  r.manager.ramp_step = 3;
  r.manager.remaining = 12.5f;
  r.manager.position = 7.25f;
  r.manager.shown = 6.0f;
  r.manager.reason = 3;
  r.manager.delay = Delay{20, 300};
  r.manager.armed = true;
  r.manager.length = 120;
  r.manager.post = 54;
  r.manager.guard = 60;
  r.manager.offer = 1;
  r.manager.mode = 2;
  r.manager.slowed = true;
  r.director.focus = 1;
  r.director.brevanto = 1u << 20;
  r.director.heights = {0.0f, 1.5f};
  r.director.shot_tick = 1;
  r.director.slam_tick = 2;
  r.director.takeoff_tick = 3;
  r.director.pass_tick = 4;
  r.director.leap_tick = 5;
  r.director.team = 1;
  r.director.kind = 2;
  r.director.was_shot = true;
  r.task.phase = BrevantoTask::Phase::Waiting;
  r.task.wait = 60;
  r.task.done = true;
  r.staged = StagedReplay{255, 1.0f, 2, 2.5f, 9, 150, true, StagedReplay::Phase::Finished};
  return r;
}

TEST(ReplaysEncodingTest, StatesReadBackEqual) {
  const Replays fresh;
  // The fixed size is the base for the offsets used further down. A new field moves both this
  // number and the offsets of the fields after it.
  EXPECT_EQ(fresh.encode().size(), 109u);
  const Replays r = rich();
  const Bytes bytes = r.encode();
  // 109 fixed + 11 N + 13 + 16 C + shown, delay, brevanto, heights, wait and the staged record.
  EXPECT_EQ(bytes.size(), 109u + 11 * 13 + 13 + 16 * 2 + 4 + 8 + 8 + 4 * 2 + 4 + 20);
  const auto back = Replays::decode(bytes);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, r);
  EXPECT_EQ(back->encode(), bytes);
  EXPECT_TRUE(r.validate(6));
}

// States made by the tick logic itself: a full ring that wrapped, a playback, the task.
TEST(ReplaysEncodingTest, TickedStatesReadBackEqual) {
  World w = six_player_world();
  Replays r;
  std::vector<Event> none;
  // Past 300 ticks the ring drops a slot per recorded tick, the special move comes at 350, and
  // recording conditions change at 380. Each tick is encoded and compared, so a state that can't
  // be read back is caught on the tick that made it.
  for (int t = 0; t < 420; ++t, ++w.tick) {
    if (t == 350) {
      std::vector<Event> e{event::Brevanto{0, 1}};
      r.update(w, e, true, {}, 1, false);
    } else {
      // As 3 divides 6, a player's height here depends on the player alone: player 1 is given 1,
      // player 2 is given 2 and player 3 is given 0. The heights therefore settle after the first
      // six ticks.
      w.players[t % 6].height = static_cast<float>(t % 3);
      r.update(w, none, t < 380, {}, 1, false);
    }
    const Bytes bytes = r.encode();
    const auto back = Replays::decode(bytes);
    ASSERT_TRUE(back) << "tick " << t << ": " << back.error();
    ASSERT_EQ(*back, r) << "tick " << t;
    ASSERT_EQ(back->encode(), bytes) << "tick " << t;
    ASSERT_TRUE(r.validate(6)) << "tick " << t;
  }
  EXPECT_NE(r.task.phase, BrevantoTask::Phase::Idle);
}

// The bytes of the fresh state with one field changed, found by its offset in the 109 bytes.
Bytes fresh_with(std::size_t at, std::span<const std::uint8_t> value) {
  Bytes b = Replays{}.encode();
  std::copy(value.begin(), value.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  return b;
}

// Gives the float's bits with the lowest byte first, the order used in the encoding. 1.0f has the
// bits 0x3F800000 and becomes 00 00 80 3F.
Bytes f32_bytes(float v) {
  const auto u = std::bit_cast<std::uint32_t>(v);
  return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
          static_cast<std::uint8_t>(u >> 24)};
}

TEST(ReplaysEncodingTest, DecodeRefusesEachFault) {
  // Offsets in the fresh state's bytes.
  constexpr std::size_t kObjects = 4, kState = 5, kPending = 6, kSpeed = 7, kPosition = 31, kShown = 35,
                        kDelay = 40, kArmed = 41, kTarget = 11, kRampFrom = 15, kRampLen = 19, kRampStep = 23,
                        kLength = 42, kGuard = 50, kPost = 46, kOffer = 54, kMode = 55, kFlags = 56,
                        kKind = 60, kBrevanto = 102, kTeam = 103, kTask = 106, kStaged = 108;
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  const std::uint8_t b2[] = {2}, b3[] = {3}, b0[] = {0}, b5[] = {5}, b55[] = {55}, b7[] = {7};
  // The count is stored lowest byte first: 0x2D + 0x01 * 256 = 301. No slots follow, yet the
  // expected message is about the ring and not about missing bytes, so the count has to be checked
  // before slots are read.
  Bytes ring301 = fresh_with(0, std::array<std::uint8_t, 4>{0x2D, 0x01, 0, 0});
  Bytes note = Replays{}.encode();
  note[0] = 1;
  // A slot takes 11 bytes: eight for the tick, one for the focus with 255 meaning none, one for
  // the three moment bits and one for the staged flag. Three bits reach 7 at most, so the 8 here
  // is the first value to refuse.
  const std::uint8_t slot_note[] = {0, 0, 0, 0, 0, 0, 0, 0, 255, 8, 0};
  note.insert(note.begin() + 4, std::begin(slot_note), std::end(slot_note));
  Bytes flag = note;
  // The moment byte is repaired before the flag is spoiled. Otherwise the moment would be refused
  // first and the flag would go untested.
  flag[4 + 9] = 0;
  flag[4 + 10] = 2;
  Bytes objects = Replays{}.encode();
  objects[kObjects] = 1;
  // Parentheses matter here: this is one byte of value 6, the number of players, whereas braces
  // would make the two bytes 1 and 6. The 27 floats after it are four for each of six players and
  // three for the ball.
  Bytes obj(1, 6);
  for (int i = 0; i < 27; ++i) {
    // A finite number can still be refused for its size. A single one of the 27 is too large, so
    // the check has to look inside the poses as well.
    const Bytes v = f32_bytes(i == 5 ? 2000000.0f : 1.0f);
    obj.insert(obj.end(), v.begin(), v.end());
  }
  objects.insert(objects.begin() + kObjects + 1, obj.begin(), obj.end());
  Bytes waiting = fresh_with(kTask, b3);
  waiting[kTask] = 1;
  const Bytes wait61{61, 0, 0, 0};
  // The wait follows the phase byte directly and is present just while waiting, so it is inserted
  // there. It moves the later fields by four bytes, which does no harm as the decode stops at the
  // wait of 61, one over the limit.
  waiting.insert(waiting.begin() + kTask + 1, wait61.begin(), wait61.end());
  Bytes staged = Replays{}.encode();
  staged[kStaged] = 1;
  // script, mirrored, camera, speed, previous clock, frame, clock, finished
  const Bytes record{0, 0, 0, 0, 0, 3, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  staged.insert(staged.end(), record.begin(), record.end());
  // The unchanged record must be accepted first. This ties each later refusal to the one field
  // that its copy changes.
  EXPECT_TRUE(Replays::decode(staged));
  Bytes camera = staged;
  camera[kStaged + 6] = 10;
  Bytes speed = staged;
  speed[kStaged + 7] = 151;
  Bytes before_zero = staged;  // a previous clock below 0
  const Bytes minus_one = f32_bytes(-1.0f);
  std::copy(minus_one.begin(), minus_one.end(), before_zero.begin() + kStaged + 8);
  // The clock stays at 0 while the previous clock becomes 1, which would mean time running
  // backwards.
  Bytes backwards = staged;  // a clock behind its previous clock
  const Bytes one = f32_bytes(1.0f);
  std::copy(one.begin(), one.end(), backwards.begin() + kStaged + 8);
  // A delay of `ticks` and `rewind`, inserted after the fresh state's delay byte.
  const auto delayed = [&](std::uint32_t ticks, std::uint32_t rewind) {
    Bytes b = fresh_with(kDelay, std::array<std::uint8_t, 1>{1});
    const Bytes v{static_cast<std::uint8_t>(ticks),  static_cast<std::uint8_t>(ticks >> 8),  0, 0,
                  static_cast<std::uint8_t>(rewind), static_cast<std::uint8_t>(rewind >> 8), 0, 0};
    b.insert(b.begin() + kDelay + 1, v.begin(), v.end());
    return b;
  };
  // The largest delay and rewind accepted together. The cases in the table go one past each of
  // them separately, with the other at 0.
  EXPECT_TRUE(Replays::decode(delayed(1024, 4096)));
  // Spoiled after the copies above were taken, and the order matters: those would otherwise carry
  // the bad script too and be refused for it with the same message. Setting the second byte of the
  // script makes it 256.
  staged[kStaged + 2] = 1;
  Bytes longer = Replays{}.encode();
  longer.push_back(0);
  Bytes shorter = Replays{}.encode();
  shorter.pop_back();

  // The message tells which check refused the bytes. A number that isn't finite is a bad number,
  // while a finite one outside a field's range is a bad manager, so NaN and 4.0001 in the speed
  // field give different answers. The last case keeps 10 bytes, the count and 6 of the slot's 11,
  // so the bad moment is never reached.
  const Case cases[] = {
      {"short", Bytes{0, 0, 0}, "replays: truncated"},
      {"ring 301", ring301, "replays: bad ring"},
      {"moment 8", note, "replays: bad note"},
      {"staged flag 2", flag, "replays: bad flag"},
      {"objects 2", fresh_with(kObjects, b2), "replays: bad objects"},
      {"object value 2000000", objects, "replays: bad number"},
      {"state 0", fresh_with(kState, b0), "replays: bad state"},
      {"pending 3", fresh_with(kPending, b3), "replays: bad pending"},
      {"speed 4.0001", fresh_with(kSpeed, f32_bytes(4.0001f)), "replays: bad manager"},
      {"speed NaN", fresh_with(kSpeed, f32_bytes(std::numeric_limits<float>::quiet_NaN())),
       "replays: bad number"},
      {"position infinite", fresh_with(kPosition, f32_bytes(std::numeric_limits<float>::infinity())),
       "replays: bad number"},
      {"shown 2", fresh_with(kShown, b2), "replays: bad shown"},
      {"delay 2", fresh_with(kDelay, b2), "replays: bad delay"},
      {"armed 2", fresh_with(kArmed, b2), "replays: bad flag"},
      {"post 55", fresh_with(kPost, b55), "replays: bad manager"},
      {"target 4.0001", fresh_with(kTarget, f32_bytes(4.0001f)), "replays: bad manager"},
      {"ramp start -0.5", fresh_with(kRampFrom, f32_bytes(-0.5f)), "replays: bad manager"},
      {"ramp length 1025", fresh_with(kRampLen, std::array<std::uint8_t, 2>{0x01, 0x04}),
       "replays: bad manager"},
      {"ramp step past its length", fresh_with(kRampStep, std::array<std::uint8_t, 1>{1}),
       "replays: bad manager"},
      {"requested length 301", fresh_with(kLength, std::array<std::uint8_t, 2>{0x2D, 0x01}),
       "replays: bad manager"},
      {"guard 61", fresh_with(kGuard, std::array<std::uint8_t, 1>{61}), "replays: bad manager"},
      {"delay of 1025 ticks", delayed(1025, 0), "replays: bad manager"},
      {"delay rewinding 4097", delayed(0, 4097), "replays: bad manager"},
      {"staged previous clock below 0", before_zero, "replays: bad staged replay"},
      {"staged clock behind its previous", backwards, "replays: bad staged replay"},
      {"offer 2", fresh_with(kOffer, b2), "replays: bad manager"},
      {"mode 3", fresh_with(kMode, b3), "replays: bad manager"},
      {"one-tick flag 2", fresh_with(kFlags + 2, b2), "replays: bad flag"},
      {"director kind 3", fresh_with(kKind, b3), "replays: bad director kind"},
      {"director brevanto 2", fresh_with(kBrevanto, b2), "replays: bad director brevanto"},
      {"director team 2", fresh_with(kTeam, b2), "replays: bad director team"},
      {"task 5", fresh_with(kTask, b5), "replays: bad task"},
      {"task wait 61", waiting, "replays: bad task wait"},
      {"staged byte 7", fresh_with(kStaged, b7), "replays: bad staged replay"},
      {"staged script 256", staged, "replays: bad staged replay"},
      {"staged camera 10", camera, "replays: bad staged replay"},
      {"staged speed 151", speed, "replays: bad staged replay"},
      {"one byte more", longer, "replays: bad length"},
      {"one byte less", shorter, "replays: truncated"},
      {"moment 8 with a slot cut", Bytes(note.begin(), note.begin() + 10), "replays: truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = Replays::decode(c.bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.message);
  }
  // The edges that pass.
  EXPECT_TRUE(Replays::decode(fresh_with(kSpeed, f32_bytes(4.0f))));
  // A full ring at its limits: 0x2C + 0x01 * 256 = 300 slots, each with its moment byte changed
  // from the refused 8 to 7, which has all three bits set.
  Bytes full = Replays{}.encode();
  full[0] = 0x2C;
  full[1] = 0x01;
  for (int i = 0; i < 300; ++i) full.insert(full.begin() + 4, std::begin(slot_note), std::end(slot_note));
  for (int i = 0; i < 300; ++i) full[4 + 11 * static_cast<std::size_t>(i) + 9] = 7;
  EXPECT_TRUE(Replays::decode(full));
}

TEST(ReplaysEncodingTest, ValidateNamesTheFirstPlayerPastTheList) {
  Replays r;
  EXPECT_TRUE(r.validate(0));
  // The focus has one byte in the encoding and 255 stands for none, so an index too large for it
  // is written as 254. It stays a player past the list and is refused by validate, where turning
  // into 255 would hide it as no focus.
  r.manager.record(marked(300, false, false, false), {});
  const auto back = Replays::decode(r.encode());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->manager.ring[0].focus, std::optional<std::size_t>(254));
  EXPECT_EQ(back->validate(6).error(), "replays: player 254 of 6");

  struct Case {
    const char* name;
    std::function<void(Replays&)> set;
    const char* message;
  };
  // A focus is named as it is, while a list that is too long is named by its last index: 7 poses
  // give player 6 and 8 heights give player 7. A null message means that the state has to pass.
  const std::vector<Case> cases{
      {"director focus", [](Replays& x) { x.director.focus = 6; }, "replays: player 6 of 6"},
      {"objects",
       [](Replays& x) {
         x.manager.objects = Objects{std::vector<ObjectPose>(7), {}};
       },
       "replays: player 6 of 6"},
      {"empty objects", [](Replays& x) { x.manager.objects = Objects{}; }, nullptr},
      {"heights", [](Replays& x) { x.director.heights.assign(8, 0.0f); }, "replays: player 7 of 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replays x;
    c.set(x);
    const auto v = x.validate(6);
    if (c.message == nullptr) {
      EXPECT_TRUE(v);
    } else {
      ASSERT_FALSE(v);
      EXPECT_EQ(v.error(), c.message);
    }
  }
  // Objects that are present but empty pass for six players, as above, yet are refused for none.
  // The fresh state at the top of this test has no objects and passes for none, so absent and
  // empty must be kept apart.
  Replays empty_objects;
  empty_objects.manager.objects = Objects{};
  EXPECT_FALSE(empty_objects.validate(0));
}

// The ring keeps its highest focus as slots come and go, and the check reads it: the verdict and
// the slot it names are a walk of every slot's, oldest first, after every push of runs that
// raise, hold and drop the highest focus, past two laps of a full ring.
TEST(ReplaysEncodingTest, TheCheckOfTheRingIsAWalkOfEverySlot) {
  const auto walked = [](const Ring& ring, std::size_t players) -> std::optional<std::string> {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      if (ring[i].focus && *ring[i].focus >= players)
        return "replays: player " + std::to_string(*ring[i].focus) + " of " + std::to_string(players);
    }
    return std::nullopt;
  };
  const auto highest = [](const Ring& ring) {
    std::optional<std::size_t> top;
    // An empty optional compares less than one with a value, so slots without a focus leave the
    // maximum alone and a ring of such slots yields an empty result.
    for (std::size_t i = 0; i < ring.size(); ++i) top = std::max(top, ring[i].focus);
    return top;
  };
  struct Case {
    const char* name;
    std::function<std::optional<std::size_t>(std::size_t)> focus;  // of the n-th slot pushed
    bool refused;                                                  // at some push
    bool passes_again;  // after a refusal, once the slots past the list have left
  };
  const auto some = [](std::size_t v) { return std::optional<std::size_t>(v); };
  // The ring holds 300 slots, so a bad slot pushed at n = 50 leaves with push 350 and the check
  // passes again. In the falling runs the last 6 comes at n = 399 and leaves with push 699, the
  // final one of the test. In the rising runs the 6 appears at n = 420 and is still inside at the
  // end. The far index is the largest value of its type, which would wrap if 1 were added to it.
  const std::vector<Case> cases{
      {"one player past the list among steady ones", [&](std::size_t n) { return some(n == 50 ? 9 : 2); },
       true, true},
      {"no focus at all", [](std::size_t) { return std::optional<std::size_t>(); }, false, false},
      {"falling runs", [&](std::size_t n) { return some(9 - (n / 100) % 10); }, true, true},
      {"rising runs", [&](std::size_t n) { return some((n / 70) % 9); }, true, false},
      {"scattered, with gaps",
       [&](std::size_t n) {
         const std::size_t v = (n * 2654435761u) >> 7;
         return v % 5 == 0 ? std::optional<std::size_t>() : some(v % 8);
       },
       true, false},
      {"a far index once",
       [&](std::size_t n) { return some(n == 320 ? std::numeric_limits<std::size_t>::max() : n % 6); }, true,
       true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replays r;
    bool refused = false;
    bool passed_after = false;
    // The run covers two full laps and 100 pushes more, 700 in total. A shorter run would end
    // before the falling case passes again.
    for (std::size_t n = 0; n < 2 * kRingSlots + 100; ++n) {
      r.manager.ring.push(Slot{c.focus(n), false, false, false, n, false});
      // Compared after each push, because a push can both add a slot and drop the one that held
      // the maximum. Dropping is the harder half: the next highest focus must then be known.
      ASSERT_EQ(r.manager.ring.highest_focus(), highest(r.manager.ring)) << "push " << n;
      const auto checked = r.validate(6);
      const auto expected = walked(r.manager.ring, 6);
      ASSERT_EQ(checked.has_value(), !expected) << "push " << n;
      if (expected) {
        ASSERT_EQ(checked.error().to_string(), *expected) << "push " << n;
        refused = true;
      } else {
        // A pass counts here just when a refusal came earlier, which separates a ring that
        // recovered from one that had not yet been refused.
        passed_after = passed_after || refused;
      }
    }
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(passed_after, c.passes_again);
  }
}

}  // namespace
}  // namespace replay_test
}  // namespace kovo_sim::replay
