// The MPEG-2 video decoder of the disc's movies: one sequence of 4:2:0 frame pictures of type I, P
// and B, with frame prediction, frame or field DCT, the picture coding and quantiser matrix
// extensions, and no scalability. Pictures come out in display order, one per next_frame().
//
// Stream layers read (ISO/IEC 13818-2), every field most significant bit first:
//   00 00 01 B3  sequence header: horizontal size 12, vertical size 12, aspect 4, frame rate
//                code 4, bit rate 18, marker 1, VBV size 10, constrained 1, then the intra and
//                non-intra matrix flags, each followed by 64 bytes in zig-zag order when set
//   00 00 01 00  picture header: temporal reference 10, coding type 3, VBV delay 16, the old
//                f_code fields (4 bits in P, 8 in B), extra information bytes
//   00 00 01 B5  extension: identifier 4; 3 quant matrices, 8 picture coding (f_codes 4 x 4,
//                intra DC precision 2, picture structure 2, top field first, frame prediction
//                and frame DCT, concealment vectors, q_scale_type, intra VLC format, alternate
//                scan); any other identifier is skipped
//   00 00 01 01..AF  slice at that vertical position: quantiser scale code 5, extra bits,
//                macroblocks until 23 zero bits
//   00 00 01 B7  sequence end; group of pictures headers and user data are skipped
// Everything is refused with an Error whose shown text is "MPEG-2: " and its message. Reads past
// the end of the data are zero bits, so a cut stream ends in an error or in shorter pictures.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kovo_video/tables.hpp"

#include <tl/expected.hpp>

namespace kovo_video::mpeg2 {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  [[nodiscard]] const std::string& message() const { return message_; }
  // "MPEG-2: " followed by the message.
  [[nodiscard]] std::string to_string() const { return "MPEG-2: " + message_; }
  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::string message_;
};

template <typename T>
using Result = tl::expected<T, Error>;

// The bit reader. It borrows the stream bytes; a byte at or past their end reads as zero.
class Bits {
 public:
  explicit Bits(std::span<const std::uint8_t> data) : data_(data) {}

  // Bit position from the first bit of the data, most significant bit of each byte first.
  std::uint64_t pos = 0;

  [[nodiscard]] std::span<const std::uint8_t> data() const { return data_; }
  [[nodiscard]] std::uint64_t bit_length() const { return std::uint64_t{data_.size()} * 8; }

  // The next 32 bits without moving.
  [[nodiscard]] std::uint32_t peek32() const {
    const std::uint64_t byte = pos >> 3;
    std::uint64_t word = 0;
    if (byte + 8 <= data_.size()) {
      std::memcpy(&word, data_.data() + byte, 8);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    } else {
      for (std::uint64_t i = 0; i < 8; ++i)
        word = (word << 8) | (byte + i < data_.size() ? data_[byte + i] : 0);
    }
    return static_cast<std::uint32_t>((word << (pos & 7)) >> 32);
  }
  // The next n bits (1 to 32) without moving, and with moving.
  [[nodiscard]] std::uint32_t peek(unsigned n) const { return peek32() >> (32 - n); }
  std::uint32_t read(unsigned n) {
    const std::uint32_t v = peek(n);
    pos += n;
    return v;
  }
  bool flag() { return read(1) != 0; }
  void skip(std::uint64_t n) { pos += n; }

  // The value byte of the next start code 00 00 01 xx at or after the next byte boundary; the
  // position ends just behind it. None when there is no further start code (the position then
  // goes to the end of the data).
  std::optional<std::uint8_t> next_start_code();

  // One variable-length code through the table; the position is unchanged on failure
  // ("bad variable-length code at bit N").
  [[nodiscard]] Result<std::uint16_t> decode(const tables::Lookup& table) {
    const std::uint32_t index = table.code_bits == 0 ? 0 : peek(table.code_bits);
    const tables::Entry e = table.entries[index];
    if (e.length == 0) return bad_code();
    pos += e.length;
    return e.value;
  }

 private:
  [[nodiscard]] tl::unexpected<Error> bad_code() const;

  std::span<const std::uint8_t> data_;
};

// The allocator of picture planes: a plane that grows leaves its new bytes as they come rather
// than filling them first, for the decoder writes every byte of a picture before it hands it out.
// Everything else is the standard allocator's.
template <typename T>
struct Unfilled : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = Unfilled<U>;
  };
  Unfilled() = default;
  template <typename U>
  Unfilled(const Unfilled<U>&) noexcept {}  // NOLINT: implicit, as allocators convert
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using Plane = std::vector<std::uint8_t, Unfilled<std::uint8_t>>;

// One decoded picture. Planes are row-major without gaps: `y` is width x height, `cb` and `cr`
// are (width / 2) x (height / 2); chroma sample (i, j) belongs to luma pixels (2i, 2j) to
// (2i + 1, 2j + 1).
struct Frame {
  Plane y;
  Plane cb;
  Plane cr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // A picture of the size with Y 0 and chroma 128 everywhere (black).
  [[nodiscard]] static Frame blank(std::uint32_t width, std::uint32_t height);

