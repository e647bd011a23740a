// The small selections the career lists and the match preparation share: a run of nicknames of
// one category, the created players a match may draw, the challenge events of a range and the
// crew's seats. Each answers a new list in the order its rule gives; nothing is sorted or
// deduplicated beyond that.
//
// Ranges are half-open [first, end). Callers pass event ranges within the 17 city events and
// nickname ranges within the nickname table; a range past them is cut to the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::story {

// From record `start` on, the consecutive records whose category is `key`; the run ends at the
// first record of another category, at a category of 255 or at `end`. Empty when record `start`
// does not match.
[[nodiscard]] std::vector<std::size_t> nickname_run(std::span<const kovo_assets::db::Nickname> nicknames,
                                                    std::size_t start, std::size_t end, std::uint8_t key);

// The player ids (234 + slot) of the created ballers, in list order, whose slot is 0..5 and whose
// id is not `excluded`.
[[nodiscard]] std::vector<std::uint16_t> match_ballers(
    std::span<const kovo_sim::career::story::CreatedBaller> ballers, std::optional<std::uint16_t> excluded);

// The challenge events (kind 2, events 10..16) of [first, end), ascending.
[[nodiscard]] std::vector<std::uint8_t> challenge_events(std::size_t first, std::size_t end);

// The first `count` ids of the crew; all of them when it is shorter.
[[nodiscard]] std::vector<std::uint16_t> crew_seats(std::span<const std::uint16_t> crew, std::size_t count);

}  // namespace kovo_game::story
