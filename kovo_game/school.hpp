// The client's side of a lessons match: the running lesson's progress, replaced by a new run on
// every entry to Playing.
#pragma once

#include "kovo_sim/career/referee.hpp"

namespace kovo_game::school {

struct LessonRun {
  kovo_sim::career::school::Run run;
};

}  // namespace kovo_game::school
