// The sound formats' and the sound-script engine's costs: XA and VAG decoding in MB/s of coded
// data, the SCHl reader in samples per second with its allocations per data chunk (0 once its
// buffer has grown), one engine step of 50 instances of a 40-node module (LFOs, ramps,
// arithmetic, delay lines, random choices, counters and a playing voice); and the game side: the
// effects mixer's block of 256 frames with 16, 64 and 256 voices (items are output frames, so
// the time per item is the cost of one frame; allocations per block: 0 once every voice plays),
// and one fixed step's match events turned into sound events.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kovo_audio/aems/engine.hpp"
#include "kovo_audio/sound/adpcm.hpp"
#include "kovo_audio/sound/schl.hpp"
#include "kovo_game/sound/match_events.hpp"
#include "kovo_game/sound/sfx.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/media/sound_writer.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <benchmark/benchmark.h>

namespace {

std::array<std::int8_t, 28> codes(std::uint32_t& seed) {
  std::array<std::int8_t, 28> c{};
  for (auto& k : c) {
    seed = seed * 1664525u + 1013904223u;
    k = static_cast<std::int8_t>(static_cast<int>(seed >> 28) - 8);
  }
  return c;
}

// About 1 MiB of coded frames of each kind.
const std::vector<std::uint8_t>& xa_data() {
  static const std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> out;
    std::uint32_t seed = 7;
    while (out.size() < (1u << 20)) {
      const auto f = kovo_testkit::xa_frame(static_cast<std::uint8_t>(out.size() / 15 % 4), 4, codes(seed));
      out.insert(out.end(), f.begin(), f.end());
    }
    return out;
  }();
  return data;
}

const std::vector<std::uint8_t>& vag_data() {
  static const std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> out;
    std::uint32_t seed = 9;
    while (out.size() < (1u << 20)) {
      const auto f =
          kovo_testkit::vag_frame(static_cast<std::uint8_t>(out.size() / 16 % 5), 8, 0, codes(seed));
      out.insert(out.end(), f.begin(), f.end());
    }
    return out;
  }();
  return data;
}

void BM_XaDecode(benchmark::State& state) {
  const auto& data = xa_data();
  const std::size_t samples = data.size() / 15 * 28;
  for (auto _ : state) {
    auto out = kovo_audio::adpcm::qw_xa_frames(0, 0, data, 0, samples);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_XaDecode)->Unit(benchmark::kMillisecond);

void BM_VagDecode(benchmark::State& state) {
  const auto& data = vag_data();
  const std::size_t samples = data.size() / 16 * 28;
  for (auto _ : state) {
    auto out = kovo_audio::adpcm::vag(data, samples);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_VagDecode)->Unit(benchmark::kMillisecond);

// A repeating reader over a stereo 22050 Hz stream of data chunks of 64 frames (1792 samples a
// channel), read one chunk's worth of samples per iteration.
void BM_SchlReader(benchmark::State& state) {
  constexpr std::size_t kChunkFrames = 64;
  const auto file = std::make_shared<const std::vector<std::uint8_t>>(
      kovo_testkit::schl_stream(22050, 2, 4096, kChunkFrames));
  const auto streams = kovo_audio::schl::streams(*file);
  if (!streams || streams->size() != 1) {
    state.SkipWithError(streams ? "no stream" : streams.error().message().c_str());
    return;
  }
  kovo_audio::schl::Reader reader(streams->front(), file, true);
  const std::size_t per_chunk = 2 * kChunkFrames * 28;
  // One pass over the stream grows the buffer to its largest chunk.
  for (std::size_t i = 0; i < 2 * 4096 * 28; ++i) benchmark::DoNotOptimize(reader.next());
  const kovo_testkit::Meter meter;
  std::int64_t sum = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < per_chunk; ++i) sum += reader.next().value_or(0);
  }
  benchmark::DoNotOptimize(sum);
  const double chunks = static_cast<double>(state.iterations());
  state.counters["allocs/chunk"] = static_cast<double>(meter.count()) / chunks;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * per_chunk));
}
BENCHMARK(BM_SchlReader);

// Starts every voice and keeps it playing.
class Playing : public kovo_audio::aems::Mixer {
 public:
  kovo_audio::aems::Started start(std::size_t, std::uint64_t, const kovo_audio::aems::VoiceParams&) override {
    return {true, ++last_};
  }
  void update(std::uint32_t, const kovo_audio::aems::VoiceParams&) override {}
  void stop(std::uint32_t) override {}
  std::optional<kovo_audio::aems::VoiceStatus> status(std::uint32_t) override {
    return kovo_audio::aems::VoiceStatus{100, 900};
  }

 private:
  std::uint32_t last_ = 0;
};

