// A writer of tiny exact MPEG-2 video streams for tests: sequence headers with matrices, picture
// headers and coding extensions, slices, DC-only intra macroblocks, skipped runs and escapes, and
// forward, backward and bidirectional macroblocks with given vectors and no residual. Its code
// tables are its own, written from the standard apart from the decoder's.
//
// Start codes are byte-aligned with zero bits first. Macroblocks go into the slice opened last;
// vectors are absolute (half samples), the writer keeps the slice's predictors and writes the
// differences. Anything else can be written bit by bit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kovo_testkit {

class Mpeg2Writer {
 public:
  using Matrix = std::array<std::uint8_t, 64>;  // raster order; streams carry it in zig-zag order
  using Vector = std::array<std::int32_t, 2>;

  struct Sequence {
    std::uint32_t width = 16;
    std::uint32_t height = 16;
    std::uint8_t frame_rate_code = 5;
    std::optional<Matrix> intra_matrix;
    std::optional<Matrix> non_intra_matrix;
  };
  // The picture coding extension's fields.
  struct Coding {
    std::array<std::array<std::uint8_t, 2>, 2> f_code = {{{1, 1}, {1, 1}}};
    std::uint8_t intra_dc_precision = 0;
    std::uint8_t picture_structure = 3;
    bool frame_pred_frame_dct = true;
    bool concealment_motion_vectors = false;
    bool q_scale_type = false;
    bool intra_vlc_format = false;
    bool alternate_scan = false;
  };
  enum class Direction { Forward, Backward, Both };

  Mpeg2Writer& sequence(const Sequence& s);
  Mpeg2Writer& sequence(std::uint32_t width, std::uint32_t height, std::uint8_t frame_rate_code = 5);
  Mpeg2Writer& sequence_end();
  Mpeg2Writer& gop();
  Mpeg2Writer& user_data(std::span<const std::uint8_t> bytes);
  // A bare start code with value `code`.
  Mpeg2Writer& start_code(std::uint8_t code);
  // A picture header of coding type 1 (I), 2 (P) or 3 (B), or any other 3-bit value. The coding
  // settings go back to the defaults until coding() is written.
  Mpeg2Writer& picture(std::uint8_t coding_type, std::uint16_t temporal_reference = 0);
  Mpeg2Writer& coding(const Coding& c);
  Mpeg2Writer& quant_matrices(std::optional<Matrix> intra, std::optional<Matrix> non_intra);
  // A slice at vertical position `row + 1`.
  Mpeg2Writer& slice(std::uint8_t vertical_position, std::uint8_t quantiser_scale_code);

  // macroblock_address_increment, with escapes above 33.
  Mpeg2Writer& increment(std::uint32_t n);
  // An intra macroblock whose six blocks hold only their DC, given as differentials from the
  // slice's predictors.
  Mpeg2Writer& intra(std::uint32_t increment, const std::array<std::int32_t, 6>& dc_differentials,
                     std::optional<std::uint8_t> quantiser_scale_code = {});
  // A predicted macroblock without residual (P: forward only; B: any direction).
  Mpeg2Writer& predicted(std::uint32_t increment, Direction direction, Vector forward = {0, 0},
                         Vector backward = {0, 0});
  // One motion vector difference in the current f_code of direction s and component t.
  Mpeg2Writer& motion_difference(std::int32_t difference, int s, int t);

  // Bits written as '0' and '1' (other characters ignored), or the low n bits of a value.
  Mpeg2Writer& bits(std::string_view pattern);
  Mpeg2Writer& bits(std::uint32_t value, unsigned n);
  // Zero bits up to the next byte boundary.
  Mpeg2Writer& align();

  // The stream so far, aligned.
  std::vector<std::uint8_t> finish();

 private:
  void dc(int component, std::int32_t differential);
  void vector(int s, const Vector& v);

  std::vector<std::uint8_t> out_;
  unsigned pending_bits_ = 0;  // bits used in the last byte (0 when aligned)
  std::uint8_t picture_type_ = 1;
  Coding coding_;
  bool first_in_slice_ = true;
  std::array<Vector, 2> pmv_{};
};

}  // namespace kovo_testkit
