// Any bytes as a running staged sequence ("BVQ"): a sequence or an error text, and a sequence
// (whose clocks all pass their check) writes back the very bytes it was read from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kovo_sim/brevanto/brevanto.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_sim::brevanto;
  const std::span<const std::uint8_t> bytes(data, size);
  const auto sequence = Sequence::decode(bytes);
  if (!sequence) {
    if (sequence.error().message().empty()) __builtin_trap();
    return 0;
  }
  for (const auto& clock : sequence->clocks) {
    if (clock && !clock->valid()) __builtin_trap();
  }
  const auto again = sequence->encode();
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
  return 0;
}
