#include "kovo_assets/gamecube/gc_character/canonical.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "base/text.hpp"
#include "base/vec.hpp"

namespace kovo_assets::canonical {

namespace {

using Vec3 = std::array<float, 3>;
using Quat = std::array<float, 4>;
namespace vec = kovo_base::vec;

constexpr std::size_t kMatchesNeeded = 8;
constexpr std::size_t kMaxWalk = 257;

bool body_bone(std::string_view name) {
  return std::any_of(kBodyBones.begin(), kBodyBones.end(),
                     [&](std::string_view b) { return kovo_base::equal_ignoring_ascii_case(b, name); });
}

// The first bone of the list with that name (ASCII case ignored).
std::optional<std::size_t> named(std::span<const qwml::Bone> bones, std::string_view name) {
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (kovo_base::equal_ignoring_ascii_case(bones[i].name, name)) return i;
  }
  return std::nullopt;
}

character::Matrix rotation_matrix(const Quat& q) {
  return character::local_matrix({q, {1, 1, 1}, {0, 0, 0}});
}

// R v, column by column.
Vec3 turn(const character::Matrix& m, const Vec3& v) {
  return {m[0] * v[0] + m[4] * v[1] + m[8] * v[2], m[1] * v[0] + m[5] * v[1] + m[9] * v[2],
          m[2] * v[0] + m[6] * v[1] + m[10] * v[2]};
}
// R^T v.
Vec3 turn_back(const character::Matrix& m, const Vec3& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[4] * v[0] + m[5] * v[1] + m[6] * v[2],
          m[8] * v[0] + m[9] * v[1] + m[10] * v[2]};
}

bool earlier_parent(const qwml::Bone& bone, std::size_t i) { return bone.parent && *bone.parent < i; }

// Lowest and highest y over the meshes' positions, NaN skipped.
std::optional<std::pair<float, float>> y_range(const std::vector<character::Mesh>& meshes) {
  std::optional<std::pair<float, float>> out;
  for (const character::Mesh& m : meshes) {
    for (const Vec3& p : m.positions) {
      if (std::isnan(p[1])) continue;
      if (!out) {
        out = std::pair(p[1], p[1]);
      } else {
        out->first = kovo_base::min_number(out->first, p[1]);
        out->second = kovo_base::max_number(out->second, p[1]);
      }
    }
  }
  return out;
}

