/*
 * Checks how `tick::head_look` moves a player's `HeadLook` record between nodes and kinds, and how
 * many random draws that costs. The tests set the ball, the phase or the record by hand, then call
 * `look`, which runs the step once for one player and counts the draws. In the record `bits` holds
 * the node, `picks` the kind, `target` the ticks left, `value` the last situation code and `aim`
 * what is looked at. Where the kind matters, `picking` has to supply the generator before the
 * look. A look that changes nothing draws nothing; a change draws twice, or three times for a
 * team-mate.
 */
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/tick/tick.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace look_test {
namespace {

using body::player::HeadLook;
using body_world_fixture::Spot;
using body_world_fixture::world_of;

// Three players a side, team 0 first, spread over the court.
World six() {
  return world_of({Spot{0, -5.0f, 0.0f, 0.0f}, Spot{0, -10.0f, 5.0f, 0.0f}, Spot{0, -15.0f, -5.0f, 0.0f},
                   Spot{1, 5.0f, 0.0f, 0.0f}, Spot{1, 10.0f, 5.0f, 0.0f}, Spot{1, 15.0f, -5.0f, 0.0f}});
}

// Two players a side.
World four() {
  return world_of({Spot{0, -5.0f, 0.0f, 0.0f}, Spot{0, -10.0f, 5.0f, 0.0f}, Spot{1, 5.0f, 0.0f, 0.0f},
                   Spot{1, 10.0f, 5.0f, 0.0f}});
}

// Looks once for player i; gives the draws it made.
std::size_t look(World& w, std::size_t i) {
  tick::Tick t;
  // A copy taken before the step, because the draws are counted from the distance between the two
  // generator states.
  const rng::Rng before = w.generator;
  tick::head_look(w, i, t);
  return draws::between(before, w.generator);
}

// A generator whose first draw picks candidate `pick` of `count` and whose third draw has bit 1
// equal to `b` (the team-mate choice).
rng::Rng picking(std::size_t pick, std::size_t count, std::optional<std::uint32_t> b = std::nullopt) {
  // Tries generators until one passes the test below, which repeats the draws in the order the
  // look makes them. The order and the number of draws here must match `head_look`, or the wrong
  // kind comes out.
  const auto g = draws::seeded([&](rng::Rng& r) {
    // Candidate `pick` owns the stretch from `pick` to `pick + 1`; the last one takes everything
    // above its start. With three candidates, pick 2 accepts any value from 2 up.
    const float t = angle::uniform(r.next_u32()) * static_cast<float>(count);
    (void)r.next_u32();
    // Matters only when `b` is given; a look that makes two draws never reaches it.
    const std::uint32_t d = r.next_u32();
    const bool picked =
        t >= static_cast<float>(pick) && (pick + 1 == count || t < static_cast<float>(pick + 1));
    return picked && (!b || ((d >> 1) & 1) == *b);
  });
  // A search that finds nothing stops the test here, so it cannot go on with a generator that
  // picks some other kind.
  if (!g) throw kovo_base::Panic("no generator picks that");
  return *g;
}

// Aim code 1 means a player, named by index. Codes 2 and 4 are used below for fixed targets and 3
// for a hoop's position.
HeadLook::Aim at(std::uint8_t player) { return HeadLook::Aim{1, player, {}}; }

TEST(HeadLook, ANewHolderMovesTheNodeAndAChangeCostsTwoDrawsThreeForTheTeamMateKind) {
  struct Case {
    const char* name;
    std::size_t holder;
    std::size_t pick;  // among the new node's kinds
    std::uint8_t node;
    std::uint8_t kind;
    std::size_t draws;
  };
  // `pick` counts from the node's first kind: node 1 starts at kind 1, node 2 at 4 and node 6 at
  // 12. Pick 3 on node 2 is therefore kind 7, the team-mate kind with its third draw.
  for (const Case& c :
       {Case{"a team-mate holds: node 1", 1, 0, 1, 1, 2}, Case{"an opponent holds: node 6", 3, 2, 6, 14, 2},
        Case{"he holds: node 2, looking at a team-mate", 0, 3, 2, 7, 3},
        Case{"he holds: node 2, looking ahead", 0, 2, 2, 6, 2}}) {
    SCOPED_TRACE(c.name);
    World w = six();
    // Must equal the number of kinds the look chooses among, since `picking` scales its first draw
    // by it.
    const std::size_t count = c.node == 2 ? 4 : 3;
    w.generator = picking(c.pick, count);
    w.ball.state = ball::Held{c.holder};
    EXPECT_EQ(look(w, 0), c.draws);
    const HeadLook& l = w.players[0].head_look;
    EXPECT_EQ(l.bits, c.node);
    EXPECT_EQ(l.picks, c.kind);
    // The new time limit is drawn from 60 up to 79 ticks.
    EXPECT_GE(l.target, 60);
    EXPECT_LT(l.target, 80);
    EXPECT_EQ(l.player, std::optional<std::uint8_t>(static_cast<std::uint8_t>(c.holder)));
    EXPECT_EQ(l.value, 3);  // held
    EXPECT_EQ(l.serial, 1);
    // The same holder next tick is no trigger: the timer only counts down.
    EXPECT_EQ(look(w, 0), 0u);
    EXPECT_EQ(w.players[0].head_look.bits, c.node);
    EXPECT_EQ(w.players[0].head_look.serial, 2);
  }
}

TEST(HeadLook, TheTimerRunningOutPicksAnotherKindOfTheSameNode) {
  struct Case {
    std::uint8_t node;
    std::uint8_t kind;
    std::size_t pick;   // among the node's other kinds
    std::uint8_t want;  // the kind it gives
    std::size_t draws;
  };
  for (const Case& c :
       {Case{1, 1, 0, 2, 2}, Case{1, 2, 1, 3, 2}, Case{2, 4, 2, 7, 3}, Case{6, 14, 0, 12, 2}}) {
    SCOPED_TRACE(testing::Message() << "node " << int{c.node} << " kind " << int{c.kind});
    World w = six();
    w.ball.state = ball::Held{1};
    HeadLook& l = w.players[0].head_look;
    l.bits = c.node;
    l.picks = c.kind;
    // Code 3 and player 1 agree with the ball as held now, so no trigger fires and only the timer
    // can cause the change.
    l.value = 3;
    l.player = 1;
    // Two ticks left: the first look only counts down to 1, and the second runs out and picks
    // anew.
    l.target = 2;
    // The current kind is not a candidate, so there is one fewer than the node has. On node 1 with
    // kind 2 the others are 1 and 3, and pick 1 gives 3.
    w.generator = picking(c.pick, c.node == 2 ? 3 : 2);
    EXPECT_EQ(look(w, 0), 0u);
    EXPECT_EQ(w.players[0].head_look.target, 1);
    EXPECT_EQ(look(w, 0), c.draws);
    EXPECT_EQ(w.players[0].head_look.bits, c.node);
    EXPECT_EQ(w.players[0].head_look.picks, c.want);
    EXPECT_GE(w.players[0].head_look.target, 60);
  }
}

TEST(HeadLook, KindsWithoutALimitChangeOnlyByATrigger) {
  World w = six();
  w.ball.state = ball::Held{3};
  HeadLook& l = w.players[0].head_look;
  l.bits = 5;  // kinds 10 and 11, no limit
  l.picks = 11;
  // A target of -1 means no time limit, so 200 looks pass without a draw while the same opponent
  // holds the ball.
  l.target = -1;
  l.value = 3;
  l.player = 3;
  for (int k = 0; k < 200; ++k) ASSERT_EQ(look(w, 0), 0u);
  EXPECT_EQ(w.players[0].head_look.picks, 11);
  EXPECT_EQ(w.players[0].head_look.serial, 200);
  // A team-mate taking the ball is trigger 8, which node 5 lists: to node 1.
  w.ball.state = ball::Held{2};
  EXPECT_EQ(look(w, 0), 2u);
  EXPECT_EQ(w.players[0].head_look.bits, 1);
}

TEST(HeadLook, PhasesZeroEightAndNineResetTheRecordWithoutADraw) {
  for (const std::uint32_t state : {0u, 8u, 9u}) {
    SCOPED_TRACE(state);
    World w = six();
    w.phase.state = state;
    w.ball.state = ball::Held{0};
    w.players[0].action = body::player::Shooting{};
    HeadLook& l = w.players[0].head_look;
    // Filled with values unlike the defaults, so that a field left out of the reset would show.
    // Player 0 also holds the ball in place of the recorded player 3, a change that moves the node
    // in other phases.
    l = HeadLook{40, 4, 0x88, 77, 5, 11, std::uint8_t{3}, at(4)};
    EXPECT_EQ(look(w, 0), 0u);
    HeadLook want;
    // The old 0x88 is replaced, not merged. `serial` keeps its 77: the look neither clears it nor
    // counts itself in these phases.
    want.word = 0x8;  // his state bits now: shooting
    want.serial = 77;
    EXPECT_EQ(w.players[0].head_look, want);
  }
}

TEST(HeadLook, PassAndShotTriggersAndTheStateBits) {
  struct Case {
    const char* name;
    std::uint8_t node;
    std::uint8_t kind;
    // The codes are 3 for a held ball, 4 for a pass and 5 for a shot. A pass or shot triggers only
    // on the tick its code is new, so 3 before a pass is its first tick and 4 a later one.
    std::int32_t last;  // situation code of the last tick
    bool pass;          // a pass in the air (else a shot)
    std::size_t thrower;
    std::size_t receiver;
    bool shooting;       // his state bits now show a jump shot
    std::uint8_t moved;  // the node it leads to
  };
  for (const Case& c : {
           Case{"the pass's first tick, to him: trigger 2", 1, 1, 3, true, 1, 0, false, 4},
           Case{"the pass's first tick, his own: trigger 1", 2, 4, 3, true, 0, 1, false, 3},
           Case{"a later tick of the pass: nothing", 2, 4, 4, true, 0, 1, false, 2},
           Case{"the ball just left the holder: trigger 0", 5, 10, 3, false, 0, 0, false, 0},
           Case{"a shot already in the air: nothing", 5, 10, 5, false, 0, 0, false, 5},
           Case{"he starts a jump shot: trigger 3", 1, 2, 5, false, 0, 0, true, 5},
       }) {
    SCOPED_TRACE(c.name);
    World w = six();
    if (c.pass) {
      w.ball.state = ball::Pass{};
      w.ball.pass = ball::PassFlight{ball::ToReceiver{}, c.thrower, c.receiver, 0, 0, 255};
    } else {
      w.ball.state = ball::Shot{};
    }
    if (c.shooting) w.players[0].action = body::player::Shooting{};
    HeadLook& l = w.players[0].head_look;
    l.bits = c.node;
    l.picks = c.kind;
    l.target = 50;
    l.value = c.last;
    // The draws are not checked, as no generator was chosen: the node depends on the trigger
    // alone, while the kind within it is random.
    look(w, 0);
    EXPECT_EQ(w.players[0].head_look.bits, c.moved);
    // With the ball in the air nobody holds it, so the recorded holder is empty.
    EXPECT_FALSE(w.players[0].head_look.player.has_value());
  }
}

TEST(HeadLook, ATeamMateTargetNeverNamesHimself) {
  struct Case {
    std::size_t player;
    std::uint32_t b;  // bit 1 of the team-mate draw
    std::uint8_t mate;
  };
  // The rows follow one rule within a side of three: bit 1 takes the next place and bit 0 the one
  // after, wrapping round. Player 4 is at place 1 of team 1, so bit 1 leads to place 2, player 5.
  // A step of one or two places can never come back to himself.
  for (const Case& c : {Case{0, 0, 2}, Case{0, 1, 1}, Case{1, 0, 0}, Case{1, 1, 2}, Case{2, 0, 1},
                        Case{2, 1, 0}, Case{3, 0, 5}, Case{4, 1, 5}, Case{5, 1, 3}}) {
    SCOPED_TRACE(testing::Message() << "player " << c.player << " b " << c.b);
    World w = six();
    w.ball.state = ball::Held{c.player};  // he holds it: to node 2, kind 7 picked
    w.generator = picking(3, 4, c.b);
    EXPECT_EQ(look(w, c.player), 3u);
    EXPECT_EQ(w.players[c.player].head_look.picks, 7);
    EXPECT_EQ(w.players[c.player].head_look.aim, at(c.mate));
  }
}

TEST(HeadLook, APlaceTheSideDoesNotHaveGivesNoTargetAndDropsTheLastOne) {
  struct Case {
    const char* name;
    bool small;  // two a side
    std::uint32_t pass_kind;
    std::size_t thrower;  // who looks
    std::size_t receiver;
    std::optional<HeadLook::Aim> aim;
  };
  // For a pass-out the rows fit 3 minus the two places: 0 and 1 give place 2, 0 and 2 give place
  // 1. Places 0 and 0 give 3, which no side has. Places 2 and 1 give 0, and there the receiver is
  // the target.
  for (const Case& c : {
           Case{"a pass: its receiver", false, 4, 0, 3, at(3)},
           Case{"a pass-out, places 0 and 1: the member at place 2", false, 2, 0, 4, at(2)},
           Case{"a pass-out, places 0 and 2: the member at place 1", false, 2, 0, 5, at(1)},
           Case{"a pass-out, places 2 and 1: its receiver", false, 2, 2, 4, at(4)},
           Case{"a pass-out, places 0 and 0: no place 3", false, 2, 0, 3, std::nullopt},
           Case{"a pass-out on a side of two: no place 2", true, 2, 0, 3, std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    World w = c.small ? four() : six();
    w.ball.state = ball::Pass{};
    w.ball.pass = ball::PassFlight{ball::ToReceiver{}, c.thrower, c.receiver, 0, 0, 255};
    w.players[c.thrower].pass_kind = c.pass_kind;
    HeadLook& l = w.players[c.thrower].head_look;
    l.bits = 2;  // his own pass on its first tick: trigger 1, to node 3 and its kind 8
    l.picks = 4;
    l.target = 50;
    l.value = 3;
    // An old target from before the look. The rows that expect none show that it is cleared, not
    // kept.
    l.aim = at(1);
    EXPECT_EQ(look(w, c.thrower), 2u);
    EXPECT_EQ(w.players[c.thrower].head_look.picks, 8);
    EXPECT_EQ(w.players[c.thrower].head_look.aim, c.aim);
  }
  // A side of two has no place 2 for the team-mate kind either.
  World w = four();
  w.ball.state = ball::Held{0};
  // Bit 0 sends player 0 to place 2, which a side of two lacks. The third draw is still made.
  w.generator = picking(3, 4, 0);
  EXPECT_EQ(look(w, 0), 3u);
  EXPECT_EQ(w.players[0].head_look.picks, 7);
  EXPECT_EQ(w.players[0].head_look.aim, std::nullopt);
}

TEST(HeadLook, TargetsOfTheFixedKindsOpponentsGuardsAndTheHoop) {
  struct Case {
    const char* name;
    std::size_t holder;  // he himself holds it in a jump shot (node 5), else a team-mate (node 1)
                         // or an opponent (node 6)
    std::size_t possession;
    std::size_t pick;
    std::uint8_t kind;
    std::optional<HeadLook::Aim> aim;
  };
  for (const Case& c : {
           Case{"kind 1 looks at nothing", 1, 0, 0, 1, std::nullopt},
           Case{"kind 2 at the nearest opponent", 1, 0, 1, 2, at(5)},
           Case{"kind 3 at fixed target 1", 1, 0, 2, 3, HeadLook::Aim{2, 1, {}}},
           Case{"kind 10 looks at nothing", 0, 0, 0, 10, std::nullopt},
           Case{"kind 11 at hoop 1 of the side in possession", 0, 1, 1, 11,
                HeadLook::Aim{3, 0, {-36.75f, 11.956775f, 0.0f}}},
           Case{"kind 11 at hoop 0", 0, 0, 1, 11, HeadLook::Aim{3, 0, {36.75f, 11.956775f, 0.0f}}},
           Case{"kind 12 on offence at the defender guarding him", 3, 0, 0, 12, at(3)},
           Case{"kind 12 on defence at the attacker his coach gives him", 3, 1, 0, 12, at(4)},
           Case{"kind 13 at fixed target 4", 3, 0, 1, 13, HeadLook::Aim{4, 0, {}}},
           Case{"kind 14 at fixed target 1", 3, 0, 2, 14, HeadLook::Aim{2, 1, {}}},
       }) {
    SCOPED_TRACE(c.name);
    World w = six();
    w.possession = c.possession;
    // Together with the positions this gives each rule its own answer for player 0: his coach
    // names 4, the nearest opponent is 5, and the defender guarding him is 3. A mix-up of the
    // rules would show.
    w.ai.coaches[0].defence.men = {4, -1, -1};
    w.players[5].position = {-4.0f, 1.0f};  // player 0's nearest opponent
    w.ball.state = ball::Held{c.holder};
    // Holding the ball while shooting leads to node 5; without the shot he would go to node 2.
    if (c.holder == 0) w.players[0].action = body::player::Shooting{};
    // Node 5 has two kinds, 10 and 11; nodes 1 and 6 have three each.
    w.generator = picking(c.pick, c.holder == 0 ? 2 : 3);
    // Kinds that look at nothing must clear this earlier target.
    w.players[0].head_look.aim = at(2);
    EXPECT_EQ(look(w, 0), 2u);
    EXPECT_EQ(w.players[0].head_look.picks, c.kind);
    EXPECT_EQ(w.players[0].head_look.aim, c.aim);
  }
}

}  // namespace
}  // namespace look_test
}  // namespace kovo_sim
