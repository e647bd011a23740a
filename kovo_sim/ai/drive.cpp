#include "kovo_sim/ai/drive.hpp"

namespace kovo_sim::ai {

void team::decide(Ctx&, Brain&, std::size_t) {}
void team::update(Ctx&, std::array<Coach, 2>&, std::span<Brain>, std::size_t) {}

}  // namespace kovo_sim::ai
