// From keyboard, pads and the match camera to the simulation's input records.
//
// Control (one per match) holds the local seats: which person plays with which device, on which
// side, as which World player. `read` (Update, every frame) builds each seat's record from the
// devices and the camera; `fill_inputs` (first in the fixed step, game::SimStep) hands the world
// one record per player, from the seats or the computer. A frame's record is therefore repeated
// for every tick that falls in the frame.
//
// Buttons (bit, keyboard, pad; the actions are layout 0's):
//   0x001 J or Space  East     shoot           0x020 Shift  R1          0x400 P  Select
//   0x002 K           South    pass            0x040 R      L2
//   0x004 L           West     trick / steal   0x080 E      R2
//   0x008 I           North    block / rebound 0x100 U      L3
//   0x010 Q           L1                       0x200 O      R3
// D-pad: W or Up, S or Down, A or Left, D or Right, and the pads' d-pads. Bits 4..10 pass to the
// simulation unchanged; bits 11..15 are never set by a person.
//
// Layouts (Options, per person): 1 makes the second face button shoot with the ball and block
// without it (C), the first pass, the third block and the fourth trick; 2 makes the first face
// button C. C is shoot when the seat's side holds the ball, else block / rebound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "engine/input.hpp"
#include "engine/query.hpp"
#include "engine/render.hpp"
#include "engine/system.hpp"
#include "engine/transform.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/match/view/view.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_sim/input.hpp"

namespace kovo_game::controls {

// The device that drives a person: the keyboard, or one connected pad.
struct Device {
  enum class Kind : std::uint8_t { Keyboard, Pad };
  Kind kind = Kind::Keyboard;
  engine::Entity pad;  // Pad only

  static Device keyboard() { return {}; }
  static Device of_pad(engine::Entity pad) { return {Kind::Pad, pad}; }
  [[nodiscard]] bool is_pad() const { return kind == Kind::Pad; }
  friend bool operator==(const Device&, const Device&) = default;
};

// One entry of the set-up's people list.
struct Person {
  Device device;
  std::size_t side = 0;  // 0 home, 1 away
  friend bool operator==(const Person&, const Person&) = default;
};

struct Seat {
  std::optional<Device> device;  // none: the keyboard and every pad
  std::size_t person = 0;        // position in the people list
  std::size_t side = 0;
  std::size_t player = 0;        // the World player this person steers
  kovo_sim::input::Input input;  // built by the last read
  std::uint16_t held = 0;        // buttons after the layout remap
  std::uint16_t pressed = 0;     // in held now, not at the previous read
  std::uint16_t released = 0;    // in held at the previous read, not now
};

// A seat played by another netplay peer.
struct Remote {
  std::size_t person = 0;
  std::size_t side = 0;
  std::size_t player = 0;
};

struct PersonView {
  std::size_t person = 0;
  std::size_t side = 0;
  std::size_t player = 0;
  friend auto operator<=>(const PersonView&, const PersonView&) = default;
};

// The computer's record: every word 0 but the buttons' computer bit.
inline constexpr kovo_sim::input::Input kComputer{0, 0, kovo_sim::input::button::kComputer, 0, 0};

struct Control {
  std::vector<Seat> seats;
  std::vector<Remote> remotes;
  bool demo = false;  // every World player is the computer's

  // The seats of a new match: at most the first four people (none: one person with every device
  // on side 0), each steering the next free player of his side; a person with no free player
  // gets no seat but keeps his number.
  [[nodiscard]] static Control make(std::span<const Person> people, bool demo, const kovo_sim::World& world);
  // Who steers whom, seats and remotes sorted by person, side, player; nothing in a demo.
  [[nodiscard]] std::vector<PersonView> people() const;
};

// Yaw word of an angle in radians: trunc(angle x 162.97466 + 0.5), low 10 bits.
[[nodiscard]] std::uint16_t yaw_word(float radians);
// The horizontal viewing angle of a camera whose +z axis points along `b`: atan2(-bx, -bz),
// through the console's arctangent; 0 when b is vertical.
[[nodiscard]] float yaw_of_axis(glm::vec3 b);
// The same for a camera turned by `rotation`.
[[nodiscard]] float camera_yaw(const glm::quat& rotation);
// Off-screen bits of World players 0..5 seen by `camera` at `transform`: the test uses the
// centred 16:9 part of a wider picture. Zero without a known target or players.
[[nodiscard]] std::uint8_t offscreen_bits(const engine::Camera& camera, const engine::Transform& transform,
                                          const kovo_sim::World& world);
// The layout remap of a button word: layout 1 or 2 with the possession's button C.
[[nodiscard]] std::uint16_t remap(std::uint16_t buttons, std::uint8_t layout, bool side_has_ball);

using Pads = engine::Query<engine::Entity, const engine::Gamepad&>;
using Cameras =
    engine::Query<const engine::Transform&, const engine::Camera&, engine::With<view::SidelineCamera>>;

void read(engine::Res<engine::ButtonInput<engine::KeyCode>> keys, Pads pads, Cameras cameras,
          engine::OptRes<game::Sim> sim, engine::ResMut<Control> control,
          engine::OptRes<options::Options> options);
void fill_inputs(engine::ResMut<Control> control, engine::ResMut<game::Sim> sim);

}  // namespace kovo_game::controls

template <>
struct std::hash<kovo_game::controls::Device> {
  std::size_t operator()(const kovo_game::controls::Device& d) const noexcept {
    if (!d.is_pad()) return 0x9E3779B97F4A7C15ull;
    return (std::size_t{d.pad.index} << 32 | d.pad.generation) * 0x9E3779B97F4A7C15ull + 1;
  }
};
