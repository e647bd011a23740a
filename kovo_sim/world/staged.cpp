// The staged special move in the world: so far the special-move task and which special-move ball
// is in play.
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

void World::step_brevanto_task() {
  if (!brevanto_task) return;
  BrevantoTask& task = *brevanto_task;
  const std::optional<std::size_t> holder = ball.holder();
  const bool dunking = holder && player_at(*holder).action.get_if<body::player::Dunking>() != nullptr;
  const std::uint32_t base = dunking ? 40 : 60;
  bool ends = false;
  if (task.mode == 0) {
    if (task.state == 0) {
      task.state = 1;
    } else {
      ends = !staged.sequence && !staged.start;
    }
  } else if (task.mode == 1) {
    switch (task.state) {
      case 0:
        task.wait = base;
        task.state = 1;
        break;
      case 1:
        if (task.wait > 0) --task.wait;
        if (task.wait == 0) task.state = 2;
        break;
      case 2:
        task.state = 3;
        break;
      default:
        ends = true;
        break;
    }
  } else {
    ends = true;
  }
  if (!ends) return;
  // The task's end spends the meter of the side that started the special move.
  for (rules::kovo::TeamRecord& team : teams) {
    if (team.starter == 0) continue;
    team.starter = 0;
    team.hold = 0;
    team.meter = 0;
    team.meter_fraction = 0.0f;
  }
  brevanto_task.reset();
}

std::uint8_t World::brevanto_ball() const {
  if (ball.shot && ball.shot->level != 0) return ball.shot->level;
  if (const std::optional<std::size_t> holder = ball.holder()) {
    if (const auto* shooting = player_at(*holder).action.get_if<body::player::Shooting>()) return shooting->brevanto;
  }
  return 0;
}

}  // namespace kovo_sim
