/*
 * Checks the scripted runs of the game: a key list is parsed and replayed as keyboard input, a
 * clock is chosen for the screenshot, and the speed option alters virtual time. Most tests run a
 * small app in which each update advances real time by a fixed step, so frame n ends at n times
 * that step and the expected times can be stated outright. Keys and pictures may follow the real
 * clock or one tied to the front end's transitions or the match, and many cases run the same
 * script on two clocks to show where they part. A test that uses the idle clock has to set its
 * seconds by hand.
 */
#include "kovo_game/shell/script.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include "kovo_game/data/match.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace script_test {
namespace {

using engine::KeyCode;
using kovo_game::PictureClock;
using kovo_game_test::core_app;

// What one update left behind: the real time at its end, the keys that went down in it and the
// keys still down.
struct Frame {
  double t;
  std::vector<KeyCode> just_pressed;
  std::vector<KeyCode> held;
};

// Frames of `step` seconds with the replay of `keys`; what the keyboard state shows each frame.
// With `idle`, a transition that never changes screens stands in for the front end, so that the
// keys run on its idle clock (the real seconds) rather than on the real clock.
std::vector<Frame> replay(const std::string& keys, double step, int frames, bool idle = false) {
  engine::App app;
  core_app(app, step);
  auto parsed = kovo_game::parse_keys(keys);
  EXPECT_TRUE(parsed) << parsed.error();
  // The flag set to false lets the keys follow the idle clock, but only where a Transition exists;
  // without one they run on real time.
  app.insert_resource(kovo_game::ScriptedKeys{{parsed->begin(), parsed->end()}, false});
  if (idle) app.insert_resource(kovo_game::transition::Transition{});
  // The replay comes after the frame's own input handling, so that handling cannot wipe the
  // presses before the frame is read.
  app.add_systems(engine::PreUpdate, engine::system(kovo_game::replay_keys).after(engine::InputSystems));
  std::vector<Frame> out;
  for (int f = 0; f < frames; ++f) {
    // Set before the update to the real time that update will reach, f + 1 steps, so both clocks
    // agree and only the replay's rules for each can differ.
    if (idle) app.world().resource_mut<kovo_game::transition::Transition>().idle_seconds = (f + 1) * step;
    app.update();
    const auto& state = app.world().resource<engine::ButtonInput<KeyCode>>();
    out.push_back({app.world().resource<engine::RealTime>().elapsed_secs_f64(), state.get_just_pressed(),
                   state.get_pressed()});
  }
  return out;
}

// The times at which `key` went down, and the frames it was held.
std::vector<double> presses(const std::vector<Frame>& frames, KeyCode key) {
  std::vector<double> out;
  for (const Frame& f : frames) {
    if (std::find(f.just_pressed.begin(), f.just_pressed.end(), key) != f.just_pressed.end())
      out.push_back(f.t);
  }
  return out;
}
int held_frames(const std::vector<Frame>& frames, KeyCode key) {
  int n = 0;
  for (const Frame& f : frames) n += std::find(f.held.begin(), f.held.end(), key) != f.held.end();
  return n;
}

TEST(ReplayKeys, PressesEachKeyAtItsTimeForOneFrame) {
  // Steps of 0.25 and the times 1 and 1.5 are exact in binary, so the times can be compared for
  // equality.
  const auto frames = replay("1:enter,1.5:down", 0.25, 12);
  EXPECT_EQ(presses(frames, KeyCode::Enter), (std::vector<double>{1.0}));
  EXPECT_EQ(presses(frames, KeyCode::ArrowDown), (std::vector<double>{1.5}));
  EXPECT_EQ(held_frames(frames, KeyCode::Enter), 1);
  EXPECT_EQ(held_frames(frames, KeyCode::ArrowDown), 1);
}

TEST(ReplayKeys, HoldsAKeyFromItsOwnTime) {
  // A step of 0.1 is not exact in binary, so its times are compared with a tolerance. The key at
  // 52 seconds falls after some 520 frames of added rounding and must still be held for exactly
  // two.
  const auto frames = replay("0.3:k*0.2,52:j*0.2", 0.1, 530);
  ASSERT_EQ(presses(frames, KeyCode::KeyK).size(), 1u);
  EXPECT_NEAR(presses(frames, KeyCode::KeyK)[0], 0.3, 1e-9);
  EXPECT_EQ(held_frames(frames, KeyCode::KeyK), 2);  // 0.3 and 0.4; gone at 0.5
  ASSERT_EQ(presses(frames, KeyCode::KeyJ).size(), 1u);
  EXPECT_NEAR(presses(frames, KeyCode::KeyJ)[0], 52.0, 1e-9);
  EXPECT_EQ(held_frames(frames, KeyCode::KeyJ), 2);  // 52.0 and 52.1
}

TEST(ReplayKeys, AKeyWhoseTimeHasPassedGoesAtOnceHeldFromItsOwnTime) {
  // The first frame ends at 0.5 s: the key of 0.2 s goes then and is released 0.1 s after 0.2 s.
  const auto frames = replay("0.2:k*0.1", 0.5, 3);
  EXPECT_EQ(presses(frames, KeyCode::KeyK), (std::vector<double>{0.5}));
  // Its release, due at 0.3, is already past when it goes down at 0.5, yet it is still held for
  // that one frame; otherwise the press would be lost.
  EXPECT_EQ(held_frames(frames, KeyCode::KeyK), 1);
}

TEST(ReplayKeys, ASlowFrameNeverMergesTwoPressesOfOneKey) {
  // Frames of a whole second: the three Downs fall due together but go one to a frame, each once
  // the one before is released; the Enter listed after them waits its turn. On the real clock
  // the Enter goes with the last Down; on the idle clock keys go one to a frame.
  for (const bool idle : {false, true}) {
    const auto frames = replay("1:down,1.1:down,1.2:down,1.3:enter", 1.0, 6, idle);
    EXPECT_EQ(presses(frames, KeyCode::ArrowDown), (std::vector<double>{1.0, 2.0, 3.0})) << idle;
    EXPECT_EQ(presses(frames, KeyCode::Enter), (std::vector<double>{idle ? 4.0 : 3.0})) << idle;
  }
}

TEST(ReplayKeys, AnEarlierKeyListedLaterWaitsForTheOnesBeforeIt) {
  // Keys go in the order listed, not sorted by time: the Up of 1 second waits behind the Down of
  // 5, then goes in the same frame, since this run is on the real clock.
  const auto frames = replay("5:down,1:up", 0.5, 12);
  EXPECT_EQ(presses(frames, KeyCode::ArrowDown), (std::vector<double>{5.0}));
  EXPECT_EQ(presses(frames, KeyCode::ArrowUp), (std::vector<double>{5.0}));
}

// A slow frame that reaches a key's time while the screen change its walk started plays: the
// key waits for the change to end, on the idle clock only.
TEST(ReplayKeys, OnTheIdleClockAKeyWaitsForTheScreenChangeToEnd) {
  for (const bool real : {false, true}) {
    engine::App app;
    core_app(app, 0.5);
    auto keys = kovo_game::parse_keys("0.2:down");
    app.insert_resource(kovo_game::ScriptedKeys{{keys->begin(), keys->end()}, real});
    app.insert_resource(kovo_game::transition::Transition{});
    app.add_systems(engine::PreUpdate, engine::system(kovo_game::replay_keys).after(engine::InputSystems));
    auto& change = app.world().resource_mut<kovo_game::transition::Transition>();
    // The idle clock is already past 0.2, so only the Leaving phase can hold the key back.
    change.idle_seconds = 1.0;
    change.phase = kovo_game::transition::phase::Leaving{};
    app.update();
    // On the real clock the key goes at 0.5 in spite of the change; on the idle clock it waits
    // until the phase is Idle again.
    EXPECT_EQ(app.world().resource<engine::ButtonInput<KeyCode>>().just_pressed(KeyCode::ArrowDown), real)
        << real;
    app.world().resource_mut<kovo_game::transition::Transition>().phase =
        kovo_game::transition::phase::Idle{};
    app.update();
    EXPECT_TRUE(app.world().resource<kovo_game::ScriptedKeys>().keys.empty()) << real;
  }
}

TEST(ReplayKeys, AnnouncesLettersEnterSpaceAndEscapeOnly) {
  engine::App app;
  core_app(app, 0.5);
  // The six keys are due at 0 and run on the real clock, so one update sends them together. Up and
  // Shift produce no message, which leaves four in the listed order.
  auto keys = kovo_game::parse_keys("0:a,0:up,0:shift,0:enter,0:space,0:esc");
  app.insert_resource(kovo_game::ScriptedKeys{{keys->begin(), keys->end()}, true});
  app.add_systems(engine::PreUpdate, engine::system(kovo_game::replay_keys).after(engine::InputSystems));
  app.update();
  std::vector<engine::KeyboardInput> seen;
  for (const auto& e : app.world().resource<engine::Messages<engine::KeyboardInput>>().current()) {
    seen.push_back(e.message);
  }
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].key_code, KeyCode::KeyA);
  EXPECT_EQ(seen[0].logical_key, engine::Key::character("a"));
  EXPECT_EQ(seen[1].logical_key, engine::Key::of(engine::NamedKey::Enter));
  EXPECT_EQ(seen[2].logical_key, engine::Key::of(engine::NamedKey::Space));
  EXPECT_EQ(seen[3].logical_key, engine::Key::of(engine::NamedKey::Escape));
  for (const auto& m : seen) {
    EXPECT_EQ(m.state, engine::ButtonState::Pressed);
    EXPECT_FALSE(m.repeat);
    EXPECT_FALSE(m.window.is_null());
  }
}

