// The launcher on a real (offscreen) window: SDL events pushed as a desktop would send them, the
// input clock set by hand, and the frames read back as pictures.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kovo_launcher/screens/launcher.hpp"
#include "kovo_launcher/system/game.hpp"
#include "kovo_launcher/system/settings.hpp"
#include "kovo_launcher/tests/support.hpp"
#include "testkit/host/scoped_env.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/meter/alloc_meter.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace screens_test {
namespace {

namespace fs = std::filesystem;
using kovo_launcher::Launcher;
using namespace kovo_launcher_test;

class Screens : public testing::Test {
 protected:
  void SetUp() override {
    use_headless_drivers();
    kovo_launcher::WindowOptions options;
    options.title = "Zentho Marlo";
    options.width = 1040;
    options.height = 620;
    options.min_width = 760;
    options.min_height = 480;
    auto opened = kovo_launcher::Window::open(options, &clock_);
    ASSERT_TRUE(opened) << opened.error();
    window_ = std::move(*opened);
    auto fonts = kovo_launcher::install_window_fonts(*window_);
    ASSERT_TRUE(fonts) << fonts.error();
    fonts_ = std::move(*fonts);
  }
  void TearDown() override {
    launcher_.reset();
    window_.reset();
  }

  Launcher& make(std::optional<fs::path> remembered = std::nullopt) {
    if (remembered) {
      EXPECT_TRUE(kovo_launcher::settings::remember(settings_, *remembered));
    }
    kovo_launcher::Setup s;
    s.settings_path = settings_;
    s.launcher_folder = dir_.path() / "app";
    auto d = std::make_unique<FakeDialog>();
    dialog_ = d.get();
    s.dialog = std::move(d);
    launcher_ = std::make_unique<Launcher>(std::move(s), clock_, fonts_);
    return *launcher_;
  }

  // One frame; false when the launcher asked to close.
  bool frame(engine::Image* picture = nullptr) { return window_->frame(*launcher_, picture); }
  engine::Image picture() {
    engine::Image p;
    frame(&p);
    return p;
  }

  void push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void drop(const fs::path& path) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup(path.c_str());
    e.drop.windowID = SDL_GetWindowID(window_->sdl());
    push(e);
  }
  void key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = k;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
    e.key.windowID = SDL_GetWindowID(window_->sdl());
    push(e);
  }
  // Moves the pointer there, presses and releases, a frame for each; false when the launcher
  // closed on the release.
  bool click(float x, float y) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = static_cast<Sint32>(x);
    move.motion.y = static_cast<Sint32>(y);
    push(move);
    frame();
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.state = SDL_PRESSED;
    down.button.x = static_cast<Sint32>(x);
    down.button.y = static_cast<Sint32>(y);
    push(down);
    frame();
    return frame();
  }
  // Lets the current screen's fade-in finish.
  void settle() {
    clock_.advance(1.0);
    frame();
  }

  kovo_testkit::TempDir dir_;
  fs::path settings_ = dir_.path() / "Documents" / "Zentho Marlo" / "launcher.json";
  kovo_launcher::ManualClock clock_;
  std::unique_ptr<kovo_launcher::Window> window_;
  kovo_launcher::look::Fonts fonts_;
  std::unique_ptr<Launcher> launcher_;
  FakeDialog* dialog_ = nullptr;
};

using Pixel = std::array<int, 3>;
Pixel at(const engine::Image& p, int x, int y) {
  const std::uint8_t* px = p.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  return {px[0], px[1], px[2]};
}

// How many pixels of the rectangle satisfy `test`.
template <typename F>
int count(const engine::Image& p, int x0, int y0, int x1, int y1, F&& test) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += test(at(p, x, y)) ? 1 : 0;
  }
  return n;
}

