// Until the behaviours and the team tactics are in, a computer player's pad stays at rest (no
// stick, no buttons, no requests) and the formations leave every player where the formation snap
// puts him. Nothing here draws from the generator.
#include "kovo_sim/ai/drive.hpp"

namespace kovo_sim::ai {

Drive run_player(const Frame&, rng::Rng&, State&, std::size_t) { return Drive{}; }

namespace inbound {
void start_offence(State&, inbound::Restart&, SpotRun&, std::size_t) {}
void start_defence(State&, inbound::Restart&, SpotRun&, std::size_t) {}
}  // namespace inbound

}  // namespace kovo_sim::ai
