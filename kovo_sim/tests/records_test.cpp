/*
 * Pins the behaviour of the career records store and the settings block, from in-memory rules down
 * to saved bytes. The first tests drive a Records value through its user list and ranked tables,
 * where the order of calls matters because later ranks depend on rows placed earlier. The
 * quicksort tests fix how tied rows come out. Small byte writers then build "RECS" bodies by hand,
 * a base part first and tagged sections after it, so decode is checked against the layout itself
 * and not merely against encode. Encode is checked by reading its output back and by comparing
 * literal bytes, and the "OPTS" settings body gets the same treatment.
 */
#include "kovo_sim/career/records.hpp"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "base/panic.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::career::records {
namespace records_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// --- Users --------------------------------------------------------------------------------------

TEST(RecordsUsers, NamesMatchTrimmedAndIgnoringAsciiCaseOnly) {
  Records r;
  // The result holds the new user's index, so the first user is 0 and the second 1.
  ASSERT_EQ(r.add_user("  Bobby Jo\t"), 0u);
  ASSERT_EQ(r.add_user("\xC3\xA9lise"), 1u);  // é
  EXPECT_EQ(r.users[0].name, "Bobby Jo");
  EXPECT_EQ(r.user("   bobby jo  "), 0u);
  EXPECT_EQ(r.user("BOBBY JO"), 0u);
  // Only the ASCII letters fold here; the two bytes of é must match exactly.
  EXPECT_EQ(r.user("\xC3\xA9LISE"), 1u);
  EXPECT_FALSE(r.user("\xC3\x89lise"));  // É is another letter byte for byte
  EXPECT_FALSE(r.user("Bobby"));
}

TEST(RecordsUsers, AddUserRefusesEmptyTakenAndTheThirtyThird) {
  Records r;
  EXPECT_EQ(r.add_user("   ").error(), AddUserError::Empty);
  ASSERT_TRUE(r.add_user("Ann"));
  EXPECT_EQ(r.add_user(" aNN ").error(), AddUserError::Taken);
  // Adds user1 to user31, which with "Ann" makes 32 and leaves the list full.
  for (int i = 1; i < 32; ++i) ASSERT_TRUE(r.add_user("user" + std::to_string(i)));
  EXPECT_EQ(r.add_user("one more").error(), AddUserError::Full);
  // Taken is checked before full.
  EXPECT_EQ(r.add_user("ann").error(), AddUserError::Taken);
  // The numeric value is pinned as well as the name, so reordering the enumerators fails here.
  EXPECT_EQ(static_cast<int>(AddUserError::Full), 2);
  const User& fresh = r.users[0];
  EXPECT_EQ(fresh.school.reward_open, 1);
  EXPECT_TRUE(fresh.league_roster.empty());
  EXPECT_FALSE(fresh.league_held);
}

TEST(RecordsUsers, PlayedAndDeleteIgnoreIndexesPastTheEndAndSaturate) {
  Records r;
  ASSERT_TRUE(r.add_user("a"));
  ASSERT_TRUE(r.add_user("b"));
  // Adding 0x20 to 0xFFFFFFF0 passes 32 bits and would wrap to 0x10; the total has to stop at
  // 0xFFFFFFFF instead.
  r.users[0].totals[2] = 0xFFFFFFF0;
  r.played(0, true, {1, 2, 0x20, 4, 5, 6});
  r.played(0, false, {});
  // With two users, index 2 is the first one past the end, so this call must change nothing.
  r.played(2, true, {9, 9, 9, 9, 9, 9});
  EXPECT_EQ(r.users[0].wins, 1u);
  EXPECT_EQ(r.users[0].losses, 1u);
  EXPECT_EQ(r.users[0].totals, (std::array<std::uint32_t, 6>{1, 2, 0xFFFFFFFF, 4, 5, 6}));
  r.delete_user(5);
  EXPECT_EQ(r.users.size(), 2u);
  // Removing index 0 moves later users down, so an index held across a delete then names someone
  // else.
  r.delete_user(0);
  ASSERT_EQ(r.users.size(), 1u);
  EXPECT_EQ(r.users[0].name, "b");
}

// --- Ranked tables ------------------------------------------------------------------------------

