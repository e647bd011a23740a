// The story save: its header, framing, section bodies and completion steps, and the property that
// whatever it reads it writes back so that it reads again.
#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "kovo_sim/career/records.hpp"
#include "kovo_sim/career/story.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kovo_sim::career::story {
namespace story_save_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Ids = std::vector<std::uint16_t>;
namespace put = records::put;

// Fixed fields and four empty lists: 28 bytes up to the sixth u32, 19 zero bytes, a crew count at
// 47, 26 more zero bytes, a u64, four single bytes, three further counts and the lesson bits. That
// is 28 + 19 + 4 + 26 + 8 + 4 + 12 + 4 = 105.
constexpr std::size_t kHeaderSize = 105;  // with no crew, unlocks or cards

// --- Byte builders ------------------------------------------------------------------------------

// The header of a save: every field zero unless set.
struct Header {
  std::uint32_t version = 1;
  std::uint32_t game = 0, development = 0;
  Ids crew, teams, players, cards;
  std::uint64_t league_wins = 0;
  std::uint8_t regions_cleared = 0, has_nickname = 0, league_complete = 0;
  std::uint32_t lesson_bits = 0;
  // 0xFFFFFFFF stands for "write the real length", so a test can set a list alone, or set a count
  // alone to claim ids that are not there.
  std::uint32_t crew_count = 0xFFFFFFFF, teams_count = 0xFFFFFFFF, players_count = 0xFFFFFFFF,
                cards_count = 0xFFFFFFFF;  // the count written, when it is not the list's length

  // Appends the fields strictly in stored order. The tests below rely on the resulting offsets,
  // such as byte 4 for the version and byte 47 for the crew count, so moving a field here changes
  // expected error texts.
  Bytes bytes() const {
    Bytes b{'S', 'V', 'S', 'T'};
    put::u32(b, version);
    put::u32(b, game);
    put::u32(b, 0);
    put::u32(b, 0);
    put::u32(b, development);
    put::u32(b, 0);
    // Growing the vector value-initialises the new bytes, so these 19 bytes are zero and carry the
    // header from byte 28 to byte 47.
    b.resize(b.size() + 17 + 2);
    ids(b, crew, crew_count);
    b.resize(b.size() + 18 + 8);
    put::u64(b, league_wins);
    b.insert(b.end(), {regions_cleared, has_nickname, league_complete, 0});
    ids(b, teams, teams_count);
    ids(b, players, players_count);
    ids(b, cards, cards_count);
    put::u32(b, lesson_bits);
    return b;
  }
  // Writes a u32 count and then the ids as u16. The count may disagree with the list: with a count
  // of 4096 and an empty list, four bytes announce 8192 bytes that never follow.
  static void ids(Bytes& b, const Ids& list, std::uint32_t count) {
    put::u32(b, count == 0xFFFFFFFF ? static_cast<std::uint32_t>(list.size()) : count);
    for (const std::uint16_t id : list) put::u16(b, id);
  }
};

// Sized framing: a four-byte tag, the body's length in bytes as a u32, then the body. A chunk
// takes 8 bytes more than its body, which the offsets in the tests count on.
void chunk(Bytes& b, std::string_view tag, const Bytes& body) {
  b.insert(b.end(), tag.begin(), tag.end());
  put::u32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
}

// The number after the tag counts records, not bytes. The end of such a section is found by
// walking its records, so the caller must keep the count and the records in step, or break that on
// purpose.
void inline_section(Bytes& b, std::string_view tag, std::uint32_t count, const Bytes& records) {
  b.insert(b.end(), tag.begin(), tag.end());
  put::u32(b, count);
  b.insert(b.end(), records.begin(), records.end());
}

// Twenty-one fixed bytes followed by two names. The weight takes two bytes, here 200 and 0, and
// reads back as 200.
Bytes balr_record(std::uint8_t slot, std::string_view first = "A", std::string_view last = "B") {
  Bytes r{slot, 1, 2, 70, 200, 0, 1, 2, 3, 4, 5, 6, 1, 7, 10, 20, 30, 40, 50, 60, 70};
  put::name(r, first);
  put::name(r, last);
  return r;
}

// One baller's moves: the slot, a list holding the single layup, then zero lengths for the dunks
// and the tricks.
Bytes move_record(std::uint8_t slot, std::uint8_t move) { return {slot, 1, move, 0, 0}; }

