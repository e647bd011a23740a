// The career pages' own moves and confirm actions: the career slots, the premade ballers, the
// question after the create-a-baller wizard, the city map and the cities, the event intros, the
// line-up, the Update Team offer, the completion page and the tournament bracket.
//
// Navigation calls career_pages on a frame in which back was not pressed and the top page is one
// of these (its back rules are navigation's own); the function moves the cursor of the pages that
// have their own grid (ChooseBaller, City, UpdateTeam stages 1 and 2), steps PremadeBaller with
// the shoulders, and carries out confirm, emptying the message first. Refusals are messages and
// change nothing else. The story changes only through its own operations and is then stored.
#pragma once

#include <cstdint>
#include <optional>

#include "kovo_game/data/session.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/pages/baller/editing.hpp"

namespace kovo_game::menu {

// Whether career_pages handles `kind`.
[[nodiscard]] bool is_career_page(PageKind kind);

// One frame of the career page on top; false (and nothing done) when the top is no career page.
bool career_pages(const MenuInput& input, Menus& menus, story::Save& save, const setup::Disc& disc,
                  story::Running& running, ballers::Editing& editing, Message& message,
                  setup::MatchSetup& setup, session::Session* session);

// The map's cursor rows stand for the cities 0, 2, 1, 3, 4, 5.
[[nodiscard]] std::uint64_t map_city(std::uint64_t row);

// The premade baller's development-point budget: a new career's baller gets what is left of it
// after the premade's charges.
inline constexpr std::uint32_t kPremadeBudget = 1500;

}  // namespace kovo_game::menu
