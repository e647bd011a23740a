// A world that is only its bytes, for the protocol's tests: "FW", a player count, one team byte
// per player, the tick (u64 little-endian) and a padding block (u32 length, then the bytes) that
// makes a world of any size. It never steps.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kovo_net/netplay/world.hpp"
#include "kovo_sim/snapshot/snapshot.hpp"

namespace kovo_net_test {

using kovo_net::netplay::DiscData;
using kovo_net::netplay::Event;
using kovo_net::netplay::Fingerprint;
using kovo_net::netplay::Input;
using kovo_net::netplay::MatchWorld;
using kovo_net::netplay::Press;

// Keeps a match's state in three public fields (teams, tick, padding) plus a list of events, and
// answers the rest of the world interface with fixed values: at rest, never over, no replays,
// valid. A test sets the fields directly; world_bytes writes them out and read builds an equal
// world from those bytes, so the two must change together. Events stay out of the bytes, so they
// don't affect the checksum and a world that was read starts with none, while clone copies them
// too.
class FakeWorld final : public MatchWorld {
 public:
  std::vector<std::uint8_t> teams{0, 0, 0, 1, 1, 1};
  std::uint64_t at_tick = 0;
  std::vector<std::uint8_t> padding;

  std::unique_ptr<MatchWorld> clone() const override { return std::make_unique<FakeWorld>(*this); }
  std::size_t players() const override { return teams.size(); }
  std::uint8_t team(std::size_t player) const override { return teams.at(player); }
  std::optional<std::size_t> person_on(std::uint8_t) const override { return std::nullopt; }
  bool meter_fill(std::uint8_t) const override { return false; }
  std::uint64_t tick() const override { return at_tick; }
  // The inputs are ignored, so worlds with equal fields stay equal whatever was pressed.
  void step(std::span<const Input>) override { ++at_tick; }
  const std::vector<Event>& events() const override { return events_; }
  // Moving the list out leaves it empty, so a second call returns nothing until put_events fills
  // it again.
  std::vector<Event> take_events() override { return std::move(events_); }
  void put_events(std::vector<Event> events) override { events_ = std::move(events); }
  bool replays_busy() const override { return false; }
  void update_replays(std::vector<Event>&, bool, std::span<const Press>) override {}
  bool staged_start_pending() const override { return false; }
  bool at_rest() const override { return true; }
  bool game_over() const override { return false; }
  std::vector<std::uint8_t> world_bytes() const override {
    // The count travels in one byte, so teams may hold at most 255 entries if read is to get them
    // back.
    std::vector<std::uint8_t> out{'F', 'W', static_cast<std::uint8_t>(teams.size())};
    out.insert(out.end(), teams.begin(), teams.end());
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(at_tick >> (8 * i)));
    const auto n = static_cast<std::uint32_t>(padding.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    out.insert(out.end(), padding.begin(), padding.end());
    return out;
  }
  std::uint64_t world_checksum() const override { return kovo_sim::snapshot::fnv1a64(world_bytes()); }
  std::vector<std::uint8_t> replay_bytes() const override { return {}; }
  // Accepts just what replay_bytes gives, which is no bytes at all.
  bool read_replays(std::span<const std::uint8_t> bytes) override { return bytes.empty(); }
  std::optional<std::string> validate_world() const override { return std::nullopt; }
  std::optional<std::string> validate_replays() const override { return std::nullopt; }

  static tl::expected<std::unique_ptr<MatchWorld>, std::string> read(std::span<const std::uint8_t> b) {
    if (b.size() < 3 || b[0] != 'F' || b[1] != 'W') return tl::unexpected(std::string("not a world"));
    const std::size_t n = b[2];
    // The 12 are the tick's 8 bytes and the length's 4, so six players need at least 21 bytes.
    // Passing this keeps the reads below in range and the subtraction at the padding check from
    // wrapping.
    if (b.size() < 3 + n + 12) return tl::unexpected(std::string("cut short"));
    auto w = std::make_unique<FakeWorld>();
    w->teams.assign(b.begin() + 3, b.begin() + 3 + static_cast<std::ptrdiff_t>(n));
    std::size_t at = 3 + n;
    w->at_tick = 0;
    // Each byte is widened before the shift, since shifts up to 56 don't fit an int.
    for (int i = 0; i < 8; ++i) w->at_tick |= std::uint64_t{b[at++]} << (8 * i);
    std::uint32_t len = 0;
    for (int i = 0; i < 4; ++i) len |= std::uint32_t{b[at++]} << (8 * i);
    // The length must match exactly: trailing bytes are refused as well as missing ones.
    if (b.size() - at != len) return tl::unexpected(std::string("bad padding"));
    w->padding.assign(b.begin() + static_cast<std::ptrdiff_t>(at), b.end());
    return w;
  }

 private:
  std::vector<Event> events_;
};

// Hands world bytes to FakeWorld::read and installs by reporting success without touching the
// world.
class FakeDisc final : public DiscData {
 public:
  Fingerprint print{};
  const Fingerprint& fingerprint() const override { return print; }
  tl::expected<std::unique_ptr<MatchWorld>, std::string> read_world(
      std::span<const std::uint8_t> b) const override {
    return FakeWorld::read(b);
  }
  tl::expected<void, std::string> install(MatchWorld&) const override { return {}; }
};

}  // namespace kovo_net_test
