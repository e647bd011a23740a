/*
 * Drives gamepads as plain components: a test spawns them, sets their buttons and sticks, updates
 * the app and reads the resulting resources, messages or log lines. NavRig runs only the menu
 * navigation system, while PlayRig loads the whole pads plugin with seats and a pause state, for
 * pad replacement and rumble. Both advance time by a fixed step per update, so repeat delays and
 * fixed ticks fall on known frames. Button names and the shakes of an event are checked through
 * direct calls, without an app.
 */
#include "kovo_game/input/pads.hpp"

#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "engine/app/log.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/tests/support.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace pads_test {
namespace {

using namespace kovo_game::pads;
using engine::GamepadButton;
using kovo_game::controls::Control;
using kovo_game::controls::Device;

struct NavRig {
  engine::App app;
  explicit NavRig(double step) {
    kovo_game_test::core_app(app, step);
    app.insert_resource(PadNav{});
    // Navigation runs after the input systems so that it works with the input of the same frame.
    app.add_systems(engine::PreUpdate, engine::system(nav).in_set(NavSystems).after(engine::InputSystems));
  }
  // Without a vendor id the pad counts as an Xbox one, which decides the button names shown.
  engine::Entity pad(std::optional<std::uint16_t> vendor = std::nullopt) {
    engine::Gamepad g;
    g.vendor_id = vendor;
    return app.world().spawn(std::move(g));
  }
  // The pad must still be spawned: the pointer is dereferenced without a check.
  engine::Gamepad& state(engine::Entity e) { return *app.world().get_mut<engine::Gamepad>(e); }
  const PadNav& nav_state() { return app.world().resource<PadNav>(); }
  // What the device layer does between frames: the pads forget their "just" flags.
  void next_frame() {
    engine::Query<engine::Gamepad&>(app.world()).each([](engine::Gamepad& g) { g.buttons.clear(); });
  }
};

TEST(PadNav, StickStartsPastAThresholdAndKeepsItsDirectionAboveALowerOne) {
  NavRig rig(0.01);
  const engine::Entity p = rig.pad();
  struct Step {
    glm::vec2 stick;
    Direction produced;
  };
  // Each step starts from the direction the previous one left, so the order matters: 0.4 keeps a
  // direction that is already held but cannot start one. The seven frames last 0.07 s, too short
  // for a repeat, so every direction seen here is a new one.
  for (const Step& s : std::vector<Step>{{{0.5f, 0.0f}, {}},  // 0.55 needed from rest
                                         {{0.6f, 0.0f}, {1, 0}},
                                         {{0.4f, 0.0f}, {}},      // still held: no repeat yet
                                         {{0.3f, 0.0f}, {}},      // released
                                         {{0.4f, 0.0f}, {}},      // from rest again: 0.55 needed
                                         {{0.7f, 0.7f}, {0, 1}},  // a tie goes to vertical
                                         {{-0.2f, -0.9f}, {0, -1}}}) {
    rig.state(p).left_stick = s.stick;
    rig.app.update();
    EXPECT_EQ(rig.nav_state().of(p), s.produced) << s.stick.x << "," << s.stick.y;
  }
  const auto& held = rig.nav_state().held;
  // A pad has a single entry, which is updated when its direction changes; up turning into down
  // does not add a second.
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].direction, (Direction{0, -1}));
}

TEST(PadNav, DPadWinsOverTheStickAndVerticalOverADiagonal) {
  NavRig rig(0.01);
  const engine::Entity p = rig.pad();
  rig.state(p).buttons.press(GamepadButton::DPadUp);
  rig.state(p).buttons.press(GamepadButton::DPadRight);
  rig.app.update();
  EXPECT_EQ(rig.nav_state().of(p), (Direction{0, 1}));
  // With up released, the D-pad still holds right. The stick pushed fully up must not override it,
  // and the change from up to right is produced at once without a pause at rest.
  rig.state(p).buttons.release(GamepadButton::DPadUp);
  rig.state(p).left_stick = {0.0f, 1.0f};
  rig.app.update();
  EXPECT_EQ(rig.nav_state().of(p), (Direction{1, 0}));
}

