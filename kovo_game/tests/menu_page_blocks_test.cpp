#include <array>
#include <vector>

#include "base/panic.hpp"
#include "kovo_game/look/dialog.hpp"
#include "kovo_game/menu/draw/draw.hpp"
#include "kovo_game/menu/draw/draw_pages.hpp"
#include "kovo_game/menu/flows/credits.hpp"
#include "kovo_game/pages/career/bracket_view.hpp"
#include "kovo_game/pages/career/careers.hpp"
#include "kovo_game/pages/career/event_intro.hpp"
#include "kovo_game/pages/career/map_view.hpp"
#include "kovo_game/pages/career/region_view.hpp"
#include "kovo_game/pages/my_team/game_data.hpp"
#include "kovo_game/pages/options/diagram.hpp"
#include "kovo_game/pages/play/choosecourt.hpp"
#include "kovo_game/settings/trax.hpp"
#include "kovo_game/tests/choose_support.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace menu_page_blocks_test {
namespace {

using namespace kovo_game::menu;
using Strings = std::vector<std::string>;

TEST(MenuPageBlocks, RatingsBecomeTenPipBars) {
  struct Case {
    std::int16_t rating;
    std::uint8_t level;
  };
  for (const Case c : {Case{94, 9}, Case{95, 10}, Case{-3, 0}, Case{0, 0}, Case{4, 0}, Case{5, 1},
                       Case{99, 10}, Case{250, 10}})
    EXPECT_EQ(bar_level(c.rating), c.level) << c.rating;
}

TEST(MenuPageBlocks, TheCrewMemberUnderTheCursorGivesTheSevenSkills) {
  auto disc = kovo_game_test::empty_disc();
  kovo_assets::db::Player p;
  p.ratings = {10, 0, 20, 30, 40, 50, 60, 70, 0, 0, 0};
  disc.players = {kovo_assets::db::Player{}, p};
  kovo_game::story::Story story;
  story.crew = {1, 7};
  const auto bars = crew_bars(story, disc, nullptr, 0);
  ASSERT_EQ(bars.size(), 7u);
  const std::vector<std::pair<std::string, std::uint8_t>> want{{"Shots", 1},   {"Dunks", 2},  {"Power", 4},
                                                               {"Blocks", 5},  {"Steals", 6}, {"Handles", 7},
                                                               {"Rebounds", 3}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(bars[i].label, want[i].first);
    EXPECT_EQ(bars[i].level, want[i].second) << want[i].first;
  }
  EXPECT_TRUE(crew_bars(story, disc, nullptr, 1).empty());  // player 7 is past the table
  EXPECT_TRUE(crew_bars(story, disc, nullptr, 2).empty());  // past the crew
  kovo_game::look::Look look;
  look.texts["common.txt"] = std::vector<std::string>(12, "");
  look.texts["common.txt"][10] = "SHOOTING";
  EXPECT_EQ(crew_bars(story, disc, &look, 0)[0].label, "SHOOTING");
}

kovo_assets::font::Element row_node(std::uint32_t number, std::uint16_t x, std::uint16_t y) {
  kovo_assets::font::Element e;
  e.kind = 10;
  e.props[33] = 55;
  e.props[34] = number;
  e.props[3] = static_cast<std::uint32_t>(x) | static_cast<std::uint32_t>(y) << 16;
  return e;
}

TEST(MenuPageBlocks, OptionsShowEightRowsFromTheScroll) {
  kovo_game::look::Look look;
  kovo_assets::font::Layout layout;
  layout.class_ = 40;
  // Sixteen row nodes, listed out of order: their numbers set the pairs.
  for (std::uint32_t n = 16; n-- > 0;)
    layout.elements.push_back(row_node(n, static_cast<std::uint16_t>(n % 2 == 0 ? 100 : 400),
                                       static_cast<std::uint16_t>(100 + 30 * (n / 2))));
  look.layouts.push_back(layout);
  const auto rows = option_rows(look, 7);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows.front().row, 7u);
  EXPECT_EQ(rows.back().row, 14u);
  EXPECT_EQ(rows.front().label.x, 100);
  EXPECT_EQ(rows.front().value.x, 400);
  EXPECT_EQ(rows.front().label.y, 100);
  EXPECT_EQ(rows[1].label.y, 130);
  EXPECT_EQ(option_rows(look, 0).size(), 8u);
  EXPECT_EQ(option_rows(look, 12).size(), 3u);  // rows 12 to 14
  EXPECT_TRUE(option_rows(look, 15).empty());
  look.layouts[0].elements.resize(5);  // two whole pairs left
  EXPECT_EQ(option_rows(look, 0).size(), 2u);
}

TEST(MenuPageBlocks, TheHighlightPulses) {
  EXPECT_EQ(highlight(0) >> 24, 255u);
  EXPECT_EQ(highlight(26) >> 24, 125u);
  EXPECT_EQ(highlight(27) >> 24, 130u);
  EXPECT_EQ(highlight(52) >> 24, 255u);
  EXPECT_EQ(highlight(0) & 0xFFFFFFu, 0x00ACFBu);
}

// --- The team and player pickers -----------------------------------------------------------------

kovo_game::setup::MatchSetup seated_setup() {
  using kovo_game::controls::Device;
  kovo_game::setup::MatchSetup setup;
  const Device pad = Device::of_pad(engine::Entity{4, 0});
  setup.seats = {{pad, 1}, {Device::keyboard(), 0}, {Device::keyboard(), 1}};
  setup.teams = {12, 20};
  return setup;
}

TEST(MenuPageBlocks, ADevicePlaysItsFirstSeat) {
  using kovo_game::controls::Device;
  const auto setup = seated_setup();
  EXPECT_EQ(device_seat(setup, Device::keyboard()), 1u);
  EXPECT_EQ(device_seat(setup, Device::of_pad(engine::Entity{4, 0})), 0u);
  EXPECT_EQ(device_seat(setup, Device::of_pad(engine::Entity{5, 0})), 0u);  // no seat
  EXPECT_EQ(device_seat(kovo_game::setup::MatchSetup{}, Device::keyboard()), 0u);
}

TEST(MenuPageBlocks, PlayerSidesTakeTheirPersonsFromTheSeatsOrTheirDevices) {
  using kovo_game::controls::Device;
  const auto setup = seated_setup();
  Menus menus;
  menus.pickers[0].devices = {Device::keyboard(), Device::of_pad(engine::Entity{4, 0})};
  menus.pickers[0].seats = {std::nullopt, std::nullopt};
  menus.pickers[0].turn = 1;
  auto sides = player_sides(menus, setup);
  EXPECT_EQ(sides[0].persons, (std::vector<std::uint64_t>{1, 0}));
  EXPECT_EQ(sides[0].owner, 0u);
  EXPECT_EQ(sides[0].picker, &menus.pickers[0]);
  EXPECT_TRUE(sides[1].persons.empty());
  EXPECT_FALSE(sides[1].owner.has_value());
  menus.pickers[0].seats = {2u, 3u};
  menus.pickers[0].turn = 0;
  sides = player_sides(menus, setup);
  EXPECT_EQ(sides[0].persons, (std::vector<std::uint64_t>{2, 3}));
  EXPECT_EQ(sides[0].owner, 2u);
}

TEST(MenuPageBlocks, TeamSidesAreReadyBeforeThePickingSideAndWaitingAfterIt) {
  using kovo_game::chooseteam::Cell;
  using kovo_game::chooseteam::Side;
  const auto setup = seated_setup();
  Menus menus;
  menus.team_scroll = {4, 5};
  // Team 20 in cell 9 of the page's grid, the first empty cell 5.
  std::vector<Cell> grid(12, Cell::of(1));
  grid[5] = Cell::empty();
  grid[9] = Cell::of(20);
  auto sides = team_sides(1, 9, menus, setup, grid);
  EXPECT_EQ(sides[0], (Side{Side::State::Ready, 1u, 0, 0, 12}));
  EXPECT_EQ(sides[1], (Side{Side::State::Picking, 0u, 9, 5, 20}));
  sides = team_sides(0, 3, menus, setup, grid);
  EXPECT_EQ(sides[0], (Side{Side::State::Picking, 1u, 3, 4, 12}));
  EXPECT_EQ(sides[1], (Side{Side::State::Waiting, std::nullopt, 9, 1, 20}));
  // A waiting side whose team is not in the grid sits on the first empty cell.
  grid[9] = Cell::of(2);
  EXPECT_EQ(team_sides(0, 3, menus, setup, grid)[1], (Side{Side::State::Waiting, std::nullopt, 5, 0, 20}));
  // A side without seats has no owner.
  auto computer = setup;
  computer.seats.resize(1);
  EXPECT_FALSE(team_sides(0, 0, menus, computer, grid)[0].owner.has_value());
}

