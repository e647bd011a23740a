// What the match view pays each frame for what players show and for motion between ticks:
// channel::shown for six players whose programs are replayed from their start at frames 0, 120 and
// 600 (target: under 1 ms a frame for all six), and smooth::blend for six figures of 60 bones, the
// referee, the ball and the camera in the frame after a new tick.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/time.hpp"
#include "kovo_game/channel.hpp"
#include "kovo_game/game.hpp"
#include "kovo_game/referee.hpp"
#include "kovo_game/setup/clips.hpp"
#include "kovo_game/smooth.hpp"
#include "kovo_game/view.hpp"
#include "kovo_game/view/sync_ball.hpp"
#include "kovo_sim/world/world.hpp"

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

}  // namespace
