// Loading cards and pictures: the choosers' sequences, and pictures composed from archives built
// with the test kit's BIG and SHPS writers on a test disc.
#include <array>
#include <string>
#include <vector>

#include "engine/draw/screenshot.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_game/match/loading_cards.hpp"
#include "kovo_render/picture/hires.hpp"
#include "testkit/art/ssh_writer.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace loading_test {
namespace {

using kovo_game::loading::LoadingCards;
using kovo_game::loading::Mode;
using kovo_game::loading::ReturnCard;

ReturnCard pair(std::uint8_t slot) { return ReturnCard{ReturnCard::Pair{slot}}; }
ReturnCard unlocked(std::uint8_t card) { return ReturnCard{ReturnCard::Unlocked{card}}; }
ReturnCard picture(std::uint32_t entry) { return ReturnCard{ReturnCard::Picture{entry}}; }

TEST(LoadingCards, SchoolLoadsRunFromTheDrawnCardAndWrapToCardZero) {
  const std::uint32_t d = 25 * 1000 + 7;  // r = 7
  LoadingCards cards = LoadingCards::start(d);
  EXPECT_EQ(cards.level, 255);
  EXPECT_EQ(cards.cycle, 0x7Fu);
  std::vector<std::uint32_t> shown;
  for (int i = 0; i < 26; ++i) shown.push_back(cards.match_entry(Mode::kSchool));
  std::vector<std::uint32_t> want;
  for (std::uint32_t k = 7; k < 25; ++k) want.push_back(k);
  for (std::uint32_t k = 0; k < 8; ++k) want.push_back(k);
  EXPECT_EQ(shown, want);
  EXPECT_EQ(LoadingCards::start(0).card(), 0u);
  EXPECT_EQ(LoadingCards::start(24).card(), 24u);
}

TEST(LoadingCards, PickUpLoadsAlternateCardsAndPickUpPictures) {
  LoadingCards cards = LoadingCards::start(3);
  std::vector<std::uint32_t> shown;
  for (int i = 0; i < 10; ++i) shown.push_back(cards.match_entry(Mode::kPickUp));
  EXPECT_EQ(shown, (std::vector<std::uint32_t>{3, 26, 4, 27, 5, 28, 6, 29, 7, 26}));
  EXPECT_EQ(cards.match_entry(Mode::kDemo), 34u);
  EXPECT_EQ(cards.match_entry(Mode::kLeague), 8u);
}

TEST(LoadingCards, PickUpReturnsShowUnlockedCardsTwoAtATime) {
  LoadingCards cards = LoadingCards::start(0);
  const std::uint32_t three_and_seven = (1u << 3) | (1u << 7);
  EXPECT_EQ(cards.back(Mode::kPickUp, three_and_seven, 0), unlocked(3));
  EXPECT_EQ(cards.back(Mode::kPickUp, three_and_seven, 0), unlocked(7));
  EXPECT_EQ(cards.back(Mode::kPickUp, three_and_seven, 0), pair(4));  // entry 30
  // Nothing newly reported: return pictures, each clearing what was shown.
  for (const std::uint8_t slot : {5, 6, 7, 4}) {
    EXPECT_EQ(cards.back(Mode::kPickUp, 0, 0), pair(slot));
    EXPECT_EQ(cards.unlocks_shown, 0u);
  }
  // So the cards come back once they are reported again.
  EXPECT_EQ(cards.back(Mode::kPickUp, three_and_seven, 0), unlocked(3));
  EXPECT_EQ(cards.back(Mode::kPickUp, three_and_seven, 0), unlocked(7));
  EXPECT_EQ(cards.back(Mode::kPickUp, three_and_seven, 0), pair(5));
  // All shown, still reported: a return picture and a fresh round.
  EXPECT_EQ(cards.back(Mode::kPickUp, three_and_seven, 0), pair(6));
  EXPECT_EQ(cards.back(Mode::kPickUp, three_and_seven, 0), unlocked(3));
  // Bits past 19 are not cards.
  LoadingCards high;
  EXPECT_EQ(high.back(Mode::kPickUp, 1u << 20, 0), pair(4));
}

TEST(LoadingCards, LegendReturnsFollowTheStoryPoints) {
  LoadingCards cards;
  EXPECT_EQ(cards.back(Mode::kLegend, 0, 100), picture(38));
  EXPECT_EQ(cards.level, 3);
  EXPECT_EQ(cards.back(Mode::kLegend, 0, 470), picture(46));
  for (std::uint32_t p = 0; p < 12; ++p) EXPECT_EQ(cards.back(Mode::kLegend, 0, 600), picture(35 + p));
  EXPECT_EQ(cards.back(Mode::kLegend, 0, 600), picture(35));  // a new pass
  EXPECT_EQ(cards.progress_shown, 1);
  EXPECT_EQ(cards.back(Mode::kLegend, 0, 5 | 1ull << 48), picture(36));

  // A cleared level (bit 32, level byte 5).
  const std::uint64_t cleared = 1ull << 32 | 5ull << 40;
  LoadingCards fresh;
  EXPECT_EQ(fresh.back(Mode::kLegend, 0, cleared | 100), picture(40));  // level 3 < 6: the cleared level
  EXPECT_EQ(fresh.level, 255);
  EXPECT_EQ(fresh.back(Mode::kLegend, 0, cleared | 170), picture(42));  // level 7 is remembered
  EXPECT_EQ(fresh.level, 7);
  EXPECT_EQ(fresh.back(Mode::kLegend, 0, cleared | 170), picture(40));  // the same level again
  EXPECT_EQ(fresh.back(Mode::kLegend, 0, cleared | 250), picture(43));
  EXPECT_EQ(fresh.level, 7);
  EXPECT_EQ(fresh.back(Mode::kSchool, 0, 0), picture(34));
}

// A tile of one colour: red = `tag`, green = its row, blue = its column (both mod 256).
std::vector<std::uint8_t> tile(std::uint16_t w, std::uint16_t h, std::uint8_t tag) {
  std::vector<std::uint8_t> px;
  for (std::uint16_t y = 0; y < h; ++y)
    for (std::uint16_t x = 0; x < w; ++x)
      px.insert(px.end(), {tag, static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x), 0x80});
  return px;
}

