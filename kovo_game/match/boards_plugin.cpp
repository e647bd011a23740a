#include "kovo_game/match/boards_plugin.hpp"

#include "engine/ecs/state.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/look/portraits.hpp"
#include "kovo_game/match/boards/boards.hpp"
#include "kovo_game/match/boards/draw.hpp"
#include "kovo_game/match/results.hpp"

namespace kovo_game::boards {

void BoardsPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(PostGame{});
  app.insert_resource_if_absent(look::Labels{});
  // One cache of inked panels for the menus' dialogs over their pages (the save dialog, the team
  // builder's steps) and the boot screen's, which draw only while it is there.
  app.insert_resource_if_absent(Panels{});
  app.add_systems(engine::Startup, engine::system(start).named("boards::start"));
  app.add_systems(engine::OnEnter(Screen::Playing), engine::system(clear).named("boards::clear"));
  // After the results, which turn the pages and fill the end menu of this frame.
  app.add_systems(engine::Update, engine::chain(engine::system(draw).named("boards::draw"),
                                                engine::system(star).named("boards::star"))
                                      .after(game::results)
                                      .run_if(engine::in_state(Screen::Playing)));
  // The results ask the boards which pages a finished match gets.
  app.insert_resource_if_absent(game::SettleCalls{});
  auto& calls = app.world().resource<game::SettleCalls>();
  if (!calls.plan) calls.plan = plan_for_results;
}

}  // namespace kovo_game::boards
