// The AI runtime: six computer players each walking a Goto among the others (so avoidance steers
// every tick), and the six computer players of the determinism test's scene, per tick in ns with
// their heap allocations per tick (0 after warm-up); the AI
// state's blob, encode and decode of a full state (six Brains of 64 nodes), in bytes per second;
// and the offensive court readings, per call on a half-court set; a running set play's tick; and
// one whole AI tick of six computer seats over five scripted court states.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "kovo_sim/ai/coach.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/playbook.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/ai/team.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/tests/ai_scene.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_sim;

// A frame with six computer seats and no input.
ai::Frame six_computers() {
  ai::Frame frame;
  frame.computer.assign(6, 1);
  frame.pad_off.assign(6, 0);
  frame.inputs.assign(6, input::Input{});
  return frame;
}

// Six players in two facing rows, each sent to the far side through the others.
World crossing() {
  std::vector<body::player::Player> ps;
  for (std::size_t i = 0; i < 6; ++i) {
    const float z = static_cast<float>(i % 3) * 6.0f - 6.0f;
    ps.emplace_back(i < 3 ? 0 : 1, std::array<float, 2>{i < 3 ? -12.0f : 12.0f, z}, 0.0f);
  }
  World w(Hoop::native(), std::move(ps), rules::Rules{}, 5);
  w.fit_brains();
  return w;
}

void send(World& w) {
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& at = w.players[i].position;
    w.ai.brains[i].nodes.clear();
    w.ai.brains[i].push(ai::offball::Goto{{-at[0], -at[1] * 0.5f}, true, 3, true, 100000});
  }
}

void BM_SixGotoPlayers(benchmark::State& state) {
  World w = crossing();
  const ai::Frame frame = six_computers();
  for (auto& b : w.ai.brains) b.nodes.reserve(ai::kMaxNodes);
  send(w);
  const World start = w;
  const auto tick = [&] {
    for (std::size_t k = 6; k-- > 0;) {
      const auto in = w.ai_player(frame, k);
      w.players[k].walk(*in, false, body::player::FaceLock{}, 1.0f);
    }
    ++w.tick;
  };
  for (int t = 0; t < 30; ++t) tick();  // warm-up
  const kovo_testkit::Meter meter;
  std::uint64_t ticks = 0;
  // The clock is read only around the restarts (manual time).
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    tick();
    ++ticks;
    if (ticks % 240 == 0) {
      // Back to the start without a copy that allocates: every player turns round.
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      for (std::size_t i = 0; i < 6; ++i) w.players[i].position = start.players[i].position;
      for (std::size_t i = 0; i < 6; ++i) {
        auto& node = w.ai.brains[i].nodes;
        if (node.empty())
          w.ai.brains[i].push(ai::offball::Goto{{-start.players[i].position[0], 0}, true, 3, true, 100000});
      }
      t0 = std::chrono::steady_clock::now();
    }
  }
  state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  state.counters["allocs/tick"] =
      benchmark::Counter(static_cast<double>(meter.count()) / static_cast<double>(ticks));
}
BENCHMARK(BM_SixGotoPlayers)->UseManualTime();

