#include "kovo_video/mpeg2.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/num.hpp"
#include "base/panic.hpp"

#include <fmt/format.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kovo_video::mpeg2 {

namespace {

template <typename... Args>
tl::unexpected<Error> fail(fmt::format_string<Args...> pattern, Args&&... args) {
  return tl::unexpected(Error(fmt::format(pattern, std::forward<Args>(args)...)));
}

#define MPEG2_TRY(decl, ...)                                        \
  auto decl##_result = (__VA_ARGS__);                               \
  if (!decl##_result) return tl::unexpected(decl##_result.error()); \
  const auto decl = *decl##_result
#define MPEG2_TRY_VOID(...)                                               \
  do {                                                                    \
    auto mpeg2_try_void_ = (__VA_ARGS__);                                 \
    if (!mpeg2_try_void_) return tl::unexpected(mpeg2_try_void_.error()); \
  } while (0)

constexpr std::uint8_t kPictureStart = 0x00, kUserData = 0xB2, kSequenceHeader = 0xB3, kExtension = 0xB5,
                       kSequenceEnd = 0xB7, kLastSlice = 0xAF;
constexpr std::uint8_t kI = 1, kP = 2, kB = 3;

float frame_rate_of(unsigned code) {
  switch (code) {
    case 1:
      return 24000.0f / 1001.0f;
    case 2:
      return 24.0f;
    case 3:
      return 25.0f;
    case 4:
      return 30000.0f / 1001.0f;
    case 5:
      return 30.0f;
    case 6:
      return 50.0f;
    case 7:
      return 60000.0f / 1001.0f;
    case 8:
      return 60.0f;
    default:
      return 30.0f;
  }
}

std::uint8_t clamp_byte(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// The cosine table with its two indexes swapped, [k][n], for the row pass.
const CosTable& cos_by_frequency() {
  static const CosTable table = [] {
    CosTable t{};
    for (std::size_t n = 0; n < 8; ++n) {
      for (std::size_t k = 0; k < 8; ++k) t[k][n] = COS()[n][k];
    }
    return t;
  }();
  return table;
}

// Where the inverse DCT's results go: back into the block (the plain transform), into the frame as
// an intra block (clamped to 0..255) or added to the prediction in the frame (clamped likewise).
enum class Out { Block = 0, Put = 1, Add = 2 };

// The cosine table in both index orders and whether the transform runs eight lanes wide.
struct Transform {
  const CosTable* cs;
  const CosTable* ct;
  bool wide;
};

Transform transform(bool wide) {
#if defined(KOVO_VIDEO_AVX2)
  wide = wide && detail::use_avx2();
#else
  wide = false;
#endif
  return {&COS(), &cos_by_frequency(), wide};
}

// The coefficients come converted to single precision, each exactly as the transform converts its
// integer. Rows r set in `rows` hold every nonzero coefficient; the others are all zero. Skipping
// zero terms keeps every bit: each sum starts at +0.0, so adding a +0.0 or -0.0 product changes
// nothing, and a sum is never -0.0. With Out::Put or Out::Add the block is left all zero; with
// Out::Block the results go to `result`.
template <Out kOut>
void idct_to(detail::FloatBlock& b, unsigned rows, std::uint8_t* dst, std::size_t stride, const Transform& tr,
             std::int32_t* result = nullptr) {
  const CosTable& cs = *tr.cs;
  const CosTable& ct = *tr.ct;
#if defined(KOVO_VIDEO_AVX2)
  if (tr.wide) {
    detail::idct_avx2(b, rows, dst, stride, static_cast<int>(kOut), cs, ct, result);
    return;
  }
#endif
#if defined(__SSE2__)
  // Four output columns per vector, each lane summing in the same order as the plain product.
  // A row in the mask is summed over all eight frequencies: its zero terms change no bit either.
  // Each sum starts from its first term rather than from +0.0 with it added: the row pass's first
  // term is COS[x][0] > 0 times an integer, never -0.0, and in the column pass a -0.0 start can
  // only end as a zero of either sign, which rounds to 0 all the same.
  __m128 t[8][2];
  for (unsigned mask = rows; mask != 0; mask &= mask - 1) {
    const unsigned r = static_cast<unsigned>(std::countr_zero(mask));
    const __m128 f0 = _mm_set1_ps(b[8 * r]);
    __m128 a0 = _mm_mul_ps(_mm_loadu_ps(&ct[0][0]), f0);
    __m128 a1 = _mm_mul_ps(_mm_loadu_ps(&ct[0][4]), f0);
    for (unsigned k = 1; k < 8; ++k) {
      const __m128 fv = _mm_set1_ps(b[8 * r + k]);
      a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_loadu_ps(&ct[k][0]), fv));
      a1 = _mm_add_ps(a1, _mm_mul_ps(_mm_loadu_ps(&ct[k][4]), fv));
    }
    t[r][0] = a0;
    t[r][1] = a1;
    if constexpr (kOut != Out::Block) std::memset(&b[8 * r], 0, 8 * sizeof(float));
  }
  // Columns: every output row's sums advance together, one frequency row at a time in order.
  __m128 s[8][2];
  {
    const unsigned k = static_cast<unsigned>(std::countr_zero(rows | 0x100u));
    for (unsigned y = 0; y < 8; ++y) {
      if (k == 8) {
        s[y][0] = s[y][1] = _mm_setzero_ps();
      } else {
        const __m128 c = _mm_set1_ps(cs[y][k]);
        s[y][0] = _mm_mul_ps(c, t[k][0]);
        s[y][1] = _mm_mul_ps(c, t[k][1]);
      }
    }
  }
  for (unsigned mask = rows & (rows - 1); mask != 0; mask &= mask - 1) {
    const unsigned k = static_cast<unsigned>(std::countr_zero(mask));
    const __m128 t0 = t[k][0];
    const __m128 t1 = t[k][1];
    for (unsigned y = 0; y < 8; ++y) {
      const __m128 c = _mm_set1_ps(cs[y][k]);
      s[y][0] = _mm_add_ps(s[y][0], _mm_mul_ps(c, t0));
      s[y][1] = _mm_add_ps(s[y][1], _mm_mul_ps(c, t1));
    }
  }
  // Rounding half away from zero: the truncation of the value plus the float just below 0.5 with
  // the value's sign. That sum rounds up to the next whole number exactly when the value's
  // fraction is a half or more (checked against the plain rounding over every float in range).
  // Into the frame the clamp to -256..255 is left to the saturating packs and add: a sum past
  // either bound saturates the byte the same. Clamping first, for the block, is the same as
  // clamping the rounded value: rounding is monotonic and the bounds are integers.
  const __m128 lo = _mm_set1_ps(-256.0f);
  const __m128 hi = _mm_set1_ps(255.0f);
  const __m128 below_half = _mm_set1_ps(0.49999997f);
  const __m128 sign = _mm_set1_ps(-0.0f);
  for (unsigned y = 0; y < 8; ++y, dst += stride) {
    __m128i out[2];
    for (int h = 0; h < 2; ++h) {
      __m128 v = s[y][h];
      if constexpr (kOut == Out::Block) v = _mm_min_ps(_mm_max_ps(v, lo), hi);
      out[h] = _mm_cvttps_epi32(_mm_add_ps(v, _mm_or_ps(_mm_and_ps(v, sign), below_half)));
    }
    if constexpr (kOut == Out::Block) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&result[8 * y]), out[0]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&result[8 * y + 4]), out[1]);
    } else {
      __m128i v16 = _mm_packs_epi32(out[0], out[1]);
      if constexpr (kOut == Out::Add) {
        const __m128i pred = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst));
        v16 = _mm_adds_epi16(v16, _mm_unpacklo_epi8(pred, _mm_setzero_si128()));
      }
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(v16, v16));
    }
  }
