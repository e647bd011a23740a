// The values the created-baller pages fill their layouts with each frame (the creation wizard,
// the baller editor and the premade page), their point texts and the questions they ask.
//
// Wizard steps 0..8 are drawn on layout screens 65, 67, 68, 69, 70, 71, 72, 72, 72; a step is the
// row kind of its list (0 body, 1 face, 2 hair, 3 facial hair, 4 clothes, 5 skills, 6 and 7 the
// names, 8 the icon). The editor's sections 0..4 (clothes, shoes, hair, facial hair, skills) use
// row kinds 4, 4, 2, 3 and 5.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_game/look/portraits.hpp"
#include "kovo_game/pages/baller/ask.hpp"
#include "kovo_game/pages/baller/editing.hpp"
#include "kovo_game/pages/baller/panel.hpp"

namespace kovo_game::cab_view {

inline constexpr std::array<std::uint32_t, 9> kWizardLayouts{65, 67, 68, 69, 70, 71, 72, 72, 72};
inline constexpr std::uint8_t kWizardSection = 255;

// A points text: line `line` of `file` (or the fallback) with "%1d" replaced by the points with
// their thousands commas, a minus sign before a negative amount; amounts are capped at 4294967295.
[[nodiscard]] std::string dp_words(const look::Look& look, std::string_view file, std::size_t line,
                                   std::string_view fallback, std::int64_t points);

// The premade page's values for roster record `index`; empty values without the record.
[[nodiscard]] Values premade_values(const look::Look& look, std::span<const kovo_assets::db::Player> players,
                                    std::size_t index);

// What one wizard step or editor section draws from.
struct WizardView {
  std::array<std::pair<bool, std::uint32_t>, 7> skill_prices{};
  ballers::CreatedBaller baller;
  ballers::OutfitExtras extras;
  std::uint64_t top = 0;        // the list's first shown entry
  std::uint64_t skill_row = 0;  // the highlighted skill
  std::int64_t item_price = 0;
  std::int64_t total = 0;
  std::uint64_t icon_top = 0;  // the icon list's first shown icon
  std::uint8_t section = kWizardSection;
  std::uint8_t step = 0;
};

// The values of one wizard step or editor section over its layout screen's elements.
[[nodiscard]] Values wizard_values(const look::Look& look, const Elements& layout, const WizardView& view,
                                   portraits::Portraits& portraits, engine::Assets<engine::Image>& images);

}  // namespace kovo_game::cab_view
