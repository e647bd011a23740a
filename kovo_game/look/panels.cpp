#include "kovo_game/look/panels.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/num.hpp"

namespace kovo_game::boards {

using kovo_assets::ssh::Texture;

namespace {

constexpr float kE1 = 0.6213204f;  // 1.5 (sqrt 2 - 1)
constexpr float kE6 = 2.485281f;   // 6 (sqrt 2 - 1)
constexpr float kE7 = 3.106602f;   // 7.5 (sqrt 2 - 1)
constexpr float kDefaultBody = 0.86f;

struct Point {
  float x, y;
};

std::array<float, 3> colour_of(std::uint32_t rgb) {
  return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
          static_cast<float>(rgb & 0xFF) / 255.0f};
}

float within(float v, float hi) {
  if (!(v > 0.0f)) return 0.0f;
  return std::min(v, hi);
}

// round(v) half away from zero, clamped to 0..255 (NaN to 0). Every pixel's four components go
// through it, so it rounds by hand: v - trunc(v) is exact below 2^23, and the library's round is
// a call per component.
std::uint8_t byte(float v) {
  v = v > 0.0f ? v : 0.0f;  // NaN too
  v = v < 255.0f ? v : 255.0f;
  const auto whole = static_cast<std::uint32_t>(v);
  return static_cast<std::uint8_t>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1u : 0u));
}

class Canvas {
 public:
  Canvas(std::uint32_t w, std::uint32_t h, float ox, float oy)
      : w_(w), h_(h), ox_(ox), oy_(oy), px_(std::size_t{w} * h * 4, 0.0f) {}

  // Blends `colour` over every pixel by its coverage of `inside` (times `strength`), visiting only
  // the pixels of the screen box (x0, y0)-(x1, y1).
  template <class Inside>
  void layer(const std::array<float, 3>& colour, float strength, float x0, float y0, float x1, float y1,
             Inside inside) {
    const auto first_col = column(x0), last_col = column(x1), first_row = row(y0), last_row = row(y1);
    const bool black = colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 0.0f;
    for (std::int64_t j = first_row; j <= last_row; ++j) {
      for (std::int64_t i = first_col; i <= last_col; ++i) {
        int hits = 0;
        for (const float a : {0.25f, 0.75f}) {
          for (const float b : {0.25f, 0.75f}) {
            const float sx = ox_ + (static_cast<float>(i) + a) / 2.0f,
                        sy = oy_ + (static_cast<float>(j) + b) / 2.0f;
            hits += inside(sx, sy) ? 1 : 0;
          }
        }
        if (hits == 0) continue;
        const float s = 0.25f * static_cast<float>(hits) * strength;
        float* p = &px_[(static_cast<std::size_t>(j) * w_ + static_cast<std::size_t>(i)) * 4];
        const float a = s + p[3] * (1.0f - s);
        // Black over black stays 0 (0 divided by the alpha): the body, most of the pixels, skips
        // the divisions.
        if (black && p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f) {
          p[3] = a;
          continue;
        }
        for (int c = 0; c < 3; ++c)
          p[c] = (colour[c] * s + p[c] * p[3] * (1.0f - s)) / std::max(a, 0.000001f);
        p[3] = a;
      }
    }
  }

  void stroke(const std::array<float, 3>& colour, float r, Point p, Point q) {
    const float dx = q.x - p.x, dy = q.y - p.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float ux = dx / std::max(length, 0.000001f), uy = dy / std::max(length, 0.000001f);
    layer(colour, 1.0f, std::min(p.x, q.x) - r, std::min(p.y, q.y) - r, std::max(p.x, q.x) + r,
          std::max(p.y, q.y) + r, [&](float sx, float sy) {
            const float t = ux * (sx - p.x) + uy * (sy - p.y);
            return t >= 0.0f && t <= length && std::fabs(uy * (sx - p.x) - ux * (sy - p.y)) <= r;
          });
  }

  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out(px_.size());
    for (std::size_t k = 0; k < px_.size(); ++k) out[k] = byte(px_[k] * 255.0f);
    return out;
  }

 private:
  // The pixel column of a screen x, within the image.
  std::int64_t column(float x) const {
    return std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::floor(within((x - ox_) * 2.0f, float(w_)))), 0, std::int64_t{w_} - 1);
  }
  std::int64_t row(float y) const {
    return std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::floor(within((y - oy_) * 2.0f, float(h_)))), 0, std::int64_t{h_} - 1);
  }

  std::uint32_t w_, h_;
  float ox_, oy_;
  std::vector<float> px_;
};

