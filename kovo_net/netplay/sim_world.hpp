// The simulation's world as a netplay match world: kovo_sim::World with its instant replays
// beside it, and the disc data built from the user's disc that every such world installs.
//
// SimWorld: the match operations map one to one onto the world's and the replays' (person_on,
//   step, to_snapshot, checksum, validate; Replays::update, encode, decode, validate). The
//   replays see each seat's presses as the seat's side, its new buttons and the other team's
//   meter-fill flag, and the world's three-valued presentation byte; a netplay match never
//   suppresses them. The world does not step while a recorded replay plays back or a staged
//   scene is re-run as a replay (replays_busy); the replays are at rest when none is shown,
//   armed, scheduled or waiting in the special-move task.
// SimDisc: the shared `disc::Disc`; its digest is the fingerprint, a peer's world is read with
//   World::from_snapshot (fresh replays, no disc data), install joins the disc data with it, and
//   a set-up's roster is judged by roster::check_setup.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_matchdata/disc/disc.hpp"
#include "kovo_net/netplay/world.hpp"
#include "kovo_sim/snapshot/replay.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_net::netplay {

class SimWorld final : public MatchWorld {
 public:
  // The world as it is (installed or not) with replays in their initial state.
  explicit SimWorld(kovo_sim::World world) : world_(std::move(world)) {}

  [[nodiscard]] kovo_sim::World& world() noexcept { return world_; }
  [[nodiscard]] const kovo_sim::World& world() const noexcept { return world_; }
  [[nodiscard]] const kovo_sim::replay::Replays& replays() const noexcept { return replays_; }

  std::unique_ptr<MatchWorld> clone() const override { return std::make_unique<SimWorld>(*this); }
  std::size_t players() const override { return world_.players.size(); }
  std::uint8_t team(std::size_t player) const override;
  std::optional<std::size_t> person_on(std::uint8_t team) const override { return world_.person_on(team); }
  bool meter_fill(std::uint8_t team) const override;

  std::uint64_t tick() const override { return world_.tick; }
  // World::step; stops with kovo_base::Panic before the disc data is installed.
  void step(std::span<const Input> inputs) override { world_.step(inputs); }
  const std::vector<Event>& events() const override { return world_.events; }
  std::vector<Event> take_events() override;
  void put_events(std::vector<Event> events) override { world_.events = std::move(events); }

  bool replays_busy() const override;
  void update_replays(std::vector<Event>& events, bool stepped, std::span<const Press> presses) override;
  bool staged_start_pending() const override { return world_.staged_pending(); }
  bool at_rest() const override;
  bool game_over() const override { return world_.restart == 2; }

  std::vector<std::uint8_t> world_bytes() const override { return world_.to_snapshot(); }
  std::uint64_t world_checksum() const override { return world_.checksum(); }
  std::vector<std::uint8_t> replay_bytes() const override { return replays_.encode(); }
  std::size_t put_world_bytes(std::vector<std::uint8_t>& room, std::size_t at) const override {
    return world_.put_snapshot(room, at);
  }
  std::size_t put_replay_bytes(std::vector<std::uint8_t>& room, std::size_t at) const override {
    return replays_.put_encoding(room, at);
  }
  bool read_replays(std::span<const std::uint8_t> bytes) override;

  std::optional<std::string> validate_world() const override;
  std::optional<std::string> validate_replays() const override;

 private:
  kovo_sim::World world_;
  kovo_sim::replay::Replays replays_;
  // The staged configuration and the gait table of the last world that passed validate_world:
  // both are shared and const, so while the world holds the same ones their own checks are not run
  // again. Held, not only pointed at, so that their addresses cannot name other tables later.
  mutable std::shared_ptr<const kovo_sim::brevanto::Config> passed_config_;
  mutable std::shared_ptr<const kovo_sim::body::gait_select::GaitConfig> passed_gait_;
  // The rims' rigs of the last world that passed, by value: no tick writes them.
  mutable std::optional<std::array<kovo_sim::ball::rim::Rig, 2>> passed_rigs_;
  // The presses as the replays take them, the room kept from tick to tick.
  std::vector<kovo_sim::replay::Press> seen_;
};

class SimDisc final : public DiscData {
 public:
  explicit SimDisc(std::shared_ptr<const kovo_matchdata::disc::Disc> disc) : disc_(std::move(disc)) {}

  [[nodiscard]] const kovo_matchdata::disc::Disc& disc() const noexcept { return *disc_; }

  const Fingerprint& fingerprint() const override { return disc_->digest; }
  tl::expected<std::unique_ptr<MatchWorld>, std::string> read_world(
      std::span<const std::uint8_t> bytes) const override;
  // Fails for a world that is not a SimWorld, and with World::install's text.
  tl::expected<void, std::string> install(MatchWorld& world) const override;
  // roster::check_setup's refusal, with its reasons.
  std::optional<RosterRefusal> check_roster(const protocol::MatchSetup& setup,
                                            const roster::Known& known) const override;

 private:
  std::shared_ptr<const kovo_matchdata::disc::Disc> disc_;
};

}  // namespace kovo_net::netplay
