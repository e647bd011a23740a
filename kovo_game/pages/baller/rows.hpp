// One press on a row of the creation wizard or the baller editor, the outfits a baller may wear,
// the created-baller slot rows and the editor's item texts.
//
// Row kinds (wizard steps):        first step `a`           second step `b`
//   0 body                         build                    height row
//   1 face                         look
//   2 hair                         hair style               hair colour 0..7
//   3 facial hair                  facial hair style        facial hair colour 0..5
//   4 clothes                      outfit                   outfit colour 0..2
//   5 skills                       highlighted skill        level of that skill
//   6, 7 first and last name       (typed)
//   8 icon                                                  icon 0..6
// Every step is clamped: no press can push a value out of its range.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs/system.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/pages/baller/editing.hpp"

namespace kovo_game::ballers {

// The order the face row steps through the looks.
inline constexpr std::array<std::uint8_t, 18> kMaleLooks{15, 13, 8,  14, 2,  6, 9, 17, 11,
                                                         5,  1,  10, 3,  16, 4, 0, 7,  12};
inline constexpr std::array<std::uint8_t, 6> kFemaleLooks{3, 4, 0, 5, 1, 2};
// The outfit of each reward index 0..24 (a jersey card's value).
inline constexpr std::array<std::uint8_t, 25> kRewardOutfits{
    56, 62, 77, 68, 73, 55, 79, 75, 69, 64, 54, 74, 58, 66, 57, 60, 61, 65, 72, 59, 76, 78, 70, 63, 67};
inline constexpr std::uint8_t kTeamJerseyOutfit = 80;  // his created team's jersey
inline constexpr std::uint8_t kEventOutfit = 81;       // earned by clearing city event 10
inline constexpr std::uint8_t kLegendOutfit = 71;      // tied to roster record 167
inline constexpr std::array<std::string_view, 7> kSkillNames{"Shots",  "Dunks",   "Power",   "Blocks",
                                                             "Steals", "Handles", "Rebounds"};

// The look order of his sex.
[[nodiscard]] std::span<const std::uint8_t> look_order(const CreatedBaller& baller);
// The (looks, hair styles, facial hair styles) his build offers.
[[nodiscard]] std::array<std::size_t, 3> kit_counts(const CreatedBaller& baller);

// Applies one press of row `kind` to the edited baller; nothing without a baller, except that the
// skills row still moves its highlight.
void wizard_move(Editing& editing, std::uint8_t kind, std::int32_t a, std::int32_t b);

// 81 when he cleared event 10, 80 when he is a created team's sixth man, his build's nine, then
// the extras' reward outfits.
[[nodiscard]] std::vector<std::uint8_t> outfit_list(const CreatedBaller& baller, const OutfitExtras& extras);

// The extras of the baller from the story and the disc's player and card tables: the reward
// outfits whose jersey card (kind 3) is free or owned, outfit 71 unless record 167 is a locked
// hidden player, his created team and whether his career cleared event 10.
[[nodiscard]] OutfitExtras outfit_extras(const CreatedBaller& baller, const Story& story,
                                         std::span<const kovo_assets::db::Player> players,
                                         std::span<const kovo_assets::db::Card> cards);
// The engine system keeping Editing.extras up to date while a baller is edited; it writes (and so
// marks the edit changed) only when the extras differ. Without the disc's tables the extras are
// empty.
void refresh_outfit_extras(engine::ResMut<Editing> editing, engine::Res<story::Save> save,
                           engine::OptRes<setup::Disc> disc);

// The created-baller slot page: "1. <name>" for slots 0..5 from records 234..239, marked
// "  (premade)" where the story has no baller of the slot, then "Back". A missing record shows
// its number and an empty name.
[[nodiscard]] std::vector<std::string> slot_items(std::span<const kovo_assets::db::Player> players,
                                                  const Story& story);

// The seventeen item texts of the baller editor, `skill` (0..6) being the highlighted skill; a
// skill past 6 is our bug.
[[nodiscard]] std::vector<std::string> rows(const CreatedBaller& baller, std::size_t skill,
                                            const Editing& editing);

}  // namespace kovo_game::ballers
