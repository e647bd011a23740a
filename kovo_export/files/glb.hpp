// glTF 2.0 binary files: the builder of one file's buffer, views and accessors, the armature
// every document opens with, and the two writers, skinned characters and animation libraries.
//
// Container (integers u32 little-endian):
//   0        4  "glTF"                   12+J     4  BIN chunk length B
//   4        4  version 2                16+J     4  "BIN\0"
//   8        4  file length              20+J     B  the buffer, zero-padded to 4
//   12       4  JSON chunk length J
//   16       4  "JSON"
//   20       J  compact JSON, space-padded to 4
// Node numbering of every file: node 0 is the armature root, node j + 1 joint j; skins and
// animation channels refer to joints by these numbers, so a character and a library made for one
// skeleton fit each other.
//
// What glTF forbids is never written: an empty buffer (no "buffers" and no BIN chunk), an empty
// top-level list ("bufferViews", "accessors", "materials", "animations"), a mesh without
// primitives (its mesh node, the root's child entry and the skin go with it), and without joints
// the skin, its inverse bind matrices and JOINTS_0/WEIGHTS_0. A track without keys is skipped.
//
// Everything is a pure function of its record; writers run on any thread, each with its own
// builder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kovo_export/files/json.hpp"
#include "kovo_export/files/model.hpp"

namespace kovo_export::glb {

inline constexpr std::uint32_t kFloat = 5126, kUnsignedShort = 5123, kUnsignedInt = 5125;
inline constexpr std::uint32_t kVertexTarget = 34962, kIndexTarget = 34963;

class Builder {
 public:
  // The bytes as a view of buffer 0 at the next multiple of 4; its index.
  std::size_t view(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> target);
  // `components` floats an element (1, 2, 3, 4 or 16; a trailing partial element is stored but
  // neither counted nor measured); with `bounds` "min" and "max" over whole elements, NaN ignored.
  std::size_t floats(std::span<const float> values, std::size_t components, std::string_view type,
                     bool bounds, bool vertex);
  std::size_t joints(std::span<const std::array<std::uint16_t, 4>> quadruples);
  std::size_t indices(std::span<const std::uint32_t> list);
  // The picture as a PNG view; the image object, which the caller places in its "images".
  void image(json::Stream& out, const model::Image& image);

  // The mesh node a character's armature ends with: its name, mesh 0, and skin 0 when skinned.
  struct MeshNode {
    std::string_view name;
    bool skinned = false;
  };
  // The "nodes" list: node 0 (name, uniform scale, the half turn about +Y when asked, children:
  // the root joints, then the mesh node), one node per joint, then the mesh node if any.
  static void armature(json::Stream& out, std::string_view name, std::span<const model::Joint> joints,
                       bool half_turn, float scale, std::optional<MeshNode> mesh = std::nullopt);

  // Packs the file: the document's members (compact text without the braces, as a compact Stream
  // writes them inside an object; empty for none), then "asset", "buffers", "bufferViews" and
  // "accessors".
  [[nodiscard]] std::vector<std::uint8_t> finish(std::string_view members) &&;

  [[nodiscard]] const std::vector<std::uint8_t>& bin() const { return bin_; }
  // Each view's and accessor's object as compact text, by index.
  [[nodiscard]] const std::vector<std::string>& views() const { return views_; }
  [[nodiscard]] const std::vector<std::string>& accessors() const { return accessors_; }

 private:
  std::vector<std::uint8_t> bin_;
  std::vector<std::string> views_;
  std::vector<std::string> accessors_;
  std::vector<std::uint8_t> scratch_;  // a list's bytes on a big-endian machine
};

// Key times shared by the clips of one library: (key count, bit pattern of fps) -> accessor.
using TimeAccessors = std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t>;

[[nodiscard]] std::vector<std::uint8_t> character(const model::Character& character);
[[nodiscard]] std::vector<std::uint8_t> library(const model::Library& library);
// One clip's animation object.
void animation(json::Stream& out, Builder& builder, TimeAccessors& times, const model::Clip& clip);

// The unit quaternion the writers store: q / |q| when |q| is finite and above 1e-6, else identity.
[[nodiscard]] std::array<float, 4> normalise(const std::array<float, 4>& q);

// The vertex clean-up of the character writer.
[[nodiscard]] std::array<float, 3> unit_normal(const std::array<float, 3>& n);
[[nodiscard]] std::array<float, 4> clamped_colour(const std::array<float, 4>& c);
void clean_skin(std::array<std::uint16_t, 4>& joints, std::array<float, 4>& weights);

}  // namespace kovo_export::glb
