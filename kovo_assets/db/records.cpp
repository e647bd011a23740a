/*
 * Turns parsed tables into typed records, one reader per record kind. Most list readers pass
 * parse_all a small function that builds one record from its cells and texts, and parse_all calls
 * it in record order with a single TextBudget, stopping at the first failure. Player columns are
 * mapped in one place, each_column, which drives both reading cells into fields and writing fields
 * back, so the two directions cannot drift apart. Column numbers are fixed positions, so cells
 * that are indexed directly need their count checked first.
 */
#include "kovo_assets/db/records.hpp"

#include <bit>
#include <type_traits>

#include "base/text.hpp"

namespace kovo_assets::db {

namespace {

constexpr std::size_t kPlayerColumns = 101;
// One past the last column that each_column reaches: accessories start at 46 and hold 22 values,
// so 46 + 22 = 68. A field mapped further right must raise this, because the cells are indexed
// without a bounds check.
constexpr std::size_t kPlayerMinCells = 68;

Result<std::string> text(const Table& table, std::size_t record, std::size_t field, TextBudget& budget) {
  KOVO_TRY(std::optional<std::string> s, table.string(record, field, budget));
  return std::move(s).value_or(std::string());
}

// The scalar at byte i and its length; a byte that begins no scalar is a U+FFFD of its own.
std::uint32_t scalar_at(std::string_view s, std::size_t i, std::size_t& len) {
  std::uint32_t cp = 0;
  len = kovo_base::detail::utf8_scalar(s, i, cp);
  if (len != 0) return cp;
  // Consuming one byte keeps the loops in trim moving; a length of 0 would leave them on the same
  // byte forever.
  len = 1;
  return 0xFFFD;
}

// Trims Unicode white space at both ends of a UTF-8 text.
std::string trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t len = 0;
    if (!kovo_base::is_unicode_white_space(scalar_at(s, begin, len))) break;
    begin += len;
  }
  // Scalars vary in length, so the end is found by walking forward and remembering where the last
  // visible one stopped. For " Al B " begin is 1 and end moves 2, 3, 5, giving "Al B". Text of
  // white space only leaves end equal to begin, hence an empty result.
  std::size_t end = begin;  // one past the last scalar that is not white space
  for (std::size_t i = begin; i < s.size();) {
    std::size_t len = 0;
    const bool white = kovo_base::is_unicode_white_space(scalar_at(s, i, len));
    i += len;
    if (!white) end = i;
  }
  return std::string(s.substr(begin, end - begin));
}

// Every record of a table through one text budget. The list is reserved only once the first
// record has parsed: then the table has the fields a record needs, so its record count is
// bounded by the bytes each record takes, not only by two bytes a record.
template <typename T, typename Parse>
Result<std::vector<T>> parse_all(const Table& table, Parse parse) {
  std::vector<T> out;
  TextBudget budget(table);
  for (std::size_t r = 0; r < table.records(); ++r) {
    KOVO_TRY(T record, parse(table, r, budget));
    if (r == 0) out.reserve(table.records());
    out.push_back(std::move(record));
  }
  return out;
}

Result<Player> parse_player(const Table& table, std::size_t record, TextBudget& budget);

// Where each named field of a player stands among the table's columns (the header's list): a
// list of values from its first column on.
template <typename P, typename Visit>
void each_column(P& p, Visit&& visit) {
  // The visitor gets a column and a reference to the field, and the field's type decides how many
  // columns it covers: an array such as ratings takes 16 to 26.
  visit(0, p.id);
  visit(3, p.team);
  visit(4, p.position);
  visit(5, p.jersey);
  visit(7, p.skinTone);
  visit(8, p.heightIn);
  visit(9, p.weightLb);
  visit(10, p.modelHeightIn);
  visit(11, p.modelWeightLb);
  visit(12, p.female);
  visit(13, p.leftHanded);
  visit(14, p.portrait);
  visit(16, p.ratings);
  visit(27, p.style);
  visit(28, p.star);
  visit(30, p.build);
  visit(32, p.look);
  visit(36, p.clothing);
  visit(38, p.shoes);
  visit(39, p.hairStyle);
  visit(40, p.hairColor);
  visit(41, p.facialHairStyle);
  visit(42, p.facialHairColor);
  visit(43, p.bodyScale);
  visit(46, p.accessories);
}

}  // namespace

