// The console game's six database tables, written with AdfWriter in the field kinds the disc
// uses, with helpers that fill a record the way the readers of kovo_assets/db read it, and a
// small sample database, alone or on a synthetic disc, for tests of this and later packages.
//
//   table            fields  String fields  pool fields
//   XDBPLYR.ADF      101     1, 2, 29       -
//   XDBTEAM.ADF      11      1, 2, 3        -
//   XDBMOVE.ADF      6       1              -
//   XDBCARD.ADF      6       -              -
//   XDBCOURT.ADF     10      1, 2, 3        5..9 (pool A, float bits)
//   XDBALIAS.ADF     3       1              -
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testkit/db/adf_writer.hpp"
#include "testkit/disc/iso_writer.hpp"

namespace kovo_testkit {

AdfWriter player_table();
AdfWriter team_table();
AdfWriter move_table();
AdfWriter card_table();
AdfWriter court_table();
AdfWriter nickname_table();

// A player record with the three texts and any cells (column, value); every other cell 0.
std::size_t add_player(AdfWriter& table, std::string_view first, std::string_view last,
                       std::string_view code = "",
                       std::initializer_list<std::pair<std::size_t, std::int16_t>> cells = {});
// A team record: texts, the six player cells of columns 4..9 and column 10.
std::size_t add_team(AdfWriter& table, std::string_view tag, std::string_view city, std::string_view nickname,
                     std::array<std::int16_t, 6> players, std::int16_t column10 = 0);
std::size_t add_move(AdfWriter& table, std::string_view name, std::array<std::int16_t, 4> cells);
std::size_t add_card(AdfWriter& table, std::array<std::int16_t, 6> cells);
std::size_t add_court(AdfWriter& table, std::string_view name, std::string_view label,
                      std::string_view archive, std::int16_t column4, std::array<float, 5> values);
std::size_t add_nickname(AdfWriter& table, std::int16_t id, std::string_view text, std::int16_t category);

// `table` with `records` more records whose every String cell points at one text of `length`
// bytes ('a' repeated): the shape of a crafted table whose records all share one long text.
AdfWriter sharing_one_text(AdfWriter table, std::size_t records, std::size_t length);

// The six tables of a small made-up database: 4 players, 2 teams, 2 moves, 3 cards, 2 courts
// and 2 nicknames (the values are listed in db_tables.cpp).
struct SampleDatabase {
  AdfWriter players = player_table();
  AdfWriter teams = team_table();
  AdfWriter moves = move_table();
  AdfWriter cards = card_table();
  AdfWriter courts = court_table();
  AdfWriter nicknames = nickname_table();

  static SampleDatabase make();
  // Disc path and bytes of each table, "/DATABASE/XDBPLYR.ADF" first, in the given byte order.
  [[nodiscard]] std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files(
      bool big_endian = false) const;
  // Adds the six tables under /DATABASE to an image being built.
  void add_to(IsoBuilder& image, bool big_endian = false) const;
  // A disc image holding the six tables and nothing else.
  [[nodiscard]] std::vector<std::uint8_t> disc(bool big_endian = false) const;
};

}  // namespace kovo_testkit