template <typename Character>
Result<Rebound> rebind_impl(Character&& imported, std::span<const qwml::Bone> primary) {
  const std::span<const qwml::Bone> bones = imported.bones;
  const std::string& id = imported.id;

  // 1. Imported joints.
  std::vector<Vec3> joint(bones.size());
  for (std::size_t k = 0; k < bones.size(); ++k) {
    const character::Matrix bind = character::invert_affine(bones[k].inverse_bind);
    joint[k] = {bind[12], bind[13], bind[14]};
  }

  // 2. The primary rest pose.
  std::vector<Vec3> rest(primary.size());
  std::vector<Quat> world(primary.size());
  std::vector<character::Matrix> world_matrix(primary.size());
  for (std::size_t i = 0; i < primary.size(); ++i) {
    const qwml::Bone& b = primary[i];
    if (earlier_parent(b, i)) {
      const std::size_t p = *b.parent;
      rest[i] = vec::add(rest[p], turn(world_matrix[p], b.translation));
      world[i] = vec::multiply(world[p], b.rotation);
    } else {
      rest[i] = b.translation;
      world[i] = b.rotation;
    }
    world_matrix[i] = rotation_matrix(world[i]);
  }

  // 3, 4. Matches by name, both ways.
  std::vector<std::optional<std::size_t>> matches(primary.size());
  std::size_t matched = 0;
  for (std::size_t i = 0; i < primary.size(); ++i) {
    if (!body_bone(primary[i].name)) continue;
    matches[i] = named(bones, primary[i].name);
    if (matches[i]) ++matched;
  }
  std::vector<std::optional<std::size_t>> counterpart(bones.size());
  for (std::size_t k = 0; k < bones.size(); ++k) {
    if (body_bone(bones[k].name)) counterpart[k] = named(primary, bones[k].name);
  }
  if (matched < kMatchesNeeded)
    return fail(error::Error::format("{}: only {} of Vexo. 2's body bones", id, matched));

  // 5, 6. The root and the imported point it stands for.
  const std::size_t root = named(primary, "Root").value_or(0);
  Vec3 origin{};
  if (root < primary.size() && matches[root]) {
    origin = joint[*matches[root]];
  } else {
    const auto left = named(bones, "LThigh");
    const auto right = named(bones, "RThigh");
    if (!left || !right) return fail(error::Error::format("{}: no root or thighs", id));
    origin = vec::scale(vec::add(joint[*left], joint[*right]), 0.5f);
  }

  // 7, 8. Soles and scale.
  const auto soles = y_range(imported.meshes);
  if (!soles) return fail(error::Error::format("{}: no vertices", id));
  const float h = origin[1] - soles->first;
  // Also refuses a root whose height is not a number.
  if (!(h > 0.001f)) return fail(error::Error::format("{}: root at the soles", id));
  const float s = kRootHeight / h;
  const Vec3 cr = root < primary.size() ? rest[root] : Vec3{};
  auto place = [&](const Vec3& p) { return vec::add(cr, vec::scale(vec::sub(p, origin), s)); };

  // 9. New joint positions.
  std::vector<Vec3> placed(primary.size());
  for (std::size_t i = 0; i < primary.size(); ++i) {
    const qwml::Bone& b = primary[i];
    if (i == root) {
      placed[i] = cr;
    } else if (matches[i]) {
      placed[i] = place(joint[*matches[i]]);
    } else if (earlier_parent(b, i)) {
      const std::size_t p = *b.parent;
      const Vec3 d = vec::sub(rest[i], rest[p]);
      const float dl = vec::length(d);
      const auto below = descendant(primary, rest, matches, i);
      if (below && body_bone(b.name) && dl + below->distance > 0.000001f) {
        const float t = dl / (dl + below->distance);
        const Vec3 target = place(joint[*matches[below->bone]]);
        placed[i] = vec::add(placed[p], vec::scale(vec::sub(target, placed[p]), t));
      } else {
        placed[i] = vec::add(placed[p], vec::scale(d, s));
      }
    } else {
      // No match and no earlier parent: the player skeleton has no such bone but its root. It
      // keeps its rest offset from the root, scaled like everything else.
      placed[i] = vec::add(cr, vec::scale(vec::sub(rest[i], cr), s));
    }
  }

  // 10. New bones: the primary rotations, the new positions.
  Rebound out;
  out.character.bones.reserve(primary.size());
  for (std::size_t i = 0; i < primary.size(); ++i) {
    const qwml::Bone& b = primary[i];
    qwml::Bone nb;
    nb.parent = b.parent;
    nb.name = b.name;
    nb.rotation = b.rotation;
    nb.extra = b.extra;
    nb.scale = {1, 1, 1};
    nb.translation = earlier_parent(b, i)
                         ? turn_back(world_matrix[*b.parent], vec::sub(placed[i], placed[*b.parent]))
                         : placed[i];
    character::Matrix bind = world_matrix[i];
    bind[12] = placed[i][0];
    bind[13] = placed[i][1];
    bind[14] = placed[i][2];
    nb.inverse_bind = character::invert_affine(bind);
    out.character.bones.push_back(std::move(nb));
  }

  // 11. Each imported bone's primary bone: its own counterpart or its nearest ancestor's.
  std::vector<std::uint16_t> remap(bones.size(), static_cast<std::uint16_t>(root));
  for (std::size_t k = 0; k < bones.size(); ++k) {
    std::size_t at = k;
    for (std::size_t step = 0; step < kMaxWalk; ++step) {
      if (counterpart[at]) {
        remap[k] = static_cast<std::uint16_t>(*counterpart[at]);
        break;
      }
      const auto& parent = bones[at].parent;
      if (!parent || *parent == at || *parent >= bones.size()) break;
      at = *parent;
    }
  }

  // 12. New meshes.
  out.character.meshes.reserve(imported.meshes.size());
  for (const character::Mesh& m : imported.meshes) {
    character::Mesh nm;
    nm.texture = m.texture;
    nm.name = m.name;
    nm.positions.reserve(m.positions.size());
    for (const Vec3& p : m.positions) nm.positions.push_back(place(p));
    nm.normals = m.normals;
    nm.uvs = m.uvs;
    nm.indices = wound_by_normals(nm.positions, nm.normals, m.indices);
    const std::size_t skinned = std::min(m.joints.size(), m.weights.size());
    nm.joints.reserve(skinned);
    nm.weights.reserve(skinned);
    for (std::size_t v = 0; v < skinned; ++v) {
      std::array<std::uint16_t, 4> j = m.joints[v];
      for (auto& index : j) index = index < remap.size() ? remap[index] : 0;
      const Skin skin = merge(j, m.weights[v]);
      nm.joints.push_back(skin.joints);
      nm.weights.push_back(skin.weights);
    }
    out.character.meshes.push_back(std::move(nm));
  }

  // 13. The rest of the character, and the measures.
  out.character.id = imported.id;
  out.character.name = imported.name;
  if constexpr (std::is_rvalue_reference_v<Character&&> &&
                !std::is_const_v<std::remove_reference_t<Character>>) {
    out.character.textures = std::move(imported.textures);
  } else {
    out.character.textures = imported.textures;
  }
  out.character.notes = imported.notes;
  out.character.height_in = imported.height_in;
  out.matched = matched;
  out.scale = s;
  const auto range = y_range(out.character.meshes);
  out.root_height = range ? cr[1] - range->first : 0.0f;
  out.model_height = range ? range->second - range->first : 0.0f;
  return out;
}

}  // namespace

Result<Rebound> rebind(const character::Character& imported, std::span<const qwml::Bone> primary) {
  return rebind_impl(imported, primary);
}

