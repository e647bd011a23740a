// The devices headless: SDL's events become keyboard messages, a virtual game controller
// becomes a gamepad entity, the audio device pulls from the mixer, closing the window exits.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>

#include "engine/sdl/tests/headless.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace devices_test {
namespace {

using engine::GamepadButton;

// The cursor is local, so each call starts reading afresh instead of carrying on where an earlier
// call stopped. `connections` below takes its cursor from the caller because it needs the
// opposite.
std::vector<engine::KeyboardInput> keyboard_messages(engine::App& app) {
  engine::MessageCursor<engine::KeyboardInput> cursor;
  std::vector<engine::KeyboardInput> out;
  for (const auto& m : cursor.read(app.world().resource<engine::Messages<engine::KeyboardInput>>()))
    out.push_back(m);
  return out;
}

// Queues a made-up key event; the app sees it at its next `update()`. The pressed or released
// state follows from `type`, so the two cannot disagree. SDL_PushEvent copies the event, so the
// local may go out of scope at once.
void push_key(Uint32 type, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = 0, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

TEST(Devices, KeyEventsBecomeKeyboardMessagesAndButtonState) {
  engine::App app;
  engine_sdl_test::add_devices(app, 320, 240);
  app.update();
  // The scancode says Q and the keycode says a, so the checks below can tell the two apart:
  // `key_code` must follow the physical key (KeyQ), `logical_key` the layout and the shift
  // modifier ("A").
  push_key(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_a, KMOD_LSHIFT);  // an AZERTY layout types A there
  push_key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, 0, true);
  // A release with no press before it must still give a message, which makes the four counted
  // below.
  push_key(SDL_KEYUP, SDL_SCANCODE_LEFT, SDLK_LEFT);
  app.update();
  auto messages = keyboard_messages(app);
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0].key_code, engine::KeyCode::KeyQ);
  EXPECT_EQ(messages[0].logical_key, engine::Key::character("A"));
  EXPECT_EQ(messages[0].state, engine::ButtonState::Pressed);
  EXPECT_TRUE(messages[1].logical_key.is(engine::NamedKey::Enter));
  EXPECT_FALSE(messages[1].repeat);
  EXPECT_TRUE(messages[2].repeat);
  EXPECT_EQ(messages[3].key_code, engine::KeyCode::ArrowLeft);
  EXPECT_EQ(messages[3].state, engine::ButtonState::Released);
  // The reference is taken once and read again after the next update, so the resource has to stay
  // in place across an update.
  auto& keys = app.world().resource<engine::ButtonInput<engine::KeyCode>>();
  EXPECT_TRUE(keys.just_pressed(engine::KeyCode::KeyQ));
  EXPECT_TRUE(keys.pressed(engine::KeyCode::Enter));
  app.update();
  // No event was queued for this update: `just_pressed` lasts a single update, while `pressed`
  // stays until a release arrives, and none was sent for Q.
  EXPECT_FALSE(keys.just_pressed(engine::KeyCode::KeyQ));
  EXPECT_TRUE(keys.pressed(engine::KeyCode::KeyQ));
}

TEST(Devices, WindowReportsItsSizeAndClosingExits) {
  engine::App app;
  engine_sdl_test::add_devices(app, 320, 240);
  app.update();
  engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> primary(app.world());
  const engine::Window& w = primary.single();
  EXPECT_EQ(w.physical_width(), 320u);
  EXPECT_EQ(w.physical_height(), 240u);
  EXPECT_EQ(w.scale_factor(), 1.0f);
  // No value means that nobody has asked to exit. Closing gives the code 0 below, as opposed to
  // the 1 of a window that could not open.
  EXPECT_EQ(app.exit_requested(), std::nullopt);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  app.update();
  EXPECT_EQ(app.exit_requested(), 0);
}

// A virtual pad whose rumble calls land here.
struct RumbleLog {
  // SDL takes a plain function pointer, so the results have to be static. The count is not reset
  // between tests, and atomics let the callback write from whichever thread it is called on.
  static inline std::atomic<int> calls{0};
  static inline std::atomic<Uint16> low{0}, high{0};
  // The strengths are stored before the count goes up, so a reader that sees the count raised also
  // sees strengths at least as recent. Returning 0 tells SDL that the rumble succeeded.
  static int rumble(void*, Uint16 l, Uint16 h) {
    low = l;
    high = h;
    ++calls;
    return 0;
  }
};

// Reads on from the caller's cursor, so a message given by one call is not given again by the
// next.
std::vector<engine::GamepadConnectionEvent> connections(
    engine::App& app, engine::MessageCursor<engine::GamepadConnectionEvent>& c) {
  std::vector<engine::GamepadConnectionEvent> out;
  for (const auto& m : c.read(app.world().resource<engine::Messages<engine::GamepadConnectionEvent>>()))
    out.push_back(m);
  return out;
}

