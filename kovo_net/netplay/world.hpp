// What a netplay match reads of its world, so that the match, the client and the server run one
// code over the real simulation and over small test worlds alike.
//
// MatchWorld: the world of one match with its instant replays beside it. Copies are deep and made
//   with clone() (the disc data a world is installed with stays shared). Nothing here owns a
//   clock or a thread.
// DiscData: the shared disc data every world of a match is installed with, its 32-byte
//   fingerprint, and the readers that rebuild a world from bytes received from a peer.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_sim/core/input.hpp"
#include "kovo_sim/events/event.hpp"

#include <tl/expected.hpp>

namespace kovo_net::netplay {

using Input = kovo_sim::input::Input;
using Event = kovo_sim::Event;
using Fingerprint = std::array<std::uint8_t, 32>;

namespace protocol {
struct MatchSetup;
}
namespace roster {
struct Known;
}

// A set-up whose roster data the trusted rosters refuse: built on a roster mod this side does not
// have (`missing_mod`), or breaking the roster rules; `reasons` are the lines for people.
struct RosterRefusal {
  bool missing_mod = false;
  std::vector<std::string> reasons;
  friend bool operator==(const RosterRefusal&, const RosterRefusal&) = default;
};

// One seat's presses for one tick, as the replays read them: the seat's team, the buttons newly
// pressed this tick, and the other team's meter-fill flag.
struct Press {
  std::uint8_t team = 0;
  std::uint16_t pressed = 0;
  bool meter_fill = false;
  friend bool operator==(const Press&, const Press&) = default;
};

// `bytes` written into `room` from `at` on (`at` past the end is its end), the room grown to hold
// them and never shrunk; the end of what was written.
inline std::size_t put_bytes(std::vector<std::uint8_t>& room, std::size_t at,
                             std::span<const std::uint8_t> bytes) {
  at = std::min(at, room.size());
  if (room.size() - at < bytes.size()) room.resize(at + bytes.size());
  std::copy(bytes.begin(), bytes.end(), room.begin() + static_cast<std::ptrdiff_t>(at));
  return at + bytes.size();
}

class MatchWorld {
 public:
  virtual ~MatchWorld() = default;
  [[nodiscard]] virtual std::unique_ptr<MatchWorld> clone() const = 0;

  // Seats, presses and the set-up checks.
  [[nodiscard]] virtual std::size_t players() const = 0;
  [[nodiscard]] virtual std::uint8_t team(std::size_t player) const = 0;
  // The one player of `team` under a person's control, or none when none or several are.
  [[nodiscard]] virtual std::optional<std::size_t> person_on(std::uint8_t team) const = 0;
  [[nodiscard]] virtual bool meter_fill(std::uint8_t team) const = 0;

  // Stepping: one input per world player, in player order; the tick rises by one and events()
  // holds the tick's events. take_events moves the list out and leaves it empty; put_events
  // replaces it.
  [[nodiscard]] virtual std::uint64_t tick() const = 0;
  virtual void step(std::span<const Input> inputs) = 0;
  [[nodiscard]] virtual const std::vector<Event>& events() const = 0;
  [[nodiscard]] virtual std::vector<Event> take_events() = 0;
  virtual void put_events(std::vector<Event> events) = 0;

  // The instant replays held beside the world. update_replays may replace the tick's events.
  [[nodiscard]] virtual bool replays_busy() const = 0;
  virtual void update_replays(std::vector<Event>& events, bool stepped, std::span<const Press> presses) = 0;
  [[nodiscard]] virtual bool staged_start_pending() const = 0;
  [[nodiscard]] virtual bool at_rest() const = 0;
  [[nodiscard]] virtual bool game_over() const = 0;

  // Bytes: the world's snapshot, its FNV-1a 64 state over those bytes (to be continued by the
  // caller), and the replays' encoding.
  [[nodiscard]] virtual std::vector<std::uint8_t> world_bytes() const = 0;
  [[nodiscard]] virtual std::uint64_t world_checksum() const = 0;
  [[nodiscard]] virtual std::vector<std::uint8_t> replay_bytes() const = 0;
  // The world's and the replays' bytes written into `room` from `at` on (put_bytes); the end of
  // what was written. `room` is a buffer the caller keeps between calls at its largest size: a
  // world that writes in place neither allocates nor clears once it has grown.
  virtual std::size_t put_world_bytes(std::vector<std::uint8_t>& room, std::size_t at) const {
    return put_bytes(room, at, world_bytes());
  }
  virtual std::size_t put_replay_bytes(std::vector<std::uint8_t>& room, std::size_t at) const {
    return put_bytes(room, at, replay_bytes());
  }
  // Replaces the replays with ones read from their bytes; false when they do not read.
  [[nodiscard]] virtual bool read_replays(std::span<const std::uint8_t> bytes) = 0;

  // Checks of a world read from a peer: nothing, or the first failed check's text.
  [[nodiscard]] virtual std::optional<std::string> validate_world() const = 0;
  [[nodiscard]] virtual std::optional<std::string> validate_replays() const = 0;
};

class DiscData {
 public:
  virtual ~DiscData() = default;
  [[nodiscard]] virtual const Fingerprint& fingerprint() const = 0;
  // A set-up's world from its snapshot bytes, with fresh replays, not yet installed.
  [[nodiscard]] virtual tl::expected<std::unique_ptr<MatchWorld>, std::string> read_world(
      std::span<const std::uint8_t> bytes) const = 0;
  // Joins this disc data with the world; must succeed before the world's first step.
  [[nodiscard]] virtual tl::expected<void, std::string> install(MatchWorld& world) const = 0;
  // The set-up's roster data against what this side trusts. Disc data whose worlds carry no
  // player records (test worlds) has nothing to compare and accepts.
  [[nodiscard]] virtual std::optional<RosterRefusal> check_roster(const protocol::MatchSetup& setup,
                                                                  const roster::Known& known) const {
    (void)setup;
    (void)known;
    return std::nullopt;
  }
};

// A MatchWorld held by value: copying deep-copies the world. Empty only when default-made or
// moved from.
class OwnedWorld {
 public:
  OwnedWorld() = default;
  explicit OwnedWorld(std::unique_ptr<MatchWorld> world) noexcept : world_(std::move(world)) {}
  OwnedWorld(const OwnedWorld& other) : world_(other.world_ ? other.world_->clone() : nullptr) {}
  OwnedWorld& operator=(const OwnedWorld& other) {
    if (this != &other) world_ = other.world_ ? other.world_->clone() : nullptr;
    return *this;
  }
  OwnedWorld(OwnedWorld&&) noexcept = default;
  OwnedWorld& operator=(OwnedWorld&&) noexcept = default;

  [[nodiscard]] explicit operator bool() const noexcept { return world_ != nullptr; }
  [[nodiscard]] MatchWorld& operator*() const noexcept { return *world_; }
  [[nodiscard]] MatchWorld* operator->() const noexcept { return world_.get(); }
  [[nodiscard]] MatchWorld* get() const noexcept { return world_.get(); }

  // Equal when both are empty or both snapshots are the same bytes.
  friend bool operator==(const OwnedWorld& a, const OwnedWorld& b) {
    if (!a.world_ || !b.world_) return !a.world_ && !b.world_;
    return a.world_->world_bytes() == b.world_->world_bytes();
  }

 private:
  std::unique_ptr<MatchWorld> world_;
};

}  // namespace kovo_net::netplay
