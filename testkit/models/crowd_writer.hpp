// Builds the console's crowd models (.e3b) for tests: the header, chunk and animation records, and
// per chunk a program packet whose microprogram copies inputs to strip vertices (one LQ from the
// input's slot and one SQ to the vertex's XYZF2 slot each) and a data packet holding the input
// positions and GIF-tagged strips.
//
//   kovo_testkit::CrowdChunk c;
//   c.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
//   c.strips = {{.inputs = {0, 1, 2}}};
//   auto bytes = kovo_testkit::crowd_model({.name = "fan", .vertex_count = 3, .triangles = 1, .chunks =
//   {c}});
//
// Data packet of a chunk: quadword S + j is input j (x, y, z f32); the strips follow the inputs,
// each a GIF tag (n | EOP, NLOOP form with two registers, register list 0x43) and n pairs of UV
// and XYZF2 quadwords; the packet's quadword count is its last quadword.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovo_testkit {

inline constexpr std::uint16_t kCrowdNoInput = 0xFFFF;

struct CrowdStrip {
  // Per strip vertex, the input it shows (kCrowdNoInput: no store feeds it).
  std::vector<std::uint16_t> inputs;
  // Per vertex, in 1/16 texel; missing entries are 0.
  std::vector<std::array<std::int32_t, 2>> uvs;
  // Per vertex, the drawing flag (no triangle closes here); missing entries are clear.
  std::vector<bool> no_draw;
};

struct CrowdChunk {
  std::uint32_t first_slot = 0;   // S
  std::uint32_t vertex_base = 0;  // B
  std::vector<std::array<float, 3>> positions;
  std::vector<CrowdStrip> strips;
};

struct CrowdAnimation {
  std::uint32_t tag = 0;
  std::uint32_t frames = 0;
  std::array<float, 3> scale{};
  std::vector<std::array<float, 3>> base;  // vertex_count entries when frames > 0
  std::vector<std::uint8_t> deltas;        // frames x vertex_count x 3
  // Written in the record in place of the offsets of `base` and `deltas` when set.
  std::optional<std::uint32_t> base_at = std::nullopt;
  std::optional<std::uint32_t> delta_at = std::nullopt;
};

struct CrowdModelLayout {
  std::string name = "crowd";  // at most 15 bytes
  std::uint32_t vertex_count = 0;
  std::uint32_t triangles = 0;  // the header's count
  std::vector<CrowdChunk> chunks;
  std::vector<CrowdAnimation> animations;
  // Further chunk records after those of `chunks`, each a copy of the first one's: chunks that
  // share one program and data packet.
  std::size_t chunk_repeats = 0;
};

[[nodiscard]] std::vector<std::uint8_t> crowd_model(const CrowdModelLayout& layout);

// A microprogram instruction pair as the files store them (lower word first).
struct CrowdInstruction {
  std::uint32_t lower = 0;
  std::uint32_t upper = 0x2FF;  // NOP
};
[[nodiscard]] constexpr std::uint32_t crowd_lq(std::uint32_t reg, std::int32_t imm) {
  return (reg << 16) | (static_cast<std::uint32_t>(imm) & 0x7FF);
}
[[nodiscard]] constexpr std::uint32_t crowd_sq(std::uint32_t reg, std::int32_t imm) {
  return (1u << 25) | (reg << 11) | (static_cast<std::uint32_t>(imm) & 0x7FF);
}
// A program packet at the start of the result: the DMA tag, then one MPG code per block of
// instructions (load address, instructions; 256 instructions are written with the count field 0).
struct MpgBlock {
  std::uint16_t address = 0;
  std::vector<CrowdInstruction> instructions;
};
[[nodiscard]] std::vector<std::uint8_t> crowd_program(const std::vector<MpgBlock>& blocks,
                                                      std::optional<std::uint16_t> quadwords = std::nullopt);

}  // namespace kovo_testkit
