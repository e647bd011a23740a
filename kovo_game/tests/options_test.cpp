/*
 * Exercises the options page and the plugin that puts its settings into effect. The first tests
 * call the page's functions directly with plain values: stepping a row, reading its value,
 * building the text rows and comparing two sets of options. The later ones build a Rig, change
 * resources in its world, run app.update() and read the cameras, the window and the sound state
 * back. Those that check for unwanted writes run a small schedule of their own before and after an
 * update, because change detection reports what changed since that system's previous run.
 */
#include "kovo_game/settings/options.hpp"

#include <vector>

#include "kovo_game/data/sounds.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/tests/support.hpp"

#include <gtest/gtest.h>

namespace options_test {
namespace {

using namespace kovo_game::options;
using kovo_game::audio::AudioSettings;

TEST(OptionsPage, StepsWrapClampAndFlip) {
  Options o;
  AudioSettings volumes;
  std::uint8_t difficulty = 0;
  // Difficulty has the values 0 to 2 and wraps both ways: 0 down gives 2, and 2 up gives 0 again.
  step(0, -1, o, volumes, difficulty);
  EXPECT_EQ(difficulty, 2);
  step(0, +1, o, volumes, difficulty);
  EXPECT_EQ(difficulty, 0);
  step(6, +1, o, volumes, difficulty);
  EXPECT_EQ(volumes.music, 10);
  // Volumes stop at their ends instead of wrapping. Twelve steps are more than the span from 10 to
  // 0, so the surplus ones must leave speech at 0.
  for (int k = 0; k < 12; ++k) step(5, -1, o, volumes, difficulty);
  EXPECT_EQ(volumes.speech, 0);
  step(7, -1, o, volumes, difficulty);
  EXPECT_EQ(volumes.effects, 9);
  // The default mode is two steps short of 0: the first step reaches the last mode and the second
  // wraps to 0.
  step(4, +1, o, volumes, difficulty);
  step(4, +1, o, volumes, difficulty);
  EXPECT_EQ(o.bytes[byte::SOUND_MODE], 0);
  step(8, -1, o, volumes, difficulty);
  EXPECT_EQ(o.bytes[byte::REPLAYS], 0);
  step(12, +1, o, volumes, difficulty);
  EXPECT_EQ(o.bytes[byte::WIDESCREEN], 1);
  // Rows 1 and 14 hold no value to change, so stepping them must leave every option byte as it
  // was.
  const Options before = o;
  step(1, +1, o, volumes, difficulty);
  step(14, -1, o, volumes, difficulty);
  EXPECT_EQ(o, before);
}

TEST(OptionsPage, ValuesAndItemsCarryTheirTextLines) {
  Options o;
  // Three different volumes show which row reads which: row 5 gives 9 and row 6 gives 7.
  const AudioSettings volumes{7, 8, 9};
  EXPECT_EQ(value(0, o, volumes, 2), (std::optional<Value>{Text{"Legendary (Hard)", 23}}));
  EXPECT_EQ(value(4, o, volumes, 0), (std::optional<Value>{Text{"Stereo", 25}}));
  EXPECT_EQ(value(5, o, volumes, 0), (std::optional<Value>{std::uint8_t{9}}));
  EXPECT_EQ(value(8, o, volumes, 0), (std::optional<Value>{Text{"Automatic", 48}}));
  EXPECT_EQ(value(12, o, volumes, 0), (std::optional<Value>{Text{"Off", 28}}));
  EXPECT_EQ(value(9, o, volumes, 0), (std::optional<Value>{Text{"On", 27}}));
  EXPECT_EQ(value(1, o, volumes, 0), std::nullopt);
  o.bytes[byte::SOUND_MODE] = 7;  // a stored value out of range shows nothing
  EXPECT_EQ(value(4, o, volumes, 0), std::nullopt);
  // A row with a value is its label followed by the value between arrows; a row without one, such
  // as row 1, is the label alone.
  const auto rows = items(ROWS, Options{}, volumes, 1);
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows[0], "Difficulty  < Mad Game (Medium) >");
  EXPECT_EQ(rows[1], "Controller Layout");
  EXPECT_EQ(rows[6], "Music Volume  < 7 >");
  // Vibration is passed beside the options because it is not one of their bytes. pc_step takes no
  // direction: it flips the row, so one call turns vibration from on to off.
  bool vibration = true;
  Options pc;
  pc_step(0, pc, vibration);
  pc_step(2, pc, vibration);
  EXPECT_EQ(
      pc_items(pc, vibration),
      (std::vector<std::string>{"Display  < Full Screen >", "Wide Picture  < Off >", "Vibration  < Off >",
                                "Smooth Motion  < On >", "Online", "Watch A Game", "Created Teams", "Back"}));
}

TEST(OptionsPage, ChangedComparesOnlyTheStoredPageSettings) {
  const Options a;
  Options b;
  b.bytes[0] = 2;              // a controller layout
  b.bytes[byte::DISPLAY] = 1;  // the PC page
  b.bytes[byte::WIDE_PICTURE] = 1;
  b.bytes[byte::SMOOTH] = 0;
  EXPECT_FALSE(changed(a, b));
  // Flipping the lowest bit makes each byte differ from its default whatever that default is. A
  // fresh Options per round keeps one byte's difference from hiding another byte that is not
  // compared.
  for (std::size_t k : {8, 9, 10, 11, 12, 13, 16, 17, 18, 20}) {
    Options c;
    c.bytes[k] ^= 1;
    EXPECT_TRUE(changed(a, c)) << k;
  }
}

TEST(OptionsPage, LayoutHelpNamesTheStylesButtons) {
  EXPECT_EQ(layout_help(0, kovo_game::pads::ButtonStyle::Keyboard),
            "J shoot   K pass   L trick move / steal   I block / rebound");
  // The text goes button by button, so in this layout one button carries two entries and "block /
  // rebound" appears under two buttons.
  EXPECT_EQ(
      layout_help(1, kovo_game::pads::ButtonStyle::PlayStation),
      "Circle pass   Cross shoot, block / rebound   Square block / rebound   Triangle trick move / steal");
  EXPECT_EQ(layout_help(2, kovo_game::pads::ButtonStyle::Xbox),
            "B shoot, block / rebound   A pass   X trick move / steal   Y block / rebound");
}

TEST(EffectsOn, IsTrueWithoutOptions) {
  EXPECT_TRUE(effects_on(nullptr));
  Options o;
  EXPECT_TRUE(effects_on(&o));
  o.bytes[byte::VISUAL_EFFECTS] = 0;
  EXPECT_FALSE(effects_on(&o));
}

// The plugin over a window of the given size, with a 2-D, a 3-D and an image camera.
struct Rig {
  engine::App app;
  engine::Entity flat, deep, offscreen;
  Rig(std::uint32_t w, std::uint32_t h) {
    kovo_game_test::core_app(app, 0.01);
    app.add_plugin(OptionsPlugin{});
    // Logical and physical sizes are equal at scale 1, so the expected viewports can be worked out
    // directly from w and h.
    engine::Query<engine::Window&, engine::With<engine::PrimaryWindow>>(app.world()).single().resolution =
        engine::WindowResolution{static_cast<float>(w), static_cast<float>(h), w, h, 1.0f};
    flat = app.world().spawn(engine::Camera(1), engine::Camera2d{});
    deep = app.world().spawn(engine::Camera(0), engine::Camera3d{});
    // This camera draws to an image and not to the window, so the window's shape must never give
    // it a viewport.
    engine::Camera to_image(2);
    to_image.target.kind = engine::RenderTarget::Kind::Image;
    offscreen = app.world().spawn(to_image, engine::Camera2d{});
  }
  // No value means that the camera covers its whole target. The entity must still have a Camera,
  // as the pointer is not checked.
  std::optional<engine::Viewport> viewport(engine::Entity e) {
    return app.world().get<engine::Camera>(e)->viewport;
  }
  bool bars_on() {
    bool on = false;
    engine::Query<const engine::Camera&, engine::With<BarsCamera>>(app.world())
        .each([&](const engine::Camera& c) { on = c.is_active; });
    return on;
  }
};

// A picture of full height with room left at both sides, starting x pixels from the left.
engine::Viewport pillar(std::uint32_t x, std::uint32_t width, std::uint32_t h) {
  return {{x, 0}, {width, h}, 0, 1};
}

TEST(Letterbox, FitsTheCamerasToThePicturesShape) {
  struct Case {
    std::uint32_t w, h;
    bool widescreen;
    std::optional<engine::Viewport> flat, deep;
    bool bars;
  };
  // A 4:3 picture 1080 high is 1440 wide, which leaves (1920 - 1440) / 2 = 240 on each side. At
  // 2560 the window passes 2 x 1080 = 2160, so the 2-D picture is held to 16:9: 1920 wide, with
  // 320 on each side. The bars are needed only where the 3-D camera is narrowed too.
  for (const Case& c : std::vector<Case>{
           {1920, 1080, true, std::nullopt, std::nullopt, false},  // not wider than 2h
           {1920, 1080, false, pillar(240, 1440, 1080), pillar(240, 1440, 1080), true},
           {2560, 1080, true, pillar(320, 1920, 1080), std::nullopt, false},  // the 3-D camera covers it
           {1024, 768, false, std::nullopt, std::nullopt, false},             // exactly 4:3
       }) {
    Rig rig(c.w, c.h);
    rig.app.world().resource<Options>().bytes[byte::WIDESCREEN] = c.widescreen ? 1 : 0;
    rig.app.update();
    EXPECT_EQ(rig.viewport(rig.flat), c.flat) << c.w << "x" << c.h << " " << c.widescreen;
    EXPECT_EQ(rig.viewport(rig.deep), c.deep) << c.w << "x" << c.h << " " << c.widescreen;
    EXPECT_EQ(rig.viewport(rig.offscreen), std::nullopt);
    EXPECT_EQ(rig.bars_on(), c.bars) << c.w << "x" << c.h << " " << c.widescreen;
  }
}

TEST(Letterbox, APictureOverrideDecidesAloneAndViewportsAreWrittenOnlyOnChange) {
  Rig rig(1920, 1080);
  rig.app.insert_resource(PictureOverride{2});  // wide, whatever the options say
  rig.app.update();
  EXPECT_EQ(rig.viewport(rig.flat), std::nullopt);
  rig.app.world().resource<PictureOverride>().mode = 0;
  rig.app.update();
  EXPECT_EQ(rig.viewport(rig.flat), pillar(240, 1440, 1080));
  engine::Schedule check;
  bool changed_again = false;
  check.add(
      engine::system([&changed_again](engine::Query<engine::Entity, engine::Changed<engine::Camera>> q) {
        changed_again = !q.empty();
      }));
  // The first run sees every camera as changed and only sets the starting point. The second run
  // then reports just what the update between them wrote.
  check.run(rig.app.world());
  rig.app.update();
  check.run(rig.app.world());
  EXPECT_FALSE(changed_again);
}

TEST(Apply, SetsMonoTheSoundtrackAndTheWindowModeOnlyWhenItDiffers) {
  Rig rig(1280, 720);
  rig.app.insert_resource(kovo_game::audio::Sounds{});
  auto& o = rig.app.world().resource<Options>();
  o.bytes[byte::SOUND_MODE] = 0;
  // The second soundtrack byte fills bits 8 to 15 of the mask: 0x0A becomes 0x0A00.
  o.bytes[byte::kSoundtrack + 1] = 0x0A;
  o.bytes[byte::SOUNDTRACK_FLAG_A] = 1;
  o.bytes[byte::SOUNDTRACK_FLAG_B] = 0;
  o.bytes[byte::DISPLAY] = 1;
  rig.app.update();
  EXPECT_TRUE(kovo_game::audio::MONO);
  const auto& sounds = rig.app.world().resource<kovo_game::audio::Sounds>();
  EXPECT_EQ(sounds.song_mask, 0x0A00u);
  EXPECT_TRUE(sounds.in_order);
  EXPECT_FALSE(sounds.path_music);
  // The window is looked up anew on each call, so no reference is kept across an update.
  auto window = [&]() -> engine::Window& {
    return engine::Query<engine::Window&, engine::With<engine::PrimaryWindow>>(rig.app.world()).single();
  };
  EXPECT_EQ(window().mode, engine::WindowMode::borderless_fullscreen());
  // Full screen on another monitor comes back to the current one.
  window().mode = engine::WindowMode::borderless_fullscreen(engine::MonitorSelection::at(1));
  // Changing the sound mode alone applies all the options again, which is why the window's mode is
  // compared and corrected as well.
  rig.app.world().resource_mut<Options>().bytes[byte::SOUND_MODE] = 1;
  rig.app.update();
  EXPECT_FALSE(kovo_game::audio::MONO);
  EXPECT_EQ(window().mode, engine::WindowMode::borderless_fullscreen());
  // Unchanged options are not applied again: a mode set elsewhere stays.
  window().mode = engine::WindowMode::windowed();
  rig.app.update();
  EXPECT_EQ(window().mode, engine::WindowMode::windowed());
}

TEST(Apply, WritesTheWindowOnlyWhenItsModeDiffers) {
  Rig rig(1280, 720);
  rig.app.update();
  engine::Schedule check;
  // Starts as true so that the test fails if the check never runs.
  bool window_changed = true;
  check.add(
      engine::system([&window_changed](engine::Query<engine::Entity, engine::Changed<engine::Window>> q) {
        window_changed = !q.empty();
      }));
  check.run(rig.app.world());
  // This makes the options count as changed and so applies them. Writing the same mode to the
  // window would still mark it changed, hence the comparison before the write.
  rig.app.world().resource_mut<Options>().bytes[byte::HELP] = 0;  // changed, the display stays windowed
  rig.app.update();
  check.run(rig.app.world());
  EXPECT_FALSE(window_changed);
}

}  // namespace
}  // namespace options_test
