// input/: the pads beyond the input words, and the cheat gesture.
//
// Gamepads beyond the input words: menu navigation with thresholds and repeats, the button names
// of the device used last, the controls help, moving a person to a newly plugged-in pad (and the
// pause while one is missing), vibration from match events and the connection log lines.
//
// PadsPlugin inserts PadSettings and PadNav when they are absent and registers:
//   nav       PreUpdate, in NavSystems, after the engine's input step
//   announce  Update
//   rebind    Update, while the Screen is Playing
//   rumble    FixedUpdate, after game::SimStep, while the Screen is Playing
// Directions are (x, y) with x = +1 right and y = +1 up, each -1, 0 or +1.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/system.hpp"
#include "engine/platform/input.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/match.hpp"

namespace kovo_game::online {
struct Online;  // present exactly while this game hosts or joins
}  // namespace kovo_game::online

namespace kovo_game::pads {

// The family of button names to show.
enum class ButtonStyle : std::uint8_t { Keyboard = 0, Xbox = 1, PlayStation = 2 };

inline constexpr std::uint16_t kPlaystationVendor = 0x054C;
// PlayStation when the pad reports that vendor, else Xbox.
[[nodiscard]] ButtonStyle style_of(const engine::Gamepad& pad);
[[nodiscard]] std::string_view style_name(ButtonStyle style);

// Names of the face buttons of input bits 0..3 (East, South, West, North) and of confirm and back.
struct ButtonNames {
  std::array<std::string_view, 4> face;
  std::string_view confirm;
  std::string_view back;
};
[[nodiscard]] const ButtonNames& names(ButtonStyle style);
// "Up/Down choose{}   {} select   {} back", with "   Left/Right change" first when asked for.
[[nodiscard]] std::string menu_keys(ButtonStyle style, bool change_hint);

// One row of the controls help: its label and its names by style.
struct ControlRow {
  std::string_view label;
  std::string_view playstation;
  std::string_view xbox;
  std::string_view keyboard;
};
extern const std::array<ControlRow, 11> CONTROL_ROWS;
// "label  name" for every row, in the names of `style`.
[[nodiscard]] std::vector<std::string> controls(std::span<const ControlRow> rows, ButtonStyle style);

struct Direction {
  std::int8_t x = 0;
  std::int8_t y = 0;
  friend bool operator==(const Direction&, const Direction&) = default;
};

// Vibration on or off (the options page switches it).
struct PadSettings {
  bool vibration = true;
  friend bool operator==(const PadSettings&, const PadSettings&) = default;
};

struct PadNav {
  struct Held {
    engine::Entity pad;
    Direction direction;
    float repeat_in = 0.0f;  // seconds until the next repeat
  };
  // This frame's directions by pad, in query order (emptied every frame).
  std::vector<std::pair<engine::Entity, Direction>> presses;
  // Kept from frame to frame.
  std::vector<Held> held;
  // The first direction any pad produced this frame.
  Direction first;
  ButtonStyle style = ButtonStyle::Keyboard;

  // The pad's direction this frame; (0, 0) for a pad that produced none.
  [[nodiscard]] Direction of(engine::Entity pad) const;
};

inline constexpr engine::SystemSet NavSystems{"pads::NavSystems"};

// First repeat of a held direction, then the pace of the rest.
inline constexpr float kFirstRepeat = 0.38f;
inline constexpr float kNextRepeat = 0.11f;
// Stick push that starts a direction, and the push that keeps it.
inline constexpr float kStickStart = 0.55f;
inline constexpr float kStickKeep = 0.35f;

inline constexpr std::string_view kMissingPad =
    "A controller has been removed!\nPlease plug it back in,\nor plug in another.";

void nav(engine::Res<engine::RealTime> real, engine::ResMut<PadNav> nav,
         engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
         engine::Query<engine::Entity, const engine::Gamepad&> pads);
void announce(engine::MessageReader<engine::GamepadConnectionEvent> events);
void rebind(engine::OptResMut<controls::Control> control, engine::OptResMut<game::Paused> paused,
            engine::Query<engine::Entity, engine::With<engine::Gamepad>> pads,
            engine::OptRes<online::Online> online);
void rumble(engine::Res<PadSettings> settings, engine::OptRes<controls::Control> control,
            engine::OptRes<game::TickEvents> events,
            engine::Query<engine::Entity, engine::With<engine::Gamepad>> pads,
            engine::MessageWriter<engine::GamepadRumbleRequest> requests);

// One vibration asked for by a tick event.
struct Shake {
  std::size_t player = 0;
  float strength = 0.0f;
  double seconds = 0.0;
  friend bool operator==(const Shake&, const Shake&) = default;
};
// The shakes an event asks for: none, one or two.
[[nodiscard]] std::vector<Shake> shakes(const kovo_sim::Event& event);

struct PadsPlugin {
  void build(engine::App& app);
};

}  // namespace kovo_game::pads
