/*
 * Starts SDL's subsystems, holds their objects in one shared state, and each frame turns what SDL
 * reports into components, messages and Gamepad entities. The plugins' build functions run first:
 * they set flags in that state and register the event step, which later opens the window, since
 * its settings live on an entity. Within the step the order is open or close, sync settings, clear
 * pad buttons, then drain SDL's queue. Rumble flows the other way, from messages to the pads.
 * Sound runs apart from the frame: SDL's audio thread calls into the mixer, so the mixer has to
 * outlive the open device.
 */
#include "engine/sdl/devices.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/app/app.hpp"
#include "engine/app/log.hpp"
#include "engine/draw/transform.hpp"
#include "engine/sdl/back_buffer.hpp"
#include "engine/sdl/keys.hpp"
#include "engine/sdl/renderer.hpp"

#include <SDL2/SDL.h>

namespace engine::sdl {

namespace detail {

// Owns one open of the controller, given back in pad_removed or in the BackendState destructor;
// `entity` carries the matching Gamepad component.
struct Pad {
  SDL_GameController* controller = nullptr;
  Entity entity;
};

struct BackendState {
  // Starts SDL with no subsystem; each plugin adds the one it needs with SDL_InitSubSystem, and
  // SDL_Quit ends them together.
  BackendState() { SDL_Init(0); }
  ~BackendState() {
    // The renderer goes while its OpenGL context still exists, and the context before its window.
    renderer.reset();
    if (gl != nullptr) SDL_GL_DeleteContext(gl);
    if (window != nullptr) SDL_DestroyWindow(window);
    for (auto& [id, pad] : pads) SDL_GameControllerClose(pad.controller);
    // Closing the device ends the callbacks before the `mixer` member is released, which happens
    // after this body has run.
    if (audio_device != 0) SDL_CloseAudioDevice(audio_device);
    SDL_Quit();
  }
  // The raw handles have one owner; a copy would close them a second time.
  BackendState(const BackendState&) = delete;
  BackendState& operator=(const BackendState&) = delete;

  bool video = false;
  bool wants_window = false;  // WindowDevicePlugin was added
  // Also set when the game despawns its window, so that the event step does not open another one.
  bool open_failed = false;
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  Entity window_entity;
  // From here to `resizable`: the settings last handed to SDL. sync_window compares the component
  // with them, so an unchanged setting makes no SDL call.
  std::string title;
  WindowMode mode;
  float logical_width = 0, logical_height = 0;
  bool resizable = true;
  std::unique_ptr<Renderer> renderer;

  bool controllers = false;
  bool pumping = false;  // pump_events is registered
  // Keyed by SDL's instance id, which stays with a pad for as long as it is connected; a device
  // index can shift as others come and go.
  std::map<SDL_JoystickID, Pad> pads;

  SDL_AudioDeviceID audio_device = 0;
  // Shared with AudioOutput: the audio callback holds a raw pointer to the mixer, and this
  // reference keeps it alive.
  std::shared_ptr<Mixer> mixer;

