// What one pose_at call costs deep into a long playback program. The match replays each shown
// player's program from tick 0 every frame, so the cost grows with the tick: the figures are per
// call at ticks from one second to almost a minute into the move, with the steps per second.
#include "kovo_assets/motion/playback.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "testkit/executable/elf_writer.hpp"
#include "testkit/executable/scripts_writer.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_assets;

constexpr std::uint32_t kScript = 0x480000;

class FixedClock final : public playback::Clock {
 public:
  std::optional<std::uint32_t> frames(std::uint32_t clip) const override { return 30 + clip % 7; }
  std::optional<std::uint32_t> flight() const override { return 400; }
  bool left_hand() const override { return true; }
  std::optional<std::uint32_t> landing() const override { return 900; }
};

// A script of 600 instructions: fades, held frames, moves of every timing and play-to-ends, then
// the end. Compiled the way the client compiles it.
Result<playback::Program> long_program() {
  kovo_testkit::Bytecode code;
  for (int i = 0; code.size() < 8000; ++i) {
    code.blend(static_cast<std::uint32_t>(i % 11), i % 5, 4, {{0xF8, 3}})
        .step(3)
        .move_by(2, 5)
        .move_to(static_cast<std::int8_t>(i % 20), i % 2 ? 0xFD : 0xFE)
        .play_to_end(1.5f)
        .marker(static_cast<std::uint32_t>(100 + i));
  }
  code.end();
  const std::vector<std::uint8_t> exe = kovo_testkit::ElfBuilder().segment(kScript, code).build();
  return playback::compile(exe, kScript, 0);
}

void BM_PoseAtDeepTick(benchmark::State& state) {
  const auto compiled = long_program();
  if (!compiled) {
    state.SkipWithError(compiled.error().to_string().c_str());
    return;
  }
  const playback::Program& program = *compiled;
  const FixedClock clock;
  const auto tick = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(playback::pose_at(program, tick, clock));
  state.counters["ops"] = static_cast<double>(program.ops.size());
  state.counters["steps/s"] = benchmark::Counter(
      static_cast<double>(tick + 1) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PoseAtDeepTick)->Arg(60)->Arg(600)->Arg(3000);

}  // namespace
