/*
 * Turns the bytes of an ABK file into a Program in one forward pass: module entries, the node
 * records of each, then the stream table. Program::parse walks the tables and hands each record to
 * parse_node, which fills ports and parameters first because node_table and state_entries both
 * work from those parameters. One Tally runs through the whole parse and is charged for what gets
 * stored, so tables that many nodes point at count once per use. The first failing read or charge
 * ends the parse with its error, and no partial Program is returned.
 */
#include "kovo_audio/aems/program.hpp"

#include <algorithm>

#include "kovo_audio/aems/bytes.hpp"

namespace kovo_audio::aems {

namespace {

using kovo_assets::fail;
using kovo_assets::error::Error;

constexpr std::uint64_t kPortHeader = 8, kLink = 4, kStreamEntry = 12;

// Both halves are signed: p1 = 0x00030005 gives high 3 and low 5, while a half of 0xFFFF gives -1,
// which read_table takes as an empty table.
std::int32_t high16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint32_t>(v) >> 16); }
std::int32_t low16(std::int32_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(v) & 0xFFFF);
}
// Goes through 32 unsigned bits before widening, so a parameter of -4 becomes 4294967292 and not a
// huge 64-bit value from sign extension.
std::uint64_t offset(std::int32_t p) { return static_cast<std::uint32_t>(p); }

// `count` elements of `width` bytes from `at` into the node's table; `load` reads one.
template <typename Load>
Result<void> read_table(const Bytes& bytes, Tally& tally, Node& node, std::uint64_t at, std::int64_t count,
                        std::uint64_t width, Load load) {
  // Has to come before the cast below, which would turn a negative count into an enormous one.
  if (count <= 0) return {};
  const auto n = static_cast<std::uint64_t>(count);
  // This one range check covers the whole loop, since the load callbacks return plain values and
  // cannot report a failure.
  KOVO_TRY_VOID(bytes.need(at, n, width));
  // Charged at 4 bytes an element whatever its width in the file, because the table holds i32: 100
  // single bytes cost 400. It precedes the reserve so that an oversized count fails before memory
  // is asked for.
  KOVO_TRY_VOID(tally.take(n, 4));
  node.table.reserve(static_cast<std::size_t>(n));
  for (std::uint64_t k = 0; k < n; ++k) node.table.push_back(load(at + width * k));
  return {};
}

Result<void> node_table(const Bytes& bytes, Tally& tally, Node& node) {
  const auto u8 = [&bytes](std::uint64_t at) { return std::int32_t{bytes.at_u8(at)}; };
  const auto i16 = [&bytes](std::uint64_t at) {
    return std::int32_t{static_cast<std::int16_t>(bytes.at_u16(at))};
  };
  const auto i32 = [&bytes](std::uint64_t at) { return static_cast<std::int32_t>(bytes.at_u32(at)); };
  switch (node.kind) {
    case 4: {
      // A list of sound references: the low half of each 4-byte item.
      KOVO_TRY(const std::uint64_t items, bytes.u32(offset(node.p(0))));
      KOVO_TRY(const std::int16_t count, bytes.i16(offset(node.p(0)) + 4));
      return read_table(bytes, tally, node, items, count, 4,
                        [&bytes](std::uint64_t at) { return std::int32_t{bytes.at_u16(at)}; });
    }
    case 6:
      // The count is in pairs: a high half of 3 reads 6 values, 24 bytes.
      return read_table(bytes, tally, node, offset(node.p(0)), 2 * std::int64_t{high16(node.p(1))}, 4, i32);
    case 8:
      if (node.params.size() < 3 || node.p(2) == 0) return {};
      // Both ends count, so p0 = 3 and p1 = 7 read 5 bytes. The 64-bit arithmetic keeps extreme
      // parameters from overflowing.
      return read_table(bytes, tally, node, offset(node.p(2)), std::int64_t{node.p(1)} - node.p(0) + 1, 1,
                        u8);
    case 17:
      return read_table(bytes, tally, node, offset(node.p(0)), low16(node.p(1)), 2, i16);
    case 25:
      return read_table(bytes, tally, node, offset(node.p(1)), node.p(0), 2, i16);
    case 30: {
      // Elements of the width p4 names, one after another; widths other than 2 and 4 are bytes.
      const std::int32_t width = node.params.size() >= 5 ? node.p(4) : 0;
      if (width == 2) return read_table(bytes, tally, node, offset(node.p(0)), node.p(1), 2, i16);
      if (width == 4) return read_table(bytes, tally, node, offset(node.p(0)), node.p(1), 4, i32);
      return read_table(bytes, tally, node, offset(node.p(0)), node.p(1), 1, u8);
    }
    default:
      return {};
  }
}

