/*
 * Follows a finished match's report on its way to the list of boards. hookups turns the notices
 * into captioned or marked entries, hookups_room measures the band they may fill, and paginate
 * splits them into Items boards by that room. plan puts those pages after the result boards of the
 * report's mode and adds milestones, nicknames and free lines. The expected texts and heights
 * depend on the small disc, the text tables and the screens built by the helpers here, so a change
 * to a helper moves the numbers in many tests.
 */
#include <string>
#include <tuple>
#include <vector>

#include "kovo_game/match/boards/boards.hpp"
#include "kovo_game/match/boards/hookups.hpp"
#include "kovo_game/match/boards/plan.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace boards_plan_test {
namespace {

using namespace kovo_game::boards;
namespace notice = kovo_sim::career::story::notice;
using kovo_assets::font::Element;
using kovo_assets::font::Layout;
using kovo_sim::career::story::Notice;

// Property 3 packs the position into one word, x in the low 16 bits and y in the high 16: x 0 and
// y 300 give 300 x 65536.
Element at(std::int32_t id, std::uint16_t x, std::uint16_t y) {
  Element e;
  e.id = id;
  e.props[0] = static_cast<std::uint32_t>(id);
  e.props[3] = std::uint32_t{x} | std::uint32_t{y} << 16;
  return e;
}

// A hook-ups screen whose band runs from y 100 to 300.
Layout hookups_screen(std::int32_t screen) {
  Layout l;
  l.class_ = screen;
  // Element 100 marks the top of the band and element 101 its bottom; only their y matters to the
  // room.
  l.elements = {at(100, 0, 100), at(101, 0, 300)};
  return l;
}

Gm texts_gm() {
  Gm gm;
  gm.texts["pickuprewards.txt"] = {
      "+%1d REWARD POINTS", "COURT", "TEAM", "JERSEYS", "MOVES", "PLAYER", "HOOK-UPS"};
  gm.texts["bealegendrewards2.txt"] = {"TITLE",      "RIVAL",    "BOSS",        "NEW COURT",  "+%1d PROGRESS",
                                       "FOR %1s",    "NEW TEAM", "NEW JERSEYS", "NEW PLAYER", "CHAMP JERSEY",
                                       "CREDITS",    "REP UP",   "REP DOWN",    "PICKUP",     "TOURNEY",
                                       "REPUTATION", "CHALLENGE"};
  return gm;
}

// The kind is stored in group and the value in column2, and the two together decide which player a
// card stands for.
kovo_assets::db::Card card(std::int16_t id, std::int16_t kind, std::int16_t value) {
  kovo_assets::db::Card c;
  c.id = id;
  c.group = kind;
  c.column2 = value;
  return c;
}

class Hookups : public testing::Test {
 protected:
  void SetUp() override {
    // Enough players for the cards, which lead to indices from 162 to 167, while 200 is the first
    // index that is missing.
    for (std::size_t i = 0; i < 200; ++i) {
      kovo_assets::db::Player p;
      p.index = i;
      p.firstName = "F" + std::to_string(i);
      // Player 7 has a second name of blanks only, for the check that it is dropped together with
      // the space before it.
      p.lastName = i == 7 ? "  " : "L" + std::to_string(i);
      disc.players.push_back(p);
    }
    kovo_assets::db::Team team;
    team.players = {1, 2, 3};
    disc.teams.push_back(team);
    // Courts 0 to 10, so court 10 is the last one and 40 does not exist.
    for (std::size_t c = 0; c < 11; ++c) {
      kovo_assets::db::Court court;
      court.index = c;
      court.name = "Court " + std::to_string(c);
      disc.courts.push_back(court);
    }
    // As the tests below show, 60 stands for player 167, 61 and 70 for 165, 71 for 164 and 72 for
    // 162, while 80 and 81 stand for nobody.
    disc.cards = {card(60, 1, 25), card(61, 1, 0), card(70, 3, 0), card(71, 3, 1), card(72, 3, 2),
                  card(73, 3, 3),  card(74, 3, 4), card(80, 2, 1), card(81, 1, -1)};
    for (const char* m : {"M0", "M1", "M2", "M3"}) {
      kovo_assets::db::Move move;
      move.name = m;
      disc.moves.push_back(move);
    }
  }
  // Builds a report from just the fields hookups is tested on; the reputation change and the event
  // default to 0.
  std::vector<Item> of(std::uint8_t mode, std::vector<Notice> notices, std::int8_t reputation = 0,
                       std::uint32_t event = 0) {
    Report r;
    r.mode = mode;
    r.event = event;
    r.notices = std::move(notices);
    r.reputation_change = reputation;
    return hookups(r, disc, gm);
  }
  // The caption's text, or "-" for an entry without one, so both sorts can be compared as plain
  // strings.
  static std::string heading(const Item& item) { return item.heading ? std::get<0>(*item.heading) : "-"; }

  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  Gm gm = texts_gm();
};

TEST_F(Hookups, NoNoticesAndLessonsGiveNoEntries) {
  EXPECT_TRUE(of(0, {}).empty());
  EXPECT_TRUE(of(2, {}).empty());
  // Mode 3 drops the notices altogether, even those that would give entries in mode 0.
  EXPECT_TRUE(of(3, {notice::CourtUnlocked{4}, notice::RewardPoints{5}}).empty());
}

TEST_F(Hookups, CourtTenInACareerEventAddsTheCreditLine) {
  // Mode 2 is the career event: one notice for court 10 becomes two entries, the court and then
  // the credit. In mode 0 the same notice gives the court alone, under another caption.
  const auto event = of(2, {notice::CourtUnlocked{10}});
  ASSERT_EQ(event.size(), 2u);
  EXPECT_EQ(heading(event[0]), "NEW COURT");
  EXPECT_EQ(event[0].text, "Court 10");
  EXPECT_EQ(heading(event[1]), "CREDITS");
  EXPECT_EQ(event[1].text, std::string(kCourtTenCredit));
  EXPECT_EQ(kCourtTenCredit.size(), 24u);
  const auto ordinary = of(0, {notice::CourtUnlocked{10}});
  ASSERT_EQ(ordinary.size(), 1u);
  EXPECT_EQ(heading(ordinary[0]), "COURT");
  // A court the disc does not have is still listed, without a name.
  EXPECT_EQ(of(0, {notice::CourtUnlocked{40}}).at(0).text, "");
}

TEST_F(Hookups, EntriesHaveTheStandardAndMarkedShapes) {
  const auto items = of(0, {notice::CourtUnlocked{4}, notice::RewardPoints{12500}});
  ASSERT_EQ(items.size(), 2u);
  // The captioned shape: text in font 2, caption in font 3 and no markers. The other shape below
  // has font 3, no caption and markers.
  Item standard{"Court 4", 2,    kItemColour, std::make_tuple(std::string("COURT"), 3u, kCaptionColour),
                4.0f,      false};
  EXPECT_EQ(items[0], standard);
  Item points{"+12,500 REWARD POINTS", 3, kItemColour, std::nullopt, 0.0f, true};
  EXPECT_EQ(items[1], points);
}

TEST_F(Hookups, ATeamListsItsPlayersAndSecondNamesMayBeBlank) {
  // Names are joined by commas with a line break after the second. at(0) throws on an empty list,
  // so the entry itself has to exist even where its text is empty.
  EXPECT_EQ(of(0, {notice::TeamUnlocked{0}}).at(0).text, "F1 L1, F2 L2,\nF3 L3");
  EXPECT_EQ(of(0, {notice::TeamUnlocked{5}}).at(0).text, "");  // no such team
  EXPECT_EQ(player_name(disc.players, 7), "F7");
  EXPECT_EQ(player_name(disc.players, 200), "");
}

TEST_F(Hookups, AtMostThreeJerseysAndThreeMoves) {
  // The limit counts names found, not notices: card 80 gives none, so 70, 71 and 72 still fill the
  // three places and 73 and 74 are dropped. Likewise move 9 is skipped, 0 to 2 are taken and 3 is
  // left out.
  const auto items =
      of(0, {notice::JerseyCard{80}, notice::JerseyCard{70}, notice::JerseyCard{71}, notice::JerseyCard{72},
             notice::JerseyCard{73}, notice::JerseyCard{74}, notice::BossMove{9}, notice::BossMove{0},
             notice::BossMove{1}, notice::BossMove{2}, notice::BossMove{3}});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(heading(items[0]), "JERSEYS");
  EXPECT_EQ(items[0].text, "F165 L165, F164 L164,\nF162 L162");  // card 80 stands for no player
  EXPECT_EQ(heading(items[1]), "MOVES");
  EXPECT_EQ(items[1].text, "M0, M1,\nM2");  // move 9 is past the table
  // Jerseys that stand for nobody give no entry.
  EXPECT_TRUE(of(0, {notice::JerseyCard{80}, notice::JerseyCard{81}}).empty());
}

TEST_F(Hookups, PlayerOneSixtySevenIsCaptionedOthersAreMarkedLines) {
  const auto captioned =
      of(0, {notice::CardUnlocked{80}, notice::CardUnlocked{60}, notice::CardUnlocked{61}});
  // Card 80 adds nothing, 60 gives player 167, and 61 after it adds no second entry, although it
  // does give one when it is alone.
  ASSERT_EQ(captioned.size(), 1u);
  EXPECT_EQ(heading(captioned[0]), "PLAYER");
  EXPECT_EQ(captioned[0].text, "F167 L167");
  EXPECT_TRUE(captioned[0].marked);
  EXPECT_EQ(captioned[0].font, 2u);
  const auto plain = of(0, {notice::CardUnlocked{61}});
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0], (Item{"F165 L165", 3, kItemColour, std::nullopt, 0.0f, true}));
}

