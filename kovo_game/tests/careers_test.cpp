// The career slots page: the slot lists from the story, the layout's row anchors, the page's rows
// and pictures, and the dialog and help of a chosen slot.
#include "kovo_game/pages/career/careers.hpp"

#include <optional>
#include <string>
#include <vector>

#include "kovo_game/tests/choose_support.hpp"

#include <gtest/gtest.h>

namespace careers_test {
namespace {

namespace careers = kovo_game::careers;
using kovo_game_test::element;
using kovo_game_test::with;
using Strings = std::vector<std::string>;

std::vector<kovo_assets::db::Player> players(std::size_t count) {
  std::vector<kovo_assets::db::Player> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    out[i].firstName = "F" + std::to_string(i);
    out[i].lastName = "L" + std::to_string(i);
  }
  return out;
}

kovo_sim::career::story::CreatedBaller baller(std::uint8_t slot, std::string first) {
  kovo_sim::career::story::CreatedBaller b;
  b.slot = slot;
  b.first_name = std::move(first);
  return b;
}

TEST(CareerSlots, BallerNameJoinsOnlyTwoPlainNames) {
  EXPECT_EQ(careers::baller_name("JO", "KING"), "JO KING");
  EXPECT_EQ(careers::baller_name("JO", " KING"), "JO");
  EXPECT_EQ(careers::baller_name("", " KING"), " KING");
  EXPECT_EQ(careers::baller_name("JO", ""), "JO");
  EXPECT_EQ(careers::baller_name("", ""), "");
}

TEST(CareerSlots, BallerSlotsNameTheRecordsOfTheFirstSixSlots) {
  kovo_game::story::Story story;
  story.ballers = {baller(2, "A"), baller(2, "B"), baller(3, "C"), baller(7, "D")};
  const auto rows = careers::baller_slots(story, players(240));
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[2], (careers::Slot{"F236 L236", 0, false}));
  EXPECT_EQ(rows[3].name, "F237 L237");
  for (std::size_t i : {0, 1, 4, 5, 6, 7, 8, 9}) EXPECT_FALSE(rows[i].name) << i;
  // A roster of 237 records (up to 236) has no record for slot 3.
  const auto short_rows = careers::baller_slots(story, players(237));
  EXPECT_TRUE(short_rows[2].name);
  EXPECT_FALSE(short_rows[3].name);
}

// A career's name is that of the story's created baller who leads its crew, as the story holds
// him; a leader who is none of them (a disc player, an empty crew, a record past the table) names
// nobody, and the standing stays.
TEST(CareerSlots, CareerSlotsNameTheCreatedBallerLeadingTheCrew) {
  kovo_game::story::Story story;
  story.ballers = {baller(0, "ACE"), baller(3, "CY")};
  story.ballers[1].last_name = "ROE";
  kovo_sim::career::story::Career led;
  led.crew = {237, 9};
  led.event_points[0] = 15;
  led.reputation = 25;  // level 2: 20 points
  story.careers[1] = led;
  kovo_sim::career::story::Career empty_crew;
  empty_crew.event_points[3] = 7;
  story.careers[4] = empty_crew;
  kovo_sim::career::story::Career far;
  far.crew = {900};
  story.careers[6] = far;
  kovo_sim::career::story::Career disc_player;
  disc_player.crew = {5, 234};
  story.careers[7] = disc_player;
  // The running career answers for its slot.
  story.active_career = 8;
  story.crew = {234};
  const auto rows = careers::slots(story);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[1], (careers::Slot{"CY ROE", 35, false}));
  EXPECT_EQ(rows[4], (careers::Slot{"", 7, false}));
  EXPECT_EQ(rows[6], (careers::Slot{"", 0, false}));
  EXPECT_EQ(rows[7].name, "");
  EXPECT_EQ(rows[8].name, "ACE");
  EXPECT_FALSE(rows[0].name);
}

