// Any bytes as a BIG archive held in memory: the table, then every member by entry and by name.
#include <cstddef>
#include <cstdint>

#include "kovo_assets/big.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets;
  const bytes::Bytes archive(data, size);
  auto big = big::Big::parse(archive);
  if (!big) return 0;
  std::size_t total = 0;
  for (const big::BigEntry& entry : big->entries()) {
    const bytes::Bytes member = big->bytes(entry);
    if (member.data() < archive.data() || member.data() + member.size() > archive.data() + archive.size()) {
      __builtin_trap();
    }
    auto named = big->get(entry.name);
    if (!named) __builtin_trap();  // every listed name is found
    total += member.size() + named->size();
  }
  return total == static_cast<std::size_t>(-1) ? 1 : 0;
}
