#include "kovo_assets/disc/lzari.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The decoding loop waits on one chain of work per symbol, and on x86-64 two of its links are bit
// scans: bsr takes four cycles on the baseline processor, lzcnt one on those of the x86-64-v3
// level (2013 on). So there the loop is built twice and the loader picks the build for the
// processor it runs on. Integer work only: both builds give the same bytes.
#if defined(__x86_64__) && defined(__ELF__) && defined(__clang__)
// Clang does not multiversion a flattened function; its inliner takes the helpers all the same.
#define KOVO_LZARI_RUN [[gnu::target_clones("arch=x86-64-v3", "default")]]
#elif defined(__x86_64__) && defined(__ELF__)
#define KOVO_LZARI_RUN [[gnu::flatten, gnu::target_clones("arch=x86-64-v3", "default")]]
#else
#define KOVO_LZARI_RUN [[gnu::flatten]]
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

// The interval's bounds live in 17 bits; a settled interval's low has the top one clear.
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
  // cum[i] over the total in 32-bit fixed point, a little under: floor((cum[i] 2^32 - 1) /
  // total), 0 for 0. A width w up to 2^17 narrows to floor(w cum[i] / total) as (w scaled[i] + w)
  // / 2^32, which exceeds w cum[i] / total by less than w / 2^32, at most 2^-15, short of the 1 /
  // total that the quotient stands below the next integer at least.
  std::array<std::uint32_t, kRing + 1> scaled{};
  // For each place x on the model's scale, the position whose part holds it: the smallest i
  // with cum[i] <= x.
  std::array<std::uint16_t, kTotal> at{};

  constexpr PositionModel() {
    cum[kRing] = 0;
    for (std::size_t i = kRing; i >= 1; --i)
      cum[i - 1] = cum[i] + static_cast<std::uint32_t>(10000 / (i + 200));
    for (std::size_t i = 0; i <= kRing; ++i) {
      scaled[i] = cum[i] == 0
                      ? 0
                      : static_cast<std::uint32_t>(((static_cast<std::uint64_t>(cum[i]) << 32) - 1) / kTotal);
    }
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

// How many of N descending values are at least some x, from the lanes that compare each with it,
// true where the value is below x: the index of the first below, N when there is none. Counting,
// not halving: the comparisons depend on the coded data, and a branch on them would be
// mispredicted half the time. The lanes are packed down to bytes and their top bits taken at
// once, which is shorter than summing them.
#if defined(__SSE2__)
template <std::size_t N>
std::uint32_t count_until_below(const __m128i (&lanes)[N / 4]) {
  static_assert(N % 4 == 0 && N < 64);
  std::uint64_t below = std::uint64_t{1} << N;
#pragma GCC unroll 8
  for (std::size_t k = 0; k + 4 <= N / 4; k += 4) {
    const __m128i bytes =
        _mm_packs_epi16(_mm_packs_epi32(lanes[k], lanes[k + 1]), _mm_packs_epi32(lanes[k + 2], lanes[k + 3]));
    below |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(bytes))) << (4 * k);
  }
#pragma GCC unroll 8
  for (std::size_t k = N / 16 * 4; k < N / 4; ++k) {
    below |=
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(lanes[k]))))
        << (4 * k);
  }
  return static_cast<std::uint32_t>(__builtin_ctzll(below));
}
#endif

// How many of the N values from `p`, which descend, are at least x.
template <std::size_t N>
std::uint32_t count_at_least(const std::int32_t* p, std::int32_t x) {
  static_assert(N % 4 == 0 && N < 64);
#if defined(__SSE2__)
  const __m128i xs = _mm_set1_epi32(x);
  __m128i lanes[N / 4];
#pragma GCC unroll 8
  for (std::size_t k = 0; k < N / 4; ++k) {
    __m128i v;
    std::memcpy(&v, p + 4 * k, sizeof v);
    lanes[k] = _mm_cmpgt_epi32(xs, v);
  }
  return count_until_below<N>(lanes);
#else
  std::uint64_t below = std::uint64_t{1} << N;
  for (std::size_t k = 0; k < N; ++k) below |= static_cast<std::uint64_t>(p[k] < x) << k;
  return static_cast<std::uint32_t>(__builtin_ctzll(below));
#endif
}

