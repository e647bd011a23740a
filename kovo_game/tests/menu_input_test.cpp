/*
 * Checks how MenuInput answers the menus' questions (confirm, pause, select, directions,
 * shoulders, any press) from the keyboard, the gamepads and the pads' recorded steps. Most tests
 * fill a Frame by hand and build a new MenuInput at each expectation, so presses add up through a
 * test while the lock changes between checks. A lock names the one device that counts; without
 * one, keyboard and pads are all heard. The last test runs systems in an app instead, where a lock
 * has to outlive a single run.
 */
#include <vector>

#include "engine/app/app.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/tests/support.hpp"

#include <gtest/gtest.h>

namespace menu_input_test {
namespace {

using namespace kovo_game::menu;
using engine::GamepadButton;
using engine::KeyCode;
using kovo_game::controls::Device;
using kovo_game::pads::Direction;

// One frame's input: the keys, the pads and their steps, as the input step and the pads system
// leave them.
struct Frame {
  engine::World world;
  engine::ButtonInput<KeyCode> keys;
  kovo_game::pads::PadNav nav;
  MenuInput::Lock lock;

  engine::Entity pad() { return world.spawn(engine::Gamepad{}); }
  void press(engine::Entity pad, GamepadButton b) { world.get_mut<engine::Gamepad>(pad)->buttons.press(b); }
  // Files the step under its pad and, if none came before, as the frame's first one. A zero
  // Direction stands for "no step yet", so a later pad cannot replace the first.
  void step(engine::Entity pad, Direction d) {
    nav.presses.emplace_back(pad, d);
    if (nav.first == Direction{}) nav.first = d;
  }
  MenuInput input() { return MenuInput(keys, MenuInput::Pads(world), nav, lock); }
};

TEST(MenuInput, TheLockDecidesWhichDevicesCount) {
  Frame f;
  const engine::Entity a = f.pad();
  const engine::Entity b = f.pad();
  f.lock = Device::of_pad(a);
  f.keys.press(KeyCode::Enter);
  f.press(b, GamepadButton::South);
  EXPECT_FALSE(f.input().confirm_of(Device::keyboard()));
  EXPECT_FALSE(f.input().confirm_of(Device::of_pad(b)));
  EXPECT_EQ(f.input().confirmed_by(), std::nullopt);
  f.press(a, GamepadButton::South);
  EXPECT_TRUE(f.input().confirm_of(Device::of_pad(a)));
  EXPECT_EQ(f.input().confirmed_by(), Device::of_pad(a));

  // The earlier presses are still in place: the Enter that the pad lock hid now counts, and pad
  // a's South no longer does.
  f.lock = Device::keyboard();
  EXPECT_EQ(f.input().confirmed_by(), Device::keyboard());
  EXPECT_FALSE(f.input().confirm_of(Device::of_pad(a)));
}

TEST(MenuInput, AKeyboardLockIgnoresDPadAndStickSteps) {
  Frame f;
  const engine::Entity a = f.pad();
  f.step(a, {0, 1});
  EXPECT_TRUE(f.input().up());
  f.lock = Device::keyboard();
  EXPECT_FALSE(f.input().up());
  EXPECT_FALSE(f.input().any_press());
  f.keys.press(KeyCode::KeyW);
  EXPECT_TRUE(f.input().up());
}

TEST(MenuInput, APadLockUsesThatPadsOwnStep) {
  Frame f;
  const engine::Entity a = f.pad();
  const engine::Entity b = f.pad();
  f.step(a, {-1, 0});
  // nav.first already holds {-1, 0} and keeps it; this step is found only in nav.presses, under
  // pad b.
  f.step(b, {0, -1});
  EXPECT_TRUE(f.input().left());  // no lock: the first pad's step
  EXPECT_FALSE(f.input().down());
  f.lock = Device::of_pad(b);
  EXPECT_TRUE(f.input().down());
  EXPECT_FALSE(f.input().left());
  f.keys.press(KeyCode::ArrowLeft);  // the keyboard does not count under a pad lock
  EXPECT_FALSE(f.input().left());
}

TEST(MenuInput, TheKeyboardAnswersFirstThenPadsInQueryOrder) {
  Frame f;
  const engine::Entity a = f.pad();
  const engine::Entity b = f.pad();
  // Pad b is pressed before pad a, yet a answers below: press order does not matter.
  f.press(b, GamepadButton::Start);
  f.press(a, GamepadButton::Start);
  EXPECT_EQ(f.input().confirmed_by(), Device::of_pad(a));
  EXPECT_EQ(f.input().paused_by(), Device::of_pad(a));
  f.keys.press(KeyCode::Enter);
  EXPECT_EQ(f.input().confirmed_by(), Device::keyboard());
  EXPECT_EQ(f.input().paused_by(), Device::of_pad(a));  // Enter is no pause key
  // Pad a has no Select press, so the search passes it by and reaches b.
  f.press(b, GamepadButton::Select);
  EXPECT_EQ(f.input().selected_by(), Device::of_pad(b));
  f.keys.press(KeyCode::KeyP);
  EXPECT_EQ(f.input().selected_by(), Device::keyboard());
  EXPECT_EQ(f.input().paused_by(), Device::keyboard());
}

TEST(MenuInput, ShoulderIsZeroWhenBothSidesArePressed) {
  Frame f;
  const engine::Entity a = f.pad();
  EXPECT_EQ(f.input().shoulder(), 0);
  f.keys.press(KeyCode::KeyE);
  EXPECT_EQ(f.input().shoulder(), 1);
  // E counts +1 and Q counts -1, so both together give 0, the same answer as no press.
  f.keys.press(KeyCode::KeyQ);
  EXPECT_EQ(f.input().shoulder(), 0);
  Frame g;
  const engine::Entity p = g.pad();
  g.press(p, GamepadButton::LeftShoulder);
  EXPECT_EQ(g.input().shoulder(), -1);
  (void)a;
}

TEST(MenuInput, OnlyPressesOfThisFrameCount) {
  Frame f;
  f.keys.press(KeyCode::ArrowDown);
  EXPECT_TRUE(f.input().down());
  f.keys.clear();  // the next frame's input step: still held, no longer just pressed
  EXPECT_FALSE(f.input().down());
  EXPECT_FALSE(f.input().any_press());
}

TEST(MenuInput, AnyPressCountsAStickStepAlone) {
  Frame f;
  const engine::Entity a = f.pad();
  EXPECT_FALSE(f.input().any_press());
  f.step(a, {1, 0});
  EXPECT_TRUE(f.input().any_press());
  Frame g;
  g.keys.press(KeyCode::KeyZ);
  EXPECT_TRUE(g.input().any_press());
}

TEST(MenuInput, ALockOnAVanishedPadAnswersFalse) {
  Frame f;
  const engine::Entity a = f.pad();
  const engine::Entity b = f.pad();
  f.lock = Device::of_pad(a);
  // Despawning the pad does not release the lock: it still names a, so Enter and pad b's South go
  // unheard.
  f.world.despawn(a);
  f.press(b, GamepadButton::South);
  f.keys.press(KeyCode::Enter);
  EXPECT_FALSE(f.input().confirm_of(Device::of_pad(a)));
  EXPECT_EQ(f.input().confirmed_by(), std::nullopt);
  EXPECT_FALSE(f.input().any_press());
  // With the lock gone, the false now comes from the pad itself, whose entity no longer exists.
  f.lock.reset();
  EXPECT_FALSE(f.input().confirm_of(Device::of_pad(a)));
}

// As a system parameter each system keeps its own lock from run to run.
struct Seen {
  std::vector<bool> owner, other;  // whether the lock was set when each run began
};

TEST(MenuInput, EachSystemKeepsItsOwnLockBetweenRuns) {
  engine::App app;
  kovo_game_test::core_app(app, 0.01);
  app.insert_resource(kovo_game::pads::PadNav{});
  app.insert_resource(Seen{});
  const engine::Entity pad = app.world().spawn(engine::Gamepad{});
  app.add_systems(engine::Update, engine::system([pad](MenuInput input, engine::ResMut<Seen> seen) {
                    // Recorded before the lock is set: the first run notes false, the second finds
                    // what the first left and notes true.
                    seen->owner.push_back(input.lock().has_value());
                    input.set_lock(Device::of_pad(pad));
                  }));
  // This system never sets a lock, so its two false entries show that the owner's lock does not
  // reach it.
  app.add_systems(engine::Update, engine::system([](MenuInput input, engine::ResMut<Seen> seen) {
                    seen->other.push_back(input.lock().has_value());
                  }));
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<Seen>().owner, (std::vector<bool>{false, true}));
  EXPECT_EQ(app.world().resource<Seen>().other, (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace menu_input_test