// The real game on kovo-sample-disc --plain's disc, which it cannot start on (the disc holds no
// idle programs): it fails at once, and the launcher shows its first error line and where its log
// is, back on the ready screen, and stays open.
TEST_F(Screens, AGameThatFailsAtItsStartIsShownAndTheLauncherStaysOpen) {
  // The game the build made, found where the build tree puts it beside the launcher's tests.
  const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
  ASSERT_TRUE(kovo_launcher::game::find(here)) << here;
  kovo_testkit::ScopedEnv home("HOME", dir_.path().string());
  kovo_testkit::ScopedEnv profile("USERPROFILE", std::nullopt);
  kovo_testkit::ScopedEnv iso("KOVO_ISO", std::nullopt);
  const fs::path disc = kovo_testkit::SamplePrimaryDisc::make().write(dir_.path() / "plain.iso");
  ASSERT_TRUE(kovo_launcher::settings::remember(settings_, disc));
  kovo_launcher::Setup s;
  s.settings_path = settings_;
  s.launcher_folder = here;
  s.dialog = std::make_unique<FakeDialog>();
  launcher_ = std::make_unique<Launcher>(std::move(s), clock_, fonts_);
  Launcher& l = *launcher_;
  ASSERT_EQ(l.stage(), 1);
  key(SDLK_RETURN);
  ASSERT_TRUE(frame());
  ASSERT_EQ(l.stage(), 2) << (l.message() ? l.message()->text : "");
  // The input clock stands still: the launcher would close 1.6 s after the start.
  ASSERT_TRUE(eventually(
      [&] {
        EXPECT_TRUE(frame());
        return l.stage() != 2;
      },
      std::chrono::seconds(60)));
  const fs::path log = settings_.parent_path() / "kovo-game.log";
  const std::string text = read_text(log);
  const std::size_t at = text.find("error: ");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string error = text.substr(at + 7, text.find('\n', at) - at - 7);
  EXPECT_EQ(l.stage(), 1);
  ASSERT_TRUE(l.message());
  EXPECT_EQ(l.message()->text, "The game stopped: " + error + "\nIts log: " + log.string());
  EXPECT_EQ(l.message()->rgb, kovo_launcher::look::kFailure);
  EXPECT_EQ(l.watched_game(), std::nullopt);
  // Long past the start, the launcher is still open, on the ready screen.
  clock_.advance(5.0);
  EXPECT_TRUE(frame());
  EXPECT_TRUE(frame());
  EXPECT_EQ(l.stage(), 1);
}

TEST_F(Screens, DropOfThreeFilesTriesTheFirstOnly) {
  Launcher& l = make();
  const auto other = write_other_disc(dir_.path() / "other.iso");
  const auto good = write_game_disc(dir_.path() / "good.iso");
  drop(other);
  drop(good);
  drop(good);
  ASSERT_TRUE(frame());
  EXPECT_EQ(l.stage(), 0);
  EXPECT_EQ(l.disc(), std::nullopt);
  ASSERT_TRUE(l.message());
  EXPECT_EQ(l.message()->text, "This disc isn't the USA PlayStation 2 release the game needs (SKPX-40873).");
  drop(good);
  ASSERT_TRUE(frame());
  EXPECT_EQ(l.stage(), 1);
  EXPECT_EQ(l.disc(), good);
}

TEST_F(Screens, EnterOpensTheDialogAndAPickGivesTheReadyScreen) {
  Launcher& l = make();
  const auto good = write_game_disc(dir_.path() / "discs" / "good.iso");
  dialog_->answer = good;
  key(SDLK_RETURN);
  ASSERT_TRUE(frame());
  ASSERT_EQ(dialog_->asked.size(), 1u);
  EXPECT_EQ(dialog_->asked[0].title, "Locate your disc image");
  EXPECT_EQ(dialog_->asked[0].start, std::nullopt);
  ASSERT_TRUE(frame());
  EXPECT_EQ(l.stage(), 1);
  EXPECT_EQ(l.disc(), good);
  EXPECT_EQ(read_text(settings_), "{\n  \"disc\": \"" + good.string() + "\"\n}");
  // A cancelled dialog changes nothing; the second one starts in the disc's folder.
  dialog_->answer.reset();
  l.change_disc();
  key(SDLK_KP_ENTER);
  frame();
  frame();
  ASSERT_EQ(dialog_->asked.size(), 2u);
  EXPECT_EQ(dialog_->asked[1].start, dir_.path() / "discs");
  EXPECT_EQ(l.stage(), 0);
  EXPECT_EQ(l.disc(), good);
}

