// The timing of fade-aways and pump fakes in a match on the test kit's disc: the frames of the
// jump-shot rows (release, check, end, gate, latest) against what the world does with a shot that
// fades and with a fake that a defender bites on.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "kovo_sim/body/held.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/input.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/net/sim_match.hpp"

#include <gtest/gtest.h>

namespace step_timing_test {
namespace {

using kovo_sim::World;
namespace player = kovo_sim::body::player;
namespace button = kovo_sim::input::button;

// The jump-shot rows' release, check, end, gate and latest frames.
struct ShotRow {
  std::uint8_t script, release, check, end, gate, latest;
};
constexpr ShotRow kFading[] = {
    {0, 30, 15, 40, 26, 47},  {3, 34, 14, 46, 30, 44},  {4, 42, 28, 49, 38, 54},  {5, 37, 12, 50, 33, 45},
    {6, 38, 15, 54, 33, 41},  {7, 31, 15, 42, 26, 40},  {18, 34, 14, 45, 30, 44}, {19, 34, 13, 49, 32, 46},
    {20, 33, 12, 50, 31, 45}, {23, 28, 11, 41, 24, 47},
};

// Player 0 of team 0 on the ball 16.75 ft in front of hoop 0, facing it; everybody else standing
// far off, or `defender` (an opponent) 6 ft in front of him. Every player is a person's.
World shooter(std::uint8_t script, std::optional<std::size_t> defender = std::nullopt) {
  World w = kovo_testkit::sim_world(3);
  w.toss = {};
  w.phase.state = 3;
  for (std::size_t i = 0; i < w.players.size(); ++i) {
    w.players[i].action = player::None{};
    w.players[i].position = {-30.0f + 4.0f * static_cast<float>(i), 20.0f};
  }
  w.players[0].position = {20.0f, 0.0f};
  w.players[0].facing = w.players[0].heading = 1.5707964f;
  if (defender) {
    w.players[*defender].position = {26.0f, 0.0f};
    w.players[*defender].facing = w.players[*defender].heading = -1.5707964f;
  }
  w.take_ball(0);
  w.begin_script(0, kovo_sim::body::timing::shot_row(script).script);
  w.players[0].start_shot(0, {36.75f, 0.0f}, 0, false, script);
  return w;
}

bool has_event(const World& w, std::string_view name) {
  return std::any_of(w.events.begin(), w.events.end(), [&](const auto& e) { return e.name() == name; });
}

TEST(StepTiming, AShotThatFadesLeavesOnGatePlus19AndEndsOnGatePlus35FromItsCheckFrame) {
  // The shoot button held throughout (the shot waits at its gate up to its latest frame) and the
  // stick pulled away from the hoop: at the gate the shot becomes the fade-away.
  for (const ShotRow& row : kFading) {
    World w = shooter(row.script);
    std::vector<kovo_sim::input::Input> inputs(w.players.size());
    inputs[0].buttons = button::kShoot;
    inputs[0].move_word = 0x0081;
    std::optional<std::uint32_t> faded, released, ended;
    bool airborne_at_release = false;
    for (std::uint32_t t = 1; t <= 200 && !ended; ++t) {
      w.step(inputs);
      const player::Player& p = w.players[0];
      const auto* s = p.action.get_if<player::Shooting>();
      if (s == nullptr) {
        ended = t;
        break;
      }
      const std::int32_t frame = std::int32_t{s->tick} - s->stall - 1;
      if (s->fade && !faded) {
        faded = t;
        EXPECT_EQ(frame, row.gate) << int{row.script};
        EXPECT_EQ(s->script, 15);
        EXPECT_EQ(s->release, row.gate + 19);
        EXPECT_EQ(s->end, row.gate + 35);
        EXPECT_EQ(s->gate, row.gate + 15);
        EXPECT_EQ(s->latest, row.gate + 30);
      }
      if (s->fade) {
        // The fade-away fake runs from the shot's check frame.
        const auto held = kovo_sim::body::held::scripted(*w.steps, p.action);
        ASSERT_TRUE(held.has_value());
        EXPECT_EQ(held->fake, std::optional<std::uint32_t>(row.check));
        EXPECT_EQ(held->tick, frame + 1 - row.check);
      }
      if (has_event(w, "Shot")) {
        released = t;
        EXPECT_EQ(frame, row.gate + 19) << int{row.script};
        airborne_at_release = p.height > 0.0f;
      }
      if (s->fade) {
        // Every tick of the fade-away the world can still replay: never past its program's end.
        EXPECT_LE(frame, row.gate + 35) << int{row.script};
      }
    }
    ASSERT_TRUE(faded && released && ended) << int{row.script};
    EXPECT_TRUE(airborne_at_release) << int{row.script};
    // Down by the end frame: the shot ends on the tick after its end frame, not later.
    EXPECT_EQ(*ended - *released, 35u - 19u) << int{row.script};
  }
}

TEST(StepTiming, AFakeThatBitesRunsFromTheGateToTheShotsEndFrame) {
  // The shoot button let go before the gate, the stick still: a pump fake at the gate; the
  // defender in front jumps at it and bites.
  for (const ShotRow& row : kFading) {
    World w = shooter(row.script, 3);
    std::vector<kovo_sim::input::Input> inputs(w.players.size());
    std::optional<std::uint32_t> faked, bitten, ended;
    for (std::uint32_t t = 1; t <= 200 && !ended; ++t) {
      inputs[3].buttons = faked && *faked + 2 == t ? button::kBlock : 0;
      w.step(inputs);
      const player::Player& p = w.players[0];
      if (has_event(w, "PumpFake")) faked = t;
      if (has_event(w, "PumpFakeBite")) bitten = t;
      if (faked && p.action.get_if<player::PumpFake>() == nullptr) ended = t;
    }
    ASSERT_TRUE(faked && bitten && ended) << int{row.script};
    // The fake begins on the gate frame (tick gate + 1 of the shot), the bite comes while it runs,
    // and it is done on the shot's end frame.
    EXPECT_EQ(*faked, row.gate + 1u) << int{row.script};
    EXPECT_GT(*bitten, *faked) << int{row.script};
    EXPECT_LT(*bitten, *ended) << int{row.script};
    EXPECT_EQ(w.steps->fake_end(row.script), std::optional<std::uint16_t>(row.end)) << int{row.script};
    EXPECT_EQ(*ended, row.end + 1u) << int{row.script};
  }
}

}  // namespace
}  // namespace step_timing_test
