#include "kovo_game/look/panels.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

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

// The panel's pixels in floats, drawn a band of rows at a time: every layer is drawn into one band,
// the band turned into bytes, then the next band, so that the floats of a whole panel (16 bytes a
// pixel) never need to be held at once and the band stays in the processor's cache.
//
// Most rows of a panel are the rows above them again (the body between the header and the
// bottom frame, crossed by the same upright strokes). The layers are first walked once without
// drawing: a row that every rectangle and level or upright stroke covers as it covers the row
// above, and that no other shape touches (nor the row above), is copied from the row above
// instead of drawn.
class Canvas {
 public:
  static constexpr std::int64_t kBand = 16;

  Canvas(std::uint32_t w, std::uint32_t h, float ox, float oy)
      : w_(w), h_(h), ox_(ox), oy_(oy), px_(std::size_t{w} * kBand * 4, 0.0f), general_(h, 0), copy_(h, 0) {}

  // Walks the layers `draw` draws without drawing, and marks the rows that repeat the row above.
  template <class Draw>
  void plan(Draw draw) {
    planning_ = true;
    draw(*this);
    planning_ = false;
    const std::size_t shapes = keys_.size() / h_;
    for (std::uint32_t j = 1; j < h_; ++j) {
      bool same = general_[j] == 0 && general_[j - 1] == 0;
      for (std::size_t s = 0; same && s < shapes; ++s) same = keys_[s * h_ + j] == keys_[s * h_ + j - 1];
      copy_[j] = same ? 1 : 0;
    }
  }

  // Starts the band of rows from `first`, its rows to draw clear.
  void band(std::int64_t first) {
    first_ = first;
    end_ = std::min<std::int64_t>(first + kBand, h_);
    for (std::int64_t j = first_; j < end_; ++j) {
      if (copy_[static_cast<std::size_t>(j)] == 0) std::fill_n(at(0, j), std::size_t{w_} * 4, 0.0f);
    }
  }

  // Blends `colour` over every pixel by its coverage of `inside` (times `strength`), visiting only
  // the pixels of the screen box (x0, y0)-(x1, y1).
  template <class Inside>
  void layer(const std::array<float, 3>& colour, float strength, float x0, float y0, float x1, float y1,
             Inside inside) {
    const auto first_col = column(x0), last_col = column(x1);
    if (planning_) {
      for (std::int64_t j = row(y0); j <= row(y1); ++j) general_[static_cast<std::size_t>(j)] = 1;
      return;
    }
    const auto first_row = std::max(row(y0), first_), last_row = std::min(row(y1), end_ - 1);
    const bool black = is_black(colour);
    for (std::int64_t j = first_row; j <= last_row; ++j) {
      for (std::int64_t i = first_col; i <= last_col; ++i) {
        int hits = 0;
        for (const float a : {0.25f, 0.75f}) {
          for (const float b : {0.25f, 0.75f}) hits += inside(sample_x(i, a), sample_y(j, b)) ? 1 : 0;
        }
        if (hits != 0) blend(at(i, j), colour, black, 0.25f * static_cast<float>(hits) * strength);
      }
    }
  }

  // `layer` for a shape that holds a sample when its x is in `in_x` and its y in `in_y` (a
  // rectangle, a level or upright stroke: most of a panel's pixels): a pixel's hits are its
  // column's count times its row's. Along a row most pixels blend the same colour at the same
  // strength over the same pixel; such a pixel takes the result of the one before it.
  template <class InX, class InY>
  void separable(const std::array<float, 3>& colour, float strength, float x0, float y0, float x1, float y1,
                 InX in_x, InY in_y) {
    const auto first_col = column(x0), last_col = column(x1);
    if (planning_) {
      // The shape's hits in each row, as the rows' keys.
      keys_.resize(keys_.size() + h_, 0);
      std::uint8_t* key = &keys_[keys_.size() - h_];
      for (std::int64_t j = row(y0); j <= row(y1); ++j) {
        for (const float b : {0.25f, 0.75f}) key[j] += in_y(sample_y(j, b)) ? 1 : 0;
      }
      return;
    }
    const auto first_row = std::max(row(y0), first_), last_row = std::min(row(y1), end_ - 1);
    if (last_col < first_col || last_row < first_row) return;
    const bool black = is_black(colour);
    cols_.assign(static_cast<std::size_t>(last_col - first_col + 1), 0);
    for (std::int64_t i = first_col; i <= last_col; ++i) {
      int& n = cols_[static_cast<std::size_t>(i - first_col)];
      for (const float a : {0.25f, 0.75f}) n += in_x(sample_x(i, a)) ? 1 : 0;
    }
    for (std::int64_t j = first_row; j <= last_row; ++j) {
      if (copy_[static_cast<std::size_t>(j)] != 0) continue;
      int in_row = 0;
      for (const float b : {0.25f, 0.75f}) in_row += in_y(sample_y(j, b)) ? 1 : 0;
      if (in_row == 0) continue;
      Bits before{}, after{};
      int last_hits = 0;
      for (std::int64_t i = first_col; i <= last_col; ++i) {
        const int hits = in_row * cols_[static_cast<std::size_t>(i - first_col)];
        if (hits == 0) continue;
        float* p = at(i, j);
        const Bits was = bits_of(p);
        if (hits == last_hits && was == before) {
          std::memcpy(p, &after, sizeof after);
          continue;
        }
        blend(p, colour, black, 0.25f * static_cast<float>(hits) * strength);
        before = was;
        after = bits_of(p);
        last_hits = hits;
      }
    }
  }