TEST_F(Hookups, ReputationNewsByItsChange) {
  // The sign of the change picks the line. With no change the entry turns into a captioned
  // progress entry without markers, its text in the caption's colour.
  const std::vector<std::tuple<std::int8_t, std::string, std::string>> cases{
      {1, "-", "REP UP"}, {-1, "-", "REP DOWN"}, {0, "+10 PROGRESS", "FOR REPUTATION"}};
  for (const auto& [change, caption, text] : cases) {
    const auto items = of(2, {notice::Reputation{2}}, change);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(heading(items[0]), caption) << int(change);
    EXPECT_EQ(items[0].text, text) << int(change);
    EXPECT_EQ(items[0].marked, change != 0);
  }
  EXPECT_EQ(of(2, {notice::Reputation{2}}, 0).at(0).colour, kCaptionColour);
}

TEST_F(Hookups, ProgressPointsNameTheEventsClass) {
  // The event number only selects the last word. Event 12 has no class here, so the word is empty
  // but the entry stays.
  const std::vector<std::pair<std::uint32_t, std::string>> cases{
      {0, "FOR PICKUP"}, {2, "FOR TOURNEY"}, {10, "FOR CHALLENGE"}, {12, "FOR "}};
  for (const auto& [event, text] : cases) {
    const auto items = of(2, {notice::ProgressPoints{1500}}, 0, event);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(heading(items[0]), "+1500 PROGRESS");  // plain digits
    EXPECT_EQ(items[0].text, text) << event;
  }
}

