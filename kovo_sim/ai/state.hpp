// The AI state inside the world: the coaches, one brain per player and the game memory. The AI
// runtime and the team tactics fill in this record; until they do it holds nothing, which is
// exactly the empty state every new world starts with.
#pragma once

namespace kovo_sim::ai {

struct State {
  bool operator==(const State&) const = default;
};

}  // namespace kovo_sim::ai
