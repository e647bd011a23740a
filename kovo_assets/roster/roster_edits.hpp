// The user's roster file `roster.json`, how it changes the disc's player and team tables, and
// the process-wide roster state that every read of those tables applies.
//
// The file (read only; the game never writes it), one JSON object, keys case-sensitive, keys
// outside the schema skipped, a key given twice refused:
//   "version"  unsigned 32-bit integer, default 1; only 1 is read
//   "base"     text or null: "original" (any case) = made on the disc's roster, other = a mod
//   "players"  array of players, applied in order:
//     "slot"        unsigned integer or null: the record replaced; none = added after the disc's
//     "character"   text, required: character id of the record the player starts from
//     "model"       text or null: character id whose body model and look he wears
//     "team"        text or null: team id of an added player ("vexo2:<n>" or "<n>")
//     "edits"       object: named fields, "raw" field numbers, names and code (applied in order)
//     "animations"  object or null: "from", "gait", "shot", "idle", "celebrate" (character ids
//                   or null) and "moves" {"layups", "dunks", "tricks": arrays of i32 or null}
// Character ids are "game:key": "vexo2:<record>", "created:<slot>" (record 234 + slot), and the
// GameCube characters "v3gc:<key>" and "v1gc:<key>" (game part in any ASCII case; numbers in
// decimal with one optional "+").
//
// Record numbers: the disc's table holds 244 records; 234 is the create-a-player record, the
// template of created and added players; created slot s is record 234 + s; added players take
// 244, 245 and so on. Record numbers travel in 16 bits, so added players stop at 65535.
//
// Messages are Text errors, shown as they are; the reader's all begin "roster.json: " and name a
// line and column. The notes of an application are for the user and never stop anything.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/io/json.hpp"

namespace kovo_assets::roster_share {
struct SharedRoster;
}

namespace kovo_assets::roster_edits {

inline constexpr std::size_t kFirstAddedRecord = 244;
inline constexpr std::size_t kCreateAPlayerRecord = 234;
inline constexpr std::size_t kMaxRecord = 65535;

// --- Character and team ids ---

struct CharId {
  enum class Game : std::uint8_t { Vexo2, Created, V3gc, V1gc };
  Game game = Game::Vexo2;
  std::uint64_t number = 0;  // Vexo2: the record; Created: the slot
  std::string gamecube;      // V3gc, V1gc: "v3gc:<key>" with the key in lower case

  // "VEXO2:12", "vexo2:+12" and "Vexo2:12" all name record 12. Errors:
  //   "{text:?} is not a character id (game:key)"      no ':'
  //   "{text:?}: {key:?} is not a number"              vexo2 or created without a number
  //   "{text:?}: unknown game {game:?}"                any other game, or a GameCube one with no key
  [[nodiscard]] static Result<CharId> parse(std::string_view text);
  [[nodiscard]] bool is_gamecube() const { return game == Game::V3gc || game == Game::V1gc; }
  friend bool operator==(const CharId&, const CharId&) = default;
};

// A team index: "vexo2:<n>" (that exact prefix, on a text longer than 4 characters) or "<n>".
// Error: "team {text:?} is not a team id (vexo2:<n>)".
[[nodiscard]] Result<std::uint64_t> team_number(std::string_view text);

// --- The file ---

struct MoveLists {
  std::optional<std::vector<std::int32_t>> layups, dunks, tricks;
  friend bool operator==(const MoveLists&, const MoveLists&) = default;
};

struct Animations {
  std::optional<std::string> from, gait, shot, idle, celebrate;
  std::optional<MoveLists> moves;
  friend bool operator==(const Animations&, const Animations&) = default;
};

struct RosterPlayer {
  std::optional<std::uint64_t> slot;
  std::string character;
  std::optional<std::string> model;
  std::optional<std::string> team;
  json::Object edits;  // in the file's order
  std::optional<Animations> animations;
  friend bool operator==(const RosterPlayer&, const RosterPlayer&) = default;
};

struct RosterFile {
  std::uint32_t version = 1;
  std::optional<std::string> base;
  std::vector<RosterPlayer> players;

