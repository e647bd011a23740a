// The online roster rules, case by case.
#include "kovo_assets/roster/roster_rules.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "testkit/db/roster_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace roster_rules_test {
namespace {

using namespace kovo_assets;
using roster_rules::Problem;
using roster_share::SharedPlayer;
using roster_share::SharedRoster;

// Keeps the problems in the order found, so comparing with a list also fixes their number and
// order.
std::vector<std::string> messages(const std::vector<Problem>& problems) {
  std::vector<std::string> out;
  for (const Problem& p : problems) out.push_back(p.to_string());
  return out;
}

TEST(RosterRules, NamesFieldsAndMoveRows) {
  // The entries sit on the edges of the named groups: ratings are fields 16 to 26, body scale
  // starts at 43, accessories end at 67, and the layups, dunks and tricks lists start at 68, 79
  // and 90. A number without a name, even 101 past the last field, becomes "raw." and the number.
  const std::pair<std::size_t, const char*> names[] = {
      {0, "id"},
      {1, "lastName"},
      {2, "firstName"},
      {6, "raw.6"},
      {8, "heightIn"},
      {15, "raw.15"},
      {16, "ratings[0]"},
      {26, "ratings[10]"},
      {29, "code"},
      {31, "raw.31"},
      {43, "bodyScale[0]"},
      {67, "accessories[21]"},
      {68, "moves.layups[0]"},
      {74, "raw.74"},
      {79, "moves.dunks[0]"},
      {100, "moves.tricks[10]"},
      {101, "raw.101"},
      {42, "facialHairColor"},
  };
  for (auto [n, name] : names) EXPECT_EQ(roster_rules::field_name(n), name) << n;
  using roster_rules::MoveRow;
  // A MoveRow is the list (0 layups, 1 dunks, 2 tricks) and the level. Both ends of each range are
  // tried, so a bound shifted by one fails: 25 is still a level 2 dunk and 26 is already level 3.
  // Rows run from 0 to 92. The value 255, which marks an empty slot in a list, is no row.
  const std::pair<std::int64_t, std::optional<MoveRow>> rows[] = {
      {-1, std::nullopt},  {0, MoveRow{0, 2}},  {9, MoveRow{0, 2}},  {10, MoveRow{1, 2}}, {25, MoveRow{1, 2}},
      {26, MoveRow{1, 3}}, {48, MoveRow{1, 3}}, {49, MoveRow{1, 4}}, {53, MoveRow{1, 4}}, {54, MoveRow{2, 2}},
      {67, MoveRow{2, 2}}, {68, MoveRow{2, 3}}, {88, MoveRow{2, 3}}, {89, MoveRow{2, 4}}, {92, MoveRow{2, 4}},
      {93, std::nullopt},  {255, std::nullopt},
  };
  for (auto [row, want] : rows) EXPECT_EQ(roster_rules::move_row(row), want) << row;
  // The created players are the ten records 234 to 243; 244 is the first added one.
  EXPECT_FALSE(roster_rules::is_created(233));
  EXPECT_TRUE(roster_rules::is_created(234));
  EXPECT_TRUE(roster_rules::is_created(243));
  EXPECT_FALSE(roster_rules::is_created(244));
}

TEST(RosterRules, ProblemsShowTheirRecordOrPlayer) {
  Problem p = Problem::range("heightIn", 62, {63, 90}, "height");
  EXPECT_EQ(p.message, "height 62 is outside 63..90");
  EXPECT_EQ(p.to_string(), "height 62 is outside 63..90");
  EXPECT_EQ(p.value, 62);
  // The same problem is shown three ways as its place becomes known. The bare message comes first,
  // then the record is put in front, and once a player number is set it replaces the record, even
  // though the record is still stored.
  p.record = 12;
  EXPECT_EQ(p.to_string(), "record 12: height 62 is outside 63..90");
  EXPECT_EQ(fmt::format("{}", p), "record 12: height 62 is outside 63..90");
  p.player = 3;
  EXPECT_EQ(p.to_string(), "roster.json player 3: height 62 is outside 63..90");
  // Built directly, a problem has no allowed range; Problem::range fills one in and writes the
  // message from it.
  const Problem n("teams[2]", 7u, "a team out of order");
  EXPECT_EQ(n.allowed, std::nullopt);
  EXPECT_EQ(n.record, std::nullopt);
  EXPECT_EQ(n.value, 7u);
}

// The legal counts are 240 to 308, where 308 is the 244 records up to the career stars plus 64
// added ones. The values tried are both bounds and one step beyond each.
TEST(RosterRules, RecordCountsAndTheCap) {
  EXPECT_EQ(messages(roster_rules::record_counts(239)),
            std::vector<std::string>{"239 player records; added players go up to 64 past the career stars"});
  EXPECT_EQ(roster_rules::record_counts(239)[0].allowed, (std::pair<std::int64_t, std::int64_t>{240, 308}));
  EXPECT_TRUE(roster_rules::record_counts(240).empty());
  EXPECT_TRUE(roster_rules::record_counts(308).empty());
  EXPECT_EQ(roster_rules::record_counts(309).size(), 1u);

  // Without players there is nothing to take a maximum of, so the cap falls back to 698.
  EXPECT_EQ(roster_rules::Limits::from_players({}), (roster_rules::Limits{698, false}));
  auto players = kovo_testkit::RosterFixture::make().player_list();
  std::int32_t best = 0;
  // Works out the expected cap independently: the best sum of the first nine ratings among the
  // first 184 records. The last two ratings do not count.
  for (std::size_t r = 0; r < 184; ++r) {
    std::int32_t t = 0;
    for (std::size_t k = 0; k < 9; ++k) t += players[r].ratings[k];
    best = std::max(best, t);
  }
  EXPECT_EQ(roster_rules::Limits::from_players(players).cap, best);
  // Record 184 is the first one outside that range. Counted, it would bring a total of 9 * 99 =
  // 891.
  players[184].ratings.fill(99);  // past the first 184: not counted
  EXPECT_EQ(roster_rules::Limits::from_players(players).cap, best);
}

// A strict check ties each dunk or trick slot to a level. For dunks, slot 0 takes level 4, slots 1
// to 4 level 3 and slots 5 to 10 level 2. The loose check ignores the position and counts how many
// slots of a level remain.
TEST(MoveLists, EachSlotIsCheckedInOrder) {
  struct Case {
    std::uint8_t list;
    std::vector<std::int32_t> slots;
    bool strict;
    std::vector<std::string> messages;
  };
  // Both -1 and 255 are empty slots and may repeat, while -2 is an error. The row of 12 dunks ends
  // in 93, which is no move row, yet just the count is reported: an overlong list is not looked
  // into. In the loose rows, 26 to 29 use up the four level 3 slots, so 30 finds none left, and 50
  // finds the one level 4 slot taken by 49.
  const Case cases[] = {
      {1, {49, 26, 27, 28, 29, 10, 11, 12, 13, 14, 15}, true, {}},
      {1, {-1, 255, -1}, true, {}},
      {1, {49, 26, 27, 28, 29, 10, 11, 12, 13, 14, 15, 93}, true, {"12 dunks for 11 slots"}},
      {1, {26}, true, {"move row 26 is level 3; dunks slot 0 takes level 4"}},
      {1, {26, 27, 28, 29, 30, 10, 11, 12, 13, 14}, false, {"no dunks slot of level 3 left for row 30"}},
      {1, {49, 50}, false, {"no dunks slot of level 4 left for row 50"}},
      {0, {10}, true, {"move row 10 is not one of the layups"}},
      {0, {93}, true, {"93 is not a move row"}},
      {0, {-2, 1, 1}, true, {"-2 is not a move row", "move row 1 is in two layups slots"}},
      {0, {9, 8, 7, 6, 5, 4}, true, {}},  // layups have no levels
      {2, {89, 68, 54}, true, {"move row 54 is level 2; tricks slot 2 takes level 3"}},
      {2, {49}, true, {"move row 49 is not one of the tricks"}},
  };
  for (const auto& c : cases) {
    const auto problems = roster_rules::check_move_list(c.list, c.slots, c.strict);
    EXPECT_EQ(messages(problems), c.messages) << c.slots.size();
    for (const Problem& p : problems) {
      // Only the not-a-move-row problem and the count carry a range.
      const bool ranged =
          p.message.find("is not a move row") != std::string::npos || p.field.find('[') == std::string::npos;
      // A field name without a bracket stands for the whole list, which is how the count problem
      // is recognised here.
      EXPECT_EQ(p.allowed.has_value(), ranged) << p.message;
    }
  }
  // The problem points at the slot that holds the bad row, here the second, and not at the list as
  // a whole.
  const auto p = roster_rules::check_move_list(0, std::vector<std::int32_t>{1, 93}, true);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].field, "moves.layups[1]");
  EXPECT_EQ(p[0].value, 93);
  EXPECT_EQ(p[0].allowed, (std::pair<std::int64_t, std::int64_t>{0, 92}));
  // Twelve empty slots are still too many for a list of 11: the length is what counts, not how
  // many slots are filled.
  const auto over = roster_rules::check_move_list(1, std::vector<std::int32_t>(12, -1), true);
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0].field, "moves.dunks");
  EXPECT_EQ(over[0].value, 12u);
  EXPECT_EQ(over[0].allowed, (std::pair<std::int64_t, std::int64_t>{0, 11}));
}

