// The replays reader on arbitrary bytes: it must fail cleanly or give a state that writes the
// same bytes again and reads back equal.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kovo_sim/snapshot/replay.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto replays = kovo_sim::replay::Replays::decode(bytes);
  if (!replays) return 0;
  // Every field reads back as it was written: the bytes come out as they went in.
  const auto out = replays->encode();
  if (!std::equal(out.begin(), out.end(), bytes.begin(), bytes.end())) std::abort();
  auto again = kovo_sim::replay::Replays::decode(out);
  if (!again || !(*again == *replays)) std::abort();
  (void)replays->validate(6);
  return 0;
}