Result<Node> parse_node(const Bytes& bytes, Tally& tally, std::uint64_t at) {
  KOVO_TRY(const std::uint8_t kind, bytes.u8(at + 4));
  // Guards the index into kRecordSizes, and also ensures that the caller, which steps by the same
  // size, moves on by at least 12 bytes per node.
  if (kind >= kRecordSizes.size() || kRecordSizes[kind] == 0)
    return fail(Error::format("node kind {:#x}", kind));
  const std::uint64_t size = kRecordSizes[kind];
  Node node;
  node.kind = kind;
  KOVO_TRY(const std::uint8_t port_count, bytes.u8(at + 6));
  KOVO_TRY(const std::uint64_t ports_at, bytes.u32(at + 8));
  KOVO_TRY_VOID(tally.take(port_count, sizeof(std::vector<Link>)));
  node.ports.resize(port_count);
  for (std::uint64_t k = 0; k < port_count; ++k) {
    const std::uint64_t header = ports_at + kPortHeader * k;
    KOVO_TRY(const std::uint64_t links_at, bytes.u32(header));
    KOVO_TRY(const std::int16_t links, bytes.i16(header + 4));
    // The port stays in place as an empty list, so later ports keep their index.
    if (links <= 0) continue;
    const auto n = static_cast<std::uint64_t>(links);
    KOVO_TRY_VOID(bytes.need(links_at, n, kLink));
    KOVO_TRY_VOID(tally.take(n, sizeof(Link)));
    auto& port = node.ports[k];
    port.reserve(n);
    for (std::uint64_t j = 0; j < n; ++j) {
      const std::uint64_t link = links_at + kLink * j;
      port.push_back({bytes.at_u16(link), bytes.at_u16(link + 2)});
    }
  }
  // The fixed part of a record is 12 bytes, so kind 8 with its 28 bytes has 4 parameters and kind
  // 1 with 12 has none.
  const std::uint64_t param_count = (size - 12) / 4;
  KOVO_TRY_VOID(bytes.need(at + 12, param_count, 4));
  KOVO_TRY_VOID(tally.take(param_count, 4));
  for (std::uint64_t i = 0; i < param_count; ++i)
    node.params.push_back(static_cast<std::int32_t>(bytes.at_u32(at + 12 + 4 * i)));
  KOVO_TRY(node.id, bytes.u32(at));
  KOVO_TRY(node.inputs, bytes.u8(at + 5));
  KOVO_TRY_VOID(node_table(bytes, tally, node));
  // Every instance of the module makes this state: a parameter may not ask for gigabytes.
  const std::int64_t state = state_entries(node);
  if (state > kMaxNodeState)
    return fail(Error::format("node {} state of {} entries too large", node.id, state));
  KOVO_TRY_VOID(tally.take(static_cast<std::uint64_t>(state), 4));
  KOVO_TRY_VOID(tally.take(1, sizeof(Node)));
  return node;
}

}  // namespace

std::int64_t state_entries(const Node& node) {
  const std::size_t params = node.params.size();
  switch (node.kind) {
    case 8:
      // The opposite condition on p2 to the one in node_table: a node of this kind has a table or
      // state, never both. Only the low byte of p3 is compared.
      if (params >= 4 && node.p(2) == 0 && (node.p(3) & 0xFF) == 2) {
        return std::max<std::int64_t>(std::int64_t{node.p(1)} - node.p(0) + 1, 0);
      }
      return 0;
    case 10:
    case 25:
    case 29:
      return params >= 1 ? std::max(node.p(0), 0) : 0;
    case 19:
      // One entry per full ten of p0 plus one: 95 gives 10, and anything below 10, negatives
      // included, gives 1.
      return params >= 1 ? std::max(node.p(0) / 10, 0) + 1 : 1;
    default:
      return 0;
  }
}

Result<Program> Program::parse(std::span<const std::uint8_t> data) {
  if (data.size() < 2 || data[0] != 'A' || data[1] != 'B') return fail(Error::format("not an ABK bank"));
  const Bytes bytes(data);
  Tally tally(data.size(), "sound program larger than its file");
  Program program;
  KOVO_TRY(program.version, bytes.u8(2));
  KOVO_TRY(const std::int32_t module_count, bytes.i32(12));
  if (module_count > 0) {
    KOVO_TRY(const std::uint64_t table, bytes.u32(16));
    const std::uint64_t entry_size = program.version < 8 ? 20 : 28;
    for (std::uint64_t m = 0; m < static_cast<std::uint64_t>(module_count); ++m) {
      const std::uint64_t entry = table + entry_size * m;
      KOVO_TRY_VOID(tally.take(1, sizeof(Module)));
      Module module;
      KOVO_TRY(const std::int16_t node_count, bytes.i16(entry + 4));
      KOVO_TRY(std::uint64_t at, bytes.u32(entry + 12));
      // A count of zero or less leaves the module without nodes, but it is still added, so module
      // positions match the file's table.
      for (std::int16_t k = 0; k < node_count; ++k) {
        KOVO_TRY(Node node, parse_node(bytes, tally, at));
        at += kRecordSizes[node.kind];
        module.nodes.push_back(std::move(node));
      }
      KOVO_TRY(module.id, bytes.u16(entry));
      KOVO_TRY(const std::int16_t limit, bytes.i16(entry + 2));
      module.max_instances = static_cast<std::size_t>(std::max<std::int16_t>(limit, 0));
      KOVO_TRY(module.event, bytes.i32(entry + 8));
      program.modules.push_back(std::move(module));
    }
  }
  KOVO_TRY(const std::uint64_t streams_at, bytes.u32(52));
  if (streams_at != 0) {
    KOVO_TRY(const std::int16_t count, bytes.i16(26));
    if (count > 0) {
      const auto n = static_cast<std::uint64_t>(count);
      // Entries are read in order and fail alike: the last one's fields (bytes 0-7) decide.
      KOVO_TRY_VOID(bytes.need(streams_at + kStreamEntry * (n - 1), 1, 8));
      KOVO_TRY_VOID(tally.take(n, sizeof(StreamEntry)));
      program.streams.reserve(n);
      for (std::uint64_t s = 0; s < n; ++s) {
        const std::uint64_t entry = streams_at + kStreamEntry * s;
        program.streams.push_back({bytes.at_u32(entry + 4), (bytes.at_u8(entry + 3) & 1) != 0});
      }
    }
  }
  KOVO_TRY(program.id, bytes.u16(20));
  return program;
}

}  // namespace kovo_audio::aems
