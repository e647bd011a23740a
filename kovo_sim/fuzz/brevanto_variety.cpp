// Any bytes as the staged variant memory ("BVV"): masks or an error text, and masks write back the
// very bytes they were read from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kovo_sim/brevanto/brevanto.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_sim::brevanto;
  const auto variety = Variety::decode(std::span<const std::uint8_t>(data, size));
  if (!variety) {
    if (variety.error().message().empty()) __builtin_trap();
    return 0;
  }
  if (std::any_of(variety->masks.begin(), variety->masks.end(), [](std::uint8_t m) { return m > 15; })) {
    __builtin_trap();
  }
  const auto again = variety->encode();
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
  return 0;
}