// How many of the N values from `p`, which descend, are at least floor(a / width) + 1, given
// `width`, the interval's width before its renormalisation, and `key`, one more than the dividend
// a of the code value's place (see settle()): a value c is when c width exceeds a, that is unless
// key > c width. The products are known before the renormalisation's bits are, and all stay below
// 2^32 (c below 2^15, width at most 2^17); they are compared unsigned.
template <std::size_t N>
std::uint32_t count_scaled_at_least(const std::int32_t* p, std::uint32_t width, std::uint32_t key) {
  static_assert(N % 4 == 0 && N < 64);
#if defined(__SSE2__)
  const __m128i bias = _mm_set1_epi32(std::numeric_limits<std::int32_t>::min());
  const __m128i widths = _mm_set1_epi32(static_cast<std::int32_t>(width));
  const __m128i keys = _mm_xor_si128(_mm_set1_epi32(static_cast<std::int32_t>(key)), bias);
  __m128i lanes[N / 4];
#pragma GCC unroll 8
  for (std::size_t k = 0; k < N / 4; ++k) {
    __m128i v;
    std::memcpy(&v, p + 4 * k, sizeof v);
    // Lanes 0 and 2, then 1 and 3, times the width: the low halves of the 64-bit products.
    const __m128i even = _mm_mul_epu32(v, widths);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(v, 32), widths);
    lanes[k] = _mm_cmpgt_epi32(keys, _mm_xor_si128(_mm_or_si128(even, _mm_slli_epi64(odd, 32)), bias));
  }
  return count_until_below<N>(lanes);
#else
  std::uint64_t below = std::uint64_t{1} << N;
  for (std::size_t k = 0; k < N; ++k)
    below |= static_cast<std::uint64_t>(key > static_cast<std::uint32_t>(p[k]) * width) << k;
  return static_cast<std::uint32_t>(__builtin_ctzll(below));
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
  coder_.word_bits_end = input.size() >= 8 ? (input.size() - 7) * 8 : 0;
  freq_[0] = std::numeric_limits<std::int32_t>::max();
  for (std::size_t k = 1; k <= kSymbols; ++k) {
    freq_[k] = 1;
    sym_to_char_[k] = static_cast<std::uint16_t>(k - 1);
  }
  sum_frequencies();
  total_ = detail::Divisor(static_cast<std::uint32_t>(group_cum_[0]));

  // Seventeen bits never reach past the zero bits allowed after the end.
  std::uint32_t first = 0;
  std::uint64_t window = 0;
  coder_.take_bits(17, first, window);
  coder_.distance = first;
}

bool Decoder::Coder::take_bits(unsigned n, std::uint32_t& bits, std::uint64_t& window) {
  std::uint64_t word = 0;
  if (bit_pos < word_bits_end) {
    // Seventeen bits from here stay inside the input.
    word = load_u64_be(input + (bit_pos >> 3));
  } else {
    if (bit_pos + n > input_bits + kZeroBitsPastEnd) return false;
    const std::size_t byte = bit_pos >> 3, bytes = input_bits >> 3;
    for (std::size_t k = 0; k < 8; ++k) word = word << 8 | (byte + k < bytes ? input[byte + k] : 0);
  }
  word <<= bit_pos & 7;
  window = word;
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
  const std::uint32_t from = width * cum_low / total;
  std::uint32_t unused = 0;
  return settle(from, width * cum_high / total - from, total, unused);
}

Result<void> Decoder::Coder::interval(std::uint32_t cum_low, std::uint32_t cum_high,
                                      const detail::Divisor& total, std::uint32_t next_total,
                                      std::uint32_t& above) {
  const std::uint32_t from = total.divide(width * cum_low);
  return settle(from, total.divide(width * cum_high) - from, next_total, above);
}