TEST(WinRatio, PerThousandInSinglePrecisionWithTheNoGamesRule) {
  struct Case {
    std::uint32_t wins, losses;
    std::int32_t r;
  };
  // No games gives the largest int32, which sorts above a perfect 1000. Fractions are cut, not
  // rounded: 2-1 is 666.67 and yields 666. The 0xFFFFFFFF-1 case is pinned at 0, not near 1000.
  for (const Case& c : {Case{0, 0, 2147483647}, Case{2, 1, 666}, Case{0xFFFFFFFF, 1, 0}, Case{1, 0, 1000},
                        Case{0, 5, 0}, Case{1, 2, 333}, Case{7, 3, 700}}) {
    EXPECT_EQ(win_ratio(c.wins, c.losses), c.r) << c.wins << "-" << c.losses;
  }
}

TEST(RecordsOffer, AnEqualValueRanksTheNewcomerFirstAndAFullTableRefusesSmaller) {
  Records r;
  // Fills the table with 100, 90, down to 10. The counter is unsigned, so the step has to land
  // exactly on 0 to end the loop.
  for (std::uint32_t v = 100; v > 0; v -= 10)
    ASSERT_TRUE(r.offer(3, Row{"n" + std::to_string(v), "", v}).entered);
  ASSERT_EQ(r.tables[3].size(), 10u);
  // A refused row reports the position it would have had, here 10, one past the last slot.
  EXPECT_EQ(r.offer(3, Row{"late", "", 5}), (Placed{false, 10}));
  // The 10 ties "n10" in slot 9; the newcomer takes that slot and "n10" drops off the end.
  EXPECT_EQ(r.offer(3, Row{"tie", "x", 10}), (Placed{true, 9}));
  ASSERT_EQ(r.tables[3].size(), 10u);
  EXPECT_EQ(r.tables[3][9].name, "tie");
  EXPECT_EQ(r.offer(3, Row{"top", "", 100}), (Placed{true, 0}));
  EXPECT_EQ(r.tables[3][1].name, "n100");
  // The tables are numbered 0 to 8. A bad table index panics, unlike a bad user index, which
  // played and delete_user ignore.
  EXPECT_THROW(r.offer(9, Row{}), kovo_base::Panic);
}

TEST(RecordsLegend, NoGamesRanksFirstAndFiveAreKept) {
  Records r;
  // Ranks follow wins per thousand: "half" is 500, "best" 900, and "fresh" with no games goes
  // above both.
  EXPECT_EQ(r.legend(Legend{"half", "", 5, 5}), (Placed{true, 0}));
  EXPECT_EQ(r.legend(Legend{"best", "", 9, 1}), (Placed{true, 0}));
  EXPECT_EQ(r.legend(Legend{"fresh", "", 0, 0}), (Placed{true, 0}));
  EXPECT_EQ(r.legend(Legend{"tied", "", 1, 1}), (Placed{true, 2}));  // 500 ties "half": newcomer first
  EXPECT_EQ(r.legend(Legend{"low", "", 1, 9}), (Placed{true, 4}));
  EXPECT_EQ(r.legend(Legend{"lower", "", 0, 9}), (Placed{false, 5}));
  // At 600 "mid" goes below "best" and above the two rows at 500. The list was full, so "low" at
  // 100 drops out and "half" becomes the last row.
  EXPECT_EQ(r.legend(Legend{"mid", "", 6, 4}), (Placed{true, 2}));
  ASSERT_EQ(r.legends.size(), 5u);
  EXPECT_EQ(r.legends[4].name, "half");
  EXPECT_EQ(r.first_legends().size(), 5u);
}

