// The staged special move in the world.
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/brevanto_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace staged_test {
namespace {

World world() {
  std::vector<body::player::Player> ps;
  for (std::size_t i = 0; i < 6; ++i) {
    ps.emplace_back(i / 3, std::array<float, 2>{static_cast<float>(i) * 4.0f - 10.0f, 1.0f}, 0.0f);
  }
  return World(Hoop::native(), std::move(ps), rules::Rules{}, 1);
}

// Ticks the task spends in each state until it ends (at most 200 ticks).
std::vector<std::uint32_t> task_states(World& w) {
  std::vector<std::uint32_t> ticks_in(4);
  for (int k = 0; k < 200 && w.brevanto_task; ++k) {
    w.step_brevanto_task();
    if (w.brevanto_task) ++ticks_in[w.brevanto_task->state];
  }
  return ticks_in;
}

TEST(BrevantoTask, CountsDownShorterWhileTheHolderDunks) {
  for (const bool dunking : {false, true}) {
    World w = world();
    w.ball.state = ball::Held{4};
    if (dunking) w.players[4].action = body::player::Dunking{};
    w.brevanto_task = BrevantoTask{0, 1, 0};
    w.teams[1].starter = 1;
    w.teams[1].meter = 50000;
    w.teams[1].meter_fraction = 0.5f;
    w.teams[1].hold = 1200;
    w.teams[0].meter = 30000;
    EXPECT_EQ(task_states(w), (std::vector<std::uint32_t>{0, dunking ? 40u : 60u, 1, 1})) << dunking;
    EXPECT_FALSE(w.brevanto_task);
    EXPECT_EQ(w.teams[1].starter, 0);
    EXPECT_EQ(w.teams[1].meter, 0u);
    EXPECT_EQ(w.teams[1].meter_fraction, 0.0f);
    EXPECT_EQ(w.teams[1].hold, 0u);
    EXPECT_EQ(w.teams[0].meter, 30000u);  // no starter flag: its meter stays
  }
}

TEST(BrevantoTask, WaitsForTheSceneAndItsStart) {
  World w = world();
  w.brevanto_task = BrevantoTask{0, 0, 0};
  w.staged.start = brevanto::Sequence{};
  w.staged.wait = 2;
  w.step_brevanto_task();
  EXPECT_EQ(w.brevanto_task->state, 1);
  w.step_brevanto_task();
  w.staged.sequence = std::move(w.staged.start);
  w.staged.start.reset();
  w.step_brevanto_task();
  ASSERT_TRUE(w.brevanto_task);
  w.staged.sequence.reset();
  w.step_brevanto_task();
  EXPECT_FALSE(w.brevanto_task);
  // An unknown mode ends at once; no task, nothing.
  w.brevanto_task = BrevantoTask{0, 5, 0};
  w.step_brevanto_task();
  EXPECT_FALSE(w.brevanto_task);
  const World idle = w;
  w.step_brevanto_task();
  EXPECT_EQ(w, idle);
}

// --- The start and the staged poses -------------------------------------------------------------

// The fixture's six players (or the first `count` of them) and its valid configuration.
World staged_world(std::size_t count = 6) {
  std::vector<body::player::Player> ps = brevanto_fixture::six_players();
  ps.resize(count);
  World w(Hoop::native(), std::move(ps), rules::Rules{}, 1);
  w.staged_config = std::make_shared<const brevanto::Config>(brevanto_fixture::valid_config());
  return w;
}

TEST(StagedStart, APressStartsItsSceneOnTheSecondTickAfter) {
  World w = staged_world();
  w.ball.state = ball::Held{3};
  w.ball.velocity = {1.0f, 2.0f, 3.0f};
  w.players[3].action = body::player::Shooting{};
  w.players[3].speed = 5.0f;
  w.players[0].speed = 4.0f;
  rng::Rng after = w.generator;
  (void)after.next_u32();
  ASSERT_TRUE(w.request_staged(3));
  EXPECT_EQ(w.generator, after);  // one draw
  ASSERT_TRUE(w.staged.start);
  EXPECT_EQ(w.staged.wait, 2);
  EXPECT_EQ(w.staged.start->script, 5u);
  EXPECT_EQ(w.staged.variety.masks[1], 1);  // the scratch variety is kept
  EXPECT_FALSE(w.staged.sequence);

  w.promote_staged();  // the first tick after the press
  EXPECT_EQ(w.staged.wait, 1);
  EXPECT_FALSE(w.staged.sequence);
  EXPECT_NE(w.players[3].action.get_if<body::player::Shooting>(), nullptr);

  w.promote_staged();  // the second: the scene runs
  ASSERT_TRUE(w.staged.sequence);
  EXPECT_FALSE(w.staged.start);
  const brevanto::Sequence& s = *w.staged.sequence;
  EXPECT_EQ(s.actors[0], 3u);
  EXPECT_EQ(s.actors[3], 0u);
  EXPECT_TRUE(w.players[3].action.is_none());
  EXPECT_EQ(w.players[3].speed, 0.0f);
  EXPECT_EQ(w.players[0].speed, 0.0f);
  EXPECT_EQ(w.players[4].position, (std::array<float, 2>{4.0f, 8.0f}));  // bound to no role
  // Role 0 stands where its track starts (team 1 plays the plan unmirrored), the ball in its hand.
  EXPECT_EQ(w.players[3].position, (std::array<float, 2>{1.0f, 2.0f}));
  const auto hand = w.staged_config->hand_position(w.staged_config->plans[0], s, 0, 0.0f);
  ASSERT_TRUE(hand);
  EXPECT_EQ(w.ball.position, *hand);
  EXPECT_EQ(w.ball.velocity, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
}

TEST(StagedStart, RefusedPressesKeepOnlyTheirDraw) {
  // Five players: the trigger's team fills roles 0 and 1, role 2 stays unbound.
  World w = staged_world(5);
  brevanto::Config c = brevanto_fixture::valid_config();
  c.plans[0].ball_cues.push_back(brevanto_fixture::cue(30, 5, 1, 0, 2));   // a drop naming role 2: fine
  c.plans[0].ball_cues.push_back(brevanto_fixture::cue(35, 5, 2, 6, -1));  // role 6 is no player's
  w.staged_config = std::make_shared<const brevanto::Config>(c);
  ASSERT_TRUE(World(w).request_staged(3));
  c.plans[0].ball_cues.push_back(brevanto_fixture::cue(40, 5, 2, 2, -1));  // a shot by role 2
  w.staged_config = std::make_shared<const brevanto::Config>(c);
  rng::Rng after = w.generator;
  (void)after.next_u32();
  EXPECT_FALSE(w.request_staged(3));
  EXPECT_EQ(w.generator, after);
  EXPECT_FALSE(w.staged.start);
  EXPECT_EQ(w.staged.variety.masks[1], 0);
  // Without a configuration nothing starts and nothing is drawn.
  World bare(Hoop::native(), brevanto_fixture::six_players(), rules::Rules{}, 1);
  const World before = bare;
  EXPECT_FALSE(bare.request_staged(3));
  bare.promote_staged();
  bare.step_staged_pose();
  EXPECT_EQ(bare, before);
  EXPECT_THROW((void)w.request_staged(5), kovo_base::Panic);
}

TEST(StagedPose, FinishingHoldersKeepTheBallAndStrayBindingsAreBrokenInvariants) {
  World w = staged_world();
  w.ball.state = ball::Held{3};
  ASSERT_TRUE(w.request_staged(3));
  w.staged.wait = 1;
  w.staged.start->finishing = 1;  // role 0 left the plan
  w.ball.position = {9.0f, 3.0f, 9.0f};
  w.promote_staged();
  ASSERT_TRUE(w.staged.sequence);
  EXPECT_EQ(w.ball.position, (std::array<float, 3>{9.0f, 3.0f, 9.0f}));
  EXPECT_EQ(w.players[3].position, (std::array<float, 2>{3.0f, 6.0f}));  // not posed either
  w.staged.sequence->actors[1] = 6;
  EXPECT_THROW(w.step_staged_pose(), kovo_base::Panic);
  // A sequence whose plan is gone poses nothing.
  w.staged.sequence->actors[1].reset();
  w.staged.sequence->script = 6;
  w.staged.sequence->finishing = 0;
  const World before = w;
  w.step_staged_pose();
  EXPECT_EQ(w, before);
}

// --- The running scene --------------------------------------------------------------------------

template <class E>
std::vector<E> events_of(const World& w) {
  std::vector<E> out;
  for (const Event& e : w.events) {
    if (const E* x = e.get_if<E>()) out.push_back(*x);
  }
  return out;
}

// The fixture's configuration changed by `edit`, its scene running for player 3 (team 1, roles 0
// to 2 his team in player order, 3 to 5 the other), who holds the ball, in live play.
template <class Edit>
World running(Edit edit) {
  World w = staged_world();
  brevanto::Config c = brevanto_fixture::valid_config();
  edit(c);
  w.staged_config = std::make_shared<const brevanto::Config>(c);
  w.restart = 0;
  w.ball.state = ball::Held{3};
  EXPECT_TRUE(w.request_staged(3));
  w.promote_staged();
  w.promote_staged();
  EXPECT_TRUE(w.staged.sequence);
  return w;
}

// The plan without its finish move (whose flight the scene hands to the flight step).
void no_finish(brevanto::Config& c) { c.plans[0].finishers.clear(); }

TEST(StepStaged, TheHoldFrameLastsItsTicksPlusOneOrTwo) {
  for (const bool native : {true, false}) {
    World w = running([&](brevanto::Config& c) {
      no_finish(c);
      c.plans[0].ball_cues.clear();
      if (!native) c.plans[0].actors[0].native.reset();
    });
    w.staged.sequence->frame = 40;
    std::uint32_t ticks = 0;
    while (w.staged.sequence && w.staged.sequence->frame == 40 && ticks < 100) {
      w.step_staged();
      ++ticks;
      if (ticks == 1) {
        EXPECT_EQ(events_of<event::BrevantoFrame>(w).size(), native ? 0u : 1u) << native;
      }
    }
    EXPECT_EQ(ticks, native ? 32u : 31u);  // native: 30 frozen, one resuming, one played
    const auto frames = events_of<event::BrevantoFrame>(w);
    ASSERT_EQ(frames.size(), 1u) << native;
    EXPECT_EQ(frames[0].frame, 40u);
    EXPECT_EQ(frames[0].script, 5u);
    EXPECT_FALSE(frames[0].mirrored);  // team 1 plays the plan as authored
  }
}

TEST(StepStaged, AWholeSceneMakesNoDrawAndEndsWithEveryoneOnTheFloor) {
  World w = running(no_finish);
  const rng::Rng generator = w.generator;
  w.players[1].height = 2.0f;
  w.players[4].speed = 9.0f;
  std::uint32_t ticks = 0;
  while (w.staged.sequence && ticks < 500) {
    w.step_staged();
    ++ticks;
  }
  // 91 frames (the end frame is 90), the hold frame 31 ticks longer.
  EXPECT_EQ(ticks, 91u + 31u);
  EXPECT_EQ(events_of<event::BrevantoFrame>(w).size(), 91u);
  EXPECT_EQ(w.generator, generator);
  // The pass of frame 20 from role 0 (player 3) to role 3 (player 0), caught at its end.
  const auto passes = events_of<event::Pass>(w);
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0].from, 3u);
  EXPECT_EQ(passes[0].to, 0u);
  const auto catches = events_of<event::Catch>(w);
  ASSERT_EQ(catches.size(), 1u);
  EXPECT_EQ(catches[0].player, 0u);
  EXPECT_EQ(w.ball.holder(), 0u);
  // The rerun window ends on the last frame.
  const auto reruns = events_of<event::StagedRerun>(w);
  ASSERT_EQ(reruns.size(), 1u);
  EXPECT_EQ(reruns[0], (event::StagedRerun{5, false, 30, 60, 100, 3}));
  for (const auto& p : w.players) {
    EXPECT_EQ(p.height, 0.0f);
    EXPECT_EQ(p.speed, 0.0f);
  }
  // A window ending before the last frame announces nothing.
  World early = running([](brevanto::Config& c) {
    no_finish(c);
    c.plans[0].rerun->to = 89;
  });
  early.staged.sequence->frame = 90;
  early.step_staged();
  EXPECT_FALSE(early.staged.sequence);
  EXPECT_TRUE(events_of<event::StagedRerun>(early).empty());
}

TEST(StepStaged, APassOfOneTickFliesInOneTick) {
  World w = running([](brevanto::Config& c) {
    no_finish(c);
    c.plans[0].ball_cues = {brevanto_fixture::cue(5, 1, 0, 0, 1)};
    c.plans[0].actors.push_back(brevanto_fixture::track(1, 0, 3.0f, 4.0f));
  });
  brevanto::Sequence& s = *w.staged.sequence;
  s.frame = 5;
  const brevanto::SequencePlan& plan = w.staged_config->plans[0];
  const auto to = w.staged_config->hand_position(plan, s, 1, 6.0f);
  ASSERT_TRUE(to);
  w.step_staged();
  ASSERT_TRUE(std::holds_alternative<ball::Pass>(w.ball.state));
  const auto from = w.staged_config->hand_position(plan, s, 0, 5.0f);
  ASSERT_TRUE(from);
  EXPECT_EQ(w.ball.position, *from);
  const float t = 1.0f / 60.0f;
  EXPECT_EQ(w.ball.flight_time, (std::array<float, 3>{t, t, t}));
  EXPECT_EQ(w.ball.velocity[0], ((*to)[0] - (*from)[0]) / t);
  EXPECT_EQ(w.ball.velocity[1], t * 20.25f + ((*to)[1] - (*from)[1]) / t);
  ASSERT_TRUE(w.ball.pass);
  EXPECT_EQ(w.ball.pass->thrower, 3u);
  EXPECT_EQ(w.ball.pass->receiver, 4u);
  EXPECT_EQ(w.ball.pass->release_tick, w.tick);
  w.step_staged();  // frame 6: the flight is over
  EXPECT_EQ(w.ball.holder(), 4u);
  EXPECT_FALSE(w.ball.pass);
  EXPECT_EQ(w.ball.velocity, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(w.ball.position, *to);
  const auto catches = events_of<event::Catch>(w);
  ASSERT_EQ(catches.size(), 1u);
  EXPECT_EQ(catches[0].player, 4u);
  // Outside live play the cue throws nothing.
  World dead = running([](brevanto::Config& c) {
    no_finish(c);
    c.plans[0].ball_cues = {brevanto_fixture::cue(5, 1, 0, 0, 1)};
  });
  dead.restart = 1;
  dead.staged.sequence->frame = 5;
  dead.step_staged();
  EXPECT_EQ(dead.ball.holder(), 3u);
  EXPECT_TRUE(events_of<event::Pass>(dead).empty());
}

TEST(StagedShot, PointsByTheRegionsThatOfferThePlan) {
  World w = running(no_finish);
  const brevanto::BallCue cue = brevanto_fixture::cue(60, 10, 2, 0, -1);
  struct Case {
    std::size_t region;
    std::uint32_t points;
  };
  for (const Case k : {Case{7, 1}, Case{3, 2}, Case{1, 2}, Case{4, 2}, Case{5, 1}}) {
    brevanto::Config c = *w.staged_config;
    c.variants = {};
    c.variants[k.region][3] = 5;
    w.staged_config = std::make_shared<const brevanto::Config>(c);
    const auto shot = w.staged_shot(cue);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->points, k.points) << k.region;
    EXPECT_EQ(shot->shooter, 3u);
    EXPECT_EQ(shot->hoop, 1u);
  }
}

TEST(StagedShot, ArcsSteepenTowardTheHoop) {
  World w = running(no_finish);
  const float deg = 3.14159265f / 180.0f;
  struct Case {
    float distance;
    float degrees;
  };
  for (const Case k : {Case{25.0f, 45.0f}, Case{20.0f, 45.0f}, Case{10.0f, 56.25f}, Case{0.0f, 67.5f}}) {
    w.players[3].position = {-36.75f + k.distance, 0.0f};  // team 1 shoots at hoop 1
    const auto shot = w.staged_shot(brevanto_fixture::cue(60, 10, 2, 0, -1));
    ASSERT_TRUE(shot);
    EXPECT_FLOAT_EQ(shot->arc, k.degrees * deg) << k.distance;
    EXPECT_FALSE(shot->rim);
    const auto at_hoop = w.staged_shot(brevanto_fixture::cue(60, 10, 2, 0, -1, 1));
    EXPECT_EQ(at_hoop->arc, 1.1780972f);
  }
  // The shot kind of the cue, 0 past 5; an unbound or missing shooter takes no shot.
  brevanto::BallCue cue = brevanto_fixture::cue(60, 10, 2, 0, -1);
  cue.payload[12] = 5;
  EXPECT_EQ(w.staged_shot(cue)->kind, 5);
  cue.payload[12] = 6;
  EXPECT_EQ(w.staged_shot(cue)->kind, 0);
  EXPECT_FALSE(w.staged_shot(brevanto_fixture::cue(60, 10, 2, 2, -1)));  // role 2: no track, no hand
  EXPECT_FALSE(w.staged_shot(brevanto_fixture::cue(60, 10, 2, 6, -1)));
  EXPECT_FALSE(w.staged_shot(brevanto_fixture::cue(60, 10, 2, -1, -1)));
}

TEST(StagedShot, AFinishAtTheRimReleasesOverTheRimAtTheBallsSpeed) {
  World w = running([](brevanto::Config& c) {
    brevanto::FinishTrack f = c.plans[0].finishers[0];
    f.role = 0;
    f.start = 10;
    f.flags = 0x8000;
    c.plans[0].finishers = {f};
    brevanto::HandTrack h = c.hands[0];
    h.animation = f.animation;  // the finish animation holds the ball too
    c.hands.push_back(h);
  });
  w.staged.sequence->frame = 12;
  brevanto::BallCue cue = brevanto_fixture::cue(12, 10, 2, 0, -1);
  struct Case {
    std::array<float, 3> moved;
    float speed;
  };
  for (const Case k : {Case{{0.0f, 0.0f, 0.0f}, 0.24444444f}, Case{{0.18f, 0.0f, 0.24f}, 0.3f},
                       Case{{0.3f, 0.0f, 0.4f}, 0.4888889f}}) {
    w.ball.moved = k.moved;
    const auto shot = w.staged_shot(cue);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(shot->rim);
    EXPECT_FLOAT_EQ(shot->speed, k.speed);
    EXPECT_EQ(shot->kind, 0);
    const Hoop& h = w.hoops[1];
    EXPECT_NEAR(std::hypot(shot->release[0] - h.centre[0], shot->release[2] - h.centre[2]), 0.75f - 0.46875f,
                1e-5f);
    EXPECT_EQ(shot->release[1], 12.0f + 0.46875f);  // the staged hand is lower
  }
  cue.payload[10] = 1;  // the word at byte 8
  EXPECT_EQ(w.staged_shot(cue)->kind, 3);
  // Before the finish starts the shot is an ordinary one.
  w.staged.sequence->frame = 9;
  EXPECT_FALSE(w.staged_shot(cue)->rim);
  EXPECT_EQ(w.started_finish(0), nullptr);
}

TEST(StartFinish, AFinisherDunksOneFootAheadAndCarriesHisStagedClip) {
  World w = running(no_finish);
  w.staged.sequence->frame = 50;
  w.step_staged_pose();
  brevanto::FinishTrack f = brevanto_fixture::valid_config().plans[0].finishers[0];
  const auto* row = body::timing::move_row(130);
  ASSERT_NE(row, nullptr);
  body::player::Player& p = w.players[0];  // role 3
  p.facing = 1.5707964f;
  p.speed = 6.0f;
  const std::array<float, 2> at = p.position;
  w.start_finish(3, f, *row);
  EXPECT_EQ(w.staged.sequence->finishing, 1u << 3);
  const auto* d = p.action.get_if<body::player::Dunking>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->hoop, 1u);  // the scene's side attacks hoop 1
  EXPECT_EQ(d->row, 130);
  EXPECT_EQ(d->release, row->release);
  EXPECT_EQ(d->end, row->end);
  EXPECT_EQ(d->from, at);
  EXPECT_FLOAT_EQ(d->to[0], at[0] + 1.0f);
  EXPECT_NEAR(d->to[1], at[1], 1e-6f);
  EXPECT_FLOAT_EQ(p.flight.velocity[0], 0.1f);  // 6 ft/s along his heading
  ASSERT_TRUE(p.channel_start);
  EXPECT_EQ(p.channel_start->script, row->script);
  // Role 3's track shows animation 10, played authored at its start phase.
  ASSERT_TRUE(p.gait.continue_clip);
  EXPECT_EQ(p.gait.continue_clip->clip, 10);
}

