// The client's side of a lessons match: the running lesson's progress, replaced by a new run on
// every entry to Playing, and which records user a lesson counts for.
#pragma once

#include "kovo_sim/career/referee.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::setup {
struct MatchSetup;
}

namespace kovo_game::school {

struct LessonRun {
  kovo_sim::career::school::Run run;
};

// Whether a lesson played with `setup` counts for a records user: never in a match the computer
// plays alone or online, nor with other than one seat. The user is the records user named by the
// first seat's name (none without one); when he is not already the lessons user he is selected.
[[nodiscard]] bool bind_for_setup(kovo_sim::career::story::Story& story, const setup::MatchSetup& setup);

}  // namespace kovo_game::school
