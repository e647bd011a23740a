// What a player's buttons start, in a small world with the synthetic poses and empty step tables:
// team 0 attacks hoop 0 (x = 36.75) and holds the ball unless a case says otherwise. Each case calls
// World::buttons directly with a tick record it fills.
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace buttons_test {
namespace {

using body::player::Player;
using body_world_fixture::Spot;
namespace button = input::button;

constexpr float kHoopX = 36.75f;
// Angles are measured from the z axis, with sine giving x and cosine giving z, so a quarter turn
// points along +x and -kEast points along -x.
constexpr float kEast = 1.5707964f;  // facing +x, toward hoop 0

// Step tables whose every reaction loops, so that a started reaction lasts and shows its kind.
std::shared_ptr<const body::steps::StepTables> lasting_reactions() {
  std::vector<std::pair<std::pair<step_fixture::Table, std::size_t>, step_fixture::Program>> rows;
  // The rows run from 0 to 86 because the highest reaction scripts a case expects are 85 and 86,
  // the jump toward the ball's path. A smaller bound would leave those without a looping program.
  for (std::size_t k = 0; k < 87; ++k)
    rows.push_back({{step_fixture::Table::Reaction, k}, {step_fixture::loop(10, 1.0f)}});
  return step_fixture::tables(std::move(rows));
}

World court(const std::vector<Spot>& spots) {
  World w = body_world_fixture::posed_world(spots, body_world_fixture::poses(), lasting_reactions());
  // Phase 4 with no restart is the live play that the cases rely on; those that need a refusal set
  // phase 6 afterwards. The ball's state is left to the caller, and possession names a team while
  // ball::Held names a player, so a case that changes sides has to set both.
  w.restart = 0;
  w.phase.state = 4;
  w.possession = 0;
  return w;
}

// The tick record of one call: player i's input and new presses, his order flag, and everybody's
// ground position as the players stand.
std::unique_ptr<tick::Tick> tick_for(const World& w, std::size_t i, std::uint16_t held, std::uint32_t presses,
                                     bool ordered = false) {
  // Entries not filled below keep their value-initialised state, so only player i has any input in
  // the record.
  auto t = std::make_unique<tick::Tick>();
  t->count = w.players.size();
  for (std::size_t k = 0; k < w.players.size(); ++k) t->positions_at_start[k] = w.players[k].position;
  // The index i is not compared with the number of players. One case passes 3 in a world of one
  // player, so the record's arrays must have room for slots beyond the players that exist.
  t->inputs[i].buttons = held;
  t->presses[i] = presses;
  t->ordered[i] = ordered;
  return t;
}

// Presses `presses` (also held) with `extra` held as well.
void press(World& w, std::size_t i, std::uint32_t presses, std::uint16_t extra = 0, bool ordered = false) {
  // Every press also counts as held. The cast keeps the low 16 bits for the held word, while the
  // presses word gets all 32, so a press bit above bit 15 would reach the tick only as a press.
  const auto t = tick_for(w, i, static_cast<std::uint16_t>(presses | extra), presses, ordered);
  w.buttons(i, *t);
}

template <class A>
bool is(const Player& p) {
  return p.action.get_if<A>() != nullptr;
}

template <class E>
const E* only_event(const World& w) {
  // Null means either that the number of events is not one or that the single event has another
  // type. A null result therefore does not prove that no event was sent, and cases that need
  // silence check the size of w.events too.
  if (w.events.size() != 1) return nullptr;
  return w.events[0].get_if<E>();
}

// A generator whose first draws satisfy `wanted`.
template <class F>
rng::Rng generator_where(F&& wanted) {
  const auto g = draws::seeded(wanted);
  // A failed search is reported without stopping, because a fatal assertion cannot be used in a
  // function that returns a value. Seed 0 then lets the case run on, already marked as failed.
  EXPECT_TRUE(g.has_value());
  return g.value_or(rng::Rng(0));
}

// --- The dispatcher --------------------------------------------------------------------------------

TEST(Buttons, PastThePlayersNothingHappens) {
  World w = court({{0, 10.0f, 0.0f}});
  // The copy is taken before the press, so the comparison covers whatever World's equality covers
  // and not just the player list.
  const World before = w;
  press(w, 3, button::kShoot);
  EXPECT_EQ(w, before);
}

TEST(Buttons, AFreePlayerKeepsHisHeldButtons) {
  World w = court({{0, 10.0f, 0.0f}, {1, -10.0f, 0.0f}});
  // With the ball loose and no new press nothing should start, which leaves the stored held word
  // as the only thing to look at.
  w.ball.state = ball::Loose{};
  const auto t = tick_for(w, 0, 0x00F2, 0);
  w.buttons(0, *t);
  EXPECT_EQ(w.players[0].action_buttons, 0x00F2);
}

// --- Players without the ball ------------------------------------------------------------------------

bool timing_row_leaps(std::uint8_t id) {
  const auto* row = body::timing::move_row(id);
  // An id without a row counts as not leaping, so a bad row in a started dunk fails the
  // expectation instead of dereferencing null.
  return row != nullptr && row->leaps();
}

// A team-mate of player 0 holds the ball; player 0 stands 5.75 ft in front of hoop 0, in dunk range.
World oop_court() {
  // The order of the spots fixes the indices used later: 0 is the player who presses, 1 the
  // team-mate with the ball, 2 the opponent.
  World w = court({{0, 31.0f, 0.0f, kEast}, {0, 20.0f, 0.0f, kEast}, {1, -20.0f, 0.0f}});
  w.ball.state = ball::Held{1};
  w.ball.position = {20.0f, 3.0f, 0.0f};
  return w;
}

TEST(LeapPress, OneTurboDrawsALeapRowForTheOctantOfTheBall) {
  // The compiled leap rows cover every sector at every distance, so a one-turbo leap always finds
  // rows to draw from (row 50, the leap without one, is never reached): the unused draw, the face
  // turn and the pick, wherever the ball is.
  for (std::int32_t octant = 0; octant < 8; ++octant) {
    World w = oop_court();
    // 128 units of 0.0061359 make an eighth of a turn. For octant 2 the angle is 256 * 0.0061359 =
    // 1.5708, so the next line puts the ball 5 ft toward -x from the player at z = 0; octant 0
    // puts it 5 ft toward -z. The ball's state stays Held{1}, only its position moves.
    const float a = static_cast<float>(octant * 128) * 0.0061359233f;
    w.ball.position = {w.players[0].position[0] - 5.0f * std::sin(a), 3.0f, -5.0f * std::cos(a)};
    const rng::Rng before = w.generator;
    press(w, 0, button::kShoot, button::kTurbo1);
    const auto* dunk = w.players[0].action.get_if<body::player::Dunking>();
    ASSERT_NE(dunk, nullptr) << octant;
    EXPECT_EQ(draws::between(before, w.generator), 3u) << octant;
    EXPECT_TRUE(timing_row_leaps(dunk->row)) << octant;
    EXPECT_EQ(w.players[0].face_time, 120);
    // The leap ends 1.2 ft short of the hoop, at x = 35.55, whichever octant the ball came from.
    EXPECT_NEAR(dunk->to[0], kHoopX - 1.2f, 1e-5f);
  }
}

TEST(LeapPress, TwoTurbosLeapForASuperDunkByTheDrawsLowBit) {
  for (const std::uint32_t bit : {0u, 1u}) {
    World w = oop_court();
    // The first draw is fixed to be even or odd: even must give row 99 and odd row 100.
    w.generator = generator_where([&](rng::Rng& r) { return (r.next_u32() & 1) == bit; });
    const rng::Rng before = w.generator;
    press(w, 0, button::kShoot, button::kTurbo1 | button::kTurbo2);
    const auto* dunk = w.players[0].action.get_if<body::player::Dunking>();
    ASSERT_NE(dunk, nullptr);
    EXPECT_EQ(dunk->row, 99 + bit);
    // A super dunk takes a single draw, against three for the one-turbo leap. The count matters
    // because an extra draw would shift every later result taken from the same generator.
    EXPECT_EQ(draws::between(before, w.generator), 1u);
  }
}

TEST(LeapPress, RefusedLeapsStartNothing) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each one may only
    // alter the world it is handed.
    void (*change)(World&);
  };
  const Case cases[] = {
      {"no turbo held", [](World&) {}},
      {"an empty pool counts no turbo", [](World& w) { w.players[0].turbo = 0.0f; }},
      {"the other team holds the ball", [](World& w) { w.possession = 1; }},
      {"out of dunk range",
       [](World& w) {
         // At x = 5 he is 31.75 ft from the hoop.
         w.players[0].position = {5.0f, 0.0f};
       }},
      {"off the floor", [](World& w) { w.players[0].height = 0.5f; }},
      {"a loose ball", [](World& w) { w.ball.state = ball::Loose{}; }},
  };
  for (const Case& c : cases) {
    World w = oop_court();
    c.change(w);
    // The case's name decides whether a turbo is held. Renaming the first case without changing
    // this string would give it kTurbo1, and with an unchanged court that press leaps.
    const bool turbo_case = std::string_view(c.name) != "no turbo held";
    press(w, 0, button::kShoot, turbo_case ? button::kTurbo1 : 0);
    // Only a dunk is ruled out here. The out-of-range case still starts a Stumbling reaction, as
    // the later test of the jump toward the ball's path expects from the same position and
    // buttons.
    EXPECT_FALSE(is<body::player::Dunking>(w.players[0])) << c.name;
  }
}

