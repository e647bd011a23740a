// The front end's key sounds: a press in the menus, or a sound a page asked for, plays a sound of
// the front end, through its sound-script engine when that is loaded, else straight from the
// front-end bank (each clip decoded once and kept for the run).
//
// The sounds: 4 back (Escape, Backspace, the pad's East or North), 9 confirm (Enter, Space, J,
// the pad's South or Start), 3 up or down, 2 left or right; a page's pending sound wins over any
// key of the frame.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/app/app.hpp"
#include "engine/app/asset.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/sound/sfx.hpp"
#include "kovo_game/sound/sources.hpp"

namespace kovo_game::audio {

// The sound of this frame: the page's pending one (taken), else the keys', else none.
[[nodiscard]] std::optional<std::uint16_t> menu_sound(const menu::MenuInput& input, menu::Menus* menus);

// Plays sound `n`: event (1, n) on the front end's engine when there is one; else clip n of the
// front-end bank at the effects volume, nothing when there is no bank or the clip does not decode.
void play_menu_sound(engine::Commands& commands, Sounds& sounds, engine::Assets<Pcm>& clips,
                     std::uint8_t effects_step, sfx::MenuSfx* menu_sfx, std::uint16_t n);

// Adds `menu_sounds` to Update, while the Screen is Menu (the audio plugin's key_sounds).
void add_menu_sounds(engine::App& app);

// Update while Menu.
void menu_sounds(menu::MenuInput input, engine::Commands commands, engine::ResMut<Sounds> sounds,
                 engine::ResMut<engine::Assets<Pcm>> clips, engine::OptRes<AudioSettings> settings,
                 engine::OptResMut<sfx::MenuSfx> menu_sfx, engine::OptResMut<menu::Menus> menus);

}  // namespace kovo_game::audio
