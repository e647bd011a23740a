// The online roster rules: what a roster may change and still be played online. The client's
// host check, the netplay library's match set-up check, the server and the exporter all judge
// with these functions, so every bound here is part of the netplay contract: change one and the
// programs stop agreeing.
//
// The checks keep no state and may run on any thread. None of them stops: each returns every
// broken rule, in the order of its steps, one Problem per rule; an empty list is a legal roster.
//
// The rules in short (docs/roster-editor.md, "Rules", states them for users):
//   player records   240..308 in all; a shared player's source below 240
//   teams            at most 50, each in its own place, listing existing records once, at most
//                    304 of them, names of at most 64 characters without control characters
//   fields           height 63..90 in, weight 90..338 lb and plausible for the height (100 lb
//                    per in x 1.40..3.97), model height within 2 in of the shown height, model
//                    weight 0..30 lb above it, ratings 0..99, body scales 0..18, 0..15, 0..22,
//                    build 0..5; fields 6, 15, 31, 33..35, 37 and 74..78 never change
//   ratings total    shots..speed (ratings 0..8) at most the base roster's best real player
//                    (the cap); created players at most 861, with ratings 0, 2..7 at most 98,
//                    1 at most 90 and 8 at most 85, and a height and weight their build allows
//   move lists       layups 6, dunks 11, tricks 11 slots of move rows 0..92 of their own list,
//                    each row once; dunk and trick slots take levels 4, 3 x 4, 2 x 6 in order
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/roster/roster_share.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace kovo_assets::roster_rules {

inline constexpr std::size_t kMinRecords = 240;
inline constexpr std::size_t kMaxRecords = 308;
inline constexpr std::size_t kMaxTeams = 50;
inline constexpr std::size_t kMaxTeamList = 304;
inline constexpr std::int32_t kEmptyBaseCap = 698;
inline constexpr std::int32_t kCreatedTotal = 861;

// One broken rule. The field names are the keys the exporter writes a problem under as JSON.
struct Problem {
  std::optional<std::size_t> player;  // the roster file's entry; the exporter's to fill
  std::optional<std::size_t> record;
  std::optional<std::pair<std::int64_t, std::int64_t>> allowed;
  std::string field;
  std::string message;
  std::optional<std::string> character;  // the exporter's to fill
  nlohmann::ordered_json value;          // an integer, a text or null

  Problem() = default;
  // An unsigned value and a message.
  Problem(std::string field, std::uint64_t value, std::string message);
  // "{label} {value} is outside {lowest}..{highest}", with `allowed` set.
  [[nodiscard]] static Problem range(std::string field, std::int64_t value,
                                     std::pair<std::int64_t, std::int64_t> allowed, std::string_view label);

  // The one-line form: "roster.json player {}: " or "record {}: " before the message when set.
  [[nodiscard]] std::string to_string() const;
  // {"player", "record", "character", "field", "value", "allowed", "message"} in this order, an
  // absent member as null and "allowed" as [low, high].
  [[nodiscard]] nlohmann::ordered_json to_json() const;
  friend bool operator==(const Problem&, const Problem&) = default;
};

// The ratings cap of players that are not created players.
struct Limits {
  std::int32_t cap = kEmptyBaseCap;
  bool uncapped = false;  // no cap at all (from_players never sets it)

  // The best ratings total among the first 184 records; 698 for no records.
  [[nodiscard]] static Limits from_players(std::span<const db::Player> players);
  friend bool operator==(const Limits&, const Limits&) = default;
};

// The reference data of one check, borrowed.
struct Tables {
  std::optional<std::span<const db::Player>> players;  // the disc's own; none: no rebuild
  std::span<const db::Team> teams;                     // the disc's own
  std::optional<std::span<const db::Player>> base;     // what shared players were made from
  Limits limits;
};

[[nodiscard]] std::vector<Problem> check_shared(const roster_share::SharedRoster& shared,
                                                const Tables& tables);
[[nodiscard]] std::vector<Problem> check_match(const roster_share::MatchRoster& match,
                                               std::span<const std::uint16_t> lineup, const Tables& tables);
[[nodiscard]] std::vector<Problem> check_teams(std::span<const db::Team> teams, std::size_t records);
// `created`: 0 an ordinary player, 1 a created player with the create-a-player model, 2 a
// created player drawn as a GameCube character.
[[nodiscard]] std::vector<Problem> check_values(const db::Player& record, std::uint8_t created,
                                                const Limits& limits, const db::Player* base);
[[nodiscard]] std::vector<Problem> check_shared_player(const roster_share::SharedPlayer& player);
// List 0 layups, 1 dunks, 2 tricks; strict: every slot takes its own level, otherwise the rows
// share the list's levels as a pool (a created player's lists).
[[nodiscard]] std::vector<Problem> check_move_list(std::uint8_t list, std::span<const std::int32_t> slots,
                                                   bool strict);
[[nodiscard]] std::vector<Problem> record_counts(std::size_t records);

struct MoveRow {
  std::uint8_t list = 0;
  std::uint8_t level = 0;
  friend bool operator==(const MoveRow&, const MoveRow&) = default;
};
// Rows 0..9 layups (2); 10..25 dunks 2, 26..48 dunks 3, 49..53 dunks 4; 54..67 tricks 2,
// 68..88 tricks 3, 89..92 tricks 4; none for any other row.
[[nodiscard]] std::optional<MoveRow> move_row(std::int64_t row);
[[nodiscard]] bool is_created(std::size_t record);
// "heightIn", "ratings[3]", "moves.dunks[0]", ...; "raw.{n}" for fields without a name.
[[nodiscard]] std::string field_name(std::size_t field);

// The ratings total of one record: ratings 0..8 (shots..speed) added in 32 bits.
[[nodiscard]] std::int32_t total(const db::Player& record);

// The whole rule set as one JSON document for outside roster tools (the exporter's catalogue
// stores it under "rules"): the limits above, the created players' caps and sizes, the move
// lists' slots, levels and rows, every shared field by kind (cosmetic, bounded, moves, fixed) and
// its name. Only the limits' cap varies; nothing reads the document back.
[[nodiscard]] nlohmann::ordered_json rules_json(const Limits& limits);

// --- The exporter's check of a whole roster file (roster_rules_check.cpp) ---
//
// check_file applies a roster.json to copies of the running tables exactly as the game does, runs
// the online rules over the result and adds the rules only a file can break:
//   more than 304 entries, more than 64 entries without a slot, a slot replaced twice, and the
//   fields 31, 33..35, 37 and 74..78 left as the entry's base record has them (check_source).
// Entries without a slot become records 244, 245, ... in file order. An entry's base record:
//   vexo2:n    record n of the running table (record 234 when n is past it)
//   created:n  the save's created player n, else record 234
//   v3gc/v1gc  record 234
// The shared rules' problems about a record the file itself edits, and every team problem of
// theirs, are left out: the file's own checks above already judge those.
// Errors (no report): the application's and the character ids' texts, and "no create-a-player
// record" when the running table has 234 records or fewer.

// One entry's ratings totals.
struct PlayerTotal {
  std::string character;  // as written in the file
  std::size_t player = 0;
  std::size_t record = 0;
  std::int32_t total = 0;       // the edited record's
  std::int32_t base_total = 0;  // the base record's
  friend bool operator==(const PlayerTotal&, const PlayerTotal&) = default;
};

struct Report {
  std::vector<Problem> problems;  // in the order found; none: the roster may be played online
  std::string fingerprint;        // of the shared roster an online match would carry
  std::vector<PlayerTotal> players;
  std::int32_t cap = kEmptyBaseCap;

  [[nodiscard]] bool legal() const { return problems.empty(); }
  // {"version": 1, "legal", "fingerprint", "ratingTotalCap", "players", "problems"}.
  [[nodiscard]] nlohmann::ordered_json to_json() const;
};

// The tables one check reads, borrowed: the running ones (a roster mod's when one is installed)
// and the disc's own.
struct CheckTables {
  std::span<const db::Player> players;
  std::span<const db::Team> teams;
  std::span<const db::Player> disc_players;
  std::span<const db::Team> disc_teams;
};

[[nodiscard]] Result<Report> check_file(const roster_edits::RosterFile& file, const CheckTables& tables,
                                        const std::map<std::size_t, roster_edits::Created>& created,
                                        const std::optional<std::array<std::uint8_t, 32>>& mod_id);
// The fixed fields an edited record changed away from its base record, each with allowed
// [base, base] and no player, record or character.
[[nodiscard]] std::vector<Problem> check_source(const db::Player& edited, const db::Player& base);

}  // namespace kovo_assets::roster_rules

template <>
struct fmt::formatter<kovo_assets::roster_rules::Problem> : fmt::formatter<std::string> {
  auto format(const kovo_assets::roster_rules::Problem& p, format_context& ctx) const {
    return fmt::formatter<std::string>::format(p.to_string(), ctx);
  }
};
