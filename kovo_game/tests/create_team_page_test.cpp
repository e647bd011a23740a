// The team builders' drawing: the player-picking page on the create-team layout and the wizard's
// welcome, naming and logo panels.
#include <string>
#include <vector>

#include "kovo_game/pages/my_team/create_team.hpp"
#include "kovo_game/tests/choose_support.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace create_team_page_test {
namespace {

namespace ct = kovo_game::create_team;
using kovo_game::look::Piece;
using kovo_game_test::element;
using kovo_game_test::with;
using Strings = std::vector<std::string>;

constexpr std::uint32_t kSize = 24u << 16;  // a meter element's size: 0 wide, 24 high

// Layout 53 with every element the page reads; the seven fonts are 8 units a glyph, font 2's lines
// 16 high and 20 apart.
struct TeamPage : kovo_game_test::PickerDrawing {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();

  TeamPage() {
    fonts();
    for (auto& f : look.fonts)
      for (char c : std::string("abcdefghijklmnopqrstuvwxyz'\"-"))
        f.glyphs[static_cast<std::uint8_t>(c)] = f.glyphs['A'];
    prematch();
    kovo_assets::font::Layout layout;
    layout.class_ = 53;
    auto& e = layout.elements;
    e.push_back(element(53, 0, 0, {}, 0));
    e.push_back(element(34, 320, 40));
    e.push_back(element(6, 40, 60));
    e.push_back(element(26, 600, 60));
    e.push_back(element(7, 60, 60));
    e.push_back(element(28, 580, 60));
    e.push_back(element(32, 100, 100));
    e.push_back(element(33, 100, 200, {{10, 0xFF112233u}}));
    for (std::uint32_t k = 0; k < 10; ++k)
      e.push_back(element(10 + k, static_cast<std::int16_t>(100 + 60 * (k % 5)), k < 5 ? 130 : 230));
    for (std::uint32_t j = 0; j < 5; ++j)
      e.push_back(element(20 + j, static_cast<std::int16_t>(100 + 60 * j), 400));
    e.push_back(element(35, 50, 130));
    e.push_back(element(1, 50, 230));
    e.push_back(element(9, 400, 300));
    e.push_back(element(30, 600, 300, {{13, 3u}}));
    const std::array<std::uint32_t, 7> meters{29, 2, 25, 0, 31, 3, 27};
    for (std::size_t k = 0; k < meters.size(); ++k)
      e.push_back(element(meters[k], 450, static_cast<std::int16_t>(320 + 20 * k), {{4, kSize}}));
    e.push_back(element(0xFFFF, 500, 20, {{14, 0x1D01u}}, 4, 2));  // a fixed text: createteam.txt, line 1
    e.push_back(element(0xFFFF, 500, 30, {{14, 0x1D09u}}, 4));     // a line the file lacks
    look.layouts = {layout};
    look.texts["createteam.txt"] = {"CREATE", "PICK", "LEAGUE", "", "", "", "LOCALS"};

    disc.players.resize(240);
    for (auto& p : disc.players) p.portrait = 150;  // group 2: a player's tile reads bg2, an empty one bg0
    auto& al = disc.players[5];
    al.firstName = "AL";
    al.lastName = "BEE";
    al.heightIn = 74;
    al.weightLb = 210;
    al.ratings = {9, 0, 9, 30, 81, 91, 0, 50, 0, 0, 0};  // Shots 9, Dunks 9, Power 81, Blocks 91
  }

