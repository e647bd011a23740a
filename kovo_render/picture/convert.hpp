// The one way decoded disc art becomes engine art: a model batch becomes an engine mesh, a sheet
// picture an engine image. Neither keeps state, reads the disc or fails.
//
// Meshes: an indexed triangle list (32-bit indices, the batch's list unchanged) with, in this
// order,
//   position      always, copied
//   uv            always, as many as the batch has
//   colour        always: each console byte c (0x80 is full intensity) becomes c / 128 taken
//                 through the sRGB curve to linear light, unclamped (0xFF gives about 4.9); alpha
//                 min(a / 128, 1), not curved
//   normal        only with exactly one normal per position
//   joints and    only when `skinned` is asked for and the batch has exactly one joint entry per
//   weights       position
//
// Entities: each drawn batch is named after its model and its texture slot (batch_name).
//
// Images: the picture the HD pack puts in its place (hires::swap), else the picture itself, its
// RGBA bytes copied once, sRGB, sampled linearly with mipmaps, repeating in u and v.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/draw/mesh.hpp"
#include "engine/draw/render.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/models/qwml/mesh.hpp"

#include <glm/vec4.hpp>

namespace kovo_render::convert {

// A console vertex colour in linear light.
[[nodiscard]] glm::vec4 colour(const std::array<std::uint8_t, 4>& rgba);

[[nodiscard]] engine::Mesh mesh(const kovo_assets::qwml::Mesh& batch, bool skinned);

// The name of the entity that draws a batch of model `model`: "<model>:<texture slot>", "-" for a
// batch without a slot.
[[nodiscard]] std::string batch_name(std::string_view model, const kovo_assets::qwml::Mesh& batch);

// The sampler every converted picture carries.
[[nodiscard]] engine::ImageSampler sampler();

[[nodiscard]] engine::Image image(const kovo_assets::ssh::Texture& picture);

}  // namespace kovo_render::convert