#else
  float t[8][8] = {};
  for (unsigned r = 0; r < 8; ++r) {
    if ((rows >> r & 1) == 0) continue;
    for (unsigned x = 0; x < 8; ++x) {
      float sum = 0.0f;
      for (unsigned k = 0; k < 8; ++k) {
        if (b[8 * r + k] != 0) sum = sum + ct[k][x] * b[8 * r + k];
      }
      t[r][x] = sum;
    }
    if constexpr (kOut != Out::Block) std::memset(&b[8 * r], 0, 8 * sizeof(float));
  }
  for (unsigned y = 0; y < 8; ++y, dst += stride) {
    for (unsigned x = 0; x < 8; ++x) {
      float sum = 0.0f;
      for (unsigned k = 0; k < 8; ++k) {
        if ((rows >> k & 1) != 0) sum = sum + cs[y][k] * t[k][x];
      }
      const std::int32_t v = std::clamp(kovo_base::sat_cast<std::int32_t>(std::round(sum)), -256, 255);
      if constexpr (kOut == Out::Block) {
        result[8 * y + x] = v;
      } else if constexpr (kOut == Out::Put) {
        dst[x] = clamp_byte(v);
      } else {
        dst[x] = clamp_byte(dst[x] + v);
      }
    }
  }
#endif
}

// dst = (dst + src + 1) / 2 over an n x n block, as two predictions are averaged.
template <unsigned N>
void average_into(std::uint8_t* dst, std::size_t stride, const std::uint8_t* src, std::size_t src_stride) {
  for (unsigned j = 0; j < N; ++j, dst += stride, src += src_stride) {
#if defined(__SSE2__)
    if constexpr (N == 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_avg_epu8(a, b));
    } else {
      const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst));
      const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_avg_epu8(a, b));
    }
#else
    for (unsigned i = 0; i < N; ++i) dst[i] = static_cast<std::uint8_t>((dst[i] + src[i] + 1) >> 1);
#endif
  }
}

// One predicted block into `dst` (row stride `stride`), every coordinate clamped into the plane,
// which repeats its edge samples: the blocks that reach outside it.
void fetch_into(const std::uint8_t* src, std::int64_t w, std::int64_t h, std::int64_t x, std::int64_t y,
                std::int32_t vx, std::int32_t vy, unsigned n, std::uint8_t* dst, std::size_t stride) {
  const std::int64_t x0 = x + (vx >> 1);
  const std::int64_t y0 = y + (vy >> 1);
  const unsigned hx = static_cast<unsigned>(vx) & 1;
  const unsigned hy = static_cast<unsigned>(vy) & 1;
  const unsigned mode = hx | hy << 1;
  auto cx = [w](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, w - 1); };
  auto cy = [h](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, h - 1); };
  for (unsigned j = 0; j < n; ++j, dst += stride) {
    const std::int64_t py = cy(y0 + j) * w;
    const std::int64_t py1 = cy(y0 + j + 1) * w;
    for (unsigned i = 0; i < n; ++i) {
      const std::int64_t px = cx(x0 + i);
      const std::int64_t px1 = cx(x0 + i + 1);
      unsigned v = 0;
      switch (mode) {
        case 0:
          v = src[py + px];
          break;
        case 1:
          v = (src[py + px] + src[py + px1] + 1) >> 1;
          break;
        case 2:
          v = (src[py + px] + src[py1 + px] + 1) >> 1;
          break;
        default:
          v = (src[py + px] + src[py + px1] + src[py1 + px] + src[py1 + px1] + 2) >> 2;
          break;
      }
      dst[i] = static_cast<std::uint8_t>(v);
    }
  }
}

// One coefficient code at the reader, read with a single peek: a (run, level) pair, the end of
// the block, or a failure. Escapes take 24 bits and the longest code 17 with its sign, so the 32
// bits peeked hold the whole code.
enum class Code { Pair, End, Bad, Forbidden };

inline Code next_coefficient(Bits& bits, const tables::Lookup& table, std::uint32_t& run,
                             std::int32_t& level) {
  const std::uint32_t w = bits.peek32();
  const tables::Entry e = table.entries[w >> (32 - table.code_bits)];
  if (e.length == 0) return Code::Bad;
  if (e.value == tables::kEndOfBlock) {
    bits.skip(e.length);
    return Code::End;
  }
  if (e.value == tables::kEscape) {
    run = (w >> 20) & 63;
    const std::uint32_t code = (w >> 8) & 0xFFF;
    level = code >= 2048 ? static_cast<std::int32_t>(code) - 4096 : static_cast<std::int32_t>(code);
    bits.skip(24);
    if (level == 0 || level == -2048) return Code::Forbidden;
    return Code::Pair;
  }
  run = tables::kRun[e.value];
  const std::int32_t l = tables::kLevel[e.value];
  level = ((w << e.length) & 0x80000000u) != 0 ? -l : l;
  bits.skip(e.length + 1u);
  return Code::Pair;
}

// One code through a small table (macroblock fields, motion codes); false where no code of the
// table begins at the position, which then stays.
inline bool decode_into(Bits& bits, const tables::Lookup& table, std::uint16_t& value) {
  const tables::Entry e = table.entries[table.code_bits == 0 ? 0 : bits.peek(table.code_bits)];
  if (e.length == 0) return false;
  bits.skip(e.length);
  value = e.value;
  return true;
}

// ---- coefficient codes with their signs (CoefficientCodes) ----

constexpr std::uint32_t kSpecialRun = 128;
// The kinds of the entries with a special run.
constexpr std::int32_t kEndEntry = 0, kEscapeEntry = 1, kLongEntry = 2, kNoCode = 3;

constexpr std::uint32_t entry(std::int32_t level, std::uint32_t run_plus_one, std::uint32_t bits) {
  return static_cast<std::uint32_t>(static_cast<std::uint16_t>(level)) << 16 | run_plus_one << 8 | bits;
}

// Non-intra blocks take each level as 2 x level + sign(level), which their tables hold already.
constexpr std::int32_t non_intra_level(std::int32_t level, bool non_intra) {
  return non_intra ? 2 * level + (level > 0 ? 1 : -1) : level;
}

