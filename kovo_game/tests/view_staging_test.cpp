/*
 * Checks how staging chooses the scripted scene to show and what it reports for the camera and the
 * players. A running sequence in the world comes first and finds its plan by id in the staged
 * configuration; otherwise the current part of the intro is used, and with neither there is no
 * result. The result gives camera, times and mirroring, and its pose call goes from player to
 * role, from role to the plan's track, and from there to a clip name in the script bank. Each test
 * builds its own world, plan and bank, so their order does not matter.
 */
#include <memory>

#include "kovo_assets/motion/timeline.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/match/view/staging.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace view_staging_test {
namespace {

using kovo_game::view::staging;
using kovo_game::view::StagingPose;
namespace brevanto = kovo_sim::brevanto;

// One actor in role 1, placed below the floor at y = -2, with animation 5 and phase 7. In the
// hold, 120 is the frame it starts from and 7 the camera used during it.
brevanto::SequencePlan plan_of(std::uint32_t id) {
  brevanto::SequencePlan plan;
  plan.id = id;
  plan.frames = 300;
  brevanto::ActorTrack a;
  a.role = 1;
  a.x = 10.0f;
  a.y = -2.0f;
  a.z = 4.0f;
  a.facing = 0.5f;
  a.phase = 7.0f;
  a.animation = 5;
  plan.actors.push_back(a);
  plan.hold = brevanto::Hold{120, 20, 7, 0};
  return plan;
}

kovo_assets::timeline::ScriptBank bank() {
  kovo_assets::timeline::ScriptBank b;
  b.animations.resize(kovo_assets::timeline::kAnimations);
  b.animations[5].name = "standdrib_a";
  // The linked record must directly follow the one it belongs to, since the mirrored pose of
  // animation 5 takes its clip from index 6.
  b.animations[6].name = "standdrib_a_partner";
  b.animations[6].linked = true;
  return b;
}

struct Staged {
  kovo_sim::World world = kovo_game_test::six_player_world();
  Staged(std::size_t team, std::uint32_t frame, std::uint32_t freeze) {
    auto config = std::make_shared<brevanto::Config>();
    config->plans.push_back(plan_of(3));
    world.staged_config = config;
    brevanto::Sequence s;
    // The script number has to equal the id of a plan in the configuration, here 3, or nothing is
    // staged.
    s.script = 3;
    s.team = team;
    s.frame = frame;
    s.freeze = freeze;
    // Actors are indexed by role and hold the player: role 1 is played by player 4, so the tests
    // ask for the pose of player 4.
    s.actors[1] = 4;
    world.staged.sequence = s;
  }
};

TEST(ViewStaging, NothingIsStagedOutsideASpecialMoveAndTheIntro) {
  const kovo_sim::World w = kovo_game_test::six_player_world();
  EXPECT_FALSE(staging(w, nullptr));
  const kovo_game::intro::MatchIntro over;  // no current part
  EXPECT_FALSE(staging(w, &over));
}

TEST(ViewStaging, AFinishedSequenceAtItsHoldFrameTimesTheCameraPastIt) {
  const Staged held(1, 120, 15);
  const auto s = staging(held.world, nullptr);
  ASSERT_TRUE(s);
  // The camera runs one behind the frame plus the freeze: 120 + 15 - 1 = 134. With no freeze it is
  // 120 - 1 = 119, and at frame 0 it stays 0.
  EXPECT_EQ(s->camera_time, 134.0f);
  EXPECT_EQ(s->camera, 7);
  EXPECT_EQ(s->timeline, 3u);
  EXPECT_EQ(s->hoop, 1u);
  EXPECT_FALSE(s->mirrored);
  EXPECT_FALSE(s->hide_others);
  // The result points into the world it was made from, so that world must outlive it.
  EXPECT_EQ(s->sequence, &*held.world.staged.sequence);

  const Staged reached(1, 120, 0);  // one tick earlier
  EXPECT_EQ(staging(reached.world, nullptr)->camera_time, 119.0f);
  EXPECT_EQ(staging(reached.world, nullptr)->camera, 0);

  const Staged start(1, 0, 0);  // the clock's first frame does not wrap
  EXPECT_EQ(staging(start.world, nullptr)->camera_time, 0.0f);

  Staged resumed(1, 120, 15);
  // Once the sequence resumes, the freeze of 15 no longer counts and the time is back at 119.
  resumed.world.staged.sequence->resume = true;
  EXPECT_EQ(staging(resumed.world, nullptr)->camera_time, 119.0f);

  Staged lost(1, 50, 0);
  lost.world.staged.sequence->script = 9;  // a plan the configuration lacks
  EXPECT_FALSE(staging(lost.world, nullptr));
}

TEST(ViewStaging, TeamZeroPlaysThePlanMirroredAndBelowTheFloorIsLifted) {
  const Staged home(0, 40, 0);
  const auto s = staging(home.world, nullptr);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->mirrored);
  EXPECT_EQ(s->hoop, 0u);
  const auto b = bank();
  const auto p = s->pose(4, b);
  ASSERT_TRUE(p);
  // Mirroring negates x and leaves z alone. The height of -2 is raised to 0 whether mirrored or
  // not.
  EXPECT_EQ(p->position[0], -10.0f);
  EXPECT_EQ(p->position[1], 0.0f);
  EXPECT_EQ(p->position[2], 4.0f);
  // The mirrored facing is a full turn minus 0.5, then half a turn is taken off, about 2.64.
  // Unmirrored it is 0.5 minus half a turn, about -2.64.
  EXPECT_EQ(p->heading, (6.2831855f - 0.5f) - 3.1415927f);
  EXPECT_EQ(p->clip, "standdrib_a_partner");  // mirrored: the linked record beside it
  EXPECT_EQ(p->mirror, 1);
  EXPECT_EQ(p->loop, StagingPose::kUnset);  // no native playback, so no display phase
  EXPECT_EQ(p->time, 7.0f);