TEST(StepStaged, AFinisherFliesByTheFlightStep) {
  World w = running([](brevanto::Config&) {});
  w.steps = step_fixture::tables({{{step_fixture::Table::Move, 130}, {step_fixture::loop(4, 1.0f)}}});
  w.staged.sequence->frame = 50;
  w.step_staged();
  ASSERT_TRUE(w.staged.sequence);
  ASSERT_TRUE(w.staged.sequence->actors[3]);
  const body::player::Player& p = w.players[*w.staged.sequence->actors[3]];
  ASSERT_NE(p.action.get_if<body::player::Dunking>(), nullptr);
  // The flight step has taken his move's script as the one it flies.
  EXPECT_EQ(p.flight.script, body::timing::move_row(130)->script);
}

TEST(LobEndpoint, HandsRunOnByTheFlightAndNeverBelowTwelveAndAHalf) {
  namespace sf = step_fixture;
  World w = body_world_fixture::posed_world(
      {{0, 5.0f, 2.0f, 0.3f}}, body_world_fixture::poses(),
      sf::tables({{{sf::Table::Move, 130}, {sf::blend(pose_fixture::kStand, 0, 0), sf::sweep(0, 200)}}}));
  body::player::Player& p = w.players[0];
  EXPECT_FALSE(w.lob_endpoint(0, 10));  // no scripted move
  body::player::Dunking d;
  d.row = 130;
  d.tick = 3;  // under way
  p.action = d;
  p.height = 20.0f;  // hands well above 12.5 ft
  const auto hand = w.lob_endpoint(0, 0);
  ASSERT_TRUE(hand);
  EXPECT_GT((*hand)[1], 12.5f);
  p.flight.velocity = {0.1f, 0.2f, -0.3f};
  const auto later = w.lob_endpoint(0, 10);
  ASSERT_TRUE(later);
  EXPECT_FLOAT_EQ((*later)[0], (*hand)[0] + 1.0f);
  EXPECT_FLOAT_EQ((*later)[1], (*hand)[1] + 2.0f - 0.5625f);
  EXPECT_FLOAT_EQ((*later)[2], (*hand)[2] - 3.0f);
  p.height = 0.0f;
  p.flight.velocity = {0.0f, 0.0f, 0.0f};
  for (const std::uint32_t a : {0u, 5u, 40u}) {
    const auto low = w.lob_endpoint(0, a);
    ASSERT_TRUE(low);
    EXPECT_EQ((*low)[1], 12.5f) << a;
  }
  w.poses.reset();
  EXPECT_FALSE(w.lob_endpoint(0, 10));
  EXPECT_THROW((void)w.lob_endpoint(1, 10), kovo_base::Panic);
}