// Five runs of eight nodes: a constant period and amplitude, a sine LFO, a ramp toward it, a
// capped sum, a delay line, a uniform random choice, a range lookup and a counter; node 0 (the
// first constant) is replaced by the hold that starts the module, the last lookup by a voice
// gated by it and the last counter by a hold.
kovo_testkit::AbkFile busy_program() {
  using kovo_testkit::AbkNode;
  std::vector<AbkNode> nodes;
  for (std::uint16_t run = 0; run < 5; ++run) {
    const std::uint16_t i = static_cast<std::uint16_t>(8 * run);
    nodes.push_back(AbkNode{
        i, 20, 1, {{{std::uint16_t(i + 1), 0}, {std::uint16_t(i + 1), 1}, {std::uint16_t(i + 2), 0}}}, {40}});
    nodes.push_back(AbkNode{i + 1u, 21, 2, {{{std::uint16_t(i + 2), 2}, {std::uint16_t(i + 3), 1}}}, {0}});
    nodes.push_back(AbkNode{i + 2u, 31, 3, {{{std::uint16_t(i + 3), 0}}}});
    nodes.push_back(
        AbkNode{i + 3u, 11, 3, {{{std::uint16_t(i + 4), 0}, {std::uint16_t(i + 6), 0}}}, {3, 100000}});
    nodes.push_back(AbkNode{i + 4u, 19, 2, {{{std::uint16_t(i + 5), 0}}}, {50}});
    nodes.push_back(AbkNode{i + 5u, 8, 1, {{{std::uint16_t(i + 7), 0}}}, {0, 9, 0, 1}});
    nodes.push_back(AbkNode{i + 6u, 17, 1, {{{std::uint16_t(i + 7), 1}}}, {0, 0x00000005, 100}});
    nodes.push_back(AbkNode{i + 7u, 7, 2, {}, {0, 100, 1}});
  }
  // The hold gates the voice and the last sum sets its volume; a last hold of no inputs keeps
  // the instances running.
  nodes[0] = AbkNode{0, 1, 0, {{{38, 7}}}};
  nodes[35].ports[0].push_back({38, 2});
  AbkNode voice{38, 4, 11};
  voice.sounds = {0x4001};
  nodes[38] = voice;
  nodes[39] = AbkNode{39, 1, 0};
  kovo_testkit::AbkFile f;
  f.modules = {kovo_testkit::AbkModule{1, 50, 0, nodes}};
  return f;
}

void BM_EngineTick(benchmark::State& state) {
  using namespace kovo_audio::aems;
  kovo_testkit::AemMap m;
  m.targets = {{0, 1, 0}};
  m.events = {kovo_testkit::AemEvent{{}, {0}, {}, {}}};
  auto map = EventMap::parse(kovo_testkit::aem_map(m));
  auto program = Program::parse(kovo_testkit::abk_file(busy_program()));
  if (!map || !program) {
    state.SkipWithError("the benchmark's program does not parse");
    return;
  }
  Engine engine(std::move(*map), 1);
  engine.load(std::move(*program));
  Playing mixer;
  const std::int32_t event[] = {0};
  for (int i = 0; i < 50; ++i) engine.fire(event, mixer);
  if (engine.slots()[0]->instances[0].size() != 50) {
    state.SkipWithError("fewer than 50 instances");
    return;
  }
  for (auto _ : state) engine.tick(mixer);
  if (engine.slots()[0]->instances[0].size() != 50) state.SkipWithError("instances ended");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 50 * 40));
}
BENCHMARK(BM_EngineTick)->Unit(benchmark::kMicrosecond);

// Posts a voice's start; out of line, as the mixer link posts it.
[[gnu::noinline]] void post_start(kovo_game::sfx::LockedBus& bus, kovo_game::sfx::Src src, std::uint32_t id,
                                  const kovo_game::sfx::VoiceParams& p) {
  bus.bus.cmds.emplace_back(kovo_game::sfx::cmd::Start{std::move(src), id, 22050, p});
}

