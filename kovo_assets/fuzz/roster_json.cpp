// Any bytes as a roster.json: the JSON reader, the schema and the application to a player table
// of the disc's shape. Property: a text the reader takes, written compactly, reads back to the
// same value.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "kovo_assets/io/json.hpp"
#include "kovo_assets/roster/roster_edits.hpp"
#include "kovo_assets/roster/roster_share.hpp"

namespace {

using namespace kovo_assets;

// 244 records of 101 zero fields, 234 being the create-a-player record.
const std::vector<db::Player>& table() {
  static const std::vector<db::Player> players = [] {
    std::vector<db::Player> out;
    for (std::size_t r = 0; r < 244; ++r) {
      auto values = std::vector<std::int16_t>(101, 0);
      values[3] = static_cast<std::int16_t>(r >= 234 ? 37 : r / 6);
      values[8] = values[10] = 74;
      values[9] = values[11] = 200;
      out.push_back(roster_share::with_fields(roster_share::blank(r), values));
    }
    return out;
  }();
  return players;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto value = json::read(text)) {
    const std::string written = json::dump(*value);
    auto again = json::read(written);
    if (!again || !(*again == *value)) __builtin_trap();
  }
  auto file = roster_edits::RosterFile::parse(text);
  if (!file) return 0;
  (void)file->records();
  (void)file->wants_mod();
  (void)file->uses_created();
  auto players = table();
  std::map<std::size_t, roster_edits::Created> created;
  created[1] = {table()[234], {{1}, {49}, {89}}};
  if (auto applied = roster_edits::apply(*file, players, created)) {
    if (players.size() > 65536) __builtin_trap();
  }
  std::vector<db::Team> teams(40);
  for (std::size_t k = 0; k < teams.size(); ++k) teams[k].index = k;
  (void)roster_edits::apply_teams(*file, teams);
  return 0;
}
