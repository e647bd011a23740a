#include "kovo_sim/snapshot/fnv_planes.hpp"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KOVO_FNV_PLANES 1
// GCC's AVX-512 headers start some results from a deliberately undefined vector, which its
// uninitialised-value warning flags once the calls are inlined here.
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#else
#define KOVO_FNV_PLANES 0
#endif

namespace kovo_sim::snapshot::detail {

#if KOVO_FNV_PLANES

namespace {

constexpr std::uint64_t kPrime = 0x100000001b3ULL;
constexpr std::size_t kStretch = 512;

// weights[i] = prime^(512 - i): the weight of the i-th byte's difference in a stretch's sum;
// weights[512] = prime^512.
constexpr std::array<std::uint64_t, kStretch + 1> make_weights() {
  std::array<std::uint64_t, kStretch + 1> w{};
  std::uint64_t power = 1;
  for (std::size_t i = kStretch; i-- > 0;) {
    power *= kPrime;
    w[i] = power;
  }
  w[kStretch] = power;
  return w;
}
alignas(64) constexpr std::array<std::uint64_t, kStretch + 1> kWeights = make_weights();

// The weights in 32-bit halves, for products of small signed differences d:
// d * w = d * low (low read as signed) + 2^32 * (d * high'), high' = high + low's top bit, so the
// first products are exact in 64 bits and the second count only modulo 2^32.
struct Halves {
  std::array<std::int32_t, kStretch> low{};        // low[i]: weight i's low half, signed
  std::array<std::int32_t, kStretch + 16> next{};  // next[i] = low[i + 1]: the odd positions' lows
  std::array<std::int32_t, kStretch> high{};       // high'[i]
};
constexpr Halves make_halves() {
  Halves h;
  for (std::size_t i = 0; i < kStretch; ++i) {
    const std::uint64_t w = kWeights[i];
    const auto low = static_cast<std::uint32_t>(w);
    h.low[i] = static_cast<std::int32_t>(low);
    h.high[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>((w >> 32) + (low >> 31)));
  }
  for (std::size_t i = 0; i + 1 < kStretch; ++i) h.next[i] = h.low[i + 1];
  return h;
}
alignas(64) constexpr Halves kHalves = make_halves();

#define KOVO_PLANES_TARGET \
  __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,gfni,vpclmulqdq")))

// Eight lanes of a prefix XOR: bit i of a lane becomes the XOR of its bits 0..i, the low half of
// the lane's carry-less product with all ones.
KOVO_PLANES_TARGET inline __m512i prefix_xor(__m512i x) {
  const __m512i ones = _mm512_set1_epi64(-1);
  const __m512i even = _mm512_clmulepi64_epi128(x, ones, 0x00);
  const __m512i odd = _mm512_clmulepi64_epi128(x, ones, 0x01);
  return _mm512_unpacklo_epi64(even, odd);
}

// Lane g becomes the XOR of lanes 0..g-1 (lane 0 becomes 0).
KOVO_PLANES_TARGET inline __m512i xor_of_lanes_before(__m512i x) {
  const __m512i zero = _mm512_setzero_si512();
  __m512i e = _mm512_alignr_epi64(x, zero, 7);
  e = _mm512_xor_si512(e, _mm512_alignr_epi64(e, zero, 7));
  e = _mm512_xor_si512(e, _mm512_alignr_epi64(e, zero, 6));
  return _mm512_xor_si512(e, _mm512_alignr_epi64(e, zero, 4));
}

// Out lane g of row k is in lane k of row g.
KOVO_PLANES_TARGET inline void transpose(__m512i (&r)[8]) {
  const __m512i pair_lo = _mm512_setr_epi64(0, 8, 2, 10, 4, 12, 6, 14);
  const __m512i pair_hi = _mm512_setr_epi64(1, 9, 3, 11, 5, 13, 7, 15);
  const __m512i quad_lo = _mm512_setr_epi64(0, 1, 8, 9, 4, 5, 12, 13);
  const __m512i quad_hi = _mm512_setr_epi64(2, 3, 10, 11, 6, 7, 14, 15);
  const __m512i half_lo = _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11);
  const __m512i half_hi = _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15);
  __m512i a[8];
  for (std::size_t i = 0; i < 8; i += 2) {
    a[i] = _mm512_permutex2var_epi64(r[i], pair_lo, r[i + 1]);
    a[i + 1] = _mm512_permutex2var_epi64(r[i], pair_hi, r[i + 1]);
  }
  __m512i b[8];
  for (std::size_t i = 0; i < 8; i += 4) {
    for (std::size_t j = 0; j < 2; ++j) {
      b[i + j] = _mm512_permutex2var_epi64(a[i + j], quad_lo, a[i + j + 2]);
      b[i + j + 2] = _mm512_permutex2var_epi64(a[i + j], quad_hi, a[i + j + 2]);
    }
  }
  for (std::size_t j = 0; j < 4; ++j) {
    r[j] = _mm512_permutex2var_epi64(b[j], half_lo, b[j + 4]);
    r[j + 4] = _mm512_permutex2var_epi64(b[j], half_hi, b[j + 4]);
  }
}

