// Court crowds: low-detail spectator models drawn many times at seat placements.
//
// The console keeps a crowd model (.e3b) as the rendering packets of its vector unit: the
// geometry sits in VIF data packets and a microprogram turns them into GS strips at run time.
// decode() reads the packets back into a plain mesh without running the microprogram: a data-flow
// pass over its instructions tells which input position feeds which output vertex.
//
// Crowd model, numbers little-endian, offsets from the start of the file:
//   0x00  4     magic 0x20040401
//   0x04  4     triangle count (checked against the decoded triangles)
//   0x08  4     vertex count V
//   0x10  4     chunk count C
//   0x14  4     animation count A
//   0x34  ..    model name, NUL-ended, one character a byte
//   0x44  32 C  chunks: +0 program packet offset, +4 data packet offset D, +8 first input slot S,
//               +12 input count N, +16 vertex base B
//   ..    64 A  animations: +0 tag, +4 frame count F, +8 base positions offset (V x 3 f32),
//               +0x10 delta offset (F x V x 3 bytes), +0x14 scale x, y, z f32
// A data packet starts with a DMA tag whose low 16 bits are its quadword count Q; quadword q
// lies at D + 32 + 16 q. Input position j is quadword S + j (x, y, z f32).
// A program packet: a DMA tag (quadword count Q), VIF codes from +8 up to +16 + 16 Q (or the end
// of the file); its MPG codes load the microprogram.
//
// Crowd files of a court "xxxxxx": "/XF/XXXXXXC.VIV" holds xxxxxxB.e3b (main model), the variants
// xxxxxxM/C/F/P.e3b, their sheets xxxxxxb/m/c/f/p.ssh and the texture table xxxxxxt.bin; the seat
// table xxxxxxw.bin is in the shared archive "/XF/XF000003".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::iso {
class Iso;
}

namespace kovo_assets::crowd {

struct Seat {
  std::string name;
  std::size_t variant = 0;  // 0..3 for the M, C, F, P variants; anything else none
  std::size_t kind = 1;     // 0, 1, 2 or 4 (4: a walking spectator)
  std::size_t group = 0;
  std::size_t texture = 0;
  std::size_t variant_texture = 0;
  std::array<float, 3> rotation{};  // degrees about x, y, z
  std::array<float, 3> position{};
  std::array<std::uint8_t, 4> colour = {0x80, 0x80, 0x80, 0xFF};  // 0x80 is full intensity
  friend bool operator==(const Seat&, const Seat&) = default;
};

struct Corner {
  float u = 0;  // in texels of the model's sheet picture
  float v = 0;
  std::uint16_t index = 0;
  friend bool operator==(const Corner&, const Corner&) = default;
};

using Triangle = std::array<Corner, 3>;

struct Animation {
  std::vector<std::array<float, 3>> base;
  std::vector<std::uint8_t> deltas;  // frame-major, then vertex, then x, y, z
  std::size_t frames = 0;            // 0: a still animation
  std::uint32_t tag = 0;
  std::array<float, 3> scale{};

  // Clears `out` and fills it with one position per vertex at `frame` (taken modulo the frames).
  void pose(std::size_t frame, std::vector<std::array<float, 3>>& out) const;
  friend bool operator==(const Animation&, const Animation&) = default;
};

struct Model {
  std::string name;
  std::vector<std::array<float, 3>> vertices;  // the rest pose, vertex_count entries
  std::vector<Triangle> triangles;             // every corner's index is below vertex_count
  std::vector<Animation> animations;
  std::size_t vertex_count = 0;
  friend bool operator==(const Model&, const Model&) = default;
};

using Pictures = std::vector<std::pair<std::string, ssh::Texture>>;

struct Crowd {
  std::vector<Seat> seats;
  Model model;
  Pictures textures;  // empty when the main sheet is missing or bad
  std::array<std::optional<Model>, 4> variants;
  std::array<Pictures, 4> variant_textures;
};

// One microprogram instruction: the lower word comes first in the file.
struct Instruction {
  std::uint32_t lower = 0;
  std::uint32_t upper = 0;
  friend bool operator==(const Instruction&, const Instruction&) = default;
};

// What a store writes: the output slot and the input slot its value came from (-1: none).
struct Flow {
  std::int32_t output = 0;
  std::int32_t source = 0;
  friend bool operator==(const Flow&, const Flow&) = default;
};

// --- Readers ----------------------------------------------------------------------------------
// All crowd files of a court (id in any case). NotFound when the court has no crowd archive, the
// shared archive has no seat table for it or the crowd archive has no main model; a missing
// texture table, sheet or variant model is no error. A damaged present model fails the load.
[[nodiscard]] Result<Crowd> load(iso::Iso& iso, std::string_view court_id);

// The seat table and the texture table, as texts. Never fails: bad numbers read as 0, 0.0 or the
// default colour.
[[nodiscard]] std::vector<Seat> seats(std::string_view seat_table, std::string_view texture_table);

// One crowd model. Fails with "not a crowd model (.e3b)", "crowd model {}: {} triangles decoded,
// header says {}", "crowd model {}: animation {}'s deltas run past the file", "crowd model {}:
// vertex count {} too large for {} bytes" or a byte reader's message. Records that share one
// region are refused once they would repeat it past a budget of the file's bytes: "crowd model
// {}: chunk {} passes the work budget of {} steps", "crowd model {}: more triangles decoded than
// the header's {}" (or "than {} bytes hold", 32 bytes a triangle), "crowd model {}: animation {}
// passes the {} bytes allowed for animations".
[[nodiscard]] Result<Model> decode(bytes::Bytes file);

// The microprogram loaded by the program packet at `offset`.
[[nodiscard]] Result<std::vector<Instruction>> program(bytes::Bytes file, std::size_t offset);

// Walks the instructions once, first to last, tracking which input slot in [first, last] each
// register holds; lists every store in program order. Never fails.
[[nodiscard]] std::vector<Flow> data_flow(const std::vector<Instruction>& instructions, std::int32_t first,
                                          std::int32_t last);

}  // namespace kovo_assets::crowd
