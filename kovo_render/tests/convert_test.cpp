/*
 * Checks how disc pictures, meshes and colours become engine types, and how an installed picture
 * pack changes the result. The picture tests build small disc pictures, map them to one-colour PNG
 * files in a `PackFolder`, install that folder, and then look at what `convert::image`,
 * `hires::swap` and `hires::join` give. The installed pack is process-wide state, so these tests
 * run under a fixture that resets it on both sides. Pictures have to be mapped before `install`,
 * which hands over the table as it stands at that moment.
 */
#include "kovo_render/picture/convert.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "engine/draw/screenshot.hpp"
#include "kovo_render/picture/hires.hpp"
#include "testkit/host/temp.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace convert_test {
namespace {

namespace fs = std::filesystem;
using kovo_assets::qwml::Mesh;
using kovo_assets::ssh::Texture;
namespace hires = kovo_render::hires;

// Pixel i is (seed + i, seed, i, 255) with bytes wrapping at 256, so `picture(4, 2, 7)` has reds 7
// to 14 and blues 0 to 7. Another seed gives other pixels and so another hash, even at the same
// size.
Texture picture(std::uint32_t w, std::uint32_t h, std::uint8_t seed, std::string name = "pic") {
  Texture t;
  t.name = std::move(name);
  t.width = w;
  t.height = h;
  for (std::uint32_t i = 0; i < w * h; ++i) {
    t.rgba.insert(t.rgba.end(),
                  {static_cast<std::uint8_t>(seed + i), seed, static_cast<std::uint8_t>(i), 255});
  }
  return t;
}

// A pack folder whose table ties disc pictures to PNG files of the given sizes, each PNG one
// colour; opened and installed as the process-wide pack by `install`.
class PackFolder {
 public:
  // `disc` is replaced by a w x h picture of the colour `rgb`.
  void map(const Texture& disc, std::uint32_t w, std::uint32_t h, std::uint8_t rgb) {
    // `rows_.size()` is the length of the table text so far, not a count of rows. It grows with
    // each call, which is enough to give two pictures of one size different file names.
    const std::string key = fmt::format("{}x{}_{:016x}_6", disc.width, disc.height, 0xa0 + rows_.size());
    const engine::Image png = engine::Image::filled(w, h, rgb, rgb, rgb);
    EXPECT_TRUE(engine::write_png(dir_.path() / ("tex1_" + key + ".png"), png));
    // The row starts with the key that is also in the file's name, and carries the disc picture's
    // name, size and pixel hash. The replacement's own size is not in the table.
    rows_ +=
        fmt::format("{}\timage\t/xf/xf000002\t{}\t0\t{}\t{}x{}\t{:016x}\t/xf/xf000002\t0\t0\t0.0\n", key,
                    rows_.size(), disc.name, disc.width, disc.height, kovo_assets::hires::rgba_hash(disc));
  }
  // `disc` is mapped to a file that does not decode.
  void map_broken(const Texture& disc) {
    // The number is fixed here, so a folder has room for one broken picture of a given size; a
    // second would write over the first one's file.
    const std::string key = fmt::format("{}x{}_{:016x}_6", disc.width, disc.height, 0xf0);
    // These four bytes have no PNG signature. The file exists, so the pack still opens, and the
    // failure comes only when the picture is decoded.
    const std::vector<std::uint8_t> junk = {'n', 'o', 'p', 'e'};
    (void)dir_.write("tex1_" + key + ".png", junk);
    rows_ += fmt::format("{}\timage\t/xf/xf000002\t9\t0\t{}\t{}x{}\t{:016x}\t/xf/xf000002\t0\t0\t0.0\n", key,
                         disc.name, disc.width, disc.height, kovo_assets::hires::rgba_hash(disc));
  }
  // Passing `detail::warn` is what makes the pack's complaints show up in `take_warnings`. A
  // failed ASSERT leaves only this function, so the calling test would go on without the pack.
  void install() {
    auto pack = hires::Pack::open_with(dir_.path(), rows_, hires::detail::warn);
    ASSERT_TRUE(pack) << pack.error().message();
    hires::detail::install(std::move(*pack));
  }

