/*
 * Maps key codes to their names and back, and turns each frame's keyboard messages into held and
 * just-changed key state. Both name lookups share one table indexed by the numeric value of
 * KeyCode. The plugin registers the state and messages that the keyboard system works on, then
 * places that system in the input set of PreUpdate.
 */
#include "engine/platform/input.hpp"

#include <array>

#include "engine/app/app.hpp"

namespace engine {

namespace {
// Entry i names the KeyCode with value i, so a new key goes at the same place here and in the
// enum.
constexpr std::array kKeyNames = {
    "Unidentified",
    "KeyA",
    "KeyB",
    "KeyC",
    "KeyD",
    "KeyE",
    "KeyF",
    "KeyG",
    "KeyH",
    "KeyI",
    "KeyJ",
    "KeyK",
    "KeyL",
    "KeyM",
    "KeyN",
    "KeyO",
    "KeyP",
    "KeyQ",
    "KeyR",
    "KeyS",
    "KeyT",
    "KeyU",
    "KeyV",
    "KeyW",
    "KeyX",
    "KeyY",
    "KeyZ",
    "Digit0",
    "Digit1",
    "Digit2",
    "Digit3",
    "Digit4",
    "Digit5",
    "Digit6",
    "Digit7",
    "Digit8",
    "Digit9",
    "Enter",
    "Escape",
    "Backspace",
    "Tab",
    "Space",
    "Minus",
    "Equal",
    "BracketLeft",
    "BracketRight",
    "Backslash",
    "Semicolon",
    "Quote",
    "Backquote",
    "Comma",
    "Period",
    "Slash",
    "CapsLock",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "PrintScreen",
    "ScrollLock",
    "Pause",
    "Insert",
    "Home",
    "PageUp",
    "Delete",
    "End",
    "PageDown",
    "ArrowRight",
    "ArrowLeft",
    "ArrowDown",
    "ArrowUp",
    "NumLock",
    "NumpadDivide",
    "NumpadMultiply",
    "NumpadSubtract",
    "NumpadAdd",
    "NumpadEnter",
    "Numpad0",
    "Numpad1",
    "Numpad2",
    "Numpad3",
    "Numpad4",
    "Numpad5",
    "Numpad6",
    "Numpad7",
    "Numpad8",
    "Numpad9",
    "NumpadDecimal",
    "ControlLeft",
    "ShiftLeft",
    "AltLeft",
    "SuperLeft",
    "ControlRight",
    "ShiftRight",
    "AltRight",
    "SuperRight",
};
// Compares the count alone; two swapped names would still compile, so the order is kept by hand.
static_assert(kKeyNames.size() == static_cast<std::size_t>(KeyCode::SuperRight) + 1);
}  // namespace

std::string_view key_code_name(KeyCode code) {
  auto i = static_cast<std::size_t>(code);
  return i < kKeyNames.size() ? kKeyNames[i] : kKeyNames[0];
}

std::optional<KeyCode> key_code_from_name(std::string_view name) {
  // Starts at 1, so the text "Unidentified" gives nullopt rather than a code.
  for (std::size_t i = 1; i < kKeyNames.size(); ++i)
    if (name == kKeyNames[i]) return static_cast<KeyCode>(i);
  return std::nullopt;
}

glm::vec2 Gamepad::dpad() const {
  // Opposite directions held together cancel: 1 - 1 = 0.
  auto axis = [&](GamepadButton minus, GamepadButton plus) {
    return (pressed(plus) ? 1.0f : 0.0f) - (pressed(minus) ? 1.0f : 0.0f);
  };
  return {axis(GamepadButton::DPadLeft, GamepadButton::DPadRight),
          axis(GamepadButton::DPadDown, GamepadButton::DPadUp)};
}

void keyboard_input_system(ResMut<ButtonInput<KeyCode>> keys, MessageReader<KeyboardInput> messages) {
  // Must come before the loop, or it would wipe the flags the loop sets. A press and release in
  // one batch leave the key up with both flags set.
  keys->clear();
  for (const KeyboardInput& m : messages.read()) {
    if (m.state == ButtonState::Pressed) {
      keys->press(m.key_code);
    } else {
      keys->release(m.key_code);
    }
  }
}

void InputPlugin::build(App& app) {
  app.init_resource<ButtonInput<KeyCode>>();
  app.add_message<KeyboardInput>();
  app.add_message<GamepadConnectionEvent>();
  app.add_message<GamepadRumbleRequest>();
  app.add_systems(PreUpdate, system(keyboard_input_system).in_set(InputSystems));
}

}  // namespace engine
