// The inverse DCT of mpeg2.cpp eight columns at a time, for processors with AVX2 (chosen at run
// time). Each lane does the same single-precision products and sums in the same order as the
// four-wide version and the plain matrix product, so every result is the same bit for bit; this
// file is compiled with -mavx2 and, like the whole package, without fused multiply-adds.
#include "kovo_video/mpeg2.hpp"

#if defined(__x86_64__) && defined(__AVX2__)
#include <bit>
#include <cstring>
#include <immintrin.h>

namespace kovo_video::mpeg2::detail {

void idct_avx2(FloatBlock& b, unsigned rows, std::uint8_t* dst, std::size_t stride, int out,
               const CosTable& cs, const CosTable& ct, std::int32_t* result) {
  // Each sum starts from its first term rather than from +0.0 with it added: the row pass's first
  // term is COS[x][0] > 0 times an integer, never -0.0, and in the column pass a -0.0 start can
  // only end as a zero of either sign, which rounds to 0 all the same.
  __m256 t[8];
  for (unsigned mask = rows; mask != 0; mask &= mask - 1) {
    const unsigned r = static_cast<unsigned>(std::countr_zero(mask));
    // Each coefficient of the row spread over the lanes as it is read, which keeps the
    // processor's shuffle unit out of the row pass.
    __m256 a = _mm256_mul_ps(_mm256_loadu_ps(&ct[0][0]), _mm256_broadcast_ss(&b[8 * r]));
    for (unsigned k = 1; k < 8; ++k)
      a = _mm256_add_ps(a, _mm256_mul_ps(_mm256_loadu_ps(&ct[k][0]), _mm256_broadcast_ss(&b[8 * r + k])));
    t[r] = a;
    if (out != 0) std::memset(&b[8 * r], 0, 8 * sizeof(float));
  }
  __m256 s[8];
  {
    const unsigned k = static_cast<unsigned>(std::countr_zero(rows | 0x100u));
    if (k == 8) {
      for (unsigned y = 0; y < 8; ++y) s[y] = _mm256_setzero_ps();
    } else {
      for (unsigned y = 0; y < 8; ++y) s[y] = _mm256_mul_ps(_mm256_set1_ps(cs[y][k]), t[k]);
    }
  }
  for (unsigned mask = rows & (rows - 1); mask != 0; mask &= mask - 1) {
    const unsigned k = static_cast<unsigned>(std::countr_zero(mask));
    for (unsigned y = 0; y < 8; ++y)
      s[y] = _mm256_add_ps(s[y], _mm256_mul_ps(_mm256_set1_ps(cs[y][k]), t[k]));
  }
  // Rounding half away from zero: the truncation of the value plus the float just below 0.5 with
  // the value's sign. That sum rounds up to the next whole number exactly when the value's
  // fraction is a half or more (checked against the plain rounding over every float in range).
  const __m256 below_half = _mm256_set1_ps(0.49999997f);
  const __m256 sign = _mm256_set1_ps(-0.0f);
  const auto rounded = [&](__m256 v) {
    return _mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_or_ps(_mm256_and_ps(v, sign), below_half)));
  };
  if (out == 0) {
    const __m256 lo = _mm256_set1_ps(-256.0f);
    const __m256 hi = _mm256_set1_ps(255.0f);
    for (unsigned y = 0; y < 8; ++y) {
      const __m256i v = rounded(_mm256_min_ps(_mm256_max_ps(s[y], lo), hi));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(&result[8 * y]), v);
    }
    return;
  }
  // Into the frame two rows at a time, the clamp to -256..255 left to the saturating packs and
  // add: a sum past either bound saturates the byte the same. The 16-bit lanes hold the rows'
  // left halves in the low 128 bits and their right halves in the high, and the prediction is
  // spread likewise.
  for (unsigned y = 0; y < 8; y += 2, dst += 2 * stride) {
    __m256i v16 = _mm256_packs_epi32(rounded(s[y]), rounded(s[y + 1]));
    if (out == 2) {
      const __m128i above = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst));
      const __m128i below = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + stride));
      v16 = _mm256_adds_epi16(v16, _mm256_cvtepu8_epi16(_mm_unpacklo_epi32(above, below)));
    }
    const __m256i v8 = _mm256_packus_epi16(v16, v16);
    const __m128i two = _mm_unpacklo_epi32(_mm256_castsi256_si128(v8), _mm256_extracti128_si256(v8, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), two);
    _mm_storeh_pd(reinterpret_cast<double*>(dst + stride), _mm_castsi128_pd(two));
  }
}

}  // namespace kovo_video::mpeg2::detail
#endif
