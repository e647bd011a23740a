// The picture, slice and macroblock layers and the block tools on tiny streams written by the test
// kit's Mpeg2Writer. Most pictures are made of DC-only intra macroblocks, whose samples are their
// DC predictor exactly (the mismatch bit at 63 stays far below a half), so a picture's luma value
// names it.
#include "kovo_video/mpeg2.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "base/num.hpp"
#include "testkit/media/mpeg2_writer.hpp"
#include "testkit/media/nfx_writer.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <gtest/gtest.h>

namespace mpeg2_test {
namespace {

using namespace kovo_video;
using mpeg2::Decoder;
using mpeg2::Frame;
using W = kovo_testkit::Mpeg2Writer;
using Dir = W::Direction;

constexpr std::uint8_t kI = 1, kP = 2, kB = 3;

// Both members can be filled at once: the pictures that came out before the first error stay in
// `frames`.
struct Decoded {
  std::vector<Frame> frames;
  std::optional<std::string> error;  // the first error, after which decoding stopped
};

// Decodes until the end of the stream, the first error or `most` pictures, whichever comes first.
// The decoder only borrows `stream`, so it lives and dies inside this call, while the pictures are
// moved out and outlast it.
Decoded decode_all(const std::vector<std::uint8_t>& stream, std::size_t most = 1000) {
  Decoded out;
  auto d = Decoder::make(stream);
  if (!d) {
    out.error = d.error().message();
    return out;
  }
  while (out.frames.size() < most) {
    auto f = d->next_frame();
    if (!f) {
      out.error = f.error().message();
      return out;
    }
    // A result that holds an empty optional is the normal end of the stream, unlike a failed
    // result, which is handled above.
    if (!*f) break;
    out.frames.push_back(std::move(**f));
  }
  return out;
}

// The placeholder makes a stream that unexpectedly decodes show up as a readable mismatch in
// EXPECT_EQ instead of a crash on an empty optional.
std::string error_of(const std::vector<std::uint8_t>& stream) {
  const Decoded d = decode_all(stream);
  return d.error.value_or("(no error)");
}

// A picture of intra DC-only macroblocks, one slice per row, every sample of a macroblock in
// `luma(col, row)` and chroma 128.
template <typename Luma>
void intra_picture(W& w, std::uint8_t type, std::uint32_t mb_w, std::uint32_t mb_h, Luma luma) {
  w.picture(type).coding({});
  for (std::uint32_t row = 0; row < mb_h; ++row) {
    w.slice(static_cast<std::uint8_t>(row + 1), 8);
    // DC values are sent as differences, and the predictor restarts at 128 with each slice, so
    // this mirror of it restarts per row. Lumas 30 and 60 in one row are sent as 30 - 128 = -98
    // and 60 - 30 = 30.
    std::int32_t pred = 128;
    for (std::uint32_t col = 0; col < mb_w; ++col) {
      const std::int32_t v = luma(col, row);
      // The six values are the DC differences of the four luma blocks, then Cb and Cr. Zero for
      // the later luma blocks repeats the first one's value, which fills the whole macroblock with
      // `v`; zero for chroma keeps it at 128.
      w.intra(1, {v - pred, 0, 0, 0, 0, 0});
      pred = v;
    }
  }
}

void flat_picture(W& w, std::uint8_t type, std::int32_t luma, std::uint32_t mb_w = 1,
                  std::uint32_t mb_h = 1) {
  intra_picture(w, type, mb_w, mb_h, [luma](std::uint32_t, std::uint32_t) { return luma; });
}

// Streams end with a sequence end code: a slice ends where fewer than 24 bits are left, as the
// start code after it always provides.
std::vector<std::uint8_t> end(W& w) { return w.sequence_end().finish(); }

// The default size is a single macroblock, which lets most tests describe a picture with one slice
// and one macroblock.
W sequence(std::uint32_t width = 16, std::uint32_t height = 16) {
  W w;
  w.sequence(width, height);
  return w;
}

std::uint8_t luma_at(const Frame& f, std::uint32_t x, std::uint32_t y) {
  return f.y[std::size_t{y} * f.width + x];
}

// One sample stands for the picture, which works because the tests using this make the whole
// picture flat.
std::vector<int> first_lumas(const Decoded& d) {
  std::vector<int> v;
  for (const Frame& f : d.frames) v.push_back(f.y[0]);
  return v;
}

TEST(Mpeg2Order, ReferencePicturesComeOutOneLate) {
  // Stream order I0 P3 B1 B2 P6 B4 B5, each picture flat at 10 + 10 x its display number.
  W w = sequence();
  const std::pair<std::uint8_t, int> order[] = {{kI, 0}, {kP, 3}, {kB, 1}, {kB, 2},
                                                {kP, 6}, {kB, 4}, {kB, 5}};
  for (const auto& [type, n] : order) flat_picture(w, type, 10 + 10 * n);
  // The stream needs a name here because the decoder keeps reading from these bytes on each
  // next_frame() call.
  const auto stream = w.sequence_end().finish();
  auto d = Decoder::make(stream);
  ASSERT_TRUE(d);
  // A reference picture is held back until the next reference has been decoded, while a B picture
  // comes out at once. So the first call decodes I0 and P3 and returns I0, the next two return B1
  // and B2, and decoding P6 releases P3. P6 itself comes out when the stream ends.
  std::vector<int> shown;
  for (int i = 0; i < 7; ++i) {
    auto f = d->next_frame();
    ASSERT_TRUE(f && *f) << i;
    shown.push_back((*f)->y[0]);
  }
  EXPECT_EQ(shown, (std::vector<int>{10, 20, 30, 40, 50, 60, 70}));
  // Asking again after the end must keep giving an empty result, not an error or a repeated
  // picture.
  for (int i = 0; i < 2; ++i) {
    auto f = d->next_frame();
    ASSERT_TRUE(f);
    EXPECT_FALSE(*f);
  }
}

TEST(Mpeg2Order, StreamShapes) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stream;
    std::vector<int> lumas;
  };
  std::vector<Case> cases;
  {
    // There is no sequence end code here: running out of data must also release the reference
    // picture still held back.
    W w = sequence();
    flat_picture(w, kI, 77);
    cases.push_back({"a lone I picture", w.finish(), {77}});
  }
  {
    W w = sequence();
    flat_picture(w, kI, 60);
    flat_picture(w, kP, 61);
    // The end code stops decoding for good, so the picture of luma 62 behind it must not appear,
    // while the held P picture of 61 still does.
    w.sequence_end();
    flat_picture(w, kI, 62);
    cases.push_back({"pictures after the sequence end", w.finish(), {60, 61}});
  }
  {
    W w;
    // The junk holds 00 00 02, which starts like a start code but lacks the 01, so the search has
    // to go past it. The same bytes are used again as user data between the headers and the
    // picture, where they must be skipped.
    const std::vector<std::uint8_t> junk = {0x47, 0x11, 0x00, 0x00, 0x02, 0xFF};
    w.bits(0x47, 8).bits(0x11, 8).bits(0, 8).bits(0, 8).bits(2, 8).bits(0xFF, 8);
    w.sequence(16, 16).gop().user_data(junk);
    flat_picture(w, kI, 90);
    cases.push_back({"garbage before the sequence header", w.finish(), {90}});
  }
  for (const Case& c : cases) {
    const Decoded d = decode_all(c.stream);
    EXPECT_FALSE(d.error) << c.name << ": " << *d.error;
    EXPECT_EQ(first_lumas(d), c.lumas) << c.name;
  }
}