  // The display the window is on and its refresh rate (0 when not known), and the pacing of the
  // frames shown on it.
  int display = -1;
  int refresh_hz = 0;
  FramePacer pacer;
  // Starts true, so the first take_repaint asks for a frame.
  bool repaint = true;  // the window's own picture is lost
  BackBuffer back;      // what a present leaves in the window's back buffer
};

}  // namespace detail

// The special members are defined here because the header only declares BackendState, and
// unique_ptr needs the whole type to destroy it.
Backend::Backend() : state(std::make_unique<detail::BackendState>()) {}
Backend::Backend(Backend&&) noexcept = default;
Backend& Backend::operator=(Backend&&) noexcept = default;
Backend::~Backend() = default;

// `state` is null in a Backend that was moved from, so it is tested before the window. The size,
// present, pace and renderer calls rely on this check.
bool Backend::window_open() const { return state && state->window != nullptr; }
std::uint32_t Backend::width() const {
  int w = 0, h = 0;
  // With no window both sizes stay 0.
  if (window_open()) SDL_GL_GetDrawableSize(state->window, &w, &h);
  return static_cast<std::uint32_t>(std::max(w, 0));
}
std::uint32_t Backend::height() const {
  int w = 0, h = 0;
  if (window_open()) SDL_GL_GetDrawableSize(state->window, &w, &h);
  return static_cast<std::uint32_t>(std::max(h, 0));
}
void Backend::present(std::span<const std::array<int, 4>> changed) {
  if (window_open()) state->back.present(state->window, changed);
}
// Reads and clears in one go: several window events between two calls give one true, and the next
// call gives false until another event arrives.
bool Backend::take_repaint() { return state && std::exchange(state->repaint, false); }
std::uint32_t Backend::back_buffer_age() const { return window_open() ? state->back.age() : 0; }
void Backend::pace() {
  if (window_open()) state->pacer.pace(FramePacer::period_of(state->refresh_hz));
}
Renderer* Backend::renderer() {
  if (!window_open()) return nullptr;
  // Built on first use, when the context exists. The pointer stays owned by the state and dies
  // when the event step closes the window, so fetch it anew rather than keep it.
  if (!state->renderer) state->renderer = std::make_unique<Renderer>();
  return state->renderer.get();
}

namespace {

Backend& backend(App& app) { return app.world().init_resource<Backend>(); }

void add_pump(App& app, Backend& b) {
  // Both the window and the gamepad plugin come here. A second registration would run the event
  // step twice a frame, clearing the pads' buttons after the first run had filled them.
  if (b.state->pumping) return;
  b.state->pumping = true;
  app.add_systems(PreUpdate, system(pump_events).before(InputSystems));
}

// -- Window ---------------------------------------------------------------------------------
void apply_mode(SDL_Window* w, const WindowMode& mode) {
  if (mode.is_windowed()) {
    SDL_SetWindowFullscreen(w, 0);
    return;
  }
  int displays = SDL_GetNumVideoDisplays();
  // -1 leaves the window on the display it is on. That also covers an index out of range: with 2
  // displays, index 2 fails `2 < 2` and the target stays -1.
  int target = -1;
  if (mode.monitor.kind == MonitorSelection::Kind::Primary) target = 0;
  if (mode.monitor.kind == MonitorSelection::Kind::Index && static_cast<int>(mode.monitor.index) < displays)
    target = static_cast<int>(mode.monitor.index);
  // The move comes before the switch because desktop full screen covers the display the window is
  // on.
  if (target >= 0 && SDL_GetWindowDisplayIndex(w) != target) {
    SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED_DISPLAY(target), SDL_WINDOWPOS_CENTERED_DISPLAY(target));
  }
  if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    log::warn("window", "cannot switch to full screen: {}", SDL_GetError());
}

bool open_window(World& world, detail::BackendState& s, Entity e, const Window& settings) {
  // The attributes have to be set before SDL_CreateWindow, which picks the window's pixel format
  // from them.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  // Rounded, and at least 1: 1279.6 becomes 1280, and 0.3 rounds to 0 and is raised to 1.
  int w = std::max(1, static_cast<int>(std::lround(settings.resolution.logical_width)));
  int h = std::max(1, static_cast<int>(std::lround(settings.resolution.logical_height)));
  s.window =
      SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (s.window == nullptr) {
    log::error("window", "cannot open the window: {}", SDL_GetError());
    return false;
  }
  s.gl = SDL_GL_CreateContext(s.window);
  if (s.gl == nullptr) {
    log::error("window", "cannot create an OpenGL 3.3 core context: {}", SDL_GetError());
    // Window and context exist together or not at all, so an open window implies a context.
    SDL_DestroyWindow(s.window);
    s.window = nullptr;
    return false;
  }
  // Asks for swaps that wait for the display; Backend::pace fills in where they do not.
  SDL_GL_SetSwapInterval(1);
  // Needs the context current, which SDL_GL_CreateContext has just made it.
  s.back = BackBuffer::of_current_context();
  s.window_entity = e;
  s.title = settings.title;
  s.logical_width = settings.resolution.logical_width;
  s.logical_height = settings.resolution.logical_height;
  s.resizable = settings.resizable;
  s.mode = WindowMode::windowed();
  // The window was created windowed, so just the other modes need applying.
  if (!settings.mode.is_windowed()) apply_mode(s.window, settings.mode);
  s.mode = settings.mode;
  (void)world;
  return true;
}

// Applies changed settings, then writes the window's facts back into the component.
void sync_window(World& world, detail::BackendState& s) {
  // Runs every frame while the window's entity lives, and again inside the event loop after a size
  // change.
  Entity e = s.window_entity;
  const Window* settings = world.get<Window>(e);
  // The entity lives but has no Window component: the window stays as last set.
  if (settings == nullptr) return;
  if (settings->title != s.title) {
    SDL_SetWindowTitle(s.window, settings->title.c_str());
    s.title = settings->title;
  }
  if (settings->resizable != s.resizable) {
    SDL_SetWindowResizable(s.window, settings->resizable ? SDL_TRUE : SDL_FALSE);
    s.resizable = settings->resizable;
  }
  if (!(settings->mode == s.mode)) {
    apply_mode(s.window, settings->mode);
    // No asked width equals -1, so the size test below is sure to run. Example: an 800x600 window
    // goes full screen and the game then asks for 1024x768, which is stored but not sent to SDL;
    // back in windowed mode the -1 forces the call that sets 1024x768.
    if (settings->mode.is_windowed()) s.logical_width = -1;  // back to the asked size below
    s.mode = settings->mode;
  }
  if (settings->resolution.logical_width != s.logical_width ||
      settings->resolution.logical_height != s.logical_height) {
    // Remembered even in full screen, where SDL is not called. `s.mode` is already the new mode
    // here, so a switch and a resize in the same frame work together.
    s.logical_width = settings->resolution.logical_width;
    s.logical_height = settings->resolution.logical_height;
    if (s.mode.is_windowed())
      SDL_SetWindowSize(s.window, std::max(1, static_cast<int>(std::lround(s.logical_width))),
                        std::max(1, static_cast<int>(std::lround(s.logical_height))));
  }
  int lw = 0, lh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(s.window, &lw, &lh);
  SDL_GL_GetDrawableSize(s.window, &pw, &ph);
  // Starts from the asked resolution and replaces the physical size and scale alone; the logical
  // size stays what the game set.
  WindowResolution facts = settings->resolution;
  facts.physical_width = static_cast<std::uint32_t>(std::max(pw, 0));
  facts.physical_height = static_cast<std::uint32_t>(std::max(ph, 0));
  // Drawable pixels per window unit: 1600 over 800 gives 2.0. A width of 0 gives 1.0 instead of a
  // division by zero.
  facts.scale_factor = lw > 0 ? static_cast<float>(pw) / static_cast<float>(lw) : 1.0f;
  const int display = SDL_GetWindowDisplayIndex(s.window);
  // The refresh rate is asked for when the window changes display, not every frame. `s.display`
  // starts at -1, so the first valid index gets through.
  if (display != s.display) {
    s.display = display;
    SDL_DisplayMode current{};
    s.refresh_hz =
        display >= 0 && SDL_GetCurrentDisplayMode(display, &current) == 0 ? current.refresh_rate : 0;
  }
  auto monitor = static_cast<std::uint32_t>(std::max(display, 0));
  // Mutable access is taken only when a fact differs, so a frame without news leaves the component
  // alone.
  if (facts.physical_width != settings->resolution.physical_width ||
      facts.physical_height != settings->resolution.physical_height ||
      facts.scale_factor != settings->resolution.scale_factor || monitor != settings->monitor_index) {
    Window* w = world.get_mut<Window>(e);
    w->resolution = facts;
    w->monitor_index = monitor;
  }
}

// -- Gamepads -------------------------------------------------------------------------------
std::optional<GamepadButton> pad_button(Uint8 b) {
  // SDL names the face buttons after the Xbox layout, where A is the lowest, so the names turn
  // into positions here. Buttons with no counterpart give nullopt, and the event step drops them.
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      return GamepadButton::South;
    case SDL_CONTROLLER_BUTTON_B:
      return GamepadButton::East;
    case SDL_CONTROLLER_BUTTON_X:
      return GamepadButton::West;
    case SDL_CONTROLLER_BUTTON_Y:
      return GamepadButton::North;
    case SDL_CONTROLLER_BUTTON_BACK:
      return GamepadButton::Select;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return GamepadButton::Mode;
    case SDL_CONTROLLER_BUTTON_START:
      return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return GamepadButton::LeftThumb;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return GamepadButton::RightThumb;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return GamepadButton::DPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return GamepadButton::DPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return GamepadButton::DPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return GamepadButton::DPadRight;
    default:
      return std::nullopt;
  }
}

