#include "kovo_assets/models/qwml/model.hpp"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "kovo_assets/models/qwml/object.hpp"
#include "kovo_assets/models/qwml/vif.hpp"

namespace kovo_assets::qwml {

namespace {

using error::Error;

constexpr std::string_view kModel = "__Model:::";
constexpr std::string_view kBox = "__BBOX:::";
constexpr std::string_view kTexture = "__QWML::TAR:::";
constexpr std::string_view kMicrocode = "0__QWMLMicroCode";
constexpr std::string_view kSkeleton = "__Skeleton:::";
constexpr std::string_view kBone = "__Bone:::";
constexpr std::uint32_t kMaxParts = 1024;
constexpr std::uint32_t kMaxBones = 256;
constexpr std::uint32_t kMaxBoneTable = 64;
constexpr std::size_t kBoneRecord = 112;
// How far after a call tag its bone-table marker may lie.
constexpr std::size_t kMarkerReach = 512;

const Symbol* first_data_symbol(const Object& object, std::string_view prefix) {
  for (const Symbol& s : object.symbols) {
    if (s.section == object.data_section && s.name.starts_with(prefix)) return &s;
  }
  return nullptr;
}

std::optional<std::uint32_t> pointer_at(const Object& object, std::uint64_t location) {
  if (location > 0xFFFFFFFFu) return std::nullopt;
  const auto found = object.pointers.find(static_cast<std::uint32_t>(location));
  if (found == object.pointers.end()) return std::nullopt;
  return found->second;
}

Result<std::uint32_t> follow(const Object& object, std::uint64_t location) {
  const auto target = pointer_at(object, location);
  if (!target) return fail(Error::format("no pointer at {:#x}", location));
  return *target;
}

Result<void> expect_word(bytes::Bytes data, std::size_t at, std::uint32_t want) {
  KOVO_TRY(const std::uint32_t word, bytes::u32_le(data, at));
  if (word != want) return fail(Error::format("word {:#x} at {:#x}", word, at));
  return {};
}

// Names of parts or textures, each kept once and referred to by index, so that many calls (or
// part-table entries) naming one long name cost its length once.
struct Names {
  std::vector<std::string_view> text;  // by index, in first-seen order
  std::map<std::string_view, std::uint32_t> index;

