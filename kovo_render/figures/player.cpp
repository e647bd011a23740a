/*
 * Builds a drawable figure in two stages. First a PlayerAssets is filled: from a replacement
 * character found through CharacterSource, from the dressed look on the disc when that yields
 * nothing, or from the referee's archive. Then spawn() turns it into entities: a scaled root, the
 * bones, the meshes that drawn() lets through, and on the root the Rig that the animation poses
 * and the shadow source. The skeleton's order ties these together, since bone entities, inverse
 * binds and the Rig's lists share one index. Hand shapes are all spawned, and show_hands() later
 * picks the visible ones.
 */
#include "kovo_render/figures/player.hpp"

#include <algorithm>
#include <utility>

#include "base/num.hpp"
#include "engine/app/log.hpp"
#include "kovo_assets/disc/big.hpp"
#include "kovo_assets/models/player.hpp"
#include "kovo_assets/roster/roster_edits.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_render/figures/shadow.hpp"
#include "kovo_render/picture/convert.hpp"

#include <fmt/format.h>
#include <glm/gtc/type_ptr.hpp>

namespace kovo_render::player {

namespace {

using kovo_assets::fail;
using kovo_assets::Result;
using kovo_assets::error::Error;
namespace qwml = kovo_assets::qwml;

// hand_pose() casts an index in this list straight to HandPose, so the order here must stay that
// of the enum: "ARrelax" at index 3 becomes the pose with value 3.
constexpr std::array<std::string_view, 12> kHandGroups = {"ARfist",  "ARfthru",  "ARpoint", "ARrelax",
                                                          "ARrhang", "ARstress", "ALfist",  "ALfthru",
                                                          "ALpoint", "ALrelax",  "ALrhang", "ALstress"};

// The primary disc's dressed look of the record.
Result<PlayerAssets> dressed(kovo_assets::iso::Iso& iso, const Choice& choice, std::vector<Bone> skeleton) {
  KOVO_TRY(kovo_assets::player::Look look,
           kovo_assets::player::look_dressed(iso, choice.record, choice.look != 0, choice.kit_team,
                                             choice.shorts_pick));
  PlayerAssets a;
  a.name = choice.record.name();
  a.models = std::move(look.models);
  a.skeleton = std::move(skeleton);
  a.groups = std::move(look.shown);
  a.body_scale = look.body_scale;
  a.head = look.head_scale;
  a.textures = std::move(look.textures);
  a.scale = look.height_scale;
  return a;
}

// A substitute picture for a four-letter slot the look has no picture of.
std::optional<std::string_view> substitute(std::string_view slot) {
  if (slot.size() != 4) return std::nullopt;
  if (slot == "jers" || slot == "shir" || slot == "tank") return "jers";
  if (slot == "arms") return "rarm";
  if (slot == "legs") return "rleg";
  return std::nullopt;
}

// The exact slot name wins; otherwise one substitute is tried and not substituted again. A look
// without "tank" tries "jers", and if that is missing too the result is null and the mesh is drawn
// untextured.
const Texture* find_picture(const PlayerAssets& assets, const std::string& slot) {
  if (auto it = assets.textures.find(slot); it != assets.textures.end()) return &it->second;
  if (auto other = substitute(slot)) {
    if (auto it = assets.textures.find(std::string(*other)); it != assets.textures.end()) return &it->second;
  }
  return nullptr;
}

// Holds what all figure materials have in common; material_for in spawn() adds the colour, the
// picture and the alpha mode for each slot.
engine::StandardMaterial figure_material() {
  engine::StandardMaterial m;
  m.perceptual_roughness = kRoughness;
  m.metallic = 0.0f;
  m.reflectance = 0.0f;
  m.double_sided = true;
  m.cull_mode = engine::CullMode::None;
  m.unlit = false;
  m.fog_enabled = true;
  return m;
}

// make_mat4 reads column by column, so the first four floats are the first column and the
// translation sits at indices 12 to 14.
glm::mat4 matrix(const std::array<float, 16>& m) { return glm::make_mat4(m.data()); }

}  // namespace

CharacterSource CharacterSource::registry() {
  CharacterSource s;
  s.model = [](const Player& record) { return kovo_assets::roster_edits::gamecube_model(record.index); };
  s.has = [](std::string_view id) { return kovo_assets::gc_discs::has(id); };
  s.load = [](std::string_view id, std::uint8_t look, std::span<const Bone> skeleton) {
    return kovo_assets::gc_discs::load(id, look, skeleton);
  };
  return s;
}

Result<PlayerAssets> PlayerAssets::load(kovo_assets::iso::Iso& iso, const Choice& choice,
                                        const CharacterSource& source) {
  // Both sources need the skeleton, so a failure here fails the whole load. The replacement only
  // borrows the bones as a span, which leaves them intact to be moved into dressed() afterwards.
  KOVO_TRY(qwml::Skeleton skeleton, kovo_assets::player::skeleton(iso));
  if (auto gc = gamecube(choice.record, choice.look, skeleton.bones, source)) return std::move(*gc);
  return dressed(iso, choice, std::move(skeleton.bones));
}

std::optional<PlayerAssets> PlayerAssets::gamecube(const Player& record, std::uint8_t look,
                                                   std::span<const Bone> skeleton,
                                                   const CharacterSource& source) {
  // A source lacking any of its three functions, a record without a model id and an id that is not
  // available all end quietly. Only a load that was tried and failed is logged.
  if (!source.model || !source.has || !source.load) return std::nullopt;
  const std::optional<std::string> id = source.model(record);
  if (!id || !source.has(*id)) return std::nullopt;
  // The loader gets the look with its lowest bit flipped: look 0 asks for 1, and look 1 asks for
  // 0.
  auto loaded = source.load(*id, static_cast<std::uint8_t>(look ^ 1), skeleton);
  // Two layers are checked: the load can fail with an error, or succeed and still hold no
  // character.
  if (!loaded || !*loaded) {
    const std::string why = loaded ? std::string("no character") : loaded.error().to_string();
    engine::log::warn("player", "{}: {}; drawing the Vexo. 2 stand-in", *id, why);
    return std::nullopt;
  }
  return from_character(record, **loaded);
}

// Converts a replacement character into the same form the disc models take. Its meshes get no part
// name, so drawn() accepts them all and none becomes a switchable hand shape. Body and head scales
// stay unset, which makes spawn() use factors of 1.
PlayerAssets PlayerAssets::from_character(const Player& record, const kovo_assets::gc_discs::Loaded& loaded) {
  const kovo_assets::character::Character& c = loaded.rebound.character;
  PlayerAssets a;
  a.name = record.name();
  for (std::size_t i = 0; i < c.textures.size(); ++i) {
    const auto& t = c.textures[i];
    Texture picture;
    picture.name = t.name;
    picture.rgba = t.rgba;
    picture.width = t.width;
    picture.height = t.height;
    // Meshes refer to pictures by index, so the index becomes the key: a mesh with texture 2 looks
    // for "gc2". Two pictures with the same name therefore cannot collide.
    a.textures.emplace("gc" + std::to_string(i), std::move(picture));
  }
  qwml::Model model;
  model.name = loaded.info.name;
  for (const auto& m : c.meshes) {
    qwml::Mesh mesh;
    mesh.positions = m.positions;
    mesh.normals = m.normals;
    mesh.joints = m.joints;
    mesh.weights = m.weights;
    mesh.indices = m.indices;
    // Texture coordinates are kept only when there is one per position; otherwise each vertex gets
    // (0, 0), so the list always matches the positions in length.
    if (m.uvs.size() == m.positions.size()) {
      mesh.uvs = m.uvs;
    } else {
      mesh.uvs.assign(m.positions.size(), {0.0f, 0.0f});
    }
    mesh.colours.assign(m.positions.size(), {0x80, 0x80, 0x80, 0x80});
    if (m.texture) mesh.texture = "gc" + std::to_string(*m.texture);
    model.meshes.push_back(std::move(mesh));
  }
  if (const auto box = c.bounds()) {
    model.bbox =
        std::array<float, 6>{box->min[0], box->min[1], box->min[2], box->max[0], box->max[1], box->max[2]};
  }
  a.models.push_back(std::move(model));
  a.skeleton = c.bones;
  const float drawn_at = loaded.height_in;
  const std::int16_t h = record.heightIn;
  const std::optional<std::int32_t> listed = loaded.info.height_in;
  // The drawn height is corrected by the ratio of the record's height to the listed one. With 82
  // drawn, 78 in the record and 80 listed, the target is 82 x 78 / 80 = 79.95. Without a positive
  // value for both, the drawn height stands.
  const float target = h > 0 && listed && *listed > 0
                           ? drawn_at * static_cast<float>(h) / static_cast<float>(*listed)
                           : drawn_at;
  // Makes the model target / 10 units tall: a target of 80 and a model height of 6.4 give 8 / 6.4
  // = 1.25. The floor of 0.001 keeps a zero model height from dividing by zero.
  a.scale = (target / 10.0f) / kovo_base::max_number(loaded.rebound.model_height, 0.001f);
  return a;
}

Result<PlayerAssets> PlayerAssets::referee(kovo_assets::iso::Iso& iso) {
  KOVO_TRY(const std::vector<kovo_assets::big::BigEntry> entries,
           kovo_assets::big::read_index(iso, kRefereeArchive));
  auto entry = [&](std::size_t n) -> Result<std::vector<std::uint8_t>> {
    // The index comes from the disc, so an archive with too few entries gives a not-found error
    // instead of a read past the end of the list.
    if (n >= entries.size()) return fail(Error::not_found(fmt::format("{} entry {}", kRefereeArchive, n)));
    return iso.read_range(kRefereeArchive, entries[n].offset, entries[n].size);
  };
  KOVO_TRY(const std::vector<std::uint8_t> model_bytes, entry(kRefereeModel));
  auto model = qwml::parse(model_bytes);
  if (!model) return fail(Error::format("referee model: {}", model.error().to_string()));
  KOVO_TRY(const std::vector<std::uint8_t> sheet_bytes, entry(kRefereeSheet));
  KOVO_TRY(kovo_assets::ssh::Sheet sheet, kovo_assets::ssh::parse(sheet_bytes));
  KOVO_TRY(qwml::Skeleton skeleton, kovo_assets::player::skeleton(iso));
  PlayerAssets a;
  a.name = "Referee";
  a.models.push_back(std::move(*model));
  for (Texture& t : sheet.textures) {
    // The name is copied first because the texture it belongs to is moved into the map in the same
    // call. When two textures share a name, the later one replaces the earlier.
    std::string name = t.name;
    a.textures.insert_or_assign(std::move(name), std::move(t));
  }
  a.skeleton = std::move(skeleton.bones);
  a.scale = 1.0f;
  return a;
}

// Measures from the model's origin down to the lowest point of the first model's box, at drawn
// size: a lowest y of -3.5 at scale 1.1 gives 3.85. Without a model or a box it is 0.
float PlayerAssets::hip_height() const {
  if (models.empty() || !models[0].bbox) return 0.0f;
  return -(*models[0].bbox)[1] * scale;
}

float width_factor(const std::optional<std::array<float, 3>>& body_scale) {
  if (!body_scale) return 1.0f;
  const float x = (*body_scale)[0];
  const float y = (*body_scale)[1];
  // Can only widen: x = 0.9 and y = 1.08 give 1.2, while x at or above y gives 1. The test on x
  // also rules out division by zero, and a NaN fails the comparisons and gives 1.
  return 0.0f < x && x < y ? y / x : 1.0f;
}

// The namespace is spelled out because inside the class the plain name finds this member, not the
// free function.
float PlayerAssets::width_factor() const { return player::width_factor(body_scale); }

std::optional<HandPose> hand_pose(std::string_view group) {
  for (std::size_t i = 0; i < kHandGroups.size(); ++i) {
    if (group == kHandGroups[i]) return static_cast<HandPose>(i);
  }
  return std::nullopt;
}

void show_hands(engine::World& world, std::span<const engine::Entity> children, HandPose a, HandPose b) {
  for (engine::Entity child : children) {
    // Children that are not hand shapes, such as bones and other meshes, carry no HandPose and are
    // left alone.
    const HandPose* shape = world.get<HandPose>(child);
    const engine::Visibility* now = world.get<engine::Visibility>(child);
    if (shape == nullptr || now == nullptr) continue;
    // Every shape other than the two given is hidden, so a caller passes one for each hand; two
    // shapes of the same hand would leave the other hand without any.
    const engine::Visibility want =
        *shape == a || *shape == b ? engine::Visibility::Inherited : engine::Visibility::Hidden;
    if (*now != want) *world.get_mut<engine::Visibility>(child) = want;
  }
}

bool drawn(const PlayerAssets& assets, const std::optional<std::string>& group) {
  if (!group) return true;
  // Hand groups pass even when the look does not list them, because show_hands() can only switch
  // between shapes that were spawned.
  return kovo_assets::player::default_groups(*group) ||
         std::find(assets.groups.begin(), assets.groups.end(), *group) != assets.groups.end() ||
         hand_pose(*group).has_value();
}

engine::Entity spawn(engine::Commands commands, const PlayerAssets& assets,
                     const engine::Transform& placement, Stores stores) {
  engine::Transform root_at = placement;
  // Multiplies the placement's own scale instead of replacing it; the position is not scaled.
  root_at.scale *= assets.scale;
  const engine::Entity root =
      commands.spawn(engine::Name{assets.name}, root_at, engine::Visibility::Inherited);

  const float f = assets.width_factor();
  const std::array<float, 3> h = assets.head.value_or(std::array<float, 3>{1.0f, 1.0f, 1.0f});
  std::vector<engine::Entity> bones;
  bones.reserve(assets.skeleton.size());
  std::vector<glm::mat4> inverse_binds;
  inverse_binds.reserve(assets.skeleton.size());
  // The adjustments below change only the joints, not the inverse binds, so the skin moves with
  // them. They also last under animation, which writes rotations and, for bone 0 alone, a
  // translation.
  for (std::size_t i = 0; i < assets.skeleton.size(); ++i) {
    const Bone& bone = assets.skeleton[i];
    engine::Transform t;
    t.rotation = engine::quat_xyzw(bone.rotation[0], bone.rotation[1], bone.rotation[2], bone.rotation[3]);
    t.translation = {bone.translation[0], bone.translation[1], bone.translation[2]};
    t.scale = {bone.scale[0], bone.scale[1], bone.scale[2]};
    if (i == 1 || i == 5) t.translation.z *= f;    // the thighs' offsets across the hips
    if (i == 13 || i == 17) t.translation.x *= f;  // the upper arms' across the shoulders
    // The offset grows evenly by the first head factor, while the scale takes one factor per axis.
    // With (1.1, 1.2, 1.1) the bone sits 1.1 times as far from its parent and is 1.2 times as
    // large along y.
    if (i == 21) {
      t.translation *= h[0];
      t.scale *= glm::vec3(h[0], h[1], h[2]);
    }
    const engine::Entity e = commands.spawn(engine::Name{bone.name}, t);
    // A parent has to come before its children in the skeleton. An index that is not yet spawned,
    // or out of range, hangs the bone on the root instead.
    const bool has_parent = bone.parent && *bone.parent < bones.size();
    commands.set_parent(e, has_parent ? bones[*bone.parent] : root);
    bones.push_back(e);
    inverse_binds.push_back(matrix(bone.inverse_bind));
  }
  // Copies the matrices, since the shadow source takes the originals at the end.
  const engine::Handle<engine::SkinnedMeshInverseBindposes> skin =
      stores.inverse_bindposes.add(engine::SkinnedMeshInverseBindposes{inverse_binds});

  std::map<std::optional<std::string>, engine::Handle<engine::StandardMaterial>> cache;
  auto material_for = [&](const std::optional<std::string>& slot) {
    // One material per slot name, with the empty key for meshes without a slot. It also means a
    // missing picture is reported once per slot, not once per mesh.
    if (auto it = cache.find(slot); it != cache.end()) return it->second;
    engine::StandardMaterial m = figure_material();
    const Texture* picture = slot ? find_picture(assets, *slot) : nullptr;
    if (picture != nullptr) {
      m.base_color = engine::LinearColor::white();
      m.base_color_texture = stores.images.add(convert::image(*picture));
      // With Mask, a texel is either drawn solid or dropped at the 0.5 cutoff, so partly
      // transparent texels are not blended.
      m.alpha_mode = picture->has_alpha() ? engine::AlphaMode::Mask : engine::AlphaMode::Opaque;
      m.alpha_cutoff = 0.5f;
    } else {
      if (slot) engine::log::warn("player", "{}: no image for texture slot {}", assets.name, *slot);
      m.base_color = engine::LinearColor::from_srgb(kUntextured[0], kUntextured[1], kUntextured[2], 1.0f);
    }
    auto handle = stores.materials.add(std::move(m));
    cache.emplace(slot, handle);
    return handle;
  };

  // Holds pointers into assets.models, which must stay unchanged until the shadow source is made
  // below.
  std::vector<const qwml::Mesh*> casting;
  for (const qwml::Model& model : assets.models) {
    for (const qwml::Mesh& mesh : model.meshes) {
      if (!drawn(assets, mesh.part)) continue;
      casting.push_back(&mesh);
      const engine::Handle<engine::StandardMaterial> material = material_for(mesh.texture);
      // A mesh without one joint entry per position is drawn rigid and follows the root alone, not
      // the bones.
      const bool skinned = mesh.joints.size() == mesh.positions.size();
      const engine::Handle<engine::Mesh> drawn_mesh = stores.meshes.add(convert::mesh(mesh, skinned));
      const engine::Entity e =
          commands.spawn(engine::Name{convert::batch_name(model.name, mesh)}, engine::DrawMesh{drawn_mesh},
                         engine::DrawMaterial<engine::StandardMaterial>{material}, engine::Transform{});
      if (mesh.part) {
        if (const auto shape = hand_pose(*mesh.part)) {
          // The figure starts with both hands relaxed; the other ten shapes wait hidden.
          const bool relaxed = *shape == HandPose::RightRelax || *shape == HandPose::LeftRelax;
          commands.insert(e, *shape);
          commands.insert(e, relaxed ? engine::Visibility::Inherited : engine::Visibility::Hidden);
        }
      }
      if (skinned) {
        commands.insert(e, engine::SkinnedMesh{skin, bones});
        // The bones move the vertices away from where the unposed mesh has them, so culling by the
        // mesh's own bounds could drop a figure that is in view.
        commands.insert(e, engine::NoFrustumCulling{});
      }
      commands.set_parent(e, root);
    }
  }

  // The partners and the canonical flag become the Rig's `mirror` and `standard`, which decide how
  // mirrored clips are read. No Animator is added here, so pose_skeletons passes the figure over
  // until it gets one.
  const auto layout = kovo_assets::clip::mirror_layout(assets.skeleton);
  commands.insert(root, animation::Rig{bones, layout.partners, layout.canonical});
  commands.insert(root, shadow::ShadowSource::make(casting, std::move(inverse_binds)));
  return root;
}

}  // namespace kovo_render::player
