// The ready radii of the restart spots: within it a player counts as standing on his spot.
#pragma once

#include <cstddef>

namespace kovo_sim::rules::restart {

// The ready radius in feet of spot `slot` of a restart kind (above 5 plays as 5), for the
// restarting team (`offence`) or the other team; a slot above 2 is a broken invariant.
[[nodiscard]] float radius(std::size_t kind, bool offence, std::size_t slot);

}  // namespace kovo_sim::rules::restart
