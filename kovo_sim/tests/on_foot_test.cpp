// A player on his feet: celebrations on landing, a post-up defender circling the holder, the button
// stands, his legs (guarding requests, dribble moves, gait choice, idle stands, face timer) and the
// stand tick.
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/vec.hpp"
#include "kovo_sim/body/gait_select.hpp"
#include "kovo_sim/body/guard.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/tick/tick.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace on_foot_test {
namespace {

using body::gait_select::GaitConfig;
using body::gait_select::GaitProfile;
using body::gait_select::GaitRecord;
using body::player::Player;
using body_world_fixture::posed_world;
using body_world_fixture::Spot;
namespace sf = step_fixture;

constexpr float kPi = angle::kPi;

// A tick record for a world: its players' positions at the start and zero inputs.
tick::Tick tick_of(const World& w) {
  tick::Tick t;
  t.count = w.players.size();
  for (std::size_t i = 0; i < w.players.size(); ++i) t.positions_at_start[i] = w.players[i].position;
  return t;
}

// The move word of a stick of strength m (out of 64) pointing along court direction `units`
// (1024ths of a turn, 0 along +z).
std::uint16_t stick_toward(std::uint32_t units, std::int32_t m) {
  return input::word_axes((units + 512) & 0x3FF, m);
}

std::uint32_t units_to(std::array<float, 2> to, std::array<float, 2> from) {
  return angle::steps_of_direction(to[0] - from[0], to[1] - from[1]);
}

// --- Before the legs -----------------------------------------------------------------------------

TEST(BeforeLegs, ACelebrationWaitsForTheFloorAndForALiveReactionToEnd) {
  World w = posed_world({{0, 10.0f, 0.0f}});
  Player& p = w.players[0];
  p.tick_flag = 1;
  p.height = 0.25f;
  tick::Tick t = tick_of(w);
  tick::before_legs(w, 0, t);
  EXPECT_EQ(w.players[0].tick_flag, 1);  // still in the air

  w.players[0].height = 0.0f;
  w.players[0].action = body::player::Stumbling{0.0f, 1.0f, body::trick::Reacting{}};
  tick::before_legs(w, 0, t);
  EXPECT_EQ(w.players[0].tick_flag, 1);  // a live reaction

  w.players[0].action = body::player::Stumbling{};  // inert
  rng::Rng g = w.generator;
  tick::before_legs(w, 0, t);
  EXPECT_EQ(w.players[0].tick_flag, 0);
  const auto* s = w.players[0].action.get_if<body::player::Stumbling>();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->reaction);
  EXPECT_GE(s->reaction->script, 64);
  EXPECT_LE(s->reaction->script, 80);
  EXPECT_EQ(draws::between(g, w.generator), 1u);

  // Outside the restart phase nothing happens.
  World live = posed_world({{0, 10.0f, 0.0f}});
  live.players[0].tick_flag = 1;
  live.phase.state = 4;
  tick::before_legs(live, 0, t);
  EXPECT_EQ(live.players[0].tick_flag, 1);
}

// The mark the tick's end leaves on the last scorer is the one the player loop reads: the scorer
// celebrates once he is down in the dead ball.
TEST(BeforeLegs, TheLastScorerMarkedAtTheTicksEndCelebratesOnTheFloor) {
  World w = posed_world({{0, 10.0f, 0.0f}, {1, -10.0f, 0.0f}});
  w.last_scorer = 1;
  tick::phase_results(w, rules::game_phase::PhaseResult{.celebrate = true});
  w.phase.state = 6;
  tick::Tick t = tick_of(w);
  tick::before_legs(w, 1, t);
  EXPECT_EQ(w.players[1].tick_flag, 0);
  const auto* s = w.players[1].action.get_if<body::player::Stumbling>();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->reaction);
  EXPECT_TRUE(w.players[0].action.is_none());
}

TEST(BeforeLegs, NotesTheTrickAndClearsThePostUpGaitOfABusyPlayer) {
  World w = posed_world({{0, 10.0f, 0.0f}});
  w.players[0].clip704_gait = 1;
  tick::Tick t = tick_of(w);
  tick::before_legs(w, 0, t);
  EXPECT_EQ(w.players[0].clip704_gait, 1);
  EXPECT_FALSE(t.trick_note[0]);

  body::player::Trick trick;
  trick.id.script = 42;
  w.players[0].action = trick;
  tick::before_legs(w, 0, t);
  EXPECT_EQ(t.trick_note[0], std::optional<std::uint16_t>(42));
  EXPECT_EQ(w.players[0].clip704_gait, 0);

  w.players[0].clip704_gait = 1;
  w.players[0].action = body::player::Passing{};
  tick::before_legs(w, 0, t);
  EXPECT_FALSE(t.trick_note[0]);
  EXPECT_EQ(w.players[0].clip704_gait, 0);
}

