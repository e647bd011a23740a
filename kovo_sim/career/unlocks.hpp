// Unlock steps of the story that more than one grant shares.
#pragma once

#include "kovo_sim/career/story.hpp"

namespace kovo_sim::career::story {

// What owning court 10's card does besides, wherever it is bought or granted (Story::buy with
// kind 1 and id 10, and the rewards' cheat, event and region grants): default settings when the
// story has none, the song of bit 11 switched off in them, and the same bit marked in
// story_flags for the options to follow.
void open_court_ten(Story& story);

}  // namespace kovo_sim::career::story
