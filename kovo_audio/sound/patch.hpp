// The PT patch header that describes every bank sound and every SCHl stream.
//
//   offset  size  content
//   0       2     "PT"
//   2       2     not examined
//   4       ...   tag stream, ended by the byte 0xFF
//
// Tag stream, byte by byte from offset 4: 0xFF ends it; 0xFC, 0xFD and 0xFE are one-byte tags
// without a value; any other byte T is followed by a length byte L and L value bytes. L = 0 gives
// the value 0, L = 1 to 4 the bytes read big-endian; with L of 5 or more the tag is stepped over
// and nothing is stored. A repeated tag replaces the earlier value.
//
//   tag        meaning                                       default
//   0x82       channel count (0 reads as 1)                  1
//   0x84       sample rate in Hz                             22050
//   0x85       sample frames per channel                     required
//   0x86       loop start in sample frames                   0
//   0x87       loop end in sample frames (no loop without)   none
//   0x88 + c   byte offset of channel c's data (banks)       none
//   0xA0       codec: absent = VAG, 10 = XA-style ADPCM      absent
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "kovo_assets/io/error.hpp"

namespace kovo_audio::patch {

using kovo_assets::Result;

struct Patch {
  // Every tag value the header stored, by tag.
  std::map<std::uint8_t, std::uint32_t> tags;
  std::uint32_t rate = 22050;
  std::uint32_t samples = 0;
  // Present only when tag 0x87 is and the start (tag 0x86, or 0) lies below it.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> loop;
  std::uint16_t channels = 1;
  // True for PlayStation VAG ADPCM (no codec tag), false for XA-style ADPCM (codec 10).
  bool vag = true;
  // Offset from the patch's first byte of the byte after the 0xFF end tag.
  std::size_t header_len = 0;

  // Parses the header that starts at the first byte of `bytes`. Messages: "no PT patch header",
  // "PT header runs past its data", "PT tag without a length", "PT tag value past the end",
  // "PT header has no sample count", "unsupported codec 0x..".
  [[nodiscard]] static Result<Patch> parse(std::span<const std::uint8_t> bytes);

  // The tag's value, or none.
  [[nodiscard]] std::optional<std::uint32_t> tag(std::uint8_t t) const;
};

}  // namespace kovo_audio::patch