// A loose ball rolling on the floor, player 0 of the side in possession near it.
World loose_court(float distance) {
  World w = court({{0, 0.0f, 0.0f}, {1, -20.0f, 0.0f}});
  w.ball.state = ball::Loose{};
  // The centre is one radius above the floor, so the ball touches it, and the zero velocity set
  // next keeps `distance` the whole gap between the ball and player 0 at the origin.
  w.ball.position = {distance, w.ball.radius, 0.0f};
  w.ball.velocity = {0.0f, 0.0f, 0.0f};
  return w;
}

TEST(DivePress, ADivePressDivesForTheLooseBallWithTheReachOfHisSide) {
  // The default reach scales 6.5 ft by 1.2 to 7.8 ft. The offence cases therefore lie at 7.5 and
  // 8.3 ft, either side of that limit.
  const float reach = 6.5f * angle::body_scale(Player{}.reach);  // 7.8 ft on offence
  struct Case {
    const char* name;
    std::size_t possession;
    float distance;
    bool dives;
    std::uint8_t script;  // 1 reaches the ball
  };
  // All four cases dive; what changes is whether the script reaches the ball. The 6.8 ft case is
  // the telling one: it is inside the 7.8 ft of the offence but beyond the 6.5 ft of the defence,
  // so it fails if both sides share one reach.
  const Case cases[] = {
      {"offence within reach", 0, reach - 0.3f, true, 1},
      {"offence out of reach", 0, reach + 0.5f, true, 0},
      {"defence beyond his height", 1, 6.8f, true, 0},
      {"defence within his height (6.5 ft)", 1, 6.2f, true, 1},
  };
  for (const Case& c : cases) {
    World w = loose_court(c.distance);
    // Player 0 is always on team 0, so giving possession to team 1 is what turns him into a
    // defender.
    w.possession = c.possession;
    press(w, 0, button::kDive);
    const auto* dive = w.players[0].action.get_if<body::player::Dive>();
    ASSERT_NE(dive, nullptr) << c.name;
    EXPECT_EQ(dive->script, c.script) << c.name;
    const auto* e = only_event<event::Dive>(w);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->player, 0u);
  }
}

TEST(DivePress, NoDiveOffAReboundDuringTheTossOrWithoutThePress) {
  struct Case {
    const char* name;
    void (*change)(World&);
    std::uint32_t presses;
  };
  const Case cases[] = {
      {"no dive press", [](World&) {}, button::kTurbo1},
      {"a rebound", [](World& w) { w.ball.rebound = true; }, button::kDive},
      {"the opening toss", [](World& w) { w.toss.state = 2; }, button::kDive},
      {"a held ball", [](World& w) { w.ball.state = ball::Held{1}; }, button::kDive},
      {"in the air", [](World& w) { w.players[0].height = 1.0f; }, button::kDive},
      {"a restart phase", [](World& w) { w.phase.state = 6; }, button::kDive},
  };
  for (const Case& c : cases) {
    // At 3 ft the ball is within reach for either side, so distance cannot be the reason for a
    // refusal.
    World w = loose_court(3.0f);
    c.change(w);
    press(w, 0, c.presses);
    EXPECT_FALSE(is<body::player::Dive>(w.players[0])) << c.name;
    EXPECT_EQ(w.events.size(), 0u) << c.name;
  }
}