TEST(Mpeg2Order, ABPictureAfterTheFirstIPredictsFromItAndComesOutFirst) {
  W w = sequence(32, 16);
  flat_picture(w, kI, 40, 2, 1);
  w.picture(kB).coding({}).slice(1, 8).predicted(1, Dir::Both).intra(1, {99 - 128, 0, 0, 0, 0, 0});
  const Decoded d = decode_all(end(w));
  ASSERT_EQ(d.frames.size(), 2u) << d.error.value_or("");
  EXPECT_EQ(luma_at(d.frames[0], 0, 0), 40);
  EXPECT_EQ(luma_at(d.frames[0], 16, 0), 99);
  EXPECT_EQ(luma_at(d.frames[1], 16, 0), 40);
}

TEST(Mpeg2Sequence, SizesAndFrameRates) {
  // The data does contain a sequence header, but the first start code is a group of pictures
  // header, and make() accepts no other start code before the sequence header.
  EXPECT_EQ(error_of(W().gop().sequence(16, 16).finish()), "no sequence header");
  EXPECT_EQ(error_of({}), "no sequence header");
  EXPECT_EQ(error_of(W().sequence(720, 486).finish()), "unsupported size 720x486");
  EXPECT_EQ(error_of(W().sequence(0, 16).finish()), "unsupported size 0x16");
  // 4080 is 255 whole macroblocks, so this size fails on the upper limit alone. The next two sizes
  // are one macroblock past the limit, 1920 + 16 and 1152 + 16, each in one direction, and the one
  // after them sits exactly on the limit and is accepted.
  EXPECT_EQ(error_of(W().sequence(4080, 4080).finish()), "unsupported size 4080x4080");
  EXPECT_EQ(error_of(W().sequence(1936, 16).finish()), "unsupported size 1936x16");
  EXPECT_EQ(error_of(W().sequence(16, 1168).finish()), "unsupported size 16x1168");
  EXPECT_TRUE(Decoder::make(W().sequence(1920, 1152).finish()));
  auto ok = Decoder::make(W().sequence(720, 480).finish());
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->width(), 720u);
  EXPECT_EQ(ok->height(), 480u);
  // Codes 0, 9 and 15 have no rate of their own here and give 30. The comparison is exact, so the
  // expected fractions are also divided in single precision.
  const std::pair<std::uint8_t, float> rates[] = {
      {0, 30.0f}, {1, 24000.0f / 1001.0f}, {3, 25.0f}, {4, 30000.0f / 1001.0f}, {8, 60.0f}, {9, 30.0f},
      {15, 30.0f}};
  for (const auto& [code, fps] : rates) {
    W::Sequence s;
    s.frame_rate_code = code;
    auto d = Decoder::make(W().sequence(s).finish());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->frame_rate(), fps) << int{code};
  }
}

// A refused header must leave the decoder as it was, so the pictures around it still decode at 16
// x 16. The P pictures are made of intra macroblocks, and their lumas 51 to 53 show that none of
// them is lost.
TEST(Mpeg2Sequence, AHeaderInsideTheStreamNeverChangesTheSize) {
  W w = sequence();
  flat_picture(w, kI, 50);
  w.sequence(32, 16);  // refused: the references are 16 x 16
  flat_picture(w, kP, 51);
  w.sequence(720, 486);  // refused: not a supported size
  flat_picture(w, kP, 52);
  w.sequence(16, 16, 3);  // accepted: the same size, a new frame rate
  flat_picture(w, kP, 53);
  const auto stream = end(w);
  auto d = Decoder::make(stream);
  ASSERT_TRUE(d);
  std::vector<std::string> seen;
  // Unlike decode_all this loop goes on after an error. Six entries and the empty result that ends
  // the stream take seven calls, so the bound of eight only guards against a decoder that never
  // finishes.
  for (int i = 0; i < 8; ++i) {
    auto f = d->next_frame();
    if (!f) {
      seen.push_back(f.error().message());
      continue;
    }
    if (!*f) break;
    EXPECT_EQ((*f)->width, 16u);
    seen.push_back(std::to_string((*f)->y[0]));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"picture size changed from 16x16 to 32x16", "50",
                                            "unsupported size 720x486", "51", "52", "53"}));
  EXPECT_EQ(d->frame_rate(), 25.0f);
}

// 48 x 32 is three by two macroblocks, with chroma planes 24 samples wide. An increment of 2 at
// the start of the slice leaves column 0 out, and row 1 has no slice at all. The gaps must show
// luma 0 and chroma 128, not leftovers from memory.
TEST(Mpeg2Picture, MacroblocksLeftOutStayBlack) {
  W w = sequence(48, 32);
  w.picture(kI).coding({}).slice(1, 8).intra(2, {100 - 128, 0, 0, 0, 20, -20});  // column 1 of row 0 only
  const Decoded d = decode_all(end(w));
  ASSERT_EQ(d.frames.size(), 1u) << d.error.value_or("");
  const Frame& f = d.frames[0];
  EXPECT_EQ(luma_at(f, 0, 0), 0);
  EXPECT_EQ(luma_at(f, 16, 0), 100);
  EXPECT_EQ(luma_at(f, 31, 15), 100);
  EXPECT_EQ(luma_at(f, 32, 0), 0);
  EXPECT_EQ(luma_at(f, 16, 16), 0);
  // Index 8 is the first chroma sample of column 1: 128 + 20 = 148 in Cb and 128 - 20 = 108 in Cr.
  // Index 24 x 8 below is the first chroma sample of macroblock row 1.
  EXPECT_EQ(f.cb[8], 148);
  EXPECT_EQ(f.cr[8], 108);
  EXPECT_EQ(f.cb[0], 128);
  EXPECT_EQ(f.cb[24 * 8], 128);
}

TEST(Mpeg2Picture, TheLastSliceOfAStreamWithoutAnEndCodeKeepsItsLastMacroblock) {
  // The last macroblock takes 6 bits, all within the final 24 bits of the data: the slice still
  // ends only at the zero bits past the end, after it.
  W w = sequence(32, 16);
  intra_picture(w, kI, 2, 1, [](std::uint32_t col, std::uint32_t) { return col == 0 ? 30 : 60; });
  w.picture(kP).coding({}).slice(1, 8).predicted(1, Dir::Forward).predicted(1, Dir::Forward);
  // finish() is called directly instead of end(), because a sequence end code after the slice
  // would hide the case.
  const Decoded d = decode_all(w.finish());
  ASSERT_EQ(d.frames.size(), 2u) << d.error.value_or("");
  EXPECT_EQ(luma_at(d.frames[1], 0, 0), 30);
  EXPECT_EQ(luma_at(d.frames[1], 31, 15), 60);
}

