// Tables the body step reads that are built with the step-list runner and the compiled move and
// pass tables. Until those land, asking for one is a broken invariant: the step refuses rather
// than guess a value. Each definition moves to its own module when its table is built.
#include <fmt/format.h>

#include "base/panic.hpp"
#include "kovo_sim/body/held.hpp"
#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {
[[noreturn]] void not_built(const char* table) {
  throw kovo_base::Panic(fmt::format("{} is not built in this version of the simulation", table));
}
}  // namespace

std::optional<std::uint16_t> held::fake_end(std::uint8_t) { not_built("the pump-fake end table"); }
std::optional<std::uint16_t> leap::leap_end(std::uint8_t) { not_built("the leap-end table"); }
std::uint32_t timing::pass_script(std::uint8_t) { not_built("the pass rows"); }

// Taking the ball belongs with the ball's life each tick (possession scoring, steals, blocks,
// rebounds); the world refuses to hand the ball over without it rather than skip that scoring.
void World::take_ball(std::size_t) { not_built("taking the ball"); }

// The special-move meter comes with its fill rules, counters and score snapshots.
void World::fill_meter(std::size_t, float) { not_built("the special-move meter"); }
void World::set_meter(std::size_t, float) { not_built("the special-move meter"); }

// Passes and the held ball's hands.
void World::special_pass_press(std::size_t, std::size_t, const std::array<float, 3>&, bool, std::size_t) {
  not_built("the special pass");
}
std::array<float, 3> World::head_point(std::size_t) const { not_built("the head point"); }
void World::tip_pass_launch(std::size_t, std::size_t) { not_built("the pass launch"); }

}  // namespace kovo_sim
