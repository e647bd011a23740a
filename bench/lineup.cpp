// The computer's line-up chooser at its worst: a tournament's default opponent with two redraws
// over full tables (244 players, 49 teams, 11 courts), its host's three chosen first. And a whole
// career match preparation of a tournament game over the same tables, the line-up book included.
#include "kovo_game/data/lineup.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "kovo_game/data/prepare.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_sim/career/bracket.hpp"
#include "testkit/disc/iso_writer.hpp"

#include <benchmark/benchmark.h>

namespace {

namespace lineup = kovo_game::lineup;

lineup::Book full_book() {
  lineup::Book b;
  for (std::size_t p = 0; p < 244; ++p) {
    lineup::Card c;
    c.id = static_cast<std::uint16_t>(p);
    // Cards 0 to 144 fill teams 0 to 28, five each: card 144 gives 144 / 5 = 28. Cards 145 to 243
    // all carry team 0, next to its first five.
    c.team = static_cast<std::uint16_t>(p < 145 ? p / 5 : 0);
    c.style = static_cast<std::int16_t>(p % 7 == 0 ? -1 : p % 5);
    for (std::size_t s = 0; s < 7; ++s) c.skills[s] = static_cast<std::uint8_t>((p * 7 + s * 3) % 7);
    c.female = p % 11 == 0;
    c.star = p % 5 == 0;
    b.cards.push_back(c);
  }
  for (std::size_t t = 0; t < 49; ++t) {
    lineup::Roster r;
    // 49 rosters of five need 245 entries but there are only 244 cards, so the remainder keeps the
    // index in range: the last roster is 240, 241, 242, 243 and then 0.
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
  // Both callbacks give one answer for every index, so neither makes a difference between
  // candidates.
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
  // Neighbouring teams overlap in five of their six players. The highest index is 48 + 5 = 53,
  // well inside the 244 players.
  for (std::size_t t = 0; t < teams.size(); ++t) teams[t].players = {t, t + 1, t + 2, t + 3, t + 4, t + 5};
  std::vector<kovo_assets::db::Court> courts(11);
  for (auto _ : state) {
    auto book = lineup::Book::of(players, teams, courts);
    benchmark::DoNotOptimize(book);
  }
}
BENCHMARK(BookOfFullTables);

// Event 2 (a tournament) in its second round against a generated crew, per call.
void PrepareTournamentGame(benchmark::State& state) {
  kovo_testkit::IsoBuilder b;
  // The image is built with no files added. It is here because Disc takes an opened Iso first; the
  // tables are filled by hand below.
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  if (!iso) {
    state.SkipWithError("no image");
    return;
  }
  kovo_game::setup::Disc disc{std::move(*iso), {}, {}, {}, {}, {}, {}, {}, {}, {}};
  disc.players.resize(244);
  for (std::size_t p = 0; p < disc.players.size(); ++p) {
    auto& r = disc.players[p];
    r.index = p;
    r.id = static_cast<std::int16_t>(p);
    // Players 234 to 243 get team 37, and those from 145 to 233 get team 0.
    r.team = static_cast<std::int16_t>(p < 145 ? p / 5 : (p >= 234 ? 37 : 0));
    for (std::size_t k = 0; k < r.ratings.size(); ++k)
      r.ratings[k] = static_cast<std::int16_t>((p * 7 + k * 13) % 99);
  }
  disc.teams.resize(49);
  for (std::size_t t = 0; t < disc.teams.size(); ++t)
    for (std::size_t k = 0; k < 5; ++k) disc.teams[t].players.push_back((t * 5 + k) % 234);
  disc.courts.resize(11);
  for (std::size_t c = 0; c < disc.courts.size(); ++c) disc.courts[c].archive = "CRT" + std::to_string(c);
  kovo_game::story::Story story;
  story.crew = {234, 10, 11, 12};
  story.ballers.resize(2);
  story.ballers[1].slot = 1;
  story.brackets.push_back({2, story.tournament(2)});
  // A reference into the vector's last element: pushing another bracket after this could leave it
  // dangling.
  auto& bracket = story.brackets.back().bracket;
  // Fetched before the result is recorded, because its round is still needed afterwards to play
  // out the round that was current at the start.
  const auto first = bracket.current();
  bracket.record(first->slot, first->side);
  bracket.play_out(first->round);
  kovo_game::setup::MatchSetup setup;
  auto dice = kovo_game::session::Session::fixed(2002);
  // Story, setup and dice are made once, before the loop, so building them is not part of the
  // measured time.
  for (auto _ : state) {
    auto done = kovo_game::story::prepare(2, story, disc, setup, dice);
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(PrepareTournamentGame);

}  // namespace