TEST(Mpeg2Picture, EscapedIncrements) {
  // Two escapes and a final 1: increment 67, the first macroblock lands in column 66.
  W w = sequence(16 * 68, 16);
  w.picture(kI).coding({}).slice(1, 8).intra(67, {200 - 128, 0, 0, 0, 0, 0});
  const Decoded d = decode_all(end(w));
  ASSERT_EQ(d.frames.size(), 1u) << d.error.value_or("");
  EXPECT_EQ(luma_at(d.frames[0], 16 * 66, 0), 200);
  EXPECT_EQ(luma_at(d.frames[0], 16 * 66 - 1, 0), 0);
  EXPECT_EQ(luma_at(d.frames[0], 16 * 67, 0), 0);
}

TEST(Mpeg2Picture, SkippedPMacroblocksCopyTheReference) {
  // Reference: three macroblocks at 50, 100 and 150. The P picture codes column 0 with a vector
  // of 16 pixels to the right, skips column 1 (zero vector) and codes column 2 with (0, 0).
  W w = sequence(48, 16);
  intra_picture(w, kI, 3, 1,
                [](std::uint32_t col, std::uint32_t) { return 50 + 50 * static_cast<int>(col); });
  W::Coding wide;
  // Vectors count half samples, so 16 pixels is 32, which f_code 1 with its range of -16 to 15
  // cannot hold. f_code 5 reaches from -256 to 255.
  wide.f_code = {{{5, 5}, {1, 1}}};
  w.picture(kP).coding(wide).slice(1, 8);
  // The increment of 2 skips column 1. Had the skipped macroblock kept the vector (32, 0) of
  // column 0, it would show 150 from the column to its right; 100 proves that it copies its own
  // place.
  w.predicted(1, Dir::Forward, {32, 0}).predicted(2, Dir::Forward, {0, 0});
  const Decoded d = decode_all(end(w));
  ASSERT_EQ(d.frames.size(), 2u) << d.error.value_or("");
  const Frame& p = d.frames[1];
  EXPECT_EQ(luma_at(p, 0, 0), 100);
  EXPECT_EQ(luma_at(p, 15, 15), 100);
  EXPECT_EQ(luma_at(p, 16, 0), 100);
  EXPECT_EQ(luma_at(p, 32, 0), 150);
}

TEST(Mpeg2Picture, BidirectionalAveragesRoundUp) {
  // The average is (a + b + 1) / 2 in whole numbers: 10 and 11 give 22 / 2 = 11, and 7 and 200
  // give 208 / 2 = 104. The B picture is written last but shown between its two references.
  for (const auto& [older, newer, expected] :
       {std::tuple{10, 11, 11}, std::tuple{10, 10, 10}, std::tuple{7, 200, 104}}) {
    W w = sequence();
    flat_picture(w, kI, older);
    flat_picture(w, kP, newer);
    w.picture(kB).coding({}).slice(1, 8).predicted(1, Dir::Both);
    const Decoded d = decode_all(end(w));
    ASSERT_EQ(d.frames.size(), 3u) << d.error.value_or("");
    EXPECT_EQ(first_lumas(d), (std::vector<int>{older, expected, newer}));
  }
}

TEST(Mpeg2Picture, BackwardAndForwardReferencesOfBPictures) {
  W w = sequence();
  flat_picture(w, kI, 30);
  flat_picture(w, kP, 90);
  w.picture(kB).coding({}).slice(1, 8).predicted(1, Dir::Forward);
  w.picture(kB).coding({}).slice(1, 8).predicted(1, Dir::Backward);
  const Decoded d = decode_all(end(w));
  EXPECT_EQ(first_lumas(d), (std::vector<int>{30, 30, 90, 90})) << d.error.value_or("");
}

// The reference luma of the motion tests: 8 x 8 squares of distinct values.
int square(std::uint32_t x, std::uint32_t y) { return static_cast<int>(20 + 7 * (x / 8) + 60 * (y / 8)); }

W square_reference(std::uint32_t mb_w, std::uint32_t mb_h) {
  W w = sequence(16 * mb_w, 16 * mb_h);
  w.picture(kI).coding({});
  for (std::uint32_t row = 0; row < mb_h; ++row) {
    w.slice(static_cast<std::uint8_t>(row + 1), 8);
    std::int32_t pred = 128;
    for (std::uint32_t col = 0; col < mb_w; ++col) {
      std::array<std::int32_t, 6> dc{};
      // Blocks run top left, top right, bottom left, bottom right, and one luma predictor runs
      // through them and on into the next macroblock. The first macroblock holds 20, 27, 80 and 87
      // and is sent as -108, 7, 53 and 7; the next starts at 34 - 87 = -53.
      for (int b = 0; b < 4; ++b) {
        const int v = square(16 * col + 8 * (b % 2), 16 * row + 8 * (b / 2));
        dc[b] = v - pred;
        pred = v;
      }
      w.intra(1, dc);
    }
  }
  return w;
}

// The differences are written by hand, since the point is a sum that leaves the range: 15 + 1 =
// 16, and 16 - 32 = -16.
TEST(Mpeg2Motion, FCodeOneWrapsAtSixteen) {
  // f_code 1: vectors -16..15. The second macroblock's difference +1 over 15 gives 16, which
  // wraps to -16: eight pixels to the left.
  W w = square_reference(3, 1);
  w.picture(kP).coding({}).slice(1, 8).increment(1).bits("001");
  w.motion_difference(15, 0, 0).motion_difference(0, 0, 1);
  w.increment(1).bits("001").motion_difference(1, 0, 0).motion_difference(0, 0, 1);
  const Decoded d = decode_all(end(w));
  ASSERT_EQ(d.frames.size(), 2u) << d.error.value_or("");
  const Frame& ref = d.frames[0];
  const Frame& p = d.frames[1];
  for (std::uint32_t x = 16; x < 32; ++x) EXPECT_EQ(luma_at(p, x, 3), luma_at(ref, x - 8, 3)) << x;
  // 15 half samples: 7 pixels and a half, averaged with the next column.
  EXPECT_EQ(luma_at(p, 0, 0), (luma_at(ref, 7, 0) + luma_at(ref, 8, 0) + 1) / 2);
}

TEST(Mpeg2Motion, ChromaVectorsHalveTowardZero) {
  // Luma vector (-3, 3) gives the chroma vector (-1, 1).
  W w = sequence(32, 32);
  w.picture(kI).coding({});
  // The Cb value of each macroblock in raster order. Within a row the second one is sent as the
  // difference from the first, 90 - 60 = 30 in row 0, as with luma.
  const int cb[4] = {60, 90, 150, 210};
  for (std::uint32_t row = 0; row < 2; ++row) {
    w.slice(static_cast<std::uint8_t>(row + 1), 8);
    w.intra(1, {0, 0, 0, 0, cb[2 * row] - 128, 0});
    w.intra(1, {0, 0, 0, 0, cb[2 * row + 1] - cb[2 * row], 0});
  }
  // Slice 2 with an increment of 2 puts the macroblock at column 1 of row 1, whose chroma block
  // starts at (8, 8). From there a vector pointing left reaches into the neighbouring macroblock
  // with another Cb value.
  w.picture(kP).coding({}).slice(2, 8).predicted(2, Dir::Forward, {-3, 3});
  const Decoded d = decode_all(end(w));
  ASSERT_EQ(d.frames.size(), 2u) << d.error.value_or("");
  std::array<std::uint8_t, 64> expected{};
  mpeg2::fetch(d.frames[0].cb, 16, 16, 8, 8, -1, 1, 8, expected);
  for (std::size_t j = 0; j < 8; ++j) {
    for (std::size_t i = 0; i < 8; ++i) ASSERT_EQ(d.frames[1].cb[(8 + j) * 16 + 8 + i], expected[8 * j + i]);
  }
  // The first column averages four samples across the macroblocks of rows 1 and 2.
  EXPECT_EQ(expected[0], (150 + 210 + 210 + 150 + 2) / 4);
}

