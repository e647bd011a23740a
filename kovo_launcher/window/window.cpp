#include "kovo_launcher/window/window.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <semaphore.h>
#include <string_view>

#include "kovo_launcher/window/look.hpp"

#include <epoxy/gl.h>
#include <imgui.h>

namespace kovo_launcher {

namespace {

// The wake of a window at rest on a driver without events of its own (see wait_for_event): posted
// as an event is pushed, and by SIGINT and SIGTERM. SDL's own handler of those only marks a quit
// for SDL's next look at its events, and a window at rest does not look until it is woken.
class Wake {
 public:
  Wake() : ok_(::sem_init(&sem_, 0, 0) == 0) {}
  ~Wake() {
    if (ok_) ::sem_destroy(&sem_);
  }
  Wake(const Wake&) = delete;
  Wake& operator=(const Wake&) = delete;

  [[nodiscard]] bool ok() const { return ok_; }
  // Async-signal-safe.
  void post() { ::sem_post(&sem_); }
  void drain() {
    while (::sem_trywait(&sem_) == 0) {
    }
  }
  // True when posted within `ms` milliseconds (none: however long it takes).
  bool wait(int ms) {
    if (ms < 0) {
      while (::sem_wait(&sem_) != 0) {
        if (errno != EINTR) return false;
      }
      return true;
    }
    timespec until{};
    ::clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += ms / 1000;
    until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
      ++until.tv_sec;
      until.tv_nsec -= 1000000000L;
    }
    while (::sem_clockwait(&sem_, CLOCK_MONOTONIC, &until) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

 private:
  sem_t sem_{};
  bool ok_ = false;
};

// The stop signals' handlers while a window waits on a Wake: SDL's handler, which marks the quit
// (and puts itself back in place of ours), then ours again, then the wake. One window per process.
constexpr std::array<int, 2> kStopSignals{SIGINT, SIGTERM};
std::atomic<Wake*> g_signal_wake{nullptr};
std::atomic<int> g_stop_signalled{0};
std::array<struct sigaction, 2> g_sdl_handlers{};
std::array<bool, 2> g_handled{};

extern "C" void on_stop_signal(int number) {
  const std::size_t k = number == SIGINT ? 0 : 1;
  g_sdl_handlers[k].sa_handler(number);
  struct sigaction ours {};
  ours.sa_handler = on_stop_signal;
  sigemptyset(&ours.sa_mask);
  ours.sa_flags = SA_RESTART;
  ::sigaction(number, &ours, nullptr);
  g_stop_signalled.store(1);
  if (Wake* wake = g_signal_wake.load()) wake->post();
}

// Puts on_stop_signal before SDL's handler of each stop signal. A signal SDL does not handle (one
// ignored since the program started, or SDL told to leave signals alone) is left as it is: it
// then ends the program by itself or not at all, as whoever started it asked.
void handle_stop_signals(Wake& wake) {
  g_signal_wake.store(&wake);
  for (std::size_t k = 0; k < kStopSignals.size(); ++k) {
    struct sigaction before {};
    if (::sigaction(kStopSignals[k], nullptr, &before) != 0) continue;
    if ((before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler == SIG_DFL || before.sa_handler == SIG_IGN)
      continue;
    g_sdl_handlers[k] = before;
    struct sigaction ours {};
    ours.sa_handler = on_stop_signal;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESTART;
    g_handled[k] = ::sigaction(kStopSignals[k], &ours, nullptr) == 0;
  }
}

// SDL's handlers back in place, before SDL takes them away as it quits.
void release_stop_signals() {
  for (std::size_t k = 0; k < kStopSignals.size(); ++k) {
    if (g_handled[k]) ::sigaction(kStopSignals[k], &g_sdl_handlers[k], nullptr);
    g_handled[k] = false;
  }
  g_signal_wake.store(nullptr);
}

}  // namespace

struct Window::State {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  ImGuiContext* imgui = nullptr;
  bool sdl_started = false;
  bool imgui_sdl = false;
  bool imgui_gl = false;
  SteadyClock own_clock;
  const Clock* clock = nullptr;
  double last_time = 0.0;
  ImVec2 pointer{-FLT_MAX, -FLT_MAX};
  std::uint64_t frame_number = 0;
  std::optional<std::uint64_t> capture_at;  // frame whose finished picture is the screenshot
  std::optional<engine::Image> delivered;   // handed to the app in the next frame
  bool moving = true;                       // the last frame's FrameOutput
  std::optional<double> wake_at;
  std::unique_ptr<Wake> pushed;  // on drivers without events of their own: posted as an event is
                                 // pushed and by the stop signals

