// The story save on a full story, a career game's results and the lesson referee's call per tick.
// The save on a full story: ten created ballers, ten careers with six brackets each, 32
// users and every score table full. The client writes it after each match and reads it at start.
#include "kovo_sim/career/story.hpp"

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "kovo_sim/career/lesson_referee.hpp"
#include "kovo_sim/world/lesson_view.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_sim::career;

story::Story full_story() {
  story::Story s;
  for (std::uint8_t slot = 0; slot < 10; ++slot) {
    story::CreatedBaller b;
    b.slot = slot;
    b.first_name = "Baller " + std::to_string(slot);
    b.last_name = "Long Last Name";
    b.layups.assign(6, 1);
    b.dunks.assign(11, 2);
    b.tricks.assign(11, 3);
    b.unlocked_moves.assign(60, 4);
    b.icon = slot % 7;
    s.ballers.push_back(b);
    s.created_teams.push_back({"City", "Team", {234, 1, 2, 3, 4}, slot});
  }
  for (std::uint8_t slot = 0; slot < 10; ++slot) {
    s.start_career(slot, static_cast<std::uint16_t>(234 + slot));
    for (std::uint8_t e : {2, 3, 5, 7, 8, 9}) {
      bracket::Bracket b(2 * story::EVENTS[e].bracket, true, story::EVENTS[e].boss, slot * 100u + e);
      b.record(b.current()->slot, 0);
      b.play_out(3);
      s.brackets.push_back({e, b});
    }
    s.crew = {static_cast<std::uint16_t>(234 + slot), 10, 11, 12, 13};
    s.crew_team = {"Crew", "Team", slot};
  }
  for (int u = 0; u < 32; ++u) (void)s.records.add_user("user " + std::to_string(u));
  for (std::size_t t = 0; t < records::kTables; ++t) {
    for (std::uint32_t r = 0; r < 10; ++r) s.records.offer(t, {"name", "label", 1000 - r});
  }
  for (std::uint32_t r = 0; r < 5; ++r) s.records.legend({"legend", "label", 10 + r, 3});
  for (std::uint32_t r = 0; r < 10; ++r) s.records.offer_win("winner " + std::to_string(r), 10 + r, 5);
  for (std::uint16_t p = 0; p < 26; ++p) s.unlock_player(static_cast<std::uint16_t>(158 + p));
  s.settings = records::Settings{};
  return s;
}

void StoryWrite(benchmark::State& state) {
  const story::Story s = full_story();
  for (auto _ : state) benchmark::DoNotOptimize(s.write());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.write().size()));
}
BENCHMARK(StoryWrite);

void StoryRead(benchmark::State& state) {
  const auto bytes = full_story().write();
  for (auto _ : state) benchmark::DoNotOptimize(story::Story::read(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(StoryRead);

void StorySanitize(benchmark::State& state) {
  const story::Story s = full_story();
  for (auto _ : state) {
    story::Story copy = s;
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(copy.sanitize(240, 50, 256));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(StorySanitize)->UseManualTime();

// One career game of a running tournament: event 5's four-crew double knock-out, its first game
// won, recorded with everything `play` does after it.
void StoryPlayTournamentGame(benchmark::State& state) {
  story::Story s;
  (void)s.start_career(0, 234);
  s.tournaments_won = 1u << 3;  // event 5 opens once event 3 is won
  story::Outcome won;
  won.won = true;
  won.difficulty = 1;
  won.trick_points = 1200000;
  won.level1 = 2;
  for (auto _ : state) {
    story::Story copy = s;
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(copy.play(5, won));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(StoryPlayTournamentGame)->UseManualTime();

// The lesson referee's call after one tick of a six-player lesson match with ten events.
void RefereeAdvance(benchmark::State& state) {
  std::vector<kovo_sim::body::player::Player> players;
  for (std::size_t i = 0; i < 6; ++i)
    players.emplace_back(i < 3 ? 0 : 1, std::array<float, 2>{static_cast<float>(i) * 4.0f - 10.0f, 3.0f},
                         0.0f);
  kovo_sim::World w(kovo_sim::Hoop::native(), std::move(players), kovo_sim::rules::Rules{}, 3);
  w.person = {1, 0, 0, 0, 0, 0};
  w.restart = 0;
  w.phase.state = 4;
  w.phase.side = 0;
  w.ball.state = kovo_sim::ball::Held{1};
  namespace event = kovo_sim::event;
  const auto kick = kovo_sim::ball::passing::PassStyle::Kick;
  w.events = {event::Pass{1, 2, kick}, event::Catch{2},          event::Dunk{2, 0}, event::Pickup{2},
              event::Block{4, 2},      event::Trick{2, 0, 7, 0}, event::Combo{},    event::Rebound{2},
              event::PumpFake{2},      event::Launched{}};
  school::Run run;
  const std::size_t lesson = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    const school::Before before{kovo_sim::LessonView(w)};
    w.tick += 1;
    benchmark::DoNotOptimize(run.advance(lesson, before, kovo_sim::LessonView(w)));
  }
}
BENCHMARK(RefereeAdvance)->Arg(18)->Arg(22)->Arg(12);

}  // namespace
