/*
 * Moves a character with a foreign skeleton onto the primary one, and turns animations made for
 * another rig into key tracks for it. Rebinding is a chain in which later steps read earlier
 * results: imported joints and the primary rest pose, then name matches, one uniform placement,
 * new joint positions, and last the bones, meshes and measures. The tables passed along are
 * indexed by bone number, so the bone lists must keep their order. Baking runs apart from this:
 * the constructor fixes the rest rotations, the target bones to keep and the scale, and each bake
 * poses frame by frame through the retargeter.
 */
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
// Bounds the climb through parent links in primary_bone_of. Parents there need not come before
// their children, so the input can hold a loop such as 5 to 9 to 5, and this count is what ends
// it.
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

// Unit scale and zero translation leave only the rotation in the first three columns, which is the
// part turn and turn_back read.
character::Matrix rotation_matrix(const Quat& q) {
  return character::local_matrix({q, {1, 1, 1}, {0, 0, 0}});
}

// R v, column by column.
Vec3 turn(const character::Matrix& m, const Vec3& v) {
  // Matrices are stored column by column: m[0..2] is the first column and m[12..14] the
  // translation, which is left out here because offsets must be turned but not shifted.
  return {m[0] * v[0] + m[4] * v[1] + m[8] * v[2], m[1] * v[0] + m[5] * v[1] + m[9] * v[2],
          m[2] * v[0] + m[6] * v[1] + m[10] * v[2]};
}
// R^T v.
Vec3 turn_back(const character::Matrix& m, const Vec3& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[4] * v[0] + m[5] * v[1] + m[6] * v[2],
          m[8] * v[0] + m[9] * v[1] + m[10] * v[2]};
}

// A parent counts only when it is listed before its child. Forward passes can then read the
// parent's finished result, and a bone naming itself or a later bone is handled as if it had no
// parent. character::pose_from_locals uses the same test, so the new bones are posed by the rule
// they were built with.
bool earlier_parent(const qwml::Bone& bone, std::size_t i) { return bone.parent && *bone.parent < i; }

