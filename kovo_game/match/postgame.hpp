// The plain-text result pages shown when the post-match boards have nothing to draw, and the
// one-line texts of the story's notices. Both only build text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_sim/career/story.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::game {

// The result pages, each a list of lines: the top ballers, the box score per player, the two
// sides compared and, when the match settled any notice lines, the rewards. Player names and
// counters are in world player order; a list shorter than the world's reads as empty names and
// zeros. `winner` is 0 or 1 (anything else is a broken invariant).
[[nodiscard]] std::vector<std::vector<std::string>> postgame_pages(
    const kovo_sim::World& world, const Stats& stats, std::span<const std::string> player_names,
    const setup::TeamNames& sides, std::uint8_t winner, std::span<const std::string> notice_lines);

// A notice's line. The story is read for the reputation and development-point totals only.
[[nodiscard]] std::string describe_notice(const kovo_sim::career::story::Notice& notice,
                                          const kovo_sim::career::story::Story& story);

// The name of a tournament stage: bracket shape 0..4 and stage index; empty for any other shape.
[[nodiscard]] std::string_view stage_name(std::uint8_t shape, std::uint8_t stage);

// `text` padded with spaces to `width` characters (Unicode scalar values) on the right (`left`)
// or on the left; a longer text is kept whole.
[[nodiscard]] std::string pad(std::string_view text, std::size_t width, bool left);

}  // namespace kovo_game::game
