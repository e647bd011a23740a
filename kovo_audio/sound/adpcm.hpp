// The two ADPCM codecs of the disc's sound data.
//
// XA-style frame, 28 samples of one channel:
//   first byte 0xEE, 61 bytes: bytes 1-2 new hist1, 3-4 new hist2, 5-60 28 samples (all i16 BE)
//   any other first byte, 15 bytes: byte 0 = predictor p (high nibble) and shift code (low nibble,
//     shift = code + 8); bytes 1-14 = 28 four-bit codes, high nibble first
// VAG frame, 16 bytes, 28 samples:
//   byte 0 = predictor p (high nibble) and shift (low nibble); byte 1 = flags (never read);
//   bytes 2-15 = 28 four-bit codes, low nibble first
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kovo_audio::adpcm {

using Bytes = std::span<const std::uint8_t>;

inline constexpr std::size_t kFrameSamples = 28;
inline constexpr std::size_t kXaFrameBytes = 15;
inline constexpr std::size_t kXaRawFrameBytes = 61;
inline constexpr std::size_t kVagFrameBytes = 16;

// The decoder state of one XA channel: the last and second-to-last output samples.
struct QwXa {
  std::int32_t hist1 = 0;
  std::int32_t hist2 = 0;

  // Decodes the frame at the start of `bytes` into `out` and gives the bytes it took (15 or 61),
  // or none when `bytes` holds no whole frame (the state is then unchanged).
  std::optional<std::size_t> frame(Bytes bytes, std::span<std::int16_t, kFrameSamples> out);
  // The frames of two channels, each exactly as `frame` decodes it, side by side: a channel's
  // samples are one serial chain of multiplications, and two chains at once go about twice as
  // fast as one after the other.
  static std::array<std::optional<std::size_t>, 2> frames(
      std::array<QwXa*, 2> states, std::array<Bytes, 2> bytes,
      std::array<std::span<std::int16_t, kFrameSamples>, 2> out);
};

// Up to `count` mono samples from consecutive XA frames starting at byte `start`, with the given
// starting history. A frame cut short by the end of the data ends the run.
[[nodiscard]] std::vector<std::int16_t> qw_xa_frames(std::int32_t hist1, std::int32_t hist2, Bytes bytes,
                                                     std::size_t start, std::size_t count);

// Up to `count` mono samples from the whole 16-byte VAG frames of `bytes`, history starting at 0;
// trailing bytes short of a frame are ignored and the flags byte is never looked at.
[[nodiscard]] std::vector<std::int16_t> vag(Bytes bytes, std::size_t count);

}  // namespace kovo_audio::adpcm
