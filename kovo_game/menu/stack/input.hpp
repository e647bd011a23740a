// The one reader of menu input: the keyboard, every connected gamepad and the pads' navigation
// steps, optionally locked to one device so that a single person drives a page.
//
// Every question is about this frame: "pressed" means went down this frame (a held key or button
// does not count). Keys are tested first, then the gamepads in the engine's query order, so when
// two devices press in one frame the keyboard, or the earlier gamepad, answers.
//
// The lock: none lets the keyboard and every gamepad count; the keyboard lets only the keyboard
// count (no gamepad, no navigation step); a gamepad lets only that gamepad and its own step
// count. A lock on a gamepad that is gone answers false to everything but the keyboard-free
// questions until its owner resets it.
//
// Directions: the keyboard's arrows and W, S, A, D count once per press; the D-pad and the left
// stick come through pads::PadNav, which repeats a held direction.
//
// As a system parameter `MenuInput` keeps the lock between the runs of the system that names it
// (each system has its own); every other user leaves it empty.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/ecs/query.hpp"
#include "engine/ecs/system.hpp"
#include "engine/platform/input.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/input/pads.hpp"

namespace kovo_game::menu {

// The front end's key and button sets, shared by the menus, the pause and results screens, the
// attract demo, the online lobby and the save dialog.
namespace keys {
using engine::GamepadButton;
using engine::KeyCode;
inline constexpr std::array<KeyCode, 3> kConfirm{KeyCode::Enter, KeyCode::Space, KeyCode::KeyJ};
inline constexpr std::array<GamepadButton, 2> kConfirmPad{GamepadButton::South, GamepadButton::Start};
inline constexpr std::array<KeyCode, 2> kBack{KeyCode::Escape, KeyCode::Backspace};
inline constexpr std::array<GamepadButton, 2> kBackPad{GamepadButton::East, GamepadButton::North};
inline constexpr std::array<KeyCode, 2> kUp{KeyCode::ArrowUp, KeyCode::KeyW};
inline constexpr std::array<KeyCode, 2> kDown{KeyCode::ArrowDown, KeyCode::KeyS};
inline constexpr std::array<KeyCode, 2> kLeft{KeyCode::ArrowLeft, KeyCode::KeyA};
inline constexpr std::array<KeyCode, 2> kRight{KeyCode::ArrowRight, KeyCode::KeyD};
inline constexpr std::array<KeyCode, 1> kPageRight{KeyCode::KeyE};
inline constexpr std::array<GamepadButton, 1> kPageRightPad{GamepadButton::RightShoulder};
inline constexpr std::array<KeyCode, 1> kPageLeft{KeyCode::KeyQ};
inline constexpr std::array<GamepadButton, 1> kPageLeftPad{GamepadButton::LeftShoulder};
inline constexpr std::array<KeyCode, 1> kSelect{KeyCode::KeyP};
inline constexpr std::array<GamepadButton, 1> kSelectPad{GamepadButton::Select};
inline constexpr std::array<KeyCode, 2> kPause{KeyCode::Escape, KeyCode::KeyP};
inline constexpr std::array<GamepadButton, 1> kPausePad{GamepadButton::Start};
// A page's second action, where it has one.
inline constexpr std::array<KeyCode, 1> kSecond{KeyCode::KeyO};
inline constexpr std::array<GamepadButton, 1> kSecondPad{GamepadButton::East};
}  // namespace keys

class MenuInput {
 public:
  using Pads = engine::Query<engine::Entity, const engine::Gamepad&>;
  using Lock = std::optional<controls::Device>;

  // `lock` is the owner's and outlives this reader.
  MenuInput(const engine::ButtonInput<engine::KeyCode>& keys, Pads pads, const pads::PadNav& nav, Lock& lock)
      : keys_(&keys), pads_(pads), nav_(&nav), lock_(&lock) {}

  [[nodiscard]] const Lock& lock() const { return *lock_; }
  void set_lock(Lock device) { *lock_ = device; }

