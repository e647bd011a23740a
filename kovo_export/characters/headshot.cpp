/*
 * Rasterises a character's meshes on the CPU into one square RGBA picture. `render` derives a
 * `Frame` from the model's bounds and the neck and head points, then hands the meshes one by one
 * to `draw_mesh`, which projects their triangles and tests pixel centres by barycentric weights.
 * One `Canvas` carries colour and depth from mesh to mesh, so nearer surfaces win whatever the
 * order. Alpha doubles as the coverage mark: a drawn pixel gets 255, an untouched one stays 0, and
 * `render` uses that to recognise an empty picture.
 */
#include "kovo_export/characters/headshot.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "base/num.hpp"

namespace kovo_export::headshot {

namespace {

using kovo_assets::character::Mesh;
using kovo_assets::character::Texture;
using kovo_base::max_number;
using kovo_base::min_number;

struct Frame {
  float centre_x = 0;
  float centre_y = 0;
  // Model units across the picture's side; `project` divides by it, so it must not be zero.
  float span = 1;
  float n = 0;
};

struct Screen {
  float x = 0;
  float y = 0;
  float z = 0;
};

// Maps the frame's square onto 0..n in both axes, flipping y because rows count downward. With
// centre 0, span 2 and n 100, the point (0.5, 0.5) lands at x 75, y 25. z passes through unscaled,
// and larger means nearer.
Screen project(const Frame& f, const std::array<float, 3>& p) {
  return {((p[0] - f.centre_x) / f.span + 0.5f) * f.n, (0.5f - (p[1] - f.centre_y) / f.span) * f.n, p[2]};
}

// The first and last pixel a coordinate range covers, clamped to the picture; first > last when
// it covers none (also for coordinates that are not numbers).
std::array<std::int64_t, 2> pixel_range(float a, float b, float c, std::uint32_t n) {
  // With n 100, a range of 120..130 gives {120, 99}, which the caller skips. A range wholly below
  // 0 gives {0, 0} instead; there the weight test in `draw_mesh` rejects the pixels.
  const float lo = std::floor(max_number(min_number(min_number(a, b), c), 0.0f));
  const float hi = std::floor(max_number(max_number(max_number(a, b), c), 0.0f));
  const std::int64_t last = static_cast<std::int64_t>(n) - 1;
  return {kovo_base::sat_cast<std::int64_t>(lo), std::min(kovo_base::sat_cast<std::int64_t>(hi), last)};
}

// Column (or row) of a texture coordinate: its fraction (wrapped into [0, 1)) times the size.
std::uint64_t texel_index(float t, std::uint32_t size) {
  // `fmod` keeps the sign of t: -0.25 stays -0.25 and becomes 0.75, which is column 48 of 64.
  float fraction = std::fmod(t, 1.0f);
  if (fraction < 0) fraction += 1.0f;
  // A tiny negative t can round to exactly 1 after the addition; the modulo turns the resulting
  // `size` back into 0. `size` must not be zero, which `sampled` in `draw_mesh` ensures.
  return kovo_base::sat_cast<std::uint64_t>(std::floor(fraction * static_cast<float>(size))) % size;
}

struct Canvas {
  std::uint32_t n = 0;
  std::vector<std::uint8_t> rgba;
  std::vector<float> depth;
};

void draw_mesh(Canvas& canvas, const Frame& frame, const Mesh& mesh, const Texture* texture) {
  const std::size_t vertices = mesh.positions.size();
  // UVs are looked up by vertex number, so they count only when there is one for each position.
  const bool sampled =
      texture != nullptr && mesh.uvs.size() == vertices && texture->width != 0 && texture->height != 0;
  for (std::size_t t = 0; t + 3 <= mesh.indices.size(); t += 3) {
    const std::uint32_t ia = mesh.indices[t], ib = mesh.indices[t + 1], ic = mesh.indices[t + 2];
    if (ia >= vertices || ib >= vertices || ic >= vertices) continue;
    const Screen a = project(frame, mesh.positions[ia]);
    const Screen b = project(frame, mesh.positions[ib]);
    const Screen c = project(frame, mesh.positions[ic]);
    // Twice the signed area, its sign set by the winding. Dividing the weights by it makes them
    // positive inside the triangle for either winding.
    const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (!(std::fabs(area) >= kDegenerateArea)) continue;  // also an area that is not a number
    const auto [x0, x1] = pixel_range(a.x, b.x, c.x, canvas.n);
    const auto [y0, y1] = pixel_range(a.y, b.y, c.y, canvas.n);
    if (x0 > x1 || y0 > y1) continue;
    const float shade =
        ia < mesh.normals.size() ? min_number(std::fabs(mesh.normals[ia][2]), 1.0f) * 0.4f + 0.6f : 1.0f;
    for (std::int64_t y = y0; y <= y1; ++y) {
      for (std::int64_t x = x0; x <= x1; ++x) {
        const float px = static_cast<float>(x) + 0.5f;
        const float py = static_cast<float>(y) + 0.5f;
        // Each weight is the area opposite its corner over the whole: wa is 1 at a and 0 on the
        // edge b-c. Centres exactly on an edge count as inside, so neighbouring triangles leave no
        // gap there.
        const float wa = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
        const float wb = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
        const float wc = 1.0f - wa - wb;
        // Written as a negated test so that a weight that is not a number is rejected too.
        if (!(wa >= 0 && wb >= 0 && wc >= 0)) continue;
        const float z = (a.z * wa + b.z * wb) + c.z * wc;
        const std::size_t pixel = static_cast<std::size_t>(y) * canvas.n + static_cast<std::size_t>(x);
        if (canvas.depth[pixel] >= z) continue;
        std::array<float, 3> colour = {kGrey, kGrey, kGrey};
        if (sampled) {
          const auto& ua = mesh.uvs[ia];
          const auto& ub = mesh.uvs[ib];
          const auto& uc = mesh.uvs[ic];
          const float u = (ua[0] * wa + ub[0] * wb) + uc[0] * wc;
          const float v = (ua[1] * wa + ub[1] * wb) + uc[1] * wc;
          const std::uint64_t texel =
              texel_index(v, texture->height) * texture->width + texel_index(u, texture->width);
          if (texel >= texture->rgba.size() / 4) continue;
          const std::size_t at = 4 * static_cast<std::size_t>(texel);
          // Leaves before depth is written, so a surface behind the hole can still show, even if
          // it is drawn later.
          if (texture->rgba[at + 3] < kCutOut) continue;
          colour = {static_cast<float>(texture->rgba[at]), static_cast<float>(texture->rgba[at + 1]),
                    static_cast<float>(texture->rgba[at + 2])};
        }
        canvas.depth[pixel] = z;
        std::uint8_t* out = &canvas.rgba[4 * pixel];
        for (std::size_t k = 0; k < 3; ++k) {
          out[k] =
              kovo_base::sat_cast<std::uint8_t>(kovo_base::clamp_number(colour[k] * shade, 0.0f, 255.0f));
        }
        out[3] = 255;
      }
    }
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> render(const kovo_assets::character::Character& character,
                                                const std::array<float, 3>& neck,
                                                const std::array<float, 3>& head, std::uint32_t n) {
  const std::optional<kovo_assets::character::Bounds> bounds = character.bounds();
  if (!bounds || n == 0) return std::nullopt;
  const float top = bounds->max[1];
  // With the neck at y 8 and the top at 12, bottom is 8 + 4 * -0.25 = 7, the centre 9.5 and the
  // span 5 * 1.08 = 5.4.
  const float bottom = neck[1] + (top - neck[1]) * -kBelowNeck;
  const Frame frame{.centre_x = head[0],
                    .centre_y = (bottom + top) * 0.5f,
                    .span = max_number(top - bottom, kLeastSpan) * kMargin,
                    .n = static_cast<float>(n)};

  // The `std::size_t` factor comes first so the whole product is computed in that type; in 32
  // bits, 4 * n * n would wrap at n = 32768.
  Canvas canvas{n, std::vector<std::uint8_t>(std::size_t{4} * n * n, 0),
                std::vector<float>(std::size_t{n} * n, -std::numeric_limits<float>::infinity())};
  for (const Mesh& mesh : character.meshes) {
    if (mesh.indices.size() < 3) continue;
    const Texture* texture = mesh.texture && *mesh.texture < character.textures.size()
                                 ? &character.textures[*mesh.texture]
                                 : nullptr;
    draw_mesh(canvas, frame, mesh, texture);
  }
  // Steps over the alpha bytes alone. The explicit move is needed because a member of a local is
  // not moved implicitly on return.
  for (std::size_t p = 3; p < canvas.rgba.size(); p += 4) {
    if (canvas.rgba[p] != 0) return std::move(canvas.rgba);
  }
  return std::nullopt;
}

}  // namespace kovo_export::headshot