TEST(Mpeg2Motion, WholeMacroblocksMatchTheSampleBySampleFetchInEveryHalfSampleMode) {
  // A reference of flat 8 x 8 blocks of seeded random values, so that the four samples a
  // half-sample prediction averages across block edges differ in every parity; a P picture and a
  // bidirectional B picture whose macroblocks take vectors of every half-sample mode in luma and
  // chroma, inside the picture and over its edges, each compared with mpeg2::fetch of its
  // references.
  constexpr std::uint32_t kMbW = 5, kMbH = 4, kW = 16 * kMbW, kH = 16 * kMbH;
  W w = sequence(kW, kH);
  // The fixed seed repeats the same picture in each run, so a failure can be reproduced.
  std::mt19937 rng(125);
  w.picture(kI).coding({});
  for (std::uint32_t row = 0; row < kMbH; ++row) {
    w.slice(static_cast<std::uint8_t>(row + 1), 8);
    std::array<std::int32_t, 3> pred = {128, 128, 128};
    for (std::uint32_t col = 0; col < kMbW; ++col) {
      std::array<std::int32_t, 6> dc{};
      for (int b = 0; b < 6; ++b) {
        // Blocks 0 to 3 share the luma predictor; blocks 4 and 5 map to 1 and 2, the separate
        // predictors of Cb and Cr.
        const int c = b < 4 ? 0 : b - 3;
        const auto v = static_cast<std::int32_t>(rng() % 256);
        dc[b] = v - pred[c];
        pred[c] = v;
      }
      w.intra(1, dc);
    }
  }
  // Halving for chroma changes the mode: (1, 1) becomes (0, 0), a plain copy; (-1, 3) becomes (0,
  // 1), a half step down only; (3, 5) becomes (1, 2), a half step across only; and (6, 10), whole
  // pixels in luma, becomes (3, 5) with both halves.
  const std::array<W::Vector, 9> vectors = {
      {{3, 5}, {-3, -5}, {1, 1}, {-1, 3}, {7, -9}, {6, 10}, {2, 6}, {-6, -2}, {-31, 27}}};
  // `turn` shifts the start in the list, so that a macroblock's forward and backward vectors
  // differ in the B picture. Macroblock (0, 0) takes entry 0 in the P picture, and entries 3 and
  // 5, (-1, 3) and (6, 10), in the B picture.
  const auto vector_of = [&](std::uint32_t row, std::uint32_t col, std::size_t turn) {
    return vectors[(row * kMbW + col + turn) % vectors.size()];
  };
  W::Coding wide;
  // The list goes down to -31 and up to 27, outside the range of f_code 1. Both directions need
  // the wider code, since the B picture sends a vector for each.
  wide.f_code = {{{5, 5}, {5, 5}}};
  w.picture(kP).coding(wide);
  for (std::uint32_t row = 0; row < kMbH; ++row) {
    w.slice(static_cast<std::uint8_t>(row + 1), 8);
    for (std::uint32_t col = 0; col < kMbW; ++col) w.predicted(1, Dir::Forward, vector_of(row, col, 0));
  }
  w.picture(kB).coding(wide);
  for (std::uint32_t row = 0; row < kMbH; ++row) {
    w.slice(static_cast<std::uint8_t>(row + 1), 8);
    for (std::uint32_t col = 0; col < kMbW; ++col)
      w.predicted(1, Dir::Both, vector_of(row, col, 3), vector_of(row, col, 5));
  }
  const Decoded d = decode_all(end(w));
  ASSERT_EQ(d.frames.size(), 3u) << d.error.value_or("");
  // The pictures are in display order: the B picture, written last, is in the middle, and the P
  // picture is its newer reference.
  const Frame& older = d.frames[0];
  const Frame& b = d.frames[1];
  const Frame& newer = d.frames[2];
  // One plane's block at (x, y) of size n from `ref` by `v`, or the average of two.
  const auto fetched = [](const mpeg2::Plane& ref, std::uint32_t pw, std::uint32_t ph, std::uint32_t x,
                          std::uint32_t y, W::Vector v, unsigned n) {
    // The array has room for a 16 x 16 block. An 8 x 8 block fills just the first 64 bytes with
    // its rows packed 8 apart, which is why the comparison below indexes with n x j + i.
    std::array<std::uint8_t, 256> out{};
    mpeg2::fetch(ref, pw, ph, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), v[0], v[1], n, out);
    return out;
  };
  for (std::uint32_t row = 0; row < kMbH; ++row) {
    for (std::uint32_t col = 0; col < kMbW; ++col) {
      const W::Vector vp = vector_of(row, col, 0);
      const W::Vector vf = vector_of(row, col, 3);
      const W::Vector vb = vector_of(row, col, 5);
      // Integer division drops the fraction toward zero, the same rule that
      // ChromaVectorsHalveTowardZero checks: -3 becomes -1.
      const auto half = [](W::Vector v) { return W::Vector{v[0] / 2, v[1] / 2}; };
      for (int plane = 0; plane < 3; ++plane) {
        const unsigned n = plane == 0 ? 16 : 8;
        const std::uint32_t pw = plane == 0 ? kW : kW / 2;
        const std::uint32_t ph = plane == 0 ? kH : kH / 2;
        const auto pick = [plane](const Frame& f) -> const mpeg2::Plane& {
          return plane == 0 ? f.y : plane == 1 ? f.cb : f.cr;
        };
        const auto scaled = [&](W::Vector v) { return plane == 0 ? v : half(v); };
        const auto p_expected = fetched(pick(older), pw, ph, n * col, n * row, scaled(vp), n);
        const auto f_expected = fetched(pick(older), pw, ph, n * col, n * row, scaled(vf), n);
        const auto b_expected = fetched(pick(newer), pw, ph, n * col, n * row, scaled(vb), n);
        for (unsigned j = 0; j < n; ++j) {
          for (unsigned i = 0; i < n; ++i) {
            const std::size_t at = std::size_t{n * row + j} * pw + n * col + i;
            ASSERT_EQ(pick(newer)[at], p_expected[n * j + i])
                << "P plane " << plane << " macroblock " << col << "," << row << " sample " << i << "," << j;
            // The two predictions are each rounded to whole samples first and then averaged with
            // halves going up. Averaging the unrounded values would give other results for some
            // samples.
            ASSERT_EQ(pick(b)[at], (f_expected[n * j + i] + b_expected[n * j + i] + 1) / 2)
                << "B plane " << plane << " macroblock " << col << "," << row << " sample " << i << "," << j;
          }
        }
      }
    }
  }
}