// From a table's direct lookup: the codes of up to 10 bits are decided by the top 10 bits of the
// 16 it peeks, and a code of 12 to 16 bits by its top 16.
CoefficientCodes coefficient_codes(const tables::Lookup& table, bool non_intra) {
  CoefficientCodes c;
  const unsigned shift = table.code_bits - 10u;
  const auto pair = [non_intra](const tables::Entry& e, unsigned sign) {
    const std::int32_t level = non_intra_level(tables::kLevel[e.value], non_intra);
    return entry(sign != 0 ? -level : level, tables::kRun[e.value] + 1u, e.length + 1u);
  };
  for (std::uint32_t i = 0; i < 2048; ++i) {
    const tables::Entry e = table.entries[std::size_t{i >> 1} << shift];
    if (e.length == 0 || e.length > 10) {
      // Seven zeros begin every longer code.
      c.short_codes[i] = entry(i >> 4 == 0 ? kLongEntry : kNoCode, kSpecialRun, 0);
    } else if (e.value == tables::kEndOfBlock) {
      c.short_codes[i] = entry(kEndEntry, kSpecialRun, e.length);
    } else if (e.value == tables::kEscape) {
      c.short_codes[i] = entry(kEscapeEntry, kSpecialRun, 24);
    } else {
      c.short_codes[i] = pair(e, i >> (10 - e.length) & 1);
    }
  }
  for (std::uint32_t i = 0; i < 1024; ++i) {
    const std::int32_t one = non_intra_level(1, non_intra);
    c.short_codes[2048 + i] =
        non_intra ? entry((i & 512) != 0 ? -one : one, 1, 2) : entry(kNoCode, kSpecialRun, 0);
    // The 10 bits after seven zeros: the lookup's index is the first 9 of them.
    const tables::Entry e = table.entries[i >> 1];
    c.long_codes[i] = e.length > 10 && e.value < tables::kEscape ? pair(e, i >> (16 - e.length) & 1)
                                                                 : entry(kNoCode, kSpecialRun, 0);
  }
  return c;
}

// The reader's next bits in one 64-bit word, for the block loops: after need() at least 24 of its
// top bits are the stream's (zeros past its end), the word being loaded again only when fewer are
// left. The position goes back to the reader through pos().
class BitCache {
 public:
  explicit BitCache(const Bits& bits) : data_(bits.data().data()), size_(bits.data().size()), pos_(bits.pos) {
    load();
  }
  void need() {
    if (pos_ > limit_) load();
  }
  [[nodiscard]] std::uint64_t word() const { return word_; }
  // The next n bits, 1 to 24.
  [[nodiscard]] std::uint32_t top(unsigned n) const { return static_cast<std::uint32_t>(word_ >> (64 - n)); }
  void skip(unsigned n) {
    word_ <<= n;
    pos_ += n;
  }
  [[nodiscard]] std::uint64_t pos() const { return pos_; }

 private:
  void load() {
    const std::uint64_t byte = pos_ >> 3;
    std::uint64_t w = 0;
    if (byte + 8 <= size_) {
      std::memcpy(&w, data_ + byte, 8);
      if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
    } else {
      for (std::uint64_t i = 0; i < 8; ++i) w = (w << 8) | (byte + i < size_ ? data_[byte + i] : 0);
    }
    word_ = w << (pos_ & 7);
    limit_ = byte * 8 + 40;
  }

  const std::uint8_t* data_;
  std::uint64_t size_;
  std::uint64_t pos_;
  std::uint64_t word_ = 0;
  std::uint64_t limit_ = 0;
};

enum class BlockEnd { Done, Bad, Forbidden, TooMany };

using QuantTable = std::array<std::uint64_t, 64>;

// The coefficients of one block after position n (the DC's for intra blocks, -1 before a
// non-intra block's first), until its end: each dequantised through `quant` and saturated into
// `block` at its raster position, with the sum and the rows they touch. The failures leave the
// cache where the reader's position must go: before a code that is none, after the others.
template <bool kIntra>
BlockEnd read_coefficients(BitCache& r, const CoefficientCodes& codes, const QuantTable& quant,
                           std::int32_t n, float* block, std::uint32_t& sum, unsigned& rows) {
  std::uint32_t total = sum;
  unsigned touched = rows;
  BlockEnd end = BlockEnd::Done;
  // One coefficient, the table's entries from index + (index & first): false at the block's end.
  const auto next = [&](std::uint32_t first) {
    r.need();
    const std::uint64_t w = r.word();
    const auto i = static_cast<std::uint32_t>(w >> 53);
    std::uint32_t e = codes.short_codes[i + (i & first)];
    auto step = static_cast<std::int32_t>((e >> 8) & 0xFF);
    std::int32_t level = static_cast<std::int32_t>(e) >> 16;
    if (n + step >= 64) [[unlikely]] {
      if (step < static_cast<std::int32_t>(kSpecialRun)) {
        r.skip(e & 0xFF);
        end = BlockEnd::TooMany;
        return false;
      }
      if (level == kEndEntry) {
        r.skip(e & 0xFF);
        return false;
      }
      if (level == kEscapeEntry) {
        step = static_cast<std::int32_t>((w >> 52) & 63) + 1;
        const auto code = static_cast<std::int32_t>((w >> 40) & 0xFFF);
        level = code >= 2048 ? code - 4096 : code;
        r.skip(24);
        if (level == 0 || level == -2048) {
          end = BlockEnd::Forbidden;
          return false;
        }
        level = non_intra_level(level, !kIntra);
      } else if (level == kLongEntry) {
        e = codes.long_codes[(w << 7) >> 54];
        step = static_cast<std::int32_t>((e >> 8) & 0xFF);
        level = static_cast<std::int32_t>(e) >> 16;
        if (step >= static_cast<std::int32_t>(kSpecialRun)) {
          end = BlockEnd::Bad;
          return false;
        }
        r.skip(e & 0xFF);
      } else {
        end = BlockEnd::Bad;
        return false;
      }
      if (n + step >= 64) {
        end = BlockEnd::TooMany;
        return false;
      }
    } else {
      r.skip(e & 0xFF);
    }
    n += step;
    const std::uint64_t qp = quant[static_cast<unsigned>(n)];
    const std::int32_t product = level * static_cast<std::int32_t>(qp);
    const std::int32_t v = std::min(std::max(kIntra ? product / 16 : product / 32, -2048), 2047);
    block[(qp >> 32) & 63] = static_cast<float>(v);
    total += static_cast<std::uint32_t>(v);
    touched |= static_cast<unsigned>(qp >> 40);
    return true;
  };
  // A non-intra block's first code may be the short one; its end of block never comes first.
  if (kIntra || next(1024)) {
    while (next(0)) {
    }
  }
  sum = total;
  rows = touched;
  return end;
}

// ---- prediction of whole blocks inside their planes ----

#if defined(__SSE2__)
// Rows of 16 luma samples.
struct LumaRows {
  const std::uint8_t* s;
  std::size_t ws;
  std::uint8_t* d;
  std::size_t ds;
  static constexpr unsigned kRows = 16;
  [[nodiscard]] __m128i load(unsigned j, unsigned dx) const {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j * ws + dx));
  }
  [[nodiscard]] __m128i dest(unsigned j) const {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j * ds));
  }
  void store(unsigned j, __m128i v) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j * ds), v); }
};

// Rows of 8 Cb samples beside the 8 Cr samples at the same place, which move by the same vector.
struct ChromaRows {
  const std::uint8_t* s0;
  const std::uint8_t* s1;
  std::size_t ws;
  std::uint8_t* d0;
  std::uint8_t* d1;
  std::size_t ds;
  static constexpr unsigned kRows = 8;
  static __m128i pair(const std::uint8_t* a, const std::uint8_t* b) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
  }
  [[nodiscard]] __m128i load(unsigned j, unsigned dx) const {
    return pair(s0 + j * ws + dx, s1 + j * ws + dx);
  }
  [[nodiscard]] __m128i dest(unsigned j) const { return pair(d0 + j * ds, d1 + j * ds); }
  void store(unsigned j, __m128i v) const {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d0 + j * ds), v);
    _mm_storeh_pd(reinterpret_cast<double*>(d1 + j * ds), _mm_castsi128_pd(v));
  }
};

