// What the match view pays each frame for what players show and for motion between ticks:
// channel::shown for six players whose programs are replayed from their start at frames 0, 120 and
// 600 (target: under 1 ms a frame for all six), and smooth::blend for six figures of 60 bones, the
// referee, the ball and the camera in the frame after a new tick. And what the replay tape costs:
// tape::step per recorded tick of a six-player match (the world's copy and six 60-bone poses), the
// memory of a full tape (600 frames), and tape::pose_bones per replayed frame.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/schedule.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/court/shown_clips.hpp"
#include "kovo_game/match/court/toss_referee.hpp"
#include "kovo_game/match/smooth.hpp"
#include "kovo_game/match/view/sync_ball.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <benchmark/benchmark.h>

namespace {

namespace playback = kovo_assets::playback;

// Six programs of a fade, then alternating held frames, markers and fades, over 1200 ticks.
kovo_game::setup::GameClips clips_with_programs() {
  kovo_game::setup::GameClips clips;
  clips.bank.animations.resize(kovo_assets::timeline::kAnimations);
  for (std::uint32_t c = 0; c < 8; ++c) {
    const std::string name = "clip_" + std::to_string(c);
    clips.bank.animations[c] = {name, c % 2 == 1};
    auto clip = std::make_shared<kovo_assets::clip::Clip>();
    clip->name = name;
    clip->rotations.frames.resize(40);
    clips.clips.insert(std::move(clip));
  }
  for (std::uint32_t s = 0; s < 6; ++s) {
    playback::Program p;
    for (std::uint32_t i = 0; i < 400; ++i) {
      playback::Blend b;
      b.clips = {kovo_assets::scripts::ClipTarget{std::nullopt, (s + i) % 8, false}};
      b.fade = 2;
      p.ops.emplace_back(b);
      p.ops.emplace_back(playback::Marker{i});
      p.ops.emplace_back(playback::Step{1});
    }
    p.ops.emplace_back(playback::End{});
    clips.programs.kinds[0][0x1000 + s] = std::move(p);
  }
  return clips;
}

void ShownSixPlayers(benchmark::State& state) {
  const kovo_game::setup::GameClips clips = clips_with_programs();
  const auto frame = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    for (std::uint32_t s = 0; s < 6; ++s) {
      auto shown = kovo_game::channel::shown(
          clips, kovo_game::channel::ProgramKey{std::nullopt, std::nullopt, 0x1000 + s, frame, 0},
          s % 2 == 0);
      benchmark::DoNotOptimize(shown);
    }
  }
}
BENCHMARK(ShownSixPlayers)->Arg(0)->Arg(120)->Arg(600)->Unit(benchmark::kMicrosecond);

void SmoothBlendFrame(benchmark::State& state) {
  engine::World w;
  std::vector<kovo_sim::body::player::Player> players(6);
  kovo_sim::rules::Rules rules;
  w.insert_resource(kovo_game::game::Sim(kovo_sim::World::from_generator(
      kovo_sim::Hoop::native(), std::move(players), rules, kovo_sim::rng::Rng(3))));
  w.insert_resource(engine::RealTime{});
  w.insert_resource(kovo_game::smooth::SmoothClock{});
  const auto figure = [&](auto marker) {
    kovo_render::animation::Rig rig;
    for (int b = 0; b < 60; ++b) rig.bones.push_back(w.spawn(engine::Transform{}));
    w.spawn(marker, engine::Transform{}, rig);
  };
  for (std::size_t i = 0; i < 6; ++i) figure(kovo_game::view::SimPlayer{i});
  figure(kovo_game::referee::RefereeView{});
  w.spawn(kovo_game::view::BallView{}, engine::Transform{});
  w.spawn(kovo_game::view::SidelineCamera{}, engine::Transform{});
  kovo_game::smooth::track(w);
  w.flush();
  std::uint64_t tick = 0;
  for (auto _ : state) {
    w.resource<engine::RealTime>().advance(engine::seconds(1.0 / 144.0));
    kovo_game::smooth::restore(w);
    w.resource<kovo_game::game::Sim>().world.tick = ++tick;
    kovo_game::smooth::clock(w);
    kovo_game::smooth::blend(w);
  }
}
BENCHMARK(SmoothBlendFrame)->Unit(benchmark::kMicrosecond);