std::vector<std::uint8_t> sheet(std::size_t textures, std::uint16_t w = 128, std::uint16_t h = 256) {
  std::vector<kovo_testkit::SshEntry> entries;
  for (std::size_t i = 0; i < textures; ++i) {
    entries.push_back(kovo_testkit::SshEntry{
        "t" + std::to_string(i),
        {kovo_testkit::ssh_picture(5, w, h, tile(w, h, static_cast<std::uint8_t>(10 + i)))},
        std::nullopt});
  }
  return kovo_testkit::ssh_sheet(entries);
}

kovo_assets::iso::Iso disc_with(const std::vector<std::vector<std::uint8_t>>& members) {
  kovo_testkit::BigWriter big;
  for (std::size_t i = 0; i < members.size(); ++i) big.add("P" + std::to_string(i) + ".SSH", members[i]);
  kovo_testkit::IsoBuilder b;
  b.add_file("/FE/XAFELOAD.BIN", big.build());
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  EXPECT_TRUE(iso) << iso.error();
  return std::move(*iso);
}

const std::uint8_t* at(const engine::Image& image, std::uint32_t x, std::uint32_t y) {
  return image.pixel(x, y);
}

TEST(LoadingPicture, TilesLieFiveToARowAndTheTopFifteenSixteenthsStay) {
  kovo_render::hires::detail::reset();
  auto disc = disc_with({sheet(1), sheet(12), std::vector<std::uint8_t>{1, 2, 3}});
  engine::Assets<engine::Image> images;
  const auto handle = kovo_game::loading::picture(disc, images, 1);
  ASSERT_TRUE(handle);
  const engine::Image& image = *images.get(*handle);
  ASSERT_EQ(image.width, 640u);
  ASSERT_EQ(image.height, 480u);
  for (std::uint32_t i = 0; i < 10; ++i) {
    const std::uint32_t x = (i % 5) * 128 + 5;
    const std::uint32_t y = (i / 5) * 256 + 9;
    EXPECT_EQ(at(image, x, y)[0], 10 + i) << i;
    EXPECT_EQ(at(image, x, y)[1], 9) << i;
    EXPECT_EQ(at(image, x, y)[2], 5) << i;
  }
  // The second row's tiles are cut at row 480 of the canvas: their row 223 is the last kept.
  EXPECT_EQ(at(image, 0, 479)[1], 223);
  // Textures 10 and 11 are not used: nothing lands outside the ten tiles' places.
  EXPECT_EQ(at(image, 639, 479)[0], 19);

  // A sheet of one small texture leaves the rest of the canvas zero.
  const auto single = kovo_game::loading::picture(disc, images, 0);
  ASSERT_TRUE(single);
  EXPECT_EQ(images.get(*single)->pixel(200, 10)[0], 0);
  EXPECT_EQ(images.get(*single)->pixel(3, 3)[0], 10);

  // A sheet that does not parse, an entry past the table, and no archive give none.
  EXPECT_FALSE(kovo_game::loading::picture(disc, images, 2));
  EXPECT_FALSE(kovo_game::loading::picture(disc, images, 47));
  kovo_testkit::IsoBuilder empty;
  empty.add_file("/OTHER.BIN", std::vector<std::uint8_t>{0});
  auto bare = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(empty.build().bytes));
  ASSERT_TRUE(bare);
  EXPECT_FALSE(kovo_game::loading::picture(*bare, images, 0));
}