TEST_F(Hookups, ACareerEventListsEveryKindInStepOrder) {
  // The notices are deliberately not in the expected order: the result follows the fixed order of
  // the steps. The reward points give no entry in mode 2.
  const auto items =
      of(2,
         {notice::Reputation{1}, notice::ProgressPoints{30}, notice::ChampJersey{}, notice::BossMove{1},
          notice::RivalJoins{5}, notice::JerseyCard{70}, notice::CardUnlocked{60}, notice::TeamUnlocked{0},
          notice::CourtUnlocked{10}, notice::RewardPoints{100}},
         1, 2);
  // Reduced to caption and text, so one comparison covers the content, the order and the number of
  // entries.
  std::vector<std::pair<std::string, std::string>> got;
  for (const Item& i : items) got.emplace_back(heading(i), i.text);
  const std::vector<std::pair<std::string, std::string>> want{
      {"NEW COURT", "Court 10"},
      {"CREDITS", std::string(kCourtTenCredit)},
      {"NEW TEAM", "F1 L1, F2 L2,\nF3 L3"},
      {"NEW JERSEYS", "F165 L165"},
      {"RIVAL", "F5 L5"},
      {"BOSS", "M1"},
      {"NEW PLAYER", "F167 L167"},
      {"-", "CHAMP JERSEY"},
      {"+30 PROGRESS", "FOR TOURNEY"},
      {"-", "REP UP"},
  };
  EXPECT_EQ(got, want);
}

TEST_F(Hookups, AnOrdinaryMatchSkipsTheCareersEntries) {
  // The first four notices give entries in mode 2 but none in mode 0, so only the points are left.
  const auto items = of(0, {notice::RivalJoins{5}, notice::ChampJersey{}, notice::ProgressPoints{3},
                            notice::Reputation{1}, notice::RewardPoints{7}});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "+7 REWARD POINTS");
}

