// Any bytes as the sound-script program of an ABK file: every node has its kind's parameter
// count, a state within the cap, and the program loads into an engine that steps it.
#include "kovo_audio/aems/program.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

#include "kovo_audio/aems/engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_audio::aems;
  auto program = Program::parse(std::span<const std::uint8_t>(data, size));
  if (!program) return 0;
  for (const Module& m : program->modules) {
    for (const Node& n : m.nodes) {
      if (n.kind >= kRecordSizes.size() || kRecordSizes[n.kind] == 0) __builtin_trap();
      if (n.params.size() != (kRecordSizes[n.kind] - 12u) / 4) __builtin_trap();
      if (state_entries(n) > kMaxNodeState) __builtin_trap();
    }
  }
  Engine engine(EventMap{}, 1);
  engine.load(std::move(*program));
  return 0;
}
