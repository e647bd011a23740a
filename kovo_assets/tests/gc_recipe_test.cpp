// The third title's look recipes and its tables' texts: the recipe language, nesting and its
// guards, the look columns, and the recognition of the two titles' discs.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kovo_assets/gamecube/gc_character/settings.hpp"
#include "kovo_assets/gamecube/gc_character/text.hpp"
#include "kovo_assets/gamecube/gc_character/v3.hpp"
#include "kovo_assets/tests/gc_fixture.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <gtest/gtest.h>

namespace gc_recipe_test {
namespace {

using namespace kovo_assets;
using namespace kovo_assets::gc_character;
using gc_fixture::error_of;
using kovo_testkit::V3DiscBuilder;

// One row of the look table. Player columns and the "add:" and "aref:" pieces refer to it by id,
// and text is the recipe itself.
struct LookRow {
  std::uint32_t id;
  std::string slot;
  std::string name;
  std::string text;
};

// Two numbers are called a look here: columns pairs a column with the id of a look row, while look
// is the character's alternative that decides which columns are read.
struct Asked {
  std::vector<LookRow> looks;
  std::vector<std::pair<std::size_t, std::uint32_t>> columns;
  Look look = 0;
  bool female = false;
};

// The recipe of one player with these look columns over these looks; `work` gets what it parsed.
Result<Recipe> recipe_of(const Asked& a, RecipeWork* work = nullptr) {
  V3DiscBuilder d;
  for (const LookRow& l : a.looks) d.look(l.id, l.slot, l.name, l.text);
  d.player({.id = 1, .last = "Kt_A", .looks = a.columns});
  auto disc = gc_fixture::disc_of(d.image());
  if (!disc) return fail(disc.error());
  KOVO_TRY(const V3 v3, open_v3(*disc));
  CharacterInfo c;
  // The disc has exactly one player, so its record is the first.
  c.record = 0;
  // The sex is handed over here directly and is not written to the disc's player record.
  c.female = a.female;
  RecipeWork local;
  // A caller that passes its own counter can still read it when the recipe fails, which is how the
  // nesting test counts parses.
  return v3.recipe(c, a.look, work ? *work : local);
}

// A failure is recorded without ending the test, and the caller then gets an empty recipe. Callers
// therefore check the item count or use at() before they rely on an item.
Recipe must(const Result<Recipe>& r) {
  EXPECT_TRUE(r) << error_of(r);
  return r ? *r : Recipe{};
}

// Keeps the order of the items, which shows when each look was completed or moved by a
// replacement.
std::vector<std::uint32_t> looks_of(const Recipe& r) {
  std::vector<std::uint32_t> out;
  for (const Item& i : r.items) out.push_back(i.look);
  return out;
}

TEST(GcRecipe, ReadsTheWorkedExample) {
  const Recipe r = must(recipe_of({.looks = {{1, "Body", "Body",
                                              "mod:Body_A?skeletontype=Big&shorts=yes, "
                                              "tex:hand_x_skin3?tattoo=TRUE, add:7, haircolour:2"},
                                             {7, "Hair", "Short", "mod:hair_b"}},
                                   .columns = {{30, 1}}}));
  // Look 7 comes first: "add:" completes it before the item that adds it.
  EXPECT_EQ(looks_of(r), (std::vector<std::uint32_t>{7, 1}));
  ASSERT_EQ(r.items.size(), 2u);
  const Item& body = r.items[1];
  EXPECT_EQ(body.slot, "Body");
  // Names are lowered, so "Body_A" and "Big" are found as "body_a" and "big".
  EXPECT_EQ(body.models, (std::vector<ModelRef>{{"body_a", "big", true}}));
  EXPECT_EQ(body.textures, (std::vector<TextureRef>{{"hand_x_skin3", true}}));
  // The tone comes from the texture name "hand_x_skin3"; no piece of the recipe sets it outright.
  EXPECT_EQ(r.skin, 3u);
  EXPECT_EQ(r.hair_colour, 2u);

  const Recipe m =
      must(recipe_of({.looks = {{1, "Face", "F", "morph:Chin_Long_250, morph:nounderscore, morph:x_1e"}},
                      .columns = {{30, 1}}}));
  // The text after the last underscore is the weight in thousandths: "Chin_Long_250" gives
  // "chin_long" and 250 / 1000 = 0.25. A name without an underscore, or with "1e" as its number,
  // is dropped without an error.
  EXPECT_EQ(m.morphs, (std::vector<Morph>{{"chin_long", 0.25f}}));
}

TEST(GcRecipe, StopsNestingAtLevelSixteen) {
  struct Case {
    const char* text;
    std::size_t parses;
  };
  // Self-inlining parses at levels 0 to 17; self-adding at levels 0 to 16.
  for (const Case& c : {Case{"aref:5", 18}, Case{"add:5", 17}}) {
    RecipeWork work;
    // Look 5 refers to itself, so only the guard can end the recursion.
    const auto r = recipe_of({.looks = {{5, "S", "N", c.text}}, .columns = {{30, 5}}}, &work);
    EXPECT_EQ(error_of(r), "unexpected data: look 5: recipes nest too deep") << c.text;
    // Each text is a single piece, so the pieces counted equal the parses made.
    EXPECT_EQ(work.pieces, c.parses) << c.text;
  }
}

TEST(GcRecipe, RefusesARecipeThatFansOut) {
  // Looks 1 to 16 each inline the next four times: 4^16 parses unguarded.
  std::vector<LookRow> looks;
  for (std::uint32_t k = 1; k <= 16; ++k) {
    const std::string next = std::to_string(k + 1);
    // Look 1 is at level 0 and look 17 at level 16, which is within the nesting limit. The limit
    // on size is thus what has to stop this recipe.
    looks.push_back({k, "S", "N", "aref:" + next + ",aref:" + next + ",aref:" + next + ",aref:" + next});
  }
  looks.push_back({17, "S", "N", "tex:x"});
  const auto run = kovo_testkit::measure(1 << 20, [&] {
    return recipe_of({.looks = looks, .columns = {{30, 1}}});
  });
  kovo_testkit::expect_bounded(run, "looks inlining the next four times");
  ASSERT_TRUE(run.result);
  // The error names look 1, from the player's column, and not the deeper look at which the limit
  // was reached.
  EXPECT_EQ(error_of(*run.result), "unexpected data: look 1: recipe too large");
}

TEST(GcRecipe, ReplacesItemsOfTheSameSlotAndTheHairFamily) {
  // Columns are applied in ascending order, and a replaced item is removed before the new one is
  // appended. The list goes 1; 1 2; 1 2 3; 2 3 4; 3 4 5; 3 4 5 6.
  const Recipe r = must(recipe_of({.looks = {{1, "Top", "Shirt", ""},
                                             {2, "Hair", "hairnohat", ""},
                                             {3, "Legs", "Pants", ""},
                                             {4, "TOP", "shirt", ""},
                                             {5, "Hat", "HairLargeHat", ""},
                                             {6, "Top", "Vest", ""}},
                                   .columns = {{30, 1}, {31, 2}, {32, 3}, {33, 4}, {34, 5}, {35, 6}}}));
  // 4 replaces 1 (same slot and name in any case) and goes to the end; 5 replaces 2 (hair
  // family, other slot); 6 has another name and replaces nothing.
  EXPECT_EQ(looks_of(r), (std::vector<std::uint32_t>{3, 4, 5, 6}));
}

TEST(GcRecipe, InlinesByTheCharactersSex) {
  const std::vector<LookRow> looks = {
      {1, "Body", "B", "arefmale:5, areffemale:6"}, {5, "x", "x", "tex:male"}, {6, "x", "x", "tex:female"}};
  // Both runs read the same looks, and the reference meant for the other sex is skipped without an
  // error.
  const Recipe male = must(recipe_of({.looks = looks, .columns = {{30, 1}}}));
  const Recipe female = must(recipe_of({.looks = looks, .columns = {{30, 1}}, .female = true}));
  ASSERT_EQ(male.items.size(), 1u);
  ASSERT_EQ(female.items.size(), 1u);
  // Inlined into the current item: no item of its own.
  EXPECT_EQ(male.items[0].textures, (std::vector<TextureRef>{{"male", false}}));
  EXPECT_EQ(female.items[0].textures, (std::vector<TextureRef>{{"female", false}}));
  EXPECT_EQ(male.items[0].look, 1u);
}

TEST(GcRecipe, HandTexturesSetTheSkinTone) {
  struct Case {
    std::string piece;
    std::string name;
    std::uint32_t skin;
  };
  // The tone is the whole number after the last "_skin", so 12 is read in full and "skin2_skin7"
  // gives 7. Without a number, or on a texture that is not a hand's, it stays 0. An empty name
  // still makes a texture, and the space before "?" stays in the name.
  const Case cases[] = {
      {"tex:Hand_R_Skin12", "hand_r_skin12", 12},
      {"tex:hand_skin4", "hand_skin4", 4},
      {"tex:hand_a_skin2_skin7", "hand_a_skin2_skin7", 7},
      {"tex:hand_a_skinx", "hand_a_skinx", 0},
      {"tex:foot_skin3", "foot_skin3", 0},
      {"tex:", "", 0},
      {"tex:abc ?tattoo=yes", "abc ", 0},
  };
  for (const Case& c : cases) {
    const Recipe r = must(recipe_of({.looks = {{1, "S", "N", c.piece}}, .columns = {{30, 1}}}));
    ASSERT_EQ(r.items.size(), 1u) << c.piece;
    ASSERT_EQ(r.items[0].textures.size(), 1u) << c.piece;
    EXPECT_EQ(r.items[0].textures[0].name, c.name) << c.piece;
    EXPECT_EQ(r.skin, c.skin) << c.piece;
  }
}

TEST(GcRecipe, ReadsFlagsAndNumbersExactly) {
  struct Case {
    std::string piece;
    bool tattoo;
  };
  // "true" counts in any case but "yes" only in lower case. The key matches in any case and as a
  // whole, so "tattoos" is another key, and a key without a value sets nothing.
  for (const Case& c :
       {Case{"tex:a?tattoo=Yes", false}, Case{"tex:a?tattoo=yes", true}, Case{"tex:a?TATTOO=tRuE", true},
        Case{"tex:a?x=1&tattoo=true", true}, Case{"tex:a?tattoo", false}, Case{"tex:a?tattoos=yes", false}}) {
    const Recipe r = must(recipe_of({.looks = {{1, "S", "N", c.piece}}, .columns = {{30, 1}}}));
    EXPECT_EQ(r.items.at(0).textures.at(0).tattoo, c.tattoo) << c.piece;
  }
  struct Add {
    std::string piece;
    bool adds;
  };
  // Look 5 exists, so the item count tells whether the number was read. A plus sign and outer
  // spaces are accepted; 4294967296 is one more than 32 bits hold. A bad number drops the piece
  // and leaves the recipe valid.
  for (const Add& c : {Add{"add:+5", true}, Add{"add: 5 ", true}, Add{"add:-5", false}, Add{"add:", false},
                       Add{"add:4294967296", false}, Add{"add:5x", false}}) {
    const Recipe r =
        must(recipe_of({.looks = {{1, "S", "N", c.piece}, {5, "T", "M", ""}}, .columns = {{30, 1}}}));
    EXPECT_EQ(r.items.size(), c.adds ? 2u : 1u) << c.piece;
  }
  const Recipe m = must(
      recipe_of({.looks = {{1, "S", "N", "mod:Part?skeletontype=&shorts=TRUE, mod:Other?SkeletonType=Rig"}},
                 .columns = {{30, 1}}}));
  // Options belong to their own piece: the shorts of the first model do not carry over to the
  // second. An empty skeletontype is kept as an empty name.
  EXPECT_EQ(m.items.at(0).models, (std::vector<ModelRef>{{"part", "", true}, {"other", "rig", false}}));
}

TEST(GcRecipe, LooksChooseTheirColumns) {
  // Columns 70 to 74 belong to look 1, 75 to 89 to any look but 0 and 1.
  const std::vector<LookRow> looks = {
      {1, "a", "a", ""}, {2, "b", "b", ""}, {3, "c", "c", ""}, {4, "d", "d", ""}};
  // Column 69 counts for all looks, and id 0 in column 31 means no look at all. Look 1 therefore
  // reads columns 69 and 74, giving items 1 and 2, while look 2 reads 69, 75 and 89, giving 1, 3
  // and 4.
  const std::vector<std::pair<std::size_t, std::uint32_t>> columns = {
      {69, 1}, {74, 2}, {75, 3}, {89, 4}, {31, 0}};
  struct Case {
    Look look;
    std::vector<std::uint32_t> items;
  };
  for (const Case& c : {Case{0, {1}}, Case{1, {1, 2}}, Case{2, {1, 3, 4}}, Case{200, {1, 3, 4}}}) {
    EXPECT_EQ(looks_of(must(recipe_of({.looks = looks, .columns = columns, .look = c.look}))), c.items)
        << int{c.look};
  }
}

TEST(GcRecipe, RecognisesTheTwoTitles) {
  // Four characters are enough and later ones may differ. They must match in upper case, and the
  // fourth is checked too, so "GW4X69" is refused.
  EXPECT_EQ(Game::from_id("GW4E"), Game(Game::V3));
  EXPECT_EQ(Game::from_id("GW4P69"), Game(Game::V3));
  EXPECT_EQ(Game::from_id("GQ9F69"), Game(Game::V1));
  for (const char* id : {"gw4e69", "GQ9", "GW4X69", "GW5E69", ""}) EXPECT_FALSE(Game::from_id(id)) << id;
  EXPECT_FALSE(Game::from_id("GW4E\x80"));  // the fifth byte continues a character
}

TEST(GcText, ReadsTheRecipeNumberSyntaxes) {
  using detail::recipe_float;
  EXPECT_EQ(recipe_float("250"), 250.0f);
  EXPECT_EQ(recipe_float("-1.5e2"), -150.0f);
  EXPECT_EQ(recipe_float(".5"), 0.5f);
  EXPECT_EQ(recipe_float("5."), 5.0f);
  // A value out of range is not refused: it becomes infinity when too large and zero when too
  // small.
  EXPECT_EQ(recipe_float("1e99"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(recipe_float("-1e-99"), -0.0f);
  EXPECT_EQ(recipe_float("INFINITY"), std::numeric_limits<float>::infinity());
  // NaN is unequal even to itself, so it cannot be checked with EXPECT_EQ.
  EXPECT_TRUE(std::isnan(*recipe_float("NaN")));
  // The whole text has to be the number, without spaces, hexadecimal or a decimal comma.
  // recipe_number below is looser and trims the spaces around its digits.
  for (const char* bad : {"", ".", "1e", " 1", "1 ", "0x10", "1,5", "e5"})
    EXPECT_FALSE(recipe_float(bad)) << bad;
  EXPECT_EQ(detail::recipe_number(" +12 "), 12u);
  EXPECT_FALSE(detail::recipe_number("4294967296"));
  EXPECT_EQ(detail::recipe_number("4294967295"), 4294967295u);
  EXPECT_EQ(detail::signed_decimal("-2147483648"), std::numeric_limits<std::int32_t>::min());
  EXPECT_FALSE(detail::signed_decimal("2147483648"));
  // Characters are Unicode scalars of the Latin-1 texts turned to UTF-8.
  EXPECT_EQ(detail::characters("caf\xC3\xA9"), 4u);
  // Cuts after whole characters and not bytes: the first three take five bytes here, as each
  // accented letter has two.
  EXPECT_EQ(detail::first_characters("\xC3\xA9t\xC3\xA9s", 3), "\xC3\xA9t\xC3\xA9");
}

TEST(GcSettings, ReadsTeamNamesAndRefusesMalformedOnes) {
  // Rows are split at semicolons and empty ones are skipped. Only the first "=" divides a row, so
  // a name may contain more of them.
  auto rows = Settings::parse_team_names("Kt_ABCDEF=Dream Team;;KtTEAM_X=Other=Name");
  ASSERT_TRUE(rows) << error_of(rows);
  EXPECT_EQ(*rows, (std::vector<TeamName>{{"Kt_ABCDEF", "Dream Team"}, {"KtTEAM_X", "Other=Name"}}));
  // One malformed row refuses the whole list, even though "A=B" before it is well formed.
  EXPECT_EQ(error_of(Settings::parse_team_names("A=B;nokey")),
            "KOVO_V3_TEAM_NAMES: \"nokey\" is not KEY=Name");
  EXPECT_EQ(error_of(Settings::parse_team_names("=Name")), "KOVO_V3_TEAM_NAMES: \"=Name\" is not KEY=Name");
}

}  // namespace
}  // namespace gc_recipe_test