TEST(Mpeg2Fetch, EdgesRepeat) {
  // A 32 x 16 plane whose columns count up.
  std::vector<std::uint8_t> plane(32 * 16);
  // The largest value is 10 + 3 x 31 + 15 = 118, so the cast never wraps, and neighbouring columns
  // differ by 3, which makes a wrong column visible.
  for (std::size_t i = 0; i < plane.size(); ++i)
    plane[i] = static_cast<std::uint8_t>(10 + 3 * (i % 32) + (i / 32));
  std::array<std::uint8_t, 256> out{};
  // (-1, 0) at column 0: the first column reproduces the left edge, the others average.
  mpeg2::fetch(plane, 32, 16, 0, 0, -1, 0, 16, out);
  for (std::size_t j = 0; j < 16; ++j) {
    EXPECT_EQ(out[16 * j], plane[32 * j]);
    EXPECT_EQ(out[16 * j + 1], (plane[32 * j] + plane[32 * j + 1] + 1) / 2);
  }
  // A hundred pixels past the right edge: every sample repeats the rightmost column.
  mpeg2::fetch(plane, 32, 16, 16, 0, 200, 0, 16, out);
  for (std::size_t j = 0; j < 16; ++j) {
    for (std::size_t i = 0; i < 16; ++i) ASSERT_EQ(out[16 * j + i], plane[32 * j + 31]);
  }
  // Far above and to the left, with both halves: the corner sample.
  mpeg2::fetch(plane, 32, 16, 0, 0, -999, -777, 8, out);
  // Both vector parts are odd, so four samples are averaged, but all of them lie outside the plane
  // and repeat the corner: (4c + 2) / 4 = c. Index 63 is the last sample of the 8 x 8 block.
  EXPECT_EQ(out[0], plane[0]);
  EXPECT_EQ(out[63], plane[0]);
  // Inside the plane with both halves: four samples and 2, divided by 4.
  mpeg2::fetch(plane, 32, 16, 4, 4, 3, 5, 8, out);
  const auto s = [&](std::size_t x, std::size_t y) { return plane[32 * y + x]; };
  EXPECT_EQ(out[0], (s(5, 6) + s(6, 6) + s(5, 7) + s(6, 7) + 2) / 4);
  EXPECT_EQ(out[9], (s(6, 7) + s(7, 7) + s(6, 8) + s(7, 8) + 2) / 4);
}

std::vector<std::uint8_t> bits_of(std::string_view pattern) {
  W w;
  w.bits(pattern);
  return w.finish();
}

TEST(Mpeg2Blocks, Coefficients) {
  const auto zero = tables::Lookup::dct(tables::kDctZeroCodes);
  struct Case {
    const char* bits;
    std::optional<std::pair<std::uint32_t, std::int32_t>> pair;  // none: end of block
    const char* error;
  };
  // An escape is 000001, then 6 bits of run and 12 bits of signed level, so the first case reads
  // run 3 and level 2047. The shorter codes end in a sign bit, 1 for negative: 0100 then 1 is run
  // 0, level -2.
  const std::vector<Case> cases = {
      {"000001 000011 011111111111", std::pair{3u, 2047}, nullptr},
      {"000001 111111 111111111111", std::pair{63u, -1}, nullptr},
      {"000001 000000 100000000001", std::pair{0u, -2047}, nullptr},
      {"000001 000000 100000000000", std::nullopt, "forbidden escape level"},
      {"000001 000000 000000000000", std::nullopt, "forbidden escape level"},
      {"0100 1", std::pair{0u, -2}, nullptr},
      {"0101 0", std::pair{2u, 1}, nullptr},
      {"10", std::nullopt, nullptr},
      {"0000 0000 0000 0000", std::nullopt, "bad variable-length code at bit 0"},
  };
  for (const Case& c : cases) {
    const auto data = bits_of(c.bits);
    mpeg2::Bits bits(data);
    // This call applies the table as it stands, so 10 is the end of the block. The other meaning
    // of a leading 1, as the first coefficient of a non-intra block, is covered by
    // NonIntraResiduals.
    const auto r = mpeg2::coefficient(bits, zero);
    if (c.error != nullptr) {
      ASSERT_FALSE(r) << c.bits;
      // The bad code is reported at bit 0 because a failed lookup leaves the position where the
      // code began.
      EXPECT_EQ(r.error().message(), c.error);
      continue;
    }
    ASSERT_TRUE(r) << c.bits;
    if (!c.pair) {
      EXPECT_TRUE(std::holds_alternative<mpeg2::EndOfBlock>(*r)) << c.bits;
    } else {
      const auto rl = std::get<mpeg2::RunLevel>(*r);
      EXPECT_EQ(std::pair(rl.run, rl.level), *c.pair) << c.bits;
    }
  }
}

TEST(Mpeg2Blocks, MotionVectorSteps) {
  const auto motion = tables::Lookup::small(tables::kMotionCodes);
  struct Case {
    std::uint8_t f;
    std::int32_t before;
    const char* bits;  // horizontal then vertical (vertical code 1: no change)
    std::int32_t after;
  };
  // With f_code f the range is -(16 << (f - 1)) to (16 << (f - 1)) - 1, and a sum outside it moves
  // by the width of the range. For f 1 that is 32, so -16 - 1 = -17 becomes 15; for f 3 it is 128,
  // so 72 becomes -56. With f 1 no residual bits follow the sign.
  const std::vector<Case> cases = {
      {1, 15, "010 1", -16},  // +1 over 15 wraps
      {1, -16, "011 1", 15},  // -1 under -16 wraps
      {1, 0, "0000001100 0 1", 16 - 32},
      {3, 0, "0010 10 1", 7},  // m 2, residual 2: (2 - 1) x 4 + 2 + 1
      {3, 0, "0011 10 1", -7},
      {3, 60, "0001 0 11 1", -56},  // m 3, residual 3: 60 + 12 = 72 wraps by 128
  };
  for (const Case& c : cases) {
    const auto data = bits_of(c.bits);
    mpeg2::Bits bits(data);
    mpeg2::Picture pic;
    pic.f_code = {{{c.f, c.f}, {1, 1}}};
    mpeg2::Predictors pmv{};
    pmv[0][0] = c.before;
    ASSERT_TRUE(mpeg2::detail::motion_vector(bits, motion, pic, pmv, 0)) << c.bits;
    EXPECT_EQ(pmv[0][0], c.after) << c.bits;
    // Frame prediction has one vector per direction, so the second copy of the forward predictor
    // must follow the first.
    EXPECT_EQ(pmv[2][0], c.after) << c.bits;
    EXPECT_EQ(pmv[0][1], 0);
  }
  mpeg2::Picture bad;
  // Both codes in the data are valid zero differences, so the error can come from the f_code
  // alone; 9 is the largest the standard allows.
  bad.f_code = {{{10, 1}, {1, 1}}};
  const auto data = bits_of("1 1");
  mpeg2::Bits bits(data);
  mpeg2::Predictors pmv{};
  EXPECT_EQ(mpeg2::detail::motion_vector(bits, motion, bad, pmv, 0).error().message(), "f_code 10");
}

