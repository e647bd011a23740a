/*
 * Prepares the replay banner's images once and lays out its pieces for a given frame.
 * ReplayArt::make resamples strips of one sheet and rasterises twelve wedges; Banner::draw then
 * derives positions, sizes and alphas from `kind` and `frame` alone, keeping no animation state.
 * The burst's schedule is likewise replayed from its first step on each call. Layout is in a 640
 * by 480 space.
 */
#include "kovo_game/match/hud/banner.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/num.hpp"
#include "kovo_game/look/writer.hpp"
#include "kovo_render/picture/convert.hpp"

namespace kovo_game::banner {

namespace {

using Point = std::array<float, 2>;

// The cross product of ab and ap; its sign tells the side of the line p lies on, and 0 means on
// it. For a (0,0), b (4,0), p (1,2) it is 8.
float edge(Point a, Point b, Point p) {
  return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
}

look::Piece piece(ImageHandle image, look::Rect rect, std::optional<engine::PixelRect> source = std::nullopt,
                  float alpha = 1.0f) {
  look::Piece p;
  p.rect = {std::min(rect.min_x, rect.max_x), std::min(rect.min_y, rect.max_y),
            std::max(rect.min_x, rect.max_x), std::max(rect.min_y, rect.max_y)};
  p.image = image;
  p.tint = engine::Color::srgba(1, 1, 1, alpha);
  p.source = source;
  return p;
}

engine::PixelRect source_of(const SheetRect& r) { return {{r.x0, r.y0}, {r.x1, r.y1}}; }

// The alpha byte nearest to `value`, as a fraction.
float byte_alpha(float value) { return std::nearbyint(std::clamp(value, 0.0f, 255.0f)) / 255.0f; }

}  // namespace

namespace detail {

// `at` maps an output pixel to a sheet pixel, and the nearest edge pixel stands in for one
// outside: column 300 of a sheet 256 wide reads column 255. The sheet must have at least one pixel
// and full pixel data, which ReplayArt::make checks first, since the clamp needs an upper bound of
// 0 or more.
template <class At>
engine::Image resample(const kovo_assets::ssh::Texture& sheet, std::uint32_t width, std::uint32_t height,
                       At at) {
  engine::Image out;
  out.width = width;
  out.height = height;
  out.rgba.resize(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto [sx, sy] = at(std::int64_t{x}, std::int64_t{y});
      const std::int64_t cx = std::clamp<std::int64_t>(sx, 0, std::int64_t{sheet.width} - 1);
      const std::int64_t cy = std::clamp<std::int64_t>(sy, 0, std::int64_t{sheet.height} - 1);
      const std::size_t from =
          (static_cast<std::size_t>(cy) * sheet.width + static_cast<std::size_t>(cx)) * 4;
      std::copy_n(sheet.rgba.begin() + static_cast<std::ptrdiff_t>(from), 4, out.pixel(x, y));
    }
  }
  return out;
}

}  // namespace detail

// Rasterises the triangle between the screen centre and two neighbouring ring points, at three
// pixels per layout unit. The box is clipped to the screen and rounded outward to whole units, so
// the pixel size is a whole multiple of it.
WedgePixels wedge(std::uint32_t k) {
  const Point c{320.0f, 240.0f};
  const Point p = kRing[k % 12];
  const Point q = kRing[(k + 1) % 12];
  const float lx = std::floor(std::max(0.0f, std::min({c[0], p[0], q[0]})));
  const float ly = std::floor(std::max(0.0f, std::min({c[1], p[1], q[1]})));
  const float hx = std::ceil(std::min(640.0f, std::max({c[0], p[0], q[0]})));
  const float hy = std::ceil(std::min(480.0f, std::max({c[1], p[1], q[1]})));
  WedgePixels out;
  out.box = {lx, ly, hx, hy};
  out.width = 3 * static_cast<std::uint32_t>(hx - lx);
  out.height = 3 * static_cast<std::uint32_t>(hy - ly);
  out.rgba.resize(std::size_t{out.width} * out.height * 4);
  const std::array<std::uint8_t, 3> colour =
      k % 2 == 0 ? std::array<std::uint8_t, 3>{226, 193, 8} : std::array<std::uint8_t, 3>{228, 148, 22};
  // A pixel is 1/3 unit wide, so these offsets lie at its quarter and three-quarter points, giving
  // four samples per pixel.
  constexpr std::array<float, 2> kOffsets{1.0f / 12.0f, 0.25f};
  for (std::uint32_t j = 0; j < out.height; ++j) {
    for (std::uint32_t i = 0; i < out.width; ++i) {
      std::uint32_t inside = 0;
      for (float ox : kOffsets) {
        for (float oy : kOffsets) {
          const Point s{lx + static_cast<float>(i) / 3.0f + ox, ly + static_cast<float>(j) / 3.0f + oy};
          const float e0 = edge(c, p, s), e1 = edge(p, q, s), e2 = edge(q, c, s);
          // Accepting all signs positive or all negative makes the test independent of the ring's
          // winding.
          if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) ++inside;
        }
      }
      std::uint8_t* px = &out.rgba[(std::size_t{j} * out.width + i) * 4];
      px[0] = colour[0];
      px[1] = colour[1];
      px[2] = colour[2];
      // Coverage of 0 to 4 samples gives alpha 0, 63, 127, 191 or 255. The colour is written even
      // at alpha 0, so filtering at the edge blends in no foreign colour.
      px[3] = static_cast<std::uint8_t>(inside * 255 / 4);
    }
  }
  return out;
}