  ct::Category category(std::size_t count, std::uint64_t title = 2) const {
    ct::Category c;
    for (std::size_t i = 0; i < count; ++i) c.players.push_back(i);
    c.title_line = title;
    return c;
  }
  Strings draw(const ct::TeamView& view, std::uint64_t shown = 0) {
    return dump(ct::pieces(look, labels, images, nullptr, disc, view, shown));
  }
};

ct::TeamView wizard(ct::Category c, std::uint64_t scroll = 0) {
  ct::TeamView v;
  v.category = std::move(c);
  v.scroll = scroll;
  return v;
}

TEST(CreateTeamPage, TheGridShowsTwoRowsFromTheScrollWithArrowsWhereMoreLie) {
  TeamPage page;
  // Twelve players at scroll 1: slots 0 to 4 show players 5 to 9, slots 5 and 6 players 10 and 11.
  auto all = page.draw(wizard(page.category(12), 1));
  EXPECT_EQ(with(all, "BG"),
            (Strings{"BG2 50,86 150,174", "BG2 110,86 210,174", "BG2 170,86 270,174", "BG2 230,86 330,174",
                     "BG2 290,86 390,174", "BG2 50,186 150,274", "BG2 110,186 210,274"}));
  EXPECT_EQ(with(all, "up"), (Strings{"up 42,125.5 58,134.5"}));
  EXPECT_TRUE(with(all, "down").empty());  // 1 x 5 + 10 = 15 is not below 12
  // At the top only the way down shows; an empty category shows neither, and no tile.
  all = page.draw(wizard(page.category(12)));
  EXPECT_TRUE(with(all, "up").empty());
  EXPECT_EQ(with(all, "down"), (Strings{"down 42,225.5 58,234.5"}));
  all = page.draw(wizard(page.category(0)));
  EXPECT_TRUE(with(all, "up").empty());
  EXPECT_TRUE(with(all, "down").empty());
  EXPECT_TRUE(with(all, "BG").empty());
  EXPECT_EQ(with(all, "\"LEAGUE\""), (Strings{"\"LEAGUE\" f2 FF00ACFB 296,45 to 344"}));
  EXPECT_EQ(with(all, "fill0").size(), 7u);  // every meter empty
  EXPECT_EQ(with(all, "bg0").size(), 5u);    // five empty roster slots
}

TEST(CreateTeamPage, PickedPlayersStayInTheGridDimmedAndFillTheRoster) {
  TeamPage page;
  auto view = wizard(page.category(12));
  view.picks = {3, 1, 7};
  const auto all = page.draw(view);
  const Strings grid = with(all, "BG");
  ASSERT_EQ(grid.size(), 10u);
  EXPECT_EQ(grid[1], "BG2 110,86 210,174 tint 1.000 0.498");
  EXPECT_EQ(grid[2], "BG2 170,86 270,174");
  EXPECT_EQ(grid[3], "BG2 230,86 330,174 tint 1.000 0.498");
  // The wizard's strip: three players and two slots still to fill, all at full strength.
  EXPECT_EQ(with(all, "bg"), (Strings{"bg2 75,378 125,422", "bg2 135,378 185,422", "bg2 195,378 245,422",
                                      "bg0 255,378 305,422", "bg0 315,378 365,422"}));
}

TEST(CreateTeamPage, TheCrewStripShowsTheCareerPlayerDimmedAndTwoPlacesForMates) {
  TeamPage page;
  ct::TeamView view;
  view.category = page.category(10, 6);
  view.crew = true;
  view.fixed = 200;
  view.picks = {4};
  const auto all = page.draw(view);
  EXPECT_EQ(with(all, "bg"),
            (Strings{"bg2 75,378 125,422 tint 1.000 0.498", "bg2 135,378 185,422", "bg0 195,378 245,422",
                     "bg0 255,378 305,422 tint 1.000 0.498", "bg0 315,378 365,422 tint 1.000 0.498"}));
  // The crew page's title is blue-grey and it has no shoulder hints.
  EXPECT_EQ(with(all, "\"LOCALS\""), (Strings{"\"LOCALS\" f2 FFBEA088 296,45 to 344"}));
  EXPECT_TRUE(with(all, "tab").empty());
}

TEST(CreateTeamPage, TheWizardShowsItsShoulderTabsAndButtonsAndTheRowsTeamNames) {
  TeamPage page;
  kovo_game::look::ButtonAtlas atlas;
  atlas.image = page.named("buttons");
  for (int i = 0; i < 7; ++i) atlas.icons.push_back({{0.0f, 0.0f}, {10.0f + i, 12.0f}});
  page.look.buttons = atlas;
  page.look.prematch->common0_t0_f1 = {page.named("tab L"), page.named("tab R"), {30, 20}};
  auto c = page.category(12);
  c.row_names = {"FIRST", "SECOND", "THIRD"};
  const auto all = page.draw(wizard(c, 1));
  EXPECT_EQ(with(all, "tab"), (Strings{"tab L 25,50 55,70", "tab R 585,50 615,70"}));
  EXPECT_EQ(with(all, "buttons"), (Strings{"buttons 52.5,54 67.5,66", "buttons 572,54 588,66"}));
  // The second row's name in its element's own colour.
  EXPECT_EQ(with(all, "\"SECOND\""), (Strings{"\"SECOND\" f2 FFBBDCDC 100,100 to 148"}));
  EXPECT_EQ(with(all, "\"THIRD\""), (Strings{"\"THIRD\" f2 FF332211 100,200 to 140"}));
  EXPECT_TRUE(with(all, "\"FIRST\"").empty());
}

TEST(CreateTeamPage, ThePlayerUnderTheCursorShowsHisNamesSizeAndMeters) {
  TeamPage page;
  auto view = wizard(page.category(12));
  view.row = 1;  // the cursor on player 5
  const auto all = page.draw(view);
  EXPECT_EQ(with(all, "\"AL\""), (Strings{"\"AL\" f2 FF00ACFB 400,300 to 416"}));
  EXPECT_EQ(with(all, "\"BEE\""), (Strings{"\"BEE\" f2 FF00ACFB 400,320 to 424"}));
  EXPECT_EQ(with(all, "\"6'2\"\""), (Strings{"\"6'2\"\" f3 FF00ACFB 568,300 to 600"}));
  EXPECT_EQ(with(all, "\"210 lbs\""), (Strings{"\"210 lbs\" f3 FF00ACFB 544,320 to 600"}));
  // Shots 9 is level 0 but Dunks 9 level 1; Power 81 is level 5 and Blocks 91 the top level.
  Strings meters;
  for (const auto& s : all)
    if (s.rfind("frame", 0) == 0 || s.rfind("FRAME", 0) == 0 || s.rfind("fill", 0) == 0) meters.push_back(s);
  EXPECT_EQ(Strings(meters.begin(), meters.begin() + 8),
            (Strings{"frame 450,308 520,332", "fill0 452,325 518,329", "frame 450,328 520,352",
                     "fill1 452,345 518,349", "frame 450,348 520,372", "fill5 452,365 518,369",
                     "FRAME 450,368 520,392", "fill6 452,385 518,389"}));
  EXPECT_EQ(ct::height_line(74), "6'2\"");
  EXPECT_EQ(ct::height_line(-14), "-1'-2\"");  // truncated toward zero
  EXPECT_EQ(ct::weight_line(210), "210 lbs");
}

TEST(CreateTeamPage, ACursorOffTheListOrOffTheTableShowsNoPlayer) {
  TeamPage page;
  auto view = wizard(page.category(3));
  view.column = 4;  // past the three players
  auto all = page.draw(view);
  EXPECT_TRUE(with(all, "cursor").empty());
  EXPECT_TRUE(with(all, "\"lbs\"").empty());
  EXPECT_EQ(with(all, "fill0").size(), 7u);
  view.category.players = {400};  // a player past the table keeps his tile but shows nothing else
  view.column = 0;
  all = page.draw(view);
  EXPECT_EQ(with(all, "cursor").size(), 1u);
  EXPECT_EQ(with(all, "fill0").size(), 7u);
}

TEST(CreateTeamPage, TheCursorPulsesOverFiftyTwoFrames) {
  TeamPage page;
  const std::vector<std::pair<std::uint64_t, std::string>> cases{
      {0, "cursor 70,101 130,159"},
      {26, "cursor 70,101 130,159 tint 1.000 0.490"},
      {27, "cursor 70,101 130,159 tint 1.000 0.510"},
      {51, "cursor 70,101 130,159 tint 1.000 0.980"},
      {52, "cursor 70,101 130,159"}};
  for (const auto& [frame, shown] : cases)
    EXPECT_EQ(with(page.draw(wizard(page.category(5)), frame), "cursor"), Strings{shown}) << frame;
}

TEST(CreateTeamPage, TheLayoutsFixedTextsAreTheDiscsAndNothingWithoutTheLayoutOrTheArt) {
  TeamPage page;
  const auto all = page.draw(wizard(page.category(5)));
  EXPECT_EQ(with(all, "\"PICK\""), (Strings{"\"PICK\" f0 FFB9A898 468,20 to 500"}));
  EXPECT_TRUE(with(all, "\"LOCALS\"").empty());

  TeamPage bare;
  bare.look.prematch.reset();
  EXPECT_TRUE(bare.draw(wizard(bare.category(5))).empty());
  TeamPage elsewhere;
  elsewhere.look.layouts[0].class_ = 52;
  EXPECT_TRUE(elsewhere.draw(wizard(elsewhere.category(5))).empty());
}

// --- The panels ---------------------------------------------------------------------------------

struct Panels : TeamPage {
  kovo_game::boards::Gm gm;
  kovo_game::boards::Panels panels;
  kovo_game::art::Art art;
  Panels() { gm.white = named("white"); }

