// The post-match boards' plugin, where the boards meet the results: it orders the boards' drawing
// after the results system and hands the results the boards' planner.
#pragma once

#include "engine/app/app.hpp"

namespace kovo_game::boards {

// Registers, in this order: `PostGame` with its default value (unless one is there already);
// the inked panels' cache `Panels` that the menus and the boot screen draw their dialogs with
// (likewise); `start` in Startup, which reads `Gm`; `clear` on entering Screen::Playing; and the
// drawing of the boards and of the star player, every frame of Screen::Playing after the results.
// It also hands the results (`game::SettleCalls::plan`, unless set already) the boards' planner.
struct BoardsPlugin {
  void build(engine::App& app);
};

}  // namespace kovo_game::boards
