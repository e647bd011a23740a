// The man-to-man defence: the coach's matchups, switches and help, the defence act's draws, blocks,
// steals and counters, and where a defender stands and how he gets there.
#include "kovo_sim/ai/defence.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "kovo_sim/ai/coach.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai::defence {
namespace defence_test {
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
    const std::int32_t u = skill::catch_up(ctx, 1);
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
    return angle::facing_of_steps(static_cast<std::uint32_t>(ctx.angle_between(from, to)));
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
  w.players[1].facing = angle::facing_of_steps((angle::steps_of_facing(w.players[1].facing) + 72) & 1023);
  {
    View v(w);
    Ctx ctx = v.ctx();
    EXPECT_FALSE(in_front(ctx, 4));
  }
  w.players[1].facing =
      angle::facing_of_steps((angle::steps_of_facing(w.players[1].facing) + 1024 - 1) & 1023);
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

// --- The coach's tick
// ---------------------------------------------------------------------------------------

TEST(DefenseCoachUpdate, APassHoldsTheMatchupsForTheReceiversRunLessTheTicksGone) {
  World w = three_on_three();
  const float s = up(w);
  const float hx = hoop_x(w, 0);
  // Team 1 far ahead (catch-up value 0), the hardest level against a person, full weight: the
  // pace S(0.73, 0.85, 0.85, 1.06) is 0.85.
  w.goal_scores = {0, 20};
  w.rules.difficulty = rules::Difficulty::Hard;
  w.story_weight = StoryWeight{1, 1.0f};
  w.players[1].position = {hx - s * 30.0f, 0.0f};
  w.ball.state = ball::Pass{};
  w.ball.pass = ball::PassFlight{};
  w.ball.pass->thrower = 0;
  w.ball.pass->receiver = 1;
  for (const std::int32_t gone : {0, 2, 4}) {
    View v(w);
    v.frame.person_team = {true, false};
    Ctx ctx = v.ctx();
    ASSERT_EQ(skill::catch_up(ctx, 1), 0);
    ASSERT_EQ(skill::value(ctx, 1, 0.73f, 0.85f, 0.85f, 1.06f), 0.85f);
    ctx.game.situation = 4;
    ctx.game.situation_ticks = gone;
    DefenseCoach c;
    c.marks = {2, 1, 0};
    c.beaten = 1;
    c.lane_ticks = 5;
    c.update(ctx, 1);
    EXPECT_EQ(c.hold, 35 - gone) << gone;
    EXPECT_EQ(c.beaten, -1);
    EXPECT_EQ(c.lane_ticks, 0);
    EXPECT_EQ(c.men, c.marks);
    EXPECT_EQ(ctx.coaches[1].men, (std::array<std::int32_t, 3>{2, 1, 0}));
    EXPECT_EQ(ctx.coaches[1].marks, (std::array<std::int32_t, 3>{2, 1, 0}));
  }
  // A pass that has been on its way 5 ticks starts no hold; a running hold counts down.
  View v(w);
  Ctx ctx = v.ctx();
  ctx.game.situation = 4;
  ctx.game.situation_ticks = 5;
  DefenseCoach c;
  c.marks = {0, 1, 2};
  c.update(ctx, 1);
  EXPECT_EQ(c.hold, 0);
  c.hold = 2;
  c.update(ctx, 1);
  EXPECT_EQ(c.hold, 1);
}

TEST(DefenseCoachUpdate, APostingHolderKeepsAGuardWhoIsCloseAndDefendingThePost) {
  for (const auto& [gap, kept] : std::vector<std::pair<float, bool>>{{5.1f, true}, {5.3f, false}}) {
    World w = three_on_three();
    const float s = up(w);
    const float hx = hoop_x(w, 0);
    w.players[1].position = {hx - s * 12.0f, 0.0f};
    w.players[1].gait.clip = 704;  // a post-up
    w.players[4].position = {hx - s * (12.0f - gap), 0.0f};
    w.players[4].gait.clip = 398;  // defending the post
    hold(w, 1);
    View v(w);
    Ctx ctx = v.ctx();
    ASSERT_TRUE(ctx.posting_up(1));
    ASSERT_TRUE(ctx.post_defending(4));
    DefenseCoach c;
    c.men = {0, 1, 2};
    c.marks = c.men;
    c.switch_(ctx, 1, 0);
    EXPECT_EQ(c.men[1], kept ? 1 : 0) << gap;
    EXPECT_EQ(c.men[0], kept ? 0 : 1) << gap;
  }
}

TEST(DefenseCoachUpdate, APersonsDefenderTakesTheAttackerOutBeyondTenFeet) {
  for (const auto& [out, taken] : std::vector<std::pair<float, bool>>{{14.0f, true}, {9.0f, false}}) {
    World w = three_on_three();
    const float s = up(w);
    const float hx = hoop_x(w, 0);
    // Holder 2 with person-played defender 3 his nearest opponent, nearer the hoop.
    w.players[2].position = {hx - s * out, 0.0f};
    w.players[3].position = {hx - s * (out - 2.0f), 0.0f};
    hold(w, 2);
    View v(w);
    v.frame.computer[3] = 0;
    v.frame.person_team = {false, true};
    Ctx ctx = v.ctx();
    DefenseCoach c;
    c.marks = {0, 1, 2};
    c.update(ctx, 1);
    EXPECT_EQ(c.marks[0] == 2, taken) << out;
  }
}

TEST(DefenseCoachUpdate, ADoubleTeamCallDoublesTheHolderForTheTickOnly) {
  World w = three_on_three();
  const float s = up(w);
  w.players[1].position = {s * 10.0f, 0.0f};
  w.players[5].position = {s * 12.0f, 1.0f};  // slot 2 is nearer the holder than slot 0
  hold(w, 1);
  View v(w);
  Ctx ctx = v.ctx();
  DefenseCoach c;
  c.marks = {0, 1, 2};
  c.call_timer = 3;
  c.update(ctx, 1);
  EXPECT_EQ(c.call_timer, 2);
  EXPECT_EQ(c.men, (std::array<std::int32_t, 3>{0, 1, 1}));
  EXPECT_EQ(c.marks, (std::array<std::int32_t, 3>{0, 1, 2}));
  EXPECT_EQ(ctx.coaches[1].men, c.men);
  EXPECT_EQ(ctx.coaches[1].marks, c.marks);
  EXPECT_EQ(ctx.coaches[1].seconds, c.seconds);
}

TEST(DefenseCoachUpdate, TheDefenderOfAScreenerHelpsOnTheBall) {
  World w = three_on_three();
  const float s = up(w);
  w.players[1].position = {s * 10.0f, 0.0f};
  w.players[4].position = {s * 12.0f, 0.0f};
  w.players[0].position = {s * 12.0f, 4.0f};  // the screener, 4 ft from the ball's defender
  hold(w, 1);
  w.ai.brains[0].push(picks::SetPick{});
  View v(w);
  Ctx ctx = v.ctx();
  ASSERT_EQ(ctx.brains[0].front_kind, 1);
  DefenseCoach c;
  c.marks = {0, 1, 2};
  c.update(ctx, 1);
  EXPECT_EQ(c.seconds, (std::array<std::int32_t, 3>{1, -1, -1}));
  EXPECT_EQ(ctx.coaches[1].seconds, c.seconds);
}

TEST(DefenseCoachUpdate, MakesNoDrawOverAMovingCourt) {
  World w = three_on_three();
  const rng::Rng before = w.generator;
  DefenseCoach c;
  c.marks = {0, 1, 2};
  for (std::uint32_t t = 0; t < 1000; ++t) {
    // The six players wander on a fixed pattern; the ball goes from hand to hand and flies.
    for (std::size_t p = 0; p < 6; ++p) {
      const float a = static_cast<float>((t * 7 + p * 131) % 1024);
      w.players[p].position = {30.0f * angle::cos1024(static_cast<std::uint32_t>(a)),
                               20.0f * angle::cos1024((static_cast<std::uint32_t>(a) + 256) & 1023)};
    }
    if (t % 50 < 30) {
      hold(w, (t / 50) % 3);
      w.ball.pass.reset();
    } else {
      w.ball.state = ball::Pass{};
      w.ball.pass = ball::PassFlight{};
      w.ball.pass->receiver = (t / 50 + 1) % 3;
    }
    View v(w);
    v.frame.person_team = {false, t % 200 < 100};
    Ctx ctx = v.ctx();
    ctx.game.situation = t % 50 < 30 ? 3 : 4;
    ctx.game.situation_ticks = static_cast<std::int32_t>(t % 50 < 30 ? t % 50 : t % 50 - 30);
    if (t % 300 == 0) c.call_timer = 120;
    c.update(ctx, 1);
    ASSERT_TRUE(v.draws == before) << t;
    for (const auto* table : {&c.men, &c.seconds, &c.marks}) {
      for (const std::int32_t e : *table) ASSERT_TRUE(e >= -1 && e < 6);
    }
  }
}

// --- The act's tick
// -----------------------------------------------------------------------------------------

// Draws one update of `d` takes, on a fresh view of `w` (with the coach tables given).
std::size_t update_draws(World& w, Defense& d, Brain& b, std::size_t me, std::array<std::int32_t, 3> men) {
  View v(w);
  Ctx ctx = v.ctx();
  ctx.coaches[ctx.team(me)].men = men;
  const rng::Rng before = v.draws;
  d.update(ctx, b, me);
  w.generator = v.draws;
  return draws::between(before, v.draws);
}

TEST(DefenseUpdate, WithNoManInTheTablesHeStandsAndReadsThemAgainEachTick) {
  World w = three_on_three();
  View v0(w);
  Ctx c0 = v0.ctx();
  Defense d = Defense::make(c0, 4);
  Brain b;
  b.pad.magnitude = 40;
  // The first update rolls the traits (two draws) and stops at the pick.
  EXPECT_EQ(update_draws(w, d, b, 4, {0, -1, 2}), 2u);
  EXPECT_EQ(d.man, -1);
  EXPECT_EQ(d.repick, 1);
  EXPECT_EQ(b.pad.magnitude, 0);
  b.pad.magnitude = 40;
  EXPECT_EQ(update_draws(w, d, b, 4, {0, 9, 2}), 0u);  // out of range
  EXPECT_EQ(d.man, -1);
  EXPECT_EQ(b.pad.magnitude, 0);
  update_draws(w, d, b, 4, {0, 1, 2});
  EXPECT_EQ(d.man, 1);
  EXPECT_EQ(d.second, -1);
  EXPECT_EQ(d.repick, 1);  // the same slot: read again next tick
  update_draws(w, d, b, 4, {0, 2, 1});
  EXPECT_EQ(d.man, 2);
  View v(w);
  Ctx ctx = v.ctx();
  EXPECT_EQ(d.repick, ticks_of(skill::value(ctx, 1, 0.25f, 0.2f, 0.14f, 0.1f)));
}

TEST(DefenseUpdate, RollsItsTraitsOnTheFirstUpdateAndEvery181Ticks) {
  World w = three_on_three();
  w.lesson = Lesson{true, 1, 0};  // no counter, block or steal looks
  View v0(w);
  Ctx c0 = v0.ctx();
  Defense d = Defense::make(c0, 4);
  Brain b;
  std::vector<std::size_t> rolled;
  for (std::size_t u = 1; u <= 400; ++u) {
    const std::size_t n = update_draws(w, d, b, 4, {0, 1, 2});
    ASSERT_TRUE(n == 0 || n == 2) << u;
    if (n == 2) rolled.push_back(u);
  }
  EXPECT_EQ(rolled, (std::vector<std::size_t>{1, 182, 363}));
  EXPECT_EQ(d.reroll_wait, 180 - (400 - 363));
}

TEST(DefenseUpdate, ThePlainStealReachIsDrawnEveryTickAndItsChanceEvery13th) {
  World w = three_on_three();
  const float s = up(w);
  // Holder 1 with his back to defender 4, who stands 3 ft nearer the hoop: no counter look.
  w.players[1].position = {s * 10.0f, 0.0f};
  w.players[4].position = {s * 13.0f, 0.0f};
  hold(w, 1);
  {
    View v(w);
    Ctx ctx = v.ctx();
    w.players[1].facing = angle::facing_of_steps(static_cast<std::uint32_t>((ctx.angle_between(4, 1))));
  }
  View v0(w);
  Ctx c0 = v0.ctx();
  ASSERT_FALSE(in_front(c0, 4));
  Defense d = Defense::make(c0, 4);
  d.counter_wait = 1000;
  Brain b;
  std::vector<std::size_t> counts;
  for (std::size_t u = 1; u <= 27; ++u) {
    counts.push_back(update_draws(w, d, b, 4, {0, 1, 2}));
    if ((b.pad.buttons & 0x200) != 0) break;  // a steal went off
  }
  ASSERT_GE(counts.size(), 13u);
  EXPECT_EQ(counts[0], 3u);  // the traits and the reach
  for (std::size_t u = 2; u <= counts.size(); ++u) {
    EXPECT_EQ(counts[u - 1], u % 13 == 0 ? 2u : 1u) << u;
  }
}

TEST(DefenseUpdate, AStealChanceOfAPersonsTeamHasNoRatingBonus) {
  // As above: the chance is rolled on the 13th update, the 16th draw. A draw between the plain
  // chance and the plain chance plus the defender's rating bonus (99 / 16 = 6) steals for a
  // computer team only.
  World w = three_on_three();
  const float s = up(w);
  w.players[1].position = {s * 10.0f, 0.0f};
  w.players[4].position = {s * 13.0f, 0.0f};
  w.players[4].ratings[5] = 1.0f;  // rating kind 6: 99
  hold(w, 1);
  {
    View v(w);
    Ctx ctx = v.ctx();
    w.players[1].facing = angle::facing_of_steps(static_cast<std::uint32_t>((ctx.angle_between(4, 1))));
  }
  View v0(w);
  Ctx c0 = v0.ctx();
  ASSERT_FALSE(in_front(c0, 4));
  const std::int64_t plain = percent_of(skill::value(c0, 1, 0.0f, 0.0f, 8.0f, 16.0f));
  const auto g = draws::seeded([&](rng::Rng& r) {
    for (int k = 0; k < 15; ++k) (void)r.next_u32();
    const auto rest = static_cast<std::int64_t>(r.next_u32() % 100);
    return rest >= plain && rest < plain + 6;
  });
  ASSERT_TRUE(g);
  for (const bool person : {false, true}) {
    World t = w;
    t.generator = *g;
    Defense d = Defense::make(c0, 4);
    d.counter_wait = 1000;
    Brain b;
    for (std::size_t u = 1; u <= 13; ++u) {
      b.pad.buttons = 0;
      View v(t);
      v.frame.person_team = {false, person};
      Ctx ctx = v.ctx();
      ctx.coaches[1].men = {0, 1, 2};
      d.update(ctx, b, 4);
      t.generator = v.draws;
    }
    EXPECT_EQ(draws::between(*g, t.generator), 16u);
    EXPECT_EQ((b.pad.buttons & 0x200) != 0, !person) << person;
  }
}

TEST(DefenseCounter, LooksEveryEighthTickAndLaterAfterAJukeOrAPassOut) {
  World w = three_on_three();
  const float s = up(w);
  w.players[1].position = {s * 10.0f, 0.0f};
  w.players[4].position = {s * 13.0f, 0.0f};
  hold(w, 1);
  {
    View v(w);
    Ctx ctx = v.ctx();
    w.players[1].facing = angle::facing_of_steps(static_cast<std::uint32_t>(ctx.angle_between(1, 4)));
  }
  struct Case {
    const char* name;
    body::player::Action action;  // the holder's
    std::int32_t special_look;    // the defender named by a special pass + 1, 0 none
    std::int32_t wait;            // counter_wait afterwards
  };
  body::player::Trick juke{};
  body::player::Trick blend{};
  blend.play.run.span = body::trick::Span{};
  blend.play.run.span->blend = true;
  const std::vector<Case> cases{
      {"standing holder", body::player::None{}, 0, 7},
      {"juke", juke, 0, 60},
      {"blending juke", blend, 0, 0},
      {"pass-out at me", body::player::None{}, 5, 60},
  };
  for (const Case& k : cases) {
    w.players[1].action = k.action;
    View v(w);
    Ctx ctx = v.ctx();
    ASSERT_TRUE(in_front(ctx, 4)) << k.name;
    if (k.special_look != 0) {
      ctx.game.special_passer = 2;
      ctx.game.special_look = k.special_look;
    }
    Defense d;
    d.counter_wait = 0;
    Brain b;
    const rng::Rng before = v.draws;
    d.counter(ctx, b, 4);
    EXPECT_EQ(d.counter_wait, k.wait) << k.name;
    EXPECT_EQ(draws::between(before, v.draws), 2u) << k.name;  // the reach and the chance
  }
  // Counting down, and with no one in front, no draw.
  w.players[1].action = body::player::None{};
  View v(w);
  Ctx ctx = v.ctx();
  Defense d;
  d.counter_wait = 3;
  Brain b;
  const rng::Rng before = v.draws;
  EXPECT_FALSE(d.counter(ctx, b, 4));
  EXPECT_EQ(d.counter_wait, 2);
  d.counter_wait = 0;
  EXPECT_FALSE(d.counter(ctx, b, 3));
  EXPECT_EQ(d.counter_wait, 7);
  EXPECT_EQ(draws::between(before, v.draws), 0u);
}

TEST(DefenseUpdate, AFullMeterOfTheOtherTeamSkipsTheBlockWaitDraw) {
  for (const bool full : {false, true}) {
    World w = three_on_three();
    const float s = up(w);
    w.players[1].position = {s * 10.0f, 0.0f};
    w.players[4].position = {s * 13.0f, 0.0f};
    w.players[1].action = body::player::Shooting{};
    hold(w, 1);
    if (full) {
      w.rules.game_flags[2] = 1;
      w.teams[0].meter = rules::kovo::kMeterCapacity;
    }
    View v0(w);
    Ctx c0 = v0.ctx();
    Defense d = Defense::make(c0, 4);
    d.man = 1;
    d.repick = 100;
    d.reroll_wait = 100;
    d.press_wait = 100;
    d.counter_wait = 100;
    d.steal_wait = 100;
    d.block_wait = 7;
    Brain b;
    // The judgement's rolls (and the wait draw without a full meter), then the steal's reach.
    EXPECT_EQ(update_draws(w, d, b, 4, {0, 1, 2}), full ? 3u : 4u) << full;
    EXPECT_FALSE(d.judge_ready);
    EXPECT_EQ(d.judged, 1);
    EXPECT_NE(d.block_move, d.late_block);
    EXPECT_TRUE(full ? d.block_wait == 0 : d.block_wait >= 0 && d.block_wait < 3) << d.block_wait;
  }
}

TEST(DefenseUpdate, AnEarlyBlockGoesOffOnTheFirstAirTickWithATurbo) {
  World w = three_on_three();
  const float s = up(w);
  w.players[1].position = {s * 10.0f, 0.0f};
  w.players[4].position = {s * 13.0f, 0.0f};
  w.players[1].action = body::player::Shooting{};
  w.players[1].height = 0.5f;
  hold(w, 1);
  View v0(w);
  Ctx c0 = v0.ctx();
  Defense d = Defense::make(c0, 4);
  d.man = 1;
  d.repick = 100;
  d.reroll_wait = 100;
  d.counter_wait = 100;
  d.judge_ready = false;
  d.judged = 1;
  d.block_move = true;
  d.block_wait = 0;
  Brain b;
  // can_reach's two draws.
  EXPECT_EQ(update_draws(w, d, b, 4, {0, 1, 2}), 2u);
  EXPECT_EQ(b.pad.buttons, 0x1000u | 0x2000u);
  EXPECT_FALSE(d.block_move);
}

TEST(DefenseUpdate, ALateBlockLeftOverWatchesTheShotForOneTick) {
  World w = three_on_three();
  const float s = up(w);
  w.players[1].position = {s * 10.0f, 0.0f};
  w.players[4].position = {s * 13.0f, 0.0f};
  w.ball.state = ball::Shot{};
  View v0(w);
  Ctx c0 = v0.ctx();
  Defense d = Defense::make(c0, 4);
  d.man = 1;
  d.repick = 100;
  d.reroll_wait = 100;
  d.counter_wait = 100;
  d.judge_ready = false;
  d.judged = 1;
  d.late_block = true;
  Brain b;
  EXPECT_EQ(update_draws(w, d, b, 4, {0, 1, 2}), 2u);
  EXPECT_NE(b.pad.buttons & 0x1000u, 0u);
  EXPECT_TRUE(d.judge_ready);
  EXPECT_FALSE(d.late_block);
  // The next tick there is nothing left to watch: the steal's reach is the only draw.
  b.pad.buttons = 0;
  EXPECT_EQ(update_draws(w, d, b, 4, {0, 1, 2}), 1u);
  EXPECT_EQ(b.pad.buttons & 0x1000u, 0u);
}

TEST(DefenseIntercept, JumpsOnlyALaneBetweenTenAnd22FeetAheadOfTheFlight) {
  struct Case {
    float x, z;  // the defender
    bool rolls;
  };
  const std::vector<Case> cases{
      {15.0f, 1.0f, true},    // on the line, half way
      {10.0f, 0.0f, false},   // 10 ft from the ball
      {22.0f, 0.0f, false},   // 22 ft
      {-15.0f, 0.0f, false},  // behind the flight
      {15.0f, 6.0f, false},   // 6 ft off the line
  };
  for (const Case& k : cases) {
    World w = three_on_three();
    w.ball.state = ball::Pass{};
    w.ball.pass = ball::PassFlight{};
    w.ball.pass->receiver = 2;
    w.ball.position = {0.0f, 5.0f, 0.0f};
    w.ball.velocity = {30.0f, 0.0f, 0.0f};
    w.ball.flight_time[0] = 1.0f;
    w.passout = Passout{};
    w.passout->released = true;
    w.players[4].position = {k.x, k.z};
    for (const std::size_t q : {3, 5}) w.players[q].position = {-40.0f, 20.0f};
    View v(w);
    Ctx ctx = v.ctx();
    Defense d;
    const rng::Rng before = v.draws;
    d.intercept(ctx, 4);
    EXPECT_EQ(d.intercept_wait, 5);
    EXPECT_EQ(draws::between(before, v.draws), k.rolls ? 1u : 0u) << k.x << " " << k.z;
  }
}

// --- Where he stands
// ----------------------------------------------------------------------------------------

// The gap of a spot: how far it lies from the man toward the defended hoop.
float gap_of(const Ctx& ctx, Point spot, std::size_t man, std::size_t me) {
  const Point h = ctx.hoop(ctx.team(me) == 0 ? 1 : 0);
  const Point at = ctx.position(man);
  const float l = floor_distance(at, h);
  return ((spot[0] - at[0]) * (h[0] - at[0]) + (spot[1] - at[1]) * (h[1] - at[1])) / l;
}

TEST(DefenseSpot, TheGapTableByDistanceAndAngleClass) {
  struct Case {
    const char* name;
    float l;         // the man's distance to the hoop
    bool holds;      // he holds the ball (the angle rule: class 2 with me between him and the hoop)
    std::size_t me;  // 4 is no big man, 3 is the team's best
    float gap;
  };
  const std::vector<Case> cases{
      {"beyond 42 ft, class 1", 45.0f, false, 4, 20.0f},
      {"beyond 42 ft, class 2", 45.0f, true, 4, 15.0f},
      {"24.5 ft, class 1", 24.5f, false, 4, 9.0f},
      {"24.5 ft, class 2", 24.5f, true, 4, 3.75f},
      {"24.5 ft, the big man's room", 24.5f, false, 3, 14.0f},
      {"5 ft", 5.0f, false, 4, 3.5f},
      {"below 1 ft: L = 1, capped by his distance", 0.5f, false, 4, 0.25f},
  };
  for (const Case& k : cases) {
    World w = three_on_three();
    const float s = up(w);
    const float hx = hoop_x(w, 0);
    w.players[1].position = {hx - s * k.l, 0.0f};
    w.players[k.me].position = {hx - s * (k.l - 2.0f), 0.0f};
    for (const std::size_t q : {3, 4, 5}) {
      if (q != k.me) w.players[q].position = {-s * 40.0f, 25.0f};
    }
    if (k.holds) hold(w, 1);
    View v(w);
    Ctx ctx = v.ctx();
    Defense d;
    const Point p = d.spot(ctx, k.me, 1);
    EXPECT_NEAR(gap_of(ctx, p, 1, k.me), k.gap, 1e-4f) << k.name;
  }
}

TEST(DefenseSpot, AWaryDefenderGivesFiveFeetMoreRoomAgainstAScreenAndIsNotCapped) {
  World w = three_on_three();
  const float s = up(w);
  const float hx = hoop_x(w, 0);
  w.players[1].position = {hx - s * 24.5f, 0.0f};
  w.players[4].position = {hx - s * 22.5f, 0.0f};
  w.players[0].position = {hx - s * 22.5f, 6.0f};  // screener 6 ft from me
  hold(w, 1);
  w.ai.brains[0].push(picks::SetPick{});
  View v(w);
  Ctx ctx = v.ctx();
  Defense d;
  const float plain = gap_of(ctx, d.spot(ctx, 4, 1), 1, 4);
  d.wary = true;
  EXPECT_NEAR(gap_of(ctx, d.spot(ctx, 4, 1), 1, 4), plain - 5.0f, 1e-4f);
  // Not for a person's screener.
  v.frame.computer[0] = 0;
  Ctx person = v.ctx();
  EXPECT_NEAR(gap_of(person, d.spot(person, 4, 1), 1, 4), plain, 1e-4f);
}

TEST(DefenseSpot, ASharpDefenderGivesAJukingHolderElevenFeetAndReactsSooner) {
  struct Case {
    const char* name;
    bool sharp;
    std::uint32_t buttons;  // the holder's last pad: 0x10 with turbo left is a juke
    float gap;
    std::int32_t pace_wait;
  };
  for (const Case& c : {Case{"not sharp", false, 0x10, 3.75f, 0}, Case{"sharp, no juke", true, 0, 6.8f, 0},
                        Case{"sharp against a juke", true, 0x10, 11.0f, 14}}) {
    World w = three_on_three();
    const float s = up(w);
    const float hx = hoop_x(w, 0);
    w.players[1].position = {hx - s * 24.5f, 0.0f};
    w.players[4].position = {hx - s * 22.5f, 0.0f};
    for (const std::size_t q : {0, 2, 5}) w.players[q].position = {-s * 40.0f, q < 3 ? 25.0f : -25.0f};
    w.players[3].position = {hx - s * 3.0f, -20.0f};  // nearest the rim: no rim pair of me and my man
    hold(w, 1);
    w.ai.brains[1].pad.buttons = c.buttons;
    View v(w);
    Ctx ctx = v.ctx();
    Defense d;
    d.sharp = c.sharp;
    d.reaction = 20;
    d.pace_wait = 0;
    EXPECT_NEAR(gap_of(ctx, d.spot(ctx, 4, 1), 1, 4), c.gap, 1e-4f) << c.name;
    EXPECT_EQ(d.pace_wait, c.pace_wait) << c.name;
  }
}

TEST(DefenseMove, ASpotAStillPlayerHoldsCountsAsReached) {
  // The man 10 ft from the hoop without the ball, I stand 3.4 ft beside my spot: I should run,
  // unless a still player stands on the spot within 3.5 ft of me.
  for (const bool occupied : {false, true}) {
    World w = three_on_three();
    const float s = up(w);
    const float hx = hoop_x(w, 0);
    w.players[1].position = {hx - s * 10.0f, 0.0f};
    for (const std::size_t q : {2, 3, 5}) w.players[q].position = {-s * 40.0f, q < 3 ? 25.0f : -25.0f};
    hold(w, 0);
    View v0(w);
    Ctx c0 = v0.ctx();
    Defense d = Defense::make(c0, 4);
    d.man = 1;
    w.players[4].position = {hx - s * 8.0f, 0.0f};
    const Point spot = [&] {
      View v(w);
      Ctx ctx = v.ctx();
      return d.spot(ctx, 4, 1);
    }();
    w.players[4].position = {spot[0], spot[1] + 3.4f};
    if (occupied) w.players[5].position = spot;
    View v(w);
    Ctx ctx = v.ctx();
    ASSERT_NEAR(floor_distance(d.spot(ctx, 4, 1), ctx.position(4)), 3.4f, 1e-3f);
    d.pace = 0;
    d.pace_wait = d.reaction;
    Brain b;
    d.move(ctx, b, 4);
    EXPECT_EQ(d.pace, occupied ? 0 : 2) << occupied;
  }
}

TEST(DefenseMove, ARaiseWaitsForTheReactionOneClassAtATimeAboveTwo) {
  World w = three_on_three();
  const float s = up(w);
  w.players[1].position = {s * 10.0f, 0.0f};
  w.players[4].position = {-s * 20.0f, 0.0f};  // far from his spot
  hold(w, 1);
  View v(w);
  Ctx ctx = v.ctx();
  Defense d = Defense::make(ctx, 4);
  ASSERT_GT(d.reaction, 1);
  d.man = 1;
  Brain b;
  d.move(ctx, b, 4);
  EXPECT_EQ(d.pace, 2);  // from 0 at most 2, at once: the delay had run out
  EXPECT_EQ(d.pace_wait, 0);
  for (std::int32_t t = 1; t < d.reaction; ++t) {
    d.move(ctx, b, 4);
    ASSERT_EQ(d.pace, 2) << t;
  }
  d.move(ctx, b, 4);
  EXPECT_EQ(d.pace, 3);
  EXPECT_NE(b.pad.buttons & 0x2000u, 0u);
}

TEST(DefenseMove, OnArrivalHeFacesHisManAndDoesNotSteer) {
  World w = three_on_three();
  const float s = up(w);
  hold(w, 1);
  View v0(w);
  Ctx c0 = v0.ctx();
  Defense d = Defense::make(c0, 4);
  d.man = 1;
  const Point spot = d.spot(c0, 4, 1);
  w.players[4].position = spot;
  w.players[4].facing = angle::facing_of_steps(0);  // facing along +z, away from the man
  View v(w);
  Ctx ctx = v.ctx();
  d.pace = 1;
  Brain b;
  d.move(ctx, b, 4);
  EXPECT_EQ(d.pace, 0);
  EXPECT_EQ(b.pad.magnitude, 38);
  EXPECT_EQ(static_cast<std::int32_t>(b.pad.angle), ctx.angle_between(4, 1));
  (void)s;
  // Already in class 0, standing goal-side within 3.1 ft of the spot with his man still: he stays.
  Brain still;
  d.move(ctx, still, 4);
  EXPECT_EQ(d.pace, 0);
  EXPECT_EQ(still.pad.magnitude, 0);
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
}  // namespace defence_test
}  // namespace kovo_sim::ai::defence
