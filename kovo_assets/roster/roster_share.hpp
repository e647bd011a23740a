// The forms in which an edited roster travels with an online match: the shared roster ("RSTR"
// version 2), only what differs from the disc's tables, and the match roster ("RSTZ" version
// 2), the shared roster with the match players' whole records, raw DEFLATE, at most 60 KiB.
//
// Primitives (multi-byte fixed values little-endian):
//   u8, u16        one byte; two bytes, low first
//   uv             unsigned LEB128, at most 10 bytes and 64 bits
//   zz             zig-zag: v as the uv of (v << 1) ^ (v >> 63); an i16 must fit -32768..32767
//   count          a uv with a bound
//   text           uv byte length (at most 256), UTF-8, at most 64 characters, no control
//                  characters (below U+0020, U+007F..U+009F); the writer keeps the first 64
//   byte list      uv length (bounded), the bytes; optional: flag byte 0 absent, 1 present
//
// "RSTR" version 2:
//   "RSTR" | u8 2 | u8 mod flag (0, 1) | [32-byte mod id] | u16 player_count | u16 team_count
//   | count<=308 players | count<=50 teams | count<=308 looks | count<=308 profiles
//   | count<=308 models | count<=10 created moves
//   player:  u16 record | u16 source | count<=101 of (u8 field <=100 rising, zz i16)
//            | u8 text flags (bit 0 firstName, 1 lastName, 2 code) | the present texts
//   team:    u16 number | 3 texts | count<=308 of u16 player records | zz i16 logo (field 10)
//   look:    u16 record | u8 kind | 0: u16 record drawn as, zz i16 team | 1: a player
//   profile: u16 record | u16 from | u16 shot | optional byte lists layups<=6, dunks<=11,
//            tricks<=11 | zz gait record (i32) | zz i16 weight | u8 female (0, 1)
//   model:   u16 record | text
//   created: u8 slot | byte lists layups<=6, dunks<=11, tricks<=11
//
// "RSTZ" version 2: "RSTZ" | u8 2 | raw DEFLATE (level 9, no wrapper) of the body:
//   the "RSTR" bytes | uv player count (<=6) | per player: u16 record, exactly 101 zz values
//   (the shared field list), texts firstName, lastName, code
//
// Messages (Text errors, shown as they are): "roster: cut short", "roster: number too long",
// "roster: value out of range", "roster: {} entries (at most {})", "roster: a name is not
// UTF-8", "roster: a name is too long or has control characters", "roster: not a shared roster
// of this version", "roster: base {}", "roster: record {}: field {} out of order", "roster:
// record {}: name flags {}", "roster: look kind {}", "roster: move list flag {}", "roster: gait
// record", "roster: flag {}", "roster: trailing bytes"; the rebuilds' "record {}: source {} is
// not one of the disc's {} records", "record {}: no field {}", "the roster has {} player records
// (the disc {}, at most {})", "the disc has no create-a-player record", "record {} is past the
// {} records", "the roster has {} teams (the disc {}, at most {})", "team {} is past the {}
// teams", "team {} is missing"; the match roster's "the roster takes {} KiB packed; a match
// carries at most {} KiB", "the match's roster is not one this game reads", "the match's roster
// does not unpack".
//
// Reading keeps work bounded: every count and length is checked against its bound (and against
// the bytes left) before anything is kept for it, and inflation stops at 1 MiB of output.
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
#include <variant>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/roster/roster_edits.hpp"

namespace kovo_assets::roster_share {

inline constexpr std::size_t kMaxPlayers = 308;
inline constexpr std::size_t kMaxTeams = 50;
inline constexpr std::size_t kMaxCreated = 10;
inline constexpr std::size_t kSharedFields = 101;
inline constexpr std::size_t kMaxTextBytes = 256;
inline constexpr std::size_t kMaxTextCharacters = 64;
inline constexpr std::size_t kMaxMatchPlayers = 6;
inline constexpr std::size_t kMaxPacked = 61440;
inline constexpr std::size_t kMaxUnpacked = std::size_t{1} << 20;

// One player record as changes to a base record.
struct SharedPlayer {
  std::uint16_t record = 0;
  std::uint16_t source = 0;
  std::vector<std::pair<std::uint8_t, std::int16_t>> values;  // rising field numbers, at most 101
  std::array<std::optional<std::string>, 3> texts;            // firstName, lastName, code

  // The shared fields of `current` that differ from `source`'s, and the texts that differ.
  [[nodiscard]] static SharedPlayer diff(std::size_t record, const db::Player& source,
                                         const db::Player& current);
  // The record rebuilt over `base`.
  [[nodiscard]] static Result<db::Player> build(const SharedPlayer& shared, std::span<const db::Player> base);
  friend bool operator==(const SharedPlayer&, const SharedPlayer&) = default;
};

// A look: the stock model of `record` dressed for `team` (kind 0), or a whole record (kind 1).
struct SharedStock {
  std::uint16_t record = 0;
  std::int16_t team = 0;
  friend bool operator==(const SharedStock&, const SharedStock&) = default;
};
using SharedLook = std::variant<SharedStock, SharedPlayer>;

struct CreatedMoves {
  std::uint8_t slot = 0;
  roster_edits::Moves moves;
  friend bool operator==(const CreatedMoves&, const CreatedMoves&) = default;
};

// Byte writing and reading.
class Writer {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v);
  void take(std::span<const std::uint8_t> raw) { bytes_.insert(bytes_.end(), raw.begin(), raw.end()); }
  void uv(std::uint64_t v);
  void iv(std::int64_t v);  // zig-zag
  void str(std::string_view text);
  void bytes(std::span<const std::uint8_t> list);
  void optional_bytes(const std::optional<std::vector<std::uint8_t>>& list);
  void player(const SharedPlayer& p);

