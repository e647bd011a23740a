// Keyboard state through the input step: presses from device messages and from scripted runs,
// each seen as just pressed for exactly one frame.
#include "engine/platform/input.hpp"

#include "engine/app/app.hpp"

#include <gtest/gtest.h>

namespace input_test {
namespace {

using engine::ButtonInput;
using engine::KeyCode;

// Follows keys through an app's frames and through a bare ButtonInput, checking when a key counts
// as just pressed, held or just released. In the scripted run, replay changes the key in PreUpdate
// and watch records its state in Update, one entry per frame, so each list here reads as a time
// line. Device input takes the other way in: messages are written between updates and the next
// update turns them into key state.
struct Seen {
  std::vector<bool> just_pressed, pressed, just_released;
};

// Runs after the input step, as a scripted key replay does; presses K on frame 2.
void replay(engine::ResMut<ButtonInput<KeyCode>> keys, engine::Local<int> frame) {
  // The Local belongs to this system and keeps its value between runs. It starts at 0, so the
  // first update is frame 1.
  ++*frame;
  if (*frame == 2) keys->press(KeyCode::KeyK);
  if (*frame == 4) keys->release(KeyCode::KeyK);
}
void watch(engine::Res<ButtonInput<KeyCode>> keys, engine::ResMut<Seen> seen) {
  seen->just_pressed.push_back(keys->just_pressed(KeyCode::KeyK));
  seen->pressed.push_back(keys->pressed(KeyCode::KeyK));
  seen->just_released.push_back(keys->just_released(KeyCode::KeyK));
}

TEST(Keyboard, ScriptedPressIsJustPressedForOneFrame) {
  engine::App app;
  app.add_plugin(engine::InputPlugin{});
  app.init_resource<Seen>();
  // The order matters: a press made after the input step is still fresh when watch runs in Update.
  app.add_systems(engine::PreUpdate, engine::system(replay).after(engine::InputSystems));
  app.add_systems(engine::Update, watch);
  for (int i = 0; i < 5; ++i) app.update();
  const Seen& seen = app.world().resource<Seen>();
  // Entry i belongs to frame i + 1. The press on frame 2 shows as just pressed there alone, and as
  // held on frames 2 and 3.
  EXPECT_EQ(seen.just_pressed, (std::vector<bool>{false, true, false, false, false}));
  EXPECT_EQ(seen.pressed, (std::vector<bool>{false, true, true, false, false}));
  // On the frame of the release the key is already no longer held, so pressed and just_released do
  // not overlap.
  EXPECT_EQ(seen.just_released, (std::vector<bool>{false, false, false, true, false}));
}

TEST(Keyboard, DeviceMessagesPressAndReleaseInOrder) {
  engine::App app;
  app.add_plugin(engine::InputPlugin{});
  auto& messages = app.world().resource<engine::Messages<engine::KeyboardInput>>();
  // The logical key is the same "x" for each message, so only the key code, the state and the
  // repeat flag can make a difference to the checks.
  auto key = [](KeyCode c, engine::ButtonState s, bool repeat = false) {
    return engine::KeyboardInput{c, engine::Key::character("x"), s, repeat, engine::Entity{}};
  };
  messages.write(key(KeyCode::KeyJ, engine::ButtonState::Pressed));
  // Messages are applied in the order written. With these two swapped, Space would end the frame
  // held.
  messages.write(key(KeyCode::Space, engine::ButtonState::Pressed));
  messages.write(key(KeyCode::Space, engine::ButtonState::Released));
  app.update();
  // This refers to the resource itself, not a copy, so the checks after the second update see the
  // new state.
  auto& keys = app.world().resource<ButtonInput<KeyCode>>();
  EXPECT_TRUE(keys.just_pressed(KeyCode::KeyJ));
  EXPECT_TRUE(keys.pressed(KeyCode::KeyJ));
  // Down and up within one frame: seen as both just pressed and just released, not held.
  EXPECT_TRUE(keys.just_pressed(KeyCode::Space));
  EXPECT_TRUE(keys.just_released(KeyCode::Space));
  EXPECT_FALSE(keys.pressed(KeyCode::Space));

  // A repeat of a held key is no new press.
  app.world().resource<engine::Messages<engine::KeyboardInput>>().write(
      key(KeyCode::KeyJ, engine::ButtonState::Pressed, true));
  app.update();
  // J stays held because no release came, while the first frame's edges are gone, including the
  // one for Space.
  EXPECT_TRUE(keys.pressed(KeyCode::KeyJ));
  EXPECT_FALSE(keys.just_pressed(KeyCode::KeyJ));
  EXPECT_FALSE(keys.just_released(KeyCode::Space));
}

TEST(Keyboard, ClearAndResetForgetWhatTheySay) {
  // There is no app here, so nothing drops the edges between calls except the calls being tested.
  ButtonInput<KeyCode> keys;
  keys.press(KeyCode::KeyA);
  keys.press(KeyCode::KeyB);
  keys.clear_just_pressed(KeyCode::KeyA);
  EXPECT_FALSE(keys.just_pressed(KeyCode::KeyA));
  EXPECT_TRUE(keys.just_pressed(KeyCode::KeyB));
  // Drops the edges of all keys but leaves them held, whereas reset_all further down forgets the
  // held keys too.
  keys.clear();
  EXPECT_TRUE(keys.pressed(KeyCode::KeyA));
  EXPECT_TRUE(keys.get_just_pressed().empty());
  // Only a key that is held can be released, so this leaves no just-released edge.
  keys.release(KeyCode::KeyC);  // never pressed
  EXPECT_TRUE(keys.get_just_released().empty());
  keys.reset_all();
  EXPECT_FALSE(keys.pressed(KeyCode::KeyA));
  EXPECT_TRUE(keys.get_pressed().empty());
}

TEST(Keyboard, KeyCodeNamesRoundTrip) {
  // Value 0 is left out. The loop relies on the enumerators running without gaps up to SuperRight.
  for (int i = 1; i <= static_cast<int>(KeyCode::SuperRight); ++i) {
    auto code = static_cast<KeyCode>(i);
    EXPECT_EQ(engine::key_code_from_name(engine::key_code_name(code)), code) << engine::key_code_name(code);
  }
  EXPECT_EQ(engine::key_code_name(KeyCode::ArrowUp), "ArrowUp");
  // Text that names no key code gives an empty result, not a fallback code.
  EXPECT_EQ(engine::key_code_from_name("Shift"), std::nullopt);
}

TEST(Gamepad, DpadGivesAxesWithUpPositive) {
  engine::Gamepad pad;
  pad.buttons.press(engine::GamepadButton::DPadUp);
  pad.buttons.press(engine::GamepadButton::DPadLeft);
  // Left counts as -1 and up as +1. Opposite buttons cancel, so adding right below brings x back
  // to 0.
  EXPECT_EQ(pad.dpad(), glm::vec2(-1, 1));
  pad.buttons.press(engine::GamepadButton::DPadRight);
  EXPECT_EQ(pad.dpad(), glm::vec2(0, 1));
}

}  // namespace
}  // namespace input_test