namespace {

Result<Player> parse_player(const Table& table, std::size_t record, TextBudget& budget) {
  KOVO_TRY(std::vector<std::int16_t> cells, table.record(record));
  // Must come before fields_from_cells, which relies on this minimum. A table of 68 to 100 columns
  // is accepted.
  if (cells.size() < kPlayerMinCells) {
    return fail(
        error::Error::format("player table has {} fields, expected {}", cells.size(), kPlayerColumns));
  }
  Player p;
  KOVO_TRY(p.firstName, text(table, record, 2, budget));
  KOVO_TRY(p.lastName, text(table, record, 1, budget));
  KOVO_TRY(p.code, text(table, record, 29, budget));
  // The record number ties a player to its row; parse_players_over uses it to find the same row in
  // the disc's table.
  p.index = record;
  // The cells have to be in place before the next call, which fills the named fields from them.
  p.cells = std::move(cells);
  p.fields_from_cells();
  return p;
}

}  // namespace

Result<Player> Player::parse(const Table& table, std::size_t record) {
  TextBudget budget(table);
  return parse_player(table, record, budget);
}

// When either name is empty the joining space ends up at an edge and is trimmed away; two empty
// names give "".
std::string Player::name() const { return trim(firstName + " " + lastName); }

void Player::fields_from_cells() {
  each_column(*this, [&](std::size_t at, auto& field) {
    using Field = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_same_v<Field, bool>) {
      field = cells[at] > 0;
    } else if constexpr (std::is_same_v<Field, std::int16_t>) {
      field = cells[at];
    } else {
      for (std::size_t k = 0; k < field.size(); ++k) field[k] = cells[at + k];
    }
  });
}

void Player::fields_into(std::vector<std::int16_t>& values) const {
  each_column(*this, [&](std::size_t at, const auto& field) {
    using Field = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_same_v<Field, bool>) {
      // Compares meanings, not numbers: with the flag false, -3 stays -3 but 2 becomes 0; with it
      // true, 0 becomes 1.
      if ((values[at] > 0) != field) values[at] = field ? 1 : 0;
    } else if constexpr (std::is_same_v<Field, std::int16_t>) {
      values[at] = field;
    } else {
      for (std::size_t k = 0; k < field.size(); ++k) values[at + k] = field[k];
    }
  });
}

std::string Team::full_name() const { return city + " " + nickname; }

std::string_view debug_name(Skill skill) {
  switch (skill) {
    case Skill::Shots:
      return "Shots";
    case Skill::Dunks:
      return "Dunks";
    case Skill::Power:
      return "Power";
    case Skill::Blocks:
      return "Blocks";
    case Skill::Steals:
      return "Steals";
    case Skill::Handles:
      return "Handles";
    case Skill::Rebounds:
      return "Rebounds";
  }
  // Reached only by a value outside the enumerators, which a cast can produce.
  return "Shots";
}

std::size_t rating_index(Skill skill) {
  static constexpr std::array<std::size_t, 7> index = {0, 2, 4, 5, 6, 7, 3};
  // The table follows the order of the enumerators, so Rebounds, the seventh, gives 3. The
  // remainder keeps an out-of-range value inside the array: 8 wraps to 1 and gives 2.
  return index[static_cast<std::size_t>(skill) % index.size()];
}

Result<std::vector<Player>> parse_players(const Table& table) {
  return parse_all<Player>(table, parse_player);
}

