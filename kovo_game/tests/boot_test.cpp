// The boot screen: its bar timeline, its picture, and the save dialog's answers.
#include "kovo_game/menu/flows/boot.hpp"

#include <filesystem>
#include <vector>

#include "engine/app/app.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/tests/menu_support.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <gtest/gtest.h>

namespace boot_test {
namespace {

using kovo_game::boot::bar_length;
using kovo_game::boot::console_hundredths;
namespace card = kovo_game::card;

TEST(BootBar, FollowsTheConsolesTimeline) {
  struct Case {
    float l, m;
  };
  for (const Case& c : std::vector<Case>{{243.0f, 0.0f},
                                         {244.0f, 0.0f},
                                         {250.0f, 0.96f},
                                         {251.0f, 1.12f},
                                         {415.0f, 1.12f},
                                         {416.0f, 1.12f},
                                         {1253.0f, 1.12f + 68.46f * 837.0f / 838.0f},
                                         {1254.0f, 69.58f},
                                         {1256.9f, 69.58f},
                                         {1257.0f, 146.0f},
                                         {9999.0f, 146.0f}}) {
    EXPECT_NEAR(bar_length(c.l), c.m, 1e-4) << c.l;
  }
  EXPECT_EQ(bar_length(-5.0f), 0.0f);
}

TEST(BootBar, TheConsoleHoldFillsAt1257AndTheShortHoldKeepsItsShape) {
  const double console = kovo_game::boot::hold_seconds(true);
  EXPECT_EQ(console, 13.62);
  EXPECT_EQ(kovo_game::boot::hold_seconds(false), 1.0);
  EXPECT_LT(bar_length(console_hundredths(12.56, console)), 146.0f);
  EXPECT_EQ(bar_length(console_hundredths(12.571, console)), 146.0f);
  // One second runs the same bar: full at 12.57 / 13.62 s.
  EXPECT_LT(bar_length(console_hundredths(12.56 / 13.62, 1.0)), 146.0f);
  EXPECT_EQ(bar_length(console_hundredths(12.575 / 13.62, 1.0)), 146.0f);
  EXPECT_EQ(bar_length(console_hundredths(2.4 / 13.62, 1.0)), 0.0f);
}

kovo_assets::ssh::Texture picture(std::uint32_t w, std::uint32_t h) {
  kovo_assets::ssh::Texture t;
  t.width = w;
  t.height = h;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      t.rgba.insert(t.rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 0});
  return t;
}

TEST(BootPicture, IsSizedByTheWidthAndCopiesWhatFits) {
  const auto disc = kovo_game::boot::boot_image(picture(512, 256));
  ASSERT_TRUE(disc);
  EXPECT_EQ(disc->width, 320u);
  EXPECT_EQ(disc->height, 240u);
  EXPECT_EQ(disc->pixel(100, 200)[0], 100);
  EXPECT_EQ(disc->pixel(100, 200)[1], 200);
  EXPECT_EQ(disc->pixel(100, 200)[3], 255);
  // An HD picture twice as wide gives 640 x 480; one shorter than the image leaves the rest clear.
  const auto hd = kovo_game::boot::boot_image(picture(1024, 300));
  ASSERT_TRUE(hd);
  EXPECT_EQ(hd->width, 640u);
  EXPECT_EQ(hd->height, 480u);
  EXPECT_EQ(hd->pixel(5, 299)[3], 255);
  EXPECT_EQ(hd->pixel(5, 300)[3], 0);
  EXPECT_FALSE(kovo_game::boot::boot_image(picture(1, 4)));  // 0 x 0
  auto cut = picture(512, 4);
  cut.rgba.resize(100);
  EXPECT_FALSE(kovo_game::boot::boot_image(cut));
}

// Crafted shapes: the image is sized by the width alone, so a long thin picture must not make
// the boot screen ask for gigabytes. Each is refused within the house budget of its real bytes.
TEST(BootPicture, RefusesShapesFarLargerThanThePictureWithinItsBytes) {
  struct Shape {
    std::uint32_t width, height;
    bool shown;
  };
  for (const Shape& c : std::vector<Shape>{{65535, 1, false},     // a crafted disc sheet: ~5 GB asked
                                           {16777216, 1, false},  // an HD pack's decode limit
                                           {8192, 2, false},      // 5120 x 3840 from 64 KiB
                                           {2048, 1536, true},    // a large HD picture: 1280 x 960
                                           {512, 448, true}}) {   // the disc's own shape
    kovo_assets::ssh::Texture t;
    t.width = c.width;
    t.height = c.height;
    t.rgba.assign(static_cast<std::size_t>(c.width) * c.height * 4, 9);
    const auto run = kovo_testkit::measure(t.rgba.size(), [&] { return kovo_game::boot::boot_image(t); });
    kovo_testkit::expect_bounded(run, std::to_string(c.width) + " x " + std::to_string(c.height));
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->has_value(), c.shown) << c.width << " x " << c.height;
  }
}

