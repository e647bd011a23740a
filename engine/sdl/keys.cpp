/*
 * Translates SDL's two views of a key into the engine's: key_code_of maps the physical position,
 * and logical_key_of the meaning under the user's layout and modifiers. Both are pure functions
 * that keep no state, and a key without a counterpart comes back as unidentified rather than as an
 * error. The event step calls both for each key event, so one message carries the two answers.
 */
#include "engine/sdl/keys.hpp"

#include "base/text.hpp"

namespace engine::sdl {

// The ranges are mapped by offset, which needs both enums to list the keys in the same unbroken
// order. Example: SDL_SCANCODE_C is 2 past A, so the result is KeyA + 2, KeyC. Inserting a value
// inside such a run of KeyCode would shift the keys after it.
KeyCode key_code_of(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::KeyA) + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Digit1) + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sc - SDL_SCANCODE_F1));
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Numpad1) + (sc - SDL_SCANCODE_KP_1));
  switch (sc) {
    // SDL puts 0 after 9, on the main row and on the keypad, so the zeros stay out of the ranges
    // that start at 1.
    case SDL_SCANCODE_0:
      return KeyCode::Digit0;
    case SDL_SCANCODE_RETURN:
      return KeyCode::Enter;
    case SDL_SCANCODE_ESCAPE:
      return KeyCode::Escape;
    case SDL_SCANCODE_BACKSPACE:
      return KeyCode::Backspace;
    case SDL_SCANCODE_TAB:
      return KeyCode::Tab;
    case SDL_SCANCODE_SPACE:
      return KeyCode::Space;
    case SDL_SCANCODE_MINUS:
      return KeyCode::Minus;
    case SDL_SCANCODE_EQUALS:
      return KeyCode::Equal;
    case SDL_SCANCODE_LEFTBRACKET:
      return KeyCode::BracketLeft;
    case SDL_SCANCODE_RIGHTBRACKET:
      return KeyCode::BracketRight;
    case SDL_SCANCODE_BACKSLASH:
      return KeyCode::Backslash;
    case SDL_SCANCODE_SEMICOLON:
      return KeyCode::Semicolon;
    case SDL_SCANCODE_APOSTROPHE:
      return KeyCode::Quote;
    case SDL_SCANCODE_GRAVE:
      return KeyCode::Backquote;
    case SDL_SCANCODE_COMMA:
      return KeyCode::Comma;
    case SDL_SCANCODE_PERIOD:
      return KeyCode::Period;
    case SDL_SCANCODE_SLASH:
      return KeyCode::Slash;
    case SDL_SCANCODE_CAPSLOCK:
      return KeyCode::CapsLock;
    case SDL_SCANCODE_PRINTSCREEN:
      return KeyCode::PrintScreen;
    case SDL_SCANCODE_SCROLLLOCK:
      return KeyCode::ScrollLock;
    case SDL_SCANCODE_PAUSE:
      return KeyCode::Pause;
    case SDL_SCANCODE_INSERT:
      return KeyCode::Insert;
    case SDL_SCANCODE_HOME:
      return KeyCode::Home;
    case SDL_SCANCODE_PAGEUP:
      return KeyCode::PageUp;
    case SDL_SCANCODE_DELETE:
      return KeyCode::Delete;
    case SDL_SCANCODE_END:
      return KeyCode::End;
    case SDL_SCANCODE_PAGEDOWN:
      return KeyCode::PageDown;
    case SDL_SCANCODE_RIGHT:
      return KeyCode::ArrowRight;
    case SDL_SCANCODE_LEFT:
      return KeyCode::ArrowLeft;
    case SDL_SCANCODE_DOWN:
      return KeyCode::ArrowDown;
    case SDL_SCANCODE_UP:
      return KeyCode::ArrowUp;
    // One key under two names: Num Lock on PC keyboards, Clear on Mac ones.
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return KeyCode::NumLock;
    case SDL_SCANCODE_KP_DIVIDE:
      return KeyCode::NumpadDivide;
    case SDL_SCANCODE_KP_MULTIPLY:
      return KeyCode::NumpadMultiply;
    case SDL_SCANCODE_KP_MINUS:
      return KeyCode::NumpadSubtract;
    case SDL_SCANCODE_KP_PLUS:
      return KeyCode::NumpadAdd;
    case SDL_SCANCODE_KP_ENTER:
      return KeyCode::NumpadEnter;
    case SDL_SCANCODE_KP_0:
      return KeyCode::Numpad0;
    case SDL_SCANCODE_KP_PERIOD:
      return KeyCode::NumpadDecimal;
    case SDL_SCANCODE_LCTRL:
      return KeyCode::ControlLeft;
    case SDL_SCANCODE_LSHIFT:
      return KeyCode::ShiftLeft;
    case SDL_SCANCODE_LALT:
      return KeyCode::AltLeft;
    // SDL's GUI keys are the Windows or Command keys.
    case SDL_SCANCODE_LGUI:
      return KeyCode::SuperLeft;
    case SDL_SCANCODE_RCTRL:
      return KeyCode::ControlRight;
    case SDL_SCANCODE_RSHIFT:
      return KeyCode::ShiftRight;
    case SDL_SCANCODE_RALT:
      return KeyCode::AltRight;
    case SDL_SCANCODE_RGUI:
      return KeyCode::SuperRight;
    default:
      // Keys beyond the table, such as F13 or the media keys, end here.
      return KeyCode::Unidentified;
  }
}