float body_factor(const Texture* body) {
  if (!body || body->width < 11 || body->height < 11) return kDefaultBody;
  const std::size_t at = 4 * (10 * std::size_t{body->width} + 10) + 3;
  return at < body->rgba.size() ? static_cast<float>(body->rgba[at]) / 255.0f : kDefaultBody;
}

void ornaments(Raster& out, const Texture& t, float x, float y, float w, float ox, float oy) {
  for (const float fraction : {0.2f, 0.5f, 0.8f}) {
    const float sx = (x + 7.5f) + fraction * ((x + w - 40.0f - kE7) - (x + 7.5f)) - 10.5f;
    const float sy = (y - 9.5f) + 8.0f - 9.5f;
    const auto col0 = static_cast<std::int64_t>(2.0f * (sx - ox)),
               row0 = static_cast<std::int64_t>(2.0f * (sy - oy));
    for (std::int64_t r = 0; r < 38; ++r) {
      for (std::int64_t c = 0; c < 42; ++c) {
        const std::int64_t dc = col0 + c, dr = row0 + r;
        if (dc < 0 || dr < 0 || dc >= out.width || dr >= out.height) continue;
        const std::size_t src =
            (static_cast<std::size_t>(1 + r / 2) * t.width + static_cast<std::size_t>(40 + c / 2)) * 4;
        if (40 + c / 2 >= t.width || src + 4 > t.rgba.size()) continue;
        std::uint8_t* d =
            &out.rgba[(static_cast<std::size_t>(dr) * out.width + static_cast<std::size_t>(dc)) * 4];
        const float sa = t.rgba[src + 3] / 255.0f, da = d[3] / 255.0f;
        const float oa = sa + da * (1.0f - sa);
        for (int k = 0; k < 3; ++k)
          d[k] = byte((t.rgba[src + k] * sa + d[k] * da * (1.0f - sa)) / std::max(oa, 0.000001f));
        d[3] = byte(oa * 255.0f);
      }
    }
  }
}

}  // namespace

