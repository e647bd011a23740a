// SDL's key numbers to the engine's key codes and logical keys.
#pragma once

#include "engine/platform/input.hpp"

#include <SDL2/SDL_keyboard.h>

namespace engine::sdl {

KeyCode key_code_of(SDL_Scancode scancode);
// The typed character for printable keys (a letter upper-cased under Shift or Caps Lock), the
// named key for the others, else Unidentified.
Key logical_key_of(SDL_Keycode key, Uint16 modifiers);

}  // namespace engine::sdl
