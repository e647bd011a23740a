// The console game's own saves brought into this game: a console save imported into a new story
// save, with its bytes kept beside it; the GameCube edition's save rebuilt in the PlayStation 2
// layout; the texts of the console's records; and the default record tables of the console game's
// executable.
//
// PlayStation 2 game data, the fields the import reads (little-endian; a record's offsets):
//   header    0 reward points, 4 pick-up wins, 8..24 four words of reward-card bits, 24 trophy
//             bits (0 lessons, 1 league), 28 milestones, 36 + 2k crew joins of teams k = 0..28
//   options   0 u16 T, 4 u32 U, 8 u32 F2, 12 u32 F (the options pages, packed)
//   user      0 in use, 0..10 name, 12 + 4i counters 0..8, 48 league progress, 50 league team
//             (bit 15: none), 52 league wins (6 bits per region), 56 regions beaten, 60 lesson
//             flags, 64..84 33 lesson nibbles, 84 + 4k lesson starts
//   career    1 bit 0 the nickname's call, 12 + 4i counters, 28 + e event points, 52 + 260t six
//             tournament blocks of 16 slots (+0, +2 side codes, +4, +8 side values, +12, +13 wins),
//             1608 challenge events cleared, 1612 owned moves (3 words), 1624 wardrobe (3 words),
//             1636 the crew's team record, 1748 the created player's block of 292 bytes: +2 last
//             name, +34 first name, then fields at 60 + 2n (n below 30) and 90 + 2n (n from 30)
//             as in the player table, +226, +248, +270 lay-ups, dunks and tricks
//   team      2 + 32k name parts, 98 six player ids, 110 logo
//
// GameCube save sections (big-endian) become PlayStation 2 game-data sections (little-endian);
// swap at o: the value at offset o of the GameCube record written little-endian at o; copy a..b:
// bytes a up to b unchanged; everything else stays zero.
//   0 header     96 bytes    swap32 at 0, 4, ..., 28
//   1 options    24          swap16 at 0; swap32 at 4, 8, 12
//   2 scores     2660        copied whole (exactly 2660 bytes), then in each of the 95 rows of
//                            28 bytes swap32 at 20 and 24
//   3 users      32 x 188    copy 0..10; swap32 at 12..44, 52, 56, 60 and 64..184; swap16 at 50
//   4 careers    10 x 3208   swap32 at 12..24; copy 28..45; six tournament blocks at 52 + 260t of
//                            16 slots at + 16s: swap16 +0, +2, swap32 +4, +8, copy +12..+14; copy
//                            1608; swap32 at 1612, 1616, 1620; the team record at 1636 as in 5;
//                            five player blocks at 1748 + 292k copied, then swap16 at +0,
//                            +66..+116 and +150..+290
//   5 teams      10 x 112    copied, then swap16 at 0 and 98..110
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/disc/save.hpp"
#include "kovo_sim/career/records.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::setup {
struct Disc;
}

namespace kovo_game::original_save {

// --- Importing a console save ---

// What the import reads of the disc: the player count (ids past it are dropped), the team table
// (a user's league team gives its first three players) and the reward-card table (owned cards
// and the players they unlock).
struct Tables {
  std::size_t player_count = 0;
  std::span<const kovo_assets::db::Team> teams;
  std::span<const kovo_assets::db::Card> cards;
};
[[nodiscard]] Tables tables_of(const setup::Disc& disc);

// A console save read into a new story, the lines that tell the user what came over, and the
// console save itself, kept beside the new save byte for byte.
struct Import {
  kovo_sim::career::story::Story story;
  std::vector<std::string> report;
  // The GameCube file as read, or the PlayStation 2 game data.
  std::variant<std::vector<std::uint8_t>, kovo_assets::save::Ps2Save> original;

