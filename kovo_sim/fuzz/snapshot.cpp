// The world snapshot reader on arbitrary bytes: it must fail cleanly or give a world whose
// snapshot reads back and writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kovo_sim/world/world.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto world = kovo_sim::World::from_snapshot(std::span<const std::uint8_t>(data, size));
  if (!world) return 0;
  const auto bytes = world->to_snapshot();
  auto again = kovo_sim::World::from_snapshot(bytes);
  if (!again) std::abort();
  if (again->to_snapshot() != bytes || again->checksum() != world->checksum()) std::abort();
  return 0;
}
