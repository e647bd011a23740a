// Model objects of the GameCube titles: the console's ELF model container (qwml::Object) whose
// `.data` carries a big-endian payload of vertex arrays, GX display lists (display_list.hpp),
// skinning rows and names. Offsets below are into `.data`; "slot" is a relocated pointer word,
// "reference" a relocation against an undefined symbol.
//
// Layout choice: a symbol "__Model:::..." (any section) means the third title's layout; else a
// symbol "__Model::..." the first title's; else the third title's.
//
// Third title (parse):
//   name      after "__Model:::" of the first such .data symbol
//   bounds    six f32 at the first .data symbol "__BBOX:::..."
//   streams   a slot R whose target holds "Coordinates", "Normals" or "UV" (NUL-terminated) starts
//             a table: count at R + 4 (1 to 4096), then 16-byte entries from R + 8:
//               +0 id u32, +4 element count u16, +6 -, +8 size in bytes u32, +12 slot: element 0
//             an entry is kept when count > 0, size / count is 4, 6, 8 or 12 and the remainder at
//             most 31 (the quotient is the stride); the table ends at an entry cut short or
//             without its slot. Tables are read in ascending slot order, later ones replacing
//             earlier ids; all tables together read at most data length / 16 entries.
//   batches   every slot (in slot order) whose target is no stream and starts a draw command is
//             a display list; within P + 1 .. P + 319 of its slot P:
//               a slot to a Coordinates stream        its array id (none: not a batch)
//               a reference "__QWML::TAR:::...SHAPENAME=<name>[;,]..."   its texture (lowered)
//               a reference "...QWMLAnimationBuffer..."  at Q: row count at Q + 4 (1 to 64),
//                                                        slot at Q + 8 to the rows
//             a display list already taken by an earlier slot is passed over.
//
// First title (parse_v1), for a display-list slot P (all counts u32):
//   P - 28 N, P - 24 slot positions, P - 20 N, P - 16 slot normals, P - 12 N, P - 8 slot UVs,
//   P slot display list, P + 8 slot to a "__TAR::" symbol (optional); the skinning reference is
//   the first in P - 1 down to P - 96. Positions are i16 scaled by 2^-s, s chosen so the largest
//   magnitude best matches the bounds ("__BBOX::"), 8 without bounds.
//
// Failures: qwml::Object::read's errors, "GameCube model has no Coordinates streams" (third
// title), "Kovo V1 model has no render records" and a byte reader's error for a position past the
// data (first title). Everything else is soft: a display list that does not decode is counted
// in `undecoded_count`. A parse walks at most 10 x the data length of display lists and builds
// at most data length / 3 vertex keys into meshes; past either, the remaining candidates count
// as undecoded.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kovo_assets/gamecube/qwml_gc/display_list.hpp"
#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/models/qwml/mesh.hpp"
#include "kovo_assets/models/qwml/object.hpp"

namespace kovo_assets::qwml_gc {

struct Model {
  // Empty when the object names none.
  std::string name;
  // One per decoded display list or render record, in decoding order.
  std::vector<qwml::Mesh> meshes;
  // Vertex count of each source array, by the array id of the meshes' sources: third title by
  // Coordinates id (counts up to 65535, ids without a stream 0); first title one per render
  // record.
  std::vector<std::uint16_t> array_sizes;
  std::uint32_t batch_count = 0;
  std::uint32_t decoded_count = 0;
  std::uint32_t undecoded_count = 0;
  std::uint32_t triangle_count = 0;
  std::optional<std::array<float, 6>> bounds;
};

// The third title's streams: by name ("Coordinates", "Normals", "UV"), then by stream id.
using Streams = std::map<std::string, std::map<std::uint32_t, Stream>>;

// The largest Coordinates id kept; an entry with a larger one is passed over as malformed.
inline constexpr std::uint32_t kMaxArrayId = 65535;

[[nodiscard]] Result<Model> parse(bytes::Bytes bytes);
// The first title's layout over an object already read.
[[nodiscard]] Result<Model> parse_v1(const qwml::Object& object);
// The third title's stream tables of an object.
[[nodiscard]] Streams stream_tables(const qwml::Object& object);

// One accepted render record of the first title.
struct V1Batch {
  struct Array {
    std::uint32_t offset = 0;
    std::uint32_t count = 0;
  };
  std::optional<std::vector<BlendRow>> rows;
  std::optional<std::string> texture;
  std::uint32_t display_list = 0;
  Array positions;
  Array normals;
  Array uvs;
};

}  // namespace kovo_assets::qwml_gc
