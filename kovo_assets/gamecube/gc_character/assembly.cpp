/*
 * Builds one character out of an archive: a recipe becomes an ordered list of models and groups of
 * texture layers, which are read, merged and attached to one main skeleton. V3::assemble drives it
 * in a fixed order: the main skeleton first, because part joints are renumbered to its bones, then
 * the textures, because meshes look up their index, then the models. Two budgets shared by the
 * whole assembly limit the bytes read and vertices built, and the pixels composed. A missing sheet
 * or model leaves a note and the work goes on, while a missing skeleton, a parse error or
 * overspent reads or vertices end it with an error.
 */
#include "kovo_assets/gamecube/gc_character/assembly.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "base/num.hpp"
#include "base/text.hpp"
#include "kovo_assets/art/gsh.hpp"
#include "kovo_assets/gamecube/gc_character/text.hpp"
#include "kovo_assets/gamecube/gc_character/v3.hpp"
#include "kovo_assets/gamecube/qwml_gc/model.hpp"
#include "kovo_assets/gamecube/qwml_gc/skeleton.hpp"

#include <fmt/format.h>

namespace kovo_assets::gc_character {

namespace {

// Empty pieces are kept and there is at least one part, even for an empty string, so callers may
// use front() and back() unchecked: "a__b" gives "a", "" and "b". The parts are views into the
// text passed in, which must outlive them.
std::vector<std::string_view> split(std::string_view s, char at) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t cut = s.find(at);
    parts.push_back(s.substr(0, cut));
    if (cut == std::string_view::npos) return parts;
    s.remove_prefix(cut + 1);
  }
}

