// Walks an upload chain over arbitrary bytes. Layout of an input: one byte k (at most 15 used),
// then k relocations of two u32 (location, target), then the `.data` bytes; the walk starts at the
// offset in the first word of `.data` (taken modulo its length).
#include "kovo_assets/models/qwml/vif.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace kovo_assets;
  if (size < 1) return 0;
  const std::size_t k = bytes[0] & 15;
  if (size < 1 + 8 * k) return 0;
  vif::Pointers pointers;
  for (std::size_t i = 0; i < k; ++i) {
    pointers[bytes::load_u32_le(bytes + 1 + 8 * i)] = bytes::load_u32_le(bytes + 5 + 8 * i);
  }
  const bytes::Bytes data(bytes + 1 + 8 * k, size - 1 - 8 * k);
  const std::uint32_t start =
      data.size() >= 4 ? static_cast<std::uint32_t>(bytes::load_u32_le(data.data()) % data.size()) : 0;
  // Every unpack the walk reports must lie inside the data it walks.
  const vif::Handler check = [&](const vif::Event& e) {
    if (const auto* u = std::get_if<vif::Unpack>(&e)) {
      if (u->data.size() != u->size || u->data.data() < data.data() ||
          u->data.data() + u->data.size() > data.data() + data.size() || u->components < 1 ||
          u->components > 4) {
        __builtin_trap();
      }
    }
  };
  (void)vif::walk_chain(data, start, pointers, check);
  vif::State state;
  (void)vif::run(state, data, 0, data.size(), check);
  return 0;
}