 private:
  // PNG files are decoded when a picture is converted, not when the pack opens, so the
  // `PackFolder` has to stay in scope until the last conversion that uses it.
  kovo_testkit::TempDir dir_;
  std::string rows_;
};

// Resetting before and after keeps a pack from leaking into the next test; a leftover one could
// replace a disc picture that is expected back unchanged.
class Hires : public ::testing::Test {
 protected:
  void SetUp() override { hires::detail::reset(); }
  void TearDown() override { hires::detail::reset(); }
};

// The triangle is fixed at vertices 0, 1 and 2, so `n` must be at least 3.
Mesh batch(std::size_t n) {
  Mesh m;
  for (std::size_t i = 0; i < n; ++i) {
    m.positions.push_back({float(i), 0, 0});
    m.uvs.push_back({0.5f, float(i)});
    m.colours.push_back({0x80, 0x80, 0x80, 0x80});
  }
  m.indices = {0, 1, 2};
  return m;
}

// `joints` is the length of both the joint list and the weight list. The two `want_` flags say
// which lists should survive the conversion.
struct Presence {
  const char* what;
  std::size_t normals, joints;
  bool skinned;
  bool want_normals, want_joints;
};

// With three positions, a normal list is kept only at length 3, and joints also need `skinned`.
// The two checks are independent: two normals are dropped while three joints stay, and the
// reverse.
TEST(ConvertMesh, AddsNormalsAndJointsOnlyWithOneEntryPerPosition) {
  const Presence cases[] = {
      {"all lists whole, skinned", 3, 3, true, true, true},
      {"normal count differs", 2, 3, true, false, true},
      {"joint data but not skinned", 3, 3, false, true, false},
      {"skinned with a short joint list", 3, 2, true, true, false},
      {"no normals, no joints", 0, 0, true, false, false},
  };
  for (const Presence& c : cases) {
    Mesh m = batch(3);
    m.normals.assign(c.normals, {0, 1, 0});
    m.joints.assign(c.joints, {1, 2, 0, 0});
    m.weights.assign(c.joints, {0.5f, 0.5f, 0, 0});
    const engine::Mesh out = kovo_render::convert::mesh(m, c.skinned);
    EXPECT_EQ(out.positions().size(), 3u) << c.what;
    EXPECT_EQ(out.uvs().size(), 3u) << c.what;
    EXPECT_EQ(out.colors().size(), 3u) << c.what;
    ASSERT_TRUE(out.indices()) << c.what;
    EXPECT_EQ(*out.indices(), m.indices) << c.what;
    EXPECT_EQ(out.normals().empty(), !c.want_normals) << c.what;
    EXPECT_EQ(out.joint_indices().empty(), !c.want_joints) << c.what;
    EXPECT_EQ(out.joint_weights().empty(), !c.want_joints) << c.what;
    if (c.want_joints) {
      EXPECT_EQ(out.joint_indices()[2], (engine::Mesh::JointIndices{1, 2, 0, 0})) << c.what;
      EXPECT_EQ(out.joint_weights()[2], glm::vec4(0.5f, 0.5f, 0, 0)) << c.what;
    }
  }
}

// Unlike normals and joints, these lists are not dropped when their length differs from the
// positions: one uv for three positions passes through.
TEST(ConvertMesh, KeepsShortUvAndColourListsAsTheyAre) {
  Mesh m = batch(3);
  m.uvs.resize(1);
  m.colours.clear();
  const engine::Mesh out = kovo_render::convert::mesh(m, false);
  EXPECT_EQ(out.uvs().size(), 1u);
  EXPECT_TRUE(out.colors().empty());
  EXPECT_EQ(out.positions()[2], glm::vec3(2, 0, 0));
}

TEST(ConvertColour, TakesConsoleBytesThroughTheCurveAndHalvesAlpha) {
  using kovo_render::convert::colour;
  EXPECT_EQ(colour({0x80, 0x80, 0x80, 0x80}), glm::vec4(1, 1, 1, 1));
  // Alpha 0xFF would be 255 / 128 = 1.99 but comes out as 1, so alpha is clamped where the colour
  // channels are not.
  EXPECT_EQ(colour({0, 0, 0, 0xFF}), glm::vec4(0, 0, 0, 1));
  // 0x40 / 128 = 0.5. The colour channels then give ((0.5 + 0.055) / 1.055)^2.4 = 0.214, while
  // alpha skips the curve and stays 0.5.
  const glm::vec4 half = colour({0x40, 0x40, 0x40, 0x40});
  EXPECT_NEAR(half.r, 0.214f, 0.0005f);
  EXPECT_EQ(half.a, 0.5f);
  // 0xFF is 1.9921875 before the curve, which is not clamped.
  const float bright = colour({0xFF, 0, 0, 0}).r;
  EXPECT_FLOAT_EQ(bright, std::pow((1.9921875f + 0.055f) / 1.055f, 2.4f));
  EXPECT_NEAR(bright, 4.9f, 0.05f);
  // The straight part of the curve: 5 / 128 is below 0.04045.
  EXPECT_FLOAT_EQ(colour({5, 0, 0, 0}).r, (5.0f / 128.0f) / 12.92f);
}

TEST_F(Hires, WithoutAPackAnImageIsTheDiscPictureWithTheRepeatingSampler) {
  const Texture disc = picture(4, 2, 7);
  const engine::Image img = kovo_render::convert::image(disc);
  EXPECT_EQ(img.width, 4u);
  EXPECT_EQ(img.height, 2u);
  EXPECT_EQ(img.rgba, disc.rgba);
  const engine::ImageSampler& s = img.sampler;
  EXPECT_EQ(s.mag, engine::ImageSampler::Filter::Linear);
  EXPECT_EQ(s.min, engine::ImageSampler::Filter::Linear);
  EXPECT_EQ(s.mip, engine::ImageSampler::MipFilter::Linear);
  EXPECT_EQ(s.u, engine::ImageSampler::Address::Repeat);
  EXPECT_EQ(s.v, engine::ImageSampler::Address::Repeat);
  EXPECT_EQ(s.w, engine::ImageSampler::Address::ClampToEdge);
  EXPECT_EQ(s.lod_min, 0.0f);
  EXPECT_EQ(s.lod_max, 32.0f);
  EXPECT_EQ(s.anisotropy, 1.0f);
  // Without a replacement, `Swapped` refers to the argument itself and makes no copy, so the disc
  // picture must outlive it.
  const hires::Swapped same = hires::swap(disc);
  EXPECT_FALSE(same.replaced());
  EXPECT_EQ(&same.get(), &disc);
  EXPECT_FALSE(hires::join(std::vector<Texture>{disc}, 4, 2));
  EXPECT_FALSE(hires::picture(0, disc));
}

TEST_F(Hires, APackThatMapsAPictureGivesItsSizeAndPixelsUnderTheDiscName) {
  const Texture disc = picture(4, 2, 7, "jers");
  const Texture other = picture(4, 2, 9);
  PackFolder folder;
  folder.map(disc, 8, 4, 200);
  folder.install();
  const engine::Image img = kovo_render::convert::image(disc);
  EXPECT_EQ(img.width, 8u);
  EXPECT_EQ(img.height, 4u);
  ASSERT_EQ(img.rgba.size(), 8u * 4 * 4);
  EXPECT_EQ(img.rgba[0], 200);
  EXPECT_EQ(img.sampler, kovo_render::convert::sampler());
  EXPECT_EQ(hires::swap(disc)->name, "jers");
  EXPECT_FALSE(hires::swap(other).replaced());
  EXPECT_EQ(kovo_render::convert::image(other).rgba, other.rgba);
}

// Both images are examined after the second install, so the first one must own its pixels and not
// look them up in the current pack.
TEST_F(Hires, ASecondPackServesLaterConversionsOnly) {
  const Texture disc = picture(4, 2, 7);
  PackFolder first;
  first.map(disc, 8, 4, 10);
  first.install();
  const engine::Image before = kovo_render::convert::image(disc);
  PackFolder second;
  second.map(disc, 16, 8, 20);
  second.install();
  const engine::Image after = kovo_render::convert::image(disc);
  EXPECT_EQ(before.width, 8u);
  EXPECT_EQ(before.rgba[0], 10);
  EXPECT_EQ(after.width, 16u);
  EXPECT_EQ(after.rgba[0], 20);
}

TEST_F(Hires, SetPackRefusesAMissingFolderAndKeepsThePackBefore) {
  const Texture disc = picture(4, 2, 7);
  PackFolder folder;
  folder.map(disc, 8, 4, 10);
  folder.install();
  kovo_testkit::TempDir dir;
  const auto missing = hires::set_pack(dir.path() / "no such folder");
  EXPECT_FALSE(missing);
  EXPECT_TRUE(hires::swap(disc).replaced());
  // An empty folder is a pack without pictures: it replaces the one before.
  const auto empty = hires::set_pack(dir.path());
  ASSERT_TRUE(empty) << empty.error().message();
  EXPECT_TRUE((*empty)->files().empty());
  EXPECT_FALSE(hires::swap(disc).replaced());
}

TEST_F(Hires, CollectsThePacksWarningLinesUntilTaken) {
  const Texture disc = picture(4, 2, 7);
  PackFolder folder;
  folder.map_broken(disc);
  folder.install();
  // Opening the pack reports nothing. The conversion below tries the PNG, falls back to the disc
  // pixels and leaves one line, and taking the lines empties the list.
  EXPECT_TRUE(hires::take_warnings().empty());
  EXPECT_EQ(kovo_render::convert::image(disc).rgba, disc.rgba);
  const std::vector<std::string> lines = hires::take_warnings();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("hires: ", 0), 0u) << lines[0];
  EXPECT_TRUE(hires::take_warnings().empty());
}