TEST(SharedPlayerRules, FieldsKeepTheirRangesAndRestrictedOnesNeverChange) {
  // Record 12 is built from source record 240, followed by pairs of field number and value. Most
  // values lie one past a bound. The model's bounds come from the shown ones: heights 63 to 90,
  // give or take 2, make 61 to 92, and the top weight 338 plus 30 makes 368.
  SharedPlayer p{12,
                 240,
                 {{0, 5},
                  {8, 62},
                  {9, 339},
                  {10, 93},
                  {11, 89},
                  {16, 100},
                  {30, 6},
                  {43, 19},
                  {44, 16},
                  {45, 23},
                  {31, 1},
                  {74, 2},
                  {80, 26},
                  {90, 54},
                  {6, 9},
                  {15, 3}},
                 {}};
  const auto problems = roster_rules::check_shared_player(p);
  // Problems follow the order of the pairs, except that move lists are judged after the other
  // fields. Fields 6 and 15 have no range and may change, so they raise nothing. Field 80 is dunks
  // slot 1, where a level 3 row such as 26 belongs.
  EXPECT_EQ(messages(problems), (std::vector<std::string>{
                                    "record 12: source record 240 is outside 0..239",
                                    "record 12: height 62 is outside 63..90",
                                    "record 12: weight 339 is outside 90..338",
                                    "record 12: model height 93 is outside 61..92",
                                    "record 12: model weight 89 is outside 90..368",
                                    "record 12: rating 100 is outside 0..99",
                                    "record 12: build 6 is outside 0..5",
                                    "record 12: body scale 19 is outside 0..18",
                                    "record 12: body scale 16 is outside 0..15",
                                    "record 12: body scale 23 is outside 0..22",
                                    "record 12: field 31 may not change online",
                                    "record 12: field 74 may not change online",
                                    "record 12: move row 54 is level 2; tricks slot 0 takes level 4",
                                }));
  // The message says "field 31" while the problem's field is named "raw.31", the name that
  // field_name gives.
  EXPECT_EQ(problems[10].field, "raw.31");
  EXPECT_EQ(problems[10].value, 1);
  EXPECT_EQ(problems[3].field, "modelHeightIn");
  EXPECT_EQ(problems[12].field, "moves.tricks[0]");
}