TEST(RecordsOfferWin, NeedsTenGamesOrAKnownNameByItsFirstEightBytes) {
  Records r;
  // Nine games are one short for an unknown name; the next call has ten and enters.
  EXPECT_EQ(r.offer_win("rookie", 5, 4), (Placed{false, 0}));
  EXPECT_EQ(r.offer_win("rookie", 5, 5), (Placed{true, 0}));
  EXPECT_EQ(r.offer_win("veteran1", 9, 1), (Placed{true, 0}));
  // Same first eight bytes: without ten games or more wins the row stays; with them it is
  // replaced, name too, and the table re-sorted.
  EXPECT_EQ(r.offer_win("veteran1-b", 1, 1), (Placed{false, 0}));
  // Ten games are enough to replace the row even though wins fall from 9 to 2. The returned 0 is
  // the slot the row held before the re-sort: its ratio of 200 then puts it below "rookie" at 500,
  // at index 1.
  EXPECT_EQ(r.offer_win("veteran1-b", 2, 8), (Placed{true, 0}));
  ASSERT_EQ(r.win_rows.size(), 2u);
  EXPECT_EQ(r.win_rows[0], (WinRow{"rookie", 5, 5}));
  EXPECT_EQ(r.win_rows[1], (WinRow{"veteran1-b", 2, 8}));
  ASSERT_TRUE(r.offer_win("veteran1", 12, 2).entered);
  EXPECT_EQ(r.win_rows[0].name, "veteran1");
  // A known name that neither qualifies nor gained wins is left alone.
  EXPECT_EQ(r.offer_win("rookie", 1, 0), (Placed{false, 1}));
  EXPECT_EQ(r.win_rows[1], (WinRow{"rookie", 5, 5}));
  // Shorter names match only names of the same (capped) length.
  EXPECT_EQ(r.offer_win("rook", 1, 0), (Placed{false, 2}));
  // Eight more qualifying names fill the table to ten, so from here a newcomer has to beat or tie
  // the last row. That row is "rookie" at 500, which "weak" at 100 does not reach.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(r.offer_win("p" + std::to_string(i), 9, 1).entered);
  EXPECT_EQ(r.win_rows.size(), 10u);
  EXPECT_FALSE(r.offer_win("weak", 1, 9).entered);
  EXPECT_EQ(r.offer_win("strong", 10, 0), (Placed{true, 0}));
  EXPECT_EQ(r.win_rows.size(), 10u);
}

// --- The console's quicksort --------------------------------------------------------------------

struct Lettered {
  // Identifies the row, so the order among equal keys can be seen after sorting.
  char name;
  std::int32_t r;
  friend bool operator==(const Lettered&, const Lettered&) = default;
};

std::vector<Lettered> rows(std::string_view letters) {
  // "A5 B9 ..." -> rows
  std::vector<Lettered> out;
  // Steps over a letter, a digit and a space at a time. The bound on i + 1 accepts the last pair
  // without a trailing space, and keys must be single digits.
  for (std::size_t i = 0; i + 1 < letters.size(); i += 3) out.push_back({letters[i], letters[i + 1] - '0'});
  return out;
}

std::string names(const std::vector<Lettered>& v) {
  std::string s;
  for (const auto& x : v) s += x.name;
  return s;
}

// Negative when x belongs before y, so larger r comes first. The subtraction fits the small keys
// used here; keys far apart could overflow.
std::int32_t by_rank(const Lettered& x, const Lettered& y) { return y.r - x.r; }

TEST(CQsort, OrdersTiesAsTheConsoleDid) {
  struct Case {
    std::string_view in, out;
  };
  // The sort is not stable: seven equal rows come out as DBCAEFG, where a stable sort would leave
  // ABCDEFG. Replacing c_qsort with a library sort, or changing its pivot choice or swap order,
  // can therefore break these cases while the keys still look sorted.
  for (const Case& c : {Case{"A5 B5 C5 D5 E5 F5 G5", "DBCAEFG"}, Case{"A3 B3 C3 D3 E3 F3 G3 H3", "HBCDEFGA"},
                        Case{"A5 B9 C5 D1 E9 F5 G0 H9", "HBEAFCDG"}, Case{"A1 B2 C1 D2 E1 F2", "BDFACE"}}) {
    auto v = rows(c.in);
    c_qsort(std::span(v), by_rank);
    EXPECT_EQ(names(v), c.out) << c.in;
  }
}

