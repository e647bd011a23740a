// Sound-script programs: the modules of an ABK file, each a small graph of numbered nodes whose
// outputs feed other nodes' inputs, and the stream table of the companion .AST file. All
// numbers little-endian, offsets from the file's first byte.
//
// ABK header, fields read here (0x1C, the bank's offset, belongs to kovo_audio/sound/bank.hpp):
//   offset  size  content
//   0       2     "AB"
//   2       1     u8 version: module entries are 20 bytes below 8, else 28
//   12      4     i32 number of modules (0 or negative: none)
//   16      4     u32 offset of the module table
//   20      2     u16 program id
//   26      2     i16 number of stream entries (negative: none)
//   52      4     u32 offset of the stream table; 0: no streams (the count is then not read)
//
// Module entry: 0 u16 module id, 2 i16 most instances at once (negative: 0), 4 i16 node count,
//   6 not examined, 8 i32 owner event, 12 u32 offset of the first node record, 16.. not examined.
//
// Node record, back to back from the first node; its length is the record size of its kind:
//   0 u32 node id, 4 u8 kind (1 to 32 but 26 and 27), 5 u8 input count, 6 u8 output-port count,
//   7 not examined, 8 u32 offset of the output-port table, 12.. i32 parameters p0, p1, ...
// Output-port table: per port 8 bytes: u32 offset of its links, i16 link count, 2 not examined.
//   A link is 4 bytes: u16 target node position in the module, u16 target input index.
// Stream entry, 12 bytes: byte 3 bit 0 looped; 4 u32 offset of an SCHl stream in the .AST file.
//
// Node tables, read with the node from the offsets its parameters give (p_i of a record that has
// no parameter i reads 0):
//   kind  elements                        where            how many
//   4     low u16 of each 4-byte item     list header at p0 its count
//   6     i32                             p0 + 4k          2 x (high 16 bits of p1 as i16)
//   8     u8 (only when p2 is not 0)      p2 + k           p1 - p0 + 1
//   17    i16                             p0 + 2k          low 16 bits of p1 as i16
//   25    i16                             p1 + 2k          p0
//   30    width p4: 2 i16, 4 i32, else u8 p0 + width x k   p1
// Counts of 0 or less read nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "kovo_assets/io/error.hpp"

namespace kovo_audio::aems {

using kovo_assets::Result;

// Record sizes by kind; 0 for the kinds that do not exist (0, 26 and 27).
inline constexpr std::array<std::uint8_t, 33> kRecordSizes = {0,  12, 12, 12, 20, 28, 24, 24, 28, 16, 16,
                                                              20, 16, 20, 16, 12, 12, 24, 16, 16, 16, 16,
                                                              12, 16, 16, 20, 0,  0,  12, 20, 32, 12, 12};

// The most per-instance state entries one node may ask for.
inline constexpr std::int64_t kMaxNodeState = 4096;

struct Link {
  std::uint16_t node = 0;   // target node position in its module
  std::uint16_t input = 0;  // target input index
  friend bool operator==(const Link&, const Link&) = default;
};

struct Node {
  std::vector<std::vector<Link>> ports;
  std::vector<std::int32_t> params;
  std::vector<std::int32_t> table;
  std::uint32_t id = 0;
  std::uint8_t kind = 0;
  std::uint8_t inputs = 0;

  // Parameter i, or 0 when the record has none.
  [[nodiscard]] std::int32_t p(std::size_t i) const { return i < params.size() ? params[i] : 0; }
};

// The per-instance state list a node of this shape needs (kinds 8, 10, 19, 25 and 29; 0 for the
// others), before any cap.
[[nodiscard]] std::int64_t state_entries(const Node& node);

struct Module {
  std::vector<Node> nodes;
  std::size_t max_instances = 0;
  std::int32_t event = 0;
  std::uint16_t id = 0;
};

struct StreamEntry {
  std::uint32_t offset = 0;
  bool looped = false;
};

struct Program {
  std::vector<Module> modules;
  std::vector<StreamEntry> streams;
  std::uint16_t id = 0;
  std::uint8_t version = 0;

  // Reads the program of an ABK file; the first failing read fails the parse. Messages: "not an
  // ABK bank", "read past the end", "node kind 0x..", "node N state of M entries too large" (a
  // node whose per-instance state would pass 4096 entries; N its id), "sound program larger than
  // its file" (nodes, links and tables shared so often, or states so large, that the program
  // would hold more than eight 4-byte entries per byte of the file).
  [[nodiscard]] static Result<Program> parse(std::span<const std::uint8_t> bytes);
};

}  // namespace kovo_audio::aems