Result<std::vector<Team>> parse_teams(const Table& table) {
  return parse_all<Team>(table, [](const Table& t, std::size_t r, TextBudget& budget) -> Result<Team> {
    KOVO_TRY(std::vector<std::int16_t> cells, t.record(r));
    // Column 10 is the highest one indexed below, so 11 cells are the least that will do.
    if (cells.size() < 11) return fail(error::Error::format("team table has fewer than 11 fields"));
    Team team;
    KOVO_TRY(team.tag, text(t, r, 1, budget));
    KOVO_TRY(team.city, text(t, r, 2, budget));
    KOVO_TRY(team.nickname, text(t, r, 3, budget));
    for (std::size_t f = 4; f <= 9; ++f) {
      // The sign is tested before the cast, since a negative cell would turn into a huge record
      // number. Cells 12, -1, 40 give players {12, 40}, so a place in the list does not tell which
      // column it came from.
      if (cells[f] >= 0) team.players.push_back(static_cast<std::size_t>(cells[f]));
    }
    team.index = r;
    team.column10 = cells[10];
    return team;
  });
}

Result<std::vector<Move>> parse_moves(const Table& table) {
  return parse_all<Move>(table, [](const Table& t, std::size_t r, TextBudget& budget) -> Result<Move> {
    Move m;
    KOVO_TRY(m.name, text(t, r, 1, budget));
    m.index = r;
    // No count check is needed here, because raw reports a missing column as an error itself.
    KOVO_TRY(m.column2, t.raw(r, 2));
    KOVO_TRY(m.column3, t.raw(r, 3));
    KOVO_TRY(m.column4, t.raw(r, 4));
    KOVO_TRY(m.column5, t.raw(r, 5));
    return m;
  });
}

Result<std::vector<Card>> parse_cards(const Table& table) {
  return parse_all<Card>(table, [](const Table& t, std::size_t r, TextBudget&) -> Result<Card> {
    KOVO_TRY(std::vector<std::int16_t> c, t.record(r));
    if (c.size() < 6) return fail(error::Error::format("card table has fewer than 6 fields"));
    // Filled by position, so the order of the members in Card must stay the order of the columns.
    return Card{c[0], c[1], c[2], c[3], c[4], c[5]};
  });
}

Result<std::vector<Court>> parse_courts(const Table& table) {
  return parse_all<Court>(table, [](const Table& t, std::size_t r, TextBudget& budget) -> Result<Court> {
    Court court;
    for (std::size_t i = 0; i < court.values.size(); ++i) {
      KOVO_TRY(std::optional<std::uint32_t> word, t.pool_word(r, 5 + i));
      // The word's bits are reinterpreted, not converted: 0x3F800000 becomes 1.0, not
      // 1065353216.0.
      court.values[i] = word ? std::bit_cast<float>(*word) : 0.0f;
    }
    KOVO_TRY(court.name, text(t, r, 1, budget));
    KOVO_TRY(court.label, text(t, r, 2, budget));
    KOVO_TRY(std::string archive, text(t, r, 3, budget));
    court.archive = kovo_base::ascii_upper(archive);
    court.index = r;
    KOVO_TRY(court.column4, t.raw(r, 4));
    return court;
  });
}

Result<std::vector<Nickname>> parse_nicknames(const Table& table) {
  return parse_all<Nickname>(
      table, [](const Table& t, std::size_t r, TextBudget& budget) -> Result<Nickname> {
        Nickname n;
        KOVO_TRY(n.id, t.raw(r, 0));
        KOVO_TRY(n.text, text(t, r, 1, budget));
        KOVO_TRY(std::int16_t category, t.raw(r, 2));
        // The range is tested on the signed 16-bit cell before narrowing; cast first, 256 would
        // pass as 0. So 6 stays 6, while 7 and -1 become 255.
        n.category = category >= 0 && category <= 6 ? static_cast<std::uint8_t>(category) : 255;
        return n;
      });
}

}  // namespace kovo_assets::db