TEST(StepStaged, ALooseBallTakesTheOrdinaryBallStep) {
  World w = running([](brevanto::Config& c) {
    no_finish(c);
    c.plans[0].ball_cues.clear();
  });
  w.ball.state = ball::Loose{};
  w.ball.position = {20.0f, 6.0f, 10.0f};  // far from every player
  w.ball.velocity = {3.0f, 0.0f, 0.0f};
  World plain = w;
  plain.step_ball(plain.held_offset());
  w.step_staged();
  EXPECT_EQ(w.ball.position, plain.ball.position);
  EXPECT_EQ(w.ball.velocity, plain.ball.velocity);
  EXPECT_LT(w.ball.position[1], 6.0f);
  EXPECT_EQ(w.ball.moved, kovo_base::vec::sub(w.ball.position, std::array<float, 3>{20.0f, 6.0f, 10.0f}));
}

TEST(StepStaged, AShotCueLaunchesAMadeSpecialMoveShot) {
  World w = running([](brevanto::Config& c) {
    no_finish(c);
    c.plans[0].ball_cues = {brevanto_fixture::cue(60, 10, 2, 0, -1)};
  });
  w.staged.sequence->frame = 60;
  const rng::Rng generator = w.generator;
  const auto expected = w.staged_shot(w.staged_config->plans[0].ball_cues[0]);
  ASSERT_TRUE(expected);
  w.step_staged();
  EXPECT_TRUE(std::holds_alternative<ball::Shot>(w.ball.state));
  ASSERT_TRUE(w.ball.shot);
  EXPECT_EQ(w.ball.shot->shooter, 3u);
  EXPECT_EQ(w.ball.shot->hoop, 1u);
  EXPECT_EQ(w.ball.shot->points, 2u);  // the plan is offered in region 1
  EXPECT_EQ(w.ball.shot->level, 2);
  EXPECT_TRUE(w.ball.shot->make);
  EXPECT_EQ(w.brevanto_ball(), 2);
  EXPECT_EQ(w.ball.velocity[0] < 0.0f, true);  // toward hoop 1 at x = -36.75
  EXPECT_EQ(w.generator, generator);           // a clean make draws nothing
  const auto shots = events_of<event::Shot>(w);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].player, 3u);
  EXPECT_EQ(shots[0].hoop, 1u);
  EXPECT_EQ(shots[0].points, 2u);
}