// The prediction of every row by the half-sample mode (bit 0 horizontal, bit 1 vertical), stored,
// or with kAverage averaged with what the destination holds, (a + b + 1) / 2, as the second
// direction of a bidirectional prediction is.
template <unsigned kMode, bool kAverage, typename Rows>
void predict_rows(const Rows& r) {
  const auto put = [&r](unsigned j, __m128i v) {
    if constexpr (kAverage) v = _mm_avg_epu8(v, r.dest(j));
    r.store(j, v);
  };
  if constexpr (kMode == 0) {
    for (unsigned j = 0; j < Rows::kRows; ++j) put(j, r.load(j, 0));
  } else if constexpr (kMode == 1) {
    for (unsigned j = 0; j < Rows::kRows; ++j) put(j, _mm_avg_epu8(r.load(j, 0), r.load(j, 1)));
  } else if constexpr (kMode == 2) {
    __m128i above = r.load(0, 0);
    for (unsigned j = 0; j < Rows::kRows; ++j) {
      const __m128i below = r.load(j + 1, 0);
      put(j, _mm_avg_epu8(above, below));
      above = below;
    }
  } else {
    // (a + b + c + d + 2) / 4 from the sums of horizontal neighbours, each row's used twice.
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    const auto sums = [&](unsigned j, __m128i& lo, __m128i& hi) {
      const __m128i a = r.load(j, 0);
      const __m128i b = r.load(j, 1);
      lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
      hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    };
    __m128i lo0;
    __m128i hi0;
    sums(0, lo0, hi0);
    for (unsigned j = 0; j < Rows::kRows; ++j) {
      __m128i lo1;
      __m128i hi1;
      sums(j + 1, lo1, hi1);
      const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo0, lo1), two), 2);
      const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi0, hi1), two), 2);
      put(j, _mm_packus_epi16(lo, hi));
      lo0 = lo1;
      hi0 = hi1;
    }
  }
}

template <bool kAverage, typename Rows>
void predict_rows(unsigned mode, const Rows& r) {
  switch (mode) {
    case 0:
      predict_rows<0, kAverage>(r);
      break;
    case 1:
      predict_rows<1, kAverage>(r);
      break;
    case 2:
      predict_rows<2, kAverage>(r);
      break;
    default:
      predict_rows<3, kAverage>(r);
      break;
  }
}
#endif

}  // namespace

#if defined(KOVO_VIDEO_AVX2)
bool detail::use_avx2() {
  static const bool avx2 = [] {
    if (const char* off = std::getenv("KOVO_VIDEO_NO_AVX2"); off != nullptr && *off != '\0') return false;
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return avx2;
}
#endif

// ---- bit reader ----

std::optional<std::uint8_t> Bits::next_start_code() {
  const std::uint64_t n = data_.size();
  const std::uint8_t* d = data_.data();
  std::uint64_t i = (pos + 7) >> 3;
  while (i + 3 < n) {
    // The 01 of a prefix at i is at i + 2, and its value byte must follow it.
    const void* hit = std::memchr(d + i + 2, 0x01, n - i - 3);
    if (hit == nullptr) break;
    const std::uint64_t j = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - d);
    if (d[j - 1] == 0 && d[j - 2] == 0) {
      pos = (j + 2) * 8;
      return d[j + 1];
    }
    i = j - 1;
  }
  pos = n * 8;
  return std::nullopt;
}

tl::unexpected<Error> Bits::bad_code() const { return fail("bad variable-length code at bit {}", pos); }

// ---- frames ----

Frame Frame::blank(std::uint32_t width, std::uint32_t height) {
  Frame f;
  f.width = width;
  f.height = height;
  const std::size_t chroma = std::size_t{width / 2} * (height / 2);
  f.y.assign(std::size_t{width} * height, 0);
  f.cb.assign(chroma, 128);
  f.cr.assign(chroma, 128);
  return f;
}

void Frame::to_rgba(std::vector<std::uint8_t>& out) const {
  const std::size_t w = width;
  const std::size_t h = height;
  const std::size_t cw = w / 2;
  kovo_base::ensure(
      w % 2 == 0 && h % 2 == 0 && y.size() >= w * h && cb.size() >= cw * (h / 2) && cr.size() >= cw * (h / 2),
      "Frame::to_rgba: planes do not match the frame's size");
  // The whole list is overwritten, so one of the right length is kept as it is.
  if (out.size() != w * h * 4) {
    out.clear();
    out.resize(w * h * 4);
  }
  std::uint8_t* o = out.data();
  for (std::size_t row = 0; row < h; ++row) {
    const std::uint8_t* ys = &y[row * w];
    const std::uint8_t* us = &cb[(row / 2) * cw];
    const std::uint8_t* vs = &cr[(row / 2) * cw];
    std::size_t x = 0;
#if defined(__SSE2__)
    const __m128 k_l = _mm_set1_ps(1.164f), k_rv = _mm_set1_ps(1.596f), k_gu = _mm_set1_ps(-0.392f),
                 k_gv = _mm_set1_ps(-0.813f), k_bu = _mm_set1_ps(2.017f);
    const __m128 lo = _mm_setzero_ps(), hi = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    const __m128 c16 = _mm_set1_ps(16.0f), c128 = _mm_set1_ps(128.0f);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // Rounding of values clamped to 0..255: only halves upward remain.
    auto round = [&](__m128 v) {
      v = _mm_min_ps(_mm_max_ps(v, lo), hi);
      const __m128i t = _mm_cvttps_epi32(v);
      return _mm_sub_epi32(t, _mm_castps_si128(_mm_cmpge_ps(_mm_sub_ps(v, _mm_cvtepi32_ps(t)), half)));
    };
    const __m128i zero = _mm_setzero_si128();
    const auto pixels = [&](__m128 yv, __m128 uv, __m128 vv, std::uint8_t* dst) {
      const __m128 l = _mm_mul_ps(_mm_sub_ps(yv, c16), k_l);
      const __m128 u = _mm_sub_ps(uv, c128);
      const __m128 v = _mm_sub_ps(vv, c128);
      const __m128i r = round(_mm_add_ps(_mm_mul_ps(v, k_rv), l));
      const __m128i g = round(_mm_add_ps(_mm_add_ps(_mm_mul_ps(u, k_gu), l), _mm_mul_ps(v, k_gv)));
      const __m128i b = round(_mm_add_ps(_mm_mul_ps(u, k_bu), l));
      const __m128i px =
          _mm_or_si128(_mm_or_si128(r, _mm_slli_epi32(g, 8)), _mm_or_si128(_mm_slli_epi32(b, 16), alpha));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), px);
    };
    // Eight pixels and their four chroma samples at a time, each chroma sample doubled.
    for (; x + 8 <= w; x += 8) {
      const __m128i y16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ys + x)), zero);
      std::int32_t u4 = 0;
      std::int32_t v4 = 0;
      std::memcpy(&u4, us + x / 2, 4);
      std::memcpy(&v4, vs + x / 2, 4);
      const __m128i u16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(u4), zero);
      const __m128i v16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(v4), zero);
      const __m128i u_twice = _mm_unpacklo_epi16(u16, u16);
      const __m128i v_twice = _mm_unpacklo_epi16(v16, v16);
      const auto lo = [&](__m128i w16) { return _mm_cvtepi32_ps(_mm_unpacklo_epi16(w16, zero)); };
      const auto hi = [&](__m128i w16) { return _mm_cvtepi32_ps(_mm_unpackhi_epi16(w16, zero)); };
      pixels(lo(y16), lo(u_twice), lo(v_twice), o);
      pixels(hi(y16), hi(u_twice), hi(v_twice), o + 16);
      o += 32;
    }