  ~State() {
    if (imgui != nullptr) {
      ImGui::SetCurrentContext(imgui);
      if (imgui_gl) ImGui_ImplOpenGL3_Shutdown();
      if (imgui_sdl) ImGui_ImplSDL2_Shutdown();
      ImGui::DestroyContext(imgui);
    }
    if (gl != nullptr) SDL_GL_DeleteContext(gl);
    if (window != nullptr) SDL_DestroyWindow(window);
    if (pushed) {
      release_stop_signals();
      SDL_DelEventWatch(post_pushed, pushed.get());
    }
    if (sdl_started) SDL_Quit();
  }

  static int SDLCALL post_pushed(void* wake, SDL_Event*) {
    static_cast<Wake*>(wake)->post();
    return 0;
  }
};

namespace {

std::string sdl_error(std::string_view what) { return std::string(what) + ": " + SDL_GetError(); }

void set_icon(SDL_Window* window, const engine::Image& icon) {
  if (!icon.valid() || icon.width == 0) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(icon.rgba.data()), static_cast<int>(icon.width),
      static_cast<int>(icon.height), 32, static_cast<int>(icon.width * 4), SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

engine::Image read_framebuffer(SDL_Window* window) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  engine::Image image;
  image.width = static_cast<std::uint32_t>(std::max(w, 0));
  image.height = static_cast<std::uint32_t>(std::max(h, 0));
  image.rgba.resize(std::size_t(image.width) * image.height * 4);
  if (image.rgba.empty()) return image;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  // GL's rows run bottom to top.
  const std::size_t row = std::size_t(image.width) * 4;
  std::vector<std::uint8_t> swap(row);
  for (std::uint32_t y = 0; y < image.height / 2; ++y) {
    std::uint8_t* a = image.rgba.data() + y * row;
    std::uint8_t* b = image.rgba.data() + (image.height - 1 - y) * row;
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
  // The window is opaque whatever alpha blending left in the buffer.
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

}  // namespace

Window::Window(std::unique_ptr<State> state) : s_(std::move(state)) {}
Window::~Window() = default;

tl::expected<std::unique_ptr<Window>, std::string> Window::open(const WindowOptions& options,
                                                                const Clock* clock) {
  auto s = std::make_unique<State>();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return tl::unexpected(sdl_error("cannot start the video"));
  s->sdl_started = true;

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  s->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
  if (s->window == nullptr) return tl::unexpected(sdl_error("cannot open the window"));
  SDL_SetWindowMinimumSize(s->window, options.min_width, options.min_height);
  if (options.icon) set_icon(s->window, *options.icon);
  s->gl = SDL_GL_CreateContext(s->window);
  if (s->gl == nullptr) return tl::unexpected(sdl_error("cannot create an OpenGL 3.3 core context"));
  SDL_GL_MakeCurrent(s->window, s->gl);
  SDL_GL_SetSwapInterval(1);
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  // Drawing off screen, every event is one the program pushed itself or a stop signal's quit; a
  // watch on the queue and the signals' handlers tell the waiting loop of them.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (const std::string_view name = driver != nullptr ? driver : ""; name == "offscreen" || name == "dummy") {
    if (auto wake = std::make_unique<Wake>(); wake->ok()) {
      s->pushed = std::move(wake);
      SDL_AddEventWatch(State::post_pushed, s->pushed.get());
      handle_stop_signals(*s->pushed);
    }
  }

  IMGUI_CHECKVERSION();
  s->imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(s->imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of ImGui's own is saved
  io.LogFilename = nullptr;
  s->imgui_sdl = ImGui_ImplSDL2_InitForOpenGL(s->window, s->gl);
  if (!s->imgui_sdl) return tl::unexpected(std::string("cannot start the interface on the window"));
  s->imgui_gl = ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!s->imgui_gl) return tl::unexpected(std::string("cannot start the interface's OpenGL 3.3 renderer"));

  s->clock = clock != nullptr ? clock : &s->own_clock;
  s->last_time = s->clock->seconds();
  return std::unique_ptr<Window>(new Window(std::move(s)));
}

float Window::scale_factor() const {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(s_->window, &w, &h);
  SDL_GL_GetDrawableSize(s_->window, &pw, &ph);
  return w > 0 && pw > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
}

const Clock& Window::clock() const { return *s_->clock; }
ImGuiContext* Window::imgui() const { return s_->imgui; }
SDL_Window* Window::sdl() const { return s_->window; }

void Window::fonts_changed() {
  ImGui::SetCurrentContext(s_->imgui);
  // Everything the renderer made goes, the font texture included; the next frame makes it anew.
  ImGui_ImplOpenGL3_DestroyDeviceObjects();
}

void Window::finish() const { glFinish(); }

bool Window::frame(App& app, engine::Image* capture) {
  State& s = *s_;
  ImGui::SetCurrentContext(s.imgui);
  const bool taking = app.takes_input();
  bool closing = false;

  FrameInput input;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    ++input.events;
    switch (event.type) {
      case SDL_QUIT:
        closing = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) closing = true;
        if (event.window.event == SDL_WINDOWEVENT_LEAVE) s.pointer = ImVec2(-FLT_MAX, -FLT_MAX);
        break;
      case SDL_MOUSEMOTION:
        s.pointer = ImVec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        s.pointer = ImVec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        break;
      case SDL_KEYDOWN:
        if (taking) input.keys.push_back(KeyPress{event.key.keysym.sym, event.key.repeat != 0});
        break;
      case SDL_DROPFILE:
        // A drop without a path (some desktops send text) is skipped.
        if (event.drop.file != nullptr) {
          if (taking) input.dropped.emplace_back(event.drop.file);
          SDL_free(event.drop.file);
        }
        break;
      default:
        break;
    }
    if (event.type != SDL_DROPFILE) ImGui_ImplSDL2_ProcessEvent(&event);
  }

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  input.time = s.clock->seconds();
  io.DeltaTime = std::max(static_cast<float>(input.time - s.last_time), 1.0e-4f);
  s.last_time = input.time;
  io.MousePos = taking ? s.pointer : ImVec2(-FLT_MAX, -FLT_MAX);
  if (!taking) {
    for (bool& down : io.MouseDown) down = false;
    io.MouseWheel = io.MouseWheelH = 0.0f;
  }
  input.screenshot = std::move(s.delivered);
  s.delivered.reset();