bool ends(std::string_view s, std::string_view suffix) {
  // The size test has to come first: with a suffix longer than the text the subtraction would wrap
  // and substr would throw.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Turns a placeholder ending into the sheet name for this recipe's skin or hair. Only the first
// four parts and the ending survive: with skin 3, "a_b_c_d_12_skinfix" becomes "a_b_c_d_skin03".
// Names of fewer than five parts, or with another ending, come back unchanged.
std::string resolved_name(const Recipe& recipe, std::string_view name,
                          const std::vector<std::string_view>& parts) {
  if (parts.size() < 5) return std::string(name);
  const std::string prefix = fmt::format("{}_{}_{}_{}", parts[0], parts[1], parts[2], parts[3]);
  const std::string_view tail = parts.back();
  // Zero counts as the first skin or hair colour, since the sheet numbers built here start at 1.
  const std::uint32_t s = recipe.skin == 0 ? 1 : recipe.skin;
  const std::uint32_t h = recipe.hair_colour == 0 ? 1 : recipe.hair_colour;
  // Without a kid value the kid ending uses the same sheet as "skinfix", so the next test is
  // reached only when kid is not zero.
  if (tail == "skinfix" || (tail == "skinkidfix" && recipe.kid == 0))
    return fmt::format("{}_skin{:02}", prefix, s);
  if (tail == "skinkidfix") return fmt::format("{}_kid{:02}", prefix, s);
  // The text before "hairfix" stays, and the hair number is not padded: "tophairfix" with hair
  // colour 2 and skin 7 ends in "top2b", with skin 6 in "top2a".
  if (tail.size() >= 7 && ends(tail, "hairfix")) {
    return fmt::format("{}_{}{}{}", prefix, tail.substr(0, tail.size() - 7), h, recipe.skin < 7 ? "a" : "b");
  }
  return std::string(name);
}

std::uint8_t channel(float value) {
  // Clamped before the cast, because converting a float outside the target's range is undefined
  // behaviour.
  return static_cast<std::uint8_t>(kovo_base::clamp_number(kovo_base::round_half_away(value), 0.0f, 255.0f));
}

// The first picture of each texture sheet an assembly asks for, read once per name however many
// layers name it.
class Sheets {
 public:
  // A sheet that was found but lacks a texture or a position has neither missing nor picture set;
  // assemble() then skips it without a note.
  struct Sheet {
    bool missing = false;  // the archive has no "<name>.gsh"
    std::optional<ssh::Texture> picture;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
  };

  // The pointer stays valid while more sheets are added, because map nodes do not move; assemble()
  // relies on this when it collects the layers of a group. A missing sheet is remembered too, so
  // it is looked up once, but a read or parse error is returned and not stored.
  template <typename Read>
  Result<const Sheet*> get(Read& read, const std::string& name) {
    if (const auto found = sheets_.find(name); found != sheets_.end()) return &found->second;
    Sheet sheet;
    KOVO_TRY(const auto bytes, read(name + ".gsh"));
    if (!bytes) {
      sheet.missing = true;
    } else {
      KOVO_TRY(gsh::Sheet parsed, gsh::parse(*bytes));
      if (!parsed.textures.empty() && !parsed.positions.empty()) {
        sheet.picture = std::move(parsed.textures.front());
        sheet.x = parsed.positions.front()[0];
        sheet.y = parsed.positions.front()[1];
      }
    }
    return &sheets_.emplace(name, std::move(sheet)).first->second;
  }

 private:
  std::map<std::string, Sheet, std::less<>> sheets_;
};

character::Mesh character_mesh(qwml::Mesh&& mesh, std::string name, std::optional<std::size_t> texture,
                               const std::vector<std::uint16_t>& map) {
  character::Mesh out;
  out.texture = texture;
  out.name = std::move(name);
  out.positions = std::move(mesh.positions);
  out.normals = std::move(mesh.normals);
  out.uvs = std::move(mesh.uvs);
  out.weights = std::move(mesh.weights);
  out.indices = std::move(mesh.indices);
  out.joints = std::move(mesh.joints);
  for (auto& joint : out.joints) {
    // Joints number the part's own bones until here. With a map of {4, 7}, joint 1 becomes 7, and
    // joint 2, past the end, falls to bone 0.
    for (auto& j : joint) j = j < map.size() ? map[j] : 0;
  }
  return out;
}

// What one assembly may read of the archive and build. A recipe may name one part, sheet or
// skeleton thousands of times, and an archive may list one member under thousands of names; real
// characters read a few megabytes of a far larger archive and hold some tens of thousands of
// vertices, so the limits scale with the archive's own size.
class AssemblyBudget {
 public:
  // An archive of 8,000,000 bytes allows 20,194,304 bytes of reads and 2,065,536 vertices. With
  // size 0 the fixed shares remain: 4,194,304 bytes and 65,536 vertices.
  AssemblyBudget(const std::string& id, std::uint64_t archive_bytes)
      : id_(id), reads_(2 * archive_bytes + (std::uint64_t{4} << 20)), vertices_(archive_bytes / 4 + 65536) {}

  Result<void> read(std::size_t bytes) {
    // Compared with what is left, not by adding first, so a huge count cannot wrap. A refused
    // amount is not charged, which keeps read_ at or below reads_; build() works the same way.
    if (bytes > reads_left())
      return fail(error::Error::format("{}: its parts read past {} bytes", id_, reads_));
    read_ += bytes;
    return {};
  }
  Result<void> build(std::size_t vertices) {
    if (vertices > vertices_ - built_)
      return fail(error::Error::format("{}: its parts pass {} vertices", id_, vertices_));
    built_ += vertices;
    return {};
  }

 private:
  std::uint64_t reads_left() const { return reads_ - read_; }
  // Held by reference, so the id must outlive the budget.
  const std::string& id_;
  std::uint64_t reads_;
  std::uint64_t vertices_;
  std::uint64_t read_ = 0;
  std::uint64_t built_ = 0;
};

}  // namespace

// --- Recipe views ------------------------------------------------------------------------------

