/*
 * Turns a layout description into the bytes of a whole model file. For each chunk the data packet
 * is built first, since laying out its strips also yields the instructions that the program packet
 * then wraps. Both packets, and after them the animation arrays, go into a tail buffer whose file
 * offsets are computed in advance from the size of the record area. The header and records are
 * written last, with those offsets, and the tail is appended.
 */
#include "testkit/models/crowd_writer.hpp"

#include <algorithm>
#include <bit>

#include "testkit/bytes/writer.hpp"

namespace kovo_testkit {

namespace {

constexpr std::uint32_t kMpg = 0x4A;

void pad16(Writer& w) { w.align(16); }

std::vector<std::uint8_t> data_packet(const CrowdChunk& c, std::vector<CrowdInstruction>& program) {
  // Zero quadwords fill the slots below first_slot, so an index into qw is also the address the
  // program uses.
  std::vector<std::array<std::uint32_t, 4>> qw(c.first_slot + c.positions.size());
  for (std::size_t j = 0; j < c.positions.size(); ++j) {
    auto& q = qw[c.first_slot + j];
    for (int k = 0; k < 3; ++k) q[k] = std::bit_cast<std::uint32_t>(c.positions[j][k]);
  }
  std::uint32_t reg = 1;
  for (const auto& s : c.strips) {
    const std::size_t p = qw.size();
    const auto n = static_cast<std::uint32_t>(s.inputs.size());
    qw.push_back({n | 0x8000u, 2u << 28, 0x43, 0});
    for (std::size_t i = 0; i < s.inputs.size(); ++i) {
      const auto uv = i < s.uvs.size() ? s.uvs[i] : std::array<std::int32_t, 2>{0, 0};
      qw.push_back({static_cast<std::uint32_t>(uv[0]), static_cast<std::uint32_t>(uv[1]), 0, 0});
      const bool flag = i < s.no_draw.size() && s.no_draw[i];
      qw.push_back({0, 0, 0, flag ? 0x8000u : 0u});
      if (s.inputs[i] != kCrowdNoInput) {
        // The tag sits at p and each vertex takes two quadwords, UV first: with three inputs from
        // slot 0 the tag is at 3, and vertex 1 has its UV at 6 and its position at 7.
        const auto out_slot = static_cast<std::int32_t>(p + 2 + 2 * i);
        program.push_back({crowd_lq(reg, static_cast<std::int32_t>(c.first_slot + s.inputs[i])), 0x2FF});
        program.push_back({crowd_sq(reg, out_slot), 0x2FF});
        // Registers cycle through 1 to 31; 0 is left out because VF0 is constant on the vector
        // unit.
        reg = reg % 31 + 1;
      }
    }
  }
  Writer w;
  // The count is one less than the quadwords in qw: three inputs and one strip of three give 3 + 1
  // + 6 = 10 quadwords and a count of 9.
  w.u32_le(static_cast<std::uint32_t>(qw.empty() ? 0 : qw.size() - 1));  // DMA tag: quadword count
  w.u32_le(0);
  while (w.size() < 32) w.u8(0);
  for (const auto& q : qw) {
    for (auto word : q) w.u32_le(word);
  }
  return w.bytes();
}

}  // namespace

std::vector<std::uint8_t> crowd_program(const std::vector<MpgBlock>& blocks,
                                        std::optional<std::uint16_t> quadwords) {
  Writer body;
  for (const auto& b : blocks) {
    const auto num = static_cast<std::uint32_t>(b.instructions.size() & 0xFF);
    body.u32_le((kMpg << 24) | (num << 16) | b.address);
    for (const auto& in : b.instructions) body.u32_le(in.lower).u32_le(in.upper);
  }
  // The first 8 bytes of codes share the tag's quadword and are not counted. One block of three
  // instructions makes 28 bytes, so (28 - 8 + 15) / 16 = 2 and the padded packet is 48 bytes. A
  // count given by the caller replaces only this number, not the codes.
  const std::size_t q = quadwords ? *quadwords : (body.size() <= 8 ? 0 : (body.size() - 8 + 15) / 16);
  Writer w;
  w.u32_le(static_cast<std::uint32_t>(q)).u32_le(0);
  w.raw(body.bytes());
  pad16(w);
  return w.bytes();
}

std::vector<std::uint8_t> crowd_model(const CrowdModelLayout& layout) {
  const std::size_t chunk_records = layout.chunks.size() + (layout.chunks.empty() ? 0 : layout.chunk_repeats);
  // The 0x44-byte header, 32-byte chunk records and 64-byte animation records must match what is
  // written below, or the stored offsets miss their data.
  const std::size_t records_end = 0x44 + 32 * chunk_records + 64 * layout.animations.size();
  Writer tail;  // everything after the records, offsets relative to records_end
  struct Offsets {
    std::uint32_t program, data;
  };
  std::vector<Offsets> chunk_at;
  for (const auto& c : layout.chunks) {
    std::vector<CrowdInstruction> program;
    const auto data = data_packet(c, program);
    const auto prog = crowd_program({{0, program}});
    pad16(tail);
    Offsets o{};
    o.program = static_cast<std::uint32_t>(records_end + tail.size());
    tail.raw(prog);
    pad16(tail);
    o.data = static_cast<std::uint32_t>(records_end + tail.size());
    tail.raw(data);
    chunk_at.push_back(o);
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> anim_at;
  for (const auto& a : layout.animations) {
    const auto base = static_cast<std::uint32_t>(records_end + tail.size());
    for (const auto& p : a.base) tail.f32_le(p[0]).f32_le(p[1]).f32_le(p[2]);
    const auto deltas = static_cast<std::uint32_t>(records_end + tail.size());
    tail.raw(a.deltas);
    anim_at.emplace_back(base, deltas);
  }

  Writer w;
  w.u32_le(0x20040401).u32_le(layout.triangles).u32_le(layout.vertex_count).u32_le(0);
  w.u32_le(static_cast<std::uint32_t>(chunk_records))
      .u32_le(static_cast<std::uint32_t>(layout.animations.size()));
  while (w.size() < 0x34) w.u8(0);
  for (std::size_t i = 0; i < 16; ++i)
    w.u8(i < layout.name.size() && i < 15 ? static_cast<std::uint8_t>(layout.name[i]) : 0);
  for (std::size_t r = 0; r < chunk_records; ++r) {
    const std::size_t k = r < layout.chunks.size() ? r : 0;
    const auto& c = layout.chunks[k];
    w.u32_le(chunk_at[k].program).u32_le(chunk_at[k].data).u32_le(c.first_slot);
    w.u32_le(static_cast<std::uint32_t>(c.positions.size())).u32_le(c.vertex_base);
    w.u32_le(0).u32_le(0).u32_le(0);
  }
  for (std::size_t k = 0; k < layout.animations.size(); ++k) {
    const auto& a = layout.animations[k];
    w.u32_le(a.tag).u32_le(a.frames).u32_le(a.base_at.value_or(anim_at[k].first)).u32_le(0);
    w.u32_le(a.delta_at.value_or(anim_at[k].second));
    w.f32_le(a.scale[0]).f32_le(a.scale[1]).f32_le(a.scale[2]);
    for (int i = 0; i < 8; ++i) w.u32_le(0);
  }
  w.raw(tail.bytes());
  return w.bytes();
}

}  // namespace kovo_testkit