// Swaps bytes and bit planes of 64 bytes: lane k of the result holds bit k of every byte, bit i of
// the lane from byte i; applied to such planes it gives the bytes back. Within each 8-byte group
// the bits are transposed by a GF(2) affine step with the group as its matrix (its bytes
// reversed, as the step reads a matrix's rows from the top), then the groups' bytes gathered.
KOVO_PLANES_TARGET inline __m512i bits_to_planes(__m512i x) {
  const __m512i reverse =
      _mm512_set_epi8(56, 57, 58, 59, 60, 61, 62, 63, 48, 49, 50, 51, 52, 53, 54, 55, 40, 41, 42, 43, 44, 45,
                      46, 47, 32, 33, 34, 35, 36, 37, 38, 39, 24, 25, 26, 27, 28, 29, 30, 31, 16, 17, 18, 19,
                      20, 21, 22, 23, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7);
  const __m512i units = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201ULL));
  const __m512i gather =
      _mm512_set_epi8(63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22, 14, 6, 61, 53, 45, 37, 29, 21,
                      13, 5, 60, 52, 44, 36, 28, 20, 12, 4, 59, 51, 43, 35, 27, 19, 11, 3, 58, 50, 42, 34, 26,
                      18, 10, 2, 57, 49, 41, 33, 25, 17, 9, 1, 56, 48, 40, 32, 24, 16, 8, 0);
  const __m512i t = _mm512_gf2p8affine_epi64_epi8(units, _mm512_shuffle_epi8(x, reverse), 0);
  return _mm512_permutexvar_epi8(gather, t);
}

KOVO_PLANES_TARGET inline __m512i planes_to_bits(__m512i planes) {
  const __m512i gather =
      _mm512_set_epi8(63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22, 14, 6, 61, 53, 45, 37, 29, 21,
                      13, 5, 60, 52, 44, 36, 28, 20, 12, 4, 59, 51, 43, 35, 27, 19, 11, 3, 58, 50, 42, 34, 26,
                      18, 10, 2, 57, 49, 41, 33, 25, 17, 9, 1, 56, 48, 40, 32, 24, 16, 8, 0);
  const __m512i reverse =
      _mm512_set_epi8(56, 57, 58, 59, 60, 61, 62, 63, 48, 49, 50, 51, 52, 53, 54, 55, 40, 41, 42, 43, 44, 45,
                      46, 47, 32, 33, 34, 35, 36, 37, 38, 39, 24, 25, 26, 27, 28, 29, 30, 31, 16, 17, 18, 19,
                      20, 21, 22, 23, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7);
  const __m512i units = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201ULL));
  const __m512i t = _mm512_permutexvar_epi8(gather, planes);
  return _mm512_gf2p8affine_epi64_epi8(units, _mm512_shuffle_epi8(t, reverse), 0);
}

// s += t, s a three-plane count per bit position.
KOVO_PLANES_TARGET inline void count_in(__m512i& s0, __m512i& s1, __m512i& s2, __m512i t) {
  const __m512i carry = _mm512_and_si512(s0, t);
  s0 = _mm512_xor_si512(s0, t);
  const __m512i carry2 = _mm512_and_si512(s1, carry);
  s1 = _mm512_xor_si512(s1, carry);
  s2 = _mm512_xor_si512(s2, carry2);
}

