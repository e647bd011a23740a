// The records of the disc's six database tables (/DATABASE/*.ADF): players, teams, moves, reward
// cards, courts and nicknames. Each record keeps its record number, by which model archives,
// saves and rosters refer to it. The text of a column is Table::string of it, none giving "".
//
// Player table XDBPLYR.ADF, 101 columns (all kept in `cells`; the named ones also as fields):
//   0 id            1 lastName (text)  2 firstName (text)  3 team (37: created player)
//   4 position      5 jersey           7 skinTone          8 heightIn   9 weightLb
//   10 modelHeightIn                   11 modelWeightLb    12 female    13 leftHanded
//   14 portrait     16..26 ratings[0..10]                  27 style     28 star
//   29 code (text)  30 build           32 look             36 clothing  38 shoes
//   39 hairStyle    40 hairColor       41 facialHairStyle  42 facialHairColor
//   43..45 bodyScale[0..2]             46..67 accessories[0..21]
//   68..73 layups[0..5]                79..89 dunks[0..10] 90..100 tricks[0..10]
// Team table XDBTEAM.ADF: 1 tag, 2 city, 3 nickname (texts), 4..9 players (negative: empty),
//   10 column10.
// Move table XDBMOVE.ADF: 1 name (text), 2..5 cells.
// Card table XDBCARD.ADF: 0 id, 1 group, 2, 3 unlock, 4, 5.
// Court table XDBCOURT.ADF: 1 name, 2 label, 3 archive (texts), 4 cell, 5..9 pool words read as
//   32-bit floats (no word: 0.0).
// Nickname table XDBALIAS.ADF: 0 id, 1 text, 2 category (0..6, anything else 255).
//
// Messages (Format): "player table has {} fields, expected 101" (fewer than 68 cells),
// "team table has fewer than 11 fields", "card table has fewer than 6 fields"; other shortfalls
// fail with the table's own out-of-range or field-kind messages. A failing record fails the
// whole list. A list takes its texts through one TextBudget of the table (table.hpp), so records
// that all share one long text fail with "ADF texts add up to more than {} bytes".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/db/models.hpp"
#include "kovo_assets/db/table.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::iso {
class Iso;
}

namespace kovo_assets::db {

inline constexpr std::int16_t kCreatedPlayerTeam = 37;

struct Player {
  std::string firstName;
  std::string lastName;
  std::string code;
  std::vector<std::int16_t> cells;
  std::size_t index = 0;
  std::int16_t id = 0;
  std::int16_t team = 0;
  std::int16_t position = 0;
  std::int16_t jersey = 0;
  std::int16_t skinTone = 0;
  std::int16_t heightIn = 0;
  std::int16_t weightLb = 0;
  std::int16_t modelHeightIn = 0;
  std::int16_t modelWeightLb = 0;
  bool female = false;
  bool leftHanded = false;
  std::int16_t portrait = 0;
  std::array<std::int16_t, 11> ratings{};
  std::int16_t style = 0;
  bool star = false;
  std::int16_t build = 0;
  std::int16_t look = 0;
  std::int16_t clothing = 0;
  std::int16_t shoes = 0;
  std::int16_t hairStyle = 0;
  std::int16_t hairColor = 0;
  std::int16_t facialHairStyle = 0;
  std::int16_t facialHairColor = 0;
  std::array<std::int16_t, 3> bodyScale{};
  std::array<std::int16_t, 22> accessories{};

  // Record `record` of a player table.
  [[nodiscard]] static Result<Player> parse(const Table& table, std::size_t record);

  // First name, a space and last name, trimmed of white space at both ends.
  [[nodiscard]] std::string name() const;

  // The named fields read anew from their columns of `cells` (a flag is set by a value above 0).
  // `cells` holds at least 68 values, as every record of the disc's table does.
  void fields_from_cells();
  // The named fields written into their columns of `values` (at least 68 of them); a flag's value
  // is changed only where it no longer says the flag, so a 2 that says yes stays 2.
  void fields_into(std::vector<std::int16_t>& values) const;

  // Models and scales (models.cpp). All are none for cells that describe no model.
  [[nodiscard]] std::optional<Model> model() const;
  // `choice` is the outfit the model dresser asks for; mode 2 takes the outfit from `clothing`
  // and never reads `choice`.
  [[nodiscard]] std::optional<CreatedLook> created_model(std::size_t choice, std::uint8_t mode) const;
  [[nodiscard]] std::optional<std::array<float, 3>> native_body_scale() const;
  [[nodiscard]] std::optional<std::array<float, 3>> native_head_scale() const;

