/*
 * Builds the sample disc image and runs the asset readers over it, pinning the counts, names and
 * odd values they must find. The first test opens the disc from memory and passes that one image
 * to every reader in turn; the player rows read at the start are used again later to dress the
 * models. Fatal assertions guard results that later lines dereference. The second test writes the
 * image to a file and opens it from there.
 */
#include "testkit/samples/primary_disc.hpp"

#include <string>

#include "kovo_assets/anim_scripts/move_scripts.hpp"
#include "kovo_assets/art/fe.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/disc/big.hpp"
#include "kovo_assets/models/player.hpp"
#include "kovo_assets/motion/anim.hpp"
#include "kovo_assets/motion/clip.hpp"
#include "testkit/host/temp.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace primary_disc_test {
namespace {

using namespace kovo_assets;

// The sample disc is a contract of several packages' tests: what it promises in its header must
// hold for the disc's own readers.
TEST(SamplePrimaryDisc, EveryReaderReadsWhatTheHeaderPromises) {
  const auto disc = kovo_testkit::SamplePrimaryDisc::make();
  auto iso = disc.open();

  const auto players = db::players(iso);
  ASSERT_TRUE(players) << players.error();
  ASSERT_EQ(players->size(), 7u);
  EXPECT_EQ((*players)[4].name(), "Ines Barros");
  EXPECT_EQ((*players)[2].portrait, 1);
  EXPECT_EQ((*players)[5].portrait, 9);
  ASSERT_TRUE(db::teams(iso));
  EXPECT_EQ(db::teams(iso)->size(), 3u);

  const auto skeleton = player::skeleton(iso);
  ASSERT_TRUE(skeleton) << skeleton.error();
  EXPECT_EQ(skeleton->bones.size(), 22u);

  for (const auto path : anim::kBankPaths) EXPECT_TRUE(anim::load(iso, path)) << path;
  const auto clips = clip::Clips::load_all(iso);
  ASSERT_TRUE(clips) << clips.error();

  // The variable may share its namespace's name: lookup before the :: considers only namespaces,
  // types and templates, so the initializer still finds the namespace.
  const auto scripts = scripts::MoveScripts::read(iso);
  ASSERT_TRUE(scripts) << scripts.error();
  const auto* glide = scripts->playback_script(0, 0);
  ASSERT_NE(glide, nullptr);
  EXPECT_EQ(glide->name, "glide");

  const auto portraits = fe::read(iso, "/FE/XAPORTS.BIN");
  ASSERT_TRUE(portraits) << portraits.error();
  ASSERT_EQ(portraits->size(), 3u);
  EXPECT_TRUE((*portraits)[1].textures.at(0).has_alpha());
  // An entry without textures is still read and counted, so positions in the list stay meaningful.
  EXPECT_TRUE((*portraits)[2].textures.empty());

  // Rows 1 and 3 are left out because dressing them has to fail; their errors are checked after
  // the loop.
  for (std::size_t r : {0u, 2u, 4u, 5u, 6u}) {
    const auto look = player::look_dressed(iso, (*players)[r], false, std::nullopt, 0);
    ASSERT_TRUE(look) << r << ": " << look.error();
    ASSERT_FALSE(look->models.empty());
    EXPECT_EQ(look->models[0].name, "body");
    EXPECT_TRUE(look->textures.contains("jers"));
    EXPECT_FALSE(look->textures.contains("shir"));
  }
  // Only the start of this message is pinned, up to the archive and entry at fault; the reader's
  // detail after the colon may change freely. The next message is compared whole.
  EXPECT_THAT(player::look_dressed(iso, (*players)[1], false, std::nullopt, 0).error().to_string(),
              ::testing::StartsWith("unexpected data: /XF/XF000002 entry 937: "));
  // The parts archive holds the kit's textures only, not the created player's models.
  EXPECT_EQ(player::look_dressed(iso, (*players)[3], false, std::nullopt, 0).error().to_string(),
            "not found: /XF/XF000001 entry 1500");

  const auto backdrops = fe::read(iso, "/FE/XAFEBG.BIN");
  ASSERT_TRUE(backdrops) << backdrops.error();
  EXPECT_EQ(fe::backdrops(*backdrops).size(), 2u);
  const auto fonts = font::fonts(iso);
  ASSERT_TRUE(fonts) << fonts.error();
  ASSERT_EQ(fonts->size(), 2u);
  // A negative offset shows that the field is read as signed.
  EXPECT_EQ((*fonts)[0].glyphs.at('A').x_offset, -2);
  EXPECT_EQ((*fonts)[0].kerning.size(), 3u);
  const auto common = fe::read(iso, "/FE/XACOMMON.BIN");
  ASSERT_TRUE(common) << common.error();
  ASSERT_EQ(common->size(), 3u);
  EXPECT_EQ((*common)[0].textures.size(), 7u);
  // The checked at(6) throws if the frame list is too short, before the next line indexes it
  // unchecked.
  EXPECT_EQ((*common)[0].frames.at(6).size(), 8u);
  EXPECT_EQ((*common)[0].frames[6][6].bounds().x, -1);
  const auto logos = fe::read(iso, "/FE/XATEAMS.BIN");
  ASSERT_TRUE(logos) << logos.error();
  ASSERT_EQ(logos->size(), 3u);
  EXPECT_TRUE((*logos)[1].textures.empty());
  EXPECT_TRUE(fe::read(iso, "/FE/XAFESCRN.BIN"));
  EXPECT_TRUE(fe::sheet(iso, "/FE/HUD.SSH"));
  // This sheet must fail to read, unlike the one before it, so tests can rely on the disc for the
  // failing case too.
  EXPECT_FALSE(fe::sheet(iso, "/FE/OFFIND.SSH"));
  const auto layouts = font::layouts(iso, "/FE/XLAY_FE.BIN");
  ASSERT_TRUE(layouts) << layouts.error();
  ASSERT_EQ(layouts->size(), 3u);
  EXPECT_EQ((*layouts)[0].class_, 3);
  EXPECT_EQ((*layouts)[1].class_, 61);
  // The class can be negative, so callers can't use it as an index without a check.
  EXPECT_EQ((*layouts)[2].class_, -1);
  const auto parts = big::read_index(iso, "/XF/XF000001");
  // The same archive that the "not found" error above names; its entry count is part of what the
  // disc promises.
  ASSERT_TRUE(parts) << parts.error();
  EXPECT_EQ(parts->size(), 886u);
}

TEST(SamplePrimaryDisc, WritesAnImageThatOpensFromItsFile) {
  // Declared before the image so that it is destroyed after it, and the directory outlives the
  // open file.
  kovo_testkit::TempDir dir;
  // The "disc" folder isn't made here, so write has to create it; it returns the path to open.
  const auto path = kovo_testkit::SamplePrimaryDisc::make().write(dir.path() / "disc" / "sample.iso");
  const auto iso = iso::Iso::open(path);
  ASSERT_TRUE(iso) << iso.error();
  EXPECT_TRUE(iso->stat("/FE/XAPORTS.BIN"));
}

}  // namespace
}  // namespace primary_disc_test
