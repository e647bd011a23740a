/*
 * Wraps a kovo_sim world and its replay state for a netplay match, and turns snapshot bytes into
 * such worlds. Decoding, validating and installing are separate calls: read_world runs neither
 * validate_world nor install on what it returns. Errors from the simulation leave here as strings,
 * and in the validators an empty optional means success.
 */
#include "kovo_net/netplay/sim_world.hpp"

#include <algorithm>
#include <utility>

#include "kovo_net/netplay/roster.hpp"

namespace kovo_net::netplay {

namespace replay = kovo_sim::replay;

// The clamp comes before the narrowing cast, so a team of 256 gives 255 instead of wrapping to 0.
std::uint8_t SimWorld::team(std::size_t player) const {
  world_.check_player(player);
  return static_cast<std::uint8_t>(std::min<std::size_t>(world_.players[player].team, 255));
}

// The range test must come first, as it guards the index into teams.
bool SimWorld::meter_fill(std::uint8_t team) const { return team <= 1 && world_.teams[team].own != 0; }

// A moved-from vector has no guaranteed contents, so the clear is what makes a second call return
// nothing.
std::vector<Event> SimWorld::take_events() {
  std::vector<Event> out = std::move(world_.events);
  world_.events.clear();
  return out;
}

bool SimWorld::replays_busy() const {
  return replays_.manager.state == replay::State::Playing || replays_.staged.has_value();
}

void SimWorld::update_replays(std::vector<Event>& events, bool stepped, std::span<const Press> presses) {
  seen_.clear();
  for (const Press& p : presses) seen_.push_back(replay::Press{p.team, p.pressed, p.meter_fill});
  replays_.update(world_, events, stepped, seen_, world_.state_byte, false);
}

// Stricter than the negation of replays_busy: a pending or delayed replay, or a task outside Idle,
// also counts as unrest.
bool SimWorld::at_rest() const {
  const replay::Manager& m = replays_.manager;
  return m.state != replay::State::Playing && !m.pending && !m.delay && !replays_.staged &&
         replays_.task.phase == replay::BrevantoTask::Phase::Idle;
}

// Decodes into a local first, so bytes that fail leave the current replays untouched.
bool SimWorld::read_replays(std::span<const std::uint8_t> bytes) {
  auto read = replay::Replays::decode(bytes);
  if (!read) return false;
  replays_ = std::move(*read);
  return true;
}

std::optional<std::string> SimWorld::validate_world() const {
  const kovo_sim::World::Passed passed{passed_config_.get(), passed_gait_.get(),
                                       passed_rigs_ ? &*passed_rigs_ : nullptr};
  if (auto checked = world_.validate(passed); !checked) return checked.error().to_string();
  // Reached only on success; a failed check keeps the previously passed parts for the next call.
  passed_config_ = world_.staged_config;
  passed_gait_ = world_.gait;
  passed_rigs_ = world_.rim_rigs;
  return std::nullopt;
}

std::optional<std::string> SimWorld::validate_replays() const {
  if (auto checked = replays_.validate(world_.players.size()); !checked) return checked.error().to_string();
  return std::nullopt;
}

tl::expected<std::unique_ptr<MatchWorld>, std::string> SimDisc::read_world(
    std::span<const std::uint8_t> bytes) const {
  auto world = kovo_sim::World::from_snapshot(bytes);
  if (!world) return tl::unexpected(world.error().to_string());
  return std::unique_ptr<MatchWorld>(std::make_unique<SimWorld>(std::move(*world)));
}

tl::expected<void, std::string> SimDisc::install(MatchWorld& world) const {
  // The pointer form of the cast yields null for another MatchWorld type, which becomes an error
  // instead of an exception.
  auto* sim = dynamic_cast<SimWorld*>(&world);
  if (sim == nullptr) return tl::unexpected(std::string("not a simulation world"));
  if (auto installed = disc_->install(sim->world()); !installed)
    return tl::unexpected(installed.error().to_string());
  return {};
}

std::optional<RosterRefusal> SimDisc::check_roster(const protocol::MatchSetup& setup,
                                                   const roster::Known& known) const {
  const auto checked = roster::check_setup(setup, known);
  if (checked) return std::nullopt;
  return RosterRefusal{checked.error().missing_mod.has_value(), checked.error().reasons()};
}

}  // namespace kovo_net::netplay
