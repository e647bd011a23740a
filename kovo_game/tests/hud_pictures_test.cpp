/*
 * Checks the HUD's picture pieces: the placing of one sprite, the choice of who gets a turbo bar
 * in which slot, and the full set of meters, bars, plates and logos. The frame tests tell pieces
 * apart by the texel rows they are cut from, since most share one image. Side 0 of the world is
 * drawn on the right and side 1 on the left, while the HUD state's meters count from the left.
 */
#include <vector>

#include "kovo_game/match/hud/pictures.hpp"
#include "kovo_game/tests/support.hpp"

#include <gtest/gtest.h>

namespace hud_pictures_test {
namespace {

using kovo_game::controls::Control;
using kovo_game::controls::Remote;
using kovo_game::controls::Seat;
using kovo_game::hud::Anchor;
using kovo_game::hud::sprite;
using kovo_game::look::Piece;
using kovo_game::look::Rect;
namespace data = kovo_game::hud::data;

// Source areas are texel positions times this factor, so the expected values are written in whole
// texels and scaled.
constexpr float kScale = 256.0f / 255.0f;

Seat seat(std::size_t person, std::size_t side, std::size_t player) {
  Seat s;
  s.person = person;
  s.side = side;
  s.player = player;
  return s;
}

TEST(HudSprite, AlignsCutsAndSkipsEmptyPieces) {
  engine::Assets<engine::Image> images;
  const auto image = images.add(engine::Image::filled(4, 4, 1, 2, 3));
  std::vector<Piece> pieces;
  // The anchor's third value holds the horizontal alignment in its low two bits and the vertical
  // one in the next two. 0 puts the anchor at the top left, 2 | (2 << 2) at the bottom right, so x
  // runs from 100 - 174 = -74, and 5, which is 1 | (1 << 2), at the centre, so x runs from 100 -
  // 56.5 = 43.5.
  sprite(pieces, image, data::kPanel, {100, 50, 0}, true, false, 174, 34, 174, 1);
  sprite(pieces, image, data::kPanel, {100, 50, 2 | (2 << 2)}, false, true, 174, 34, 174, 0.5f);
  sprite(pieces, image, data::kLabel, {100, 50, 5}, false, false, 113, 17, 113, 1);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].rect, (Rect{100, 50, 274, 84}));
  EXPECT_TRUE(pieces[0].flip_x);
  ASSERT_TRUE(pieces[0].source);
  EXPECT_FLOAT_EQ(pieces[0].source->min.x, 6 * kScale);
  EXPECT_FLOAT_EQ(pieces[0].source->max.x, 180 * kScale);
  EXPECT_FLOAT_EQ(pieces[0].source->min.y, 127 * kScale);
  EXPECT_FLOAT_EQ(pieces[0].source->max.y, 161 * kScale);
  EXPECT_EQ(pieces[1].rect, (Rect{-74, 16, 100, 50}));
  EXPECT_TRUE(pieces[1].flip_y);
  EXPECT_FLOAT_EQ(pieces[1].tint.a, 0.5f);
  EXPECT_EQ(pieces[2].rect, (Rect{43.5f, 41.5f, 156.5f, 58.5f}));

  // An alpha of 0, a width of 0 and a negative height each add no piece.
  pieces.clear();
  sprite(pieces, image, data::kPanel, {0, 0, 0}, false, false, 174, 34, 174, 0);
  sprite(pieces, image, data::kPanel, {0, 0, 0}, false, false, 0, 34, 174, 1);
  sprite(pieces, image, data::kPanel, {0, 0, 0}, false, false, 10, -1, 174, 1);
  EXPECT_TRUE(pieces.empty());
}