// The plain matrix product, term by term from +0.0, as the definition reads.
std::array<std::int32_t, 64> idct_reference(const std::array<std::int32_t, 64>& f) {
  const auto& c = mpeg2::COS();
  float t[8][8];
  for (int r = 0; r < 8; ++r) {
    for (int x = 0; x < 8; ++x) {
      float s = 0.0f;
      for (int k = 0; k < 8; ++k) s = s + c[x][k] * static_cast<float>(f[8 * r + k]);
      t[r][x] = s;
    }
  }
  std::array<std::int32_t, 64> out{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      float s = 0.0f;
      for (int k = 0; k < 8; ++k) s = s + c[y][k] * t[k][x];
      // std::round takes halves away from zero, and the clamp follows the rounding, so 255.875
      // first becomes 256 and then 255.
      out[8 * y + x] = std::clamp(kovo_base::sat_cast<std::int32_t>(std::round(s)), -256, 255);
    }
  }
  return out;
}

TEST(Mpeg2Idct, MatchesThePlainProductBitForBit) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 3000; ++trial) {
    std::array<std::int32_t, 64> f{};
    const int shape = trial % 4;
    // The shapes vary how full the block is: 64 draws, 1 to 6, or 0 to 19. Positions are drawn
    // with repeats, so even the first shape usually leaves zeros, and the last two can leave the
    // block empty. Shape 3 draws levels from the full range of -2048 to 2047, which pushes results
    // into the clamp.
    const int count = shape == 0   ? 64
                      : shape == 1 ? 1 + static_cast<int>(rng() % 6)
                                   : static_cast<int>(rng() % 20);
    const int range = shape == 3 ? 2048 : 300;
    for (int i = 0; i < count; ++i) {
      f[rng() % 64] = static_cast<std::int32_t>(rng() % (2 * range)) - range;
    }
    if (trial % 7 == 0) f[0] = 2047;
    // The reference result has to be taken first, and `narrow` copied, because both transforms
    // overwrite their input.
    const auto expected = idct_reference(f);
    auto narrow = f;
    mpeg2::detail::idct_four_wide(narrow);
    ASSERT_EQ(narrow, expected) << trial;
    mpeg2::idct(f);  // eight lanes wide where the processor allows
    ASSERT_EQ(f, expected) << trial;
  }
}

TEST(Mpeg2Idct, DcOnlyBlock) {
  std::array<std::int32_t, 64> f{};
  // A DC coefficient gives an eighth of its value to each sample: 1024 / 8 = 128. The 1 at
  // position 63 adds less than a quarter, which rounding removes. Below, -2048 / 8 = -256 lands
  // exactly on the lower limit.
  f[0] = 1024;
  f[63] = 1;  // mismatch control of an even sum
  mpeg2::idct(f);
  for (std::int32_t s : f) EXPECT_EQ(s, 128);
  std::array<std::int32_t, 64> big{};
  big[0] = -2048;
  mpeg2::idct(big);
  for (std::int32_t s : big) EXPECT_EQ(s, -256);
}

// One coded P macroblock over a flat reference: "1" (forward, pattern), the zero vector, the
// pattern of block 0 alone, then `block` bits.
std::vector<std::uint8_t> residual_stream(int reference, std::string_view block) {
  W w = sequence();
  flat_picture(w, kI, reference);
  w.picture(kP).coding({}).slice(1, 8).increment(1).bits("1").bits("1 1").bits("1010").bits(block);
  return end(w);
}

TEST(Mpeg2Blocks, NonIntraResiduals) {
  struct Case {
    const char* name;
    int reference;
    const char* block;
    int top_left;  // the first block's samples
  };
  // Quantiser scale 16 and the flat non-intra matrix: a level l stores (2l + sign) x 16 x 16 / 32.
  const std::vector<Case> cases = {
      {"a first code 11 is run 0, level -1", 100, "11 10", 100 - 3},
      {"a first code 10 is run 0, level +1", 100, "10 10", 100 + 3},
      {"-256 added to 200 gives 0", 200, "000001 000000 100000000001 10", 0},
      {"255 added to 10 gives 255", 10, "000001 000000 011111111111 10", 255},
  };
  for (const Case& c : cases) {
    const Decoded d = decode_all(residual_stream(c.reference, c.block));
    ASSERT_EQ(d.frames.size(), 2u) << c.name << ": " << d.error.value_or("");
    const Frame& p = d.frames[1];
    for (std::uint32_t y = 0; y < 8; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) ASSERT_EQ(luma_at(p, x, y), c.top_left) << c.name;
    }
    EXPECT_EQ(luma_at(p, 8, 0), c.reference) << c.name;  // block 1 is not coded: the prediction
  }
}

TEST(Mpeg2Errors, EveryMessage) {
  struct Case {
    const char* message;
    std::vector<std::uint8_t> stream;
  };
  std::vector<Case> cases;
  // The sequence end code behind each stream gives the last slice a proper end, so the expected
  // message is the first thing to go wrong.
  const auto add = [&](const char* message, W w) { cases.push_back({message, end(w)}); };
  {
    W w = sequence();
    w.picture(0);
    add("picture type 0", w);
  }
  {
    W w = sequence();
    w.picture(5).slice(1, 8);
    add("picture type 5", w);
  }
  {
    W w = sequence();
    W::Coding field;
    // Structure 1 is a single field; whole frames are 3.
    field.picture_structure = 1;
    w.picture(kI).coding(field);
    add("field pictures are not supported", w);
  }
  {
    W w = sequence();
    // The second picture header arrives before any slice of the first one.
    w.picture(kI).picture(kI);
    add("a picture without slices", w);
  }
  {
    W w = sequence(32, 16);
    w.picture(kI).coding({}).slice(1, 8).intra(1, {}).increment(3).bits("1");
    add("a skipped macroblock in an I picture", w);
  }
  {
    W w = sequence(32, 16);
    flat_picture(w, kI, 9, 2, 1);
    // The first macroblock lands at address 1, the last of the picture. The increment of 5 then
    // asks for skipped copies from address 2 on, where there is nothing left to fill.
    w.picture(kP).coding({}).slice(1, 8).predicted(2, Dir::Forward).predicted(5, Dir::Forward);
    add("skipped macroblock past the picture", w);
  }
  {
    W w = sequence(32, 16);
    // The picture has one row of two macroblocks, so the first address of slice 2 is 1 x 2 + 0 =
    // 2, one past the last.
    w.picture(kI).coding({}).slice(2, 8).intra(1, {});
    add("macroblock 2 past the picture", w);
  }
  {
    W w = sequence();
    flat_picture(w, kI, 9);
    W::Coding field_prediction;
    field_prediction.frame_pred_frame_dct = false;
    // With frame_pred_frame_dct off, two bits of motion type follow the macroblock type 001; 01
    // asks for field prediction.
    w.picture(kP).coding(field_prediction).slice(1, 8).increment(1).bits("001").bits("01");
    add("frame_motion_type 1 (field or dual prime)", w);
  }
  {
    W w = sequence();
    w.picture(kI).coding({}).slice(1, 8).increment(1).bits("00");
    add("bad variable-length code at bit 271", w);  // 33 bytes of headers, 6 slice bits, "1"
  }
  {
    W w = sequence();
    flat_picture(w, kI, 9);
    // Without a picture coding extension the f_codes keep their default of 15, and the first
    // vector that needs one fails.
    w.picture(kP).slice(1, 8).predicted(1, Dir::Forward);
    add("f_code 15", w);
  }
  {
    W w = sequence();
    w.picture(kP).coding({}).slice(1, 8).predicted(1, Dir::Forward);
    add("a predicted picture without a reference", w);
  }
  {
    W w = sequence(32, 16);
    flat_picture(w, kI, 9, 2, 1);
    // A skipped macroblock in a B picture repeats the direction of the one before it. That one is
    // intra and has none, so the skip fails before the bidirectional macroblock after it matters.
    w.picture(kB).coding({}).slice(1, 8).intra(1, {}).increment(2).bits("10 1 1 1 1");
    add("a predicted macroblock without a direction", w);
  }
  {
    W w = sequence();
    flat_picture(w, kI, 9);
    w.picture(kP).coding({}).slice(1, 8).increment(1).bits("1 1 1 1010 000001 000000 000000000000");
    add("forbidden escape level", w);
  }
  {
    // An intra run past position 63, and a non-intra first escape at 63 followed by one more.
    W w = sequence();
    // The intra DC takes position 0, so the run of 63 starts at 1 and lands on 64. In the
    // non-intra block below the same escape lands on 63, which is still allowed, and the next
    // coefficient with run 0 is the one too many.
    w.picture(kI).coding({}).slice(1, 8).increment(1).bits("1 100 000001 111111 000000000001 10");
    add("too many coefficients", w);
    W v = sequence();
    flat_picture(v, kI, 9);
    v.picture(kP).coding({}).slice(1, 8).increment(1).bits("1 1 1 1010 000001 111111 000000000001 11 0 10");
    add("too many coefficients", v);
  }
  for (const Case& c : cases) EXPECT_EQ(error_of(c.stream), c.message);
}

