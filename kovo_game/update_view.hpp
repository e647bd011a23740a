// The Update Team offer's page: the crew on one side, the candidates on the other, each side a
// grid of two columns of up to five tiles.
#pragma once

#include <cstdint>

namespace kovo_game::update_view {

// The cursor after a move on a side of `count` entries: right adds 1, left takes 1 away (not
// below 0), up takes 2 away (not from the first row), down adds 2; a diagonal or no move keeps
// it, and so does a result outside the first min(count, 5) cells. Nothing wraps around.
[[nodiscard]] std::uint64_t step(std::uint64_t cursor, std::int32_t dx, std::int32_t dy, std::uint64_t count);

}  // namespace kovo_game::update_view