// Player 0 of team 0 off the ball while the other team holds it far away.
World defence_court() {
  World w = court({{0, 0.0f, 0.0f}, {1, -20.0f, 0.0f}});
  w.possession = 1;
  // Held{1} and possession 1 agree, since player 1 is on team 1. Cases that bring the holder
  // closer must move the ball's position with him by hand.
  w.ball.state = ball::Held{1};
  w.ball.position = {-20.0f, 3.0f, 0.0f};
  return w;
}

TEST(StrategyPress, APersonsCallNeedsTwoTurbosAndHalfAPool) {
  struct Case {
    const char* name;
    std::uint16_t turbos;
    float pool;
    bool calls;
    bool no_turbo;
  };
  // One turbo is ignored silently, while two turbos with too small a pool send NoTurbo. Half a
  // pool is already enough, so the limit includes 0.5 itself.
  const Case cases[] = {
      {"one turbo: nothing, nothing spent", button::kTurbo1, 1.0f, false, false},
      {"two turbos and 0.4: only NoTurbo", button::kTurbo1 | button::kTurbo2, 0.4f, false, true},
      {"two turbos and 0.5: the call", button::kTurbo1 | button::kTurbo2, 0.5f, true, false},
  };
  for (const Case& c : cases) {
    World w = defence_court();
    w.turbo_pools[w.place_in_team(0) + 3] = c.pool;
    // The pool is written in the team table, at the player's place plus 3, and the sync then
    // carries it into players[0].turbo, which the checks read back. The sync has to come after the
    // write.
    w.sync_turbo();
    const rng::Rng before = w.generator;
    press(w, 0, button::kStrategy, c.turbos);
    EXPECT_EQ(is<body::player::Stumbling>(w.players[0]), c.calls) << c.name;
    EXPECT_EQ(only_event<event::NoTurbo>(w) != nullptr, c.no_turbo) << c.name;
    EXPECT_EQ(w.events.size(), c.no_turbo ? 1u : 0u) << c.name;
    // A call empties the pool of 0.5, whereas a refusal spends nothing: 0.4 stays 0.4 and 1.0
    // stays 1.0. The generator is left alone by a refusal too.
    EXPECT_NEAR(w.players[0].turbo, c.calls ? 0.0f : c.pool, 1e-6f) << c.name;
    EXPECT_EQ(draws::between(before, w.generator), c.calls ? 1u : 0u) << c.name;
  }
}

TEST(StrategyPress, TheCallIsReaction57To59ForAPersonAnd61To63ForTheComputer) {
  for (const bool computer : {false, true}) {
    for (std::uint32_t k = 0; k < 3; ++k) {
      World w = defence_court();
      w.generator = generator_where([&](rng::Rng& r) { return r.next_u32() % 3 == k; });
      // The computer gets no turbo buttons here, only its own marker, so its call must not depend
      // on two turbos as a person's does. It also arrives through a different press bit.
      const std::uint16_t extra = computer ? button::kComputer : button::kTurbo1 | button::kTurbo2;
      press(w, 0, computer ? button::kAiStrategy : button::kStrategy, extra);
      const auto* s = w.players[0].action.get_if<body::player::Stumbling>();
      ASSERT_NE(s, nullptr);
      ASSERT_TRUE(s->reaction.has_value());
      // The draw's remainder by 3 is added to the first script of the group: a remainder of 2
      // gives 59 for a person and 63 for the computer.
      EXPECT_EQ(s->reaction->script, (computer ? 61 : 57) + k);
    }
  }
}

TEST(StealPress, ACounterNeedsAFifthOfAPool) {
  // The two pools stand just below the limit and exactly on it, so a test for "more than a fifth"
  // in place of "at least a fifth" would fail the second one.
  for (const float pool : {0.19f, 0.2f}) {
    World w = defence_court();
    w.players[1].position = {1.0f, 0.0f};
    w.ball.position = {1.0f, 3.0f, 0.0f};
    w.turbo_pools[w.place_in_team(0) + 3] = pool;
    w.sync_turbo();
    press(w, 0, button::kSteal, button::kTurbo1 | button::kTurbo2);
    const auto* s = w.players[0].action.get_if<body::player::Stealing>();
    if (pool < 0.2f) {
      EXPECT_TRUE(w.players[0].action.is_none());
      EXPECT_NE(only_event<event::NoTurbo>(w), nullptr);
      // A refused counter keeps its pool and does not fall back to a plain swipe; the player is
      // left without an action.
      EXPECT_NEAR(w.players[0].turbo, 0.19f, 1e-7f);
    } else {
      ASSERT_NE(s, nullptr);
      EXPECT_TRUE(s->counter);
      const auto* e = only_event<event::Reach>(w);
      ASSERT_NE(e, nullptr);
      EXPECT_TRUE(e->counter);
      EXPECT_NEAR(w.players[0].turbo, 0.0f, 1e-6f);
    }
  }
}

TEST(StealPress, TheCountersOffSwitchSwipesInstead) {
  World w = defence_court();
  // The same buttons ask for a counter in the test above. With this bit set they must still lead
  // to a Stealing action, but one that carries a swipe.
  w.rules.setup_word = 0x0100;
  press(w, 0, button::kSteal, button::kTurbo1 | button::kTurbo2);
  const auto* s = w.players[0].action.get_if<body::player::Stealing>();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->counter);
  EXPECT_TRUE(s->swipe.has_value());
}