TEST(PictureClock, FollowsTheKeysAndTheClockOptions) {
  struct Case {
    std::vector<std::string> args;
    PictureClock clock;
  };
  // With --keys or --at-real present, --at-transition wins; on its own it has no effect and the
  // match clock stays. Next comes --at-real, which beats --keys.
  for (const Case& c : std::vector<Case>{
           {{"--screenshot", "s.png"}, PictureClock::Match},
           {{"--screenshot", "s.png", "--at-transition", "2"}, PictureClock::Match},
           {{"--screenshot", "s.png", "--keys", "1:a"}, PictureClock::Transition},
           {{"--screenshot", "s.png", "--keys", "1:a", "--at-transition", "2"}, PictureClock::NthTransition},
           {{"--screenshot", "s.png", "--at-real", "--at-transition", "1"}, PictureClock::NthTransition},
           {{"--screenshot", "s.png", "--at-real"}, PictureClock::Real},
           {{"--screenshot", "s.png", "--keys", "1:a", "--at-real"}, PictureClock::Real},
       }) {
    EXPECT_EQ(kovo_game::picture_clock(kovo_game::parse_args(c.args).value()), c.clock) << c.args.size();
  }
}

// A scripted run of the command line over the core app; the real second at which `file` appears.
std::optional<double> shot_time(const std::vector<std::string>& args, const std::filesystem::path& file,
                                double step, int frames) {
  engine::App app;
  core_app(app, step);
  app.add_systems(engine::PostUpdate, kovo_game_test::deliver_captures);
  kovo_game::add_scripted_run(app, kovo_game::parse_args(args).value());
  // The run's own console output is captured and dropped, so it does not mix with the test's
  // report.
  testing::internal::CaptureStdout();
  std::optional<double> at;
  // The loop ends early when the run asks to exit. If the file has not appeared by then, or within
  // the given frames, the result is empty.
  for (int f = 0; f < frames && !app.exit_requested(); ++f) {
    app.update();
    if (!at && std::filesystem::exists(file))
      at = app.world().resource<engine::RealTime>().elapsed_secs_f64();
  }
  testing::internal::GetCapturedStdout();
  return at;
}