db::Player fixture_player(std::size_t r) { return kovo_testkit::RosterFixture::make().player_list().at(r); }

// Gives the model the same size as the shown player, so that a test sees just the problems it sets
// up. The cells are changed first and sync then refreshes the typed members; setting cells alone
// would leave the two apart.
db::Player sized(std::int16_t height, std::int16_t weight) {
  db::Player p = fixture_player(10);
  auto cells = p.cells;
  cells[8] = cells[10] = height;
  cells[9] = cells[11] = weight;
  roster_edits::sync(p, cells);
  return p;
}

TEST(ValueRules, HeightsWeightsAndTheirModels) {
  struct Case {
    std::int16_t height, weight, model_height, model_weight;
    std::vector<std::string> messages;
  };
  // At 70 in the lowest plausible weight is 1.4 * 70 = 98 lb, so 97 fails and 98 passes. The model
  // may differ by 2 in either way in height, but its weight may only be greater, by up to 30: for
  // 180 lb that is 180 to 210.
  const Case cases[] = {
      {70, 97, 70, 97, {"97 lb is not a plausible weight at 70 in (98..277 lb)"}},
      {70, 98, 70, 98, {}},
      {72, 180, 75, 180, {"model height (the shown height's, give or take 2) 75 is outside 70..74"}},
      {72, 180, 72, 211, {"model weight (the shown weight's, up to 30 more) 211 is outside 180..210"}},
      {72, 180, 72, 179, {"model weight (the shown weight's, up to 30 more) 179 is outside 180..210"}},
      {62, 180, 62, 180, {"height 62 is outside 63..90"}},           // no plausibility without a legal height
      {32767, 180, 32767, 180, {"height 32767 is outside 63..90"}},  // bounds saturate
  };
  for (const auto& c : cases) {
    db::Player p = sized(c.height, c.weight);
    // Just the typed members are changed and cells 10 and 11 keep the old size, so these cases
    // also show that check_values reads the model's size from the members.
    p.modelHeightIn = c.model_height;
    p.modelWeightLb = c.model_weight;
    // The second argument is the kind of player: 0 for an ordinary one, 1 for a created one, 2 for
    // a created one drawn as a GameCube character. The last is the base record to compare with, or
    // null for none.
    EXPECT_EQ(messages(roster_rules::check_values(p, 0, {}, nullptr)), c.messages)
        << c.height << " " << c.weight;
  }
  const auto plausible = roster_rules::check_values(sized(70, 97), 0, {}, nullptr);
  ASSERT_EQ(plausible.size(), 1u);
  EXPECT_EQ(plausible[0].field, "weightLb");
  EXPECT_EQ(plausible[0].allowed, (std::pair<std::int64_t, std::int64_t>{98, 277}));
}