TEST(MenuPageBlocks, TheOtherSideFollowsItsStoredPick) {
  using kovo_game::chooseteam::Cell;
  using kovo_game::chooseteam::Side;
  const auto setup = seated_setup();  // home team 12, away team 20
  const std::vector<Cell> grid(16, Cell::of(1));
  struct Case {
    std::size_t team_cell;  // where the away team stands in the stored grid; past it: absent
    std::size_t empty_cell;
    bool finished;
    Side away;
  };
  const Case cases[] = {
      {9, 12, false, {Side::State::Picking, 0u, 9, 1, 20}},
      {7, 12, false, {Side::State::Picking, 0u, 7, 0, 20}},
      {8, 12, false, {Side::State::Picking, 0u, 8, 1, 20}},
      {99, 13, false, {Side::State::Picking, 0u, 13, 2, 20}},  // not in the grid: the first empty cell
      {9, 12, true, {Side::State::Ready, 0u, 6, 0, 20}},       // finished: on the stored cell
  };
  for (const Case& c : cases) {
    Menus menus;
    menus.team_scroll = {4, 5};
    TeamPick pick;
    pick.cells.assign(16, Cell::of(3));
    pick.cells[c.empty_cell] = Cell::empty();
    if (c.team_cell < pick.cells.size()) pick.cells[c.team_cell] = Cell::of(20);
    pick.cell = 6;
    pick.finished = c.finished;
    menus.stored_picks[1] = pick;
    const auto sides = team_sides(0, 3, menus, setup, grid);
    EXPECT_EQ(sides[0], (Side{Side::State::Picking, 1u, 3, 4, 12})) << c.team_cell;
    EXPECT_EQ(sides[1], c.away) << c.team_cell;
  }
  // A finished home pick shows ready while the away side chooses.
  Menus menus;
  menus.stored_picks[0] = TeamPick{{}, 2, true};
  EXPECT_EQ(team_sides(1, 0, menus, setup, grid)[0], (Side{Side::State::Ready, 1u, 2, 0, 12}));
  // Each online pick starts without stored picks.
  menus.begin_online_pick(OnlineSides{{1}, 0}, setup, kovo_game_test::empty_disc(), kovo_game::story::Save{});
  EXPECT_FALSE(menus.stored_picks[0].has_value());
}

struct PickerBlocks : testing::Test, kovo_game_test::PickerDrawing {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::setup::MatchSetup setup = seated_setup();
  kovo_game::story::Story story;
  kovo_game::options::Options options;
  kovo_game::audio::AudioSettings volumes;
  kovo_game::art::Art art;
  Menus menus;
  void SetUp() override {
    fonts();
    prematch();
    disc.teams.resize(49);
    disc.players.resize(40);
    for (auto& t : disc.teams) t.players = {1, 2, 3};
    art.logos.push_back(named("logo"));
    kovo_assets::font::Layout layout;
    layout.class_ = 29;
    layout.elements = {kovo_game_test::element(60, 10, 10, {{4, 100u | 100u << 16}}),
                       kovo_game_test::element(61, 330, 10, {{4, 100u | 100u << 16}})};
    look.layouts = {layout};
  }
  Strings drawn(Page page, std::uint64_t cursor, const kovo_game::art::Art* with_art) {
    std::vector<kovo_game::look::Piece> out;
    const PageSources from{look,  labels,  images,  with_art, menus,   disc,          setup,
                           story, options, volumes, 0,        nullptr, named("white")};
    page_blocks(out, Entry{page, cursor}, Entry{page, cursor}, from);
    return dump(out);
  }
};

TEST_F(PickerBlocks, ChooseTeamDrawsTheHomePanelOnTheRightThenTheAwayPanel) {
  const Strings all = drawn(Page::choose_team(0), 5, &art);
  // Home picks on the right in seat 1's colour; away waits on the left, shaded.
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front(), "panel2 324,93 328,399");
  EXPECT_EQ(kovo_game_test::with(all, "panel0").front(), "panel0 53,93 57,399");
  EXPECT_EQ(kovo_game_test::with(all, "white"), Strings{"white 53,97 316,418 tint 0.000 0.780"});
  EXPECT_EQ(kovo_game_test::with(all, "\"HOME\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"AWAY\"").size(), 1u);
  EXPECT_TRUE(drawn(Page::choose_team(0), 5, nullptr).empty());
}