std::vector<SlotModel> Recipe::models() const {
  struct Group {
    std::string_view slot;
    std::vector<const ModelRef*> models;
  };
  // The vector keeps slots in order of first appearance; the map only finds them again, whatever
  // the case of their letters.
  std::vector<Group> groups;
  std::map<std::string, std::size_t, std::less<>> by_slot;  // lowered slot -> group
  for (const Item& item : items) {
    if (kovo_base::equal_ignoring_ascii_case(item.slot, "blink")) continue;
    for (const ModelRef& model : item.models) {
      const auto [at, added] = by_slot.try_emplace(kovo_base::ascii_lower(item.slot), groups.size());
      if (added) groups.push_back({item.slot, {}});
      groups[at->second].models.push_back(&model);
    }
  }
  std::vector<SlotModel> out;
  for (const Group& g : groups) {
    // A slot with several models drops its first: A, B, C gives B, C, while a lone A stays. The
    // results point into this recipe's items, so the recipe must outlive them.
    for (std::size_t i = g.models.size() >= 2 ? 1 : 0; i < g.models.size(); ++i)
      out.push_back({g.slot, g.models[i]});
  }
  return out;
}

std::map<std::string, std::vector<TextureLayer>> Recipe::texture_layers() const {
  std::map<std::string, std::vector<TextureLayer>> groups;
  for (const Item& item : items) {
    for (const TextureRef& texture : item.textures) {
      if (!texture.name) continue;
      const std::string_view name = *texture.name;
      const auto parts = split(name, '_');
      // The group is the first four characters of the first part and the order is the last part
      // but one, both taken from the name before its ending is resolved: "face_a_b_c_12_skinfix"
      // goes to group "face" with order 12.
      const std::string group(detail::first_characters(parts.front(), 4));
      const std::int32_t order =
          parts.size() == 1 ? 0 : detail::signed_decimal(parts[parts.size() - 2]).value_or(0);
      groups[group].push_back({order, resolved_name(*this, name, parts)});
    }
  }
  for (auto& [group, layers] : groups) {
    // Stable, so layers of equal order keep the recipe's order; compose() draws later layers over
    // earlier ones.
    std::stable_sort(layers.begin(), layers.end(),
                     [](const TextureLayer& a, const TextureLayer& b) { return a.order < b.order; });
  }
  return groups;
}

// --- Shared pieces -----------------------------------------------------------------------------

std::vector<std::uint16_t> bone_map(std::span<const qwml::Bone> part, std::span<const qwml::Bone> main) {
  std::vector<std::uint16_t> map;
  map.reserve(part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    const auto same = std::find_if(main.begin(), main.end(), [&](const qwml::Bone& b) {
      return kovo_base::equal_ignoring_ascii_case(b.name, part[i].name);
    });
    std::size_t index = 0;
    if (same != main.end()) {
      index = static_cast<std::size_t>(same - main.begin());
    } else if (part.size() == main.size() && i < main.size()) {
      index = i;
    }
    map.push_back(static_cast<std::uint16_t>(index));
  }
  return map;
}

// The first model that is not shorts and names a skeleton decides, so the order that models()
// returns matters here.
std::string main_skeleton_name(std::span<const SlotModel> models) {
  for (const SlotModel& m : models) {
    if (!m.model->shorts && m.model->skeleton) return *m.model->skeleton;
  }
  return "skeleton";
}

CanvasSize canvas_size(std::span<const Placed> layers) {
  CanvasSize size;
  for (const Placed& l : layers) {
    // The canvas starts at (0, 0) whatever the offsets: a 64x32 picture at (16, 8) needs 80x40.
    size.width = std::max(size.width, std::uint32_t{l.x} + l.picture->width);
    size.height = std::max(size.height, std::uint32_t{l.y} + l.picture->height);
  }
  return size;
}

// Takes all or nothing: a refused canvas leaves both totals as they were, so a smaller one may
// still fit later.
bool CompositionBudget::take(CanvasSize canvas, std::span<const Placed> layers) {
  const std::uint64_t pixels = std::uint64_t{canvas.width} * canvas.height;
  // Counted apart from the canvas because stacked layers cost work without enlarging it: ten
  // 256x256 layers at one spot compose 65,536 pixels but draw 655,360.
  std::uint64_t drawn = 0;
  for (const Placed& l : layers) drawn += std::uint64_t{l.picture->width} * l.picture->height;
  if (canvas.width > kMaxCanvasSide || canvas.height > kMaxCanvasSide ||
      composed_ + pixels > kMaxComposedPixels || drawn_ + drawn > kMaxDrawnPixels) {
    return false;
  }
  composed_ += pixels;
  drawn_ += drawn;
  return true;
}