TEST(ValueRules, RatingsTotalsForPlayersAndCreatedPlayers) {
  db::Player p = sized(80, 230);
  // The total is 9 * 90 = 810; the two 99s at the end lie outside the first nine and add nothing.
  p.ratings = {90, 90, 90, 90, 90, 90, 90, 90, 90, 99, 99};  // 810
  const roster_rules::Limits cap{700, false};
  EXPECT_EQ(messages(roster_rules::check_values(p, 0, cap, nullptr)),
            std::vector<std::string>{"the ratings total 810 (shots..speed) is over the cap of 700 (the base "
                                     "roster's best real player)"});
  // With the second member of Limits set, the total is not held against the cap, and the same 810
  // passes.
  EXPECT_TRUE(roster_rules::check_values(p, 0, {700, true}, nullptr).empty());
  // A base record at least as good in every rating makes it legal; one that is not names its total.
  db::Player base = p;
  EXPECT_TRUE(roster_rules::check_values(p, 0, cap, &base).empty());
  // One lower rating in the base is enough to lose the exception, because the player's 90 now
  // rises above the base's 80. The allowed total then ends at the base's 800 instead of the cap of
  // 700.
  base.ratings[3] = 80;  // 800 in all
  EXPECT_EQ(messages(roster_rules::check_values(p, 0, cap, &base)),
            std::vector<std::string>{
                "the ratings total 810 (shots..speed) is over the cap of 700 (the base roster's "
                "best real player); past it, no rating may rise above the base record's (800 in "
                "all)"});
  EXPECT_EQ(roster_rules::check_values(p, 0, cap, &base)[0].allowed,
            (std::pair<std::int64_t, std::int64_t>{0, 800}));

  // Created players: their own highest ratings, the Create A Baller total and their build's size.
  db::Player c = sized(85, 230);
  c.build = 0;
  // The sum of the first nine is 99 + 91 + 6 * 98 + 86 = 864. Their own maxima, seven times 98
  // with 90 and 85, add up to 861. The cap of 700 given here does not apply to a created player,
  // and the last two ratings may still be 99.
  c.ratings = {99, 91, 98, 98, 98, 98, 98, 98, 86, 99, 99};
  EXPECT_EQ(messages(roster_rules::check_values(c, 1, cap, nullptr)),
            (std::vector<std::string>{
                "rating 99 is outside 0..98",
                "rating 91 is outside 0..90",
                "rating 86 is outside 0..85",
                "the ratings total 864 (shots..speed), over Create A Baller's 861",
                "a created baller's height for its build: 85 is outside 69..81",
            }));
  // Drawn as a GameCube character, the build's size does not apply.
  EXPECT_EQ(roster_rules::check_values(c, 2, cap, nullptr).size(), 4u);
}

