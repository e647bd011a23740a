// The machine's devices through SDL2: the window and its OpenGL 3.3 core context, keyboard
// and window events, game controllers with rumble, and the audio device.
//
// Use `DefaultPlugins` for all of them (with the core plugins they feed), or the device plugins
// one by one. They share one `Backend` resource, which owns every SDL object and closes them in
// order (renderer, context, window, controllers, audio device) when the app goes.
//
// Frame. The window opens on the first frame's event step (PreUpdate, before `InputSystems`),
// with the primary Window's settings; that step then applies later changes of the settings,
// writes back the window's physical size and scale factor, and turns SDL's events into the
// engine's messages and gamepad entities. Gamepads are read through SDL's game-controller
// database, so every known pad reports the same buttons by position. On the real clock the
// renderer paces the shown frames to the window's display (Backend::pace).
//
// Headless. With SDL_VIDEODRIVER=offscreen the window is an EGL surface of Mesa's software
// renderer and with SDL_AUDIODRIVER=dummy the audio device discards what it pulls; everything
// else works as on a desktop, so the tests run with no display.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "engine/ecs/system.hpp"
#include "engine/platform/audio.hpp"
#include "engine/platform/input.hpp"
#include "engine/platform/window.hpp"

namespace engine {
class App;
}

namespace engine::sdl {

namespace detail {
struct BackendState;
}

class Renderer;

struct Backend {
  Backend();
  Backend(Backend&&) noexcept;
  Backend& operator=(Backend&&) noexcept;
  ~Backend();

  std::unique_ptr<detail::BackendState> state;

  // Whether the window is open (after the first event step, unless opening failed).
  bool window_open() const;
  // The physical size of the drawable area.
  std::uint32_t width() const;
  std::uint32_t height() const;
  // Shows the frame drawn since the last call; `changed` (GL's x, y, width, height) are the
  // rectangles that differ from the frame shown before, which is all that some platforms show.
  void present(std::span<const std::array<int, 4>> changed);
  // Whether the window lost its own picture since the last call (it opened, was shown, uncovered,
  // restored or resized), so that the last frame must be shown again even if nothing changed.
  bool take_repaint();
  // What the window's back buffer holds now: the frame shown that many presents ago (1: the
  // last one), or 0 when the platform does not say.
  std::uint32_t back_buffer_age() const;
  // After present: waits out the rest of the display's period when the frame came back sooner
  // (the display's own rate, 60 Hz when not known), as where the driver does not wait for it.
  void pace();
  Renderer* renderer();
};

// Opens SDL's video and the primary window; turns window and keyboard events into messages.
// Needs engine::WindowPlugin (added by DefaultPlugins).
struct WindowDevicePlugin {
  void build(App& app);
};
// Game controllers as Gamepad entities, and rumble.
struct GamepadDevicePlugin {
  void build(App& app);
};
// The audio device at 48000 Hz, stereo, pulling from AudioOutput's mixer. When no device can
// be opened the game runs silent (logged as a warning).
struct AudioDevicePlugin {
  void build(App& app);
};

// The event step (PreUpdate, before InputSystems).
void pump_events(World& world);
// Sends the frame's rumble requests to the pads (PostUpdate).
void apply_rumble(ResMut<Backend> backend, MessageReader<GamepadRumbleRequest> requests);

// Every core and device plugin: log, transforms, input, window, audio, renderer.
struct DefaultPlugins {
  WindowPlugin window;
  bool audio = true;
  void build(App& app);
};

}  // namespace engine::sdl
