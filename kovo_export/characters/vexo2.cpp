/*
 * Turns one player record into a `model::Character`. `character` dresses the player, builds the
 * joints from the skeleton and the look's scales, then converts the shown meshes to primitives,
 * each passing `check` before it is stored. `Assembly` writes straight into that character and
 * remembers which materials and images exist, so meshes can share them. The indices it hands out
 * are positions in the character's lists, so those lists may only be appended to.
 */
#include "kovo_export/characters/vexo2.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include "kovo_assets/models/player.hpp"
#include "kovo_export/files/picture.hpp"

#include <fmt/format.h>

namespace kovo_export::vexo2 {

namespace {

using kovo_assets::fail;
using kovo_assets::error::Error;

constexpr std::array<float, 4> kPictured = {1, 1, 1, 1};
constexpr std::array<float, 4> kUntextured = {0.35f, 0.35f, 0.38f, 1};

// The hip offset the first part model gives: the lower of its bounding box's two stored y values
// (the renderer stands a player at minus that, times his body scale). No box: 0.
float hip_offset(const kovo_assets::player::Look& look) {
  if (look.models.empty() || !look.models.front().bbox) return 0;
  const auto& box = *look.models.front().bbox;
  return std::min(box[1], box[4]);
}

// What one character's assembly has made so far.
struct Assembly {
  // References into the caller's state, so an `Assembly` must not outlive the character, look or
  // pack it was given.
  model::Character& out;
  const kovo_assets::player::Look& look;
  const hires::Hires& hires;
  // No texture name is a key of its own, so all meshes without one share a single material.
  std::map<std::optional<std::string>, std::size_t> materials;
  std::map<std::tuple<std::string, std::uint32_t, std::uint32_t, std::uint64_t>, std::size_t> images;

  std::size_t material(const std::optional<std::string>& texture) {
    if (auto it = materials.find(texture); it != materials.end()) return it->second;
    model::Material m;
    m.name = texture && !texture->empty() ? *texture : "-";
    m.color = kUntextured;
    const kovo_assets::ssh::Texture* picture = texture ? find_picture(look.textures, *texture) : nullptr;
    if (picture != nullptr) {
      auto image = hires.replace({out.id, *texture, picture->name}, *picture);
      if (!image) image = model::Image{picture->name, picture->rgba, picture->width, picture->height};
      // Tested on the picture finally chosen, since a replacement's alpha may differ from the
      // disc's, and before the next line moves that picture away.
      m.mask = !picture::opaque(image->rgba);
      m.texture = image_index(std::move(*image));
      m.color = kPictured;
    }
    out.materials.push_back(std::move(m));
    materials.emplace(texture, out.materials.size() - 1);
    return out.materials.size() - 1;
  }

  std::size_t image_index(model::Image image) {
    // Built before the image is moved into the list. Texture names that end at the same picture,
    // as "shir" and "tank" can through the fallback "jers", keep separate materials but share one
    // image.
    auto key = std::make_tuple(image.name, image.width, image.height, fnv1a(image.rgba));
    if (auto it = images.find(key); it != images.end()) return it->second;
    out.images.push_back(std::move(image));
    images.emplace(std::move(key), out.images.size() - 1);
    return out.images.size() - 1;
  }
};

// The first number out of range fails the whole character. Joint slots are tested without regard
// to their weights, so even a slot of weight 0 must name an existing joint.
kovo_assets::Result<void> check(const model::Primitive& p, std::size_t joint_count) {
  for (const auto& q : p.joints) {
    for (const std::uint16_t j : q) {
      if (j >= joint_count) {
        return fail(Error::text("mesh {}: joint {} past the skeleton's {} joints", p.name, j, joint_count));
      }
    }
  }
  for (const std::uint32_t i : p.indices) {
    if (i >= p.positions.size()) {
      return fail(Error::text("mesh {}: index {} past its {} vertices", p.name, i, p.positions.size()));
    }
  }
  return {};
}

}  // namespace

std::uint64_t fnv1a(std::span<const std::uint8_t> bytes) {
  // The standard offset basis, which is also the result for no bytes; the multiplication wraps
  // modulo 2^64.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const std::uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ULL;
  }
  return h;
}

