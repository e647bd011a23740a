// The man-to-man defence: the coach's matchups, switches and help, the defence act's draws, blocks,
// steals and counters, and where a defender stands and how he gets there.
#include "kovo_sim/ai/defence.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "kovo_sim/ai/coach.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/body/angle.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai::defence {
namespace {

using ai_court_fixture::Spot;
using ai_court_fixture::View;
using body::player::Jumping;
using body::player::Stumbling;

// x of the hoop team 0 attacks, and the sign toward it.
float hoop_x(const World& w, std::size_t team) { return w.hoops[target_hoop(team)].centre[0]; }

// Three attackers of team 0 and three defenders of team 1 in team 0's front court, each defender
// between his man and the hoop; team 0 in possession.
World three_on_three() {
  World probe = ai_court_fixture::court({{0, 0.0f, 0.0f}});
  const float s = hoop_x(probe, 0) < 0.0f ? -1.0f : 1.0f;
  return ai_court_fixture::court({{0, s * 14.0f, -12.0f},
                                  {0, s * 10.0f, 0.0f},
                                  {0, s * 14.0f, 12.0f},
                                  {1, s * 20.0f, -10.0f},
                                  {1, s * 16.0f, 0.0f},
                                  {1, s * 20.0f, 10.0f}},
                                 0);
}

float up(const World& w) { return hoop_x(w, 0) < 0.0f ? -1.0f : 1.0f; }

void hold(World& w, std::size_t p) { w.ball.state = ball::Held{p}; }

// --- The act's creator and the coach's start -------------------------------------------------------------

TEST(DefenseMake, TakesItsReactionFromTheSkillScaleAndDrawsNothing) {
  World w = three_on_three();
  View v(w);
  Ctx ctx = v.ctx();
  const rng::Rng before = v.draws;
  const Defense d = Defense::make(ctx, 4);
  EXPECT_EQ(draws::between(before, v.draws), 0u);
  const std::int32_t r = ticks_of(skill::value(ctx, 1, 1.0f, 0.25f, 0.25f, 0.15f));
  EXPECT_GT(r, 0);
  Defense want;
  want.reaction = r;
  want.pace_wait = r;
  EXPECT_EQ(d, want);
  EXPECT_EQ(want.man, -1);
  EXPECT_EQ(want.steal_wait, 12);
  EXPECT_EQ(want.counter_wait, 7);
  EXPECT_TRUE(want.judge_ready);
}

TEST(DefenseCoachStart, GivesEachDefenderAnActAndTheSameSlotAttacker) {
  World w = three_on_three();
  View v(w);
  Ctx ctx = v.ctx();
  const rng::Rng before = v.draws;
  DefenseCoach c;
  c.hold = 9;
  c.lane_ticks = 4;
  c.call_timer = 30;
  c.screen_wait = 2;
  c.screened = 3;
  c.beaten = 1;
  c.seconds = {2, 2, 2};
  std::vector<Brain> brains(6);
  brains[4].push(offball::Pause{5});
  c.start(ctx, brains, 1);
  EXPECT_EQ(draws::between(before, v.draws), 0u);
  for (std::size_t p = 3; p < 6; ++p) {
    ASSERT_EQ(brains[p].nodes.size(), 1u) << p;
    EXPECT_EQ(std::get<Defense>(brains[p].nodes.front().act), Defense::make(ctx, p));
  }
  EXPECT_TRUE(brains[0].nodes.empty());
  EXPECT_EQ(c.men, (std::array<std::int32_t, 3>{0, 1, 2}));
  EXPECT_EQ(c.marks, c.men);
  EXPECT_EQ(c.seconds, (std::array<std::int32_t, 3>{-1, -1, -1}));
  EXPECT_EQ(c.hold, 0);
  EXPECT_EQ(c.lane_ticks, 0);
  EXPECT_EQ(c.call_timer, 0);
  EXPECT_EQ(c.screen_wait, 0);
  EXPECT_EQ(c.beaten, -1);
  EXPECT_EQ(c.screened, 3);
}

TEST(DefenseCoachStart, TurboMarksFollowTheCatchUpValue) {
  static constexpr std::array<std::array<float, 2>, 7> kMarks{
      {{0.7f, 0.8f}, {0.6f, 0.7f}, {0.5f, 0.6f}, {0.4f, 0.5f}, {0.3f, 0.4f}, {0.2f, 0.3f}, {0.1f, 0.2f}}};
  // Score differences that walk the catch-up value through its range.
  bool seen_low = false;
  bool seen_high = false;
  for (std::int32_t lead = -20; lead <= 20; lead += 2) {
    World w = three_on_three();
    w.goal_scores = {static_cast<std::uint32_t>(20 + (lead > 0 ? lead : 0)),
                     static_cast<std::uint32_t>(20 + (lead < 0 ? -lead : 0))};
    View v(w);
    Ctx ctx = v.ctx();
    std::vector<Brain> brains(6);
    DefenseCoach c;
    c.start(ctx, brains, 1);
    const std::int32_t u = catch_up_of(ctx, 1);
    ASSERT_GE(u, 0);
    ASSERT_LE(u, 6);
    seen_low = seen_low || u == 0;
    seen_high = seen_high || u == 6;
    EXPECT_EQ(c.turbo_marks, kMarks[static_cast<std::size_t>(u)]) << lead;
  }
  EXPECT_TRUE(seen_low || seen_high);
}

TEST(DefenseCoachStart, ATwoPlayerTeamFillsTwoSlotsAndKeepsTheThird) {
  World probe = three_on_three();
  const float s = up(probe);
  World w = ai_court_fixture::court({{0, s * 14.0f, -12.0f},
                                     {0, s * 10.0f, 0.0f},
                                     {0, s * 14.0f, 12.0f},
                                     {1, s * 20.0f, -10.0f},
                                     {1, s * 16.0f, 0.0f}});
  View v(w);
  Ctx ctx = v.ctx();
  DefenseCoach c;
  c.men = {4, 4, 4};
  c.marks = {3, 3, 3};
  c.seconds = {0, 0, 0};
  std::vector<Brain> brains(5);
  c.start(ctx, brains, 1);
  EXPECT_EQ(c.men, (std::array<std::int32_t, 3>{0, 1, 4}));
  EXPECT_EQ(c.marks, (std::array<std::int32_t, 3>{0, 1, 3}));
  EXPECT_EQ(c.seconds, (std::array<std::int32_t, 3>{-1, -1, 0}));
}

// --- Switches and the defender of an attacker -------------------------------------------------------------

TEST(DefenseCoachSwitch, TakesTheBallFromTheOtherSlotOrOnlyHelps) {
  struct Case {
    const char* name;
    float holder_x;  // up-court, feet
    float holder_z;
    bool posting_guard_close;
    std::array<std::int32_t, 3> men;
    std::array<std::int32_t, 3> seconds;
  };
  // Slot 0 (player 3) switches onto holder 1, whom slot 1 (player 4) guards.
  const std::vector<Case> cases{
      {"front court: swap", 10.0f, 0.0f, false, {1, 0, 2}, {-1, -1, -1}},
      {"back court: help only", -5.0f, 0.0f, false, {0, 1, 2}, {1, -1, -1}},
  };
  for (const Case& k : cases) {
    World w = three_on_three();
    const float s = up(w);
    w.players[1].position = {s * k.holder_x, k.holder_z};
    hold(w, 1);
    View v(w);
    Ctx ctx = v.ctx();
    DefenseCoach c;
    c.men = {0, 1, 2};
    c.marks = c.men;
    c.beaten = 2;
    c.screen_wait = 3;
    c.switch_(ctx, 1, 0);
    EXPECT_EQ(c.men, k.men) << k.name;
    EXPECT_EQ(c.seconds, k.seconds) << k.name;
    EXPECT_EQ(c.beaten, -1) << k.name;
    EXPECT_EQ(c.screen_wait, 0) << k.name;
  }
}

TEST(DefenseCoachSwitch, TheBigManNearestTheRimStaysHomeAgainstAHolderFarOut) {
  World w = three_on_three();
  const float s = up(w);
  const float hx = hoop_x(w, 0);
  // Player 5 stands under the rim; his man 2 is near it, the holder 1 far out.
  w.players[5].position = {hx - s * 2.0f, 0.0f};
  w.players[2].position = {hx - s * 5.0f, 2.0f};
  w.players[1].position = {hx - s * 25.0f, 0.0f};
  hold(w, 1);
  View v(w);
  Ctx ctx = v.ctx();
  ASSERT_EQ(ctx.nth_of_team_to_rim(1, 0), std::optional<std::size_t>(5));
  DefenseCoach c;
  c.men = {0, 1, 2};
  c.marks = c.men;
  c.switch_(ctx, 1, 2);
  EXPECT_EQ(c.men, (std::array<std::int32_t, 3>{0, 1, 2}));
  EXPECT_EQ(c.seconds, (std::array<std::int32_t, 3>{-1, -1, 1}));
  // Slot 0 is no big man: it takes the holder.
  c.switch_(ctx, 1, 0);
  EXPECT_EQ(c.men, (std::array<std::int32_t, 3>{1, 0, 2}));
}

TEST(DefenseCoachSwitch, ADownGuardWhoIsTheNearestOpponentIsMarkedBeaten) {
  World w = three_on_three();
  const float s = up(w);
  w.players[1].position = {s * 10.0f, 0.0f};
  w.players[4].position = {s * 11.0f, 0.5f};
  w.players[4].action = Stumbling{};
  hold(w, 1);
  View v(w);
  Ctx ctx = v.ctx();
  DefenseCoach c;
  c.men = {0, 1, 2};
  c.marks = c.men;
  c.switch_(ctx, 1, 0);
  EXPECT_EQ(c.men, (std::array<std::int32_t, 3>{1, 0, 2}));
  EXPECT_EQ(c.beaten, 4);
}

TEST(DefenseCoach, DefenderOfReadsTheMarksElseTheSameSlot) {
  World w = three_on_three();
  View v(w);
  Ctx ctx = v.ctx();
  DefenseCoach c;
  EXPECT_EQ(c.defender_of(ctx, 1, 0), std::optional<std::size_t>(3));
  EXPECT_EQ(c.defender_of(ctx, 1, 2), std::optional<std::size_t>(5));
  c.marks = {2, 0, 1};
  EXPECT_EQ(c.defender_of(ctx, 1, 0), std::optional<std::size_t>(4));
  EXPECT_EQ(c.defender_of(ctx, 1, 2), std::optional<std::size_t>(3));
}

// --- Readings --------------------------------------------------------------------------------------------

TEST(DefenceReadings, InFrontWhenNearerTheHoopAndFacedByTheHolder) {
  World w = three_on_three();
  const float s = up(w);
  hold(w, 1);
  w.players[1].position = {s * 10.0f, 0.0f};
  w.players[4].position = {s * 14.0f, 0.0f};
  const auto facing_toward = [&](std::size_t from, std::size_t to) {
    View v(w);
    Ctx ctx = v.ctx();
    // The facing whose steps equal the steps of the direction from `to` to `from`.
    return body::angle::facing_of_steps(static_cast<std::uint32_t>(ctx.angle_between(from, to)));
  };
  w.players[1].facing = facing_toward(1, 4);
  {
    View v(w);
    Ctx ctx = v.ctx();
    EXPECT_TRUE(in_front(ctx, 4));
    EXPECT_FALSE(in_front(ctx, 3));  // not in his way
    EXPECT_FALSE(in_front(ctx, 0));  // a team-mate of the holder
  }
  // Turned away by 72 steps: no longer.
  w.players[1].facing =
      body::angle::facing_of_steps((body::angle::steps_of_facing(w.players[1].facing) + 72) & 1023);
  {
    View v(w);
    Ctx ctx = v.ctx();
    EXPECT_FALSE(in_front(ctx, 4));
  }
  w.players[1].facing =
      body::angle::facing_of_steps((body::angle::steps_of_facing(w.players[1].facing) + 1024 - 1) & 1023);
  {
    View v(w);
    Ctx ctx = v.ctx();
    EXPECT_TRUE(in_front(ctx, 4));  // 71 steps
  }
  // Loose ball: nobody is in front.
  w.ball.state = ball::Loose{};
  View v(w);
  Ctx ctx = v.ctx();
  EXPECT_FALSE(in_front(ctx, 4));
}

TEST(DefenceReadings, TheTrickPassOutPrefersTheSpecialPassRequest) {
  World w = three_on_three();
  {
    View v(w);
    Ctx ctx = v.ctx();
    EXPECT_EQ(trick_pass(ctx), std::nullopt);
    ctx.game.special_passer = 2;
    ctx.game.special_look = 5;
    EXPECT_EQ(trick_pass(ctx), std::optional(PassOut{4}));
    ctx.game.special_look = 0;
    EXPECT_EQ(trick_pass(ctx), std::optional(PassOut{}));
  }
  w.passout = Passout{};
  w.passout->target = 5;
  {
    View v(w);
    Ctx ctx = v.ctx();
    EXPECT_EQ(trick_pass(ctx), std::optional(PassOut{5}));
  }
  w.passout->released = true;
  View v(w);
  Ctx ctx = v.ctx();
  EXPECT_EQ(trick_pass(ctx), std::nullopt);
}

TEST(DefenceReadings, UpNearTheBallCountsBlockJumpsAndBlockPresses) {
  World w = three_on_three();
  w.ball.position = {w.players[4].position[0], 3.0f, w.players[4].position[1]};
  w.players[4].action = Jumping{};
  w.players[3].position = {w.players[4].position[0], w.players[4].position[1] + 11.9f};
  w.ai.brains[3].pad.buttons = 0x1000;
  w.players[5].action = Jumping{};
  w.players[5].position = {w.players[4].position[0], w.players[4].position[1] + 12.0f};  // not within 12 ft
  View v(w);
  Ctx ctx = v.ctx();
  EXPECT_EQ(up_near_ball(ctx, 1), 2);
  EXPECT_EQ(up_near_ball(ctx, 0), 0);
  // A person's block press does not count.
  v.frame.computer[3] = 0;
  Ctx person = v.ctx();
  EXPECT_EQ(up_near_ball(person, 1), 1);
}

// --- can_reach and standing -------------------------------------------------------------------------------

TEST(DefenseCanReach, TwoEarlyExitsDrawNothingElseTwoDraws) {
  World w = three_on_three();
  // Defender 4 near attacker 1.
  const float s = up(w);
  w.players[1].position = {s * 20.0f, 0.0f};
  w.players[4].position = {s * 23.0f, 0.0f};
  // His nearest team-mate is rising in a block jump close by.
  w.players[3].position = {s * 23.0f, 3.0f};
  w.players[3].action = Jumping{};
  w.players[3].height = 1.0f;
  w.players[3].rise = 0.2f;
  {
    View v(w);
    Ctx ctx = v.ctx();
    const rng::Rng before = v.draws;
    EXPECT_FALSE(Defense::can_reach(ctx, 4, 1));
    EXPECT_EQ(draws::between(before, v.draws), 0u);
  }
  // Past his peak the team-mate no longer stops him, but two of the team up near the ball do.
  w.players[3].rise = 0.0f;
  w.ball.position = {w.players[4].position[0], 3.0f, w.players[4].position[1]};
  w.players[4].action = Jumping{};
  {
    View v(w);
    Ctx ctx = v.ctx();
    const rng::Rng before = v.draws;
    EXPECT_FALSE(Defense::can_reach(ctx, 4, 1));
    EXPECT_EQ(draws::between(before, v.draws), 0u);
  }
  w.players[4].action = body::player::None{};
  View v(w);
  Ctx ctx = v.ctx();
  const rng::Rng before = v.draws;
  EXPECT_TRUE(Defense::can_reach(ctx, 4, 1));
  EXPECT_EQ(draws::between(before, v.draws), 2u);
}

TEST(DefenseCanReach, TheReachIsSevenFeetLessATenthOfTheFirstDraw) {
  World w = three_on_three();
  w.rules.difficulty = rules::Difficulty::Hard;
  const float s = up(w);
  w.players[1].position = {s * 10.0f, 0.0f};
  View v0(w);
  v0.frame.person_team = {true, false};
  Ctx c0 = v0.ctx();
  const auto m = static_cast<std::uint32_t>(percent_of(skill::value(c0, 1, 1.0f, 1.0f, 1.0f, 20.0f)));
  ASSERT_GT(m, 7u);
  const auto g = draws::seeded([&](rng::Rng& r) { return r.next_u32() % m == 7 && r.next_u32() % m == 0; });
  ASSERT_TRUE(g);
  // e1 = 0.7: the attacker is reached within 6.3 ft; e2 = 0: he must be more than 2 ft farther
  // from the hoop than a little less than me.
  for (const auto& [gap, want] : std::vector<std::pair<float, bool>>{{6.29f, true}, {6.31f, false}}) {
    w.players[4].position = {s * (10.0f + gap), 0.0f};
    w.generator = *g;
    View v(w);
    v.frame.person_team = {true, false};
    Ctx ctx = v.ctx();
    EXPECT_EQ(Defense::can_reach(ctx, 4, 1), want) << gap;
  }
}

TEST(DefenseStanding, NeedsTheSkillDelayOrAFullRingInTheBackCourt) {
  World w = three_on_three();
  const float s = up(w);
  w.players[1].position = {s * 1.0f, 0.0f};  // up-court 1 < 3
  hold(w, 1);
  View v(w);
  Ctx ctx = v.ctx();
  const std::int32_t delay = ticks_of(skill::value(ctx, 1, 1.5f, 0.8f, 0.3f, 0.2f));
  Defense d;
  d.still_ticks = delay - 1;
  d.ring_count = 39;
  d.ring.fill(w.players[1].position[0]);
  EXPECT_FALSE(d.standing(ctx, 4));
  d.still_ticks = delay;
  EXPECT_TRUE(d.standing(ctx, 4));
  d.still_ticks = 0;
  d.ring_count = 40;
  EXPECT_TRUE(d.standing(ctx, 4));
  // Moved 4 ft up-court over the ring: not stalling.
  d.ring[(40 + 1) % 40] = w.players[1].position[0] - s * 4.0f;
  EXPECT_FALSE(d.standing(ctx, 4));
  d.ring[(40 + 1) % 40] = w.players[1].position[0] - s * 3.9f;
  EXPECT_TRUE(d.standing(ctx, 4));
  // Not while the ball is loose.
  w.ball.state = ball::Loose{};
  View loose(w);
  Ctx lc = loose.ctx();
  d.still_ticks = delay;
  EXPECT_FALSE(d.standing(lc, 4));
}

// --- The stored act
// -----------------------------------------------------------------------------------------

TEST(DefenseInState, TheWorldRefusesAManSecondOrJudgedOutsideThePlayers) {
  for (const int field : {0, 1, 2}) {
    World w = three_on_three();
    Defense d;
    (field == 0 ? d.man : field == 1 ? d.second : d.judged) = 6;
    w.ai.brains[4].push(d);
    EXPECT_EQ(w.validate().error(), "invalid world field: AI act") << field;
    (field == 0 ? d.man : field == 1 ? d.second : d.judged) = 5;
    w.ai.brains[4].nodes.clear();
    w.ai.brains[4].push(d);
    EXPECT_TRUE(w.validate()) << field;
  }
}

}  // namespace
}  // namespace kovo_sim::ai::defence
