#include "kovo_audio/sound/adpcm.hpp"

#include <algorithm>

namespace kovo_audio::adpcm {

namespace {

// c1 = kXaTable[p], c2 = kXaTable[p + 4]; predictors 4 to 15 read on into the later entries.
constexpr std::array<std::int32_t, 20> kXaTable = {0, 240, 460, 392, 0,  0,  -208, -220, 0,  1,
                                                   3, 4,   7,   8,   10, 11, 0,    -1,   -3, -4};

constexpr std::array<std::array<std::int32_t, 2>, 5> kVagTable = {
    {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}}};

// A four-bit code placed in the top nibble of a signed word. Built through unsigned arithmetic;
// the arithmetic right shifts that follow keep the sign.
constexpr std::int32_t top_nibble(unsigned code) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(code & 0x0F) << 28);
}

// Sound rarely saturates: the test is a branch the processor guesses right, which keeps the
// clamp off the chain from one sample to the next.
constexpr std::int16_t clamp16(std::int32_t x) {
  if (static_cast<std::uint32_t>(x) + 32768u > 65535u) [[unlikely]]
    x = x < 0 ? -32768 : 32767;
  return static_cast<std::int16_t>(x);
}

// A coded XA frame's filter, from its header byte: the predictor's two weights and the shift.
struct XaFilter {
  explicit XaFilter(std::uint8_t header)
      : c1(kXaTable[header >> 4]), c2(kXaTable[(header >> 4) + 4]), shift((header & 0x0F) + 8u) {}
  // The sample after the last two, h1 the later, for the four-bit code in the low bits of `code`.
  [[nodiscard]] std::int16_t sample(std::int32_t h1, std::int32_t h2, unsigned code) const {
    return clamp16((c1 * h1 + c2 * h2 + (top_nibble(code) >> shift)) >> 8);
  }
  std::int32_t c1;
  std::int32_t c2;
  unsigned shift;
};

std::int16_t load_i16_be(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((p[0] << 8) | p[1]));
}

// At most the samples whole frames of `available` bytes can code, and at most `count`.
std::size_t reservation(std::size_t count, std::size_t available, std::size_t frame_bytes) {
  return std::min(count, (available / frame_bytes + 1) * kFrameSamples);
}

}  // namespace

std::optional<std::size_t> QwXa::frame(Bytes bytes, std::span<std::int16_t, kFrameSamples> out) {
  if (bytes.empty()) return std::nullopt;
  if (bytes[0] == 0xEE) {
    if (bytes.size() < kXaRawFrameBytes) return std::nullopt;
    // The history comes from the frame's header, not from its last sample.
    hist1 = load_i16_be(&bytes[1]);
    hist2 = load_i16_be(&bytes[3]);
    for (std::size_t i = 0; i < kFrameSamples; ++i) out[i] = load_i16_be(&bytes[5 + 2 * i]);
    return kXaRawFrameBytes;
  }
  if (bytes.size() < kXaFrameBytes) return std::nullopt;
  const XaFilter filter(bytes[0]);
  // Two samples a byte, high nibble first; the history stays in locals (this loop is the
  // stream decoder's whole cost).
  std::int32_t h1 = hist1;
  std::int32_t h2 = hist2;
  const std::uint8_t* codes = bytes.data() + 1;
  for (std::size_t k = 0; k < kFrameSamples / 2; ++k) {
    const unsigned b = codes[k];
    const std::int16_t x0 = filter.sample(h1, h2, b >> 4);
    const std::int16_t x1 = filter.sample(x0, h1, b);
    out[2 * k] = x0;
    out[2 * k + 1] = x1;
    h2 = x0;
    h1 = x1;
  }
  hist1 = h1;
  hist2 = h2;
  return kXaFrameBytes;
}

