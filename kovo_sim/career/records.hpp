// What the game keeps about named users across all modes (their totals, league and lesson
// progress), the nine high-score tables, the legends and the win table; and the saved options.
// Both are saved inside the story save ("RECS" and "OPTS").
//
// "RECS" body, little-endian; a text is a u8 length and that many UTF-8 bytes:
//   u32 N users (at most 32); per user: text name, u32 wins, u32 losses, u8 k, k x u32 totals
//   u8 T tables; per table: u8 rows; per row: text name, text label, u32 value
//   u32 L legends (at most 50); per legend: text name, u32 games (wins + losses, saturating)
//   then sections, each: 4-byte tag, u8 version 1, u8 N, and
//     "LGUS" ("QVDU")  per user: u32 low and u32 high half of league_wins, u8 regions_cleared,
//                      u8 regions_done, u32 league_held, u32 league_region (0xFFFFFFFF: none),
//                      u8 n (0 or 3), n x u32 roster ids
//     "SCHU"           per user: u32 payouts, u8 reward_open, 26 lesson bytes and the first 6
//                      page bytes (each at most 15), u8 the 7th page byte, 26 x u32 attempts
//     "LGWL"           u32 L; per legend: u32 wins, u32 losses, text label
//     "WINT"           u8 W (at most 10); per row: text name, u32 wins, u32 losses
// Each section at most once; the body ends exactly where the last section does.
//
// "OPTS" body, 19 bytes (shorter older forms read; below 5 bytes refused):
//   0-2 volumes (music, effects, speech), 3 toggle, 4 level, 5 show_mode, 6 sound_mode,
//   7 flags: bit 0 switch_a, 1 switch_c, 2 switch_d, 3 switch_b, 4 full_screen,
//            5 song_switch_b, 6 song_switch_c, 7 pc_switch_a,
//   8-11 modes, 12-15 song_bits, 16 extra, 17 song_switch_a, 18 pc_switch_b.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

#include <tl/expected.hpp>

namespace kovo_sim::career::records {

inline constexpr std::size_t kLessons = 26;
inline constexpr std::size_t kPages = 7;
inline constexpr std::size_t kMostUsers = 32;
inline constexpr std::size_t kTables = 9;
inline constexpr std::size_t kTableRows = 10;
inline constexpr std::size_t kMostLegendsKept = 5;
inline constexpr std::size_t kMostLegendsRead = 50;
inline constexpr std::size_t kWinRows = 10;

// One lesson progress block: per user, and the live one in the story.
struct SchoolProgress {
  std::array<std::uint32_t, kLessons> attempts{};  // starts per lesson
  std::uint32_t payouts = 0;                       // bit 0: the completion reward was paid
  std::array<std::uint8_t, kLessons> lessons{};    // bit 3 passed; 4 failed before passing; 0..15
  std::array<std::uint8_t, kPages> pages{};        // bit 3: the instruction page was seen
  std::uint8_t reward_open = 1;                    // the completion reward can be paid while 1

  // Bit i: lesson i passed.
  [[nodiscard]] std::uint32_t completed() const;
  // Some lesson byte has one of its bits 0..2 set.
  [[nodiscard]] bool failed() const;
  friend bool operator==(const SchoolProgress&, const SchoolProgress&) = default;
};

struct User {
  std::string name;  // unique, ignoring ASCII case and surrounding white space
  std::uint32_t wins = 0;
  std::uint32_t losses = 0;
  std::array<std::uint32_t, 6> totals{};
  // The user's own league progress (the story's fields of these names say what each means).
  std::vector<std::uint16_t> league_roster;  // empty or three ids
  std::uint64_t league_wins = 0;
  std::optional<std::uint16_t> league_held;
  std::optional<std::uint16_t> league_region;
  std::uint8_t regions_cleared = 0;
  std::uint8_t regions_done = 0;
  SchoolProgress school;
  friend bool operator==(const User&, const User&) = default;
};

struct Row {
  std::string name;
  std::string label;
  std::uint32_t value = 0;
  friend bool operator==(const Row&, const Row&) = default;
};

struct Legend {
  std::string name;
  std::string label;
  std::uint32_t wins = 0;
  std::uint32_t losses = 0;
  friend bool operator==(const Legend&, const Legend&) = default;
};

struct WinRow {
  std::string name;
  std::uint32_t wins = 0;
  std::uint32_t losses = 0;
  friend bool operator==(const WinRow&, const WinRow&) = default;
};

// Where an offered row went: entered or refused, and its position (for a refused row, the
// position it would have needed; for a refused win row of a known name, that row's).
struct Placed {
  bool entered = false;
  std::size_t position = 0;
  friend bool operator==(const Placed&, const Placed&) = default;
};

// Why add_user refused a name; the values are the game's error codes.
enum class AddUserError : std::uint8_t { Empty = 0, Taken = 1, Full = 2 };

// The ranking of legends and win rows: wins per thousand games, in single precision, truncated.
// The game count wraps at 32 bits; no games at all ranks first (2147483647) when there are no wins
// either, and last (0) otherwise.
[[nodiscard]] std::int32_t win_ratio(std::uint32_t wins, std::uint32_t losses);

struct Records {
  std::vector<User> users;                         // at most 32, in order of creation
  std::array<std::vector<Row>, kTables> tables{};  // at most 10 rows each, value high to low
  std::vector<Legend> legends;                     // win ratio high to low
  std::vector<WinRow> win_rows;                    // at most 10, win ratio high to low

