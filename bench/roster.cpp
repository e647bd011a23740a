// The roster code on the paths that run often or carry a match: every read of the player table
// with a roster file installed, the shared roster's derivation and rebuild, the match roster's
// packing, the online rules over a full roster, and the exporter's check of a whole file.
// Figures are per call.
#include <string>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/roster/roster_edits.hpp"
#include "kovo_assets/roster/roster_rules.hpp"
#include "kovo_assets/roster/roster_share.hpp"
#include "testkit/db/roster_fixture.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace {

using namespace kovo_assets;

// 30 replaced players with edits and 64 added ones, some of them modelled and animated.
std::string big_file() {
  // Writes the JSON by hand; doubled braces are fmt's escape for literal ones. The leading comma
  // is dropped for the first entry only. For i = 3 the entry is character vexo2:103 in slot 13,
  // named Swap3, with animations from vexo2:53.
  std::string players;
  for (int i = 0; i < 30; ++i) {
    players += fmt::format(
        R"({}{{"character": "vexo2:{}", "slot": {}, "edits": {{"heightIn": 80, "ratings": [70, 71, 72],
            "firstName": "Swap{}"}}, "animations": {{"from": "vexo2:{}", "moves": {{"dunks": [49, 26]}}}}}})",
        i ? "," : "", 100 + i, 10 + i, i, 50 + i);
  }
  // These entries name no slot, which is what sets added players apart from replaced ones. The
  // comma is unconditional because the loop above has already written entries. For i = 45:
  // character vexo2:65, team 5, model vexo2:165, last name Added45.
  for (int i = 0; i < 64; ++i) {
    players += fmt::format(R"(,{{"character": "vexo2:{}", "team": "{}", "model": "vexo2:{}",
                               "edits": {{"weightLb": 220, "raw": {{"6": 1}}, "lastName": "Added{}"}}}})",
                           20 + i, i % 40, 120 + i, i);
  }
  return fmt::format(R"({{"version": 1, "players": [{}]}})", players);
}

// Keeps the untouched disc lists beside the edited ones, since the shared roster is a difference
// between the two. Member order matters: the fixture must be initialised before the lists read
// from it.
struct Roster {
  kovo_testkit::RosterFixture fixture = kovo_testkit::RosterFixture::make();
  std::vector<db::Player> disc = fixture.player_list();
  std::vector<db::Team> disc_teams = fixture.team_list();
  std::vector<db::Player> players;
  std::vector<db::Team> teams;
  roster_edits::Applied applied;

  // The running roster of the big file, grown to 308 records.
  Roster() {
    auto file = roster_edits::RosterFile::parse(big_file()).value();
    // The edits are applied in place, so they go to a copy and the disc list remains the base for
    // diff and rebuild.
    players = disc;
    applied = roster_edits::apply(file, players, {}).value();
    teams = disc_teams;
    (void)roster_edits::apply_teams(file, teams);
    // Pads with copies of record 20, giving each its own index and first name. With 300 records
    // present, the next copy gets index 300 and the name More301, as the size is read after the
    // push.
    while (players.size() < 308) {
      players.push_back(players[20]);
      players.back().index = players.size() - 1;
      players.back().firstName = fmt::format("More{}", players.size());
    }
  }
  // Computes the difference anew on each call, so a caller that wants to time only later steps
  // must call it before its loop.
  roster_share::SharedRoster shared() const {
    return roster_share::SharedRoster::diff(std::nullopt, disc, disc_teams, players, teams, applied, {}, {});
  }
};

void PlayersWithARosterFile(benchmark::State& state) {
  const Roster r;
  // Installs the file in process-wide state that db::players then consults, so it must be set
  // before the loop.
  roster_edits::set(roster_edits::RosterFile::parse(big_file()).value());
  auto iso = iso::Iso::open(iso::ImageReader::from_bytes(r.fixture.disc())).value();
  for (auto _ : state) {
    auto players = db::players(iso);
    if (!players) {
      state.SkipWithError(players.error().to_string().c_str());
      // Leaves the loop but not the function, so the reset below runs even after a failed read.
      break;
    }
    benchmark::DoNotOptimize(players);
  }
  // Without this reset, benchmarks that run later in the same process would still see the big
  // file.
  roster_edits::set(std::nullopt);
}
BENCHMARK(PlayersWithARosterFile)->Unit(benchmark::kMicrosecond);

