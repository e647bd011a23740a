/*
 * Builds the complete look of one player from the disc archives: posed-neutral models, pictures
 * keyed by texture name, mesh groups to show and scales. Both look_dressed overloads end in dress,
 * which swaps in a roster edit if there is one and hands over to one of three dressers, chosen by
 * the kind of model the player has. The dressers fetch entries through Archive and store pictures
 * through insert, and one Budget shared by both weighs the bytes copied against the bytes read.
 * Pictures are replaced by name, so the order of inserts decides which one stays.
 */
#include "kovo_assets/models/player.hpp"

#include <algorithm>
#include <variant>

#include "kovo_assets/db/models.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/models/qwml/morph.hpp"
#include "kovo_assets/roster/roster_edits.hpp"

namespace kovo_assets::player {

namespace {

constexpr std::size_t kKitTeams = 29;

// The pictures a look copies in may take this many bytes per byte of the entries read for it, plus
// a constant. A picture is copied once per name it is bound under: every texture name of an
// accessory's meshes takes the accessory's picture, so a model of many meshes naming textures of
// their own would copy one picture once each.
constexpr std::uint64_t kPictureFactor = 16;
// The constant is 32 MiB, so a look that has read 1 MiB of entries may copy 16 + 32 = 48 MiB of
// pictures.
constexpr std::uint64_t kPictureAllowance = std::uint64_t{32} << 20;

// What one look has read and copied so far.
struct Budget {
  std::string who;  // the player's name, for the message
  std::uint64_t read = 0;
  std::uint64_t copied = 0;

  // Must run before the copy it pays for, so that a refused picture is never allocated. The limit
  // grows with `read`, which is why an entry has to be read before its pictures are charged. A
  // picture that replaces another of the same name is charged as well; nothing is given back.
  [[nodiscard]] Result<void> copy(const ssh::Texture& picture) {
    copied += picture.rgba.size() + (picture.indices ? picture.indices->size() : 0) + picture.name.size();
    const std::uint64_t allowed = kPictureFactor * read + kPictureAllowance;
    if (copied <= allowed) return {};
    return fail(error::Error::format("textures of {} take more than {} bytes", who, allowed));
  }
};

// One archive's entry table and the disc it lives on.
struct Archive {
  iso::Iso& iso;
  std::string_view path;
  // The span and the references own nothing: the table, the path's text, the disc and the budget
  // must outlive the Archive.
  std::span<const big::BigEntry> entries;
  Budget& budget;

