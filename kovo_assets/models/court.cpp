/*
 * Builds a court from its own disc archive, and a ball from the shared one. load() walks the
 * archive once, handing sheets to add_sheet() and objects to add_object(), which files an object
 * as model, shadow or skeleton; both write into the one Court being built. The shared flare sheet
 * comes after the court's own sheets so that it only fills gaps, and hoop placements are pruned
 * last, once the models are known. The first failure ends the load, and no partial court is
 * returned.
 */
#include "kovo_assets/models/court.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "kovo_assets/disc/big.hpp"
#include "kovo_assets/disc/iso.hpp"

namespace kovo_assets::court {

namespace {

using kovo_base::ascii_lower;
using kovo_base::ascii_upper;

// The members a court decodes may add up to this many times the archive's bytes: the members of a
// sound archive do not overlap, while entries that all name one member would decode it once each.
constexpr std::uint64_t kMemberFactor = 2;

// all_of is also true of an empty list, so a model that names no microprogram counts as a shadow
// caster as well.
bool shadow_caster(const qwml::Model& m) {
  return std::all_of(m.microcode.begin(), m.microcode.end(),
                     [](const std::string& name) { return name.starts_with("ArbitraryShadow"); });
}

Result<void> add_object(Court& court, const big::BigEntry& entry, bytes::Bytes bytes) {
  auto model = qwml::parse(bytes);
  if (!model) return fail(error::Error::format("{}: {}", entry.name, model.error().to_string()));
  if (model->name.empty()) {
    // No model header: a hoop rig, or nothing the court can use.
    if (auto skeleton = qwml::parse_skeleton(bytes)) {
      std::string key = ascii_lower(entry.name);
      while (key.ends_with(".o")) key.resize(key.size() - 2);
      court.skeletons[key] = std::move(*skeleton);
    }
    // Reached with or without a skeleton: an object that is neither model nor rig is passed over
    // without an error.
    return {};
  }
  if (shadow_caster(*model)) {
    court.shadows.push_back(model->name);
    return {};
  }
  court.models.push_back(std::move(*model));
  return {};
}

}  // namespace

// For a hoop model "abcd" the key is "abcds", which add_object() stores for an entry such as
// "ABCDS.O". The pointer leads into the map, so it lasts only as long as the court and that
// element.
const qwml::Skeleton* Court::hoop_skeleton(std::string_view name) const {
  const auto it = skeletons.find(ascii_lower(name) + "s");
  return it == skeletons.end() ? nullptr : &it->second;
}

Result<Court> load(iso::Iso& iso, std::string_view court_id) {
  const std::string id = ascii_upper(court_id);
  const std::string path = "/XF/" + id + ".VIV";
  auto bytes = iso.read(path);
  if (!bytes) {
    if (bytes.error().kind() == error::Error::Kind::NotFound) {
      return fail(error::Error::not_found(fmt::format("court {} ({})", id, path)));
    }
    return fail(bytes.error());
  }
  KOVO_TRY(auto archive, big::Big::parse(*bytes));
  Court court;
  court.id = id;
  for (auto& [name, placement] : hoop_placements(ascii_lower(id))) court.placements.emplace(name, placement);
  const std::uint64_t allowed = kMemberFactor * bytes->size();
  std::uint64_t decoded = 0;
  for (const auto& entry : archive.entries()) {
    const std::string name = ascii_lower(entry.name);
    const bool sheet = name.size() >= 4 && name.ends_with(".ssh");
    const bool object = name.size() >= 2 && name.ends_with(".o");
    if (!sheet && !object) continue;
    // Counted from the entry's stated size before the member is decoded, so the limit stops the
    // work in advance. In a 1000-byte archive, three entries naming one 900-byte member reach 900,
    // 1800 and 2700, and the third fails against 2000.
    decoded += entry.size;
    if (decoded > allowed) {
      return fail(error::Error::format("court {}: members add up to more than {} bytes", id, allowed));
    }
    if (sheet) {
      KOVO_TRY_VOID(add_sheet(court, entry.name, archive.bytes(entry), true));
    } else {
      KOVO_TRY_VOID(add_object(court, entry, archive.bytes(entry)));
    }
  }
  KOVO_TRY(auto shared_bytes, iso.read(kSharedArchive));
  KOVO_TRY(auto shared, big::Big::parse(shared_bytes));
  KOVO_TRY(auto flare, shared.get("flare.ssh"));
  KOVO_TRY_VOID(add_sheet(court, "flare.ssh", flare, false));
  // Has to follow the loop, since a hoop's model may stand anywhere in the archive. Names are
  // compared exactly and the placement keys hold the id in lower case, so a model name in another
  // case does not keep its placement.
  std::erase_if(court.placements, [&](const auto& p) {
    return std::none_of(court.models.begin(), court.models.end(),
                        [&](const qwml::Model& m) { return m.name == p.first; });
  });
  return court;
}

Result<std::pair<qwml::Model, Textures>> ball(iso::Iso& iso, char letter) {
  KOVO_TRY(auto bytes, iso.read(kSharedArchive));
  KOVO_TRY(auto shared, big::Big::parse(bytes));
  const std::string stem = std::string("bal") + letter;
  KOVO_TRY(auto model_bytes, shared.get(stem + ".o"));
  auto model = qwml::parse(model_bytes);
  if (!model) return fail(error::Error::format("{}.o: {}", stem, model.error().to_string()));
  KOVO_TRY(auto sheet_bytes, shared.get(stem + ".ssh"));
  auto sheet = ssh::parse(sheet_bytes);
  if (!sheet) return fail(error::Error::format("{}.ssh: {}", stem, sheet.error().to_string()));
  Textures textures;
  for (auto& t : sheet->textures) {
    std::string name = t.name;
    textures[name] = std::move(t);
  }
  return std::pair{std::move(*model), std::move(textures)};
}

Result<void> add_sheet(Court& court, std::string_view name, bytes::Bytes bytes, bool replace) {
  auto sheet = ssh::parse(bytes);
  if (!sheet) return fail(error::Error::format("{}: {}", name, sheet.error().to_string()));
  court.skipped.insert(court.skipped.end(), sheet->skipped.begin(), sheet->skipped.end());
  for (auto& t : sheet->textures) {
    // Copied before the texture is moved, because the move may empty t.name.
    std::string key = t.name;
    if (replace) {
      court.textures.insert_or_assign(std::move(key), std::move(t));
    } else {
      court.textures.try_emplace(std::move(key), std::move(t));
    }
  }
  return {};
}

// The x offsets differ slightly in size (41.012074 and 41.023125), so neither hoop can be derived
// by mirroring the other.
std::array<std::pair<std::string, Placement>, 2> hoop_placements(std::string_view id) {
  return {{
      {std::string(id) + "d", Placement{{0, 0, 0, 1}, {-41.012074f, 9.3691f, -0.0026f}}},
      {std::string(id) + "b", Placement{{0, 1, 0, 0}, {41.023125f, 9.3691f, -0.0026f}}},
  }};
}

bool hidden_group(std::string_view g) {
  return g.size() >= 5 && (g.ends_with("_riml") || g.ends_with("_rimr"));
}

}  // namespace kovo_assets::court
