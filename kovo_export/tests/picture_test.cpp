/*
 * Encodes RGBA pixels as PNG and decodes the result with a separate reader, so the encoder is not
 * checked against itself. A table of small cases fixes the colour type and the handling of empty
 * pictures, a larger pattern checks the round trip, and the last test covers a pixel count that
 * does not fit the size.
 */
#include "kovo_export/files/picture.hpp"

#include <vector>

#include "base/panic.hpp"
#include "kovo_export/tests/png_reader.hpp"

#include <gtest/gtest.h>

namespace picture_test {
namespace {

using kovo_export::picture::encode;
using kovo_export_test::decode_png;
using Bytes = std::vector<std::uint8_t>;

// One row of the table: the input, then what the decoded file must say. The output size is kept
// apart because a picture with no width or height is written as 1 x 1.
struct Case {
  const char* what;
  std::uint32_t width, height;
  Bytes rgba;
  // In PNG, 2 is RGB and 6 is RGB with alpha; a single alpha of 254 is enough to need 6.
  std::uint8_t colour_type;
  std::uint32_t out_width, out_height;
  Bytes decoded;
};

class PictureEncode : public testing::TestWithParam<Case> {};

TEST_P(PictureEncode, GivesTheColourTypeAndDecodesBack) {
  const Case& c = GetParam();
  const Bytes png = encode(c.width, c.height, c.rgba);
  // The zlib stream of the fastest level opens every image data chunk.
  const Bytes idat = {'I', 'D', 'A', 'T', 0x78, 0x01};
  EXPECT_NE(std::search(png.begin(), png.end(), idat.begin(), idat.end()), png.end());
  const auto d = decode_png(png);
  EXPECT_EQ(d.colour_type, c.colour_type);
  EXPECT_EQ(d.bit_depth, 8);
  EXPECT_EQ(d.interlace, 0);
  EXPECT_EQ(d.width, c.out_width);
  EXPECT_EQ(d.height, c.out_height);
  EXPECT_EQ(d.rgba, c.decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureEncode,
    testing::Values(
        Case{"opaque", 2, 1, {1, 2, 3, 255, 4, 5, 6, 255}, 2, 2, 1, {1, 2, 3, 255, 4, 5, 6, 255}},
        Case{"one see-through", 2, 1, {1, 2, 3, 255, 4, 5, 6, 254}, 6, 2, 1, {1, 2, 3, 255, 4, 5, 6, 254}},
        Case{"no width", 0, 5, {9, 9, 9, 9}, 6, 1, 1, {0, 0, 0, 0}},
        Case{"no height", 3, 0, {}, 6, 1, 1, {0, 0, 0, 0}}),
    [](const auto& info) {
      // GoogleTest accepts just letters, digits and underscores in these names, so "one
      // see-through" becomes "one_see_through".
      std::string name = info.param.what;
      std::replace(name.begin(), name.end(), ' ', '_');
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

TEST(PictureEncode, LargerPicturesRoundTripThroughEveryRowFilter) {
  Bytes rgba(64 * 48 * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 5));
  EXPECT_EQ(decode_png(encode(64, 48, rgba)).rgba, rgba);
}

TEST(PictureEncode, AWrongPixelCountIsOurOwnBrokenInvariant) {
  // 2 x 2 needs 16 bytes. The mismatch is thrown, not returned, so a caller that wants an error
  // result has to catch it.
  EXPECT_THROW((void)encode(2, 2, Bytes(15)), kovo_base::Panic);
}

}  // namespace
}  // namespace picture_test