TEST(CQsort, ManyTiesSortAndPermute) {
  std::vector<Lettered> v;
  // Names 0 to 49 are unique while r takes just five values, so each key is shared by ten rows.
  for (int i = 0; i < 50; ++i) v.push_back({static_cast<char>(i), (i * 7) % 5});
  auto sorted = v;
  c_qsort(std::span(sorted), by_rank);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.r > b.r; }));
  auto key = [](const Lettered& x) { return x.name; };
  std::vector<char> before, after;
  std::transform(v.begin(), v.end(), std::back_inserter(before), key);
  std::transform(sorted.begin(), sorted.end(), std::back_inserter(after), key);
  // The names went in ascending, so sorting the output's names should give back the same list; a
  // lost or doubled row would show.
  std::sort(after.begin(), after.end());
  EXPECT_EQ(before, after);
  // One element, none, and the descending order already in place.
  std::vector<Lettered> one{{'x', 1}};
  c_qsort(std::span(one), by_rank);
  std::vector<Lettered> none;
  c_qsort(std::span(none), by_rank);
  auto again = sorted;
  c_qsort(std::span(again), by_rank);
  EXPECT_TRUE(std::is_sorted(again.begin(), again.end(), [](auto& a, auto& b) { return a.r > b.r; }));
}

// --- The "RECS" body ----------------------------------------------------------------------------

void u32(Bytes& b, std::uint32_t v) { put::u32(b, v); }
// A name is one length byte followed by its bytes, so "u" takes two bytes and 255 is the longest
// that fits.
void text(Bytes& b, std::string_view t) { put::name(b, t); }
// Writes the six-byte section header. The tag must be four characters, since nothing pads or cuts
// it.
void tag(Bytes& b, std::string_view t, std::uint8_t version, std::uint8_t users) {
  b.insert(b.end(), t.begin(), t.end());
  b.push_back(version);
  b.push_back(users);
}

// A base part with one user "u" (k totals), `tables` tables and one legend "L" of `games`.
Bytes base_part(std::uint8_t k = 6, std::uint8_t table_count = 9, std::uint32_t games = 10) {
  Bytes b;
  u32(b, 1);
  text(b, "u");
  u32(b, 3);
  u32(b, 4);
  b.push_back(k);
  // Distinct values from 100 up make a misplaced read visible in the decoded totals.
  for (std::uint8_t i = 0; i < k; ++i) u32(b, 100 + i);
  b.push_back(table_count);
  // One zero row count per table, so the tables are present but empty.
  for (std::uint8_t t = 0; t < table_count; ++t) b.push_back(0);
  // The base part stores a legend as one name and a single games number; the separate wins and
  // losses and the second name come from "LGWL".
  u32(b, 1);
  text(b, "L");
  u32(b, games);
  return b;
}

// The defaults make a valid section, so a test can change one argument to break a single rule.
void league_section(Bytes& b, std::string_view name = "LGUS", std::uint8_t roster = 3,
                    std::uint32_t held = 0xFFFFFFFF, std::uint32_t id = 7) {
  tag(b, name, 1, 1);
  // League wins are split into a low 32-bit half and a high part: 0x55 and 0x11223344 read back as
  // 0x5511223344.
  u32(b, 0x11223344);
  u32(b, 0x55);
  b.push_back(0x1F);
  b.push_back(2);
  // All ones stands for no held value; other values must fit 16 bits, as must the roster ids
  // written below.
  u32(b, held);
  u32(b, 0x41);
  b.push_back(roster);
  for (std::uint8_t i = 0; i < roster; ++i) u32(b, id + i);
}

void school_section(Bytes& b, std::uint8_t flag = 1, std::uint8_t lesson0 = 12, std::uint8_t users = 1) {
  tag(b, "SCHU", 1, users);
  u32(b, 1);
  b.push_back(flag);
  b.push_back(lesson0);
  // Together with lesson0 these are 32 bytes: 26 lessons, then the first six pages. So i = 25 is
  // the last lesson (9) and i = 26 is pages[0] (10). The remainder keeps them at 15 or below,
  // because decode refuses a lesson byte of 16.
  for (int i = 1; i < 32; ++i) b.push_back(static_cast<std::uint8_t>(i % 16));
  b.push_back(0xEE);
  for (int i = 0; i < 26; ++i) u32(b, static_cast<std::uint32_t>(i));
}

TEST(RecordsDecode, TheSmallestBodyIsNineZeroBytes) {
  // Four bytes of user count, one of table count and four of legend count. No sections follow, so
  // everything else must keep its default.
  const auto r = Records::decode(Bytes(9, 0));
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, Records{});
}

