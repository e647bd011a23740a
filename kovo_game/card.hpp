// The save dialogs' side of the disc texts: the console's "memcard_ps2.txt" speaks of a memory
// card, and this client saves to a file on the PC.
#pragma once

#include <string>
#include <vector>

namespace kovo_game::card {

// Rewrites, in place, the lines of "memcard_ps2.txt" (line i = string id i) that speak of the
// memory card with their PC wording; every other line keeps the disc's text, and lines past the
// list's end are not added.
void to_pc(std::vector<std::string>& lines);

}  // namespace kovo_game::card
