// The refereed match: the world with what netplay adds to it (six seats, the match tick and the
// burst hold; the instant replays live beside the world in MatchWorld). The server steps one per
// running match; every client keeps a confirmed and a predicted copy. Every peer runs exactly
// this code on the same frames, so step, checksum and the snapshot are the whole contract of
// determinism between them.
//
// Snapshot (wire primitives):
//   world       byte block (at most 196608): the world's snapshot
//   seats       6 x 10 bytes: team u8, player u8 (255 = none), packed input (8 bytes)
//   replays     byte block (at most 16384): the replays' encoding
//   tick        uv
//   burst hold  uv, at most 31
// Checksum: FNV-1a 64 over the world's snapshot, the six 10-byte seat records, the replays'
// encoding (no length), the tick (u64 little-endian) and the burst hold (u16 little-endian),
// continued from the world's own checksum state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kovo_net/netplay/frame.hpp"
#include "kovo_net/netplay/wire.hpp"
#include "kovo_net/netplay/world.hpp"

namespace kovo_net::netplay::game {

inline constexpr std::uint16_t kBurstHold = 31;
inline constexpr std::size_t kMaxSnapshotWorld = 196608;
inline constexpr std::size_t kMaxSnapshotReplays = 16384;

struct Seat {
  std::optional<std::uint8_t> player;  // the world player this seat drives now
  Input input;                         // the latest input; all-zero while vacant
  std::uint8_t team = 0;               // fixed for the match
  friend bool operator==(const Seat&, const Seat&) = default;
};

// The input of a world player that no seat drives.
[[nodiscard]] Input ai_input();

class Match {
 public:
  // `world` has its disc data installed. Replays start fresh (as the world came), the tick at the
  // world's tick, the hold at 0, every seat vacant with its team from `seat_teams`.
  Match(OwnedWorld world, const std::array<std::uint8_t, kSeats>& seat_teams);

  // One tick from one frame. No failure of its own; the world must be installed.
  void step(const Frame& frame);
  [[nodiscard]] std::uint64_t checksum() const;
  // The bytes the checksum hashes, written into `room` from `at` on (a buffer kept between calls at
  // its largest size; what follows them there is left over); the end of what was written. Their
  // FNV-1a 64 is checksum() for a world whose world_checksum is the hash of its bytes, as every
  // match world's is.
  [[nodiscard]] std::size_t put_checksum_bytes(std::vector<std::uint8_t>& room, std::size_t at) const;
  // Nothing, or Bad naming the first failed check ("world", "seat team", "seat player",
  // "seat ownership", "replays", "match tick").
  [[nodiscard]] std::optional<wire::DecodeError> validate() const;
  // The same checks but the world's own (for a world just checked).
  [[nodiscard]] std::optional<wire::DecodeError> validate_beside_world() const;
  [[nodiscard]] std::vector<std::uint8_t> to_snapshot() const;
  // A validated match whose world is not yet installed (the caller installs it before stepping).
  [[nodiscard]] static wire::Result<Match> from_snapshot(std::span<const std::uint8_t> bytes,
                                                         const DiscData& disc);

  // The world's inputs for the stored seats into `out` (its room kept): the first seat driving
  // each player, else ai_input.
  void inputs_into(std::vector<Input>& out) const;

  [[nodiscard]] const MatchWorld& world() const noexcept { return *world_; }
  [[nodiscard]] MatchWorld& world() noexcept { return *world_; }
  [[nodiscard]] std::uint64_t tick() const noexcept { return tick_; }
  [[nodiscard]] const std::array<Seat, kSeats>& seats() const noexcept { return seats_; }
  [[nodiscard]] std::uint16_t burst_hold() const noexcept { return burst_hold_; }

 private:
  Match() = default;
  void write_seats(std::vector<std::uint8_t>& out) const;
  // The seats, the tick and the hold as the checksum's bytes take them, after the replays.
  [[nodiscard]] std::array<std::uint8_t, kSeats * 10> seat_bytes() const;
  [[nodiscard]] std::array<std::uint8_t, 10> tick_bytes() const;

  OwnedWorld world_;
  // step's room for the world's inputs, kept from tick to tick (not part of the match's state).
  std::vector<Input> step_inputs_;
  std::uint64_t tick_ = 0;
  std::array<Seat, kSeats> seats_{};
  std::uint16_t burst_hold_ = 0;
};

}  // namespace kovo_net::netplay::game