TEST_F(Screens, ChangeDiscBackAndEscapeByPointerAndKeys) {
  const auto good = write_game_disc(dir_.path() / "good.iso");
  Launcher& l = make(good);
  ASSERT_EQ(l.stage(), 1);
  settle();
  click(520 - 90, 310 + 96);  // "Change disc"
  EXPECT_EQ(l.stage(), 0);
  EXPECT_DOUBLE_EQ(l.screen_start(), clock_.seconds());
  settle();
  click(520, 310 + 96);  // "Back", shown because a disc is chosen
  EXPECT_EQ(l.stage(), 1);
  settle();
  EXPECT_FALSE(click(520 + 90, 310 + 96));  // "Quit"
  make(good);
  frame();
  key(SDLK_ESCAPE);
  EXPECT_FALSE(frame());
}

TEST_F(Screens, NoInputReachesTheScreenWhileAnotherProgramsDialogIsOpen) {
  Launcher& l = make();
  dialog_->blocking = true;
  dialog_->hold = true;
  settle();
  click(520, 310 + 46);  // "Browse"
  ASSERT_EQ(dialog_->asked.size(), 1u);
  EXPECT_FALSE(l.takes_input());
  const auto good = write_game_disc(dir_.path() / "good.iso");
  drop(good);
  key(SDLK_ESCAPE);
  key(SDLK_RETURN);
  click(520, 310 + 46);
  EXPECT_TRUE(frame());
  EXPECT_EQ(l.disc(), std::nullopt);
  EXPECT_EQ(dialog_->asked.size(), 1u);
  // The frames go on all the while; when the dialog answers, the pick is taken.
  dialog_->hold = false;
  dialog_->answer = good;
  EXPECT_TRUE(frame());
  EXPECT_EQ(l.stage(), 1);
  EXPECT_TRUE(l.takes_input());
}