Result<Rebound> rebind(character::Character&& imported, std::span<const qwml::Bone> primary) {
  return rebind_impl(std::move(imported), primary);
}

Skin merge(const std::array<std::uint16_t, 4>& joints, const std::array<float, 4>& weights) {
  struct Pair {
    std::uint16_t joint;
    float weight;
  };
  std::vector<Pair> kept;
  kept.reserve(4);
  for (std::size_t i = 0; i < 4; ++i) {
    if (!(weights[i] > 0)) continue;
    const auto same =
        std::find_if(kept.begin(), kept.end(), [&](const Pair& p) { return p.joint == joints[i]; });
    if (same != kept.end()) {
      same->weight += weights[i];
    } else {
      kept.push_back({joints[i], weights[i]});
    }
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Pair& a, const Pair& b) { return a.weight > b.weight; });
  Skin out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    out.joints[i] = kept[i].joint;
    out.weights[i] = kept[i].weight;
  }
  if (out.weights[0] == 0) out.weights[0] = 1.0f;
  return out;
}

std::vector<std::uint32_t> wound_by_normals(std::span<const std::array<float, 3>> positions,
                                            std::span<const std::array<float, 3>> normals,
                                            std::span<const std::uint32_t> indices) {
  std::vector<std::uint32_t> out(indices.begin(), indices.end());
  if (normals.size() != positions.size() || indices.size() < 3) return out;
  for (std::size_t t = 0; t + 3 <= out.size(); t += 3) {
    const std::uint32_t a = out[t], b = out[t + 1], c = out[t + 2];
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    const Vec3 face = vec::cross(vec::sub(positions[b], positions[a]), vec::sub(positions[c], positions[a]));
    const Vec3 normal = vec::add(vec::add(normals[a], normals[b]), normals[c]);
    if (vec::dot(face, normal) < 0) std::swap(out[t + 1], out[t + 2]);
  }
  return out;
}

std::optional<Descendant> descendant(std::span<const qwml::Bone> primary,
                                     std::span<const std::array<float, 3>> rest,
                                     std::span<const std::optional<std::size_t>> matches, std::size_t bone) {
  std::optional<Descendant> best;
  for (std::size_t child = bone + 1; child < primary.size(); ++child) {
    if (primary[child].parent != bone) continue;
    const float step = vec::distance(rest[child], rest[bone]);
    std::optional<Descendant> candidate;
    if (child < matches.size() && matches[child]) {
      candidate = Descendant{child, step};
    } else if (body_bone(primary[child].name)) {
      if (const auto below = descendant(primary, rest, matches, child))
        candidate = Descendant{below->bone, step + below->distance};
    }
    if (candidate && (!best || candidate->distance < best->distance)) best = candidate;
  }
  return best;
}

// ---------------------------------------------------------------------------------------------
// Baking
// ---------------------------------------------------------------------------------------------

Baker::Baker(std::span<const qwml::Bone> source, std::span<const qwml::Bone> target, float measure)
    : retarget_(source, target),
      source_count_(source.size()),
      scale_(measure > 0.001f ? kRootHeight / measure : 1.0f) {
  rest_.reserve(source.size());
  for (const qwml::Bone& b : source) rest_.push_back(b.rotation);
  for (std::size_t i = 0; i < target.size(); ++i) {
    const std::string_view name = target[i].name;
    if (name.size() <= 15 && std::any_of(kBodyBones.begin(), kBodyBones.end(), [&](std::string_view body) {
          return kovo_base::equal_ignoring_ascii_case(body, name);
        })) {
      keep_.push_back(i);
    }
  }
}

Baked Baker::bake(const anim::Rotations& rotations,
                  std::optional<std::span<const std::array<float, 3>>> root) const {
  Baked baked;
  baked.tracks.reserve(keep_.size());
  for (const std::size_t bone : keep_) {
    baked.tracks.emplace_back(bone, std::vector<kovo_base::vec::Quat>{});
    baked.tracks.back().second.reserve(rotations.frames.size());
  }
  const std::size_t posed = std::min(source_count_, rest_.size());
  std::vector<kovo_base::vec::Quat> locals;
  retarget::Retarget::Scratch pose;
  for (const auto& frame : rotations.frames) {
    locals = rest_;
    const std::size_t channels = std::min(rotations.bones.size(), frame.size());
    for (std::size_t k = 0; k < channels; ++k) {
      if (rotations.bones[k] < locals.size()) locals[rotations.bones[k]] = frame[k];
    }
    retarget_.pose(std::span(locals).first(posed), pose);
    for (std::size_t i = 0; i < keep_.size(); ++i)
      baked.tracks[i].second.push_back(pose.bones[keep_[i]].rotation);
  }
  if (root) {
    baked.root.reserve(root->size());
    for (const auto& p : *root) baked.root.push_back({p[0] * scale_, p[1] * scale_, p[2] * scale_});
  }
  return baked;
}

}  // namespace kovo_assets::canonical
