// A world driven by the test, for the match and session tests: what person_on, the meter flags and
// the replays answer is set by hand, and each step records the inputs it got and emits the events
// queued for it. Its snapshot: the team bytes, tick, an input mix, the invalid flag, padding.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_net/netplay/wire.hpp"
#include "kovo_net/netplay/world.hpp"
#include "kovo_sim/snapshot/snapshot.hpp"

namespace kovo_net_test {

using kovo_net::netplay::DiscData;
using kovo_net::netplay::Event;
using kovo_net::netplay::Fingerprint;
using kovo_net::netplay::Input;
using kovo_net::netplay::MatchWorld;
using kovo_net::netplay::Press;
using Bytes = std::vector<std::uint8_t>;
using kovo_net::netplay::wire::Writer;

inline constexpr std::array<std::uint8_t, 6> kScriptTeams{0, 0, 0, 1, 1, 1};

// Only teams, at, mix, invalid and padding pass through world_bytes and ScriptDisc::read_world. A
// world read back has person, fill, busy and staged at their defaults and empty records; replays
// travel apart, through replay_bytes and read_replays.
struct ScriptWorld final : MatchWorld {
  std::vector<std::uint8_t> teams{kScriptTeams.begin(), kScriptTeams.end()};
  std::uint64_t at = 0;
  std::uint64_t mix = 0;
  std::array<std::optional<std::size_t>, 2> person{};
  std::array<bool, 2> fill{};
  bool busy = false;
  bool staged = false;
  bool invalid = false;
  Bytes replays;
  Bytes padding;
  // Not stored: what the test reads back.
  std::vector<std::vector<Input>> stepped_with;
  // Stays queued after a step, so every later step emits the same events again until the test
  // changes it.
  std::vector<Event> next_events;
  std::vector<std::vector<Press>> presses_seen;
  std::vector<bool> stepped_flags;
  std::vector<Event> list;

  // Copies the test's records too: a clone starts with the steps and presses seen so far, and from
  // then on the two records grow apart.
  std::unique_ptr<MatchWorld> clone() const override { return std::make_unique<ScriptWorld>(*this); }
  std::size_t players() const override { return teams.size(); }
  std::uint8_t team(std::size_t p) const override { return teams.at(p); }
  std::optional<std::size_t> person_on(std::uint8_t t) const override {
    return t < 2 ? person[t] : std::nullopt;
  }
  bool meter_fill(std::uint8_t t) const override { return t < 2 && fill[t]; }
  std::uint64_t tick() const override { return at; }
  void step(std::span<const Input> inputs) override {
    stepped_with.emplace_back(inputs.begin(), inputs.end());
    // Depends on order as well as content: from 0, inputs packing to 2 then 3 give 2 * 31 + 3 =
    // 65, the reverse 95. Overflow wraps, as the type is unsigned.
    for (const Input& in : inputs) mix = mix * 31 + kovo_sim::snapshot::pack_input(in);
    ++at;
    // Replaces whatever the previous step left untaken.
    list = next_events;
  }
  const std::vector<Event>& events() const override { return list; }
  std::vector<Event> take_events() override { return std::move(list); }
  void put_events(std::vector<Event> e) override { list = std::move(e); }
  bool replays_busy() const override { return busy; }
  // Leaves the event list it is handed unchanged and only records the call; one entry goes into
  // each record, so the same index in both means the same call.
  void update_replays(std::vector<Event>&, bool stepped, std::span<const Press> presses) override {
    presses_seen.emplace_back(presses.begin(), presses.end());
    stepped_flags.push_back(stepped);
  }
  bool staged_start_pending() const override { return staged; }
  bool at_rest() const override { return !busy; }
  bool game_over() const override { return false; }
  Bytes world_bytes() const override {
    // The order and widths here must match the reads in ScriptDisc::read_world.
    Writer w;
    w.bytes(teams);
    w.u64(at);
    w.u64(mix);
    w.u8(invalid ? 1 : 0);
    w.bytes(padding);
    return std::move(w).take();
  }
  // Covers padding and the invalid flag too, so worlds differing only in those have different
  // bytes to hash; replays do not count.
  std::uint64_t world_checksum() const override { return kovo_sim::snapshot::fnv1a64(world_bytes()); }
  Bytes replay_bytes() const override { return replays; }
  bool read_replays(std::span<const std::uint8_t> b) override {
    // A leading 0xFF stands for unreadable replays and keeps the old ones; empty input is accepted
    // and clears them.
    if (!b.empty() && b[0] == 0xFF) return false;
    replays.assign(b.begin(), b.end());
    return true;
  }
  std::optional<std::string> validate_world() const override {
    return invalid ? std::optional<std::string>("bad world") : std::nullopt;
  }
  std::optional<std::string> validate_replays() const override {
    // One byte per player at most: with the default six teams, 6 bytes pass and 7 do not.
    return replays.size() > players() ? std::optional<std::string>("too many") : std::nullopt;
  }
};

struct ScriptDisc final : DiscData {
  Fingerprint print{};
  const Fingerprint& fingerprint() const override { return print; }
  tl::expected<std::unique_ptr<MatchWorld>, std::string> read_world(
      std::span<const std::uint8_t> b) const override {
    kovo_net::netplay::wire::Reader r(b);
    auto w = std::make_unique<ScriptWorld>();
    auto teams = r.bytes(64);
    // Each read runs only if the one before succeeded, and an error is handed down the chain, so
    // testing padding below covers all five.
    auto at = teams ? r.u64() : tl::unexpected(teams.error());
    auto mix = at ? r.u64() : tl::unexpected(at.error());
    auto invalid = mix ? r.u8() : tl::unexpected(mix.error());
    auto padding = invalid ? r.bytes(1 << 20) : tl::unexpected(invalid.error());
    // Leftover bytes are refused as well.
    if (!padding || !r.at_end()) return tl::unexpected(std::string("not a world"));
    w->teams.assign(teams->begin(), teams->end());
    w->at = *at;
    w->mix = *mix;
    // A world flagged invalid still reads successfully; validate_world is what reports it.
    w->invalid = *invalid != 0;
    w->padding.assign(padding->begin(), padding->end());
    return w;
  }
  tl::expected<void, std::string> install(MatchWorld&) const override { return {}; }
};

}  // namespace kovo_net_test