  [[nodiscard]] const std::vector<std::uint8_t>& out() const { return bytes_; }
  [[nodiscard]] std::vector<std::uint8_t> finish() && { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  [[nodiscard]] Result<std::uint8_t> u8();
  [[nodiscard]] Result<std::uint16_t> u16();
  [[nodiscard]] Result<std::array<std::uint8_t, 32>> take();
  [[nodiscard]] Result<std::uint64_t> uv();
  [[nodiscard]] Result<std::int64_t> iv();
  [[nodiscard]] Result<std::int16_t> i16();
  [[nodiscard]] Result<std::size_t> len(std::size_t bound);
  [[nodiscard]] Result<std::string> str();
  [[nodiscard]] Result<std::vector<std::uint8_t>> bytes(std::size_t bound);
  [[nodiscard]] Result<std::optional<std::vector<std::uint8_t>>> optional_bytes(std::size_t bound);
  [[nodiscard]] Result<SharedPlayer> player();

  [[nodiscard]] std::size_t left() const { return bytes_.size() - at_; }
  [[nodiscard]] std::size_t position() const { return at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

struct Rebuilt {
  std::vector<db::Player> players;
  roster_edits::Applied applied;
};

struct SharedRoster {
  std::optional<std::array<std::uint8_t, 32>> mod_id;
  std::uint16_t player_count = 0;
  std::uint16_t team_count = 0;
  std::vector<SharedPlayer> players;
  std::vector<db::Team> teams;
  std::vector<std::pair<std::uint16_t, SharedLook>> looks;
  std::vector<std::pair<std::uint16_t, roster_edits::AnimProfile>> profiles;
  std::vector<std::pair<std::uint16_t, std::string>> models;
  std::vector<CreatedMoves> created_moves;

  // The "RSTR" bytes; never fails (the bounds are the reader's and the rules').
  [[nodiscard]] std::vector<std::uint8_t> encode() const;
  void encode(Writer& w) const;
  // The SHA-256 of encode() as 64 lower-case hexadecimal digits: equal texts, equal rosters.
  [[nodiscard]] std::string fingerprint() const;
  // One shared roster from the reader's position; bytes after it are the caller's.
  [[nodiscard]] static Result<SharedRoster> read(Reader& r);

  // The running tables' difference from the base tables (the disc's own, read before any edit):
  // `applied` gives the looks, profiles and models, `created` the created players' moves by slot
  // and `sources` the base record each roster-file player's character comes from. Counts and
  // record numbers are kept in their 16-bit fields (slots in 8) by truncation.
  [[nodiscard]] static SharedRoster diff(std::optional<std::array<std::uint8_t, 32>> mod_id,
                                         std::span<const db::Player> base_players,
                                         std::span<const db::Team> base_teams,
                                         std::span<const db::Player> players, std::span<const db::Team> teams,
                                         const roster_edits::Applied& applied,
                                         const std::map<std::size_t, roster_edits::Moves>& created,
                                         const std::map<std::size_t, std::size_t>& sources);

  // The full tables over the receiver's base tables. Nothing is partly applied: an error leaves
  // the caller's tables as they are.
  [[nodiscard]] Result<Rebuilt> rebuild_players(std::span<const db::Player> base) const;
  [[nodiscard]] Result<std::vector<db::Team>> rebuild_teams(std::span<const db::Team> base) const;

  friend bool operator==(const SharedRoster&, const SharedRoster&) = default;
};

// The created players' move lists by slot (a later entry of a slot wins).
[[nodiscard]] std::map<std::size_t, roster_edits::Moves> created_moves(const SharedRoster& shared);

struct MatchRoster {
  SharedRoster shared;
  std::vector<db::Player> players;  // the match's line-up, in order

  // The packed bytes, or "the roster takes {} KiB packed; a match carries at most {} KiB".
  [[nodiscard]] Result<std::vector<std::uint8_t>> pack() const;
  [[nodiscard]] static Result<MatchRoster> unpack(std::span<const std::uint8_t> bytes);

  friend bool operator==(const MatchRoster&, const MatchRoster&) = default;
};

// A record's shared field list: its raw values, at least 101 (missing ones -1), with the typed
// fields written back (a flag keeps its raw value when that value's truth agrees with it).
[[nodiscard]] std::vector<std::int16_t> fields_of(const db::Player& record);
// The record with `values` as its field list and typed fields (roster_edits::sync).
[[nodiscard]] db::Player with_fields(db::Player record, std::vector<std::int16_t> values);
// A record of 101 zero fields, empty texts and the record number.
[[nodiscard]] db::Player blank(std::size_t record);
// Two lower-case hexadecimal digits per byte.
[[nodiscard]] std::string hex(std::span<const std::uint8_t> bytes);

// Field numbers the online rules never let change: 31, 33..35, 37 and 74..78.
[[nodiscard]] bool is_restricted(std::size_t field);

}  // namespace kovo_assets::roster_share
