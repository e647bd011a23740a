/*
 * Turns Records and Settings into little-endian bytes and back. Writing appends to a growing
 * vector through the `put` functions, while reading moves a Reader cursor forward and reports the
 * byte where the data ran out. The body of Records starts with users, tables and legends, and the
 * tagged sections after it fill in details of the users and legends already read, so those lists
 * must come first. Writing clamps or cuts most values that reading would refuse. Reading Records
 * is strict and gives no partial result, whereas Settings accepts short bodies and pulls values
 * into range.
 */
#include <algorithm>
#include <limits>
#include <string>

#include "base/text.hpp"
#include "kovo_sim/career/records.hpp"

namespace kovo_sim::career::records {

using kovo_base::fail;
using kovo_base::error::Error;

// --- Byte cursor and writers --------------------------------------------------------------------

std::optional<std::span<const std::uint8_t>> Reader::take(std::size_t n) {
  // Checked before the cursor moves, so a failed read consumes nothing. The one-, two- and
  // four-byte reads inherit this from here.
  if (left() < n) return std::nullopt;
  const auto out = bytes.subspan(at, n);
  at += n;
  return out;
}

std::optional<std::uint8_t> Reader::u8() {
  const auto b = take(1);
  if (!b) return std::nullopt;
  return (*b)[0];
}

std::optional<std::uint16_t> Reader::u16() {
  const auto b = take(2);
  if (!b) return std::nullopt;
  // Low byte first: 0x34 then 0x12 gives 0x1234.
  return static_cast<std::uint16_t>((*b)[0] | (*b)[1] << 8);
}

std::optional<std::uint32_t> Reader::u32() {
  const auto b = take(4);
  if (!b) return std::nullopt;
  // Each byte is widened before its shift; as a plain int, a byte of 0x80 or more shifted by 24
  // would reach the sign bit.
  return std::uint32_t{(*b)[0]} | std::uint32_t{(*b)[1]} << 8 | std::uint32_t{(*b)[2]} << 16 |
         std::uint32_t{(*b)[3]} << 24;
}

std::optional<std::uint64_t> Reader::u64() {
  // The low half may be consumed before the high half fails, as with 6 bytes left, so the start is
  // kept to put the cursor back.
  const std::size_t start = at;
  const auto lo = u32();
  const auto hi = u32();
  if (!lo || !hi) {
    at = start;
    return std::nullopt;
  }
  return std::uint64_t{*lo} | std::uint64_t{*hi} << 32;
}

std::optional<std::string> Reader::name() {
  // The first test makes sure there is a length byte to look at; the second compares it with what
  // follows. With 3 bytes left and a length of 3, just 2 text bytes remain and the read fails with
  // the cursor unmoved.
  if (left() < 1 || left() - 1 < bytes[at]) return std::nullopt;
  const std::size_t n = bytes[at];
  const auto text = bytes.subspan(at + 1, n);
  at += 1 + n;
  return kovo_base::utf8_lossy(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

namespace put {
void u8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }
void u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  u32(out, static_cast<std::uint32_t>(v));
  u32(out, static_cast<std::uint32_t>(v >> 32));
}
void name(std::vector<std::uint8_t>& out, std::string_view text) {
  // The length is written as one byte, so 255 is the longest text it can describe. The cut comes
  // first so that the length matches the bytes that follow.
  const std::string_view cut = kovo_base::cut_at_char_boundary(text, 255);
  out.push_back(static_cast<std::uint8_t>(cut.size()));
  out.insert(out.end(), cut.begin(), cut.end());
}
}  // namespace put

// --- Records ------------------------------------------------------------------------------------

namespace {

// Real values in these fields are 16-bit, so this marker cannot collide with one.
constexpr std::uint32_t kAbsent = 0xFFFFFFFF;

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint32_t>::max() : sum;
}

// Writes a section's head: the tag, version 1 and the user count. decode compares that count with
// the one at the start of the body, so callers pass the same clamped number.
void put_tag(std::vector<std::uint8_t>& out, std::string_view tag, std::uint8_t users) {
  out.insert(out.end(), tag.begin(), tag.end());
  put::u8(out, 1);
  put::u8(out, users);
}

Error cut_short(const Reader& r, std::string_view what) {
  return Error::text("records cut short in {} at byte {}", what, r.at);
}

}  // namespace