card::Card asking(std::uint8_t action) {
  card::Card c;
  c.flow.state = card::kRunning;
  c.flow.task = card::kLoadAtBoot;
  c.flow.action = action;
  return c;
}

TEST(BootDialog, AnswersWriteCheckOrStartAfresh) {
  kovo_testkit::TempDir dir;
  kovo_game::story::Save save;
  save.path = dir.path() / "saves" / "kovo_save.dat";
  // Answer 1 before any save exists: step 12.
  card::Card c = asking(card::kRead);
  EXPECT_FALSE(kovo_game::boot::settle(c, save));
  EXPECT_EQ(c.flow.shows, card::Shows::LoadFailed);
  // Answer 0 in a writable folder: step 4.
  c = asking(card::kWrite);
  EXPECT_FALSE(kovo_game::boot::settle(c, save));
  EXPECT_EQ(c.flow.shows, card::Shows::Saved);
  EXPECT_TRUE(c.flow.saved);
  EXPECT_EQ(c.flow.action, card::kNoAction);
  // Answer 1 with the save there: step 5.
  c = asking(card::kRead);
  EXPECT_FALSE(kovo_game::boot::settle(c, save));
  EXPECT_EQ(c.flow.shows, card::Shows::Loaded);
  // Answer 0 where no folder can be made (a file stands in its place): step 11.
  kovo_game::story::Save blocked;
  const std::uint8_t byte = 0;
  blocked.path = dir.write("plain", std::span<const std::uint8_t>(&byte, 1)) / "kovo_save.dat";
  c = asking(card::kWrite);
  EXPECT_FALSE(kovo_game::boot::settle(c, blocked));
  EXPECT_EQ(c.flow.shows, card::Shows::SaveFailed);
  // Answer 2: a fresh story with its trophies settled.
  kovo_game::story::Story fresh;
  (void)fresh.trophy_rewards();
  save.story.settings = kovo_sim::career::records::Settings{};
  c = asking(card::kNewStory);
  EXPECT_FALSE(kovo_game::boot::settle(c, save));
  EXPECT_EQ(save.story, fresh);
  // A finished dialog is closed and reported once.
  c = asking(card::kNoAction);
  c.flow.state = card::kFinished;
  EXPECT_TRUE(kovo_game::boot::settle(c, save));
  EXPECT_EQ(c.flow.state, card::kClosed);
  EXPECT_TRUE(c.closed_this_frame);
}

}  // namespace
}  // namespace boot_test

namespace boot_test {
namespace {

TEST(BootScreen, WithoutAPictureTheDialogFollowsTheHoldAndItsEndChangesToTheTitle) {
  kovo_testkit::TempDir dir;
  engine::App app;
  kovo_game_test::core_app(app, 0.25);
  app.insert_resource(kovo_game_test::empty_disc());  // no /xldscrn.bin
  kovo_game::story::Save save;
  save.path = dir.path() / "kovo_save.dat";
  app.insert_resource(std::move(save));
  app.insert_resource(kovo_game::pads::PadNav{});
  app.insert_resource(engine::Assets<engine::Image>{});
  app.init_state(kovo_game::Screen::Boot);
  app.add_plugin(kovo_game::boot::BootPlugin{});
  app.update();
  const auto& boot = app.world().resource<kovo_game::boot::Boot>();
  EXPECT_FALSE(boot.picture);
  EXPECT_EQ(boot.holds, card::Holds::Missing);
  auto flow = [&]() -> card::Flow& { return app.world().resource_mut<card::Card>().flow; };
  EXPECT_EQ(flow().state, card::kClosed);
  while (!boot.dialog_started && app.world().resource<engine::RealTime>().elapsed_secs_f64() < 3.0)
    app.update();
  ASSERT_TRUE(boot.dialog_started);
  EXPECT_GE(app.world().resource<engine::RealTime>().elapsed_secs_f64() - boot.start, 1.0);
  EXPECT_EQ(flow().state, card::kRunning);
  EXPECT_EQ(flow().task, card::kLoadAtBoot);
  EXPECT_EQ(flow().holds, card::Holds::Missing);
  // The dialog's end: the change from the boot screen to the title page, and the menus.
  flow().state = card::kFinished;
  app.update();
  const auto& change = app.world().resource<kovo_game::transition::Transition>();
  const auto* leaving = std::get_if<kovo_game::transition::phase::Leaving>(&change.phase);
  ASSERT_NE(leaving, nullptr);
  EXPECT_EQ(leaving->change.from, 4);
  EXPECT_EQ(leaving->change.to, 99);
  EXPECT_FALSE(leaving->change.clips);
  EXPECT_FALSE(leaving->change.next_screen);
  EXPECT_EQ(change.starts.size(), 1u);
  app.update();
  EXPECT_EQ(app.world().resource<engine::State<kovo_game::Screen>>().get(), kovo_game::Screen::Menu);
}

}  // namespace
}  // namespace boot_test
