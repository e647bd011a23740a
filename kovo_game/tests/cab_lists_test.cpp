// The created-baller option lists, named from the front-end texts.
#include <string>
#include <vector>

#include "kovo_game/pages/baller/lists.hpp"

#include <gtest/gtest.h>

namespace kovo_game::cab_view {
namespace cab_lists_test {
namespace {

using Texts = std::vector<std::string>;
namespace career = kovo_sim::career::story;

// A text file whose line n reads "<tag><n>".
std::vector<std::string> numbered(const std::string& tag, std::size_t count) {
  // Since a line's text contains its own number, an expected name such as "c24" states exactly
  // which line the list read.
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(tag + std::to_string(i));
  return out;
}

// The files are just long enough for the highest lines expected below, such as c87, l26 and b13. A
// list that read past them would show its fallback word instead.
look::Look texts() {
  look::Look look;
  look.texts["editplyr_clothes.txt"] = numbered("c", 88);
  look.texts["createplyr_build.txt"] = numbered("b", 14);
  look.texts["createplyr_look.txt"] = numbered("l", 27);
  look.texts["editplyr_hair.txt"] = numbered("h", 31);
  look.texts["editplyr_shoes.txt"] = numbered("s", 22);
  return look;
}

// A valid baller for a build: builds from 4 up are female, the clothing is the build's first
// outfit, and both hair fields say no style. Tests then spoil one field at a time.
CreatedBaller baller(std::uint8_t build) {
  CreatedBaller b;
  b.build = build;
  b.female = build >= 4;
  b.clothing = career::kOutfits[build][0];
  b.hair_style = career::kNoStyle;
  b.facial_hair_style = career::kNoStyle;
  return b;
}

TEST(CabLists, OutfitLinesCountOnlyTheOrdinaryOutfits) {
  const look::Look look = texts();
  // Outfit 60 has a line of its own, c72, and does not advance the count, so outfit 5 takes c25
  // directly after outfit 3's c24.
  EXPECT_EQ(outfit_names(look, 2, {3, 60, 5}), (Texts{"c24", "c72", "c25"}));
  EXPECT_EQ(outfit_names(look, 9, {54, 82, 0}), (Texts{"c84", "c87", "c51"}));
  ballers::OutfitExtras extras;
  extras.event_cleared = true;
  extras.team_jersey = 1;
  const Options both = list(look, baller(2), 4, extras);
  EXPECT_EQ(both.names, (Texts{"c87", "c86", "c24", "c25", "c26", "c27", "c28", "c29", "c30", "c31", "c32"}));
  // The two extra outfits stand in front, so the build's own first outfit is entry 2, not 0.
  EXPECT_EQ(both.current, 2u);
  CreatedBaller odd = baller(2);
  odd.clothing = 33;  // in no list: the first of the build's own
  EXPECT_EQ(list(look, odd, 4, extras).current, 2u);
}

TEST(CabLists, ALineOfSpacesIsAnEmptyNameAndAMissingOneTheFallback) {
  look::Look look;
  look.texts["editplyr_shoes.txt"] = {"x", "y", "   ", " Hi "};
  const Options shoes = shoe_list(look, baller(0));
  ASSERT_EQ(shoes.names.size(), 20u);
  EXPECT_EQ(shoes.names[0], "");
  EXPECT_EQ(shoes.names[1], "Hi");
  EXPECT_EQ(shoes.names[2], "Style");
  CreatedBaller b = baller(0);
  b.shoes = 2;
  // Entries are not in order of the stored value: shoe 2 is found at entry 10.
  EXPECT_EQ(shoe_list(look, b).current, 10u);
  EXPECT_EQ(list(look, b, 5, {}).names, Texts(7, "Skill"));
  EXPECT_EQ(list(look, b, 3, {}).names, Texts(23, "Facial Hair"));
  // There is no list 6; the result is empty options, not an error.
  EXPECT_TRUE(list(look, b, 6, {}).names.empty());
}

TEST(CabLists, CurrentEntriesOfBuildsLooksAndHair) {
  const look::Look look = texts();
  EXPECT_EQ(list(look, baller(3), 0, {}), (Options{{"b7", "b8", "b9", "b10"}, 3}));
  EXPECT_EQ(list(look, baller(5), 0, {}), (Options{{"b12", "b13"}, 1}));
  CreatedBaller she = baller(4);
  she.look = 0;
  const Options faces = list(look, she, 1, {});
  EXPECT_EQ(faces.names, (Texts{"l21", "l22", "l23", "l24", "l25", "l26"}));
  // Faces have an order of their own: look 0 is the third female entry. A look outside that order
  // falls back to entry 0.
  EXPECT_EQ(faces.current, 2u);
  CreatedBaller he = baller(0);
  he.look = 40;  // not in the order
  EXPECT_EQ(list(look, he, 1, {}).current, 0u);
  EXPECT_EQ(list(look, he, 1, {}).names.size(), 18u);
  const Options hair = list(look, he, 2, {});
  // The 17 styles plus an entry for no style, which comes first.
  EXPECT_EQ(hair.names.size(), 18u);
  EXPECT_EQ(hair.names[0], "h2");
  EXPECT_EQ(hair.current, 0u);
  he.hair_style = 60;  // beyond the build's 17 styles
  // An oversized style is held to the last entry, 17.
  EXPECT_EQ(list(look, he, 2, {}).current, 17u);
  she.hair_style = 3;
  EXPECT_EQ(list(look, she, 2, {}).names[0], "h20");
  // The entry for no style shifts the rest by one, so style 3 is entry 4.
  EXPECT_EQ(list(look, she, 2, {}).current, 4u);
}

}  // namespace
}  // namespace cab_lists_test
}  // namespace kovo_game::cab_view