// Three attackers wandering in the front court, the ball passed round them, against three computer
// defenders: the defence coach's tick and the three defenders' runs, per tick, with the heap
// allocations per tick (0 after warm-up).
void BM_ManToManDefence(benchmark::State& state) {
  std::vector<body::player::Player> ps;
  const float s = Hoop::native()[target_hoop(0)].centre[0] < 0.0f ? -1.0f : 1.0f;
  for (std::size_t i = 0; i < 6; ++i) {
    const float z = static_cast<float>(i % 3) * 12.0f - 12.0f;
    ps.emplace_back(i < 3 ? 0 : 1, std::array<float, 2>{s * (i < 3 ? 12.0f : 20.0f), z}, 0.0f);
  }
  World w(Hoop::native(), std::move(ps), rules::Rules{}, 5);
  w.fit_brains();
  w.possession = 0;
  w.ball.state = ball::Held{0};
  const ai::Frame frame = six_computers();
  for (auto& b : w.ai.brains) b.nodes.reserve(ai::kMaxNodes);
  {
    rng::Rng draws = w.generator;
    ai::Ctx ctx = frame.ctx(w, draws, w.ai);
    w.ai.coaches[1].defence.start(ctx, w.ai.brains, 1);
    w.generator = draws;
  }
  std::uint64_t t = 0;
  const auto tick = [&] {
    // The attackers move on a fixed loop; the ball changes hands every 40 ticks.
    for (std::size_t i = 0; i < 3; ++i) {
      const auto a = static_cast<std::uint32_t>((t * 5 + i * 341) % 1024);
      w.players[i].position = {
          s * (18.0f + 8.0f * angle::cos1024(a)),
          14.0f * angle::cos1024((a + 256) & 1023) + static_cast<float>(i) * 4.0f - 4.0f};
    }
    w.ball.state = ball::Held{static_cast<std::size_t>((t / 40) % 3)};
    {
      rng::Rng draws = w.generator;
      ai::Ctx ctx = frame.ctx(w, draws, w.ai);
      w.ai.coaches[1].defence.update(ctx, 1);
      w.generator = draws;
    }
    for (std::size_t k = 3; k < 6; ++k) {
      const auto in = w.ai_player(frame, k);
      w.players[k].walk(*in, false, body::player::FaceLock{}, 1.0f);
    }
    ++w.tick;
    ++t;
  };
  for (int k = 0; k < 60; ++k) tick();  // warm-up
  const kovo_testkit::Meter meter;
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    tick();
    ++ticks;
  }
  state.counters["allocs/tick"] =
      benchmark::Counter(static_cast<double>(meter.count()) / static_cast<double>(ticks));
}
BENCHMARK(BM_ManToManDefence);

// A running set play's tick, `Play::run`, per call: kind 13 (post and cut) and kind 6 (the screen)
// on a half-court set, the play begun afresh whenever it is over; heap allocations per call.
void BM_SetPlayRun(benchmark::State& state) {
  const auto kind = static_cast<std::int32_t>(state.range(0));
  std::vector<body::player::Player> ps;
  const float s = Hoop::native()[target_hoop(0)].centre[0] < 0.0f ? -1.0f : 1.0f;
  const std::array<std::array<float, 2>, 6> at{
      {{12.0f, 4.0f}, {24.0f, -14.0f}, {16.0f, 18.0f}, {18.0f, 3.0f}, {29.0f, -11.0f}, {21.0f, 15.0f}}};
  for (std::size_t i = 0; i < 6; ++i)
    ps.emplace_back(i < 3 ? 0 : 1, std::array<float, 2>{s * at[i][0], at[i][1]}, 0.0f);
  World w(Hoop::native(), std::move(ps), rules::Rules{}, 5);
  w.fit_brains();
  w.possession = 0;
  w.ball.state = ball::Held{0};
  w.players[0].ratings[6] = 0.8f;
  for (std::size_t i = 0; i < 3; ++i) w.ai.brains[i].style = static_cast<std::uint8_t>(i + 1);
  const ai::Frame frame = six_computers();
  for (auto& b : w.ai.brains) b.nodes.reserve(ai::kMaxNodes);
  rng::Rng draws = w.generator;
  ai::plays::Play play;
  {
    ai::Ctx ctx = frame.ctx(w, draws, w.ai);
    play = ai::plays::Play::begin(ctx, w.ai.brains, 0, kind, std::nullopt);
  }
  const ai::plays::Play start = play;
  const std::vector<ai::Brain> begun = w.ai.brains;
  ai::Ctx ctx = frame.ctx(w, draws, w.ai);
  const auto restart = [&] {
    play = start;
    for (std::size_t i = 0; i < 6; ++i)
      w.ai.brains[i].nodes.assign(begun[i].nodes.begin(), begun[i].nodes.end());
  };
  for (int k = 0; k < 30; ++k) play.run(ctx, w.ai.brains, 0);  // warm-up
  restart();
  const kovo_testkit::Meter meter;
  std::uint64_t calls = 0;
  // The clock is read only around the restarts (manual time).
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    play.run(ctx, w.ai.brains, 0);
    ++calls;
    if (play.done(ctx, w.ai.brains, 0) || play.age > 400) {
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      restart();
      t0 = std::chrono::steady_clock::now();
    }
  }
  state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  state.counters["allocs/call"] =
      benchmark::Counter(static_cast<double>(meter.count()) / static_cast<double>(calls));
}
BENCHMARK(BM_SetPlayRun)->Arg(13)->Arg(6)->UseManualTime();