// Sint16 reaches one further down than up: -32768 / 32767 is just below -1, hence the clamp.
float stick(Sint16 v) { return std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f); }

// `device_index` is good for opening the pad; from then on the instance id identifies it.
void pad_added(World& world, detail::BackendState& s, int device_index) {
  SDL_GameController* c = SDL_GameControllerOpen(device_index);
  if (c == nullptr) {
    log::warn("input", "cannot open game controller {}: {}", device_index, SDL_GetError());
    return;
  }
  SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  if (s.pads.contains(id)) {  // announced twice (at start-up): SDL counts opens, so close ours
    SDL_GameControllerClose(c);
    return;
  }
  Gamepad pad;
  const char* name = SDL_GameControllerName(c);
  pad.name = name ? name : "Gamepad";
  // SDL reports 0 for an unknown id, and the field then keeps its default.
  if (Uint16 v = SDL_GameControllerGetVendor(c); v != 0) pad.vendor_id = v;
  if (Uint16 p = SDL_GameControllerGetProduct(c); p != 0) pad.product_id = p;
  // Filled before `pad` is moved into the world; the entity is added once spawn has returned it.
  GamepadConnectionEvent event{Entity{}, GamepadConnectionEvent::Kind::Connected, pad.name, pad.vendor_id,
                               pad.product_id};
  Entity e = world.spawn(std::move(pad), Name{event.name});
  event.gamepad = e;
  s.pads[id] = detail::Pad{c, e};
  world.resource<Messages<GamepadConnectionEvent>>().write(std::move(event));
}

