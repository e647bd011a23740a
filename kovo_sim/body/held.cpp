#include "kovo_sim/body/held.hpp"

#include "kovo_sim/not_built.hpp"

namespace kovo_sim::body::held {

// Built with the step-list runner and the compiled move table.
std::optional<std::uint16_t> fake_end(std::uint8_t) { not_built("the pump-fake end table"); }

}  // namespace kovo_sim::body::held
