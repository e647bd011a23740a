// The editor art: pictures cut once at start-up from the first sheet of "/FE/XACOMMON.BIN" and
// of "/FE/XAFESCRN.BIN" into `CabArt` (the fields are listed where it is declared). A file that
// cannot be read counts as having no sheet and leaves its parts empty; nothing is logged, and the
// resource is always inserted.
#pragma once

#include "engine/app/asset.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/pages/baller/panel.hpp"

namespace kovo_game::cab_view {

// The art cut from the disc image.
[[nodiscard]] CabArt make_art(kovo_assets::iso::Iso& iso, engine::Assets<engine::Image>& images);
// Frame `frame` of sprite row `row` of a sheet as an image with its size; none when the sheet
// lacks it or it cannot be cut.
[[nodiscard]] OptPicture cut(const kovo_assets::ssh::Sheet& sheet, std::size_t row, std::size_t frame,
                             engine::Assets<engine::Image>& images);

// Inserts `CabArt`. Runs once in Startup with the other front-end art.
void start(engine::Commands commands, engine::ResMut<setup::Disc> disc,
           engine::ResMut<engine::Assets<engine::Image>> images);

}  // namespace kovo_game::cab_view