// Lowest and highest y over the meshes' positions, NaN skipped.
std::optional<std::pair<float, float>> y_range(const std::vector<character::Mesh>& meshes) {
  std::optional<std::pair<float, float>> out;
  for (const character::Mesh& m : meshes) {
    for (const Vec3& p : m.positions) {
      // The first value seeds both ends of the range, so a NaN has to be dropped before it gets
      // there.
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

// 1. Each imported bone's joint: where its bind matrix puts it.
std::vector<Vec3> imported_joints(std::span<const qwml::Bone> bones) {
  std::vector<Vec3> joint(bones.size());
  for (std::size_t k = 0; k < bones.size(); ++k) {
    // When the inverse bind matrix is close to singular, invert_affine hands it back unchanged,
    // and the joint is then that matrix's own translation.
    const character::Matrix bind = character::invert_affine(bones[k].inverse_bind);
    joint[k] = {bind[12], bind[13], bind[14]};
  }
  return joint;
}

// 2. The primary skeleton at rest: each bone's position and its turn in the model's space.
struct Rest {
  // Both lists run parallel to the primary bones. turn[i] is a pure rotation; the translation is
  // kept in position[i] alone.
  std::vector<Vec3> position;
  std::vector<character::Matrix> turn;
};

Rest primary_rest(std::span<const qwml::Bone> primary) {
  Rest rest{std::vector<Vec3>(primary.size()), std::vector<character::Matrix>(primary.size())};
  std::vector<Quat> world(primary.size());
  for (std::size_t i = 0; i < primary.size(); ++i) {
    const qwml::Bone& b = primary[i];
    if (earlier_parent(b, i)) {
      const std::size_t p = *b.parent;
      rest.position[i] = vec::add(rest.position[p], turn(rest.turn[p], b.translation));
      // The offset is given in the parent's frame, so the parent's world rotation is applied
      // first. With the parent at (0, 4, 0) and turned a quarter about z, an offset of (1, 0, 0)
      // becomes (0, 1, 0) and the child rests at (0, 5, 0). The bone's scale is not read.
      world[i] = vec::multiply(world[p], b.rotation);
    } else {
      rest.position[i] = b.translation;
      world[i] = b.rotation;
    }
    rest.turn[i] = rotation_matrix(world[i]);
  }
  return rest;
}

// 3, 4. The body bones matched by name, both ways: each primary bone's imported bone, and each
// imported bone's primary one.
struct Matches {
  std::vector<std::optional<std::size_t>> of_primary;
  std::vector<std::optional<std::size_t>> of_imported;
  std::size_t count = 0;  // primary bones matched
};

Matches matches_by_name(std::span<const qwml::Bone> primary, std::span<const qwml::Bone> bones) {
  Matches m{std::vector<std::optional<std::size_t>>(primary.size()),
            std::vector<std::optional<std::size_t>>(bones.size()), 0};
  for (std::size_t i = 0; i < primary.size(); ++i) {
    if (!body_bone(primary[i].name)) continue;
    // The lookup takes the first bone of that name, so two primary bones with one name share an
    // imported bone and each adds to the count.
    m.of_primary[i] = named(bones, primary[i].name);
    if (m.of_primary[i]) ++m.count;
  }
  // Looked up afresh instead of inverting the first table, since several imported bones may carry
  // the same name; each of them then leads to the first primary bone so named.
  for (std::size_t k = 0; k < bones.size(); ++k) {
    if (body_bone(bones[k].name)) m.of_imported[k] = named(primary, bones[k].name);
  }
  return m;
}

// 5, 6. The imported point the primary root stands for: its match's joint, else halfway between
// the thighs.
Result<Vec3> origin_of(std::string_view id, std::span<const qwml::Bone> bones, const std::vector<Vec3>& joint,
                       const Matches& matches, std::size_t root) {
  if (root < matches.of_primary.size() && matches.of_primary[root]) return joint[*matches.of_primary[root]];
  const auto left = named(bones, "LThigh");
  const auto right = named(bones, "RThigh");
  if (!left || !right) return fail(error::Error::format("{}: no root or thighs", id));
  // Thigh joints at (1, 9, 0) and (-1, 9, 0) give an origin of (0, 9, 0).
  return vec::scale(vec::add(joint[*left], joint[*right]), 0.5f);
}

// 7, 8. How an imported point is placed on the primary skeleton: scaled about the origin so the
// root stands kRootHeight above the soles, and moved onto the primary root's rest position.
struct Placement {
  Vec3 origin{};
  Vec3 root{};  // the primary root's rest position
  float scale = 1;

  [[nodiscard]] Vec3 place(const Vec3& p) const {
    // The origin itself lands exactly on root. With a scale of 0.045, a point 10 units above the
    // origin lands 0.45 above the root.
    return vec::add(root, vec::scale(vec::sub(p, origin), scale));
  }
};

Result<Placement> placement_of(std::string_view id, const std::vector<character::Mesh>& meshes,
                               const Vec3& origin, const Rest& rest, std::size_t root) {
  const auto soles = y_range(meshes);
  if (!soles) return fail(error::Error::format("{}: no vertices", id));
  // The lowest vertex of the whole character stands for the soles, whichever mesh it belongs to.
  // An origin at y 90 over a lowest vertex at y 0 gives h = 90 and a scale of 4.05 / 90 = 0.045.
  // The check below also keeps the scale positive and under 4050.
  const float h = origin[1] - soles->first;
  // Also refuses a root whose height is not a number.
  if (!(h > 0.001f)) return fail(error::Error::format("{}: root at the soles", id));
  return Placement{origin, root < rest.position.size() ? rest.position[root] : Vec3{}, kRootHeight / h};
}

// 9. The primary bones' new joint positions: the root at its rest position, a matched bone at its
// match's placed joint, an unmatched body bone with a matched descendant on the way to it, any
// other bone its scaled rest offset from its parent (or, without one, from the root).
std::vector<Vec3> placed_joints(std::span<const qwml::Bone> primary, const Rest& rest,
                                const std::vector<Vec3>& joint, const Matches& matches, std::size_t root,
                                const Placement& at) {
  // Filled in list order, because the cases that hang a bone on its parent read placed[p], which
  // earlier_parent guarantees is already set.
  std::vector<Vec3> placed(primary.size());
  for (std::size_t i = 0; i < primary.size(); ++i) {
    const qwml::Bone& b = primary[i];
    // Tested before the matches so that an unmatched root also lands on its rest position. For a
    // matched root, place would give the same point, since the origin is then its own joint.
    if (i == root) {
      placed[i] = at.root;
    } else if (matches.of_primary[i]) {
      placed[i] = at.place(joint[*matches.of_primary[i]]);
    } else if (earlier_parent(b, i)) {
      const std::size_t p = *b.parent;
      const Vec3 d = vec::sub(rest.position[i], rest.position[p]);
      const float dl = vec::length(d);
      const auto below = descendant(primary, rest.position, matches.of_primary, i);
      // The length test keeps the division below away from zero, as when the bone, its parent and
      // the descendant all rest at one point. Such a bone takes the scaled rest offset instead.
      if (below && body_bone(b.name) && dl + below->distance > 0.000001f) {
        // The rest distances set the share of the way. A bone resting 2 units from its parent,
        // with 6 more to the matched descendant, gets t = 0.25 and is put a quarter of the way
        // from its placed parent to the descendant's placed joint.
        const float t = dl / (dl + below->distance);
        // descendant returns only matched bones, so the optional read here holds a value.
        const Vec3 target = at.place(joint[*matches.of_primary[below->bone]]);
        placed[i] = vec::add(placed[p], vec::scale(vec::sub(target, placed[p]), t));
      } else {
        placed[i] = vec::add(placed[p], vec::scale(d, at.scale));
      }
    } else {
      // No match and no earlier parent: the player skeleton has no such bone but its root. It
      // keeps its rest offset from the root, scaled like everything else.
      placed[i] = vec::add(at.root, vec::scale(vec::sub(rest.position[i], at.root), at.scale));
    }
  }
  return placed;
}

// 10. The new bones: the primary rotations, the new positions.
std::vector<qwml::Bone> new_bones(std::span<const qwml::Bone> primary, const Rest& rest,
                                  const std::vector<Vec3>& placed) {
  std::vector<qwml::Bone> out;
  out.reserve(primary.size());
  for (std::size_t i = 0; i < primary.size(); ++i) {
    const qwml::Bone& b = primary[i];
    qwml::Bone nb;
    nb.parent = b.parent;
    nb.name = b.name;
    nb.rotation = b.rotation;
    nb.extra = b.extra;
    // The new positions already include the scale. A scale left on a bone would be passed on to
    // its children when the skeleton is posed.
    nb.scale = {1, 1, 1};
    // The offset between placed joints is in model space, so it is turned back into the parent's
    // frame, where posing will turn it forward again. A bone without an earlier parent is posed as
    // a root and takes its position directly.
    nb.translation = earlier_parent(b, i)
                         ? turn_back(rest.turn[*b.parent], vec::sub(placed[i], placed[*b.parent]))
                         : placed[i];
    // The bind matrix uses the same rest turn and placed position that the new translations are
    // built from, so the bind pose and the rest pose describe the same skeleton.
    character::Matrix bind = rest.turn[i];
    bind[12] = placed[i][0];
    bind[13] = placed[i][1];
    bind[14] = placed[i][2];
    nb.inverse_bind = character::invert_affine(bind);
    out.push_back(std::move(nb));
  }
  return out;
}

// 11. Each imported bone's primary bone: its own counterpart or its nearest ancestor's, else the
// root.
std::vector<std::uint16_t> primary_bone_of(std::span<const qwml::Bone> bones, const Matches& matches,
                                           std::size_t root) {
  // Prefilled with the root, so every way out of the climb below without a match leaves the root
  // as the answer.
  std::vector<std::uint16_t> remap(bones.size(), static_cast<std::uint16_t>(root));
  for (std::size_t k = 0; k < bones.size(); ++k) {
    std::size_t at = k;
    for (std::size_t step = 0; step < kMaxWalk; ++step) {
      // The bone itself is tried first, then its ancestors. An imported finger with no
      // counterpart, parented to a matched "RHand", ends on the primary skeleton's "RHand".
      if (matches.of_imported[at]) {
        remap[k] = static_cast<std::uint16_t>(*matches.of_imported[at]);
        break;
      }
      const auto& parent = bones[at].parent;
      if (!parent || *parent == at || *parent >= bones.size()) break;
      at = *parent;
    }
  }
  return remap;
}

// 12. A new mesh: its positions placed, its triangles wound by its normals, its skin moved onto
// the primary bones and merged.
character::Mesh new_mesh(const character::Mesh& m, const Placement& at,
                         const std::vector<std::uint16_t>& remap) {
  character::Mesh nm;
  nm.texture = m.texture;
  nm.name = m.name;
  nm.positions.reserve(m.positions.size());
  for (const Vec3& p : m.positions) nm.positions.push_back(at.place(p));
  // The placement is a shift and one positive scale for all axes, so directions do not change and
  // the normals can be copied as they are.
  nm.normals = m.normals;
  nm.uvs = m.uvs;
  nm.indices = wound_by_normals(nm.positions, nm.normals, m.indices);
  // The two lists may differ in length; only vertices that have both joints and weights get a skin
  // entry.
  const std::size_t skinned = std::min(m.joints.size(), m.weights.size());
  nm.joints.reserve(skinned);
  nm.weights.reserve(skinned);
  for (std::size_t v = 0; v < skinned; ++v) {
    std::array<std::uint16_t, 4> j = m.joints[v];
    // An index past the imported skeleton goes to bone 0, which need not be the bone the root
    // lookup found.
    for (auto& index : j) index = index < remap.size() ? remap[index] : 0;
    // Imported bones that were separate may now share a primary bone. Two fingers weighing 0.5 and
    // 0.25 that both moved to the hand become one entry of 0.75.
    const Skin skin = merge(j, m.weights[v]);
    nm.joints.push_back(skin.joints);
    nm.weights.push_back(skin.weights);
  }
  return nm;
}

// One body serves both overloads. Each failure returns before anything is moved out, so a failed
// call leaves even an rvalue input whole.
template <typename Character>
Result<Rebound> rebind_impl(Character&& imported, std::span<const qwml::Bone> primary) {
  const std::span<const qwml::Bone> bones = imported.bones;
  const std::string& id = imported.id;

  const std::vector<Vec3> joint = imported_joints(bones);
  const Rest rest = primary_rest(primary);
  const Matches matches = matches_by_name(primary, bones);
  if (matches.count < kMatchesNeeded)
    return fail(error::Error::format("{}: only {} of Vexo. 2's body bones", id, matches.count));
  const std::size_t root = named(primary, "Root").value_or(0);
  KOVO_TRY(const Vec3 origin, origin_of(id, bones, joint, matches, root));
  KOVO_TRY(const Placement at, placement_of(id, imported.meshes, origin, rest, root));
  const std::vector<Vec3> placed = placed_joints(primary, rest, joint, matches, root, at);

  Rebound out;
  out.character.bones = new_bones(primary, rest, placed);
  const std::vector<std::uint16_t> remap = primary_bone_of(bones, matches, root);
  out.character.meshes.reserve(imported.meshes.size());
  for (const character::Mesh& m : imported.meshes) out.character.meshes.push_back(new_mesh(m, at, remap));

  // 13. The rest of the character, and the measures.
  out.character.id = imported.id;
  out.character.name = imported.name;
  // Moves the textures only for a non-const rvalue. For the const overload the character still
  // belongs to the caller, and the pictures are copied.
  if constexpr (std::is_rvalue_reference_v<Character&&> &&
                !std::is_const_v<std::remove_reference_t<Character>>) {
    out.character.textures = std::move(imported.textures);
  } else {
    out.character.textures = imported.textures;
  }
  out.character.notes = imported.notes;
  out.character.height_in = imported.height_in;
  out.matched = matches.count;
  out.scale = at.scale;
  const auto range = y_range(out.character.meshes);
  // Comes out at kRootHeight apart from rounding: the lowest vertex was h below the origin, and h
  // x (kRootHeight / h) remains after scaling.
  out.root_height = range ? at.root[1] - range->first : 0.0f;
  out.model_height = range ? range->second - range->first : 0.0f;
  return out;
}

}  // namespace

Result<Rebound> rebind(const character::Character& imported, std::span<const qwml::Bone> primary) {
  return rebind_impl(imported, primary);
}

Result<Rebound> rebind(character::Character&& imported, std::span<const qwml::Bone> primary) {
  // A named rvalue reference is itself an lvalue, so std::move is needed for rebind_impl to choose
  // its moving branch.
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
    // Written as a negation so that a NaN weight is dropped along with zero and negative ones.
    if (!(weights[i] > 0)) continue;
    const auto same =
        std::find_if(kept.begin(), kept.end(), [&](const Pair& p) { return p.joint == joints[i]; });
    // Joints 3, 7, 5, 7 with weights 0.4, 0.3, 0, 0.3 keep (3, 0.4) and (7, 0.6), and the sort
    // then puts joint 7 first. Adding up has to come before sorting, or the order would rest on
    // partial weights.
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
  // Kept weights are above zero and sorted, so a zero in the first slot means that nothing was
  // kept. The joint there is still 0.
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
    // For corners (0, 0, 0), (1, 0, 0), (0, 1, 0) the face is (0, 0, 1). Normals summing to (0, 0,
    // -3) give a dot product of -3, and indices 0, 1, 2 become 0, 2, 1. A product of zero, as for
    // a triangle without area, keeps the order.
    if (vec::dot(face, normal) < 0) std::swap(out[t + 1], out[t + 2]);
  }
  return out;
}

std::optional<Descendant> descendant(std::span<const qwml::Bone> primary,
                                     std::span<const std::array<float, 3>> rest,
                                     std::span<const std::optional<std::size_t>> matches, std::size_t bone) {
  std::optional<Descendant> best;
  // Starting past the bone makes each recursion move forward in the list, so the search ends
  // whatever the parent links say.
  for (std::size_t child = bone + 1; child < primary.size(); ++child) {
    if (primary[child].parent != bone) continue;
    const float step = vec::distance(rest[child], rest[bone]);
    std::optional<Descendant> candidate;
    // A matched child ends its branch here. An unmatched child that is not a body bone falls
    // through both cases and offers no candidate, even if something below it is matched.
    if (child < matches.size() && matches[child]) {
      candidate = Descendant{child, step};
    } else if (body_bone(primary[child].name)) {
      if (const auto below = descendant(primary, rest, matches, child))
        candidate = Descendant{below->bone, step + below->distance};
    }
    // The whole path is compared: an unmatched child 1 unit away with a match 2 further on counts
    // as 3 and beats a matched child at 4.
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
    // The longest body bone name has 11 characters, so the length test costs no match and only
    // spares longer names the comparisons.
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
    // Each frame starts again from the rest pose, so a bone without a channel stays at rest and
    // nothing carries over from the frame before.
    locals = rest_;
    const std::size_t channels = std::min(rotations.bones.size(), frame.size());
    for (std::size_t k = 0; k < channels; ++k) {
      if (rotations.bones[k] < locals.size()) locals[rotations.bones[k]] = frame[k];
    }
    // The scratch is local to this call and reused from frame to frame, so concurrent bakes do not
    // share it.
    retarget_.pose(std::span(locals).first(posed), pose);
    // tracks[i] was created from keep_[i] above, so the same i picks the track and, through keep_,
    // the target bone in the pose.
    for (std::size_t i = 0; i < keep_.size(); ++i)
      baked.tracks[i].second.push_back(pose.bones[keep_[i]].rotation);
  }
  // Root positions are scaled on their own and not checked against the number of rotation frames.
  // With a measure of 81 the scale is 0.05, and a root at (0, 81, 0) becomes (0, 4.05, 0).
  if (root) {
    baked.root.reserve(root->size());
    for (const auto& p : *root) baked.root.push_back({p[0] * scale_, p[1] * scale_, p[2] * scale_});
  }
  return baked;
}

}  // namespace kovo_assets::canonical