TEST(BeforeLegs, TheRestartWalkFlagFollowsThePhase) {
  World w = posed_world({{0, 10.0f, 0.0f}});
  tick::Tick t = tick_of(w);
  tick::before_legs(w, 0, t);
  EXPECT_EQ(w.players[0].body_flags[2], 1);
  w.phase.state = 4;
  tick::before_legs(w, 0, t);
  EXPECT_EQ(w.players[0].body_flags[2], 0);
}

// A holder of team 1 posting up 6.75 ft from hoop 1 (player 0), his defender in the post-up stance 3
// ft away (player 1), 90 units off the line from the hoop through the holder.
World post_up_world() {
  World w = posed_world({{1, -30.0f, 0.0f}, {0, 0.0f, 0.0f}});
  w.phase.state = 4;
  w.possession = 1;
  w.ball.state = ball::Held{0};
  w.players[0].clip704_gait = 1;
  w.players[1].gait.clip = 718;
  const std::uint32_t a = units_to(w.players[0].position, {-36.75f, 0.0f});
  const std::uint32_t d = (a + 90) & 0x3FF;
  w.players[1].position = {-30.0f - angle::sin1024(d) * 3.0f, -angle::cos1024(d) * 3.0f};
  return w;
}

TEST(BeforeLegs, APostUpDefenderCirclesTheHolderFourteenUnitsATickThenSnapsOntoTheLine) {
  World w = post_up_world();
  const std::array<float, 2> holder = w.players[0].position;
  const auto a = static_cast<std::int32_t>(units_to(holder, {-36.75f, 0.0f}));
  tick::Tick t = tick_of(w);
  const rng::Rng g = w.generator;
  for (int k = 1; k <= 7; ++k) {
    tick::before_legs(w, 1, t);
    const std::array<float, 2> at = w.players[1].position;
    EXPECT_NEAR(kovo_base::vec::planar_distance(at, holder), 3.0f, 1e-4f);
    const std::int32_t off = angle::fold(static_cast<std::int32_t>(units_to(holder, at)) - a);
    EXPECT_EQ(off, k < 7 ? 90 - 14 * k : 0) << "tick " << k;
  }
  EXPECT_EQ(w.generator, g);
}

TEST(BeforeLegs, TheDefenderStaysWhenTheHolderIsNotHisNearestOrFadesOrDoesNotPostUp) {
  struct Case {
    std::string name;
    void (*change)(World&);
    bool moves;
  };
  const std::vector<Case> cases{
      {"as set up", [](World&) {}, true},
      {"another attacker strictly nearer",
       [](World& w) {
         w.players.emplace_back(
             1, std::array<float, 2>{w.players[1].position[0] + 1.0f, w.players[1].position[1]}, 0.0f);
       },
       false},
      {"an attacker at the same distance after the holder",
       [](World& w) {
         const std::array<float, 2> d{w.players[0].position[0] - w.players[1].position[0],
                                      w.players[0].position[1] - w.players[1].position[1]};
         w.players.emplace_back(
             1, std::array<float, 2>{w.players[1].position[0] - d[0], w.players[1].position[1] - d[1]}, 0.0f);
       },
       true},
      {"a fading holder",
       [](World& w) {
         body::player::Stand s;
         s.script = 4;
         s.run.span = body::trick::Span{true, 4, 1, 0.0f, 0, std::uint16_t{0}, 0};
         w.players[0].stand = s;
       },
       false},
      {"no post-up", [](World& w) { w.players[0].clip704_gait = 0; }, false},
      {"a post-up row",
       [](World& w) {
         w.players[0].clip704_gait = 0;
         w.players[0].gait.clip = 712;
       },
       true},
      {"not in the stance", [](World& w) { w.players[1].gait.clip = 65; }, false},
      {"the ball loose", [](World& w) { w.ball.state = ball::Loose{}; }, false},
  };
  for (const Case& c : cases) {
    World w = post_up_world();
    c.change(w);
    const std::array<float, 2> before = w.players[1].position;
    tick::Tick t = tick_of(w);
    tick::before_legs(w, 1, t);
    EXPECT_EQ(w.players[1].position != before, c.moves) << c.name;
  }
}