TEST(PadNav, AHeldDirectionRepeatsAfter038sThenEvery011s) {
  // 1/64 is exact in binary, so adding up the frames brings no rounding error that could move a
  // repeat to a neighbouring frame.
  NavRig rig(1.0 / 64.0);  // frames of exactly 15.625 ms
  const engine::Entity p = rig.pad();
  rig.state(p).buttons.press(GamepadButton::DPadDown);
  std::vector<int> frames;
  for (int f = 0; f < 64; ++f) {
    rig.app.update();
    if (rig.nav_state().of(p) == Direction{0, -1}) frames.push_back(f);
  }
  // 0.38 s is first passed 25 frames on (0.39 s), 0.11 s every 8 frames (0.125 s) after that.
  EXPECT_EQ(frames, (std::vector<int>{0, 25, 33, 41, 49, 57}));
}

TEST(PadNav, FirstIsTheFirstPadsDirectionAndOfAnswersPerPad) {
  NavRig rig(0.01);
  const engine::Entity a = rig.pad();
  // This vendor id selects the PlayStation button names; the other pad, having none, gets the Xbox
  // ones.
  const engine::Entity b = rig.pad(0x054C);
  rig.state(a).buttons.press(GamepadButton::DPadLeft);
  rig.state(b).buttons.press(GamepadButton::DPadUp);
  rig.app.update();
  EXPECT_EQ(rig.nav_state().first, (Direction{-1, 0}));
  EXPECT_EQ(rig.nav_state().of(a), (Direction{-1, 0}));
  EXPECT_EQ(rig.nav_state().of(b), (Direction{0, 1}));
  EXPECT_EQ(rig.nav_state().style, ButtonStyle::PlayStation);  // the last pad used
  rig.app.world().resource<engine::Messages<engine::KeyboardInput>>().write(
      {engine::KeyCode::KeyA, engine::Key::character("a"), engine::ButtonState::Pressed, false, {}});
  // Clears the "just pressed" flags first, so that the old presses do not count as new use of a
  // pad and take the style back from the keyboard. The releases that follow must not do so either.
  rig.next_frame();
  rig.state(a).buttons.release(GamepadButton::DPadLeft);
  rig.state(b).buttons.release(GamepadButton::DPadUp);
  rig.app.update();
  EXPECT_EQ(rig.nav_state().style, ButtonStyle::Keyboard);
  EXPECT_EQ(rig.nav_state().first, Direction{});
  rig.next_frame();
  // A button that gives no direction still counts as using the pad and changes the style.
  rig.state(a).buttons.press(GamepadButton::South);
  rig.app.update();
  EXPECT_EQ(rig.nav_state().style, ButtonStyle::Xbox);
  // Entries of pads that are gone are dropped. The entry of the first pad stays although it holds
  // no direction at this point.
  rig.app.world().despawn(b);
  rig.app.update();
  EXPECT_EQ(rig.nav_state().held.size(), 1u);
}

TEST(ButtonNames, ByStyle) {
  EXPECT_EQ(menu_keys(ButtonStyle::Keyboard, false), "Up/Down choose   Enter select   Esc back");
  // The second argument adds the "Left/Right change" part, for menus whose rows have values.
  EXPECT_EQ(menu_keys(ButtonStyle::PlayStation, true),
            "Up/Down choose   Left/Right change   Cross select   Circle back");
  EXPECT_EQ(menu_keys(ButtonStyle::Xbox, false), "Up/Down choose   A select   B back");
  const auto rows = controls(CONTROL_ROWS, ButtonStyle::Xbox);
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[0], "Move  Left stick");
  EXPECT_EQ(rows[7], "Brevanto  Two turbos + B");
  EXPECT_EQ(controls(CONTROL_ROWS, ButtonStyle::Keyboard)[10], "Pause  Esc");
  engine::Gamepad ps;
  ps.vendor_id = 0x054C;
  EXPECT_EQ(style_of(ps), ButtonStyle::PlayStation);
  EXPECT_EQ(style_of(engine::Gamepad{}), ButtonStyle::Xbox);
}

