#include "kovo_assets/lzari.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kovo_assets::lzari {

namespace {

// Bits past the end of the input read as zero, up to this many; the encoder's final flush never
// needs more, so a stream that asks for more is cut short.
constexpr std::size_t kZeroBitsPastEnd = 32;

// The first reservation of the output: the declared length, but no more than this ceiling plus a
// multiple of the input, so a short stream cannot ask for a large buffer up front.
constexpr std::size_t kFirstReservationFloor = std::size_t{1} << 20;
constexpr std::size_t kFirstReservationPerInputByte = 64;

// The ring starts as spaces up to the first write index and zeros from there to its end.
constexpr std::size_t kRingSpaces = kRing - kLookAhead;

// Matches are copied this many bytes at a time where they reach back at least as far.
constexpr std::size_t kChunk = 16;

// The interval's bounds and the code value live in 17 bits.
constexpr std::uint32_t kBounds = kQ4 - 1;
constexpr std::uint32_t kTopBit = kQ2;

// The position model never adapts: position i (1..4096) has the frequency 10000 / (i + 200), and
// cum[i] is the sum of the frequencies of the positions after i.
constexpr std::uint32_t position_total() {
  std::uint32_t sum = 0;
  for (std::size_t i = 1; i <= kRing; ++i) sum += static_cast<std::uint32_t>(10000 / (i + 200));
  return sum;
}

struct PositionModel {
  static constexpr std::uint32_t kTotal = position_total();

  std::array<std::uint32_t, kRing + 1> cum{};
  // For each place x on the model's scale, the position whose part holds it: the smallest i
  // with cum[i] <= x.
  std::array<std::uint16_t, kTotal> at{};