// One attacker without the ball (player 0) and a defender far away.
World cutter_world(float x, float z) {
  World w = posed_world({{0, x, z}, {1, -30.0f, 0.0f}});
  w.phase.state = 4;
  return w;
}

TEST(BeforeLegs, TheStealButtonStartsStandFortySevenOnlyInsideTwentyThreePointSevenFiveFeet) {
  tick::Tick t;
  t.inputs[0].buttons = input::button::kSteal;
  {
    World w = cutter_world(13.0f, 0.0f);  // exactly 23.75 ft
    tick::before_legs(w, 0, t);
    EXPECT_FALSE(w.players[0].stand);
  }
  const float x = 36.75f - std::sqrt(23.7f * 23.7f - 22.4f * 22.4f);
  {
    World w = cutter_world(x, 22.4f);
    tick::before_legs(w, 0, t);
    ASSERT_TRUE(w.players[0].stand);
    EXPECT_EQ(w.players[0].stand->script, 47);

    // Already in it: not started again.
    w.players[0].stand->run.tick = 5;
    tick::before_legs(w, 0, t);
    EXPECT_EQ(w.players[0].stand->run.tick, 5);
  }
  struct Case {
    std::string name;
    void (*change)(World&);
  };
  const std::vector<Case> refused{
      {"in a restart", [](World& w) { w.phase.state = 6; }},
      {"holding the ball", [](World& w) { w.ball.state = ball::Held{0}; }},
      {"on defence", [](World& w) { w.possession = 1; }},
      {"in the air", [](World& w) { w.players[0].height = 0.1f; }},
      {"in a post-up gait", [](World& w) { w.players[0].clip704_gait = 1; }},
      {"busy", [](World& w) { w.players[0].action = body::player::Passing{}; }},
      {"in a started catch",
       [](World& w) {
         w.catching = Catching{};
         w.catching->player = 0;
       }},
  };
  for (const Case& c : refused) {
    World w = cutter_world(x, 22.4f);
    c.change(w);
    tick::before_legs(w, 0, t);
    EXPECT_FALSE(w.players[0].stand) << c.name;
  }
}

TEST(BeforeLegs, TheStandRequestAndTheStandingRow) {
  // A computer's stand request starts stand 51.
  tick::Tick t;
  t.inputs[0].buttons = input::button::kStand | input::button::kComputer;
  World w = cutter_world(0.0f, 0.0f);
  tick::before_legs(w, 0, t);
  ASSERT_TRUE(w.players[0].stand);
  EXPECT_EQ(w.players[0].stand->script, 51);

  // A person's does nothing.
  t.inputs[0].buttons = input::button::kStand;
  World person = cutter_world(0.0f, 0.0f);
  tick::before_legs(person, 0, t);
  EXPECT_FALSE(person.players[0].stand);

  // Row 64 gives stand 4, row 65 nothing, a started catch neither.
  t.inputs[0].buttons = 0;
  for (const std::uint16_t row : {64, 65}) {
    World r = cutter_world(0.0f, 0.0f);
    r.players[0].gait.clip = row;
    tick::before_legs(r, 0, t);
    EXPECT_EQ(r.players[0].stand.has_value(), row == 64) << row;
    if (r.players[0].stand) {
      EXPECT_EQ(r.players[0].stand->script, 4);
    }
  }
  World caught = cutter_world(0.0f, 0.0f);
  caught.players[0].gait.clip = 64;
  caught.catching = Catching{};
  tick::before_legs(caught, 0, t);
  EXPECT_FALSE(caught.players[0].stand);

  // A post-up gait ending in its stance row gives stand 4 and clears the gait flag.
  World posted = cutter_world(0.0f, 0.0f);
  posted.players[0].clip704_gait = 1;
  posted.players[0].gait.clip = 728;
  tick::before_legs(posted, 0, t);
  ASSERT_TRUE(posted.players[0].stand);
  EXPECT_EQ(posted.players[0].stand->script, 4);
  EXPECT_EQ(posted.players[0].clip704_gait, 0);
}

// --- The legs ------------------------------------------------------------------------------------

// A gait table whose record 0 never fits and whose other records each offer one request: a walk,
// jog and run without the ball, the five guarding requests, and a walk with the ball.
constexpr std::array<std::uint32_t, 10> kOffered{0,      0x401,  0x801,  0x1001, 0x2008,
                                                 0x2010, 0x2020, 0x2040, 0x2080, 0x402};

