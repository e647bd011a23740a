/*
 * Extends the sample player and team tables with computed records, so that the same sizes give the
 * same roster each time. The tables can be read back as parsed lists, which go through the real
 * table and record parsers, or be placed on a disc image beside the other sample tables.
 * Separately, RosterBytes assembles a roster body piece by piece, and the two match_roster
 * functions wrap such a body as compressed or stored DEFLATE data.
 */
#include "testkit/db/roster_fixture.hpp"

#include <stdexcept>
#include <string>
#include <string_view>

#include "kovo_assets/db/table.hpp"
#include "kovo_assets/disc/game_disc.hpp"
#include "testkit/db/db_tables.hpp"
#include "testkit/disc/iso_writer.hpp"

#include <zlib.h>

namespace kovo_testkit {

namespace {

using kovo_assets::db::Table;

// Goes through the file bytes, so the records are read as they would be from a disc; a parse error
// is thrown with the parser's own message.
Table parsed(const AdfWriter& w) {
  auto t = Table::parse(w.bytes());
  if (!t) throw std::logic_error(t.error().to_string());
  return std::move(*t);
}

// Legal move lists: every row of its own list, each slot of its own level.
constexpr std::int16_t kLayups[6] = {0, 1, 2, 3, 4, 5};
constexpr std::int16_t kDunks[11] = {49, 26, 27, 28, 29, 10, 11, 12, 13, 14, 15};
constexpr std::int16_t kTricks[11] = {89, 68, 69, 70, 71, 54, 55, 56, 57, 58, 59};

// Covers fields 68..100 without a gap, in runs of 6, 5, 11 and 11, and so reaches the last of the
// table's 101 fields.
void add_moves(std::vector<std::pair<std::size_t, std::int16_t>>& cells) {
  for (std::size_t k = 0; k < 6; ++k) cells.emplace_back(68 + k, kLayups[k]);
  for (std::size_t k = 74; k <= 78; ++k) cells.emplace_back(k, -1);
  for (std::size_t k = 0; k < 11; ++k) cells.emplace_back(79 + k, kDunks[k]);
  for (std::size_t k = 0; k < 11; ++k) cells.emplace_back(90 + k, kTricks[k]);
}

// add_player() takes its cells as an initializer_list, which can't be built from a vector, so they
// are written here afterwards.
std::size_t add_cells(AdfWriter& table, std::string_view first, std::string_view last, std::string_view code,
                      const std::vector<std::pair<std::size_t, std::int16_t>>& cells) {
  const std::size_t r = add_player(table, first, last, code);
  for (auto [field, value] : cells) table.cell(r, field, value);
  return r;
}

// Fields not named here keep the 0 that add_record() gave them; the loops set 16..26 to 50 and
// 46..100 to -1.
std::vector<std::pair<std::size_t, std::int16_t>> template_cells() {
  std::vector<std::pair<std::size_t, std::int16_t>> c = {{0, 99},  {3, 37},   {8, 74},  {9, 210},
                                                         {10, 74}, {11, 210}, {14, -1}, {30, 0}};
  for (std::size_t k = 0; k < 11; ++k) c.emplace_back(16 + k, 50);
  for (std::size_t k = 46; k <= 67; ++k) c.emplace_back(k, -1);
  for (std::size_t k = 68; k <= 100; ++k) c.emplace_back(k, -1);
  return c;
}

}  // namespace

std::vector<std::pair<std::size_t, std::int16_t>> made_up_player_cells(std::size_t r) {
  const auto height = static_cast<std::int16_t>(63 + r % 28);
  const auto weight = static_cast<std::int16_t>(height * 5 / 2);  // 2.5 lb per inch: plausible
  // Six records per team from team 2 on: 4..9 give 2, and 226..231 give 39. This matches the lists
  // that make() builds for 40 teams. Below 4 the unsigned subtraction would wrap, hence the lower
  // bound on r.
  const std::int16_t team = r < 232 ? static_cast<std::int16_t>(2 + (r - 4) / 6) : 0;
  std::vector<std::pair<std::size_t, std::int16_t>> c = {
      {0, static_cast<std::int16_t>(100 + r)},
      {3, team},
      {4, static_cast<std::int16_t>(r % 5)},
      {5, static_cast<std::int16_t>(r % 60)},
      {7, static_cast<std::int16_t>(r % 6)},
      {8, height},
      {9, weight},
      {10, height},
      {11, weight},
      {13, static_cast<std::int16_t>(r % 7 == 0 ? 1 : 0)},
      {14, static_cast<std::int16_t>(r)},
      {27, static_cast<std::int16_t>(r % 3)},
      {30, static_cast<std::int16_t>(r % 4)},
  };
  // Spreads the values over 40..89: r = 4 gives 40 + 28 = 68 for k = 0, and 40 + 54 % 50 = 44 for
  // k = 2.
  for (std::size_t k = 0; k < 11; ++k)
    c.emplace_back(16 + k, static_cast<std::int16_t>(40 + (r * 7 + k * 13) % 50));
  for (std::size_t k = 46; k <= 67; ++k) c.emplace_back(k, -1);
  add_moves(c);
  return c;
}

RosterFixture RosterFixture::make(std::size_t player_records, std::size_t team_records) {
  const SampleDatabase sample = SampleDatabase::make();
  RosterFixture f{sample.players, sample.teams};
  // Tables only grow, so a smaller player count can't be met and throws. A team count below 2 just
  // leaves the two sample teams.
  if (f.players.records() > player_records) {
    throw std::logic_error("a roster fixture holds the sample database's four players at least");
  }
  const auto tmpl = template_cells();
  for (std::size_t r = f.players.records(); r < player_records; ++r) {
    if (r >= 234 && r <= 243) {
      add_cells(f.players, "Create A", "Player", "CAP", tmpl);
    } else {
      const std::string n = std::to_string(r);
      add_cells(f.players, "First" + n, "Last" + n, "C" + n, made_up_player_cells(r));
    }
  }
  for (std::size_t t = f.teams.records(); t < team_records; ++t) {
    std::array<std::int16_t, 6> list{};
    for (std::size_t k = 0; k < 6; ++k) {
      // t starts at 2 because the sample has two teams, so t - 2 can't wrap. Team 2 gets records
      // 4..9.
      const std::size_t r = 4 + 6 * (t - 2) + k;
      // Keeps the create-a-player records and records that don't exist out of the lists. With 12
      // player records, team 3 lists 10 and 11, then four times -1.
      list[k] = r < 234 && r < player_records ? static_cast<std::int16_t>(r) : std::int16_t{-1};
    }
    const std::string n = std::to_string(t);
    add_team(f.teams, "T" + n, "City" + n, "Nick" + n, list, static_cast<std::int16_t>(t));
  }
  return f;
}

std::vector<kovo_assets::db::Player> RosterFixture::player_list() const {
  auto list = kovo_assets::db::parse_players(parsed(players));
  if (!list) throw std::logic_error(list.error().to_string());
  return std::move(*list);
}

std::vector<kovo_assets::db::Team> RosterFixture::team_list() const {
  auto list = kovo_assets::db::parse_teams(parsed(teams));
  if (!list) throw std::logic_error(list.error().to_string());
  return std::move(*list);
}

std::vector<std::uint8_t> RosterFixture::disc() const {
  SampleDatabase db = SampleDatabase::make();
  db.players = players;
  db.teams = teams;
  IsoBuilder image;
  // add_to() sets the byte order on its copies, so the disc is little-endian even if these tables
  // were set to big-endian.
  db.add_to(image);
  // The game's disc as far as the programs' disc check looks: a main executable of its own name.
  image.add_file(std::string(kovo_assets::game_disc::kExecutable), std::string_view("a stand-in executable"));
  return image.build().bytes;
}

// --- Raw roster bytes ---

RosterBytes& RosterBytes::u8(std::uint8_t v) {
  bytes_.push_back(v);
  return *this;
}

// Low byte first: 244 becomes F4 00.
RosterBytes& RosterBytes::u16(std::uint16_t v) {
  bytes_.push_back(static_cast<std::uint8_t>(v));
  bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  return *this;
}

// Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
// The loop runs at least once, so 0 is written as a single 00 byte.
RosterBytes& RosterBytes::uv(std::uint64_t v) {
  do {
    std::uint8_t b = v & 0x7F;
    v >>= 7;
    if (v != 0) b |= 0x80;
    bytes_.push_back(b);
  } while (v != 0);
  return *this;
}

// Interleaves the signs so that small negative numbers stay short: 0, -1, 1, -2 become 0, 1, 2, 3.
// Shifting the unsigned copy avoids overflow at the ends of the range.
RosterBytes& RosterBytes::zz(std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  return uv((u << 1) ^ (v < 0 ? ~std::uint64_t{0} : 0));
}

RosterBytes& RosterBytes::raw(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

RosterBytes& RosterBytes::raw(std::string_view bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

RosterBytes& RosterBytes::text(std::string_view bytes) { return uv(bytes.size()).raw(bytes); }

// The 32 id bytes are present only when the flag is 1, so the header is 10 bytes long without a
// mod and 42 with one.
RosterBytes& RosterBytes::header(std::uint16_t players, std::uint16_t teams,
                                 const std::optional<std::array<std::uint8_t, 32>>& mod,
                                 std::uint8_t version) {
  raw("RSTR").u8(version).u8(mod ? 1 : 0);
  if (mod) raw(*mod);
  return u16(players).u16(teams);
}

RosterBytes& RosterBytes::empty_lists(std::size_t lists) {
  for (std::size_t k = 0; k < lists; ++k) uv(0);
  return *this;
}

std::vector<std::uint8_t> match_roster_bytes(std::span<const std::uint8_t> body, int level,
                                             std::uint8_t version) {
  z_stream zs{};
  // Negative window bits make zlib write raw DEFLATE, without its own header and checksum.
  if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::logic_error("deflateInit2");
  // The bound is large enough for the whole output, so a single deflate() call with Z_FINISH can
  // complete the stream.
  std::vector<std::uint8_t> packed(deflateBound(&zs, static_cast<uLong>(body.size())));
  zs.next_in = const_cast<Bytef*>(body.data());
  zs.avail_in = static_cast<uInt>(body.size());
  zs.next_out = packed.data();
  zs.avail_out = static_cast<uInt>(packed.size());
  const int ret = deflate(&zs, Z_FINISH);
  packed.resize(zs.total_out);
  deflateEnd(&zs);
  // Checked after deflateEnd(), so zlib's state is freed before the throw.
  if (ret != Z_STREAM_END) throw std::logic_error("deflate");
  std::vector<std::uint8_t> out;
  out.reserve(5 + packed.size());
  for (std::uint8_t b :
       {std::uint8_t{'R'}, std::uint8_t{'S'}, std::uint8_t{'T'}, std::uint8_t{'Z'}, version}) {
    out.push_back(b);
  }
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

std::vector<std::uint8_t> match_roster_stored(std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> out = {'R', 'S', 'T', 'Z', 2};
  std::size_t at = 0;
  // A stored block's length has 16 bits, hence at most 65535 bytes each. A body of 70000 gives
  // blocks of 65535 and 4465, the second marked last. An empty body still gets one final block of
  // length 0, as a stream needs one.
  do {
    const std::size_t n = std::min<std::size_t>(body.size() - at, 65535);
    const bool last = at + n == body.size();
    out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored), the rest of the byte padding
    out.push_back(static_cast<std::uint8_t>(n));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    // The length is repeated with its bits inverted, as DEFLATE requires: n = 3 gives 03 00 FC FF.
    out.push_back(static_cast<std::uint8_t>(~n));
    out.push_back(static_cast<std::uint8_t>(~n >> 8));
    out.insert(out.end(), body.begin() + static_cast<std::ptrdiff_t>(at),
               body.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < body.size());
  return out;
}

}  // namespace kovo_testkit
