/*
 * Ties an offline, single-seat lesson to a records user, selecting again only when the stored
 * choice differs.
 */
#include "kovo_game/school.hpp"

#include "kovo_game/setup.hpp"

namespace kovo_game::school {

bool bind_for_setup(kovo_sim::career::story::Story& story, const setup::MatchSetup& setup) {
  if (setup.online || setup.computer_only || setup.seats.size() != 1) return false;
  std::optional<std::size_t> user;
  if (!setup.user_names.empty() && setup.user_names.front())
    user = story.records.user(*setup.user_names.front());
  // Without a user, an empty school_user matches only once a selection has been made.
  if (story.school_user_selected) {
    const bool same =
        user ? story.school_user == story.records.users[*user].name : !story.school_user.has_value();
    if (same) return true;
  }
  return story.select_school_user(user);
}

}  // namespace kovo_game::school