Result<void> Decoder::Coder::settle(std::uint32_t from, std::uint32_t new_width, std::uint32_t next_total,
                                    std::uint32_t& above) {
  const std::uint32_t new_low = low + from;
  const unsigned n = detail::renormalisation_steps(new_low, new_width);

  std::uint32_t bits = 0;
  std::uint64_t window = 0;
  if (!take_bits(n, bits, window)) return fail(error::Error::format("truncated MAX LZARI stream"));
  // Every step maps the bounds and the value alike (x to 2x - c) and appends a bit to the value:
  // its distance from `low` doubles n times and takes the bits. Unsigned arithmetic: a value that
  // left the interval wraps as it did bit by bit, and is refused by the next interval check.
  const std::uint64_t old_distance = distance - from;
  distance = (old_distance << n) + bits;
  // A settled interval has low below Q2 and top from Q2 on, and every step shifts the bounds
  // left, zeros into low and ones into top, and doubles the width: low keeps its shifted bits
  // below Q2, and the width gives the end.
  low = (new_low << n) & (kTopBit - 1);
  width = new_width << n;
  // Where the value left the interval, the next check refuses it before the place is used.
  const detail::Place place = detail::next_place(old_distance, new_width, n, window, next_total);
  key = place.key;
  narrowed_width = new_width;
  above = place.above;
  return {};
}

std::uint32_t Decoder::Coder::scaled_above(std::uint32_t total) const {
  // After check(): the distance is below the width, at most 2^17, and total below 2^15, so the
  // sum stays below 2^32.
  return (static_cast<std::uint32_t>(distance) * total + (total - 1 + width)) / width;
}

Result<void> Decoder::Coder::check() const {
  if (distance >= width) return fail(error::Error::format("invalid MAX arithmetic interval"));
  return {};
}

namespace detail {

Divisor::Divisor(std::uint32_t divisor)
    : d(divisor), m(std::numeric_limits<std::uint64_t>::max() / divisor + 1) {}

}  // namespace detail

std::uint32_t Decoder::sym_cum(std::size_t k) const {
  return static_cast<std::uint32_t>(group_cum_[k / kGroup] + cum_in_group_[k]);
}

void Decoder::sum_frequencies() {
  std::array<std::int32_t, kSymbols + 1> cum{};
  for (std::size_t k = kSymbols; k >= 1; --k) cum[k - 1] = cum[k] + freq_[k];
  for (std::size_t g = 0; g < kGroups; ++g) group_cum_[g] = cum[g * kGroup];
  for (std::size_t k = kSymbols; k >= 1; --k)
    first_of_[static_cast<std::size_t>(freq_[k])] = static_cast<std::uint16_t>(k);
  for (std::size_t k = 0; k < kPlaces; ++k) {
    // The places past the last symbol stand below every place on the scale.
    cum_in_group_[k] =
        k <= kSymbols ? cum[k] - group_cum_[k / kGroup] : std::numeric_limits<std::int32_t>::min() / 2;
  }
}

Result<std::uint32_t> Decoder::decode_char() {
  KOVO_TRY_VOID(coder_.check());
  std::uint32_t above = coder_.scaled_above(total_.d);
  coder_.key = above;
  coder_.narrowed_width = 1;
  return decode_char(coder_, above);
}

Result<std::uint32_t> Decoder::decode_char(Coder& coder, std::uint32_t& above) {
  KOVO_TRY_VOID(coder.check());
  // The symbol is the first whose cumulative frequency is below `above`, one more than the
  // scaled value; they descend, so it is the number of those above it, found group by group (the
  // first group's first is the total, always above). The groups are compared through the key,
  // which is ready before `above`.
  const std::size_t g =
      count_scaled_at_least<kGroups>(group_cum_.data(), coder.narrowed_width, coder.key) - 1;
  const std::size_t sym =
      g * kGroup + count_at_least<kGroup>(cum_in_group_.data() + g * kGroup,
                                          static_cast<std::int32_t>(above) - group_cum_[g]);
  if (sym < 1 || sym > kSymbols) return fail(error::Error::format("invalid MAX LZARI symbol"));
  const std::uint32_t cum_low = sym_cum(sym), cum_high = sym_cum(sym - 1);
  const std::uint32_t ch = sym_to_char_[sym];
  // The model is updated first, so that the total of the next character is known while the
  // interval is narrowed; a failure after it leaves a decoder that is not used again.
  const detail::Divisor total = total_;
  update_model(sym);
  const std::uint32_t next_total = ch < 256 ? total_.d : PositionModel::kTotal;
  KOVO_TRY_VOID(coder.interval(cum_low, cum_high, total, next_total, above));
  return ch;
}