TEST(StealPress, ASwipeAtALooseBallTakesItsKindFromOneDraw) {
  for (const std::uint32_t parity : {0u, 1u}) {
    World w = loose_court(3.0f);
    w.generator = generator_where([&](rng::Rng& r) { return (r.next_u32() & 1) == parity; });
    const rng::Rng before = w.generator;
    press(w, 0, button::kSteal);
    const auto* s = w.players[0].action.get_if<body::player::Stealing>();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->swipe.has_value());
    // The kind is the opposite of the low bit: an even draw gives kind 1 and an odd draw kind 0.
    const std::uint8_t kind = parity == 0 ? 1 : 0;
    EXPECT_EQ(s->swipe->script, kind);
    EXPECT_EQ(s->swipe->tick, 0);
    EXPECT_FALSE(s->swipe->tested);
    const auto& records = body::swipe::kRows[kind].records;
    // Each of these kinds has two records to choose from. Either is accepted, as the case fixes
    // only the parity of the draw.
    EXPECT_TRUE(s->swipe->record == records[0] || s->swipe->record == records[1]);
    ASSERT_TRUE(s->swipe->from.has_value());
    EXPECT_EQ(s->swipe->from->clip, body_world_fixture::kStanding);
    EXPECT_EQ(w.players[0].face_time, 120);
    // One draw covers the whole start, so neither the record nor the face turn may take another.
    EXPECT_EQ(draws::between(before, w.generator), 1u);
    const auto* e = only_event<event::Reach>(w);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->counter);
  }
}

TEST(StealPress, ADefenderInThePostUpStanceSwipesWithKind4) {
  // Player 0 guards the holder from his post-up stance clip; the ball is held, so kind 4.
  World w = defence_court();
  w.players[1].position = {2.0f, 0.0f};
  w.ball.position = {2.0f, 3.0f, 0.0f};
  w.players[0].gait.clip = 718;
  // The clip is set both as the current one and in the pair, so that the gait shows the stance
  // wherever it is read.
  w.players[0].gait.clips = {718, 718};
  press(w, 0, button::kSteal, button::kTurbo1);
  const auto* s = w.players[0].action.get_if<body::player::Stealing>();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->swipe.has_value());
  EXPECT_EQ(s->swipe->script, 4);
  // Kind 4 has more than one record: the post-up stance takes 398, while a swipe from behind the
  // holder takes 399 in a later test.
  EXPECT_EQ(s->swipe->record, 398);
  // Holding a turbo at a held ball he turns to face the holder (along +x).
  EXPECT_NEAR(w.players[0].heading, kEast, 0.01f);
}

TEST(StealPress, TheOrderFlagAndATeamMatesBallIgnoreStealAndBlock) {
  {
    World w = defence_court();
    // Both buttons go down together, so neither a swipe nor a block jump may get past the order
    // flag. The second block does the same with the ball in the hands of player 1, here a
    // team-mate.
    press(w, 0, button::kSteal | button::kBlock, 0, true);
    EXPECT_TRUE(w.players[0].action.is_none());
    EXPECT_TRUE(w.events.empty());
  }
  {
    World w = court({{0, 0.0f, 0.0f}, {0, 5.0f, 0.0f}, {1, -20.0f, 0.0f}});
    w.ball.state = ball::Held{1};
    press(w, 0, button::kSteal | button::kBlock);
    EXPECT_TRUE(w.players[0].action.is_none());
    EXPECT_TRUE(w.events.empty());
  }
}

// --- The ball holder ------------------------------------------------------------------------------

// Player 0 of team 0 holds the ball at (x, z), facing hoop 0; an opponent stands far away.
World holder_court(float x, float z = 0.0f) {
  World w = court({{0, x, z, kEast}, {0, x - 10.0f, 8.0f, kEast}, {1, -30.0f, 0.0f}});
  w.ball.state = ball::Held{0};
  w.ball.position = {x, 3.0f, z};
  // The cases that cash or pocket the meter run with this flag set; the pocket case in a move
  // builds its own court and sets it again.
  w.rules.game_flags[2] = 1;
  return w;
}

TEST(HolderPress, AHeldShootStartsAShotUnlessTheFreshPressLatchIsSet) {
  struct Case {
    const char* name;
    bool latch;
    bool new_press;
    bool computer;
    bool shoots;
  };
  // The latch stops only a person's button that is held over without a new press. A new press gets
  // through it, and so does a computer's held button.
  const Case cases[] = {
      {"held, no latch", false, false, false, true},
      {"held, latch", true, false, false, false},
      {"new press, latch", true, true, false, true},
      {"computer held, latch", true, false, true, true},
  };
  for (const Case& c : cases) {
    World w = holder_court(10.0f);
    w.fresh_press = c.latch;
    const std::uint16_t held = button::kShoot | (c.computer ? button::kComputer : 0);
    // The record is built directly because press() marks every press as held and cannot express a
    // button that is held but not newly pressed.
    const auto t = tick_for(w, 0, held, c.new_press ? button::kShoot : 0);
    w.buttons(0, *t);
    EXPECT_EQ(is<body::player::Shooting>(w.players[0]), c.shoots) << c.name;
    if (c.shoots) {
      // A started shot must leave the latch cleared, including the two cases in which it was set
      // beforehand.
      EXPECT_FALSE(w.fresh_press) << c.name;
    }
  }
}

TEST(HolderPress, TwoTurbosCashAFullMeterForALevelOneSpecialShot) {
  struct Case {
    const char* name;
    std::uint32_t meter;
    std::uint8_t level_before;
    std::uint8_t shot_level;  // 0 an ordinary shot
  };
  // 50000 is the first value that counts as full, one above the ordinary case. A level pocketed
  // earlier adds one to the level of the shot.
  const Case cases[] = {
      {"49999: an ordinary shot", 49999, 0, 0},
      {"50000 at level 0: a level-1 special shot", 50000, 0, 1},
      {"50000 pocketed: a level-2 special shot", 50000, 1, 2},
  };
  for (const Case& c : cases) {
    World w = holder_court(10.0f);
    w.teams[0].meter = c.meter;
    w.teams[0].level = c.level_before;
    press(w, 0, button::kShoot, button::kTurbo1 | button::kTurbo2);
    const auto* s = w.players[0].action.get_if<body::player::Shooting>();
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(s->brevanto, c.shot_level) << c.name;
    const auto* e = only_event<event::Brevanto>(w);
    if (c.shot_level == 0) {
      EXPECT_EQ(e, nullptr) << c.name;
      EXPECT_FALSE(w.brevanto_task.has_value()) << c.name;
      continue;
    }
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->level, c.shot_level) << c.name;
    EXPECT_EQ(w.teams[0].starter, 1) << c.name;
    EXPECT_EQ(w.teams[1].starter, 0) << c.name;
    EXPECT_EQ(w.teams[0].level, 0) << c.name;
    EXPECT_EQ(w.teams[0].hold, 1u) << c.name;
    // The level-1 shot leaves 50000 in the meter at this point, while the level-2 shot takes it to
    // 0 at once. In both cases the pocketed level ends at 0.
    EXPECT_EQ(w.teams[0].meter, c.level_before == 1 ? 0u : 50000u) << c.name;
    ASSERT_TRUE(w.brevanto_task.has_value()) << c.name;
    EXPECT_EQ(w.brevanto_task->mode, 1) << c.name;
    // He stands 36.75 - 10 = 26.75 ft from the hoop, which is on the long side of that limit.
    EXPECT_EQ(s->script, 34) << c.name;  // beyond 24.5 ft: the long special-move script
  }
}