void Records::encode(std::vector<std::uint8_t>& out) const {
  // This clamped count governs the user list, the two per-user sections and the count in each
  // section head. Using users.size() in one of them would make the body disagree with itself as
  // soon as there were more than 32 users.
  const std::size_t n = std::min(users.size(), kMostUsers);
  put::u32(out, static_cast<std::uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const User& u = users[i];
    put::name(out, u.name);
    put::u32(out, u.wins);
    put::u32(out, u.losses);
    // The number of totals is stored so that a reader can step over a list of another length.
    put::u8(out, static_cast<std::uint8_t>(u.totals.size()));
    for (const std::uint32_t t : u.totals) put::u32(out, t);
  }
  put::u8(out, static_cast<std::uint8_t>(kTables));
  for (const auto& rows : tables) {
    const std::size_t count = std::min(rows.size(), kTableRows);
    put::u8(out, static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
      put::name(out, rows[i].name);
      put::name(out, rows[i].label);
      put::u32(out, rows[i].value);
    }
  }
  const std::size_t legend_count = std::min(legends.size(), kMostLegendsRead);
  put::u32(out, static_cast<std::uint32_t>(legend_count));
  for (std::size_t i = 0; i < legend_count; ++i) {
    put::name(out, legends[i].name);
    // The main body has room for a single games number per legend. The split into wins and losses
    // follows in "LGWL", which replaces what decode first made of this sum.
    put::u32(out, saturating_add(legends[i].wins, legends[i].losses));
  }

  const auto users_byte = static_cast<std::uint8_t>(n);
  put_tag(out, "LGUS", users_byte);
  for (std::size_t i = 0; i < n; ++i) {
    const User& u = users[i];
    put::u64(out, u.league_wins);
    put::u8(out, u.regions_cleared);
    put::u8(out, u.regions_done);
    put::u32(out, u.league_held ? *u.league_held : kAbsent);
    put::u32(out, u.league_region ? *u.league_region : kAbsent);
    // A roster is three players or none; a longer list keeps its first three.
    const bool roster = u.league_roster.size() >= 3;
    // Four ids are written as a count of 3 and the first three; two ids are written as a count of
    // 0 with nothing after it.
    put::u8(out, roster ? 3 : 0);
    for (std::size_t k = 0; roster && k < 3; ++k) put::u32(out, u.league_roster[k]);
  }
  put_tag(out, "SCHU", users_byte);
  for (std::size_t i = 0; i < n; ++i) {
    const SchoolProgress& s = users[i].school;
    put::u32(out, s.payouts);
    put::u8(out, s.reward_open != 0 ? 1 : 0);
    // decode refuses lesson bytes above 15, so the high bits are masked off: 0x1C is written as
    // 0x0C.
    for (const std::uint8_t b : s.lessons) put::u8(out, b & 0x0F);
    for (std::size_t k = 0; k < 6; ++k) put::u8(out, s.pages[k] & 0x0F);
    // The seventh page byte is written whole, because decode takes it without a range check.
    put::u8(out, s.pages[6]);
    for (const std::uint32_t a : s.attempts) put::u32(out, a);
  }
  put_tag(out, "LGWL", users_byte);
  // The count must equal the one in the main body, since decode matches these rows to the legends
  // by position.
  put::u32(out, static_cast<std::uint32_t>(legend_count));
  for (std::size_t i = 0; i < legend_count; ++i) {
    put::u32(out, legends[i].wins);
    put::u32(out, legends[i].losses);
    put::name(out, legends[i].label);
  }
  put_tag(out, "WINT", users_byte);
  const std::size_t win_count = std::min(win_rows.size(), kWinRows);
  put::u8(out, static_cast<std::uint8_t>(win_count));
  for (std::size_t i = 0; i < win_count; ++i) {
    put::name(out, win_rows[i].name);
    put::u32(out, win_rows[i].wins);
    put::u32(out, win_rows[i].losses);
  }
}

std::vector<std::uint8_t> Records::encode() const {
  std::vector<std::uint8_t> out;
  encode(out);
  return out;
}

