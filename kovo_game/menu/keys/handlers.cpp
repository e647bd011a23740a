/*
 * Gives the key functions of the separate pages one common signature, taking the navigation state
 * and the page and passing on just the members that function needs. The page argument is used by
 * the wizard alone.
 */
#include "kovo_game/menu/keys/handlers.hpp"

#include <algorithm>

#include "kovo_game/menu/keys/page_keys.hpp"
#include "kovo_game/menu/keys/questions.hpp"

namespace kovo_game::menu::handlers {

void rewards(Nav& nav, const Page&) {
  rewards_keys(nav.input, nav.menus, nav.save, nav.disc, nav.look, nav.message);
}

void moves(Nav& nav, const Page&) {
  moves_keys(nav.input, nav.menus, nav.editing, nav.save, nav.disc, nav.message);
}

void options(Nav& nav, const Page&) {
  options_keys(nav.input, nav.menus, nav.save, nav.options, nav.volumes, nav.pads, nav.setup);
}

void trax(Nav& nav, const Page&) {
  // Stands in when there are no sounds. Being static, it outlives the call, so the reference
  // handed on does not dangle.
  static const audio::Sounds kNoSounds{};
  trax_keys(nav.input, nav.menus, nav.options, nav.sounds != nullptr ? *nav.sounds : kNoSounds, nav.preview);
}

void credits(Nav& nav, const Page&) { credits_keys(nav.input, nav.menus); }

void baller_editor(Nav& nav, const Page&) {
  editor_keys(nav.input, nav.menus, nav.editing, nav.save, nav.message, nav.look);
}

void baller_wizard(Nav& nav, const Page& page) {
  // The step is limited to 8 before it is narrowed: 300 becomes 8, where a bare cast would give
  // 44.
  wizard_keys(nav.input, nav.menus, nav.editing, nav.save.story, nav.typing, nav.message, nav.look,
              page.first, static_cast<std::uint8_t>(std::min<std::uint64_t>(page.second, 8)));
}

void baller_ask(Nav& nav, const Page&) {
  cab_ask_keys(nav.input, nav.menus, nav.editing, nav.save, nav.disc.players, nav.message);
}

}  // namespace kovo_game::menu::handlers
