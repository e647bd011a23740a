// The third title's roster: display names, team names, keys and ids, the fields of a roster
// entry, and the drawing height of an imported character.
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "kovo_assets/gamecube/gc_character/roster.hpp"
#include "kovo_assets/tests/gc_fixture.hpp"

#include <gtest/gtest.h>

namespace gc_roster_test {
namespace {

using namespace kovo_assets;
using namespace kovo_assets::gc_character;
using gc_fixture::error_of;
using Player = kovo_testkit::V3DiscBuilder::Player;
using Team = kovo_testkit::V3DiscBuilder::Team;

// A player with one look, so that the roster takes it.
Player with_look(Player p) {
  // Looks given by the caller stay as they are, so a test can still pass a look that the roster
  // must refuse. The pair is a column of the player record and the word stored there, which is why
  // raw[30] reads 1 further down.
  if (p.looks.empty()) p.looks = {{30, 1}};
  return p;
}

// The result carries the opened disc beside the library, since stock_units takes the disc as an
// argument. It is empty when opening fails, so each caller asserts on it before using it.
std::optional<gc_fixture::Opened> roster_of(const std::vector<Player>& players,
                                            const std::vector<Team>& teams = {}, Settings settings = {}) {
  kovo_testkit::V3DiscBuilder d;
  for (const Player& p : players) d.player(p);
  for (const Team& t : teams) d.team(t);
  return gc_fixture::open_library(d.image(), std::move(settings));
}

// Keeps the library's order, so a comparison with this list checks which characters were taken and
// also their sequence.
std::vector<std::string> keys_of(const Library& l) {
  std::vector<std::string> out;
  for (const CharacterInfo& c : l.characters) out.push_back(c.key);
  return out;
}

// A dropped prefix may run on to the first underscore, as in "KtCM_", but "KTXY_Z" does not count
// as prefixed and even keeps its underscore. Words are recased only when the rest is all capitals:
// "BIG_RED" becomes "Big Red", while the mixed "Abc_DEF_gh" keeps its "DEF" and "gh".
TEST(GcCleanName, MakesStoredNamesReadable) {
  struct Case {
    const char* stored;
    const char* clean;
  };
  const Case cases[] = {
      {"KtCM_BIG_RED", "Big Red"},
      {"Kt__BIG__RED_", "Big Red"},
      {"Kt_Big_Red", "Big Red"},
      {"KtAbc_DEF_gh", "Abc DEF gh"},
      {"KTXY_Z", "KTXY_Z"},
      {"Kt", ""},
      {"", ""},
      {"KT_\xC3\x89MILE_D", "\xC3\x89mile D"},  // outside ASCII unchanged
  };
  for (const Case& c : cases) EXPECT_EQ(clean_name(c.stored), c.clean) << c.stored;
}

TEST(GcRoster, FillsEntriesFromThePlayerTable) {
  Player p{.id = 42,
           .last = "Kt_RED",
           .first = "Kt_BIG",
           .jersey = 7,
           .kind = 2,
           .team = 3,
           .position = 4,
           .nickname = "Bigs",
           .height = 80,
           .weight = 250,
           .female = true,
           .kid = false};
  // Eleven distinct values, 60 to 70, so that a rating read from the wrong column or in the wrong
  // order shows up.
  for (std::size_t i = 0; i < 11; ++i) p.ratings[i] = static_cast<std::int16_t>(60 + i);
  // The team's list holds 42 twice and 99, which no player has. It also names 43, whose own record
  // says team -1.
  auto o = roster_of(
      {with_look(p), with_look({.id = 43, .last = "Kt_SOLO", .team = -1, .nickname = ""})},
      {{.id = 3, .key = "KtTEAM_REDS", .city = "Reno", .nickname = "Reds", .players = {42, 42, 99, 43}}});
  ASSERT_TRUE(o);
  ASSERT_EQ(o->library.characters.size(), 2u);
  const CharacterInfo& c = o->library.characters[0];
  EXPECT_EQ(c.id, "v3gc:big_red");
  EXPECT_EQ(c.key, "big_red");
  EXPECT_EQ(c.name, "Big Red");
  EXPECT_EQ(c.first_name, "Big");
  EXPECT_EQ(c.last_name, "Red");
  EXPECT_EQ(c.nickname, "Bigs");
  EXPECT_EQ(c.team, 3);
  EXPECT_EQ(c.team_name, "Reno Reds");
  EXPECT_EQ(c.jersey, 7);
  EXPECT_EQ(c.position, 4);
  EXPECT_EQ(c.height_in, 80);
  EXPECT_EQ(c.weight_lb, 250);
  EXPECT_TRUE(c.female);
  EXPECT_EQ(c.kind, kKindLegend);  // stored 2
  EXPECT_EQ(c.ratings, (std::vector<std::int32_t>{60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70}));
  EXPECT_EQ(c.raw.size(), 102u);
  EXPECT_EQ(c.raw[0], 42);
  EXPECT_EQ(c.raw[30], 1);   // the look's pool word
  EXPECT_EQ(c.raw[31], -1);  // no word
  // Keyed by column number and kept as stored, prefix included; only the name fields above hold
  // the cleaned form.
  EXPECT_EQ(c.strings, (std::map<std::size_t, std::string>{{1, "Kt_RED"}, {2, "Kt_BIG"}, {14, "Bigs"}}));
  EXPECT_FALSE(c.first_title);
  // An empty nickname is none; team -1 gives neither team nor team name; no first name: the
  // last name alone.
  const CharacterInfo& solo = o->library.characters[1];
  EXPECT_EQ(solo.nickname, std::nullopt);
  EXPECT_EQ(solo.team, std::nullopt);
  EXPECT_EQ(solo.team_name, std::nullopt);
  EXPECT_EQ(solo.name, "Solo");
  // The team lists each known character once, in its own order.
  ASSERT_EQ(o->library.teams.size(), 1u);
  // Made from the team's own list and not from the players' team fields: the second 42 and the
  // unknown 99 drop out, and solo is listed although its entry has no team. The values are full
  // ids with their prefix, not bare keys.
  EXPECT_EQ(o->library.teams[0].roster, (std::vector<std::string>{"v3gc:big_red", "v3gc:solo"}));
  EXPECT_EQ(o->library.teams[0].id, 3);
  EXPECT_EQ(o->library.teams[0].city, "Reno");
}

// Three of the five are refused: kind 6 despite its look, words at columns 70 and 89 only, and a
// word of 0 at column 30.
TEST(GcRoster, TakesOnlyCharactersWithALook) {
  auto o = roster_of({with_look({.id = 1, .last = "Kt_SIX", .kind = 6}),
                      {.id = 2, .last = "Kt_LATE", .looks = {{70, 5}, {89, 5}}},
                      {.id = 3, .last = "Kt_ZERO", .looks = {{30, 0}}},
                      with_look({.id = 4, .last = "Kt_PRESET", .kind = 5, .position = 3}),
                      with_look({.id = 5, .last = "Kt_GUEST", .kind = 3, .position = 1})});
  ASSERT_TRUE(o);
  EXPECT_EQ(keys_of(o->library), (std::vector<std::string>{"preset", "guest"}));
  EXPECT_EQ(o->library.characters[0].kind, kKindPreset);
  // A preset loses its position although 3 is stored, while the guest below keeps its 1.
  EXPECT_EQ(o->library.characters[0].position, std::nullopt);
  EXPECT_EQ(o->library.characters[1].position, 1);
}

TEST(GcRoster, NamesTeams) {
  struct Case {
    Team team;
    std::string name;
  };
  // Special keys win over city and nickname, as in the first and third cases. The fourth has four
  // letters where the third has three, so it falls through to "A B". Where the nickname is "N/A"
  // or "KTWO" the key itself is shown, prefix and all, with a stored backslash and n turned into
  // one space.
  const Case cases[] = {
      {{.id = 1, .key = "KtTEAM_CREATED_BALLERS", .city = "A", .nickname = "B"}, "Created Ballers"},
      {{.id = 2, .key = "KtTEAM_KOVO_LEGENDS"}, "Kovo Legends"},
      {{.id = 3, .key = "KtTEAM_ABC_STARS", .city = "A", .nickname = "B"}, "All-Stars"},
      {{.id = 4, .key = "KtTEAM_ABCD_STARS", .city = "A", .nickname = "B"}, "A B"},
      {{.id = 5, .key = "KtTEAM_ABC_LEGENDS"}, "Legends"},
      {{.id = 6, .key = "Kt_TEAM\\nTWO", .city = "Reno", .nickname = "N/A"}, "Kt_TEAM TWO"},
      {{.id = 7, .key = "KT_X", .city = "Reno", .nickname = "KTWO"}, "KT_X"},
      {{.id = 8, .key = "Kt_ABCDEF", .city = "A", .nickname = "B"}, "Dream Team"},
      {{.id = 9, .key = "Plain\\n"}, "Plain "},
  };
  std::vector<Team> teams;
  std::vector<Player> players;
  for (const Case& c : cases) {
    teams.push_back(c.team);
    // One player per team under the same index, so the loop below can check the team's name and
    // the name copied to its player together. The letter keeps the names apart: id 1 gives
    // "Kt_PB".
    players.push_back(with_look({.id = c.team.id,
                                 .last = "Kt_P" + std::string(1, static_cast<char>('A' + c.team.id)),
                                 .team = c.team.id}));
  }
  Settings settings;
  // The setting is looked up by the stored key, not by the cleaned name.
  settings.team_names = {{"Kt_ABCDEF", "Dream Team"}};
  auto o = roster_of(players, teams, settings);
  ASSERT_TRUE(o);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(o->library.teams[i].name, cases[i].name) << *cases[i].team.key;
    EXPECT_EQ(o->library.characters[i].team_name, cases[i].name) << *cases[i].team.key;
  }
  // Without the setting that team takes rules 2 to 4.
  auto plain = roster_of(players, teams);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->library.teams[7].name, "A B");
}

