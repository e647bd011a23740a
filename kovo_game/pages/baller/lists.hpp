// The option lists a created-baller wizard or editor row steps through (builds, faces, hair and
// facial hair styles, outfits, skills, shoes), named from the disc's front-end texts, with the
// index of the baller's current choice.
//
// Every name is one line of a front-end text file with the white space around it removed; a
// missing file or line gives the list's fallback. A line of only spaces is an empty name.
//
//   list          file                   line of entry i                         fallback
//   build, male   createplyr_build.txt   7 + i, i = 0..3                         "Build"
//   build, female createplyr_build.txt   12, 13                                  "Build"
//   look          createplyr_look.txt    3 + i (male), 21 + i (female)           "Look"
//   hair          editplyr_hair.txt      2 + i (male), 20 + i (female), 0..H     "Hair"
//   facial hair   editplyr_facial.txt    2 + i, i = 0..F                         "Facial Hair"
//   outfit        editplyr_clothes.txt   below                                   "Outfit"
//   skill         text ids 283 + i (common_fe.txt lines 27..33)                  "Skill"
//   shoes         editplyr_shoes.txt     2 + i, i = 0..19                        "Style"
// Outfit names: a counter k counts the outfits below 54 met so far; an outfit below 54 is line
// 6 + 9 x build + k, an outfit o of 54..81 line OUTFIT_LINES[o - 54], anything above line 87.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "kovo_assets/art/font.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/pages/baller/editing.hpp"

namespace kovo_game::cab_view {

using ballers::CreatedBaller;

inline constexpr std::array<std::uint8_t, 28> OUTFIT_LINES{84, 80, 69, 61, 62, 82, 72, 74, 68, 76,
                                                           63, 71, 75, 60, 67, 77, 73, 83, 85, 78,
                                                           81, 64, 70, 66, 79, 65, 86, 87};

// A list's names and the entry of the baller's current choice.
struct Options {
  std::vector<std::string> names;
  std::size_t current = 0;
  friend bool operator==(const Options&, const Options&) = default;
};

// The options of row kind 0 (build), 1 (look), 2 (hair), 3 (facial hair), 4 (outfit, over
// ballers::outfit_list with `extras`) or 5 (skill names); kinds 6 and above have none.
[[nodiscard]] Options list(const look::Look& look, const CreatedBaller& baller, std::uint8_t kind,
                           const ballers::OutfitExtras& extras);
// The twenty shoe styles, current at the shoes' row.
[[nodiscard]] Options shoe_list(const look::Look& look, const CreatedBaller& baller);
// The names of an outfit list for `build` (capped at 5).
[[nodiscard]] std::vector<std::string> outfit_names(const look::Look& look, std::size_t build,
                                                    const std::vector<std::uint8_t>& outfits);

// --- Layout rows ---------------------------------------------------------------------------------

// The ids of the layout's kind-10 elements whose property 33 is `group`, ordered by property 34
// (0 without it) and then id.
[[nodiscard]] std::vector<std::uint32_t> list_rows(const std::vector<kovo_assets::font::Element>& layout,
                                                   std::uint32_t group);
// The skill section's elements (kind 10, property 33 of 20) as (property 34 or 0, id, x or 0), in
// layout order.
using SkillSpot = std::tuple<std::uint32_t, std::uint32_t, std::int32_t>;
[[nodiscard]] std::vector<SkillSpot> skills_rows(const std::vector<kovo_assets::font::Element>& layout);

// Line `line` of "createplyr_name.txt", else the fallback.
[[nodiscard]] std::string name_panel(const look::Look& look, std::size_t line, std::string_view fallback);

}  // namespace kovo_game::cab_view
