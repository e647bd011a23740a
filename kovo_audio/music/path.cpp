/*
 * Reads a music map into flat tables and moves each track through its node graph. Map::parse finds
 * the event table, the routers and the list table each from the end of what lies before it, so
 * their order matters. Map::walk follows branches until it meets a node that plays, using the
 * track's counters and the player's one random state. Player::event only leaves a pending command
 * on a track; Player::next takes it and picks the node. Nodes, routers and transition lists are
 * named by index, and those indices are checked where they are used, not while parsing.
 */
#include "kovo_audio/music/path.hpp"

#include <algorithm>
#include <string>

#include "kovo_audio/aems/bytes.hpp"

#include <fmt/format.h>

namespace kovo_audio::path {

namespace {

using kovo_assets::fail;
using kovo_assets::error::Error;

// Every branch, transition pair and segment copied counts as this many bytes against the
// tally's 32 per byte of the file: two entries per byte at most.
constexpr std::uint64_t kEntryWeight = 16;

Result<std::uint16_t> u16_at(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  // Comparing what is left, not offset + 2, keeps a huge offset from wrapping round and passing.
  if (offset > bytes.size() || bytes.size() - offset < 2)
    return fail(Error::format(fmt::format("TRVx: u16 at {:#x} past the end", offset)));
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// The count of `stride`-byte entries from `start` up to `end`, a remainder counting as one more.
std::uint64_t entries_between(std::uint64_t start, std::uint64_t end, std::uint64_t stride) {
  // Nine bytes at stride 4 give 3. An end at or before the start gives 0, which also keeps the
  // unsigned subtraction from wrapping.
  return end > start ? (end - start + stride - 1) / stride : 0;
}

// Zero maps to itself here and no other state ever reaches it, so the state must start nonzero.
void xorshift(std::uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
}

// The first match in file order wins. Bounds are signed, so a negative high matches nothing, and
// no value above 127 can match.
const Branch* matching(const Node& node, std::uint8_t value) {
  for (const Branch& b : node.branches)
    if (b.low <= value && value <= b.high) return &b;
  return nullptr;
}

}  // namespace

Result<std::uint32_t> u32_at(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 4)
    return fail(Error::format(fmt::format("TRVx: u32 at {:#x} past the end", offset)));
  // Each byte is widened before its shift, so a top byte of 0x80 or more never reaches the sign
  // bit of an int.
  return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

Result<Map> Map::parse(std::span<const std::uint8_t> bytes) {
  const Error not_a_map = Error::format("not a Trelvin 3.4 map (TRVx)");
  if (bytes.size() < 4 || bytes[0] != 'x' || bytes[1] != 'V' || bytes[2] != 'R' || bytes[3] != 'T')
    return fail(not_a_map);
  // Inputs too short to hold the version pass here and fail at the node count below.
  if (bytes.size() >= 6 && (bytes[4] != 0x03 || bytes[5] != 0x04)) return fail(not_a_map);
  // Success proves at least 20 bytes, which the unchecked reads of bytes 13 to 16 rely on.
  KOVO_TRY(const std::uint16_t node_count, u16_at(bytes, 0x12));
  aems::Tally tally(bytes.size(), "TRVx: tables larger than the file");

  Map map;
  map.tracks = bytes[13];
  map.slots = bytes[14];
  map.per_track = bytes[15];
  const std::uint8_t router_count = bytes[16];

  std::uint64_t node_end = 0;
  for (std::uint64_t i = 0; i < node_count; ++i) {
    KOVO_TRY(const std::uint16_t position, u16_at(bytes, 36 + 2 * i));
    const std::uint64_t o = std::uint64_t{position} * 4;
    KOVO_TRY(const std::uint32_t a, u32_at(bytes, o));
    KOVO_TRY(const std::uint32_t b, u32_at(bytes, o + 4));
    const std::uint32_t branch_count = (b >> 8) & 0x1F;
    // Charged before copying, since many node positions may name the same bytes and make the map
    // far larger than its file. The extra one is the node itself.
    KOVO_TRY_VOID(tally.take(std::uint64_t{branch_count} + 1, kEntryWeight));
    Node node;
    node.id = static_cast<std::uint16_t>(a & 0xFFFF);
    const auto top = static_cast<int>(a >> 28);
    // Sign-extends four bits: 7 stays 7, 15 becomes -1.
    node.repeat = static_cast<std::int8_t>(top >= 8 ? top - 16 : top);
    node.random = (b & 0xE000) == 0x2000;
    node.transition = static_cast<std::uint8_t>(b & 0xFF);
    node.beats = static_cast<std::uint8_t>(((b >> 16) & 0xF) * ((b >> 20) & 0xF));
    for (std::uint32_t k = 0; k < branch_count; ++k) {
      KOVO_TRY(const std::uint32_t w, u32_at(bytes, o + 12 + 4 * k));
      node.branches.push_back({static_cast<std::uint16_t>(w >> 16), static_cast<std::int8_t>(w & 0xFF),
                               static_cast<std::int8_t>((w >> 8) & 0xFF)});
    }
    // Nodes may lie in any order, so the largest end counts, not the last one.
    node_end = std::max(node_end, o + 12 + 4 * std::uint64_t{branch_count});
    map.nodes.push_back(std::move(node));
  }

  const std::uint64_t event_bytes = std::uint64_t{map.tracks} * map.per_track * map.slots;
  // The first test guards the subtraction: a node without branches ends at o + 12, though only its
  // first 8 bytes were read.
  if (node_end > bytes.size() || bytes.size() - node_end < event_bytes)
    return fail(Error::format("TRVx: event table past the end"));
  map.events.assign(bytes.begin() + static_cast<std::ptrdiff_t>(node_end),
                    bytes.begin() + static_cast<std::ptrdiff_t>(node_end + event_bytes));

  // Rounds up to a multiple of 4: 101 becomes 104, and 104 stays.
  std::uint64_t at = (node_end + event_bytes + 3) / 4 * 4;
  for (std::uint32_t r = 0; r < router_count; ++r, at += 4) {
    KOVO_TRY(const std::uint32_t w, u32_at(bytes, at));
    const auto target = static_cast<std::uint16_t>(w >> 16);
    map.routers.push_back({target == 0xFFFF ? std::nullopt : std::optional<std::uint16_t>(target),
                           static_cast<std::uint8_t>((w >> 8) & 0xFF)});
  }

  // The list table: its first entry is its own end.
  const std::uint64_t lists_at = at;
  KOVO_TRY(const std::uint32_t first, u32_at(bytes, lists_at));
  const std::uint64_t lists_end = std::uint64_t{first} * 4;
  // With the table at 200 and a first entry of 53, the end is 212, giving 3 entries: two
  // transition lists, then the track table.
  const std::uint64_t entry_count = lists_end > lists_at ? (lists_end - lists_at) / 4 : 0;
  std::vector<std::uint64_t> entries;
  for (std::uint64_t k = 0; k < entry_count; ++k) {
    KOVO_TRY(const std::uint32_t w, u32_at(bytes, lists_at + 4 * k));
    entries.push_back(std::uint64_t{w} * 4);
  }
  for (std::size_t k = 0; k + 1 < entries.size(); ++k) {
    const std::uint64_t n = entries_between(entries[k], entries[k + 1], 4);
    // An empty list still costs one, as it adds a vector to the map and keeps later list numbers
    // in place.
    KOVO_TRY_VOID(tally.take(n + 1, kEntryWeight));
    auto& list = map.transitions.emplace_back();
    for (std::uint64_t j = 0; j < n; ++j) {
      KOVO_TRY(const std::uint32_t w, u32_at(bytes, entries[k] + 4 * j));
      list.emplace_back(static_cast<std::uint16_t>(w >> 16), static_cast<std::uint16_t>(w & 0xFFFF));
    }
  }
  // Must come before the track table is read, which calls entries.back().
  if (entries.empty()) return fail(Error::format("TRVx: no transition table"));

  std::vector<std::uint64_t> track_at;
  // One offset more than there are tracks, the last only closing the final track's segments.
  for (std::uint64_t t = 0; t <= map.tracks; ++t) {
    KOVO_TRY(const std::uint32_t w, u32_at(bytes, entries.back() + 4 * t));
    track_at.push_back(std::uint64_t{w} * 4);
  }
  for (std::size_t t = 0; t + 1 < track_at.size(); ++t) {
    const std::uint64_t n = entries_between(track_at[t], track_at[t + 1], 8);
    KOVO_TRY_VOID(tally.take(n, kEntryWeight));
    for (std::uint64_t j = 0; j < n; ++j) {
      KOVO_TRY(const std::uint32_t position, u32_at(bytes, track_at[t] + 8 * j));
      KOVO_TRY(const std::uint32_t length, u32_at(bytes, track_at[t] + 8 * j + 4));
      map.segments.push_back({t == 0 ? position * 4u : position, length, static_cast<std::uint8_t>(t)});
    }
  }
  return map;
}

Walk Map::walk(std::span<const Node> nodes, std::uint16_t start, std::uint8_t value,
               std::vector<Counter>& counters, std::uint32_t& random) {
  std::uint16_t at = start;
  // The cap ends walks that circle among nodes that never play; they return not found.
  for (std::size_t steps = 0; steps < nodes.size(); ++steps) {
    if (at >= nodes.size()) return {false, at};
    const Node& node = nodes[at];
    if (node.id != 0 && node.id != 0xFFFF) return {true, at};
    std::uint8_t v = value;
    if (node.random) {
      xorshift(random);
      // Seven bits of the state, so a draw lies in 0..127 like the song's own value.
      v = static_cast<std::uint8_t>((random >> 8) & 0x7F);
    }
    if (node.id == 0xFFFF && node.repeat != 0) {
      auto entry =
          std::find_if(counters.begin(), counters.end(), [&](const Counter& c) { return c.node == at; });
      if (entry == counters.end()) entry = counters.insert(counters.end(), Counter{at, node.repeat});
      const std::int8_t count = entry->remaining;
      // The count itself is the branch value. A repeat of 2 gives 2, 1, 0 on successive visits,
      // then the counter is dropped and the next visit starts at 2 again. A negative count turns
      // into a large byte, is capped to 127 and never runs down.
      v = std::min<std::uint8_t>(static_cast<std::uint8_t>(count), 127);
      if (count > 0) {
        --entry->remaining;
      } else if (count == 0) {
        std::erase_if(counters, [&](const Counter& c) { return c.node == at; });
      }
    }
    const Branch* branch = matching(node, v);
    if (branch == nullptr) return {false, at};
    at = branch->target;
  }
  return {false, at};
}

// The tracks are sized from the member map, so map must stay declared before tracks.
Player::Player(Map m, std::uint32_t seed) : map(std::move(m)), tracks(map.tracks), random(seed | 1u) {}

// A failed walk silences the track, but the counters and random draws it used stay spent.
std::optional<std::uint16_t> Player::walk_from(TrackState& track, std::uint16_t start) {
  const Walk w = Map::walk(map.nodes, start, value, track.counters, random);
  if (w.found) {
    track.current = w.node;
  } else {
    track.current.reset();
  }
  return track.current;
}

std::optional<std::uint16_t> Player::next(std::size_t t) {
  if (t >= tracks.size()) return std::nullopt;
  TrackState& track = tracks[t];
  const Pending pending = track.pending;
  // Cleared at once, so a command acts on one call only.
  track.pending = Pending{};
  const Node* current =
      track.current && *track.current < map.nodes.size() ? &map.nodes[*track.current] : nullptr;
  switch (pending.kind) {
    case Pending::Kind::None: {
      if (current != nullptr && !current->branches.empty()) {
        if (const Branch* b = matching(*current, value)) {
          // Calls Map::walk directly because a failed walk must leave the way open to `after`
          // below; walk_from would already have silenced the track.
          const Walk w = Map::walk(map.nodes, b->target, value, track.counters, random);
          if (w.found) {
            track.current = w.node;
            return w.node;
          }
        }
      }
      if (track.after) {
        const std::uint16_t after = *track.after;
        track.after.reset();
        return walk_from(track, after);
      }
      track.current.reset();
      return std::nullopt;
    }
    case Pending::Kind::Go: {
      std::uint16_t start = pending.node;
      // A new command drops the return point of a bridge still playing.
      track.after.reset();
      // Lists count from 1, and 0 or a number past the last means a direct jump. With the pair (7,
      // 12), a command to 7 starts at node 12 and keeps 7 in `after` for when the bridge leads no
      // further.
      if (current != nullptr && current->transition >= 1 && current->transition <= map.transitions.size()) {
        for (const auto& [from, bridge] : map.transitions[current->transition - 1]) {
          if (from == pending.node) {
            start = bridge;
            track.after = pending.node;
            break;
          }
        }
      }
      return walk_from(track, start);
    }
    case Pending::Kind::Stop:
      // The counters stay, unlike in stop_all, so a later start goes on counting from them.
      track.after.reset();
      track.current.reset();
      return std::nullopt;
  }
  return std::nullopt;
}

std::vector<std::size_t> Player::event(std::uint32_t e) {
  std::vector<std::size_t> started;
  const std::uint64_t per_track = std::uint64_t{map.per_track} * map.slots;
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    // With 4 events per track and 2 slots, event 3 on track 1 reads byte 1 * 8 + 3 * 2 = 14.
    const std::uint64_t index = t * per_track + std::uint64_t{e} * map.slots;
    if (index >= map.events.size()) continue;
    const std::uint8_t r = map.events[index];
    if (r >= map.routers.size()) continue;
    const Router& router = map.routers[r];
    TrackState& track = tracks[t];
    // A router with neither a target nor kAtBeat changes nothing, so an earlier pending command
    // survives; otherwise the newer command replaces it.
    if (router.target) {
      track.pending = Pending{Pending::Kind::Go, *router.target};
      track.wait_end = (router.flags & kAtBeat) == 0;
      // A silent track stays without a current node until next() runs, so a second go before that
      // reports it again.
      if (!track.current) started.push_back(t);
    } else if ((router.flags & kAtBeat) != 0) {
      track.pending = Pending{Pending::Kind::Stop, 0};
      track.wait_end = false;
    }
  }
  return started;
}

void Player::stop_all() {
  for (TrackState& track : tracks) track = TrackState{};
}

}  // namespace kovo_audio::path
