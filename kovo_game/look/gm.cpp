/*
 * Gathers the in-match screens' layouts, texts and pictures from the disc into one value. `make`
 * reads the layouts first and gives up without them, before any picture is added; each later
 * source may fail and leaves its fields empty. `start` publishes the result as a resource, and
 * `text` then answers lookups from the stored lines.
 */
#include "kovo_game/look/gm.hpp"

#include <utility>

#include "engine/app/log.hpp"
#include "kovo_assets/art/fe.hpp"
#include "kovo_assets/disc/locale.hpp"
#include "kovo_game/look/look.hpp"

namespace kovo_game::boards {

using kovo_assets::ssh::Texture;

namespace {

std::optional<Texture> named(const kovo_assets::Result<std::vector<kovo_assets::ssh::Sheet>>& sheets,
                             std::string_view name) {
  // A sheet that could not be read counts as a missing picture. Just the first sheet is searched,
  // and the first texture of that name wins.
  if (!sheets || sheets->empty()) return std::nullopt;
  for (const Texture& t : sheets->front().textures)
    if (t.name == name) return t;
  return std::nullopt;
}

std::optional<ImageHandle> image_of(engine::Assets<engine::Image>& images, const std::optional<Texture>& t) {
  if (!t) return std::nullopt;
  return look::detail::image_of(images, *t);
}

}  // namespace

std::string Gm::text(std::uint16_t id) const {
  const unsigned file = id >> 8;
  if (file != 0 && (file < 0x57 || file > 0x64)) return {};
  const auto found = texts.find(std::string(look::kTextFiles[file]));
  if (found == texts.end() || (id & 0xFFu) >= found->second.size()) return {};
  return found->second[id & 0xFFu];
}

std::optional<Gm> make(kovo_assets::iso::Iso& iso, engine::Assets<engine::Image>& images) {
  auto layouts = kovo_assets::font::layouts(iso, "/FE/XLAY_GM.BIN");
  if (!layouts) {
    engine::log::warn(kLogTarget, "in-game layouts: {}; the results stay text", layouts.error().to_string());
    return std::nullopt;
  }
  Gm gm;
  gm.layouts = std::move(*layouts);
  if (auto pages = kovo_assets::locale::read(iso, "/LOCALE/XLOC_GM.EUS")) {
    for (auto& page : *pages) gm.texts[page.name] = std::move(page.lines);
  }
  const auto common = kovo_assets::fe::read(iso, "/FE/XACOMMON.BIN");
  auto ornament = named(common, "0001");
  gm.body_texture = named(common, "0003");
  const auto band = named(common, "0006");
  const auto screens = kovo_assets::fe::read(iso, "/FE/XAFESCRN.BIN");
  gm.portrait_backdrop = image_of(images, named(screens, "0004"));
  gm.portrait_frame = image_of(images, named(screens, "0005"));
  gm.marker = image_of(images, ornament);
  gm.band = image_of(images, band);
  // Moved last, because `marker` above is made from the same texture.
  gm.ornament_texture = std::move(ornament);
  gm.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
  return gm;
}

void start(engine::Commands commands, engine::ResMut<setup::Disc> disc,
           engine::ResMut<engine::Assets<engine::Image>> images) {
  if (auto gm = make(disc->iso, *images)) commands.insert_resource(std::move(*gm));
}

}  // namespace kovo_game::boards