// Draws the layers in the order given. It checks no limit itself, so assemble() asks
// CompositionBudget first.
character::Texture compose(std::string name, std::span<const Placed> layers) {
  const CanvasSize size = canvas_size(layers);
  character::Texture out;
  out.name = std::move(name);
  out.width = size.width;
  out.height = size.height;
  out.rgba.assign(std::size_t{size.width} * size.height * 4, 0);
  for (const Placed& l : layers) {
    const ssh::Texture& p = *l.picture;
    if (p.width == 0 || p.height == 0) continue;
    for (std::uint32_t r = 0; r < p.height; ++r) {
      const std::uint8_t* src = p.rgba.data() + std::size_t{r} * p.width * 4;
      // The offset uses the canvas width for rows, while src steps by the picture's own width.
      // canvas_size() covered every layer, so the row stays inside the canvas.
      std::uint8_t* dst = out.rgba.data() + (std::size_t{l.y + r} * size.width + l.x) * 4;
      for (std::uint32_t c = 0; c < p.width; ++c, src += 4, dst += 4) {
        const float a = static_cast<float>(src[3]) / 255.0f;
        const float b = static_cast<float>(dst[3]) / 255.0f;
        const float keep = 1.0f - a;
        for (int k = 0; k < 3; ++k) {
          // Colour is weighted by the source alpha alone: 200 at alpha 51 over 100 gives 100 * 0.8
          // + 200 * 0.2 = 120.
          dst[k] = channel(static_cast<float>(dst[k]) * keep + static_cast<float>(src[k]) * a);
        }
        // Coverage adds up: alpha 128 over alpha 128 gives 192.
        dst[3] = channel((b * keep + a) * 255.0f);
      }
    }
  }
  // Canvas that no layer covers still has alpha 0, so gaps make the texture translucent too.
  for (std::size_t i = 3; i < out.rgba.size(); i += 4) {
    if (out.rgba[i] != 255) {
      out.translucent = true;
      break;
    }
  }
  return out;
}

// --- The third title's assembly ------------------------------------------------------------------

