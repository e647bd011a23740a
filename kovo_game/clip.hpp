// The disc animations the match code plays by name. The start-up checks that the disc has every
// one of them (setup::load_clips), so a lookup by one of these names never fails afterwards.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace kovo_game::clip {

// The required clip names in their fixed order, repeats kept: 34 single names, the dribble moves
// in five groups, 21 celebrations and reactions, 5 outros and 4 knock-down reactions.
//
// The dribble groups hold four moves each, except groups 3 and 5, which also name one standing
// crossover that this list leaves out (the third move of group 3, the second of group 5): its
// disc name is not known to us, so it is not required and nothing plays it by name. It is still
// reached through the staged animation list and the move scripts by index.
inline constexpr std::size_t kRequired = 82;
[[nodiscard]] std::span<const std::string_view> all();

}  // namespace kovo_game::clip