// Log lines written while the value lives.
class CapturedLog {
 public:
  // The sink keeps a reference to out_, so the stream has to exist before the sink is made.
  CapturedLog() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_)) {
    engine::log::set_sink(sink_);
  }
  // Detaches the sink before the members go away; otherwise a later log line would write to a
  // destroyed stream.
  ~CapturedLog() { engine::log::set_sink(nullptr); }
  std::string text() const { return out_.str(); }

 private:
  // Must stay declared before sink_: members are built in the order of declaration and destroyed
  // in reverse.
  std::ostringstream out_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

// A game already on the playing screen, with one seat for each given person. Pads exist only as
// entities of the app, so tests that want a pad on a seat create the rig first, spawn the pad and
// then replace the seat's device.
struct PlayRig {
  engine::App app;
  explicit PlayRig(std::vector<kovo_game::controls::Person> people) {
    kovo_game_test::core_app(app, 1.0 / 60.0);
    app.init_state(kovo_game::Screen::Playing);
    app.add_plugin(PadsPlugin{});
    app.insert_resource(kovo_game::game::Paused{});
    app.insert_resource(Control::make(people, false, kovo_game_test::six_player_world()));
  }
  engine::Entity pad() { return app.world().spawn(engine::Gamepad{}); }
  Control& control() { return app.world().resource<Control>(); }
  kovo_game::game::Paused& paused() { return app.world().resource<kovo_game::game::Paused>(); }
};

TEST(Rebind, ALostPadMovesToAFreeNewOneAndPausesUntilThen) {
  // Declared before the rig so that it captures everything the rig logs and is destroyed after it.
  const CapturedLog log;
  PlayRig rig({{Device::keyboard(), 0}, {Device::keyboard(), 0}});
  const engine::Entity a = rig.pad();
  const engine::Entity b = rig.pad();
  rig.control().seats[0].device = Device::of_pad(a);
  rig.control().seats[1].device = Device::of_pad(b);
  rig.app.update();
  EXPECT_FALSE(rig.paused().open);
  // Removing the entity is how a pad is unplugged here. Its seat keeps the old device, which no
  // longer names a living pad, and that is what the next update notices.
  rig.app.world().despawn(a);
  rig.app.update();
  EXPECT_EQ(rig.paused().message, kMissingPad);
  EXPECT_EQ(kMissingPad.size(), 74u);
  EXPECT_TRUE(rig.paused().open);
  EXPECT_EQ(rig.paused().choice, 0u);
  rig.paused().choice = 1;  // the notice keeps its cursor once shown
  rig.app.update();
  EXPECT_EQ(rig.paused().choice, 1u);
  // The other living pad belongs to the second seat and is not free, so only this new one can end
  // the wait. Taking it removes the notice and also closes the pause that came with it.
  const engine::Entity c = rig.pad();
  rig.app.update();
  EXPECT_EQ(rig.control().seats[0].device, Device::of_pad(c));
  EXPECT_EQ(rig.control().seats[1].device, Device::of_pad(b));
  EXPECT_EQ(rig.paused().message, std::nullopt);
  EXPECT_FALSE(rig.paused().open);
  EXPECT_NE(log.text().find("controller: 1P moves to a newly plugged-in pad"), std::string::npos)
      << log.text();
}