TEST_F(Screens, PicturesOfTheReadyScreen) {
  const auto good = write_game_disc(dir_.path() / "good.iso");
  make(good);
  clock_.set(0.3);
  const engine::Image early = picture();
  clock_.set(1.5);
  const engine::Image ready = picture();
  ASSERT_EQ(ready.width, 1040u);
  ASSERT_EQ(ready.height, 620u);

  const Pixel background{7, 4, 13};
  EXPECT_EQ(at(ready, 0, 0), background);
  EXPECT_EQ(at(ready, 1039, 0), background);
  EXPECT_EQ(at(ready, 0, 619), background);
  EXPECT_EQ(at(ready, 1039, 619), background);

  auto light = [](const Pixel& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
  EXPECT_GT(count(ready, 34, 30, 200, 46, light), 40);      // the title
  EXPECT_GT(count(ready, 380, 180, 660, 240, light), 400);  // "Ready to play"

  // The divider: accent at half alpha over the background, 320 points wide once faded in.
  auto divider = [](const Pixel& p) {
    return std::abs(p[0] - 108) <= 12 && std::abs(p[1] - 63) <= 12 && std::abs(p[2] - 133) <= 12;
  };
  EXPECT_GT(count(ready, 362, 296, 678, 297, divider), 280);
  EXPECT_EQ(count(ready, 300, 296, 355, 297, divider), 0);
  // Midway through the fade it is shorter, fainter and lower.
  EXPECT_EQ(count(early, 362, 290, 380, 310, divider), 0);
}

TEST_F(Screens, FailureShowsARedStatusLine) {
  Launcher& l = make();
  write_text(dir_.path() / "notes.txt", "not a disc");
  drop(dir_.path() / "notes.txt");
  frame();
  ASSERT_TRUE(l.message());
  clock_.set(2.0);
  const engine::Image p = picture();
  auto red = [](const Pixel& px) {
    return px[0] > 200 && px[1] > 120 && px[1] < 185 && px[2] > 120 && px[2] < 185;
  };
  EXPECT_GT(count(p, 200, 450, 840, 470, red), 50);
  // Nothing red on a screen without a message.
  l.change_disc();
  clock_.advance(1.0);
  EXPECT_EQ(count(picture(), 200, 450, 840, 470, red), 0);
}

TEST_F(Screens, SteadyFramesAllocateNothingOfTheirOwn) {
  // The particles live in place and the texts are laid out without copies: once the draw lists
  // have grown, a frame of either screen asks nothing of operator new (ImGui and the GL driver
  // keep their own memory).
  const auto good = write_game_disc(dir_.path() / "a disc with a rather long name.iso");
  Launcher& l = make(good);
  for (int stage = 1; stage >= 0; --stage) {
    for (int i = 0; i < 3; ++i) {
      clock_.advance(0.5);
      frame();
    }
    kovo_testkit::Meter meter;
    for (int i = 0; i < 10; ++i) {
      clock_.advance(1.0 / 60.0);
      ASSERT_TRUE(frame());
    }
    EXPECT_EQ(meter.count(), 0u) << "stage " << stage << ": " << meter.total() << " bytes";
    l.change_disc();
  }
}

// The launcher, closed after a number of frames.
class Frames final : public kovo_launcher::App {
 public:
  Frames(kovo_launcher::App& app, int frames) : app_(app), left_(frames) {}
  void update(const kovo_launcher::FrameInput& input, kovo_launcher::FrameOutput& output) override {
    app_.update(input, output);
    if (--left_ <= 0) output.close = true;
  }

 private:
  kovo_launcher::App& app_;
  int left_;
};

TEST_F(Screens, TheIdleLoopWaitsOutTheDisplaysPeriod) {
  // The offscreen driver's swap does not wait for a display: the window's own loop on the ready
  // screen, untouched, still takes at least 29 periods of 60 Hz (0.48 s) for 30 frames; a loop
  // that spins takes a few tens of milliseconds. A lower bound only: a slow machine passes.
  Launcher& l = make(write_game_disc(dir_.path() / "game.iso"));
  ASSERT_EQ(l.stage(), 1);
  settle();
  Frames thirty(l, 30);
  const auto start = std::chrono::steady_clock::now();
  window_->run(thirty);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
}

// The launcher, with what it asked of the window in its last frame and what the frames saw.
class Watched final : public kovo_launcher::App {
 public:
  explicit Watched(kovo_launcher::App& app) : app_(app) {}
  void update(const kovo_launcher::FrameInput& input, kovo_launcher::FrameOutput& output) override {
    app_.update(input, output);
    ++frames;
    if (!input.keys.empty() && key_frame == 0) {
      key_frame = frames;
      hovered_with_key = ImGui::IsAnyItemHovered();
    }
    if (close_on_key && key_frame != 0) output.close = true;
    last = output;
  }
  bool takes_input() const override { return app_.takes_input(); }

  bool close_on_key = false;
  int frames = 0;
  int key_frame = 0;  // the frame that first saw a key, from 1
  bool hovered_with_key = false;
  kovo_launcher::FrameOutput last;

 private:
  kovo_launcher::App& app_;
};

TEST_F(Screens, ComesToRestAndTheNextEventsFrameHandlesIt) {
  // Left alone past its lively seconds, the locate screen stands still and the window's loop
  // sleeps. A pointer move onto "Browse" and Enter, pushed from another thread a while later,
  // wake it, and the first frame drawn after them shows the button hovered and opens the dialog.
  Launcher& l = make();
  Watched watched(l);
  window_->frame(watched);
  EXPECT_TRUE(watched.last.moving);
  clock_.advance(kovo_launcher::look::kLivelySeconds + kovo_launcher::look::kSettleSeconds);
  window_->frame(watched);
  ASSERT_FALSE(watched.last.moving);
  EXPECT_EQ(watched.last.wake_at, std::nullopt);

  watched.frames = 0;
  watched.close_on_key = true;
  const Uint32 id = SDL_GetWindowID(window_->sdl());
  std::mutex m;
  std::condition_variable cv;
  bool returned = false;
  std::thread desktop([&, id] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = id;
    move.motion.x = 520;
    move.motion.y = 310 + 46;
    SDL_PushEvent(&move);
    SDL_Event enter{};
    enter.type = SDL_KEYDOWN;
    enter.key.state = SDL_PRESSED;
    enter.key.keysym.sym = SDLK_RETURN;
    enter.key.keysym.scancode = SDL_SCANCODE_RETURN;
    enter.key.windowID = id;
    SDL_PushEvent(&enter);
    // A loop that never woke would end here instead, with the wrong count of frames.
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return returned; })) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  });
  const auto start = std::chrono::steady_clock::now();
  window_->run(watched);
  const auto slept = std::chrono::steady_clock::now() - start;
  {
    std::lock_guard lock(m);
    returned = true;
  }
  cv.notify_one();
  desktop.join();
  // The loop's first frame, then nothing until the events; no frame of the hang guard's.
  EXPECT_EQ(watched.frames, 2);
  EXPECT_EQ(watched.key_frame, 2);
  EXPECT_TRUE(watched.hovered_with_key);
  EXPECT_EQ(dialog_->asked.size(), 1u);
  EXPECT_GE(slept, std::chrono::milliseconds(250));
  EXPECT_LT(slept, std::chrono::seconds(5));
  // The events set the backdrop going again.
  EXPECT_TRUE(watched.last.moving);
}