TEST(CareerSlots, NodesAreSortedStablyAndIncompleteOnesDropped) {
  std::vector<kovo_assets::font::Element> elements{
      element(1, 10, 20, {{33, 70}, {34, 2}}, 10), element(2, 30, 40, {{33, 70}, {34, 0}}, 10),
      element(3, 50, 60, {{33, 70}, {34, 1}}, 10), element(4, 70, 80, {{33, 70}, {34, 0}}, 10),
      element(5, 90, 90, {{33, 70}}, 10),          element(6, 1, 1, {{33, 55}, {34, 0}}, 10),
      element(7, 2, 2, {{33, 70}, {34, 0}}, 2),    element(8, 0, 0, {{33, 70}, {34, 3}}, 10)};
  elements[7].props.erase(3);  // no position
  const auto nodes = careers::nodes(elements);
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[0], (std::pair<std::uint32_t, glm::vec2>{0, {30, 40}}));
  EXPECT_EQ(nodes[1], (std::pair<std::uint32_t, glm::vec2>{0, {70, 80}}));
  EXPECT_EQ(nodes[2], (std::pair<std::uint32_t, glm::vec2>{1, {50, 60}}));
  EXPECT_EQ(nodes[3], (std::pair<std::uint32_t, glm::vec2>{2, {10, 20}}));
}

struct SlotsPage : testing::Test, kovo_game_test::PickerDrawing {
  std::optional<kovo_game::look::Picture> slot_picture;
  void SetUp() override {
    fonts();
    look.row_star = named("star");
    look.row_star_size = {6, 4};
    slot_picture = picture("slot", 40, 20);
    kovo_assets::font::Layout layout;
    layout.class_ = careers::kLayout;
    for (std::uint32_t i = 0; i < 10; ++i) {
      const auto y = static_cast<std::int16_t>(100 + 30 * i);
      // Each slot's nodes in reverse layout order: the sort puts them right.
      layout.elements.push_back(element(200 + i, 300, y, {{33, 70}, {34, 3 * i + 2}}, 10));
      layout.elements.push_back(element(300 + i, 100, y, {{33, 70}, {34, 3 * i + 1}}, 10));
      layout.elements.push_back(element(400 + i, 50, y, {{33, 70}, {34, 3 * i}}, 10));
      layout.elements.push_back(element(i, 0, 0, {}, 19));
      layout.elements.push_back(element(i + 10, 0, 0, {{13, 1}}, 19));
      layout.elements.push_back(element(i + 20, 0, 0, {}, 19, 2));
      layout.elements.push_back(element(i + 90, 500, y, {}, 3));
    }
    look.layouts = {layout};
  }
  Strings drawn(const std::vector<careers::Slot>& slots, std::uint64_t cursor) {
    return dump(careers::pieces(look, labels, images, slots, cursor, 0, slot_picture));
  }
};

TEST_F(SlotsPage, AFreshPageOffersANewBallerOnTheSelectedSlot) {
  const Strings all = drawn(std::vector<careers::Slot>(10), 0);
  // Slot 0: its number, the offer and "NEW" (right-aligned), lit; no slot picture.
  EXPECT_EQ(with(all, "\"1.\""), Strings{"\"1.\" f2 FF00ACFB 50,100 to 58"});
  EXPECT_EQ(with(all, "\"CREATE NEW BALLER\""), Strings{"\"CREATE NEW BALLER\" f1 FF00ACFB 100,100 to 236"});
  EXPECT_EQ(with(all, "\"NEW\""), Strings{"\"NEW\" f2 FF00ACFB 276,100 to 300"});
  // The nine others: "<empty>" unlit with the slot picture, no state row.
  EXPECT_EQ(with(all, "\"<empty>\"").size(), 9u);
  EXPECT_EQ(with(all, "\"<empty>\"").front(), "\"<empty>\" f1 FFBEA088 100,130 to 140");
  const Strings pictures = with(all, "slot");
  ASSERT_EQ(pictures.size(), 9u);
  EXPECT_EQ(pictures.front(), "slot 480,120 520,140");
  // The lit name row is starred; its stars come last.
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[all.size() - 2], "star 89,106 95,110");
  EXPECT_EQ(all.back(), "star 241,106 247,110");
}

