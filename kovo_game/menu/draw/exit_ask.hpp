// The question over the menus' top page that asks whether to go back to the main menu.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"

namespace kovo_game::exit_ask {

// The dialog box: "Exit\nto Main Menu?" over "Yes" and "No" (or the disc's texts) in font 2,
// answer `selected` highlighted, the screen behind dimmed by 0.55; `frames` drives the blink.
[[nodiscard]] std::vector<look::Piece> pieces(const look::Look& look, const boards::Gm& gm,
                                              look::Labels& labels, engine::Assets<engine::Image>& images,
                                              boards::Panels& panels, std::size_t selected,
                                              std::uint64_t frames);

}  // namespace kovo_game::exit_ask