TEST_F(PickerBlocks, LeagueTeamDrawsOnePickingPanel) {
  story.league_held = 7;
  const Strings all = drawn(Page(PageKind::LeagueTeam), 0, &art);
  EXPECT_EQ(kovo_game_test::with(all, "panel1").size(), 4u);
  EXPECT_EQ(kovo_game_test::with(all, "\"AWAY\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "cursor").size(), 1u);
}

TEST_F(PickerBlocks, ChoosePlayersDrawsBothPickers) {
  menus.pickers[0].tiles = {kovo_game::choose::Tile::available(1)};
  menus.pickers[0].devices = {kovo_game::controls::Device::keyboard()};
  const Strings all = drawn(Page(PageKind::ChoosePlayers), 0, nullptr);
  // The away picker on the left in the keyboard seat's colour (seat 1: family 2), the computer
  // picker uncoloured on the right.
  EXPECT_EQ(kovo_game_test::with(all, "panel"), (Strings{"panel2 10,10 110,110", "panel0 330,10 430,110"}));
  EXPECT_EQ(kovo_game_test::with(all, "cursor").size(), 1u);
}

TEST_F(PickerBlocks, UpdateTeamDrawsTheCrewAndTheOffersCandidates) {
  kovo_assets::font::Layout layout;
  layout.class_ = 96;
  layout.elements = {kovo_game_test::element(53, 10, 10, {{4, 100u | 50u << 16}}),
                     kovo_game_test::element(54, 330, 10, {{4, 100u | 50u << 16}, {8, 0}})};
  look.layouts.push_back(layout);
  story.crew = {234, 5};
  menus.update = UpdateTeam{{7, 8, 9}, 3, 0, std::nullopt, 0};
  // Stage 1 picks a candidate: the cursor is on the right.
  const Strings all = drawn(Page::update_team(1), 2, nullptr);
  EXPECT_EQ(kovo_game_test::with(all, "panel"), (Strings{"panel0 10,10 110,60", "panel1 330,10 430,60"}));
  EXPECT_EQ(kovo_game_test::with(all, "cursor"), Strings{"cursor 429,243 485,293"});
  EXPECT_EQ(kovo_game_test::with(all, "overlay").size(), 10u);
  menus.update.reset();
  EXPECT_EQ(kovo_game_test::with(drawn(Page::update_team(2), 1, nullptr), "cursor"),
            Strings{"cursor 139,195 195,245"});
}

// The controller page is the diagram of the layout player's button layout, with the side shown,
// the cursor row and the vibration switch.
TEST_F(PickerBlocks, TheControllerPageDrawsTheLayoutPlayersDiagram) {
  look.buttons = kovo_game::look::ButtonAtlas{named("sheet"), {}};
  look.texts["contconfig.txt"] = std::vector<std::string>(12, "");
  look.texts["contconfig.txt"][8] = "PLAYER %1N";
  look.texts["contconfig.txt"][9] = "LAYOUT A";
  look.texts["contconfig.txt"][10] = "LAYOUT B";
  look.texts["contconfig.txt"][11] = "LAYOUT C";
  menus.layout_player = 2;
  menus.layout_focus = 2;
  options.bytes[2] = 7;  // past the last layout, as a save may hold it: shown as the last
  const auto drawn_with = [&](bool vibration) {
    std::vector<kovo_game::look::Piece> out;
    PageSources from{look,  labels,  images,  nullptr, menus,   disc,           setup,
                     story, options, volumes, 0,       nullptr, named("white"), nullptr};
    from.vibration = vibration;
    const Entry top{Page(PageKind::ControllerLayout), 3};
    page_blocks(out, top, top, from);
    return dump(out);
  };
  const Strings all = drawn_with(false);
  EXPECT_EQ(all, dump(kovo_game::diagram::pieces(look, labels, images, 2, 2, 2, 3, false)));
  EXPECT_EQ(kovo_game_test::with(all, "sheet 80,180 336,436").size(), 1u) << "the pad picture";
  EXPECT_EQ(kovo_game_test::with(all, "\"LAYOUT C\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"PLAYER 3\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"Trick Counter\"").size(), 1u) << "the combinations";
  EXPECT_EQ(kovo_game_test::with(all, "\"Vibration  OFF\" f2 FFFFFFFF").size(), 1u) << "the cursor row";
  EXPECT_EQ(kovo_game_test::with(drawn_with(true), "\"Vibration  ON\"").size(), 1u);
  menus.layout_player = 4;
  EXPECT_THROW(drawn_with(true), kovo_base::Panic);
}

// The reward cards page: its texts at the rewards layout's elements and the enlarged card, drawn
// from the front or, once the flip shows it, the back, narrowed as the flip turns it.
struct RewardBlocks : PickerBlocks {
  kovo_game::rewards_view::BigCard big;
  kovo_game::rewards_view::Turn turn;
  kovo_game::look::ImageHandle front, back;
  kovo_game::boards::Gm gm;
  kovo_game::boards::Panels panels;
  void SetUp() override {
    PickerBlocks::SetUp();
    gm.white = named("white");
    look.texts["common.txt"] = {"", "", "YES", "NO"};
    kovo_assets::font::Layout layout;
    layout.class_ = 20;
    layout.elements = {kovo_game_test::element(27, 320, 40, {}, 2, 1), kovo_game_test::element(20, 100, 400),
                       kovo_game_test::element(19, 500, 400), kovo_game_test::element(50, 300, 440)};
    look.layouts = {layout};
    std::vector<std::string> poster(30);
    poster[9] = "Moves";
    poster[10] = "Legends";
    poster[19] = "POINTS";
    poster[20] = "%1d of %2d";
    poster[21] = "Card %1d/%2d";
    poster[26] = "Turn";
    look.texts["poster.txt"] = poster;
    // Two free cards of kind 0 and a priced one of kind 1.
    disc.cards = {kovo_assets::db::Card{1, 0, 0, 0, 0, 0}, kovo_assets::db::Card{2, 0, 0, 0, 0, 0},
                  kovo_assets::db::Card{3, 1, 0, 500, 0, 0}};
    story.reward_points = 12345;
    front = named("front");
    back = named("back");
    big.card = kovo_game::rewards_view::CardPicture{front, 200.0f, 100.0f, 5};
    turn.back = kovo_game::rewards_view::CardPicture{back, 100.0f, 200.0f, 4};
  }
  std::vector<kovo_game::look::Piece> pieces(PageKind top_kind, const kovo_game::art::Art* with_art) {
    const Page top = top_kind == PageKind::DevelopmentAsk ? Page::development_ask(7) : Page(top_kind);
    std::vector<kovo_game::look::Piece> out;
    PageSources from{look,  labels,  images,  with_art, menus,   disc,          setup,
                     story, options, volumes, 0,        nullptr, named("white")};
    from.big_card = &big;
    from.turn = &turn;
    from.gm = &gm;
    from.panels = &panels;
    page_blocks(out, Entry{top, 0}, Entry{Page(PageKind::Rewards), 0}, from);
    return out;
  }
  // The enlarged card's rectangle, when drawn.
  std::optional<kovo_game::look::Rect> card_rect(const std::vector<kovo_game::look::Piece>& all,
                                                 const kovo_game::look::ImageHandle& side) {
    std::optional<kovo_game::look::Rect> out;
    for (const auto& p : all)
      if (p.image == side) {
        EXPECT_FALSE(out.has_value()) << "drawn twice";
        out = p.rect;
      }
    return out;
  }
};

TEST_F(RewardBlocks, TheGridShowsTheTabTitleThePointsAndTheCounter) {
  menus.rewards.tab = 0;
  menus.rewards.column = 1;
  const Strings all = dump(pieces(PageKind::Rewards, &art));
  // The title centred on its element in the highlight at full strength; the points 9 units after
  // their label (6 glyphs of 8), grouped.
  EXPECT_EQ(kovo_game_test::with(all, "\"Legends\""), Strings{"\"Legends\" f1 FF00ACFB 292,40 to 348"});
  EXPECT_EQ(kovo_game_test::with(all, "\"POINTS\""), Strings{"\"POINTS\" f1 FFD7F4F6 100,400 to 148"});
  EXPECT_EQ(kovo_game_test::with(all, "\"12,345\""), Strings{"\"12,345\" f1 FF00ACFB 157,400 to 205"});
  EXPECT_EQ(kovo_game_test::with(all, "\"2 of 2\"").size(), 1u);
  EXPECT_TRUE(kovo_game_test::with(all, "\"Turn\"").empty());
  EXPECT_FALSE(card_rect(pieces(PageKind::Rewards, &art), front).has_value());  // not enlarged
  // The buy question's page shows the same card page beneath it.
  EXPECT_EQ(dump(pieces(PageKind::RewardAsk, &art)), all);
  // Without the art or the rewards layout the page draws nothing of its own.
  EXPECT_TRUE(pieces(PageKind::Rewards, nullptr).empty());
  look.layouts[0].class_ = 21;
  EXPECT_TRUE(pieces(PageKind::Rewards, &art).empty());
}

TEST_F(RewardBlocks, TheEnlargedCardNarrowsAsItTurnsAndShowsTheSideTurnedUp) {
  menus.rewards.viewing = true;
  menus.rewards.card = 1;
  struct Case {
    float squash;
    std::uint8_t shown;
    bool back_side;
    float width, height, y;  // of the drawn card; width 0: none drawn
  };
  const float w = 200.0f * 1.1399318f, h = 100.0f * 0.9818182f;
  const Case cases[] = {
      {0.0f, 0, false, w, h, 216.0f},                                          // the landscape front face-on
      {0.5f, 0, false, w / 2, h, 216.0f},                                      // half turned
      {0.75f, 1, true, 100.0f * 1.1399318f / 4, 200.0f * 0.9818182f, 239.0f},  // the portrait back
      {0.0f, 1, true, 100.0f * 1.1399318f, 200.0f * 0.9818182f, 239.0f},       // turned over
      {1.0f, 0, false, 0.0f, 0.0f, 0.0f},                                      // edge-on: not drawn
  };
  for (const Case& c : cases) {
    turn.squash = c.squash;
    turn.shown = c.shown;
    const auto all = pieces(PageKind::Rewards, &art);
    const auto drawn = card_rect(all, c.back_side ? back : front);
    EXPECT_FALSE(card_rect(all, c.back_side ? front : back).has_value()) << c.squash;
    if (c.width == 0.0f) {
      EXPECT_FALSE(drawn.has_value()) << c.squash;
      continue;
    }
    ASSERT_TRUE(drawn.has_value()) << c.squash;
    EXPECT_NEAR(drawn->min_x, 322.0f - c.width / 2, 1e-3) << c.squash;
    EXPECT_NEAR(drawn->max_x, 322.0f + c.width / 2, 1e-3) << c.squash;
    EXPECT_NEAR(drawn->min_y, c.y - c.height / 2, 1e-3) << c.squash;
    EXPECT_NEAR(drawn->max_y, c.y + c.height / 2, 1e-3) << c.squash;
  }
  // A card without a back stays on its front when the flip shows the other side.
  turn = {};
  turn.shown = 1;
  EXPECT_TRUE(card_rect(pieces(PageKind::Rewards, &art), front).has_value());
  // The counter counts the viewable cards (the priced card is not owned) and the note shows.
  const Strings all = dump(pieces(PageKind::DevelopmentAsk, &art));
  EXPECT_EQ(kovo_game_test::with(all, "\"Card 2/2\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"Turn\"").size(), 1u);
  EXPECT_TRUE(kovo_game_test::with(all, "\"2 of 2\"").empty());
  // Nothing cut yet: no card.
  big.card.reset();
  EXPECT_FALSE(card_rect(pieces(PageKind::Rewards, &art), front).has_value());
}

TEST_F(RewardBlocks, TheQuestionsAskOverTheCardsPage) {
  // The buy question only while one is pending, its answers after the page's own pieces.
  EXPECT_TRUE(kovo_game_test::with(dump(pieces(PageKind::RewardAsk, &art)), "\"YES\"").empty());
  menus.reward_ask =
      kovo_game::rewards_view::Ask{kovo_game::rewards_view::Ask::Kind::Buy, "Use 500 points?", 3};
  Strings all = dump(pieces(PageKind::RewardAsk, &art));
  ASSERT_EQ(kovo_game_test::with(all, "\"YES\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"NO\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"Use 500 points?\"").size(), 1u);
  EXPECT_EQ(all.front().rfind("\"Legends\"", 0), 0u);
  // The recipients by name; one past the player table is our own broken rule.
  disc.players[5].firstName = "ANN";
  disc.players[5].lastName = "LEE";
  story.crew = {5};
  all = dump(pieces(PageKind::DevelopmentAsk, &art));
  EXPECT_EQ(kovo_game_test::with(all, "\"1. ANN LEE\"").size(), 1u);
  story.crew = {300};
  EXPECT_THROW((void)pieces(PageKind::DevelopmentAsk, &art), kovo_base::Panic);
}

// The grid of a card tab: the shown rows' card pictures at the picture elements 1 + row x per-row
// + column, the cursor's frame over the card under it (open, or for sale and past the list) in
// element 17's size, a card for sale's price line at element 18, the layout's button legend, and
// the film room's frame first, under everything.
TEST_F(RewardBlocks, TheGridShowsTheCardsTheCursorThePriceAndTheLegend) {
  auto& elements = look.layouts[0].elements;
  for (std::uint32_t e = 1; e <= 8; ++e)
    elements.push_back(kovo_game_test::element(e, static_cast<std::int16_t>(100 * e), 200, {}, 3));
  elements.push_back(kovo_game_test::element(17, 0, 0, {{4, 50u | 70u << 16}}, 3));
  elements.push_back(kovo_game_test::element(18, 320, 420));
  elements.push_back(kovo_game_test::element(90, 600, 450, {{13, 1}, {56, 0x0902}, {60, 0}}, 34));
  look.buttons = kovo_game::look::ButtonAtlas{named("buttons"), std::vector<engine::PixelRect>(8)};
  look.texts["poster.txt"][1] = "%1N POINTS";
  look.texts["poster.txt"][2] = "BUY";
  art.card_frames = {kovo_game::look::Picture{named("card0"), {40, 60}}};
  art.reward_cursor = std::array{kovo_game::look::Picture{named("sale"), {44, 64}},
                                 kovo_game::look::Picture{named("open"), {44, 64}}};
  Strings all = dump(pieces(PageKind::Rewards, &art));
  EXPECT_EQ(kovo_game_test::with(all, "card0"),
            (Strings{"card0 80,170 120,230", "card0 180,170 220,230"}));  // the two cards of tab 0
  EXPECT_EQ(kovo_game_test::with(all, "open"), Strings{"open 75,165 125,235"});
  EXPECT_TRUE(kovo_game_test::with(all, "\"500 POINTS\"").empty());  // an open card has no price
  EXPECT_EQ(kovo_game_test::with(all, "\"BUY\"").size(), 1u);
  // Tab 1's card is for sale.
  menus.rewards.tab = 1;
  all = dump(pieces(PageKind::Rewards, &art));
  EXPECT_EQ(kovo_game_test::with(all, "card0"), Strings{"card0 80,170 120,230"});
  EXPECT_EQ(kovo_game_test::with(all, "sale"), Strings{"sale 75,165 125,235"});
  EXPECT_EQ(kovo_game_test::with(all, "\"500 POINTS\"").size(), 1u);
  // Past the tab's list: the for-sale frame over the empty place, no price.
  menus.rewards.column = 2;
  all = dump(pieces(PageKind::Rewards, &art));
  EXPECT_EQ(kovo_game_test::with(all, "sale"), Strings{"sale 275,165 325,235"});
  EXPECT_TRUE(kovo_game_test::with(all, "\"500 POINTS\"").empty());
  // The film room's frame goes under the page, where a card is enlarged.
  std::vector<kovo_game::look::Piece> out;
  PageSources from{look,  labels,  images,  &art, menus,   disc,          setup,
                   story, options, volumes, 0,    nullptr, named("white")};
  from.film = named("film");
  page_blocks(out, Entry{Page(PageKind::Rewards), 0}, Entry{Page(PageKind::Rewards), 0}, from);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(dump(out.front()), "film 321.5,215.5 322.5,216.5");
}

// The trophies tab: the four slots' stars at elements 39 to 42, bright for a held trophy, and the
// selected slot's line 33 + t at its element 43 + t; no counter.
TEST_F(RewardBlocks, TheTrophiesTabShowsTheFourSlots) {
  auto& elements = look.layouts[0].elements;
  for (std::uint32_t t = 0; t < 4; ++t) {
    elements.push_back(kovo_game_test::element(39 + t, static_cast<std::int16_t>(100 + 100 * t), 200, {}, 3));
    elements.push_back(kovo_game_test::element(43 + t, static_cast<std::int16_t>(100 + 100 * t), 260));
  }
  look.row_star = named("star");
  look.row_star_size = {20, 20};
  look.texts["poster.txt"].resize(40);
  look.texts["poster.txt"][34] = "LEAGUE TROPHY";  // line 33 + 1
  story.league_complete = true;                    // trophy 1
  menus.rewards.tab = 5;
  menus.rewards.info = 1;
  const Strings all = dump(pieces(PageKind::Rewards, &art));
  EXPECT_EQ(kovo_game_test::with(all, "star"),
            (Strings{"star 90,190 110,210 tint 0.310 1.000", "star 190,190 210,210",
                     "star 290,190 310,210 tint 0.310 1.000", "star 390,190 410,210 tint 0.310 1.000"}));
  EXPECT_EQ(kovo_game_test::with(all, "\"LEAGUE TROPHY\"").size(), 1u);
  EXPECT_TRUE(kovo_game_test::with(all, "\"1 of").empty());
}

// The career views' pages: each draws what its career view draws, and nothing without its art.
struct CareerBlocks : testing::Test, kovo_game_test::PickerDrawing {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::setup::MatchSetup setup;
  kovo_game::story::Story story;
  kovo_game::options::Options options;
  kovo_game::audio::AudioSettings volumes;
  kovo_game::art::Art art;
  kovo_game::bracket_view::ScreenArt screen;
  Menus menus;

  static kovo_assets::font::Layout layout(std::int32_t number,
                                          std::vector<kovo_assets::font::Element> elements) {
    kovo_assets::font::Layout l;
    l.class_ = number;
    l.elements = std::move(elements);
    return l;
  }
  static kovo_assets::font::Element anchor(std::uint32_t number, std::int16_t y) {
    return kovo_game_test::element(0, 100, y, {{33, 70}, {34, number}}, 10);
  }

  void SetUp() override {
    fonts();
    prematch();
    using kovo_game_test::element;
    look.layouts = {
        layout(56, {element(1, 100, 300), element(2, 200, 300), element(21, 300, 100), element(12, 20, 380)}),
        layout(88, {element(110, 110, 1), element(111, 111, 1), element(20, 20, 4, {{14, 0x2000}})}),
        layout(54,
               {anchor(0, 100), anchor(1, 120), anchor(2, 140), anchor(3, 160), anchor(4, 180),
                anchor(5, 200), element(0, 0, 0, {}, 19), element(1, 0, 0, {}, 19), element(10, 0, 0, {}, 19),
                element(11, 0, 0, {}, 19), element(20, 0, 0, {}, 19), element(21, 0, 0, {}, 19)}),
        layout(kovo_game::region_view::kLayout, {element(15, 40, 100), element(14, 200, 150)}),
    };
    look.texts["singleko.txt"] = {"FIRST ROUND"};
    for (int n = 0; n < 16; ++n) screen.numbered.push_back(named(fmt::format("n{}", n)));
    screen.white = named("white");
    disc.players.resize(240);
    disc.players[234].firstName = "ZED";
    disc.players[234].lastName = "ONE";
    disc.teams.resize(36);
    disc.courts.resize(11);
    for (std::size_t c = 0; c < disc.courts.size(); ++c) disc.courts[c].name = fmt::format("COURT{}", c);
    for (std::size_t t = 0; t < 36; ++t) art.logos.push_back(named(fmt::format("logo{}", t)));
    art.team_piece.resize(36);
    story.crew = {234};
    story.ballers.push_back({});
    story.ballers.back().slot = 0;
  }
  Strings drawn(const Entry& top, const Entry& base, bool with_art = true) {
    std::vector<kovo_game::look::Piece> out;
    const PageSources from{look,
                           labels,
                           images,
                           with_art ? &art : nullptr,
                           menus,
                           disc,
                           setup,
                           story,
                           options,
                           volumes,
                           7,
                           nullptr,
                           named("white"),
                           with_art ? &screen : nullptr};
    page_blocks(out, top, base, from);
    return dump(out);
  }
  Strings drawn(const Entry& top, bool with_art = true) { return drawn(top, top, with_art); }
};

TEST_F(CareerBlocks, TheMapCityAndBracketPagesAreTheCareerPageDrawersPieces) {
  for (const Entry& top :
       {Entry{Page(PageKind::CityMap), 0}, Entry{Page::city(0), 1}, Entry{Page::tournament(2), 0}}) {
    const Strings want = dump(kovo_game::bracket_view::page_pieces(top.page, top.cursor, look, labels, images,
                                                                   screen, story, disc));
    ASSERT_FALSE(want.empty()) << name(top.page.kind);
    EXPECT_EQ(drawn(top), want) << name(top.page.kind);
    EXPECT_TRUE(drawn(top, false).empty()) << name(top.page.kind);
  }
  // The map's pieces are map_view's: New York's landmark and Philly's lock.
  const Strings map = drawn(Entry{Page(PageKind::CityMap), 0});
  EXPECT_EQ(kovo_game_test::with(map, "n14 200,300"), Strings{"n14 200,300 219,319"});
  EXPECT_EQ(kovo_game_test::with(map, "\"Win-Loss\"").size(), 1u);
}

TEST_F(CareerBlocks, TheSlotPagesListCareersOrCreatedBallersUnderTheBaseCursor) {
  const Entry careers{Page(PageKind::ChooseBaller), 1};
  const auto career_rows = kovo_game::careers::slots(story);
  const Strings want =
      dump(kovo_game::careers::pieces(look, labels, images, career_rows, 1, 7, std::nullopt));
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(drawn(careers), want);
  // A slot dialog over the list keeps the list under it.
  EXPECT_EQ(drawn(Entry{Page::career_slot(1), 0}, careers), want);
  const Entry ballers{Page(PageKind::CreateABaller), 0};
  const auto baller_rows = kovo_game::careers::baller_slots(story, disc.players);
  const Strings created =
      dump(kovo_game::careers::pieces(look, labels, images, baller_rows, 0, 7, std::nullopt));
  EXPECT_EQ(drawn(ballers), created);
  EXPECT_EQ(kovo_game_test::with(created, "\"ZED ONE\"").size(), 1u);
  EXPECT_TRUE(kovo_game_test::with(drawn(careers), "\"ZED ONE\"").empty());
}

TEST_F(CareerBlocks, TheLeaguePagesShowTheirRegion) {
  namespace rv = kovo_game::region_view;
  // LeagueChallenge: the region under the cursor, no game; LeagueRegion: its region, its game.
  const Strings challenge = drawn(Entry{Page(PageKind::LeagueChallenge), 3});
  EXPECT_EQ(challenge, dump(rv::pieces(look, labels, images, art, disc, rv::info(story, false, 3, 0), 7)));
  ASSERT_FALSE(challenge.empty());
  const Page region = Page::league_region(2);
  EXPECT_EQ(drawn(Entry{region, 4}),
            dump(rv::pieces(look, labels, images, art, disc, rv::info(story, true, 2, 4), 7)));
  EXPECT_NE(drawn(Entry{region, 4}), challenge);
  EXPECT_TRUE(drawn(Entry{region, 4}, false).empty());
}

TEST_F(CareerBlocks, TheSoundtrackListShowsFiveRowsWithValuesArrowsAndScrollMarks) {
  kovo_game::look::Arrows arrows;
  arrows.left = named("left");
  arrows.right = named("right");
  arrows.size = {10, 12};
  arrows.more_below = picture("more", 16, 8);
  look.arrows = arrows;
  options.bytes[25] = 1;  // the interactive music: songs one by one
  options.bytes[23] = 0;
  kovo_game::story::set_song_mask(options, 1u << 1);  // the second song off
  const std::string lit = fmt::format("{:08X}", highlight(7));
  Strings all = drawn(Entry{Page(PageKind::Trax), 1});
  // Rows 0 to 4: the experience switch, then songs; values right-aligned at 510, centred on the row.
  EXPECT_EQ(kovo_game_test::with(all, "\"Music Experience\""),
            Strings{"\"Music Experience\" f2 FFBEA088 92,120 to 220"});
  EXPECT_EQ(kovo_game_test::with(all, "\"Interactive\""),
            Strings{"\"Interactive\" f2 FFBEA088 422,120 to 510"});
  EXPECT_EQ(kovo_game_test::with(all, "\"Song\"").size(), 4u);
  EXPECT_EQ(kovo_game_test::with(all, "\"Song\" f2 " + lit + " 92,172").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"On\" f2 " + lit + " 494,172").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"Off\" f2 FFBEA088 486,224").size(), 1u);
  // The cursor's arrows stand off the wider of "On" and "Off" (24); more rows lie below.
  EXPECT_EQ(kovo_game_test::with(all, "left"), Strings{"left 463,174 473,186"});
  EXPECT_EQ(kovo_game_test::with(all, "right"), Strings{"right 525,174 535,186"});
  EXPECT_EQ(kovo_game_test::with(all, "more"), Strings{"more 70,362 86,370"});
  // Scrolled to the end: the last five rows, the mark above only, the rotation and the way out.
  menus.trax_scroll = 13;
  all = drawn(Entry{Page(PageKind::Trax), 17});
  EXPECT_EQ(kovo_game_test::with(all, "more"), Strings{"more 70,101 86,109"});
  EXPECT_EQ(kovo_game_test::with(all, "\"Song Rotation\" f2 FFBEA088 92,276").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"Random\" f2 FFBEA088").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"Exit\" f2 " + lit + " 92,328").size(), 1u);
  EXPECT_TRUE(kovo_game_test::with(all, "left").empty());  // the way out has no value
}