// --- The replay tape -------------------------------------------------------------------------------

// A six-player match some way past the toss.
kovo_sim::World warm_world() {
  body_world_fixture::RandomPresses inputs{2002, false};
  kovo_sim::World w = body_world_fixture::six_at_the_toss();
  for (int k = 0; k < 600; ++k) w.step(inputs.next());
  w.events.clear();
  return w;
}

// Six player figures of 60 bones each, with their animators.
void spawn_figures(engine::World& w) {
  for (std::size_t i = 0; i < 6; ++i) {
    kovo_render::animation::Rig rig;
    for (int b = 0; b < 60; ++b) rig.bones.push_back(w.spawn(engine::Transform{}));
    w.spawn(kovo_game::view::SimPlayer{i}, engine::Transform{}, kovo_render::animation::Animator{}, rig);
  }
  w.flush();
}

void TapeStepRecording(benchmark::State& state) {
  engine::App app;
  engine::World& w = app.world();
  w.insert_resource(kovo_game::game::Sim(warm_world()));
  w.insert_resource(kovo_game::game::TickEvents{});
  w.insert_resource(kovo_game::game::Replay{});
  w.insert_resource(kovo_game::tape::Tape{});
  w.insert_resource(kovo_game::tape::Director{});
  w.insert_resource(kovo_game::tape::BrevantoTask{});
  spawn_figures(w);
  app.add_systems(engine::FixedUpdate, kovo_game::tape::step);
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    // A new tick each time, so every step records: the world copied, six poses taken.
    ++w.resource<kovo_game::game::Sim>().world.tick;
    app.run_schedule(engine::FixedUpdate);
    ++ticks;
  }
  state.counters["frames"] = static_cast<double>(w.resource<kovo_game::tape::Tape>().frames.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(ticks));
}
BENCHMARK(TapeStepRecording)->Unit(benchmark::kMicrosecond);

void FullTapeMemory(benchmark::State& state) {
  engine::World w;
  w.insert_resource(kovo_game::game::Sim(warm_world()));
  spawn_figures(w);
  const kovo_game::tape::Frame one = *kovo_game::tape::record(w);
  std::size_t peak = 0;
  for (auto _ : state) {
    const kovo_testkit::Meter meter;
    {
      kovo_game::tape::Tape tape;
      tape.manager.ring.push(kovo_sim::replay::Slot{});  // the oldest slot at tick 0: only the cap trims
      kovo_game::tape::Frame f = one;
      for (std::uint64_t k = 1; k <= kovo_game::tape::kMaxFrames; ++k) {
        f.world.tick = k;
        tape.draw(f);
      }
      benchmark::DoNotOptimize(tape.frames.size());
      peak = meter.live();
    }
  }
  state.counters["MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  state.counters["KiB_per_frame"] = static_cast<double>(peak) / 1024.0 / kovo_game::tape::kMaxFrames;
}
BENCHMARK(FullTapeMemory)->Unit(benchmark::kMillisecond);

void PoseBonesReplayedFrame(benchmark::State& state) {
  engine::World w;
  w.insert_resource(kovo_game::game::Sim(warm_world()));
  spawn_figures(w);
  kovo_game::tape::Tape tape;
  for (std::uint64_t k : {10, 11}) {
    kovo_sim::replay::Slot slot;
    slot.tick = k;
    tape.manager.ring.push(slot);
    kovo_game::tape::Frame f = *kovo_game::tape::record(w);
    f.world.tick = k;
    for (auto& pose : f.poses) {
      for (std::size_t b = 0; b < pose->bones.size(); ++b) {
        pose->bones[b].translation = glm::vec3(static_cast<float>(b + k), 0.0f, 0.0f);
        pose->bones[b].rotation = glm::angleAxis(static_cast<float>(k) * 0.1f, glm::vec3(0.0f, 1.0f, 0.0f));
      }
    }
    tape.draw(std::move(f));
  }
  tape.manager.state = kovo_sim::replay::State::Playing;
  tape.manager.position = 0.4f;
  w.insert_resource(std::move(tape));
  for (auto _ : state) kovo_game::tape::pose_bones(w);
}
BENCHMARK(PoseBonesReplayedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
