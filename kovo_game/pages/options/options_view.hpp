// pages/options/: the options, soundtrack and controller pages.
//
// Where the options page and the career pages place their rows: the row nodes of a disc screen
// layout.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "kovo_assets/art/font.hpp"

namespace kovo_game::options_view {

// The elements of kind 10 whose property 33 is 55, in layout order: each one's property 34 (0
// when absent) and its position ((0, 0) when it has none).
[[nodiscard]] std::vector<std::pair<std::uint32_t, kovo_assets::font::Position>> nodes(
    std::span<const kovo_assets::font::Element> elements);

}  // namespace kovo_game::options_view
