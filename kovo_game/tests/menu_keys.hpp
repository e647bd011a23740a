// A frame of menu input built by hand for the page-handler tests: keys and pad buttons pressed
// this frame, and pad steps; `next` starts a new frame with nothing pressed.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/app/app.hpp"
#include "kovo_game/menu/stack/input.hpp"

namespace kovo_game_test {

struct MenuKeys {
  engine::World world;
  engine::ButtonInput<engine::KeyCode> keys;
  kovo_game::pads::PadNav nav;
  kovo_game::menu::MenuInput::Lock lock;

  std::vector<engine::Entity> pads;

  engine::Entity pad() { return pads.emplace_back(world.spawn(engine::Gamepad{})); }
  MenuKeys& press(std::initializer_list<engine::KeyCode> codes) {
    for (engine::KeyCode k : codes) keys.press(k);
    return *this;
  }
  MenuKeys& press(engine::Entity pad, engine::GamepadButton b) {
    world.get_mut<engine::Gamepad>(pad)->buttons.press(b);
    return *this;
  }
  // Forgets this frame's presses (the keys are released, so the next press counts again).
  MenuKeys& next() {
    keys = {};
    nav = {};
    for (engine::Entity p : pads) world.get_mut<engine::Gamepad>(p)->buttons = {};
    return *this;
  }
  kovo_game::menu::MenuInput input() {
    return kovo_game::menu::MenuInput(keys, kovo_game::menu::MenuInput::Pads(world), nav, lock);
  }
};

}  // namespace kovo_game_test
