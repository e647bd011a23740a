// The player picker: its tile lists, picks and scrolling, label placement, and the tiles, cursor,
// frames and readout it is drawn with.
#include "kovo_game/pages/play/choose.hpp"

#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_game/look/portraits.hpp"
#include "kovo_game/tests/choose_support.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace choose_test {
namespace {

namespace choose = kovo_game::choose;
using choose::Picker;
using choose::Tile;
using Strings = std::vector<std::string>;

std::vector<Tile> available(std::initializer_list<std::uint64_t> ids) {
  std::vector<Tile> out;
  for (auto id : ids) out.push_back(Tile::available(id));
  return out;
}

// --- Tile lists --------------------------------------------------------------------------------

TEST(PickerTiles, EachCaseOfTeamModeAndLineUp) {
  const auto none = [](std::uint64_t) { return false; };
  const auto locked_160_167 = [](std::uint64_t id) { return id == 160 || id == 167; };
  const std::vector<std::size_t> eight{1, 2, 3, 4, 5, 6, 7, 8}, three_men{7, 8, 9};

  std::vector<Tile> pool;
  for (std::uint64_t id = 158; id <= 183; ++id)
    if (id != 160 && id != 167) pool.push_back(Tile::available(id));
  pool.push_back(Tile::locked(160));
  pool.push_back(Tile::locked(167));
  EXPECT_EQ(choose::tiles(38, {}, {0, 0, 0}, true, 0, locked_160_167), pool);

  // With nothing locked the hidden player takes his place in order.
  const auto open_pool = choose::tiles(38, {}, {0, 0, 0}, true, 0, none);
  ASSERT_EQ(open_pool.size(), 26u);
  EXPECT_EQ(open_pool[9], Tile::available(167));

  const auto selection = choose::tiles(39, eight, {0, 0, 0}, true, 0, none);
  ASSERT_EQ(selection.size(), 25u);
  EXPECT_EQ(selection.front(), Tile::available(100));
  EXPECT_EQ(selection.back(), Tile::available(42));

  EXPECT_EQ(choose::tiles(12, eight, {0, 0, 0}, true, 0, none), available({1, 2, 3, 4, 5, 6}));
  // The crew pick offers the roster even of the pools.
  EXPECT_EQ(choose::tiles(38, eight, {0, 0, 0}, true, 2, locked_160_167), available({1, 2, 3, 4, 5, 6}));
  // A fixed line-up of a pool shows the three as they are, duplicates kept.
  EXPECT_EQ(choose::tiles(39, eight, {5, 5, 170}, false, 0, none), available({5, 5, 170}));
  // Of another team: the roster's players among the three in roster order, then the rest.
  EXPECT_EQ(choose::tiles(4, three_men, {9, 12, 7}, false, 0, none), available({7, 9, 12}));
  EXPECT_EQ(choose::tiles(4, three_men, {12, 12, 8}, false, 0, none), available({8, 12}));

  auto crew = available({7, 8, 9});
  crew.push_back(Tile::empty());
  crew.push_back(Tile::empty());
  EXPECT_EQ(choose::tiles(4, three_men, {0, 0, 0}, true, 2, none), crew);
  EXPECT_EQ(choose::tiles(4, eight, {0, 0, 0}, true, 2, none).size(), 6u);
}

// --- Picks -------------------------------------------------------------------------------------

Picker six() {
  Picker p;
  p.tiles = available({1, 2, 3, 4, 5, 6});
  return p;
}

TEST(PickerLineUp, PicksReadAsPlayersAndTheComputersChoicesAsTiles) {
  Picker p;
  p.tiles = {Tile::available(10), Tile::locked(11), Tile::empty(), Tile::available(10), Tile::available(12)};
  p.picks = {4, 2, 9, 1};  // an empty tile and one past the tiles are skipped
  EXPECT_EQ(p.lineup(), (std::vector<std::uint64_t>{12, 11}));
  // The first tile showing each player, a locked one too; a player on no tile is dropped.
  const std::vector<std::size_t> chosen{10, 99, 11, 12};
  EXPECT_EQ(p.computer(chosen), (std::vector<std::uint64_t>{0, 1, 4}));
  const std::vector<std::size_t> none{0};  // the empty tile's player number holds nobody
  EXPECT_TRUE(p.computer(none).empty());
}

TEST(PickerPick, RefusesTilesThatCannotBePickedAndChangesNothing) {
  Picker p = six();
  p.tiles[2] = Tile::locked(3);
  p.tiles[3] = Tile::empty();
  for (std::uint64_t cursor : {2u, 3u, 6u, 99u}) {
    p.cursor = cursor;
    const Picker before = p;
    EXPECT_EQ(p.pick(false), choose::status::kRefused) << cursor;
    EXPECT_EQ(p, before);
  }
  p.cursor = 0;
  EXPECT_EQ(p.pick(false), choose::status::kPicked);
  p.cursor = 0;
  EXPECT_EQ(p.pick(false), choose::status::kRefused);
  EXPECT_EQ(p.picks, (std::vector<std::uint64_t>{0}));
}

TEST(PickerPick, TheCursorSearchesOnPastTheEndForAFreeTile) {
  Picker p = six();
  p.picks = {0};
  p.cursor = 5;
  EXPECT_EQ(p.pick(false), choose::status::kPicked);
  EXPECT_EQ(p.cursor, 1u);
  EXPECT_EQ(p.scroll, 0u);

  // Nothing else selectable: the cursor stays on the tile just picked.
  Picker q;
  q.tiles = {Tile::locked(1), Tile::available(2), Tile::empty()};
  q.cursor = 1;
  EXPECT_EQ(q.pick(false), choose::status::kPicked);
  EXPECT_EQ(q.cursor, 1u);

  // The search moves the window: from tile 0 of a list whose next free tile is 8.
  Picker r;
  r.tiles.assign(10, Tile::locked(1));
  r.tiles[0] = r.tiles[8] = Tile::available(2);
  EXPECT_EQ(r.pick(false), choose::status::kPicked);
  EXPECT_EQ(r.cursor, 8u);
  EXPECT_EQ(r.scroll, 2u);
}

TEST(PickerPick, TheThirdPickWaitsForAConfirmingPressOnlyInConfirmMode) {
  Picker p = six();
  EXPECT_EQ(p.pick(true), choose::status::kPicked);
  EXPECT_EQ(p.pick(true), choose::status::kPicked);
  EXPECT_EQ(p.pick(true), choose::status::kConfirming);
  EXPECT_TRUE(p.confirmed);
  EXPECT_FALSE(p.done);
  EXPECT_EQ(p.picks, (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(p.cursor, 2u);
  EXPECT_EQ(p.pick(true), choose::status::kDone);
  EXPECT_TRUE(p.done);
  EXPECT_EQ(p.pick(true), choose::status::kWasDone);

  Picker q = six();
  q.pick(false);
  q.pick(false);
  EXPECT_EQ(q.pick(false), choose::status::kDone);
  EXPECT_TRUE(q.done);
  EXPECT_FALSE(q.confirmed);
}

TEST(PickerPick, TheTurnPassesOnlyBetweenTwoSeats) {
  Picker shared = six();
  shared.devices = {kovo_game::controls::Device::keyboard(), kovo_game::controls::Device::keyboard()};
  shared.seats = {0u, 2u};
  Picker alone = six();
  alone.devices = {kovo_game::controls::Device::keyboard()};
  alone.seats = {1u};
  for (Picker* p : {&shared, &alone}) p->pick(false);
  EXPECT_EQ(shared.turn, 1u);
  EXPECT_EQ(alone.turn, 0u);
  shared.pick(false);
  EXPECT_EQ(shared.turn, 0u);
  // The third pick ends the side; the turn stays.
  shared.pick(false);
  EXPECT_EQ(shared.turn, 0u);
}

// Picks read as player records, and a computer side's three read back as tile positions. The
// empty cell holds record 0 but never stands for player 0; player 10 shows twice.
TEST(PickerLineUp, PicksAndPlayersMapThroughTheTiles) {
  using Ids = std::vector<std::uint64_t>;
  Picker p;
  p.tiles = {Tile::available(10), Tile::locked(20),    Tile::empty(),
             Tile::available(30), Tile::available(10), Tile::locked(40)};
  struct Picks {
    Ids picks, players;
  };
  for (const Picks& c : {Picks{{3, 0, 1}, {30, 10, 20}}, Picks{{2, 0}, {10}}, Picks{{9, 3}, {30}},
                         Picks{{4, 5}, {10, 40}}, Picks{{}, {}}}) {
    p.picks = c.picks;
    EXPECT_EQ(p.lineup(), c.players) << testing::PrintToString(c.picks);
  }
  struct Three {
    std::vector<std::size_t> players;
    Ids positions;
  };
  for (const Three& c : {Three{{30, 10, 20}, {3, 0, 1}}, Three{{10, 40, 10}, {0, 5, 0}},
                         Three{{0, 99, 30}, {3}}, Three{{}, {}}})
    EXPECT_EQ(p.computer(c.players), c.positions) << testing::PrintToString(c.players);
}

TEST(PickerScroll, TheWindowOfThreeRowsFollowsTheCursor) {
  struct Case {
    std::uint64_t scroll, tile, next;
  };
  const Case cases[] = {{0, 9, 2}, {0, 5, 0}, {0, 6, 1}, {3, 5, 2}, {3, 11, 3}, {3, 12, 4}, {2, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(choose::scrolled(c.scroll, c.tile), c.next) << c.scroll << " " << c.tile;
  Picker p;
  p.move_to(9);
  EXPECT_EQ(p.cursor, 9u);
  EXPECT_EQ(p.scroll, 2u);
}

// --- Label placement ---------------------------------------------------------------------------

struct Placing : testing::Test, kovo_game_test::PickerDrawing {
  void SetUp() override { fonts(); }
  Strings placed(std::uint64_t font, std::string text, std::uint8_t anchor) {
    std::vector<kovo_game::look::Piece> out;
    choose::place(out, labels, look, images, font, text, 200, 100, 0xFF00ACFB, anchor);
    return dump(out);
  }
};

TEST_F(Placing, TheAnchorAlignsTheTextAndMovesItsTop) {
  // "ABC" is 24 wide; fonts 0 to 5 are 16 high and font 6 30.
  EXPECT_EQ(placed(1, "ABC", 0), Strings{"\"ABC\" f1 FF00ACFB 200,100 to 224"});
  EXPECT_EQ(placed(1, "ABC", 6), Strings{"\"ABC\" f1 FF00ACFB 176,92 to 200"});
  EXPECT_EQ(placed(1, "ABC", 9), Strings{"\"ABC\" f1 FF00ACFB 188,84 to 212"});
  EXPECT_EQ(placed(6, "ABC", 5), Strings{"\"ABC\" f6 FF00ACFB 188,85 to 212"});
  // Horizontal 3 and vertical 3 are the plain top-left placement.
  EXPECT_EQ(placed(1, "ABC", 15), Strings{"\"ABC\" f1 FF00ACFB 200,100 to 224"});
  EXPECT_TRUE(placed(7, "ABC", 0).empty());
  EXPECT_TRUE(placed(1, "   ", 0).empty());
  EXPECT_TRUE(placed(1, "", 0).empty());
}

// --- Tiles and cursor --------------------------------------------------------------------------

struct Drawing : testing::Test, kovo_game_test::PickerDrawing {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  choose::Art art;
  void SetUp() override {
    fonts();
    prematch();
    art = choose::art_of(*look.prematch);
    disc.players.resize(240);
  }
};

TEST(PickerLevels, TheSkillScaleOfSixteenBitRatings) {
  struct Case {
    std::size_t skill;
    std::int16_t rating;
    std::uint8_t level;
  };
  const Case cases[] = {{0, 9, 0},   {1, 9, 1},  {0, 10, 1}, {1, 0, 0},    {1, 20, 1},
                        {1, 21, 2},  {0, 70, 3}, {0, 81, 5}, {4, 81, 5},   {0, 90, 5},
                        {0, 91, 6},  {6, 91, 6}, {0, -5, 0}, {1, -300, 0}, {1, 300, 6},
                        {0, 255, 6}, {2, 60, 3}, {2, 61, 4}, {5, 80, 4}};
  for (const Case& c : cases)
    EXPECT_EQ(choose::level(c.skill, c.rating), c.level) << c.skill << " " << c.rating;
}

TEST(PickerGroups, BackgroundGroupAndPortraitOfARecord) {
  struct Case {
    std::int16_t team, portrait;
    std::size_t group, shown;
  };
  const Case cases[] = {
      {37, 9, 11, 182}, {37, -3, 11, 176}, {37, 233, 11, 182}, {3, 233, 2, 233}, {3, -1, 8, 77},
      {3, -5, 0, 77},   {3, 145, 2, 145},  {3, 169, 2, 169},   {3, 170, 9, 170}, {3, 175, 9, 175},
      {3, 176, 0, 176}, {3, 183, 10, 183}, {3, 232, 10, 232},  {3, 234, 9, 234}, {3, 240, 9, 240},
      {3, 241, 0, 241}, {3, 144, 0, 144},
  };
  for (const Case& c : cases) {
    kovo_assets::db::Player r;
    r.team = c.team;
    r.portrait = c.portrait;
    EXPECT_EQ(choose::group(r), c.group) << c.team << " " << c.portrait;
    EXPECT_EQ(choose::portrait_of(r), c.shown) << c.team << " " << c.portrait;
  }
}

TEST_F(Drawing, ATileIsItsGroupsBackgroundItsPortraitAndTheOverlay) {
  disc.players[12].portrait = 150;  // group 2
  disc.players[13].portrait = 300;  // group 0
  kovo_game::portraits::Portraits portraits;
  portraits.cache[150] = named("face150");
  std::vector<kovo_game::look::Piece> out;
  choose::tile_pieces(out, images, &portraits, art, disc, Tile::available(12), false, 100, 200, 0.5f);
  choose::tile_pieces(out, images, nullptr, art, disc, Tile::locked(13), true, 100, 200, 1.0f);
  choose::tile_pieces(out, images, &portraits, art, disc, Tile::available(400), false, 100, 200, 1.0f);
  choose::tile_pieces(out, images, &portraits, art, disc, Tile::empty(), false, 100, 200, 1.0f);
  // Portrait 150 is at hand; the empty archive refuses any other.
  EXPECT_EQ(dump(out),
            (Strings{"bg2 75,178 125,222 tint 0.500 1.000", "face150 75,178 125,222 tint 0.500 1.000",
                     "overlay 73,176 127,224 tint 0.500 1.000", "BG0 50,156 150,244",
                     "OVERLAY 46,152 154,248", "bg8 75,178 125,222", "overlay 73,176 127,224",
                     "bg0 75,178 125,222", "overlay 73,176 127,224"}));
  // Player 400 has no record and asks for no portrait.
  EXPECT_EQ(portraits.cache.size(), 1u);
}

TEST_F(Drawing, ThePortraitAskedForByCreatedAndStockPlayers) {
  disc.players[234].team = 37;
  disc.players[234].portrait = 9;
  disc.players[20].portrait = -5;
  kovo_game::portraits::Portraits portraits;
  std::vector<kovo_game::look::Piece> out;
  choose::tile_pieces(out, images, &portraits, art, disc, Tile::available(234), false, 0, 0, 1.0f);
  choose::tile_pieces(out, images, &portraits, art, disc, Tile::locked(20), false, 0, 0, 1.0f);
  EXPECT_TRUE(portraits.cache.contains(182));
  EXPECT_TRUE(portraits.cache.contains(77));
  EXPECT_EQ(name_of(out[0]), "bg11");
  EXPECT_EQ(name_of(out[2]), "bg0");
}

TEST_F(Drawing, TheHiddenPlayerIsHisSilhouetteUnderTheOverlay) {
  std::vector<kovo_game::look::Piece> out;
  choose::tile_pieces(out, images, nullptr, art, disc, Tile::locked(167), false, 100, 200, 0.25f);
  choose::tile_pieces(out, images, nullptr, art, disc, Tile::locked(167), true, 100, 200, 1.0f);
  EXPECT_EQ(dump(out),
            (Strings{"hidden 80,180 120,220 tint 0.250 1.000", "overlay 73,176 127,224 tint 0.250 1.000",
                     "hidden 46,152 154,248", "OVERLAY 46,152 154,248"}));
  // Unlocked he is an ordinary player.
  out.clear();
  choose::tile_pieces(out, images, nullptr, art, disc, Tile::available(167), false, 100, 200, 1.0f);
  EXPECT_EQ(name_of(out[0]), "bg0");
}

TEST_F(Drawing, AShortBackgroundListShowsItsFirstEntryAndAnEmptyOneNone) {
  art.backgrounds_small.resize(3);
  disc.players[5].portrait = -1;  // group 8
  std::vector<kovo_game::look::Piece> out;
  choose::tile_pieces(out, images, nullptr, art, disc, Tile::available(5), false, 0, 0, 1.0f);
  EXPECT_EQ(name_of(out[0]), "bg0");
  art.backgrounds_small.clear();
  out.clear();
  choose::tile_pieces(out, images, nullptr, art, disc, Tile::available(5), false, 0, 0, 1.0f);
  EXPECT_EQ(dump(out), Strings{"overlay -27,-24 27,24"});
}

TEST_F(Drawing, TheCursorPulsesOverFiftyTwoTicks) {
  struct Case {
    std::uint64_t tick;
    float level;
  };
  const Case cases[] = {{0, 255}, {1, 250}, {26, 125}, {27, 130}, {51, 250}, {52, 255}, {78, 125}};
  for (const Case& c : cases) {
    const auto p = choose::cursor_piece(art, c.tick, 100, 50);
    EXPECT_FLOAT_EQ(p.tint.a, c.level / 255.0f) << c.tick;
    EXPECT_FLOAT_EQ(p.tint.r, 1.0f);
  }
  EXPECT_EQ(dump(choose::cursor_piece(art, 0, 100, 50)), "cursor 72,25 128,75");
}

// --- Frames ------------------------------------------------------------------------------------

TEST_F(Drawing, FramesTakeTheirRectanglesFromTheLayoutInTheSeatColour) {
  std::vector<kovo_assets::font::Element> elements{
      kovo_game_test::element(60, 10, 20, {{4, 100u | 50u << 16}}),
      kovo_game_test::element(31, -5, 7),                         // no size: a rectangle of no extent
      kovo_game_test::element(9, 0, 0, {{4, 5u | 5u << 16}}, 0),  // kind 0: never matched
      kovo_game_test::element(16, 40, 300),
      kovo_game_test::element(27, 200, 70),
  };
  const std::vector<std::uint32_t> panels{60, 31, 9, 0};
  std::vector<kovo_game::look::Piece> out;
  choose::frame(out, elements, art, panels, 3, 16, 27);
  EXPECT_EQ(dump(out), (Strings{"panel3 10,20 110,70", "panel3 -5,7 -5,7", "tab3 40,300 60,321",
                                "corner3 200,70 297,89"}));
  out.clear();
  choose::frame(out, elements, art, panels, 0, 99, 27);
  EXPECT_EQ(out.size(), 3u);
  EXPECT_EQ(name_of(out[0]), "panel0");
  EXPECT_THROW(choose::frame(out, elements, art, panels, 5, 16, 27), kovo_base::Panic);
}

// --- Readout -----------------------------------------------------------------------------------

struct Readout : Drawing {
  std::vector<kovo_assets::font::Element> elements;
  const std::array<std::uint32_t, 11> lines{1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 16};
  const std::array<std::uint32_t, 7> label_ids{20, 21, 22, 23, 24, 25, 26};
  void SetUp() override {
    Drawing::SetUp();
    using kovo_game_test::element;
    elements = {element(1, 300, 100), element(2, 300, 120, {{13, 3}}, 2, 1), element(3, 300, 140, {}, 2, 2),
                element(4, 300, 160, {{10, 0xFF112233}})};
    for (std::uint32_t k = 0; k < 7; ++k)
      elements.push_back(element(10 + k, 300, std::int16_t(200 + 30 * k)));
    // Label 0 names its text; label 1 names one that is missing; label 2 has no font property.
    elements.push_back(element(20, 250, 200, {{14, 0x0105}, {13, 1}}));
    elements.push_back(element(21, 250, 230, {{14, 0x0199}, {13, 1}, {10, 0xFF332211}}));
    elements.push_back(element(22, 250, 260));
    for (std::uint32_t k = 3; k < 7; ++k)
      elements.push_back(element(20 + k, 250, std::int16_t(200 + 30 * k), {{13, 1}}));
    std::vector<std::string> fe(6);
    fe[5] = "SHOTS";
    look.texts["common_fe.txt"] = fe;
    // Lines 13 to 16 are missing: their labels are the English names.
    std::vector<std::string> common(13);
    common[11] = "DUNKS";
    common[12] = "POWER";
    look.texts["common.txt"] = common;
    auto& p = disc.players[30];
    p.firstName = "ANN";
    p.lastName = "LEE";
    p.heightIn = 79;
    p.weightLb = 220;
    p.ratings = {91, 0, 21, 0, 81, 61, 41, 100, 0, 0, 0};
  }
  Strings shown(std::optional<Tile> tile) {
    std::vector<kovo_game::look::Piece> out;
    choose::readout(out, look, labels, images, elements, art, disc, lines, label_ids, tile);
    return dump(out);
  }
};

TEST_F(Readout, APlayersNamesSizeLineSkillBarsAndLabels) {
  // Levels: Shots 91 -> 6, Dunks 21 -> 2, Power 81 -> 5, Blocks 61 -> 4, Steals 41 -> 3,
  // Handles 100 -> 6, Rebounds 0 -> 0.
  EXPECT_EQ(shown(Tile::locked(30)),
            (Strings{"\"ANN\" f3 FF00ACFB 288,120 to 312",
                     "\"LEE\" f2 FF00ACFB 276,140 to 300",
                     "\"6'7\" 220 lbs\" f2 FF332211 300,160 to 380",  // the element's colour, read red first
                     "FRAME 300,200 370,224",
                     "fill6 302,217 368,221",
                     "frame 300,230 370,254",
                     "fill2 302,247 368,251",
                     "frame 300,260 370,284",
                     "fill5 302,277 368,281",
                     "frame 300,290 370,314",
                     "fill4 302,307 368,311",
                     "frame 300,320 370,344",
                     "fill3 302,337 368,341",
                     "FRAME 300,350 370,374",
                     "fill6 302,367 368,371",
                     "frame 300,380 370,404",
                     "fill0 302,397 368,401",
                     "\"SHOTS\" f1 FFB9A898 250,200 to 290",
                     "\"DUNKS\" f1 FF112233 250,230 to 290",
                     "\"POWER\" f0 FFB9A898 250,260 to 290",
                     "\"Blocks\" f1 FFB9A898 250,290 to 298",
                     "\"Steals\" f1 FFB9A898 250,320 to 298",
                     "\"Handles\" f1 FFB9A898 250,350 to 306",
                     "\"Rebounds\" f1 FFB9A898 250,380 to 314"}));
}

TEST_F(Readout, TheHiddenPlayerReadsQuestionMarksWithEmptyBars) {
  const Strings hidden = shown(Tile::locked(167));
  ASSERT_EQ(hidden.size(), 3u + 14u + 7u);
  // The font has no "?": each is one blank unit wide, placed by the element's anchor.
  EXPECT_EQ(hidden[0], "\"?\" f2 FF00ACFB 300,100 to 301");
  EXPECT_EQ(hidden[1], "\"?\" f3 FF00ACFB 299.5,120 to 300.5");
  EXPECT_EQ(hidden[2], "\"?\" f2 FF00ACFB 299,140 to 300");
  for (std::size_t k = 0; k < 7; ++k) {
    EXPECT_EQ(hidden[3 + 2 * k].substr(0, 6), "frame ");
    EXPECT_EQ(hidden[4 + 2 * k].substr(0, 6), "fill0 ");
  }
  // No tile, an empty one, a record past the table and the hidden player unlocked: no texts.
  for (const std::optional<Tile>& t :
       {std::optional<Tile>{}, std::optional<Tile>{Tile::empty()}, std::optional<Tile>{Tile::available(999)},
        std::optional<Tile>{Tile::available(167)}})
    EXPECT_EQ(shown(t).size(), 14u + 7u);
}

TEST(ReadoutLines, SizeLinesOfNegativeAndOddSizes) {
  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  disc.players.resize(3);
  disc.players[1].heightIn = -14;
  disc.players[1].weightLb = -3;
  disc.players[2].heightIn = 72;
  disc.players[2].weightLb = 0;
  EXPECT_EQ(choose::readout_lines(disc, Tile::available(1))[3], "-1'-2\" -3 lbs");
  EXPECT_EQ(choose::readout_lines(disc, Tile::locked(2))[3], "6'0\" 0 lbs");
  EXPECT_EQ(choose::readout_lines(disc, Tile::available(0))[0], "");
}

// --- The choose-players page -------------------------------------------------------------------

struct Page : Drawing {
  Picker away, home;
  void SetUp() override {
    Drawing::SetUp();
    using kovo_game_test::element;
    kovo_assets::font::Layout layout;
    layout.class_ = 29;
    layout.elements = {element(29, 0, 0, {}, 0),
                       element(60, 10, 10, {{4, 100u | 100u << 16}}),
                       element(61, 330, 10, {{4, 100u | 100u << 16}}),
                       element(11, 150, 40, {{13, 1}}, 2, 1),
                       element(33, 480, 40, {{13, 1}}, 2, 1),
                       element(62, 200, 300),
                       element(63, 500, 300)};
    look.layouts = {layout};
    for (std::uint64_t id = 1; id <= 10; ++id) disc.players[id].firstName = "P" + std::to_string(id);
    away.tiles = available({1, 2, 3, 4, 5, 6, 7});
    away.picks = {0};
    away.cursor = 2;
    home.tiles = available({8, 9, 10});
    home.picks = {0, 1, 2};
    home.done = true;
  }
  std::array<choose::Side, 2> sides(std::vector<std::uint64_t> persons = {0}) {
    return {choose::Side{persons.empty() ? std::nullopt : std::optional<std::uint64_t>(persons[0]), persons,
                         &away},
            choose::Side{std::nullopt, {}, &home}};
  }
  Strings page(const std::array<choose::Side, 2>& s, bool confirm, std::uint64_t tick) {
    return dump(choose::pieces(look, labels, images, nullptr, disc, s, confirm, tick));
  }
};

TEST_F(Page, ASeatedSidePicksWithItsCursorChecksAndArrows) {
  const Strings all = page(sides(), false, 0);
  // Side 0 first: its frame in person 0's colour, the light title, the readout of the cursor's
  // player, six tiles (row 3 is below the window), the check on its pick and the cursor.
  const Strings side0(all.begin(), all.begin() + 17);
  EXPECT_EQ(side0, (Strings{"panel1 10,10 110,110", "\"AWAY\" f1 FFBBDCDC 134,40 to 166",
                            "\"P3\" f2 FF00ACFB 200,300 to 216", "bg0 93,196 143,240 tint 0.373 1.000",
                            "overlay 91,194 145,242 tint 0.373 1.000", "bg0 147,196 197,240 tint 0.624 1.000",
                            "overlay 145,194 199,242 tint 0.624 1.000", "bg0 93,244 143,288",
                            "overlay 91,242 145,290", "bg0 147,244 197,288 tint 0.624 1.000",
                            "overlay 145,242 199,290 tint 0.624 1.000", "bg0 93,292 143,336 tint 0.624 1.000",
                            "overlay 91,290 145,338 tint 0.624 1.000", "bg0 147,292 197,336 tint 0.624 1.000",
                            "overlay 145,290 199,338 tint 0.624 1.000", "check 133,216.5 145,226.5",
                            "cursor 90,241 146,291"}));
  EXPECT_EQ(all[17], "down 62,311.5 78,320.5");
  // The computer side before a second has passed: its cursor on the picker's cursor, the shown
  // pick bright and the others dim; no arrows, no "Ready".
  const Strings side1(all.begin() + 18, all.end());
  EXPECT_EQ(side1,
            (Strings{"panel0 330,10 430,110", "\"HOME\" f1 FFBBDCDC 464,40 to 496",
                     "\"P8\" f2 FF00ACFB 500,300 to 516", "bg0 425,196 475,240", "overlay 423,194 477,242",
                     "bg0 479,196 529,240 tint 0.373 1.000", "overlay 477,194 531,242 tint 0.373 1.000",
                     "bg0 425,244 475,288 tint 0.373 1.000", "overlay 423,242 477,290 tint 0.373 1.000",
                     "cursor 422,193 478,243"}));
}

TEST_F(Page, AComputerSidesReadoutRunsThroughItsPicksOneASecond) {
  struct Case {
    std::uint64_t tick;
    std::string name, cursor;
  };
  const Case cases[] = {{59, "\"P8\"", "cursor 422,193 478,243 tint 1.000 0.863"},
                        {60, "\"P8\"", "cursor 422,193 478,243 tint 1.000 0.843"},
                        {130, "\"P9\"", "cursor 476,193 532,243 tint 1.000 0.490"},
                        {180, "\"P10\"", "cursor 422,241 478,291 tint 1.000 0.529"},
                        {240, "\"P8\"", "cursor 422,193 478,243 tint 1.000 0.608"}};
  for (const Case& c : cases) {
    const Strings all = page(sides(), false, c.tick);
    EXPECT_EQ(kovo_game_test::with(all, "\"P").back().substr(0, c.name.size()), c.name) << c.tick;
    EXPECT_EQ(all.back(), c.cursor) << c.tick;
  }
}

TEST_F(Page, AFinishedSideShowsReadyAndInConfirmModeItsLegend) {
  away.picks = {0, 1, 2};
  away.done = true;
  Strings all = page(sides(), false, 0);
  EXPECT_EQ(kovo_game_test::with(all, "\"Ready\""), Strings{"\"Ready\" f6 FFBBDCDC 133,202 to 173"});
  // Unpicked tiles at 159/255, checks greyed, no cursor, no arrows, no legend.
  EXPECT_EQ(kovo_game_test::with(all, "overlay 91,290"), Strings{"overlay 91,290 145,338 tint 0.624 1.000"});
  EXPECT_EQ(kovo_game_test::with(all, "check").size(), 3u);
  EXPECT_EQ(kovo_game_test::with(all, "check")[0], "check 133,216.5 145,226.5 tint 0.247 1.000");
  EXPECT_EQ(kovo_game_test::with(all, "cursor").size(), 1u);  // the computer side's
  EXPECT_TRUE(kovo_game_test::with(all, "down").empty());

  // Waiting for the confirming press: the unpicked tiles at 127/255 and the legend under "Ready"
  // (font 6 is 30 high: 34 below).
  away.done = false;
  away.confirmed = true;
  kovo_game::look::ButtonAtlas atlas;
  atlas.image = named("buttons");
  for (int i = 0; i < 4; ++i) atlas.icons.push_back({{0.0f, 0.0f}, {10.0f, 12.0f}});
  look.buttons = atlas;
  std::vector<std::string> common(21);
  common[20] = "OK";
  look.texts["common.txt"] = common;
  all = page(sides(), true, 0);
  EXPECT_EQ(kovo_game_test::with(all, "overlay 91,290"), Strings{"overlay 91,290 145,338 tint 0.498 1.000"});
  EXPECT_EQ(kovo_game_test::with(all, "buttons").size(), 1u);
  // One entry, 54 wide, centred on x 153: the icon from 126 and the text 16 further on.
  EXPECT_EQ(kovo_game_test::with(all, "\"OK\""), Strings{"\"OK\" f1 FFBBDCDC 142,241 to 158"});
  // Done in confirm mode: no legend.
  away.done = true;
  EXPECT_TRUE(kovo_game_test::with(page(sides(), true, 0), "buttons").empty());
}

TEST_F(Page, ASharedSideMarksItsPicksWithTheSeatsAndLockedTilesTheirWord) {
  std::vector<std::string> fe(44);
  for (std::size_t line = 38; line <= 43; ++line) fe[line] = "M" + std::to_string(line);
  look.texts["common_fe.txt"] = fe;
  away.picks = {0, 1, 3};
  away.confirmed = true;
  away.tiles[4] = Tile::locked(5);
  const Strings all = page(sides({0, 2}), true, 0);
  // Each mark right-aligned at the tile's centre + 27, its top 11.5 below, over a black outline.
  EXPECT_EQ(kovo_game_test::with(all, "\"M38\" f1 FF00ACFB"),
            Strings{"\"M38\" f1 FF00ACFB 121,229.5 to 145"});
  EXPECT_EQ(kovo_game_test::with(all, "\"M40\" f1 FF00ACFB"),
            Strings{"\"M40\" f1 FF00ACFB 175,229.5 to 199"});
  EXPECT_EQ(kovo_game_test::with(all, "\"M42\" f1 FF00ACFB"),
            Strings{"\"M42\" f1 FF00ACFB 175,277.5 to 199"});
  EXPECT_EQ(kovo_game_test::with(all, "\"M43\" f1 FF978483"),
            Strings{"\"M43\" f1 FF978483 121,325.5 to 145"});
  EXPECT_EQ(kovo_game_test::with(all, "\"M38\" f1 FF000000").size(), 8u);
  EXPECT_TRUE(kovo_game_test::with(all, "check").empty());
  // A common_fe.txt without line 43 gives locked tiles no word.
  fe.pop_back();
  look.texts["common_fe.txt"] = fe;
  EXPECT_TRUE(kovo_game_test::with(page(sides({0, 2}), true, 0), "\"M43\"").empty());
}

TEST_F(Page, ArrowsTitlesAndACursorPastTheList) {
  // Five tiles make three rows: no down arrow; scrolled, the up arrow at y 192.
  away.tiles.resize(5);
  EXPECT_TRUE(kovo_game_test::with(page(sides(), false, 0), "down").empty());
  away.tiles = available({1, 2, 3, 4, 5, 6, 7, 8, 9});
  away.scroll = 1;
  away.cursor = 4;
  const Strings scrolled = page(sides(), false, 0);
  EXPECT_EQ(kovo_game_test::with(scrolled, "up"), Strings{"up 62,187.5 78,196.5"});
  EXPECT_EQ(kovo_game_test::with(scrolled, "down").size(), 1u);

  // Side 1 owned by person 1 has a black title; a cursor past the list shows no readout text and
  // no cursor frame.
  home.done = false;
  home.picks.clear();
  home.cursor = 7;
  std::array<choose::Side, 2> s = sides();
  s[1] = choose::Side{1, {1}, &home};
  const Strings all = page(s, false, 0);
  EXPECT_EQ(kovo_game_test::with(all, "\"HOME\""), Strings{"\"HOME\" f1 FF000000 464,40 to 496"});
  EXPECT_EQ(kovo_game_test::with(all, "panel2").size(), 1u);
  EXPECT_TRUE(kovo_game_test::with(all, "\"P8").empty());
  EXPECT_EQ(kovo_game_test::with(all, "cursor").size(), 1u);  // side 0's only
}

TEST_F(Page, NothingWithoutThePrematchArtOrLayout29) {
  look.layouts[0].class_ = 30;
  EXPECT_TRUE(page(sides(), false, 0).empty());
  look.layouts[0].class_ = 29;
  look.prematch.reset();
  EXPECT_TRUE(page(sides(), false, 0).empty());
}

}  // namespace
}  // namespace choose_test