std::shared_ptr<const GaitConfig> gait_table() {
  auto g = std::make_shared<GaitConfig>();
  for (const std::uint32_t flags : kOffered) {
    GaitRecord r;
    r.category = flags == 0 ? 0 : 1;
    r.flags = flags;
    r.clips = {static_cast<std::uint16_t>(100 + g->records.size()),
               static_cast<std::uint16_t>(100 + g->records.size())};
    g->records.push_back(r);
  }
  g->profiles.assign(6, GaitProfile{1, 0, 0});
  return g;
}

// The request the legs showed: the flags of the record the gait choice picked (0 for none).
std::uint32_t shown_request(const World& w, std::size_t i) {
  return w.players[i].gait.record ? kOffered[*w.players[i].gait.record] : 0;
}

TEST(Legs, TheStickStrengthPicksWalkJogOrRunByTheSpeedClass) {
  struct Case {
    std::int32_t m;
    std::int32_t speed_class;
    std::uint32_t request;
  };
  const std::vector<Case> cases{
      {15, 0, 0},         {16, 0, 0x401},      {39, 0, 0x401},       {40, 0, 0x801}, {39, 0x800, 0x801},
      {60, 0x800, 0x801}, {61, 0x800, 0x1001}, {59, 0x1000, 0x1001}, {59, 0, 0x801}, {40, 0x400, 0x401},
  };
  for (const Case& c : cases) {
    World w = posed_world({{0, 0.0f, 0.0f}});
    w.gait = gait_table();
    w.players[0].gait.class_bits = c.speed_class;
    tick::Tick t = tick_of(w);
    t.stick[0] = stick_toward(0, c.m);
    tick::legs(w, 0, t);
    EXPECT_EQ(shown_request(w, 0), c.request) << c.m << " in class " << c.speed_class;
    EXPECT_EQ(t.stick[0], stick_toward(0, c.m));
  }
}

// Player 1 (team 1) guards holder 0 (team 0) 4 ft nearer hoop 0; both face the hoop.
World guard_world() {
  World w = posed_world({{0, 20.0f, 0.0f, kPi / 2.0f}, {1, 24.0f, 0.0f, -kPi / 2.0f}});
  w.gait = gait_table();
  w.phase.state = 4;
  w.ball.state = ball::Held{0};
  w.players[0].heading = kPi / 2.0f;
  w.tick = 100;
  return w;
}

// The defender's stick, seen from the holder: 0 toward him, 256 to one side, 512 away.
std::uint16_t guard_stick(const World& w, std::uint32_t seen) {
  const std::uint32_t from_holder = units_to(w.players[1].position, w.players[0].position);
  return stick_toward((from_holder + 512 + seen) & 0x3FF, 64);
}

std::uint32_t guard_tick(World& w, std::uint32_t seen) {
  tick::Tick t = tick_of(w);
  t.stick[1] = guard_stick(w, seen);
  w.players[1].gait.record.reset();
  tick::legs(w, 1, t);
  ++w.tick;
  return shown_request(w, 1);
}

TEST(Legs, AGuardPlacedBetweenHolderAndHoopGetsGuardingRequests) {
  World w = guard_world();
  ASSERT_TRUE(body::guard::placed(w.players[1].position, w.players[0].position,
                                  angle::steps_of_facing_wrapped(w.players[0].heading), {1.0f, -1.0f, 1.0f}));
  EXPECT_EQ(guard_tick(w, 0), 0x2020u);  // the holder stands still
  EXPECT_EQ(guard_tick(w, 256), 0x2008u);
  EXPECT_EQ(guard_tick(w, 768), 0x2010u);
  EXPECT_EQ(guard_tick(w, 512), 0x2040u);
  EXPECT_EQ(w.players[1].lock_state[0], 100);  // placed since the first tick

  // A turbo button held: a plain request.
  tick::Tick t = tick_of(w);
  t.stick[1] = guard_stick(w, 256);
  t.inputs[1].buttons = input::button::kTurbo2;
  w.players[1].gait.record.reset();
  tick::legs(w, 1, t);
  EXPECT_EQ(shown_request(w, 1), 0x1001u);
  EXPECT_EQ(w.players[1].lock_state[0], -1);
}

TEST(Legs, BackingOffAMovingHolderKeepsRetreatingUntilAnotherRequestComesBetween) {
  World w = guard_world();
  w.players[0].speed = 5.0f;
  w.players[0].course = kPi / 2.0f;
  EXPECT_EQ(guard_tick(w, 512), 0x2080u);
  EXPECT_EQ(guard_tick(w, 512), 0x2080u);
  EXPECT_EQ(w.players[1].lock_state[2], 101);  // the retreat tick
  EXPECT_EQ(guard_tick(w, 256), 0x2008u);
  EXPECT_EQ(guard_tick(w, 512), 0x2040u);  // one tick after the last retreat
  // Toward a moving holder: nothing once placed 36 ticks ago.
  w.tick = 136;
  EXPECT_EQ(guard_tick(w, 0), 0x1001u);
  EXPECT_EQ(w.players[1].lock_state[1], 136);
}

