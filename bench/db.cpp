// Reading a full-size player table (the disc's holds a few hundred records of 101 columns) and
// computing every player's native scales.
#include <string>

#include "kovo_assets/db/records.hpp"
#include "testkit/db/db_tables.hpp"

#include <benchmark/benchmark.h>

namespace {

// Values cycle with the index so records differ yet repeat on every run: record 45 gets 45 in
// column 0, 5 in column 3, 75 in column 10, 195 in column 11 and 1 in column 30.
std::vector<std::uint8_t> player_file(std::size_t count) {
  auto table = kovo_testkit::player_table();
  for (std::size_t i = 0; i < count; ++i) {
    // Column values are 16-bit, so a count above 32768 would turn the later indices negative here.
    const auto n = static_cast<std::int16_t>(i);
    kovo_testkit::add_player(table, "First" + std::to_string(i), "Last" + std::to_string(i), "C",
                             {{0, n},
                              {3, static_cast<std::int16_t>(i % 40)},
                              {10, static_cast<std::int16_t>(70 + i % 20)},
                              {11, static_cast<std::int16_t>(150 + i % 120)},
                              {30, static_cast<std::int16_t>(i % 4)}});
  }
  return table.bytes();
}

// The file is built once before the loop, so the time covers both the table parse and the decoding
// of its players.
void ParsePlayerTable(benchmark::State& state) {
  const auto file = player_file(400);
  for (auto _ : state) {
    auto table = kovo_assets::db::Table::parse(file);
    if (!table) {
      state.SkipWithError(table.error().to_string().c_str());
      return;
    }
    auto players = kovo_assets::db::parse_players(*table);
    if (!players) {
      state.SkipWithError(players.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(players);
  }
  // The rate counts bytes of the serialized file, not of the decoded players.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(ParsePlayerTable);

// Both parses run before the loop, leaving only the scale calls timed.
void NativeScales(benchmark::State& state) {
  const auto file = player_file(400);
  const auto table = kovo_assets::db::Table::parse(file);
  if (!table) {
    state.SkipWithError(table.error().to_string().c_str());
    return;
  }
  const auto players = kovo_assets::db::parse_players(*table);
  if (!players) {
    state.SkipWithError(players.error().to_string().c_str());
    return;
  }
  for (auto _ : state) {
    for (const auto& p : *players) {
      // The results are otherwise unused, so the compiler could drop the work without this.
      benchmark::DoNotOptimize(p.native_body_scale());
      benchmark::DoNotOptimize(p.native_head_scale());
    }
  }
  // One item is one player, so its time covers both scales.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * players->size()));
}
BENCHMARK(NativeScales);

}  // namespace