TEST(LoadingPicture, ATileLargerThanItsPlaceIsClippedToTheCanvas) {
  // Ten textures of 300 x 300: each overlaps the next place, the last row runs off the canvas.
  kovo_assets::ssh::Sheet big;
  for (std::uint8_t i = 0; i < 10; ++i) {
    kovo_assets::ssh::Texture t;
    t.width = 300;
    t.height = 300;
    t.rgba = tile(300, 300, static_cast<std::uint8_t>(10 + i));
    big.textures.push_back(std::move(t));
  }
  kovo_assets::ssh::Texture lying;  // claims more pixels than it holds: skipped
  lying.width = 1u << 31;
  lying.height = 1u << 31;
  big.textures.insert(big.textures.begin() + 3, lying);
  const auto canvas = kovo_game::loading::compose(big);
  ASSERT_EQ(canvas.rgba.size(), 640u * 512 * 4);
  EXPECT_EQ(canvas.rgba[(511 * 640 + 639) * 4], 18);  // texture 9 of the list, clipped
  EXPECT_EQ(canvas.rgba[(10 * 640 + 400) * 4], 12);   // the lying one is skipped: tile 2 shows
  EXPECT_EQ(canvas.rgba[(10 * 640 + 600) * 4], 13);
  const auto image = kovo_game::loading::top(canvas);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->height, 480u);
  kovo_assets::ssh::Texture broken = canvas;
  broken.rgba.pop_back();
  EXPECT_FALSE(kovo_game::loading::top(broken));
}

TEST(LoadingPicture, AnHdPackReplacesTheComposedPictureOfItsEntry) {
  // The pack's three strips of entry 3 at twice the size: red, green and a blue one half as wide,
  // joined to 640 x 512 and cut to the screen's 480 rows like the disc's own picture.
  kovo_testkit::TempDir pack;
  const auto strip = [&](const char* name, std::uint32_t w, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    ASSERT_TRUE(engine::write_png(pack.path() / name, engine::Image::filled(w, 512, r, g, b)));
  };
  strip("tex1_128x256_7649f3499671adac_6.png", 256, 250, 0, 0);
  strip("tex1_128x256_5394b8fb66138d20_6.png", 256, 0, 250, 0);
  strip("tex1_64x256_c1c54a59cd0fd8ba_6.png", 128, 0, 0, 250);
  kovo_render::hires::detail::reset();
  ASSERT_TRUE(kovo_render::hires::set_pack(pack.path()));
  std::vector<std::vector<std::uint8_t>> members(5, sheet(10));
  auto disc = disc_with(members);
  engine::Assets<engine::Image> images;
  const auto handle = kovo_game::loading::picture(disc, images, 3);
  ASSERT_TRUE(handle);
  const engine::Image& image = *images.get(*handle);
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  const auto rgb = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* c = at(image, x, y);
    return std::array<int, 3>{c[0], c[1], c[2]};
  };
  EXPECT_EQ(rgb(10, 10), (std::array<int, 3>{250, 0, 0}));
  EXPECT_EQ(rgb(300, 479), (std::array<int, 3>{0, 250, 0}));
  EXPECT_EQ(rgb(600, 200), (std::array<int, 3>{0, 0, 250}));
  // An entry the pack does not cover keeps the disc's composition.
  const auto own = kovo_game::loading::picture(disc, images, 2);
  ASSERT_TRUE(own);
  EXPECT_EQ(at(*images.get(*own), 5, 9)[0], 10);
  kovo_render::hires::detail::reset();
}

}  // namespace
}  // namespace loading_test