void pad_removed(World& world, detail::BackendState& s, SDL_JoystickID id) {
  auto it = s.pads.find(id);
  // A device that was not opened here, or was already removed, is ignored.
  if (it == s.pads.end()) return;
  // Copied out first, since erase invalidates `it`. Readers of the message get the id of an entity
  // that is already despawned.
  Entity e = it->second.entity;
  SDL_GameControllerClose(it->second.controller);
  s.pads.erase(it);
  world.despawn(e);
  world.resource<Messages<GamepadConnectionEvent>>().write(
      GamepadConnectionEvent{e, GamepadConnectionEvent::Kind::Disconnected, {}, {}, {}});
}

// Null for an unknown pad, or when the entity no longer has a Gamepad; callers test for it.
Gamepad* pad_of(World& world, detail::BackendState& s, SDL_JoystickID id) {
  auto it = s.pads.find(id);
  return it == s.pads.end() ? nullptr : world.get_mut<Gamepad>(it->second.entity);
}

void pad_axis(Gamepad& pad, Uint8 axis, Sint16 value) {
  // A trigger is both an analogue value and a button. The button turns just above half: 16384 /
  // 32767 is about 0.50002 and presses, 16383 gives about 0.49998 and releases.
  auto trigger = [&](float& t, GamepadButton b) {
    t = std::clamp(static_cast<float>(value) / 32767.0f, 0.0f, 1.0f);
    if (t > 0.5f) {
      pad.buttons.press(b);
    } else {
      pad.buttons.release(b);
    }
  };
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      pad.left_stick.x = stick(value);
      break;
    case SDL_CONTROLLER_AXIS_LEFTY:
      // Negated so that up is positive: SDL's -32767 becomes +1.
      pad.left_stick.y = -stick(value);
      break;  // SDL's y points down
    case SDL_CONTROLLER_AXIS_RIGHTX:
      pad.right_stick.x = stick(value);
      break;
    case SDL_CONTROLLER_AXIS_RIGHTY:
      pad.right_stick.y = -stick(value);
      break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      trigger(pad.left_trigger, GamepadButton::LeftTrigger);
      break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      trigger(pad.right_trigger, GamepadButton::RightTrigger);
      break;
    default:
      break;
  }
}

// Called on SDL's audio thread, not the game's. `len` counts bytes: 1024 stereo frames of 4-byte
// floats are 8192 bytes, so 2048 samples. The cast to float holds because the device is opened as
// AUDIO_F32SYS with no change of format allowed.
void audio_callback(void* userdata, Uint8* stream, int len) {
  auto* mixer = static_cast<Mixer*>(userdata);
  mixer->mix(
      std::span<float>(reinterpret_cast<float*>(stream), static_cast<std::size_t>(len) / sizeof(float)));
}

}  // namespace

