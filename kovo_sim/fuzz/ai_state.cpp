// The AI state's blob reader on arbitrary bytes: it must fail cleanly or give a state whose blob
// reads back equal and is written the same again; the check against a world never throws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kovo_sim/ai/state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto state = kovo_sim::ai::State::decode(std::span<const std::uint8_t>(data, size));
  if (!state) return 0;
  (void)state->validate(state->brains.size());
  const auto bytes = state->encode();
  const auto again = kovo_sim::ai::State::decode(bytes);
  if (!again) std::abort();
  if (!(*again == *state)) std::abort();
  if (again->encode() != bytes) std::abort();
  return 0;
}