TEST(HolderPress, AComputerHolderWithAPersonTeamMateNeverCashesTheMeter) {
  World w = holder_court(10.0f);
  w.teams[0].meter = 50000;
  // The flags follow the player indices, so this makes the team-mate, player 1, a person and the
  // shooter a computer. The buttons and the full meter would otherwise ask for a special shot;
  // here he must take an ordinary one and leave the meter alone.
  w.person = {0, 1, 0};
  press(w, 0, button::kShoot, button::kTurbo1 | button::kTurbo2 | button::kComputer);
  const auto* s = w.players[0].action.get_if<body::player::Shooting>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->brevanto, 0);
  EXPECT_TRUE(w.events.empty());
  EXPECT_EQ(w.teams[0].meter, 50000u);
}

TEST(HolderPress, ForcedShotLessonsTakeShotRow4) {
  World w = holder_court(10.0f);
  // The second value is the lesson's number, 9 here.
  w.lesson = Lesson{true, 9, 0};
  press(w, 0, button::kShoot);
  const auto* s = w.players[0].action.get_if<body::player::Shooting>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->script, 4);
}

TEST(HolderPress, UnderTheBoardTheShotIsTheBehindTheBoardShot) {
  // Behind the hoop's plane, close to it: the lay-up off the board.
  for (const float x : {38.5f, 37.5f}) {
    World w = holder_court(x, 1.0f);
    press(w, 0, button::kShoot);
    EXPECT_TRUE(is<body::player::Layup>(w.players[0])) << x;
    ASSERT_NE(only_event<event::Layup>(w), nullptr) << x;
    // Rows from 99 up are special moves: 99 and 100 are the super dunks, 101 this lay-up and 102
    // to 107 the tip-ins. Moves drawn from the ordinary table stay below 99.
    EXPECT_EQ(w.players[0].action.get_if<body::player::Layup>()->row, 101) << x;
  }
}

TEST(HolderPress, ATrickPressClearsOutWithAFifthOfAPool) {
  for (const float pool : {0.19f, 0.2f}) {
    World w = holder_court(10.0f);
    w.turbo_pools[w.place_in_team(0) + 3] = pool;
    w.sync_turbo();
    // For the holder the steal button is the trick button. Standing still he clears out with
    // script 75, which takes the whole 0.2 and sends no event; at 0.19 he gets NoTurbo and no
    // action.
    press(w, 0, button::kSteal);
    if (pool < 0.2f) {
      EXPECT_TRUE(w.players[0].action.is_none());
      EXPECT_NE(only_event<event::NoTurbo>(w), nullptr);
    } else {
      const auto* t = w.players[0].action.get_if<body::player::Trick>();
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->id.script, 75);
      EXPECT_TRUE(w.events.empty());
      EXPECT_NEAR(w.players[0].turbo, 0.0f, 1e-6f);
    }
  }
}

// A holder in a move: player 0 walks (so no clear-out) with a trick press; his opponent stands
// `gap` feet in front of him, facing him.
World trick_court(float gap) {
  World w = court({{0, 0.0f, 0.0f, kEast}, {1, gap, 0.0f, -kEast}});
  w.ball.state = ball::Held{0};
  w.ball.position = {0.0f, 3.0f, 0.0f};
  w.players[0].speed = 5.0f;
  w.players[0].locomotion = 1;
  return w;
}

TEST(TrickPress, AFakeOutStartsLandedOnTheFakedOpponent) {
  World w = trick_court(3.0f);
  // A remainder below 33 fixes the pick, so that script 35 can be expected exactly. The next test
  // leaves the generator alone and does not check the script.
  w.generator = generator_where([](rng::Rng& r) { return r.next_u32() % 100 < 33; });
  press(w, 0, button::kSteal);
  const auto* t = w.players[0].action.get_if<body::player::Trick>();
  ASSERT_NE(t, nullptr);
  // 0xFF stands for a trick that no turbo chord named, in contrast to slot 0 in the test with all
  // turbo buttons.
  EXPECT_EQ(t->id.slot, 0xFF);
  EXPECT_EQ(t->id.level, 2);
  EXPECT_EQ(t->id.script, 35);  // near, first row
  EXPECT_TRUE(t->play.landed);
  EXPECT_EQ(t->play.faked, std::optional<std::uint8_t>(1));
  // A trick costs a fifth of the full pool: 1.0 - 0.2 = 0.8.
  EXPECT_NEAR(w.players[0].turbo, 0.8f, 1e-6f);
}

TEST(TrickPress, AFakeOutOfATestedSwiperIsNotLanded) {
  World w = trick_court(3.0f);
  body::player::Stealing s;
  s.swipe = body::swipe::Swipe{};
  // The opponent's swipe has already been tested, and that alone must keep the fake-out from
  // landing. The trick still starts, no faked player is recorded and the opponent goes on with his
  // swipe.
  s.swipe->tested = true;
  w.players[1].action = s;
  press(w, 0, button::kSteal);
  const auto* t = w.players[0].action.get_if<body::player::Trick>();
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->play.landed);
  EXPECT_FALSE(t->play.faked.has_value());
  EXPECT_TRUE(is<body::player::Stealing>(w.players[1]));
}