TEST(Rebind, TwoSeatsThatLostTheirPadsTakeTwoNewOnesAndAPauseOfOurOwnStays) {
  PlayRig rig({{Device::keyboard(), 0}, {Device::keyboard(), 1}, {Device::keyboard(), 1}});
  const engine::Entity a = rig.pad();
  const engine::Entity b = rig.pad();
  rig.control().seats[0].device = Device::of_pad(a);
  rig.control().seats[1].device = Device::of_pad(b);
  // Both pads go and two new ones arrive before a single update, so both seats are served in one
  // pass. They must get different pads, the first seat taking the first new one.
  rig.app.world().despawn(a);
  rig.app.world().despawn(b);
  const engine::Entity c = rig.pad();
  const engine::Entity d = rig.pad();
  // An open pause without a message is the player's own. Only a pause that carries the missing pad
  // notice is closed when the pads are back.
  rig.paused().open = true;  // the player paused himself
  rig.app.update();
  EXPECT_EQ(rig.control().seats[0].device, Device::of_pad(c));
  EXPECT_EQ(rig.control().seats[1].device, Device::of_pad(d));
  EXPECT_EQ(rig.control().seats[2].device, Device::keyboard());
  EXPECT_TRUE(rig.paused().open);
  EXPECT_EQ(rig.paused().message, std::nullopt);
}

TEST(Rebind, OnlineALostPadNeverPausesAndAnOldNoticeClears) {
  PlayRig rig({{Device::keyboard(), 0}});
  // The presence of this resource is what marks the game as online.
  rig.app.insert_resource(kovo_game::online::Online{});
  const engine::Entity a = rig.pad();
  rig.control().seats[0].device = Device::of_pad(a);
  rig.paused().message = kMissingPad;  // a notice shown before the game went online
  rig.paused().open = true;
  rig.app.world().despawn(a);
  rig.app.update();
  EXPECT_EQ(rig.control().seats[0].device, Device::of_pad(a));  // still waiting for a pad
  EXPECT_EQ(rig.paused().message, std::nullopt);
  EXPECT_FALSE(rig.paused().open);
  // The pad is still missing, so a second update shows that the notice does not come back on a
  // later frame.
  rig.app.update();
  EXPECT_FALSE(rig.paused().open);
  const engine::Entity b = rig.pad();
  rig.app.update();
  EXPECT_EQ(rig.control().seats[0].device, Device::of_pad(b));
}

TEST(Rumble, ShakesByEventForTheSeatsPadsOnly) {
  using namespace kovo_sim::event;
  // A shake is the player, the strength and the length in seconds. The player shaken is the second
  // number of the score, here 1.
  EXPECT_EQ(shakes(kovo_sim::Event{Score{0, 1, 2, {3, 0, 0}}}), (std::vector<Shake>{{1, 0.7f, 0.25}}));
  EXPECT_EQ(shakes(kovo_sim::Event{Score{0, 1, 2, {5, 0, 0}}}), (std::vector<Shake>{{1, 0.7f, 0.25}}));
  EXPECT_EQ(shakes(kovo_sim::Event{Score{0, 1, 2, {1, 1, 2}}}), (std::vector<Shake>{{1, 1.0f, 0.6}}));
  EXPECT_EQ(shakes(kovo_sim::Event{Score{0, 1, 2, {2, 0, 0}}}), std::vector<Shake>{});
  EXPECT_EQ(shakes(kovo_sim::Event{Score{0, 1, 2, {4, 0, 0}}}), std::vector<Shake>{});
  // Both players of a block feel it, the second one more strongly; a goaltend gives the same pair.
  EXPECT_EQ(shakes(kovo_sim::Event{Block{2, 4}}), (std::vector<Shake>{{2, 0.5f, 0.2}, {4, 0.6f, 0.25}}));
  EXPECT_EQ(shakes(kovo_sim::Event{Goaltend{2, 4}}), (std::vector<Shake>{{2, 0.5f, 0.2}, {4, 0.6f, 0.25}}));
  Steal steal;
  steal.player = 3;
  steal.from = 0;
  EXPECT_EQ(shakes(kovo_sim::Event{steal}), (std::vector<Shake>{{3, 0.3f, 0.12}, {0, 0.5f, 0.2}}));
  // A trick shakes nobody by itself. Only the player named in fakeout feels it, not the one who
  // did the trick.
  Trick trick;
  EXPECT_EQ(shakes(kovo_sim::Event{trick}), std::vector<Shake>{});
  trick.fakeout = 5;
  EXPECT_EQ(shakes(kovo_sim::Event{trick}), (std::vector<Shake>{{5, 0.6f, 0.3}}));
  kovo_sim::event::Brevanto special;
  special.player = 4;
  EXPECT_EQ(shakes(kovo_sim::Event{special}), (std::vector<Shake>{{4, 0.8f, 0.4}}));
}

