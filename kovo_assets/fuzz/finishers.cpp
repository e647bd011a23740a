// Any bytes as the console executable, read for its finishers alone (the staged-move data reads
// them only after all its own tables pass): each finisher is for a distinct finishing animation,
// its spans follow one another from tick 0 at 1 to 127 ticks each, and its length is their sum.
#include "kovo_assets/anim_scripts/finishers.hpp"

#include <cstddef>
#include <cstdint>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets::scripts;
  auto finishers = finishers_from_executable({data, size});
  if (!finishers) return 0;
  if (finishers->size() > kFinisherCounts[0] + kFinisherCounts[1]) __builtin_trap();
  std::set<std::uint16_t> animations;
  for (const Finisher& f : *finishers) {
    if (f.animation < kFirstFinisherAnimation || f.animation > 1143) __builtin_trap();
    if (!animations.insert(f.animation).second) __builtin_trap();
    std::uint32_t tick = 0;
    for (const FinisherSpan& s : f.spans) {
      if (s.start != tick || s.length < 1 || s.length > 127) __builtin_trap();
      tick += s.length;
    }
    if (f.length != tick) __builtin_trap();
  }
  return 0;
}
