#include "kovo_export/characters/headshot.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace headshot_test {
namespace {

using kovo_assets::character::Character;
using kovo_assets::character::Mesh;
using kovo_assets::character::Texture;
using kovo_export::headshot::render;
using Pixel = std::array<std::uint8_t, 4>;

// With the neck at y = 0 and the top at y = 4 the picture spans y from -1.2 to 4.2 (5.4 units);
// at 54 pixels one pixel is 0.1 units, so row r shows y = 4.2 - 0.1 (r + 0.5) and, with the head
// at x = 0, column c shows x = 0.1 (c + 0.5) - 2.7.
constexpr std::uint32_t kSize = 54;

struct Quad {
  float x0 = -0.5f, x1 = 0.5f, y0 = 0.5f, y1 = 1.5f, z = 0;
  std::optional<std::size_t> texture = std::nullopt;
  std::optional<std::array<float, 2>> uv = std::nullopt;  // every vertex's
  float normal_z = 1;
  bool reversed = false;
};

Mesh quad(const Quad& q) {
  Mesh m;
  m.texture = q.texture;
  m.positions = {{q.x0, q.y0, q.z}, {q.x1, q.y0, q.z}, {q.x1, q.y1, q.z}, {q.x0, q.y1, q.z}};
  m.normals.assign(4, {0, 0, q.normal_z});
  if (q.uv) m.uvs.assign(4, *q.uv);
  m.indices = q.reversed ? std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2}
                         : std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
  return m;
}

// The meshes with a marker vertex at the top (y = 4) that draws nothing.
Character character(std::vector<Mesh> meshes, std::vector<Texture> textures = {}) {
  Character c;
  Mesh top;
  top.positions = {{0, 4, 0}};
  c.meshes.push_back(top);
  for (Mesh& m : meshes) c.meshes.push_back(std::move(m));
  c.textures = std::move(textures);
  return c;
}

Pixel at(const std::vector<std::uint8_t>& picture, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = 4 * (std::size_t{y} * kSize + x);
  return {picture[i], picture[i + 1], picture[i + 2], picture[i + 3]};
}

// The pixel at the middle of the default quad (x = 0, y = 1): column 27, row 31.
Pixel middle(const Character& c) {
  const auto picture = render(c, {0, 0, 0}, {0, 0, 0}, kSize);
  if (!picture) return {0, 0, 0, 0};
  return at(*picture, 27, 31);
}

constexpr Pixel kGreyFull = {190, 190, 190, 255};

TEST(Headshot, FramesFromAQuarterBelowTheNeckToTheTopWithAMargin) {
  // A quad from y = -1 to the top and x = -0.5 to 0.5, with the head at x = 0.2: column c shows
  // x = 0.1 (c + 0.5) - 2.5, so the quad covers columns 20 to 29, rows 2 to 51.
  const Character c = character({quad({.x0 = -0.5f, .x1 = 0.5f, .y0 = -1, .y1 = 4})});
  const auto picture = render(c, {9, 0, 9}, {0.2f, 9, 9}, kSize);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->size(), 4u * kSize * kSize);
  for (std::uint32_t y = 0; y < kSize; ++y) {
    for (std::uint32_t x = 0; x < kSize; ++x) {
      const bool inside = y >= 2 && y <= 51 && x >= 20 && x <= 29;
      ASSERT_EQ(at(*picture, x, y), (inside ? kGreyFull : Pixel{0, 0, 0, 0})) << x << "," << y;
    }
  }
}

TEST(Headshot, ShadesByTheFirstVertexsNormal) {
  struct Case {
    float normal_z;
    std::uint8_t grey;
  };
  for (const Case& c : std::vector<Case>{{0, 114}, {1, 190}, {-2, 190}, {0.5f, 152}}) {
    EXPECT_EQ(middle(character({quad({.normal_z = c.normal_z})})), (Pixel{c.grey, c.grey, c.grey, 255}))
        << c.normal_z;
  }
  // Without normals the shade is full.
  Mesh bare = quad({.normal_z = 0});
  bare.normals.clear();
  EXPECT_EQ(middle(character({bare})), kGreyFull);
}

