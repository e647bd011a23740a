/*
 * Serializes model data into one growing big-endian data section held by an ObjectBuilder. The
 * array writers fill a temporary Writer and hand its bytes to put, which aligns, appends and
 * returns the offset. Composite records reserve zeroed bytes first, then patch numbers, pointers
 * and symbol references into them. Offsets are what links one call to the next, so an array has to
 * be placed before the record that points at it. The two free functions only build byte strings
 * for a caller to put.
 */
#include "testkit/gamecube/gc_model_writer.hpp"

#include <algorithm>
#include <bit>

#include "testkit/bytes/writer.hpp"

namespace kovo_testkit {

std::vector<std::uint8_t> gx_list(const std::vector<GxPrimitive>& primitives, GxWidths widths,
                                  bool texture_matrix, bool end) {
  Writer w;
  const auto index = [&](std::uint16_t v, std::uint8_t width) {
    if (width == 2) {
      w.u16_be(v);
    } else {
      // Keeps the low byte, so index 300 comes out as 44; a width other than 2 lands here.
      w.u8(static_cast<std::uint8_t>(v));
    }
  };
  for (const GxPrimitive& p : primitives) {
    // The count has 16 bits: a primitive of 65536 vertices would be written with count 0.
    w.u8(p.command).u16_be(static_cast<std::uint16_t>(p.vertices.size()));
    for (const GxVertex& v : p.vertices) {
      w.u8(v.matrix);
      if (texture_matrix) w.u8(v.texture_matrix.value_or(static_cast<std::uint8_t>(v.matrix + 30)));
      index(v.position, widths.position);
      index(v.normal, widths.normal);
      index(v.uv, widths.uv);
    }
  }
  if (end) w.u8(0);
  return w.bytes();
}

std::vector<std::uint8_t> gx_rows(const std::vector<GxRow>& rows) {
  Writer w;
  for (const GxRow& row : rows) {
    // 1.0f is 0x3F800000, so bone 5 at full weight gives 0x3F800005. The weight loses its lowest
    // eight mantissa bits, and an unset influence becomes a zero word.
    for (const GxInfluence& in : row) w.u32_be((std::bit_cast<std::uint32_t>(in.weight) & ~0xFFu) | in.bone);
  }
  return w.bytes();
}

std::uint32_t GcModelWriter::put(std::span<const std::uint8_t> bytes, std::uint32_t align) {
  // Aligning before reading the size makes the returned offset that of the payload, not of the
  // padding in front of it.
  b_.data().align(align);
  const std::uint32_t at = size();
  b_.data().raw(bytes);
  return at;
}

std::uint32_t GcModelWriter::zeros(std::uint32_t count, std::uint32_t align) {
  return put(std::vector<std::uint8_t>(count, 0), align);
}

std::uint32_t GcModelWriter::text(std::string_view s) {
  std::vector<std::uint8_t> bytes(s.begin(), s.end());
  bytes.push_back(0);
  // Alignment 1 packs the text right behind the previous bytes; the next put with the default
  // alignment pads again.
  return put(bytes, 1);
}

std::uint32_t GcModelWriter::floats(const std::vector<float>& values) {
  Writer w;
  for (float v : values) w.f32_be(v);
  return put(w.bytes());
}

std::uint32_t GcModelWriter::shorts(const std::vector<std::int16_t>& values) {
  Writer w;
  for (std::int16_t v : values) w.u16_be(static_cast<std::uint16_t>(v));
  return put(w.bytes());
}

std::uint32_t GcModelWriter::words(const std::vector<std::uint32_t>& values) {
  Writer w;
  for (std::uint32_t v : values) w.u32_be(v);
  return put(w.bytes());
}

void GcModelWriter::set_u32(std::uint32_t at, std::uint32_t value) {
  // The section is grown first, so the word may lie beyond what has been put so far.
  b_.data().pad_to(std::size_t{at} + 4);
  b_.data().patch_u32_be(at, value);
}

void GcModelWriter::pointer(std::uint32_t at, std::uint32_t target) { b_.pointer(at, target); }

void GcModelWriter::external(std::uint32_t at, std::string_view name) {
  auto it = undefined_.find(name);
  if (it == undefined_.end()) it = undefined_.emplace(std::string(name), b_.undefined(name)).first;
  b_.data().pad_to(std::size_t{at} + 4);
  b_.relocate(at, it->second);
}

std::uint32_t GcModelWriter::symbol(std::string_view name, std::uint32_t value, std::uint16_t section) {
  return b_.symbol(name, value, section);
}

std::uint32_t GcModelWriter::bounds(std::string_view symbol_name, const std::array<float, 6>& values) {
  const std::uint32_t at = floats({values.begin(), values.end()});
  symbol(symbol_name, at);
  return at;
}

std::uint32_t GcModelWriter::stream_table(std::string_view name, const std::vector<StreamEntry>& entries,
                                          std::optional<std::uint32_t> count,
                                          std::optional<std::uint32_t> name_at) {
  const std::uint32_t label = name_at ? *name_at : text(name);
  // Header and entries are reserved in one piece, 24 bytes for one entry, so the patches below
  // stay inside the table.
  const std::uint32_t r = zeros(static_cast<std::uint32_t>(8 + 16 * entries.size()));
  pointer(r, label);
  set_u32(r + 4, count.value_or(static_cast<std::uint32_t>(entries.size())));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const StreamEntry& e = entries[i];
    const std::uint32_t at = r + 8 + static_cast<std::uint32_t>(16 * i);
    set_u32(at, e.id);
    // The count sits in the upper half of the word: 3 is written as 00 03 00 00.
    set_u32(at + 4, std::uint32_t{e.count} << 16);
    set_u32(at + 8, e.size);
    if (e.target) pointer(at + 12, *e.target);
  }
  return r;
}