  ImGui::NewFrame();
  FrameOutput output;
  app.update(input, output);
  ImGui::Render();

  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(s.window, &w, &h);
  glViewport(0, 0, w, h);
  glClearColor(look::kBackground.r / 255.0f, look::kBackground.g / 255.0f, look::kBackground.b / 255.0f,
               1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

  // A screenshot shows the frame after the one that asked for it, and arrives in the frame after.
  if (s.capture_at && *s.capture_at == s.frame_number) {
    s.delivered = read_framebuffer(s.window);
    s.capture_at.reset();
  }
  if (output.screenshot && !s.capture_at) s.capture_at = s.frame_number + 1;
  if (capture != nullptr) *capture = read_framebuffer(s.window);
  SDL_GL_SwapWindow(s.window);
  ++s.frame_number;
  s.moving = output.moving;
  s.wake_at = output.wake_at;
  return !(closing || output.close);
}

namespace {

// Sleeps until an event is in the queue, or until the input clock reaches `wake_at`.
void wait_for_event(const Window::State& s) {
  int timeout = -1;
  if (s.wake_at) {
    const double left = *s.wake_at - s.clock->seconds();
    if (!(left > 0.0)) return;
    timeout = static_cast<int>(std::min(std::ceil(left * 1000.0), 1.0e9));
  }
  if (!s.pushed) {
    SDL_WaitEventTimeout(nullptr, timeout);
    return;
  }
  s.pushed->drain();
  // A stop signal is looked at after the drain, so that one coming at any time wakes the wait:
  // its quit joins the queue as the next frame looks at SDL's events.
  if (g_stop_signalled.exchange(0) != 0) return;
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  if (!s.pushed->wait(timeout)) return;
  if (g_stop_signalled.exchange(0) != 0) return;
  // The watch sees an event just before it joins the queue.
  for (int i = 0; i < 100 && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); ++i) SDL_Delay(1);
}

// The refresh rate of the window's display, 0 when not known.
int refresh_hz(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  return display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
}

}  // namespace

void Window::run(App& app) {
  engine::FramePacer pacer;
  const engine::Nanos period = engine::FramePacer::period_of(refresh_hz(s_->window));
  while (frame(app)) {
    // While something moves, a shown window draws a frame a display period; where the swap does
    // not wait for the display, the pacer does. A screenshot on its way takes the next frames
    // whatever shows. Otherwise nothing is drawn until an event or the app's own time.
    const bool shows = (SDL_GetWindowFlags(s_->window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
    const bool shooting = s_->capture_at.has_value() || s_->delivered.has_value();
    if (shooting || (shows && s_->moving)) {
      pacer.pace(period);
      continue;
    }
    wait_for_event(*s_);
  }
}

}  // namespace kovo_launcher
