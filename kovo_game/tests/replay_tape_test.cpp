/*
 * Exercises the tape that keeps recorded frames of a match and plays them back as a replay. A
 * manager holds a ring of slots and decides when to play; the tape keeps frames, each a world with
 * the figures' poses, for the ticks those slots can still show. The first tests feed the tape by
 * hand, later ones run it in a small app after the match step, and one lets it follow a netplay
 * match. During playback the live world waits in the stash while recorded worlds take its place,
 * and it must come back unchanged.
 */
#include "kovo_game/match/court/replay_tape.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/log.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/schedule.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_game/match/step.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/tests/support.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace replay_tape_test {
namespace {

using kovo_game::tape::Frame;
using kovo_game::tape::Pose;
using kovo_game::tape::Tape;

// Built once and then copied into each frame, so the frames differ in nothing but what a test sets
// on them.
const kovo_sim::World& base_world() {
  static const kovo_sim::World w = kovo_game_test::six_player_world();
  return w;
}

// A frame of tick `key`; `mark` goes into the toss countdown to tell frames of one key apart.
Frame at(std::uint64_t key, std::uint16_t mark = 0) {
  Frame f{base_world(), {}};
  f.world.tick = key;
  f.world.toss.countdown = mark;
  return f;
}

std::vector<std::uint64_t> keys(const Tape& t) {
  std::vector<std::uint64_t> out;
  for (const Frame& f : t.frames) out.push_back(f.key());
  return out;
}

// Puts a bare slot into the manager's ring. The oldest slot there decides how far back the tape
// keeps frames, so a test that wants several frames has to record one before it draws.
void record_slot(Tape& t, std::uint64_t tick) {
  kovo_sim::replay::Slot s;
  s.tick = tick;
  t.manager.ring.push(s);
}

TEST(TapeDraw, AnEqualKeyReplacesAndAnEarlierOneDropsTheFuture) {
  Tape t;
  record_slot(t, 1);
  for (std::uint64_t k = 1; k <= 5; ++k) t.draw(at(k));
  EXPECT_EQ(keys(t), (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
  // The key is the newest one again, so the frame count stays at five and the mark 7 shows that
  // the newer frame won.
  t.draw(at(5, 7));
  EXPECT_EQ(keys(t), (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(t.frames.back().world.toss.countdown, 7);
  // Frames 3, 4 and 5 all go, and the new frame 3 with its mark 9 becomes the end of the tape.
  t.draw(at(3, 9));  // a rewound world overwrites its future
  EXPECT_EQ(keys(t), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(t.frames.back().world.toss.countdown, 9);
}

TEST(TapeDraw, KeepsTheStretchTheManagerCanStillShow) {
  Tape empty_ring;
  for (std::uint64_t k = 1; k <= 4; ++k) empty_ring.draw(at(k));
  EXPECT_EQ(keys(empty_ring), (std::vector<std::uint64_t>{4}));  // only the newest

  // The oldest slot at tick 3: from the last frame at or before it.
  Tape t;
  record_slot(t, 3);
  // No frame has tick 3, so a replay from there would start on frame 2. That one has to stay,
  // while frame 1 can no longer be reached and is dropped.
  for (std::uint64_t k : {1, 2, 4, 5}) t.draw(at(k));
  EXPECT_EQ(keys(t), (std::vector<std::uint64_t>{2, 4, 5}));
  t.draw(at(6));
  EXPECT_EQ(keys(t), (std::vector<std::uint64_t>{2, 4, 5, 6}));
}

TEST(TapeDraw, TheSixHundredAndFirstFrameDropsTheOldest) {
  Tape t;
  // A slot at tick 0 lies before all the frames, so the ring gives no reason to drop one and the
  // limit of 600 is tested alone.
  record_slot(t, 0);
  for (std::uint64_t k = 1; k <= 600; ++k) t.draw(at(k));
  EXPECT_EQ(t.frames.size(), 600u);
  t.draw(at(601));
  EXPECT_EQ(t.frames.size(), 600u);
  EXPECT_EQ(t.frames.front().key(), 2u);
  EXPECT_EQ(t.frames.back().key(), 601u);
}

TEST(TapeFrame, TheNewestAtOrBeforeTheTickElseTheOldest) {
  Tape t;
  // An empty tape has no oldest frame to fall back on, so the answer is null.
  EXPECT_EQ(t.frame(5), nullptr);
  record_slot(t, 0);
  for (std::uint64_t k : {10, 12, 20}) t.draw(at(k));
  struct Case {
    std::uint64_t tick, key;
  };
  // Tick 11 falls back to 10 and tick 19 to 12. Tick 0 lies before the whole tape and gets the
  // oldest frame, 10, while 1000 gets the newest, 20.
  for (const Case& c :
       {Case{0, 10}, Case{10, 10}, Case{11, 10}, Case{12, 12}, Case{19, 12}, Case{20, 20}, Case{1000, 20}}) {
    ASSERT_NE(t.frame(c.tick), nullptr);
    EXPECT_EQ(t.frame(c.tick)->key(), c.key) << c.tick;
  }
  // The exact lookup has no fallback: 11 lies between two frames and finds nothing, where the
  // lookup above answers with 10.
  EXPECT_NE(t.exact(12), nullptr);
  EXPECT_EQ(t.exact(11), nullptr);
}

// A figure of player `index` with two bones.
struct Scene {
  engine::World w;
  // Bones of all figures in the order they were spawned, two to a figure: the first figure has 0
  // and 1, the second 2 and 3.
  std::vector<engine::Entity> bones;
  engine::Entity figure(std::size_t index) {
    kovo_render::animation::Rig rig;
    for (int b = 0; b < 2; ++b) {
      rig.bones.push_back(w.spawn(engine::Transform{}));
      bones.push_back(rig.bones.back());
    }
    return w.spawn(rig, kovo_game::view::SimPlayer{index});
  }
  // The bone must still have its transform, since the pointer is followed unchecked. A test that
  // despawns a bone must not ask for it here.
  const engine::Transform& bone(std::size_t i) const { return *w.get<engine::Transform>(bones[i]); }
};

// Builds a two-bone pose with the second bone one unit further along x, both turned about the y
// axis. The scale of 2 differs from the scene's own 1, so a test can tell whether playback copies
// it.
Pose pose(glm::vec3 at, float turn) {
  Pose p;
  for (int b = 0; b < 2; ++b) {
    engine::Transform t;
    t.translation = at + glm::vec3(static_cast<float>(b), 0.0f, 0.0f);
    t.rotation = glm::angleAxis(turn, glm::vec3(0, 1, 0));
    t.scale = glm::vec3(2.0f);
    p.bones.push_back(t);
  }
  return p;
}

// A replay showing the slots of ticks 10 and 11 at `position`.
Tape playing(float position, bool second_pose) {
  Tape t;
  // Both slots go in before the frames are drawn. With an empty ring the second draw would leave
  // its own frame as the only one.
  record_slot(t, 10);
  record_slot(t, 11);
  Frame a = at(10), b = at(11);
  // One place for each of the six players; the places left empty mean that no pose was recorded
  // for that player.
  a.poses.resize(6);
  b.poses.resize(6);
  a.poses[1] = pose(glm::vec3(0.0f), 0.0f);
  if (second_pose) b.poses[1] = pose(glm::vec3(4.0f, 0.0f, 0.0f), 1.0f);
  t.draw(std::move(a));
  t.draw(std::move(b));
  // The state and position are set by hand, so the pair of slots is shown without a replay having
  // been scheduled.
  t.manager.state = kovo_sim::replay::State::Playing;
  t.manager.position = position;
  return t;
}

TEST(TapePoseBones, BlendsTheRecordedBonesByTheFraction) {
  struct Case {
    float position;
    bool second;
    glm::vec3 first_bone;
    float turn;
  };
  // Halfway between x 0 and x 4 the first bone stands at 2, and a turn from 0 to 1 gives 0.5. When
  // the second frame has no pose the first one is held, so the bone stays at 0.
  for (const Case& c :
       {Case{0.0f, true, glm::vec3(0.0f), 0.0f}, Case{0.5f, true, glm::vec3(2.0f, 0, 0), 0.5f},
        Case{0.5f, false, glm::vec3(0.0f), 0.0f}}) {
    Scene s;
    s.figure(1);
    s.figure(2);  // no recorded pose: keeps his bones
    s.w.insert_resource(playing(c.position, c.second));
    kovo_game::tape::pose_bones(s.w);
    EXPECT_NEAR(s.bone(0).translation.x, c.first_bone.x, 1e-6f) << c.position;
    EXPECT_NEAR(s.bone(1).translation.x, c.first_bone.x + 1.0f, 1e-6f) << c.position;
    EXPECT_NEAR(glm::angle(s.bone(0).rotation), c.turn, 1e-5f) << c.position;
    EXPECT_EQ(s.bone(0).scale, glm::vec3(1.0f));  // scale left alone
    // Bone 2 is the first bone of the second figure, player 2, whom neither frame has a pose for.
    EXPECT_EQ(s.bone(2).translation, glm::vec3(0.0f));
  }
}

TEST(TapeRecord, TheWorldAndEachFiguresPose) {
  Scene s;
  EXPECT_FALSE(kovo_game::tape::record(s.w));  // no match
  s.w.insert_resource(kovo_game::game::Sim(base_world()));
  s.w.resource<kovo_game::game::Sim>().world.tick = 44;
  const engine::Entity e = s.figure(2);
  engine::Transform root;
  root.translation = glm::vec3(3, 0, 1);
  s.w.insert(e, root);
  s.w.insert(e, kovo_render::animation::Animator{});
  s.w.get_mut<kovo_render::animation::Animator>(e)->time = 12.5f;
  engine::Transform moved;
  moved.translation = glm::vec3(0, 2, 0);
  // Replaces the second bone's transform, so the recorded pose must hold a height of 2 and not the
  // value it was spawned with.
  s.w.insert(s.bones[1], moved);
  s.w.despawn(s.bones[0]);                  // a bone without a transform records the identity
  const engine::Entity past = s.figure(6);  // past the world's players
  s.w.insert(past, engine::Transform{});

  const auto f = kovo_game::tape::record(s.w);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->key(), 44u);
  EXPECT_TRUE(f->world == s.w.resource<kovo_game::game::Sim>().world);
  ASSERT_EQ(f->poses.size(), 6u);
  // Players without a figure leave their place empty, and the figure with index 6 must not make
  // the list longer than six.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(f->poses[i].has_value(), i == 2) << i;
  const Pose& p = *f->poses[2];
  EXPECT_EQ(p.root_translation, glm::vec3(3, 0, 1));
  ASSERT_TRUE(p.animator);
  EXPECT_EQ(p.animator->time, 12.5f);
  ASSERT_EQ(p.bones.size(), 2u);
  EXPECT_EQ(p.bones[0].translation, glm::vec3(0.0f));
  EXPECT_EQ(p.bones[1].translation, glm::vec3(0, 2, 0));
}

TEST(TapePoseBones, NothingWithoutATapeAPairOrBothFrames) {
  // Case 0 puts no tape into the world at all. Played whole, the same tape would move bone 0 to x
  // 2 and turn it by 0.5, so an untouched bone proves that nothing was applied.
  for (int c = 0; c < 4; ++c) {
    Scene s;
    s.figure(1);
    Tape t = playing(0.5f, true);
    if (c == 1) t.manager.state = kovo_sim::replay::State::Recording;  // no pair shown
    if (c == 2) t.frames.pop_back();                                   // the second frame is gone
    if (c == 3) t.frames.pop_front();                                  // the first too
    if (c != 0) s.w.insert_resource(std::move(t));
    kovo_game::tape::pose_bones(s.w);
    EXPECT_EQ(s.bone(0).translation, glm::vec3(0.0f)) << c;
    EXPECT_EQ(s.bone(0).rotation, glm::quat(1, 0, 0, 0)) << c;
  }
}

// --- The fixed step over a match at the opening toss -------------------------------------------

namespace ev = kovo_sim::event;
namespace replay = kovo_sim::replay;
using kovo_game::game::Sim;
using kovo_game::game::TickEvents;

// Events the test adds to the next stepped tick's, as the world's own would come.
struct Extra {
  std::vector<kovo_sim::Event> events;
};
// Runs between the match step and the tape's step, so the tape sees the added events as part of
// the tick just stepped.
void add_extra(engine::ResMut<TickEvents> events, engine::ResMut<Extra> extra) {
  // During playback no new tick was stepped, so the events are not added. They are cleared below
  // in either case, which keeps one basket from being reported twice.
  if (!events->replaying)
    events->events.insert(events->events.end(), extra->events.begin(), extra->events.end());
  extra->events.clear();
}

// The offline step and the tape's step after it, on six players at the toss steered by the
// computer, one person seated on side 0.
struct Match {
  engine::App app;
  std::ostringstream log;

  explicit Match(std::optional<std::uint8_t> replays, bool with_step = true) {
    // The log goes to a string, so the tests can look for the lines that mark the start and the
    // end of a replay.
    engine::log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
    Sim sim{body_world_fixture::six_at_the_toss()};
    sim.inputs.assign(6, kovo_game::controls::kComputer);
    sim.pass_styles.assign(6, 0);
    // The control is made from the simulation's world, so this has to come before the simulation
    // is moved into the app.
    kovo_game::controls::Control control = kovo_game::controls::Control::make({}, false, sim.world);
    app.insert_resource(std::move(sim));
    app.insert_resource(std::move(control));
    app.insert_resource(TickEvents{});
    app.insert_resource(kovo_game::game::Stats::make(6));
    app.insert_resource(kovo_game::story::Running{});
    app.insert_resource(kovo_game::story::Save{});
    app.insert_resource(kovo_game::game::LessonPassed{});
    app.insert_resource(kovo_game::school::LessonRun{});
    app.insert_resource(kovo_game::setup::MatchSetup{});
    app.insert_resource(kovo_game::setup::PlayerNames{{"Ana", "Bo", "Cy", "Di", "Ed", "Flo"}});
    app.insert_resource(kovo_game::setup::TeamNames{{{{"Home", "Hawks"}, {"Away", "Owls"}}}});
    app.insert_resource(Tape{});
    app.insert_resource(kovo_game::tape::Director{});
    app.insert_resource(kovo_game::tape::BrevantoTask{});
    app.insert_resource(kovo_game::game::Replay{});
    // Without a value no options resource is inserted at all, which is a case of its own: the tape
    // then has to use its default mode.
    if (replays) {
      kovo_game::options::Options o;
      o.bytes[kovo_game::options::byte::REPLAYS] = *replays;
      app.insert_resource(o);
    }
    app.insert_resource(Extra{});
    if (with_step) {
      // The chain fixes the order. If the tape ran before the world had stepped, it would record
      // the tick before and miss the events of this one.
      app.add_systems(engine::FixedUpdate,
                      engine::chain(kovo_game::game::step_sim, add_extra, kovo_game::tape::step));
    } else {
      // Without the match step the world's tick stands still unless the test changes the world
      // itself.
      app.add_systems(engine::FixedUpdate, engine::chain(add_extra, kovo_game::tape::step));
    }
  }
  // The sink writes to this object's stream, so the log has to let go of it before the stream is
  // destroyed.
  ~Match() { engine::log::set_sink(nullptr); }

  void step() { app.run_schedule(engine::FixedUpdate); }
  Sim& sim() { return app.world().resource_mut<Sim>(); }
  Tape& tape() { return app.world().resource_mut<Tape>(); }
  const kovo_game::game::Replay& mirrored() { return app.world().resource<kovo_game::game::Replay>(); }
  kovo_game::controls::Seat& seat() {
    return app.world().resource_mut<kovo_game::controls::Control>().seats[0];
  }
  bool playing() { return tape().manager.state == replay::State::Playing; }
  // Steps until a replay plays, at most `limit` ticks; whether one did.
  bool step_until_playing(int limit) {
    for (int i = 0; i < limit && !playing(); ++i) step();
    return playing();
  }
  // A basket this tick with the replay dice's draw.
  void score(std::uint32_t draw, kovo_sim::rules::kovo::Basket basket) {
    // Assigned and not appended, so a second call before a step replaces the first basket. The
    // score comes before its roll.
    app.world().resource<Extra>().events = {kovo_sim::Event(ev::Score{0, 1, 2, basket}),
                                            kovo_sim::Event(ev::ReplayRoll{draw})};
  }
};

TEST(TapeStep, AReplayShowsRecordedTicksAndPutsTheLiveWorldBackBitForBit) {
  Match m(std::nullopt);
  // Gives the tape some recorded ticks to show before the basket falls.
  for (int i = 0; i < 40; ++i) m.step();
  ASSERT_FALSE(m.tape().frames.empty());
  EXPECT_EQ(m.tape().frames.back().key(), m.sim().world.tick);
  EXPECT_TRUE(m.tape().frames.back().world == m.sim().world);  // each recorded frame is the world as stepped

  m.score(5, kovo_sim::rules::kovo::Basket::dunk(false));  // a dunk rolled under the chance: replayed
  m.step();
  // The replay does not start with the basket but after a delay, so the steps go on until it
  // plays, with a limit of 100.
  ASSERT_TRUE(m.step_until_playing(100));
  EXPECT_NE(m.log.str().find("INFO tape: replay: mode 1 at "), std::string::npos) << m.log.str();
  ASSERT_TRUE(m.tape().stash);
  // Copied, since the stash is emptied when the replay ends and the comparison comes after that.
  const kovo_sim::World live = *m.tape().stash;
  const std::uint64_t live_tick = live.tick;
  EXPECT_EQ(m.mirrored().playing, true);
  EXPECT_EQ(m.mirrored().mode, 1u);

  std::vector<std::uint64_t> shown;
  // The limit of 400 turns a replay that never ends into a failed check below instead of a test
  // that hangs.
  for (int i = 0; i < 400 && m.playing(); ++i) {
    const auto slots = m.tape().manager.shown_slots();
    ASSERT_TRUE(slots);
    // The exact lookup is used so that a missing frame fails, where the other lookup would quietly
    // offer an earlier one.
    const Frame* f = m.tape().exact(slots->slot.tick);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(m.sim().world == f->world) << "the shown world is the recorded one";
    shown.push_back(m.sim().world.tick);
    m.step();
    // The step that ends the replay puts the live world back, so the flag is not asked for on that
    // last turn.
    EXPECT_TRUE(m.app.world().resource<TickEvents>().replaying || !m.playing());
  }
  ASSERT_FALSE(m.playing());
  ASSERT_GT(shown.size(), 10u);
  EXPECT_LT(shown.front(), live_tick);
  // Equal neighbours count as sorted, so a tick may be shown more than once. The next line asks
  // that playback moves forward at all.
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_GT(shown.back(), shown.front());

  // Over: the live world as it was stashed, the stash empty, the mirror cleared, the match goes on.
  EXPECT_FALSE(m.tape().stash);
  EXPECT_EQ(m.sim().world.checksum(), live.checksum());
  EXPECT_TRUE(m.sim().world == live);
  EXPECT_FALSE(m.mirrored().playing);
  // The mirror clears its playing flag alone; the mode stays readable after the replay.
  EXPECT_EQ(m.mirrored().mode, 1u);
  EXPECT_NE(m.log.str().find("INFO tape: replay over: mode 1"), std::string::npos) << m.log.str();
  m.step();
  // One more than the stashed tick: playback used up none of the match's own ticks.
  EXPECT_EQ(m.sim().world.tick, live_tick + 1);
  EXPECT_EQ(m.tape().frames.back().key(), live_tick + 1);
}

// One setting of the replay option with a basket and its roll, and whether a replay should follow.
// An empty option stands for a game without the options resource.
struct ModeCase {
  const char* name;
  std::optional<std::uint8_t> option;
  std::uint32_t draw;
  kovo_sim::rules::kovo::Basket basket;
  bool replayed;
};

class TapeStepModes : public testing::TestWithParam<ModeCase> {};

TEST_P(TapeStepModes, TheOptionDecidesWhichBasketsAreReplayed) {
  const ModeCase& c = GetParam();
  Match m(c.option);
  for (int i = 0; i < 30; ++i) m.step();
  // A missing option has to act like mode 1, which rolls for its replays.
  const std::uint8_t mode = c.option.value_or(1);
  // The option reaches both the world and the manager, and the two have to agree.
  EXPECT_EQ(m.sim().world.state_byte, mode);
  EXPECT_EQ(m.tape().manager.mode, mode);
  m.score(c.draw, c.basket);
  m.step();
  EXPECT_EQ(m.step_until_playing(200), c.replayed);
  if (c.replayed) {
    EXPECT_EQ(m.mirrored().mode, mode);
  } else {
    EXPECT_FALSE(m.tape().stash);
    EXPECT_FALSE(m.mirrored().playing);
  }
}

using kovo_sim::rules::kovo::Basket;
INSTANTIATE_TEST_SUITE_P(
    Cases, TapeStepModes,
    testing::Values(ModeCase{"NoOptionsIsAutomatic", std::nullopt, 5, Basket::dunk(false), true},
                    ModeCase{"AutomaticSkipsADrawOverTheChance", 1, 50, Basket::dunk(false), false},
                    ModeCase{"AlwaysReplaysEveryRolledScore", 0, 50, Basket::layup(), true},
                    ModeCase{"ManualWaitsForARequest", 2, 5, Basket::dunk(false), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TapeStep, ManualModeReplaysOnTheSeatsRequestPress) {
  Match m(2);
  for (int i = 0; i < 30; ++i) m.step();
  m.score(5, Basket::dunk(false));
  m.step();
  EXPECT_FALSE(m.step_until_playing(80));
  // The basket has been offered but not played. The manager stays armed, so a press can still
  // start the replay after these steps.
  EXPECT_TRUE(m.tape().manager.armed);
  // The word was 0 in the step before, so this bit counts as newly pressed.
  m.seat().input.buttons = replay::kRequestBit;  // pressed this step
  m.step();
  EXPECT_TRUE(m.playing());
  EXPECT_TRUE(m.mirrored().playing);
  EXPECT_EQ(m.mirrored().mode, 2u);
}

TEST(TapeStep, AHeldButtonIsNoNewPress) {
  Match m(2);
  for (int i = 0; i < 30; ++i) m.step();
  // A press is a bit that was not set in the step before. This one is used up before the basket,
  // so holding it through the offer starts nothing; it has to be let go and pressed again.
  m.seat().input.buttons = replay::kRequestBit;  // held from before the offer
  m.step();
  m.score(5, Basket::dunk(false));
  m.step();
  EXPECT_FALSE(m.step_until_playing(80));
  m.seat().input.buttons = 0;
  m.step();
  m.seat().input.buttons = replay::kRequestBit;
  m.step();
  EXPECT_TRUE(m.playing());
}

TEST(TapeStep, ATickIsObservedOnce) {
  Match m(0, false);  // the world does not step
  m.score(5, Basket::dunk(false));
  m.step();
  EXPECT_TRUE(m.tape().manager.delay) << "the first look at the tick schedules the replay";
  // Cleared by hand so that a second observation would show itself by setting the delay again.
  m.tape().manager.delay.reset();
  m.score(5, Basket::dunk(false));
  m.step();
  EXPECT_FALSE(m.tape().manager.delay) << "the same tick again is not observed";
}

TEST(TapeStep, NothingWithoutAMatch) {
  engine::App app;
  app.insert_resource(Tape{});
  // The tape is the only resource here, so the step has to notice the missing match before it asks
  // for anything else.
  app.add_systems(engine::FixedUpdate, kovo_game::tape::step);
  app.run_schedule(engine::FixedUpdate);
  EXPECT_TRUE(app.world().resource<Tape>().frames.empty());
}

TEST(TapePresses, NewBitsBySeatWithTheOtherTeamsFlag) {
  kovo_sim::World w = base_world();
  kovo_game::controls::Control c;
  c.seats.resize(2);
  c.seats[0].side = 0;
  c.seats[1].side = 1;
  c.seats[0].input.buttons = 0x0006;
  c.seats[1].input.buttons = 0x0004;
  w.teams[1].own = 1;                           // read for side 0
  // New bits are those set now and not before: 0x0006 after 0x0002 leaves 0x0004. The list of
  // earlier words may be shorter than the seats and grows to match them.
  std::vector<std::uint16_t> previous{0x0002};  // the second seat is new: his word counts as 0
  auto p = kovo_game::tape::presses(c, w, previous);
  EXPECT_EQ(p, (std::vector<replay::Press>{{0, 0x0004, true}, {1, 0x0004, false}}));
  EXPECT_EQ(previous, (std::vector<std::uint16_t>{0x0006, 0x0004}));
  // The same words a second time hold no new bits, yet each seat still gets its entry with the
  // flag.
  p = kovo_game::tape::presses(c, w, previous);
  EXPECT_EQ(p, (std::vector<replay::Press>{{0, 0, true}, {1, 0, false}}));

  c.demo = true;  // nobody steers in a demo
  c.seats[0].input.buttons = 0x0001;
  // The list is empty but the earlier words are still brought up to date, so a button held through
  // a demo would not count as new afterwards.
  EXPECT_TRUE(kovo_game::tape::presses(c, w, previous).empty());
  EXPECT_EQ(previous[0], 0x0001);
}

// --- Online: the netplay match runs the replays ---------------------------------------------------

// The netplay match's side of a tick: its world steps unless a replay plays, its replays update
// (every rolled score replayed), and game::Sim gets its world, as the online step hands it on.
struct NetMatch {
  kovo_sim::World world = body_world_fixture::six_at_the_toss();
  replay::Replays replays;
  std::uint64_t tick = 0;
  std::vector<kovo_sim::Event> extra;

  void step() {
    // Taken before the update below, which may change the state: the world stands still while a
    // replay plays or is staged.
    const bool stepped = replays.manager.state != replay::State::Playing && !replays.staged;
    std::vector<kovo_sim::Event> events;
    if (stepped) {
      world.step(std::vector<kovo_sim::input::Input>(6, kovo_game::controls::kComputer));
      events = std::move(world.events);
      // A vector that was moved from may still hold anything, so it is cleared before the next
      // step adds to it.
      world.events.clear();
      // Extra events wait for a tick that really steps, and the match tick counts those ticks
      // alone.
      events.insert(events.end(), extra.begin(), extra.end());
      extra.clear();
      ++tick;
    }
    replays.update(world, events, stepped, {}, 0, false);
  }
};

TEST(TapeFollow, TheNetplayMatchsReplayPlaysBackOnTheTape) {
  // This match's own schedule is not run here. The app serves as the client's world, and the
  // netplay match supplies each tick.
  Match m(std::nullopt, false);
  NetMatch net;
  // Kept outside the lambda because it carries what was already seen from one tick to the next.
  kovo_game::tape::Seen seen;
  auto tick = [&] {
    net.step();
    // The live world goes in first, since the follow step may then replace it with a recorded one
    // for showing.
    m.sim().world = net.world;
    kovo_game::tape::follow(m.app.world(), seen, net.replays, net.tick);
    EXPECT_TRUE(m.tape().manager == net.replays.manager);
  };
  for (int i = 0; i < 30; ++i) tick();
  EXPECT_EQ(m.tape().frames.size(), 30u);
  EXPECT_EQ(m.tape().frames.back().key(), net.world.tick);
  // A layup with a draw of 70 would not pass the chance in the rolled mode, but this match replays
  // each rolled score.
  net.extra = {kovo_sim::Event(ev::Score{0, 1, 2, Basket::layup()}), kovo_sim::Event(ev::ReplayRoll{70})};
  for (int i = 0; i < 100 && !m.playing(); ++i) tick();
  ASSERT_TRUE(m.playing());
  EXPECT_NE(m.log.str().find(fmt::format("(match tick {})", net.tick)), std::string::npos) << m.log.str();
  EXPECT_TRUE(m.mirrored().playing);
  EXPECT_EQ(m.mirrored().mode, 0u);
  // The netplay world does not step during the replay, so this copy is still its state when the
  // replay is over.
  const kovo_sim::World live = net.world;
  int shown = 0;
  for (int i = 0; i < 400 && m.playing(); ++i) {
    const auto slots = m.tape().manager.shown_slots();
    ASSERT_TRUE(slots);
    ASSERT_NE(m.tape().exact(slots->slot.tick), nullptr);
    EXPECT_TRUE(m.sim().world == m.tape().exact(slots->slot.tick)->world);
    // What is shown comes from before the basket's stop, so its tick lies behind the live one
    // while the replay plays.
    EXPECT_LT(m.sim().world.tick, live.tick);
    ++shown;
    tick();
  }
  ASSERT_FALSE(m.playing());
  EXPECT_GT(shown, 10);
  EXPECT_FALSE(m.tape().stash);
  EXPECT_TRUE(m.sim().world == live);
  EXPECT_EQ(m.sim().world.checksum(), live.checksum());
  EXPECT_FALSE(m.mirrored().playing);
  EXPECT_NE(m.log.str().find("replay over: mode 0"), std::string::npos);
  tick();
  EXPECT_EQ(m.tape().frames.back().key(), net.world.tick);
}

TEST(TapeStep, AnOnlineSetUpWithoutAPlayingClientStepsOffline) {
  Match m(std::nullopt);
  // The set-up says online but the resource holds no client, so there is no netplay match to
  // follow and the tape has to run its own manager.
  m.app.world().resource<kovo_game::setup::MatchSetup>().online = true;
  m.app.world().insert_resource(kovo_game::online::Online{});
  for (int i = 0; i < 3; ++i) m.step();
  EXPECT_EQ(m.tape().manager.ring.size(), 3u);  // its own manager recorded each tick
  EXPECT_EQ(m.tape().frames.size(), 3u);
}

}  // namespace
}  // namespace replay_tape_test