TEST(Devices, VirtualPadConnectsMovesPressesRumblesAndGoes) {
  engine::App app;
  engine_sdl_test::add_devices(app, 320, 240);
  app.update();
  // One cursor serves the whole test: the connection is read after attaching, so the read after
  // detaching finds the disconnection alone.
  engine::MessageCursor<engine::GamepadConnectionEvent> cursor;

  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  // With as many axes and buttons as SDL's enumerations have, the enumerators serve directly as
  // indices into the virtual device further down.
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.vendor_id = 0x054C;
  desc.product_id = 0x0268;
  desc.name = "Test Pad";
  desc.Rumble = RumbleLog::rumble;
  int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  // The test needs a handle of its own to move the virtual axes and buttons; it closes this handle
  // itself before detaching the device.
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  ASSERT_NE(joystick, nullptr) << SDL_GetError();

  app.update();
  auto added = connections(app, cursor);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_TRUE(added[0].connected());
  EXPECT_EQ(added[0].vendor_id, 0x054C);
  engine::Entity pad = added[0].gamepad;
  const engine::Gamepad* state = app.world().get<engine::Gamepad>(pad);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->name, "Test Pad");
  EXPECT_EQ(state->vendor_id, 0x054C);

  // Stick right and up (SDL's y points down), South pressed.
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  // -16384 is about half of the axis range, and the sign is turned so that up is positive: 16384 /
  // 32767 = 0.500015, within the tolerance of 1e-4 used below.
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -16384);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
  app.update();
  // The component is looked up again after each update instead of trusting that the old pointer
  // still holds.
  state = app.world().get<engine::Gamepad>(pad);
  EXPECT_FLOAT_EQ(state->left_stick.x, 1.0f);
  EXPECT_NEAR(state->left_stick.y, 0.5f, 1e-4);
  EXPECT_TRUE(state->just_pressed(GamepadButton::South));
  EXPECT_EQ(state->dpad(), glm::vec2(-1, 0));
  app.update();
  state = app.world().get<engine::Gamepad>(pad);
  EXPECT_TRUE(state->pressed(GamepadButton::South));
  EXPECT_FALSE(state->just_pressed(GamepadButton::South));
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 0);
  app.update();
  EXPECT_TRUE(app.world().get<engine::Gamepad>(pad)->just_released(GamepadButton::South));

  app.world().resource<engine::Messages<engine::GamepadRumbleRequest>>().write(
      engine::GamepadRumbleRequest::add(pad, 1.0f, 0.6f, std::chrono::milliseconds(250)));
  app.update();
  // At least one call, as the number of calls a request leads to is left open; only the strengths
  // are fixed. 1.0 scales to 65535 and 0.6 to 0.6 x 65535 = 39321.
  EXPECT_GE(RumbleLog::calls.load(), 1);
  EXPECT_EQ(RumbleLog::low.load(), 65535);
  EXPECT_EQ(RumbleLog::high.load(), 39321);

  SDL_JoystickClose(joystick);
  SDL_JoystickDetachVirtual(index);
  app.update();
  auto removed = connections(app, cursor);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_FALSE(removed[0].connected());
  EXPECT_EQ(removed[0].gamepad, pad);
  // The entity is gone by the end of the update that reports the disconnection, so a reader of the
  // message can compare the id but cannot look up the pad.
  EXPECT_FALSE(app.world().alive(pad));
}

// A 440 Hz sine at half scale, the same on both channels.
class Sine final : public engine::AudioSource {
 public:
  std::uint16_t channels() const override { return 2; }
  std::uint32_t sample_rate() const override { return 48000; }
  // `frame_` counts stereo pairs and carries over between calls, so the wave runs on without a
  // jump whatever block sizes the mixer asks for.
  std::size_t read(std::span<float> out) override {
    for (std::size_t i = 0; i + 1 < out.size(); i += 2, ++frame_) out[i] = out[i + 1] = value(frame_);
    return out.size();
  }
  // Static and free of state, so the test can work out the expected sample of a frame without
  // touching the instance the mixer is playing.
  static float value(std::size_t frame) {
    return 0.5f * static_cast<float>(
                      std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(frame) / 48000.0));
  }

 private:
  std::size_t frame_ = 0;
};

