// The console game's load times (--original-load-times): whether the boot screen, the save waits
// and the match flow's waits last as long as on the console.
#pragma once

#include <atomic>

namespace kovo_game::pace {

// The console game's load times (--original-load-times): set once while the command line is read,
// only read afterwards (boot screen, save waits, the match flow's waits).
inline std::atomic<bool> ORIGINAL{false};

}  // namespace kovo_game::pace
