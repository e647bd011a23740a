// The set plays' shared court tests.
#include "kovo_sim/ai/plays.hpp"

#include <algorithm>

#include "base/panic.hpp"
#include "kovo_sim/ai/offence.hpp"

#include <fmt/format.h>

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

bool plays::can_pass_now(const Ctx& ctx, const Brain& brain, std::size_t p, std::int32_t threshold) {
  if (!ctx.holds(p)) return false;
  if (offence::juking(ctx.world, brain.pad.buttons, p)) return false;
  if (ctx.action(p).get_if<body::player::Passing>() != nullptr) return false;
  if (ctx.computer_seat(p)) {
    const std::int32_t kind = brain.front_kind();
    if ((brain.pad.buttons & 0x100) != 0 || kind == 8 || kind == 23) return false;
  }
  if (ctx.leaping(p)) return false;
  if (ctx.hoop_dist(p) > 38.75f) return true;
  return static_cast<std::int32_t>(offence::quality(ctx, p)) < threshold;
}

bool plays::can_pass(const Ctx& ctx, std::span<const Brain> brains, std::size_t p, std::int32_t threshold) {
  if (p >= brains.size())
    throw kovo_base::Panic(fmt::format("player {} has no Brain ({} Brains)", p, brains.size()));
  return can_pass_now(ctx, brains[p], p, threshold);
}

}  // namespace kovo_sim::ai