Key logical_key_of(SDL_Keycode key, Uint16 mod) {
  switch (key) {
    // Keys that mean the same share one result: both Enters here, and left and right modifiers
    // below. The KeyCode still tells them apart.
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::of(NamedKey::Enter);
    case SDLK_ESCAPE:
      return Key::of(NamedKey::Escape);
    // Caught here, or it would pass the checks below as the character 32.
    case SDLK_SPACE:
      return Key::of(NamedKey::Space);
    case SDLK_BACKSPACE:
      return Key::of(NamedKey::Backspace);
    case SDLK_TAB:
      return Key::of(NamedKey::Tab);
    case SDLK_DELETE:
      return Key::of(NamedKey::Delete);
    case SDLK_INSERT:
      return Key::of(NamedKey::Insert);
    case SDLK_HOME:
      return Key::of(NamedKey::Home);
    case SDLK_END:
      return Key::of(NamedKey::End);
    case SDLK_PAGEUP:
      return Key::of(NamedKey::PageUp);
    case SDLK_PAGEDOWN:
      return Key::of(NamedKey::PageDown);
    case SDLK_UP:
      return Key::of(NamedKey::ArrowUp);
    case SDLK_DOWN:
      return Key::of(NamedKey::ArrowDown);
    case SDLK_LEFT:
      return Key::of(NamedKey::ArrowLeft);
    case SDLK_RIGHT:
      return Key::of(NamedKey::ArrowRight);
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return Key::of(NamedKey::Shift);
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return Key::of(NamedKey::Control);
    case SDLK_LALT:
    case SDLK_RALT:
      return Key::of(NamedKey::Alt);
    case SDLK_LGUI:
    case SDLK_RGUI:
      return Key::of(NamedKey::Super);
    case SDLK_CAPSLOCK:
      return Key::of(NamedKey::CapsLock);
    default:
      break;
  }
  // Has to precede the mask test: function keys carry SDL's scancode bit and would come out as
  // unidentified.
  if (key >= SDLK_F1 && key <= SDLK_F12)
    return Key::of(static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (key - SDLK_F1)));
  // The mask bit marks keys for which SDL has no character, and values under 32 are control codes,
  // with SDLK_UNKNOWN being 0. Keypad digits carry the bit too, so they are told by their KeyCode
  // alone.
  if ((key & SDLK_SCANCODE_MASK) != 0 || key < 32 || key == 127) return Key::unidentified();
  // Without the mask bit, an SDL keycode is the Unicode code point of the unshifted key.
  char32_t c = static_cast<char32_t>(key);
  // Shift and Caps Lock cancel each other: with both on, the letter stays small.
  bool upper = ((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0);
  // Example: 'a' is 97, and 97 - 97 + 65 is 65, 'A'. Other characters stay unshifted: Shift with 1
  // still gives "1", and é stays small.
  if (upper && c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  std::string text;
  // Code points past 127 take several bytes: é (U+00E9) becomes C3 A9.
  kovo_base::append_utf8(text, c);
  return Key::character(std::move(text));
}

}  // namespace engine::sdl
