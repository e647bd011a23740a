// Any bytes as a match roster ("RSTZ" version 2). Property: what unpacks packs again (when it
// still fits 60 KiB at this packer's level) to bytes that unpack to the same value.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kovo_assets/roster/roster_share.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kovo_assets::roster_share::MatchRoster;
  auto match = MatchRoster::unpack(std::span<const std::uint8_t>(data, size));
  if (!match) return 0;
  auto packed = match->pack();
  if (!packed) return 0;
  auto back = MatchRoster::unpack(*packed);
  if (!back || !(*back == *match)) __builtin_trap();
  return 0;
}