TEST(RecordsDecode, ReadsTheBasePartOfOlderReaders) {
  const auto r = Records::decode(base_part(8));
  ASSERT_TRUE(r) << r.error().to_string();
  ASSERT_EQ(r->users.size(), 1u);
  const User& u = r->users[0];
  EXPECT_EQ(u.name, "u");
  EXPECT_EQ(u.totals, (std::array<std::uint32_t, 6>{100, 101, 102, 103, 104, 105}));  // two of eight skipped
  EXPECT_EQ(u.school.reward_open, 1);
  ASSERT_EQ(r->legends.size(), 1u);
  EXPECT_EQ(r->legends[0], (Legend{"L", "", 10, 0}));  // 7-3 saved without "LGWL" reads 10-0
  Bytes fewer = base_part(2);
  const auto two = Records::decode(fewer);
  ASSERT_TRUE(two);
  // Totals missing from a shorter list read as zero.
  EXPECT_EQ(two->users[0].totals, (std::array<std::uint32_t, 6>{100, 101, 0, 0, 0, 0}));
}

TEST(RecordsDecode, SkipsRowsPastTheTenthAndTablesPastTheNinth) {
  Bytes b;
  u32(b, 0);
  b.push_back(10);
  for (int t = 0; t < 10; ++t) {
    // Table 0 has two rows too many and a tenth table follows. Their bytes still have to be
    // consumed, or the legend count after them would be read from the wrong place.
    b.push_back(t == 0 ? 12 : 1);
    for (int k = 0; k < (t == 0 ? 12 : 1); ++k) {
      text(b, "r" + std::to_string(k));
      text(b, "t" + std::to_string(t));
      u32(b, static_cast<std::uint32_t>(100 - k));
    }
  }
  u32(b, 0);
  const auto r = Records::decode(b);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->tables[0].size(), 10u);
  EXPECT_EQ(r->tables[0][9].name, "r9");
  EXPECT_EQ(r->tables[8], (std::vector<Row>{{"r0", "t8", 100}}));
}

TEST(RecordsDecode, ReadsEverySectionAndTheOlderLeagueName) {
  for (const std::string_view name : {"LGUS", "QVDU"}) {
    Bytes b = base_part();
    league_section(b, name);
    school_section(b);
    tag(b, "LGWL", 1, 1);
    // The section repeats the legend count, which must match the base part. Its 7 and 3 then
    // replace the 10-0 that the base part alone would give.
    u32(b, 1);
    u32(b, 7);
    u32(b, 3);
    text(b, "champ");
    tag(b, "WINT", 1, 1);
    b.push_back(1);
    text(b, "w");
    u32(b, 8);
    u32(b, 2);
    const auto r = Records::decode(b);
    ASSERT_TRUE(r) << name << ": " << r.error().to_string();
    const User& u = r->users[0];
    EXPECT_EQ(u.league_wins, 0x5511223344u);
    EXPECT_EQ(u.regions_cleared, 0x1F);
    EXPECT_EQ(u.regions_done, 2);
    EXPECT_FALSE(u.league_held);
    EXPECT_EQ(u.league_region, 0x41);
    EXPECT_EQ(u.league_roster, (std::vector<std::uint16_t>{7, 8, 9}));
    EXPECT_EQ(u.school.payouts, 1u);
    EXPECT_EQ(u.school.lessons[0], 12);
    EXPECT_EQ(u.school.lessons[25], 25 % 16);
    EXPECT_EQ(u.school.pages[0], 26 % 16);
    EXPECT_EQ(u.school.pages[6], 0xEE);  // taken unchecked
    EXPECT_EQ(u.school.attempts[25], 25u);
    EXPECT_EQ(r->legends[0], (Legend{"L", "champ", 7, 3}));
    EXPECT_EQ(r->win_rows, (std::vector<WinRow>{{"w", 8, 2}}));
  }
}

