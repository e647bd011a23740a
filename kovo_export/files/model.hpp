// The exporter's neutral records of what it writes: a skinned character and an animation library
// on a skeleton. The disc builders (vexo2.hpp, the GameCube export) fill them and know nothing of
// glTF; the writers (glb.hpp) read them and know nothing of discs.
//
// Invariants the builders keep and the writers rely on: every primitive's material index is below
// the number of materials, every texture index below the number of images, every joint index of a
// vertex or a track below the number of joints, every triangle index below its primitive's vertex
// count, every track holds at least one key and a clip's fps is positive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kovo_export/files/json.hpp"

namespace kovo_export::model {

struct Joint {
  std::string name;
  std::optional<std::size_t> parent;  // into the same list; none for a root joint
  std::array<float, 3> translation{0, 0, 0};
  std::array<float, 4> rotation{0, 0, 0, 1};  // x, y, z, w; need not be unit length
  std::array<float, 3> scale{1, 1, 1};
  std::array<float, 16> inverse_bind{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column by column
};

struct Primitive {
  std::string name;
  std::vector<std::array<float, 3>> positions;  // their count n is the vertex count
  std::vector<std::array<float, 3>> normals;    // used only when exactly n
  std::vector<std::array<float, 2>> uvs;        // used only when exactly n
  std::vector<std::array<float, 4>> colors;     // RGBA, nominally 0 to 1; used only when exactly n
  std::vector<std::array<std::uint16_t, 4>> joints;
  std::vector<std::array<float, 4>> weights;  // both skin lists used only when both are exactly n
  std::vector<std::uint32_t> indices;         // three a triangle
  std::size_t material = 0;
};

// A primitive of a mesh record's vertex lists and triangles, copied as they stand: any mesh with
// `positions`, `normals`, `uvs`, `joints`, `weights` and `indices` of the primitive's kinds (a
// dressed player's, an imported GameCube character's). Its colours and material are the caller's.
template <typename Mesh>
[[nodiscard]] Primitive primitive_of(std::string name, const Mesh& mesh) {
  Primitive p;
  p.name = std::move(name);
  p.positions = mesh.positions;
  p.normals = mesh.normals;
  p.uvs = mesh.uvs;
  p.joints = mesh.joints;
  p.weights = mesh.weights;
  p.indices = mesh.indices;
  return p;
}

struct Material {
  std::string name;
  std::optional<std::size_t> texture;  // an image index (the glTF texture of the same index)
  std::array<float, 4> color{1, 1, 1, 1};
  bool mask = false;  // see-through pixels: cut out at alpha 0.5
};

struct Image {
  std::string name;
  std::vector<std::uint8_t> rgba;  // width x height pixels of 4 bytes, rows top to bottom
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Character {
  std::string id;        // "vexo2:17": the game word, ":", the key within the game
  std::string name;      // names the armature node, the scene and the mesh
  std::string skeleton;  // names the skin
  std::vector<Joint> joints;
  std::vector<Primitive> primitives;
  std::vector<Material> materials;
  std::vector<Image> images;
  json::Value extras = json::Value::object();
  float scale = 1;  // metres per model unit, times the character's body scale
  bool half_turn = false;
};

// One track: a joint index and one key per frame, in frame order.
template <std::size_t N>
struct Track {
  std::size_t joint = 0;
  std::vector<std::array<float, N>> keys;
};

struct Clip {
  std::string name;
  std::vector<Track<4>> rotations;     // quaternions x, y, z, w
  std::vector<Track<3>> translations;  // positions in the skeleton's units
  std::uint32_t frames = 0;
  float fps = 30;
};

struct Library {
  std::string name;
  std::string skeleton;
  std::vector<Joint> joints;
  std::vector<Clip> clips;
  float scale = 1;
  bool half_turn = false;
};

}  // namespace kovo_export::model