// A run of other characters becomes one underscore, so "X.Y. Zed" gives "x_y_zed" and stays
// distinct from "xy_zed". Names with no ASCII letter or digit, such as "!!!", fall back to
// "player_" and the id. The keys are listed in record order even though the guest's is handed out
// before the others.
TEST(GcKeys, HandsOutUniqueKeysGuestsFirst) {
  auto o = roster_of(
      {with_look({.id = 10, .last = "Zed", .first = "X.Y."}),
       with_look({.id = 11, .last = "Zed", .first = "XY"}), with_look({.id = 12, .last = "Kt_SAM"}),
       with_look({.id = 13, .last = "Kt_SAM", .kind = 3}), with_look({.id = 14, .last = "!!!"}),
       with_look({.id = 15, .last = "\xC3\xA9"}), with_look({.id = -3, .last = "Kt_SAM", .kind = 4}),
       with_look({.id = 12, .last = "Kt_SAM", .kind = 5}),
       with_look({.id = 12, .last = "Kt_SAM", .kind = 5})});
  ASSERT_TRUE(o);
  // The guest (record 3) keeps the plain key; the league player with its name takes its id.
  // "sam_12" taken by record 2, the presets with the same id take "_2" and "_3" after it.
  EXPECT_EQ(keys_of(o->library), (std::vector<std::string>{"x_y_zed", "xy_zed", "sam_12", "sam", "player_14",
                                                           "player_15", "sam_-3", "sam_12_2", "sam_12_3"}));
  EXPECT_EQ(o->library.characters[3].id, "v3gc:sam");

  // All entries share one name and the default player id 0, so each fallback is used up in turn:
  // the plain key, then the key with the id, then a counter from 2. Entry 2 therefore ends in "_2"
  // and entry 999 in "_999".
  std::vector<CharacterInfo> many(1000);
  for (std::size_t i = 0; i < many.size(); ++i) {
    many[i].name = "Same Name";
    many[i].record = i;
    many[i].first_title = true;
  }
  assign_keys(many);
  EXPECT_EQ(many[0].key, "same_name");
  EXPECT_EQ(many[1].key, "same_name_0");
  EXPECT_EQ(many[2].key, "same_name_0_2");
  EXPECT_EQ(many[999].key, "same_name_0_999");
  EXPECT_EQ(many[999].id, "v1gc:same_name_0_999");
}