Result<character::Character> V3::assemble(gcdisc::GcDisc& disc, const CharacterInfo& entry, Look look) const {
  KOVO_TRY(const Recipe recipe, this->recipe(entry, look));
  // These entries point into recipe, which therefore has to live until the last model is read.
  const std::vector<SlotModel> models = recipe.models();
  const std::string main_name = main_skeleton_name(models);
  const auto archive_stat = disc.stat(kV3Archive);
  AssemblyBudget budget_of_parts(entry.id, archive_stat ? archive_stat->size : 0);
  // Every archive read of this assembly goes through the budget.
  auto read = [&](const std::string& name) -> Result<std::optional<std::vector<std::uint8_t>>> {
    // The parameter entry hides the method of that name, hence this->. An absent member costs
    // nothing; one that is found is charged at its full size.
    KOVO_TRY(auto bytes, this->entry(disc, name));
    if (bytes) KOVO_TRY_VOID(budget_of_parts.read(bytes->size()));
    return bytes;
  };
  auto read_skeleton = [&](const std::string& name) -> Result<std::vector<qwml::Bone>> {
    KOVO_TRY(const auto bytes, read(name + ".o"));
    if (!bytes) return fail(error::Error::not_found("skeleton " + name));
    return qwml_gc::parse_skeleton(*bytes);
  };
  character::Character out;
  KOVO_TRY(out.bones, read_skeleton(main_name));
  if (character::bind_mismatch(out.bones) > 0.001f) {
    character::rigid_bind_pose(out.bones);
    out.notes.push_back(fmt::format("{}: bones made rigid at the bind pose", main_name));
  }

  // Textures, one picture per group, in the byte order of the group names.
  std::map<std::string, std::size_t, std::less<>> texture_index;
  Sheets sheets;
  CompositionBudget budget;
  for (const auto& [group, layers] : recipe.texture_layers()) {
    std::vector<Placed> placed;
    for (const TextureLayer& layer : layers) {
      KOVO_TRY(const Sheets::Sheet* sheet, sheets.get(read, layer.name));
      if (sheet->missing) {
        out.notes.push_back(fmt::format("no texture {}.gsh", layer.name));
      } else if (sheet->picture) {
        placed.push_back({&*sheet->picture, sheet->x, sheet->y});
      }
    }
    // A group without pictures gets no index, so meshes that name it end up without a texture.
    if (placed.empty()) continue;
    character::Texture picture;
    // A lone picture at the origin already is the finished texture, so it skips both the blending
    // and the composition budget.
    if (placed.size() == 1 && placed[0].x == 0 && placed[0].y == 0) {
      picture = character::Texture::from_ssh(group, *placed[0].picture);
    } else {
      const CanvasSize size = canvas_size(placed);
      // An oversized texture costs the character only that texture: it is noted and left out.
      if (!budget.take(size, placed)) {
        out.notes.push_back(fmt::format("texture {} is {}x{}", group, size.width, size.height));
        continue;
      }
      picture = compose(group, placed);
    }
    // Stored before the push, when the list's size equals the index the picture is about to get.
    texture_index.emplace(group, out.textures.size());
    out.textures.push_back(std::move(picture));
  }

  // Model parts, skinned onto the main bones.
  std::map<std::string, std::vector<qwml::Bone>, std::less<>> part_skeletons;
  for (const SlotModel& sm : models) {
    const ModelRef& model = *sm.model;
    KOVO_TRY(const auto bytes, read(model.name + ".o"));
    if (!bytes) {
      out.notes.push_back(fmt::format("no model {}.o", model.name));
      continue;
    }
    auto parsed = qwml_gc::parse(*bytes);
    if (!parsed) return fail(error::Error::format("{}: {}", model.name, parsed.error().to_string()));
    if (parsed->undecoded_count > 0) {
      out.notes.push_back(
          fmt::format("no decode for {} of {}'s batches", parsed->undecoded_count, model.name));
    }
    const std::string& part_name = model.skeleton ? *model.skeleton : main_name;
    // Parts that share a skeleton read it once. The main skeleton is not in this cache at the
    // start, so the first part that uses it reads and charges it again.
    auto bones = part_skeletons.find(part_name);
    if (bones == part_skeletons.end()) {
      KOVO_TRY(auto part_bones, read_skeleton(part_name));
      bones = part_skeletons.emplace(part_name, std::move(part_bones)).first;
    }
    std::size_t vertices = 0;
    for (const qwml::Mesh& mesh : parsed->meshes) vertices += mesh.positions.size();
    // Charged for the whole model before any of its meshes is moved into the character.
    KOVO_TRY_VOID(budget_of_parts.build(vertices));
    const std::vector<std::uint16_t> map = bone_map(bones->second, out.bones);
    for (qwml::Mesh& mesh : parsed->meshes) {
      const std::string texture_name = mesh.texture.value_or("");
      // The mesh's texture name must equal a group name exactly, including case; otherwise the
      // mesh is kept without a texture.
      const auto index = texture_index.find(texture_name);
      const std::optional<std::size_t> texture =
          index == texture_index.end() ? std::nullopt : std::optional<std::size_t>(index->second);
      out.meshes.push_back(character_mesh(
          std::move(mesh), fmt::format("{}/{}/{}", sm.slot, model.name, texture_name), texture, map));
    }
  }

  out.id = entry.id;
  out.name = entry.name;
  if (entry.height_in) out.height_in = static_cast<float>(*entry.height_in);
  return out;
}

}  // namespace kovo_assets::gc_character