namespace {

kovo_base::Result<void> read_league(Reader& r, std::vector<User>& users) {
  // Entries carry no name and belong to users by position, so the user list has to be complete
  // before this runs.
  for (User& u : users) {
    const auto wins = r.u64();
    const auto cleared = r.u8();
    const auto done = r.u8();
    const auto held = r.u32();
    const auto region = r.u32();
    const auto count = r.u8();
    // One test covers all six reads. A later, shorter read may succeed after an earlier one
    // failed, but nothing has been stored in the user yet at this point.
    if (!wins || !cleared || !done || !held || !region || !count) return fail(cut_short(r, "\"LGUS\""));
    if (*count != 0 && *count != 3) return fail(Error::text("records league roster of {} players", *count));
    u.league_wins = *wins;
    u.regions_cleared = *cleared;
    u.regions_done = *done;
    // Both fields follow one rule: the absent marker clears the field, values up to 0xFFFF are
    // stored, and anything between is refused rather than cut to 16 bits, which would turn 0x10005
    // into 5.
    for (const auto& [value, field] :
         {std::pair{*held, &u.league_held}, std::pair{*region, &u.league_region}}) {
      if (value == kAbsent) {
        *field = std::nullopt;
      } else if (value > 0xFFFF) {
        return fail(Error::text("records league value {:#x} past 0xffff", value));
      } else {
        *field = static_cast<std::uint16_t>(value);
      }
    }
    u.league_roster.clear();
    for (std::uint8_t k = 0; k < *count; ++k) {
      const auto id = r.u32();
      if (!id) return fail(cut_short(r, "\"LGUS\""));
      if (*id > 0xFFFF) return fail(Error::text("records league player {:#x} past 0xffff", *id));
      u.league_roster.push_back(static_cast<std::uint16_t>(*id));
    }
  }
  return {};
}

kovo_base::Result<void> read_school(Reader& r, std::vector<User>& users) {
  for (User& u : users) {
    const auto payouts = r.u32();
    const auto open = r.u8();
    // The 26 lesson bytes and the first 6 page bytes are taken as one block so that a single loop
    // can check their range.
    const auto bytes = r.take(32);
    // Read apart from the block above, so the limit of 15 does not apply to this byte.
    const auto last_page = r.u8();
    const auto attempts = r.take(4 * kLessons);
    if (!payouts || !open || !bytes || !last_page || !attempts) return fail(cut_short(r, "\"SCHU\""));
    if (*open > 1) return fail(Error::text("records lesson reward flag {}", *open));
    for (const std::uint8_t b : *bytes) {
      if (b > 15) return fail(Error::text("records lesson byte {}", b));
    }
    SchoolProgress& s = u.school;
    s.payouts = *payouts;
    s.reward_open = *open;
    std::copy_n(bytes->begin(), kLessons, s.lessons.begin());
    std::copy_n(bytes->begin() + kLessons, 6, s.pages.begin());
    s.pages[6] = *last_page;
    Reader a{*attempts};
    // The block holds exactly 4 bytes for each lesson, so these reads cannot run out and need no
    // test.
    for (std::uint32_t& n : s.attempts) n = *a.u32();
  }
  return {};
}

}  // namespace

