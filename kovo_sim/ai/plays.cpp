// The set plays' shared court tests.
#include "kovo_sim/ai/plays.hpp"

#include <algorithm>

namespace kovo_sim::ai {

std::optional<std::size_t> plays::defender(const Ctx& ctx, std::size_t p) {
  const std::size_t other = ctx.team(p) == 0 ? 1 : 0;
  const Players them = ctx.squad(other);
  const std::array<std::int32_t, 3>& marks = ctx.coaches[other].marks;
  for (std::size_t slot = 0; slot < them.size() && slot < marks.size(); ++slot) {
    if (marks[slot] == static_cast<std::int32_t>(p)) return them[slot];
  }
  // Nobody marks him: the man in his own slot.
  const std::size_t mine = std::min<std::size_t>(ctx.slot(p), 2);
  if (mine < them.size()) return them[mine];
  return std::nullopt;
}

}  // namespace kovo_sim::ai