TEST(GcHeight, MeasuresThirdTitleModelsAgainstTheStockHeight) {
  character::Character model;
  model.meshes.push_back({});
  // The model spans 13.5 - 1 = 12.5 units in y. Against 10 stock units that is a ratio of 1.25,
  // and 1.25 * 80 = 100 in the measured cases. These values are exact in binary, so comparing
  // floats for equality works.
  model.meshes[0].positions = {{0, 1, 0}, {0, 13.5f, 0}};
  CharacterInfo tall;
  tall.height_in = 80;
  const CharacterInfo none;
  CharacterInfo first = tall;
  first.first_title = true;
  struct Case {
    const char* what;
    const CharacterInfo* info;
    std::size_t bones;
    bool rigid;
    float units;
    float want;
  };
  const Case cases[] = {
      {"measured", &tall, 50, false, 10, 100},
      {"44 bones, not rigid", &tall, 44, false, 10, 80},
      {"43 bones, made rigid", &tall, 43, true, 10, 100},
      {"no units", &tall, 50, false, 0, 80},
      {"NaN units", &tall, 50, false, std::numeric_limits<float>::quiet_NaN(), 80},
      {"no height", &none, 50, false, 0, 78},
      {"first title", &first, 50, false, 10, 80},
  };
  for (const Case& c : cases) {
    // One model serves all cases, so bones and notes are both set anew each time. The note's text
    // is how a model is marked as made rigid, which lets the 43-bone case be measured while the
    // 44-bone one without it keeps the listed 80.
    model.bones.assign(c.bones, {});
    model.notes = c.rigid ? std::vector<std::string>{"skeleton: bones made rigid at the bind pose"}
                          : std::vector<std::string>{};
    EXPECT_EQ(model_height_in(*c.info, model, c.units), c.want) << c.what;
  }
}

