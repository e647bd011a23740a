// The set play choice and the ball holder's opportunities: the shot at the clock, the shot test,
// the pass checks, post cuts, alley-oop lobs and their follower.
#include <algorithm>
#include <cstdint>
#include <variant>
#include <vector>

#include "base/num.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/playbook.hpp"
#include "kovo_sim/ai/plays.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/ai_court_fixture.hpp"
#include "kovo_sim/tests/draws.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace playbook_checks_test {
namespace {

using ai_court_fixture::front_act;
using ai_court_fixture::half_court;
using ai_court_fixture::View;

std::size_t count(const playbook::PlayList& list, std::int32_t kind) {
  const auto v = list.view();
  return static_cast<std::size_t>(std::count(v.begin(), v.end(), kind));
}

// --- The choice ----------------------------------------------------------------------------------

TEST(Select, WithoutTheBallThePlayGoes) {
  World w = half_court();
  w.ball.state = ball::Held{3};
  View v(w);
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  playbook::Playbook book;
  book.play.kind = 6;
  book.play.age = 40;
  playbook::select(ctx, book, brains, 0, false);
  EXPECT_EQ(book.play, plays::Play{});
  EXPECT_EQ(draws::between(w.generator, v.draws), 0u);
}

TEST(Select, AShotOrderBlocksTheChoiceFor30Ticks) {
  World w = half_court();
  View v(w);
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  playbook::Playbook book;
  book.play.kind = 6;
  playbook::shoot(ctx, book, brains, 0);
  brains[0].nodes.clear();
  const rng::Rng before = v.draws;
  playbook::select(ctx, book, brains, 0, true);
  EXPECT_EQ(book.play.kind, -1);
  EXPECT_EQ(draws::between(before, v.draws), 0u);
  // Free again, a drive-only offence drives.
  book.hold = 0;
  playbook::select(ctx, book, brains, 0, true);
  EXPECT_EQ(book.play.kind, 4);
}

TEST(PlayList, RestrictedKindsOnlyAndTheExtraThrees) {
  for (const bool easy_person : {false, true}) {
    SCOPED_TRACE(easy_person);
    World w = half_court();
    w.rules.difficulty = easy_person ? rules::Difficulty::Easy : rules::Difficulty::Medium;
    for (auto& p : w.players) p.ratings.fill(0.9f);
    View v(w);
    v.frame.person_team[1] = easy_person ? 1 : 0;
    Ctx ctx = v.ctx();
    playbook::Playbook book;
    book.restricted = true;
    book.target = 1;
    book.last_kind = 13;
    const playbook::PlayList list = playbook::play_list(ctx, book, 0, 0);
    for (const std::int32_t k : list.view()) {
      EXPECT_TRUE(k == 3 || k == 7 || k == 9 || k == 10 || k == 11 || k == 12 || k == 13) << k;
      EXPECT_NE(k, 13);
    }
    if (list.size == 0) continue;  // the fresh list takes over: checked below
    if (plays::suits(ctx, 0, 3, 1)) {
      EXPECT_EQ(count(list, 3), easy_person ? 1u : 3u);
    }
    if (plays::suits(ctx, 0, 7, 1)) {
      EXPECT_EQ(count(list, 7), 2u);
    }
  }
}

TEST(PlayList, TheFreshListWeighsWhatSuitsTheHolder) {
  for (const bool easy_person : {false, true}) {
    SCOPED_TRACE(easy_person);
    World w = half_court();
    w.rules.difficulty = easy_person ? rules::Difficulty::Easy : rules::Difficulty::Medium;
    w.players[0].ratings[1] = 0.9f;
    View v(w);
    v.frame.person_team[1] = easy_person ? 1 : 0;
    Ctx ctx = v.ctx();
    playbook::Playbook book;
    book.last_kind = 5;
    const playbook::PlayList list = playbook::play_list(ctx, book, 0, 0);
    EXPECT_EQ(count(list, 10), 0u);
    EXPECT_EQ(count(list, 14) + count(list, 15), 0u);
    EXPECT_EQ(count(list, 5), 0u);
    for (const std::int32_t k : {0, 1, 2, 4, 6, 7, 8, 9, 11, 12, 13}) {
      EXPECT_EQ(count(list, k), plays::suits(ctx, 0, k, 0) ? 2u : 1u) << k;
    }
    // Kind 3 as any other kind, plus the extra three (suited twice over, rating 1 of 89) against
    // a soft opponent.
    const std::size_t own = plays::suits(ctx, 0, 3, 0) ? 2u : 1u;
    EXPECT_EQ(count(list, 3), easy_person ? own : own + 1 + own);
  }
}

TEST(PenetrateNow, AloneInTheFrontCourt) {
  // Team 0's holder is the only one of his team past the centre line.
  World w = ai_court_fixture::court({{0, 10.0f, 0.0f},
                                     {0, -10.0f, 10.0f},
                                     {0, -10.0f, -10.0f},
                                     {1, 20.0f, 0.0f},
                                     {1, 30.0f, 5.0f},
                                     {1, 30.0f, -5.0f}},
                                    0);
  w.ball.state = ball::Held{0};
  w.rules.difficulty = rules::Difficulty::Easy;
  w.goal_scores = {20, 0};  // far ahead: no catch-up value
  {
    View v(w);
    Ctx ctx = v.ctx();
    EXPECT_TRUE(playbook::penetrate_now(ctx, 0, false, 0, 0));
    EXPECT_EQ(draws::between(w.generator, v.draws), 0u);
  }
  // Against an easy person with no catch-up value the roll's chance is trunc(0 + 0.5) = 0: one
  // draw, and the path and the men in his way decide.
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    w.generator = rng::Rng(seed);
    View v(w);
    v.frame.person_team[1] = 1;
    Ctx ctx = v.ctx();
    ASSERT_EQ(skill::catch_up(ctx, 0), 0);
    const bool path = offence::path_open_ignoring(ctx, 0, std::nullopt);
    const bool drive = playbook::penetrate_now(ctx, -1, false, 0, 0);
    EXPECT_EQ(draws::between(w.generator, v.draws), 1u);
    if (!path) {
      EXPECT_FALSE(drive);
    }
  }
}

