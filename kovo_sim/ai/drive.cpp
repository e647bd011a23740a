/*
 * Both tactics calls return at once, leaving every argument they take unchanged.
 */
#include "kovo_sim/ai/drive.hpp"

namespace kovo_sim::ai {

void drive::decide(Ctx&, Brain&, std::size_t) {}
void drive::update(Ctx&, std::array<team::Coach, 2>&, std::span<Brain>, std::size_t) {}

}  // namespace kovo_sim::ai