// Half the voices play looped 22050 Hz clips of one second, half repeating stereo 22050 Hz
// streams, each at its own pitch and pan.
void BM_SfxRefill(benchmark::State& state) {
  using namespace kovo_game::sfx;
  const auto voices = static_cast<std::size_t>(state.range(0));
  const auto file =
      std::make_shared<const std::vector<std::uint8_t>>(kovo_testkit::schl_stream(22050, 2, 256, 16));
  auto stream = kovo_audio::schl::Stream::at(*file, 0);
  if (!stream) {
    state.SkipWithError(stream.error().message().c_str());
    return;
  }
  auto samples = std::make_shared<std::vector<float>>(22050);
  for (std::size_t i = 0; i < samples->size(); ++i)
    (*samples)[i] = static_cast<float>(i % 200) / 400.0f - 0.25f;
  const auto bus = std::make_shared<LockedBus>();
  SfxSource source(bus);
  for (std::size_t v = 0; v < voices; ++v) {
    const VoiceParams p{
        static_cast<std::uint16_t>(3000 + 37 * v), 20000, static_cast<std::uint16_t>(v * 997), 0, 0, 32767};
    const auto id = static_cast<std::uint32_t>(v + 1);
    if (v % 2 == 0) {
      post_start(*bus, ClipSrc{samples, samples->size(), 1, 22050, std::pair{100u, 22050u}}, id, p);
    } else {
      post_start(*bus, StreamSrc{kovo_audio::schl::Reader(*stream, file, true), 2}, id, p);
    }
  }
  // Enough blocks for every stream reader to pass its stream once and grow its buffer.
  for (int i = 0; i < 64; ++i) source.refill();
  if (source.voice_count() != voices) {
    state.SkipWithError("voices ended");
    return;
  }
  const kovo_testkit::Meter meter;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) source.refill();
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  float sample = 0.0f;
  source.read({&sample, 1});
  benchmark::DoNotOptimize(sample);
  state.counters["allocs/block"] =
      static_cast<double>(meter.count()) / static_cast<double>(state.iterations());
  // The share of one core the mixer takes to keep up with the device: a block every 256 / 48000 s.
  // The goal is under 1 % with 64 voices (`vs_goal`, below 1 meets it).
  const double block_seconds = static_cast<double>(SfxSource::kBlockFrames) / 48000.0;
  const double core_share = spent.count() / static_cast<double>(state.iterations()) / block_seconds;
  state.counters["core_share"] = core_share;
  state.counters["vs_goal"] = core_share / 0.01;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * SfxSource::kBlockFrames));
}
BENCHMARK(BM_SfxRefill)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// A fixed step with a busy event list (31 events of every kind that sounds) into an engine whose
// event map knows every event number.
void BM_FireEvents(benchmark::State& state) {
  using namespace kovo_sim::event;
  kovo_testkit::AemMap m;
  m.events.resize(82);
  auto map = kovo_audio::aems::EventMap::parse(kovo_testkit::aem_map(m));
  if (!map) {
    state.SkipWithError(map.error().message().c_str());
    return;
  }
  kovo_game::sfx::Effects fx{kovo_audio::aems::Engine(std::move(*map), 1)};
  fx.builds = {0, 1, 2, 0, 1, 2};
  fx.signatures = {0, 8, 0, 16, 0, 0};
  std::vector<kovo_sim::body::player::Player> players;
  for (int i = 0; i < 6; ++i) {
    players.emplace_back(static_cast<std::size_t>(i / 3), std::array<float, 2>{i * 4.0f - 10.0f, i * 1.5f},
                         0.0f);
  }
  kovo_sim::World world = kovo_sim::World::from_generator(kovo_sim::Hoop::native(), std::move(players), {},
                                                          kovo_sim::rng::Rng(3));
  world.restart = 0;
  world.tick = 1000;
  world.toss.state = 2;
  const kovo_sim::rules::kovo::Basket dunk{3, 1, 0};
  const std::vector<kovo_sim::Event> events{Shot{1, 0, 2},
                                            Layup{2},
                                            Score{0, 1, 2, dunk},
                                            RimOut{},
                                            Block{4, 1},
                                            Pass{0, 1},
                                            Catch{1},
                                            Steal{3, 1, false},
                                            Counter{4, 0},
                                            Rebound{5},
                                            ShotClockViolation{1},
                                            Trick{1, 2, 10, 4, 0},
                                            Combo{0, 6000},
                                            BrevantoReady{1},
                                            MeterDropped{1},
                                            Pocket{1},
                                            Cancel{0},
                                            Brevanto{3, 1},
                                            NoTurbo{2},
                                            TakeOff{3, false, 2, 53},
                                            Launched{0, 1, true, true},
                                            Goaltend{4, 1},
                                            Dive{2},
                                            Dribble{0},
                                            Pick{1, 4},
                                            Reach{5, false},
                                            Jump{4, true},
                                            Slam{3, 1},
                                            TakeOff{0, true, 0, 0},
                                            Trick{4, 1, 18, 2, 0},
                                            GameOver{0}};
  const glm::mat4 camera = glm::mat4(1.0f);
  float clock = 24.0f;
  for (auto _ : state) {
    clock = clock <= 0.0f ? 24.0f : clock - 1.0f / 60.0f;
    world.shot_clock = clock;
    world.ball.velocity[1] = -world.ball.velocity[1] + 0.5f;
    const kovo_game::sfx::MatchView view{world, events, false, false, 0, nullptr, std::nullopt, camera};
    kovo_game::sfx::fire_events(fx, view);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FireEvents)->Unit(benchmark::kMicrosecond);

}  // namespace