Raster panel_inked(const Box& box, std::uint8_t alpha, const Ink& ink, const Texture* ornament,
                   const Texture* body) {
  const float x = box.x, y = box.y, w = within(box.w, 640.0f), h = within(box.h, 480.0f);
  Raster out;
  out.width = static_cast<std::uint32_t>(2.0f * (w + 32.0f));
  out.height = static_cast<std::uint32_t>(2.0f * (h + 49.0f));
  const float ox = x - kPanelSide, oy = y - kPanelTop;
  out.rect = {ox, oy, x + w + kPanelSide, y + h + kPanelSide};
  Canvas canvas(out.width, out.height, ox, oy);

  const float f = body_factor(body);
  const float op = 1.0f - std::pow(1.0f - std::min(1.0f, static_cast<float>(alpha) / 255.0f * f), 2.2f);
  const std::array<float, 3> black{0.0f, 0.0f, 0.0f};
  const float cut = x + w - 40.0f;
  canvas.layer(black, op, x, y - 17, cut, y + h,
               [&](float sx, float sy) { return x <= sx && sx < cut && y - 17 <= sy && sy < y + h; });
  canvas.layer(black, op, cut, y + 23, x + w, y + h,
               [&](float sx, float sy) { return cut <= sx && sx < x + w && y + 23 <= sy && sy < y + h; });
  canvas.layer(black, op, cut, y - 17, x + w, y + 23,
               [&](float sx, float sy) { return sx >= cut && sy < y + 23 && (sy - (y - 17)) >= (sx - cut); });

  const auto accent = colour_of(ink.accent), frame = colour_of(ink.frame), rim = colour_of(ink.rim);
  struct Stroke {
    const std::array<float, 3>& colour;
    float r;
    Point p, q;
  };
  const Stroke strokes[] = {
      {accent, 10.0f, {x + 6, y - 1}, {cut - kE7 + kE1 + 20, y - 1}},
      {accent, 1.5f, {x + 7.5f, y - 11}, {x + 7.5f, y + h - 6}},
      {accent, 1.5f, {x + 6, y + h - 7.5f}, {x + w - 6, y + h - 7.5f}},
      {accent, 1.5f, {x + w - 7.5f, y + 23 + kE7 - kE1}, {x + w - 7.5f, y + h - 6}},
      {accent, 1.5f, {cut - kE7 - kE1, y - 9.5f - kE1}, {x + w - 7.5f + kE1, y + 23 + kE7 + kE1}},
      {frame, 6.0f, {x - 6, y - 17}, {cut + kE6, y - 17}},
      {frame, 6.0f, {x, y - 23}, {x, y + h + 6}},
      {frame, 6.0f, {x + w, y + 23 - kE6}, {x + w, y + h + 6}},
      {frame, 6.0f, {x - 6, y + h}, {x + w + 6, y + h}},
      {frame, 6.0f, {cut - kE6, y - 17 - kE6}, {x + w + kE6, y + 23 + kE6}},
      {rim, 1.5f, {x - 7.5f - kE1, y - 24.5f}, {cut + 2 * kE1, y - 24.5f}},
      {rim, 1.5f, {x - 7.5f, y + h + 7.5f + kE1}, {x - 7.5f, y - 24.5f - kE1}},
      {rim, 1.5f, {x + w + 7.5f + kE1, y + h + 7.5f}, {x - 7.5f - kE1, y + h + 7.5f}},
      {rim, 1.5f, {x + w + 7.5f, y + 23 - 2 * kE1}, {x + w + 7.5f, y + h + 7.5f + kE1}},
      {rim, 1.5f, {cut + 2 * kE1, y - 24.5f - kE1}, {x + w + 7.5f + kE1, y + 23 - 2 * kE1}},
  };
  for (const Stroke& s : strokes) canvas.stroke(s.colour, s.r, s.p, s.q);
  out.rgba = canvas.bytes();
  if (ornament) ornaments(out, *ornament, x, y, w, ox, oy);
  return out;
}

look::Piece Panels::get_inked(const Box& box, std::uint8_t alpha, const Ink& ink, const Gm& gm,
                              engine::Assets<engine::Image>& images) {
  const auto rounded = [](float v) {
    return kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(v));
  };
  const Key key{rounded(box.x), rounded(box.y), rounded(box.w), rounded(box.h), alpha, ink};
  ++clock_;
  auto found = cache_.find(key);
  if (found == cache_.end()) {
    Raster r = panel_inked(box, alpha, ink, gm.ornament_texture ? &*gm.ornament_texture : nullptr,
                           gm.body_texture ? &*gm.body_texture : nullptr);
    engine::Image image;
    image.width = r.width;
    image.height = r.height;
    image.rgba = std::move(r.rgba);
    const look::Rect rect = r.rect;
    if (cache_.size() >= kKept) {
      cache_.erase(std::min_element(cache_.begin(), cache_.end(), [](const auto& a, const auto& b) {
        return a.second.used < b.second.used;
      }));
    }
    found = cache_.emplace(key, Entry{images.add(std::move(image)), rect, 0}).first;
  }
  found->second.used = clock_;
  look::Piece piece;
  piece.rect = found->second.rect;
  piece.image = found->second.image;
  return piece;
}

}  // namespace kovo_game::boards