TEST(RecordsDecode, RefusesEachBrokenRule) {
  struct Case {
    const char* what;
    Bytes body;
  };
  std::vector<Case> cases;
  // Starts from a valid base part, so a refusal comes from what build appends.
  auto add = [&](const char* what, auto build) {
    Bytes b = base_part();
    build(b);
    cases.push_back({what, std::move(b)});
  };
  {
    Bytes b;
    u32(b, 33);
    cases.push_back({"33 users", b});
  }
  {
    Bytes b;
    u32(b, 0);
    b.push_back(0);
    u32(b, 51);
    cases.push_back({"51 legends", b});
  }
  cases.push_back({"no table count", Bytes(4, 0)});
  // Five bytes cover the user and table counts, leaving one byte of the four-byte legend count.
  cases.push_back({"legend count cut", Bytes(6, 0)});
  add("two stray bytes", [](Bytes& b) { b.insert(b.end(), {1, 1}); });
  add("three stray bytes", [](Bytes& b) { b.insert(b.end(), {1, 1, 1}); });
  add("a tag and nothing", [](Bytes& b) { b.insert(b.end(), {'L', 'G', 'U', 'S'}); });
  add("version 2", [](Bytes& b) { tag(b, "WINT", 2, 1), b.push_back(0); });
  add("user count differs", [](Bytes& b) { school_section(b, 1, 12, 2); });
  add("unknown section", [](Bytes& b) { tag(b, "ABCD", 1, 1); });
  // Both tags name the same section, so one of each counts as a repeat.
  add("LGUS twice", [](Bytes& b) { league_section(b), league_section(b, "QVDU"); });
  add("roster of 2", [](Bytes& b) { league_section(b, "LGUS", 2); });
  add("held 0x10000", [](Bytes& b) { league_section(b, "LGUS", 3, 0x10000); });
  // The ids run 0xFFFF, 0x10000, 0x10001, so the second no longer fits 16 bits.
  add("roster id 0x10000", [](Bytes& b) { league_section(b, "LGUS", 3, 0xFFFFFFFF, 0xFFFF); });
  add("LGUS cut", [](Bytes& b) { league_section(b), b.pop_back(); });
  add("SCHU flag 2", [](Bytes& b) { school_section(b, 2); });
  add("SCHU lesson byte 16", [](Bytes& b) { school_section(b, 1, 16); });
  add("SCHU twice", [](Bytes& b) { school_section(b), school_section(b); });
  add("LGWL count differs", [](Bytes& b) { tag(b, "LGWL", 1, 1), u32(b, 2); });
  add("LGWL twice", [](Bytes& b) {
    for (int i = 0; i < 2; ++i) tag(b, "LGWL", 1, 1), u32(b, 1), u32(b, 1), u32(b, 1), text(b, "");
  });
  add("WINT of 11", [](Bytes& b) { tag(b, "WINT", 1, 1), b.push_back(11); });
  add("WINT twice",
      [](Bytes& b) { tag(b, "WINT", 1, 1), b.push_back(0), tag(b, "WINT", 1, 1), b.push_back(0); });
  add("WINT row cut", [](Bytes& b) { tag(b, "WINT", 1, 1), b.push_back(1), text(b, "w"), u32(b, 1); });
  for (const Case& c : cases) EXPECT_FALSE(Records::decode(c.body)) << c.what;
  // A user's totals count must be present in full.
  Bytes cut = base_part(8);
  // Keeps the user count, the name, two 32-bit values, the totals count and seven of the eight
  // totals. The missing one would have been skipped anyway, yet the body is refused.
  cut.resize(4 + 2 + 8 + 1 + 4 * 7);
  EXPECT_FALSE(Records::decode(cut));
}

