/*
 * Turns held keys, pad sticks and the camera's heading into one input record per local seat, then
 * copies those records into the simulation's input array. A read first gathers what the seats
 * share in a frame (camera yaw, off-screen bits, the team with the ball), then adds the devices
 * and button layout of the seat itself. The fixed-step half works from the stored records and
 * never looks at a device, so it may run several times, or not at all, between two reads.
 */
#include "kovo_game/match/controls.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "base/num.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/match/view/console_math.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::controls {

namespace input = kovo_sim::input;
using engine::GamepadButton;
using engine::KeyCode;

namespace {

constexpr std::size_t kMaxSeen = 6;  // players with an off-screen bit
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kHalfPi = kPi / 2.0f;

struct KeyBit {
  KeyCode key;
  std::uint16_t bit;
};
// Two keys may share a bit. The bits are ORed, so J and Space held together still give 0x001, and
// letting go of one of them releases nothing.
constexpr std::array<KeyBit, 13> kKeyButtons = {{
    {KeyCode::KeyJ, 0x001},
    {KeyCode::Space, 0x001},
    {KeyCode::KeyK, 0x002},
    {KeyCode::KeyL, 0x004},
    {KeyCode::KeyI, 0x008},
    {KeyCode::KeyQ, 0x010},
    {KeyCode::ShiftLeft, 0x020},
    {KeyCode::ShiftRight, 0x020},
    {KeyCode::KeyR, 0x040},
    {KeyCode::KeyE, 0x080},
    {KeyCode::KeyU, 0x100},
    {KeyCode::KeyO, 0x200},
    {KeyCode::KeyP, 0x400},
}};
constexpr std::array<KeyBit, 8> kKeyDpad = {{
    {KeyCode::KeyW, input::dpad::kUp},
    {KeyCode::ArrowUp, input::dpad::kUp},
    {KeyCode::KeyS, input::dpad::kDown},
    {KeyCode::ArrowDown, input::dpad::kDown},
    {KeyCode::KeyA, input::dpad::kLeft},
    {KeyCode::ArrowLeft, input::dpad::kLeft},
    {KeyCode::KeyD, input::dpad::kRight},
    {KeyCode::ArrowRight, input::dpad::kRight},
}};
struct PadBit {
  GamepadButton button;
  std::uint16_t bit;
};
constexpr std::array<PadBit, 11> kPadButtons = {{
    {GamepadButton::East, 0x001},
    {GamepadButton::South, 0x002},
    {GamepadButton::West, 0x004},
    {GamepadButton::North, 0x008},
    {GamepadButton::LeftShoulder, 0x010},
    {GamepadButton::RightShoulder, 0x020},
    {GamepadButton::LeftTrigger, 0x040},
    {GamepadButton::RightTrigger, 0x080},
    {GamepadButton::LeftThumb, 0x100},
    {GamepadButton::RightThumb, 0x200},
    {GamepadButton::Select, 0x400},
}};
constexpr std::array<PadBit, 4> kPadDpad = {{
    {GamepadButton::DPadUp, input::dpad::kUp},
    {GamepadButton::DPadDown, input::dpad::kDown},
    {GamepadButton::DPadLeft, input::dpad::kLeft},
    {GamepadButton::DPadRight, input::dpad::kRight},
}};

// The horizontal axis starts at bit 0 and the vertical one at bit 8; analog_words takes this form
// apart again.
std::uint16_t pack_stick(glm::vec2 s) {
  return static_cast<std::uint16_t>(input::pack_axis(s.x) | input::pack_vertical_axis(s.y) << 8);
}

// The stronger of two packed sticks; the one remembered first wins a tie.
void keep_stronger(std::optional<std::uint16_t>& kept, std::uint16_t packed) {
  if (!kept || input::analog_words(packed).magnitude > input::analog_words(*kept).magnitude) kept = packed;
}

// What every seat shares in one frame.
struct Frame {
  std::uint16_t yaw = 0;
  std::uint8_t offscreen = 0;
  std::optional<std::size_t> ball_team;
};

// A seat without a device listens to the keyboard and to all pads at once, their buttons ORed and
// the strongest stick winning; a seat with a device listens to that one alone.
void read_seat(Seat& seat, const Frame& frame, const engine::ButtonInput<KeyCode>& keys, Pads& pads,
               const options::Options* options) {
  std::uint16_t buttons = 0;
  std::uint32_t dpad = 0;
  if (!seat.device || !seat.device->is_pad()) {
    for (const KeyBit& k : kKeyButtons) {
      if (keys.pressed(k.key)) buttons |= k.bit;
    }
    for (const KeyBit& k : kKeyDpad) {
      if (keys.pressed(k.key)) dpad |= k.bit;
    }
  }
  std::optional<std::uint16_t> move, aim;
  const bool keyboard_only = seat.device && !seat.device->is_pad();
  if (!keyboard_only) {
    for (auto [entity, pad] : pads) {
      if (seat.device && seat.device->pad != entity) continue;
      keep_stronger(move, pack_stick(pad.left_stick));
      keep_stronger(aim, pack_stick(pad.right_stick));
      for (const PadBit& b : kPadDpad) {
        if (pad.pressed(b.button)) dpad |= b.bit;
      }
      for (const PadBit& b : kPadButtons) {
        if (pad.pressed(b.button)) buttons |= b.bit;
      }
    }
  }
  // Persons past the fourth share the fourth's layout; without options the layout is 0.
  const std::uint8_t layout = options != nullptr ? options->layout(std::min<std::size_t>(seat.person, 3)) : 0;
  // With no ball holder ball_team is empty and matches no side, so button C then means block /
  // rebound.
  const std::uint16_t word = remap(buttons, layout, frame.ball_team == seat.side);

  input::Input record;
  record.buttons = word;
  record.yaw = frame.yaw;
  record.offscreen = frame.offscreen;
  // Bit 0 says that a stick was read at all, which keeps a packed value of 0 apart from having no
  // pad: 0x1234 becomes 0x123401.
  const std::uint32_t analog = move ? (std::uint32_t{*move} << 8 | 1u) : 0u;
  const input::Polar steer = input::person_words(analog, dpad, frame.yaw);
  record.set_words(steer.angle, static_cast<std::int32_t>(steer.magnitude));
  // The aim stick is relative to the picture, so the camera's yaw is added here. The d-pad plays
  // no part in aiming.
  if (aim) {
    const input::Polar a = input::analog_words(*aim);
    record.set_aim_words(frame.yaw + a.angle, static_cast<std::int32_t>(a.magnitude));
  }
  seat.input = record;
  // The edges compare remapped words, and the old word must be saved before it is overwritten:
  // held 0x003 followed by 0x006 gives pressed 0x004 and released 0x001. With layout 1 or 2 a
  // change of possession can therefore make an edge while the same button stays down.
  const std::uint16_t old = seat.held;
  seat.held = word;
  seat.pressed = static_cast<std::uint16_t>(word & ~old);
  seat.released = static_cast<std::uint16_t>(old & ~word);
}

}  // namespace