  Result<std::vector<std::uint8_t>> read(std::size_t n) const {
    if (n >= entries.size()) return fail(error::Error::not_found(fmt::format("{} entry {}", path, n)));
    // Charged from the table's size before the read, so a read that fails still counts. The method
    // can be const because the budget is held by reference.
    budget.read += entries[n].size;
    return iso.read_range(path, entries[n].offset, entries[n].size);
  }
  Result<qwml::Model> model(std::size_t n) const {
    KOVO_TRY(auto bytes, read(n));
    auto m = qwml::parse(bytes);
    if (!m) return fail(error::Error::format("{} entry {}: {}", path, n, m.error().to_string()));
    return std::move(*m);
  }
  Result<ssh::Sheet> sheet(std::size_t n) const {
    KOVO_TRY(auto bytes, read(n));
    auto s = ssh::parse(bytes);
    if (!s) return fail(error::Error::format("{} entry {}: {}", path, n, s.error().to_string()));
    return std::move(*s);
  }
};

// An archive's table read before, or its failure to read.
using Table = Result<std::vector<big::BigEntry>>;

// Picture `n` of a sheet, or picture 0 when `n` is past the end; none for an empty sheet.
const ssh::Texture* picture_or_first(const ssh::Sheet& sheet, std::size_t n) {
  // The pointer leads into the sheet, so the sheet must stay alive while it is used.
  if (sheet.textures.empty()) return nullptr;
  return &sheet.textures[n < sheet.textures.size() ? n : 0];
}

// Stored under `name`, which may differ from the picture's own name; an earlier picture under that
// key is replaced.
Result<void> insert(Budget& budget, Look& look, const std::string& name, const ssh::Texture& texture) {
  KOVO_TRY_VOID(budget.copy(texture));
  look.textures[name] = texture;
  return {};
}

Result<void> insert_all(Budget& budget, Look& look, const ssh::Sheet& sheet) {
  for (const auto& t : sheet.textures) KOVO_TRY_VOID(insert(budget, look, t.name, t));
  return {};
}

Result<void> dress_league(const Archive& a, Look& look, const db::Player& p, const db::StockModel& s,
                          bool second_kit, std::uint32_t shorts_pick) {
  const std::string name = p.name();
  KOVO_TRY(auto body, a.model(s.body[0]));
  KOVO_TRY(auto head_bytes, a.read(s.record_entries[0]));
  auto head = morph::parse(head_bytes);
  if (!head) return fail(error::Error::format("morph target of {}: {}", name, head.error().to_string()));
  // The morph reshapes the body in place at full weight, so it has to come before the body is
  // moved into the look.
  KOVO_TRY_VOID(head->apply(body, 1.0f));
  look.models.push_back(std::move(body));

  KOVO_TRY(auto shorts, a.sheet(s.team_entry));
  if (!shorts.textures.empty()) {
    const std::size_t count = shorts.textures.size();
    // A pick past the end wraps round: with 4 pictures, pick 6 gives 6 % 4 = 2. The check for an
    // empty sheet above also keeps the remainder from dividing by zero.
    KOVO_TRY_VOID(insert(a.budget, look, "shor",
                         shorts.textures[shorts_pick < count ? shorts_pick : shorts_pick % count]));
  }
  // Parts without a model only bring a picture for the headband mesh already in the body's groups.
  // If there are several, the last picture stays; the group is shown even when the sheet is empty.
  for (const auto& part : s.parts) {
    if (part.model) continue;
    KOVO_TRY(auto sheet, a.sheet(part.part));
    if (const auto* t = picture_or_first(sheet, static_cast<std::size_t>(part.value))) {
      KOVO_TRY_VOID(insert(a.budget, look, "hdbd", *t));
    }
    look.shown.emplace_back("HEADBAND");
  }
  for (const auto& part : s.parts) {
    if (!part.model) continue;
    KOVO_TRY(auto model, a.model(*part.model));
    KOVO_TRY(auto sheet, a.sheet(part.part));
    if (const auto* t = picture_or_first(sheet, static_cast<std::size_t>(part.value))) {
      // One picture serves the whole accessory: it is bound under the texture name of each mesh
      // that has one, and charged each time.
      for (const auto& mesh : model.meshes) {
        if (mesh.texture) KOVO_TRY_VOID(insert(a.budget, look, *mesh.texture, *t));
      }
    }
    look.models.push_back(std::move(model));
  }
  if (s.alt) look.shown.emplace_back("zdreds");
  // The main sheet comes last: its pictures win over accessory pictures of the same name.
  KOVO_TRY(auto main, a.sheet(second_kit ? s.record_entries[4] : s.record_entries[3]));
  return insert_all(a.budget, look, main);
}

Result<void> dress_fixed(const Archive& a, Look& look, const db::FixedModel& f, bool second_kit) {
  KOVO_TRY(auto model, a.model(f.entries[0]));
  look.models.push_back(std::move(model));
  KOVO_TRY(auto sheet, a.sheet(second_kit ? f.entries[2] : f.entries[1]));
  return insert_all(a.budget, look, sheet);
}

// `parts` is the parts archive's table read before, or none to read it here.
Result<void> dress_created(iso::Iso& iso, const Table* parts, Budget& budget, Look& look, const db::Player& p,
                           const db::CreatedModel& c, bool second_kit, std::optional<std::size_t> kit_team) {
  const std::string name = p.name();
  Recipe r = recipe(c.look);
  // A kit team of 29 or more is ignored, and a team for which the player has no created model
  // leaves the recipe of his own look in place.
  if (kit_team && *kit_team < kKitTeams) {
    if (auto side = p.created_model(*kit_team, second_kit ? 1 : 0)) r = recipe(*side);
  }
  const Table read = parts ? Table() : big::read_index(iso, kPartsArchive);
  // Binds to whichever table is in use without copying it; `read` stays in scope so that the
  // Archive's span remains valid when the table was read here.
  const Table& table = parts ? *parts : read;
  if (!table) return fail(table.error());
  const Archive a{iso, kPartsArchive, *table, budget};
  KOVO_TRY(auto body, a.model(r.body));
  // The morphs that are set are applied one after another to the same body, each working on the
  // result of the one before.
  for (const auto& m : r.morphs) {
    if (!m) continue;
    KOVO_TRY(auto bytes, a.read(*m));
    auto morph = morph::parse(bytes);
    if (!morph)
      return fail(error::Error::format("morph target {} of {}: {}", *m, name, morph.error().to_string()));
    KOVO_TRY_VOID(morph->apply(body, 1.0f));
  }
  look.models.push_back(std::move(body));
  if (r.extra_model) {
    KOVO_TRY(auto extra, a.model(*r.extra_model));
    look.models.push_back(std::move(extra));
  }
  for (const auto& s : r.sheets) {
    if (!s) continue;
    KOVO_TRY(auto sheet, a.sheet(*s));
    for (const auto& t : sheet.textures) {
      // A later sheet replaces same-named pictures of an earlier one.
      KOVO_TRY_VOID(insert(budget, look, t.name, t));
      if (t.name == "glas") look.shown.emplace_back("zzGlasses");
    }
  }
  if (auto shirt = look.textures.find("shir"); shirt != look.textures.end()) {
    // The local copy keeps the source independent of the map while entries are added to it. Names
    // that already have a picture keep it, so "shir" only fills gaps under the other names.
    const ssh::Texture copy = shirt->second;
    for (const char* n : {"jers", "shir", "tank"}) {
      if (look.textures.contains(n)) continue;
      KOVO_TRY_VOID(budget.copy(copy));
      look.textures.emplace(n, copy);
    }
  }
  // Takes just the first picture of the entry's sheet and files it under `as`. It runs after the
  // recipe's sheets, so its picture wins over one they stored under that name.
  auto single = [&](std::optional<std::size_t> entry, const char* as) -> Result<void> {
    if (!entry) return {};
    KOVO_TRY(auto sheet, a.sheet(*entry));
    if (!sheet.textures.empty()) KOVO_TRY_VOID(insert(budget, look, as, sheet.textures.front()));
    return {};
  };
  KOVO_TRY_VOID(single(r.hair, "hair"));
  KOVO_TRY_VOID(single(r.beard, "berd"));
  KOVO_TRY_VOID(single(r.shoe, "shoe"));
  if (r.beard) look.shown.emplace_back("zzBeard");
  return {};
}

}  // namespace

Recipe recipe(const db::CreatedLook& l) {
  Recipe r;
  r.body = l.f;
  r.extra_model = l.a;
  // The order matters here and in `sheets`: dress_created goes through both arrays from front to
  // back.
  r.morphs = {l.g, l.b, l.h};
  r.sheets = {l.i, l.e, l.k};
  r.hair = l.c;
  r.beard = l.d;
  r.shoe = l.j;
  return r;
}

namespace {

// A look from the player archive's table and, when read before, the parts archive's.
Result<Look> dress(iso::Iso& iso, const Table& players, const Table* parts, const db::Player& given,
                   bool second_kit, std::optional<std::size_t> kit_team, std::uint32_t shorts_pick) {
  const auto replacement = roster_edits::look_for(given);
  // `p` may refer into `replacement`, which therefore has to live until the look is finished. From
  // here on the name, scales and model all come from `p`, not from `given`.
  const db::Player& p = replacement ? *replacement : given;
  Budget budget{p.name()};
  // Checked before the kind of model is known, so a failed player table also stops a created
  // player, whose entries come from the parts archive.
  if (!players) return fail(players.error());
  const Archive archive{iso, kPlayerArchive, *players, budget};
  Look look;
  look.height_scale = db::model_scale_mul(static_cast<float>(p.heightIn), 1.2f) / 78.0f;
  look.body_scale = p.native_body_scale();
  look.head_scale = p.native_head_scale();
  const auto source = p.model();
  if (!source) return fail(error::Error::format("{} has no model", p.name()));
  if (const auto* s = std::get_if<db::StockModel>(&*source)) {
    KOVO_TRY_VOID(dress_league(archive, look, p, *s, second_kit, shorts_pick));
  } else if (const auto* f = std::get_if<db::FixedModel>(&*source)) {
    KOVO_TRY_VOID(dress_fixed(archive, look, *f, second_kit));
  } else {
    // std::get relies on the variant having no fourth kind; another alternative would need its own
    // branch, or this would throw.
    KOVO_TRY_VOID(dress_created(iso, parts, budget, look, p, std::get<db::CreatedModel>(*source), second_kit,
                                kit_team));
  }
  return look;
}

}  // namespace

Archives Archives::read(iso::Iso& iso) {
  // Failures are kept inside the tables instead of being returned, so an unreadable parts archive
  // only fails the looks that need it.
  return Archives{big::read_index(iso, kPlayerArchive), big::read_index(iso, kPartsArchive)};
}

Result<Look> look_dressed(iso::Iso& iso, const db::Player& player, bool second_kit,
                          std::optional<std::size_t> kit_team, std::uint32_t shorts_pick) {
  // With a null parts table, dress_created reads that table itself, and only for a created player.
  return dress(iso, big::read_index(iso, kPlayerArchive), nullptr, player, second_kit, kit_team, shorts_pick);
}

Result<Look> look_dressed(iso::Iso& iso, const Archives& archives, const db::Player& player, bool second_kit,
                          std::optional<std::size_t> kit_team, std::uint32_t shorts_pick) {
  return dress(iso, archives.players, &archives.parts, player, second_kit, kit_team, shorts_pick);
}

Result<qwml::Skeleton> skeleton(iso::Iso& iso) {
  Budget budget;
  KOVO_TRY(const auto entries, big::read_index(iso, kSkeletonArchive));
  const Archive a{iso, kSkeletonArchive, entries, budget};
  if (a.entries.size() <= kSkeletonEntry) return fail(error::Error::not_found("player skeleton"));
  KOVO_TRY(auto bytes, a.read(kSkeletonEntry));
  return qwml::parse_skeleton(bytes);
}

Result<qwml::Model> Parts::model(iso::Iso& iso, std::string_view name) const {
  const auto it = index.find(std::string(name));
  if (it == index.end()) return fail(error::Error::not_found(fmt::format("player model {}", name)));
  // The name index and the entry table are separate, so a position found by name is still checked
  // against the table.
  if (it->second >= entries.size()) {
    return fail(error::Error::not_found(fmt::format("{} entry {}", kPartsArchive, it->second)));
  }
  const auto& e = entries[it->second];
  KOVO_TRY(auto bytes, iso.read_range(kPartsArchive, e.offset, e.size));
  auto m = qwml::parse(bytes);
  if (!m) return fail(error::Error::format("{}: {}", name, m.error().to_string()));
  return std::move(*m);
}

std::optional<std::string> model_name(bytes::Bytes object) {
  static constexpr std::string_view kMarker = "__Model:::";
  const std::string_view text(reinterpret_cast<const char*>(object.data()), object.size());
  const std::size_t at = text.find(kMarker);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t start = at + kMarker.size();
  // The name runs from the end of the first marker to the next NUL: a marker at 4 is 10 bytes
  // long, so the name starts at 14. Without a closing NUL there is no name, while a NUL right
  // after the marker gives an empty one.
  const std::size_t end = text.find('\0', start);
  if (end == std::string_view::npos) return std::nullopt;
  return bytes::latin1(object.subspan(start, end - start));
}

bool Look::shows(std::string_view group) const {
  // `shown` can only add groups; one that is visible by default cannot be hidden through it.
  if (default_groups(group)) return true;
  return std::find(shown.begin(), shown.end(), group) != shown.end();
}

bool default_groups(std::string_view g) {
  // Has to precede the prefix test, which would hide these two with the other AL and AR groups.
  // "zzBeard", for example, stays hidden until a look lists it.
  if (g == "ALrelax" || g == "ARrelax") return true;
  if (g.size() >= 2 && (g.starts_with("AL") || g.starts_with("AR") || g.starts_with("zz"))) return false;
  return g != "zdreds" && g != "HEADBAND";
}

}  // namespace kovo_assets::player
