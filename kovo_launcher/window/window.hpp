// The launcher's window and its frame loop: an SDL2 window with an OpenGL 3.3 core context,
// Dear ImGui over it, and nothing else.
//
// Frame order (Window::frame):
//   1. SDL's events: keys, drops, pointer and the close button become this frame's FrameInput;
//   2. ImGui's new frame, the pointer at the position the last motion event gave (or nowhere
//      while the app takes no input);
//   3. App::update with the input; it draws into ImGui and fills a FrameOutput;
//   4. the clear, ImGui's draw data, then (when one was asked for in the previous frame) the
//      screenshot of the finished frame; the buffers swap with vsync on.
// The loop (Window::run): while the app says something on screen moves, a shown window draws a
// frame every display period (its display's rate, 60 Hz when not known); where the swap does not
// wait for the display (no vsync: the offscreen driver, some drivers) the loop sleeps out the rest
// of the period instead of spinning. Otherwise, and whenever the window is minimised or hidden, it
// draws nothing until an event comes or the time the app asked for is reached (a screenshot on its
// way is always drawn at once). The desktop's drivers wait for their events in SDL; the offscreen
// and dummy drivers have no events of their own (only what the program pushes), and there the
// wait sleeps until an event is pushed, where SDL would look for one every millisecond, or until
// SIGINT or SIGTERM comes: SDL turns those into its quit event only when it next looks at its
// events, so their handlers wake the wait too, and the window closes at once however idle.
//
// One Window per process at a time: it starts SDL's video and quits SDL when it goes.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/time.hpp"
#include "engine/draw/render.hpp"

#include <SDL.h>
#include <tl/expected.hpp>

struct ImGuiContext;

namespace kovo_launcher {

// The input clock: seconds since the window opened. Tests set it by hand.
class Clock {
 public:
  virtual ~Clock() = default;
  [[nodiscard]] virtual double seconds() const = 0;
};

// The steady clock, from when it was made.
class SteadyClock final : public Clock {
 public:
  SteadyClock() : start_(std::chrono::steady_clock::now()) {}
  double seconds() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

class ManualClock final : public Clock {
 public:
  double seconds() const override { return now_; }
  void set(double seconds) { now_ = seconds; }
  void advance(double seconds) { now_ += seconds; }

 private:
  double now_ = 0.0;
};

struct KeyPress {
  SDL_Keycode key = SDLK_UNKNOWN;
  bool repeat = false;  // the key held down, repeating
};

// What happened since the previous frame.
struct FrameInput {
  double time = 0.0;                           // the input clock
  std::size_t events = 0;                      // SDL's events of any kind
  std::vector<std::filesystem::path> dropped;  // files dropped on the window, in order
  std::vector<KeyPress> keys;                  // keys pressed, in order
  std::optional<engine::Image> screenshot;     // the picture asked for two frames ago
};

// What the app asks of the window this frame.
struct FrameOutput {
  bool close = false;       // end after this frame
  bool screenshot = false;  // capture the next finished frame
  // The next frame without an event: with `moving`, a display period on while the window shows;
  // else (or while it does not show) at `wake_at` on the input clock, or only for the next event.
  bool moving = true;
  std::optional<double> wake_at;
};

class App {
 public:
  virtual ~App() = default;
  // Once a frame, between ImGui's NewFrame and Render.
  virtual void update(const FrameInput& input, FrameOutput& output) = 0;
  // While false, the window keeps drawing but hands the app no keys, drops, pointer or clicks
  // (a dialog of another program is open over it).
  [[nodiscard]] virtual bool takes_input() const { return true; }
};

struct WindowOptions {
  std::string title;
  int width = 0, height = 0;          // inner size, logical points
  int min_width = 0, min_height = 0;  // smallest inner size
  std::optional<engine::Image> icon;  // RGBA
};

class Window {
 public:
  // Starts SDL's video, opens the window with its GL context and ImGui. The clock is the input
  // clock (the window's own steady clock when null; a given one must outlive the window). Fails
  // with SDL's or GL's text.
  [[nodiscard]] static tl::expected<std::unique_ptr<Window>, std::string> open(const WindowOptions& options,
                                                                               const Clock* clock = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Physical pixels per logical point (2 on a doubled high-density screen).
  [[nodiscard]] float scale_factor() const;
  [[nodiscard]] const Clock& clock() const;
  [[nodiscard]] ImGuiContext* imgui() const;
  [[nodiscard]] SDL_Window* sdl() const;

  // One frame (see the header comment). False once the app or the window's close button asked
  // to close. With `capture`, the finished frame's pixels are also read into it (RGBA, top row
  // first, physical size, opaque), as a screenshot is.
  bool frame(App& app, engine::Image* capture = nullptr);
  // Frames until closed.
  void run(App& app);

  // Re-uploads the font atlas after fonts were added to it.
  void fonts_changed();
  // Waits until everything drawn so far is on the screen (for measuring frames).
  void finish() const;

  struct State;

 private:
  explicit Window(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace kovo_launcher