  friend bool operator==(const Player&, const Player&) = default;
};

struct Team {
  std::string tag;
  std::string city;
  std::string nickname;
  std::vector<std::size_t> players;  // record numbers, empty slots skipped
  std::size_t index = 0;
  std::int16_t column10 = 0;

  // City, a space and nickname, not trimmed.
  [[nodiscard]] std::string full_name() const;

  friend bool operator==(const Team&, const Team&) = default;
};

struct Move {
  std::string name;
  std::size_t index = 0;
  std::int16_t column2 = 0, column3 = 0, column4 = 0, column5 = 0;
  friend bool operator==(const Move&, const Move&) = default;
};

struct Card {
  std::int16_t id = 0;
  std::int16_t group = 0;
  std::int16_t column2 = 0;
  std::int16_t unlock = 0;
  std::int16_t column4 = 0;
  std::int16_t column5 = 0;
  friend bool operator==(const Card&, const Card&) = default;
};

struct Court {
  std::string name;
  std::string label;
  std::string archive;  // ASCII upper case
  std::size_t index = 0;
  std::int16_t column4 = 0;
  std::array<float, 5> values{};
  friend bool operator==(const Court&, const Court&) = default;
};

struct Nickname {
  std::int16_t id = 0;
  std::string text;
  std::uint8_t category = 255;  // 0..6, or 255 for any other cell
  friend bool operator==(const Nickname&, const Nickname&) = default;
};

// The seven rating categories, in the order the line-up cards show them.
enum class Skill : std::uint8_t { Shots, Dunks, Power, Blocks, Steals, Handles, Rebounds };
inline constexpr std::array<Skill, 7> kSkills = {Skill::Shots,  Skill::Dunks,   Skill::Power,   Skill::Blocks,
                                                 Skill::Steals, Skill::Handles, Skill::Rebounds};
[[nodiscard]] std::string_view debug_name(Skill skill);
// The element of Player::ratings a skill is read from: 0, 2, 4, 5, 6, 7, 3.
[[nodiscard]] std::size_t rating_index(Skill skill);

// Readers over an already parsed table, every record in order, nothing applied.
[[nodiscard]] Result<std::vector<Player>> parse_players(const Table& table);
[[nodiscard]] Result<std::vector<Team>> parse_teams(const Table& table);
[[nodiscard]] Result<std::vector<Move>> parse_moves(const Table& table);
[[nodiscard]] Result<std::vector<Card>> parse_cards(const Table& table);
[[nodiscard]] Result<std::vector<Court>> parse_courts(const Table& table);
[[nodiscard]] Result<std::vector<Nickname>> parse_nicknames(const Table& table);

// Readers of the disc's tables (disc.cpp). Players and teams come with the rosters applied: a
// shared online roster when one is active; otherwise the roster mod's table (roster_mod.hpp) in
// place of the disc's, then the active roster edits.
[[nodiscard]] Result<std::vector<Player>> players(iso::Iso& iso);
[[nodiscard]] Result<std::vector<Team>> teams(iso::Iso& iso);
[[nodiscard]] Result<std::vector<Move>> moves(iso::Iso& iso);
// The player and team tables exactly as the disc holds them: no roster mod, shared roster or
// roster edits.
[[nodiscard]] Result<std::vector<Player>> original_players(iso::Iso& iso);
[[nodiscard]] Result<std::vector<Team>> original_teams(iso::Iso& iso);
[[nodiscard]] Result<std::vector<Card>> cards(iso::Iso& iso);
[[nodiscard]] Result<std::vector<Court>> courts(iso::Iso& iso);
[[nodiscard]] Result<std::vector<Nickname>> nicknames(iso::Iso& iso);

inline constexpr std::string_view kPlayersPath = "/DATABASE/XDBPLYR.ADF";
inline constexpr std::string_view kTeamsPath = "/DATABASE/XDBTEAM.ADF";
inline constexpr std::string_view kMovesPath = "/DATABASE/XDBMOVE.ADF";
inline constexpr std::string_view kCardsPath = "/DATABASE/XDBCARD.ADF";
inline constexpr std::string_view kCourtsPath = "/DATABASE/XDBCOURT.ADF";
inline constexpr std::string_view kNicknamesPath = "/DATABASE/XDBALIAS.ADF";

}  // namespace kovo_assets::db