// The determinism test's scene (kovo_sim/tests/ai_scene.hpp): six computer players in a half-court
// set, a screen, then a loose-ball chase. The time is that of the six `ai_player` calls of a tick
// alone; the allocations per tick count those calls too (0 after warm-up).
void BM_SceneSixPlayers(benchmark::State& state) {
  const disc::Data disc = ai_scene::data();
  const ai::Frame frame = ai_court_fixture::computers(6);
  const World start = ai_scene::scene(disc);
  World w = start;
  ai_scene::reserve(w);
  for (int t = 0; t < 20; ++t) ai_scene::step(w, frame);  // warm-up
  std::optional<kovo_testkit::Meter> meter;
  meter.emplace();
  std::size_t allocations = 0;
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    if (w.tick == 300) {
      // The scene again from the start: a copy that allocates, outside the count.
      allocations += meter->count();
      meter.reset();
      w = start;
      ai_scene::reserve(w);
      for (int t = 0; t < 20; ++t) ai_scene::step(w, frame);
      meter.emplace();
    }
    std::chrono::steady_clock::duration spent{};
    ai_scene::step(w, frame, [&](std::size_t p) {
      const auto begin = std::chrono::steady_clock::now();
      std::optional<input::Input> in = w.ai_player(frame, p);
      spent += std::chrono::steady_clock::now() - begin;
      return in;
    });
    state.SetIterationTime(std::chrono::duration<double>(spent).count());
    ++ticks;
  }
  allocations += meter->count();
  state.counters["allocs/tick"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(ticks));
}
BENCHMARK(BM_SceneSixPlayers)->UseManualTime();

ai::State full_state() {
  ai::State s;
  s.brains.resize(6);
  for (std::size_t i = 0; i < 6; ++i) {
    for (std::size_t k = 0; k < ai::kMaxNodes; ++k) {
      switch (k % 4) {
        case 0:
          s.brains[i].push(ai::defence::Defense{});
          break;
        case 1:
          s.brains[i].push(ai::picks::RunPick{.screener = 1, .spot = {12.5f, -3.0f}});
          break;
        case 2:
          s.brains[i].push(ai::offball::Goto{{-20.0f, 7.25f}, true, 3, false, 300});
          break;
        default:
          s.brains[i].push(ai::offence::Feeder{.receiver = 2, .spot = {30.0f, 10.0f}});
          break;
      }
      s.brains[i].nodes.back().age = static_cast<std::uint16_t>(k * 1000);
      s.brains[i].nodes.back().started = k % 2 == 0;
    }
    s.brains[i].motion.history.fill(1000 - static_cast<std::int32_t>(i));
  }
  return s;
}