TEST_F(SlotsPage, CareersShowTheirNamesAndProgress) {
  std::vector<careers::Slot> slots(10);
  slots[0] = {"JO KING", 123, false};
  slots[1] = {"", 40, false};
  slots[2] = {"AL", 500, true};
  look.texts["storymainmenu.txt"] = {"", "", "DONE", "%1d OF %2d"};
  const Strings all = drawn(slots, 5);
  EXPECT_EQ(with(all, "\"JO KING\""), Strings{"\"JO KING\" f1 FFBEA088 100,100 to 156"});
  EXPECT_EQ(with(all, "\"123 OF 500\"").size(), 1u);
  EXPECT_EQ(with(all, "\"40 OF 500\"").size(), 1u);
  EXPECT_EQ(with(all, "\"DONE\"").size(), 1u);
  // Only the seven empty slots that are not selected show the picture.
  EXPECT_EQ(with(all, "slot").size(), 6u);
  // The selected empty slot 5 offers a new baller, starred.
  EXPECT_EQ(with(all, "\"CREATE NEW BALLER\"").size(), 1u);
  EXPECT_EQ(with(all, "star").size(), 2u);
}

TEST_F(SlotsPage, MissingNodesStylesOrLayoutDropRows) {
  auto& elements = look.layouts[0].elements;
  std::erase_if(elements, [](const auto& e) { return e.id == 10 && e.kind == 19; });  // slot 0's name style
  // Nodes 21 and up (slots 7 to 9) are gone.
  std::erase_if(elements, [](const auto& e) { return e.kind == 10 && e.props.at(34) >= 21; });
  const Strings all = drawn(std::vector<careers::Slot>(10), 0);
  EXPECT_TRUE(with(all, "\"CREATE").empty());
  EXPECT_EQ(with(all, "\"1.\"").size(), 1u);
  EXPECT_EQ(with(all, "\"7.\"").size(), 1u);
  EXPECT_TRUE(with(all, "\"8.\"").empty());
  EXPECT_EQ(with(all, "\"<empty>\"").size(), 6u);
  look.layouts[0].class_ = 53;
  EXPECT_TRUE(drawn(std::vector<careers::Slot>(10), 0).empty());
}

struct Dialog
    : testing::TestWithParam<std::tuple<std::optional<std::string>, bool, careers::Dialog, std::string>> {};

TEST_P(Dialog, RowsAndHelpOfAChosenSlot) {
  const auto& [name, edit_only, dialog, help] = GetParam();
  kovo_game::look::Look look;
  EXPECT_EQ(careers::dialog_rows(look, name, edit_only), dialog);
  EXPECT_EQ(careers::help(look, name, edit_only), help);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dialog,
    testing::Values(
        std::make_tuple(std::nullopt, false, careers::Dialog{"", {"Male", "Female", "Premade", "Cancel"}},
                        "Create New Baller."),
        std::make_tuple(std::optional<std::string>("JO"), true,
                        careers::Dialog{"JO", {"Edit Baller", "Edit Moves", "Cancel"}}, "Edit Baller."),
        std::make_tuple(std::optional<std::string>("JO"), false,
                        careers::Dialog{"JO", {"Continue Career", "Edit Baller", "Edit Moves", "Cancel"}},
                        "Enter Ru D Uverid Mode with JO.")));

TEST(CareerSlots, DialogTextsComeFromTheDisc) {
  kovo_game::look::Look look;
  look.texts["common.txt"] = {"", "", "", "", "", "BACK OUT"};
  look.texts["storymainmenu.txt"] = std::vector<std::string>(17, "");
  look.texts["storymainmenu.txt"][7] = "PLAY AS %1s NOW";
  look.texts["storymainmenu.txt"][16] = "GO ON";
  EXPECT_EQ(careers::dialog_rows(look, "X", false).rows.front(), "GO ON");
  EXPECT_EQ(careers::dialog_rows(look, "X", false).rows.back(), "BACK OUT");
  EXPECT_EQ(careers::help(look, "X", false), "PLAY AS X NOW");
}

}  // namespace
}  // namespace careers_test