#endif
    for (; x < w; ++x) {
      const float l = (static_cast<float>(ys[x]) - 16.0f) * 1.164f;
      const float u = static_cast<float>(us[x / 2]) - 128.0f;
      const float v = static_cast<float>(vs[x / 2]) - 128.0f;
      const float rgb[3] = {v * 1.596f + l, (u * -0.392f + l) + v * -0.813f, u * 2.017f + l};
      for (float c : rgb) *o++ = clamp_byte(kovo_base::sat_cast<std::int32_t>(std::round(c)));
      *o++ = 255;
    }
  }
}

// ---- block tools ----

const CosTable& COS() {
  static const CosTable table = [] {
    CosTable t{};
    const float pi = 3.1415927f;
    for (int n = 0; n < 8; ++n) {
      t[n][0] = std::bit_cast<float>(0x3EB504F3u);
      for (int k = 1; k < 8; ++k) {
        const float odd = static_cast<float>(2 * n + 1);
        const float a = k == 1 ? odd * pi * 0.0625f : odd * static_cast<float>(k) * pi * 0.0625f;
        t[n][k] = 0.5f * std::cos(a);
      }
    }
    return t;
  }();
  return table;
}

namespace {
void idct_block(std::array<std::int32_t, 64>& block, bool wide) {
  detail::FloatBlock f;
  unsigned rows = 0;
  for (unsigned i = 0; i < 64; ++i) {
    f[i] = static_cast<float>(block[i]);
    if (block[i] != 0) rows |= 1u << (i / 8);
  }
  idct_to<Out::Block>(f, rows, nullptr, 0, transform(wide), block.data());
}
}  // namespace

void idct(std::array<std::int32_t, 64>& block) { idct_block(block, true); }

void detail::idct_four_wide(std::array<std::int32_t, 64>& block) { idct_block(block, false); }

void fetch(std::span<const std::uint8_t> plane, std::uint32_t w, std::uint32_t h, std::int32_t x,
           std::int32_t y, std::int32_t vx, std::int32_t vy, unsigned n, std::span<std::uint8_t> out) {
  kovo_base::ensure(w > 0 && h > 0 && plane.size() >= std::size_t{w} * h && out.size() >= std::size_t{n} * n,
                    "mpeg2::fetch: plane or block too small");
  fetch_into(plane.data(), w, h, x, y, vx, vy, n, out.data(), n);
}

Result<Coefficient> coefficient(Bits& bits, const tables::Lookup& table) {
  const std::uint64_t at = bits.pos;
  std::uint32_t run = 0;
  std::int32_t level = 0;
  switch (next_coefficient(bits, table, run, level)) {
    case Code::Pair:
      return RunLevel{run, level};
    case Code::End:
      return EndOfBlock{};
    case Code::Bad:
      return fail("bad variable-length code at bit {}", at);
    case Code::Forbidden:
      break;
  }
  return fail("forbidden escape level");
}

std::size_t pictures(std::span<const std::uint8_t> stream) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 4 <= stream.size(); ++i) {
    if (stream[i + 2] == 1 && stream[i] == 0 && stream[i + 1] == 0 && stream[i + 3] == 0) ++count;
  }
  return count;
}

namespace {

// One motion vector of direction s into the predictors; on a failure `bad` is the f_code out of
// range, or 0 for a bad code at the reader's position.
bool motion_vector_of(Bits& bits, const tables::Lookup& motion, const Picture& picture, Predictors& pmv,
                      int s, unsigned& bad) {
  for (int t = 0; t < 2; ++t) {
    const unsigned f = picture.f_code[s][t];
    if (f < 1 || f > 9) {
      bad = f;
      return false;
    }
    const unsigned r_size = f - 1;
    std::uint16_t m = 0;
    if (!decode_into(bits, motion, m)) {
      bad = 0;
      return false;
    }
    std::int32_t difference = 0;
    if (m != 0) {
      const bool negative = bits.flag();
      const std::int32_t residual = r_size > 0 ? static_cast<std::int32_t>(bits.read(r_size)) : 0;
      difference = ((static_cast<std::int32_t>(m) - 1) << r_size) + residual + 1;
      if (negative) difference = -difference;
    }
    std::int32_t v = pmv[s][t] + difference;
    const std::int32_t limit = 16 << r_size;
    if (v < -limit) {
      v += 2 * limit;
    } else if (v >= limit) {
      v -= 2 * limit;
    }
    pmv[s][t] = v;
    pmv[s + 2][t] = v;
  }
  return true;
}

}  // namespace

Result<void> detail::motion_vector(Bits& bits, const tables::Lookup& motion, const Picture& picture,
                                   Predictors& pmv, int s) {
  unsigned bad = 0;
  if (motion_vector_of(bits, motion, picture, pmv, s, bad)) return {};
  if (bad != 0) return fail("f_code {}", bad);
  return fail("bad variable-length code at bit {}", bits.pos);
}

// ---- the decoder ----

struct Decoder::Slice {
  std::int32_t quantiser_scale = 0;
  std::array<std::int32_t, 3> dc{};
  Predictors pmv{};
  std::uint16_t last_direction = 0;
  std::int64_t previous = -1;
};

Decoder::Decoder(std::span<const std::uint8_t> stream)
    : increment_(tables::Lookup::small(tables::kIncrementCodes)),
      types_{tables::Lookup::small(tables::kIntraTypeCodes), tables::Lookup::small(tables::kPTypeCodes),
             tables::Lookup::small(tables::kBTypeCodes)},
      pattern_(tables::Lookup::small(tables::kPatternCodes)),
      motion_(tables::Lookup::small(tables::kMotionCodes)),
      dc_size_{tables::Lookup::small(tables::kLumaDcCodes), tables::Lookup::small(tables::kChromaDcCodes)},
      coefficients_{tables::Lookup::dct(tables::kDctZeroCodes), tables::Lookup::dct(tables::kDctOneCodes)},
      reader_(stream),
      intra_matrix_(tables::kDefaultIntraMatrix) {
  non_intra_matrix_.fill(16);
  const Transform tr = transform(true);
  cos_ = tr.cs;
  cos_by_frequency_ = tr.ct;
  wide_idct_ = tr.wide;
  codes_ = {coefficient_codes(coefficients_[0], true), coefficient_codes(coefficients_[0], false),
            coefficient_codes(coefficients_[1], false)};
  derive();
}

Result<Decoder> Decoder::make(std::span<const std::uint8_t> stream) {
  Decoder d(stream);
  const auto code = d.reader_.next_start_code();
  if (!code || *code != kSequenceHeader) return fail("no sequence header");
  MPEG2_TRY_VOID(d.sequence_header());
  return d;
}

