/*
 * Answers the map's and city pages' cursor questions from the constant tables and the story's
 * state, changing neither. A city page has two numberings, the slot grid from `rows` and the event
 * list from `story::city_rows`; `city_step` goes from list to grid, moves there, and goes back.
 */
#include "kovo_game/map_view.hpp"

#include <algorithm>

#include "kovo_game/story/rows.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::map_view {

std::vector<Slots> rows(std::size_t city) {
  std::vector<Slots> out;
  for (const Row& r : ROWS)
    if (r.city == city) out.emplace_back(r.left, r.right);
  return out;
}

bool row_available(const story::Story& story, std::size_t row) {
  if (row >= ROW_CITIES.size()) return false;
  for (const std::uint8_t e : kovo_sim::career::story::city_events(ROW_CITIES[row]))
    if (story.visible(e) && story.open(e)) return true;
  return false;
}

std::optional<std::size_t> city_step(std::size_t city, std::size_t index, std::int32_t dx, std::int32_t dy) {
  const std::vector<Slots> r = rows(city);
  const std::vector<std::uint8_t> list = story::city_rows(city);
  if (index >= list.size() || r.empty()) return std::nullopt;
  const std::uint8_t e = list[index];
  std::optional<std::size_t> row;
  std::size_t column = 0;
  for (std::size_t k = 0; k < r.size() && !row; ++k) {
    if (r[k].first == e) {
      row = k;
      column = 0;
    } else if (r[k].second == e) {
      row = k;
      column = 1;
    }
  }
  if (!row) return std::nullopt;
  const std::int64_t last = static_cast<std::int64_t>(r.size()) - 1;
  // Widened to signed 64 bits and clamped before the cast, so moving up from row 0 stays at 0
  // instead of wrapping.
  const auto target = static_cast<std::size_t>(std::clamp<std::int64_t>(std::int64_t(*row) + dy, 0, last));
  const std::size_t wanted = std::int64_t(column) + dx > 0 ? 1 : 0;
  const auto slot = [&](std::size_t c) { return c == 0 ? r[target].first : r[target].second; };
  std::optional<std::uint8_t> landed = slot(wanted);
  // From event 12 in city 0 (row 1, right), one row down has only event 4 on the left: slots 1 and
  // 1 are empty, so slot 0 is taken.
  if (!landed) landed = slot(column);
  if (!landed) landed = slot(0);
  if (!landed) return std::nullopt;
  const auto at = std::find(list.begin(), list.end(), *landed);
  return static_cast<std::size_t>(at - list.begin());
}

}  // namespace kovo_game::map_view