std::uint32_t GcModelWriter::v3_batch(const V3Batch& batch) {
  // The span reaches the end of the furthest slot: 4 bytes for the first two, 12 for the
  // reference, count and rows slot. The default gaps give max(8, 12, 24) = 24, and a gap counts
  // even when its optional part is absent.
  const std::uint32_t span =
      std::max({batch.coordinates_gap + 4, batch.texture_gap + 4, batch.rows_gap + 12});
  const std::uint32_t p = zeros(span);
  pointer(p, batch.display_list);
  if (batch.coordinates) pointer(p + batch.coordinates_gap, *batch.coordinates);
  if (batch.texture) external(p + batch.texture_gap, *batch.texture);
  if (batch.rows) {
    external(p + batch.rows_gap, batch.animation);
    set_u32(p + batch.rows_gap + 4, batch.row_count);
    pointer(p + batch.rows_gap + 8, *batch.rows);
  }
  return p;
}

std::uint32_t GcModelWriter::v1_record(const V1Record& r) {
  // P lies inside the record, so room is reserved in front of it. With rows at the default
  // distance 40, the block is 52 bytes and the rows part fills P - 40 to P - 29, ending where the
  // counts begin; a shorter distance would overlap them.
  const std::uint32_t before = std::max<std::uint32_t>(28, r.rows ? r.rows_back : 0);
  const std::uint32_t p = zeros(before + 12) + before;
  set_u32(p - 28, r.counts[0]);
  pointer(p - 24, r.positions);
  set_u32(p - 20, r.counts[1]);
  pointer(p - 16, r.normals);
  set_u32(p - 12, r.counts[2]);
  pointer(p - 8, r.uvs);
  pointer(p, r.display_list);
  if (r.texture) pointer(p + 8, *r.texture);
  if (r.rows) {
    const std::uint32_t q = p - r.rows_back;
    external(q, "QWMLAnimationBuffer");
    set_u32(q + 4, r.row_count);
    pointer(q + 8, *r.rows);
  }
  return p;
}

std::uint32_t GcModelWriter::skeleton(std::string_view symbol_name,
                                      std::span<const kovo_assets::qwml::Bone> bones,
                                      std::optional<std::uint32_t> count, std::vector<std::int32_t> parents) {
  Writer w;
  w.fill(8).u32_be(count.value_or(static_cast<std::uint32_t>(bones.size()))).fill(4);
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const kovo_assets::qwml::Bone& b = bones[i];
    for (float v : b.scale) w.f32_be(v);
    // An entry in `parents` wins over the bone's own parent, which lets a test write an invalid
    // hierarchy; bones past the end of that list fall back to their own. No parent is stored as
    // 0xFFFFFFFF.
    const std::int32_t parent = i < parents.size() ? parents[i]
                                : b.parent         ? static_cast<std::int32_t>(*b.parent)
                                                   : -1;
    w.u32_be(static_cast<std::uint32_t>(parent));
    for (float v : b.rotation) w.f32_be(v);
    for (float v : b.translation) w.f32_be(v);
    w.u32_be(b.extra);
    for (float v : b.inverse_bind) w.f32_be(v);
  }
  const std::uint32_t g = put(w.bytes());
  symbol(symbol_name, g);
  return g;
}

void GcModelWriter::bone_symbol(std::string_view name, std::uint32_t index) { symbol(name, words({index})); }

}  // namespace kovo_testkit
