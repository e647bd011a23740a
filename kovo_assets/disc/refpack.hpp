// RefPack: the byte-aligned LZ77 packing of the sibling titles' GameCube archive members.
//
// Header, at the start of the data (sizes big-endian):
//   byte 0      flags: bits 1-5 (mask 0x3e) are 0x10 when packed; bit 0 a packed-size field
//               follows; bit 7 both size fields are 4 bytes wide instead of 3; bit 6 ignored
//   byte 1      0xfb
//   2 ...       [packed size, 3 or 4 bytes, unused] unpacked size, 3 or 4 bytes
// Commands follow (b0 the first byte; literals come from the input, then `count` bytes are
// copied from the output `distance` bytes back):
//   00-7f  2 bytes  literals b0&3, distance ((b0&0x60)<<3)+b1+1, count ((b0>>2)&7)+3
//   80-bf  3 bytes  literals b1>>6, distance ((b1&0x3f)<<8)+b2+1, count (b0&0x3f)+4
//   c0-df  4 bytes  literals b0&3, distance ((b0&0x10)<<12)+(b1<<8)+b2+1,
//                   count ((b0&0x0c)<<6)+b3+5
//   e0-fb  1 byte   literals ((b0&0x1f)<<2)+4, no copy
//   fc-ff  1 byte   literals b0&3, then the stream ends
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kovo_assets/io/error.hpp"

namespace kovo_assets::refpack {

// The largest unpacked size a header may declare.
inline constexpr std::uint32_t kMaxUnpacked = 0x20000000;

// The plain bytes of `data`. Data that is not RefPack-packed (too short, no 0xfb signature, or
// flags failing the mask) comes back unchanged, so archive members can be passed through
// without testing first. Packed data must unpack to exactly the declared size; input left
// after that is ignored. On failure no partial output is returned.
[[nodiscard]] Result<std::vector<std::uint8_t>> unpack(std::span<const std::uint8_t> data);

}  // namespace kovo_assets::refpack