TEST(Legs, ThePlacedAndLeftMarkersHoldFor36Ticks) {
  World w = guard_world();
  EXPECT_EQ(guard_tick(w, 256), 0x2008u);  // placed at tick 100
  // Behind the holder now: still guarding up to tick 135.
  w.players[1].position = {16.0f, 0.0f};
  w.tick = 135;
  EXPECT_EQ(guard_tick(w, 256), 0x2008u);
  EXPECT_EQ(guard_tick(w, 256), 0x1001u);  // tick 136: he has left
  EXPECT_EQ(w.players[1].lock_state[1], 136);
  // Placed again: nothing for 36 ticks after he left.
  w.players[1].position = {24.0f, 0.0f};
  w.tick = 171;
  EXPECT_EQ(guard_tick(w, 256), 0x1001u);
  EXPECT_EQ(guard_tick(w, 256), 0x2008u);  // tick 172
  // A stick let go clears both markers.
  tick::Tick t = tick_of(w);
  tick::legs(w, 1, t);
  EXPECT_EQ(w.players[1].lock_state[0], -1);
  EXPECT_EQ(w.players[1].lock_state[1], -1);
}

// Holder 0 on the axis `feet` from hoop 0, pushing toward it; defender 1 4 ft ahead of him, 0.5 ft
// off the line.
World drive_world(float feet) {
  const float x = 36.75f - feet;
  World w = posed_world({{0, x, 0.0f, kPi / 2.0f}, {1, x + 4.0f, 0.5f, -kPi / 2.0f}});
  w.gait = gait_table();
  w.phase.state = 4;
  w.ball.state = ball::Held{0};
  w.players[0].heading = kPi / 2.0f;
  return w;
}

TEST(Legs, TheBlowByStartsStandThirtyFourOnlyFromFifteenToEighteenFeetWithoutTurbo) {
  struct Case {
    float feet;
    std::uint16_t buttons;
    bool blows_by;
  };
  for (const Case& c :
       {Case{16.0f, 0, true}, Case{19.0f, 0, false}, Case{16.0f, input::button::kTurbo1, false}}) {
    World w = drive_world(c.feet);
    tick::Tick t = tick_of(w);
    t.stick[0] = stick_toward(256, 64);  // along +x
    t.inputs[0].buttons = c.buttons;
    tick::legs(w, 0, t);
    EXPECT_EQ(w.players[0].stand && w.players[0].stand->script == 34, c.blows_by) << c.feet;
    EXPECT_EQ(w.players[0].gait.record.has_value(), !c.blows_by) << c.feet;
  }
}

TEST(Legs, APostUpHolderTurnsByTheStick) {
  struct Case {
    std::uint32_t stick;  // direction units
    std::uint8_t hand;
    std::optional<std::uint8_t> kind;
  };
  // He backs into his defender facing away from the hoop (-x); the stick turns him.
  const std::vector<Case> cases{
      {256, 2, std::nullopt},  // toward the hoop behind him: the dribble gait
      {456, 1, 36},           {456, 2, 37}, {56, 2, 36}, {56, 1, 37}, {768, 2, 35},  // away from the hoop
  };
  for (const Case& c : cases) {
    World w = posed_world({{0, 30.0f, 0.0f, -kPi / 2.0f}, {1, 33.0f, 0.0f, kPi / 2.0f}});
    w.gait = gait_table();
    w.phase.state = 4;
    w.ball.state = ball::Held{0};
    w.players[0].heading = -kPi / 2.0f;
    w.players[0].gait.clip = 704;
    w.players[0].gait.side = c.hand;
    tick::Tick t = tick_of(w);
    t.stick[0] = stick_toward(c.stick & 0x3FF, 64);
    tick::legs(w, 0, t);
    if (c.kind) {
      ASSERT_TRUE(w.players[0].stand) << c.stick;
      EXPECT_EQ(w.players[0].stand->script, *c.kind) << c.stick;
    } else {
      EXPECT_FALSE(w.players[0].stand) << c.stick;
      EXPECT_TRUE(w.players[0].gait.record) << c.stick;
    }
  }
}

