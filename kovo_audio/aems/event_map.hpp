// Event maps (.AEM): the table through which the game fires numbered sound events into the
// sound scripts. All numbers little-endian, offsets from the file's first byte.
//
// Header:
//   offset  size  content
//   0       2     "WQ"
//   2       6     not examined
//   8       2     u16 number of parameter actions
//   10      2     u16 number of targets
//   12      2     u16 number of event definitions
//   14      2     u16 number of global parameters
//   16      4     u32 offset of the parameter-action table (24-byte records)
//   20      4     u32 offset of the target table (16-byte records)
//   24      4     u32 offset of the event table (32-byte records; event number = record index)
//   28      4     u32 offset of the global-parameter table (one 8-byte list header each)
//
// Parameter action: 0 i32 min, 4 i32 max, 8 u16 program id, 10 u16 module id, 12 u32 node id,
//   16-23 not examined.
// Target: 0 u16 program id, 2 u16 module id, 4 u32 node id, 8-15 not examined.
// Event definition: 0 i16 number P of parameter lists (0 or negative: none), 2 not examined,
//   4 u32 offset of P list headers 8 bytes apart, 8 list header of start targets, 16 list header
//   of the targets of a steer with its flag clear, 24 list header of those of a steer with its
//   flag set. List headers and items: kovo_audio/aems/bytes.hpp.
// Parameter list p of an event holds action indices for argument p + 1 of a fire (argument 0 is
// the event number); a global's list holds action indices too. Indices are not checked against
// the tables here: the engine skips one that is out of range.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kovo_assets/io/error.hpp"

namespace kovo_audio::aems {

using kovo_assets::Result;

struct ParamAction {
  std::int32_t min = 0;
  std::int32_t max = 0;  // below min acts as min
  std::uint16_t program = 0;
  std::uint16_t module = 0;
  std::uint32_t node = 0;
};

struct Target {
  std::uint16_t program = 0;
  std::uint16_t module = 0;
  std::uint32_t node = 0;
};

struct EventDef {
  std::vector<std::vector<std::uint32_t>> param_lists;
  std::vector<std::uint32_t> start_targets;
  std::vector<std::uint32_t> steer_targets_unflagged;
  std::vector<std::uint32_t> steer_targets;
};

struct EventMap {
  std::vector<ParamAction> actions;
  std::vector<Target> targets;
  std::vector<EventDef> events;
  std::vector<std::vector<std::uint32_t>> globals;

  // Reads the whole file; the first failing read fails the parse. Messages: "not an AEM event
  // map", "read past the end", "event map larger than its file" (lists and tables shared so
  // often that the map would hold more than eight 4-byte entries per byte of the file).
  [[nodiscard]] static Result<EventMap> parse(std::span<const std::uint8_t> bytes);
};

}  // namespace kovo_audio::aems
