// The computer's line-up chooser at its worst: a tournament's default opponent with two redraws
// over full tables (244 players, 49 teams, 11 courts), its host's three chosen first.
#include "kovo_game/lineup.hpp"

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

namespace lineup = kovo_game::lineup;

lineup::Book full_book() {
  lineup::Book b;
  for (std::size_t p = 0; p < 244; ++p) {
    lineup::Card c;
    c.id = static_cast<std::uint16_t>(p);
    c.team = static_cast<std::uint16_t>(p < 145 ? p / 5 : 0);
    c.style = static_cast<std::int16_t>(p % 7 == 0 ? -1 : p % 5);
    for (std::size_t s = 0; s < 7; ++s) c.skills[s] = static_cast<std::uint8_t>((p * 7 + s * 3) % 7);
    c.female = p % 11 == 0;
    c.star = p % 5 == 0;
    b.cards.push_back(c);
  }
  for (std::size_t t = 0; t < 49; ++t) {
    lineup::Roster r;
    for (std::size_t k = 0; k < 5; ++k) r[k] = (t * 5 + k) % 244;
    b.rosters.push_back(r);
  }
  b.court_shares.assign(11, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
  return b;
}

void ChooseTournamentOpponentWithRedraws(benchmark::State& state) {
  const lineup::Book book = full_book();
  lineup::Career c;
  c.crew = {234, 235, 236};
  c.others = {237, 238};
  c.unlocked = [](std::size_t) { return true; };
  c.cleared = [](std::size_t) { return false; };
  c.event = 2;
  c.redraws = 2;
  const lineup::Pool pool{c};
  std::uint32_t seed = 2002;
  for (auto _ : state) {
    auto three = lineup::choose(book, pool, 36, {}, std::nullopt, seed);
    benchmark::DoNotOptimize(three);
  }
}
BENCHMARK(ChooseTournamentOpponentWithRedraws);

void BookOfFullTables(benchmark::State& state) {
  std::vector<kovo_assets::db::Player> players(244);
  std::vector<kovo_assets::db::Team> teams(49);
  for (std::size_t t = 0; t < teams.size(); ++t) teams[t].players = {t, t + 1, t + 2, t + 3, t + 4, t + 5};
  std::vector<kovo_assets::db::Court> courts(11);
  for (auto _ : state) {
    auto book = lineup::Book::of(players, teams, courts);
    benchmark::DoNotOptimize(book);
  }
}
BENCHMARK(BookOfFullTables);

}  // namespace