TEST(HudEntries, PeopleTakeSlotsAndTheComputerFillsAnEmptySide) {
  const kovo_sim::World world = kovo_game_test::six_player_world();
  struct Case {
    const char* name;
    Control controls;
    std::vector<std::pair<std::size_t, std::size_t>> left, right;  // (slot, player)
  };
  // The left list belongs to side 1 and the right one to side 0. A side without people gets one
  // entry for its first player, 3 or 0, in a slot nobody holds: with people in 0 to 2 it moves on
  // to slot 3.
  std::vector<Case> cases;
  cases.push_back({"computer only", Control{}, {{0, 3}}, {{2, 0}}});
  cases.push_back({"two people on the right",
                   Control{{seat(0, 0, 0), seat(1, 0, 1)}, {}, false},
                   {{2, 3}},
                   {{0, 0}, {1, 1}}});
  cases.push_back({"person 7 uses slot 5", Control{{seat(7, 1, 4)}, {}, false}, {{5, 4}}, {{2, 0}}});
  // Without remote seats a side takes two people; the third keeps no slot.
  cases.push_back({"two a side without remotes",
                   Control{{seat(0, 0, 0), seat(1, 0, 1), seat(2, 0, 2)}, {}, false},
                   {{2, 3}},
                   {{0, 0}, {1, 1}}});
  // The same three people as in the case before, but one remote seat is enough for the third to
  // keep a slot.
  cases.push_back({"three with a remote seat",
                   Control{{seat(0, 0, 0), seat(1, 0, 1)}, {Remote{2, 0, 2}}, false},
                   {{3, 3}},
                   {{0, 0}, {1, 1}, {2, 2}}});
  for (const Case& c : cases) {
    const auto sides = kovo_game::hud::entries(c.controls, world);
    std::vector<std::pair<std::size_t, std::size_t>> got[2];
    for (std::size_t s = 0; s < 2; ++s)
      for (const auto& e : sides[s]) got[s].emplace_back(e.slot, e.player);
    EXPECT_EQ(got[0], c.left) << c.name;
    EXPECT_EQ(got[1], c.right) << c.name;
  }
}

class HudPictures : public testing::Test {
 protected:
  void SetUp() override {
    hud = images.add(engine::Image::filled(256, 256, 9, 9, 9));
    // One extra picture serves slot 4; slot 5 has none and must fall back.
    tints = {images.add(engine::Image::filled(256, 256, 1, 1, 1))};
    world.players[3].turbo = 0.5f;
    world.players[0].turbo = 0.0f;
  }
  std::vector<Piece> draw() {
    std::vector<Piece> pieces;
    kovo_game::hud::pictures(pieces, {hud, tints}, state, world, controls, 0, 1, teams, &art);
    return pieces;
  }
  // The pieces cut from the texel rows `top`..`bottom`.
  static std::vector<Piece> rows(const std::vector<Piece>& pieces, float top, float bottom) {
    // Both row limits are compared, as some areas start close together, such as 163 to 180 and 164
    // to 176. Pieces without a source, like the logos, are never returned.
    std::vector<Piece> out;
    for (const Piece& p : pieces)
      if (p.source && std::abs(p.source->min.y - top * kScale) < 1e-3f &&
          std::abs(p.source->max.y - bottom * kScale) < 1e-3f)
        out.push_back(p);
    return out;
  }

  engine::Assets<engine::Image> images;
  engine::Handle<engine::Image> hud;
  std::vector<engine::Handle<engine::Image>> tints;
  kovo_sim::World world = kovo_game_test::six_player_world();
  kovo_game::hud::HudState state;
  Control controls;
  std::vector<kovo_assets::db::Team> teams;
  kovo_game::hud::HudArt art;
};

TEST_F(HudPictures, MetersFollowTheirPointsAndHeldMetersShowFull) {
  // Side 1's points belong to the left meter, and so does `state.meters[0]`. 25000 points fill
  // 83.5, half of the 167 that the held meter covers on the right, and the cut is rounded up to 84
  // texels.
  world.teams[1].meter = 25000;
  state.meters[0].shown = 40.0f;
  state.meters[1].pocketed = true;
  state.meters[1].ready = true;
  // The flash's alpha is the blink value over 255: 51 gives 0.2.
  state.meters[1].blink = 51;
  const auto pieces = draw();
  const auto normal = rows(pieces, 241, 251);
  ASSERT_EQ(normal.size(), 1u) << "the right meter is held";
  EXPECT_EQ(normal[0].rect, (Rect{96, 42, 96 + 83.5f, 54}));
  EXPECT_NEAR(normal[0].source->max.x - normal[0].source->min.x, 84 * kScale, 1e-3);
  const auto gain = rows(pieces, 198, 209);
  ASSERT_EQ(gain.size(), 1u);
  EXPECT_FLOAT_EQ(gain[0].rect.max_x - gain[0].rect.min_x, 40.0f);
  const auto held = rows(pieces, 227, 238);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].rect, (Rect{544 - 167, 42, 544, 54}));
  EXPECT_TRUE(held[0].flip_x);
  EXPECT_TRUE(rows(pieces, 213, 224).empty()) << "a gain of 0 draws nothing";
  const auto flash = rows(pieces, 183, 194);
  ASSERT_EQ(flash.size(), 1u);
  EXPECT_FLOAT_EQ(flash[0].tint.a, 0.2f);
}