TEST(ScriptedRun, AKeysRunAtSpeedFourTakesItsPictureAtAQuarterOfAt) {
  kovo_testkit::TempDir dir;
  const auto shot = dir.path() / "s.png";
  // The key's time lies far beyond the picture's; it is there only to select the transition clock.
  // That clock runs at speed 4, so --at 20 is reached after 20 / 4 = 5 real seconds.
  EXPECT_EQ(shot_time({"--keys", "100:a", "--speed", "4", "--at", "20", "--screenshot", shot.string()}, shot,
                      0.5, 100),
            5.0);
}

TEST(ScriptedRun, AtRealTakesThePictureOnTheRealClock) {
  kovo_testkit::TempDir dir;
  const auto shot = dir.path() / "s.png";
  EXPECT_EQ(shot_time({"--at-real", "--at", "3", "--screenshot", shot.string()}, shot, 0.5, 100), 3.0);
}

TEST(ScriptedRun, WithoutAMatchTheMatchClockTakesNothing) {
  kovo_testkit::TempDir dir;
  const auto shot = dir.path() / "s.png";
  // Sixty frames are 30 real seconds, far past --at 1, so the absent picture is due to the clock
  // that never started and not to a short run.
  EXPECT_EQ(shot_time({"--at", "1", "--screenshot", shot.string()}, shot, 0.5, 60), std::nullopt);
}

TEST(ScriptedRun, ACountOfZeroWithEveryTakesOnePicture) {
  kovo_testkit::TempDir dir;
  const auto first = dir.path() / "s-000.png";
  // The pictures of a series are numbered from 000. The 20 frames last 10 seconds, long enough for
  // a second one at 2 seconds if a count of zero did not mean one.
  EXPECT_EQ(shot_time({"--at-real", "--at", "1", "--every", "1", "--count", "0", "--screenshot",
                       (dir.path() / "s.png").string()},
                      first, 0.5, 20),
            1.0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "s-001.png"));
}