TEST(Mpeg2Errors, AFailedPictureIsDroppedAndTheNextOneDecodes) {
  W w = sequence();
  flat_picture(w, kI, 70);
  w.picture(kP).coding({}).slice(1, 8).increment(1).bits("00");  // a bad macroblock type
  flat_picture(w, kP, 71);
  const auto stream = end(w);
  auto d = Decoder::make(stream);
  ASSERT_TRUE(d);
  auto first = d->next_frame();
  ASSERT_FALSE(first);
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // beginning of the message and leaves the bit number open.
  EXPECT_EQ(first.error().message().rfind("bad variable-length code", 0), 0u);
  std::vector<int> rest;
  for (;;) {
    auto f = d->next_frame();
    ASSERT_TRUE(f);
    if (!*f) break;
    rest.push_back((*f)->y[0]);
  }
  EXPECT_EQ(rest, (std::vector<int>{70, 71}));
}

TEST(Mpeg2Pictures, CountsEveryPictureStartCode) {
  EXPECT_EQ(mpeg2::pictures(std::vector<std::uint8_t>{0, 0, 1}), 0u);
  EXPECT_EQ(mpeg2::pictures(std::vector<std::uint8_t>{0, 0, 1, 0}), 1u);
  // The two codes start at offsets 0 and 3 and share the zero byte at offset 3, so a search that
  // jumped past a whole match would miss the second. The last one ends in B3 and is no picture.
  EXPECT_EQ(mpeg2::pictures(std::vector<std::uint8_t>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0xB3}), 2u);
  W w = sequence();
  for (int i = 0; i < 5; ++i) flat_picture(w, i == 0 ? kI : kP, 20 * i);
  EXPECT_EQ(mpeg2::pictures(w.finish()), 5u);
}

TEST(Mpeg2Frame, ToRgba) {
  struct Case {
    int y, cb, cr;
    std::array<std::uint8_t, 4> rgba;
  };
  // For (100, 90, 200) the luma part is 84 x 1.164 = 97.776. Red adds 72 x 1.596 to give 212.688,
  // so 213; green comes to 54.136 and blue to 21.13. Luma 0 goes below zero and is clamped to the
  // same black as 16.
  const std::vector<Case> cases = {
      {16, 128, 128, {0, 0, 0, 255}},    {235, 128, 128, {255, 255, 255, 255}},
      {0, 128, 128, {0, 0, 0, 255}},     {100, 90, 200, {213, 54, 21, 255}},
      {128, 255, 0, {0, 185, 255, 255}}, {81, 90, 240, {254, 0, 0, 255}},
  };
  std::vector<std::uint8_t> out(12345, 7);  // a list from an earlier picture is emptied first
  for (const Case& c : cases) {
    Frame f = Frame::blank(8, 2);
    std::fill(f.y.begin(), f.y.end(), c.y);
    std::fill(f.cb.begin(), f.cb.end(), c.cb);
    std::fill(f.cr.begin(), f.cr.end(), c.cr);
    f.to_rgba(out);
    ASSERT_EQ(out.size(), 8u * 2 * 4);
    for (std::size_t p = 0; p < 16; ++p) {
      ASSERT_EQ((std::array{out[4 * p], out[4 * p + 1], out[4 * p + 2], out[4 * p + 3]}), c.rgba) << c.y;
    }
  }
  // Pixels (0, 0) to (1, 1) share chroma sample 0; (2, 1) uses sample 1.
  Frame f = Frame::blank(6, 2);
  std::fill(f.y.begin(), f.y.end(), 100);
  // A 6 x 2 picture has 3 x 1 chroma samples, so three values fill each plane exactly.
  f.cb = {90, 128, 128};
  f.cr = {200, 128, 128};
  f.to_rgba(out);
  ASSERT_EQ(out.size(), 6u * 2 * 4);
  // With rows of 6 pixels, 6 and 7 are the first two of the second row, which share the chroma
  // block of 0 and 1. Pixel 8 is (2, 1) and pixel 2 is (2, 0), both under neutral chroma.
  for (std::size_t p : {0, 1, 6, 7}) EXPECT_EQ(out[4 * p], 213) << p;
  EXPECT_EQ(out[4 * 8], 98);  // (100 - 16) x 1.164 with no chroma
  EXPECT_EQ(out[4 * 2], 98);
}

TEST(Mpeg2Frame, ToRgbaMatchesThePlainFormulaOnEveryPixel) {
  // A 38 x 6 picture of random samples: whole groups of pixels and a tail of six.
  std::mt19937 rng(11);
  Frame f = Frame::blank(38, 6);
  for (auto* plane : {&f.y, &f.cb, &f.cr}) {
    for (auto& v : *plane) v = static_cast<std::uint8_t>(rng());
  }
  std::vector<std::uint8_t> out;
  f.to_rgba(out);
  ASSERT_EQ(out.size(), 38u * 6 * 4);
  const auto byte = [](float c) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::round(c)), 0, 255));
  };
  for (std::uint32_t y = 0; y < 6; ++y) {
    for (std::uint32_t x = 0; x < 38; ++x) {
      const float l = (static_cast<float>(f.y[y * 38 + x]) - 16.0f) * 1.164f;
      const float u = static_cast<float>(f.cb[(y / 2) * 19 + x / 2]) - 128.0f;
      const float v = static_cast<float>(f.cr[(y / 2) * 19 + x / 2]) - 128.0f;
      // The grouping of the green sum is part of the expected result: in single precision another
      // order of the three terms can round differently, and the comparison allows no difference.
      const std::array<std::uint8_t, 4> expected = {
          byte(v * 1.596f + l), byte((u * -0.392f + l) + v * -0.813f), byte(u * 2.017f + l), 255};
      const std::size_t at = 4 * (y * 38 + x);
      ASSERT_EQ((std::array{out[at], out[at + 1], out[at + 2], out[at + 3]}), expected) << x << "," << y;
    }
  }
}

