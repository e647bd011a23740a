/*
 * Copies selected indices or ids out of the caller's tables into fresh vectors. The functions keep
 * no state and do not call each other, so they can be used in any order. Range ends are cut before
 * a loop starts, and a start at or past the cut gives an empty list.
 */
#include "kovo_game/data/story/select.hpp"

#include <algorithm>

namespace kovo_game::story {

namespace {

namespace career = kovo_sim::career::story;

constexpr std::uint8_t kNoCategory = 255;
constexpr std::size_t kOfferedSlots = 6;  // the pages offer created-player slots 0..5

}  // namespace

std::vector<std::size_t> nickname_run(std::span<const kovo_assets::db::Nickname> nicknames, std::size_t start,
                                      std::size_t end, std::uint8_t key) {
  std::vector<std::size_t> run;
  const std::size_t stop = std::min(end, nicknames.size());
  for (std::size_t i = start; i < stop; ++i) {
    const std::uint8_t category = nicknames[i].category;
    // A category of 255 ends the run even when `key` is 255 too, so that value never matches
    // itself.
    if (category == kNoCategory || category != key) break;
    run.push_back(i);
  }
  return run;
}

std::vector<std::uint16_t> match_ballers(std::span<const career::CreatedBaller> ballers,
                                         std::optional<std::uint16_t> excluded) {
  std::vector<std::uint16_t> ids;
  ids.reserve(ballers.size());
  for (const career::CreatedBaller& b : ballers) {
    if (b.slot >= kOfferedSlots) continue;
    // Slot 3 becomes 234 + 3 = 237. Higher slots were skipped above, so the ids stay within
    // 234..239.
    const auto id = static_cast<std::uint16_t>(career::kFirstCreatedPlayer + b.slot);
    if (excluded && *excluded == id) continue;
    ids.push_back(id);
  }
  return ids;
}

std::vector<std::uint8_t> challenge_events(std::size_t first, std::size_t end) {
  std::vector<std::uint8_t> events;
  const std::size_t stop = std::min(end, career::kEventsCount);
  for (std::size_t e = first; e < stop; ++e) {
    if (career::EVENTS[e].kind == career::EventKind::Challenge)
      events.push_back(static_cast<std::uint8_t>(e));
  }
  return events;
}

std::vector<std::uint16_t> crew_seats(std::span<const std::uint16_t> crew, std::size_t count) {
  // Cutting the count first keeps the end iterator inside the span: a count of 5 on a crew of 3
  // copies 3.
  const std::size_t n = std::min(count, crew.size());
  return {crew.begin(), crew.begin() + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace kovo_game::story