// -- The event step ---------------------------------------------------------------------------
void pump_events(World& world) {
  auto* b = world.find_resource<Backend>();
  if (b == nullptr) return;
  detail::BackendState& s = *b->state;

  // Tried again each frame until a primary window entity exists; after a failure `open_failed`
  // stops further tries.
  if (s.wants_window && s.window == nullptr && !s.open_failed) {
    Query<Entity, const Window&, With<PrimaryWindow>> primary(world);
    for (auto [e, settings] : primary) {
      // Also fails when the video system did not start in the plugin's build, which by itself just
      // logs.
      if (!s.video || !open_window(world, s, e, settings)) {  // a game without its window cannot run
        s.open_failed = true;
        world.resource<Messages<AppExit>>().write(AppExit::error(1));
      }
      // One window is opened, for the first match.
      break;
    }
  }
  if (s.window != nullptr) {
    if (!world.alive(s.window_entity)) {  // the game despawned its window: close it
      // Same order as in the destructor; the null handles below keep it from freeing them again.
      s.renderer.reset();
      SDL_GL_DeleteContext(s.gl);
      SDL_DestroyWindow(s.window);
      s.gl = nullptr;
      s.window = nullptr;
      s.open_failed = true;
    } else {
      // Also runs in the frame that opened the window, so its physical size is known before the
      // events are read.
      sync_window(world, s);
    }
  }

  // Has to come before the loop below; after it, the clear would act on the presses just recorded.
  for (Gamepad& pad : Query<Gamepad&>(world)) pad.buttons.clear();

  // Null when the window plugin, which adds these messages, is not in the app; their events are
  // then dropped.
  auto* keyboard = world.find_resource<Messages<KeyboardInput>>();
  auto* closes = world.find_resource<Messages<WindowCloseRequested>>();
  auto* resizes = world.find_resource<Messages<WindowResized>>();
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT:
        // SDL also sends this when its last window is asked to close, so one click can bring two
        // requests. With no window to ask about, the app exits at once.
        if (closes && s.window != nullptr) {
          closes->write(WindowCloseRequested{s.window_entity});
        } else {
          world.resource<Messages<AppExit>>().write(AppExit::success());
        }
        break;
      case SDL_WINDOWEVENT:
        // These events mean the picture on screen may be gone; take_repaint passes that on.
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            s.repaint = true;
            break;
          default:
            break;
        }
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE && closes)
          closes->write(WindowCloseRequested{s.window_entity});
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && resizes && s.window != nullptr) {
          // Synced first, so a reader of the message finds the new physical size in the component
          // too.
          sync_window(world, s);
          resizes->write(WindowResized{s.window_entity, b->width(), b->height()});
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (keyboard) {
          // The scancode gives the key's place on the keyboard, the keysym what the user's layout
          // puts there.
          keyboard->write(KeyboardInput{key_code_of(ev.key.keysym.scancode),
                                        logical_key_of(ev.key.keysym.sym, ev.key.keysym.mod),
                                        ev.type == SDL_KEYDOWN ? ButtonState::Pressed : ButtonState::Released,
                                        ev.key.repeat != 0, s.window_entity});
        }
        break;
      case SDL_CONTROLLERDEVICEADDED:
        // `which` is a device index in this event and an instance id in the other controller
        // events.
        if (s.controllers) pad_added(world, s, ev.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (s.controllers) pad_removed(world, s, ev.cdevice.which);
        break;
      case SDL_CONTROLLERAXISMOTION:
        // Without the gamepad plugin no pads are stored, so the lookup finds nothing.
        if (Gamepad* pad = pad_of(world, s, ev.caxis.which)) pad_axis(*pad, ev.caxis.axis, ev.caxis.value);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (Gamepad* pad = pad_of(world, s, ev.cbutton.which)) {
          if (auto button = pad_button(ev.cbutton.button)) {
            if (ev.type == SDL_CONTROLLERBUTTONDOWN) {
              pad->buttons.press(*button);
            } else {
              pad->buttons.release(*button);
            }
          }
        }
        break;
      default:
        break;
    }
  }
}