  // One of `keys` pressed on a counting keyboard, or one of `buttons` on a counting gamepad.
  [[nodiscard]] bool any(std::span<const engine::KeyCode> keys,
                         std::span<const engine::GamepadButton> buttons) const;
  [[nodiscard]] bool up() const;
  [[nodiscard]] bool down() const;
  [[nodiscard]] bool left() const;
  [[nodiscard]] bool right() const;
  // +1 page right, -1 page left, 0 for neither or both.
  [[nodiscard]] int shoulder() const;
  // Whether `device` confirmed (false when the lock names another device or the pad is gone).
  [[nodiscard]] bool confirm_of(const controls::Device& device) const;
  // The first device that confirmed, selected or paused this frame.
  [[nodiscard]] std::optional<controls::Device> confirmed_by() const;
  [[nodiscard]] std::optional<controls::Device> selected_by() const;
  [[nodiscard]] std::optional<controls::Device> paused_by() const;
  // Any key, any button of a counting gamepad, or a navigation step in use.
  [[nodiscard]] bool any_press() const;

  // -- One device's own presses (the pages where every controller acts for itself) --------------
  // Each answers false (or no step) when the lock names another device, and for a pad that is
  // gone. For the keyboard only `keys` count, for a pad only `buttons`.
  [[nodiscard]] bool pressed_on(const controls::Device& device, std::span<const engine::KeyCode> keys,
                                std::span<const engine::GamepadButton> buttons) const;
  [[nodiscard]] bool held_on(const controls::Device& device, std::span<const engine::KeyCode> keys,
                             std::span<const engine::GamepadButton> buttons) const;
  // The device's step this frame: for the keyboard the arrows and W, S, A, D just pressed (right
  // minus left, up minus down), for a pad its navigation step; y up.
  [[nodiscard]] pads::Direction step_of(const controls::Device& device) const;
  // Whether the keyboard counts and one of `keys` is held.
  [[nodiscard]] bool key_held(std::span<const engine::KeyCode> keys) const;
  // The connected gamepads, in the engine's query order.
  [[nodiscard]] std::vector<engine::Entity> pad_entities() const;

  // The convenience sets.
  [[nodiscard]] bool confirm() const { return any(keys::kConfirm, keys::kConfirmPad); }
  [[nodiscard]] bool back() const { return any(keys::kBack, keys::kBackPad); }

 private:
  [[nodiscard]] bool keyboard_counts() const;
  [[nodiscard]] bool pad_counts(engine::Entity pad) const;
  [[nodiscard]] pads::Direction step() const;
  [[nodiscard]] std::optional<controls::Device> first_of(
      std::span<const engine::KeyCode> keys, std::span<const engine::GamepadButton> buttons) const;

  const engine::ButtonInput<engine::KeyCode>* keys_;
  mutable Pads pads_;
  const pads::PadNav* nav_;
  Lock* lock_;
};

// This frame's menu keys as a system that keeps no lock between its runs reads them (the results
// pages, the online lobby): `read` is handed a reader of the world's keyboard, gamepads and pad
// steps, each idle when its resource is absent, and its answer is returned.
template <class Read>
decltype(auto) read_keys(engine::World& world, Read&& read) {
  static const engine::ButtonInput<engine::KeyCode> no_keys;
  static const pads::PadNav no_steps;
  MenuInput::Lock lock;
  const auto* keys = world.find_resource<engine::ButtonInput<engine::KeyCode>>();
  const auto* nav = world.find_resource<pads::PadNav>();
  const MenuInput input(keys != nullptr ? *keys : no_keys, MenuInput::Pads(world),
                        nav != nullptr ? *nav : no_steps, lock);
  return read(input);
}

}  // namespace kovo_game::menu

// A system that names MenuInput gets the keyboard, the gamepads and pads::PadNav (each treated
// as idle when its resource is absent) and its own lock, kept between its runs.
template <>
struct engine::SystemParam<kovo_game::menu::MenuInput> {
  using State = kovo_game::menu::MenuInput::Lock;
  static constexpr bool exclusive = false;
  static kovo_game::menu::MenuInput fetch(State& lock, SystemContext& c) {
    static const engine::ButtonInput<engine::KeyCode> no_keys;
    static const kovo_game::pads::PadNav no_steps;
    const auto* keys = c.world.find_resource<engine::ButtonInput<engine::KeyCode>>();
    const auto* nav = c.world.find_resource<kovo_game::pads::PadNav>();
    return kovo_game::menu::MenuInput(keys != nullptr ? *keys : no_keys,
                                      kovo_game::menu::MenuInput::Pads(c.world, c.last_run, c.this_run),
                                      nav != nullptr ? *nav : no_steps, lock);
  }
};