  // The whole file's text. Errors: "roster.json: " + the reader's message (a missing
  // "character", a repeated key, a wrong type, a number out of range, bad syntax, each with its
  // line and column); "roster.json version {v} (this game reads version 1)".
  [[nodiscard]] static Result<RosterFile> parse(std::string_view text);

  // Each player's target record: his slot, or the next of 244, 245, ... for players without one.
  [[nodiscard]] std::vector<std::uint64_t> records() const;
  // None without "base"; false for "original" in any case; true for any other text, "" too.
  [[nodiscard]] std::optional<bool> wants_mod() const;
  // Whether any "character", "model", "from" or "shot" begins with "created:" (any ASCII case).
  [[nodiscard]] bool uses_created() const;

  friend bool operator==(const RosterFile&, const RosterFile&) = default;
};

// --- Applying a file ---

// Draw the stock model of `record` dressed for `team`.
struct StockLook {
  std::int16_t team = 0;
  std::size_t record = 0;
  friend bool operator==(const StockLook&, const StockLook&) = default;
};
// What a changed record is drawn as: a stock look, or a whole record of its own.
using Look = std::variant<StockLook, db::Player>;

struct AnimProfile {
  std::optional<std::vector<std::uint8_t>> layups;  // 6 move rows (255: empty)
  std::optional<std::vector<std::uint8_t>> dunks;   // 11
  std::optional<std::vector<std::uint8_t>> tricks;  // 11
  std::uint32_t gait = 0;                           // record whose gait is used
  std::uint16_t weight = 0;                         // the gait source's pounds and flag, for the gait choice
  bool female = false;
  std::uint32_t from = 0;  // record whose move scripts are used
  std::uint32_t shot = 0;  // the second move source
  friend bool operator==(const AnimProfile&, const AnimProfile&) = default;
};

// A player's three move lists as move rows.
struct Moves {
  std::vector<std::uint8_t> layups, dunks, tricks;
  friend bool operator==(const Moves&, const Moves&) = default;
};

// A created player carried in from the save: his record (number 234 + slot) and move lists.
struct Created {
  db::Player player;
  Moves moves;
  friend bool operator==(const Created&, const Created&) = default;
};

// What an application did, by record number.
struct Applied {
  std::vector<std::string> notes;
  std::map<std::size_t, Look> looks;
  std::map<std::size_t, AnimProfile> profiles;
  std::map<std::size_t, std::string> models;  // GameCube character ids, "v3gc:<key>"
  friend bool operator==(const Applied&, const Applied&) = default;
};

// One `edits` object applied to a record: "raw" first, then the named members in file order
// (a later member writing the same field wins, a named one always wins over "raw"); a shown
// height or weight that changed carries the model's along unless the edits set it. Returns the
// notes; on an error the record is left as it was. Errors (none has a player prefix):
//   "{name}: {value} is not a small number"  (value as compact JSON)   "{name}: not a list"
//   "{name}: {count} values for {fields} fields"                       "{name}: not a string"
//   "raw: not an object of field numbers"    "raw: {key:?} is not a field number"
//   "raw.{key}: {value} is not a small number"   "raw.{key}: the record has no field {n}"
// Note: "edits.{name} is not a field this game knows; ignored".
[[nodiscard]] Result<std::vector<std::string>> apply_edits(db::Player& record, const json::Object& edits);

// Makes `values` the record's field list and refreshes every typed copy from it (flags: value
// above 0). The list holds at least 68 values (every disc record does).
void sync(db::Player& record, std::vector<std::int16_t> values);

// The file over the player table (changed in place: on an error it may be changed part-way, and
// the caller drops it) and the save's created players by slot.
[[nodiscard]] Result<Applied> apply(const RosterFile& file, std::vector<db::Player>& players,
                                    const std::map<std::size_t, Created>& created);
// The file's added players put on their teams, and a "Custom Roster" team for 3 players or more.
[[nodiscard]] Result<void> apply_teams(const RosterFile& file, std::vector<db::Team>& teams);

// --- GameCube characters ---

// A character's roster entry on a registered GameCube disc.
struct GameCubeCharacter {
  std::string first_name;
  std::string second_name;  // may be empty
  std::optional<std::int64_t> position, jersey, height_in, weight_lb;
  bool female = false;
};
struct GameCubeLookup {
  bool disc_registered = false;            // a disc of the id's title was added
  std::optional<GameCubeCharacter> entry;  // the character, when that disc's library has it
};
// What the registry of added GameCube discs (gc_discs) knows of a character id: whether a disc of
// its title is registered, and the character's first and last name, sizes and sex when that
// disc's library has it.
[[nodiscard]] GameCubeLookup gamecube_lookup(std::string_view id);

// --- The process-wide roster state ---
//
// One value behind a read-write lock, shared by every thread; created empty by the first writer.
// Installing a file or a shared roster empties `applied`; the next table read fills it again.
//
// Writers.
// The active roster file (none: no file).
void set(std::optional<RosterFile> file);
// The shared roster of an online match (none: back to the local roster).
void set_shared(std::optional<roster_share::SharedRoster> shared);
// The save's created players, by slot.
void set_created(std::map<std::size_t, Created> created);

// The hooks of db::players and db::teams (db::RosterHook, which the first writer installs). The
// shared ones answer none without a shared roster; the apply ones leave the list alone without a
// file. `apply_players` runs the application outside the lock and stores its `Applied` only on
// success.
[[nodiscard]] Result<std::optional<std::vector<db::Player>>> shared_players(
    const std::vector<db::Player>& disc);
[[nodiscard]] Result<std::optional<std::vector<db::Team>>> shared_teams(const std::vector<db::Team>& disc);
[[nodiscard]] Result<void> apply_players(std::vector<db::Player>& players);
[[nodiscard]] Result<void> apply_teams_active(std::vector<db::Team>& teams);

// Readers: copies taken under the read lock. Without a state: none, or empty.
[[nodiscard]] std::optional<RosterFile> active();
[[nodiscard]] std::optional<roster_share::SharedRoster> shared();
[[nodiscard]] Applied applied();
[[nodiscard]] std::vector<std::string> notes();
[[nodiscard]] std::map<std::size_t, Moves> created_moves();
// What `player` is drawn as, or none when it keeps its own look (no look, or a stock look of its
// own record and team). A stock look gives a copy of the player with that record and team.
[[nodiscard]] std::optional<db::Player> look_for(const db::Player& player);
[[nodiscard]] std::optional<AnimProfile> animation(std::size_t record);

struct GaitSource {
  std::uint32_t record = 0;
  std::uint16_t weight = 0;
  bool female = false;
  friend bool operator==(const GaitSource&, const GaitSource&) = default;
};
[[nodiscard]] std::optional<GaitSource> gait_source(std::size_t record);
[[nodiscard]] std::optional<std::string> gamecube_model(std::size_t record);
// The move lists of the created player behind a record (234 and up): the shared roster's when
// one is installed, else the save's; none for 233 and below and for slots nobody fills.
[[nodiscard]] std::optional<Moves> equipped_moves(std::size_t record);

// The record whose move scripts a player uses and the lists he uses: his own without a profile;
// with one, the profile's lists where given, else the "from" source's dunks and tricks and the
// "shot" source's lay-ups.
struct Route {
  std::size_t record = 0;
  Moves moves;
  friend bool operator==(const Route&, const Route&) = default;
};
[[nodiscard]] Route route_moves(std::size_t record, const Moves& own);

}  // namespace kovo_assets::roster_edits
