/*
 * Builds an MPEG-2 video elementary stream bit by bit: headers, slices and macroblocks are
 * appended to one byte buffer by calls that chain. Header calls start on a byte boundary, while
 * macroblocks follow their slice header without a gap. The writer also remembers what a decoder
 * would: the picture type, the coding extension's fields and the motion vector predictors, since
 * these decide the codes of later macroblocks. So the order matters: picture(), then coding(),
 * then slice(), then macroblocks. Blocks carry at most a DC coefficient, which leaves flat or
 * purely predicted content.
 */
#include "testkit/media/mpeg2_writer.hpp"

#include <cstdlib>

#include "base/panic.hpp"

namespace kovo_testkit {

namespace {

// B-1 macroblock_address_increment 1 to 33.
constexpr std::string_view kIncrement[34] = {"",
                                             "1",
                                             "011",
                                             "010",
                                             "0011",
                                             "0010",
                                             "00011",
                                             "00010",
                                             "0000111",
                                             "0000110",
                                             "00001011",
                                             "00001010",
                                             "00001001",
                                             "00001000",
                                             "00000111",
                                             "00000110",
                                             "0000010111",
                                             "0000010110",
                                             "0000010101",
                                             "0000010100",
                                             "0000010011",
                                             "0000010010",
                                             "00000100011",
                                             "00000100010",
                                             "00000100001",
                                             "00000100000",
                                             "00000011111",
                                             "00000011110",
                                             "00000011101",
                                             "00000011100",
                                             "00000011011",
                                             "00000011010",
                                             "00000011001",
                                             "00000011000"};
// Stands for 33 macroblocks and is repeated before the code of the remainder.
constexpr std::string_view kEscape = "00000001000";
// B-10 motion_code magnitudes 0 to 16, sign bit apart.
constexpr std::string_view kMotion[17] = {
    "1",          "01",         "001",        "0001",       "000011",    "0000101",
    "0000100",    "0000011",    "000001011",  "000001010",  "000001001", "0000010001",
    "0000010000", "0000001111", "0000001110", "0000001101", "0000001100"};
// B-12 and B-13 dct_dc_size, by size 0 to 11.
constexpr std::string_view kLumaDc[12] = {"100",   "00",     "01",      "101",      "110",       "1110",
                                          "11110", "111110", "1111110", "11111110", "111111110", "111111111"};
constexpr std::string_view kChromaDc[12] = {"00",       "01",        "10",         "110",
                                            "1110",     "11110",     "111110",     "1111110",
                                            "11111110", "111111110", "1111111110", "1111111111"};
// Maps a position in scan order to its raster index (row * 8 + column).
constexpr std::uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                      12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                      35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                      58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The number of bits up to the highest one set: 0 gives 0, 5 gives 3.
unsigned bit_length(std::uint32_t v) {
  unsigned n = 0;
  while (v != 0) {
    ++n;
    v >>= 1;
  }
  return n;
}

}  // namespace

// Writes the low n bits of value, highest first; n may be at most 32. pending_bits_ counts the
// bits used in the last byte, and 0 means the next bit opens a new one. On an aligned writer
// bits(5, 3) appends 0xA0 and leaves pending_bits_ at 3.
Mpeg2Writer& Mpeg2Writer::bits(std::uint32_t value, unsigned n) {
  for (unsigned i = n; i-- > 0;) {
    if (pending_bits_ == 0) out_.push_back(0);
    if ((value >> i & 1) != 0) out_.back() |= static_cast<std::uint8_t>(0x80 >> pending_bits_);
    pending_bits_ = (pending_bits_ + 1) % 8;
  }
  return *this;
}

Mpeg2Writer& Mpeg2Writer::bits(std::string_view pattern) {
  for (char c : pattern) {
    // Other characters are skipped, so a pattern may hold spaces between its fields.
    if (c == '0' || c == '1') bits(c == '1' ? 1u : 0u, 1);
  }
  return *this;
}

Mpeg2Writer& Mpeg2Writer::align() {
  // The unused bits are already 0 because bits() opens each byte as 0, so forgetting the position
  // is all the padding needed.
  pending_bits_ = 0;
  return *this;
}

std::vector<std::uint8_t> Mpeg2Writer::finish() {
  align();
  // Returns a copy; the writer keeps its bytes and can go on appending.
  return out_;
}

Mpeg2Writer& Mpeg2Writer::start_code(std::uint8_t code) {
  align();
  // Goes straight into the byte buffer, which is right only after align().
  out_.insert(out_.end(), {0x00, 0x00, 0x01, code});
  return *this;
}

Mpeg2Writer& Mpeg2Writer::sequence(const Sequence& s) {
  start_code(0xB3);
  bits(s.width, 12).bits(s.height, 12).bits(1, 4).bits(s.frame_rate_code, 4);
  bits(0x3FFFF, 18).bits(1, 1).bits(112, 10).bits(0, 1);
  for (const auto* m : {&s.intra_matrix, &s.non_intra_matrix}) {
    bits(m->has_value() ? 1 : 0, 1);
    if (m->has_value()) {
      // The matrix is held in raster order but sent in zigzag order.
      for (std::uint8_t z : kZigzag) bits((**m)[z], 8);
    }
  }
  return align();
}

Mpeg2Writer& Mpeg2Writer::sequence(std::uint32_t width, std::uint32_t height, std::uint8_t frame_rate_code) {
  Sequence s;
  s.width = width;
  s.height = height;
  s.frame_rate_code = frame_rate_code;
  return sequence(s);
}

Mpeg2Writer& Mpeg2Writer::sequence_end() { return start_code(0xB7); }

Mpeg2Writer& Mpeg2Writer::gop() {
  start_code(0xB8);
  // drop frame, hours, minutes, marker, seconds, pictures, closed GOP, broken link
  bits(0, 1).bits(0, 5).bits(0, 6).bits(1, 1).bits(0, 6).bits(0, 6).bits(1, 1).bits(0, 1);
  return align();
}

Mpeg2Writer& Mpeg2Writer::user_data(std::span<const std::uint8_t> bytes) {
  start_code(0xB2);
  // Whole bytes after a start code leave the writer aligned, so pending_bits_ stays valid.
  out_.insert(out_.end(), bytes.begin(), bytes.end());
  return *this;
}

Mpeg2Writer& Mpeg2Writer::picture(std::uint8_t coding_type, std::uint16_t temporal_reference) {
  start_code(0x00);
  // The temporal reference keeps its low 10 bits: 1024 is written as 0.
  bits(temporal_reference, 10).bits(coding_type, 3).bits(0xFFFF, 16);
  // These fields (full_pel 0, f_code 7) are leftovers of MPEG-1 with fixed values in MPEG-2; the
  // real f_codes go out in coding().
  if (coding_type == 2 || coding_type == 3) bits("0111");
  if (coding_type == 3) bits("0111");
  bits(0, 1);
  picture_type_ = coding_type;
  // Drops the previous picture's extension, so coding() has to come after picture(), not before
  // it.
  coding_ = Coding{};
  coding_.f_code = {{{15, 15}, {15, 15}}};
  return align();
}

Mpeg2Writer& Mpeg2Writer::coding(const Coding& c) {
  start_code(0xB5);
  bits(8, 4);
  for (const auto& s : c.f_code) {
    for (std::uint8_t f : s) bits(f, 4);
  }
  bits(c.intra_dc_precision, 2).bits(c.picture_structure, 2).bits(0, 1);
  bits(c.frame_pred_frame_dct, 1).bits(c.concealment_motion_vectors, 1).bits(c.q_scale_type, 1);
  bits(c.intra_vlc_format, 1).bits(c.alternate_scan, 1);
  bits(0, 1).bits(1, 1).bits(1, 1).bits(0, 1);  // repeat first field, 4:2:0 type, progressive, composite
  // Kept because intra(), predicted() and vector() must lay out macroblocks as this header
  // announced them.
  coding_ = c;
  return align();
}

Mpeg2Writer& Mpeg2Writer::quant_matrices(std::optional<Matrix> intra, std::optional<Matrix> non_intra) {
  start_code(0xB5);
  bits(3, 4);
  for (const auto* m : {&intra, &non_intra}) {
    bits(m->has_value() ? 1 : 0, 1);
    if (m->has_value()) {
      for (std::uint8_t z : kZigzag) bits((**m)[z], 8);
    }
  }
  bits(0, 2);  // no chroma matrices
  return align();
}

// The slice's row, counted from 1, is itself the start code value. There is no align() at the end
// because the first macroblock begins at the very next bit.
Mpeg2Writer& Mpeg2Writer::slice(std::uint8_t vertical_position, std::uint8_t quantiser_scale_code) {
  start_code(vertical_position);
  bits(quantiser_scale_code, 5).bits(0, 1);
  first_in_slice_ = true;
  // Prediction starts from zero vectors in each slice, as in a decoder.
  pmv_ = {};
  return *this;
}

// n is the distance from the previous macroblock, 1 for the next one. For n = 40 this writes one
// escape and then the code for 7, "00010"; 33 still fits the table without an escape.
Mpeg2Writer& Mpeg2Writer::increment(std::uint32_t n) {
  kovo_base::ensure(n >= 1, "Mpeg2Writer: an increment is at least 1");
  while (n > 33) {
    bits(kEscape);
    n -= 33;
  }
  bits(kIncrement[n]);
  // Skipped macroblocks of a P picture reset the predictors.
  if (!first_in_slice_ && n > 1 && picture_type_ == 2) pmv_ = {};
  // The first increment of a slice gives its starting column and skips nothing, so only later ones
  // can reset the predictors.
  first_in_slice_ = false;
  return *this;
}

// Writes the size code, then that many bits of value. Negative values are offset so that their top
// bit is 0: 5 has size 3 and bits 101, while -5 becomes -5 + 8 - 1 = 2, bits 010. Zero is the size
// code alone. The tables end at size 11, so the magnitude may be at most 2047.
void Mpeg2Writer::dc(int component, std::int32_t differential) {
  const unsigned size = bit_length(static_cast<std::uint32_t>(std::abs(differential)));
  bits(component == 0 ? kLumaDc[size] : kChromaDc[size]);
  if (size > 0) {
    const std::int32_t coded = differential > 0 ? differential : differential + (1 << size) - 1;
    bits(static_cast<std::uint32_t>(coded), size);
  }
}

Mpeg2Writer& Mpeg2Writer::intra(std::uint32_t n, const std::array<std::int32_t, 6>& dc_differentials,
                                std::optional<std::uint8_t> quantiser_scale_code) {
  increment(n);
  if (picture_type_ == 1) {
    bits(quantiser_scale_code ? "01" : "1");
  } else {
    bits(quantiser_scale_code ? "000001" : "00011");
  }
  if (!coding_.frame_pred_frame_dct) bits(0, 1);  // frame DCT
  if (quantiser_scale_code) bits(*quantiser_scale_code, 5);
  if (coding_.concealment_motion_vectors) {
    vector(0, pmv_[0]);  // an unchanged concealment vector
    bits(1, 1);          // marker
  } else {
    // An intra macroblock without concealment vectors resets the predictors, so the next predicted
    // one codes its vectors in full.
    pmv_ = {};
  }
  for (int i = 0; i < 6; ++i) {
    // Blocks 0 to 3 are luma, 4 and 5 the two chroma blocks.
    dc(i < 4 ? 0 : 1, dc_differentials[i]);
    // End of block right after the DC, so all AC coefficients are zero; intra_vlc_format selects
    // the code table and with it this code.
    bits(coding_.intra_vlc_format ? "0110" : "10");
  }
  return *this;
}

// Codes one component's difference without touching the predictors. With f_code 2, r is 1: for -5,
// a is 4 and m is 3, giving "0001", sign 1 and the residual bit 0. A zero difference has neither
// sign nor residual.
Mpeg2Writer& Mpeg2Writer::motion_difference(std::int32_t difference, int s, int t) {
  const unsigned r = coding_.f_code[s][t] >= 1 && coding_.f_code[s][t] <= 9 ? coding_.f_code[s][t] - 1u : 0u;
  if (difference == 0) return bits(kMotion[0]);
  const std::uint32_t a = static_cast<std::uint32_t>(std::abs(difference)) - 1;
  const std::uint32_t m = (a >> r) + 1;
  kovo_base::ensure(m <= 16, "Mpeg2Writer: motion difference out of range");
  bits(kMotion[m]).bits(difference < 0 ? 1 : 0, 1);
  if (r > 0) bits(a & ((1u << r) - 1), r);
  return *this;
}

// Codes v against the predictor for direction s (0 forward, 1 backward), horizontal component
// first, and then makes v the new predictor.
void Mpeg2Writer::vector(int s, const Vector& v) {
  for (int t = 0; t < 2; ++t) {
    const unsigned f = coding_.f_code[s][t] >= 1 && coding_.f_code[s][t] <= 9 ? coding_.f_code[s][t] : 1u;
    const std::int32_t limit = 16 << (f - 1);
    kovo_base::ensure(v[t] >= -limit && v[t] < limit, "Mpeg2Writer: vector out of the f_code's range");
    std::int32_t d = v[t] - pmv_[s][t];
    // Differences wrap around the range of 2 * limit values, as the decoder wraps its sum. With
    // f_code 1 the limit is 16: going from -16 to 15 gives 31, sent as -1. Both ends lie in range,
    // so one correction is enough.
    if (d > limit) d -= 2 * limit;
    if (d < -limit) d += 2 * limit;
    motion_difference(d, s, t);
    pmv_[s][t] = v[t];
  }
}

Mpeg2Writer& Mpeg2Writer::predicted(std::uint32_t n, Direction direction, Vector forward, Vector backward) {
  increment(n);
  if (picture_type_ == 2) {
    kovo_base::ensure(direction == Direction::Forward, "Mpeg2Writer: P macroblocks predict forward");
    bits("001");
  } else {
    // These types carry no coded blocks, so the macroblock is the bare prediction and ends after
    // its vectors.
    bits(direction == Direction::Forward ? "0010" : direction == Direction::Backward ? "010" : "10");
  }
  if (!coding_.frame_pred_frame_dct) bits("10");  // frame prediction
  // A direction that is not used writes nothing and keeps its predictor for a later macroblock.
  if (direction != Direction::Backward) vector(0, forward);
  if (direction != Direction::Forward) vector(1, backward);
  return *this;
}

}  // namespace kovo_testkit
