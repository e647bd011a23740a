/*
 * Checks how a saved story is written into the disc's in-memory tables: created ballers into
 * player records, created teams and sixth men into the team list. A baller's slot picks his
 * record, 234 plus the slot, and rosters refer to him by that same number, so the player and team
 * tests rest on one mapping. The small builders supply recognisable values, and the tests then
 * compare what was overwritten with what had to survive, including on a second run over the same
 * list.
 */
#include <vector>

#include "kovo_game/data/ballers.hpp"
#include "kovo_game/data/teams.hpp"

#include <gtest/gtest.h>

namespace kovo_game {
namespace roster_writers_test {
namespace {

using kovo_assets::db::Player;
using kovo_assets::db::Team;
using Story = kovo_sim::career::story::Story;
using CreatedBaller = kovo_sim::career::story::CreatedBaller;

// The filler 7 sits in the 68 columns and the ratings alike, so a value a writer left alone can be
// told from one it set.
Player record(std::size_t index) {
  Player p;
  p.index = index;
  p.cells.assign(68, 7);
  p.firstName = "Disc";
  p.team = 12;
  p.jersey = 33;
  p.ratings.fill(7);
  return p;
}

CreatedBaller baller(std::uint8_t slot) {
  CreatedBaller b;
  b.slot = slot;
  b.first_name = "Ada";
  b.last_name = "Quill";
  b.build = 2;
  b.height_in = 78;
  b.weight_lb = 230;
  b.look = 4;
  // 0xFF has to arrive as -1 in the record's signed field, not as 255.
  b.hair_style = 0xFF;
  b.hair_color = 3;
  b.facial_hair_style = 5;
  b.facial_hair_color = 6;
  b.clothing = 7;
  b.clothing_variant = 1;
  b.shoes = 19;
  b.icon = 9;
  // The skills differ from one another so that their reordering can be followed: the last one, 16,
  // becomes the fourth rating.
  b.skills = {91, 11, 12, 13, 14, 15, 16};
  return b;
}

TEST(SkillScale, LevelsAndRatings) {
  struct Case {
    std::size_t skill;
    std::uint8_t rating, level;
  };
  // The cases sit on band edges. Skill 0 has its own scale, where 9 is still level 0 and 10 starts
  // level 1, while skill 1 leaves level 0 at a rating of 1.
  for (const Case& c :
       {Case{0, 0, 0}, Case{0, 9, 0}, Case{0, 10, 1}, Case{0, 30, 1}, Case{0, 90, 5}, Case{0, 91, 6},
        Case{1, 0, 0}, Case{1, 1, 1}, Case{1, 20, 1}, Case{3, 61, 4}, Case{6, 255, 6}}) {
    // The cast makes a failure print the rating as a number; a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(ballers::skill_level(c.skill, c.rating), c.level) << c.skill << ":" << int{c.rating};
  }
  // A level maps back to the top rating of its band: 9 is the last level 0 rating of skill 0. A
  // level beyond 6, such as 9, gives 98.
  EXPECT_EQ(ballers::skill_rating(0, 0), 9);
  EXPECT_EQ(ballers::skill_rating(4, 3), 60);
  EXPECT_EQ(ballers::skill_rating(2, 9), 98);
  for (std::size_t skill = 0; skill < 7; ++skill) {
    for (std::uint8_t level = 0; level <= 6; ++level) {
      EXPECT_EQ(ballers::skill_level(skill, ballers::skill_rating(skill, level)), level);
    }
  }
}

TEST(BallersApply, WritesTheBallerIntoFieldsAndColumns) {
  Player p = record(236);
  ballers::apply(p, baller(2));
  EXPECT_EQ(p.name(), "Ada Quill");
  EXPECT_EQ(p.build, 2);
  EXPECT_EQ(p.heightIn, 78);
  EXPECT_EQ(p.modelHeightIn, 78);
  EXPECT_EQ(p.weightLb, 230);
  EXPECT_EQ(p.modelWeightLb, 230);
  EXPECT_EQ(p.hairStyle, -1);
  EXPECT_EQ(p.facialHairStyle, 5);
  // The variant is packed above the clothing number in steps of 16384, so variant 1 with clothing
  // 7 gives 16391.
  EXPECT_EQ(p.clothing, 16384 + 7);
  EXPECT_EQ(p.shoes, 19);
  EXPECT_EQ(p.portrait, 6);
  // The second rating is derived from the shots skill (91 gives 90) and the ninth from the build
  // (2 gives 65). The last two have no source in a baller and keep the filler.
  EXPECT_EQ(p.ratings, (std::array<std::int16_t, 11>{91, 90, 11, 16, 12, 13, 14, 15, 65, 7, 7}));
  // The same values in their columns; the others untouched.
  EXPECT_EQ(p.cells[8], 78);
  EXPECT_EQ(p.cells[36], 16384 + 7);
  EXPECT_EQ(p.cells[39], -1);
  EXPECT_EQ(p.cells[14], 6);
  // Rating i is mirrored in column 16 + i, so column 24 holds the speed and column 25 still holds
  // the filler.
  EXPECT_EQ(p.cells[16], 91);
  EXPECT_EQ(p.cells[17], 90);
  EXPECT_EQ(p.cells[24], 65);
  EXPECT_EQ(p.cells[25], 7);
  EXPECT_EQ(p.cells[3], 7);
  EXPECT_EQ(p.team, 12);
  EXPECT_EQ(p.jersey, 33);
}

TEST(BallersApply, ThreesSpeedFacialHairAndTheOutfitPattern) {
  struct Case {
    std::uint8_t shots;
    std::int16_t threes;
  };
  // Threes climb in steps with the shots skill: 50 gives 20, but 51 already gives 40.
  for (const Case& c : {Case{9, 0}, Case{10, 10}, Case{91, 90}, Case{50, 20}, Case{51, 40}}) {
    Player p = record(234);
    CreatedBaller b = baller(0);
    b.skills[0] = c.shots;
    ballers::apply(p, b);
    EXPECT_EQ(p.ratings[1], c.threes) << int{c.shots};
  }
  for (const auto& [build, speed] :
       {std::pair{0, 85}, std::pair{3, 55}, std::pair{5, 70}, std::pair{7, 70}}) {
    Player p = record(234);
    CreatedBaller b = baller(0);
    b.build = static_cast<std::uint8_t>(build);
    ballers::apply(p, b);
    EXPECT_EQ(p.ratings[8], speed) << build;
  }
  Player p = record(234);
  CreatedBaller b = baller(0);
  b.female = true;
  b.clothing = 255;
  b.clothing_variant = 2;
  ballers::apply(p, b);
  EXPECT_TRUE(p.female);
  EXPECT_EQ(p.cells[12], 1);
  // A female baller gets -1 here although the builder asked for style 5.
  EXPECT_EQ(p.facialHairStyle, -1);
  // 2 * 16384 + 255 is 33023, which does not fit a signed 16-bit field, so the expected value is
  // its wrapped form, -32513.
  EXPECT_EQ(p.clothing, static_cast<std::int16_t>(2 * 16384 + 255));
  // A record shorter than the table's columns takes the typed fields only.
  Player bare;
  ballers::apply(bare, b);
  EXPECT_TRUE(bare.cells.empty());
  EXPECT_EQ(bare.facialHairStyle, -1);
}

TEST(BallersApplyAll, GrowsTheTableWithNumberedCopiesBeforeWriting) {
  std::vector<Player> players;
  for (std::size_t i = 0; i < 235; ++i) players.push_back(record(i));
  players[234].firstName = "Template";
  Story s;
  s.ballers = {baller(5), baller(1)};
  ballers::apply_all(players, s);
  // Slot 5 needs record 239, hence 240 records. The highest slot sets the size even though it is
  // listed first.
  ASSERT_EQ(players.size(), 240u);
  for (std::size_t i = 235; i < 240; ++i) EXPECT_EQ(players[i].index, i);
  // No baller has slot 2, so record 236 remains a plain copy of record 234 with only its index
  // renumbered.
  EXPECT_EQ(players[236].firstName, "Template");
  EXPECT_EQ(players[239].firstName, "Ada");
  EXPECT_EQ(players[235].firstName, "Ada");
  EXPECT_EQ(players[234].firstName, "Template");
  // Without record 234 nothing grows, and a missing record is skipped.
  std::vector<Player> small(10, record(0));
  ballers::apply_all(small, s);
  EXPECT_EQ(small.size(), 10u);
  std::vector<Player> none(240, record(0));
  ballers::apply_all(none, Story{});
  EXPECT_EQ(none[234].firstName, "Disc");
}

Team team(std::size_t index, std::vector<std::size_t> players) {
  Team t;
  t.index = index;
  t.tag = "T" + std::to_string(index);
  t.players = std::move(players);
  return t;
}

TEST(TeamsApplyAll, CreatedTeamsAfterTheDiscsOwnAndSixthMen) {
  std::vector<Team> teams;
  for (std::size_t t = 0; t < 30; ++t) teams.push_back(team(t, {t, t + 100}));
  teams[3].players = {1, 2, 3, 4, 5, 236};  // six, one a created baller
  teams[7].players = {1, 2, 234};
  teams[29].players = {236, 9};  // past the 29 disc teams that take sixth men
  Story s;
  s.ballers = {baller(0), baller(2)};
  s.join_team(3, 236);
  s.join_team(7, 234);
  s.created_teams = {{"Gull", "Harbor", {234, 1, 2, 3, 4}, 12}, {"", "X", {5, 6, 7, 8, 9}, 0}};
  teams::apply_all(teams, 30, s);
  ASSERT_EQ(teams.size(), 32u);
  // Player 236 is taken out first, which leaves five, and is then appended again as the sixth.
  EXPECT_EQ(teams[3].players, (std::vector<std::size_t>{1, 2, 3, 4, 5, 236}));  // back: five left
  EXPECT_EQ(teams[7].players, (std::vector<std::size_t>{1, 2, 234}));
  EXPECT_EQ(teams[29].players, (std::vector<std::size_t>{236, 9}));
  const Team& gull = teams[30];
  EXPECT_EQ(gull.tag, "Gull Harbor");
  EXPECT_EQ(gull.city, "Gull");
  EXPECT_EQ(gull.nickname, "Harbor");
  EXPECT_EQ(gull.players, (std::vector<std::size_t>{234, 1, 2, 3, 4}));
  EXPECT_EQ(gull.index, 30u);
  EXPECT_EQ(gull.column10, 12);
  // The tag is city, space, nickname, and the space stays when the city is empty.
  EXPECT_EQ(teams[31].tag, " X");
  EXPECT_EQ(teams[31].index, 31u);
  // Twice: one copy of each.
  const auto once = teams;
  teams::apply_all(teams, 30, s);
  // Equality holds only if the created teams replace those from the first run and sixth men are
  // removed before being added.
  EXPECT_EQ(teams, once);
  // A sixth man stays out of a team that holds six without him.
  teams[3].players = {1, 2, 3, 4, 5, 6, 236};
  teams::apply_all(teams, 30, s);
  // Without 236 the roster still has six, so there is no room for him to return.
  EXPECT_EQ(teams[3].players, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6}));
  // He leaves every other roster too.
  teams[4].players = {236, 8};
  teams::apply_all(teams, 30, s);
  EXPECT_EQ(teams[4].players, (std::vector<std::size_t>{8}));
}

}  // namespace
}  // namespace roster_writers_test
}  // namespace kovo_game
