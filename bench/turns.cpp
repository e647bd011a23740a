// The six players' turns of one tick in a busy moment, phase by phase: two shooters 150 to 250
// frames into the scripted moves of their jump shots, a rebounder whose jump re-aims at its
// take-off tick over the ball's forecast, a trickster whose trick follows its clip's root, a
// walker whose gait is chosen anew, and a player standing by. The moves go on from call to call,
// as in a match (the world's replay memo carries them a tick further each time); the rebounder,
// the ball, the generator and the tick record start afresh every call, and the whole world every
// 100 calls (that call's replays from the moves' start are timed, a hundredth of the figure).
// A phase's entry times only that phase (for every player, in the tick's visiting order), "turn"
// times all phases of the six turns at once, and "clock" is the timing's own cost, to subtract
// from a phase's figure. Per entry: the time per call of six turns, the time per player and the
// heap allocations of the timed calls (0 expected).
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kovo_sim/body/rebound.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_sim;
namespace sf = step_fixture;

constexpr std::uint16_t kTrick = 5;

World busy() {
  // A program that sweeps its clip's frames back and forth and never ends, so that 500 frames in
  // a scripted move's replay has a long way behind it.
  const sf::Program sweeping{sf::blend(pose_fixture::kRamp, 0, 3), sf::sweep(9, 9), sf::sweep(0, 9),
                             sf::go_to(1)};
  World w = body_world_fixture::posed_world({{0, 20.0f, 4.0f, 0.0f},
                                             {0, 24.0f, -6.0f, 0.5f},
                                             {1, 30.0f, 1.0f, 1.0f},
                                             {0, -10.0f, 8.0f, 1.5f},
                                             {1, 0.0f, -10.0f, 2.0f},
                                             {1, -25.0f, 0.0f, 2.5f}},
                                            body_world_fixture::poses(),
                                            sf::tables({{{sf::Table::JumpShot, 0}, sweeping},
                                                        {{sf::Table::JumpShot, 1}, sweeping},
                                                        {{sf::Table::Trick, kTrick}, sweeping}}));
  w.restart = 0;
  w.phase.state = 3;
  w.possession = 0;

  // The ball falls off the rim of hoop 0 (x = +36.75).
  w.ball.state = ball::Loose{};
  w.ball.position = {35.0f, 11.0f, 1.0f};
  w.ball.velocity = {-0.15f, 0.05f, 0.02f};
  w.ball.airborne = true;

  // Two shooters deep in their jump shots: the shot's clock stands at 405 with the longest stall,
  // so its scripted move is 150 frames in; 100 ticks on it is still short of its release.
  for (const std::size_t i : {std::size_t{0}, std::size_t{1}}) {
    body::player::Shooting shot;
    shot.hoop = 0;
    shot.script = static_cast<std::uint8_t>(i);
    shot.tick = 405;
    shot.stall = 255;
    shot.release = 255;
    shot.end = 255;
    w.players[i].action = shot;
  }

  body::player::ReboundJump jump;
  jump.script = 0;
  jump.tick = body::rebound::script(0).takeoff_tick;
  jump.end = 65535;
  w.players[2].action = jump;

  body::player::Trick trick;
  trick.id.slot = 255;
  trick.id.script = kTrick;
  trick.play = body::trick::Play(kTrick, false, 0);
  for (int k = 0; k < 40; ++k) (void)trick.play.run.step(w.steps->trick_program(kTrick), 0.0f);
  w.players[3].action = trick;

  w.players[4].speed = 8.0f;
  w.events.reserve(64);
  return w;
}

tick::Tick tick_for(const World& w) {
  tick::Tick t;
  t.count = w.players.size();
  tick::visiting_order(w, t);
  t.inputs[3].set_words(300, 64);
  t.inputs[4].set_words(256, 64);  // the walker pushes the stick half way
  for (std::size_t i = 0; i < t.count; ++i) t.stick[i] = t.inputs[i].move_word;
  return t;
}

struct Phase {
  const char* name;
  std::function<void(World&, std::size_t, tick::Tick&)> run;
};

