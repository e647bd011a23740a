// The client's per-frame and per-tick input work: reading four seats from the keyboard, four pads
// and the sideline camera (yaw and the off-screen test of six players), and handing six players
// their records, per call (neither allocates once running: the client's tests check it).
#include "kovo_game/match/controls.hpp"

#include <cstddef>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/draw/render.hpp"
#include "engine/platform/input.hpp"
#include "engine/platform/window.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_sim/world/world.hpp"

#include <benchmark/benchmark.h>

namespace {

using kovo_game::controls::Control;
using kovo_game::controls::Device;
using kovo_game::controls::Person;

kovo_sim::World six_players() {
  std::vector<kovo_sim::body::player::Player> ps;
  for (int i = 0; i < 6; ++i) {
    ps.emplace_back(static_cast<std::size_t>(i / 3),
                    std::array<float, 2>{static_cast<float>(i) * 6.0f - 15.0f, 3.0f}, 0.0f);
  }
  kovo_sim::rules::Rules rules;
  rules.target = 21;
  return kovo_sim::World::from_generator(kovo_sim::Hoop::native(), std::move(ps), rules,
                                         kovo_sim::rng::Rng(3));
}

// A match of six players, four seats on four pads, the keyboard and a sideline camera over a
// 1920 x 1080 window.
struct Match {
  engine::App app;
  Match() {
    app.add_plugin(engine::InputPlugin{});
    engine::WindowPlugin window;
    window.primary_window.resolution = engine::WindowResolution::logical(1920, 1080);
    app.add_plugin(window);
    kovo_game::game::Sim sim(six_players());
    sim.world.ball.state = kovo_sim::ball::Held{1};
    std::vector<Person> people;
    for (std::size_t k = 0; k < 4; ++k) {
      engine::Gamepad pad;
      pad.left_stick = {0.2f * static_cast<float>(k), 0.6f};
      pad.right_stick = {-0.4f, 0.1f};
      pad.buttons.press(engine::GamepadButton::East);
      people.push_back({Device::of_pad(app.world().spawn(std::move(pad))), k % 2});
    }
    app.insert_resource(Control::make(people, false, sim.world));
    app.insert_resource(std::move(sim));
    app.world().resource<engine::ButtonInput<engine::KeyCode>>().press(engine::KeyCode::KeyW);
    engine::Transform eye = engine::Transform::from_translation({0, 18, 45});
    eye.look_at({0, 0, 0}, {0, 1, 0});
    app.world().spawn(engine::Camera{}, engine::Camera3d{},
                      engine::Projection(engine::PerspectiveProjection{}), eye,
                      kovo_game::view::SidelineCamera{});
    engine::update_cameras(app.world());
  }
};

void run_per_call(benchmark::State& state, engine::Schedule& schedule, engine::World& world) {
  schedule.run(world);  // settles the order and the storages
  for (auto _ : state) {
    schedule.run(world);
    benchmark::ClobberMemory();
  }
}

void BM_ReadFourSeatsFourPadsAndACamera(benchmark::State& state) {
  Match match;
  engine::Schedule schedule;
  schedule.add(engine::system(kovo_game::controls::read));
  run_per_call(state, schedule, match.app.world());
}
BENCHMARK(BM_ReadFourSeatsFourPadsAndACamera);

void BM_FillInputsForSixPlayers(benchmark::State& state) {
  Match match;
  engine::Schedule schedule;
  schedule.add(engine::system(kovo_game::controls::fill_inputs));
  run_per_call(state, schedule, match.app.world());
}
BENCHMARK(BM_FillInputsForSixPlayers);

}  // namespace