  // The picture as RGBA, 4 bytes per pixel, rows top to bottom: the ITU-R BT.601 limited-range
  // conversion in single precision, each chroma sample for its whole 2 x 2 block, rounded half
  // away from zero, alpha 255. `out` is emptied first and holds exactly width x height x 4 bytes
  // afterwards; passing the same list for every picture allocates only when the size changes.
  void to_rgba(std::vector<std::uint8_t>& out) const;
};

// The coding settings of the picture being decoded.
struct Picture {
  bool frame_pred_frame_dct = true;
  bool concealment_motion_vectors = false;
  bool q_scale_type = false;
  bool intra_vlc_format = false;
  bool alternate_scan = false;
  std::uint8_t picture_coding_type = 1;  // 1 I, 2 P, 3 B
  // [s][t]: s 0 forward, 1 backward; t 0 horizontal, 1 vertical.
  std::array<std::array<std::uint8_t, 2>, 2> f_code = {{{15, 15}, {15, 15}}};
  std::uint8_t intra_dc_precision = 0;
};

// Motion vector predictors in half samples of the luma plane: [0] forward, [1] backward, [2] and
// [3] their second copies; each (horizontal, vertical).
using Predictors = std::array<std::array<std::int32_t, 2>, 4>;

// A run/level pair of a block, or the end of the block.
struct RunLevel {
  std::uint32_t run = 0;
  std::int32_t level = 0;
};
struct EndOfBlock {};
using Coefficient = std::variant<EndOfBlock, RunLevel>;

// A DCT coefficient table as the block loops read it. The codes of up to 10 bits with their sign
// bits have an entry per value of the next 11 bits; the longer ones, which all begin with seven
// zeros, an entry per value of the 10 bits after those. Each entry: bits 0-7 the bits the code and
// its sign take, 8-15 the run plus 1, 16-31 the signed level; the run field is 128 or more where
// more work is needed (the kind then in the level field: end of block, escape, longer code, none).
// For table zero, 1024 more entries give a non-intra block's first coefficient where the bits
// begin with 1: its short code, run 0 and level 1 or -1.
struct CoefficientCodes {
  std::array<std::uint32_t, 3072> short_codes{};
  std::array<std::uint32_t, 1024> long_codes{};
};

// The largest picture a sequence header may declare (the standard's high level); larger sizes are
// "unsupported size" like those that are not whole macroblocks.
inline constexpr std::uint32_t kLargestWidth = 1920, kLargestHeight = 1152;

class Decoder {
 public:
  // A decoder over `stream`, which must outlive it. Reads the first sequence header ("no sequence
  // header" when the first start code is another one, or there is none).
  [[nodiscard]] static Result<Decoder> make(std::span<const std::uint8_t> stream);

  // The next picture in display order; none once the stream has ended, on this and every later
  // call. After an error the failed picture is dropped and the next call searches on.
  [[nodiscard]] Result<std::optional<Frame>> next_frame();

  // Reads a sequence header behind its start code. A header inside the stream is read into
  // temporaries: a size that is not supported, or that differs from the decoder's, fails and
  // changes nothing.
  [[nodiscard]] Result<void> sequence_header();

  [[nodiscard]] std::uint32_t width() const { return width_; }
  [[nodiscard]] std::uint32_t height() const { return height_; }
  [[nodiscard]] float frame_rate() const { return frame_rate_; }

 private:
  explicit Decoder(std::span<const std::uint8_t> stream);

  struct Slice;

  [[nodiscard]] Result<std::optional<Frame>> picture();
  [[nodiscard]] Result<void> picture_coding_extension();
  void quant_matrix_extension();
  void derive();
  [[nodiscard]] Result<void> slice(std::uint8_t vertical_position);
  [[nodiscard]] Result<void> macroblock(Slice& s, bool first);
  // The steps of a macroblock return false with their message in error_.
  [[nodiscard]] bool motion_vector(Predictors& pmv, int s);
  // A macroblock's row and column, found once for its prediction and its blocks.
  struct Place {
    std::uint32_t row;
    std::uint32_t col;
  };
  [[nodiscard]] Place place(std::uint32_t address) const {
    const std::uint32_t row = address / mb_width_;
    return {row, address - row * mb_width_};
  }
  [[nodiscard]] bool predict(Place at, std::uint16_t direction, const Predictors& pmv);
  template <bool kIntra>
  [[nodiscard]] bool blocks(unsigned pattern, Slice& s, Place at, bool field_dct);
  [[nodiscard]] bool fail_step(std::string message);
  // By scan position: quantiser_scale x the matrix entry, the raster position and its row's bit.
  using QuantTable = std::array<std::uint64_t, 64>;
  [[nodiscard]] const QuantTable& quant_table(bool intra, std::int32_t q);
  [[nodiscard]] Frame take_frame();
  void blacken_unwritten();