  std::uint32_t id(std::string_view name) {
    const auto [at, added] = index.try_emplace(name, static_cast<std::uint32_t>(text.size()));
    if (added) text.push_back(name);
    return at->second;
  }
};

// Bytes of names a model may read or copy, each kind on its own: four times the object plus
// 64 KiB. A real model stores each name once and uses it a few times.
std::size_t name_budget(std::size_t object_bytes) { return 4 * object_bytes + (std::size_t{64} << 10); }

// The header's part names (stored bytes, Latin-1) and, per call-tag offset, the index of the name
// of the part it draws.
struct PartTable {
  Names names;
  std::map<std::uint32_t, std::uint32_t> calls;
};

Result<PartTable> read_part_names(const Object& object, std::uint32_t m, std::size_t budget) {
  const bytes::Bytes data = object.data;
  KOVO_TRY(const std::uint32_t parts, bytes::u32_le(data, std::size_t{m} + 156));
  if (parts > kMaxParts) return fail(Error::format("{} parts", parts));
  KOVO_TRY(const std::uint32_t names, follow(object, std::uint64_t{m} + 160));
  KOVO_TRY(const std::uint32_t commands, follow(object, std::uint64_t{m} + 204));
  KOVO_TRY_VOID(expect_word(data, commands, 0xA0000000u));
  PartTable table;
  // Name offset -> name index: a name shared by parts is read once.
  std::map<std::uint32_t, std::uint32_t> read_at;
  Strings strings(data);
  std::size_t name_bytes = 0;
  std::size_t q = std::size_t{commands} + 12;
  for (std::size_t i = 0; i < parts; ++i) {
    KOVO_TRY(const std::uint32_t name_at, follow(object, std::uint64_t{names} + 4 * i));
    auto known = read_at.find(name_at);
    if (known == read_at.end()) {
      KOVO_TRY(const bytes::Bytes stored, strings.at(name_at));
      const std::string_view name(reinterpret_cast<const char*>(stored.data()), stored.size());
      name_bytes += name.size();
      if (name_bytes > budget) return fail(Error::format("part names hold more than {} bytes", budget));
      known = read_at.emplace(name_at, table.names.id(name)).first;
    }
    const std::uint32_t name = known->second;
    KOVO_TRY_VOID(expect_word(data, q, 0xA0000001u));
    KOVO_TRY(const std::uint32_t k, bytes::u32_le(data, q + 8));
    if (k / 2 > data.size() / 8) return fail(Error::format("{} entries", k / 2));
    q += 12;
    for (std::size_t e = 0; e < k / 2; ++e) {
      KOVO_TRY_VOID(expect_word(data, q, 0xA000FFFFu));
      KOVO_TRY(const std::uint32_t first, follow(object, std::uint64_t{q} + 4));
      KOVO_TRY(const std::uint32_t second, follow(object, first));
      KOVO_TRY(const std::uint32_t c, follow(object, second));
      if (c < 16) return fail(Error::format("call at {:#x}", c));
      table.calls[c - 16] = name;
      q += 8;
    }
  }
  return table;
}

template <std::size_t N>
std::optional<std::array<float, N>> floats_at(bytes::Bytes data, std::size_t at) {
  std::array<float, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    auto v = bytes::f32_le(data, at + 4 * i);
    if (!v) return std::nullopt;
    out[i] = *v;
  }
  return out;
}

// "tar_skin_02" names the texture "skin": no "tar_" in front, no "_" + digits at the end.
std::string_view texture_name(std::string_view rest) {
  if (rest.starts_with("tar_")) rest.remove_prefix(4);
  const auto underscore = rest.rfind('_');
  if (underscore != std::string_view::npos && underscore + 1 < rest.size() &&
      std::all_of(rest.begin() + static_cast<std::ptrdiff_t>(underscore) + 1, rest.end(),
                  [](char ch) { return ch >= '0' && ch <= '9'; })) {
    rest = rest.substr(0, underscore);
  }
  return rest;
}

struct TextureRef {
  std::uint32_t location;
  std::uint32_t texture;  // index into the texture names
};

// The texture references of `.data`, by location; their names go into `names`.
std::vector<TextureRef> texture_refs(const Object& object, Names& names) {
  std::map<std::uint32_t, std::uint32_t> textures;
  for (const Symbol& s : object.symbols) {
    if (s.section == object.data_section && s.name.starts_with(kTexture)) {
      textures[s.value] = names.id(texture_name(std::string_view(s.name).substr(kTexture.size())));
    }
  }
  std::vector<TextureRef> refs;
  for (const auto& [location, target] : object.pointers) {
    const auto texture = textures.find(target);
    if (texture == textures.end() || location < 4) continue;
    const auto before = bytes::u32_le(object.data, location - 4);
    if (before && *before == 14) refs.push_back({location, texture->second});
  }
  std::sort(refs.begin(), refs.end(),
            [](const TextureRef& a, const TextureRef& b) { return a.location < b.location; });
  return refs;
}

struct CallTag {
  std::uint32_t at;
  std::uint32_t start;
};

std::vector<CallTag> call_tags(const Object& object, const std::map<std::uint32_t, std::uint32_t>& parts) {
  std::vector<CallTag> calls;
  for (std::size_t o = 0; o + 16 <= object.data.size(); o += 16) {
    if ((bytes::load_u32_le(object.data.data() + o) & 0x7FFF0000u) != 0x50000000u) continue;
    const auto start = pointer_at(object, o + 4);
    if (!start) continue;
    if (!parts.empty() && !parts.contains(static_cast<std::uint32_t>(o))) continue;
    calls.push_back({static_cast<std::uint32_t>(o), *start});
  }
  return calls;
}

// The bone table that follows the call tag at `o` (before `next`), if its marker is there.
std::optional<std::vector<std::uint16_t>> marked_bone_table(const Object& object, std::uint64_t o,
                                                            std::uint64_t next) {
  const bytes::Bytes data = object.data;
  // A marker is two words: none starts within 8 bytes of the data's end. The last call's reach
  // often runs past the end, and the scan stops there instead of failing a read at every word.
  const std::uint64_t last = data.size() >= 8 ? data.size() - 7 : 0;
  const std::uint64_t end = std::min({o + kMarkerReach, next, last});
  for (std::uint64_t w = o + 16; w < end; w += 4) {
    const std::uint32_t word = bytes::load_u32_le(data.data() + w);
    const std::uint32_t kind = bytes::load_u32_le(data.data() + w + 4);
    if (word != 0x0E000000u || ((kind >> 24) != 9 && (kind >> 24) != 11)) continue;
    const bool long_form = (kind >> 24) == 9;
    const auto count = bytes::u32_le(data, w + (long_form ? 16 : 12));
    const auto table = pointer_at(object, w + (long_form ? 20 : 16));
    if (!count || !table || *count > kMaxBoneTable) return std::nullopt;
    auto bones = bone_list(data, *table, *count);
    if (!bones) return std::nullopt;
    return std::move(*bones);
  }
  return std::nullopt;
}

// The meshes of a model by (part, texture) name index, in order of first use. Each new mesh
// copies its names; more name bytes than the budget in all fail the model.
class MeshIndex {
 public:
  MeshIndex(const Names& parts, const Names& textures, std::size_t budget)
      : parts_(parts), textures_(textures), budget_(budget) {}