namespace {

// A quantiser matrix behind its load flag: 64 bytes in zigzag order. The matrix keeps what it
// held when the flag is clear.
void read_matrix(Bits& bits, std::array<std::uint8_t, 64>& matrix) {
  if (!bits.flag()) return;
  for (std::size_t i = 0; i < 64; ++i) matrix[tables::kZigzag[i]] = static_cast<std::uint8_t>(bits.read(8));
}

}  // namespace

Result<void> Decoder::sequence_header() {
  const std::uint32_t w = reader_.read(12);
  const std::uint32_t h = reader_.read(12);
  reader_.skip(4);
  const float rate = frame_rate_of(reader_.read(4));
  reader_.skip(30);
  std::array<std::uint8_t, 64> intra = tables::kDefaultIntraMatrix;
  std::array<std::uint8_t, 64> non_intra{};
  non_intra.fill(16);
  read_matrix(reader_, intra);
  read_matrix(reader_, non_intra);
  // Movies are decoded up to the standard's high level (1920 by 1152): the planes cost their
  // area whatever the stream holds, so a few bytes declaring 4080 by 4080 are refused.
  if (w == 0 || h == 0 || w % 16 != 0 || h % 16 != 0 || w > kLargestWidth || h > kLargestHeight)
    return fail("unsupported size {}x{}", w, h);
  // The references keep the size they were decoded at; a stream that changes it midway is
  // refused rather than predicted across sizes.
  if (width_ != 0 && (w != width_ || h != height_)) {
    return fail("picture size changed from {}x{} to {}x{}", width_, height_, w, h);
  }
  width_ = w;
  height_ = h;
  mb_width_ = w / 16;
  mb_count_ = mb_width_ * (h / 16);
  frame_rate_ = rate;
  intra_matrix_ = intra;
  non_intra_matrix_ = non_intra;
  quant_ = {};
  return {};
}

Result<std::optional<Frame>> Decoder::next_frame() {
  for (;;) {
    if (ended_) {
      std::optional<Frame> last = std::move(pending_);
      pending_.reset();
      return last;
    }
    const auto code = reader_.next_start_code();
    if (!code || *code == kSequenceEnd) {
      ended_ = true;
      continue;
    }
    if (*code == kSequenceHeader) {
      MPEG2_TRY_VOID(sequence_header());
      continue;
    }
    if (*code != kPictureStart) continue;
    auto frame = picture();
    if (!frame) return tl::unexpected(frame.error());
    if (*frame) return frame;
  }
}

void Decoder::derive() {
  dc_reset_ = 1 << (7 + picture_.intra_dc_precision);
  dc_shift_ = 3u - picture_.intra_dc_precision;
  scan_ = picture_.alternate_scan ? tables::kAlternate.data() : tables::kZigzag.data();
  intra_table_ = picture_.intra_vlc_format ? 1 : 0;
}

Frame Decoder::take_frame() {
  // A frame left by a failed picture or the planes of a dropped reference are reused as they
  // are: every macroblock that no slice writes is made black when the picture ends.
  written_.assign(mb_count_, 0);
  if (current_.width == width_ && current_.height == height_ && !current_.y.empty())
    return std::move(current_);
  if (spare_ && spare_->width == width_ && spare_->height == height_) {
    Frame f = std::move(*spare_);
    spare_.reset();
    return f;
  }
  // A new picture's planes are left unfilled for the same reason.
  Frame f;
  f.width = width_;
  f.height = height_;
  f.y.resize(std::size_t{width_} * height_);
  f.cb.resize(std::size_t{width_ / 2} * (height_ / 2));
  f.cr.resize(f.cb.size());
  return f;
}

void Decoder::blacken_unwritten() {
  const std::size_t cw = width_ / 2;
  for (std::uint32_t a = 0; a < mb_count_; ++a) {
    if (written_[a] != 0) continue;
    const std::size_t row = a / mb_width_;
    const std::size_t col = a % mb_width_;
    for (std::size_t j = 0; j < 16; ++j) std::memset(&current_.y[(16 * row + j) * width_ + 16 * col], 0, 16);
    for (std::size_t j = 0; j < 8; ++j) {
      std::memset(&current_.cb[(8 * row + j) * cw + 8 * col], 128, 8);
      std::memset(&current_.cr[(8 * row + j) * cw + 8 * col], 128, 8);
    }
  }
}

Result<std::optional<Frame>> Decoder::picture() {
  reader_.skip(10);
  const std::uint32_t type = reader_.read(3);
  if (type < kI || type > kB) return fail("picture type {}", type);
  reader_.skip(16);
  if (type == kP) reader_.skip(4);
  if (type == kB) reader_.skip(8);
  while (reader_.flag()) reader_.skip(8);

  picture_ = Picture{};
  picture_.picture_coding_type = static_cast<std::uint8_t>(type);
  derive();
  current_ = take_frame();

  std::size_t slices = 0;
  for (;;) {
    const std::uint64_t mark = reader_.pos;
    const auto code = reader_.next_start_code();
    if (!code) break;
    if (*code == kUserData) continue;
    if (*code == kExtension) {
      const std::uint32_t id = reader_.read(4);
      if (id == 3) {
        quant_matrix_extension();
      } else if (id == 8) {
        MPEG2_TRY_VOID(picture_coding_extension());
      }
      continue;
    }
    if (*code >= 0x01 && *code <= kLastSlice) {
      MPEG2_TRY_VOID(slice(*code));
      ++slices;
      continue;
    }
    reader_.pos = mark;  // the next search finds this start code again
    break;
  }
  if (slices == 0) return fail("a picture without slices");
  blacken_unwritten();

  if (type == kB) return std::optional<Frame>(std::move(current_));
  if (older_) spare_ = std::move(older_);
  older_ = std::move(newer_);
  Frame copy;
  if (spare_ && spare_->width == width_ && spare_->height == height_) {
    copy = std::move(*spare_);
    spare_.reset();
    std::copy(current_.y.begin(), current_.y.end(), copy.y.begin());
    std::copy(current_.cb.begin(), current_.cb.end(), copy.cb.begin());
    std::copy(current_.cr.begin(), current_.cr.end(), copy.cr.begin());
  } else {
    copy = current_;
  }
  newer_ = std::move(copy);
  std::optional<Frame> previous;
  previous.swap(pending_);
  pending_.emplace(std::move(current_));
  current_ = Frame{};
  return previous;
}

Result<void> Decoder::picture_coding_extension() {
  Picture p = picture_;
  p.f_code[0][0] = static_cast<std::uint8_t>(reader_.read(4));
  p.f_code[0][1] = static_cast<std::uint8_t>(reader_.read(4));
  p.f_code[1][0] = static_cast<std::uint8_t>(reader_.read(4));
  p.f_code[1][1] = static_cast<std::uint8_t>(reader_.read(4));
  p.intra_dc_precision = static_cast<std::uint8_t>(reader_.read(2));
  const std::uint32_t structure = reader_.read(2);
  reader_.skip(1);  // top_field_first
  p.frame_pred_frame_dct = reader_.flag();
  p.concealment_motion_vectors = reader_.flag();
  p.q_scale_type = reader_.flag();
  p.intra_vlc_format = reader_.flag();
  p.alternate_scan = reader_.flag();
  if (structure != 3) return fail("field pictures are not supported");
  picture_ = p;
  derive();
  return {};
}

void Decoder::quant_matrix_extension() {
  read_matrix(reader_, intra_matrix_);
  read_matrix(reader_, non_intra_matrix_);
  quant_ = {};
}

