// Any bytes as a BIG archive held in memory: the table, then every member by entry and a spread of
// at most 16 of them by name (a lookup walks the table, so looking up every name of a table of
// 100,000 entries would measure this harness, not the reader).
#include "kovo_assets/disc/big.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets;
  const bytes::Bytes archive(data, size);
  auto big = big::Big::parse(archive);
  if (!big) return 0;
  const auto& entries = big->entries();
  const std::size_t step = entries.size() / 16 + 1;
  std::size_t total = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const bytes::Bytes member = big->bytes(entries[i]);
    if (member.data() < archive.data() || member.data() + member.size() > archive.data() + archive.size()) {
      __builtin_trap();
    }
    total += member.size();
    if (i % step != 0) continue;
    auto named = big->get(entries[i].name);
    if (!named) __builtin_trap();  // every listed name is found
    total += named->size();
  }
  return total == static_cast<std::size_t>(-1) ? 1 : 0;
}
