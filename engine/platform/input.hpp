// Keyboard and gamepad state, as the device layer (engine/sdl) or a scripted run leaves it.
//
// Button state. `ButtonInput<T>` holds which buttons are down, and which went down or up since
// the input step of this frame began. The input step (set `InputSystems`, first in PreUpdate)
// forgets the previous frame's "just" flags and then applies the frame's device messages, so a
// press made by anyone later in the frame (a scripted key) reads as just pressed until the next
// frame's input step. Pressing a held button or releasing a free one changes nothing.
//
// Keyboard. Keys are physical key codes named after the key's place on a US keyboard (`KeyQ` is
// the key left of W on any layout). Every key change also arrives as a `KeyboardInput` message
// carrying the layout's logical key (the typed character, or a named key) and the repeat flag.
//
// Gamepads are entities with a `Gamepad` component, spawned when a pad connects and despawned
// when it goes; each change is announced by a `GamepadConnectionEvent`. Sticks run -1..1 with
// x to the right and y up; triggers 0..1 (a trigger past half way also counts as its button).
// Rumble is asked for with a `GamepadRumbleRequest` message.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/time.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/schedule.hpp"
#include "engine/ecs/system.hpp"

#include <glm/vec2.hpp>

namespace engine {

class App;

template <class T>
class ButtonInput {
 public:
  void press(T b) {
    if (!contains(pressed_, b)) {
      pressed_.push_back(b);
      if (!contains(just_pressed_, b)) just_pressed_.push_back(b);
    }
  }
  void release(T b) {
    if (erase(pressed_, b) && !contains(just_released_, b)) just_released_.push_back(b);
  }
  void release_all() {
    for (T b : std::vector<T>(pressed_)) release(b);
  }
  bool pressed(T b) const { return contains(pressed_, b); }
  bool any_pressed(std::initializer_list<T> bs) const {
    for (T b : bs)
      if (pressed(b)) return true;
    return false;
  }
  bool just_pressed(T b) const { return contains(just_pressed_, b); }
  bool just_released(T b) const { return contains(just_released_, b); }
  // Forgets one button's "just" flags (a consumer that handled the press).
  void clear_just_pressed(T b) { erase(just_pressed_, b); }
  void clear_just_released(T b) { erase(just_released_, b); }
  // Start of the input step: forgets every "just" flag, keeps what is held.
  void clear() {
    just_pressed_.clear();
    just_released_.clear();
  }
  // Forgets everything, held buttons too.
  void reset_all() {
    pressed_.clear();
    clear();
  }
  // In the order the buttons went down.
  const std::vector<T>& get_pressed() const { return pressed_; }
  const std::vector<T>& get_just_pressed() const { return just_pressed_; }
  const std::vector<T>& get_just_released() const { return just_released_; }

 private:
  static bool contains(const std::vector<T>& v, T b) {
    for (T x : v)
      if (x == b) return true;
    return false;
  }
  static bool erase(std::vector<T>& v, T b) {
    for (auto it = v.begin(); it != v.end(); ++it)
      if (*it == b) {
        v.erase(it);
        return true;
      }
    return false;
  }
  std::vector<T> pressed_, just_pressed_, just_released_;
};

// -- Keyboard ---------------------------------------------------------------------------------
enum class KeyCode : std::uint16_t {
  Unidentified,
  KeyA,
  KeyB,
  KeyC,
  KeyD,
  KeyE,
  KeyF,
  KeyG,
  KeyH,
  KeyI,
  KeyJ,
  KeyK,
  KeyL,
  KeyM,
  KeyN,
  KeyO,
  KeyP,
  KeyQ,
  KeyR,
  KeyS,
  KeyT,
  KeyU,
  KeyV,
  KeyW,
  KeyX,
  KeyY,
  KeyZ,
  Digit0,
  Digit1,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
  Enter,
  Escape,
  Backspace,
  Tab,
  Space,
  Minus,
  Equal,
  BracketLeft,
  BracketRight,
  Backslash,
  Semicolon,
  Quote,
  Backquote,
  Comma,
  Period,
  Slash,
  CapsLock,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  PrintScreen,
  ScrollLock,
  Pause,
  Insert,
  Home,
  PageUp,
  Delete,
  End,
  PageDown,
  ArrowRight,
  ArrowLeft,
  ArrowDown,
  ArrowUp,
  NumLock,
  NumpadDivide,
  NumpadMultiply,
  NumpadSubtract,
  NumpadAdd,
  NumpadEnter,
  Numpad0,
  Numpad1,
  Numpad2,
  Numpad3,
  Numpad4,
  Numpad5,
  Numpad6,
  Numpad7,
  Numpad8,
  Numpad9,
  NumpadDecimal,
  ControlLeft,
  ShiftLeft,
  AltLeft,
  SuperLeft,
  ControlRight,
  ShiftRight,
  AltRight,
  SuperRight,
};
// The code's name as written above ("KeyA", "ArrowUp"); "Unidentified" for unknown values.
std::string_view key_code_name(KeyCode code);
// The code of a name; nothing for a name not in the list.
std::optional<KeyCode> key_code_from_name(std::string_view name);

enum class NamedKey : std::uint8_t {
  Enter,
  Escape,
  Space,
  Backspace,
  Tab,
  Delete,
  Insert,
  Home,
  End,
  PageUp,
  PageDown,
  ArrowUp,
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  Shift,
  Control,
  Alt,
  Super,
  CapsLock,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

// What a key means under the keyboard layout: the text it types, a named key, or neither.
struct Key {
  enum class Kind : std::uint8_t { Character, Named, Unidentified };
  Kind kind = Kind::Unidentified;
  std::string text;  // Character: the typed text (UTF-8)
  NamedKey named = NamedKey::Enter;