TEST(MatchClock, CountsTheMatchsTicksWhileAMatchRuns) {
  engine::App app;
  // The clock starts out running at 3 seconds, so the first check shows that having no match
  // actively stops it.
  app.insert_resource(kovo_render::app::ScreenshotClock{true, 3.0f});
  app.add_systems(engine::Update, kovo_game::match_clock);
  app.update();
  EXPECT_FALSE(app.world().resource<kovo_render::app::ScreenshotClock>().running);
  kovo_game::game::Sim sim(kovo_game_test::six_player_world());
  // The seconds come from the tick count at 60 a second: 630 / 60 = 10.5.
  sim.world.tick = 630;
  app.insert_resource(std::move(sim));
  app.update();
  EXPECT_TRUE(app.world().resource<kovo_render::app::ScreenshotClock>().running);
  EXPECT_EQ(app.world().resource<kovo_render::app::ScreenshotClock>().seconds, 10.5f);
}

TEST(Speed, OnlyASpeedOtherThanOneAddsTheSystem) {
  struct Case {
    float speed;
    std::size_t systems;
    double relative;
    double largest;
  };
  // The longest frame grows with a speed above one, 0.25 x 8 = 2, but is not reduced below 0.25
  // for slower ones. 1.0001f is written as a float because the stored speed is that float widened
  // to double, not 1.0001 itself.
  for (const Case& c : std::vector<Case>{{1.0f, 0, 1.0, 0.25},
                                         {1.0001f, 1, 1.0001f, 1.0001f * 0.25},
                                         {8.0f, 1, 8.0, 2.0},
                                         {0.5f, 1, 0.5, 0.25},
                                         {0.0f, 1, 0.0, 0.25}}) {
    engine::App app;
    kovo_game::add_speed(app, c.speed);
    EXPECT_EQ(app.schedule(engine::Startup).size(), c.systems) << c.speed;
    // The speed is applied by a Startup system, so the clock shows it only after the first update.
    app.update();
    const auto& clock = app.world().resource<engine::VirtualTime>();
    EXPECT_EQ(clock.relative_speed(), c.relative) << c.speed;
    EXPECT_EQ(clock.max_delta(), engine::seconds(c.largest)) << c.speed;
  }
}

TEST(ReplayKeys, KeysWaitOnTheIdleClockUnlessTheyRunOnTheRealOne) {
  for (const bool real : {false, true}) {
    engine::App app;
    core_app(app, 0.5);
    auto keys = kovo_game::parse_keys("1:enter");
    app.insert_resource(kovo_game::ScriptedKeys{{keys->begin(), keys->end()}, real});
    app.insert_resource(kovo_game::transition::Transition{});
    app.add_systems(engine::PreUpdate, engine::system(kovo_game::replay_keys).after(engine::InputSystems));
    auto& change = app.world().resource_mut<kovo_game::transition::Transition>();
    // After two updates real time is at 1 second while the idle clock still reads 0.5, so the
    // Enter goes only if the keys run on the real clock.
    change.idle_seconds = 0.5;  // a change held the idle clock back
    app.update();
    app.update();  // real second 1
    const auto& state = app.world().resource<engine::ButtonInput<KeyCode>>();
    EXPECT_EQ(state.just_pressed(KeyCode::Enter), real) << real;
    change.idle_seconds = 1.0;
    app.update();
    // Once the idle clock reaches 1 the waiting key goes too, so the queue ends empty on both
    // clocks.
    EXPECT_EQ(app.world().resource<kovo_game::ScriptedKeys>().keys.empty(), true) << real;
  }
}

TEST(PictureClocks, TheNthChangeStartsTheClock) {
  kovo_game::transition::Transition change;
  kovo_render::app::ScreenshotClock clock;
  kovo_game::nth_transition_clock(1, 5.0, change, clock);
  EXPECT_FALSE(clock.running);
  change.starts = {2.0, 4.5};
  // Changes are counted from 1, and the clock reads the time since the chosen one began: 5.0 - 4.5
  // = 0.5 for the second and 5.0 - 2.0 = 3.0 for the first.
  kovo_game::nth_transition_clock(2, 5.0, change, clock);
  EXPECT_TRUE(clock.running);
  EXPECT_EQ(clock.seconds, 0.5f);
  kovo_game::nth_transition_clock(1, 5.0, change, clock);
  EXPECT_EQ(clock.seconds, 3.0f);
  // The calls above left the clock running, so 0 and 3, which name no change among the two, must
  // stop it and not just leave it alone.
  for (const std::uint64_t n : {0, 3}) {
    kovo_game::nth_transition_clock(n, 5.0, change, clock);
    EXPECT_FALSE(clock.running) << n;
  }
}

}  // namespace
}  // namespace script_test
