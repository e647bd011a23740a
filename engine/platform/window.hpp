// Windows as entities. The app's main window is the entity with `Window` and `PrimaryWindow`;
// `WindowPlugin` spawns it while building, and the device layer (engine/sdl) opens it on the
// first frame and keeps it in step with the component from then on:
//
// - Settings the game writes: `title`, `resolution` (its logical size: the size asked for when
//   windowed), `mode` and `resizable`. A change is applied at the next frame's event step.
// - Facts the device layer writes back every frame: the physical size in pixels and the scale
//   factor (physical pixels per logical unit) in `resolution`, and `monitor_index`.
//
// Closing. A person closing the window sends `WindowCloseRequested`; with `exit_on_close` (the
// default) closing the primary window ends the app with exit code 0.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ecs/ecs.hpp"
#include "engine/ecs/message.hpp"
#include "engine/ecs/system.hpp"

namespace engine {

class App;

struct WindowResolution {
  float logical_width = 1280.0f;
  float logical_height = 720.0f;
  std::uint32_t physical_width = 1280;
  std::uint32_t physical_height = 720;
  float scale_factor = 1.0f;

  static WindowResolution logical(float w, float h) {
    return WindowResolution{w, h, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 1.0f};
  }
};

// Which monitor a full-screen window covers: the one it is on now, the primary one, or one by
// its index in the system's list.
struct MonitorSelection {
  enum class Kind : std::uint8_t { Current, Primary, Index };
  Kind kind = Kind::Current;
  std::uint32_t index = 0;
  static MonitorSelection current() { return {}; }
  static MonitorSelection primary() { return {Kind::Primary, 0}; }
  static MonitorSelection at(std::uint32_t i) { return {Kind::Index, i}; }
  friend bool operator==(const MonitorSelection&, const MonitorSelection&) = default;
};

struct WindowMode {
  enum class Kind : std::uint8_t { Windowed, BorderlessFullscreen };
  Kind kind = Kind::Windowed;
  MonitorSelection monitor;  // BorderlessFullscreen only
  static WindowMode windowed() { return {}; }
  static WindowMode borderless_fullscreen(MonitorSelection m = {}) { return {Kind::BorderlessFullscreen, m}; }
  bool is_windowed() const { return kind == Kind::Windowed; }
  friend bool operator==(const WindowMode&, const WindowMode&) = default;
};

struct Window {
  std::string title = "kovo";
  WindowResolution resolution;
  WindowMode mode;
  bool resizable = true;
  // Written by the device layer: the index of the monitor the window is on.
  std::uint32_t monitor_index = 0;

  std::uint32_t physical_width() const { return resolution.physical_width; }
  std::uint32_t physical_height() const { return resolution.physical_height; }
  float scale_factor() const { return resolution.scale_factor; }
};

struct PrimaryWindow {};

struct WindowCloseRequested {
  Entity window;
};
struct WindowResized {
  Entity window;
  std::uint32_t physical_width = 0;
  std::uint32_t physical_height = 0;
};

// Ends the app (AppExit 0) when the primary window is asked to close.
void exit_on_primary_closed(MessageReader<WindowCloseRequested> closes,
                            Query<Entity, With<PrimaryWindow>> primary, MessageWriter<AppExit> exit);

// The primary window's settings. `exit_on_close` adds `exit_on_primary_closed` to Update.
struct WindowPlugin {
  Window primary_window;
  bool exit_on_close = true;
  void build(App& app);
};

}  // namespace engine
