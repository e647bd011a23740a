// One frame of menu input for the page handlers' tests: a key or a pad button pressed in this
// frame only, or a pad's navigation step.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "engine/app/app.hpp"
#include "engine/platform/input.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/menu/stack/input.hpp"

namespace kovo_game_test {

struct Presses {
  engine::World world;
  engine::ButtonInput<engine::KeyCode> keys;
  kovo_game::pads::PadNav nav;
  kovo_game::menu::MenuInput::Lock lock;
  engine::Entity pad = world.spawn(engine::Gamepad{});

  // A new frame with these keys just pressed and nothing else.
  kovo_game::menu::MenuInput press(std::initializer_list<engine::KeyCode> pressed) {
    fresh();
    for (engine::KeyCode k : pressed) keys.press(k);
    return input();
  }
  kovo_game::menu::MenuInput button(std::initializer_list<engine::GamepadButton> pressed) {
    fresh();
    for (engine::GamepadButton b : pressed) world.get_mut<engine::Gamepad>(pad)->buttons.press(b);
    return input();
  }
  // The pad's D-pad or stick stepping (x right, y up).
  kovo_game::menu::MenuInput step(int x, int y) {
    fresh();
    kovo_game::pads::Direction d{static_cast<std::int8_t>(x), static_cast<std::int8_t>(y)};
    nav.presses.emplace_back(pad, d);
    nav.first = d;
    return input();
  }
  kovo_game::menu::MenuInput idle() {
    fresh();
    return input();
  }

 private:
  void fresh() {
    keys.reset_all();
    world.get_mut<engine::Gamepad>(pad)->buttons.reset_all();
    nav = kovo_game::pads::PadNav{};
  }
  kovo_game::menu::MenuInput input() {
    return kovo_game::menu::MenuInput(keys, kovo_game::menu::MenuInput::Pads(world), nav, lock);
  }
};

}  // namespace kovo_game_test