TEST(TrickPress, AFilterWithNoTrickSpendsTheTurboAndTheDraw) {
  // The empty step tables' trick columns allow no trick; the opponent is too far to fake out.
  World w = trick_court(30.0f);
  const rng::Rng before = w.generator;
  press(w, 0, button::kSteal);
  EXPECT_TRUE(w.players[0].action.is_none());
  // The cost is paid before it is known whether a trick is left to play. This differs from a press
  // with too small a pool, which keeps its turbo and sends NoTurbo; here there is no event at all.
  EXPECT_NEAR(w.players[0].turbo, 0.8f, 1e-6f);
  EXPECT_EQ(draws::between(before, w.generator), 2u);  // the face turn and the pick
  EXPECT_TRUE(w.events.empty());
}

TEST(TrickPress, WithoutEquippedTricksSlot0PlaysTrick20AtLevel4) {
  World w = trick_court(30.0f);
  press(w, 0, button::kSteal, button::kTurbos);  // all four turbo buttons name slot 0
  const auto* t = w.players[0].action.get_if<body::player::Trick>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->id.slot, 0);
  EXPECT_EQ(t->id.script, 20);
  EXPECT_EQ(t->id.level, 4);
  EXPECT_FALSE(t->id.equipped_row.has_value());
}

// --- Players in a move ------------------------------------------------------------------------------

// A dunk row without a leap: its dunk is an ordinary dunk motion.
std::uint8_t plain_dunk_row() {
  // The search stops at 99 because the rows from there on are not ordinary ones. The first match
  // is returned, and 0 after a reported failure so that the function still returns a row.
  for (std::uint8_t r = 0; r < 99; ++r) {
    const auto& row = body::timing::ordinary_row(r);
    if (!row.leaps() && row.form == body::timing_tables::kDunk) return r;
  }
  ADD_FAILURE() << "no plain dunk row";
  return 0;
}

TEST(BusyPress, ADunkerNearTheRimKeepsDunkingAndFartherOutLaysUp) {
  struct Case {
    float x;
    bool lays_up;
  };
  // The limit lies between these distances: 1.4 ft from the hoop he goes on dunking, at 3 ft the
  // same press turns the dunk into a lay-up.
  const Case cases[] = {{kHoopX - 1.4f, false}, {kHoopX - 3.0f, true}};
  for (const Case& c : cases) {
    World w = court({{0, c.x, 0.0f, kEast}, {1, -20.0f, 0.0f}});
    w.ball.state = ball::Held{0};
    body::player::Dunking d;
    d.row = plain_dunk_row();
    w.players[0].action = d;
    w.players[0].height = 2.0f;
    press(w, 0, button::kShoot);
    EXPECT_EQ(is<body::player::Layup>(w.players[0]), c.lays_up) << c.x;
    EXPECT_EQ(is<body::player::Dunking>(w.players[0]), !c.lays_up) << c.x;
    if (c.lays_up) {
      const auto* l = w.players[0].action.get_if<body::player::Layup>();
      // The row is one of several, so the case checks the range and not a single value.
      EXPECT_GE(l->row, 102);
      EXPECT_LE(l->row, 107);  // within 5.25 ft: the six tip-ins
      EXPECT_NE(only_event<event::Layup>(w), nullptr);
    }
  }
}

TEST(BusyPress, TheOrderFlagStopsTheMidAirLayup) {
  World w = court({{0, kHoopX - 3.0f, 0.0f, kEast}, {1, -20.0f, 0.0f}});
  w.ball.state = ball::Held{0};
  w.players[0].action = body::player::Dunking{};
  // Same height and same 3 ft from the hoop as the lay-up case above, now with the order flag set.
  w.players[0].height = 2.0f;
  press(w, 0, button::kShoot, 0, true);
  EXPECT_TRUE(is<body::player::Dunking>(w.players[0]));
}

TEST(BlockPress, ABlockPressJumpsAtTheHeldBallUnlessATurboBlockLacksHalfAPool) {
  struct Case {
    const char* name;
    std::uint16_t turbos;
    float pool;
    bool jumps;
  };
  // Two held turbos make it a turbo block, which needs at least 0.5. With 0.4 it is refused with
  // NoTurbo and does not become an ordinary block.
  const Case cases[] = {
      {"an ordinary block", 0, 1.0f, true},
      {"a turbo block with half a pool", button::kTurbo1 | button::kTurbo2, 0.5f, true},
      {"a turbo block with 0.4", button::kTurbo1 | button::kTurbo2, 0.4f, false},
  };
  for (const Case& c : cases) {
    World w = defence_court();
    w.players[1].position = {2.0f, 0.0f};
    w.ball.position = {2.0f, 3.0f, 0.0f};
    w.turbo_pools[w.place_in_team(0) + 3] = c.pool;
    w.sync_turbo();
    press(w, 0, button::kBlock, c.turbos);
    const auto* j = w.players[0].action.get_if<body::player::Jumping>();
    // A jump alone is not enough: it must carry a block, since a rebound may also start a Jumping
    // action.
    EXPECT_EQ(j != nullptr && j->block.has_value(), c.jumps) << c.name;
    if (c.jumps) {
      const auto* e = only_event<event::Jump>(w);
      ASSERT_NE(e, nullptr) << c.name;
      EXPECT_TRUE(e->block) << c.name;
    } else {
      EXPECT_TRUE(w.players[0].action.is_none()) << c.name;
      EXPECT_NE(only_event<event::NoTurbo>(w), nullptr) << c.name;
    }
  }
}

TEST(BusyPress, APassOutOfAMoveKeepsTheMoveOnlyWhenNoPassWindsUp) {
  for (const bool mate : {true, false}) {
    std::vector<Spot> spots{{0, 20.0f, 0.0f, kEast}, {1, -20.0f, 0.0f}};
    // The team-mate is added last, so the opponent keeps index 1 in both runs.
    if (mate) spots.push_back({0, 28.0f, 6.0f, kEast});
    World w = court(spots);
    w.ball.state = ball::Held{0};
    w.ball.position = {20.0f, 3.0f, 0.0f};
    body::player::Dunking d;
    d.row = plain_dunk_row();
    w.players[0].action = d;
    press(w, 0, button::kPass);
    const bool wound_up = w.pass_windup && w.pass_windup->passer == 0;
    // A pass counts as started when it is winding up or when the ball has already left the holder,
    // so the case does not depend on how long the wind-up lasts. Without a team-mate neither
    // happens and the dunk goes on.
    EXPECT_EQ(wound_up || !w.ball.holder(), mate) << mate;
    EXPECT_EQ(is<body::player::Dunking>(w.players[0]), !mate) << mate;
  }
}

