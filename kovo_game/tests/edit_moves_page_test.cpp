// The move editor's page: the panel values of its three pages, the pieces around the panel, the
// button combinations, and the question texts.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_game/pages/baller/edit_moves.hpp"
#include "kovo_game/tests/choose_support.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace edit_moves_page_test {
namespace {

namespace em = kovo_game::edit_moves;
using kovo_game_test::element;
using kovo_sim::career::story::CreatedBaller;

// Moves 0..92: layups 0..9, dunks 10..53, tricks 54..92; every move costs 2500 points. Of the
// card moves only 39's card (300 reward points) is in the card table.
kovo_game::setup::Disc disc_with_moves() {
  // The move number doubles as index, position and name, so an expected "MOVE29" can be traced
  // straight back to move 29 in every test below.
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  for (std::size_t m = 0; m < 93; ++m) {
    kovo_assets::db::Move move;
    move.index = m;
    move.name = "MOVE" + std::to_string(m);
    move.column2 = m < 10 ? 0 : m <= 53 ? 1 : 2;
    const bool two = (m >= 10 && m <= 25) || (m >= 54 && m <= 67);
    const bool three = (m >= 26 && m <= 48) || (m >= 68 && m <= 83);
    // The layups and the two "two" ranges get 2, the "three" ranges 3 and what is left 4. Move 20
    // gets 2, move 39 gets 3, and moves 49 to 53 and 84 to 92 get 4. The expected lists depend on
    // these bounds: group 0 offers dunks 10 to 25, group 1 starts at 26.
    move.column3 = m < 10 || two ? 2 : three ? 3 : 4;
    move.column4 = 2500;
    disc.moves.push_back(move);
  }
  kovo_assets::db::Card priced;
  priced.id = 8;
  priced.unlock = 300;
  disc.cards = {priced};
  return disc;
}

// Each slot holds a move whose column3 fits its place: slot 0 of the dunks and tricks a 4, slots 1
// to 4 a 3, slots 5 to 10 a 2. The slotted moves drop out of the pick lists, so changing one here
// shifts the expected rows of step two.
CreatedBaller baller() {
  CreatedBaller b;
  b.layups = {0, 1, 2, 3, 4, 5};
  b.dunks = {49, 26, 27, 48, 28, 10, 11, 12, 13, 14, 15};
  b.tricks = {89, 68, 69, 70, 71, 54, 55, 56, 57, 58, 59};
  return b;
}

// Tests change `edited` or `scroll` first and then call view(), so that one page can be shown in
// several states.
struct Page {
  kovo_game::setup::Disc disc = disc_with_moves();
  kovo_game::story::Story story;
  CreatedBaller edited = baller();
  std::array<std::uint64_t, 2> scroll{};