// The completion pages: their closing words, the values in place of their forms, the leader's
// names and reputation in the empty text elements, and a star on every kind 2 and 3 element.
TEST_F(CareerBlocks, TheCompletionPagesShowTheRecordTheLeaderAndStars) {
  using kovo_game_test::element;
  constexpr std::uint32_t kLeague = 0x1E00, kCareer = 0x1F00;  // qvdtcend.txt, bealegendend.txt
  look.layouts.push_back(
      layout(59, {element(1, 100, 40, {{14, kLeague}}, 4), element(2, 100, 80, {{14, kLeague | 2}}, 4),
                  element(3, 300, 80, {}, 4), element(4, 300, 120, {}, 4), element(5, 300, 160, {}, 4),
                  element(6, 400, 300, {}, 2)}));
  look.layouts.push_back(layout(
      60, {element(1, 100, 40, {{14, kCareer}}, 4), element(2, 100, 80, {{14, kCareer | 7}}, 4),
           element(3, 100, 120, {{14, kCareer | 9}}, 4), element(4, 300, 80, {}, 4),
           element(5, 300, 120, {}, 4), element(6, 300, 160, {}, 4), element(7, 0, 0, {{14, 0x0000}}, 4),
           element(8, 400, 300, {}, 2), element(9, 420, 300, {}, 3), element(10, 440, 300, {}, 1)}));
  look.texts["qvdtcend.txt"] = {"LEAGUE\\n CHAMPIONS"};
  look.texts["bealegendend.txt"] = {"A LEGEND", "", "", "", "", "", "", "%1d W %2d L"};
  look.texts["reputation.txt"] = {"R0", "R1", "R2", "R3"};
  look.row_star = named("star");
  look.row_star_size = {10, 10};
  story.wins = 12;
  story.losses = 3;
  story.tournaments_won = 1u << 2 | 1u << 3;
  story.special_cleared = 1u << 6 | 1u;  // events 10 (not counted) and 11
  story.reputation = 40;                 // level 3
  setup.rules.difficulty = kovo_sim::rules::Difficulty::Hard;

  const Strings career = drawn(Entry{Page::congratulations(1), 0});
  const auto line = [&](const Strings& all, const std::string& text) {
    const Strings found = kovo_game_test::with(all, "\"" + text + "\"");
    return found.size() == 1 ? found.front().substr(found.front().find(' ', text.size() + 2) + 1) : "";
  };
  // The fixed words, the values in their forms' elements, the names and reputation, the stars.
  EXPECT_EQ(career,
            (Strings{"\"A LEGEND\" f2 FFBBDCDC 100,40 to 164", "\"12 W 3 L\" f2 FFBBDCDC 100,80 to 164",
                     "\"3 / 16 COMPLETE\" f2 FFBBDCDC 100,120 to 220",  // no line 9: the English form
                     "\"ZED\" f2 FFBBDCDC 300,80 to 324", "\"ONE\" f2 FFBBDCDC 300,120 to 324",
                     "\"R3\" f2 FFBBDCDC 300,160 to 316", "star 395,295 405,305", "star 415,295 425,305"}));
  EXPECT_TRUE(kovo_game_test::with(career, "\"%").empty());  // no form is shown as it stands

  // A fresh career's leader has no reputation: the lowest name, or ROOKIE without the text.
  story.reputation = -20;
  EXPECT_NE(line(drawn(Entry{Page::congratulations(1), 0}), "R1"), "");
  look.texts.erase("reputation.txt");
  EXPECT_NE(line(drawn(Entry{Page::congratulations(1), 0}), "ROOKIE"), "");

  // The league: its reward points by difficulty, its two lines of words, the names, no reputation.
  for (const auto& [difficulty, points] : {std::pair{kovo_sim::rules::Difficulty::Easy, "1000"},
                                           std::pair{kovo_sim::rules::Difficulty::Medium, "1500"},
                                           std::pair{kovo_sim::rules::Difficulty::Hard, "2000"}}) {
    setup.rules.difficulty = difficulty;
    const Strings league = drawn(Entry{Page::congratulations(0), 0});
    EXPECT_NE(line(league, std::string(points) + " Reward Points"), "") << points;
    EXPECT_NE(line(league, "LEAGUE"), "");
    EXPECT_NE(line(league, "CHAMPIONS"), "");
    EXPECT_NE(line(league, "ONE"), "");
    EXPECT_TRUE(kovo_game_test::with(league, "\"ROOKIE\"").empty());
    EXPECT_EQ(kovo_game_test::with(league, "star").size(), 1u);
  }

  // Without a crew the names are empty; without the layout the page adds nothing.
  story.crew.clear();
  EXPECT_TRUE(kovo_game_test::with(drawn(Entry{Page::congratulations(0), 0}), "\"ZED\"").empty());
  look.layouts.pop_back();
  EXPECT_TRUE(drawn(Entry{Page::congratulations(1), 0}).empty());
}

}  // namespace
}  // namespace menu_page_blocks_test

