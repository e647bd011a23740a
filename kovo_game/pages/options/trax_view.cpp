/*
 * Builds the row list of a song page and a debug text for a row. An Experience row opens the list
 * and Rotation and Exit close it; the flag chooses between fifteen songs and nine groups.
 */
#include "kovo_game/pages/options/trax_view.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

namespace kovo_game::trax_view {

namespace {

// The song groups' (bit, label) in the playlist's order.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 9> kGroups{
    {{21, 11}, {20, 10}, {22, 12}, {23, 13}, {24, 14}, {25, 15}, {26, 16}, {27, 17}, {28, 20}}};

}  // namespace

std::vector<Row> rows(bool experience) {
  std::vector<Row> out{{Row::Kind::Experience}};
  if (experience) {
    // Bits 0 to 12 use labels 21 to 33; the last two jump to 36 and 37, hence their own lines.
    for (std::uint32_t i = 0; i <= 12; ++i) out.push_back({Row::Kind::Song, 21 + i, i});
    out.push_back({Row::Kind::Song, 36, 13});
    out.push_back({Row::Kind::Song, 37, 14});
  } else {
    // The table stores the bit first, the row takes the label first.
    for (const auto& [bit, label] : kGroups) out.push_back({Row::Kind::Song, label, bit});
  }
  out.push_back({Row::Kind::Rotation});
  out.push_back({Row::Kind::Exit});
  return out;
}

std::string debug_text(const Row& row) {
  switch (row.kind) {
    case Row::Kind::Experience:
      return "Experience";
    case Row::Kind::Song:
      return fmt::format("Song {{ label: {}, bit: {} }}", row.label, row.bit);
    case Row::Kind::Rotation:
      return "Rotation";
    default:
      return "Exit";
  }
}

}  // namespace kovo_game::trax_view