void SharedDiffAndEncode(benchmark::State& state) {
  const Roster r;
  for (auto _ : state) {
    // Both steps are timed together: the diff against the disc lists and the encoding of its
    // result.
    auto bytes = r.shared().encode();
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(SharedDiffAndEncode)->Unit(benchmark::kMicrosecond);

void SharedReadAndRebuild(benchmark::State& state) {
  const Roster r;
  const auto bytes = r.shared().encode();
  for (auto _ : state) {
    // A fresh reader per iteration, so that each read starts at the first byte.
    roster_share::Reader reader(bytes);
    auto shared = roster_share::SharedRoster::read(reader);
    // The rebuild starts from the same disc list the diff was taken against; another base would
    // not give back the same players.
    auto rebuilt = shared->rebuild_players(r.disc);
    if (!rebuilt) {
      state.SkipWithError(rebuilt.error().to_string().c_str());
      break;
    }
    benchmark::DoNotOptimize(rebuilt);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(SharedReadAndRebuild)->Unit(benchmark::kMicrosecond);

// A match roster near the 60 KiB limit: the shared roster's names filled with random letters.
roster_share::MatchRoster near_limit() {
  const Roster r;
  roster_share::MatchRoster m;
  m.shared = r.shared();
  // A fixed seed gives the same text, and so the same roster, on every run.
  std::uint32_t state = 7;
  for (auto& p : m.shared.players) {
    for (auto& t : p.texts) {
      std::string s;
      for (int k = 0; k < 64; ++k) {
        // A linear congruential step that wraps at 32 bits. The low eight bits, the least random
        // in such a generator, are dropped, and the rest maps to the 90 characters from '!' to
        // 'z'. From 7 the first state is 1025555898, which gives remainder 87 and the letter x.
        state = state * 1664525u + 1013904223u;
        s += static_cast<char>('!' + (state >> 8) % 90);
      }
      t = s;
    }
  }
  for (std::size_t k = 0; k < 6; ++k) m.players.push_back(r.players[10 + k]);
  // More renamed players until it no longer fits, then one fewer.
  while (m.pack() && m.shared.players.size() < 308) {
    // The current list size serves as the new entry's number; the bound of 308 in the loop keeps
    // it well within 16 bits.
    roster_share::SharedPlayer p{static_cast<std::uint16_t>(m.shared.players.size()), 1, {}, {}};
    for (auto& t : p.texts) {
      std::string s;
      for (int k = 0; k < 64; ++k) {
        state = state * 1664525u + 1013904223u;
        s += static_cast<char>('!' + (state >> 8) % 90);
      }
      t = s;
    }
    m.shared.players.push_back(p);
  }
  // The loop can also stop at 308 players with the roster still fitting, and then nothing is
  // removed. Otherwise the last entry added was the one too many, so a single pop is enough.
  if (!m.pack()) m.shared.players.pop_back();
  return m;
}

void MatchPack(benchmark::State& state) {
  const auto m = near_limit();
  for (auto _ : state) {
    auto packed = m.pack();
    benchmark::DoNotOptimize(packed);
  }
  // Packs once more outside the loop just to read the size, relying on near_limit to return a
  // roster that fits.
  state.counters["packed"] = static_cast<double>(m.pack()->size());
}
BENCHMARK(MatchPack)->Unit(benchmark::kMicrosecond);

void MatchUnpack(benchmark::State& state) {
  // The slow search for the limit and the packing happen here, so only unpacking is timed.
  const auto packed = near_limit().pack().value();
  for (auto _ : state) {
    auto m = roster_share::MatchRoster::unpack(packed);
    if (!m) {
      state.SkipWithError(m.error().to_string().c_str());
      break;
    }
    benchmark::DoNotOptimize(m);
  }
  state.counters["packed"] = static_cast<double>(packed.size());
}
BENCHMARK(MatchUnpack)->Unit(benchmark::kMicrosecond);

void CheckShared308(benchmark::State& state) {
  const Roster r;
  const auto shared = r.shared();
  // The tables hold spans over the roster's disc list, so r has to stay alive and unchanged while
  // they are used.
  const roster_rules::Tables tables{std::span<const db::Player>(r.disc), r.disc_teams,
                                    std::span<const db::Player>(r.disc),
                                    roster_rules::Limits::from_players(r.disc)};
  for (auto _ : state) {
    auto problems = roster_rules::check_shared(shared, tables);
    benchmark::DoNotOptimize(problems);
  }
  state.counters["players"] = static_cast<double>(shared.players.size());
}
BENCHMARK(CheckShared308)->Unit(benchmark::kMicrosecond);

// The exporter's whole-file check over 304 entries: 240 replaced slots and 64 added players.
void CheckFile304(benchmark::State& state) {
  const Roster r;
  std::string players;
  for (int i = 0; i < 240; ++i) {
    // 7 and 234 share no factor, so the first 234 entries name different characters and the last
    // six repeat the first six. Entry 40 puts character 46 in slot 40; the slots themselves never
    // repeat.
    players += fmt::format(R"({}{{"character": "vexo2:{}", "slot": {}, "edits": {{"heightIn": 80}}}})",
                           i ? "," : "", (i * 7) % 234, i);
  }
  // Characters 4 to 67 were all used by replacements above, so the check also meets characters
  // that occur more than once.
  for (int i = 0; i < 64; ++i) players += fmt::format(R"(,{{"character": "vexo2:{}"}})", 4 + i);
  const auto file = roster_edits::RosterFile::parse(fmt::format(R"({{"players": [{}]}})", players)).value();
  const roster_rules::CheckTables tables{r.disc, r.disc_teams, r.disc, r.disc_teams};
  for (auto _ : state) {
    auto report = roster_rules::check_file(file, tables, {}, std::nullopt);
    benchmark::DoNotOptimize(report);
  }
  // Read from the parsed file and not from the loop bounds, so the counter shows how many entries
  // the check really received.
  state.counters["entries"] = static_cast<double>(file.players.size());
}
BENCHMARK(CheckFile304)->Unit(benchmark::kMicrosecond);

}  // namespace