  Result<Mesh*> mesh_for(Model& model, std::optional<std::uint32_t> part,
                         std::optional<std::uint32_t> texture) {
    const auto [at, added] = index_.try_emplace({part, texture}, model.meshes.size());
    if (!added) return &model.meshes[at->second];
    Mesh& mesh = model.meshes.emplace_back();
    if (part) {
      const std::string_view raw = parts_.text[*part];
      mesh.part = bytes::latin1({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()});
      copied_ += mesh.part->size();
    }
    if (texture) {
      mesh.texture = std::string(textures_.text[*texture]);
      copied_ += mesh.texture->size();
    }
    if (copied_ > budget_) {
      return fail(Error::format("model part and texture names hold more than {} bytes", budget_));
    }
    return &mesh;
  }

 private:
  const Names& parts_;
  const Names& textures_;
  std::size_t budget_;
  std::size_t copied_ = 0;
  std::map<std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>, std::size_t> index_;
};

}  // namespace

Result<std::vector<std::uint16_t>> bone_list(bytes::Bytes data, std::size_t at, std::uint32_t count) {
  KOVO_TRY(const bytes::Bytes words, bytes::range(data, at, std::size_t{count} * 4));
  std::vector<std::uint16_t> bones;
  bones.reserve(count);
  for (std::size_t i = 0; i < count; ++i) bones.push_back(bytes::load_u16_le(words.data() + 4 * i));
  return bones;
}