// Both pieces get a replacement of `hd_w` x `hd_h`. The canvas is measured in disc pixels, before
// scaling.
struct JoinCase {
  const char* what;
  std::uint32_t piece_h;  // the first piece's height; pieces are 4 wide
  std::uint32_t hd_w, hd_h;
  std::uint32_t canvas_w, canvas_h;
  std::optional<std::uint32_t> scale;  // none: no result
};

// The scale is the whole part of `hd_h / piece_h`: 10 / 4 gives 2, 3 / 4 gives 0 and so no result.
// The size limit counts four bytes a pixel, and 4096 x 4096 x 4 is exactly 64 MiB.
TEST_F(Hires, JoinScalesByTheFirstReplacementsHeight) {
  const JoinCase cases[] = {
      {"the same height: scale 1", 4, 8, 4, 8, 4, 1},
      {"2.5 times as high: scale 2", 4, 16, 10, 8, 4, 2},
      {"lower than the piece", 4, 8, 3, 8, 4, std::nullopt},
      {"a scale past 16", 1, 4, 17, 8, 1, std::nullopt},
      {"a scale of 16", 1, 4, 16, 8, 1, 16},
      {"a canvas of exactly 64 MiB", 4, 8, 4, 4096, 4096, 1},
      {"a canvas past 64 MiB", 4, 8, 4, 4097, 4096, std::nullopt},
  };
  for (const JoinCase& c : cases) {
    // Drops the previous row's pack, whose folder has already gone out of scope.
    hires::detail::reset();
    const Texture a = picture(4, c.piece_h, 1, "a");
    const Texture b = picture(4, c.piece_h, 2, "b");
    PackFolder folder;
    folder.map(a, c.hd_w, c.hd_h, 50);
    folder.map(b, c.hd_w, c.hd_h, 90);
    folder.install();
    const auto joined = hires::join(std::vector<Texture>{a, b}, c.canvas_w, c.canvas_h);
    if (!c.scale) {
      EXPECT_FALSE(joined) << c.what;
      continue;
    }
    ASSERT_TRUE(joined) << c.what;
    const std::uint32_t s = *c.scale;
    EXPECT_EQ(joined->name, "a") << c.what;
    EXPECT_EQ(joined->width, c.canvas_w * s) << c.what;
    EXPECT_EQ(joined->height, c.canvas_h * s) << c.what;
    EXPECT_FALSE(joined->indices) << c.what;
    // Reads the red byte, which is enough to tell the pieces apart because each PNG is a single
    // grey.
    auto at = [&](std::uint32_t x, std::uint32_t y) {
      return joined->rgba[(std::size_t(y) * joined->width + x) * 4];
    };
    EXPECT_EQ(at(0, 0), 50) << c.what;
    EXPECT_EQ(at(4 * s - 1, 0), 50) << c.what;
    EXPECT_EQ(at(4 * s, 0), 90) << c.what;
    EXPECT_EQ(at(8 * s - 1, c.piece_h * s - 1), 90) << c.what;
    // Only the 4096-wide canvas has columns beyond the two pieces; those stay transparent.
    if (joined->width > 8 * s) {
      EXPECT_EQ(joined->rgba[(8 * s) * 4 + 3], 0) << c.what << ": past the pieces";
    }
  }
}

// One unmapped piece spoils the whole join. The last call shows that the pieces need not fill the
// canvas: one 4-wide piece on a width of 8 is enough.
TEST_F(Hires, JoinNeedsEveryPieceReplacedAndSomePieces) {
  const Texture a = picture(4, 4, 1, "a");
  const Texture b = picture(4, 4, 2, "b");
  PackFolder folder;
  folder.map(a, 8, 8, 50);
  folder.install();
  EXPECT_FALSE(hires::join(std::vector<Texture>{a, b}, 8, 4));
  EXPECT_FALSE(hires::join(std::vector<Texture>{}, 8, 4));
  EXPECT_TRUE(hires::join(std::vector<Texture>{a}, 8, 4));
}

}  // namespace
}  // namespace convert_test
