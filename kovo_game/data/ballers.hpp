// Created players in the roster: each of the story's created ballers plays as player record
// 234 + his slot, and these write him into that record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/disc/locale.hpp"
#include "kovo_game/data/random_names.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::ballers {

using CreatedBaller = kovo_sim::career::story::CreatedBaller;
using Story = kovo_sim::career::story::Story;

inline constexpr std::size_t kFirstRecord = 234;

// The skill level scale. Skill 0 is Shots, 1..6 Dunks, Power, Blocks, Steals, Handles and
// Rebounds. A rating is at level n when it is at most the n-th bound (Shots 9, 30, 50, 70, 80, 90;
// the others 0, 20, 40, 60, 80, 90), level 6 above 90; a bought level writes its fixed rating
// (Shots 9, 30, 50, 70, 80, 90, 98; the others 0, 20, 40, 60, 80, 90, 98). Levels past 6 are 6.
[[nodiscard]] std::uint8_t skill_level(std::size_t skill, std::uint8_t rating);
[[nodiscard]] std::uint8_t skill_rating(std::size_t skill, std::uint8_t level);
// Every skill at level 5 or 6 and at least one at the top level 6.
[[nodiscard]] bool max_skills(const CreatedBaller& baller);

// Writes the baller into his roster record: names, body, looks (a hair style of 0xFF is none, -1;
// a female baller has no facial hair), the outfit (colour x 16384 + outfit id, kept as its 16-bit
// pattern), shoes, the portrait (his icon, at most 6) and the seven skill ratings, with the threes
// rating from his Shots level and the speed from his build. Every other field stays. Each value
// goes into the record's typed field and into its column of `cells`.
void apply(kovo_assets::db::Player& record, const CreatedBaller& baller);

// The random names the name typing offers for a created baller, from the front-end texts
// "random_first.txt", "random_first_female.txt" and "random_last.txt" (names compared exactly;
// a later file of a name replaces an earlier one), in file order without empty lines and lines of
// exactly "n/a". A missing file leaves its list empty.
struct Names : typing::RandomNames {
  [[nodiscard]] static Names from(std::span<const kovo_assets::locale::LocaleText> texts);
  // From the disc's "/LOCALE/XLOC_FE.EUS"; three empty lists when it cannot be read.
  [[nodiscard]] static Names load(kovo_assets::iso::Iso& iso);
};

// Every created baller into his record. A table that holds record 234 but ends before the
// highest slot's record first grows to it with copies of record 234, each numbered by its place;
// a baller whose record is still missing is skipped.
void apply_all(std::vector<kovo_assets::db::Player>& players, const Story& story);

}  // namespace kovo_game::ballers