// A player's turn after his staged-move check, in the order the tick runs it.
const std::vector<Phase>& phases() {
  static const std::vector<Phase> list{
      {"block_test", tick::block_test},
      {"turn_receiver", tick::turn_receiver},
      {"start_catch", tick::start_catch},
      {"free_ball", tick::free_ball},
      {"continue_catch", tick::continue_catch},
      {"count_down_passout", tick::count_down_passout},
      {"aloft", tick::aloft},
      {"before_legs", tick::before_legs},
      {"legs",
       [](World& w, std::size_t i, tick::Tick& t) {
         tick::legs(w, i, t);
         t.walking[i] = t.inputs[i];
         t.walking[i].move_word = t.stick[i];
       }},
      {"trick_tick", tick::trick_tick},
      {"stand_tick", tick::stand_tick},
      {"action_turn", tick::action_turn},
      {"head_look", tick::head_look},
      {"end_turn_timers", [](World& w, std::size_t i, tick::Tick&) { tick::end_turn_timers(w, i); }},
  };
  return list;
}

// `timed` is a phase's index, the phase count for the whole turn (timed once around all six), or
// one more for the timing's own cost: the same timed calls doing nothing (subtract it from a
// phase's figure).
void BM_BusyTurns(benchmark::State& state, std::size_t timed) {
  const World start = busy();
  const tick::Tick t0 = tick_for(start);
  World w = start;
  tick::Tick t = t0;
  const std::vector<Phase>& list = phases();
  // A call after `calls` others: the rebounder, the ball, the generator and the tick record start
  // afresh, the whole world every 100 calls.
  const auto restore = [&](std::uint64_t calls) {
    if (calls % 100 == 0) {
      w = start;
    } else {
      w.players[2] = start.players[2];
      w.ball = start.ball;
      w.generator = start.generator;
      w.events.clear();
    }
    t = t0;
  };
  // The moment must be what the name says for all 100 calls: the shooters still shoot and the
  // trickster still tricks.
  for (std::uint64_t k = 0; k < 100; ++k) {
    restore(k);
    for (std::size_t q = 0; q < t.count; ++q) {
      for (const Phase& phase : list) phase.run(w, t.order[q], t);
    }
  }
  using body::player::Shooting;
  if (w.players[0].action.get_if<Shooting>() == nullptr ||
      w.players[1].action.get_if<Shooting>() == nullptr ||
      w.players[3].action.get_if<body::player::Trick>() == nullptr) {
    state.SkipWithError("the busy moment does not last 100 ticks");
    return;
  }
  std::uint64_t allocations = 0;
  using Clock = std::chrono::steady_clock;
  std::uint64_t calls = 0;
  for (auto _ : state) {
    restore(calls++);
    Clock::duration spent{};
    if (timed == list.size()) {
      const kovo_testkit::Meter meter;
      const auto before = Clock::now();
      for (std::size_t k = 0; k < t.count; ++k) {
        for (const Phase& phase : list) phase.run(w, t.order[k], t);
      }
      spent = Clock::now() - before;
      allocations += meter.count();
    } else {
      for (std::size_t k = 0; k < t.count; ++k) {
        const std::size_t i = t.order[k];
        for (std::size_t p = 0; p < list.size(); ++p) {
          if (p == timed) {
            const kovo_testkit::Meter meter;
            const auto before = Clock::now();
            list[p].run(w, i, t);
            spent += Clock::now() - before;
            allocations += meter.count();
          } else {
            list[p].run(w, i, t);
          }
        }
        if (timed > list.size()) {
          const auto before = Clock::now();
          benchmark::ClobberMemory();
          spent += Clock::now() - before;
        }
      }
    }
    benchmark::DoNotOptimize(w.players.data());
    state.SetIterationTime(std::chrono::duration<double>(spent).count());
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["ns_per_player"] = benchmark::Counter(
      n * 6.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
  state.counters["allocations_per_call"] = static_cast<double>(allocations) / n;
}

const bool registered = [] {
  const std::vector<Phase>& list = phases();
  for (std::size_t p = 0; p <= list.size() + 1; ++p) {
    const std::string name = std::string("BM_BusyTurns/") + (p == list.size()  ? "turn"
                                                             : p > list.size() ? "clock"
                                                                               : list[p].name);
    benchmark::RegisterBenchmark(name.c_str(), BM_BusyTurns, p)->UseManualTime();
  }
  return true;
}();

}  // namespace
