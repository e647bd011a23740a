// match/boards/: the post-match boards: their plan, hook-ups, painter and drawing.
//
// The post-match boards' planner for the results, and the small text rules that the boards, their
// painter and the match flow share: a text's lines, a text block's height, points with their commas, and a
// list of names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/match/boards/post_game.hpp"

namespace kovo_game::game {
struct Stats;
}
namespace kovo_game::look {
struct Look;
}

namespace kovo_game::boards {

// The results' planner: `plan` over the look's fonts (none without the look).
[[nodiscard]] std::vector<Board> plan_for_results(const Report& report, const setup::Disc& disc,
                                                  const look::Look* look, const Gm* gm);

// On entering a match: no board of an earlier match is left to show.
void clear(engine::ResMut<PostGame> post);

// --- Texts ---

// The lines of a disc text: split at every backslash-n pair (the disc's escaped line break), then
// at every newline. An empty text is one empty line. The views point into `text`.
[[nodiscard]] std::vector<std::string_view> lines_of(std::string_view text);

// The height of a text block in font `font`: (lines - 1) x the font's line advance + its first
// line's height, or 20 a line when `fonts` has no such font.
[[nodiscard]] float height(std::span<const kovo_assets::font::Font> fonts, std::string_view text,
                           std::size_t font);

// The digits of `value` with a comma before every group of three from the right: 1,000,000.
[[nodiscard]] std::string number(std::uint32_t value);

// The names in order: ", " before the second, ",\n" before every later one ("A, B,\nC").
[[nodiscard]] std::string joined(std::span<const std::string> names);

// The counters of world player `player`; a column shorter than the index reads 0.
[[nodiscard]] Line6 line_of(const game::Stats& stats, std::size_t player);

}  // namespace kovo_game::boards