  // Users. Names are trimmed of Unicode white space; ASCII letters match in either case, every
  // other byte exactly.
  [[nodiscard]] std::optional<std::size_t> user(std::string_view name) const;
  [[nodiscard]] tl::expected<std::size_t, AddUserError> add_user(std::string_view name);
  // Later users move up; an index past the end does nothing.
  void delete_user(std::size_t index);
  // A win or a loss and six match totals (each saturating); an index past the end does nothing.
  void played(std::size_t index, bool won, const std::array<std::uint32_t, 6>& totals);

  // Ranked tables. A newcomer ranks above an equal old row. `table` is below 9 (else our bug:
  // kovo_base::Panic).
  Placed offer(std::size_t table, Row row);
  Placed legend(Legend row);
  [[nodiscard]] std::span<const Legend> first_legends() const;
  // The win table: a row needs ten games, or an existing row of the name (its first 8 bytes)
  // whose wins grow; a changed row re-sorts the table with c_qsort.
  Placed offer_win(std::string_view name, std::uint32_t wins, std::uint32_t losses);

  // The "RECS" body. encode writes at most what decode reads back: 32 users, 10 rows per table,
  // 50 legends, 10 win rows, texts cut to 255 bytes at a character boundary, rosters of three ids
  // or none, lesson bytes within 0..15.
  [[nodiscard]] std::vector<std::uint8_t> encode() const;
  void encode(std::vector<std::uint8_t>& out) const;
  [[nodiscard]] static kovo_base::Result<Records> decode(std::span<const std::uint8_t> body);

  friend bool operator==(const Records&, const Records&) = default;
};

// The saved options, held in the order of the options pages (26 bytes: two u32 and 24 bytes).
// On/off values are 0 or 1. The defaults are a fresh installation's.
struct Settings {
  std::array<std::uint8_t, 4> modes{};              // controller layouts of players 1-4, 0..2
  std::uint32_t song_bits = 0x800;                  // one bit per soundtrack song
  std::array<std::uint8_t, 3> volumes{10, 10, 10};  // music, effects, speech, 0..10
  std::uint8_t level = 0;                           // difficulty, 0..2
  std::uint8_t show_mode = 1;                       // 0..2: "Always", "Automatic", "Manual"
  std::uint8_t sound_mode = 1;                      // 0..2: "Mono", "Stereo", "Dolby Pro Logic"
  std::uint8_t extra = 0;                           // 0..5
  std::uint8_t toggle = 1;                          // vibration
  std::uint8_t switch_a = 1;
  std::uint8_t switch_c = 1;
  std::uint8_t switch_d = 0;
  std::uint8_t pc_switch_a = 0;
  std::uint8_t switch_b = 1;
  std::uint8_t full_screen = 0;  // "Window" 0, "Full Screen" 1
  std::uint8_t pc_switch_b = 1;
  std::uint8_t song_switch_b = 0;
  std::uint8_t song_switch_c = 1;
  std::uint8_t song_switch_a = 1;

  // The 19-byte "OPTS" body (values past their range written at the top of it).
  [[nodiscard]] std::vector<std::uint8_t> encode() const;
  // Older, shorter bodies leave the later values at their defaults; values past their range read
  // as its top; on/off bytes are on when not 0. Bodies below 5 bytes are refused.
  [[nodiscard]] static kovo_base::Result<Settings> decode(std::span<const std::uint8_t> body);