TEST(RecordsEncode, WritesWhatDecodeReadsBackWithinTheLimits) {
  Records r;
  // Two users over the limit of 32; the tables, legends and win rows below also exceed theirs.
  for (int i = 0; i < 34; ++i) r.users.emplace_back().name = "user" + std::to_string(i);
  r.users[0].league_roster = {1, 2, 3};
  r.users[0].league_held = 28;
  r.users[0].league_region = 0x40;
  // Needs 37 bits, so both halves of the split league wins must survive.
  r.users[0].league_wins = 0x1F3F3F3F3F;
  r.users[1].league_roster = {4, 5};    // not a roster: written as none
  r.users[2].school.lessons[3] = 0x1C;  // bits past 15 cannot come back
  r.users[2].school.pages[6] = 0xFF;
  r.users[3].school.reward_open = 7;
  for (int k = 0; k < 12; ++k) r.tables[8].push_back(Row{"n", "l", static_cast<std::uint32_t>(k)});
  for (int k = 0; k < 52; ++k) r.legends.push_back(Legend{"L" + std::to_string(k), "x", 0xFFFFFFFF, 5});
  for (int k = 0; k < 11; ++k) r.win_rows.push_back(WinRow{std::string(300, 'w'), 1, 2});
  const Bytes body = r.encode();
  const auto back = Records::decode(body);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(back->users.size(), 32u);
  EXPECT_EQ(back->users[0], r.users[0]);
  EXPECT_TRUE(back->users[1].league_roster.empty());
  // 0x1C keeps its low four bits, 0x0C. Writing it whole would produce a body that decode refuses.
  EXPECT_EQ(back->users[2].school.lessons[3], 0x0C);
  EXPECT_EQ(back->users[2].school.pages[6], 0xFF);
  EXPECT_EQ(back->users[3].school.reward_open, 1);
  EXPECT_EQ(back->tables[8].size(), 10u);
  EXPECT_EQ(back->legends.size(), 50u);
  // Wins of 0xFFFFFFFF plus 5 losses do not fit one 32-bit games number, so an exact match depends
  // on "LGWL".
  EXPECT_EQ(back->legends[0], r.legends[0]);
  EXPECT_EQ(back->win_rows.size(), 10u);
  EXPECT_EQ(back->win_rows[0].name, std::string(255, 'w'));
  // Trimming happens on the first write; encoding the decoded value again must change no byte.
  EXPECT_EQ(back->encode(), body);
}