// Replaces the tick's events, runs one update and returns the rumble requests it sent. A second
// call on the same rig starts from new events, so a test can change a setting in between and
// compare.
std::vector<engine::GamepadRumbleRequest> rumbles(PlayRig& rig, std::vector<kovo_sim::Event> events) {
  rig.app.insert_resource(kovo_game::game::TickEvents{std::move(events), false});
  rig.app.update();  // 1/60 s: one fixed tick
  std::vector<engine::GamepadRumbleRequest> out;
  for (const auto& e : rig.app.world().resource<engine::Messages<engine::GamepadRumbleRequest>>().current()) {
    out.push_back(e.message);
  }
  return out;
}

TEST(Rumble, AStealByTheComputerShakesOnlyTheRobbedPersonsPad) {
  PlayRig rig({{Device::keyboard(), 0}});
  const engine::Entity pad = rig.pad();
  rig.control().seats[0].device = Device::of_pad(pad);
  kovo_sim::event::Steal steal;
  // Player 4 has no seat here, so the 0.3 shake for the steal itself is sent to no pad. Player 0
  // sits at the first seat and gets the other one.
  steal.player = 4;
  steal.from = 0;
  const auto sent = rumbles(rig, {kovo_sim::Event{steal}});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].gamepad, pad);
  EXPECT_EQ(sent[0].strong, 0.5f);
  // The weak motor runs at 0.6 of the strong one's strength, here 0.3.
  EXPECT_EQ(sent[0].weak, 0.5f * 0.6f);
  EXPECT_EQ(sent[0].duration, engine::seconds(0.2));
}

TEST(Rumble, NoneInADemoWithVibrationOffOrForTheKeyboard) {
  kovo_sim::event::Steal steal;
  steal.player = 4;
  steal.from = 0;
  {
    PlayRig rig({});
    rig.pad();
    rig.pad();
    EXPECT_EQ(rumbles(rig, {kovo_sim::Event{steal}}).size(), 2u);  // a seat without a device: every pad
    // The same rig and event gave two requests just before, so the empty result comes from the
    // demo flag alone.
    rig.control().demo = true;
    EXPECT_TRUE(rumbles(rig, {kovo_sim::Event{steal}}).empty());
  }
  {
    PlayRig rig({});
    rig.pad();
    rig.app.world().resource<PadSettings>().vibration = false;
    EXPECT_TRUE(rumbles(rig, {kovo_sim::Event{steal}}).empty());
  }
  {
    // The seat plays on the keyboard, so the plugged-in pad belongs to nobody and must stay still.
    PlayRig rig({{Device::keyboard(), 0}});
    rig.pad();
    EXPECT_TRUE(rumbles(rig, {kovo_sim::Event{steal}}).empty());
  }
}

TEST(Announce, LogsConnectionsWithTheirStyle) {
  const CapturedLog log;
  engine::App app;
  kovo_game_test::core_app(app, 0.01);
  app.add_systems(engine::Update, announce);
  auto& messages = app.world().resource<engine::Messages<engine::GamepadConnectionEvent>>();
  // The message itself carries the name and the vendor id, so the entity does not have to be a
  // spawned pad. The style in the log line follows from the vendor id.
  messages.write(
      {engine::Entity{1, 0}, engine::GamepadConnectionEvent::Kind::Connected, "Pad Pro", 0x054C, 1});
  messages.write({engine::Entity{1, 0}, engine::GamepadConnectionEvent::Kind::Disconnected, "", {}, {}});
  app.update();
  EXPECT_NE(log.text().find("controller connected: Pad Pro (PlayStation buttons)"), std::string::npos)
      << log.text();
  EXPECT_NE(log.text().find("controller disconnected"), std::string::npos);
}

}  // namespace
}  // namespace pads_test