std::vector<model::Joint> joints(std::span<const kovo_assets::qwml::Bone> bones,
                                 const std::optional<std::array<float, 3>>& head,
                                 const std::optional<std::array<float, 3>>& body, float root_lift) {
  // The first test also guards the division. A body scale with x 1 and y 1.1 gives f = 1.1; x 1
  // and y 0.9, or x 0, leaves f at 1.
  const bool stretch = body && (*body)[0] > 0 && (*body)[1] > (*body)[0];
  const float f = stretch ? (*body)[1] / (*body)[0] : 1.0f;
  std::vector<model::Joint> out;
  out.reserve(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const kovo_assets::qwml::Bone& bone = bones[i];
    model::Joint j{bone.name, bone.parent, bone.translation, bone.rotation, bone.scale, bone.inverse_bind};
    if (i == kHeadBone) {
      if (head) {
        for (std::size_t k = 0; k < 3; ++k) {
          j.scale[k] *= (*head)[k];
          // The offset takes the x factor on all three axes, unlike the scale: a head scale of
          // (1.1, 1.2, 1) turns a translation of (0, 2, 0) into (0, 2.2, 0).
          j.translation[k] *= (*head)[0];
        }
      }
    } else if (i == 1 || i == 5) {
      j.translation[2] *= f;
    } else if (i == 13 || i == 17) {
      j.translation[0] *= f;
    }
    if (!bone.parent) {
      const auto [x, y, z, w] = bone.rotation;
      // This is the quaternion (0, 1, 0, 0) multiplied from the left, so the half turn comes after
      // the bone's own rotation; an unrotated root becomes (0, 1, 0, 0). The root's translation is
      // not turned, only raised.
      j.rotation = {z, w, -x, -y};
      j.translation[1] += root_lift;
    }
    out.push_back(std::move(j));
  }
  return out;
}

kovo_assets::Result<model::Character> character(kovo_assets::iso::Iso& iso,
                                                const kovo_assets::player::Archives& archives,
                                                const kovo_assets::db::Player& player,
                                                std::span<const kovo_assets::qwml::Bone> skeleton,
                                                const hires::Hires& hires) {
  model::Character c;
  c.id = fmt::format("vexo2:{}", player.index);
  KOVO_TRY(const auto look, kovo_assets::player::look_dressed(iso, archives, player, false, std::nullopt, 0));

  // The sign flips here: a lowest y of -9 lifts the root by 9. The joints must exist before the
  // mesh loop, which checks vertex joints against their count.
  c.joints = joints(skeleton, look.head_scale, look.body_scale, -hip_offset(look));
  Assembly a{c, look, hires, {}, {}};
  for (const auto& m : look.models) {
    for (const auto& mesh : m.meshes) {
      // A mesh that names no part is kept whatever the look shows.
      if (mesh.part && !look.shows(*mesh.part)) continue;
      if (mesh.indices.empty()) continue;
      model::Primitive p = model::primitive_of(
          fmt::format("{}:{}:{}", m.name, mesh.part.value_or("-"), mesh.texture.value_or("-")), mesh);
      p.colors.reserve(mesh.colours.size());
      for (const auto& rgba : mesh.colours) {
        std::array<float, 4> colour{};
        // 128 stands for full intensity: 64 becomes 0.5, and anything above 128 is held at 1.
        for (std::size_t k = 0; k < 4; ++k) colour[k] = std::min(static_cast<float>(rgba[k]) / 128.0f, 1.0f);
        p.colors.push_back(colour);
      }
      KOVO_TRY_VOID(check(p, c.joints.size()));
      // Comes after `check`, so a rejected mesh adds no material or image.
      p.material = a.material(mesh.texture);
      c.primitives.push_back(std::move(p));
    }
  }

  c.name = player.name();
  c.skeleton = "vexo2";
  c.extras["heightIn"] = player.heightIn;
  c.extras["modelHeightIn"] = player.modelHeightIn;
  c.extras["record"] = player.index;
  // Reads `c.name`, so the name must be set first.
  c.extras["name"] = c.name;
  c.extras["groups"] = look.shown;
  c.scale = look.height_scale * kMetresPerUnit;
  c.half_turn = true;
  return c;
}

}  // namespace kovo_export::vexo2