std::array<std::optional<std::size_t>, 2> QwXa::frames(
    std::array<QwXa*, 2> states, std::array<Bytes, 2> bytes,
    std::array<std::span<std::int16_t, kFrameSamples>, 2> out) {
  const auto coded = [](Bytes b) { return b.size() >= kXaFrameBytes && b[0] != 0xEE; };
  if (!coded(bytes[0]) || !coded(bytes[1])) {
    return {states[0]->frame(bytes[0], out[0]), states[1]->frame(bytes[1], out[1])};
  }
  // The two channels' histories and filters stay in named locals: held in arrays indexed by the
  // channel they went through memory, whose store and reload lengthened each chain.
  const XaFilter fa(bytes[0][0]);
  const XaFilter fb(bytes[1][0]);
  std::int32_t a1 = states[0]->hist1;
  std::int32_t a2 = states[0]->hist2;
  std::int32_t b1 = states[1]->hist1;
  std::int32_t b2 = states[1]->hist2;
  const std::uint8_t* ca = bytes[0].data() + 1;
  const std::uint8_t* cb = bytes[1].data() + 1;
  for (std::size_t k = 0; k < kFrameSamples / 2; ++k) {
    const unsigned ka = ca[k];
    const unsigned kb = cb[k];
    const std::int16_t xa0 = fa.sample(a1, a2, ka >> 4);
    const std::int16_t xb0 = fb.sample(b1, b2, kb >> 4);
    const std::int16_t xa1 = fa.sample(xa0, a1, ka);
    const std::int16_t xb1 = fb.sample(xb0, b1, kb);
    out[0][2 * k] = xa0;
    out[0][2 * k + 1] = xa1;
    out[1][2 * k] = xb0;
    out[1][2 * k + 1] = xb1;
    a2 = xa0;
    a1 = xa1;
    b2 = xb0;
    b1 = xb1;
  }
  states[0]->hist1 = a1;
  states[0]->hist2 = a2;
  states[1]->hist1 = b1;
  states[1]->hist2 = b2;
  return {kXaFrameBytes, kXaFrameBytes};
}

std::vector<std::int16_t> qw_xa_frames(std::int32_t hist1, std::int32_t hist2, Bytes bytes, std::size_t start,
                                       std::size_t count) {
  std::vector<std::int16_t> out;
  if (start >= bytes.size() || count == 0) return out;
  out.reserve(reservation(count, bytes.size() - start, kXaFrameBytes));
  QwXa state{hist1, hist2};
  std::array<std::int16_t, kFrameSamples> frame{};
  while (start < bytes.size() && out.size() < count) {
    const auto used = state.frame(bytes.subspan(start), frame);
    if (!used) break;
    const std::size_t take = std::min(kFrameSamples, count - out.size());
    out.insert(out.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(take));
    start += *used;
  }
  return out;
}

std::vector<std::int16_t> vag(Bytes bytes, std::size_t count) {
  std::vector<std::int16_t> out;
  out.reserve(reservation(count, bytes.size(), kVagFrameBytes));
  std::int32_t hist1 = 0;
  std::int32_t hist2 = 0;
  for (std::size_t at = 0; at + kVagFrameBytes <= bytes.size() && out.size() < count; at += kVagFrameBytes) {
    const unsigned p = bytes[at] >> 4;
    const unsigned shift = bytes[at] & 0x0F;
    // Predictors 5 and above decode with no prediction at all, keeping their shift.
    const auto [c1, c2] = p < kVagTable.size() ? kVagTable[p] : std::array<std::int32_t, 2>{0, 0};
    for (std::size_t i = 0; i < kFrameSamples && out.size() < count; ++i) {
      const std::uint8_t b = bytes[at + 2 + i / 2];
      const unsigned code = (i % 2 == 0) ? (b & 0x0F) : (b >> 4);
      const std::int32_t d = (top_nibble(code) >> 16) >> shift;
      const std::int16_t x = clamp16(d + ((c1 * hist1 + c2 * hist2) >> 6));
      hist2 = hist1;
      hist1 = x;
      out.push_back(x);
    }
  }
  return out;
}

}  // namespace kovo_audio::adpcm