TEST(HookupsRoom, FromTheTitleAndTheBandElements) {
  Gm gm = texts_gm();
  // The Room holds the centre and the usable height. With a = 116 and the bottom at 300, the
  // centre is (116 + 300) / 2 = 208 and the height 300 - 116 - 16 = 168.
  gm.layouts = {hookups_screen(34)};
  // No fonts: 20 a title line. a = 20 + 100 - 4 = 116.
  EXPECT_EQ(hookups_room({}, gm, 34), (Room{208.0f, 168.0f}));
  kovo_assets::font::Font font;
  font.line_height = 30;
  const std::vector<kovo_assets::font::Font> fonts(3, font);
  // The text holds a backslash followed by an n, not a newline character, and that pair counts as
  // a line break too.
  gm.texts["pickuprewards.txt"][6] = "HOOK\\nUPS";  // two lines of 30: a = 60 + 100 - 4 = 156
  EXPECT_EQ(hookups_room(fonts, gm, 34), (Room{228.0f, 128.0f}));
  // Without the screen: centre (T - 4) / 2 and room -(T + 12), T = one title line of 20 here.
  EXPECT_EQ(hookups_room({}, gm, 36), (Room{8.0f, -32.0f}));
}

// --- Paging and planning ---

Item tall(std::size_t lines) {
  // An entry of the given number of lines. Without fonts a line counts 20 and 8 are added below,
  // so one line is 28 high and nine are 188.
  Item i;
  i.text = "X";
  for (std::size_t k = 1; k < lines; ++k) i.text += "\\nX";
  i.marked = true;
  return i;
}

std::vector<std::size_t> page_sizes(const std::vector<Board>& boards) {
  std::vector<std::size_t> out;
  // std::get throws for any other kind of board, so this also checks that paginate returns nothing
  // but Items.
  for (const Board& b : boards) out.push_back(std::get<board::Items>(b).items.size());
  return out;
}

TEST(Paginate, EntriesFillAPageWhileTheyFitTheRoom) {
  Gm gm = texts_gm();
  gm.layouts = {hookups_screen(34), hookups_screen(36)};  // room 168 on 34; 36's title is B's line 0
  Item standard{"A", 2, 0, std::make_tuple(std::string("H"), 3u, 0u), 4.0f, false};  // 52 high
  // Three entries take 3 x 52 = 156 of the 168; a fourth would make 208 and starts a new page.
  EXPECT_EQ(page_sizes(paginate({}, gm, 0, {standard, standard, standard, standard})),
            (std::vector<std::size_t>{3, 1}));
  // An entry taller than the room (188) stands alone, and the next one cannot join it.
  EXPECT_EQ(page_sizes(paginate({}, gm, 0, {standard, tall(9), tall(1), tall(1)})),
            (std::vector<std::size_t>{1, 1, 2}));
  EXPECT_TRUE(paginate({}, gm, 0, {}).empty());
  // The second number is copied to each page as its style and also selects the screen to measure,
  // 34 for 0 and 36 for 1.
  const auto styled = paginate({}, gm, 1, {standard});
  ASSERT_EQ(styled.size(), 1u);
  EXPECT_EQ(std::get<board::Items>(styled[0]).style, 1);
  // Without the screen the room is negative: a page each.
  gm.layouts.clear();
  // The first entry of a page is placed whatever the room, so a negative room gives neither empty
  // pages nor lost entries.
  EXPECT_EQ(page_sizes(paginate({}, gm, 0, {tall(1), tall(1), tall(1)})),
            (std::vector<std::size_t>{1, 1, 1}));
}

class Plan : public testing::Test {
 protected:
  // The list of fonts is empty but its pointer is not null, which is enough for planning; a null
  // pointer gives no boards.
  std::vector<Board> of(const Report& r) { return plan(r, disc, &fonts, &gm); }
  static std::vector<std::size_t> kinds(const std::vector<Board>& boards) {
    std::vector<std::size_t> out;
    // The position of the held alternative within the Board variant stands for the board's kind.
    for (const Board& b : boards) out.push_back(b.index());
    return out;
  }
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  std::vector<kovo_assets::font::Font> fonts;
  Gm gm = texts_gm();
};