TEST(RecordsEncode, AnEmptyRecordsWritesTheBasePartAndTheFourSections) {
  // No users, nine tables with no rows, and no legends: 4 + 1 + 9 + 4 bytes. The four sections
  // follow even when there is nothing to store.
  Bytes expect{0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  tag(expect, "LGUS", 1, 0);
  tag(expect, "SCHU", 1, 0);
  tag(expect, "LGWL", 1, 0);
  u32(expect, 0);
  tag(expect, "WINT", 1, 0);
  expect.push_back(0);
  EXPECT_EQ(Records{}.encode(), expect);
}

// --- The "OPTS" body ----------------------------------------------------------------------------

TEST(SettingsDecode, OlderShorterBodiesKeepTheLaterDefaults) {
  const Settings defaults;
  struct Case {
    std::size_t length;
    bool ok;
  };
  // The first 19 bytes carry fields; the six 9s at the end must be ignored.
  Bytes full{3, 4, 5, 0, 1, 0, 2, 0b1010'0101, 1, 2, 0, 1, 0x78, 0x56, 0x34, 0x12, 4, 0, 0, 9, 9, 9, 9, 9, 9};
  for (const std::size_t n : {4, 5, 15, 16, 17, 18, 19, 25}) {
    SCOPED_TRACE(testing::Message() << n << " bytes");
    const auto s = Settings::decode(std::span(full).first(n));
    if (n < 5) {
      EXPECT_FALSE(s);
      continue;
    }
    ASSERT_TRUE(s);
    EXPECT_EQ(s->volumes, (std::array<std::uint8_t, 3>{3, 4, 5}));
    EXPECT_EQ(s->toggle, 0);
    EXPECT_EQ(s->level, 1);
    // The fields from byte 5 on are taken as a block that needs all 16 bytes, so a 15-byte body
    // reads like a 5-byte one.
    if (n < 16) {
      Settings want = defaults;
      want.volumes = {3, 4, 5};
      want.toggle = 0;
      want.level = 1;
      EXPECT_EQ(*s, want);
      continue;
    }
    EXPECT_EQ(s->show_mode, 0);
    EXPECT_EQ(s->sound_mode, 2);
    // One byte packs eight switches; four of its bits are set, matching the four switches expected
    // to be 1.
    EXPECT_EQ(s->switch_a, 1);
    EXPECT_EQ(s->switch_c, 0);
    EXPECT_EQ(s->switch_d, 1);
    EXPECT_EQ(s->switch_b, 0);
    EXPECT_EQ(s->full_screen, 0);
    EXPECT_EQ(s->song_switch_b, 1);
    EXPECT_EQ(s->song_switch_c, 0);
    EXPECT_EQ(s->pc_switch_a, 1);
    EXPECT_EQ(s->modes, (std::array<std::uint8_t, 4>{1, 2, 0, 1}));
    // Stored with the least significant byte first: 78 56 34 12.
    EXPECT_EQ(s->song_bits, 0x12345678u);
    // The three bytes after the block are optional one by one, and a missing one leaves its
    // default: 0 here, 1 for the two switches below.
    EXPECT_EQ(s->extra, n >= 17 ? 4 : 0);
    EXPECT_EQ(s->song_switch_a, n >= 18 ? 0 : 1);
    EXPECT_EQ(s->pc_switch_b, n >= 19 ? 0 : 1);
  }
}

TEST(SettingsDecode, ClampsValuesPastTheirRange) {
  // Values past a limit are pulled down to it and the body is still accepted: volume 12 becomes
  // 10, sound mode 200 becomes 2 and extra 6 becomes 5.
  const Bytes body{12, 4, 0, 7, 9, 3, 200, 0, 3, 4, 5, 6, 0, 0, 0, 0, 6, 2, 3};
  const auto s = Settings::decode(body);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->volumes, (std::array<std::uint8_t, 3>{10, 4, 0}));
  EXPECT_EQ(s->toggle, 1);
  EXPECT_EQ(s->level, 2);
  EXPECT_EQ(s->show_mode, 2);
  EXPECT_EQ(s->sound_mode, 2);
  EXPECT_EQ(s->modes, (std::array<std::uint8_t, 4>{2, 2, 2, 2}));
  EXPECT_EQ(s->extra, 5);
  EXPECT_EQ(s->song_switch_a, 1);
  EXPECT_EQ(s->pc_switch_b, 1);
  // Five bytes, volumes 12, 4, 0: defaults elsewhere.
  const auto five = Settings::decode(Bytes{12, 4, 0, 1, 0});
  ASSERT_TRUE(five);
  Settings want;
  want.volumes = {10, 4, 0};
  EXPECT_EQ(*five, want);
}

TEST(SettingsEncode, WritesNineteenBytesInTheSavedOrder) {
  Settings s;
  // Three volumes, five single bytes, four modes, four bytes of song bits and three trailing
  // fields make 19. The 0x08 is the second song byte, so the default song bits are 0x800.
  EXPECT_EQ(s.encode(), (Bytes{10, 10, 10, 1, 0, 1, 1, 0b0100'1011, 0, 0, 0, 0, 0x00, 0x08, 0, 0, 0, 1, 1}));
  s.volumes = {11, 3, 2};
  s.level = 5;
  s.full_screen = 1;
  s.pc_switch_a = 1;
  s.switch_a = 0;
  s.modes = {0, 1, 2, 3};
  s.extra = 9;
  const Bytes body = s.encode();
  ASSERT_EQ(body.size(), 19u);
  const auto back = Settings::decode(body);
  ASSERT_TRUE(back);
  // Values set out of range above must come back at their limits, and the rest unchanged.
  Settings clamped = s;
  clamped.volumes[0] = 10;
  clamped.level = 2;
  clamped.modes[3] = 2;
  clamped.extra = 5;
  EXPECT_EQ(*back, clamped);
}

TEST(RecordsReader, NameReportsNothingWhenTheDataEndsFirst) {
  const Bytes b{3, 'a', 'b'};
  Reader r{b};
  EXPECT_FALSE(r.name());
  // A failed read consumes nothing, not even the length byte.
  EXPECT_EQ(r.at, 0u);
  const Bytes ok{2, 0xC3, 0xFF, 9};
  Reader o{ok};
  EXPECT_EQ(o.name(), "\xEF\xBF\xBD\xEF\xBF\xBD");  // each bad byte becomes U+FFFD
  // One length byte and two name bytes are consumed; the 9 is left for the next read.
  EXPECT_EQ(o.at, 3u);
}

}  // namespace
}  // namespace records_test
}  // namespace kovo_sim::career::records