void apply_rumble(ResMut<Backend> backend, MessageReader<GamepadRumbleRequest> requests) {
  auto& pads = backend->state->pads;
  for (const GamepadRumbleRequest& r : requests.read()) {
    // Searched by entity because the map is keyed by SDL's id; a request for an entity without a
    // pad does nothing.
    for (auto& [id, pad] : pads) {
      if (pad.entity != r.gamepad) continue;
      auto motor = [](float v) {
        // NaN is turned to 0 first, since clamp would let it through to lround. Example: 0.5 *
        // 65535 is 32767.5, which rounds to 32768; 1.0 gives 65535.
        return static_cast<Uint16>(std::lround(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * 65535.0f));
      };
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(r.duration).count();
      // Negative durations become 0 and long ones stop at the largest Uint32, so the cast cannot
      // wrap. Fractions are cut: 1.5 ms becomes 1.
      Uint32 duration = r.stop ? 0 : static_cast<Uint32>(std::clamp<std::int64_t>(ms, 0, 0xFFFFFFFF));
      SDL_GameControllerRumble(pad.controller, r.stop ? 0 : motor(r.strong), r.stop ? 0 : motor(r.weak),
                               duration);
    }
  }
}

// -- Plugins ----------------------------------------------------------------------------------
void WindowDevicePlugin::build(App& app) {
  Backend& b = backend(app);
  // Set even if video fails below: the event step then finds a wanted window it cannot open and
  // ends the app with an error.
  b.state->wants_window = true;
  if (!b.state->video) {
    // SDL holds the screen saver off by default; the hint has to be set before the video system
    // starts.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      log::error("window", "cannot start the video system: {}", SDL_GetError());
    } else {
      b.state->video = true;
    }
  }
  app.add_message<KeyboardInput>();
  app.add_message<WindowCloseRequested>();
  app.add_message<WindowResized>();
  app.add_message<GamepadConnectionEvent>();
  add_pump(app, b);
}

void GamepadDevicePlugin::build(App& app) {
  Backend& b = backend(app);
  if (!b.state->controllers) {
    // Pads keep reporting while the window has no focus (and in headless runs).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Pads already plugged in are announced as added events once this has started, so nothing is
    // enumerated here. On failure the game goes on without pads.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      log::warn("input", "cannot start the game controller system: {}", SDL_GetError());
    } else {
      b.state->controllers = true;
    }
  }
  app.add_message<GamepadConnectionEvent>();
  app.add_message<GamepadRumbleRequest>();
  add_pump(app, b);
  app.add_systems(PostUpdate, apply_rumble);
}

void AudioDevicePlugin::build(App& app) {
  Backend& b = backend(app);
  app.insert_resource_if_absent(AudioOutput{});
  // A device is already open: a second build keeps it.
  if (b.state->audio_device != 0) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::warn("audio", "no sound: cannot start the audio system: {}", SDL_GetError());
    app.world().resource<AudioOutput>().mixer->set_silent(true);
    return;
  }
  // Taken before the raw pointer goes to SDL as `userdata`.
  b.state->mixer = app.world().resource<AudioOutput>().mixer;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kOutputRate);
  want.format = AUDIO_F32SYS;
  want.channels = kOutputChannels;
  // Frames per callback: 1024 at 48000 Hz is about 21 ms of sound.
  want.samples = 1024;
  want.callback = audio_callback;
  want.userdata = b.state->mixer.get();
  SDL_AudioSpec have{};
  // The null name asks for the default device, the first 0 for playback. The last 0 allows no
  // changes, so SDL converts if the hardware differs and the callback sees the wanted format.
  b.state->audio_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (b.state->audio_device == 0) {
    log::warn("audio", "no sound: cannot open the audio device: {}", SDL_GetError());
    b.state->mixer->set_silent(true);
    return;
  }
  // SDL opens devices paused; the callbacks begin here.
  SDL_PauseAudioDevice(b.state->audio_device, 0);
}

void DefaultPlugins::build(App& app) {
  app.add_plugin(log::LogPlugin{});
  app.add_plugin(TransformPlugin{});
  app.add_plugin(InputPlugin{});
  // Goes in before the device plugin that depends on it.
  app.add_plugin(window);
  app.add_plugin(WindowDevicePlugin{});
  app.add_plugin(GamepadDevicePlugin{});
  app.add_plugin(AudioPlugin{});
  // `audio` governs the device alone; the AudioPlugin is added either way.
  if (audio) app.add_plugin(AudioDevicePlugin{});
  app.add_plugin(RenderPlugin{});
}

}  // namespace engine::sdl
