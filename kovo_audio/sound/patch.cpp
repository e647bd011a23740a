/*
 * Reads a PT header's tag stream into a map, then derives the typed fields from it. Values are
 * interpreted only after the end tag is reached, so tags may come in any order and the last of a
 * repeated tag counts.
 */
#include "kovo_audio/sound/patch.hpp"

namespace kovo_audio::patch {

namespace {

using kovo_assets::fail;
using kovo_assets::error::Error;

constexpr std::uint8_t kChannels = 0x82, kRate = 0x84, kSamples = 0x85, kLoopStart = 0x86, kLoopEnd = 0x87,
                       kCodec = 0xA0, kEnd = 0xFF;
constexpr std::uint32_t kXaCodec = 10;

}  // namespace

std::optional<std::uint32_t> Patch::tag(std::uint8_t t) const {
  const auto it = tags.find(t);
  if (it == tags.end()) return std::nullopt;
  return it->second;
}

Result<Patch> Patch::parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != 'T')
    return fail(Error::format("no PT patch header"));
  Patch p;
  std::size_t at = 4;
  for (;;) {
    if (at >= bytes.size()) return fail(Error::format("PT header runs past its data"));
    const std::uint8_t t = bytes[at];
    // This test must precede the next one, which 0xFF would also satisfy.
    if (t == kEnd) break;
    if (t >= 0xFC) {
      ++at;
      continue;
    }
    if (at + 1 >= bytes.size()) return fail(Error::format("PT tag without a length"));
    const std::size_t length = bytes[at + 1];
    // The length byte was just shown to exist, so at + 2 is at most the size and the subtraction
    // cannot wrap.
    if (length > bytes.size() - (at + 2)) return fail(Error::format("PT tag value past the end"));
    if (length <= 4) {
      std::uint32_t value = 0;
      // The bytes 0x56 0x22 give 0x5622, a rate of 22050.
      for (std::size_t i = 0; i < length; ++i) value = (value << 8) | bytes[at + 2 + i];
      p.tags[t] = value;
    }
    at += 2 + length;
  }
  // at still stands on the end tag, hence the one more.
  p.header_len = at + 1;

  const auto samples = p.tag(kSamples);
  if (!samples) return fail(Error::format("PT header has no sample count"));
  p.samples = *samples;
  p.rate = p.tag(kRate).value_or(22050);
  // The count is a 16-bit field of the console's voice record: larger values keep their low bits.
  const auto channels = static_cast<std::uint16_t>(p.tag(kChannels).value_or(1));
  // A stored count of 0x10000 keeps only zero bits and so also becomes 1.
  p.channels = channels == 0 ? 1 : channels;
  if (const auto end = p.tag(kLoopEnd)) {
    const std::uint32_t start = p.tag(kLoopStart).value_or(0);
    if (start < *end) p.loop = std::pair{start, *end};
  }
  if (const auto codec = p.tag(kCodec)) {
    if (*codec != kXaCodec) return fail(Error::format("unsupported codec {:#x}", *codec));
    p.vag = false;
  }
  return p;
}

}  // namespace kovo_audio::patch
