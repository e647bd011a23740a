// Writers of the console's model, skeleton and morph objects for tests, built on ObjectBuilder.
//
//   kovo_testkit::ModelBuilder m("body");
//   m.scale = {1, 1, 1};
//   auto& piece = m.piece("torso", "tar_skin_02");
//   piece.payloads.push_back(kovo_testkit::static_batch_stream(batch));
//   std::vector<std::uint8_t> bytes = m.build().bytes;
//
// Model layout in .data: the model header "__Model:::<name>" at 0 (only with a name), the
// bounding box, one 16-byte record per texture ("__QWML::TAR:::<rest>"), the part names and
// their table, the part command list and its pointer cells, then per piece a slot: the call tag,
// the bone-table marker (24 bytes) and the texture reference (14 then the pointer), padded to
// whole quadwords; then the bone tables, then each piece's chain: one cnt tag per payload and an
// end tag. Microprograms are symbols of .text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/models/qwml/bone.hpp"
#include "testkit/bytes/writer.hpp"
#include "testkit/models/qwml_writer.hpp"

namespace kovo_testkit {

// VIF commands and UNPACK formats.
inline constexpr std::uint8_t kVifNop = 0x00, kVifStcycl = 0x01, kVifStmod = 0x05, kVifMscal = 0x14,
                              kVifStrow = 0x30, kVifMpg = 0x4A, kVifDirect = 0x50;
inline constexpr std::uint8_t kV2_32 = 0x64, kV3_32 = 0x68, kV3_16 = 0x69, kV4_32 = 0x6C, kV4_16 = 0x6D,
                              kV4_8 = 0x6E, kV4_5 = 0x6F;
// DMA tag ids.
inline constexpr std::uint32_t kDmaRefe = 0, kDmaCnt = 1, kDmaNext = 2, kDmaRef = 3, kDmaRefs = 4,
                               kDmaCall = 5, kDmaRet = 6, kDmaEnd = 7;

constexpr std::uint32_t vif_code(std::uint8_t cmd, std::uint8_t num = 0, std::uint16_t immediate = 0) {
  return (std::uint32_t{cmd} << 24) | (std::uint32_t{num} << 16) | immediate;
}
constexpr std::uint32_t dma_tag_word(std::uint32_t id, std::uint16_t qwc) { return (id << 28) | qwc; }

// A VIF command stream.
class VifStream {
 public:
  VifStream& code(std::uint32_t word) {
    w_.u32_le(word);
    return *this;
  }
  VifStream& nop() { return code(vif_code(kVifNop)); }
  VifStream& stcycl(std::uint8_t cl, std::uint8_t wl) {
    return code(vif_code(kVifStcycl, 0, (wl << 8) | cl));
  }
  VifStream& stmod(std::uint16_t mode) { return code(vif_code(kVifStmod, 0, mode)); }
  VifStream& strow(const std::array<std::uint32_t, 4>& row);
  VifStream& mscal() { return code(vif_code(kVifMscal)); }
  // UNPACK of `num` elements (0 = 256) to `addr`; `data` is padded to whole words.
  VifStream& unpack(std::uint8_t format, std::uint8_t num, std::uint16_t addr, bool usn, bool tops,
                    std::span<const std::uint8_t> data);
  // Padded with NOPs to whole quadwords.
  [[nodiscard]] std::vector<std::uint8_t> quadwords() const;
  [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return w_.bytes(); }