// Runs the schedule from step 0 up to `n`, so the result depends on `n` alone. Slots and wedge
// range are overwritten at each step and only the last one's remain. A negative `n` gives the
// default Burst.
Burst burst(std::int32_t n) {
  Burst out;
  if (n < 0) return out;
  // From step 63 on every slot has ended and nothing starts again, so later steps repeat step
  // 63: the schedule never runs longer than that, whatever frame count a held banner reaches.
  const std::int32_t last = std::min(n, 63);
  // The step at which each slot starts, -1 while idle. Starts are set to `c`, the next step, so a
  // slot is first listed with progress 0.
  std::array<std::int32_t, 12> start;
  start.fill(-1);
  for (std::int32_t i = 0; i <= last; ++i) {
    const std::int32_t c = i + 1;
    const std::int32_t q = c / 4;
    std::int32_t lo = q >= 4 && q < 16 ? q - 4 : 12;
    out.slots.clear();
    // The slots live when the step began: a partner started by its even slot in this step is
    // first listed in the next.
    for (std::uint32_t j = 0; j < 12; ++j) {
      if (start[j] < 0 || start[j] > i) continue;
      const float x = static_cast<float>(i - start[j]) / 20.0f;
      // Progress is age over 20, so an even slot starts its idle odd partner at age 7 (0.35), and
      // a slot ends at age 20. `j + 1` stays in range because even slots stop at 10.
      if (j % 2 == 0 && x > 0.3f && start[j + 1] < 0) start[j + 1] = c;
      if (x > 0.99f) {
        start[j] = -1;
      } else {
        out.slots.emplace_back(j, x);
      }
    }
    std::int32_t hi = 0;
    if (i <= 18) {
      // Opening phase: the wedge range grows from 8 at step 0 to 12 at step 15. An even slot
      // starts once its partner's index is inside, so slot 8 waits for step 7.
      hi = q + 8;
      lo = 0;
      for (std::int32_t j = 0; j < 12; j += 2) {
        if (j + 1 < hi && start[j] < 0) start[j] = c;
      }
    } else {
      hi = 12;
      // Closing phase: `lo` is 1 at step 19 and rises every four steps to 12 at step 63, stopping
      // the slots below it and leaving the wedge range empty at the end.
      if (q - 4 != 0) std::fill(start.begin(), start.begin() + lo, -1);
      std::erase_if(out.slots, [lo](const auto& s) { return static_cast<std::int32_t>(s.first) < lo; });
      if (lo < 12) {
        for (std::int32_t j = 0; j < 12; j += 2) {
          if (lo <= j + 1 && j + 1 < 12 && start[j] < 0) start[j] = c;
        }
      }
    }
    out.lo = static_cast<std::uint32_t>(lo);
    out.hi = static_cast<std::uint32_t>(hi);
  }
  return out;
}

