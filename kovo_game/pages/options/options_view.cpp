/*
 * Filters a screen layout down to its row nodes; one without a number or position is kept with
 * zeros, so no row goes missing from the result.
 */
#include "kovo_game/pages/options/options_view.hpp"

namespace kovo_game::options_view {

namespace {
constexpr std::uint8_t kRowKind = 10;
constexpr std::uint16_t kRole = 33, kRowNode = 55, kNumber = 34;
}  // namespace

std::vector<std::pair<std::uint32_t, kovo_assets::font::Position>> nodes(
    std::span<const kovo_assets::font::Element> elements) {
  std::vector<std::pair<std::uint32_t, kovo_assets::font::Position>> out;
  for (const auto& e : elements) {
    if (e.kind != kRowKind) continue;
    const auto role = e.props.find(kRole);
    // The end test must come first, because an element without this property has no value to
    // compare.
    if (role == e.props.end() || role->second != kRowNode) continue;
    const auto number = e.props.find(kNumber);
    out.emplace_back(number == e.props.end() ? 0u : number->second,
                     e.position().value_or(kovo_assets::font::Position{}));
  }
  return out;
}

}  // namespace kovo_game::options_view
