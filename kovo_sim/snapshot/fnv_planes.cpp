#include "kovo_sim/snapshot/fnv_planes.hpp"

#include <algorithm>
#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KOVO_FNV_PLANES 1
// GCC's AVX-512 headers start some results from a deliberately undefined vector, which its
// uninitialised-value warnings flag once the calls are inlined here.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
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

// The weights in balanced 16-bit limbs, weight = sum of limb j * 2^(16 j) modulo 2^64 with every
// limb in [-32768, 32767], split by the parity of the byte's place: a block of 64 bytes read as 32
// 16-bit words gives its even bytes and its odd bytes as two vectors of 16-bit values, and
// even[j][32 g + t] and odd[j][32 g + t] are the limbs of bytes 64 g + 2 t and 64 g + 2 t + 1.
// A difference v - l is at most 255 in size, so a pair of its products with limbs is below 2^24
// and a stretch's eight blocks sum to below 2^28 in every 32-bit lane.
struct Limbs {
  std::array<std::array<std::int16_t, kStretch / 2>, 4> even{};
  std::array<std::array<std::int16_t, kStretch / 2>, 4> odd{};
};
constexpr Limbs make_limbs() {
  Limbs limbs;
  for (std::size_t i = 0; i < kStretch; ++i) {
    std::uint64_t rest = kWeights[i];
    for (std::size_t j = 0; j < 4; ++j) {
      const auto limb = static_cast<std::int16_t>(static_cast<std::uint16_t>(rest));
      (i % 2 == 0 ? limbs.even : limbs.odd)[j][i / 2] = limb;
      rest = (rest - static_cast<std::uint64_t>(static_cast<std::int64_t>(limb))) >> 16;
    }
  }
  return limbs;
}
alignas(64) constexpr Limbs kLimbs = make_limbs();

// The limbs add up to their weights again.
constexpr bool limbs_sum_to_weights() {
  for (std::size_t i = 0; i < kStretch; ++i) {
    std::uint64_t sum = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const std::int16_t limb = (i % 2 == 0 ? kLimbs.even : kLimbs.odd)[j][i / 2];
      sum += static_cast<std::uint64_t>(static_cast<std::int64_t>(limb)) << (16 * j);
    }
    if (sum != kWeights[i]) return false;
  }
  return true;
}
static_assert(limbs_sum_to_weights());

#define KOVO_PLANES_TARGET \
  __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx512vnni,gfni,vpclmulqdq")))

