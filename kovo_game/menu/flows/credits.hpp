// The credits page's flow: once per menu frame the roll of the credits page (credits_view.hpp) is
// read from the disc, stepped by the real clock and, once finished, the credits pages are closed.
#pragma once

#include <optional>

#include "engine/app/app.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_game/pages/options/credits_view.hpp"

namespace kovo_game::credits {

// Once per menu frame: builds the roll for the credits page, steps it by the real clock while no
// screen change leaves or plays, and closes the credits pages when it has finished.
void run(engine::World& world, engine::Local<std::optional<double>> built);

// Adds `run` to Update while the Screen is Menu.
struct CreditsPlugin {
  void build(engine::App& app);
};

}  // namespace kovo_game::credits