  static Key character(std::string text) { return Key{Kind::Character, std::move(text), NamedKey::Enter}; }
  static Key of(NamedKey k) { return Key{Kind::Named, {}, k}; }
  static Key unidentified() { return Key{}; }
  bool is(NamedKey k) const { return kind == Kind::Named && named == k; }
  friend bool operator==(const Key&, const Key&) = default;
};

enum class ButtonState : std::uint8_t { Pressed, Released };

struct KeyboardInput {
  KeyCode key_code = KeyCode::Unidentified;
  Key logical_key;
  ButtonState state = ButtonState::Pressed;
  bool repeat = false;
  Entity window;
};

// -- Gamepads ---------------------------------------------------------------------------------
enum class GamepadButton : std::uint8_t {
  South,
  East,
  North,
  West,  // face buttons by position (South is the bottom one)
  LeftShoulder,
  RightShoulder,  // L1, R1
  LeftTrigger,
  RightTrigger,  // L2, R2
  Select,
  Start,
  Mode,
  LeftThumb,
  RightThumb,  // stick clicks, L3 and R3
  DPadUp,
  DPadDown,
  DPadLeft,
  DPadRight,
};

struct Gamepad {
  std::string name;
  std::optional<std::uint16_t> vendor_id;
  std::optional<std::uint16_t> product_id;
  ButtonInput<GamepadButton> buttons;
  glm::vec2 left_stick{0.0f};
  glm::vec2 right_stick{0.0f};
  float left_trigger = 0.0f;
  float right_trigger = 0.0f;

  bool pressed(GamepadButton b) const { return buttons.pressed(b); }
  bool just_pressed(GamepadButton b) const { return buttons.just_pressed(b); }
  bool just_released(GamepadButton b) const { return buttons.just_released(b); }
  // The d-pad as a direction: x right, y up, each -1, 0 or 1.
  glm::vec2 dpad() const;
};

struct GamepadConnectionEvent {
  enum class Kind : std::uint8_t { Connected, Disconnected };
  Entity gamepad;
  Kind kind = Kind::Connected;
  std::string name;  // Connected only, as the Gamepad component has it
  std::optional<std::uint16_t> vendor_id;
  std::optional<std::uint16_t> product_id;
  bool connected() const { return kind == Kind::Connected; }
};

// Motors run 0..1 (values outside are clamped); a new request replaces the running one.
// `stop` ends the rumble at once.
struct GamepadRumbleRequest {
  Entity gamepad;
  float strong = 0.0f;
  float weak = 0.0f;
  Nanos duration{0};
  bool stop = false;

  static GamepadRumbleRequest add(Entity pad, float strong, float weak, Nanos duration) {
    return GamepadRumbleRequest{pad, strong, weak, duration, false};
  }
  static GamepadRumbleRequest stop_now(Entity pad) { return GamepadRumbleRequest{pad, 0, 0, Nanos(0), true}; }
};

// -- The input step ---------------------------------------------------------------------------
// Holds `keyboard_input_system`, first in PreUpdate. The device layer feeds its messages before
// this set; scripted presses and readers of the state run after it.
inline constexpr SystemSet InputSystems{"engine::InputSystems"};

// Clears the keyboard's "just" flags, then applies the unread KeyboardInput messages.
void keyboard_input_system(ResMut<ButtonInput<KeyCode>> keys, MessageReader<KeyboardInput> messages);

// Registers ButtonInput<KeyCode>, KeyboardInput, the gamepad messages and the input step.
struct InputPlugin {
  void build(App& app);
};

}  // namespace engine
