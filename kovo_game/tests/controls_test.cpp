/*
 * Checks how keyboard and gamepad state becomes the per-player input records a match step takes.
 * Control::make deals people out to seats, read turns the devices into each seat's held, pressed
 * and released words and its input record, and fill_inputs copies those records into the
 * simulation, with the computer's record for the other players. The Rig puts Control and the Sim
 * into an app as resources, with read running per frame and fill_inputs per fixed step. Tests
 * therefore change keys, pads, ball or flags first, then run a frame or call fill_inputs directly,
 * and look at the seats or the Sim's inputs afterwards.
 */
#include "kovo_game/match/controls.hpp"

#include <cmath>
#include <numbers>
#include <vector>

#include "kovo_game/data/match.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <gtest/gtest.h>

namespace controls_test {
namespace {

using namespace kovo_game::controls;
using engine::GamepadButton;
using engine::KeyCode;
namespace input = kovo_sim::input;
constexpr float kPi = std::numbers::pi_v<float>;

// Keeps seat order, so a comparison checks both which players are taken and which seat has them.
std::vector<std::size_t> players_of(const Control& c) {
  std::vector<std::size_t> out;
  for (const Seat& s : c.seats) out.push_back(s.player);
  return out;
}

TEST(ControlMake, EmptyPeopleListGivesOneSeatListeningToEverything) {
  const auto world = kovo_game_test::six_player_world();
  const Control c = Control::make({}, false, world);
  ASSERT_EQ(c.seats.size(), 1u);
  // No device means no binding: this seat hears the keyboard and every pad, which the Read tests
  // with a default Rig rely on.
  EXPECT_FALSE(c.seats[0].device.has_value());
  EXPECT_EQ(c.seats[0].side, 0u);
  EXPECT_EQ(c.seats[0].player, 0u);
  EXPECT_EQ(c.people(), (std::vector<PersonView>{{0, 0, 0}}));
}

// Players 0 to 2 are side 0 and players 3 to 5 are side 1. Sides 1, 0, 1, 0 therefore take 3, 0,
// 4, 1, each the lowest player still free on that side. The fifth person is dropped by the limit
// of four, although player 2 is still free at home.
TEST(ControlMake, TakesFourPeopleEachOnTheNextFreePlayerOfHisSide) {
  const auto world = kovo_game_test::six_player_world();
  const engine::Entity pad{3, 0};
  const std::vector<Person> five = {{Device::keyboard(), 1},
                                    {Device::of_pad(pad), 0},
                                    {Device::keyboard(), 1},
                                    {Device::keyboard(), 0},
                                    {Device::keyboard(), 0}};
  const Control c = Control::make(five, false, world);
  EXPECT_EQ(players_of(c), (std::vector<std::size_t>{3, 0, 4, 1}));
  EXPECT_EQ(c.seats[1].device, Device::of_pad(pad));
  // Each entry is person, side, player; the person number is the index in the list passed to make.
  EXPECT_EQ(c.people(), (std::vector<PersonView>{{0, 1, 3}, {1, 0, 0}, {2, 1, 4}, {3, 0, 1}}));

  // Four at home with three home players: the fourth has no seat, the numbers stay.
  const std::vector<Person> home(4, Person{Device::keyboard(), 0});
  const Control full = Control::make(home, false, world);
  EXPECT_EQ(players_of(full), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(full.seats[2].person, 2u);
  const std::vector<Person> gap = {
      {Device::keyboard(), 0}, {Device::keyboard(), 0}, {Device::keyboard(), 0}, {Device::keyboard(), 0}};
  EXPECT_EQ(Control::make(gap, true, world).people(), std::vector<PersonView>{});  // a demo lists nobody
}

TEST(YawWord, TruncatesTowardZeroBeforeTheWrap) {
  // A turn has 1024 steps, so a quarter is 256. The negative side comes out one step above the
  // exact wrap: -pi/2 gives 1024 - 255 = 769, not 768, and -pi gives 1024 - 511 = 513, not 512.
  // Rounding down instead of toward zero would break these values.
  EXPECT_EQ(yaw_word(-kPi / 2.0f), 769);
  EXPECT_EQ(yaw_word(kPi / 2.0f), 256);
  EXPECT_EQ(yaw_word(0.0f), 0);
  // Converting NaN or an out-of-range float to an integer is undefined in C++, so both need an
  // answer of their own before the conversion: 0 for NaN, and 1023, the largest word, for a huge
  // angle.
  EXPECT_EQ(yaw_word(std::nanf("")), 0);
  EXPECT_EQ(yaw_word(1e30f), 1023);
  EXPECT_EQ(yaw_word(-kPi), 513);
}

TEST(CameraYaw, IsTheAngleOfTheHorizontalViewingDirection) {
  struct Case {
    glm::quat rotation;
    std::uint16_t word;
  };
  // An unrotated camera looks along -z, and a positive turn about +y swings the view toward -x.
  // Yaw 0 is +z and grows toward +x, so the identity is half a turn away and gives 513, the word
  // of -pi.
  const glm::vec3 up(0, 1, 0);
  for (const Case& c : std::vector<Case>{
           {glm::quat(1, 0, 0, 0), 513},            // looking along -z
           {glm::angleAxis(kPi, up), 0},            // looking along +z
           {glm::angleAxis(kPi / 2.0f, up), 769},   // looking along -x
           {glm::angleAxis(-kPi / 2.0f, up), 256},  // looking along +x
       }) {
    EXPECT_EQ(yaw_word(camera_yaw(c.rotation)), c.word);
  }
  // A vertical axis has no horizontal part to take an angle from; the word must still be 0.
  EXPECT_EQ(yaw_word(yaw_of_axis({0.0f, -1.0f, 0.0f})), 0);  // looking straight down
  // The axis argument points against the view: -x gives 256, the word that looking along +x has in
  // the table above.
  EXPECT_EQ(yaw_word(yaw_of_axis({-1.0f, 0.0f, 0.0f})), 256);
}

// The arguments are the button word, the layout and whether the player's team has the ball. Layout
// 1 with the ball swaps bits 0 and 1 and bits 2 and 3.
TEST(Remap, MovesTheFaceButtonsByLayoutAndPossession) {
  EXPECT_EQ(remap(0x0F2, 0, false), 0x0F2);
  EXPECT_EQ(remap(0x002, 1, false), 0x008);  // K on defence blocks
  EXPECT_EQ(remap(0x002, 1, true), 0x001);   // K with the ball shoots
  EXPECT_EQ(remap(0x001, 1, true), 0x002);
  EXPECT_EQ(remap(0x004, 1, true), 0x008);
  EXPECT_EQ(remap(0x008, 1, true), 0x004);
  EXPECT_EQ(remap(0x001, 2, false), 0x008);  // J with the ball loose blocks
  // With all four face bits set, any exchange among them gives the same word, so this shows that
  // no bit is lost, not where each one goes.
  EXPECT_EQ(remap(0x00F, 2, true), 0x00F);
  EXPECT_EQ(remap(0x7F0, 1, true), 0x7F0);  // bits 4 up never move
}

// An app reading the devices into a match of six players.
struct Rig {
  engine::App app;
  explicit Rig(std::vector<Person> people = {}) {
    kovo_game_test::core_app(app, 1.0 / 60.0);
    kovo_game::game::Sim sim(kovo_game_test::six_player_world());
    // make reads the world, so it has to run before the Sim is moved into the app on the next
    // line.
    app.insert_resource(Control::make(people, false, sim.world));
    app.insert_resource(std::move(sim));
    app.add_systems(engine::Update, kovo_game::controls::read);
    app.add_systems(engine::FixedUpdate, fill_inputs);
  }
  engine::World& world() { return app.world(); }
  Control& control() { return world().resource<Control>(); }
  kovo_game::game::Sim& sim() { return world().resource<kovo_game::game::Sim>(); }
  engine::ButtonInput<KeyCode>& keys() { return world().resource<engine::ButtonInput<KeyCode>>(); }
  // The returned entity is what Device::of_pad needs to bind a seat to this pad.
  engine::Entity pad(glm::vec2 left, glm::vec2 right, std::vector<GamepadButton> held = {}) {
    engine::Gamepad g;
    g.left_stick = left;
    g.right_stick = right;
    for (auto b : held) g.buttons.press(b);
    return world().spawn(std::move(g));
  }
};

TEST(Read, WAndDGiveTheDiagonal) {
  Rig rig;
  rig.keys().press(KeyCode::KeyW);
  rig.app.update();
  const auto straight = input::stick_bytes(rig.control().seats[0].input.move_word);
  rig.keys().press(KeyCode::KeyD);
  rig.app.update();
  const auto diagonal = input::stick_bytes(rig.control().seats[0].input.move_word);
  // With the larger of the two components the check does not depend on which axis W lands on. One
  // key has magnitude 64, and 64 x 127 / 64 = 127.
  EXPECT_EQ(std::max(std::abs(straight.first), std::abs(straight.second)), 127);
  // Two keys give sqrt(64 x 64 + 64 x 64) = 90.5, cut to 90. Then 90 x 127 / 64 = 178.6, and its
  // share on each axis at 45 degrees is 126.3, cut to 126.
  EXPECT_EQ(std::abs(diagonal.first), 126);  // magnitude 90: 90 x 127 / 64 along 45 degrees
  EXPECT_EQ(std::abs(diagonal.second), 126);
}

// The seat's record after one frame with pads of these sticks.
kovo_sim::input::Input record_with(const std::vector<std::pair<glm::vec2, glm::vec2>>& sticks) {
  // A fresh Rig for each call keeps pads of one record out of the next, so two results differ only
  // by their sticks.
  Rig rig;
  for (const auto& [left, right] : sticks) rig.pad(left, right);
  rig.app.update();
  return rig.control().seats[0].input;
}

TEST(Read, TheStrongerStickOfTwoPadsSteersAndEveryButtonCounts) {
  Rig rig;
  rig.pad({0.3f, 0.0f}, {0.0f, 0.0f}, {GamepadButton::South});
  rig.pad({0.0f, -0.9f}, {0.0f, 1.0f}, {GamepadButton::RightTrigger});
  rig.keys().press(KeyCode::Space);
  rig.app.update();
  const Seat& seat = rig.control().seats[0];
  // Three buttons on two pads and the keyboard give three bits: buttons are joined over all
  // devices, while a stick comes from one pad alone.
  EXPECT_EQ(seat.held, 0x001 | 0x002 | 0x080);
  const auto second = record_with({{{0.0f, -0.9f}, {0.0f, 1.0f}}});
  EXPECT_EQ(seat.input.move_word, second.move_word);
  EXPECT_EQ(seat.input.aim_word, second.aim_word);
  EXPECT_NE(second.aim_word, 0);
  // Equal sticks: the first pad in query order wins.
  const auto tie = record_with({{{0.5f, 0.0f}, {0, 0}}, {{-0.5f, 0.0f}, {0, 0}}});
  EXPECT_EQ(tie.move_word, record_with({{{0.5f, 0.0f}, {0, 0}}}).move_word);
  EXPECT_NE(tie.move_word, record_with({{{-0.5f, 0.0f}, {0, 0}}}).move_word);
}

TEST(Read, TheDPadWinsOnlyWhenStronger) {
  Rig rig;
  rig.pad({0.0f, -0.9f}, {0, 0}, {GamepadButton::DPadLeft});  // the stick gives 58, the d-pad 64
  rig.app.update();
  Rig pad_only;
  pad_only.pad({0, 0}, {0, 0}, {GamepadButton::DPadLeft});
  pad_only.app.update();
  // Equality with a pad that has its stick at rest shows that the d-pad replaces the stick and is
  // not added to it.
  EXPECT_EQ(rig.control().seats[0].input.move_word, pad_only.control().seats[0].input.move_word);
}

TEST(Read, DevicesBindAPersonToTheKeyboardOrOnePad) {
  Rig rig({{Device::keyboard(), 0}, {Device::keyboard(), 1}});
  const engine::Entity a = rig.pad({0, 0}, {0, 0}, {GamepadButton::North});
  // The pad's entity exists only once the Rig has its world, so the second seat starts on the
  // keyboard and is bound to the pad here.
  rig.control().seats[1].device = Device::of_pad(a);
  rig.keys().press(KeyCode::KeyL);
  rig.app.update();
  // Each seat has only its own device's bit: L does not reach the second seat, nor North the
  // first.
  EXPECT_EQ(rig.control().seats[0].held, 0x004);
  EXPECT_EQ(rig.control().seats[1].held, 0x008);
}

TEST(Read, TheLayoutAndThePossessionRemapTheButtons) {
  Rig rig;
  auto& options = rig.world().insert_resource(kovo_game::options::Options{});
  options.bytes[0] = 1;
  // The seat plays player 0 of side 0 and player 4 is on side 1, so K is remapped as on defence:
  // 0x002 becomes 0x008.
  rig.sim().world.ball.state = kovo_sim::ball::Held{4};  // the other team holds the ball
  rig.keys().press(KeyCode::KeyK);
  rig.app.update();
  EXPECT_EQ(rig.control().seats[0].held, 0x008);
  rig.world().resource<kovo_game::options::Options>().bytes[0] = 2;
  rig.sim().world.ball.state = kovo_sim::ball::Loose{};
  // K has to go up first, or its bit would be in the held word beside J's.
  rig.keys().release(KeyCode::KeyK);
  rig.keys().press(KeyCode::KeyJ);
  rig.app.update();
  EXPECT_EQ(rig.control().seats[0].held, 0x008);
}

TEST(Read, PressedAndReleasedFollowTheHeldWord) {
  Rig rig;
  rig.keys().press(KeyCode::KeyJ);
  rig.app.update();
  EXPECT_EQ(rig.control().seats[0].pressed, 0x001);  // held from the start counts as pressed
  rig.keys().press(KeyCode::KeyQ);
  rig.app.update();
  // J is still down but was already held in the frame before, so only Q's bit is new.
  EXPECT_EQ(rig.control().seats[0].pressed, 0x010);
  EXPECT_EQ(rig.control().seats[0].released, 0);
  rig.keys().release(KeyCode::KeyJ);
  rig.app.update();
  EXPECT_EQ(rig.control().seats[0].pressed, 0);
  EXPECT_EQ(rig.control().seats[0].released, 0x001);
  EXPECT_EQ(rig.control().seats[0].held, 0x010);
}

TEST(Read, CameraGivesTheYawAndTheOffScreenBitsOfItsSixteenByNinePart) {
  Rig rig;
  auto& window = engine::Query<engine::Window&, engine::With<engine::PrimaryWindow>>(rig.world()).single();
  // A 16:9 part of a window 1080 high is 1920 wide, which leaves a strip of 320 on each side of
  // the 2560.
  window.resolution = engine::WindowResolution{2560, 1080, 2560, 1080, 1.0f};
  engine::Transform eye = engine::Transform::from_translation({0, 10, 40});
  eye.look_at({0, 0, 0}, {0, 1, 0});
  rig.world().spawn(engine::Camera{}, engine::Camera3d{}, engine::Projection(engine::PerspectiveProjection{}),
                    eye, kovo_game::view::SidelineCamera{});
  engine::update_cameras(rig.world());
  auto& players = rig.sim().world.players;
  const std::array<float, 6> xs = {0.0f, -20.0f, -34.0f, 20.0f, 34.0f, 0.0f};
  for (std::size_t i = 0; i < 6; ++i) players[i].position = {xs[i], 0.0f};
  // The second component is the world's z: 60 lies beyond the camera's 40, on the side it looks
  // away from.
  players[5].position = {0.0f, 60.0f};  // behind the camera
  rig.app.update();
  const auto& record = rig.control().seats[0].input;
  // Bit i stands for player i: bits 2 and 4 are the players at x = -34 and 34, bit 5 the one
  // behind.
  EXPECT_EQ(record.offscreen, 0b110100);  // the two in the window beside the 16:9 part, and behind
  EXPECT_EQ(record.yaw, yaw_word(camera_yaw(eye.rotation)));
}

TEST(Read, WithoutACameraYawAndOffScreenAreZero) {
  Rig rig;
  rig.app.update();
  EXPECT_EQ(rig.control().seats[0].input.yaw, 0);
  EXPECT_EQ(rig.control().seats[0].input.offscreen, 0);
}

TEST(FillInputs, SeatsGiveTheirPlayersTheirRecordsAndTheComputerTheRest) {
  Rig rig({{Device::keyboard(), 0}, {Device::keyboard(), 1}});
  rig.control().seats[0].input.buttons = 0x011;
  rig.control().seats[1].input.buttons = 0x022;
  // Called directly, since a frame would run read first and rebuild the records written by hand
  // above.
  fill_inputs(engine::ResMut<Control>(rig.control(), nullptr, 0, 0),
              engine::ResMut<kovo_game::game::Sim>(rig.sim(), nullptr, 0, 0));
  const auto& inputs = rig.sim().inputs;
  ASSERT_EQ(inputs.size(), 6u);
  EXPECT_EQ(inputs[0].buttons, 0x011);
  EXPECT_EQ(inputs[3].buttons, 0x022);
  for (std::size_t i : {1, 2, 4, 5}) EXPECT_EQ(inputs[i], kComputer) << i;
  rig.control().demo = true;
  fill_inputs(engine::ResMut<Control>(rig.control(), nullptr, 0, 0),
              engine::ResMut<kovo_game::game::Sim>(rig.sim(), nullptr, 0, 0));
  // A demo overrides the seats, so players 0 and 3 get the computer's bit as well.
  for (const auto& i : rig.sim().inputs) EXPECT_EQ(i.buttons, 0x8000);
}

TEST(FillInputs, ASidesOnlySeatFollowsTheWorldsPersonAndTwoSeatsStay) {
  Rig rig({{Device::keyboard(), 0}, {Device::keyboard(), 0}, {Device::keyboard(), 1}});
  auto& world = rig.sim().world;
  // One flag per player. Home has two seats, so its flag on player 2 moves neither; the single
  // away seat goes from player 3 to the flagged player 5.
  world.person = {0, 0, 1, 0, 0, 1};
  auto fill = [&] {
    fill_inputs(engine::ResMut<Control>(rig.control(), nullptr, 0, 0),
                engine::ResMut<kovo_game::game::Sim>(rig.sim(), nullptr, 0, 0));
  };
  fill();
  EXPECT_EQ(players_of(rig.control()), (std::vector<std::size_t>{0, 1, 5}));
  world.person = {0, 0, 0, 0, 1, 0};
  fill();
  EXPECT_EQ(players_of(rig.control()), (std::vector<std::size_t>{0, 1, 4}));
  // With no single flagged player on side 1 the seat stays where the last step put it, on 4.
  world.person = {0, 0, 0, 1, 1, 0};  // two persons flagged: nobody is named
  fill();
  EXPECT_EQ(players_of(rig.control()), (std::vector<std::size_t>{0, 1, 4}));
}

TEST(Controls, ReadingAndFillingAllocateNothingOnceRunning) {
  Rig rig(
      {{Device::keyboard(), 0}, {Device::keyboard(), 0}, {Device::keyboard(), 1}, {Device::keyboard(), 1}});
  for (int k = 0; k < 4; ++k) rig.pad({0.2f * k, 0.5f}, {0.0f, -0.3f}, {GamepadButton::East});
  rig.keys().press(KeyCode::KeyW);
  for (int f = 0; f < 3; ++f) rig.app.update();
  // A schedule of its own holds just the two systems, so the meter does not count what the rest of
  // the app allocates in a frame.
  engine::Schedule step;
  step.add(engine::chain(kovo_game::controls::read, fill_inputs));
  // One run before the meter starts keeps the schedule's first-run work and any buffer growth out
  // of the count.
  step.run(rig.world());
  kovo_testkit::Meter meter;
  for (int f = 0; f < 10; ++f) step.run(rig.world());
  EXPECT_EQ(meter.count(), 0u);
}

}  // namespace
}  // namespace controls_test