TEST(GcRoster, PassesOnTableErrors) {
  kovo_testkit::V3DiscBuilder d;
  d.player(with_look({.id = 1, .last = "Kt_A"}));
  // Removals add up on the same builder, and each step breaks something that is read earlier. The
  // error changes from the team table to the player table and then to the game id, which shows the
  // order of the checks.
  d.without("/database/xdbteam.ndf");
  auto disc = gc_fixture::open_disc(d.image());
  ASSERT_TRUE(disc);
  EXPECT_EQ(error_of(Library::open(*disc)), "not found: /database/xdbteam.ndf");
  d.without("/database/xdbplyr.ndf");
  disc = gc_fixture::open_disc(d.image());
  ASSERT_TRUE(disc);
  EXPECT_EQ(error_of(Library::open(*disc)), "not found: /database/xdbplyr.ndf");
  d.game_id("GW5E69");
  disc = gc_fixture::open_disc(d.image());
  ASSERT_TRUE(disc);
  EXPECT_EQ(error_of(Library::open(*disc)), "unexpected data: GW5E69 is not Kovo V1 or Kovo V3");
}

TEST(GcLibrary, FindsKeysByItsOwnPrefix) {
  // The second player's key equals the prefix without its colon, so looking up "v3gc" must be
  // taken as a plain key.
  auto o = roster_of({with_look({.id = 1, .last = "Kt_BIG_RED"}), with_look({.id = 2, .last = "v3gc"})});
  ASSERT_TRUE(o);
  const Library& l = o->library;
  ASSERT_NE(l.find("v3gc:Big_RED"), nullptr);
  EXPECT_EQ(l.find("v3gc:Big_RED")->key, "big_red");
  // Compares pointers: with or without the prefix, the search lands on the same entry. Case is
  // ignored in the key but not in the prefix, as the "V3GC:" lookup below shows.
  EXPECT_EQ(l.find("BIG_red"), l.find("v3gc:big_red"));
  EXPECT_EQ(l.find("v1gc:big_red"), nullptr);
  EXPECT_EQ(l.find("V3GC:big_red"), nullptr);
  ASSERT_NE(l.find("v3gc"), nullptr);
  EXPECT_EQ(l.find("v3gc")->player_id, 2);
  // Without a league player the stock height is 0, and the disc is not read.
  auto legends = roster_of({with_look({.id = 1, .last = "Kt_A", .kind = 2})});
  ASSERT_TRUE(legends);
  // Zero is the "no units" input of the height test above, where the listed height is used instead
  // of a measured one.
  EXPECT_EQ(legends->library.stock_units(legends->disc), 0.0f);
}

}  // namespace
}  // namespace gc_roster_test