  // The bytes kept beside the save, and where: "<save>.original.gci" for a GameCube file,
  // "<save>.original-ps2.dat" for PlayStation 2 game data.
  [[nodiscard]] std::vector<std::uint8_t> original_bytes() const;
  [[nodiscard]] std::filesystem::path side_path(const std::filesystem::path& save) const;
  // Writes the new save and the side file, both created new (never over an existing file,
  // permission bits 0666 less the umask) and flushed to the device. A failure removes what this
  // call created and gives the system's text, after the path it concerns.
  [[nodiscard]] kovo_base::Result<void> store_new(const std::filesystem::path& save) const;
};

// A MAX Drive archive, bare PlayStation 2 game data or a GameCube save file ("GQ8E69...") read
// into a new story; the readers' errors are the result's. Records it cannot use are passed over:
// unused or badly named users, created players without names or past ten, created teams with
// fewer than three known members, ids past the player table.
[[nodiscard]] kovo_base::Result<Import> import(std::span<const std::uint8_t> bytes, const Tables& tables);

// A console save file whole: a regular file of at most kMaxConsoleSave bytes.
inline constexpr std::uintmax_t kMaxConsoleSave = std::uintmax_t{32} << 20;
[[nodiscard]] kovo_base::Result<std::vector<std::uint8_t>> read_console_save(
    const std::filesystem::path& path);

// --- The GameCube save ---

// A validated GameCube save's sections in the PlayStation 2 layout. Sections shorter than the
// offsets they are read at are refused: "GameCube save section {i} has {n} bytes; {m} needed",
// "GameCube save scores are {n} bytes, not 2660"; a section the reader refuses fails with its
// text.
[[nodiscard]] kovo_base::Result<kovo_assets::save::Ps2Save> gamecube_scalar_fields(
    const kovo_assets::save::GciSave& save);
// The same over the six sections as given.
[[nodiscard]] kovo_base::Result<kovo_assets::save::Ps2Save> rebuild_sections(
    std::span<const std::span<const std::uint8_t>, 6> sections);
// One created-team record (112 bytes each way).
void team_scalars(std::span<const std::uint8_t> gamecube, std::span<std::uint8_t> ps2);

// --- Texts ---

// A text field of the console's records: the bytes up to the first 0 (or the whole field), each
// byte the character of that code, white space trimmed at both ends.
[[nodiscard]] std::string text(std::span<const std::uint8_t> bytes, std::size_t length);

// --- The console's score tables ---

// A scores section (95 rows of 28 bytes: 5 legends, 10 win rows, eight high-score tables of ten)
// appended to the story's records in save order, not sorted again. A row counts when its name is
// not empty: legends and high scores join the two 9-byte name fields at +0 and +9 with a space,
// win rows take the first. Console table k fills the story's table 0, 1, 2, 5, 4, 3, 6, 7. Only
// the whole rows a shorter section holds are read.
void import_scores(std::span<const std::uint8_t> section, kovo_sim::career::story::Story& story);

// --- The default record tables ---

inline constexpr std::uint32_t kDefaultScoresAddress = 0x45E2D0;
inline constexpr std::uint32_t kDefaultScoresWords = 665;
inline constexpr std::size_t kScoreRow = 28;
inline constexpr std::size_t kScoreRows = 95;

// The 2660 bytes of the console game's default scores section, read from its executable; none
// when the words cannot be read.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> default_score_bytes(
    std::span<const std::uint8_t> executable);
// The ordering key of a legend or win row: the share of games won, in thousandths, from the two
// 32-bit counts at +20 and +24; 2147483647 for a row with no games and no wins.
[[nodiscard]] std::int32_t ratio_key(std::span<const std::uint8_t> row);
// The ordering key of a high-score row: the signed value at +20.
[[nodiscard]] std::int32_t value_key(std::span<const std::uint8_t> row);
// How the console's sort compares two rows by their keys: negative puts a first, positive b, 0
// equal (key(b) - key(a) in wrapping 32-bit arithmetic: both order from the highest key down).
[[nodiscard]] std::int32_t compare_keys(std::int32_t a, std::int32_t b);
// The default scores section as the console game shows it: each range of rows sorted on its own
// with the console's sort (records::c_qsort, whose order of equal rows the tables keep): legends
// and win rows by ratio_key, each high-score table by value_key. None when the words cannot be
// read.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> default_scores(
    std::span<const std::uint8_t> executable);
// Those rows as a new story's records.
[[nodiscard]] std::optional<kovo_sim::career::records::Records> default_records(
    std::span<const std::uint8_t> executable);

}  // namespace kovo_game::original_save
