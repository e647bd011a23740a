// One tick of a running staged special move: six bound roles, each played by its native clock
// over cycling tracks of 60 frames, and the ball passed from role to role every 20 frames (15
// ticks in the air, caught in the next role's staged hand). The scene runs 600 frames (ten
// seconds); when it ends the world goes back to its first tick.
#include <array>
#include <memory>
#include <vector>

#include "kovo_sim/tests/brevanto_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_sim;
namespace bf = brevanto_fixture;

brevanto::Config passing_config() {
  brevanto::Config c = bf::valid_config();
  brevanto::SequencePlan& p = c.plans[0];
  p.frames = 600;
  p.end_frame.reset();
  p.hold.reset();
  p.rerun.reset();
  p.finishers.clear();
  p.curves.clear();
  p.actors.clear();
  p.ball_cues.clear();
  for (std::uint32_t start = 0; start < p.frames; start += 60) {
    for (std::uint16_t role = 0; role < 6; ++role) {
      const float x = static_cast<float>(role) * 3.0f - 7.5f + static_cast<float>(start) * 0.01f;
      brevanto::ActorTrack a = bf::track(role, start, x, 2.0f, 0.5f);
      a.ticks = 60;
      a.native = bf::playback(31, 200, start == 0, true);
      p.actors.push_back(a);
    }
  }
  for (std::uint32_t k = 0; 20 * k + 1 < p.frames; ++k) {
    p.ball_cues.push_back(
        bf::cue(20 * k + 1, 15, 0, static_cast<std::int16_t>(k % 6), static_cast<std::int16_t>((k + 1) % 6)));
  }
  return c;
}

World running_scene(const std::shared_ptr<const brevanto::Config>& config) {
  World w(Hoop::native(), bf::six_players(), rules::Rules{}, 1);
  w.staged_config = config;
  w.restart = 0;
  w.ball.state = ball::Held{3};
  (void)w.request_staged(3);
  w.promote_staged();
  w.promote_staged();
  return w;
}

void BM_StepStagedPerTick(benchmark::State& state) {
  const auto config = std::make_shared<const brevanto::Config>(passing_config());
  const World start = running_scene(config);
  World w = start;
  if (!w.staged.sequence) {
    state.SkipWithError("the scene did not start");
    return;
  }
  std::size_t catches = 0;
  for (auto _ : state) {
    w.step_staged();
    for (const Event& e : w.events) catches += e.get_if<event::Catch>() != nullptr ? 1 : 0;
    w.events.clear();
    if (!w.staged.sequence) w = start;  // one copy of the world every 600 ticks
  }
  // One catch every 20 ticks shows the passes are caught.
  state.counters["catches_per_tick"] =
      benchmark::Counter(static_cast<double>(catches) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StepStagedPerTick)->Unit(benchmark::kMicrosecond);

}  // namespace