TEST(Legs, AnIgnoredHolderStickNeitherWalksNorEndsHisStand) {
  World w = drive_world(10.0f);
  w.players[0].hold_state = 255;
  w.start_stand(0, 15);
  tick::Tick t = tick_of(w);
  t.stick[0] = stick_toward(256, 64);
  tick::legs(w, 0, t);
  EXPECT_FALSE(w.players[0].gait.record);
  EXPECT_EQ(t.stick[0], 0);
  ASSERT_TRUE(w.players[0].stand);

  // A stand that holds him back keeps him from walking too, and keeps the stand.
  World cut = drive_world(10.0f);
  cut.start_stand(0, 47);
  tick::Tick u = tick_of(cut);
  u.stick[0] = stick_toward(256, 64);
  tick::legs(cut, 0, u);
  EXPECT_EQ(u.stick[0], 0);
  ASSERT_TRUE(cut.players[0].stand);
  EXPECT_EQ(cut.players[0].stand->script, 47);
}

TEST(Legs, APickedGaitShowingClip704MarksThePostUpGaitAndABallGaitMarksTheHolder) {
  World w = drive_world(10.0f);
  auto g = std::make_shared<GaitConfig>(*gait_table());
  g->records[9].clips = {704, 705};
  w.gait = g;
  w.players[1].position = {-30.0f, 0.0f};  // nobody to drive past
  tick::Tick t = tick_of(w);
  t.stick[0] = stick_toward(256, 20);
  tick::legs(w, 0, t);
  EXPECT_EQ(w.players[0].gait.record, std::optional<std::uint16_t>(9));
  EXPECT_EQ(w.players[0].gait.clips, (std::array<std::uint16_t, 2>{704, 705}));
  EXPECT_EQ(w.players[0].clip704_gait, 1);
  EXPECT_EQ(w.players[0].hold_state, 1);
}

TEST(Legs, AStandingDefenderInThePostUpStanceForSevenTicksTakesHisStance) {
  World w = posed_world({{0, 0.0f, 0.0f}, {1, 20.0f, 0.0f}});
  w.phase.state = 4;
  w.players[1].gait.clip = 718;
  for (int k = 1; k <= 7; ++k) {
    rng::Rng g = w.generator;
    const std::uint32_t r = rng::Rng(g).next_u32();
    tick::Tick t = tick_of(w);
    tick::legs(w, 1, t);
    EXPECT_EQ(w.players[1].timer, k);
    EXPECT_EQ(draws::between(g, w.generator), 1u);
    if (k < 7) {
      EXPECT_FALSE(w.players[1].stand) << k;
    } else {
      ASSERT_TRUE(w.players[1].stand);
      EXPECT_EQ(w.players[1].stand->script, (r & 1) != 0 ? 7 : 0);
    }
  }
}

TEST(Legs, APlayerWhoMayNotStandLosesHisStand) {
  struct Case {
    std::string name;
    void (*change)(World&);
  };
  const std::vector<Case> cases{
      {"the target of a released pass",
       [](World& w) {
         w.ball.state = ball::Pass{};
         w.ball.pass = ball::PassFlight{};
         w.ball.pass->receiver = 0;
       }},
      {"in the air", [](World& w) { w.players[0].height = 0.5f; }},
      {"busy", [](World& w) { w.players[0].action = body::player::Passing{}; }},
      {"moving", [](World& w) { w.players[0].body_flags[0] = 1; }},
  };
  for (const Case& c : cases) {
    World w = posed_world({{0, 0.0f, 0.0f}, {1, 20.0f, 0.0f}});
    w.start_stand(0, 3);
    w.players[0].body_flags[3] = 1;
    c.change(w);
    tick::Tick t = tick_of(w);
    if (c.name == "moving") t.stick[0] = stick_toward(0, 16);
    tick::legs(w, 0, t);
    EXPECT_FALSE(w.players[0].stand) << c.name;
    EXPECT_EQ(w.players[0].body_flags[0], 0) << c.name;
    EXPECT_EQ(w.players[0].body_flags[3], 0) << c.name;
  }
}

TEST(Legs, TheFaceTimerRearmsAtRandomForTwoDraws) {
  World w = posed_world({{0, 0.0f, 0.0f}});
  w.players[0].height = 1.0f;  // no stand to pick
  w.players[0].face_time = 2;
  tick::Tick t = tick_of(w);
  rng::Rng g = w.generator;
  tick::legs(w, 0, t);
  EXPECT_EQ(w.players[0].face_time, 1);
  EXPECT_EQ(w.generator, g);
  const std::uint32_t r = rng::Rng(g).next_u32();
  tick::legs(w, 0, t);
  EXPECT_EQ(w.players[0].face_time, static_cast<std::int32_t>(r % 60 + 60));
  EXPECT_EQ(draws::between(g, w.generator), 2u);
}

