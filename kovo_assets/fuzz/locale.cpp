// Any bytes as a C0FB container and as a locale text archive.
#include "kovo_assets/disc/locale.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets;
  const bytes::Bytes input(data, size);
  auto entries = locale::c0fb(input);
  if (entries) {
    for (const locale::C0fbEntry& e : *entries) {
      if (std::uint64_t{e.offset} + e.size > size) __builtin_trap();
      (void)e.debug();
    }
  }
  auto texts = locale::parse(input);
  if (texts && (!entries || texts->size() != entries->size())) __builtin_trap();
  return 0;
}