// Takes the base by value, so one header can start many saves without being changed. The parts are
// appended in the order given, which matters where a test checks section order.
Bytes with(Bytes b, std::initializer_list<Bytes> parts) {
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

Bytes section(std::string_view tag, const Bytes& body) {
  Bytes b;
  chunk(b, tag, body);
  return b;
}

Bytes records_section(std::string_view tag, std::uint32_t count, const Bytes& records) {
  Bytes b;
  inline_section(b, tag, count, records);
  return b;
}

// A failed read is reported without ending the test, and an empty result is handed back so that
// the caller has something to look at. The error is only formatted when the expectation fails,
// because a successful read has none.
Decoded read_ok(const Bytes& b) {
  auto d = decode(b);
  EXPECT_TRUE(d) << d.error().to_string();
  return d ? std::move(*d) : Decoded{};
}

// --- The whole-story fixture --------------------------------------------------------------------

CreatedBaller make_baller(std::uint8_t slot) {
  // The slot steers sex, build and icon, so ballers in different slots differ in more than their
  // names, and a mix-up between slots shows in a comparison.
  CreatedBaller b;
  b.slot = slot;
  b.first_name = "Baller" + std::to_string(slot);
  // Begins with a two-byte UTF-8 character, so the round trip covers text that is not plain ASCII.
  b.last_name = "\xC3\x89toile";
  b.female = slot % 2 == 1;
  b.build = slot % 6;
  b.height_in = 70;
  // More than one byte can hold, so a weight cut to eight bits would come back as 44.
  b.weight_lb = 300;
  b.look = 1;
  b.hair_style = 0xFF;
  b.hair_color = 2;
  b.facial_hair_style = 0xFF;
  b.facial_hair_color = 3;
  b.clothing = 2;
  b.clothing_variant = 1;
  b.shoes = 5;
  b.skills = {90, 80, 70, 60, 50, 40, 30};
  // Stays within 0 to 6, the range the reader keeps. A larger icon reads as 6 and would spoil the
  // round trip.
  b.icon = static_cast<std::uint8_t>(slot % 7);
  // Six layups are the most a stored list may have, and seven refuse the read. The 255 entries
  // have to come back in their places.
  b.layups = {1, 255, 3, 255, 255, 255};
  b.dunks = {4, 5};
  b.tricks = {};
  b.unlocked_moves = {1, 3, 4, 5, 9};
  b.wardrobe = {0x1F, 0xABC, 1u << 5};
  return b;
}

Career stored_career(std::uint16_t star, std::uint32_t seed) {
  // `seed` goes into the game number and both brackets, so two careers made with different seeds
  // can't be confused without a test noticing.
  Career c;
  // Five players is the longest crew a stored career keeps; a sixth would be cut on writing.
  c.crew = {star, 10, 11, 12, 13};
  c.brackets = {{2, bracket::Bracket(0, true, 40, seed)}, {9, bracket::Bracket(2, false, 0, seed + 9)}};
  c.crew_team = {"Old", "Town", 4};
  c.game = seed;
  c.wins = 3;
  c.losses = 1;
  c.special_cleared = 1u << 1;
  // Bit 2 makes the reader own card 3. A story holding this career has to list that card already,
  // or reading would add it and the two stories would differ.
  c.tournaments_won = 1u << 2;
  c.reputation = 44;
  // The negative last value shows whether the sign survives being stored.
  c.boosts = {1, 2, 3, 4, 5, 6, 7, 8, -9};
  c.nickname = 12;
  c.has_nickname = true;
  c.nickname_flag = 1;
  // The last entry is set as well as the first ones, so a table stored too short would lose the 3.
  c.event_points = {15, 20, 25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
  return c;
}

// Every saved field set, in the state a read's completion leaves: the active slot holds the running
// career, the credits are there, the cleared events' cards are owned.
Story full_story() {
  Story s;
  // Slots with gaps between them, so a reader that used a baller's position in the list as his
  // slot would be caught.
  for (std::uint8_t slot : {0, 3, 9}) s.ballers.push_back(make_baller(slot));
  s.created_teams = {CreatedTeam{"City", "Team", {234, 237, 1, 2, 3}, 5},
                     CreatedTeam{"", "Nameless", {4, 5, 6, 7, 8}, 0}};
  s.careers[0] = stored_career(234, 1000);
  s.careers[5] = stored_career(237, 2000);
  // Slot 5 goes without the flag and without a crew team while slots 0 and 2 keep theirs, so the
  // sections listing these by slot have to tell filled slots apart.
  s.careers[5]->nickname_flag = 0;
  s.careers[5]->crew_team = {};
  Career running = stored_career(243, 3000);
  running.crew = {243, 20, 21};
  running.nickname = 40;
  // The running career must stand both in its slot and in the story's live fields, since a read
  // leaves them equal. A change made to only one of the two would make the round trip compare
  // unequal.
  s.careers[2] = running;
  s.set_career(running);
  s.active_career = 2;
  s.development_points = 77;
  s.reward_points = 5000;
  s.credits = {{234, 10}, {243, 20}};
  s.pickup_wins = 8;
  s.milestones = 0x4001;
  s.feats = 0x81;
  s.unlocked_teams = {34, 29, 40};
  s.unlocked_players = {145, 150, 167};
  s.owned_cards = {3, 65, 66, 12};  // 3 and 66: the cleared events 2 and 12 of every career
  s.sixth_men = {{3, 234}, {7, 243}};
  s.settings = records::Settings{};
  s.settings->volumes = {1, 2, 3};
  s.settings->song_bits = 0x1234;
  s.league_roster = {100, 101, 102};
  // The same value the reader gives an older save whose league is complete. It agrees with the
  // cleared regions and the complete flag set below it.
  s.league_wins = 0x1F3F3F3F3F;
  s.regions_cleared = 0x1F;
  s.regions_done = 4;
  s.league_complete = true;
  s.school_completed = 0x3FFFFFF;
  s.school_failed = true;
  s.school_trophy = true;
  // The users are added before their fields are filled in, and their order matters: index 0 is
  // "ann" and index 1 is "bob", here and in the test that binds a user.
  records::Records& r = s.records;
  (void)r.add_user("ann");
  (void)r.add_user("bob");
  r.users[0].league_roster = {1, 2, 3};
  r.users[0].league_held = 7;
  r.users[0].league_region = 0x42;
  r.users[0].school.lessons[4] = 12;
  r.users[0].school.attempts[4] = 3;
  r.users[1].totals = {1, 2, 3, 4, 5, 6};
  r.offer(0, records::Row{"ann", "Gulls", 99});
  r.legend(records::Legend{"bob", "Town", 7, 3});
  r.offer_win("ann", 9, 1);
  return s;
}

// --- The container ------------------------------------------------------------------------------

TEST(StorySave, ANewStoryIsExactly135Bytes) {
  // The three sections an empty story still gets add 9, 10 and 11 bytes to the header: 105 + 30 =
  // 135. Each is 8 bytes of framing and a body of one, two or three bytes.
  Bytes want = Header{}.bytes();
  ASSERT_EQ(want.size(), kHeaderSize);
  chunk(want, "LGE2", {1});
  chunk(want, "SCTR", {1, 0});
  chunk(want, "NKRW", {1, 0, 0});
  const Bytes got = Story{}.write();
  EXPECT_EQ(got, want);
  EXPECT_EQ(got.size(), 135u);
  const Decoded d = read_ok(got);
  // The default story must be exactly what its own save reads as. A new field whose default
  // differs from what the reader fills in breaks this line first.
  EXPECT_EQ(d.story, Story{});
  EXPECT_FALSE(d.passed_over());
  EXPECT_FALSE(d.upgraded());
}

TEST(StorySave, RefusesWhatIsNotAVersionOneSave) {
  Header v2;
  v2.version = 2;
  const Bytes plain = Header{}.bytes();
  struct Case {
    Bytes bytes;
    std::string error;
  };
  // The byte in a "cut short" error is where the field that did not fit begins. The version starts
  // at byte 4 and has two of its four bytes; the 50-byte prefix leaves three bytes for the crew
  // count, which starts at 47.
  const Case cases[] = {
      {{}, "not a story save"},
      {{'S', 'V', 'S'}, "not a story save"},
      {{'S', 'V', 'S', 'X', 1, 0, 0, 0}, "not a story save"},
      {{'S', 'V', 'S', 'T', 1, 0}, "story save header cut short at byte 4"},
      {v2.bytes(), "story save version 2; this game reads version 1"},
      {Bytes(plain.begin(), plain.begin() + 50), "story save header cut short at byte 47"},
  };
  for (const Case& c : cases) {
    const auto d = decode(c.bytes);
    ASSERT_FALSE(d) << c.error;
    EXPECT_EQ(d.error(), c.error);
    // Both entry points have to refuse, because `Story::read` gives no error text to compare.
    EXPECT_FALSE(Story::read(c.bytes));
  }
}

TEST(StorySave, HeaderCountsAtTheirLimitReadAndOneAboveIsRefused) {
  // Member pointers let one loop body drive the four header lists, each with its count field, its
  // limit and the wording used in the error.
  struct Case {
    std::uint32_t Header::*count;
    Ids Header::*list;
    std::uint32_t limit;
    const char* what;
  };
  for (const Case& c : {Case{&Header::crew_count, &Header::crew, 4096, "crew players"},
                        Case{&Header::teams_count, &Header::teams, 1024, "unlocked teams"},
                        Case{&Header::players_count, &Header::players, 4096, "unlocked players"},
                        Case{&Header::cards_count, &Header::cards, 4096, "owned cards"}}) {
    Header h;
    // Equal ids are enough here, since the test looks at acceptance and not at the lists read. The
    // unlocked players would come back as a single 7.
    h.*(c.list) = Ids(c.limit, 7);
    EXPECT_TRUE(decode(h.bytes())) << c.what;
    h.*(c.list) = Ids(c.limit + 1, 7);
    const auto d = decode(h.bytes());
    ASSERT_FALSE(d) << c.what;
    EXPECT_EQ(d.error(),
              fmt::format("story save header lists {} {}; at most {}", c.limit + 1, c.what, c.limit));
    // A count the bytes left cannot hold ends the header without keeping anything for it.
    Header cut;
    // The limit itself is claimed, so the count passes the limit check and the refusal has to come
    // from the missing bytes.
    cut.*(c.count) = c.limit;
    kovo_testkit::Meter meter(1 << 20);
    EXPECT_FALSE(decode(cut.bytes())) << c.what;
    // Setting aside room for 4096 ids first would take 8192 bytes. Staying below 4096 shows that a
    // claimed count alone does not buy that memory.
    EXPECT_LT(meter.peak(), 4096u) << c.what;
  }
}

TEST(StorySave, ASaveEndingAfterTheLessonBitsPutsItsCrewInSlotZero) {
  Header h;
  // The crew and the game number are the values to follow: they must turn up in the career made
  // for slot 0, and the crew in the running story too.
  h.crew = {234, 5, 6};
  h.game = 9;
  const Decoded d = read_ok(h.bytes());
  EXPECT_EQ(d.story.active_career, 0);
  ASSERT_TRUE(d.story.careers[0]);
  EXPECT_EQ(d.story.careers[0]->crew, (Ids{234, 5, 6}));
  EXPECT_EQ(d.story.careers[0]->game, 9u);
  EXPECT_EQ(d.story.crew, (Ids{234, 5, 6}));
  // The upgrades of a save without the newer sections.
  EXPECT_TRUE(d.lesson_trophy_derived && d.league_bits_upgraded && d.nicknames_renumbered);
}

// The unlocked legends are looked up by bisection: a save that lists them out of order or with
// repeats reads them sorted once each, and says it mended them, while the crew keeps its stored
// order and its repeats for the story's own repair.
TEST(StorySave, UnlockedPlayersReadSortedWithoutRepeats) {
  // The players hold 160 and 170 twice and start with the largest but one, so both sorting and
  // dropping repeats are needed: six ids become four.
  Header h;
  h.crew = {6, 234, 5};
  h.players = {170, 160, 183, 160, 158, 170};
  const Decoded d = read_ok(h.bytes());
  EXPECT_EQ(d.story.unlocked_players, (Ids{158, 160, 170, 183}));
  // Sorting the crew as well would give 5, 6, 234 and lose the order the save chose.
  EXPECT_EQ(d.story.crew, (Ids{6, 234, 5}));
  EXPECT_TRUE(d.unlocked_players_sorted);
  EXPECT_TRUE(d.mended());
  for (const std::uint16_t id : {158, 160, 170, 183})
    EXPECT_TRUE(std::binary_search(d.story.unlocked_players.begin(), d.story.unlocked_players.end(), id))
        << id;
  // Written back sorted, it reads the same, with nothing to mend.
  const Decoded again = read_ok(d.story.write());
  // Mending has to settle after one pass; if the written list still needed it, each load would
  // report a mended save again.
  EXPECT_EQ(again.story.unlocked_players, d.story.unlocked_players);
  EXPECT_FALSE(again.mended());
}

// Which stored lists are mended: out of order, or a repeat alone, is; an empty list, one id or a
// rising list is not.
TEST(StorySave, OnlyAnUnlockedListOutOfOrderOrRepeatedIsMended) {
  // The pair of equal ids is the telling case: it is in order by a plain sorted check, so the
  // reader must ask for strictly rising ids.
  const std::vector<std::pair<Ids, bool>> cases{
      {{}, false},        {{158}, false},     {{158, 160, 183}, false},
      {{160, 158}, true}, {{158, 158}, true}, {{158, 183, 160}, true},
  };
  for (const auto& [stored, mended] : cases) {
    Header h;
    h.players = stored;
    const Decoded d = read_ok(h.bytes());
    EXPECT_EQ(d.unlocked_players_sorted, mended) << ::testing::PrintToString(stored);
    EXPECT_EQ(d.mended(), mended) << ::testing::PrintToString(stored);
  }
}

TEST(StorySave, OneToSevenBytesAfterTheHeaderAreStray) {
  for (std::size_t n = 1; n <= 7; ++n) {
    Bytes b = Header{}.bytes();
    // Right after the header a section needs its full 8 bytes of tag and number, so up to seven
    // bytes cannot start one and are reported by offset and length instead of refusing the save.
    b.insert(b.end(), n, 'Z');
    const Decoded d = read_ok(b);
    ASSERT_TRUE(d.stray) << n;
    EXPECT_EQ(*d.stray, (Decoded::Stray{kHeaderSize, n}));
    EXPECT_TRUE(d.passed_over());
  }
  // Eight bytes begin a section: an unknown one ends the sections, reported.
  Bytes eight = with(Header{}.bytes(), {section("LGE2", {1}), Bytes{'A', 'B', 'C', 'D', 9, 9, 9}});
  // After the first section the rule is narrower: four bytes already make a tag. The 9-byte "LGE2"
  // ends at 114, and the seven bytes left are the tag "ABCD" and three more, all counted in
  // `left`.
  const Decoded d = read_ok(eight);
  ASSERT_TRUE(d.unknown);
  EXPECT_EQ(d.unknown->offset, kHeaderSize + 9);
  EXPECT_EQ(d.unknown->left, 7u);
  EXPECT_EQ(std::string(d.unknown->tag.begin(), d.unknown->tag.end()), "ABCD");
  // Up to three bytes after the last section begin no tag.
  const Decoded three = read_ok(with(Header{}.bytes(), {section("LGE2", {1}), Bytes{1, 2, 3}}));
  EXPECT_EQ(three.stray, (Decoded::Stray{kHeaderSize + 9, 3}));
}

TEST(StorySave, OlderFormsAreBroughtUpToDate) {
  Header h;
  // A complete league without a marker section is the older form, where the stored wins and
  // regions are not taken over: 3 cleared regions become 0x1F and the wins become the full mask.
  h.league_complete = 1;
  h.league_wins = 0xFFFF'0000'0000'0001;
  h.regions_cleared = 3;
  h.lesson_bits = 0x3FFFFFF;
  // "NKRW" says the nicknames use the new numbers but says nothing about the league bits, so one
  // upgrade runs and the other does not.
  const Decoded d = read_ok(with(h.bytes(), {section("NKRW", {1, 0, 0})}));
  EXPECT_EQ(d.story.league_wins, 0x1F3F3F3F3Fu);
  EXPECT_EQ(d.story.regions_cleared, 0x1F);
  // There is no "SCTR" here to store the trophy, so it is worked out from the lesson bits, which
  // are 26 ones.
  EXPECT_TRUE(d.story.school_trophy);
  EXPECT_TRUE(d.upgraded());
  EXPECT_FALSE(d.nicknames_renumbered);

  h.league_complete = 0;
  // "QVD2" is accepted in place of "LGE2", and its presence alone makes the reader keep the wins
  // and regions as stored, odd high bits included.
  const Decoded e = read_ok(with(h.bytes(), {section("QVD2", {1})}));
  EXPECT_EQ(e.story.league_wins, 0xFFFF'0000'0000'0001u);  // current form: taken as it is
  EXPECT_EQ(e.story.regions_cleared, 3);
  EXPECT_FALSE(e.league_bits_upgraded);
  // The same header without the marker: the high bits are dropped, leaving 1, and the cleared
  // regions go from 3 to 0 because they are no longer taken from the header.
  const Decoded f = read_ok(h.bytes());
  EXPECT_EQ(f.story.league_wins, 1u);
  EXPECT_EQ(f.story.regions_cleared, 0);
}

TEST(StorySave, NicknamesWithoutTheNewNumberingAreRenumbered) {
  struct Case {
    std::uint16_t old, now;
    bool kept;
  };
  // Old 1, 51 and 57 become 0, 15 and 47. Old 0, 3 and 58 have no new number, so they read as
  // 0xFFFF and the nickname is taken away.
  for (const auto& [old, now, kept] : {Case{51, 15, true}, Case{3, 0xFFFF, false}, Case{1, 0, true},
                                       Case{57, 47, true}, Case{58, 0xFFFF, false}, Case{0, 0xFFFF, false}}) {
    // The running nickname lives in a "CARS" career record (a u16 after has_nickname).
    Story s;
    s.crew = {234};
    s.has_nickname = true;
    s.nickname = old;
    s.active_career = 0;
    // The slot is filled from the live fields after the nickname is set; copied earlier, the
    // career would be written without it.
    s.careers[0] = s.career();
    Bytes b = s.write();
    // Drop the "NKRW" chunk (11 bytes right after "SCTR").
    const auto at = std::search(b.begin(), b.end(), std::begin("NKRW"), std::begin("NKRW") + 4);
    ASSERT_NE(at, b.end());
    // Eleven bytes are the 8 of framing and the three-byte body. With the section gone, the reader
    // has to treat the stored number as an old one.
    b.erase(at, at + 11);
    const Decoded d = read_ok(b);
    EXPECT_EQ(d.story.nickname, now) << old;
    EXPECT_EQ(d.story.has_nickname, kept) << old;
    // The slot's copy must be renumbered along with the running one, or the two would disagree
    // after loading.
    EXPECT_EQ(d.story.careers[0]->nickname, now) << old;
  }
}

TEST(StorySave, NicknameCallsMustMatchTheSlots) {
  Story s;
  s.start_career(3, 234);
  s.nickname_flag = 1;
  // The body in this save is form 1, the active flag and a u16 mask with one bit per slot. Slot 3
  // with its flag on gives 1 << 3, that is 0x08 and 0x00.
  const Bytes good = s.write();
  const Decoded d = read_ok(good);
  EXPECT_EQ(d.story.nickname_flag, 1);
  EXPECT_EQ(d.story.careers[3]->nickname_flag, 1);
  struct Case {
    Bytes body;
    const char* why;
  };
  // The mask must name filled slots, and its bit for the active slot must equal the flag byte.
  // There are ten slots, so 0x3ff is the largest mask and 0x0400 lies past it.
  const Case cases[] = {
      {{1, 0, 0x08, 0}, "bit 3 for the active slot while its flag is off"},
      {{1, 1, 0x09, 0}, "bit 0 for an empty slot"},
      {{1, 1, 0x00, 0x04}, "a mask past 0x3ff"},
      {{1, 2, 0x08, 0}, "a flag of 2"},
      {{2, 1, 0x08, 0}, "form 2"},
      {{1, 1, 0x08}, "3 bytes"},
  };
  for (const Case& c : cases) {
    const auto at = std::search(good.begin(), good.end(), std::begin("NKPN"), std::begin("NKPN") + 4);
    ASSERT_NE(at, good.end());
    Bytes b(good.begin(), at);
    chunk(b, "NKPN", c.body);
    // The stored section is 12 bytes, 8 of framing and 4 of body. The replacement goes in the same
    // place, so the sections around it stay as written and only the new body can cause the
    // refusal.
    b.insert(b.end(), at + 12, good.end());
    EXPECT_FALSE(decode(b)) << c.why;
  }
  // Bit 3 with slot 3 empty.
  EXPECT_FALSE(decode(with(Header{}.bytes(), {section("NKPN", {1, 0, 0x08, 0})})));
}

// --- Section bodies -----------------------------------------------------------------------------

TEST(StorySections, EachRuleRefusesTheWholeRead) {
  // The plain header ends at byte 105, so a case's first section is reported there. The second
  // "SCTR" is reported at 115, after the 10 bytes of the first.
  const Bytes h = Header{}.bytes();
  // Names an active slot and then ends where the first career record should begin.
  Bytes cars_one{0, 1};
  struct Case {
    const char* what;
    Bytes sections;
    std::string error;
  };
  // An empty error text means only the refusal is checked. Bodies with a fixed entry size must fit
  // exactly: "DPTS" takes 4 + 6 bytes an entry, so three entries need 22, and 21 and 23 are both
  // refused. Its count bytes 1 and 0x10 make 0x1001, which is 4097.
  const Case cases[] = {
      {"BALR of 11", records_section("BALR", 11, {}),
       "story save section \"BALR\" at byte 105 lists 11 ballers; at most 10"},
      {"BALR cut", records_section("BALR", 1, Bytes(21, 0)),
       "story save section \"BALR\" at byte 105 cut short"},
      {"TEAM of 11", records_section("TEAM", 11, {}), ""},
      {"TEAM cut", records_section("TEAM", 1, {0, 0, 0}), ""},
      {"MOVE of 11", records_section("MOVE", 11, {}), ""},
      {"MOVE 7 layups", records_section("MOVE", 1, {0, 7, 1, 2, 3, 4, 5, 6, 7, 0, 0}), ""},
      {"MOVE 12 dunks", records_section("MOVE", 1, with({0, 0, 12}, {Bytes(12, 1), {0}})), ""},
      {"a chunk cut short", Bytes{'P', 'K', 'U', 'P', 5, 0, 0, 0, 1},
       "story save section \"PKUP\" at byte 105 cut short"},
      {"RECS that does not decode", section("RECS", Bytes(8, 0)), ""},
      {"OPTS of 4", section("OPTS", {1, 2, 3, 4}), ""},
      {"BRKT empty", section("BRKT", {}), "story save section \"BRKT\" at byte 105 is empty"},
      {"BRKT event 17", section("BRKT", {1, 17}), ""},
      {"BRKT bracket cut", section("BRKT", {1, 2, 0}), ""},
      {"CARS of 1 byte", section("CARS", {0}), ""},
      {"CARS record cut", section("CARS", cars_one), ""},
      {"PKUP of 3", section("PKUP", {1, 2, 3}), ""},
      {"PKUP of 5", section("PKUP", {1, 2, 3, 4, 5}), ""},
      {"MILE of 6", section("MILE", Bytes(6, 0)), ""},
      {"UNLK empty", section("UNLK", {}), ""},
      {"UNLK entry past the body", section("UNLK", {1, 0, 3, 1, 2}), ""},
      {"DPTS of 3", section("DPTS", {0, 0, 0}), ""},
      {"DPTS of 4097", section("DPTS", {1, 0x10, 0, 0}), ""},
      {"DPTS 3 entries in 21 bytes", section("DPTS", with({3, 0, 0, 0}, {Bytes(17, 0)})), ""},
      {"DPTS 3 entries in 23 bytes", section("DPTS", with({3, 0, 0, 0}, {Bytes(19, 0)})), ""},
      {"DPTS a player twice", section("DPTS", {2, 0, 0, 0, 5, 0, 1, 0, 0, 0, 5, 0, 2, 0, 0, 0}),
       "story save section \"DPTS\" at byte 105 credits player 5 twice"},
      {"LGE3 5, 9, 5", section("LGE3", {5, 0, 9, 0, 5, 0}), ""},
      {"LGE3 of 4", section("LGE3", {5, 0, 9, 0}), ""},
      {"LGE2 of 0", section("LGE2", {0}), ""},
      {"LGE2 of 2 bytes", section("QVD2", {1, 1}), ""},
      {"SCTR first byte 2", section("SCTR", {2, 0}), ""},
      {"SCTR trophy 2", section("SCTR", {1, 2}), ""},
      {"SCTR twice", with(section("SCTR", {1, 0}), {section("SCTR", {1, 1})}),
       "story save section \"SCTR\" at byte 115 repeats"},
      {"NKRW of 2", section("NKRW", {1, 0}), ""},
      {"NKRW form 0", section("NKRW", {0, 0, 0}), ""},
      {"WARD empty", section("WARD", {}), ""},
      {"WARD of 11", section("WARD", with({11}, {Bytes(143, 0)})), ""},
      {"WARD length", section("WARD", with({1}, {Bytes(14, 0)})), ""},
      {"CTEM empty", section("CTEM", {}), ""},
      {"CTEM text past the body", section("CTEM", {1, 0, 5, 'a'}), ""},
      {"BICN empty", section("BICN", {}), ""},
      {"BICN of 11", section("BICN", with({11}, {Bytes(22, 0)})), ""},
      {"BICN length", section("BICN", {1, 0}), ""},
      {"SIXM empty", section("SIXM", {}), ""},
      {"SIXM of 30", section("SIXM", with({30}, {Bytes(90, 0)})),
       "story save section \"SIXM\" at byte 105 lists 30 sixth men; at most 29"},
      {"SIXM length", section("SIXM", {1, 0, 0}), ""},
  };
  for (const Case& c : cases) {
    const auto d = decode(with(h, {c.sections}));
    ASSERT_FALSE(d) << c.what;
    if (!c.error.empty()) {
      EXPECT_EQ(d.error(), c.error) << c.what;
    }
  }
}

TEST(StorySections, AcceptedEdgeCases) {
  const Bytes h = Header{}.bytes();
  // DPTS: 3 entries in 22 bytes.
  Bytes dpts{3, 0, 0, 0};
  // Each credit is a u16 player and a u32 amount, so 4 + 3 * 6 = 22 bytes. The players are out of
  // order on purpose, as this list is not sorted on reading.
  for (std::uint16_t p : {236, 234, 240}) put::u16(dpts, p), put::u32(dpts, p);
  const Decoded d = read_ok(with(h, {section("DPTS", dpts)}));
  EXPECT_EQ(d.story.credits, (std::vector<Credit>{{236, 236}, {234, 234}, {240, 240}}));  // kept as read
  // SIXM of 29, MILE of 9 (extra bytes ignored), BRKT with trailing bytes, QVD3.
  Bytes sixm{29};
  for (std::uint8_t t = 0; t < 29; ++t) sixm.insert(sixm.end(), {t, 234, 0});
  // Event 16 is the highest one accepted, since 17 is refused. The stray byte pushed after the
  // bracket shows that this section may have a tail.
  Bytes brkt{1, 16};
  bracket::Bracket(3, true, 5, 1).encode(brkt);
  brkt.push_back(0xEE);
  const Decoded e = read_ok(with(h, {section("SIXM", sixm), section("MILE", {1, 0, 0, 0, 2, 7, 3, 9, 9}),
                                     section("BRKT", brkt), section("QVD3", {5, 0, 9, 0, 6, 0})}));
  EXPECT_EQ(e.story.sixth_men.size(), 29u);
  EXPECT_EQ(e.story.milestones, 1u);
  // "MILE" holds a u32 of milestones, then the regions done, the school flag and the feats. The
  // flag byte 7 counts as true because it is not zero, and the two 9s at the end are passed over.
  EXPECT_EQ(e.story.regions_done, 2);
  EXPECT_TRUE(e.story.school_failed);
  EXPECT_EQ(e.story.feats, 3);
  ASSERT_EQ(e.story.brackets.size(), 1u);
  EXPECT_EQ(e.story.brackets[0].event, 16);
  EXPECT_EQ(e.story.league_roster, (Ids{5, 9, 6}));
}

TEST(StorySections, BallerSectionsBySlotAndTheirOrder) {
  const Bytes h = Header{}.bytes();
  // "MOVE" before "BALR" is skipped; "UNLK", "WARD" and "BICN" before it still apply.
  const Bytes b =
      with(h, {records_section("MOVE", 1, move_record(4, 9)), section("UNLK", {2, 4, 2, 7, 8, 4, 1, 6}),
               section("WARD", {1, 4, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}), section("BICN", {2, 4, 9, 7, 1}),
               records_section("BALR", 1, balr_record(4, std::string(256, 'x'), "")),
               records_section("MOVE", 1, move_record(4, 11))});
  // The skipped "MOVE" carries layup 9 and the later one 11, so the list below tells which was
  // used. The "BICN" entry for slot 7 matches no baller and leaves no trace.
  const Decoded d = read_ok(b);
  ASSERT_EQ(d.story.ballers.size(), 1u);
  const CreatedBaller& x = d.story.ballers[0];
  EXPECT_EQ(x.slot, 4);
  EXPECT_TRUE(x.female);
  EXPECT_EQ(x.weight_lb, 200);
  EXPECT_EQ(x.first_name, std::string(255, 'x'));  // a text is at most 255 bytes
  EXPECT_EQ(x.layups, (std::vector<std::uint8_t>{11}));
  EXPECT_EQ(x.unlocked_moves, (std::vector<std::uint8_t>{6}));  // the later entry wins
  EXPECT_EQ(x.wardrobe, (cab::Wardrobe{1, 2, 3}));
  EXPECT_EQ(x.icon, 6);  // 9 reads as 6
  // Without "WARD" each baller wears what his clothes stand for.
  const Decoded w = read_ok(with(h, {records_section("BALR", 1, balr_record(1))}));
  // The fallback is derived from the clothes, so it is compared with the baller's own function and
  // not with fixed masks.
  EXPECT_EQ(w.story.ballers[0].wardrobe, w.story.ballers[0].worn_wardrobe());
}

TEST(StorySections, RepeatsAppendReplaceOrAccumulate) {
  const Bytes h = Header{}.bytes();
  // The records with a user come first in the save and the empty ones second. An empty user list
  // after reading therefore proves replacement; a merge would have kept "ann".
  Bytes recs_a = records::Records{}.encode();
  records::Records one;
  (void)one.add_user("ann");
  Bytes recs_b = one.encode();
  Story with_career;
  with_career.start_career(1, 234);
  with_career.start_career(2, 235);
  // Cuts a real "CARS" section out of a written save. Two length bytes are enough for two careers,
  // and the copy takes the 8 framing bytes together with the body.
  const Bytes cars = [&] {
    Bytes all = with_career.write();
    const auto at = std::search(all.begin(), all.end(), std::begin("CARS"), std::begin("CARS") + 4);
    std::uint32_t n = at[4] | at[5] << 8;
    return Bytes(at, at + 8 + n);
  }();
  // Ballers and teams append. Records, options, wardrobes, icons and sixth men are replaced by the
  // later section. Crew teams add up, so slot 1 keeps its entry when the second section names slot
  // 2. Unlike "SCTR", a second "LGE2" is allowed.
  const Decoded d = read_ok(
      with(h, {records_section("BALR", 1, balr_record(1)), records_section("BALR", 1, balr_record(2)),
               records_section("TEAM", 1, {0, 0, 3, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0}),
               records_section("TEAM", 1, {0, 0, 4, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0}), section("RECS", recs_b),
               section("RECS", recs_a), section("OPTS", {1, 1, 1, 1, 1}), section("OPTS", {2, 2, 2, 1, 0}),
               section("WARD", {1, 1, 9, 0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0}),
               section("WARD", {1, 2, 5, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0}), section("BICN", {1, 1, 3}),
               section("BICN", {1, 2, 4}), section("SIXM", {1, 1, 234, 0}), section("SIXM", {1, 2, 235, 0}),
               cars, section("CTEM", {1, 1, 1, 'a', 0, 7}), section("CTEM", {1, 2, 0, 1, 'b', 8}),
               section("LGE2", {1}), section("LGE2", {1})}));
  const Story& s = d.story;
  ASSERT_EQ(s.ballers.size(), 2u);
  EXPECT_EQ(s.created_teams.size(), 2u);
  EXPECT_EQ(s.created_teams[1].logo, 4);
  EXPECT_TRUE(s.records.users.empty());
  EXPECT_EQ(s.settings->volumes, (std::array<std::uint8_t, 3>{2, 2, 2}));
  EXPECT_EQ(s.ballers[0].wardrobe, cab::Wardrobe{});  // the "WARD" that holds does not list him
  EXPECT_EQ(s.ballers[1].wardrobe, (cab::Wardrobe{5, 5, 5}));
  EXPECT_EQ(s.ballers[0].icon, 0);
  EXPECT_EQ(s.ballers[1].icon, 4);
  EXPECT_EQ(s.sixth_men, (std::vector<SixthMan>{{2, 235}}));
  EXPECT_EQ(s.active_career, 2);
  // Slot 1's team stays in its stored career alone, while slot 2's must appear in the career and
  // in the live story, because slot 2 is active.
  EXPECT_EQ(s.careers[1]->crew_team, (CrewTeam{"a", "", 7}));
  EXPECT_EQ(s.crew_team, (CrewTeam{"", "b", 8}));
  EXPECT_EQ(s.careers[2]->crew_team, s.crew_team);
}

TEST(StorySections, CarsMakesOnlyAFilledSlotActive) {
  Story s;
  s.start_career(4, 236);
  Bytes b = s.write();
  const auto at = std::search(b.begin(), b.end(), std::begin("CARS"), std::begin("CARS") + 4);
  // The first body byte after the 8 of framing is the active slot. Editing it in place leaves the
  // lengths alone, so the save still reads and only the choice of slot changes.
  at[8] = 7;  // slot 7 is empty
  const Decoded d = read_ok(b);
  // Pointing at an empty slot is tolerated and leaves no career active; the career in slot 4 must
  // still be there to pick.
  EXPECT_FALSE(d.story.active_career);
  EXPECT_TRUE(d.story.careers[4]);
  at[8] = 255;
  EXPECT_FALSE(read_ok(b).story.active_career);
}

// --- What is written when -----------------------------------------------------------------------

struct SectionEnd {
  std::string tag;
  // Offset just past the section's last byte, which is also where the next tag begins.
  std::size_t end;
};

// Walks the framing after a header of `header` bytes; inline sections are skipped record by record.
std::vector<SectionEnd> sections_of(const Bytes& b, std::size_t header) {
  // Kept apart from the decoder, so the tests can find boundaries without asking the code they
  // check. It does not test lengths against the end, so it must be given complete, well-formed
  // saves.
  std::vector<SectionEnd> out;
  std::size_t at = header;
  // Steps over a length byte and as many bytes as it says. It serves names and move lists alike,
  // as both are stored that way.
  auto text = [&](std::size_t& p) { p += 1 + b[p]; };
  while (at + 8 <= b.size()) {
    const std::string tag(b.begin() + static_cast<std::ptrdiff_t>(at),
                          b.begin() + static_cast<std::ptrdiff_t>(at + 4));
    // Put together low byte first. The top byte is widened before the shift so that it cannot run
    // into the sign bit of an int.
    const std::uint32_t n =
        b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | static_cast<std::uint32_t>(b[at + 7]) << 24;
    at += 8;
    if (tag == "BALR") {
      // These three tags give a record count, so the fixed bytes and texts are stepped over one
      // record at a time: 21 bytes and two names here, two names and 11 bytes for a team, a slot
      // and three lists for moves.
      for (std::uint32_t i = 0; i < n; ++i) at += 21, text(at), text(at);
    } else if (tag == "TEAM") {
      for (std::uint32_t i = 0; i < n; ++i) text(at), text(at), at += 11;
    } else if (tag == "MOVE") {
      for (std::uint32_t i = 0; i < n; ++i) at += 1, text(at), text(at), text(at);
    } else {
      at += n;
    }
    out.push_back({tag, at});
  }
  return out;
}

std::vector<std::string> tags_of(const Bytes& b, std::size_t header = kHeaderSize) {
  std::vector<std::string> tags;
  for (const SectionEnd& e : sections_of(b, header)) tags.push_back(e.tag);
  return tags;
}

// Two bytes for each id written. The crew is cut to five when a career is active and to 4096
// otherwise. The other lists are taken at full length, so the story passed in must keep them
// within their limits.
std::size_t header_size(const Story& s) {
  return kHeaderSize + 2 * (std::min<std::size_t>(s.crew.size(), s.active_career ? 5 : 4096) +
                            s.unlocked_teams.size() + s.unlocked_players.size() + s.owned_cards.size());
}

// The written order, keeping the tags named.
std::vector<std::string> in_order(std::set<std::string> tags) {
  // The one written order. It puts "BALR" before "MOVE", which the reader needs, since moves that
  // come before their baller are skipped.
  static const char* const kOrder[] = {"BALR", "TEAM", "RECS", "OPTS", "BRKT", "CARS", "PKUP",
                                       "MILE", "UNLK", "MOVE", "DPTS", "LGE3", "LGE2", "SCTR",
                                       "NKRW", "NKPN", "WARD", "CTEM", "BICN", "SIXM"};
  // Written for any story, even an empty one, so the cases name just the sections they add.
  tags.insert({"LGE2", "SCTR", "NKRW"});
  std::vector<std::string> out;
  for (const char* t : kOrder) {
    if (tags.count(t) == 1) out.push_back(t);
  }
  return out;
}

TEST(StorySave, EachSectionIsWrittenExactlyWhenItsConditionHolds) {
  struct Case {
    std::set<std::string> tags;
    // A plain function pointer is enough because the lambdas capture nothing; each one changes a
    // fresh story.
    void (*set)(Story&);
  };
  const Case cases[] = {
      {{}, [](Story&) {}},
      {{"BALR", "WARD"}, [](Story& s) { s.ballers.push_back(CreatedBaller{}); }},
      {{"BALR", "WARD", "UNLK"}, [](Story& s) { s.ballers.emplace_back().unlocked_moves = {1}; }},
      {{"BALR", "WARD", "MOVE"}, [](Story& s) { s.ballers.emplace_back().tricks = {2}; }},
      {{"BALR", "WARD", "BICN"}, [](Story& s) { s.ballers.emplace_back().icon = 1; }},
      {{"TEAM"}, [](Story& s) { s.created_teams.push_back(CreatedTeam{}); }},
      {{"RECS"}, [](Story& s) { s.records.win_rows.push_back({}); }},
      {{"RECS"}, [](Story& s) { s.records.tables[8].push_back({}); }},
      {{"RECS"}, [](Story& s) { s.records.legends.push_back({}); }},
      {{"RECS"}, [](Story& s) { (void)s.records.add_user("a"); }},
      {{"OPTS"}, [](Story& s) { s.settings = records::Settings{}; }},
      {{"BRKT"}, [](Story& s) { s.brackets.push_back({}); }},
      {{"CARS"}, [](Story& s) { s.careers[9] = Career{}; }},
      {{"PKUP"}, [](Story& s) { s.pickup_wins = 1; }},
      {{"MILE"}, [](Story& s) { s.feats = 1; }},
      {{"MILE"}, [](Story& s) { s.milestones = 1; }},
      {{"MILE"}, [](Story& s) { s.regions_done = 1; }},
      {{"MILE"}, [](Story& s) { s.school_failed = true; }},
      {{"DPTS"}, [](Story& s) { s.credits.push_back({}); }},
      {{"LGE3"},
       [](Story& s) {
         s.league_roster = {1, 2, 3};
       }},
      {{"NKPN"}, [](Story& s) { s.nickname_flag = 1; }},
      {{"CARS", "NKPN"}, [](Story& s) { s.careers[9] = Career{}, s.careers[9]->nickname_flag = 1; }},
      {{"CARS", "CTEM"}, [](Story& s) { s.careers[9] = Career{}, s.careers[9]->crew_team.logo = 1; }},
      {{"CARS", "CTEM"}, [](Story& s) { s.start_career(3, 234), s.crew_team.name = "x"; }},
      {{"SIXM"}, [](Story& s) { s.sixth_men.push_back({}); }},
      // A bound user's live values are his: the guest's come from the stashes.
      {{},
       [](Story& s) {
         // With a user bound, the live roster and regions belong to him, so neither "LGE3" nor
         // "MILE" may appear while the guest's stash is empty.
         s.league_user_selected = true, s.league_roster = {1, 2, 3}, s.regions_done = 1;
       }},
      {{"LGE3", "MILE"},
       [](Story& s) {
         // The mirror case: the live fields stay empty and the stash alone must bring both
         // sections, the roster as "LGE3" and the one region done as "MILE".
         s.league_user_selected = true, s.guest_league = LeagueProgress{{1, 2, 3}, 0, {}, {}, 0, 1};
       }},
      {{}, [](Story& s) { s.school_user_selected = true, s.school_failed = true; }},
      {{"MILE"},
       [](Story& s) {
         s.school_user_selected = true, s.guest_school = GuestSchool{0, true};
       }},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Story s;
    cases[i].set(s);
    // Compares whole lists, so an extra section or one out of place fails as surely as a missing
    // one.
    EXPECT_EQ(tags_of(s.write(), header_size(s)), in_order(cases[i].tags)) << "case " << i;
  }
}

// --- Limits: whatever is written reads again ----------------------------------------------------

TEST(StorySave, WritesAtMostWhatTheReaderAccepts) {
  Story s;
  // The slots run from 0 to 9, and the eleventh baller repeats slot 0. With the repeated slot 3
  // pushed after, twelve ballers reduce to the ten that distinct slots allow.
  for (std::uint8_t i = 0; i < 11; ++i) s.ballers.push_back(make_baller(i % 10 == 0 && i ? 0 : i));
  s.ballers.push_back(make_baller(3));  // a repeated slot
  for (int i = 0; i < 11; ++i) s.created_teams.push_back(CreatedTeam{"c", std::string(300, 'n'), {}, 1});
  // One more bracket than the count byte can state, so 255 are kept. Their events cycle through 0
  // to 16, which the reader accepts, unlike the 17 added next.
  for (int i = 0; i < 256; ++i) s.brackets.push_back({static_cast<std::uint8_t>(i % 17), bracket::Bracket()});
  s.brackets.push_back({17, bracket::Bracket()});
  // No career is active here, so the wide limit of 4096 applies to the crew and not the five of a
  // running career.
  s.crew = Ids(5000, 1);
  s.unlocked_teams = Ids(1100, 2);
  // Distinct ids: the reader keeps this list sorted without repeats.
  s.unlocked_players = Ids(4100);
  std::iota(s.unlocked_players.begin(), s.unlocked_players.end(), std::uint16_t{3});
  s.owned_cards = Ids(4100, 4);
  // Two credits for one player would make the reader refuse the whole save, so the writer has to
  // drop the second and keep the amount 1.
  s.credits = {{5, 1}, {5, 2}};
  for (std::uint16_t t = 0; t < 40; ++t) s.sixth_men.push_back({t, 234});
  s.sixth_men.push_back({300, 234});
  s.league_roster = {1, 1, 2};  // not a roster: not written
  s.ballers[1].unlocked_moves = std::vector<std::uint8_t>(300, 7);
  // Nine layups must be cut to six, since a list of seven refuses the read. The 300 unlocked moves
  // above stop at 255, the most a length byte can state.
  s.ballers[1].layups = std::vector<std::uint8_t>(9, 1);
  s.ballers[1].icon = 200;
  const Bytes bytes = s.write();
  const auto d = decode(bytes);
  ASSERT_TRUE(d) << d.error().to_string();
  const Story& r = d->story;
  EXPECT_EQ(r.ballers.size(), 10u);
  EXPECT_EQ(r.created_teams.size(), 10u);
  EXPECT_EQ(r.created_teams[0].name, std::string(255, 'n'));
  EXPECT_EQ(r.brackets.size(), 255u);
  EXPECT_EQ(r.crew.size(), 4096u);
  EXPECT_EQ(r.unlocked_teams.size(), 1024u);
  EXPECT_EQ(r.unlocked_players.size(), 4096u);
  EXPECT_EQ(r.owned_cards.size(), 4096u);
  EXPECT_EQ(r.credits, (std::vector<Credit>{{5, 1}}));
  EXPECT_EQ(r.sixth_men.size(), 29u);
  EXPECT_TRUE(r.league_roster.empty());
  EXPECT_EQ(r.ballers[1].unlocked_moves.size(), 255u);
  EXPECT_EQ(r.ballers[1].layups.size(), 6u);
  EXPECT_EQ(r.ballers[1].icon, 6);
  // What was read writes bytes that read again and write the same.
  const Bytes again = r.write();
  const auto back = Story::read(again);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->write(), again);
}

// A crew with no career behind it (a save whose careers record has empty slots) stays as it is:
// written again, it must not read as an older save's crew that becomes a career.
TEST(StorySave, ACrewWithoutACareerReadsBackWithoutOne) {
  // The same crew in a bare header becomes the career of slot 0. Here the story is saved by the
  // current writer, and the reader must not make a career from it.
  Story s;
  s.crew = {234, 5, 6};
  const Bytes once = s.write();
  const Decoded d = read_ok(once);
  EXPECT_FALSE(d.story.active_career);
  EXPECT_FALSE(d.story.careers[0]);
  EXPECT_EQ(d.story.crew, (Ids{234, 5, 6}));
  EXPECT_EQ(d.story.write(), once);
}

TEST(StorySave, TextsAreCutAtACharacterBoundaryAndStoredCrewsToFive) {
  Story s;
  CreatedBaller& b = s.ballers.emplace_back();
  // 254 + 2 + 44 = 300 bytes. A cut at 255 would leave half of the two-byte character, so the
  // whole character goes and 254 bytes remain. The last name has no such character and keeps the
  // full 255.
  b.first_name = std::string(254, 'a') + "\xC3\xA9" + std::string(44, 'b');  // 300 bytes, "é" across 255
  b.last_name = std::string(256, 'z');
  s.careers[3] = Career{};
  s.careers[3]->crew = {1, 2, 3, 4, 5, 6};
  const Decoded d = read_ok(s.write());
  ASSERT_EQ(d.story.ballers.size(), 1u);
  EXPECT_EQ(d.story.ballers[0].first_name, std::string(254, 'a'));
  EXPECT_EQ(d.story.ballers[0].last_name, std::string(255, 'z'));
  EXPECT_EQ(d.story.careers[3]->crew, (Ids{1, 2, 3, 4, 5}));
}

TEST(StorySave, OwningClearedCardsPastTheLimitStillWritesAReadableSave) {
  Story s;
  // Fills the stored list to its limit with one id, so that card 3 can only come from the cleared
  // tournament.
  s.owned_cards = Ids(4096, 1000);
  s.tournaments_won = 1u << 2;  // card 3 is owned on reading
  const auto d = decode(s.write());
  ASSERT_TRUE(d);
  // The owed card is added after the stored list has been read, so the limit binds what is in the
  // file and not what a story may hold.
  EXPECT_EQ(d->story.owned_cards.size(), 4097u);
  const auto again = decode(d->story.write());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->story.owned_cards.size(), 4097u);  // the first 4096 written, card 3 owned again
}

// --- The whole story ----------------------------------------------------------------------------

TEST(StorySave, TheFullFixtureRoundTrips) {
  const Story s = full_story();
  const Bytes bytes = s.write();
  const Decoded d = read_ok(bytes);
  EXPECT_EQ(d.story, s);
  EXPECT_FALSE(d.passed_over());
  EXPECT_FALSE(d.upgraded());
  EXPECT_FALSE(d.mended());
  // Equal stories could still hide a field that is left out of the comparison; equal bytes check
  // the writer as well.
  EXPECT_EQ(d.story.write(), bytes);
  const auto tags = tags_of(bytes, header_size(s));
  // The fixture must bring out all twenty sections. A new section should be given a value in the
  // fixture, so that the cut test below covers its boundary too.
  EXPECT_EQ(tags, (std::vector<std::string>{"BALR", "TEAM", "RECS", "OPTS", "BRKT", "CARS", "PKUP",
                                            "MILE", "UNLK", "MOVE", "DPTS", "LGE3", "LGE2", "SCTR",
                                            "NKRW", "NKPN", "WARD", "CTEM", "BICN", "SIXM"}));
}

TEST(StorySave, BoundUsersReadBackUnboundWithTheirLiveValuesInTheirRecords) {
  Story s = full_story();
  // Copied before anyone is bound, as this is the state the guest's fields must return to after
  // loading.
  const Story guest = s;
  // Bind "ann" to both: the guest's values go into the stashes, ann's become live.
  s.guest_league = LeagueProgress{s.league_roster, s.league_wins,     s.league_held,
                                  s.league_region, s.regions_cleared, s.regions_done};
  // Differs from the stored "ann" in case and by a trailing space, so the values reach her record
  // only if names are matched without regard to either.
  s.league_user = "ANN ";
  s.league_user_selected = true;
  s.league_roster = {7, 8, 9};
  s.league_wins = 0x15;
  s.league_held = 3;
  s.league_region = 0x41;
  s.regions_cleared = 1;
  s.regions_done = 2;
  // The guest's school values are stashed before ann's overwrite the live fields below; in the
  // other order her values would be saved as his.
  s.guest_school = GuestSchool{s.school_completed, s.school_failed};
  s.school_user = "ann";
  s.school_user_selected = true;
  s.school.lessons[2] = 8;
  s.school.lessons[3] = 4;
  s.school_completed = 1u << 2;
  s.school_failed = true;
  s.story_flags = 0x800;
  const Decoded d = read_ok(s.write());
  const Story& r = d.story;
  // Bindings and the story flags are not carried over: the story comes back with the guest
  // playing, and the 0x800 set above reads as 0.
  EXPECT_FALSE(r.league_user_selected || r.school_user_selected || r.league_user || r.school_user);
  EXPECT_EQ(r.league_roster, guest.league_roster);
  EXPECT_EQ(r.league_wins, guest.league_wins);
  EXPECT_EQ(r.regions_done, guest.regions_done);
  EXPECT_EQ(r.school_completed, guest.school_completed);
  EXPECT_TRUE(r.school_failed);
  EXPECT_EQ(r.story_flags, 0u);
  const records::User& ann = r.records.users[0];
  EXPECT_EQ(ann.league_roster, (Ids{7, 8, 9}));
  EXPECT_EQ(ann.league_wins, 0x15u);
  EXPECT_EQ(ann.league_held, 3);
  EXPECT_EQ(ann.league_region, 0x41);
  EXPECT_EQ(ann.regions_done, 2);
  EXPECT_EQ(ann.school.lessons[2], 8);
  EXPECT_EQ(ann.school.lessons[3], 4);
  // The fixture gave her 12 here and the live block has nothing, so a merge of the two would leave
  // the 12 standing.
  EXPECT_EQ(ann.school.lessons[4], 0);  // the live block replaces what the record held
  EXPECT_EQ(r.records.users[1], guest.records.users[1]);
}

// Every prefix of the fixture is refused, except the shorter saves the framing allows: the header
// and up to 7 bytes, or a section's end and up to 3 bytes; those read as the sections they hold.
TEST(StorySave, EveryCutOfTheFixtureIsRefusedExceptAtASectionBoundary) {
  const Story story = full_story();
  const Bytes full = story.write();
  const std::size_t header = header_size(story);
  std::set<std::size_t> allowed;
  for (std::size_t k = 0; k < 8; ++k) allowed.insert(header + k);
  const auto ends = sections_of(full, header);
  ASSERT_EQ(ends.size(), 20u);
  ASSERT_EQ(ends.back().end, full.size());
  for (const SectionEnd& e : ends) {
    // Up to three bytes after a section are too few for a tag and count as stray. The fourth
    // completes a known tag whose length is missing, and from there the read is refused.
    for (std::size_t k = 0; k < 4; ++k) allowed.insert(e.end + k);
  }
  for (std::size_t n = 0; n < full.size(); ++n) {
    const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    const auto d = decode(prefix);
    // Checks both ways: a cut elsewhere must fail, and a cut at an allowed place must succeed. A
    // section that quietly accepted a short body would show up here with the length that did it.
    ASSERT_EQ(d.has_value(), allowed.count(n) == 1)
        << "cut at " << n << (d ? "" : ": " + d.error().to_string());
    if (d) {
      // What was read writes again, and that reads to the same story.
      const auto again = decode(d->story.write());
      ASSERT_TRUE(again) << "cut at " << n;
      // Compares stories and not bytes, because a shortened save may be upgraded on reading and is
      // then written with sections the prefix did not have.
      EXPECT_EQ(again->story, d->story) << "cut at " << n;
    }
  }
}

// A reader bounded by its input: crafted shapes that declare far more than they hold.
TEST(StorySave, CraftedShapesStayWithinTheirBytes) {
  std::vector<Bytes> shapes;
  Header big;
  big.crew_count = 4096;
  shapes.push_back(big.bytes());
  const Bytes h = Header{}.bytes();
  // Declares 255 brackets in a two-byte body, so room must not be set aside from the count alone.
  shapes.push_back(with(h, {Bytes{'B', 'R', 'K', 'T', 2, 0, 0, 0, 255, 0}}));
  shapes.push_back(with(h, {records_section("BALR", 10, {})}));
  shapes.push_back(with(h, {Bytes{'R', 'E', 'C', 'S', 8, 0, 0, 0, 32, 0, 0, 0, 1, 'a', 0, 0}}));
  // The length claims 0x7FFFFFFF bytes while two follow, so it has to be checked against what is
  // left before it is used.
  shapes.push_back(with(h, {Bytes{'D', 'P', 'T', 'S', 0xFF, 0xFF, 0xFF, 0x7F, 0, 0x10}}));
  Bytes many_chunks = h;
  // Many tiny repeated sections: 2000 * 9 = 18000 bytes. Memory kept for each section would add up
  // here even though none is large.
  for (int i = 0; i < 2000; ++i) chunk(many_chunks, "LGE2", {1});
  shapes.push_back(many_chunks);
  Bytes ctem = h;
  Bytes body{255};
  // Each entry is two bytes, an empty text in a slot that does not exist or a length running on
  // past it; the body stays at 511 bytes however much it seems to promise.
  for (int i = 0; i < 255; ++i) body.insert(body.end(), {1, 255});
  chunk(ctem, "CTEM", body);
  shapes.push_back(ctem);
  for (const Bytes& b : shapes) {
    kovo_testkit::Meter meter(64 << 20);
    (void)decode(b);
    // The allowance follows the size of the input, so what counts is memory per byte given.
    // Whether the shape is accepted or refused does not matter, which is why the result is
    // dropped.
    EXPECT_LE(meter.peak(), kovo_testkit::budget(b.size())) << b.size();
    EXPECT_EQ(meter.refused(), 0u);
  }
}

}  // namespace
}  // namespace story_save_test
}  // namespace kovo_sim::career::story