TEST(ValueRules, EquippedMovesAreStrict) {
  db::Player p = fixture_player(10);
  // Cell 79 is the first dunks slot, which takes level 4 while row 26 is level 3. The fixture's
  // record already has row 26 in another dunks slot, hence the second problem. Writing the cell
  // without sync is enough, as the moves are read from the cells.
  p.cells[79] = 26;
  EXPECT_EQ(messages(roster_rules::check_values(p, 0, {}, nullptr)),
            (std::vector<std::string>{"move row 26 is level 3; dunks slot 0 takes level 4",
                                      "move row 26 is in two dunks slots"}));
}

TEST(TeamRules, PlacesListsAndNames) {
  auto teams = kovo_testkit::RosterFixture::make().team_list();
  EXPECT_TRUE(roster_rules::check_teams(teams, 244).empty());
  // A record past the end is reported each time it is listed and never as a repeat, so the two
  // 300s give two equal problems, while the second 5 gives one.
  teams[2].players = {5, 6, 5, 300, 300};
  // A team's index must equal its place in the list; the team at place 3 now claims 7.
  teams[3].index = 7;
  teams[4].city = std::string(65, 'c');
  // The control character in this name is refused with the same message as the 65-character city,
  // so that message appears twice below.
  teams[5].nickname = "a\x01";
  teams[5].tag = std::string(64, 'k');  // 64 characters are fine
  teams[6].players.clear();
  // Records 0 to 199 come first and then 0 to 104 again, which makes 305 entries with 105 repeats.
  for (std::size_t r = 0; r < 305; ++r) teams[6].players.push_back(r % 200);
  auto problems = roster_rules::check_teams(teams, 244);
  // Team 6 lists 105 records twice before its length: count them apart.
  std::size_t twice_in_six = 0;
  // The field is part of the test because team 2 has a "twice" problem of its own that must stay
  // in the list. The predicate also counts what it drops; it captures by reference, so the count
  // survives any copy the algorithm makes of it.
  std::erase_if(problems, [&](const Problem& p) {
    const bool drop = p.field == "teams[6]" && p.message.find("twice") != std::string::npos;
    twice_in_six += drop ? 1 : 0;
    return drop;
  });
  EXPECT_EQ(twice_in_six, 105u);
  EXPECT_EQ(messages(problems), (std::vector<std::string>{
                                    "T2 lists record 5 twice",
                                    "T2 lists record 300, past the 244 records",
                                    "T2 lists record 300, past the 244 records",
                                    "a team out of order",
                                    "a team name too long",
                                    "a team name too long",
                                    "a team list too long",
                                }));
  EXPECT_EQ(problems[0].field, "teams[2]");
  EXPECT_EQ(problems[0].value, 5u);
  // The range names valid record numbers, so for 244 records it ends at 243.
  EXPECT_EQ(problems[1].allowed, (std::pair<std::int64_t, std::int64_t>{0, 243}));
  EXPECT_EQ(problems[3].value, 7u);
  EXPECT_EQ(problems[4].value, std::string(65, 'c'));
  EXPECT_EQ(problems[6].value, 305u);

  teams.resize(51, teams[0]);
  // The added copies get indexes equal to their places, so they bring no order problems. The count
  // is checked before the teams themselves, so it comes first although the earlier faults are
  // still in the list.
  for (std::size_t k = 40; k < 51; ++k) teams[k].index = k;
  problems = roster_rules::check_teams(teams, 244);
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].to_string(), "51 teams (at most 50)");
  EXPECT_TRUE(roster_rules::check_teams({}, 244).empty());
}