namespace menu_page_blocks_test {
namespace {

using kovo_game::menu::PageKind;

// The team builders on a create-team layout of a title, one grid tile and one roster slot.
struct BuilderBlocks : testing::Test, kovo_game_test::PickerDrawing {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::setup::MatchSetup setup;
  kovo_game::story::Story story;
  kovo_game::options::Options options;
  kovo_game::audio::AudioSettings volumes;
  kovo_game::art::Art art;
  kovo_game::boards::Gm gm;
  kovo_game::boards::Panels panels;
  kovo_game::teams::TeamEditing editing;
  Menus menus;
  void SetUp() override {
    fonts();
    prematch();
    disc.players.resize(240);
    disc.teams.resize(3);
    for (auto& t : disc.teams) t.players = {1, 2, 3};
    for (int i = 0; i < 40; ++i) art.logos.push_back(named(fmt::format("logo{}", i)));
    gm.white = named("white");
    kovo_assets::font::Layout layout;
    layout.class_ = 53;
    layout.elements = {kovo_game_test::element(34, 320, 40), kovo_game_test::element(10, 100, 130),
                       kovo_game_test::element(20, 100, 400)};
    look.layouts = {layout};
    look.texts["createteam.txt"] = {"", "", "LEAGUE", "", "", "", "LOCALS"};
    look.texts["createteam.txt"].resize(18);
    look.texts["createteam.txt"][16] = "FROM";
    look.texts["createteam.txt"][17] = "NAME";
    look.texts["common.txt"] = {"", "", "YES", "NO"};
    look.texts["delete.txt"].resize(11);
    look.texts["delete.txt"][10] = "CREATE %1s";
    menus.crew_hometown = "NY";
    menus.crew_name = "BALLERS";
  }
  Strings drawn(Page page, bool dialogs = true) {
    std::vector<kovo_game::look::Piece> out;
    PageSources from{look,  labels,  images,  &art, menus,   disc,    setup,
                     story, options, volumes, 0,    nullptr, gm.white};
    if (dialogs) {
      from.gm = &gm;
      from.panels = &panels;
    }
    from.team_editing = &editing;
    page_blocks(out, Entry{page, 0}, Entry{page, 0}, from);
    return dump(out);
  }
};

TEST_F(BuilderBlocks, TheWizardDrawsItsCategoryAndThePanelOfItsStep) {
  menus.wizard_step = 1;
  Strings all = drawn(Page(PageKind::TeamWizard));
  EXPECT_EQ(kovo_game_test::with(all, "\"LEAGUE\"").size(), 1u);
  EXPECT_TRUE(kovo_game_test::with(all, "white").empty());  // no panel while picking
  // Each later step draws its panel over the page: the veil comes after the page's pieces.
  const std::vector<std::pair<std::uint8_t, std::string>> steps{
      {2, "\"FROM\""}, {3, "\"NAME\""}, {4, "logo34"}, {5, "\"YES\""}, {6, "\"CREATE NY BALLERS\""}};
  for (const auto& [step, shows] : steps) {
    menus.wizard_step = step;
    menus.logo_choice = 5;
    all = drawn(Page(PageKind::TeamWizard));
    EXPECT_EQ(kovo_game_test::with(all, "\"LEAGUE\"").size(), 1u) << int{step};
    EXPECT_EQ(kovo_game_test::with(all, shows).size(), 1u) << int{step};
    // Without the dialog panels' art the page shows alone.
    EXPECT_TRUE(kovo_game_test::with(drawn(Page(PageKind::TeamWizard), false), shows).empty()) << int{step};
  }
  // Step 0 is a new crew's welcome: the wizard takes it for its picking step, with no panel.
  menus.wizard_step = 0;
  all = drawn(Page(PageKind::TeamWizard));
  EXPECT_EQ(kovo_game_test::with(all, "\"LEAGUE\"").size(), 1u);
  EXPECT_TRUE(kovo_game_test::with(all, "white").empty());
  EXPECT_TRUE(kovo_game_test::with(all, "\"Continue\"").empty());
  EXPECT_EQ(kovo_game_test::with(drawn(Page(PageKind::CareerTeam)), "\"Continue\"").size(), 1u);
  // A category past the list draws nothing at all.
  menus.category = 9;
  EXPECT_TRUE(drawn(Page(PageKind::TeamWizard)).empty());
}

TEST_F(BuilderBlocks, TheCrewPageShowsTheLocalPoolWithTheCareerPlayerFirst) {
  menus.wizard_step = 1;
  menus.local_pool = {200, 201};
  story.crew = {234};
  disc.players[234].portrait = 234;  // a created player's background, group 9
  const Strings all = drawn(Page(PageKind::CareerTeam));
  EXPECT_EQ(kovo_game_test::with(all, "\"LOCALS\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "BG").size(), 1u);  // the grid's first tile
  EXPECT_EQ(kovo_game_test::with(all, "bg").front(), "bg9 75,378 125,422 tint 1.000 0.498");  // him, dimmed
}

TEST_F(BuilderBlocks, TheTeamEditorShowsTheEditedTeamsLogo) {
  EXPECT_TRUE(drawn(Page::team_editor(0)).empty());
  editing.team.emplace();
  editing.team->logo = 3;
  EXPECT_EQ(drawn(Page::team_editor(0)), Strings{"logo3 456,120 566,226"});
  editing.team->logo = 45;  // past the art's logos
  EXPECT_TRUE(drawn(Page::team_editor(0)).empty());
}

}  // namespace
}  // namespace menu_page_blocks_test

namespace menu_page_blocks_test {
namespace {

// The side choice and the name entry: four seat columns at their fixed places.
struct SeatBlocks : testing::Test, kovo_game_test::PickerDrawing {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::setup::MatchSetup setup;
  kovo_game::story::Save save;
  kovo_game::options::Options options;
  kovo_game::audio::AudioSettings volumes;
  kovo_game::typing::Typing typing;
  Menus menus;
  void SetUp() override {
    fonts();
    look.fonts.push_back(kovo_game_test::eight_wide_font());  // font 7: the keyboard's keys
    prematch();
    for (int i = 0; i < 4; ++i)
      look.prematch->common0_t2_f0.images.push_back(named(fmt::format("seat{}", i)));
  }
  Strings drawn(Page page, std::uint64_t cursor = 0) {
    std::vector<kovo_game::look::Piece> out;
    PageSources from{look,       labels,  images,  nullptr, menus,   disc,          setup,
                     save.story, options, volumes, 0,       nullptr, named("white")};
    from.save = &save;
    from.typing = &typing;
    menus.stack = {Entry{Page(PageKind::Title), 0}, Entry{page, cursor}};
    page_blocks(out, menus.top(), menus.top(), from);
    return dump(out);
  }
};

TEST_F(SeatBlocks, EveryColumnWearsItsSeatsTagAtItsPlace) {
  const Strings all = drawn(Page(PageKind::ChooseSides));
  // The keyboard's column has not joined; the three without a controller are drawn at half strength.
  EXPECT_EQ(kovo_game_test::with(all, "seat"),
            (Strings{"seat0 75,113 135,127", "seat1 207,113 267,127 tint 1.000 0.500",
                     "seat2 339,113 399,127 tint 1.000 0.500", "seat3 471,113 531,127 tint 1.000 0.500"}));
}

TEST_F(SeatBlocks, ATypingSeatShowsItsNameOnTheKeyboard) {
  setup.seats = {{kovo_game::controls::Device::keyboard(), 0}};
  setup.user_names = {std::nullopt};
  menus.name_entries.resize(1);
  menus.name_entries[0].state = NameEntry::kTyping;
  menus.typing_seat = 0;
  menus.typed_name = "AN";
  typing.row = 1;
  typing.col = 2;
  const Strings all = drawn(Page(PageKind::EnterNames));
  EXPECT_EQ(kovo_game_test::with(all, "\"AN\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "seat0").size(), 1u);
  // The keyboard's cursor is the typing's: row 1, column 2 lights I.
  EXPECT_EQ(kovo_game_test::with(all, "\"I\" f7 FF00ACFB").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"A\" f7 FFBEA088").size(), 1u);
}

TEST(MenuPageBlocks, TheJoinBoxAsksForThePlayerBeingAnsweredAndTheTeamUnderTheCursor) {
  auto disc = kovo_game_test::empty_disc();
  for (const char* nick : {"Bulls", "Hawks"}) {
    kovo_assets::db::Team t;
    t.city = "Town";
    t.nickname = nick;
    disc.teams.push_back(t);
  }
  for (const char* first : {"Ann", "Bob"}) {
    kovo_assets::db::Player p;
    p.index = disc.players.size();
    p.firstName = first;
    p.lastName = "Lee";
    disc.players.push_back(p);
  }
  kovo_game::story::Story story;
  kovo_game::look::Look look;  // no fonts: the text is not wrapped
  JoinState join;
  join.players = {0, 1};
  join.position = 1;
  join.cursor = 1;
  EXPECT_FALSE(join_question(look, disc, story, join, 0));  // no question open
  join.question = 1;
  auto box = join_question(look, disc, story, join, 7);
  ASSERT_TRUE(box);
  EXPECT_NE(box->title.find(disc.players[1].name()), std::string::npos);
  EXPECT_NE(box->title.find(disc.teams[1].full_name()), std::string::npos);
  EXPECT_EQ(box->rows, (Strings{"Yes", "No"}));
  EXPECT_EQ(box->selected, 1u);
  EXPECT_EQ(box->frames, 7u);
  EXPECT_EQ(box->min_width, 350.0f);
  // A cell past the crew teams asks nothing; the answered question's notice reads "Continue".
  join.cursor = 5;
  EXPECT_FALSE(join_question(look, disc, story, join, 0));
  join.notice = true;
  box = join_question(look, disc, story, join, 0);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->rows, Strings{"Continue"});
}

}  // namespace
}  // namespace menu_page_blocks_test

namespace menu_page_blocks_test {
namespace {

// The court picker, its confirmation, the house rules and their cancel question.
struct CourtBlocks : testing::Test, kovo_game_test::PickerDrawing {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::setup::MatchSetup setup;
  kovo_game::story::Story story;
  kovo_game::options::Options options;
  kovo_game::audio::AudioSettings volumes;
  kovo_game::art::Art art;
  Menus menus;
  kovo_game::look::ImageHandle white;
  void SetUp() override {
    fonts();
    prematch();
    white = named("white");
    for (std::size_t n = 0; n < 14; ++n) {
      kovo_game::art::CourtArt a;
      a.small = named(fmt::format("small{}", n));
      a.large = named(fmt::format("large{}", n));
      art.courts.push_back(a);
    }
    art.dialog_piece = picture("dialog", 100, 40);
    for (std::size_t c = 0; c < 11; ++c) {
      kovo_assets::db::Court court;
      court.name = fmt::format("COURT{}", c);
      disc.courts.push_back(court);
    }
  }
  Strings drawn(const Stack& stack, const kovo_game::art::Art* with_art) {
    menus.stack = stack;
    std::vector<kovo_game::look::Piece> out;
    const PageSources from{look,  labels,  images,  with_art, menus,   disc, setup,
                           story, options, volumes, 3,        nullptr, white};
    page_blocks(out, menus.top(), under_dialog(menus.stack).value_or(menus.top()), from);
    return dump(out);
  }
  Strings court_view(std::size_t cursor, std::optional<std::size_t> random) {
    const kovo_game::choosecourt::Drawing drawing{images, white, std::nullopt};
    return dump(
        kovo_game::choosecourt::pieces(&look, labels, drawing, art.courts, disc, cursor, random, story, 3));
  }
};

TEST_F(CourtBlocks, TheCourtPickerShowsItsViewUnderItsCursorAndUnderTheConfirmation) {
  menus.random_court = 4;
  const Entry court{Page(PageKind::ChooseCourt), kovo_game::choosecourt::kRandomRow};
  const Strings picker = drawn({Entry{Page(PageKind::Title), 0}, court}, &art);
  EXPECT_EQ(picker, court_view(kovo_game::choosecourt::kRandomRow, 4));
  EXPECT_FALSE(kovo_game_test::with(picker, "large4").empty());  // Random Select shows its roll
  EXPECT_TRUE(drawn({Entry{Page(PageKind::Title), 0}, court}, nullptr).empty());

  // The confirmation box goes over the picker: the picker first, then the picture and two rows.
  const Strings ask =
      drawn({Entry{Page(PageKind::Title), 0}, court, Entry{Page(PageKind::CourtConfirm), 1}}, &art);
  ASSERT_GT(ask.size(), picker.size());
  EXPECT_EQ(Strings(ask.begin(), ask.begin() + static_cast<std::ptrdiff_t>(picker.size())), picker);
  EXPECT_EQ(ask[picker.size()], "dialog 112,94 297,168");
  EXPECT_EQ(kovo_game_test::with(ask, "\"Play Game\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(ask, "\"My Rules\"").size(), 1u);
}

TEST_F(CourtBlocks, TheHouseRulesNameEachSidesPeopleAndStayUnderTheCancelQuestion) {
  using kovo_game::controls::Device;
  setup.seats = {{Device::keyboard(), 1}, {Device::of_pad(engine::Entity{4, 0}), 0}};
  setup.user_names = {std::string("ANN"), std::nullopt};
  menus.rules_edit.mode = 2;
  const Stack rules{Entry{Page(PageKind::Title), 0}, Entry{Page(PageKind::MyRules), 0}};
  const Strings page = drawn(rules, nullptr);
  EXPECT_EQ(kovo_game_test::with(page, "\"ANN\"").size(), 1u);      // the away side's
  EXPECT_EQ(kovo_game_test::with(page, "\"Player2\"").size(), 1u);  // the home side's, unnamed
  EXPECT_EQ(kovo_game_test::with(page, "\"Dunks Only\"").size(), 1u);

  // The question: the page dimmed, a light frame round a dark panel, the fallback question split at
  // its line break and centred, Yes and No with the cursor's row lit.
  Stack asked = rules;
  asked.push_back(Entry{Page(PageKind::RulesCancelAsk), 1});
  const Strings ask = drawn(asked, nullptr);
  ASSERT_GT(ask.size(), page.size());
  EXPECT_EQ(Strings(ask.begin(), ask.begin() + static_cast<std::ptrdiff_t>(page.size())), page);
  EXPECT_EQ(kovo_game_test::with(ask, "white"),
            (Strings{"white -10,-10 650,490 tint 0.000 0.500", "white 156,94 488,364 tint 0.860 1.000",
                     "white 159,97 485,361 tint 0.050 0.940"}));
  const Strings first = kovo_game_test::with(ask, "\"Cancel Changes and\"");
  const Strings second = kovo_game_test::with(ask, "\"Return to Choose Court?\"");
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  const Strings yes = kovo_game_test::with(ask, "\"Yes\"");
  const Strings no = kovo_game_test::with(ask, "\"No\"");
  ASSERT_EQ(yes.size(), 1u);
  ASSERT_EQ(no.size(), 1u);
  // Centred on x 322, 30 apart from y 180; the lit row pulses (frame 3).
  EXPECT_EQ(first[0], "\"Cancel Changes and\" f2 FFBEA088 250,180 to 394");
  EXPECT_EQ(second[0], "\"Return to Choose Court?\" f2 FFBEA088 234,210 to 410");
  EXPECT_EQ(yes[0], "\"Yes\" f2 FFBEA088 310,246 to 334");
  EXPECT_EQ(no[0], "\"No\" f2 FF00ACFB 314,276 to 330 tint 1.000 0.941");

  // A disc question and disc answers take the place of the fallbacks.
  look.texts["setchallenge.txt"] = std::vector<std::string>(0x15, "");
  look.texts["setchallenge.txt"][0x14] = "DROP\\nTHEM?";
  look.texts["common.txt"] = {"", "", "SI", "NON"};
  const Strings disc_ask = drawn(asked, nullptr);
  EXPECT_EQ(kovo_game_test::with(disc_ask, "\"DROP\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(disc_ask, "\"THEM?\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(disc_ask, "\"NON\"").size(), 1u);
}

}  // namespace
}  // namespace menu_page_blocks_test

namespace menu_page_blocks_test {
namespace {

using kovo_game::menu::PageKind;

// The pages' own question boxes and the records, event and credits blocks.
struct PageQuestions : testing::Test, kovo_game_test::PickerDrawing {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  kovo_game::setup::MatchSetup setup;
  kovo_game::story::Story story;
  kovo_game::options::Options options;
  kovo_game::audio::AudioSettings volumes;
  kovo_game::art::Art art;
  kovo_game::boards::Gm gm;
  kovo_game::boards::Panels panels;
  Menus menus;
  std::vector<std::string> top_labels;
  void SetUp() override {
    fonts();
    prematch();
    gm.white = named("white");
    disc.players.resize(240);
    look.texts["common.txt"] = {"", "", "YES", "NO"};
  }
  Strings drawn(const Entry& top, const Entry& base, bool dialogs = true) {
    std::vector<kovo_game::look::Piece> out;
    PageSources from{look,  labels,  images,  &art, menus,   disc,    setup,
                     story, options, volumes, 0,    nullptr, gm.white};
    if (dialogs) {
      from.gm = &gm;
      from.panels = &panels;
    }
    from.top_labels = top_labels;
    page_blocks(out, top, base, from);
    return dump(out);
  }
  Strings drawn(const Entry& top) { return drawn(top, top); }
};

// The slot dialogs ask about the chosen slot: a career's or baller's name and what can be done
// with it, an empty slot's choices in font 3; none without the dialog panels.
TEST_F(PageQuestions, TheSlotDialogsAskAboutTheChosenSlot) {
  story.ballers.push_back({});
  story.ballers.back().slot = 0;
  story.ballers.back().first_name = "CAL";
  ASSERT_TRUE(story.start_career(2, 234));
  const Entry careers{Page(PageKind::ChooseBaller), 2};
  Strings all = drawn(Entry{Page::career_slot(2), 1}, careers);
  EXPECT_EQ(kovo_game_test::with(all, "\"CAL\" f2").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"Continue Career\" f2").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"Edit Baller\" f2").size(), 1u);
  all = drawn(Entry{Page::career_slot(3), 0}, careers);
  EXPECT_EQ(kovo_game_test::with(all, "\"Male\" f3").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"Premade\" f3").size(), 1u);
  EXPECT_TRUE(drawn(Entry{Page::career_slot(10), 0}, careers).empty());  // past the slots
  const Entry ballers{Page(PageKind::CreateABaller), 0};
  disc.players[234].firstName = "CAL";
  all = drawn(Entry{Page::baller_slot(0), 0}, ballers);
  EXPECT_EQ(kovo_game_test::with(all, "\"Edit Moves\" f2").size(), 1u);
  EXPECT_TRUE(kovo_game_test::with(all, "\"Continue Career\"").empty());
  EXPECT_EQ(kovo_game_test::with(drawn(Entry{Page::baller_slot(1), 0}, ballers), "\"Female\" f3").size(), 1u);
  EXPECT_TRUE(kovo_game_test::with(drawn(Entry{Page::baller_slot(0), 0}, ballers, false), "\"Edit").empty());
}

// The Update Team offer asks in stages 0 and 3 (its texts' trailing spaces dropped), not in the
// others.
TEST_F(PageQuestions, TheUpdateTeamOfferAsksInItsTwoQuestionStages) {
  look.texts["updateTeam.txt"] = {"", "", "KEEP YOUR CREW?  ", "", "ADD HIM?   "};
  menus.offer_update(0, {5});
  Strings all = drawn(Entry{Page::update_team(0), 0});
  EXPECT_EQ(kovo_game_test::with(all, "\"ADD HIM?\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"YES\"").size(), 1u);
  all = drawn(Entry{Page::update_team(3), 1});
  EXPECT_EQ(kovo_game_test::with(all, "\"KEEP YOUR CREW?\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"NO\"").size(), 1u);
  for (std::uint8_t stage : {1, 2, 4})
    EXPECT_TRUE(kovo_game_test::with(drawn(Entry{Page::update_team(stage), 0}), "\"YES\"").empty())
        << int{stage};
}

// The game data page's deletion list of each kind, titled by its kind and listing the page's rows,
// and the pending deletion question in the save dialog's box; the questions that drop the options'
// and the soundtrack's changes.
TEST_F(PageQuestions, TheGameDataOptionsAndSoundtrackQuestions) {
  const Entry game_data{Page(PageKind::GameData), 2};
  top_labels = {"ANN", "BOB", "Back"};
  const std::array<std::string, 3> titles{"\"Delete Name\"", "\"Delete Team\"", "\"Delete Baller\""};
  for (std::uint64_t kind = 0; kind < 3; ++kind) {
    const Strings all = drawn(Entry{Page::delete_list(kind), 1}, game_data);
    EXPECT_EQ(kovo_game_test::with(all, titles[kind]).size(), 1u) << kind;
    EXPECT_EQ(kovo_game_test::with(all, "\"BOB\"").size(), 1u) << kind;
  }
  const Entry ask{Page(PageKind::DeleteAsk), 0};
  EXPECT_TRUE(drawn(ask, game_data).empty());  // no pending question
  menus.delete_ask = kovo_game::game_data::Ask{kovo_game::game_data::Ask::Confirmation{"ANN", 0}};
  const Strings question = drawn(ask, game_data);
  const kovo_game::game_data::Ask& pending = *menus.delete_ask;
  for (const std::string& row : pending.rows(look))
    EXPECT_EQ(kovo_game_test::with(question, "\"" + row + "\"").size(), 1u) << row;
  look.texts["options.txt"].resize(47);
  look.texts["options.txt"][46] = "DROP THE OPTIONS?";
  Strings all = drawn(Entry{Page(PageKind::OptionsCancelAsk), 0}, Entry{Page(PageKind::Options), 3});
  EXPECT_EQ(kovo_game_test::with(all, "\"DROP THE OPTIONS?\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"YES\"").size(), 1u);
  all = drawn(Entry{Page(PageKind::TraxAsk), 1}, Entry{Page(PageKind::Trax), 0});
  EXPECT_EQ(kovo_game_test::with(all, "\"Do you want to cancel\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"your changes?\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"NO\"").size(), 1u);
}

// The records page: the category's title at the layout's title field in the pulsing highlight,
// centred, and the category's cells.
TEST_F(PageQuestions, TheRecordsPageShowsItsCategory) {
  kovo_assets::font::Layout layout;
  layout.class_ = 10;
  layout.elements = {kovo_game_test::element(5, 320, 60, {{33, 1}}, 19)};
  look.layouts = {layout};
  story.records.legends.push_back({"Ace Mann", "Dunker", 12, 3});
  story.records.win_rows.push_back({"ANN", 3, 1});
  story.records.tables[0].push_back({"BOB", "BOB", 1234567});
  look.texts["score.txt"] = {"LEGENDS", "", "WINS", "TRICKS"};
  Strings all = drawn(Entry{Page(PageKind::HighScores), 0});
  ASSERT_EQ(kovo_game_test::with(all, "\"LEGENDS\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"LEGENDS\"")[0], "\"LEGENDS\" f1 FF00ACFB 292,52 to 348");
  EXPECT_EQ(kovo_game_test::with(all, "\"Ace \"Dunker\" Mann\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"12W-3L\"").size(), 1u);
  all = drawn(Entry{Page(PageKind::HighScores), 1});
  EXPECT_EQ(kovo_game_test::with(all, "\"WINS\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\".750 W%\"").size(), 1u);
  all = drawn(Entry{Page(PageKind::HighScores), 2});
  EXPECT_EQ(kovo_game_test::with(all, "\"1,234,567\"").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "\"BOB\"").size(), 1u);
  // A category past the last has no title or cells.
  all = drawn(Entry{Page(PageKind::HighScores), 10});
  EXPECT_TRUE(kovo_game_test::with(all, "\"").empty());
}

