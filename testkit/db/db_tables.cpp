/*
 * Creates empty tables with fixed field kinds and fills them record by record through the add_
 * functions, which place their arguments in the right columns and return the new record's index.
 * SampleDatabase::make() runs them in a fixed order, because teams refer to players by record
 * index. files() then turns the tables into bytes, add_to() puts those under their disc paths, and
 * disc() wraps them in an image of their own.
 */
#include "testkit/db/db_tables.hpp"

#include <bit>

namespace kovo_testkit {

namespace {

using Kind = kovo_assets::db::FieldKind;

// Fields are Value unless listed, and an index past the last field throws. Pools are applied after
// strings, so a field in both lists would end up as PoolA.
AdfWriter table_of(std::size_t fields, std::initializer_list<std::size_t> strings,
                   std::initializer_list<std::size_t> pools = {}) {
  std::vector<Kind> kinds(fields, Kind::Value);
  for (std::size_t f : strings) kinds.at(f) = Kind::String;
  for (std::size_t f : pools) kinds.at(f) = Kind::PoolA;
  return AdfWriter(std::move(kinds));
}

}  // namespace

AdfWriter player_table() { return table_of(101, {1, 2, 29}); }
AdfWriter team_table() { return table_of(11, {1, 2, 3}); }
AdfWriter move_table() { return table_of(6, {1}); }
AdfWriter card_table() { return table_of(6, {}); }
AdfWriter court_table() { return table_of(10, {1, 2, 3}, {5, 6, 7, 8, 9}); }
AdfWriter nickname_table() { return table_of(3, {1}); }

// The last name goes in column 1 and the first name in column 2, the reverse of the parameters.
// The extra cells are written last, so listing column 1, 2 or 29 would replace the text's offset.
std::size_t add_player(AdfWriter& table, std::string_view first, std::string_view last, std::string_view code,
                       std::initializer_list<std::pair<std::size_t, std::int16_t>> cells) {
  const std::size_t r = table.add_record();
  table.text(r, 2, first).text(r, 1, last).text(r, 29, code);
  for (auto [column, value] : cells) table.cell(r, column, value);
  return r;
}

std::size_t add_team(AdfWriter& table, std::string_view tag, std::string_view city, std::string_view nickname,
                     std::array<std::int16_t, 6> players, std::int16_t column10) {
  const std::size_t r = table.add_record();
  table.text(r, 1, tag).text(r, 2, city).text(r, 3, nickname).cell(r, 10, column10);
  for (std::size_t i = 0; i < players.size(); ++i) table.cell(r, 4 + i, players[i]);
  return r;
}

std::size_t add_move(AdfWriter& table, std::string_view name, std::array<std::int16_t, 4> cells) {
  const std::size_t r = table.add_record();
  table.text(r, 1, name);
  for (std::size_t i = 0; i < cells.size(); ++i) table.cell(r, 2 + i, cells[i]);
  return r;
}

std::size_t add_card(AdfWriter& table, std::array<std::int16_t, 6> cells) {
  const std::size_t r = table.add_record();
  for (std::size_t i = 0; i < cells.size(); ++i) table.cell(r, i, cells[i]);
  return r;
}

std::size_t add_court(AdfWriter& table, std::string_view name, std::string_view label,
                      std::string_view archive, std::int16_t column4, std::array<float, 5> values) {
  const std::size_t r = table.add_record();
  table.text(r, 1, name).text(r, 2, label).text(r, 3, archive).cell(r, 4, column4);
  // The cells get pool indexes, while the pool holds the exact bit patterns (1.5f is 0x3FC00000).
  // In a table filled by this function alone, record 0 uses words 0..4 and record 1 uses 5..9.
  for (std::size_t i = 0; i < values.size(); ++i)
    table.word(r, 5 + i, std::bit_cast<std::uint32_t>(values[i]));
  return r;
}

std::size_t add_nickname(AdfWriter& table, std::int16_t id, std::string_view text, std::int16_t category) {
  const std::size_t r = table.add_record();
  table.cell(r, 0, id).text(r, 1, text).cell(r, 2, category);
  return r;
}

SampleDatabase SampleDatabase::make() {
  SampleDatabase db;
  // Players 0..2 play for team 0, player 3 is a created player (team 37).
  add_player(db.players, "Dario", "Vents", "DVE",
             {{0, 100},
              {3, 0},
              {4, 1},
              {5, 23},
              {8, 78},
              {9, 210},
              {10, 78},
              {11, 210},
              {16, 9},
              {30, 1},
              {39, 2},
              {47, 1},
              {52, 0}});
  // An empty first name is still stored, as a lone zero byte with a real offset, which differs
  // from a cell that says "no text".
  add_player(db.players, "", "Okonkwo", "OKO", {{0, 101}, {3, 0}, {10, 80}, {11, 240}, {30, 2}, {46, -1}});
  // \xED is one byte, an accented i in Latin-1; the escape ends at the n, which is no hex digit.
  add_player(db.players, "Luz", "Mar\xEDn", "LMA", {{0, 102}, {3, 0}, {10, 70}, {11, 160}, {12, 1}, {30, 3}});
  add_player(db.players, "New", "Player", "NEW",
             {{0, 103},
              {3, 37},
              {10, 74},
              {11, 190},
              {30, 1},
              {32, 3},
              {36, 2},
              {38, 8},
              {39, 4},
              {40, 1},
              {41, 5},
              {42, 2}});
  // The list holds record indexes of the players table, so the order of the add_player calls above
  // matters; -1 fills the free places.
  add_team(db.teams, "HRB", "Harbor", "Gulls", {0, 1, 2, -1, -1, -1}, 4);
  add_team(db.teams, "NEW", "Created", "Team", {3, -1, -1, -1, -1, -1});
  add_move(db.moves, "Spin Layup", {1, 2, 3, 4});
  add_move(db.moves, "Tomahawk", {-1, 0, 7, 9});
  add_card(db.cards, {0, 0, 5, 0, 0, 0});
  add_card(db.cards, {1, 1, 5, 3, 0, 0});
  add_card(db.cards, {2, 5, 5, -1, 0, 0});
  add_court(db.courts, "Pier Lot", "The Pier", "pier01", 2, {1.5f, -2.0f, 0.25f, 100.0f, 0.0f});
  add_court(db.courts, "Rooftop", "Up Top", "RoOf02", 0, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f});
  add_nickname(db.nicknames, 0, "The Tide", 3);
  add_nickname(db.nicknames, 1, "Stretch", 9);
  return db;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> SampleDatabase::files(bool big_endian) const {
  // Takes the writer by value, so setting the byte order changes a copy and the database itself
  // can be written again in the other order.
  auto in_order = [&](AdfWriter t) { return t.big_endian(big_endian).bytes(); };
  return {
      {"/DATABASE/XDBPLYR.ADF", in_order(players)}, {"/DATABASE/XDBTEAM.ADF", in_order(teams)},
      {"/DATABASE/XDBMOVE.ADF", in_order(moves)},   {"/DATABASE/XDBCARD.ADF", in_order(cards)},
      {"/DATABASE/XDBCOURT.ADF", in_order(courts)}, {"/DATABASE/XDBALIAS.ADF", in_order(nicknames)},
  };
}

void SampleDatabase::add_to(IsoBuilder& image, bool big_endian) const {
  // The loop keeps the returned list alive and binds to it without const, so the bytes can be
  // moved out.
  for (auto& [path, bytes] : files(big_endian)) image.add_file(path, std::move(bytes));
}

std::vector<std::uint8_t> SampleDatabase::disc(bool big_endian) const {
  IsoBuilder image;
  add_to(image, big_endian);
  return image.build().bytes;
}

// The text is stored once and its cell value reused; text() would append a new copy for each cell.
// With player_table(), 1000 records and length 10000, the string area grows by 10001 bytes, yet
// reading every String cell yields 30,000,000 bytes of text.
AdfWriter sharing_one_text(AdfWriter table, std::size_t records, std::size_t length) {
  const std::uint16_t at = table.add_string(std::string(length, 'a'));
  for (std::size_t k = 0; k < records; ++k) {
    const std::size_t r = table.add_record();
    for (std::size_t f = 0; f < table.fields(); ++f) {
      if (table.kinds()[f] == AdfWriter::FieldKind::String) table.cell(r, f, static_cast<std::int16_t>(at));
    }
  }
  return table;
}

}  // namespace kovo_testkit