// --- Whole shared and match rosters ---

class SharedRules : public testing::Test {
 protected:
  // Members are initialised in the order they are declared, so the fixture has to stay above the
  // two lists taken from it. Each test gets its own copy of all three.
  kovo_testkit::RosterFixture fixture = kovo_testkit::RosterFixture::make();
  std::vector<db::Player> disc = fixture.player_list();
  std::vector<db::Team> teams = fixture.team_list();
  // The disc serves both as the disc's table and as the base roster. The spans point into this
  // object's lists, so the tables are good for as long as the test object lives and its lists are
  // not resized.
  roster_rules::Tables tables() const {
    return {std::span<const db::Player>(disc), teams, std::span<const db::Player>(disc),
            roster_rules::Limits::from_players(disc)};
  }
  // A shared roster that changes nothing: it states the disc's own counts, 244 records and 40
  // teams, and lists no differences.
  SharedRoster empty() const {
    SharedRoster s;
    s.player_count = 244;
    s.team_count = 40;
    return s;
  }
};

TEST_F(SharedRules, TheDiscsOwnRosterIsLegal) {
  EXPECT_TRUE(roster_rules::check_shared(empty(), tables()).empty());
  SharedRoster s = empty();
  // The highest record count is legal by itself, without the 64 added records being listed as
  // players.
  s.player_count = 308;
  EXPECT_TRUE(roster_rules::check_shared(s, tables()).empty());
}

TEST_F(SharedRules, ReportsEveryPartInOrder) {
  SharedRoster s = empty();
  s.player_count = 246;
  s.team_count = 51;
  s.players = {SharedPlayer{12, 40, {{8, 95}}, {}}, SharedPlayer{250, 1, {}, {}}};
  // The record a look belongs to is the first of the pair. The 99 inside the second look is not
  // used: its problem is reported for record 13.
  s.looks = {{12, roster_share::SharedStock{1, 2}}, {13, SharedPlayer{99, 1, {{31, 2}}, {}}}};
  roster_edits::AnimProfile profile;
  profile.from = 246;  // past max(P, 244)
  // With 246 records the sources run from 0 to 245, so "shot" is just inside the range and "from"
  // one past it.
  profile.shot = 245;
  profile.dunks = std::vector<std::uint8_t>{26};
  s.profiles = {{12, profile}};
  // The slot number 10 is out of range, yet its lists are checked all the same. They are checked
  // loosely: five level 3 dunks fail for want of a fifth slot, not for their positions.
  s.created_moves = {{10, {{10}, {26, 27, 28, 29, 30}, std::vector<std::uint8_t>(11, 255)}}};
  const auto problems = roster_rules::check_shared(s, tables());
  // The shared data is checked part by part first, and the roster it would produce comes after.
  // That is why record 250 and the 51 teams each appear twice, in different words.
  EXPECT_EQ(messages(problems), (std::vector<std::string>{
                                    "teams 51 is outside 0..50",
                                    "record 12: height 95 is outside 63..90",
                                    "record 250 is outside 0..245",
                                    "record 13: field 31 may not change online",
                                    "record 12: moves source 246 is outside 0..245",
                                    "record 12: move row 26 is level 3; dunks slot 0 takes level 4",
                                    "created baller slot 10 is outside 0..9",
                                    "move row 10 is not one of the layups",
                                    "no dunks slot of level 3 left for row 30",
                                    "record 250 is past the 246 records",
                                    "the roster has 51 teams (the disc 40, at most 50)",
                                }));
  EXPECT_EQ(problems[9].field, "players");
  EXPECT_TRUE(problems[9].value.is_null());
  // The problem with record 250 above has a null value, since it concerns the list of players and
  // no single field.
  EXPECT_EQ(problems[10].field, "teams");
}

