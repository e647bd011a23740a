/*
 * Fills a pause::Dialog with the exit question and its two answers and hands it to pause::dialog
 * for the pieces, keeping nothing between calls.
 */
#include "kovo_game/menu/draw/exit_ask.hpp"

#include "kovo_game/look/dialog.hpp"

namespace kovo_game::exit_ask {

std::vector<look::Piece> pieces(const look::Look& look, const boards::Gm& gm, look::Labels& labels,
                                engine::Assets<engine::Image>& images, boards::Panels& panels,
                                std::size_t selected, std::uint64_t frames) {
  pause::Dialog d;
  d.title = look.text("common_fe.txt", 16).value_or("Exit\nto Main Menu?");
  // The order fixes the meaning of `selected`: 0 is Yes, 1 is No.
  d.rows = {look.text("common.txt", 2).value_or("Yes"), look.text("common.txt", 3).value_or("No")};
  d.font = 2;
  d.selected = selected;
  d.frames = frames;
  d.dim = 0.55f;
  return pause::dialog(look, gm, labels, images, panels, d);
}

}  // namespace kovo_game::exit_ask