TEST(BusyPress, APocketPressInAMoveBanksTheMeterOnlyWithoutATurbo) {
  for (const bool turbo : {false, true}) {
    World w = court({{0, 20.0f, 0.0f, kEast}, {1, -20.0f, 0.0f}});
    w.ball.state = ball::Held{0};
    w.rules.game_flags[2] = 1;
    w.teams[0].meter = 50000;
    w.players[0].action = body::player::Dunking{};
    // With a turbo held the same press must not bank the meter, so the level stays 0 and no Pocket
    // event is sent.
    press(w, 0, button::kPocket, turbo ? button::kTurbo1 : 0);
    EXPECT_EQ(w.teams[0].level, turbo ? 0 : 1) << turbo;
    EXPECT_EQ(only_event<event::Pocket>(w) != nullptr, !turbo) << turbo;
  }
}

TEST(BlockPress, ALooseBallOrATouchedShotIsARebound) {
  struct Case {
    const char* name;
    void (*change)(World&);
    bool rebound;
  };
  // A loose ball normally means a rebound, but not during the opening toss, and a shot becomes one
  // only after a touch. The other two cases must start a block jump.
  const Case cases[] = {
      {"a loose ball", [](World& w) { w.ball.state = ball::Loose{}; }, true},
      {"a loose ball of the opening toss",
       [](World& w) {
         w.ball.state = ball::Loose{};
         w.toss.state = 2;
       },
       false},
      {"a touched shot",
       [](World& w) {
         w.ball.state = ball::Shot{};
         w.ball.touched = true;
       },
       true},
      {"an untouched shot", [](World& w) { w.ball.state = ball::Shot{}; }, false},
  };
  for (const Case& c : cases) {
    World w = defence_court();
    w.ball.position = {2.0f, 10.0f, 0.0f};
    c.change(w);
    const rng::Rng before = w.generator;
    press(w, 0, button::kBlock);
    const auto* e = only_event<event::Jump>(w);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->block, !c.rebound) << c.name;
    if (c.rebound) {
      // The rebound start draws its choice once.
      EXPECT_EQ(draws::between(before, w.generator), 1u) << c.name;
      // The draw may lead to either action, and the generator is not fixed here, so both are
      // accepted. The event's block flag is what tells a rebound from a block.
      EXPECT_TRUE(is<body::player::ReboundJump>(w.players[0]) || is<body::player::Jumping>(w.players[0]))
          << c.name;
    } else {
      const auto* j = w.players[0].action.get_if<body::player::Jumping>();
      ASSERT_NE(j, nullptr) << c.name;
      EXPECT_TRUE(j->block.has_value()) << c.name;
    }
  }
}

TEST(LeapPress, APersonsShootPressOutOfRangeJumpsTowardTheBallsPath) {
  struct Case {
    const char* name;
    bool receiver;
    std::uint8_t phase;
    bool jumps;
  };
  const Case cases[] = {
      {"out of dunk range in live play", false, 4, true},
      {"the pass's receiver", true, 4, false},
      {"a restart phase", false, 6, false},
  };
  for (const Case& c : cases) {
    World w = oop_court();
    // He is moved 31.75 ft from the hoop, so no dunk can answer the press and only the jump is
    // left.
    w.players[0].position = {5.0f, 0.0f};
    w.phase.state = c.phase;
    if (c.receiver) {
      w.ball.state = ball::Pass{};
      // The flight record is optional and has to exist before its thrower and receiver can be set.
      // The state alone does not say who the pass is for.
      w.ball.pass = ball::PassFlight{};
      w.ball.pass->thrower = 1;
      w.ball.pass->receiver = 0;
    }
    press(w, 0, button::kShoot, button::kTurbo1);
    const auto* s = w.players[0].action.get_if<body::player::Stumbling>();
    EXPECT_EQ(s != nullptr, c.jumps) << c.name;
    if (s != nullptr) {
      ASSERT_TRUE(s->reaction.has_value());
      EXPECT_TRUE(s->reaction->script == 85 || s->reaction->script == 86) << c.name;
    }
  }
}

TEST(StealPress, BehindAHolderWhoFacesAwayTheSwipeIsKind4) {
  // Player 0 stands 3 ft behind the holder (player 1), both facing +x.
  World w = defence_court();
  // Both face +x, so the swiper looks at the holder's back. The facing is set directly, because
  // the call reads the world as it stands.
  w.players[0].facing = kEast;
  w.players[1].position = {3.0f, 0.0f};
  w.players[1].facing = kEast;
  w.ball.position = {3.0f, 3.0f, 0.0f};
  press(w, 0, button::kSteal);
  const auto* s = w.players[0].action.get_if<body::player::Stealing>();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->swipe.has_value());
  EXPECT_EQ(s->swipe->script, 4);
  EXPECT_EQ(s->swipe->record, 399);
}

TEST(StealPress, InFrontOfTheHolderTheBallsHeightPicksTheSwipe) {
  World probe = defence_court();
  const auto local = probe.poses->local(body::pose::clip_arg(body_world_fixture::kStanding, 0.0f, true));
  ASSERT_TRUE(local.has_value());
  // The swipe is chosen by the ball's height relative to the root of the standing pose, so that
  // height is read from the pose set and not written as a number.
  const float h = local->root[1];
  struct Case {
    float ball;
    std::uint8_t kind;  // 9: by a draw, 0 or 1
  };
  // Level with the root and up to 1.5 ft above it gives kind 3, and 1.6 ft above gives kind 2. At
  // 1.6 ft below, the kind is 0 or 1 by a draw, the only case that may touch the generator.
  const Case cases[] = {{h, 3}, {h + 1.5f, 3}, {h + 1.6f, 2}, {h - 1.6f, 9}};
  for (const Case& c : cases) {
    World w = defence_court();
    w.players[0].facing = kEast;
    w.players[1].position = {3.0f, 0.0f};
    w.players[1].facing = -kEast;  // facing the swiper
    w.ball.position = {3.0f, c.ball, 0.0f};
    const rng::Rng before = w.generator;
    press(w, 0, button::kSteal);
    const auto* s = w.players[0].action.get_if<body::player::Stealing>();
    ASSERT_NE(s, nullptr) << c.ball;
    ASSERT_TRUE(s->swipe.has_value()) << c.ball;
    if (c.kind == 9) {
      EXPECT_LE(s->swipe->script, 1) << c.ball;
      EXPECT_EQ(draws::between(before, w.generator), 1u) << c.ball;
    } else {
      EXPECT_EQ(s->swipe->script, c.kind) << c.ball;
      EXPECT_EQ(draws::between(before, w.generator), 0u) << c.ball;
    }
  }
}