// One 512-byte stretch: `h` moves on by it.
KOVO_PLANES_TARGET std::uint64_t stretch(std::uint64_t h, const std::uint8_t* p) {
  // The bytes' planes: lane g of b[k] is bit k of block g's 64 bytes.
  __m512i b[8];
  for (std::size_t g = 0; g < 8; ++g) b[g] = bits_to_planes(_mm512_loadu_si512(p + 64 * g));
  transpose(b);
  // v = l ^ b, and the next l = v * 0xb3 (mod 256): 0xb3 has bits 0, 1, 4, 5 and 7, so bit k of
  // the product is v's bits k, k-1, k-4, k-5 and k-7 and the carry into k, added. The carry (at
  // most 3) is kept as two planes.
  __m512i l[8];
  __m512i v[8];
  __m512i carry0 = _mm512_setzero_si512();
  __m512i carry1 = _mm512_setzero_si512();
  const std::uint64_t low = h & 0xFF;
  for (std::size_t k = 0; k < 8; ++k) {
    __m512i others = carry0;
    if (k >= 1) others = _mm512_xor_si512(others, v[k - 1]);
    if (k >= 4) others = _mm512_xor_si512(others, v[k - 4]);
    if (k >= 5) others = _mm512_xor_si512(others, v[k - 5]);
    if (k >= 7) others = _mm512_xor_si512(others, v[k - 7]);
    // Bit k of the low byte after byte i is bit k before it, XOR bit k of the byte, XOR the rest:
    // a prefix XOR along the block, started from the last bit of the blocks before.
    const __m512i steps = prefix_xor(_mm512_xor_si512(b[k], others));
    const __m512i before = _mm512_xor_si512(xor_of_lanes_before(_mm512_srli_epi64(steps, 63)),
                                            _mm512_set1_epi64(static_cast<long long>((low >> k) & 1)));
    l[k] = _mm512_xor_si512(_mm512_slli_epi64(steps, 1), _mm512_sub_epi64(_mm512_setzero_si512(), before));
    v[k] = _mm512_xor_si512(l[k], b[k]);
    if (k < 7) {
      __m512i s0 = carry0;
      __m512i s1 = carry1;
      __m512i s2 = _mm512_setzero_si512();
      if (k >= 1) count_in(s0, s1, s2, v[k - 1]);
      if (k >= 4) count_in(s0, s1, s2, v[k - 4]);
      if (k >= 5) count_in(s0, s1, s2, v[k - 5]);
      count_in(s0, s1, s2, v[k]);
      carry0 = s1;
      carry1 = s2;
    }
  }
  // The sum of (v - l) times its weight; v - l = b - 2 (b & l), sixteen at a time in 32 bits.
  transpose(l);
  __m512i sum = _mm512_setzero_si512();
  __m512i sum_high = _mm512_setzero_si512();
  for (std::size_t g = 0; g < 8; ++g) {
    const __m512i bytes = _mm512_loadu_si512(p + 64 * g);
    alignas(64) std::array<std::uint8_t, 64> common;
    _mm512_store_si512(common.data(), _mm512_and_si512(bytes, planes_to_bits(l[g])));
    for (std::size_t q = 0; q < 4; ++q) {
      const std::size_t at = 64 * g + 16 * q;
      const __m512i b32 = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)));
      const __m512i c32 =
          _mm512_cvtepu8_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(common.data() + 16 * q)));
      const __m512i d = _mm512_sub_epi32(b32, _mm512_slli_epi32(c32, 1));
      const __m512i even = _mm512_mul_epi32(d, _mm512_load_si512(kHalves.low.data() + at));
      const __m512i odd =
          _mm512_mul_epi32(_mm512_srli_epi64(d, 32), _mm512_loadu_si512(kHalves.next.data() + at));
      sum = _mm512_add_epi64(sum, _mm512_add_epi64(even, odd));
      sum_high =
          _mm512_add_epi32(sum_high, _mm512_mullo_epi32(d, _mm512_load_si512(kHalves.high.data() + at)));
    }
  }
  const auto high = static_cast<std::uint32_t>(_mm512_reduce_add_epi32(sum_high));
  return h * kWeights[kStretch] + static_cast<std::uint64_t>(_mm512_reduce_add_epi64(sum)) +
         (static_cast<std::uint64_t>(high) << 32);
}

}  // namespace

bool fnv1a64_planes_available() noexcept {
  static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
                                __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni") &&
                                __builtin_cpu_supports("vpclmulqdq");
  return available;
}

std::size_t fnv1a64_planes(std::uint64_t& h, const std::uint8_t* bytes, std::size_t n) noexcept {
  if (n < kStretch || !fnv1a64_planes_available()) return 0;
  std::size_t at = 0;
  for (; n - at >= kStretch; at += kStretch) h = stretch(h, bytes + at);
  return at;
}

#else

bool fnv1a64_planes_available() noexcept { return false; }

std::size_t fnv1a64_planes(std::uint64_t&, const std::uint8_t*, std::size_t) noexcept { return 0; }

#endif

}  // namespace kovo_sim::snapshot::detail