Result<void> Decoder::slice(std::uint8_t vertical_position) {
  Slice s;
  const auto scale = [this](std::uint32_t code) {
    return picture_.q_scale_type ? std::int32_t{tables::kNonLinearScale[code]}
                                 : static_cast<std::int32_t>(2 * code);
  };
  s.quantiser_scale = scale(reader_.read(5));
  if (reader_.flag()) {
    reader_.skip(8);  // intra_slice and the reserved bits
    while (reader_.flag()) reader_.skip(8);
  }
  s.dc.fill(dc_reset_);
  s.previous = static_cast<std::int64_t>(vertical_position - 1) * mb_width_ - 1;
  // The slice ends at 23 zero bits, which the start code after it always brings. Bits past the
  // end of the data read as zeros, so the last slice of a stream without an end code ends there
  // too, after its last macroblock: ending a slice already where fewer than 24 bits are left
  // would drop the final macroblocks of such a stream.
  for (bool first = true;; first = false) {
    MPEG2_TRY_VOID(macroblock(s, first));
    if (reader_.peek(23) == 0) break;
  }
  return {};
}

bool Decoder::fail_step(std::string message) {
  error_ = std::move(message);
  return false;
}

#define MPEG2_STEP(...)                                                  \
  do {                                                                   \
    if (!(__VA_ARGS__)) return tl::unexpected(Error(std::move(error_))); \
  } while (0)

Result<void> Decoder::macroblock(Slice& s, bool first) {
  std::int64_t increment = 0;
  for (;;) {
    std::uint16_t v = 0;
    if (!decode_into(reader_, increment_, v)) return fail("bad variable-length code at bit {}", reader_.pos);
    if (v == 0) {
      increment += 33;
      continue;
    }
    increment += v;
    break;
  }
  const std::uint8_t type = picture_.picture_coding_type;
  if (!first && increment > 1) {
    for (std::int64_t k = 1; k < increment; ++k) {
      const std::int64_t address = s.previous + k;
      if (address >= mb_count_) return fail("skipped macroblock past the picture");
      s.dc.fill(dc_reset_);
      if (type == kI) return fail("a skipped macroblock in an I picture");
      if (type == kP) {
        s.pmv = {};
        MPEG2_STEP(predict(place(static_cast<std::uint32_t>(address)), tables::kForward, s.pmv));
      } else {
        MPEG2_STEP(predict(place(static_cast<std::uint32_t>(address)), s.last_direction, s.pmv));
      }
      written_[static_cast<std::size_t>(address)] = 1;
    }
  }
  const std::int64_t address = s.previous + increment;
  if (address >= mb_count_) return fail("macroblock {} past the picture", address);
  s.previous = address;
  const auto a = static_cast<std::uint32_t>(address);

  std::uint16_t flags = 0;
  if (!decode_into(reader_, types_[type - 1], flags))
    return fail("bad variable-length code at bit {}", reader_.pos);
  const bool forward = (flags & tables::kForward) != 0;
  const bool backward = (flags & tables::kBackward) != 0;
  const bool intra = (flags & tables::kIntra) != 0;
  const bool pattern = (flags & tables::kPattern) != 0;
  bool field_dct = false;
  if (!picture_.frame_pred_frame_dct) {
    if (forward || backward) {
      const std::uint32_t motion_type = reader_.read(2);
      if (motion_type != 2) return fail("frame_motion_type {} (field or dual prime)", motion_type);
    }
    if (intra || pattern) field_dct = reader_.flag();
  }
  if ((flags & tables::kQuant) != 0) {
    const std::uint32_t code = reader_.read(5);
    s.quantiser_scale = picture_.q_scale_type ? std::int32_t{tables::kNonLinearScale[code]}
                                              : static_cast<std::int32_t>(2 * code);
  }
  if (forward || (intra && picture_.concealment_motion_vectors)) MPEG2_STEP(motion_vector(s.pmv, 0));
  if (backward) MPEG2_STEP(motion_vector(s.pmv, 1));

  if (intra) {
    if (picture_.concealment_motion_vectors) {
      reader_.skip(1);
    } else {
      s.pmv = {};
    }
    MPEG2_STEP(blocks<true>(63, s, place(a), field_dct));
    written_[a] = 1;
    return {};
  }
  std::uint16_t cbp = 0;
  if (pattern && !decode_into(reader_, pattern_, cbp))
    return fail("bad variable-length code at bit {}", reader_.pos);
  s.dc.fill(dc_reset_);
  if (type == kP && !forward) s.pmv = {};
  const std::uint16_t direction =
      type == kP ? tables::kForward
                 : static_cast<std::uint16_t>(flags & (tables::kForward | tables::kBackward));
  const Place at = place(a);
  MPEG2_STEP(predict(at, direction, s.pmv));
  s.last_direction = direction;
  if (cbp != 0) MPEG2_STEP(blocks<false>(cbp, s, at, field_dct));
  written_[a] = 1;
  return {};
}

bool Decoder::motion_vector(Predictors& pmv, int s) {
  unsigned bad = 0;
  if (motion_vector_of(reader_, motion_, picture_, pmv, s, bad)) return true;
  if (bad != 0) return fail_step(fmt::format("f_code {}", bad));
  return fail_step(fmt::format("bad variable-length code at bit {}", reader_.pos));
}

namespace {

// The prediction of one macroblock from `ref` with the vector (vx, vy), written into `out`, or
// with kAverage averaged with what `out` holds there.
template <bool kAverage>
void predict_macroblock(const Frame& ref, Frame& out, std::int64_t w, std::int64_t h, std::uint32_t row,
                        std::uint32_t col, std::int32_t vx, std::int32_t vy) {
  const std::int64_t cw = w / 2;
  const std::int64_t ch = h / 2;
  std::uint8_t* y = &out.y[static_cast<std::size_t>(16 * row * w + 16 * col)];
  const std::size_t c_at = static_cast<std::size_t>(8 * row * cw + 8 * col);
  std::uint8_t* cb = &out.cb[c_at];
  std::uint8_t* cr = &out.cr[c_at];
  const auto edges = [&](const Plane& plane, std::int64_t pw, std::int64_t ph, std::int64_t x,
                         std::int64_t yy, std::int32_t ux, std::int32_t uy, unsigned n, std::uint8_t* dst) {
    if constexpr (kAverage) {
      std::array<std::uint8_t, 256> b;
      fetch_into(plane.data(), pw, ph, x, yy, ux, uy, n, b.data(), n);
      if (n == 16) {
        average_into<16>(dst, static_cast<std::size_t>(pw), b.data(), 16);
      } else {
        average_into<8>(dst, static_cast<std::size_t>(pw), b.data(), 8);
      }
    } else {
      fetch_into(plane.data(), pw, ph, x, yy, ux, uy, n, dst, static_cast<std::size_t>(pw));
    }
  };
  const std::int32_t cvx = vx / 2;
  const std::int32_t cvy = vy / 2;
#if defined(__SSE2__)
  {
    const std::int64_t x0 = 16 * std::int64_t{col} + (vx >> 1);
    const std::int64_t y0 = 16 * std::int64_t{row} + (vy >> 1);
    const unsigned hx = static_cast<unsigned>(vx) & 1;
    const unsigned hy = static_cast<unsigned>(vy) & 1;
    if (x0 >= 0 && y0 >= 0 && x0 + 15 + hx < w && y0 + 15 + hy < h) {
      const auto ws = static_cast<std::size_t>(w);
      predict_rows<kAverage>(hx | hy << 1,
                             LumaRows{&ref.y[static_cast<std::size_t>(y0 * w + x0)], ws, y, ws});
    } else {
      edges(ref.y, w, h, 16 * col, 16 * row, vx, vy, 16, y);
    }
  }
  {
    const std::int64_t x0 = 8 * std::int64_t{col} + (cvx >> 1);
    const std::int64_t y0 = 8 * std::int64_t{row} + (cvy >> 1);
    const unsigned hx = static_cast<unsigned>(cvx) & 1;
    const unsigned hy = static_cast<unsigned>(cvy) & 1;
    if (x0 >= 0 && y0 >= 0 && x0 + 7 + hx < cw && y0 + 7 + hy < ch) {
      const auto at = static_cast<std::size_t>(y0 * cw + x0);
      const auto cs = static_cast<std::size_t>(cw);
      predict_rows<kAverage>(hx | hy << 1, ChromaRows{&ref.cb[at], &ref.cr[at], cs, cb, cr, cs});
    } else {
      edges(ref.cb, cw, ch, 8 * col, 8 * row, cvx, cvy, 8, cb);
      edges(ref.cr, cw, ch, 8 * col, 8 * row, cvx, cvy, 8, cr);
    }
  }
#else
  edges(ref.y, w, h, 16 * col, 16 * row, vx, vy, 16, y);
  edges(ref.cb, cw, ch, 8 * col, 8 * row, cvx, cvy, 8, cb);
  edges(ref.cr, cw, ch, 8 * col, 8 * row, cvx, cvy, 8, cr);
#endif
}

}  // namespace

