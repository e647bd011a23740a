// What the match camera reads each tick besides its own record: the world, the tick's events, the
// court, the players' body points and who controls them, the staged camera and the replay and
// intro around the match. The camera system builds it from the scene; tests build it by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kovo_game/match/view/console_math.hpp"
#include "kovo_sim/events/event.hpp"

namespace kovo_sim {
class World;
}

namespace kovo_game::view {

// A drawn player's head bone (21) and chest bone (10), court feet.
struct BodyPoints {
  Vec3 head{};
  Vec3 chest{};
  bool valid = false;
};

// The staged camera's record at this tick, its target already turned toward its attachment.
struct StagedView {
  Vec3 eye{};
  Vec3 target{};
  float fov_degrees = 0.0f;     // 0 unset, 1..180 a field of view, anything else keeps the last lens
  float roll_degrees = 180.0f;  // 180 upright
};

struct CameraContext {
  const kovo_sim::World* world = nullptr;  // never null while a tick is directed
  std::span<const kovo_sim::Event> events;
  bool court_found = false;
  std::uint8_t court_kind = 0;
  std::vector<BodyPoints> bodies;     // per player; missing entries count as not drawn
  std::vector<std::uint8_t> persons;  // per player: 1 while a local person controls him
  std::uint64_t row_option = 0;       // 0, 1, 2, 3 or 5
  std::optional<StagedView> staged;   // the staged camera shows
  bool intro_active = false;
  bool replay_showing = false;
  std::uint8_t task_flag = 0;  // the special-move replay task's done byte
  bool no_people = false;      // nobody controls a player (the demo)
  bool lesson = false;         // the running story context is a lesson
  bool cheat = false;          // the camera's match cheat word is set

  [[nodiscard]] bool person(std::size_t i) const { return i < persons.size() && persons[i] != 0; }
  [[nodiscard]] const BodyPoints* body(std::size_t i) const {
    return i < bodies.size() && bodies[i].valid ? &bodies[i] : nullptr;
  }
};

}  // namespace kovo_game::view
