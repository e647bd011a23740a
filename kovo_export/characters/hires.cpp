/*
 * Adapts the asset library's texture pack to the `Hires` interface, gathering its warning lines
 * through a callback into a mutex-guarded list that `warnings` copies out.
 */
#include "kovo_export/characters/hires.hpp"

namespace kovo_export::hires {

namespace {

using kovo_assets::error::Error;

}  // namespace

kovo_assets::Result<Pack> Pack::open(std::string_view folder) {
  return open_with(folder, kovo_assets::hires::builtin_table());
}

kovo_assets::Result<Pack> Pack::open_with(std::string_view folder, std::string_view table) {
  auto lines = std::make_shared<Lines>();
  // Holds the shared pointer by value, so the list stays alive as long as the callback does and
  // remains the same object when the `Pack` is moved or copied.
  auto sink = [lines](std::string_view line) {
    const std::lock_guard lock(lines->mutex);
    lines->lines.emplace_back(line);
  };
  auto pack = kovo_assets::hires::Pack::open_with(std::filesystem::path(folder), table, sink);
  if (!pack) return kovo_assets::fail(Error::text("texture pack {}: {}", folder, pack.error().to_string()));
  return Pack(std::move(*pack), std::move(lines));
}

std::optional<model::Image> Pack::replace(const ReplaceKey&, const kovo_assets::ssh::Texture& picture) const {
  auto found = pack_->replace(picture);
  if (!found) return std::nullopt;
  return model::Image{std::move(found->name), std::move(found->rgba), found->width, found->height};
}

bool Pack::active() const { return !pack_->files().empty(); }

std::vector<std::string> Pack::warnings() const {
  // The same lock as in the callback: a worker may append while this copies.
  const std::lock_guard lock(lines_->mutex);
  return lines_->lines;
}

}  // namespace kovo_export::hires
