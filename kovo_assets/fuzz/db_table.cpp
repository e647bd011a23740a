// Parses arbitrary bytes as a database table, reads every cell, string and pool word the header
// claims (bounded, so a huge record count does not stall the run), then runs every record reader
// over it and the model and scale functions over the players it yields.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/db/table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets::db;
  auto table = Table::parse(std::vector<std::uint8_t>(data, data + size));
  if (!table) return 0;
  const std::size_t records = std::min<std::size_t>(table->records() + 1, 64);
  const std::size_t fields = std::min<std::size_t>(table->fields() + 1, 256);
  for (std::size_t r = 0; r < records; ++r) {
    (void)table->record(r);
    for (std::size_t f = 0; f < fields; ++f) {
      (void)table->raw(r, f);
      (void)table->string(r, f);
      (void)table->pool_word(r, f);
    }
  }
  (void)parse_teams(*table);
  (void)parse_moves(*table);
  (void)parse_cards(*table);
  (void)parse_courts(*table);
  (void)parse_nicknames(*table);
  if (auto players = parse_players(*table)) {
    for (const Player& p : *players) {
      (void)p.name();
      (void)p.model();
      (void)p.created_model(p.index, static_cast<std::uint8_t>(p.index));
      (void)p.native_head_scale();
    }
  }
  return 0;
}