// Role 0 (player 3) holds the ball in a hand that the plan puts under hoop 1's rim: a ball that
// was above the rim when the tick began went down through it.
TEST(StepStaged, ADunkThroughTheRimScoresALevelTwoSpecialMoveBasket) {
  for (const bool above : {true, false}) {
    SCOPED_TRACE(above ? "from above the rim" : "from below it");
    World w = running([](brevanto::Config& c) {
      no_finish(c);
      c.plans[0].ball_cues.clear();
      c.plans[0].actors[0].x = -36.75f;
      c.plans[0].actors[0].z = 0.0f;
      c.hands[0].points.assign(31, brevanto::Point{0.0f, 11.0f, 0.0f});
      c.hands[0].width_offsets.assign(31, brevanto::Point{});
    });
    w.ball.position = {-36.75f, above ? 12.5f : 11.5f, 0.0f};
    w.step_staged();
    const auto scores = events_of<event::Score>(w);
    if (!above) {
      EXPECT_TRUE(scores.empty());
      EXPECT_EQ(w.ball.holder(), std::optional<std::size_t>(3));
      continue;
    }
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].team, 1u);
    EXPECT_EQ(scores[0].player, 3u);
    EXPECT_EQ(scores[0].basket, rules::kovo::Basket::brevanto(2, false, true));
    EXPECT_EQ(w.goal_scores[1], scores[0].points);
    EXPECT_TRUE(std::holds_alternative<ball::Loose>(w.ball.state));
    EXPECT_EQ(w.ball.velocity, (std::array<float, 3>{0.0f, -8.0f, 0.0f}));
  }
}

TEST(StepStaged, ASequenceWithoutItsPlanEnds) {
  World w = running(no_finish);
  w.staged.sequence->script = 6;
  w.step_staged();
  EXPECT_FALSE(w.staged.sequence);
  EXPECT_TRUE(w.events.empty());
  w.step_staged();  // nothing runs
  EXPECT_TRUE(w.events.empty());
}

}  // namespace
}  // namespace staged_test
}  // namespace kovo_sim
