// Any bytes as a speech header container and as an event table: what is read stays within the
// counts its fields can hold, and every packet word named is one of the packet's twenty.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kovo_audio/speech/banks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_audio::speech;
  const std::span<const std::uint8_t> bytes(data, size);
  if (auto table = HeaderTable::parse(bytes, 0)) {
    for (const SpeechHeader& h : table->headers) {
      if (h.entries.size() > 255 || h.available.size() != h.entries.size() || h.column_masks.size() > 15) {
        __builtin_trap();
      }
      if (!h.grid.empty() && h.grid.size() != h.entries.size() * h.grid_rows) __builtin_trap();
    }
    table->partition(1);
  }
  for (const std::uint16_t id : {std::uint16_t{0}, std::uint16_t{19}, kPlayerEvent}) {
    auto ev = SpeechEvent::parse(bytes, id);
    if (!ev) continue;
    if (ev->predicates.size() > 15 || ev->branches.size() > 255) __builtin_trap();
    for (const std::uint8_t p : ev->predicates) {
      if (p > 19) __builtin_trap();
    }
    for (const EventBranch& b : ev->branches) {
      if (b.columns.size() > 4 || b.column_bits.size() != b.columns.size() ||
          b.masks.size() != ev->predicates.size() || b.key_word > 19 || b.mode > 2) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