// --- The holder decision ---------------------------------------------------------------------------

TEST(DecideHolder, AtTheClockSecondHeShootsAtOnce) {
  World w = half_court();
  w.rules.shot_clock_seconds = 24.0f;
  w.shot_clock = 3.5f;
  View v(w);
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  playbook::Playbook book;
  book.clock_shot = 3;
  book.pass_wait = 10;
  book.pass_out_wait = 10;
  playbook::decide_holder(ctx, book, brains, 0, 99, 99, false);
  EXPECT_NE(front_act<offence::Shoot>(brains[0]), nullptr);
  EXPECT_EQ(book.hold, 30);
  // Below 4 s neither pass check counts its wait down.
  EXPECT_EQ(book.pass_wait, 10);
  EXPECT_EQ(book.pass_out_wait, 10);
}

TEST(ShotCheck, NoShotWhileDrivingAheadOfATeamMate) {
  for (const bool mate_farther : {true, false}) {
    SCOPED_TRACE(mate_farther);
    World w = half_court();
    w.players[0].position = {20.0f, 0.0f};  // 16.75 ft out
    w.players[1].position = {mate_farther ? 5.0f : 30.0f, 10.0f};
    w.players[2].position = {30.0f, -10.0f};
    View v(w);
    Ctx ctx = v.ctx();
    std::vector<Brain> brains = w.ai.brains;
    brains[0].push(offence::Drive{});
    playbook::Playbook book;
    book.retry_wait = 5;
    playbook::shot_check(ctx, book, brains, 0, 0, 0, 0, false);
    EXPECT_EQ(front_act<offence::Shoot>(brains[0]) != nullptr, !mate_farther);
  }
}

TEST(PassCheck, NoOneOpenEnoughRedrawsTheWait) {
  World w = half_court();
  View v(w);
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  playbook::Playbook book;
  playbook::pass_check(ctx, book, brains, 0);
  // Nobody has been open 30 ticks: no pass, and the wait is 60 x S(0.3, 0, 0, 0).
  EXPECT_TRUE(brains[0].nodes.empty());
  EXPECT_EQ(book.pass_wait,
            kovo_base::sat_cast<std::int32_t>(60.0f * skill::value(ctx, 0, 0.3f, 0.0f, 0.0f, 0.0f)));
}

