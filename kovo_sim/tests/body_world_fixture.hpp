// Small worlds for the tests of the body queries: players placed by hand, the synthetic poses and
// step tables installed when a test asks for them.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "kovo_sim/tests/pose_fixture.hpp"
#include "kovo_sim/tests/step_fixture.hpp"
#include "kovo_sim/world/world.hpp"

namespace body_world_fixture {

using kovo_sim::Hoop;
using kovo_sim::World;
using kovo_sim::body::player::Player;

struct Spot {
  std::size_t team = 0;
  float x = 0.0f;
  float z = 0.0f;
  float facing = 0.0f;
};

// A world with one player per spot, in order, and no disc data.
inline World world_of(const std::vector<Spot>& spots) {
  std::vector<Player> players;
  for (const Spot& s : spots) players.emplace_back(s.team, std::array<float, 2>{s.x, s.z}, s.facing);
  kovo_sim::rules::Rules rules;
  rules.target = 21;
  return World(Hoop::native(), std::move(players), rules, 0);
}

// The standing clip a new player shows.
inline constexpr std::uint16_t kStanding = 65;

// The standard synthetic poses with the standing clip id playing the rest pose.
inline pose_fixture::Builder builder() {
  auto b = pose_fixture::standard_builder();
  b.play(kStanding, pose_fixture::kStand);
  return b;
}
inline kovo_sim::body::pose::Poses poses() { return builder().build(); }

// The same with the synthetic poses (and, when given, step tables) installed.
inline World posed_world(
    const std::vector<Spot>& spots, kovo_sim::body::pose::Poses poses = body_world_fixture::poses(),
    std::shared_ptr<const kovo_sim::body::steps::StepTables> steps = step_fixture::tables()) {
  World w = world_of(spots);
  w.poses = std::make_shared<const kovo_sim::body::pose::Poses>(std::move(poses));
  w.steps = std::move(steps);
  return w;
}

// Two teams of three in their halves, posed, with the opening toss started.
inline World six_at_the_toss() {
  World w = posed_world({{0, -20.0f, 5.0f},
                         {0, -10.0f, -5.0f},
                         {0, -15.0f, 12.0f},
                         {1, 20.0f, 5.0f},
                         {1, 10.0f, -5.0f},
                         {1, 15.0f, 12.0f}});
  w.start_opening_toss();
  return w;
}

// Six inputs of pseudo-random sticks and presses a tick, person-driven or computer-marked.
struct RandomPresses {
  std::uint32_t seed = 0;
  bool computer = false;
  std::vector<kovo_sim::input::Input> in = std::vector<kovo_sim::input::Input>(6);

  const std::vector<kovo_sim::input::Input>& next() {
    for (kovo_sim::input::Input& i : in) {
      i.set_words(draw() & 0x3FF, static_cast<std::int32_t>(draw() % 91));
      i.buttons = static_cast<std::uint16_t>(draw() & 0x0FFF);
      if (computer) i.buttons |= kovo_sim::input::button::kComputer;
    }
    return in;
  }
  std::uint32_t draw() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  }
};

}  // namespace body_world_fixture