  constexpr PositionModel() {
    cum[kRing] = 0;
    for (std::size_t i = kRing; i >= 1; --i)
      cum[i - 1] = cum[i] + static_cast<std::uint32_t>(10000 / (i + 200));
    std::size_t i = kRing;
    for (std::uint32_t x = 0; x < kTotal; ++x) {
      while (cum[i - 1] <= x) --i;
      at[x] = static_cast<std::uint16_t>(i);
    }
  }
};
constexpr PositionModel kPositions{};
static_assert(PositionModel::kTotal < kQ1);

// Four lanes of the model at a time (the compilers' portable vector types).
using Lanes = std::int32_t __attribute__((vector_size(16)));

Lanes load(const std::int32_t* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void store(std::int32_t* p, Lanes v) { std::memcpy(p, &v, sizeof v); }
Lanes splat(std::int32_t x) { return Lanes{x, x, x, x}; }

// How many of the N values from `p` are above `x`. Counting, not halving: the comparisons
// depend on the coded data, and a branch on them would be mispredicted half the time.
template <std::size_t N>
std::size_t count_above(const std::int32_t* p, std::int32_t x) {
  static_assert(N % 4 == 0);
  Lanes above{};
#pragma GCC unroll 8
  for (std::size_t k = 0; k < N; k += 4) above -= load(p + k) > splat(x);
#if defined(__SSE2__)
  // The lanes' sum in two shuffles, where the compilers' lane by lane sum takes a dozen steps.
  __m128i sum = reinterpret_cast<__m128i>(above);
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
  return static_cast<std::size_t>(_mm_cvtsi128_si32(sum));
#else
  return static_cast<std::size_t>(above[0] + above[1] + above[2] + above[3]);
#endif
}

std::uint64_t load_u64_be(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// Resizes the output to `size` bytes, with no room reserved beyond them.
void grow(std::vector<std::uint8_t>& out, std::size_t size) {
  out.reserve(size);
  out.resize(size);
}

}  // namespace

Decoder::Decoder(std::span<const std::uint8_t> input) {
  coder_.input = input.data();
  coder_.input_bits = input.size() * 8;
  freq_[0] = std::numeric_limits<std::int32_t>::max();
  for (std::size_t k = 1; k <= kSymbols; ++k) {
    freq_[k] = 1;
    sym_to_char_[k] = static_cast<std::uint16_t>(k - 1);
  }
  sum_frequencies();

  // Seventeen bits never reach past the zero bits allowed after the end.
  std::uint32_t first = 0;
  coder_.take_bits(17, first);
  coder_.value = first;
}

bool Decoder::Coder::take_bits(unsigned n, std::uint32_t& bits) {
  if (bit_pos + n > input_bits + kZeroBitsPastEnd) return false;
  const std::size_t byte = bit_pos >> 3, bytes = input_bits >> 3;
  std::uint64_t word = 0;
  if (bytes >= 8 && byte <= bytes - 8) {
    word = load_u64_be(input + byte);
  } else {
    for (std::size_t k = 0; k < 8; ++k) word = word << 8 | (byte + k < bytes ? input[byte + k] : 0);
  }
  word <<= bit_pos & 7;
  // Two shifts, so that taking no bits needs no shift by 64.
  bits = static_cast<std::uint32_t>((word >> 1) >> (63 - n));
  bit_pos += n;
  return true;
}

Result<void> Decoder::interval(std::uint64_t cum_low, std::uint64_t cum_high, std::uint64_t total) {
  return coder_.interval(static_cast<std::uint32_t>(cum_low), static_cast<std::uint32_t>(cum_high),
                         static_cast<std::uint32_t>(total));
}

Result<void> Decoder::Coder::interval(std::uint32_t cum_low, std::uint32_t cum_high, std::uint32_t total) {
  // The interval is at most 2^17 wide and both models' totals stay below 2^15, so the products
  // fit 32 bits.
  const std::uint32_t range = high - low;
  return settle(low + range * cum_low / total, low + range * cum_high / total);
}

Result<void> Decoder::Coder::settle(std::uint32_t new_low, std::uint32_t new_high) {
  // The old coder renormalises a bit at a time: while both bounds have the same top bit it drops
  // that bit (taking Q2 off when it is set, then doubling); then while the interval straddles the
  // middle from inside [Q1, Q3) it takes Q1 off and doubles. The steps depend on the bounds
  // alone, and after the first kind the top bits differ, so the second kind never gives way to
  // the first again. With `top` the highest value inside, both kinds shift the bounds left,
  // zeros into `low` and ones into `top`, and the second also keeps the top bit as it was.
  const std::uint32_t top = new_high - 1;
  // The sentinel bit stands below the 17 bits: equal bounds drop all seventeen.
  const auto same = static_cast<unsigned>(std::countl_zero(((new_low ^ top) << 15) | (1u << 14)));
  std::uint32_t lo = (new_low << same) & kBounds;
  std::uint32_t hi = ((top << same) | ((1u << same) - 1)) & kBounds;
  // Straddling steps: `lo` is 01.. and `hi` 10.., for as long as `lo`'s next bit is 1 and `hi`'s 0.
  const auto straddle = static_cast<unsigned>(std::countl_one((lo & ~hi) << 16));
  const std::uint32_t keep = straddle != 0 ? kTopBit : 0;
  lo = ((lo << straddle) & kBounds) ^ keep;
  hi = (((hi << straddle) | ((1u << straddle) - 1)) & kBounds) ^ keep;

  const unsigned n = same + straddle;
  std::uint32_t bits = 0;
  if (!take_bits(n, bits)) return fail(error::Error::format("truncated MAX LZARI stream"));
  // Every step maps the bounds and the value alike (x to 2x - c) and appends a bit to the value:
  // its distance from `low` doubles n times and takes the bits. Unsigned arithmetic: a value that
  // left the interval wraps as it did bit by bit, and is refused by the next interval check.
  value = ((value - new_low) << n) + lo + bits;
  low = lo;
  high = hi + 1;
  return {};
}

std::uint32_t Decoder::Coder::scaled_value(std::uint32_t total) const {
  // After check(): value - low + 1 is at most the width, 2^17, and total below 2^15.
  const std::uint32_t width = high - low;
  return (static_cast<std::uint32_t>(value - low + 1) * total - 1) / width;
}

Result<void> Decoder::Coder::check() const {
  if (!(low <= value && value < high)) return fail(error::Error::format("invalid MAX arithmetic interval"));
  return {};
}

std::uint32_t Decoder::sym_cum(std::size_t k) const {
  return static_cast<std::uint32_t>(group_cum_[k / kGroup] + cum_in_group_[k]);
}

void Decoder::sum_frequencies() {
  std::array<std::int32_t, kSymbols + 1> cum{};
  for (std::size_t k = kSymbols; k >= 1; --k) cum[k - 1] = cum[k] + freq_[k];
  for (std::size_t g = 0; g < kGroups; ++g) {
    group_cum_[g] = cum[g * kGroup];
    group_freq_[g] = freq_[g * kGroup];
  }
  for (std::size_t k = 0; k < kPlaces; ++k) {
    // The places past the last symbol stand below every place on the scale.
    cum_in_group_[k] =
        k <= kSymbols ? cum[k] - group_cum_[k / kGroup] : std::numeric_limits<std::int32_t>::min() / 2;
  }
}

Result<std::uint32_t> Decoder::decode_char() { return decode_char(coder_); }

Result<std::uint32_t> Decoder::decode_char(Coder& coder) {
  KOVO_TRY_VOID(coder.check());
  const auto total = static_cast<std::uint32_t>(group_cum_[0]);
  const auto x = static_cast<std::int32_t>(coder.scaled_value(total));
  // The symbol is the first whose cumulative frequency is at most x; they descend, so it is
  // the number of those above x, found group by group (the first group's first is the total).
  const std::size_t g = count_above<kGroups>(group_cum_.data(), x) - 1;
  const std::size_t sym =
      g * kGroup + count_above<kGroup>(cum_in_group_.data() + g * kGroup, x - group_cum_[g]);
  if (sym < 1 || sym > kSymbols) return fail(error::Error::format("invalid MAX LZARI symbol"));
  KOVO_TRY_VOID(coder.interval(sym_cum(sym), sym_cum(sym - 1), total));
  const std::uint32_t ch = sym_to_char_[sym];
  update_model(sym);
  return ch;
}

void Decoder::update_model(std::size_t sym) {
  if (group_cum_[0] >= static_cast<std::int32_t>(kMaxCum)) {
    for (std::size_t k = 1; k <= kSymbols; ++k) freq_[k] = (freq_[k] + 1) >> 1;
    sum_frequencies();
  }
  // The frequencies descend from symbol 1: the symbol trades places with the first of its
  // frequency, the number of those above it (freq_[0] among them), and that place's grows.
  const std::int32_t f = freq_[sym];
  const std::size_t g = count_above<kGroups>(group_freq_.data(), f) - 1;
  const std::size_t i = g * kGroup + count_above<kGroup>(freq_.data() + g * kGroup, f);
  std::swap(sym_to_char_[i], sym_to_char_[sym]);
  ++freq_[i];
  const std::size_t first = i & ~(kGroup - 1);
  group_freq_[i / kGroup] = freq_[first];
  // Every cumulative frequency in front of place i grows by one (a true lane is -1): each group whose first
  // stands in front of it through group_cum_; in i's own group those from i on keep theirs, so their part
  // shrinks by what the group gained (nothing when i is the group's first).
  const auto at = static_cast<std::int32_t>(i);
#pragma GCC unroll 8
  for (std::size_t m = 0; m < kGroups; m += 4) {
    const Lanes firsts = splat(static_cast<std::int32_t>(m * kGroup)) + Lanes{0, 16, 32, 48};
    store(group_cum_.data() + m, load(group_cum_.data() + m) - (firsts < splat(at)));
  }
  const auto offset = static_cast<std::int32_t>(i - first);
  const Lanes gained = splat(-static_cast<std::int32_t>(offset != 0));
#pragma GCC unroll 8
  for (std::size_t l = 0; l < kGroup; l += 4) {
    const Lanes places = splat(static_cast<std::int32_t>(l)) + Lanes{0, 1, 2, 3};
    std::int32_t* part = cum_in_group_.data() + first + l;
    store(part, load(part) + ((places >= splat(offset)) & gained));
  }
}

Result<std::uint32_t> Decoder::decode_position() { return decode_position(coder_); }

Result<std::uint32_t> Decoder::decode_position(Coder& coder) {
  KOVO_TRY_VOID(coder.check());
  constexpr std::uint32_t total = PositionModel::kTotal;
  const std::uint32_t x = coder.scaled_value(total);
  const std::size_t p = kPositions.at[x];
  // The model's total is a constant, so these divisions need no divide instruction.
  KOVO_TRY_VOID(coder.interval(kPositions.cum[p], kPositions.cum[p - 1], total));
  return static_cast<std::uint32_t>(p);
}

[[gnu::flatten]] Result<std::vector<std::uint8_t>> Decoder::run(std::size_t length) {
  // The output is the ring too: a match reaches at most 4096 bytes back, so a byte it reads is
  // the output byte that many places before, or, ahead of the output's start, the ring's
  // starting contents.
  std::vector<std::uint8_t> out;
  grow(out,
       std::min(length, kFirstReservationFloor + kFirstReservationPerInputByte * (coder_.input_bits / 8)));
  // Locals, not members: the byte stores may alias anything the compiler cannot see is private.
  Coder coder = coder_;
  std::uint8_t* buf = out.data();
  std::size_t room = out.size();
  std::size_t n = 0;
  while (n < length) {
    if (room - n < kLookAhead && room < length) {
      // Grow by doubling, but never beyond the declared length.
      grow(out, std::min(length, std::max(room * 2, n + kLookAhead)));
      buf = out.data();
      room = out.size();
    }
    KOVO_TRY(const std::uint32_t c, decode_char(coder));
    if (c < 256) {
      buf[n++] = static_cast<std::uint8_t>(c);
      continue;
    }
    const std::size_t j = c - 255 + kThreshold;
    if (length - n < j) return fail(error::Error::format("MAX LZARI match exceeds declared length"));
    KOVO_TRY(const std::uint32_t p, decode_position(coder));
    std::uint8_t* dst = buf + n;
    if (p >= kChunk && p <= n && room - n >= kLookAhead + kChunk) {
      // Sixteen bytes a step, none of them from the step's own output; the last step may write
      // past the match, into room that the bytes after it fill later.
      for (std::size_t k = 0; k < j; k += kChunk) std::memcpy(dst + k, dst + k - p, kChunk);
    } else if (p <= n) {
      // Byte by byte: a match nearer than its length repeats its own output.
      const std::uint8_t* src = dst - p;
      for (std::size_t k = 0; k < j; ++k) dst[k] = src[k];
    } else {
      for (std::size_t k = 0; k < j; ++k) {
        const auto from = static_cast<std::ptrdiff_t>(n + k) - static_cast<std::ptrdiff_t>(p);
        dst[k] = from >= 0                                           ? buf[from]
                 : from >= -static_cast<std::ptrdiff_t>(kRingSpaces) ? std::uint8_t{0x20}
                                                                     : std::uint8_t{0};
      }
    }
    n += j;
  }
  coder_ = coder;
  return out;
}

Result<std::vector<std::uint8_t>> decode(std::span<const std::uint8_t> input, std::size_t length) {
  if (length == 0) return std::vector<std::uint8_t>{};
  Decoder decoder(input);
  return decoder.run(length);
}

}  // namespace kovo_assets::lzari