// A full turn is 1024 steps, and the mask wraps negative angles: pi/2 gives 256.5, cut to 256,
// while -0.02 gives about -2.76, cut to -2 and wrapped to 1022.
std::uint16_t yaw_word(float radians) {
  const float f = radians * 162.97466f + 0.5f;
  // Truncation toward zero before the wrap: -pi/2 gives 769, not 768.
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(kovo_base::sat_cast<std::int32_t>(f)) & 0x3FF);
}

float camera_yaw(const glm::quat& rotation) { return yaw_of_axis(rotation * glm::vec3(0.0f, 0.0f, 1.0f)); }

float yaw_of_axis(glm::vec3 b) {
  if (b.z != 0.0f) {
    float theta = view::native_camera_atan(b.x / b.z);
    // The ratio x / z is the same for opposite axes, so a positive z needs half a turn more: (1,
    // 0, 1) has the ratio 1, about pi/4, and ends near -3pi/4.
    if (b.z > 0.0f) theta += b.x >= 0.0f ? -kPi : kPi;
    return theta;
  }
  // With z at 0 the ratio can't be formed; a sideways axis is a quarter turn either way.
  if (b.x != 0.0f) return b.x > 0.0f ? -kHalfPi : kHalfPi;
  return 0.0f;
}

std::uint8_t offscreen_bits(const engine::Camera& camera, const engine::Transform& transform,
                            const kovo_sim::World& world) {
  const auto size = camera.logical_viewport_size();
  if (!size || world.players.empty()) return 0;
  const float w = size->x;
  const float h = size->y;
  // A picture wider than 16:9 is judged by its centre: 2560 x 1080 gives 1920 visible and a left
  // margin of 320. A narrower one is used whole, with no margin.
  const float wide = 16.0f * h / 9.0f;
  const float visible = std::isnan(wide) ? w : std::min(w, wide);
  const float left = (w - visible) * 0.5f;
  // The camera is a root entity: its own placement is where it sees from.
  const engine::GlobalTransform from{transform.matrix()};
  std::uint8_t bits = 0;
  for (std::size_t i = 0; i < std::min(world.players.size(), kMaxSeen); ++i) {
    const auto& p = world.players[i];
    const auto at = camera.world_to_viewport(from, glm::vec3(p.position[0], p.height - 2.0f, p.position[1]));
    // A point without a projection counts as unseen. Points exactly on the border count as seen.
    const bool seen = at && at->y >= 0.0f && at->y <= h && at->x - left >= 0.0f && at->x - left <= visible;
    if (!seen) bits |= static_cast<std::uint8_t>(1u << i);
  }
  return bits;
}