// These must match the order of the alternatives in Board; inserting or moving one there shifts
// the numbers.
constexpr std::size_t kTeams = 0, kTop = 1, kPlayer = 2, kReward = 3, kItems = 4, kMilestone = 5,
                      kNickname = 6, kLines = 7;

TEST_F(Plan, EachModesResultBoards) {
  Report r;
  // Mode 3 has no result boards of its own, so an empty report gives nothing.
  r.mode = 3;
  EXPECT_TRUE(of(r).empty());
  r.mode = 0;
  EXPECT_EQ(kinds(of(r)), (std::vector<std::size_t>{kTeams, kTop}));
  r.notices = {notice::RewardPoints{10}};
  EXPECT_EQ(kinds(of(r)), (std::vector<std::size_t>{kTeams, kTop, kItems}));
  EXPECT_EQ(std::get<board::Items>(of(r)[2]).style, 0);
  r.mode = 1;
  EXPECT_EQ(kinds(of(r)), (std::vector<std::size_t>{kTeams, kTop, kItems}));
  r.mode = 2;
  r.own_player = 234;
  // Two breakdowns on purpose: only the first becomes a reward board. The progress points supply
  // the one entry of the Items page.
  r.notices = {notice::ProgressPoints{3}, notice::Breakdown{{1, 2, 3, 4, 5}},
               notice::Breakdown{{9, 9, 9, 9, 9}}};
  const auto career = of(r);
  EXPECT_EQ(kinds(career), (std::vector<std::size_t>{kTeams, kPlayer, kReward, kItems}));
  EXPECT_EQ(std::get<board::Player>(career[1]).player, 234);
  EXPECT_EQ(std::get<board::EventReward>(career[2]).values, (std::array<std::uint32_t, 5>{1, 2, 3, 4, 5}));
  EXPECT_EQ(std::get<board::Items>(career[3]).style, 1);
  // Without the fonts or the game data there are no boards at all.
  EXPECT_TRUE(plan(r, disc, nullptr, &gm).empty());
  EXPECT_TRUE(plan(r, disc, &fonts, nullptr).empty());
}

TEST_F(Plan, TheRewardBoardSaysWhetherTheEventIsATournament) {
  Report r;
  r.mode = 2;
  // A breakdown alone gives the reward board but no entries, so the three boards are Teams, Player
  // and EventReward, with no Items page after them.
  r.notices = {notice::Breakdown{}};
  for (std::uint32_t event = 0; event < 17; ++event) {
    r.event = event;
    const auto boards = of(r);
    ASSERT_EQ(boards.size(), 3u);
    const bool tournament = event == 2 || event == 3 || event == 5 || event == 7 || event == 8 || event == 9;
    EXPECT_EQ(std::get<board::EventReward>(boards[2]).flag, tournament ? 1 : 0) << event;
  }
}

TEST_F(Plan, MilestonesOnceEachNicknameWithItsIndexAndLinesEightABoard) {
  Report r;
  r.mode = 3;
  // The repeated 4 is dropped and the order of first appearance kept, so the boards are 4 and then
  // 1.
  r.notices = {notice::Milestone{4}, notice::Milestone{1}, notice::Milestone{4}, notice::Nickname{}};
  EXPECT_EQ(kinds(of(r)), (std::vector<std::size_t>{kMilestone, kMilestone}));  // no nickname index
  EXPECT_EQ(std::get<board::Milestone>(of(r)[1]).number, 1);
  r.nickname = 12;
  // Nine lines at eight a board leave one for a second board.
  for (int i = 0; i < 9; ++i) r.lines.push_back("LINE " + std::to_string(i));
  const auto boards = of(r);
  EXPECT_EQ(kinds(boards), (std::vector<std::size_t>{kMilestone, kMilestone, kNickname, kLines, kLines}));
  EXPECT_EQ(std::get<board::Nickname>(boards[2]).index, 12);
  EXPECT_EQ(std::get<board::Lines>(boards[3]).lines.size(), 8u);
  EXPECT_EQ(std::get<board::Lines>(boards[4]).lines, (std::vector<std::string>{"LINE 8"}));
  // The index alone gives no nickname board.
  r.notices.clear();
  // The lines have to go as well, since they give boards without any notice; only the nickname's
  // index is left.
  r.lines.clear();
  EXPECT_TRUE(of(r).empty());
}

}  // namespace
}  // namespace boards_plan_test
