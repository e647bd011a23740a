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

#include "kovo_assets/io/error.hpp"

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

// How many steps (0..17) the old coder's renormalisation takes on the interval [low, low +
// width), width from 1 to 2^17, the interval inside [0, Q4). The old coder renormalises a bit at
// a time: while both bounds have the same top bit it drops that bit (taking Q2 off when it is set,
// then doubling); then while the interval straddles the middle from inside [Q1, Q3) it takes Q1
// off and doubles. The steps depend on the bounds alone, and every step doubles the width, which
// ends in (Q1, Q4]: with h the highest set bit of 2 width - 1, the steps number 17 - h or one
// fewer. One fewer exactly when those steps already leave a settled interval: when the first bit
// where low and top differ stands above bit h - 1 (so the steps drop every shared bit), and bit
// h - 1 of low is 0 or that of top is 1 (so the last of them leaves no straddle).
[[nodiscard]] inline unsigned renormalisation_steps(std::uint32_t low, std::uint32_t width) {
  const std::uint32_t top = low + width - 1;
  // The index of the highest set bit, by one bit scan.
  const unsigned h = 31 ^ static_cast<unsigned>(__builtin_clz(2 * width - 1));
  const std::uint32_t differ = low ^ top, settled = (~low | top) << 1;
  return 17 - h - (static_cast<unsigned>((differ >> h) != 0) & ((settled >> h) & 1));
}

// Where the code value lies on the scale of a model whose frequencies sum to `total` (2..2^15 -
// 1), once an interval of `width` (1..2^17) that it lies `distance` above is renormalised by n
// steps, taking the first n bits of `window` (the input from there on, its first bit highest):
// one more than floor(((v + 1) total - 1) / (width 2^n)) with v = distance 2^n + bits, found
// without waiting on a division after the bits. It is floor(a / width) + 1 with a = distance total
// + floor(((bits + 1) total - 1) / 2^n), the division by 2^n taken first. That last part comes from
// the window with every bit after the n taken set, (bits + 1) 2^(64 - n) - 1, times the total over
// 2^64: less than (bits + 1) total / 2^n by total / 2^64, too little to reach the next integer
// down. The division by the width is a multiplication by its reciprocal, floor((2^64 - 1) /
// width), which needs only the width and takes one more than the dividend: floor((a + 1) m /
// 2^64) is floor(a / width) for any a below 2^33, as the error that the rounding of m leaves,
// (a + 1) / 2^64, stays below 1 / width. `key` is a + 1, with which the groups of the character
// model are compared before the division is done.
struct Place {
  std::uint32_t key = 0;
  std::uint32_t above = 0;
};
[[nodiscard]] inline Place next_place(std::uint64_t distance, std::uint32_t width, unsigned n,
                                      std::uint64_t window, std::uint32_t total) {
  const std::uint64_t reciprocal = ~std::uint64_t{0} / width;
  const auto tail = static_cast<std::uint64_t>(
      (static_cast<unsigned __int128>(window | (~std::uint64_t{0} >> n)) * total) >> 64);
  const std::uint64_t head = distance * total + 1;
  return {
      static_cast<std::uint32_t>(head + tail),
      static_cast<std::uint32_t>((static_cast<unsigned __int128>(head + width + tail) * reciprocal) >> 64)};
}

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
