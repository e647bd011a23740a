/*
 * Loads an archive of pictures from the disc once and turns its members into engine images on
 * demand. The start system stores the archive's bytes and member table as a resource; a lookup
 * then parses one member, takes a source picture for it, cuts the first sprite frame out of that
 * source and remembers the answer by index. A failure at any stage yields no image rather than an
 * error.
 */
#include "kovo_game/look/portraits.hpp"

#include <algorithm>
#include <cmath>

#include "kovo_assets/art/ssh_rows.hpp"
#include "kovo_assets/disc/locale.hpp"
#include "kovo_render/picture/convert.hpp"
#include "kovo_render/picture/hires.hpp"

namespace kovo_game::portraits {

using kovo_assets::ssh::Texture;

namespace {

constexpr std::string_view kArchive = "/FE/XAPORTS.BIN";

// x s to the nearest whole number (halves away from zero), never below 0.
std::uint32_t scaled(std::int64_t v, float s) {
  // The negated test also sends NaN to 0, and the upper limit comes before the cast because
  // converting an out-of-range float is undefined.
  const float r = std::round(static_cast<float>(v) * s);
  if (!(r > 0.0f)) return 0;
  if (r >= 4294967295.0f) return 4294967295u;
  return static_cast<std::uint32_t>(r);
}

}  // namespace

Portraits Portraits::read(kovo_assets::iso::Iso& iso) {
  Portraits p;
  const auto file = iso.stat(kArchive);
  // Each early return leaves the table empty, so later lookups find no member.
  if (!file) return p;
  auto bytes = iso.read_range(kArchive, 0, file->size);
  if (!bytes) return p;
  const auto members = kovo_assets::locale::c0fb(*bytes);
  if (!members) return p;
  // Entries hold offsets rather than pointers, so they stay valid when the bytes move.
  p.bytes = std::move(*bytes);
  p.entries.reserve(members->size());
  for (const kovo_assets::locale::C0fbEntry& m : *members) p.entries.push_back(Entry{m.offset, m.size});
  return p;
}

std::optional<ImageHandle> Portraits::get(engine::Assets<engine::Image>& images, std::size_t index) {
  // Failures are cached as well, so a bad member is parsed only once. The key is the index alone,
  // so a handle comes from the `images` of the first request.
  if (const auto it = cache.find(index); it != cache.end()) return it->second;
  const auto answer = [&]() -> std::optional<ImageHandle> {
    if (index >= entries.size()) return std::nullopt;
    const Entry e = entries[index];
    // Comparing with the remaining size avoids an offset + size sum that could wrap.
    if (e.offset > bytes.size() || e.size > bytes.size() - e.offset) return std::nullopt;
    const auto sheet =
        kovo_assets::ssh::parse(std::span<const std::uint8_t>(bytes).subspan(e.offset, e.size));
    if (!sheet || sheet->textures.empty()) return std::nullopt;
    const Texture& disc = sheet->textures[0];
    // Gives the reference below an empty list that outlives the statement when the sheet has no
    // frames.
    static const std::vector<kovo_assets::ssh::SpriteFrame> kNoFrames;
    const auto& frames = sheet->frames.empty() ? kNoFrames : sheet->frames[0];
    const kovo_render::hires::Swapped source = kovo_render::hires::swap(disc);
    auto picture = detail::cut(disc, frames, *source);
    if (!picture) return std::nullopt;
    engine::Image image;
    image.width = picture->width;
    image.height = picture->height;
    image.rgba = std::move(picture->rgba);
    image.sampler = kovo_render::convert::sampler();
    return images.add(std::move(image));
  }();
  cache.emplace(index, answer);
  return answer;
}

void start(engine::Commands commands, engine::ResMut<setup::Disc> disc) {
  commands.insert_resource(Portraits::read(disc->iso));
}

namespace detail {

std::optional<Texture> cut(const Texture& disc, const std::vector<kovo_assets::ssh::SpriteFrame>& frames,
                           const Texture& source) {
  // A picture without a size has no scale.
  if (disc.width == 0 || disc.height == 0) return std::nullopt;
  // The whole picture is the fallback when there is no frame or its bounds do not fit.
  std::int64_t x = 0, y = 0, width = disc.width, height = disc.height;
  if (!frames.empty()) {
    const kovo_assets::ssh::Bounds b = frames[0].bounds();
    if (b.x >= 0 && b.y >= 0 && b.width >= 1 && b.height >= 1 && std::int64_t{b.x} + b.width <= disc.width &&
        std::int64_t{b.y} + b.height <= disc.height) {
      x = b.x;
      y = b.y;
      width = b.width;
      height = b.height;
    }
  }
  // Frame bounds are in disc pixels, so they are scaled to the source, with the width ratio
  // serving both axes. A disc width of 64 and a source width of 256 give 4, so a frame at x 8, 40
  // wide, becomes x0 32 and w0 160.
  const float s = static_cast<float>(source.width) / static_cast<float>(disc.width);
  const std::uint32_t x0 = scaled(x, s);
  const std::uint32_t y0 = scaled(y, s);
  const std::uint32_t w0 = std::max<std::uint32_t>(scaled(width, s), 1);
  const std::uint32_t h0 = std::max<std::uint32_t>(scaled(height, s), 1);
  // Keeps the subtractions below from wrapping and leaves at least one row and column.
  if (x0 >= source.width || y0 >= source.height) return std::nullopt;
  const std::uint32_t row = std::min(source.width - x0, w0);
  // Rounding can push the far edge past the source, so it is clipped; the 64-bit sum cannot wrap.
  const std::uint32_t rows = std::min<std::uint64_t>(source.height, std::uint64_t{y0} + h0) - y0;
  auto pixels = kovo_assets::ssh::copy_rows(source.rgba, source.width, 4, x0, y0, row, rows);
  if (!pixels) return std::nullopt;
  Texture out;
  out.name = disc.name;
  out.width = row;
  out.height = rows;
  out.rgba = std::move(*pixels);
  return out;
}

}  // namespace detail
}  // namespace kovo_game::portraits
