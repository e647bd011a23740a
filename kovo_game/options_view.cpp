/*
 * Picks the row nodes out of a layout's elements: those of kind 10 whose property 33 is 55, each
 * paired with the number in its property 34, in the order the layout holds them.
 */
#include "kovo_game/options_view.hpp"

namespace kovo_game::options_view {

namespace {
constexpr std::uint8_t ROW_KIND = 10;
constexpr std::uint16_t ROLE = 33, ROW_NODE = 55, NUMBER = 34;
}  // namespace

std::vector<std::pair<std::uint32_t, kovo_assets::font::Position>> nodes(
    std::span<const kovo_assets::font::Element> elements) {
  std::vector<std::pair<std::uint32_t, kovo_assets::font::Position>> out;
  for (const auto& e : elements) {
    if (e.kind != ROW_KIND) continue;
    const auto role = e.props.find(ROLE);
    if (role == e.props.end() || role->second != ROW_NODE) continue;
    const auto number = e.props.find(NUMBER);
    // A row without a number counts as 0 and one without a position gets a default one, so no row
    // is dropped.
    out.emplace_back(number == e.props.end() ? 0u : number->second,
                     e.position().value_or(kovo_assets::font::Position{}));
  }
  return out;
}

std::vector<kovo_assets::font::Position> positions(std::span<const kovo_assets::font::Element> elements) {
  std::vector<kovo_assets::font::Position> out;
  for (const auto& [number, position] : nodes(elements)) out.push_back(position);
  return out;
}

}  // namespace kovo_game::options_view
