// Sound banks: the disc's short sounds, in bare "BNKl" files or inside an "AB" container (.ABK),
// which also carries the sound-script program (kovo_audio/aems/program.hpp).
//
// ABK container, fields read here:
//   offset  size  content
//   0       2     "AB"
//   0x1C    4     u32 LE offset of the BNKl bank in the file; when it does not point at "BNKl"
//                 the file is searched for "BNKl" from byte 0 (first match wins), and a file
//                 without one is a bank of no slots
//
// BNKl bank, offsets from its "BNKl":
//   offset  size   content
//   0       4      "BNKl"
//   4       2      not examined
//   6       2      u16 LE slot count N
//   8       12     not examined
//   20      4 x N  per slot a u32 LE offset of its PT header (kovo_audio/sound/patch.hpp), counted from
//                  that table entry's own position; 0 = an empty slot
//
// A sound's channel c has its data at the bank's start + the value of PT tag 0x88 + c (the tag
// byte wraps at 8 bits); it runs to the end of the file and is VAG or XA-style ADPCM
// (kovo_audio/sound/adpcm.hpp) by the patch's codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "kovo_assets/io/error.hpp"
#include "kovo_audio/sound/clip.hpp"
#include "kovo_audio/sound/patch.hpp"

namespace kovo_audio::bank {

using kovo_assets::Result;

struct Bank {
  // The whole file, kept for decoding.
  std::vector<std::uint8_t> bytes;
  // One entry per slot of the offset table; null for an empty slot. Slots whose entries point at
  // one header share its parsed value.
  std::vector<std::shared_ptr<const patch::Patch>> patches;
  // Offset of "BNKl" in the file (0 for a bare BNKl file and for a container without a bank).
  std::size_t base = 0;

  // Takes the file's bytes. Messages: "not a BNKl or ABK sound bank", "BNKl header cut short",
  // "BNKl offset table cut short", "sound bank larger than its file" (headers that overlap so
  // much that parsing them would walk more than twice the file), and a PT header's messages.
  [[nodiscard]] static Result<Bank> parse(std::vector<std::uint8_t> bytes);

  // Decodes sound `index` into interleaved PCM, every channel exactly the patch's sample count
  // long (zeros where the data runs out). Messages: "bank sound N", "bank sound N has no data for
  // channel C", "bank sound N data past the end", "bank sound N longer than its data" (more
  // samples than 16 per byte of the bank plus 2^20).
  [[nodiscard]] Result<Clip> clip(std::size_t index) const;
};

// The most samples (channels x frames) one decoded sound of a bank of `bank_bytes` may hold.
[[nodiscard]] constexpr std::uint64_t max_clip_samples(std::size_t bank_bytes) {
  return 16 * std::uint64_t{bank_bytes} + (std::uint64_t{1} << 20);
}

}  // namespace kovo_audio::bank