TEST(Legs, AStandingHolderInTheRestartTakesStandNineWithADrawOnceTheInboundIsReady) {
  for (const bool ready : {false, true}) {
    World w = posed_world({{0, 0.0f, 0.0f}, {1, 20.0f, 0.0f}});
    w.ball.state = ball::Held{0};
    w.ai.game.restart.ready.fill(ready);
    tick::Tick t = tick_of(w);
    rng::Rng g = w.generator;
    tick::legs(w, 0, t);
    ASSERT_TRUE(w.players[0].stand);
    EXPECT_EQ(w.players[0].stand->script, 9);
    EXPECT_EQ(draws::between(g, w.generator), ready ? 1u : 0u);
  }
}

TEST(Legs, IdleStandsOfAHolderAndOfAnAttacker) {
  // An idle holder: a pick of six, or stand 10 for a player marked idle.
  for (const bool idle : {false, true}) {
    World w = posed_world({{0, 0.0f, 0.0f}, {1, 20.0f, 0.0f}});
    w.phase.state = 4;
    w.ball.state = ball::Held{0};
    w.players[0].attributes = idle ? 0x8 : 0;
    rng::Rng g = w.generator;
    const std::uint32_t r = rng::Rng(g).next_u32();
    tick::Tick t = tick_of(w);
    tick::legs(w, 0, t);
    ASSERT_TRUE(w.players[0].stand);
    constexpr std::array<std::uint8_t, 6> kPick{11, 12, 9, 10, 13, 14};
    EXPECT_EQ(w.players[0].stand->script, idle ? 10 : kPick[r % 6]);
    EXPECT_EQ(draws::between(g, w.generator), idle ? 0u : 1u);
  }
  // An attacker without the ball: a pick of fifteen, none from his standing row.
  for (const std::uint16_t row : {65, 100}) {
    World w = posed_world({{0, 0.0f, 0.0f}, {1, 20.0f, 0.0f}});
    w.phase.state = 4;
    w.players[0].gait.clip = row;
    rng::Rng g = w.generator;
    const std::uint32_t r = rng::Rng(g).next_u32();
    tick::Tick t = tick_of(w);
    tick::legs(w, 0, t);
    EXPECT_EQ(draws::between(g, w.generator), 1u);
    constexpr std::array<std::uint8_t, 15> kPick{0, 1, 2, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5};
    if (row == 65) {
      EXPECT_FALSE(w.players[0].stand);
    } else {
      ASSERT_TRUE(w.players[0].stand);
      EXPECT_EQ(w.players[0].stand->script, kPick[r % 15]);
    }
  }
}

// --- The stand tick ------------------------------------------------------------------------------

constexpr std::uint8_t kKind = 2;

// A world whose player 0 runs stand `kKind` on `program`.
World standing_world(sf::Program program) {
  World w = posed_world({{0, 0.0f, 0.0f}, {1, 20.0f, 0.0f}}, body_world_fixture::poses(),
                        sf::tables({{{sf::Table::Stand, kKind}, std::move(program)}}));
  w.start_stand(0, kKind);
  return w;
}

TEST(StandTick, KeepsThePlayerOnTheCourtOnEveryTickAndNeverDrawsFromTheMatchGenerator) {
  World w = standing_world({sf::every(2, 1), sf::sweep(0, 9)});
  w.players[0].position = {50.0f, -40.0f};
  const rng::Rng g = w.generator;
  const std::uint32_t source = w.libc_word;
  tick::Tick t = tick_of(w);
  tick::stand_tick(w, 0, t);
  EXPECT_EQ(w.players[0].position, (std::array<float, 2>{48.0f, -32.5f}));
  for (int k = 0; k < 2; ++k) {
    w.players[0].position = {-60.0f, 40.0f};
    tick::stand_tick(w, 0, t);
    EXPECT_EQ(w.players[0].position, (std::array<float, 2>{-48.0f, 32.5f}));
  }
  EXPECT_EQ(w.generator, g);
  EXPECT_NE(w.libc_word, source);  // its choices come from the stand programs' own source
}

