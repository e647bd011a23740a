// Any bytes as one layout member and as a C0FB container of layouts; every element's accessors
// are read.
#include <cstddef>
#include <cstdint>

#include "kovo_assets/art/font.hpp"

namespace {

using namespace kovo_assets;

void check(const font::Layout& l) {
  bool found = false;
  for (const font::Element& e : l.elements) {
    (void)e.position();
    (void)e.size();
    (void)e.colour();
    if (e.texts().size() > 8) __builtin_trap();
    if (e.align > 15) __builtin_trap();
    if (!found && e.kind == 0) {
      if (l.class_ != e.id) __builtin_trap();
      found = true;
    }
  }
  if (!found && l.class_ != -1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bytes::Bytes input(data, size);
  if (auto l = font::layout(input)) check(*l);
  if (auto ls = font::layouts_in(input)) {
    for (const font::Layout& l : *ls) check(l);
  }
  return 0;
}
