// LZARI: the body packing of PlayStation 2 memory-card archives (.max). LZSS back-references
// over a 4096-byte ring whose literals, match lengths and match positions are coded with
// adaptive arithmetic coding, exactly as the well-known 1989 public-domain coder does it:
//   ring N = 4096, look-ahead F = 60, matches of 3..60 bytes
//   symbols 1..314: characters 0..255 are literal bytes, 256..313 match lengths 3..60
//   15-bit precision: Q1 = 0x8000, Q2 = 0x10000, Q3 = 0x18000, Q4 = 0x20000
// The container gives the unpacked length; the stream has no length field of its own. Where the
// old coder would write garbage for damaged input (a match past the end, a code value outside
// the interval, reading on forever past the input) this decoder fails instead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kovo_assets/error.hpp"

namespace kovo_assets::lzari {

// Exactly `length` bytes unpacked from `input`; input left over is ignored. Length 0 gives an
// empty vector without reading anything. No partial output on failure.
[[nodiscard]] Result<std::vector<std::uint8_t>> decode(std::span<const std::uint8_t> input,
                                                       std::size_t length);

inline constexpr std::size_t kRing = 4096;
inline constexpr std::size_t kLookAhead = 60;
inline constexpr std::size_t kThreshold = 2;
inline constexpr std::size_t kSymbols = 256 + kLookAhead - kThreshold;  // 314
inline constexpr std::uint64_t kQ1 = 0x8000, kQ2 = 0x10000, kQ3 = 0x18000, kQ4 = 0x20000;
inline constexpr std::uint32_t kMaxCum = kQ1 - 1;

// The decoder's whole state: the bit reader, the arithmetic interval, both models and the ring.
// All tables are fixed arrays; nothing is allocated but the output.
class Decoder {
 public:
  explicit Decoder(std::span<const std::uint8_t> input);

  // Narrows [low, high) to the part [cum_low, cum_high) of `total` and renormalises; fails only
  // when more than 32 bits past the end of the input would be needed.
  [[nodiscard]] Result<void> interval(std::uint64_t cum_low, std::uint64_t cum_high, std::uint64_t total);

  // One character (0..313) of the adaptive symbol model, which is updated.
  [[nodiscard]] Result<std::uint32_t> decode_char();
  // One match position (1..4096): the match starts that many bytes behind the write index.
  [[nodiscard]] Result<std::uint32_t> decode_position();

  // Runs the main loop until `length` bytes are out.
  [[nodiscard]] Result<std::vector<std::uint8_t>> run(std::size_t length);

 private:
  bool next_bit(std::uint64_t& bit);
  Result<void> check_interval() const;
  // Where the code value lies on the scale of a model whose frequencies sum to `total`.
  std::uint32_t scaled_value(std::uint32_t total) const;
  void update_model(std::size_t sym);

  std::span<const std::uint8_t> input_;
  std::size_t bit_pos_ = 0;
  std::uint64_t low_ = 0, high_ = kQ4, value_ = 0;

  std::array<std::uint32_t, kSymbols + 1> sym_freq_{};
  std::array<std::uint32_t, kSymbols + 1> sym_cum_{};
  std::array<std::uint16_t, kSymbols + 1> sym_to_char_{};
  std::array<std::uint16_t, kSymbols> char_to_sym_{};
  std::array<std::uint32_t, kRing + 1> position_cum_{};

  std::array<std::uint8_t, kRing> text_buf_{};
  std::size_t r_ = kRing - kLookAhead;
};

}  // namespace kovo_assets::lzari
