// Interactive music maps ("TRVx" 3.4, the ".MPF" files beside a path song's streams) and the
// player that walks them. A song is cut into short segments; the map's node graph says which
// segment may follow which, its event table sends the game's musical events through routers to
// each track, and its transition lists name the bridges between parts of the song.
//
// Header, little-endian, offsets from the file's start (at least 20 bytes):
//   0   4  "xVRT"
//   4   u16 version 0x0403
//   13  u8  T, tracks            14  u8 S, entries per event     15  u8 E, events per track
//   16  u8  R, routers           18  u16 N, nodes
//   36  N x u16 node positions, in units of 4 bytes
// Node at o: u32 A (bits 0-15 id: 0 routes, 1..0xFFFE plays segment id - 1, 0xFFFF counts;
// bits 28-31 the counter's signed start), u32 B (bits 0-7 transition list from 1, bits 8-12
// branch count, bits 13-15 = 1 for random branches, bits 16-19 x bits 20-23 beats); from o + 12
// the branches, 4 bytes each: i8 low, i8 high, u16 target node.
// Behind the nodes (from the largest node end): the event table, T x E x S bytes (slot 0 of
// each entry names a router); at the next multiple of 4, R u32 routers (bits 16-31 target,
// 0xFFFF none; bits 8-15 flags, 0x40 switching at the next beat); then the list table, u32
// entries in units of 4 bytes whose first entry is the table's end; the transition lists lie
// between consecutive entries (u32 words: bits 16-31 from node, bits 0-15 bridge node); the
// last entry is the track table, T + 1 u32 offsets in units of 4 bytes; between consecutive
// track offsets lie the track's segments, 8 bytes each (u32 position, u32 length in ms; track
// 0's position is in units of 4 bytes into the main stream file, the others' a clip number).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kovo_assets/io/error.hpp"

namespace kovo_audio::path {

using kovo_assets::Result;

struct Branch {
  std::uint16_t target = 0;
  std::int8_t low = 0;
  std::int8_t high = 0;
  friend bool operator==(const Branch&, const Branch&) = default;
};

struct Node {
  std::vector<Branch> branches;
  std::uint16_t id = 0;
  std::int8_t repeat = 0;
  bool random = false;
  std::uint8_t transition = 0;
  std::uint8_t beats = 0;
  friend bool operator==(const Node&, const Node&) = default;
};

struct Router {
  std::optional<std::uint16_t> target;
  std::uint8_t flags = 0;
  friend bool operator==(const Router&, const Router&) = default;
};

struct Segment {
  std::uint32_t position = 0;
  std::uint32_t length = 0;  // milliseconds
  std::uint8_t track = 0;
  friend bool operator==(const Segment&, const Segment&) = default;
};

// A counter node's remaining count on one track.
struct Counter {
  std::uint16_t node = 0;
  std::int8_t remaining = 0;
};

struct Walk {
  bool found = false;
  std::uint16_t node = 0;
  friend bool operator==(const Walk&, const Walk&) = default;
};

// Routers sending a track elsewhere switch at the next beat with this flag, else at the end of
// the segment.
inline constexpr std::uint8_t kAtBeat = 0x40;

struct Map {
  std::vector<Node> nodes;
  std::vector<std::uint8_t> events;
  std::vector<Router> routers;
  std::vector<std::vector<std::pair<std::uint16_t, std::uint16_t>>> transitions;  // (from, bridge)
  std::vector<Segment> segments;
  std::uint8_t tracks = 0;     // T
  std::uint8_t slots = 0;      // S, entries per event
  std::uint8_t per_track = 0;  // E, events per track

  // Messages: "not a Trelvin 3.4 map (TRVx)", "TRVx: u16 at 0x.. past the end", `u32_at`'s,
  // "TRVx: event table past the end", "TRVx: no transition table", and "TRVx: tables larger
  // than the file" once the lists, branches and segments copied pass two per byte of the file.
  [[nodiscard]] static Result<Map> parse(std::span<const std::uint8_t> bytes);

  // From node `start` to the next node that plays, with branch value `value` (random nodes draw
  // their own from `random`), counting down the track's `counters`; at most nodes.size()
  // branch steps.
  [[nodiscard]] static Walk walk(std::span<const Node> nodes, std::uint16_t start, std::uint8_t value,
                                 std::vector<Counter>& counters, std::uint32_t& random);
};

// The u32 at `offset`, or "TRVx: u32 at 0x.. past the end".
[[nodiscard]] Result<std::uint32_t> u32_at(std::span<const std::uint8_t> bytes, std::uint64_t offset);

struct Pending {
  enum class Kind : std::uint8_t { None, Stop, Go };
  Kind kind = Kind::None;
  std::uint16_t node = 0;
  friend bool operator==(const Pending&, const Pending&) = default;
};

struct TrackState {
  std::vector<Counter> counters;
  std::optional<std::uint16_t> current;  // the node that plays
  std::optional<std::uint16_t> after;    // where to go on once a bridge has run out
  Pending pending;
  bool wait_end = false;  // apply `pending` only at the end of the current segment
};

class Player {
 public:
  // Random state seed | 1, value 0, every track silent.
  Player(Map map, std::uint32_t seed);

  // The node whose segment `track` plays next (taking its pending command); none: it falls
  // silent.
  std::optional<std::uint16_t> next(std::size_t track);
  // Routes musical event `event` to every track; the tracks (ascending) that were silent and
  // got a go command, for the caller to start at once.
  std::vector<std::size_t> event(std::uint32_t event);
  // Every track silent and reset; the value and the random state stay.
  void stop_all();

  Map map;
  std::vector<TrackState> tracks;
  std::uint32_t random = 1;
  std::uint8_t value = 0;  // 0..127, the branch value the song sets from the match

 private:
  std::optional<std::uint16_t> walk_from(TrackState& track, std::uint16_t start);
};

}  // namespace kovo_audio::path