  const Staged away(1, 40, 0);
  const auto q = staging(away.world, nullptr)->pose(4, b);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->position[0], 10.0f);
  EXPECT_EQ(q->heading, 0.5f - 3.1415927f);
  EXPECT_EQ(q->clip, "standdrib_a");
  EXPECT_EQ(q->mirror, 0);
}

TEST(ViewStaging, OnlyCastAndUnreleasedActorsWithANamedClipArePosed) {
  Staged s(1, 40, 0);
  const auto b = bank();
  EXPECT_FALSE(staging(s.world, nullptr)->pose(2, b));  // no role
  // The mask has one bit for each role, not for each player: bit 1 releases role 1, and so player
  // 4.
  s.world.staged.sequence->finishing = 0b10;            // role 1 went back to play
  EXPECT_FALSE(staging(s.world, nullptr)->pose(4, b));
  s.world.staged.sequence->finishing = 0;
  auto nameless = b;
  nameless.animations[5].name.reset();
  EXPECT_FALSE(staging(s.world, nullptr)->pose(4, nameless));
  kovo_assets::timeline::ScriptBank empty;
  // Animation 5 lies outside an empty bank, which must give no pose and not a read past the end.
  EXPECT_FALSE(staging(s.world, nullptr)->pose(4, empty));
}

TEST(ViewStaging, TheIntroStagesItsPartByPhase) {
  const kovo_sim::World w = kovo_game_test::six_player_world();
  kovo_game::intro::MatchIntro intro;
  intro.current.emplace();
  intro.current->plan = plan_of(20);
  intro.current->timeline = 20;
  // The binding plays the part that actors plays in a sequence: role 1 goes to player 0.
  intro.current->binding[1] = 0;
  intro.clock = 33.0f;
  intro.phase_time = 5.0f;

  auto s = staging(w, &intro);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->hide_others);
  EXPECT_FALSE(s->mirrored);
  EXPECT_EQ(s->sequence, nullptr);
  EXPECT_EQ(s->camera, 0);
  EXPECT_EQ(s->camera_time, 33.0f);
  EXPECT_EQ(s->pose_time, 33.0f);
  EXPECT_TRUE(s->pose(0, bank()));

  // The camera time is now the hold frame plus the phase time, 120 + 5 = 125, while the poses stay
  // on the clock at 33. Without a hold in the plan this phase stages nothing.
  intro.phase = 1;  // the hold: the camera runs on from the hold frame
  s = staging(w, &intro);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->camera, 7);
  EXPECT_EQ(s->pose_time, 33.0f);
  EXPECT_EQ(s->camera_time, 125.0f);
  intro.current->plan.hold.reset();
  EXPECT_FALSE(staging(w, &intro));

  intro.phase = 2;  // the slow replay, only when the plan has one
  EXPECT_FALSE(staging(w, &intro));
  // The last value is the camera. Both times are then the plain phase time of 5, with nothing from
  // the plan added.
  intro.current->plan.rerun = brevanto::Rerun{10, 60, 50, 4};
  s = staging(w, &intro);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->camera, 4);
  EXPECT_EQ(s->camera_time, 5.0f);
  EXPECT_EQ(s->pose_time, 5.0f);

  // A running special move comes before the intro.
  const Staged move(1, 40, 0);
  EXPECT_NE(staging(move.world, &intro)->sequence, nullptr);
}

}  // namespace
}  // namespace view_staging_test
