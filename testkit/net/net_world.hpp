// A small deterministic world for netplay tests and benchmarks, stepped in microseconds: six
// players, three a side, whose integer state mixes in every bit of every input, so that two peers
// agree only when they stepped the same frames.
//
// What it plays, so that the refereed match's paths all run:
// - one steered player per team (person_on), handed to the next team-mate by a newly pressed pass;
// - a Score now and then (when the mix says so), two points to a team;
// - a newly pressed pocket button by a steered player: a level-2 Brevanto with a staged start
//   pending for that tick;
// - the replays: 40 ticks after a score a replay of 20 ticks holds the world still; a newly
//   pressed shoot button during it cuts it short;
// - the game is over from `over_at` on (0: never);
// - two knobs for the server's tests: `panic_at` (step throws kovo_base::Panic at that tick) and
//   `invalid_after` (validate_world fails once the tick is past it); 0 turns either off.
//
// World snapshot, 67 bytes, little-endian:
//   0   2   "TW"
//   2   8   tick
//   10  8   mix
//   18  2   steered player per team, 0..2 within the team
//   20  8   score per team, u32 each
//   28  12  last buttons per player, u16 each
//   40  1   staged start pending, 0 or 1
//   41  8   over_at
//   49  8   panic_at
//   57  8   invalid_after
//   65  2   "TW"
// Replays, 4 bytes: ticks until the next replay (u16, at most 40), ticks of replay left (u16, at
// most 20).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_net/netplay/protocol.hpp"
#include "kovo_net/netplay/world.hpp"

namespace kovo_testkit {

class TinyWorld final : public kovo_net::netplay::MatchWorld {
 public:
  static constexpr std::size_t kPlayers = 6;
  static constexpr std::size_t kSnapshotSize = 67;
  static constexpr std::uint16_t kReplayDelay = 40;
  static constexpr std::uint16_t kReplayLength = 20;

  // A fresh world at tick 0 whose mix starts from `seed`, not installed.
  explicit TinyWorld(std::uint64_t seed = 0);
  // From snapshot bytes, with fresh replays; the text of the first refusal otherwise.
  [[nodiscard]] static tl::expected<std::unique_ptr<TinyWorld>, std::string> read(
      std::span<const std::uint8_t> bytes);

  std::unique_ptr<MatchWorld> clone() const override { return std::make_unique<TinyWorld>(*this); }
  std::size_t players() const override { return kPlayers; }
  std::uint8_t team(std::size_t player) const override { return player < 3 ? 0 : 1; }
  std::optional<std::size_t> person_on(std::uint8_t team) const override;
  bool meter_fill(std::uint8_t team) const override;
  std::uint64_t tick() const override { return tick_; }
  // Six inputs; stops with kovo_base::Panic when not installed, given another count or at panic_at.
  void step(std::span<const kovo_net::netplay::Input> inputs) override;
  const std::vector<kovo_net::netplay::Event>& events() const override { return events_; }
  std::vector<kovo_net::netplay::Event> take_events() override { return std::move(events_); }
  void put_events(std::vector<kovo_net::netplay::Event> events) override { events_ = std::move(events); }
  bool replays_busy() const override { return replay_left_ > 0; }
  void update_replays(std::vector<kovo_net::netplay::Event>& events, bool stepped,
                      std::span<const kovo_net::netplay::Press> presses) override;
  bool staged_start_pending() const override { return staged_; }
  bool at_rest() const override { return replay_left_ == 0 && !staged_; }
  bool game_over() const override { return over_at != 0 && tick_ >= over_at; }
  std::vector<std::uint8_t> world_bytes() const override;
  std::uint64_t world_checksum() const override;
  std::vector<std::uint8_t> replay_bytes() const override;
  bool read_replays(std::span<const std::uint8_t> bytes) override;
  std::optional<std::string> validate_world() const override;
  std::optional<std::string> validate_replays() const override;

  // The knobs and a few values the tests set or read directly.
  std::uint64_t over_at = 0;
  std::uint64_t panic_at = 0;
  std::uint64_t invalid_after = 0;
  std::uint64_t mix = 0;
  std::array<std::uint8_t, 2> steered{};
  std::array<std::uint32_t, 2> score{};
  bool installed = false;

 private:
  std::uint64_t tick_ = 0;
  std::array<std::uint16_t, kPlayers> last_buttons_{};
  bool staged_ = false;
  std::uint16_t replay_in_ = 0;
  std::uint16_t replay_left_ = 0;
  std::vector<kovo_net::netplay::Event> events_;
};

// The disc data of TinyWorlds: a fingerprint the test chooses, the world reader, and install,
// which refuses any other world (and a world marked to refuse).
class TinyDisc final : public kovo_net::netplay::DiscData {
 public:
  explicit TinyDisc(std::uint8_t print_byte = 0x71) { print_.fill(print_byte); }
  const kovo_net::netplay::Fingerprint& fingerprint() const override { return print_; }
  tl::expected<std::unique_ptr<kovo_net::netplay::MatchWorld>, std::string> read_world(
      std::span<const std::uint8_t> bytes) const override;
  tl::expected<void, std::string> install(kovo_net::netplay::MatchWorld& world) const override;

  std::optional<kovo_net::netplay::RosterRefusal> check_roster(
      const kovo_net::netplay::protocol::MatchSetup& setup,
      const kovo_net::netplay::roster::Known& known) const override;

  // Worlds whose mix equals this are refused by install (a world that does not fit the disc).
  std::optional<std::uint64_t> refuse_mix;
  // A set-up whose world's mix equals `mix` has its roster refused with `refusal`.
  struct RosterRule {
    std::uint64_t mix = 0;
    kovo_net::netplay::RosterRefusal refusal;
  };
  std::optional<RosterRule> refuse_roster;

  // Worlds read so far: what decoding the peers' messages has cost.
  [[nodiscard]] std::size_t worlds_read() const noexcept { return worlds_read_.load(); }

 private:
  kovo_net::netplay::Fingerprint print_{};
  mutable std::atomic<std::size_t> worlds_read_{0};
};

// A match set-up around a fresh TinyWorld of `seed`, not installed: three seats a side (0..2 home,
// 3..5 away), six player ids, no looks and the disc's own roster.
[[nodiscard]] kovo_net::netplay::protocol::MatchSetup tiny_setup(std::uint64_t seed);

}  // namespace kovo_testkit