// The holder at (15, 0) with his man at his shoulder; team-mates 1 and 2 on the wings at (26, +-14)
// (mirrored when `mirror`), each with a defender `gap` ft farther out along the court, both open for
// 40 ticks already.
World wings(float gap, bool mirror = false) {
  const float z = mirror ? -14.0f : 14.0f;
  World w = ai_court_fixture::court({{0, 15.0f, 0.0f},
                                     {0, 26.0f, z},
                                     {0, 26.0f, -z},
                                     {1, 16.5f, 0.0f},
                                     {1, 26.0f + gap, z},
                                     {1, 26.0f + gap, -z}},
                                    0);
  w.ball.state = ball::Held{0};
  w.ball.carry(w.players[0]);
  w.ai.coaches[0].open_ticks = {40, 40, 40};
  return w;
}

TEST(PassCheck, OfTwoEquallyOpenTeamMatesTheFirstInWorldOrderGetsThePass) {
  for (const bool mirror : {false, true}) {
    SCOPED_TRACE(mirror);
    World w = wings(13.0f, mirror);
    View v(w);
    Ctx ctx = v.ctx();
    ASSERT_EQ(offence::openness(ctx, 1), offence::openness(ctx, 2));
    ASSERT_GT(offence::openness(ctx, 1), 5);
    std::vector<Brain> brains = w.ai.brains;
    playbook::Playbook book;
    book.play.kind = 6;
    playbook::pass_check(ctx, book, brains, 0);
    const auto* pass = front_act<offence::Pass>(brains[0]);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->target, 1);
    EXPECT_EQ(book.pass_wait, 60);
    EXPECT_EQ(book.play, plays::Play{});
  }
}

TEST(PassCheck, APassWantsOpennessAboveFive) {
  struct Case {
    float gap;
    std::int32_t openness;
    bool pass;
  };
  for (const Case& c : {Case{10.0f, 5, false}, Case{13.0f, 6, true}}) {
    SCOPED_TRACE(c.openness);
    World w = wings(c.gap);
    View v(w);
    Ctx ctx = v.ctx();
    ASSERT_EQ(offence::openness(ctx, 1), c.openness);
    ASSERT_EQ(offence::openness(ctx, 2), c.openness);
    std::vector<Brain> brains = w.ai.brains;
    playbook::Playbook book;
    book.play.kind = 6;
    playbook::pass_check(ctx, book, brains, 0);
    EXPECT_EQ(front_act<offence::Pass>(brains[0]) != nullptr, c.pass);
    if (c.pass) {
      EXPECT_EQ(book.pass_wait, 60);
      EXPECT_EQ(book.play.kind, -1);
    } else {
      // The wait is redrawn from the skill curve, 60 x S(0.3, 0, 0, 0), and the play goes on.
      EXPECT_TRUE(brains[0].nodes.empty());
      EXPECT_EQ(book.pass_wait,
                kovo_base::sat_cast<std::int32_t>(60.0f * skill::value(ctx, 0, 0.3f, 0.0f, 0.0f, 0.0f)));
      EXPECT_EQ(book.play.kind, 6);
    }
  }
}

// --- Post cuts and lobs ------------------------------------------------------------------------------

TEST(PostCutCheck, APersonsTeamNeverSendsTwoToOneSide) {
  // Players 1 and 2 both have open paths on the same side; the holder is far out.
  World w = ai_court_fixture::court({{0, 0.0f, 0.0f},
                                     {0, 15.0f, 10.0f},
                                     {0, 14.0f, 12.0f},
                                     {1, -20.0f, 0.0f},
                                     {1, -25.0f, 5.0f},
                                     {1, -25.0f, -5.0f}},
                                    0);
  w.ball.state = ball::Held{0};
  View v(w);
  v.frame.person_team[0] = 1;
  v.frame.computer[0] = 0;
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  playbook::Playbook book;
  book.cut_threshold = 0;
  playbook::post_cut_check(ctx, book, brains, 0);
  std::size_t cuts = 0;
  for (std::size_t p = 1; p < 3; ++p) cuts += front_act<spots::PostCut>(brains[p]) != nullptr ? 1 : 0;
  ASSERT_LE(cuts, 2u);
  if (cuts == 2) {
    EXPECT_NE(front_act<spots::PostCut>(brains[1])->zone, front_act<spots::PostCut>(brains[2])->zone);
  }
  EXPECT_EQ(book.play.kind, -1);  // a person's team runs no set play
}