  friend bool operator==(const Settings&, const Settings&) = default;
};

// A text read from a byte cursor: u8 length and that many bytes, decoded lossily; none (and the
// cursor left where it was) when the data ends first.
struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;

  [[nodiscard]] std::size_t left() const { return bytes.size() - at; }
  [[nodiscard]] std::optional<std::string> name();
  [[nodiscard]] std::optional<std::uint8_t> u8();
  [[nodiscard]] std::optional<std::uint16_t> u16();
  [[nodiscard]] std::optional<std::uint32_t> u32();
  [[nodiscard]] std::optional<std::uint64_t> u64();
  // `n` bytes, or none (nothing consumed) when fewer are left.
  [[nodiscard]] std::optional<std::span<const std::uint8_t>> take(std::size_t n);
};

// Writers of the same forms; a text is cut to 255 bytes at a character boundary.
namespace put {
void u8(std::vector<std::uint8_t>& out, std::uint8_t v);
void u16(std::vector<std::uint8_t>& out, std::uint16_t v);
void u32(std::vector<std::uint8_t>& out, std::uint32_t v);
void u64(std::vector<std::uint8_t>& out, std::uint64_t v);
void name(std::vector<std::uint8_t>& out, std::string_view text);
}  // namespace put

// The console's qsort, whose order of equal elements the ranking relies on (never a stable sort):
// insertion sort below 7 elements; a pivot by median of three (of three medians above 40); a
// three-way partition gathering the pivot's equals at both ends; insertion sort of the whole range
// after a pass that swapped nothing; recursion on the lower part, iteration on the upper.
// `cmp(a, b)` returns a signed 32-bit value, negative when a sorts first.
template <class T, class Cmp>
void c_qsort(std::span<T> items, Cmp cmp) {
  using std::swap;
  T* a = items.data();
  std::size_t n = items.size();
  auto c = [&](std::size_t i, std::size_t j) -> std::int32_t { return cmp(a[i], a[j]); };
  auto insertion = [&] {
    for (std::size_t i = 1; i < n; ++i) {
      for (std::size_t j = i; j > 0 && c(j - 1, j) > 0; --j) swap(a[j - 1], a[j]);
    }
  };
  auto med3 = [&](std::size_t i, std::size_t j, std::size_t k) {
    if (c(i, j) < 0) return c(j, k) < 0 ? j : (c(i, k) < 0 ? k : i);
    return c(j, k) > 0 ? j : (c(i, k) < 0 ? i : k);
  };
  auto swap_runs = [&](std::size_t i, std::size_t j, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) swap(a[i + k], a[j + k]);
  };
  for (;;) {
    bool swapped = false;
    if (n < 7) {
      insertion();
      return;
    }
    std::size_t m = n / 2;
    if (n > 7) {
      std::size_t lo = 0;
      std::size_t hi = n - 1;
      if (n > 40) {
        const std::size_t d = n / 8;
        lo = med3(0, d, 2 * d);
        m = med3(m - d, m, m + d);
        hi = med3(n - 1 - 2 * d, n - 1 - d, n - 1);
      }
      m = med3(lo, m, hi);
    }
    swap(a[0], a[m]);
    std::size_t pa = 1, pb = 1, pc = n - 1, pd = n - 1;
    for (;;) {
      std::int32_t r = 0;
      while (pb <= pc && (r = c(pb, 0)) <= 0) {
        if (r == 0) {
          swapped = true;
          swap(a[pa], a[pb]);
          ++pa;
        }
        ++pb;
      }
      while (pb <= pc && (r = c(pc, 0)) >= 0) {
        if (r == 0) {
          swapped = true;
          swap(a[pc], a[pd]);
          --pd;
        }
        --pc;
      }
      if (pb > pc) break;
      swap(a[pb], a[pc]);
      swapped = true;
      ++pb;
      --pc;
    }
    if (!swapped) {
      insertion();
      return;
    }
    std::size_t r = std::min(pa, pb - pa);
    swap_runs(0, pb - r, r);
    r = std::min(pd - pc, n - 1 - pd);
    swap_runs(pb, n - r, r);
    if (pb - pa > 1) c_qsort(std::span<T>(a, pb - pa), cmp);
    if (pd - pc <= 1) return;
    const std::size_t rest = pd - pc;
    a += n - rest;
    n = rest;
  }
}

}  // namespace kovo_sim::career::records