TEST_F(SharedRules, RebuiltRecordsAreJudgedWithTheirBase) {
  SharedRoster s = empty();
  // A created player (source 234) over its ratings, and one drawn as a GameCube character
  // (built too tall for a created baller, which then does not count).
  s.players = {SharedPlayer{235, 234, {{16, 99}}, {}}, SharedPlayer{236, 234, {{8, 85}}, {}}};
  // The model makes record 236 a GameCube character, so the height limits of its build do not
  // apply. Its own model height was not sent and stays 74, outside 85 give or take 2.
  s.models = {{236, "v3gc:kid"}};
  // A doubled team record.
  db::Team t = teams[3];
  t.players.push_back(t.players[0]);
  s.teams = {t};
  EXPECT_EQ(
      messages(roster_rules::check_shared(s, tables())),
      (std::vector<std::string>{"record 235: rating 99 is outside 0..98",
                                "record 236: model height (the shown height's, give or take 2) 74 is outside "
                                "83..87",
                                "T3 lists record 10 twice"}));
}

TEST_F(SharedRules, WithoutDiscTablesTeamsAreJudgedAlone) {
  SharedRoster s = empty();
  db::Team t = teams[3];
  t.players.push_back(t.players[0]);
  db::Team past = teams[4];
  past.index = 40;
  s.teams = {t, past};
  // Default tables stand for a disc that is not at hand. The teams sent are then judged by
  // themselves, and a problem's field gives the place in that short list: team 3 is "teams[0]".
  roster_rules::Tables none;
  const auto problems = roster_rules::check_shared(s, none);
  // Team 3 alone sits at place 0, but that is not reported.
  EXPECT_EQ(messages(problems),
            (std::vector<std::string>{"T3 lists record 10 twice", "a team past the table"}));
  EXPECT_EQ(problems[0].field, "teams[0]");
  EXPECT_EQ(problems[1].field, "teams");
  // Index 40 is the first one past the 40 teams that the shared roster states.
  EXPECT_EQ(problems[1].value, 40u);
}

TEST_F(SharedRules, MatchLineUpsMustBeTheRostersRecords) {
  roster_share::MatchRoster m;
  m.shared = empty();
  // Record 12 becomes a copy of disc record 40 with a new first name. The line-up's record must
  // match that result, so the test builds the same one by hand, its index changed to 12.
  m.shared.players = {SharedPlayer{12, 40, {}, {std::string("Swap"), std::nullopt, std::nullopt}}};
  db::Player twelve = disc[40];
  twelve.index = 12;
  twelve.firstName = "Swap";
  db::Player forged = disc[20];
  forged.jersey = 99;  // legal, but not what the roster holds
  db::Player created = disc[234];
  created.index = 235;
  // The line-up pairs by position: the fourth record is number 21 where 22 is named, which is
  // reported as a record sent for another. The first and third pass.
  m.players = {twelve, forged, created, disc[21]};
  const std::vector<std::uint16_t> lineup = {12, 20, 235, 22};
  const auto problems = roster_rules::check_match(m, lineup, tables());
  EXPECT_EQ(messages(problems), (std::vector<std::string>{
                                    "record 20: the line-up's record is not the roster's (on this disc)",
                                    "record 22: the line-up sends record 21 for 22",
                                }));
  // The numbers of records and players are compared first, and a mismatch is reported alone, since
  // the pairs could not be matched up.
  EXPECT_EQ(messages(roster_rules::check_match(m, std::vector<std::uint16_t>{12}, tables())),
            std::vector<std::string>{"4 line-up records for 1 players"});
}