TEST(Devices, AudioDevicePullsARegisteredSourceThroughTheMixer) {
  engine::App app;
  engine_sdl_test::add_devices(app, 320, 240, true);
  auto mixer = app.world().resource<engine::AudioOutput>().mixer;
  std::mutex mutex;
  std::condition_variable enough;
  std::vector<float> pulled;
  constexpr std::size_t kWanted = 9600;  // a tenth of a second of stereo
  // The tap and the test body share `pulled`, so both take the mutex to reach it while the tap is
  // set.
  mixer->set_tap([&](std::span<const float> block) {
    std::lock_guard lock(mutex);
    // Blocks of silence pulled before the source was registered are not kept: on a loaded machine
    // there can be many of them.
    if (pulled.empty() && std::all_of(block.begin(), block.end(), [](float v) { return v == 0.0f; })) return;
    // Blocks go in whole, so the vector may end somewhat above `kWanted`; after that it stops
    // growing, however long the tap stays set.
    if (pulled.size() < kWanted) pulled.insert(pulled.end(), block.begin(), block.end());
    if (pulled.size() >= kWanted) enough.notify_all();
  });
  mixer->play(std::make_shared<Sine>());
  {
    // The inner scope lets go of the mutex before `set_tap` is called, so a tap call that is
    // waiting for the mutex can finish.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(enough.wait_for(lock, std::chrono::seconds(5), [&] { return pulled.size() >= kWanted; }))
        << "the device pulled " << pulled.size() << " samples";
  }
  // The tap refers to locals of this test, so it has to be taken off before they go. `pulled` is
  // read without the lock from here on.
  mixer->set_tap(nullptr);
  // The first blocks may be silence pulled before the source was registered.
  std::size_t start = 0;
  while (start < pulled.size() && pulled[start] == 0.0f && pulled[start + 2] == 0.0f) start += 2;
  // The sine's own first sample is 0, so the skip looks at the following frame too and stops on
  // the zero right before the first sound, which is the wave's frame 0. The 4800 samples compared
  // are 2400 frames, or 22 periods.
  ASSERT_LT(start + 4800, pulled.size());
  for (std::size_t i = 0; i < 4800; i += 2) {
    ASSERT_NEAR(pulled[start + i], Sine::value(i / 2), 1e-6) << "frame " << i / 2;
    // Exact equality: both channels were given the same value, so the mixer must treat them alike.
    ASSERT_EQ(pulled[start + i + 1], pulled[start + i]);
  }
}

}  // namespace
}  // namespace devices_test

namespace devices_test {
namespace {

TEST(Devices, WindowSettingsChangesReachTheWindow) {
  engine::App app;
  engine_sdl_test::add_devices(app, 320, 240);
  app.update();
  engine::Entity e = engine::Query<engine::Entity, engine::With<engine::PrimaryWindow>>(app.world()).single();
  auto* w = app.world().get_mut<engine::Window>(e);
  w->title = "renamed";
  w->resolution = engine::WindowResolution::logical(400, 300);
  // The test allows two updates for the new settings to reach the window and for the resulting
  // size to be back in the component.
  app.update();
  app.update();
  const engine::Window* now = app.world().get<engine::Window>(e);
  EXPECT_EQ(now->physical_width(), 400u);
  EXPECT_EQ(now->physical_height(), 300u);

  app.world().get_mut<engine::Window>(e)->mode = engine::WindowMode::borderless_fullscreen();
  app.update();
  app.update();
  SDL_DisplayMode desktop{};
  // The expected size is asked of SDL, as the desktop's size depends on the driver in use.
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
  now = app.world().get<engine::Window>(e);
  EXPECT_EQ(now->physical_width(), static_cast<std::uint32_t>(desktop.w));
  EXPECT_EQ(now->physical_height(), static_cast<std::uint32_t>(desktop.h));

  app.world().get_mut<engine::Window>(e)->mode = engine::WindowMode::windowed();
  app.update();
  app.update();
  now = app.world().get<engine::Window>(e);
  // Back to the 400 set above, not the 320 the window was opened with: the windowed size outlives
  // the time in fullscreen.
  EXPECT_EQ(now->physical_width(), 400u);
}

}  // namespace
}  // namespace devices_test

namespace devices_test {
namespace {

TEST(Devices, AWindowThatCannotOpenEndsTheAppWithCodeOne) {
  // Called before the variable is read, so that the value saved is the headless one. `add_devices`
  // calls it again below, but it sets only variables that are missing, so the bad driver name
  // stays in force.
  engine_sdl_test::use_headless_drivers();
  const char* old = std::getenv("SDL_VIDEODRIVER");
  // Copied into a string because the pointer from `getenv` may not survive the `setenv` that
  // follows.
  std::string saved = old ? old : "";
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  {
    // The inner scope destroys the app while the bad name is still set; the driver is restored for
    // later tests only after that.
    engine::App app;
    engine_sdl_test::add_devices(app, 320, 240);
    app.update();
    EXPECT_EQ(app.exit_requested(), 1);
  }
  setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
}

TEST(Devices, FramesOnTheRealClockWaitOutTheDisplaysPeriod) {
  // The offscreen driver's swap does not wait for a display: on the real clock (a desktop run's),
  // 30 frames still take at least 29 periods of 60 Hz (0.48 s); a loop that spins takes a few
  // milliseconds. A lower bound only: a slow machine passes.
  engine_sdl_test::use_headless_drivers();
  engine::App app;
  engine::Window window;
  window.title = "kovo test";
  window.resolution = engine::WindowResolution::logical(160, 120);
  // Plugins are added by hand because `add_devices` would insert a manual clock of 16 ms steps,
  // and this test needs the real one.
  app.add_plugin(engine::sdl::DefaultPlugins{engine::WindowPlugin{window}, false});
  app.update();
  ASSERT_TRUE(app.world().resource<engine::sdl::Backend>().window_open());
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < 30; ++k) app.update();
  // 29 periods of 1/60 s are 483 ms; asking for 400 leaves room for timers that wake a little
  // early.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
}

}  // namespace
}  // namespace devices_test
