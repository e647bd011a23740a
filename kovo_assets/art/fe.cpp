#include "kovo_assets/art/fe.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/disc/locale.hpp"

namespace kovo_assets::fe {

Result<std::vector<ssh::Sheet>> sheets(bytes::Bytes container) {
  KOVO_TRY(auto entries, locale::c0fb(container));
  // Members may share one sheet: it is decoded once and each member gets a copy. A copy costs what
  // the sheet decodes to, so all of them together may hold at most 16 bytes per byte of the
  // archive plus 1 MiB; archives whose members do not share stay far below it.
  const std::size_t limit = 16 * container.size() + (std::size_t{1} << 20);
  std::size_t held = 0;
  const auto hold = [&](const ssh::Sheet& s) -> Result<void> {
    held += ssh::held_bytes(s);
    if (held > limit) {
      return fail(error::Error::format("sheets hold more than {} bytes for an archive of {} bytes", limit,
                                       container.size()));
    }
    return {};
  };
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> decoded;  // (offset, size) -> member
  std::vector<ssh::Sheet> out;
  out.reserve(entries.size());
  for (const locale::C0fbEntry& e : entries) {
    if (std::uint64_t{e.offset} + e.size > container.size()) {
      return fail(error::Error::format("sheet {} outside the archive", e.debug()));
    }
    const auto [at, added] = decoded.try_emplace({e.offset, e.size}, out.size());
    if (added) {
      KOVO_TRY(ssh::Sheet s, ssh::parse(container.subspan(e.offset, e.size)));
      KOVO_TRY_VOID(hold(s));
      out.push_back(std::move(s));
    } else {
      KOVO_TRY_VOID(hold(out[at->second]));
      ssh::Sheet copy = out[at->second];
      out.push_back(std::move(copy));
    }
  }
  return out;
}

Result<std::vector<ssh::Sheet>> read(iso::Iso& iso, std::string_view path) {
  KOVO_TRY(auto container, iso.read(path));
  return sheets(container);
}

Result<ssh::Sheet> sheet(iso::Iso& iso, std::string_view path) {
  KOVO_TRY(auto bytes, iso.read(path));
  return ssh::parse(bytes);
}

namespace {

// Copies `picture` onto the canvas from column x, cut to the canvas.
void blit(std::vector<std::uint8_t>& canvas, const ssh::Texture& picture, std::uint32_t x) {
  const std::uint32_t rows = std::min(picture.height, kBackdropHeight);
  const std::uint32_t columns = std::min(picture.width, kBackdropWidth - x);
  for (std::uint32_t y = 0; y < rows; ++y) {
    const std::size_t from = (std::size_t{y} * picture.width) * 4;
    // A picture whose pixels are fewer than its size claims gives what it has.
    if (from >= picture.rgba.size()) break;
    const std::size_t n = std::min<std::size_t>(std::size_t{columns} * 4, picture.rgba.size() - from);
    std::memcpy(canvas.data() + (std::size_t{y} * kBackdropWidth + x) * 4, picture.rgba.data() + from, n);
  }
}

}  // namespace

std::vector<ssh::Texture> backdrops(const std::vector<ssh::Sheet>& sheets) {
  std::vector<ssh::Texture> out;
  for (std::size_t group = 0; group < sheets.size(); group += 3) {
    ssh::Texture backdrop;
    backdrop.name = "backdrop";
    backdrop.width = kBackdropWidth;
    backdrop.height = kBackdropHeight;
    backdrop.rgba.assign(std::size_t{kBackdropWidth} * kBackdropHeight * 4, 0);
    std::uint64_t x = 0;
    for (std::size_t i = group; i < std::min(group + 3, sheets.size()); ++i) {
      if (sheets[i].textures.empty()) continue;
      if (x >= kBackdropWidth) break;
      const ssh::Texture& picture = sheets[i].textures.front();
      blit(backdrop.rgba, picture, static_cast<std::uint32_t>(x));
      x += picture.width;
    }
    out.push_back(std::move(backdrop));
  }
  return out;
}

}  // namespace kovo_assets::fe
