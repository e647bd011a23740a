// Writers of the GameCube titles' model objects for tests, on ObjectBuilder: GX display lists,
// the third title's stream tables and batch pointers, the first title's render records, blend
// rows, texture and animation-buffer references, and 112-byte big-endian bone tables.
//
//   kovo_testkit::GcModelWriter m;
//   m.symbol("__Model:::body", m.text("body"));
//   const auto xyz = m.floats({0, 0, 0, 1, 0, 0, 0, 1, 0});                   // 3 positions
//   m.stream_table("Coordinates", {{.id = 0, .count = 3, .size = 36, .target = xyz}});
//   const auto list = m.put(kovo_testkit::gx_list({{0x90, {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 2, 0, 0}}}}));
//   m.v3_batch({.display_list = list, .coordinates = xyz});
//   std::vector<std::uint8_t> bytes = m.build().bytes;
//
// `.data` grows as things are put: each `put` appends (4-byte aligned) and gives the offset. All
// payload numbers are written big-endian; pointer slots hold their target as the ELF addend.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kovo_assets/models/qwml/bone.hpp"
#include "testkit/models/qwml_writer.hpp"

namespace kovo_testkit {

// ---- GX display lists ----
struct GxVertex {
  std::uint8_t matrix = 0;
  std::uint16_t position = 0;
  std::uint16_t normal = 0;
  std::uint16_t uv = 0;
  // The texture-matrix byte, when the list has one; matrix + 30 unless given.
  std::optional<std::uint8_t> texture_matrix = std::nullopt;
};
struct GxPrimitive {
  std::uint8_t command = 0x90;
  std::vector<GxVertex> vertices;
};
struct GxWidths {
  std::uint8_t position = 1;
  std::uint8_t normal = 1;
  std::uint8_t uv = 1;
};
// The primitives, then a 0x00 byte when `end` is set. Indices are cut to their widths.
[[nodiscard]] std::vector<std::uint8_t> gx_list(const std::vector<GxPrimitive>& primitives,
                                                GxWidths widths = {}, bool texture_matrix = true,
                                                bool end = true);

// ---- blend rows ----
struct GxInfluence {
  std::uint8_t bone = 0;
  float weight = 0;
};
using GxRow = std::array<GxInfluence, 4>;
// 16 bytes a row: each word the weight's bits with the low byte replaced by the bone.
[[nodiscard]] std::vector<std::uint8_t> gx_rows(const std::vector<GxRow>& rows);

class GcModelWriter {
 public:
  ObjectBuilder& object() { return b_; }
  [[nodiscard]] std::uint32_t size() const { return static_cast<std::uint32_t>(b_.data().size()); }

  // ---- .data ----
  std::uint32_t put(std::span<const std::uint8_t> bytes, std::uint32_t align = 4);
  std::uint32_t zeros(std::uint32_t count, std::uint32_t align = 4);
  // NUL-terminated.
  std::uint32_t text(std::string_view s);
  std::uint32_t floats(const std::vector<float>& values);
  std::uint32_t shorts(const std::vector<std::int16_t>& values);
  std::uint32_t words(const std::vector<std::uint32_t>& values);
  void set_u32(std::uint32_t at, std::uint32_t value);
  void pointer(std::uint32_t at, std::uint32_t target);
  // A reference at `at` to the undefined symbol `name` (made once per name).
  void external(std::uint32_t at, std::string_view name);
  // A symbol of `.data` (or of `section`).
  std::uint32_t symbol(std::string_view name, std::uint32_t value, std::uint16_t section = kQwmlData);
  // Six big-endian floats under a bounds symbol ("__BBOX:::" + name for the third title).
  std::uint32_t bounds(std::string_view symbol_name, const std::array<float, 6>& values);

  // ---- the third title ----
  struct StreamEntry {
    std::uint32_t id = 0;
    std::uint16_t count = 0;
    std::uint32_t size = 0;
    // The element-0 slot's target; none leaves the slot without its relocation.
    std::optional<std::uint32_t> target = std::nullopt;
  };
  // A table named `name` (its text placed anew unless `name_at` is given): the slot R, the count
  // (`count` unless given), the entries. Gives R.
  std::uint32_t stream_table(std::string_view name, const std::vector<StreamEntry>& entries,
                             std::optional<std::uint32_t> count = std::nullopt,
                             std::optional<std::uint32_t> name_at = std::nullopt);
  // A batch: at P the slot to the display list, then (gaps from P) the slot to the Coordinates
  // array, the texture reference and the animation-buffer reference with its count and rows
  // slot. Gives P.
  struct V3Batch {
    std::uint32_t display_list = 0;
    std::optional<std::uint32_t> coordinates = std::nullopt;
    std::uint32_t coordinates_gap = 4;
    std::optional<std::string> texture = std::nullopt;  // the referenced symbol's whole name
    std::uint32_t texture_gap = 8;
    std::optional<std::uint32_t> rows = std::nullopt;  // rows' offset
    std::uint32_t row_count = 0;
    std::uint32_t rows_gap = 12;
    std::string animation = "QWMLAnimationBuffer";
  };
  std::uint32_t v3_batch(const V3Batch& batch);

  // ---- the first title ----
  // A render record around its display-list slot P: counts at P - 28, P - 20, P - 12, slots to
  // the arrays at P - 24, P - 16, P - 8, the display list at P, the texture at P + 8, and the
  // animation-buffer reference `rows_back` bytes before P with its count and rows slot. Gives P.
  struct V1Record {
    std::array<std::uint32_t, 3> counts = {0, 0, 0};
    std::uint32_t positions = 0;
    std::uint32_t normals = 0;
    std::uint32_t uvs = 0;
    std::uint32_t display_list = 0;
    std::optional<std::uint32_t> texture = std::nullopt;  // the value of a "__TAR::" symbol
    std::optional<std::uint32_t> rows = std::nullopt;
    std::uint32_t row_count = 0;
    std::uint32_t rows_back = 40;
  };
  std::uint32_t v1_record(const V1Record& record);

  // ---- skeletons ----
  // The 16-byte header (count `count` unless given) and the bones' 112-byte records under the
  // symbol `symbol_name`; parents as given by `parents` (-1 for none) or else each bone's own.
  std::uint32_t skeleton(std::string_view symbol_name, std::span<const kovo_assets::qwml::Bone> bones,
                         std::optional<std::uint32_t> count = std::nullopt,
                         std::vector<std::int32_t> parents = {});
  // A symbol `name` whose value holds the u32 `index`.
  void bone_symbol(std::string_view name, std::uint32_t index);

  [[nodiscard]] BuiltObject build() const { return b_.build(); }

 private:
  ObjectBuilder b_;
  std::map<std::string, std::uint32_t, std::less<>> undefined_;
};

}  // namespace kovo_testkit
