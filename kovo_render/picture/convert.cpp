/*
 * Copies decoded model batches and pictures into engine meshes and images. A mesh takes its
 * attributes one after another, and normals or joints whose count differs from the positions are
 * left out, so the batch still gives a mesh. Pictures first go through the replacement lookup in
 * hires, which picks the pixels, and then get the shared sampler.
 */
#include "kovo_render/picture/convert.hpp"

#include <algorithm>
#include <vector>

#include "engine/draw/material.hpp"
#include "kovo_render/picture/hires.hpp"

#include <fmt/format.h>

namespace kovo_render::convert {

glm::vec4 colour(const std::array<std::uint8_t, 4>& rgba) {
  auto channel = [](std::uint8_t byte) {
    // 0x80 divides to 1.0 and stays at full intensity, while 0x40 gives 0.5 and decodes to about
    // 0.214. Alpha skips the curve, so 0x40 there stays 0.5 and 0xC0 (1.5) is cut to 1.
    return engine::LinearColor::decode(static_cast<float>(byte) / 128.0f);
  };
  return {channel(rgba[0]), channel(rgba[1]), channel(rgba[2]),
          std::min(static_cast<float>(rgba[3]) / 128.0f, 1.0f)};
}

engine::Mesh mesh(const kovo_assets::qwml::Mesh& batch, bool skinned) {
  const std::size_t n = batch.positions.size();
  engine::Mesh out;

  std::vector<glm::vec3> positions;
  positions.reserve(n);
  for (const auto& p : batch.positions) positions.emplace_back(p[0], p[1], p[2]);
  out.set_positions(std::move(positions));

  std::vector<glm::vec2> uvs;
  uvs.reserve(batch.uvs.size());
  for (const auto& uv : batch.uvs) uvs.emplace_back(uv[0], uv[1]);
  out.set_uvs(std::move(uvs));

  std::vector<glm::vec4> colours;
  colours.reserve(batch.colours.size());
  for (const auto& c : batch.colours) colours.push_back(colour(c));
  out.set_colors(std::move(colours));

  out.set_indices(batch.indices);

  if (batch.normals.size() == n) {
    std::vector<glm::vec3> normals;
    normals.reserve(n);
    for (const auto& v : batch.normals) normals.emplace_back(v[0], v[1], v[2]);
    out.set_normals(std::move(normals));
  }

  // Joint entries pair with positions by index, so differing counts give a mesh without skinning
  // data even when the caller asked for it.
  if (skinned && batch.joints.size() == n) {
    std::vector<engine::Mesh::JointIndices> joints(batch.joints.begin(), batch.joints.end());
    out.set_joint_indices(std::move(joints));
    std::vector<glm::vec4> weights;
    weights.reserve(batch.weights.size());
    for (const auto& w : batch.weights) weights.emplace_back(w[0], w[1], w[2], w[3]);
    out.set_joint_weights(std::move(weights));
  }
  return out;
}

std::string batch_name(std::string_view model, const kovo_assets::qwml::Mesh& batch) {
  return fmt::format("{}:{}", model, batch.texture.value_or("-"));
}

engine::ImageSampler sampler() {
  engine::ImageSampler s;
  s.mag = engine::ImageSampler::Filter::Linear;
  s.min = engine::ImageSampler::Filter::Linear;
  s.mip = engine::ImageSampler::MipFilter::Linear;
  s.u = engine::ImageSampler::Address::Repeat;
  s.v = engine::ImageSampler::Address::Repeat;
  s.w = engine::ImageSampler::Address::ClampToEdge;
  s.lod_min = 0.0f;
  s.lod_max = 32.0f;
  s.anisotropy = 1.0f;
  return s;
}

engine::Image image(const kovo_assets::ssh::Texture& picture) {
  hires::Swapped chosen = hires::swap(picture);
  engine::Image out;
  // The size is read before take_pixels, which consumes chosen.
  out.width = chosen->width;
  out.height = chosen->height;
  out.rgba = std::move(chosen).take_pixels();
  out.sampler = sampler();
  return out;
}

}  // namespace kovo_render::convert