void Decoder::update_model(std::size_t sym) {
  std::uint32_t total = total_.d;
  if (total >= kMaxCum) {
    for (std::size_t k = 1; k <= kSymbols; ++k) freq_[k] = (freq_[k] + 1) >> 1;
    sum_frequencies();
    total = static_cast<std::uint32_t>(group_cum_[0]);
  }
  // Every update adds one to the total; known this early, its reciprocal is ready long before
  // the next symbol needs it.
  total_ = detail::Divisor(total + 1);
  // The frequencies descend from symbol 1: the symbol trades places with the first of its
  // frequency, and that place's grows. The run of places of frequency f then starts one later,
  // and the place joins the end of the run of f + 1, or starts it.
  const auto f = static_cast<std::uint32_t>(freq_[sym]);
  const std::size_t i = first_of_[f];
  std::swap(sym_to_char_[i], sym_to_char_[sym]);
  freq_[i] = static_cast<std::int32_t>(f + 1);
  first_of_[f] = static_cast<std::uint16_t>(i + 1);
  if (freq_[i - 1] != static_cast<std::int32_t>(f + 1)) first_of_[f + 1] = static_cast<std::uint16_t>(i);
  const std::size_t first = i & ~(kGroup - 1);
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

Result<std::uint32_t> Decoder::decode_position() {
  KOVO_TRY_VOID(coder_.check());
  std::uint32_t above = coder_.scaled_above(PositionModel::kTotal);
  return decode_position(coder_, above);
}

Result<std::uint32_t> Decoder::decode_position(Coder& coder, std::uint32_t& above) const {
  KOVO_TRY_VOID(coder.check());
  const std::size_t p = kPositions.at[above - 1];
  // The model's total is a constant: its divisions are multiplications by the scaled table. A
  // character follows.
  const std::uint64_t width = coder.width;
  const auto from = static_cast<std::uint32_t>((width * kPositions.scaled[p] + width) >> 32);
  const auto to = static_cast<std::uint32_t>((width * kPositions.scaled[p - 1] + width) >> 32);
  KOVO_TRY_VOID(coder.settle(from, to - from, total_.d, above));
  return static_cast<std::uint32_t>(p);
}

KOVO_LZARI_RUN Result<std::vector<std::uint8_t>> Decoder::run(std::size_t length) {
  // The output is the ring too: a match reaches at most 4096 bytes back, so a byte it reads is
  // the output byte that many places before, or, ahead of the output's start, the ring's
  // starting contents.
  std::vector<std::uint8_t> out;
  grow(out,
       std::min(length, kFirstReservationFloor + kFirstReservationPerInputByte * (coder_.input_bits / 8)));
  // Locals, not members: the byte stores may alias anything the compiler cannot see is private.
  Coder coder = coder_;
  std::uint32_t above = coder.scaled_above(total_.d);
  coder.key = above;
  coder.narrowed_width = 1;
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
    // Until the output is whole or its room runs short of a longest match, which needs no call:
    // the state stays in registers. Room short of the length is at least the first reservation.
    static_assert(kFirstReservationFloor >= kLookAhead);
    const std::size_t stop = room < length ? room + 1 - kLookAhead : length;
    while (n < stop) {
      KOVO_TRY(const std::uint32_t c, decode_char(coder, above));
      if (c < 256) {
        buf[n++] = static_cast<std::uint8_t>(c);
        continue;
      }
      const std::size_t j = c - 255 + kThreshold;
      if (length - n < j) return fail(error::Error::format("MAX LZARI match exceeds declared length"));
      KOVO_TRY(const std::uint32_t p, decode_position(coder, above));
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
