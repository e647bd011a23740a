// LZARI: the body packing of PlayStation 2 memory-card archives (.max). LZSS back-references
// over a 4096-byte ring whose literals, match lengths and match positions are coded with
// adaptive arithmetic coding, exactly as the well-known 1989 public-domain coder does it:
//   ring N = 4096, look-ahead F = 60, matches of 3..60 bytes
//   symbols 1..314: characters 0..255 are literal bytes, 256..313 match lengths 3..60
//   15-bit precision: Q1 = 0x8000, Q2 = 0x10000, Q3 = 0x18000, Q4 = 0x20000
// The container gives the unpacked length; the stream has no length field of its own. Where the
// old coder would write garbage for damaged input (a match past the end, a code value outside
// the interval, reading on forever past the input) this decoder fails instead.
//
// The old coder renormalises one bit at a time; this decoder takes all the bits of one
// renormalisation in one step (their number follows from the interval's bounds alone), which
// gives the same interval, code value and bits read.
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

namespace detail {

// Division by the symbol model's total as a multiplication: m is 2^64 / d rounded up (one more
// where d divides 2^64), so m = (2^64 + e) / d with 0 < e <= d, and m n / 2^64 exceeds n / d by
// n e / (d 2^64), less than 1/d while n e < 2^64. Any n below 2^32 with d below 2^32 qualifies,
// and n / d falls short of the next integer by at least 1/d: the floors agree. d is at least 2.
struct Divisor {
  std::uint32_t d = 2;
  std::uint64_t m = std::uint64_t{1} << 63;
  Divisor() = default;
  explicit Divisor(std::uint32_t divisor);
  [[nodiscard]] std::uint32_t divide(std::uint32_t n) const {
    return static_cast<std::uint32_t>((static_cast<unsigned __int128>(m) * n) >> 64);
  }
};

}  // namespace detail

// The decoder's whole state: the bit reader, the arithmetic interval, the symbol model and the
// output. The position model is one fixed table shared by every decoder; nothing is allocated
// but the output.
class Decoder {
 public:
  explicit Decoder(std::span<const std::uint8_t> input);

  // Narrows [low, high) to the part [cum_low, cum_high) of `total` and renormalises; fails only
  // when more than 32 bits past the end of the input would be needed. The models keep
  // cum_low < cum_high <= total < 2^15.
  [[nodiscard]] Result<void> interval(std::uint64_t cum_low, std::uint64_t cum_high, std::uint64_t total);

  // One character (0..313) of the adaptive symbol model, which is updated.
  [[nodiscard]] Result<std::uint32_t> decode_char();
  // One match position (1..4096): the match starts that many bytes behind the write index.
  [[nodiscard]] Result<std::uint32_t> decode_position();

  // Runs the main loop until `length` bytes are out.
  [[nodiscard]] Result<std::vector<std::uint8_t>> run(std::size_t length);

 private:
  // The arithmetic decoder's state. run() keeps a copy of its own while it decodes, so that the
  // compiler may hold it in registers across the stores to the output and the model.
  struct Coder {
    const std::uint8_t* input = nullptr;
    std::size_t input_bits = 0;
    // Below this bit position eight whole bytes can be read from the bit's byte on.
    std::size_t word_bits_end = 0;
    std::size_t bit_pos = 0;
    // The interval [low, low + width).
    std::uint32_t low = 0, width = kQ4;
    // The code value less `low`. Kept apart from the width: on an interval forced around the
    // value (only tests do that) it wraps as the old coder's value did and is refused by the next
    // interval check.
    std::uint64_t distance = 0;
    // From the last settle(), for the character model's groups: the width before the
    // renormalisation, and one more than the dividend of the code value's place.
    std::uint32_t narrowed_width = 1;
    std::uint32_t key = 0;
    // The next `n` (0..17) bits of the input as a number, the first bit highest, and the input
    // from them on as a 64-bit window, its first bit highest (at least 57 bits of it are the
    // input's); bits past the end read as zero. False, with nothing taken, when they would reach
    // more than 32 bits past it.
    bool take_bits(unsigned n, std::uint32_t& bits, std::uint64_t& window);
    // Makes [low + from, low + from + new_width) the interval and renormalises it, taking the
    // bits that needs. `above` becomes one more than the code value's place on the scale of the
    // model decoded next, whose frequencies sum to `next_total`: computed from the interval
    // before the renormalisation, so that its one division need not wait for the bits.
    Result<void> settle(std::uint32_t from, std::uint32_t new_width, std::uint32_t next_total,
                        std::uint32_t& above);
    Result<void> interval(std::uint32_t cum_low, std::uint32_t cum_high, std::uint32_t total);
    Result<void> interval(std::uint32_t cum_low, std::uint32_t cum_high, const detail::Divisor& total,
                          std::uint32_t next_total, std::uint32_t& above);
    Result<void> check() const;
    // One more than where the code value lies on the scale of a model whose frequencies sum to
    // `total`, found by division.
    std::uint32_t scaled_above(std::uint32_t total) const;
  };

  // The symbols from `above` as settle() leaves it; each updates it for the model decoded next.
  Result<std::uint32_t> decode_char(Coder& coder, std::uint32_t& above);
  Result<std::uint32_t> decode_position(Coder& coder, std::uint32_t& above) const;
  void update_model(std::size_t sym);

  Coder coder_;

  // The symbol model in groups of 16 symbols (20 groups; the places past symbol 314 pad the last
  // group). Symbol k's frequency is freq_[k] (freq_[0] stands above every frequency, the pad
  // below); its cumulative frequency, the sum of the frequencies of the symbols after it, is
  // group_cum_[k / 16] + cum_in_group_[k], the first of a group being 0 in its group.
  static constexpr std::size_t kGroup = 16;
  static constexpr std::size_t kGroups = 20;
  static constexpr std::size_t kPlaces = kGroup * kGroups;
  [[nodiscard]] std::uint32_t sym_cum(std::size_t k) const;
  // The whole model from the frequencies.
  void sum_frequencies();
  detail::Divisor total_;  // group_cum_[0], the sum of all frequencies
  alignas(16) std::array<std::int32_t, kPlaces> freq_{};
  alignas(16) std::array<std::int32_t, kGroups> group_cum_{};
  alignas(16) std::array<std::int32_t, kPlaces> cum_in_group_{};
  std::array<std::uint16_t, kPlaces> sym_to_char_{};
  // For each frequency the symbols have, the first place that has it (the frequencies descend, so
  // the places of one frequency stand together). Other entries are stale. Every frequency stays
  // below the total, below 2^15.
  std::array<std::uint16_t, kQ1> first_of_{};
};

}  // namespace kovo_assets::lzari