  // The inked panel's content box, from its piece (the piece reaches 16 further left, right and
  // below, 33 above).
  static std::string box(const Piece& p) {
    return fmt::format("{},{} {},{}", p.rect.min_x + 16, p.rect.min_y + 33, p.rect.max_x - 16,
                       p.rect.max_y - 16);
  }
};

TEST(CreateTeamPanels, AOneWordWelcomeIsOneLineInAPanelAroundIt) {
  Panels d;
  d.look.texts["createteam.txt"].resize(26);
  d.look.texts["createteam.txt"][24] = "HI";
  const auto pieces = ct::welcome_pieces(d.look, d.gm, d.labels, d.images, d.panels, 0);
  const auto all = d.dump(pieces);
  ASSERT_GE(pieces.size(), 3u);
  EXPECT_EQ(all[0], "white 0,0 640,480 tint 0.000 0.782");
  // gh 16: T = 250 - (2 x 16 + 10) / 2 = 229, R = 229 + 16 + 10 = 255.
  EXPECT_EQ(Panels::box(pieces[1]), "70,189 570,311");
  EXPECT_EQ(with(all, "\"HI\""), (Strings{"\"HI\" f2 FFFFFFFF 110,229 to 126"}));
  EXPECT_EQ(with(all, "\"Continue\"").size(), 1u);
}

TEST(CreateTeamPanels, TheWelcomeWrapsAt420UnitsAndAWideWordStandsAlone) {
  Panels d;
  std::string text;
  for (int i = 0; i < 11; ++i) text += "ABCD  ";  // ten words fit in 392 units, eleven need 432
  text += std::string(60, 'W');
  d.look.texts["createteam.txt"].resize(26);
  d.look.texts["createteam.txt"][24] = text;
  const auto all = d.dump(ct::welcome_pieces(d.look, d.gm, d.labels, d.images, d.panels, 0));
  std::string ten = "ABCD";
  for (int i = 1; i < 10; ++i) ten += " ABCD";
  EXPECT_EQ(with(all, "\"" + ten + "\"").size(), 1u);
  EXPECT_EQ(with(all, "\"ABCD\"").size(), 1u);
  EXPECT_EQ(with(all, "\"" + std::string(60, 'W') + "\"").size(), 1u);

  Panels few;
  few.look.fonts.resize(2);
  EXPECT_EQ(few.dump(ct::welcome_pieces(few.look, few.gm, few.labels, few.images, few.panels, 0)),
            Strings{"white 0,0 640,480 tint 0.000 0.782"});
}

TEST(CreateTeamPanels, TheNamingPanelKeeps170To470UnlessThePromptIsWider) {
  Panels d;
  auto pieces = ct::keyboard_pieces(d.look, d.gm, d.labels, d.images, d.panels, "WHERE", "NYC", 0, 0);
  // py = 240 - (157 + 16) / 2 = 153.5; the divider from 179.5, the keys from 198.5.
  EXPECT_EQ(Panels::box(pieces[1]), "170,135.5 470,366.5");
  auto all = d.dump(pieces);
  EXPECT_EQ(all[2], "white 178,179.5 462,183.5 tint 0.259 1.000");
  EXPECT_EQ(with(all, "\"WHERE\""), (Strings{"\"WHERE\" f2 FFBBDCDC 300,153.5 to 340"}));
  EXPECT_EQ(with(all, "\"NYC\"").size(), 1u);  // the typed text heads the keyboard
  // A prompt of 33 glyphs is 264 wide and just fits; 34 widen the panel.
  pieces = ct::keyboard_pieces(d.look, d.gm, d.labels, d.images, d.panels, std::string(33, 'A'), "", 0, 0);
  EXPECT_EQ(Panels::box(pieces[1]), "170,135.5 470,366.5");
  pieces = ct::keyboard_pieces(d.look, d.gm, d.labels, d.images, d.panels, std::string(40, 'A'), "", 0, 0);
  EXPECT_EQ(Panels::box(pieces[1]), "142,135.5 498,366.5");
}

TEST(CreateTeamPanels, TheLogoCursorCoversTheWholeCellOfTheChoice) {
  Panels d;
  d.art.team_piece.resize(40);
  d.art.team_piece[34] = kovo_game::look::Picture{d.named("large 34"), {120, 60}};
  for (int i = 0; i < 39; ++i) d.art.logos.push_back(d.named("logo " + std::to_string(i)));
  const auto pieces = ct::logo_pieces(d.look, d.gm, d.labels, d.images, d.panels, d.art, 5, 0);
  const auto all = d.dump(pieces);
  // cy = 240 + 15; top = 255 - (60 + 2 x 58 + 34) / 2 = 150; cells 60 x 58 from y 234 and 302.
  EXPECT_EQ(Panels::box(pieces[1]), "110,120 530,390");
  EXPECT_EQ(with(all, "large"), (Strings{"large 34 260,150 380,210"}));
  EXPECT_EQ(with(all, "white 1"), (Strings{"white 118,220 522,224 tint 0.259 1.000"}));
  EXPECT_EQ(with(all, "logo 29 "), (Strings{"logo 29 152.5,236.5 207.5,289.5"}));
  EXPECT_EQ(with(all, "logo 34"), (Strings{"logo 34 152.5,304.5 207.5,357.5"}));
  EXPECT_EQ(with(all, "logo 38"), (Strings{"logo 38 432.5,304.5 487.5,357.5"}));
  EXPECT_TRUE(with(all, "logo 28").empty());
  EXPECT_EQ(with(all, "cursor"), (Strings{"cursor 150,302 210,360"}));
}

TEST(CreateTeamPanels, AMissingLargeLogoKeepsTheRoomOfOne200By80) {
  Panels d;
  const auto pieces = ct::logo_pieces(d.look, d.gm, d.labels, d.images, d.panels, d.art, 3, 0);
  const auto all = d.dump(pieces);
  // top = 255 - (80 + 116 + 34) / 2 = 140: the cells from 244 and 312.
  EXPECT_EQ(Panels::box(pieces[1]), "110,110 530,400");
  EXPECT_TRUE(with(all, "large").empty());
  EXPECT_EQ(with(all, "cursor"), (Strings{"cursor 360,244 420,302"}));
  // Without the pre-match art there is only the veil.
  d.look.prematch.reset();
  EXPECT_EQ(d.dump(ct::logo_pieces(d.look, d.gm, d.labels, d.images, d.panels, d.art, 3, 0)),
            Strings{"white 0,0 640,480 tint 0.000 0.782"});
}

}  // namespace
}  // namespace create_team_page_test
