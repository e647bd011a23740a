// A disc-sized roster for the roster tests: the sample database's player and team tables grown
// to the disc's shape, and raw byte builders of shared ("RSTR") and match ("RSTZ") rosters for
// tests of the readers on bad input.
//
// The player table (244 records by default):
//   0..3       the sample database's players
//   4..233     made-up players "First{r} Last{r}", code "C{r}", id 100 + r, heights 63..90 with
//              plausible weights, model height and weight equal to the shown ones, ratings
//              40..89, builds 0..3, accessories -1, and legal move lists (layups 0..5, dunks 49,
//              26..29, 10..15, tricks 89, 68..71, 54..59; fields 74..78 -1)
//   234..243   the create-a-player record (team 37, "Create A Player", 74 in and 210 lb, build
//              0, ratings 50), record 234 being the template of created and added players
//   244..      more made-up players, when asked for
// The team table (40 teams by default): the sample database's two teams, then teams "T{t}",
// "City{t}", "Nick{t}" listing records 4 + 6 (t - 2) .. + 5; logo number t.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "testkit/db/adf_writer.hpp"

namespace kovo_testkit {

struct RosterFixture {
  AdfWriter players;
  AdfWriter teams;

  static RosterFixture make(std::size_t player_records = 244, std::size_t team_records = 40);

  [[nodiscard]] std::vector<kovo_assets::db::Player> player_list() const;
  [[nodiscard]] std::vector<kovo_assets::db::Team> team_list() const;
  // A disc image holding the sample database with these two tables in place of its own, and a
  // stand-in main executable (so that the programs' disc check takes it for the game's disc).
  [[nodiscard]] std::vector<std::uint8_t> disc() const;
};

// The values of a made-up player record r of the fixture (4 <= r < 234 or r >= 244).
std::vector<std::pair<std::size_t, std::int16_t>> made_up_player_cells(std::size_t r);

// Bytes item by item, as the shared and match roster formats lay them out, with no checks.
class RosterBytes {
 public:
  RosterBytes& u8(std::uint8_t v);
  RosterBytes& u16(std::uint16_t v);
  RosterBytes& uv(std::uint64_t v);
  RosterBytes& zz(std::int64_t v);
  RosterBytes& raw(std::span<const std::uint8_t> bytes);
  RosterBytes& raw(std::string_view bytes);
  // A length (uv) and the bytes, as they are.
  RosterBytes& text(std::string_view bytes);
  // "RSTR", version, mod flag and id, the two counts.
  RosterBytes& header(std::uint16_t players = 244, std::uint16_t teams = 40,
                      const std::optional<std::array<std::uint8_t, 32>>& mod = std::nullopt,
                      std::uint8_t version = 2);
  // `lists` zero counts (the six lists of a shared roster are players, teams, looks, profiles,
  // models and created moves).
  RosterBytes& empty_lists(std::size_t lists = 6);

  [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A match roster around `body`: "RSTZ", `version` and the body as raw DEFLATE at `level`.
std::vector<std::uint8_t> match_roster_bytes(std::span<const std::uint8_t> body, int level = 9,
                                             std::uint8_t version = 2);
// The same with the body in stored DEFLATE blocks: 5 + body + 5 bytes per further 65535 bytes.
std::vector<std::uint8_t> match_roster_stored(std::span<const std::uint8_t> body);

}  // namespace kovo_testkit