kovo_base::Result<Records> Records::decode(std::span<const std::uint8_t> body) {
  Reader r{body};
  // Filled locally and returned at the very end, so any failure on the way hands back an error
  // instead of half-read records.
  Records out;

  const auto n = r.u32();
  if (!n) return fail(cut_short(r, "its user count"));
  if (*n > kMostUsers) return fail(Error::text("records list {} users; at most 32", *n));
  for (std::uint32_t i = 0; i < *n; ++i) {
    User u;
    auto name = r.name();
    const auto wins = r.u32();
    const auto losses = r.u32();
    const auto k = r.u8();
    if (!name || !wins || !losses || !k) return fail(cut_short(r, "a user"));
    // All the totals are taken, whatever their number, so that the cursor lands on the next user.
    // Of 8 totals the first six are kept and 32 bytes consumed; with 4, the last two stay 0.
    const auto totals = r.take(std::size_t{4} * *k);
    if (!totals) return fail(cut_short(r, "a user's totals"));
    Reader t{*totals};
    for (std::size_t j = 0; j < std::min<std::size_t>(*k, 6); ++j) u.totals[j] = *t.u32();
    u.name = std::move(*name);
    u.wins = *wins;
    u.losses = *losses;
    out.users.push_back(std::move(u));
  }

  const auto table_count = r.u8();
  if (!table_count) return fail(cut_short(r, "its table count"));
  for (std::size_t t = 0; t < *table_count; ++t) {
    const auto rows = r.u8();
    if (!rows) return fail(cut_short(r, "a table"));
    for (std::uint8_t k = 0; k < *rows; ++k) {
      auto name = r.name();
      // Each read waits for the one before. Otherwise a number could be read from the place where
      // a text had failed; this way `value` alone tells whether the whole row was there.
      auto label = name ? r.name() : std::nullopt;
      const auto value = label ? r.u32() : std::nullopt;
      if (!value) return fail(cut_short(r, "a table row"));
      // Rows past the tenth, and tables past the ninth, are skipped.
      if (t < kTables && out.tables[t].size() < kTableRows) {
        out.tables[t].push_back(Row{std::move(*name), std::move(*label), *value});
      }
    }
  }

  const auto legend_count = r.u32();
  if (!legend_count) return fail(cut_short(r, "its legend count"));
  if (*legend_count > kMostLegendsRead)
    return fail(Error::text("records list {} legends; at most 50", *legend_count));
  for (std::uint32_t i = 0; i < *legend_count; ++i) {
    auto name = r.name();
    const auto games = name ? r.u32() : std::nullopt;
    if (!games) return fail(cut_short(r, "a legend"));
    // The games number goes in as wins with no losses, and stays so if no "LGWL" section follows.
    out.legends.push_back(Legend{std::move(*name), {}, *games, 0});
  }

  bool league = false, school = false, legend_rows = false, win_table = false;
  // Runs until the body is used up exactly, so one to three stray bytes at the end fail as a
  // section tag cut short.
  while (r.left() > 0) {
    const std::size_t start = r.at;
    const auto tag_bytes = r.take(4);
    if (!tag_bytes) return fail(cut_short(r, "a section tag"));
    const std::string_view tag(reinterpret_cast<const char*>(tag_bytes->data()), 4);
    const auto version = r.u8();
    if (!version) return fail(cut_short(r, "a section"));
    if (*version != 1)
      return fail(Error::text("records section {} at byte {} has version {}", kovo_base::debug_quote(tag),
                              start, *version));
    const auto users = r.u8();
    if (!users) return fail(cut_short(r, "a section"));
    // The per-user readers loop over the users already read and not over this count, so a
    // different number would put the cursor in the wrong place.
    if (*users != *n) {
      return fail(Error::text("records section {} at byte {} counts {} users, not {}",
                              kovo_base::debug_quote(tag), start, *users, *n));
    }
    auto once = [&](bool& seen) -> kovo_base::Result<void> {
      if (seen)
        return fail(Error::text("records section {} at byte {} repeats", kovo_base::debug_quote(tag), start));
      seen = true;
      return {};
    };
    // Both tags lead to the same reader and share one flag, so a body holding one of each is
    // refused as a repeat.
    if (tag == "LGUS" || tag == "QVDU") {
      KOVO_TRY_VOID(once(league));
      KOVO_TRY_VOID(read_league(r, out.users));
    } else if (tag == "SCHU") {
      KOVO_TRY_VOID(once(school));
      KOVO_TRY_VOID(read_school(r, out.users));
    } else if (tag == "LGWL") {
      KOVO_TRY_VOID(once(legend_rows));
      const auto count = r.u32();
      if (!count) return fail(cut_short(r, "\"LGWL\""));
      // The rows are matched to the legends by position, so the counts have to agree before any
      // row is read.
      if (*count != out.legends.size()) {
        return fail(Error::text("records legend rows list {} legends, not {}", *count, out.legends.size()));
      }
      for (Legend& l : out.legends) {
        const auto wins = r.u32();
        const auto losses = r.u32();
        auto label = losses ? r.name() : std::nullopt;
        // A label implies that the losses were read, so testing wins and label covers all three.
        if (!wins || !label) return fail(cut_short(r, "\"LGWL\""));
        l.wins = *wins;
        l.losses = *losses;
        l.label = std::move(*label);
      }
    } else if (tag == "WINT") {
      KOVO_TRY_VOID(once(win_table));
      const auto count = r.u8();
      if (!count) return fail(cut_short(r, "\"WINT\""));
      if (*count > kWinRows) return fail(Error::text("records win table of {} rows; at most 10", *count));
      for (std::uint8_t k = 0; k < *count; ++k) {
        auto name = r.name();
        const auto wins = name ? r.u32() : std::nullopt;
        const auto losses = wins ? r.u32() : std::nullopt;
        if (!losses) return fail(cut_short(r, "\"WINT\""));
        // Rows keep their stored order; they are not ranked again here.
        out.win_rows.push_back(WinRow{std::move(*name), *wins, *losses});
      }
    } else {
      // A section head holds no byte length, so an unknown section cannot be skipped and the whole
      // body is refused.
      return fail(Error::text("records section {} at byte {} is not one of ours", kovo_base::debug_quote(tag),
                              start));
    }
  }
  return out;
}