  tables::Lookup increment_;
  std::array<tables::Lookup, 3> types_;  // I, P, B
  tables::Lookup pattern_;
  tables::Lookup motion_;
  std::array<tables::Lookup, 2> dc_size_;       // luminance, chrominance
  std::array<tables::Lookup, 2> coefficients_;  // table zero, table one
  // The same with their signs: table zero for non-intra blocks (2 x level + sign(level)), table
  // zero and table one for intra blocks.
  std::array<CoefficientCodes, 3> codes_;

  std::optional<Frame> older_;
  std::optional<Frame> newer_;
  std::optional<Frame> pending_;
  Bits reader_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::array<std::uint8_t, 64> intra_matrix_{};
  std::array<std::uint8_t, 64> non_intra_matrix_{};
  float frame_rate_ = 30.0f;
  bool ended_ = false;

  // The picture being decoded and what its settings derive.
  Picture picture_;
  Frame current_;
  std::int32_t dc_reset_ = 128;
  unsigned dc_shift_ = 3;
  const std::uint8_t* scan_ = nullptr;
  std::size_t intra_table_ = 0;  // index into coefficients_
  std::uint32_t mb_width_ = 0;
  std::uint32_t mb_count_ = 0;
  // The coefficients of the block being decoded, converted to single precision as they are read;
  // all zero between blocks.
  alignas(32) std::array<float, 64> block_{};
  // The inverse DCT's cosine table in both index orders and whether it runs eight lanes wide.
  const std::array<std::array<float, 8>, 8>* cos_ = nullptr;
  const std::array<std::array<float, 8>, 8>* cos_by_frequency_ = nullptr;
  bool wide_idct_ = false;
  // The dequantisation tables of non-intra and intra blocks and what they were made for.
  struct Quant {
    QuantTable table{};
    std::int32_t q = -1;
    const std::uint8_t* scan = nullptr;
  };
  std::array<Quant, 2> quant_{};
  // Planes of a dropped reference, reused for the next copy or picture.
  std::optional<Frame> spare_;
  // Per macroblock of the picture being decoded: whether a slice wrote it.
  std::vector<std::uint8_t> written_;
  // The message of the macroblock step that failed.
  std::string error_;
};

// The number of byte offsets holding a picture start code 00 00 01 00, counted at every offset.
[[nodiscard]] std::size_t pictures(std::span<const std::uint8_t> stream);

// One predicted block of size n (16 or 8) from a plane of width w and height h, at (x, y) moved
// by the half-sample vector (vx, vy); samples outside the plane repeat its edges. `out` is n x n.
void fetch(std::span<const std::uint8_t> plane, std::uint32_t w, std::uint32_t h, std::int32_t x,
           std::int32_t y, std::int32_t vx, std::int32_t vy, unsigned n, std::span<std::uint8_t> out);

// One coefficient through a DCT table (escape: 6-bit run and 12-bit two's-complement level;
// "forbidden escape level" for 0 and -2048).
[[nodiscard]] Result<Coefficient> coefficient(Bits& bits, const tables::Lookup& table);

// The 8 x 8 inverse DCT in place, as the plain matrix product over COS in single precision:
// rows, then columns, each sum from +0.0 in increasing frequency; every result rounded half away
// from zero and clamped to -256..255.
void idct(std::array<std::int32_t, 64>& block);

// The cosine table [n][k], computed once on first use by any thread.
using CosTable = std::array<std::array<float, 8>, 8>;
[[nodiscard]] const CosTable& COS();

namespace detail {
// A block's coefficients converted to single precision, as the inverse DCT reads them.
using FloatBlock = std::array<float, 64>;
#if defined(KOVO_VIDEO_AVX2)
// Whether the inverse DCT runs eight lanes wide (AVX2 present and KOVO_VIDEO_NO_AVX2 unset); both
// widths give the same bits.
[[nodiscard]] bool use_avx2();
// With `out` 0 the results go to `result`; with 1 or 2 into the frame at `dst`.
void idct_avx2(FloatBlock& b, unsigned rows, std::uint8_t* dst, std::size_t stride, int out,
               const CosTable& cs, const CosTable& ct, std::int32_t* result);
#endif
// The inverse DCT four lanes wide (or plain where SSE2 is missing), whatever the processor has;
// for tests that compare it with the eight-lane one.
void idct_four_wide(std::array<std::int32_t, 64>& block);
// The motion vector step of one direction s over the predictors (exposed for tests).
[[nodiscard]] Result<void> motion_vector(Bits& bits, const tables::Lookup& motion, const Picture& picture,
                                         Predictors& pmv, int s);
}  // namespace detail

}  // namespace kovo_video::mpeg2
