// The plain HUD's texts, used when the disc's HUD art is missing: the score line, the two meter
// lines and the turbo line, written every frame from the match. The text gauges come from the
// caller (`bar`: the bracketed gauge of a fill 0..1 over a number of characters).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/setup.hpp"

namespace kovo_sim {
class World;
}

namespace kovo_game::view {

using Bar = std::string (*)(float fill, std::size_t width);

// "   shot clock " and the seconds left rounded up, while the ball is live under a shot clock;
// else empty. Never "-0".
[[nodiscard]] std::string clock_text(const kovo_sim::World& world);
// The possession marks, the names and scores of both teams, then `clock`.
[[nodiscard]] std::string score_line(const kovo_sim::World& world, const setup::TeamNames& names,
                                     std::string_view clock);
// Team 0's meter line, a line feed and team 1's.
[[nodiscard]] std::string meter_text(const kovo_sim::World& world, const setup::TeamNames& names, Bar bar);
// Two spaces and the last tick's events while play-by-play is on and there were any; else empty.
[[nodiscard]] std::string play_text(bool play_by_play, std::string_view event_line);
// The local seats' turbo gauges, followed by `play`; only `play` (without its leading white
// space) when nobody plays here.
[[nodiscard]] std::string turbo_line(const kovo_sim::World& world, const controls::Control& controls,
                                     std::string_view play, Bar bar);

}  // namespace kovo_game::view