TEST_F(Screens, AtRestItStillWakesForTheGamesCloseAndAnotherProgramsDialog) {
  Launcher& l = make(write_game_disc(dir_.path() / "game.iso"));
  Watched watched(l);
  window_->frame(watched);  // the window's own first events
  clock_.set(100.0);
  window_->frame(watched);
  ASSERT_FALSE(watched.last.moving);
  // Another program's dialog is looked at once a second.
  dialog_->blocking = true;
  dialog_->hold = true;
  l.browse();
  window_->frame(watched);
  ASSERT_TRUE(watched.last.wake_at);
  EXPECT_DOUBLE_EQ(*watched.last.wake_at, 101.0);
  dialog_->hold = false;
  window_->frame(watched);
  EXPECT_EQ(watched.last.wake_at, std::nullopt);
  // A game just started is looked at every 50 ms; one that ended well leaves the window to close
  // 1.6 s after the start, drawn or not.
  write_script(dir_.path() / "app" / "kovo-game", "exit 0\n");
  l.start_game();
  ASSERT_EQ(l.stage(), 2);
  window_->frame(watched);
  ASSERT_TRUE(watched.last.wake_at);
  if (l.watched_game()) {
    EXPECT_DOUBLE_EQ(*watched.last.wake_at, 100.05);
  }
  ASSERT_TRUE(eventually([&] {
    window_->frame(watched);
    return !l.watched_game();
  }));
  EXPECT_EQ(l.stage(), 2);
  ASSERT_TRUE(watched.last.wake_at);
  EXPECT_DOUBLE_EQ(*watched.last.wake_at, 101.6);
  clock_.set(101.61);
  EXPECT_FALSE(window_->frame(watched));
}

}  // namespace
}  // namespace screens_test