// Hostile shapes: the largest picture a header may declare over a few bytes, a slice that skips
// through the whole picture again and again, and extra bits that never end. A picture costs its
// area whatever its bytes hold; everything else follows the bytes.
TEST(Mpeg2Bounds, HostileShapes) {
  // The bytes of one largest 4:2:0 picture: 1920 x 1152 luma samples and half as many again for
  // chroma, 3317760 in all. The memory limit below allows six of these plus 8 MiB, whatever the
  // stream says.
  const std::size_t largest =
      std::size_t{kovo_video::mpeg2::kLargestWidth} * kovo_video::mpeg2::kLargestHeight * 3 / 2;
  std::vector<std::vector<std::uint8_t>> shapes;
  {
    W w = sequence(1920, 1152);
    w.picture(kI).coding({}).slice(1, 8).intra(1, {});
    // Row 36 of 72: a single predicted macroblock in the middle leaves the rest of a largest-size
    // picture without any data.
    w.picture(kP).coding({}).slice(1152 / 32, 8).predicted(1, Dir::Forward);
    shapes.push_back(end(w));
  }
  {
    W w = sequence(1024, 1024);
    flat_picture(w, kI, 5);
    w.picture(kP).coding({});
    for (int s = 0; s < 200; ++s) {
      w.slice(1, 8).predicted(1, Dir::Forward);
      // 120 escapes of 33 and a final 1 make an increment of 3961, just inside the 4096
      // macroblocks of the picture. The 200 slices all start in row 1, so about 150 bytes each ask
      // for 3960 skipped copies, again and again over the same area.
      for (int e = 0; e < 120; ++e) w.bits("00000001000");
      w.bits("1").bits("001 1 1");
    }
    shapes.push_back(end(w));
  }
  {
    W w = sequence();
    w.start_code(0x00).bits(0, 10).bits(1, 3).bits(0, 16);
    for (int i = 0; i < 200000; ++i) w.bits("1 11111111");
    shapes.push_back(w.finish());
  }
  for (const auto& stream : shapes) {
    kovo_testkit::Meter meter(std::size_t{1} << 30);
    // decode_all keeps the pictures it returns, so they count as memory in use; the limit of 40
    // keeps a stream of many pictures from growing without end.
    const Decoded d = decode_all(stream, 40);
    EXPECT_LE(meter.peak(), kovo_testkit::budget(stream.size(), 64, 6 * largest + (std::size_t{8} << 20)));
    EXPECT_EQ(meter.refused(), 0u);
    EXPECT_LT(meter.elapsed(), 10.0);
  }
}

// Writes the seed inputs of the mpeg2 and nfx fuzz targets, run from the repository's root as
//   KOVO_SOURCE_DIR=$PWD build/release/kovo_video/kovo_video_tests
//       --gtest_also_run_disabled_tests --gtest_filter='*WriteVideoFuzzSeeds'
TEST(VideoFuzzSeeds, DISABLED_WriteVideoFuzzSeeds) {
  const char* root = std::getenv("KOVO_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const auto dir = std::filesystem::path(root) / "kovo_video" / "fuzz" / "corpus";
  std::filesystem::create_directories(dir / "mpeg2");
  std::filesystem::create_directories(dir / "nfx");
  const auto write = [](const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  W order = sequence();
  const std::pair<std::uint8_t, int> pictures[] = {{kI, 0}, {kP, 3}, {kB, 1}, {kB, 2}, {kP, 6}, {kB, 4}};
  for (const auto& [type, n] : pictures) flat_picture(order, type, 10 + 10 * n);
  const auto order_stream = end(order);
  write(dir / "mpeg2" / "reorder", order_stream);

  W motion = square_reference(3, 2);
  W::Coding wide;
  // f_code 3 holds forward vectors from -64 to 63 and f_code 2 backward ones from -32 to 31,
  // enough for the vectors below.
  wide.f_code = {{{3, 3}, {2, 2}}};
  motion.picture(kP)
      .coding(wide)
      .slice(1, 8)
      .predicted(1, Dir::Forward, {5, -3})
      .predicted(2, Dir::Forward, {-9, 7});
  motion.slice(2, 8).predicted(2, Dir::Forward, {30, 1});
  motion.picture(kB)
      .coding(wide)
      .slice(1, 8)
      .predicted(1, Dir::Both, {1, 1}, {-2, 3})
      .predicted(2, Dir::Backward);
  // The copy keeps the f_codes and turns on the settings that the other pictures leave at their
  // defaults, so that the seed also reaches the motion type bits, the second intra table, the
  // other scan and the non-linear scale.
  W::Coding fields = wide;
  fields.frame_pred_frame_dct = false;
  fields.intra_vlc_format = true;
  fields.alternate_scan = true;
  fields.q_scale_type = true;
  motion.picture(kP)
      .coding(fields)
      .slice(2, 5)
      .predicted(1, Dir::Forward, {2, 2})
      .intra(1, {3, -4, 5, 6, 7, -8});
  // The matrix extension comes after the last slice, so it is parsed but no picture in this seed
  // is decoded with it.
  motion.quant_matrices(std::array<std::uint8_t, 64>{}, std::nullopt);
  write(dir / "mpeg2" / "motion", end(motion));

  write(dir / "mpeg2" / "residual", residual_stream(100, "000001 000011 011111111111 0100 1 10"));

  std::vector<std::uint8_t> audio;
  for (const char* tag : {"SCHl", "SCDl", "SCEl"}) {
    audio.insert(audio.end(), tag, tag + 4);
    // The size 12 counts the tag, the size field and the 4 payload bytes, which makes the audio a
    // valid run of chunks on its own.
    audio.insert(audio.end(), {12, 0, 0, 0, 1, 2, 3, 4});
  }
  write(dir / "nfx" / "movie", kovo_testkit::nfx_movie(order_stream, audio, 64));
  kovo_testkit::NfxWriter odd;
  // This seed has an empty video chunk, an audio chunk with an odd length, an unknown tag that is
  // skipped, and then the real video. The three bytes added after it are too few for a header and
  // are ignored by the parser.
  odd.chunk("MPCh", {}).chunk("SCLl", std::vector<std::uint8_t>(5, 1)).chunk("XXXX", {}).video(order_stream);
  odd.raw(std::vector<std::uint8_t>{1, 2, 3});
  write(dir / "nfx" / "odd_chunks", odd.bytes());
}

}  // namespace
}  // namespace mpeg2_test