// An event's intro page is the event intro view's, drawn with the front-end art.
TEST_F(PageQuestions, AnEventIntroDrawsTheIntroView) {
  kovo_assets::font::Layout layout;
  layout.class_ = 49;
  layout.elements = {kovo_game_test::element(0, 320, 50, {}, 4, 1),
                     kovo_game_test::element(3, 320, 400, {}, 4, 1)};
  look.layouts = {layout};
  disc.courts.resize(12);
  const Strings want = dump(kovo_game::event_intro::pieces(look, labels, images, art, disc, story, 0));
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(drawn(Entry{Page::city_event(0), 0}), want);
}

// The credits roll over the credits pages' picture, fading in underneath it.
TEST_F(PageQuestions, TheCreditsRollShowsOverTheCreditsPicture) {
  for (int b = 0; b < 32; ++b) art.backdrops.push_back(named("bg" + std::to_string(b)));
  kovo_game::credits::Roll roll;
  for (int s = 0; s < 40; ++s) roll.step(look);
  ASSERT_GT(roll.fade, 0);
  menus.credits = roll;
  const Strings all = drawn(Entry{Page::credits_roll(0), 0});
  ASSERT_EQ(kovo_game_test::with(all, "bg31").size(), 1u);
  EXPECT_EQ(kovo_game_test::with(all, "bg31")[0].rfind("bg31 0,224 640,480", 0), 0u);
}

// The options list marks the rows above and below those it shows: up at (80, 101), down at
// (80, 363).
TEST_F(PageQuestions, TheOptionsListMarksTheRowsOutOfSight) {
  kovo_assets::font::Layout layout;
  layout.class_ = 40;
  look.layouts = {layout};
  look.arrows = kovo_game::look::Arrows{named("left"), named("right"), {10, 10}, {named("more"), {16, 8}}};
  menus.options_scroll = 0;
  Strings all = drawn(Entry{Page(PageKind::Options), 0});
  EXPECT_EQ(kovo_game_test::with(all, "more"), Strings{"more 72,359 88,367"});
  menus.options_scroll = 7;
  all = drawn(Entry{Page(PageKind::Options), 7});
  EXPECT_EQ(kovo_game_test::with(all, "more"), Strings{"more 72,97 88,105"});
  menus.options_scroll = 3;
  EXPECT_EQ(kovo_game_test::with(drawn(Entry{Page(PageKind::Options), 3}), "more").size(), 2u);
}

}  // namespace
}  // namespace menu_page_blocks_test
