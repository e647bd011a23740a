// Names, keys and drawing heights of the GameCube titles' roster entries. The third title's roster
// step itself is `V3::roster` (v3.hpp); the first title's is `gc_v1::V1::roster`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/gamecube/gc_character/character.hpp"
#include "kovo_assets/gamecube/gc_character/records.hpp"

namespace kovo_assets::gc_character {

// A stored name made readable: the first of the prefixes "KtCM_", "Kt_", "KT_", "Kt" dropped (a
// text with none of them comes back unchanged); then with small letters present only "_" become
// spaces, else the "_"-separated words are written capitalised and joined by single spaces.
[[nodiscard]] std::string clean_name(std::string_view text);

// Gives every character its `key` and `id`. Keys are handed out guests first, then league players,
// legends and kovo players, then generic, then presets, each by record: the slug of the name
// (ASCII letters lowered, digits, "_" for any run of other characters, no "_" at either end), or
// "player_{player_id}" for an empty slug. A slug already handed out becomes "{slug}_{player_id}";
// when that is taken too, "_2", "_3", ... are appended to it until the key is free.
void assign_keys(std::vector<CharacterInfo>& characters);

// The height in inches to draw an imported character at: the roster's height (78 when it has
// none), scaled by the model's height over the title's stock height `units` when the model can be
// measured against it (third title only, units > 0; a 43- or 44-bone model only when a note says
// it was made rigid). 32-bit arithmetic, the product first.
[[nodiscard]] float model_height_in(const CharacterInfo& character, const character::Character& model,
                                    float units);

}  // namespace kovo_assets::gc_character
