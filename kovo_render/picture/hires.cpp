/*
 * Holds one process-wide picture pack and answers lookups from it. Installing exchanges the shared
 * pointer under an exclusive lock; a lookup copies that pointer under a shared lock and then works
 * without the lock, so a pack replaced midway stays alive until the lookup ends. Without a pack,
 * swap falls back to the disc picture, while join and picture give none. Warnings collect in a
 * second store with its own lock until they are taken.
 */
#include "kovo_render/picture/hires.hpp"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <utility>

namespace kovo_render::hires {

namespace {

struct Slot {
  std::shared_mutex lock;
  std::shared_ptr<const Pack> pack;
};

Slot& slot() {
  static Slot s;
  return s;
}

struct Warnings {
  std::mutex lock;
  std::vector<std::string> lines;
};

Warnings& warnings() {
  static Warnings w;
  return w;
}

std::shared_ptr<const Pack> current() {
  Slot& s = slot();
  std::shared_lock guard(s.lock);
  return s.pack;
}

}  // namespace

namespace detail {

void reset() {
  Slot& s = slot();
  // Outlives the lock's scope, so a pack freed here does not hold up readers.
  std::shared_ptr<const Pack> old;
  {
    std::unique_lock guard(s.lock);
    old = std::exchange(s.pack, nullptr);
  }
  (void)take_warnings();
}

std::shared_ptr<const Pack> install(Pack pack) {
  auto shared = std::make_shared<const Pack>(std::move(pack));
  Slot& s = slot();
  std::shared_ptr<const Pack> old;  // released outside the lock
  {
    std::unique_lock guard(s.lock);
    old = std::exchange(s.pack, shared);
  }
  return shared;
}

void warn(std::string_view line) {
  Warnings& w = warnings();
  std::lock_guard guard(w.lock);
  w.lines.emplace_back(line);
}

}  // namespace detail

kovo_assets::Result<std::shared_ptr<const Pack>> set_pack(const std::filesystem::path& folder) {
  auto pack = Pack::open(folder, detail::warn);
  // A folder that fails to open returns before install, so the pack in use stays in place.
  if (!pack) return kovo_assets::fail(std::move(pack.error()));
  return detail::install(std::move(*pack));
}

Swapped swap(const Texture& disc) {
  const auto pack = current();
  if (!pack) return Swapped::borrow(disc);
  if (auto hd = pack->replace(disc)) return Swapped::own(std::move(*hd));
  return Swapped::borrow(disc);
}

std::optional<Texture> join(std::span<const Texture> pieces, std::uint32_t width, std::uint32_t height) {
  const auto pack = current();
  if (!pack) return std::nullopt;
  std::vector<Texture> hd;
  hd.reserve(pieces.size());
  // One piece without a replacement gives up the whole join, so disc and HD art never mix in a
  // canvas.
  for (const Texture& piece : pieces) {
    auto replacement = pack->replace(piece);
    if (!replacement) return std::nullopt;
    hd.push_back(std::move(*replacement));
  }
  if (pieces.empty()) return std::nullopt;

  const std::uint32_t h1 = std::max<std::uint32_t>(pieces[0].height, 1);
  if (h1 > hd[0].height) return std::nullopt;
  // The first piece sets the scale for all of them, rounded down: a disc height of 64 with a
  // replacement of 300 gives 4. The check above keeps it at 1 or more.
  const std::uint64_t s = hd[0].height / h1;
  // Pack pictures are at most a few times the disc's size; a taller one would only make a
  // canvas nobody can draw.
  if (s > kMaxJoinScale) return std::nullopt;
  const std::uint64_t canvas_w = std::uint64_t{width} * s;
  const std::uint64_t canvas_h = std::uint64_t{height} * s;
  // Dividing the limit instead of multiplying the sides keeps the byte count from overflowing
  // before it is checked.
  if (canvas_w != 0 && canvas_h > kMaxJoinBytes / 4 / canvas_w) return std::nullopt;

  Texture out;
  out.name = pieces[0].name;
  out.width = static_cast<std::uint32_t>(canvas_w);
  out.height = static_cast<std::uint32_t>(canvas_h);
  out.rgba.assign(static_cast<std::size_t>(canvas_w * canvas_h * 4), 0);

  std::uint64_t x = 0;
  for (std::size_t i = 0; i < pieces.size() && i < hd.size(); ++i) {
    const Texture& piece = pieces[i];
    const Texture& rep = hd[i];
    const std::uint64_t cell_w = std::uint64_t{piece.width} * s;
    const std::uint64_t cell_h = std::uint64_t{piece.height} * s;
    const std::uint64_t rows = std::min(cell_h, canvas_h);
    const std::uint64_t room = canvas_w > x ? canvas_w - x : 0;
    const std::uint64_t cols = std::min(room, cell_w);
    // A replacement whose byte count does not match its size is not read; its cell stays
    // transparent, and x still moves on so later pieces keep their places.
    const bool whole = rep.rgba.size() == std::size_t{rep.width} * rep.height * 4;
    if (whole && rep.width > 0 && rep.height > 0) {
      for (std::uint64_t r = 0; r < rows; ++r) {
        // Nearest sample: with 128 rows stretched to a cell of 256, row 5 reads row 2. Since r
        // stays below cell_h, src_r stays below rep.height.
        const std::uint64_t src_r = r * rep.height / cell_h;
        for (std::uint64_t k = 0; k < cols; ++k) {
          const std::uint64_t src_c = k * rep.width / cell_w;
          const std::uint8_t* from = &rep.rgba[static_cast<std::size_t>((src_r * rep.width + src_c) * 4)];
          std::uint8_t* to = &out.rgba[static_cast<std::size_t>((r * canvas_w + x + k) * 4)];
          std::copy(from, from + 4, to);
        }
      }
    }
    x += cell_w;
  }
  return out;
}

std::optional<Texture> picture(std::size_t entry, const Texture& disc) {
  const auto pack = current();
  if (!pack) return std::nullopt;
  return pack->picture_over(entry, disc);
}

std::vector<std::string> take_warnings() {
  Warnings& w = warnings();
  std::lock_guard guard(w.lock);
  return std::exchange(w.lines, {});
}

}  // namespace kovo_render::hires