// Eight lanes of a prefix XOR: bit i of a lane becomes the XOR of its bits 0..i, the low half of
// the lane's carry-less product with all ones.
KOVO_PLANES_TARGET inline __m512i prefix_xor(__m512i x) {
  const __m512i ones = _mm512_set1_epi64(-1);
  const __m512i even = _mm512_clmulepi64_epi128(x, ones, 0x00);
  const __m512i odd = _mm512_clmulepi64_epi128(x, ones, 0x01);
  return _mm512_unpacklo_epi64(even, odd);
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

// Up to eight stretches are worked side by side.
constexpr std::size_t kGroup = 8;

// `count` (1 to 8) stretches from `p`: `h` moves on by them, and `low`, its low byte, with it.
//
// Bit k of the low byte depends only on bits 0 to k of the bytes and of the states before it
// (carries go up), and across a stretch it changes by the parity of what each byte adds to it.
// So the planes are worked bit by bit over all the stretches at once: at bit k each stretch's
// prefix XORs need only the lower bits, done for all of them, and the bit it starts from is the
// one the stretch before started from, XOR the parity of that stretch's steps. The stretches' long
// steps run side by side, and only one XOR a stretch waits for the one before.
KOVO_PLANES_TARGET std::uint64_t group(std::uint64_t h, std::uint8_t& low, const std::uint8_t* p,
                                       std::size_t count) {
  // The bytes' planes: lane g of b[s][k] is bit k of stretch s's block g of 64 bytes.
  __m512i b[kGroup][8];
  for (std::size_t s = 0; s < count; ++s) {
    for (std::size_t g = 0; g < 8; ++g)
      b[s][g] = bits_to_planes(_mm512_loadu_si512(p + kStretch * s + 64 * g));
    transpose(b[s]);
  }
  // v = l ^ b, and the next l = v * 0xb3 (mod 256): 0xb3 has bits 0, 1, 4, 5 and 7, so bit k of
  // the product is v's bits k, k-1, k-4, k-5 and k-7 and the carry into k, added. The carry (at
  // most 3) is kept as two planes.
  const __m512i ones = _mm512_set1_epi64(-1);
  __m512i v[kGroup][8];
  __m512i carry0[kGroup];
  __m512i carry1[kGroup];
  for (std::size_t s = 0; s < count; ++s) carry0[s] = carry1[s] = _mm512_setzero_si512();
  unsigned next_low = 0;
  for (std::size_t k = 0; k < 8; ++k) {
    unsigned start = (low >> k) & 1U;
    for (std::size_t s = 0; s < count; ++s) {
      __m512i others = carry0[s];
      if (k >= 1) others = _mm512_xor_si512(others, v[s][k - 1]);
      if (k >= 4) others = _mm512_xor_si512(others, v[s][k - 4]);
      if (k >= 5) others = _mm512_xor_si512(others, v[s][k - 5]);
      if (k >= 7) others = _mm512_xor_si512(others, v[s][k - 7]);
      // Bit k of the low byte after byte i is bit k before it, XOR bit k of the byte, XOR the
      // rest: a prefix XOR along each block, started from the XOR of the blocks' last steps
      // before it (the lanes' top bits, as a mask) and the stretch's starting bit.
      const __m512i steps = prefix_xor(_mm512_xor_si512(b[s][k], others));
      const unsigned ends = _cvtmask8_u32(_mm512_movepi64_mask(steps));
      unsigned before = ends << 1;
      before ^= before << 1;
      before ^= before << 2;
      before ^= before << 4;
      before ^= 0U - start;
      start ^= static_cast<unsigned>(__builtin_parity(ends));
      const __m512i shifted = _mm512_slli_epi64(steps, 1);
      const __m512i l = _mm512_mask_xor_epi64(shifted, _cvtu32_mask8(before & 0xFF), shifted, ones);
      v[s][k] = _mm512_xor_si512(l, b[s][k]);
      if (k < 7) {
        __m512i s0 = carry0[s];
        __m512i s1 = carry1[s];
        __m512i s2 = _mm512_setzero_si512();
        if (k >= 1) count_in(s0, s1, s2, v[s][k - 1]);
        if (k >= 4) count_in(s0, s1, s2, v[s][k - 4]);
        if (k >= 5) count_in(s0, s1, s2, v[s][k - 5]);
        count_in(s0, s1, s2, v[s][k]);
        carry0[s] = s1;
        carry1[s] = s2;
      }
    }
    next_low |= start << k;
  }
  low = static_cast<std::uint8_t>(next_low);
  // Each stretch's sum of (v - l) times its weight, the even and the odd bytes of each block apart
  // as 16-bit values, each against the four limbs of their weights.
  const __m512i byte_mask = _mm512_set1_epi16(0x00FF);
  for (std::size_t s = 0; s < count; ++s) {
    __m512i l[8];
    for (std::size_t k = 0; k < 8; ++k) l[k] = _mm512_xor_si512(v[s][k], b[s][k]);
    transpose(l);
    __m512i even_sums[4];
    __m512i odd_sums[4];
    for (std::size_t j = 0; j < 4; ++j) even_sums[j] = odd_sums[j] = _mm512_setzero_si512();
#pragma GCC unroll 8
    for (std::size_t g = 0; g < 8; ++g) {
      const __m512i lows = planes_to_bits(l[g]);
      const __m512i vs = _mm512_xor_si512(_mm512_loadu_si512(p + kStretch * s + 64 * g), lows);
      const __m512i even =
          _mm512_sub_epi16(_mm512_and_si512(vs, byte_mask), _mm512_and_si512(lows, byte_mask));
      const __m512i odd = _mm512_sub_epi16(_mm512_srli_epi16(vs, 8), _mm512_srli_epi16(lows, 8));
#pragma GCC unroll 4
      for (std::size_t j = 0; j < 4; ++j) {
        even_sums[j] =
            _mm512_dpwssd_epi32(even_sums[j], even, _mm512_load_si512(kLimbs.even[j].data() + 32 * g));
        odd_sums[j] = _mm512_dpwssd_epi32(odd_sums[j], odd, _mm512_load_si512(kLimbs.odd[j].data() + 32 * g));
      }
    }
    // Each limb's sums widened to 64 bits and put at their place, modulo 2^64.
    __m512i sum = _mm512_setzero_si512();
    for (std::size_t j = 0; j < 4; ++j) {
      const __m512i both = _mm512_add_epi32(even_sums[j], odd_sums[j]);
      const __m512i wide = _mm512_add_epi64(_mm512_cvtepi32_epi64(_mm512_castsi512_si256(both)),
                                            _mm512_cvtepi32_epi64(_mm512_extracti64x4_epi64(both, 1)));
      sum = _mm512_add_epi64(sum, _mm512_slli_epi64(wide, static_cast<unsigned>(16 * j)));
    }
    h = h * kWeights[kStretch] + static_cast<std::uint64_t>(_mm512_reduce_add_epi64(sum));
  }
  return h;
}

}  // namespace

bool fnv1a64_planes_available() noexcept {
  static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
                                __builtin_cpu_supports("avx512vbmi") &&
                                __builtin_cpu_supports("avx512vnni") && __builtin_cpu_supports("gfni") &&
                                __builtin_cpu_supports("vpclmulqdq");
  return available;
}

std::size_t fnv1a64_planes(std::uint64_t& h, const std::uint8_t* bytes, std::size_t n) noexcept {
  if (n < kStretch || !fnv1a64_planes_available()) return 0;
  std::size_t at = 0;
  auto low = static_cast<std::uint8_t>(h);
  while (n - at >= kStretch) {
    const std::size_t count = std::min((n - at) / kStretch, kGroup);
    h = group(h, low, bytes + at, count);
    at += count * kStretch;
  }
  return at;
}

#else

bool fnv1a64_planes_available() noexcept { return false; }

std::size_t fnv1a64_planes(std::uint64_t&, const std::uint8_t*, std::size_t) noexcept { return 0; }

#endif

}  // namespace kovo_sim::snapshot::detail