// The rules document for outside tools: the cap in both places, every shared field in exactly
// one kind, and the names the checks use.
TEST(RosterRulesJson, CarriesTheCapAndSortsEverySharedFieldOnce) {
  const auto j = roster_rules::rules_json(roster_rules::Limits{});
  EXPECT_EQ(j["ratingTotalCap"], 698);
  EXPECT_EQ(j["ratingTotal"]["cap"], 698);
  EXPECT_EQ(roster_rules::rules_json(roster_rules::Limits{812, false})["ratingTotal"]["cap"], 812);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  // The order of the keys is part of the expectation, so a new key has to be added here at the
  // place where rules_json writes it.
  EXPECT_EQ(keys,
            (std::vector<std::string>{
                "version",           "heightIn",        "weightLb",   "lbPerInch",      "modelHeightOffset",
                "modelWeightOffset", "bodyScale",       "build",      "rating",         "ratingTotalCap",
                "ratingTotal",       "created",         "moves",      "editableOnline", "fields",
                "fieldNames",        "maxAddedPlayers", "maxPlayers", "maxRecords",     "maxTeams"}));

  // Counts how often each of the 101 fields is sorted. A field left out stays at 0 and one in two
  // kinds reaches 2, so both fail the comparison with all ones. A number past 100 throws in at().
  std::vector<int> seen(101, 0);
  for (const char* kind : {"cosmetic", "bounded", "fixed"}) {
    for (const auto& n : j["fields"][kind]) ++seen.at(n.get<std::size_t>());
  }
  // Move fields are given as pairs of first and last field, both included, and not as single
  // numbers like the other kinds.
  for (const auto& r : j["fields"]["moves"]) {
    for (std::size_t n = r[0]; n <= r[1].get<std::size_t>(); ++n) ++seen.at(n);
  }
  EXPECT_EQ(seen, std::vector<int>(101, 1));
  const auto& editable = j["editableOnline"];
  // These are the 101 fields less the 10 fixed ones, and the loop below makes sure that none of
  // the fixed ones slipped in.
  EXPECT_EQ(editable.size(), 91u);
  for (const auto& f : j["fields"]["fixed"]) {
    EXPECT_EQ(std::find(editable.begin(), editable.end(), f), editable.end()) << f;
  }
  EXPECT_EQ(j["fields"]["fixed"], nlohmann::ordered_json::parse("[31, 33, 34, 35, 37, 74, 75, 76, 77, 78]"));
  ASSERT_EQ(j["fieldNames"].size(), 101u);
  EXPECT_EQ(j["fieldNames"][6], "raw.6");
  EXPECT_EQ(j["fieldNames"][24], "ratings[8]");
  // This factor gives the lowest plausible weight, as in 1.4 * 70 = 98 lb.
  EXPECT_EQ(j["lbPerInch"][0].get<double>(), 1.4);
  // These are the same ranges that move_row answers with, so a change to the rows has to reach
  // both.
  EXPECT_EQ(j["moves"]["rows"], nlohmann::ordered_json::parse(R"([
    {"kind": "layups", "level": 2, "rows": [0, 9]}, {"kind": "dunks", "level": 2, "rows": [10, 25]},
    {"kind": "dunks", "level": 3, "rows": [26, 48]}, {"kind": "dunks", "level": 4, "rows": [49, 53]},
    {"kind": "tricks", "level": 2, "rows": [54, 67]}, {"kind": "tricks", "level": 3, "rows": [68, 88]},
    {"kind": "tricks", "level": 4, "rows": [89, 92]}])"));
  EXPECT_EQ(j["created"]["sizes"][5],
            nlohmann::ordered_json::parse(R"({"heightIn": [67, 79], "weightLb": [140, 210]})"));
}

TEST(RosterRulesJson, TheTotalAddsTheFirstNineRatings) {
  db::Player p;
  for (std::size_t k = 0; k < p.ratings.size(); ++k) p.ratings[k] = static_cast<std::int16_t>(10 + k);
  // Ratings 9 and 10 hold 19 and 20 here and are left out of the sum.
  EXPECT_EQ(roster_rules::total(p), 10 + 11 + 12 + 13 + 14 + 15 + 16 + 17 + 18);
  p.ratings[0] = -32768;
  p.ratings[1] = -32768;
  // Two of the lowest 16-bit values already make -65536, so the sum must be kept in a wider type
  // than the ratings themselves.
  EXPECT_EQ(roster_rules::total(p), -65536 + 12 + 13 + 14 + 15 + 16 + 17 + 18);
}

}  // namespace
}  // namespace roster_rules_test