TEST(Headshot, SamplesTheNearestTexelAndCutsOutBelowAlpha128) {
  // Texel 0 is dark, texel 1 light with the case's alpha; a grey quad lies behind.
  struct Case {
    float u;
    std::uint8_t alpha;
    Pixel want;
  };
  for (const Case& c : std::vector<Case>{
           {-0.25f, 255, {40, 50, 60, 255}},
           {0.75f, 255, {40, 50, 60, 255}},
           {1.0f, 255, {10, 20, 30, 255}},
           {0.25f, 255, {10, 20, 30, 255}},
           {0.75f, 128, {40, 50, 60, 255}},
           {0.75f, 127, kGreyFull},  // a hole through which the far quad shows
       }) {
    const Texture sheet{"sheet", {10, 20, 30, 255, 40, 50, 60, c.alpha}, 2, 1, false};
    const Character ch =
        character({quad({.z = 1, .texture = 0, .uv = {{c.u, 0.5f}}}), quad({.z = -1})}, {sheet});
    EXPECT_EQ(middle(ch), c.want) << c.u << " alpha " << int{c.alpha};
  }
}

TEST(Headshot, DrawsGreyWhereTheTextureCannotBeSampled) {
  const Texture sheet{"sheet", {10, 20, 30, 255}, 1, 1, false};
  Mesh short_uvs = quad({.texture = 0, .uv = {{0, 0}}});
  short_uvs.uvs.pop_back();
  EXPECT_EQ(middle(character({short_uvs}, {sheet})), kGreyFull);
  EXPECT_EQ(middle(character({quad({.texture = 3, .uv = {{0, 0}}})}, {sheet})), kGreyFull);
  EXPECT_EQ(middle(character({quad({.texture = 0, .uv = {{0, 0}}})}, {Texture{"empty", {}, 0, 1, false}})),
            kGreyFull);
  // A texel past the texture's bytes leaves the pixel as it was: the far quad shows.
  const Texture cut{"cut", {10, 20, 30, 255}, 2, 2, false};
  EXPECT_EQ(middle(character({quad({.z = 1, .texture = 0, .uv = {{0.75f, 0.75f}}}), quad({.z = -1})}, {cut})),
            kGreyFull);
}

TEST(Headshot, KeepsTheNearerAndAtEqualDepthTheFirst) {
  const Texture red{"red", {200, 0, 0, 255}, 1, 1, false};
  const Pixel drawn_red = {200, 0, 0, 255};
  EXPECT_EQ(middle(character({quad({.texture = 0, .uv = {{0, 0}}}), quad({})}, {red})), drawn_red);
  EXPECT_EQ(middle(character({quad({}), quad({.texture = 0, .uv = {{0, 0}}})}, {red})), kGreyFull);
  EXPECT_EQ(middle(character({quad({.z = -1}), quad({.z = 1, .texture = 0, .uv = {{0, 0}}})}, {red})),
            drawn_red);
  EXPECT_EQ(middle(character({quad({.reversed = true})})), kGreyFull);
}

TEST(Headshot, GivesNoneWhenNothingIsDrawn) {
  EXPECT_FALSE(render(Character{}, {0, 0, 0}, {0, 0, 0}, kSize));
  EXPECT_FALSE(render(character({}), {0, 0, 0}, {0, 0, 0}, kSize));
  // Left of the picture, degenerate, and not a number.
  EXPECT_FALSE(render(character({quad({.x0 = -40, .x1 = -30})}), {0, 0, 0}, {0, 0, 0}, kSize));
  EXPECT_FALSE(render(character({quad({.x0 = 0, .x1 = 0})}), {0, 0, 0}, {0, 0, 0}, kSize));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(
      render(character({quad({.x0 = nan, .x1 = nan, .y0 = nan, .y1 = nan})}), {0, 0, 0}, {0, 0, 0}, kSize));
  EXPECT_FALSE(render(character({quad({.x0 = -1e30f, .x1 = 1e30f})}), {0, 0, 0}, {nan, 0, 0}, kSize));
  EXPECT_FALSE(render(character({quad({})}), {0, 0, 0}, {0, 0, 0}, 0));
}

}  // namespace
}  // namespace headshot_test