 private:
  Writer w_;
};

// A static batch: V3-32 positions, V2-32 UVs and unsigned V4-8 colours, with the three strip
// restart markers (each byte a restart vertex times 3; all 0: one strip).
struct StaticBatch {
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 2>> uvs;
  std::vector<std::array<std::uint8_t, 4>> colours;
  std::array<std::uint8_t, 12> restarts{};
};

// An input vertex of a skinned batch: quantised position (32768 is the middle), blend word (row
// times 7; 0xFFFF repeats the previous vertex's row), UV in 1/4096.
struct SkinnedVertex {
  std::array<std::uint16_t, 3> position = {32768, 32768, 32768};
  std::uint16_t blend = 0;
  std::array<std::int16_t, 2> uv = {0, 0};
};

struct SkinnedBatch {
  std::vector<SkinnedVertex> inputs;
  // Output vertex (strip order) -> the input vertex it shows; every input is shown once or twice.
  std::vector<std::uint16_t> outputs;
  std::vector<std::array<std::uint8_t, 4>> colours;  // none, or one per input
  std::vector<std::array<float, 3>> normals;         // none, or one per input
  std::array<std::uint8_t, 12> restarts{};
};

struct BlendPairLayout {
  std::uint8_t slot = 0;
  float weight = 0;
};
using BlendRowLayout = std::array<BlendPairLayout, 3>;

// One batch's stream, ending in a microprogram start.
[[nodiscard]] std::vector<std::uint8_t> static_batch_stream(const StaticBatch& batch);
[[nodiscard]] std::vector<std::uint8_t> skinned_batch_stream(const SkinnedBatch& batch);
// The model-wide blend-row table (an UNPACK to address 4 outside the double buffer).
[[nodiscard]] std::vector<std::uint8_t> blend_table_stream(std::span<const BlendRowLayout> rows);

class ModelBuilder {
 public:
  // One call tag and the chain it calls.
  struct Piece {
    std::optional<std::string> part;
    // The rest of the texture symbol's name ("tar_skin_02" names the texture "skin").
    std::optional<std::string> texture;
    // A bone-table marker after the call tag, `marker_gap` bytes (a multiple of 4) past it, in
    // the form with top byte 11 (count at +12, pointer at +16) or 9 (count at +16, pointer at +20).
    std::optional<std::vector<std::uint16_t>> bones;
    std::uint32_t marker_gap = 0;
    std::uint8_t marker_form = 11;
    // VIF streams, one cnt tag each.
    std::vector<std::vector<std::uint8_t>> payloads;
  };

  // An empty name writes no model header (and so no part names and no scale).
  explicit ModelBuilder(std::string name = "body") : name_(std::move(name)) {}

  Piece& piece(std::optional<std::string> part = std::nullopt,
               std::optional<std::string> texture = std::nullopt);
  // A piece added before, to change it.
  Piece& pieces_for_test(std::size_t index) { return pieces_.at(index); }

  std::array<float, 3> scale = {1, 1, 1};
  std::optional<std::array<float, 6>> bbox;
  std::vector<std::string> microcode;

  [[nodiscard]] BuiltObject build() const;

 private:
  std::string name_;
  std::vector<Piece> pieces_;
};

// Morph objects: "__Morph:::<name>" at 0, then the attribute records and their chunks.
class MorphBuilder {
 public:
  explicit MorphBuilder(std::string name = "head") : name_(std::move(name)) {}

  MorphBuilder& targets(std::uint32_t count) {
    targets_ = count;
    return *this;
  }
  MorphBuilder& attribute(std::string name);
  // A chunk of the last attribute; `size` overrides the data size written in its head (the values
  // are cut to a smaller one; a larger one is not padded to).
  MorphBuilder& chunk(std::uint32_t type, std::uint32_t vertices, std::uint32_t batch,
                      std::vector<std::int16_t> values, std::optional<std::uint32_t> size = std::nullopt);
  MorphBuilder& coordinates(std::uint32_t batch, std::span<const std::array<std::int16_t, 3>> offsets);
  MorphBuilder& uv(std::uint32_t batch, std::span<const std::array<std::int16_t, 2>> offsets);

  [[nodiscard]] BuiltObject build() const;

 private:
  struct Chunk {
    std::uint32_t head, vertices, batch;
    std::vector<std::int16_t> values;
  };
  struct Attribute {
    std::string name;
    std::vector<Chunk> chunks;
  };
  std::string name_;
  std::uint32_t targets_ = 1;
  std::vector<Attribute> attributes_;
};

// A skeleton object: "__Skeleton:::<name>" at 0 and one "__Bone:::" symbol per named bone
// ("Root" as is, the others as "Root.<name>"); a bone without a parent stores 0xFFFFFFFF.
[[nodiscard]] BuiltObject skeleton_object(std::span<const kovo_assets::qwml::Bone> bones,
                                          std::string_view name = "player");
// The 22 bones of the player skeleton, named and parented as the disc's, with simple offsets.
[[nodiscard]] std::vector<kovo_assets::qwml::Bone> player_skeleton();

// A model of a player's size: `parts` parts of `batches` skinned batches of `vertices` output
// vertices each, with a blend table and bone tables.
[[nodiscard]] BuiltObject player_sized_model(std::size_t parts = 16, std::size_t batches = 8,
                                             std::size_t vertices = 60);

}  // namespace kovo_testkit