TEST(OopCheck, AnEasyPersonsTargetWithNoLeapNeverGoesUp) {
  World w = half_court();
  w.rules.difficulty = rules::Difficulty::Easy;
  for (auto& p : w.players) p.ratings[2] = 0.0f;
  View v(w);
  v.frame.person_team[1] = 1;
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  playbook::Playbook book;
  book.target = 1;
  playbook::oop_check(ctx, book, brains, 0);
  for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(brains[p].front_kind(), 0);
  // Every leaper that was looked at failed his roll: the check waits 15 ticks, no follower.
  const std::size_t rolls = draws::between(w.generator, v.draws);
  EXPECT_EQ(book.oop_wait, rolls > 0 ? 15 : 0);
  EXPECT_LE(rolls, 2u);
}

// Player 1 stands free near the rim facing it, the holder 21.75 ft out, player 2 far away.
World lob_court() {
  World w = ai_court_fixture::court({{0, 15.0f, 0.0f},
                                     {0, 26.0f, 5.0f},
                                     {0, -20.0f, 0.0f},
                                     {1, -30.0f, 0.0f},
                                     {1, -35.0f, 5.0f},
                                     {1, -35.0f, -5.0f}},
                                    0);
  w.ball.state = ball::Held{0};
  const float toward = angle::facing_of_steps(angle::steps_of_direction(26.0f - 36.75f, 5.0f));
  w.players[1].stop_at({26.0f, 5.0f}, toward);
  for (auto& p : w.players) p.ratings[2] = 0.99f;  // rating 2 of 98: a chance of 98 / 5 = 19
  return w;
}

TEST(OopCheck, AFailedLobWaits15AndASuccessfulOneLooksForAFollower) {
  for (const bool success : {false, true}) {
    SCOPED_TRACE(success);
    World w = lob_court();
    const auto g = draws::seeded([&](rng::Rng& r) { return (r.next_u32() % 100 < 19) == success; });
    ASSERT_TRUE(g);
    w.generator = *g;
    View v(w);
    Ctx ctx = v.ctx();
    ASSERT_EQ(ctx.dunk_on(1, false), 2);
    std::vector<Brain> brains = w.ai.brains;
    for (std::size_t p = 0; p < 3; ++p) brains[p].style = static_cast<std::uint8_t>(p + 1);
    playbook::Playbook book;
    playbook::oop_check(ctx, book, brains, 0);
    rng::Rng replay = w.generator;
    (void)replay.next_u32();  // the lob's roll
    if (!success) {
      EXPECT_EQ(book.oop_wait, 15);
      EXPECT_EQ(book.play.kind, -1);
      EXPECT_EQ(draws::between(w.generator, v.draws), 1u);
      continue;
    }
    EXPECT_EQ(book.oop_wait, 360);
    EXPECT_EQ(book.target, 1);
    EXPECT_EQ(book.play.kind, 15);
    EXPECT_EQ(book.play.featured, 1);
    // The play's own draw (its lob height), the follower's roll (30 in 100 with nobody's person on
    // the court), then one draw for the only candidate; he stands too far out to follow.
    (void)replay.next_u32();
    const bool follow = replay.next_u32() % 100 < 30;
    EXPECT_EQ(draws::between(w.generator, v.draws), follow ? 4u : 3u);
    EXPECT_EQ(brains[2].front_kind(), 0);
  }
}

TEST(OopCheck, CountsDownFirstWhoeverHoldsTheBall) {
  World w = half_court();
  w.ball.state = ball::Loose{};
  View v(w);
  Ctx ctx = v.ctx();
  std::vector<Brain> brains = w.ai.brains;
  playbook::Playbook book;
  book.oop_wait = 3;
  playbook::oop_check(ctx, book, brains, 0);
  EXPECT_EQ(book.oop_wait, 2);
}

}  // namespace
}  // namespace playbook_checks_test
}  // namespace kovo_sim::ai