TEST(StandTick, RootMotionOnlyWhileTheSameClipShowsWithoutAFade) {
  struct Case {
    std::string name;
    sf::Program program;
    bool moves_on_second_tick;
  };
  const std::vector<Case> cases{
      {"the same clip sweeping", {sf::blend(pose_fixture::kRamp, 0, 0), sf::sweep(9, 9)}, true},
      {"another clip",
       {sf::blend(pose_fixture::kRamp, 0, 0), sf::sweep(1, 1), sf::blend(pose_fixture::kDribble, 3, 0),
        sf::sweep(9, 9)},
       false},
      {"a fade",
       {sf::blend(pose_fixture::kRamp, 0, 0), sf::sweep(1, 1), sf::blend(pose_fixture::kRamp, 5, 4)},
       false},
  };
  for (const Case& c : cases) {
    World w = standing_world(c.program);
    tick::Tick t = tick_of(w);
    tick::stand_tick(w, 0, t);
    const std::array<float, 2> before = w.players[0].position;
    tick::stand_tick(w, 0, t);
    EXPECT_EQ(w.players[0].position != before, c.moves_on_second_tick) << c.name;
  }
}

TEST(StandTick, APlantMarkWithItsFirstBitSetNeitherPlantsNorCancelsALetGo) {
  const auto plant_mark = [](std::uint8_t flag) { return sf::make(25, flag, 0, 4 | (8 << 8)); };
  struct Case {
    std::string name;
    sf::Program program;
    bool planted;
  };
  const std::vector<Case> cases{
      {"a let-go", {sf::event(26), sf::keep_record(0), sf::sweep(0, 9)}, false},
      {"a let-go, then a plant", {sf::event(26), plant_mark(0), sf::keep_record(0), sf::sweep(0, 9)}, true},
      {"a let-go, then a flagged plant",
       {sf::event(26), plant_mark(1), sf::keep_record(0), sf::sweep(0, 9)},
       false},
      {"a plant", {plant_mark(0), sf::keep_record(0), sf::sweep(0, 9)}, true},
  };
  for (const Case& c : cases) {
    World w = standing_world(c.program);
    w.players[0].stand->plant = body::player::Stand::Plant{4, 8, 0.0f, 0.0f};
    tick::Tick t = tick_of(w);
    tick::stand_tick(w, 0, t);
    ASSERT_TRUE(w.players[0].stand) << c.name;
    EXPECT_EQ(w.players[0].stand->plant.has_value(), c.planted) << c.name;
  }
}

TEST(StandTick, PlantedFeetStayOnTheirPointAndLaterBonesReadTheLastOne) {
  World w = standing_world({sf::keep_record(0), sf::sweep(0, 9)});
  w.players[0].stand->plant = body::player::Stand::Plant{22, 40, 1.5f, -2.0f};
  tick::Tick t = tick_of(w);
  tick::stand_tick(w, 0, t);
  ASSERT_TRUE(w.players[0].stand);
  const auto pose = w.stand_pose(0);
  ASSERT_TRUE(pose);
  EXPECT_NEAR(pose->bones[21].position[0], 1.5f, 1e-4f);
  EXPECT_NEAR(pose->bones[21].position[2], -2.0f, 1e-4f);
}

// A stand that asks for the facing from its pose shows a clip whose root's y axis points 64 steps
// on from the facing it is placed with (its z axis stands upright): he takes that facing, and his
// wanted facing stays.
TEST(StandTick, TheFacingFromThePoseFollowsTheRootsYAxisAndTheWantedFacingStays) {
  constexpr std::uint16_t kTurned = 20;
  auto poses = body_world_fixture::builder();
  poses.play(kTurned, poses.add(pose_fixture::turned_root_clip(64.0f * angle::kTwoPi / 1024.0f)));
  World w = posed_world(
      {{0, 0.0f, 0.0f, angle::facing_of_steps(700)}, {1, 20.0f, 0.0f}}, poses.build(),
      sf::tables({{{sf::Table::Stand, kKind}, {sf::blend(kTurned, 0, 0), sf::flag(16), sf::sweep(9, 9)}}}));
  w.start_stand(0, kKind);
  const float wanted = w.players[0].heading;
  tick::Tick t = tick_of(w);
  tick::stand_tick(w, 0, t);
  EXPECT_EQ(angle::steps_of_facing(w.players[0].facing), 764u);
  EXPECT_EQ(w.players[0].heading, wanted);
}

TEST(StandTick, TheStandEndsWithItsRun) {
  World w = standing_world({sf::end()});
  tick::Tick t = tick_of(w);
  tick::stand_tick(w, 0, t);
  EXPECT_FALSE(w.players[0].stand);
  // No stand: nothing.
  const World before = w;
  tick::stand_tick(w, 0, t);
  EXPECT_EQ(w, before);
}

}  // namespace
}  // namespace on_foot_test
}  // namespace kovo_sim