  // The cursor counts slots on step one and list entries when picking, which is why the slot field
  // falls back to 0 while picking. The 2000 points are fewer than the 2500 a move costs, so price
  // and total can't be mistaken for each other.
  em::View view(std::uint64_t group, bool picking, std::uint64_t cursor, bool browsing = false) const {
    return em::View{picking, cursor, em::GROUPS[group],    disc, story,
                    edited,  scroll, picking ? 0 : cursor, 2000, browsing};
  }
};

// A lit row gets " *" at its end, so one comparison checks the texts, their order and the
// highlight together.
std::vector<std::string> row_texts(const kovo_game::cab_view::Values& v) {
  std::vector<std::string> out;
  for (const auto& r : v.rows) out.push_back(r.text + (r.lit ? " *" : ""));
  return out;
}

bool hides(const kovo_game::cab_view::Values& v, std::uint32_t id) {
  return std::find(v.hidden.begin(), v.hidden.end(), id) != v.hidden.end();
}

// "(none)" stands for an element that was given no text at all, which an empty string would not
// tell apart from a blank text.
std::string text_at(const kovo_game::cab_view::Values& v, std::uint32_t id) {
  for (const auto& [at, text] : v.texts)
    if (at == id) return text;
  return "(none)";
}

TEST(MovePageValues, OneSlotGroupShowsOneNumberedRowAndHidesBothArrows) {
  const Page page;
  const kovo_game::look::Look look;
  const auto v = em::values(look, page.view(2, false, 0));
  EXPECT_EQ(row_texts(v), (std::vector<std::string>{"1.  MOVE49 *"}));
  // Each slot row takes two element ids: the text at 21, 23 or 25 and the button combination at
  // the id after it.
  EXPECT_EQ(v.rows[0].at, 21u);
  EXPECT_EQ(v.rows[0].style, 152u);
  EXPECT_TRUE(hides(v, 4));
  EXPECT_TRUE(hides(v, 5));
  // Dimming applies to the rows beside the lit one, and here the lit row is the only one.
  EXPECT_TRUE(v.dimmed.empty());
  EXPECT_EQ(text_at(v, 147), "MOVE49");
  EXPECT_EQ(v.caption, "Step 1:  Pick a move to replace.");
  ASSERT_EQ(v.pictures.size(), 15u);
  EXPECT_EQ(v.pictures[0].state, kovo_game::cab_view::PanelPicture::kNothing);
  EXPECT_EQ(v.pictures[5].id, 101u);
  EXPECT_EQ(v.pictures[5].row, 6);
  EXPECT_EQ(v.pictures[5].col, 9);
  EXPECT_EQ(v.pictures[14].id, 112u);
  EXPECT_EQ(v.pictures[14].row, 1);
}

TEST(MovePageValues, SlotWindowFollowsTheCursorPastTheStoredOffset) {
  const Page page;
  kovo_game::look::Look look;
  look.texts["editplyr_moves.txt"] = std::vector<std::string>(14);
  look.texts["editplyr_moves.txt"][2] = "Pick a %1s";
  look.texts["editplyr_moves.txt"][11] = "  layup ";
  // The stored offset is 0 but the cursor is on slot 5. Three rows fit, so the window moves to 5 -
  // 2 = 3 and shows slots 3 to 5, numbered from 1 as 4 to 6.
  const auto v = em::values(look, page.view(6, false, 5));
  EXPECT_EQ(row_texts(v), (std::vector<std::string>{"4.  MOVE3", "5.  MOVE4", "6.  MOVE5 *"}));
  // These are the text and combination ids of the two unlit rows. Arrow 4 stays because slots lie
  // above the window, and arrow 5 goes because the last slot is showing.
  EXPECT_EQ(v.dimmed, (std::vector<std::uint32_t>{21, 22, 23, 24}));
  EXPECT_FALSE(hides(v, 4));
  EXPECT_TRUE(hides(v, 5));
  EXPECT_EQ(v.caption, "Pick a layup");  // the noun trimmed
}

TEST(MovePageValues, EmptySlotNamesNothing) {
  Page page;
  // 255 marks a slot without a move. The row keeps its number and highlight, while the name
  // element gets no text.
  page.edited.dunks[0] = 255;
  const kovo_game::look::Look look;
  const auto v = em::values(look, page.view(2, false, 0));
  EXPECT_EQ(row_texts(v), (std::vector<std::string>{"1.   *"}));
  EXPECT_EQ(text_at(v, 147), "(none)");
}

TEST(MovePageValues, MoveListArrowsShowOnlyWhenTheListRunsOn) {
  const kovo_game::look::Look look;
  Page seven;  // nine of moves 10..25 slotted: 19..25 are left
  // Moves 16 to 18 sit in slots 1 to 3, outside the slots that hold the other two-point moves, and
  // still leave the list: a move slotted anywhere among the dunks is not offered again.
  seven.edited.dunks = {49, 16, 17, 18, 26, 10, 11, 12, 13, 14, 15};
  auto v = em::values(look, seven.view(0, true, 0));
  // Seven entries fill the seven rows exactly, the boundary at which neither arrow is needed.
  EXPECT_EQ(v.rows.size(), 7u);
  EXPECT_EQ(v.rows[6].at, 453u);
  EXPECT_EQ(v.rows[6].style, 260u);
  EXPECT_TRUE(hides(v, 460));
  EXPECT_TRUE(hides(v, 461));

  Page eight;
  // Slotting 26 and 27 in place of 18 and 26 leaves 18 to 25, eight entries for seven rows, so the
  // lower arrow appears.
  eight.edited.dunks = {49, 16, 17, 26, 27, 10, 11, 12, 13, 14, 15};
  v = em::values(look, eight.view(0, true, 0));
  EXPECT_TRUE(hides(v, 460));
  EXPECT_FALSE(hides(v, 461));
  // Cursor 7 pushes the window down by one: 18 scrolls off the top, 19 to 25 remain and the arrows
  // swap.
  v = em::values(look, eight.view(0, true, 7));
  EXPECT_EQ(v.rows.front().text, "MOVE19");
  EXPECT_EQ(v.rows.back().text + (v.rows.back().lit ? "*" : ""), "MOVE25*");
  EXPECT_FALSE(hides(v, 460));
  EXPECT_TRUE(hides(v, 461));
  EXPECT_EQ(v.caption, "Step 2:  Pick a new move.");
}

TEST(MovePageValues, StepTwoPricesTheHighlightedMoveAndClampsTheTotal) {
  const kovo_game::look::Look look;
  Page page;
  // Group 1 offers the buyable 29 first: 26 to 28 and 48 are slotted.
  em::View v = page.view(1, true, 0);
  auto values = em::values(look, v);
  EXPECT_EQ(text_at(values, 147), "MOVE29");
  EXPECT_EQ(text_at(values, 19), "Item: 2,500 DP");
  EXPECT_EQ(text_at(values, 3), "Total: 2,000 DP");

  // Owning the move sets its price to 0 but leaves it first in the list, so cursor 0 still points
  // at 29.
  page.edited.unlocked_moves = {29};  // owned: usable, nothing to pay
  values = em::values(look, page.view(1, true, 0));
  EXPECT_EQ(text_at(values, 19), "Item: 0 DP");

  // The total is held within the unsigned 32-bit range: a debt shows as 0, and five billion as
  // 4,294,967,295.
  const std::array<std::int64_t, 2> points{-40, 5'000'000'000};
  const std::array<std::string, 2> shown{"Total: 0 DP", "Total: 4,294,967,295 DP"};
  for (std::size_t i = 0; i < points.size(); ++i) {
    em::View w = page.view(1, true, 0);
    w.points = points[i];
    EXPECT_EQ(text_at(em::values(look, w), 3), shown[i]);
  }

  // A cursor past the list: no highlighted move and no price.
  values = em::values(look, page.view(1, true, 99));
  // The name is left out while the price is still written as 0, so a cursor beyond the list must
  // not be used to look up a move.
  EXPECT_EQ(text_at(values, 147), "(none)");
  EXPECT_EQ(text_at(values, 19), "Item: 0 DP");
}

TEST(MovePageValues, LockedMovesReadAsLockedOnStepTwoAndTheCatalogue) {
  const kovo_game::look::Look look;
  const Page page;
  // Group 1's pick list ends with its unavailable card moves: 39 (card priced) first.
  const auto list = em::pick_list(page.disc, page.story, page.edited, em::GROUPS[1]);
  // If 39 were absent, this would be the list's size, a cursor past the end. The name would then
  // read "(none)" and the check for "Locked" would fail rather than pass by accident.
  const auto at = static_cast<std::uint64_t>(std::find(list.begin(), list.end(), 39) - list.begin());
  auto values = em::values(look, page.view(1, true, at));
  EXPECT_EQ(text_at(values, 147), "Locked");
  EXPECT_EQ(text_at(values, 19), "Item: 0 DP");

  // The catalogue lists the card moves last; 39 is the first of them.
  const auto browse = em::browse_list(em::GROUPS[1]);
  const auto b = static_cast<std::uint64_t>(std::find(browse.begin(), browse.end(), 39) - browse.begin());
  values = em::values(look, page.view(1, true, b, true));
  EXPECT_EQ(text_at(values, 147), "Locked");
  EXPECT_EQ(text_at(values, 19), "(none)");
  // Browsing buys nothing, so the total (3) and the price (19) are hidden as well as left without
  // a price text.
  EXPECT_TRUE(hides(values, 3));
  EXPECT_TRUE(hides(values, 19));
  EXPECT_FALSE(hides(values, 145));
  EXPECT_EQ(values.caption, "Preview the highlighted move.");
  values = em::values(look, page.view(1, true, 0, true));
  // Move 26 is slotted, so the pick list leaves it out, yet it heads the catalogue.
  EXPECT_EQ(text_at(values, 147), "MOVE26");  // the catalogue does not care what he owns
}

TEST(MoveCombos, FramesFollowTheTableOrder) {
  EXPECT_EQ(em::combo_frames(em::slot_combo(0, 0)), (std::vector<std::uint64_t>{5, 8, 6, 7, 0}));
  // Two different bits can share a picture. Each bit keeps its own entry, so the frame is listed
  // twice.
  EXPECT_EQ(em::combo_frames(0x10 | 0x200), (std::vector<std::uint64_t>{1, 1}));
  EXPECT_TRUE(em::combo_frames(0).empty());
  // 0x1C000 is three bits, 0x4000, 0x8000 and 0x10000, held together with the base button 0x10.
  EXPECT_EQ(em::slot_combo(1, 1), 0x10u | 0x1C000u);
  EXPECT_EQ(em::slot_combo(2, 0), 0x80u | 0x0C000u);
  EXPECT_EQ(em::slot_combo(2, 6), 0x80u);  // past the layup table: the base button alone
  EXPECT_EQ(em::slot_combo(0, 11), 0x80u);
}

// Provides what a combination needs: a button sheet and two fonts, the plus signs being drawn with
// font 1.
struct ComboDrawing : kovo_game_test::PickerDrawing {
  ComboDrawing() {
    auto f = kovo_game_test::eight_wide_font();
    f.glyphs['+'] = f.glyphs['A'];
    look.fonts = {f, f};
    kovo_game::look::ButtonAtlas sheet;
    sheet.image = named("glyphs");
    // Icon i starts at x = 10 * i, so a drawn piece's source corner tells which frame it shows: 50
    // means frame 5.
    for (int i = 0; i < 18; ++i)
      sheet.icons.push_back({glm::vec2(10.0f * i, 0.0f), glm::vec2(10.0f * i + 10.0f, 12.0f)});
    look.buttons = sheet;
  }
};

TEST(MoveCombos, DrawsGlyphsJoinedByPlusSignsEndingAtThePoint) {
  ComboDrawing d;
  const std::uint32_t bits = em::slot_combo(0, 0);
  // Five glyphs 10 wide and four separators of 8 + ("+" 8 wide) - 5.
  EXPECT_EQ(em::combo_width(d.look, bits), 94.0f);
  std::vector<kovo_game::look::Piece> pieces;
  em::combo(pieces, d.look, d.labels, d.images, bits, 300.0f, 100.0f, 1.0f);
  // The given x is the right edge and y the middle: 300 - 94 = 206 is where the first glyph
  // starts. Each plus begins 2 after a glyph and the next glyph 1 after the plus, which makes the
  // separator's 2 + 8 + 1 = 11.
  EXPECT_EQ(d.dump(pieces), (std::vector<std::string>{
                                "glyphs 206,94 216,106",
                                "\"+\" f1 FFBBDCDC 218,92 to 226",
                                "glyphs 227,94 237,106",
                                "\"+\" f1 FFBBDCDC 239,92 to 247",
                                "glyphs 248,94 258,106",
                                "\"+\" f1 FFBBDCDC 260,92 to 268",
                                "glyphs 269,94 279,106",
                                "\"+\" f1 FFBBDCDC 281,92 to 289",
                                "glyphs 290,94 300,106",
                            }));
  EXPECT_EQ(pieces[0].source->min, glm::vec2(50.0f, 0.0f));  // frame 5 first
  EXPECT_EQ(pieces[8].source->min, glm::vec2(0.0f, 0.0f));   // the base button last

  pieces.clear();
  // Brightness scales the colour and leaves the alpha. At 159/255 the text's BB (187) becomes 74
  // (116, rounded down) and DC (220) becomes 89 (137).
  em::combo(pieces, d.look, d.labels, d.images, 0x10 | 0x200, 100.0f, 50.0f, 159.0f / 255.0f);
  EXPECT_EQ(d.dump(pieces), (std::vector<std::string>{
                                "glyphs 69,44 79,56 tint 0.624 1.000",
                                "\"+\" f1 FF748989 81,42 to 89",
                                "glyphs 90,44 100,56 tint 0.624 1.000",
                            }));
}

TEST(MoveCombos, MissingSheetOrFontDrawsNothing) {
  ComboDrawing d;
  d.look.buttons->icons.resize(7);  // frames 6, 7 and 0 remain; 8 is missing but still counted
  // Three bits make two separators of 11. The two glyphs still on the sheet add 20, and the
  // missing one adds no width though its separator stays, giving 42.
  EXPECT_EQ(em::combo_width(d.look, 0x80 | 0x8000 | 0x10000), 10.0f + 11.0f + 10.0f + 11.0f);
  d.look.buttons.reset();
  EXPECT_EQ(em::combo_width(d.look, 0x80), 0.0f);
  std::vector<kovo_game::look::Piece> pieces;
  em::combo(pieces, d.look, d.labels, d.images, 0x80, 10.0f, 10.0f, 1.0f);
  EXPECT_TRUE(pieces.empty());
  ComboDrawing one_font;
  one_font.look.fonts.resize(1);
  // The plus sign needs the second font, and without it even a single button that has no plus
  // measures 0.
  EXPECT_EQ(em::combo_width(one_font.look, 0x80), 0.0f);
}

TEST(MovePageExtra, StepOneVeilsOtherRowsAndDrawsEachSlotsCombination) {
  ComboDrawing d;
  d.fonts();
  // The page's texts reach font 3, beyond the two fonts of the constructor, so the plus sign is
  // set again on the fonts in use now.
  for (auto& f : d.look.fonts) f.glyphs['+'] = f.glyphs['A'];
  auto plain = d.named("plain");
  // Elements 22, 24 and 26 are the right ends of the three rows' combinations, 143 places the
  // title and 360 styles it: its property 13 picks font 3, and its last value 1 centres the text
  // on x 190.
  const kovo_game::cab_view::Elements layout{element(22, 330, 180, {}, 10), element(24, 330, 258, {}, 10),
                                             element(26, 330, 334, {}, 10), element(143, 190, 100, {}, 10),
                                             element(360, 0, 0, {{13, 3}}, 4, 1)};
  Page page;
  // Group 2 has one slot: two empty row positions are veiled too.
  auto [under, over] = em::extra(d.look, d.labels, d.images, plain, layout, page.view(2, false, 0));
  EXPECT_EQ(d.dump(under), (std::vector<std::string>{"plain 51,227 332,299 tint 0.000 0.780",
                                                     "plain 51,303 332,375 tint 0.000 0.780"}));
  const auto dumps = d.dump(over);
  // Category 4: four shoulder buttons and the dunk base, ending at element 22.
  EXPECT_EQ(kovo_game_test::with(dumps, "glyphs").size(), 5u + 2u);
  // Five glyphs and four plus signs come first, so index 8 is the base button. It ends at element
  // 22's x of 330 and is centred on its y of 180.
  EXPECT_EQ(dumps[8], "glyphs 320,174 330,186");
  EXPECT_EQ(dumps[9], "glyphs 99,103 109,115");    // shoulder glyph 5
  EXPECT_EQ(dumps[10], "glyphs 274,103 284,115");  // shoulder glyph 6
  EXPECT_EQ(dumps[11], "\"Moves\" f3 FF00ACFB 170,100 to 210");

  // Six layup slots, the cursor on the middle row: rows above and below dimmed.
  page.scroll[0] = 1;
  // Slot 2 already lies within the window of slots 1 to 3, so the stored offset of 1 is kept and
  // the lit row is the middle one.
  auto [under2, over2] = em::extra(d.look, d.labels, d.images, plain, layout, page.view(6, false, 2));
  EXPECT_EQ(d.dump(under2), (std::vector<std::string>{"plain 51,149 332,221 tint 0.000 0.780",
                                                      "plain 51,303 332,375 tint 0.000 0.780"}));
  // Slots 1..3: three pairs (two glyphs and the base each), the middle at full brightness.
  const auto glyphs = kovo_game_test::with(d.dump(over2), "glyphs");
  ASSERT_EQ(glyphs.size(), 9u + 2u);
  // Glyphs 0 to 2 belong to the dimmed first row and 3 to 5 to the lit one, whose dump has no tint
  // because it is drawn at full brightness.
  EXPECT_NE(glyphs[0].find("tint 0.624"), std::string::npos);
  EXPECT_EQ(glyphs[3].find("tint"), std::string::npos);
}

TEST(MovePageExtra, TitleAndCatalogueBackdrop) {
  kovo_game_test::PickerDrawing d;
  d.fonts();
  auto plain = d.named("plain");
  d.look.texts["editplyr_moves.txt"] = std::vector<std::string>(24);
  d.look.texts["editplyr_moves.txt"][5] = "DUNKS";
  d.look.texts["editplyr_moves.txt"][17] = " BIG DUNKS ";
  const kovo_game::cab_view::Elements layout{element(143, 190, 100, {}, 10), element(360, 0, 0, {}, 4, 0)};
  const Page page;
  auto [under, over] = em::extra(d.look, d.labels, d.images, plain, layout, page.view(1, true, 0));
  EXPECT_TRUE(under.empty());
  EXPECT_EQ(d.dump(over), (std::vector<std::string>{"\"DUNKS\" f2 FFBBDCDC 190,100 to 230"}));
  auto [u2, catalogue] = em::extra(d.look, d.labels, d.images, plain, layout, page.view(1, true, 0, true));
  EXPECT_EQ(d.dump(catalogue), (std::vector<std::string>{"\"BIG DUNKS\" f2 FF00ACFB 190,100 to 262",
                                                         "plain 53,368 332,395 tint 0.004 1.000"}));
  // Without the style element there is no title.
  auto [u3, none] = em::extra(d.look, d.labels, d.images, plain, {layout[0]}, page.view(1, true, 0));
  EXPECT_TRUE(none.empty());
}

TEST(MoveAsk, WordsPutInThePriceAndTheMoveName) {
  const Page page;
  kovo_game::look::Look look;
  using Kind = em::Ask::Kind;
  // The result pairs the text with a width: 350 for the two questions that name a move, 250 for
  // the short locked notice.
  EXPECT_EQ(em::Ask::words({Kind::Unlock, 30, 1500}, look, page.disc),
            std::make_pair(std::string("Use 1,500 development points to unlock MOVE30?"), 350.0f));
  EXPECT_EQ(em::Ask::words({Kind::Unlock, 30, 999}, look, page.disc).first,
            "Use 999 development points to unlock MOVE30?");
  EXPECT_EQ(
      em::Ask::words({Kind::Short, 30, 0}, look, page.disc),
      std::make_pair(std::string("You do not have enough development points to unlock MOVE30."), 350.0f));
  EXPECT_EQ(em::Ask::words({Kind::Locked, 0, 0}, look, page.disc),
            std::make_pair(std::string("This move is currently locked."), 250.0f));
  // The disc's line wins; every marker is replaced, and a move past the table has no name.
  look.texts["editplyr.txt"] = std::vector<std::string>(23);
  // "%2S" takes the move's name and "%1d" the grouped price, in whatever order and number the line
  // has them. Move 200 is beyond the 93 in the table, so its name is empty and just the spaces
  // around it remain.
  look.texts["editplyr.txt"][4] = "%2S for %1d? %1d DP buys %2S";
  EXPECT_EQ(em::Ask::words({Kind::Unlock, 200, 1500}, look, page.disc).first, " for 1,500? 1,500 DP buys ");

  EXPECT_EQ(em::Ask::rows(Kind::Unlock, look), (std::vector<std::string>{"Yes", "No"}));
  EXPECT_EQ(em::Ask::rows(Kind::Short, look), (std::vector<std::string>{"Continue"}));
  look.texts["common.txt"] = std::vector<std::string>(21);
  look.texts["common.txt"][2] = "OUI";
  look.texts["common.txt"][3] = "NON";
  look.texts["common.txt"][20] = "OK";
  EXPECT_EQ(em::Ask::rows(Kind::Unlock, look), (std::vector<std::string>{"OUI", "NON"}));
  EXPECT_EQ(em::Ask::rows(Kind::Locked, look), (std::vector<std::string>{"OK"}));
}

}  // namespace
}  // namespace edit_moves_page_test
