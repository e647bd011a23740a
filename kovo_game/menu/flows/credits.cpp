/*
 * Plays the rolling credits from one system that looks at the top menu page. Shared state is the
 * roll in Menus and a system-local start time; both are dropped when another page is on top, so
 * reopening starts from the beginning. While the page shows, the roll advances in fixed steps
 * towards the real time since that start.
 */
#include "kovo_game/menu/flows/credits.hpp"

#include <variant>

#include "engine/app/log.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/misses.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/transitions/transition.hpp"

namespace kovo_game::credits {

namespace {

constexpr double kStep = 1.0 / 60.0;  // a step of the roll, in real seconds

bool credits_page(const menu::Page& page) {
  return page.kind == menu::PageKind::Credits || page.kind == menu::PageKind::CreditsRoll;
}

}  // namespace

void run(engine::World& world, engine::Local<std::optional<double>> built) {
  auto& menus = world.resource<menu::Menus>();
  const menu::Page& top = menus.top().page;
  if (top.kind != menu::PageKind::CreditsRoll) {
    menus.credits.reset();
    built->reset();
    return;
  }
  // Returning before the clock is read means a roll opened during a screen change takes its start
  // time once the change is idle or arriving.
  if (const auto* change = world.find_resource<transition::Transition>();
      change != nullptr && !std::holds_alternative<transition::phase::Idle>(change->phase) &&
      !std::holds_alternative<transition::phase::Arriving>(change->phase)) {
    return;
  }
  const double now = world.resource<engine::RealTime>().elapsed_secs_f64();
  const std::uint8_t variant = top.byte();
  // A different variant byte on the page also rebuilds the roll and restarts its time.
  if (!menus.credits || menus.credits->variant != variant || !*built) {
    Roll roll;
    roll.variant = variant;
    // A disc without its credits warns once, however often the page opens.
    if (auto* disc = world.find_resource<setup::Disc>()) {
      if (auto file = misses::read_once(world.find_resource<misses::Misses>(), "credits", "", kFile,
                                        [&] { return disc->iso.read(kFile); }))
        roll.rows = rows_of(*file, variant);
    }
    menus.credits = std::move(roll);
    *built = now;
  }
  const auto* look = world.find_resource<look::Look>();
  if (look == nullptr) return;
  Roll& roll = *menus.credits;
  const double elapsed = now - **built;
  roll.clock = std::max(roll.clock, 0.0);
  // Whole steps catch up with real time: at 0.04 s elapsed a new roll takes two (0.0167, 0.0333)
  // and leaves the rest for a later frame.
  while (elapsed >= roll.clock + kStep && !roll.finished) {
    roll.clock += kStep;
    roll.step(*look);
  }
  // From here `top` must not be read, as popping destroys the page it refers to. The bottom page
  // stays even if it is a credits page.
  if (!roll.finished) return;
  while (menus.stack.size() > 1 && credits_page(menus.top().page)) menus.stack.pop_back();
  menus.credits.reset();
}

void CreditsPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(misses::Misses{});
  app.add_systems(engine::Update, engine::system(run).run_if(engine::in_state(Screen::Menu)));
}

}  // namespace kovo_game::credits