std::optional<ReplayArt> ReplayArt::make(const kovo_assets::ssh::Sheet& sheet,
                                         engine::Assets<engine::Image>& images) {
  if (sheet.textures.empty()) return std::nullopt;
  const kovo_assets::ssh::Texture& pic = sheet.textures.front();
  // The console clamps every read to the last column and row; a picture with no pixel has
  // neither, so it gives no art rather than reads before its start.
  if (pic.width == 0 || pic.height == 0 || pic.rgba.size() < std::size_t{pic.width} * pic.height * 4)
    return std::nullopt;
  using P = std::pair<std::int64_t, std::int64_t>;
  ReplayArt art;
  // The bands swap axes: 78 pixels along one sheet row become a column one pixel wide, which draw
  // stretches across the screen.
  art.bands[0] = images.add(detail::resample(pic, 1, 78, [](std::int64_t, std::int64_t y) {
    return P{278 + y, 197};
  }));
  art.bands[1] = images.add(detail::resample(pic, 1, 78, [](std::int64_t, std::int64_t y) {
    return P{278 + y, 205};
  }));
  art.alt_bands[0] = images.add(detail::resample(pic, 4, 77, [](std::int64_t x, std::int64_t y) {
    return P{504 + x, 9 + y};
  }));
  art.alt_bands[1] = images.add(detail::resample(pic, 4, 75, [](std::int64_t x, std::int64_t y) {
    return P{488 + x, 9 + y};
  }));
  // A quarter turn: output rows walk leftward through sheet columns 168 to 6, output columns down
  // rows 6 to 123. The flank below turns the other way.
  art.stripe = images.add(detail::resample(pic, 118, 163, [](std::int64_t x, std::int64_t y) {
    return P{168 - y, 6 + x};
  }));
  art.flank = images.add(detail::resample(pic, 157, 147, [](std::int64_t x, std::int64_t y) {
    return P{265 + y, 173 - x};
  }));
  art.sheet = images.add(kovo_render::convert::image(pic));
  for (std::uint32_t k = 0; k < 12; ++k) {
    WedgePixels w = wedge(k);
    engine::Image image;
    image.width = w.width;
    image.height = w.height;
    image.rgba = std::move(w.rgba);
    art.wedges[k] = {images.add(std::move(image)), w.box};
  }
  return art;
}