TEST_F(HudPictures, TurboBarsPlatesAndTheirUpperLayers) {
  // Computer only: slot 0 (row 0) for player 3 on the left, slot 2 (row 2) for player 0 right.
  const auto pieces = draw();
  const auto lower = rows(pieces, 112, 124);
  ASSERT_EQ(lower.size(), 1u);
  // Half turbo fills 42 of the bar's 84, starting at the left anchor.
  EXPECT_EQ(lower[0].rect, (Rect{96, 56, 96 + 42, 68}));
  EXPECT_NEAR(lower[0].source->max.x - lower[0].source->min.x, 42 * kScale, 1e-3);
  const auto upper = rows(pieces, 38, 49);
  ASSERT_EQ(upper.size(), 1u);
  EXPECT_FLOAT_EQ(upper[0].source->min.x, 124 * kScale);
  EXPECT_EQ(rows(pieces, 58, 70).size(), 0u) << "player 0 has no turbo: no lower layer";
  EXPECT_EQ(rows(pieces, 7, 18).size(), 0u) << "nor an upper one";
  EXPECT_EQ(rows(pieces, 163, 180).size(), 2u) << "one plate a side";

  // A right-side person in slot 5 without its extra picture uses the HUD picture's row 3; the
  // right side's bars end at their anchor and take the range's last columns.
  world.players[1].turbo = 1.0f;
  controls.seats = {seat(0, 0, 0), seat(5, 0, 1)};
  const auto two = draw();
  const auto row3 = rows(two, 164, 176);
  ASSERT_EQ(row3.size(), 1u);
  EXPECT_EQ(row3[0].image, hud);
  EXPECT_EQ(row3[0].rect, (Rect{461 - 84, 56, 461, 68}));
  const auto up3 = rows(two, 23, 34);
  ASSERT_EQ(up3.size(), 1u);
  EXPECT_FLOAT_EQ(up3[0].source->min.x, (210 - 84) * kScale);
  // Two people on the right and the computer on the left make three plates.
  EXPECT_EQ(rows(two, 163, 180).size(), 3u);
  // Slot 4 with its picture: the first extra picture, row 2.
  controls.seats = {seat(4, 0, 1)};
  const auto four = draw();
  const auto row2 = rows(four, 58, 70);
  ASSERT_EQ(row2.size(), 1u);
  EXPECT_EQ(row2[0].image, tints[0]);
  // Slot 4 without its extra picture: the HUD picture's row 3, as slot 5 without its own.
  tints.clear();
  const auto bare = draw();
  const auto bare3 = rows(bare, 164, 176);
  ASSERT_EQ(bare3.size(), 1u);
  EXPECT_EQ(bare3[0].image, hud);
  EXPECT_TRUE(rows(bare, 58, 70).empty());
}

TEST_F(HudPictures, LogosFromTheTeamSheetsAndNoneForANegativeIndex) {
  teams.resize(2);
  // This column picks the entry of `art.teams`, so the list needs two entries for index 1 to
  // exist. The team is side 0, so its logo appears on the right.
  teams[0].column10 = 1;
  teams[1].column10 = -1;
  art.teams.resize(2);
  const auto logo = images.add(engine::Image::filled(2, 2, 5, 5, 5));
  art.teams[1][1] = kovo_game::look::Picture{logo, {30, 20}};
  auto pieces = draw();
  std::vector<Piece> logos;
  for (const Piece& p : pieces)
    if (p.image == logo) logos.push_back(p);
  ASSERT_EQ(logos.size(), 1u);
  // The size is the picture's stated 30 x 20, not that of its 2 x 2 image, and the whole image is
  // used, so there is no source.
  EXPECT_EQ(logos[0].rect, (Rect{545, 41, 575, 61}));
  EXPECT_FALSE(logos[0].source);
}

}  // namespace
}  // namespace hud_pictures_test