// Layout 2 replaces only bit 0: 0x011 becomes 0x018 without the ball and stays 0x011 with it.
// Layouts other than 1 and 2 return the word as it came.
std::uint16_t remap(std::uint16_t buttons, std::uint8_t layout, bool side_has_ball) {
  const std::uint16_t c = side_has_ball ? 0x001 : 0x008;
  const std::uint16_t high = buttons & 0xFFF0;
  if (layout == 2) {
    std::uint16_t low = buttons & 0x000E;
    if (buttons & 0x001) low |= c;
    return high | low;
  }
  if (layout == 1) {
    // Built from zero because the face buttons trade places; the tests read the untouched word, so
    // 0x004 and 0x008 can swap without disturbing one another.
    std::uint16_t low = 0;
    if (buttons & 0x001) low |= 0x002;
    if (buttons & 0x004) low |= 0x008;
    if (buttons & 0x008) low |= 0x004;
    if (buttons & 0x002) low |= c;
    return high | low;
  }
  return buttons;
}

void read(engine::Res<engine::ButtonInput<KeyCode>> keys, Pads pads, Cameras cameras,
          engine::OptRes<game::Sim> sim, engine::ResMut<Control> control,
          engine::OptRes<options::Options> options) {
  Frame frame;
  const kovo_sim::World* world = sim ? &sim->world : nullptr;
  for (auto [transform, camera] : cameras) {
    frame.yaw = yaw_word(camera_yaw(transform.rotation));
    if (world != nullptr) frame.offscreen = offscreen_bits(camera, transform, *world);
    break;  // the first sideline camera
  }
  if (world != nullptr) {
    if (auto holder = world->ball.holder(); holder && *holder < world->players.size()) {
      frame.ball_team = world->players[*holder].team;
    }
  }
  for (Seat& seat : control->seats) read_seat(seat, frame, *keys, pads, options.get());
}

void fill_inputs(engine::ResMut<Control> control, engine::ResMut<game::Sim> sim) {
  const kovo_sim::World& world = sim->world;
  for (Seat& seat : control->seats) {
    // Only a side with a single seat follows the person the world names for it. Seats sharing a
    // side keep the players they have, since both would otherwise land on the same one.
    const auto on_side = std::count_if(control->seats.begin(), control->seats.end(),
                                       [&](const Seat& s) { return s.side == seat.side; });
    if (on_side != 1) continue;
    if (auto player = world.person_on(seat.side)) seat.player = *player;
  }
  auto& inputs = sim->inputs;
  inputs.resize(world.players.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // The computer's record is the default, so a demo, or a player no seat claims, needs no case
    // of its own. If two seats name one player, the earlier seat wins.
    inputs[i] = kComputer;
    if (control->demo) continue;
    for (const Seat& seat : control->seats) {
      if (seat.player == i) {
        inputs[i] = seat.input;
        break;
      }
    }
  }
}

}  // namespace kovo_game::controls
