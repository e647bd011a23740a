// The shell options' follow-up of the songs a story change switched off: some rewards mark
// soundtrack songs in the story's story_flags (never saved); each frame the marks are carried over
// into the options' song mask and the audio's copy of the soundtrack settings, so the change holds
// at once in the menus and in matches. The options plugin runs it in Update.
#pragma once

#include "engine/ecs/system.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/settings/options.hpp"

namespace kovo_game::options {

// When the story marks songs: clears their bits in the options' song mask, clears the marks, and
// copies the mask and the two soundtrack switches (bytes 23 and 25) into audio::Sounds. Nothing
// at all while no song is marked, or without the save or the options.
void follow_switched_songs(engine::OptResMut<story::Save> save, engine::OptResMut<Options> options,
                           engine::OptResMut<audio::Sounds> sounds);

}  // namespace kovo_game::options
