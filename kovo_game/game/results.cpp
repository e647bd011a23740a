#include "kovo_game/game/results.hpp"

#include "base/panic.hpp"

#include <fmt/format.h>

namespace kovo_game::game {

std::string_view lesson_name(std::uint64_t lesson) {
  if (lesson >= kLessonNames.size())
    throw kovo_base::Panic(fmt::format("lesson {} is past lesson 25", lesson));
  return kLessonNames[lesson];
}

std::optional<std::uint8_t> boss_move(std::uint16_t player) {
  switch (player) {
    case 159:
      return 41;
    case 173:
      return 40;
    case 175:
      return 47;
    default:
      return std::nullopt;
  }
}

std::vector<std::string> quit_rows(const boards::Gm& gm, std::uint8_t kind) {
  std::vector<std::string> rows{gm.text(2), gm.text(3)};
  if ((kind & 6) == 2) rows.push_back(gm.text(0x580E));
  return rows;
}

}  // namespace kovo_game::game
