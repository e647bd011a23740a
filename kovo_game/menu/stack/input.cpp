/*
 * Answers what the keyboard and pads did this frame, filtered by an optional lock to one device.
 * Without a lock all devices count; with one, the others are treated as silent. General questions
 * go through first_of or step, while those that take a device check it against the lock first and
 * then read that device alone. Nothing here changes the input, so asking twice in a frame gives
 * the same answer.
 */
#include "kovo_game/menu/stack/input.hpp"

namespace kovo_game::menu {

// lock_ points to an optional that may be empty, hence the two steps: the first test asks whether
// there is a lock, the second what it holds.
bool MenuInput::keyboard_counts() const { return !lock_->has_value() || !(*lock_)->is_pad(); }

bool MenuInput::pad_counts(engine::Entity pad) const {
  return !lock_->has_value() || **lock_ == controls::Device::of_pad(pad);
}

// The keyboard is asked before the pads, so when both press in one frame the keyboard is named,
// and among pads the first in query order.
std::optional<controls::Device> MenuInput::first_of(std::span<const engine::KeyCode> keys,
                                                    std::span<const engine::GamepadButton> buttons) const {
  if (keyboard_counts()) {
    for (engine::KeyCode k : keys)
      if (keys_->just_pressed(k)) return controls::Device::keyboard();
  }
  // The direction questions pass no buttons, so for them only the keys are looked at here; their
  // pad part comes from step().
  if (buttons.empty()) return std::nullopt;
  for (auto [entity, pad] : pads_) {
    if (!pad_counts(entity)) continue;
    for (engine::GamepadButton b : buttons)
      if (pad.just_pressed(b)) return controls::Device::of_pad(entity);
  }
  return std::nullopt;
}

bool MenuInput::any(std::span<const engine::KeyCode> keys,
                    std::span<const engine::GamepadButton> buttons) const {
  return first_of(keys, buttons).has_value();
}

// The pads' part of a direction: without a lock the shared first step, with a locked pad that
// pad's own, and with a locked keyboard none.
pads::Direction MenuInput::step() const {
  if (!lock_->has_value()) return nav_->first;
  if (!(*lock_)->is_pad()) return {};
  return nav_->of((*lock_)->pad);
}

// Positive y is up and positive x is right. Opposite directions can both be true in one frame, for
// example one from a key and one from a pad, so callers must settle that themselves.
bool MenuInput::up() const { return any(keys::kUp, {}) || step().y > 0; }
bool MenuInput::down() const { return any(keys::kDown, {}) || step().y < 0; }
bool MenuInput::left() const { return any(keys::kLeft, {}) || step().x < 0; }
bool MenuInput::right() const { return any(keys::kRight, {}) || step().x > 0; }

int MenuInput::shoulder() const {
  // Right gives 1, left gives -1, and both together cancel to 0.
  return int{any(keys::kPageRight, keys::kPageRightPad)} - int{any(keys::kPageLeft, keys::kPageLeftPad)};
}

bool MenuInput::confirm_of(const controls::Device& device) const {
  if (lock_->has_value() && **lock_ != device) return false;
  if (!device.is_pad()) {
    for (engine::KeyCode k : keys::kConfirm)
      if (keys_->just_pressed(k)) return true;
    return false;
  }
  auto pad = pads_.get(device.pad);
  // A device may name a pad that is no longer there; that counts as not pressed.
  if (!pad) return false;
  const engine::Gamepad& g = std::get<1>(*pad);
  for (engine::GamepadButton b : keys::kConfirmPad)
    if (g.just_pressed(b)) return true;
  return false;
}

std::optional<controls::Device> MenuInput::confirmed_by() const {
  return first_of(keys::kConfirm, keys::kConfirmPad);
}
std::optional<controls::Device> MenuInput::selected_by() const {
  return first_of(keys::kSelect, keys::kSelectPad);
}
std::optional<controls::Device> MenuInput::paused_by() const {
  return first_of(keys::kPause, keys::kPausePad);
}

bool MenuInput::any_press() const {
  // Any key counts here, not just those with a menu meaning.
  if (keyboard_counts() && !keys_->get_just_pressed().empty()) return true;
  for (auto [entity, pad] : pads_)
    if (pad_counts(entity) && !pad.buttons.get_just_pressed().empty()) return true;
  // A direction step counts as a press too, even in a frame without a new button.
  const pads::Direction d = step();
  return d.x != 0 || d.y != 0;
}

bool MenuInput::pressed_on(const controls::Device& device, std::span<const engine::KeyCode> keys,
                           std::span<const engine::GamepadButton> buttons) const {
  // A lock on another device silences this one, whatever is pressed on it.
  if (lock_->has_value() && **lock_ != device) return false;
  if (!device.is_pad()) {
    for (engine::KeyCode k : keys)
      if (keys_->just_pressed(k)) return true;
    return false;
  }
  auto pad = pads_.get(device.pad);
  if (!pad) return false;
  for (engine::GamepadButton b : buttons)
    if (std::get<1>(*pad).just_pressed(b)) return true;
  return false;
}

// True in each frame while a key or button stays down, where pressed_on is true only in the frame
// it goes down.
bool MenuInput::held_on(const controls::Device& device, std::span<const engine::KeyCode> keys,
                        std::span<const engine::GamepadButton> buttons) const {
  if (lock_->has_value() && **lock_ != device) return false;
  if (!device.is_pad()) {
    for (engine::KeyCode k : keys)
      if (keys_->pressed(k)) return true;
    return false;
  }
  auto pad = pads_.get(device.pad);
  if (!pad) return false;
  for (engine::GamepadButton b : buttons)
    if (std::get<1>(*pad).pressed(b)) return true;
  return false;
}

pads::Direction MenuInput::step_of(const controls::Device& device) const {
  if (lock_->has_value() && **lock_ != device) return {};
  if (device.is_pad()) return nav_->of(device.pad);
  const auto pressed = [&](std::span<const engine::KeyCode> set) {
    for (engine::KeyCode k : set)
      if (keys_->just_pressed(k)) return 1;
    return 0;
  };
  // Builds the same signs as a pad's step: Up alone gives y = 1, and Left with Right gives x = 0.
  return pads::Direction{static_cast<std::int8_t>(pressed(keys::kRight) - pressed(keys::kLeft)),
                         static_cast<std::int8_t>(pressed(keys::kUp) - pressed(keys::kDown))};
}

// Asks the keyboard alone, so it is false while the lock holds a pad.
bool MenuInput::key_held(std::span<const engine::KeyCode> keys) const {
  if (!keyboard_counts()) return false;
  for (engine::KeyCode k : keys)
    if (keys_->pressed(k)) return true;
  return false;
}

// Lists the pads without regard to the lock.
std::vector<engine::Entity> MenuInput::pad_entities() const {
  std::vector<engine::Entity> out;
  for (auto [entity, pad] : pads_) {
    (void)pad;
    out.push_back(entity);
  }
  return out;
}

}  // namespace kovo_game::menu