// --- Settings -----------------------------------------------------------------------------------

namespace {

std::uint8_t at_most(std::uint8_t v, std::uint8_t top) { return std::min(v, top); }
std::uint8_t on(std::uint8_t v) { return v != 0 ? 1 : 0; }

}  // namespace

std::vector<std::uint8_t> Settings::encode() const {
  std::vector<std::uint8_t> out;
  out.reserve(19);
  for (const std::uint8_t v : volumes) put::u8(out, at_most(v, 10));
  put::u8(out, on(toggle));
  put::u8(out, at_most(level, 2));
  put::u8(out, at_most(show_mode, 2));
  put::u8(out, at_most(sound_mode, 2));
  // Values are reduced to 0 or 1 before shifting, so a stored 2 cannot spill into its neighbour's
  // bit. The default settings give 1 + 2 + 8 + 64 = 75.
  const std::uint8_t flags = static_cast<std::uint8_t>(
      on(switch_a) | on(switch_c) << 1 | on(switch_d) << 2 | on(switch_b) << 3 | on(full_screen) << 4 |
      on(song_switch_b) << 5 | on(song_switch_c) << 6 | on(pc_switch_a) << 7);
  put::u8(out, flags);
  for (const std::uint8_t m : modes) put::u8(out, at_most(m, 2));
  put::u32(out, song_bits);
  put::u8(out, at_most(extra, 5));
  put::u8(out, on(song_switch_a));
  put::u8(out, on(pc_switch_b));
  return out;
}

kovo_base::Result<Settings> Settings::decode(std::span<const std::uint8_t> body) {
  // The first five bytes are read without further tests below, which is why a shorter body is
  // refused.
  if (body.size() < 5) return fail(Error::text("settings of {} bytes; at least 5", body.size()));
  Settings s;
  for (std::size_t i = 0; i < 3; ++i) s.volumes[i] = at_most(body[i], 10);
  s.toggle = on(body[3]);
  s.level = at_most(body[4], 2);
  // Bodies of 5 to 15 bytes all stop here: a 12-byte one keeps the defaults from show_mode on,
  // even though it has bytes at those places. From 16 on, everything through song_bits is present.
  if (body.size() < 16) return s;
  s.show_mode = at_most(body[5], 2);
  s.sound_mode = at_most(body[6], 2);
  const std::uint8_t flags = body[7];
  s.switch_a = flags & 1;
  s.switch_c = (flags >> 1) & 1;
  s.switch_d = (flags >> 2) & 1;
  s.switch_b = (flags >> 3) & 1;
  s.full_screen = (flags >> 4) & 1;
  s.song_switch_b = (flags >> 5) & 1;
  s.song_switch_c = (flags >> 6) & 1;
  s.pc_switch_a = (flags >> 7) & 1;
  for (std::size_t i = 0; i < 4; ++i) s.modes[i] = at_most(body[8 + i], 2);
  // The size test above guarantees these four bytes, so the read cannot come back empty.
  s.song_bits = *Reader{body.subspan(12, 4)}.u32();
  // The last three bytes are tested one by one, so a 17-byte body sets `extra` and leaves the two
  // switches at 1. Bytes past the nineteenth are ignored.
  if (body.size() >= 17) s.extra = at_most(body[16], 5);
  if (body.size() >= 18) s.song_switch_a = on(body[17]);
  if (body.size() >= 19) s.pc_switch_b = on(body[18]);
  return s;
}

}  // namespace kovo_sim::career::records