bool Decoder::predict(Place at, std::uint16_t direction, const Predictors& pmv) {
  if (!newer_) return fail_step("a predicted picture without a reference");
  const Frame& forward_ref = picture_.picture_coding_type == kB && older_ ? *older_ : *newer_;
  const Frame& backward_ref = *newer_;
  const std::uint32_t row = at.row;
  const std::uint32_t col = at.col;
  const std::int64_t w = width_;
  const std::int64_t h = height_;
  if ((direction & tables::kForward) != 0) {
    predict_macroblock<false>(forward_ref, current_, w, h, row, col, pmv[0][0], pmv[0][1]);
    if ((direction & tables::kBackward) != 0)
      predict_macroblock<true>(backward_ref, current_, w, h, row, col, pmv[1][0], pmv[1][1]);
  } else if ((direction & tables::kBackward) != 0) {
    predict_macroblock<false>(backward_ref, current_, w, h, row, col, pmv[1][0], pmv[1][1]);
  } else {
    return fail_step("a predicted macroblock without a direction");
  }
  return true;
}

// The dequantisation of intra or non-intra blocks at quantiser_scale q, made again when q, the
// matrix or the scan changed since.
const QuantTable& Decoder::quant_table(bool intra, std::int32_t q) {
  Quant& t = quant_[intra ? 1 : 0];
  if (t.q != q || t.scan != scan_) {
    const std::uint8_t* matrix = intra ? intra_matrix_.data() : non_intra_matrix_.data();
    for (std::size_t n = 0; n < 64; ++n) {
      const unsigned p = scan_[n];
      t.table[n] = static_cast<std::uint32_t>(q * matrix[p]) | std::uint64_t{p} << 32 |
                   std::uint64_t{1u << (p >> 3)} << 40;
    }
    t.q = q;
    t.scan = scan_;
  }
  return t.table;
}

// The coded blocks of a macroblock (bit 5 - i of `pattern` for block i), each decoded into
// block_, which is all zero between blocks, then transformed into the frame: intra blocks as
// they are, the others added to the prediction there.
template <bool kIntra>
bool Decoder::blocks(unsigned pattern, Slice& s, Place at, bool field_dct) {
  BitCache r(reader_);
  const QuantTable& quant = quant_table(kIntra, s.quantiser_scale);
  float* block = block_.data();
  const Transform tr{cos_, cos_by_frequency_, wide_idct_};
  // Where the six blocks go: the luma blocks' rows one line apart (frame DCT) or two (field DCT).
  const std::uint32_t row = at.row;
  const std::uint32_t col = at.col;
  const std::size_t w = width_;
  const std::size_t cw = w / 2;
  std::uint8_t* const luma = &current_.y[16 * row * w + 16 * col];
  const std::size_t chroma = 8 * row * cw + 8 * col;
  const std::size_t luma_step = field_dct ? 2 * w : w;
  const std::size_t lower = field_dct ? w : 8 * w;
  std::uint8_t* const origin[6] = {
      luma, luma + 8, luma + lower, luma + lower + 8, &current_.cb[chroma], &current_.cr[chroma]};
  for (int i = 0; i < 6; ++i) {
    if ((pattern & (32u >> i)) == 0) continue;
    std::uint32_t sum = 0;
    unsigned rows = 0;
    BlockEnd end = BlockEnd::Done;
    if constexpr (kIntra) {
      const int c = i < 4 ? 0 : i - 3;
      const tables::Lookup& sizes = dc_size_[c == 0 ? 0 : 1];
      r.need();
      const tables::Entry e = sizes.entries[r.top(sizes.code_bits)];
      if (e.length == 0) {
        reader_.pos = r.pos();
        return fail_step(fmt::format("bad variable-length code at bit {}", r.pos()));
      }
      r.skip(e.length);
      const unsigned size = e.value;
      std::int32_t differential = 0;
      if (size != 0) {
        const auto d = static_cast<std::int32_t>(r.top(size));
        r.skip(size);
        differential = d < (1 << (size - 1)) ? d - (1 << size) + 1 : d;
      }
      // Wrapping keeps a hostile run of large differentials defined; real streams stay far inside.
      s.dc[c] = kovo_base::wrapping_add(s.dc[c], differential);
      const std::int32_t dc = kovo_base::wrapping_shl(s.dc[c], dc_shift_);
      block[0] = static_cast<float>(dc);
      sum = static_cast<std::uint32_t>(dc);
      rows = 1;
      end = read_coefficients<true>(r, codes_[1 + intra_table_], quant, 0, block, sum, rows);
    } else {
      end = read_coefficients<false>(r, codes_[0], quant, -1, block, sum, rows);
    }
    if (end != BlockEnd::Done) [[unlikely]] {
      const std::uint64_t at = r.pos();
      reader_.pos = at;
      block_.fill(0);
      if (end == BlockEnd::Bad) return fail_step(fmt::format("bad variable-length code at bit {}", at));
      if (end == BlockEnd::Forbidden) return fail_step("forbidden escape level");
      return fail_step("too many coefficients");
    }
    // Mismatch control.
    if ((sum & 1) == 0) {
      // Position 63 holds a saturated level, which its float holds exactly.
      block[63] = static_cast<float>(static_cast<std::int32_t>(block[63]) ^ 1);
      rows |= 0x80;
    }
    idct_to<kIntra ? Out::Put : Out::Add>(block_, rows, origin[i], i < 4 ? luma_step : cw, tr);
  }
  reader_.pos = r.pos();
  return true;
}

}  // namespace kovo_video::mpeg2