Result<Model> parse(bytes::Bytes in) {
  KOVO_TRY(const Object object, Object::read(in));
  const bytes::Bytes data = object.data;
  Model model;

  const Symbol* header = first_data_symbol(object, kModel);
  PartTable parts;
  if (header != nullptr) {
    model.name = header->name.substr(kModel.size());
    // The part names are all or nothing: any fault in the table leaves every call unnamed.
    if (auto table = read_part_names(object, header->value, name_budget(in.size())))
      parts = std::move(*table);
    model.scale = floats_at<3>(data, std::size_t{header->value} + 92);
  }
  if (const Symbol* box = first_data_symbol(object, kBox)) model.bbox = floats_at<6>(data, box->value);

  for (const Symbol& s : object.symbols) {
    if (s.name.size() >= kMicrocode.size() && s.name.ends_with(kMicrocode)) {
      model.microcode.push_back(s.name.substr(0, s.name.size() - kMicrocode.size()));
    }
  }
  std::sort(model.microcode.begin(), model.microcode.end());
  model.microcode.erase(std::unique(model.microcode.begin(), model.microcode.end()), model.microcode.end());

  Names textures;
  const std::vector<TextureRef> refs = texture_refs(object, textures);
  const std::vector<CallTag> calls = call_tags(object, parts.calls);
  MeshIndex meshes(parts.names, textures, name_budget(in.size()));

  std::vector<BlendRow> rows;
  std::vector<std::uint16_t> bones;
  std::optional<std::uint32_t> texture;
  std::size_t vertices = 0;
  // Every chain of the model draws on one budget of VIF bytes and one vertex ceiling, both scaled
  // to the data.
  vif::Budget budget(vif::default_budget(data.size()));
  const std::size_t vertex_limit = vertex_ceiling(data.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const std::uint32_t o = calls[i].at;
    const std::uint32_t next = i + 1 < calls.size() ? calls[i + 1].at : 0xFFFFFFFFu;
    if (auto table = marked_bone_table(object, o, next)) bones = std::move(*table);
    const auto ref = std::upper_bound(refs.begin(), refs.end(), o,
                                      [](std::uint32_t at, const TextureRef& r) { return at < r.location; });
    if (ref != refs.end() && ref->location < next) texture = ref->texture;
    std::optional<std::uint32_t> part;
    if (const auto named = parts.calls.find(o); named != parts.calls.end()) part = named->second;

    KOVO_TRY(Mesh* const mesh, meshes.mesh_for(model, part, texture));
    ++model.chains;
    ChainDecoder decoder;
    decoder.rows = &rows;
    decoder.bones = bones;
    decoder.scale = model.scale;
    decoder.kicks = &model.kicks;
    decoder.kick_count = &model.kick_count;
    decoder.skipped = &model.skipped;
    decoder.triangles = &model.triangles;
    decoder.mesh = mesh;
    decoder.vertices = &vertices;
    decoder.vertex_limit = vertex_limit;
    const Result<void> walked = vif::walk_chain(
        data, calls[i].start, object.pointers,
        [&decoder](const vif::Event& event) { decode_chain(decoder, event); }, budget);
    // Not the console's behaviour, which has no such object to draw: a model past a ceiling is
    // refused rather than decoded without end. The ceiling was passed before whatever ended the
    // walk, so it is what the model is refused for.
    if (decoder.over && model.kick_count >= kMaxKicks) {
      return fail(Error::format("model upload chains start the microprogram more than {} times", kMaxKicks));
    }
    if (decoder.over)
      return fail(Error::format("model upload chains decode more than {} vertices", vertex_limit));
    if (!walked) return fail(walked.error());
  }
  std::erase_if(model.meshes, [](const Mesh& mesh) { return mesh.indices.empty(); });
  return model;
}

Result<Skeleton> parse_skeleton(bytes::Bytes in) {
  KOVO_TRY(const Object object, Object::read(in));
  const bytes::Bytes data = object.data;
  const auto header = std::find_if(object.symbols.begin(), object.symbols.end(),
                                   [](const Symbol& s) { return s.name.starts_with(kSkeleton); });
  if (header == object.symbols.end()) return fail(Error::format("no __Skeleton symbol"));
  const std::size_t s = header->value;
  KOVO_TRY(const std::uint32_t count, bytes::u32_le(data, s + 8));
  if (count > kMaxBones) return fail(Error::format("skeleton with {} bones", count));

  std::vector<std::string> names(count);
  for (const Symbol& symbol : object.symbols) {
    if (!symbol.name.starts_with(kBone)) continue;
    KOVO_TRY(const std::uint32_t index, bytes::u32_le(data, symbol.value));
    if (index >= count) continue;
    std::string name = symbol.name.substr(kBone.size());
    if (name.starts_with("Root.")) name.erase(0, 5);
    names[index] = std::move(name);
  }

  Skeleton skeleton;
  skeleton.bones.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = s + 16 + kBoneRecord * i;
    Bone bone;
    const auto floats = [&](std::size_t offset, std::span<float> out) -> Result<void> {
      for (std::size_t k = 0; k < out.size(); ++k) {
        KOVO_TRY(out[k], bytes::f32_le(data, at + offset + 4 * k));
      }
      return {};
    };
    KOVO_TRY_VOID(floats(0, bone.scale));
    KOVO_TRY(const std::uint32_t parent, bytes::u32_le(data, at + 12));
    KOVO_TRY_VOID(floats(16, bone.rotation));
    KOVO_TRY_VOID(floats(32, bone.translation));
    KOVO_TRY(bone.extra, bytes::u32_le(data, at + 44));
    KOVO_TRY_VOID(floats(48, bone.inverse_bind));
    if (parent < i) bone.parent = parent;
    bone.name = std::move(names[i]);
    skeleton.bones.push_back(std::move(bone));
  }
  return skeleton;
}

}  // namespace kovo_assets::qwml