  void rectangle(const std::array<float, 3>& colour, float strength, float x0, float y0, float x1, float y1) {
    separable(
        colour, strength, x0, y0, x1, y1, [&](float sx) { return x0 <= sx && sx < x1; },
        [&](float sy) { return y0 <= sy && sy < y1; });
  }

  void stroke(const std::array<float, 3>& colour, float r, Point p, Point q) {
    const float dx = q.x - p.x, dy = q.y - p.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float ux = dx / std::max(length, 0.000001f), uy = dy / std::max(length, 0.000001f);
    const float x0 = std::min(p.x, q.x) - r, y0 = std::min(p.y, q.y) - r, x1 = std::max(p.x, q.x) + r,
                y1 = std::max(p.y, q.y) + r;
    // A level stroke (uy 0) or an upright one (ux 0): the zero terms below add or take away a
    // zero (or make a NaN where the other term is one too), so the test splits into x and y.
    if (uy == 0.0f) {
      separable(
          colour, 1.0f, x0, y0, x1, y1,
          [&](float sx) {
            const float t = ux * (sx - p.x);
            return t >= 0.0f && t <= length;
          },
          [&](float sy) { return std::fabs(ux * (sy - p.y)) <= r; });
      return;
    }
    if (ux == 0.0f) {
      separable(
          colour, 1.0f, x0, y0, x1, y1, [&](float sx) { return std::fabs(uy * (sx - p.x)) <= r; },
          [&](float sy) {
            const float t = uy * (sy - p.y);
            return t >= 0.0f && t <= length;
          });
      return;
    }
    layer(colour, 1.0f, std::min(p.x, q.x) - r, std::min(p.y, q.y) - r, std::max(p.x, q.x) + r,
          std::max(p.y, q.y) + r, [&](float sx, float sy) {
            const float t = ux * (sx - p.x) + uy * (sy - p.y);
            return t >= 0.0f && t <= length && std::fabs(uy * (sx - p.x) - ux * (sy - p.y)) <= r;
          });
  }

  // The band's pixels as bytes into their rows of `out` (the whole panel's), a repeated row as a
  // copy of the row above. The body's rows are long runs of one pixel: a pixel equal to the one
  // before it takes its bytes (the last pixel of a copied row is the last of the row above).
  void bytes(std::vector<std::uint8_t>& out) const {
    const std::size_t stride = std::size_t{w_} * 4;
    Bits last{};
    bool have_last = false;
    for (std::int64_t j = first_; j < end_; ++j) {
      std::uint8_t* to = &out[static_cast<std::size_t>(j) * stride];
      if (copy_[static_cast<std::size_t>(j)] != 0) {
        std::memcpy(to, to - stride, stride);
        continue;
      }
      const float* from = &px_[static_cast<std::size_t>(j - first_) * stride];
      for (std::size_t k = 0; k < stride; k += 4) {
        const float* p = &from[k];
        const Bits now = bits_of(p);
        if (have_last && now == last) {
          std::copy_n(to + k - 4, 4, to + k);
          continue;
        }
        for (std::size_t c = 0; c < 4; ++c) to[k + c] = byte(p[c] * 255.0f);
        last = now;
        have_last = true;
      }
    }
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

  // A pixel's four floats as bits: equal bits blend and round alike.
  using Bits = std::array<std::uint64_t, 2>;
  static Bits bits_of(const float* p) {
    Bits b;
    std::memcpy(b.data(), p, sizeof b);
    return b;
  }

  static bool is_black(const std::array<float, 3>& colour) {
    return colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 0.0f;
  }
  float sample_x(std::int64_t i, float a) const { return ox_ + (static_cast<float>(i) + a) / 2.0f; }
  float sample_y(std::int64_t j, float b) const { return oy_ + (static_cast<float>(j) + b) / 2.0f; }
  float* at(std::int64_t i, std::int64_t j) {
    return &px_[(static_cast<std::size_t>(j - first_) * w_ + static_cast<std::size_t>(i)) * 4];
  }

  // Blends `colour` at strength `s` over the pixel `p`.
  static void blend(float* p, const std::array<float, 3>& colour, bool black, float s) {
    const float a = s + p[3] * (1.0f - s);
    // Black over black stays 0 (0 divided by the alpha): the body, most of the pixels, skips the
    // divisions.
    if (black && p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f) {
      p[3] = a;
      return;
    }
    for (int c = 0; c < 3; ++c) p[c] = (colour[c] * s + p[c] * p[3] * (1.0f - s)) / std::max(a, 0.000001f);
    p[3] = a;
  }

  std::uint32_t w_, h_;
  float ox_, oy_;
  std::int64_t first_ = 0, end_ = 0;  // the band's rows
  std::vector<float> px_;             // the band's pixels, RGBA
  std::vector<int> cols_;             // a rectangle's hits a column
  bool planning_ = false;
  std::vector<std::uint8_t> keys_;  // per separable shape in drawing order, its hits in each row
  std::vector<char> general_;       // rows another shape touches
  std::vector<char> copy_;          // rows drawn as a copy of the row above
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
  const auto draw = [&](Canvas& c) {
    c.rectangle(black, op, x, y - 17, cut, y + h);
    c.rectangle(black, op, cut, y + 23, x + w, y + h);
    c.layer(black, op, cut, y - 17, x + w, y + 23,
            [&](float sx, float sy) { return sx >= cut && sy < y + 23 && (sy - (y - 17)) >= (sx - cut); });
    for (const Stroke& s : strokes) c.stroke(s.colour, s.r, s.p, s.q);
  };
  out.rgba.resize(std::size_t{out.width} * out.height * 4);
  canvas.plan(draw);
  for (std::int64_t first = 0; first < out.height; first += Canvas::kBand) {
    canvas.band(first);
    draw(canvas);
    canvas.bytes(out.rgba);
  }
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
