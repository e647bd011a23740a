// From keyboard, pads and the match camera to the simulation's input records.
//
// Control (one per match, data/controls.hpp) holds the local seats: which person plays with which
// device, on which side, as which World player. `read` (Update, every frame) builds each seat's
// record from the devices and the camera; `fill_inputs` (first in the fixed step, game::SimStep)
// hands the world one record per player, from the seats or the computer. A frame's record is
// therefore repeated for every tick that falls in the frame.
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

#include "engine/draw/render.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system.hpp"
#include "engine/platform/input.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_sim/core/input.hpp"

namespace kovo_game::controls {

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

using Cameras =
    engine::Query<const engine::Transform&, const engine::Camera&, engine::With<view::SidelineCamera>>;

void read(engine::Res<engine::ButtonInput<engine::KeyCode>> keys, Pads pads, Cameras cameras,
          engine::OptRes<game::Sim> sim, engine::ResMut<Control> control,
          engine::OptRes<options::Options> options);
void fill_inputs(engine::ResMut<Control> control, engine::ResMut<game::Sim> sim);

}  // namespace kovo_game::controls
