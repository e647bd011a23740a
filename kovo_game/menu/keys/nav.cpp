/*
 * Answers two questions for the page actions: how many items the top page has, and which item a
 * step on a screen's layout leads to.
 */
#include "kovo_game/menu/keys/nav.hpp"

#include <algorithm>

#include "kovo_game/look/rows.hpp"
#include "kovo_game/menu/stack/items.hpp"

namespace kovo_game::menu {

std::size_t item_count(const Nav& nav) {
  // The count comes from building the page's items from these sources, so it follows their present
  // state.
  const ItemSources from{nav.menus,   nav.disc,           nav.setup,    nav.save,          nav.options,
                         nav.volumes, nav.pads.vibration, &nav.editing, &nav.team_editing, nav.online_form};
  return items(nav.menus.top().page, from).size();
}

std::optional<std::uint64_t> layout_step(const look::Look* look, std::uint16_t screen, std::uint64_t cursor,
                                         std::uint64_t count, int direction) {
  if (look == nullptr) return std::nullopt;
  const auto layout = std::find_if(look->layouts.begin(), look->layouts.end(), [&](const auto& l) {
    return l.class_ == static_cast<std::int32_t>(screen);
  });
  if (layout == look->layouts.end()) return std::nullopt;
  // The filter keeps the step off items at or past count, which the layout may still hold.
  return look::screen_step_filtered(*layout, cursor, count, direction,
                                    [count](std::uint64_t item) { return item < count; });
}

}  // namespace kovo_game::menu