void BM_EncodeFullState(benchmark::State& state) {
  const ai::State s = full_state();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto blob = s.encode();
    bytes = blob.size();
    benchmark::DoNotOptimize(blob.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["blob bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeFullState);

void BM_DecodeFullState(benchmark::State& state) {
  const auto blob = full_state().encode();
  for (auto _ : state) {
    auto back = ai::State::decode(blob);
    if (!back) {
      state.SkipWithError(back.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(back->brains.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * blob.size()));
}
BENCHMARK(BM_DecodeFullState);

// --- The court readings, per call -------------------------------------------------------------------

// A half-court set: team 0's holder 20 ft out with his man in front, two team-mates on the wings,
// the other two defenders between them and the hoop; good trick and dunk ratings, so that `build`
// forms chords.
World half_court() {
  std::vector<body::player::Player> ps;
  const std::array<std::array<float, 2>, 6> at{
      {{16.75f, 0.0f}, {22.0f, 18.0f}, {22.0f, -18.0f}, {20.0f, 1.0f}, {26.0f, 12.0f}, {28.0f, -10.0f}}};
  for (std::size_t i = 0; i < 6; ++i) ps.emplace_back(i < 3 ? 0 : 1, at[i], 0.0f);
  World w(Hoop::native(), std::move(ps), rules::Rules{}, 5);
  w.fit_brains();
  w.possession = 0;
  w.ball.state = ball::Held{0};
  w.players[0].ratings[2] = 0.9f;
  w.players[0].ratings[6] = 0.9f;
  return w;
}

// Runs `call(ctx, player)` once an iteration, over the three attackers in turn.
template <class F>
void per_call(benchmark::State& state, F call) {
  World w = half_court();
  const ai::Frame frame = six_computers();
  rng::Rng draws = w.generator;
  ai::Ctx ctx = frame.ctx(w, draws, w.ai);
  std::size_t p = 0;
  for (auto _ : state) {
    call(ctx, w.ai.brains[p], p);
    p = p == 2 ? 0 : p + 1;
  }
}

void BM_Openness(benchmark::State& state) {
  per_call(state, [](ai::Ctx& ctx, ai::Brain&, std::size_t p) {
    benchmark::DoNotOptimize(ai::offence::openness(ctx, p));
  });
}
BENCHMARK(BM_Openness);

void BM_PathOpenIgnoring(benchmark::State& state) {
  per_call(state, [](ai::Ctx& ctx, ai::Brain&, std::size_t p) {
    benchmark::DoNotOptimize(ai::offence::path_open_ignoring(ctx, p, std::array<std::int32_t, 3>{0, 1, 2}));
  });
}
BENCHMARK(BM_PathOpenIgnoring);

void BM_Quality(benchmark::State& state) {
  per_call(state, [](ai::Ctx& ctx, ai::Brain&, std::size_t p) {
    benchmark::DoNotOptimize(ai::offence::quality(ctx, p));
  });
}
BENCHMARK(BM_Quality);

void BM_SpotIn(benchmark::State& state) {
  std::uint32_t zone = 0;
  per_call(state, [&](ai::Ctx& ctx, ai::Brain&, std::size_t p) {
    benchmark::DoNotOptimize(ai::offence::spot_in(ctx, p, zone, false));
    zone = zone == 6 ? 0 : zone + 1;
  });
}
BENCHMARK(BM_SpotIn);

void BM_ShouldJuke(benchmark::State& state) {
  per_call(state, [](ai::Ctx& ctx, ai::Brain&, std::size_t p) {
    ctx.game.held_ticks = 30;
    benchmark::DoNotOptimize(ai::offence::should_juke(ctx, p, {36.75f, 0.0f}));
  });
}
BENCHMARK(BM_ShouldJuke);

void BM_BuildWithChords(benchmark::State& state) {
  per_call(state, [](ai::Ctx& ctx, ai::Brain& brain, std::size_t p) {
    brain.pad.buttons = 0;
    benchmark::DoNotOptimize(ai::offence::build(ctx, brain, p, 0x90));
  });
}
BENCHMARK(BM_BuildWithChords);

// One AI tick of a 3-on-3 with six computer seats (the Brain check and the team pass of
// `World::ai_team_step`, then the six `ai_player` calls in the six-slot order), the players moved by
// `Player::walk` and a ball in flight or rolling moved by its physics between ticks, over five
// scripted court states: a throw-in, a fast break, a set play in the half court against the man
// defence, a shot in the air and a loose-ball scramble; each in ns per tick with its heap
// allocations per tick (any after the 60-tick warm-up fails the benchmark), their mean, and the two
// team coaches' `team::update` alone; and the playbook's choice of a set play alone, per call.
enum Scene : std::int64_t { kThrowIn, kFastBreak, kSetPlay, kShotUp, kScramble, kScenes };

const char* const kSceneNames[kScenes] = {"throw-in", "fast break", "set play", "shot in the air",
                                          "loose-ball scramble"};

// Team 0 (players 0..2) attacks the hoop on side `s` of the court.
float attack_side() { return Hoop::native()[target_hoop(0)].centre[0] < 0.0f ? -1.0f : 1.0f; }

World scene_court(const std::array<std::array<float, 2>, 6>& at, std::uint32_t phase, std::int32_t side) {
  const float s = attack_side();
  std::vector<body::player::Player> ps;
  for (std::size_t i = 0; i < 6; ++i)
    ps.emplace_back(i < 3 ? 0 : 1, std::array<float, 2>{s * at[i][0], at[i][1]}, 0.0f);
  World w(Hoop::native(), std::move(ps), rules::Rules{}, 5);
  w.fit_brains();
  w.possession = side == 1 ? 1 : 0;
  w.restart = 0;
  w.phase.state = phase;
  w.phase.side = side;
  for (auto& b : w.ai.brains) b.nodes.reserve(ai::kMaxNodes);
  return w;
}

World coached_half_court() {
  World w = scene_court(
      {{{16.75f, 0.0f}, {22.0f, 16.0f}, {28.0f, -7.0f}, {30.0f, 6.0f}, {34.0f, 14.0f}, {34.0f, -12.0f}}}, 5,
      0);
  w.ball.state = ball::Held{0};
  return w;
}

World scene(Scene k) {
  const float s = attack_side();
  switch (k) {
    case kThrowIn: {
      // Team 1 throws in from the side line in its back court after a basket.
      World w = scene_court(
          {{{20.0f, 4.0f}, {28.0f, -10.0f}, {10.0f, 12.0f}, {8.0f, 27.0f}, {-4.0f, 6.0f}, {24.0f, -2.0f}}}, 6,
          1);
      w.restart = 1;
      w.restart_clock = 1000.0f;
      w.restart_team = 1;
      w.ball.state = ball::Held{3};
      w.ball.carry(w.players[3]);
      return w;
    }
    case kFastBreak: {
      // Team 0's carrier leaves its own end with two lanes filling and the defence running back.
      World w = scene_court({{{-30.0f, 0.0f},
                              {-24.0f, 18.0f},
                              {-26.0f, -18.0f},
                              {-20.0f, 4.0f},
                              {-12.0f, -10.0f},
                              {2.0f, 8.0f}}},
                            4, 0);
      w.ball.state = ball::Held{0};
      w.ball.carry(w.players[0]);
      return w;
    }
    case kSetPlay:
      return coached_half_court();
    case kShotUp: {
      // Player 0's shot from 20 ft on its way up; everyone else waits under the hoop.
      World w = scene_court(
          {{{16.75f, 0.0f}, {30.0f, 12.0f}, {26.0f, -14.0f}, {19.0f, 2.0f}, {32.0f, 6.0f}, {30.0f, -8.0f}}},
          3, 0);
      w.ball.state = ball::Shot{};
      w.ball.shot = ball::ShotFlight{};
      w.ball.shot->hoop = target_hoop(0);
      w.ball.position = {s * 17.5f, 8.0f, 0.0f};
      w.ball.velocity = {s * 16.0f, 20.0f, 0.0f};
      w.ball.airborne = true;
      return w;
    }
    case kScramble:
    default: {
      // A loose ball rolling across the free-throw line between all six.
      World w = scene_court(
          {{{12.0f, 6.0f}, {24.0f, -14.0f}, {4.0f, -4.0f}, {18.0f, 2.0f}, {28.0f, 10.0f}, {8.0f, 12.0f}}}, 2,
          -1);
      w.ball.state = ball::Loose{};
      w.ball.position = {s * 14.0f, ball::kRadius, -6.0f};
      w.ball.velocity = {s * 3.0f, 0.0f, 5.0f};
      return w;
    }
  }
}

// The scene as it was at its start, put back without a copy that allocates.
struct SceneStart {
  explicit SceneStart(const World& w) : ball(w.ball) {
    for (std::size_t i = 0; i < 6; ++i) at[i] = w.players[i].position;
  }
  void restore(World& w) const {
    for (std::size_t i = 0; i < 6; ++i) w.players[i].position = at[i];
    w.ball = ball;
  }
  std::array<std::array<float, 2>, 6> at{};
  ball::Ball ball;
};

std::array<std::array<float, 3>, 2> hoop_centres(const World& w) {
  return {w.hoops[0].centre, w.hoops[1].centre};
}

// The players' runs after the team pass, and their walks; a ball nobody holds flies or rolls on.
void run_players(World& w, const ai::Frame& frame) {
  for (std::size_t k = 0; k < 6; ++k) {
    const std::size_t p = w.update_order[k];
    const auto in = w.ai_player(frame, p);
    w.players[p].walk(*in, false, body::player::FaceLock{}, 1.0f);
  }
  if (!std::holds_alternative<ball::Held>(w.ball.state)) (void)w.ball.step(hoop_centres(w), {});
  ++w.tick;
}

void ai_tick(World& w, const ai::Frame& frame) {
  w.ai_team_step(frame);
  run_players(w, frame);
}

// A scene warmed up and ready to be timed, back at its start every 240 ticks. `allocations` counts
// what its ticks allocate while a meter runs (the benchmark's own bookkeeping left out).
struct TimedScene {
  explicit TimedScene(Scene k) : w(scene(k)), start(w) {
    for (int t = 0; t < 60; ++t) ai_tick(w, frame);
  }
  void tick(const kovo_testkit::Meter& meter) {
    const std::size_t before = meter.count();
    ai_tick(w, frame);
    if (++ticks % 240 == 0) start.restore(w);
    allocations += meter.count() - before;
  }
  World w;
  SceneStart start;
  ai::Frame frame = six_computers();
  std::uint64_t ticks = 0;
  std::size_t allocations = 0;
};

void report_allocations(benchmark::State& state, std::size_t allocations, std::uint64_t ticks) {
  state.counters["allocs/tick"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(ticks));
  if (allocations != 0) state.SkipWithError("the AI tick allocated after its warm-up");
}

void BM_AiTick(benchmark::State& state) {
  const auto k = static_cast<Scene>(state.range(0));
  state.SetLabel(kSceneNames[k]);
  TimedScene scene(k);
  const kovo_testkit::Meter meter;
  for (auto _ : state) scene.tick(meter);
  report_allocations(state, scene.allocations, scene.ticks);
}
BENCHMARK(BM_AiTick)->DenseRange(kThrowIn, kScramble);

// The five scenes in turn, one tick of each per five iterations: the time per iteration is their mean.
void BM_AiTickMean(benchmark::State& state) {
  std::vector<TimedScene> scenes;
  scenes.reserve(kScenes);
  for (std::int64_t k = 0; k < kScenes; ++k) scenes.emplace_back(static_cast<Scene>(k));
  std::uint64_t ticks = 0;
  const kovo_testkit::Meter meter;
  for (auto _ : state) scenes[ticks++ % kScenes].tick(meter);
  std::size_t allocations = 0;
  for (const TimedScene& s : scenes) allocations += s.allocations;
  report_allocations(state, allocations, ticks);
}
BENCHMARK(BM_AiTickMean);

// Both teams' `team::update` of a tick alone, on the court view the team pass builds; the rest of
// the tick runs untimed, so the court moves on as in `BM_AiTick`.
void BM_TeamUpdate(benchmark::State& state) {
  const auto k = static_cast<Scene>(state.range(0));
  state.SetLabel(kSceneNames[k]);
  TimedScene scene(k);
  World& w = scene.w;
  std::size_t allocations = 0;
  const kovo_testkit::Meter meter;
  for (auto _ : state) {
    const std::size_t before = meter.count();
    ai::track(w.ai.game, w, scene.frame.computer);
    rng::Rng draws = w.generator;
    ai::Ctx ctx = scene.frame.ctx(w, draws, w.ai);
    const auto begin = std::chrono::steady_clock::now();
    ai::team::update(ctx, w.ai.coaches, w.ai.brains, 0);
    ai::team::update(ctx, w.ai.coaches, w.ai.brains, 1);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    w.ai.game = ctx.game;
    w.generator = draws;
    run_players(w, scene.frame);
    if (++scene.ticks % 240 == 0) scene.start.restore(w);
    allocations += meter.count() - before;
  }
  report_allocations(state, allocations, scene.ticks);
}
BENCHMARK(BM_TeamUpdate)->DenseRange(kThrowIn, kScramble)->UseManualTime();

void BM_PlaybookSelect(benchmark::State& state) {
  World w = coached_half_court();
  const ai::Frame frame = six_computers();
  w.ai.brains[0].style = 1;
  w.ai.brains[1].style = 2;
  w.ai.brains[2].style = 3;
  rng::Rng draws = w.generator;
  ai::Ctx ctx = frame.ctx(w, draws, w.ai);
  std::vector<ai::Brain> brains = w.ai.brains;
  for (auto& b : brains) b.nodes.reserve(ai::kMaxNodes);
  ai::playbook::Playbook book;
  for (auto _ : state) {
    book.play = ai::plays::Play{};
    ai::playbook::select(ctx, book, brains, 0, false);
    benchmark::DoNotOptimize(book.play.kind);
  }
}
BENCHMARK(BM_PlaybookSelect);

}  // namespace