TEST(HolderPress, InDunkRangeTheShotPressStartsThePressesMove) {
  World w = holder_court(31.0f);
  press(w, 0, button::kShoot);
  const Player& p = w.players[0];
  // The draws decide which move a holder 5.75 ft out makes, so each result is checked by its own
  // rules. A dunk ends at x = 35.55 and a lay-up at 34.95; an ordinary shot sends no event.
  if (const auto* d = p.action.get_if<body::player::Dunking>()) {
    const auto* e = only_event<event::Dunk>(w);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->hoop, 0u);
    EXPECT_LT(d->row, 99);
    EXPECT_NEAR(d->to[0], kHoopX - 1.2f, 1e-5f);
  } else if (const auto* l = p.action.get_if<body::player::Layup>()) {
    EXPECT_NE(only_event<event::Layup>(w), nullptr);
    EXPECT_LT(l->row, 99);
    EXPECT_NEAR(l->to[0], kHoopX - 1.8f, 1e-5f);
  } else {
    EXPECT_TRUE(is<body::player::Shooting>(p));
    EXPECT_TRUE(w.events.empty());
  }
}

TEST(HolderPress, APocketPressBanksAFullMeter) {
  World w = holder_court(10.0f);
  w.teams[0].meter = 50000;
  press(w, 0, button::kPocket);
  EXPECT_EQ(w.teams[0].level, 1);
  EXPECT_NE(only_event<event::Pocket>(w), nullptr);
}

TEST(BusyPress, APassOutOfAShotOnlyBeforeItsGate) {
  for (const bool past_gate : {false, true}) {
    World w = court({{0, 20.0f, 0.0f, kEast}, {1, -20.0f, 0.0f}, {0, 28.0f, 6.0f, kEast}});
    w.ball.state = ball::Held{0};
    w.ball.position = {20.0f, 3.0f, 0.0f};
    w.players[0].start_shot(0, {kHoopX, 0.0f}, 0, false, 18);
    auto* s = w.players[0].action.get_if<body::player::Shooting>();
    ASSERT_NE(s, nullptr);
    // The early run uses tick 3, which lies before the gate only if the gate is greater than that.
    ASSERT_GT(s->gate, 3);
    // Tick 3 is frame 2, before the gate, and gate + 2 is frame gate + 1, just past it. The pass
    // must replace the shot in the first run and leave it untouched in the second.
    s->tick = past_gate ? static_cast<std::uint16_t>(s->gate + 2) : 3;  // frame = tick - 1
    press(w, 0, button::kPass);
    const bool passed = (w.pass_windup && w.pass_windup->passer == 0) || !w.ball.holder();
    EXPECT_EQ(passed, !past_gate) << past_gate;
    EXPECT_EQ(is<body::player::Shooting>(w.players[0]), past_gate) << past_gate;
  }
}

TEST(BusyPress, AReboundJumperLaysUpInTheAirOnlyInHisHalfAndUp) {
  struct Case {
    const char* name;
    float x;
    float height;
    bool computer;
    bool lays_up;
  };
  // Two different measures are at work. The 33 ft bound on a computer is his x on the court, so x
  // = 33.75 is refused and x = 33 allowed, although both are within 4 ft of the hoop. The 10 ft
  // bound is the distance to the hoop, which 11 ft breaks.
  const Case cases[] = {
      {"in his half and up", kHoopX - 4.0f, 1.5f, false, true},
      {"too low", kHoopX - 4.0f, 1.0f, false, false},
      {"a computer beyond 33 ft", kHoopX - 3.0f, 1.5f, true, false},
      {"a computer within 33 ft", 33.0f, 1.5f, true, true},
      {"farther than 10 ft", kHoopX - 11.0f, 1.5f, false, false},
  };
  for (const Case& c : cases) {
    World w = court({{0, c.x, 0.0f, kEast}, {1, -20.0f, 0.0f}});
    w.ball.state = ball::Held{0};
    w.players[0].action = body::player::ReboundJump{};
    w.players[0].height = c.height;
    press(w, 0, button::kShoot, c.computer ? button::kComputer : 0);
    EXPECT_EQ(is<body::player::Layup>(w.players[0]), c.lays_up) << c.name;
  }
}

TEST(TrickPress, TheTrickSetsHisFumbleFlagInLesson16AndByTheFumbleChance) {
  struct Case {
    const char* name;
    bool lesson16;
    std::uint16_t slot_chord;  // 0: a drawn trick, else the chord naming slot 0 (level 4)
    float rating;
    bool fumbles;
  };
  // With no chord at this 30 ft gap, the filter test above ends without a trick. The first case
  // still expects the old flag to be cleared, so the press settles the flag even when no trick
  // follows.
  const Case cases[] = {
      {"a drawn trick outside lesson 16", false, 0, 0.5f, false},
      {"a drawn trick in lesson 16", true, 0, 0.5f, true},
      {"a level-4 trick with trick rating 0", false, button::kTurbos, 0.0f, true},
  };
  for (const Case& c : cases) {
    World w = trick_court(30.0f);
    if (c.lesson16) w.lesson = Lesson{true, 16, 0};
    w.players[0].fumble = true;  // cleared by a trick outside lesson 16
    // 7 is neither of the expected results, so finding 30 or 0 afterwards proves that the press
    // wrote the delay.
    w.players[0].fumble_delay = 7;
    w.players[0].ratings[6] = c.rating;
    press(w, 0, button::kSteal, c.slot_chord);
    EXPECT_EQ(w.players[0].fumble, c.fumbles) << c.name;
    EXPECT_EQ(w.players[0].fumble_delay, c.fumbles ? 30 : 0) << c.name;
  }
}

}  // namespace
}  // namespace buttons_test
}  // namespace kovo_sim
