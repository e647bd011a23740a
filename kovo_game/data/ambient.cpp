/*
 * Gathers what the court ambience needs into one AmbientAssets value. The load takes wind, steam
 * and the cold flag from the parsed court effects, then two helpers fill in the rest from two disc
 * archives. Litter is read only when the court has a drift line, while the effect sheets are tried
 * for every court. Both helpers write into the value under construction and return early on
 * failure, so trouble in one archive leaves the other's fields alone.
 */
#include "kovo_game/data/ambient.hpp"

#include <string_view>
#include <utility>

#include "engine/app/log.hpp"
#include "kovo_assets/disc/big.hpp"

namespace kovo_game::ambience {

namespace {

constexpr char kLitterArchive[] = "/XF/XF000004";
constexpr char kEffectsArchive[] = "/XF/XF000003";
// Indexed by a kind's place in the drift line, in step with kLitterScale, so both need an entry
// for each kind.
constexpr std::array<float, 2> kLitterHeight = {0.25f, 0.375f};
constexpr std::array<float, 2> kLitterScale = {0.5f, 1.0f};

std::optional<kovo_assets::ssh::Sheet> sheet_of(const kovo_assets::big::Big& big, std::string_view name) {
  auto bytes = big.get(name);
  if (!bytes) return std::nullopt;
  auto sheet = kovo_assets::ssh::parse(*bytes);
  if (!sheet) return std::nullopt;
  return std::move(*sheet);
}

void load_litter(kovo_assets::iso::Iso& iso, const kovo_assets::courtfx::Drift& drift, AmbientAssets& out) {
  auto archive = iso.read(kLitterArchive);
  if (!archive) {
    engine::log::warn("ambience", "{}: {}", kLitterArchive, archive.error().to_string());
    return;
  }
  // An archive that reads but does not parse ends here, before drift_extent is set.
  auto big = kovo_assets::big::Big::parse(*archive);
  if (!big) return;
  for (std::size_t i = 0; i < drift.kinds.size(); ++i) {
    const kovo_assets::courtfx::Litter& kind = drift.kinds[i];
    // The index still advances past a skipped kind, so the second keeps 0.375 and 1.0 even when it
    // is the only one loaded.
    if (kind.count == 0) continue;
    std::optional<kovo_assets::qwml::Model> model;
    if (auto bytes = big->get(kind.name + ".o")) {
      if (auto parsed = kovo_assets::qwml::parse(*bytes)) model = std::move(*parsed);
    }
    std::optional<kovo_assets::ssh::Sheet> sheet = sheet_of(*big, kind.name + ".ssh");
    if (!model || !sheet) {
      engine::log::warn("ambience", "litter {}: not in {}", kind.name, kLitterArchive);
      continue;
    }
    LitterKind litter{std::move(*model), {}, kind.count, kLitterHeight[i], kLitterScale[i]};
    for (kovo_assets::ssh::Texture& t : sheet->textures) litter.textures[t.name] = std::move(t);
    out.litter.push_back(std::move(litter));
  }
  // Reached even when no kind was loaded, so an extent can be set while the litter list is empty.
  out.drift_extent = drift.extra;
}

void load_effect_sheets(kovo_assets::iso::Iso& iso, AmbientAssets& out) {
  auto archive = iso.read(kEffectsArchive);
  if (!archive) return;
  auto big = kovo_assets::big::Big::parse(*archive);
  if (!big) return;
  const std::pair<const char*, std::optional<kovo_assets::ssh::Texture>*> sheets[] = {
      {"smoke.ssh", &out.smoke},
      {"fire.ssh", &out.fire},
      {"spark.ssh", &out.spark},
      {"motion.ssh", &out.motion},
      {"flag.ssh", &out.flag}};
  for (const auto& [name, field] : sheets) {
    std::optional<kovo_assets::ssh::Sheet> sheet = sheet_of(*big, name);
    if (sheet && !sheet->textures.empty()) *field = std::move(sheet->textures.front());
  }
}

}  // namespace

AmbientAssets AmbientAssets::load(kovo_assets::iso::Iso& iso, const kovo_assets::courtfx::CourtFx& fx) {
  AmbientAssets out;
  out.wind = fx.wind();
  out.steam = fx.steam();
  out.cold = fx.cold();
  if (const std::optional<kovo_assets::courtfx::Drift> drift = fx.drift()) load_litter(iso, *drift, out);
  load_effect_sheets(iso, out);
  return out;
}

}  // namespace kovo_game::ambience