void Banner::draw(std::vector<look::Piece>& pieces, const ReplayArt& art, bool demo, hud::Writer& writer,
                  std::string_view caption) const {
  if (kind == 0 || frame == 0) return;
  const float t = static_cast<float>(frame);
  const float u = t - 1.0f;

  // 1. The burst over its wedges.
  if (kind == 4 && u >= 12.0f) {
    const std::int64_t step = std::int64_t{frame} - 13;
    // The cap comes before the narrowing cast; burst itself stops at step 63.
    const Burst r = burst(static_cast<std::int32_t>(std::min<std::int64_t>(step, 1000)));
    for (const auto& [j, x] : r.slots) {
      // An even slot and its odd partner share one path: 0 and 1 both start from the ring edge
      // between points 1 and 2.
      const std::uint32_t a = j | 1u;
      const Point e0 = kRing[a % 12], e1 = kRing[(a + 1) % 12];
      // The path is reckoned 16 units high and `y0` adds them back, so pieces shrink from 132 wide
      // to nothing toward (320, 240).
      const Point e{(e0[0] + e1[0]) / 2.0f, (e0[1] + e1[1]) / 2.0f - 16.0f};
      const Point p{e[0] + (320.0f - e[0]) * x, e[1] + (224.0f - e[1]) * x};
      const Point s{(1.0f - x) * 80.0f * 1.65f, (1.0f - x) * 73.0f * 1.65f};
      const float x0 = p[0] - s[0] / 2.0f, y0 = p[1] - s[1] / 2.0f + 16.0f;
      pieces.push_back(piece(art.sheet, {x0, y0, x0 + s[0], y0 + s[1]}, source_of(ReplayArt::kBurstRect)));
    }
    for (std::uint32_t k = r.lo; k < r.hi && k < 12; ++k)
      pieces.push_back(piece(art.wedges[k].image, art.wedges[k].box));
  }

  // 2. The stripes sweeping across.
  if (kind == 1 && t >= 13.0f && t <= 61.0f) {
    // The stripe moves 36 units left per frame, from 638 at frame 13 to -1090 at frame 61. The
    // second copy overlaps the first by 3 units, which leaves no gap.
    const float x0 = 638.0f - (t - 13.0f) / 48.0f * 1728.0f;
    pieces.push_back(piece(art.stripe, {x0, 76.0f, x0 + 240.0f, 410.0f}));
    pieces.push_back(piece(art.stripe, {x0 + 237.0f, 76.0f, x0 + 477.0f, 410.0f}));
  }

  // 3. The letterbox bands.
  float p = std::min(u / 11.0f, 1.0f);
  if (kind == 2) p = 1.0f - p;
  const std::array<ImageHandle, 2>& pair = variant != 0 ? art.alt_bands : art.bands;
  pieces.push_back(piece(pair[0], {0.0f, 79.0f * p - 84.0f, 640.0f, 79.0f * p}));
  pieces.push_back(piece(pair[1], {0.0f, 480.0f - 78.0f * p, 640.0f, 563.0f - 78.0f * p}));

  // 4. The landing logo, or the title.
  if (kind == 1 && t >= 55.0f && !demo) {
    const float k = (std::min(u, 62.0f) - 54.0f) / 8.0f;
    // The scale falls from 3 to 0.3, swells to 0.75, dips to 0.35 and settles at 0.475 from frame
    // 89. Each branch begins at the value where the one before ends, so changing one end means
    // changing its neighbour.
    float c = 0.0f;
    if (t < 65.0f) {
      c = 3.0f - 2.7f * k;
    } else if (t < 76.0f) {
      c = 0.3f + 0.45f * (std::min(u, 74.0f) - 64.0f) / 10.0f;
    } else if (t < 83.0f) {
      c = 0.75f - 0.4f * (std::min(u, 81.0f) - 75.0f) / 6.0f;
    } else {
      c = 0.35f + 0.125f * (std::min(u, 88.0f) - 82.0f) / 6.0f;
    }
    // Subtracting half the scaled size keeps the logo's centre on a straight line from (800, -100)
    // to (518, 365), reached at frame 63.
    const float x0 = 800.0f - 282.0f * k - 87.0f * c;
    const float y0 = 465.0f * k - 116.0f - 56.5f * c + 16.0f;
    pieces.push_back(
        piece(art.sheet, {x0, y0, x0 + 174.0f * c, y0 + 113.0f * c}, source_of(ReplayArt::kLogoRect)));
  } else if ((kind == 3 || kind == 4) && u >= 12.0f) {
    // Frames 13 to 31 shrink the title from 6 to 1.7 times while alpha rises from 39 to 255. It
    // then fades to 0 by frame 53, swelling to 2.5 on the way and shrinking again.
    const float d = (std::min(u, 30.0f) - 12.0f) / 18.0f;
    float alpha = 0.0f, b = 0.0f;
    if (u < 31.0f) {
      alpha = byte_alpha(216.0f * d + 39.0f);
      b = 6.0f - 4.3f * d;
    } else {
      alpha = byte_alpha((1.0f - std::min(u - 31.0f, 21.0f) / 21.0f) * 255.0f);
      b = u < 42.0f ? 1.7f + 0.8f * std::min(u - 31.0f, 10.0f) / 10.0f
                    : 2.5f - 1.25f * (std::min(u, 52.0f) - 42.0f) / 10.0f;
    }
    const float mw = 77.0f * b, mh = 39.0f * b;
    pieces.push_back(piece(
        art.sheet,
        {320.0f - mw / 2.0f, 240.0f - mh / 2.0f + 16.0f, 320.0f + mw / 2.0f, 240.0f + mh / 2.0f + 16.0f},
        source_of(kind == 3 ? ReplayArt::kTitleRect : ReplayArt::kTitleRectAlt), alpha));
    const float w = 156.0f * 0.2671f * b, h = 146.0f * 0.2671f * b;
    const float top = 224.0f - h / 2.0f + 16.0f;
    // The flanks' inner edges sit 0.53 title widths from the centre, just clear of the title's own
    // half width, at every scale.
    const float left = 320.0f - 0.53f * 77.0f * b - w, right = 320.0f + 0.53f * 77.0f * b;
    pieces.push_back(piece(art.flank, {left, top, left + w, top + h}, std::nullopt, alpha));
    pieces.push_back(piece(art.flank, {right, top, right + w, top + h}, std::nullopt, alpha));
  }

  // 5. The caption between its two caps.
  if (kind == 1 && t >= 61.0f && !demo) {
    hud::TextStyle style;
    style.font = 5;
    style.colour = {27, 107, 204, 255};
    style.scale = 0.75f;
    writer.text(pieces, caption, style, 5, 520.0f, 420.0f, 1.0f);
    if (writer.look.caps) {
      // Without font 5 the width stays 0 and the caps close in around the centre.
      float half = 0.0f;
      if (writer.look.fonts.size() >= 6) {
        std::int32_t widest = 0;
        // Measures line by line for the widest. On the last line `end` is npos, and substr cuts
        // the oversized count to what is left; an empty caption is measured once.
        for (std::size_t from = 0;;) {
          const std::size_t end = caption.find('\n', from);
          widest = std::max(widest, writer.look.fonts[5].measure(caption.substr(from, end - from)));
          if (end == std::string_view::npos) break;
          from = end + 1;
        }
        half = static_cast<float>(widest) * 0.75f / 2.0f;
      }
      const glm::vec2 size = writer.look.caps->size * 0.75f;
      const float y0 = 420.0f - size.y / 2.0f;
      // With a widest line of 200, `half` is 75, so the caps' inner edges lie at 440 and 600.
      const float lx = 520.0f - half - 5.0f - size.x, rx = 520.0f + half + 5.0f;
      pieces.push_back(piece(writer.look.caps->images[0], {lx, y0, lx + size.x, y0 + size.y}));
      pieces.push_back(piece(writer.look.caps->images[0], {rx, y0, rx + size.x, y0 + size.y}));
    }
  }
}

}  // namespace kovo_game::banner
