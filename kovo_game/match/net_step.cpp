/*
 * Runs an online match from the fixed step and publishes the outcome to the resources that the
 * rest of the game reads. control_for pairs each local seat with a player; net_step feeds those
 * seats' inputs to the netplay client, advances it by the ticks due and copies out the predicted
 * world. Two streams of events come back: predicted ones, published for this step, and confirmed
 * ones, which alone reach the log and the statistics. Both functions filter seats through the same
 * helper, so position i means the same seat in the client's list and in the control.
 */
#include "kovo_game/match/net_step.hpp"

#include <algorithm>
#include <vector>

#include "engine/app/log.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/match/step.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_net/netplay/game.hpp"
#include "kovo_net/netplay/sim_world.hpp"

#include <fmt/format.h>

namespace kovo_game::online {

namespace {

namespace netplay = kovo_net::netplay;

// Keeps the order of the list, because net_step finds a seat's input by position, and drops
// numbers from 6 up, which would index past the six entries of seat_teams.
std::vector<std::uint8_t> playable(std::span<const std::uint8_t> seats) {
  std::vector<std::uint8_t> out;
  std::copy_if(seats.begin(), seats.end(), std::back_inserter(out), match_seat);
  return out;
}

}  // namespace

controls::Control control_for(std::span<const std::uint8_t> seats,
                              const std::array<std::uint8_t, 6>& seat_teams, const kovo_sim::World& world) {
  controls::Control control;
  for (const std::uint8_t s : playable(seats)) {
    controls::Seat seat;
    seat.person = s;
    seat.side = seat_teams[s];
    // Stays 0 if the loop finds no free player on the side, and such a seat then counts as holding
    // player 0 for the seats after it.
    seat.player = 0;
    for (std::size_t p = 0; p < world.players.size(); ++p) {
      if (world.players[p].team != seat.side) continue;
      // With players of teams 0, 0, 1, 1, two seats on team 0 get players 0 and 1, and a seat on
      // team 1 gets player 2.
      const bool held = std::any_of(control.seats.begin(), control.seats.end(),
                                    [&](const controls::Seat& other) { return other.player == p; });
      if (held) continue;
      seat.player = p;
      break;
    }
    control.seats.push_back(seat);
  }
  return control;
}

void net_step(engine::World& world) {
  auto& ticks = world.resource_mut<game::TickEvents>();
  // Cleared ahead of the early returns, so a step with no tick due leaves no events of the step
  // before for readers to handle twice.
  ticks.events.clear();
  ticks.replaying = false;
  auto* online = world.find_resource<Online>();
  if (online == nullptr || !online->client) return;
  netplay::client::Client& client = *online->client;
  const std::uint32_t due = client.ticks_due_fixed();
  if (due == 0) return;

  auto* control = world.find_resource<controls::Control>();
  const std::vector<std::uint8_t> seats = playable(client.seats());
  std::vector<kovo_sim::Event> gathered;
  for (std::uint32_t tick = 0; tick < due; ++tick) {
    // When several ticks are due, each gets the same input records; a seat with no partner in the
    // control sends a neutral input.
    for (std::size_t i = 0; i < seats.size(); ++i) {
      kovo_sim::input::Input input{};
      if (control != nullptr && i < control->seats.size()) {
        input =
            online->bot && client.session() != nullptr ? netplay::game::ai_input() : control->seats[i].input;
      }
      client.add_local_input(seats[i], input);
    }
    // Gathered after each advance that succeeds, so a step of three ticks publishes the events of
    // all three.
    if (client.advance() && client.session() != nullptr) {
      const auto& events = client.session()->predicted.world().events();
      gathered.insert(gathered.end(), events.begin(), events.end());
    }
  }

  netplay::session::Session* session = client.session();
  if (session == nullptr) return;
  const auto* predicted = dynamic_cast<const netplay::SimWorld*>(&session->predicted.world());
  if (predicted == nullptr) return;
  auto& sim = world.resource_mut<game::Sim>();
  sim.world = predicted->world();
  ticks.replaying = session->predicted.world().replays_busy();

  const auto& match_seats = session->predicted.seats();
  if (control != nullptr) {
    for (std::size_t i = 0; i < seats.size() && i < control->seats.size(); ++i) {
      if (const auto player = match_seats[seats[i]].player) control->seats[i].player = *player;
    }
    // Rebuilt on each step from the session's seats: those that are not local and have a player.
    control->remotes.clear();
    for (std::uint8_t s = 0; s < match_seats.size(); ++s) {
      if (std::find(seats.begin(), seats.end(), s) != seats.end() || !match_seats[s].player) continue;
      control->remotes.push_back({s, match_seats[s].team, *match_seats[s].player});
    }
  }
  ticks.events = std::move(gathered);

  // The box score and the events log follow the confirmed ticks alone.
  auto confirmed = std::move(session->events);
  // A moved-from container has no guaranteed contents; clearing it keeps confirmed events from
  // being counted again in the next step.
  session->events.clear();
  // The events log (--events) too: each confirmed tick's events at that tick, the same on every
  // peer, where the prediction's would differ after a rollback.
  if (auto* log = world.find_resource<game::EventLog>(); log != nullptr && !confirmed.empty()) {
    for (const auto& entry : confirmed) {
      for (const kovo_sim::Event& event : entry.events)
        (void)log->line(entry.tick + 1, kovo_sim::to_string(event));
      // The deciding tick's checksum, which every peer of the match logs alike.
      if (entry.checksum)
        (void)log->line(entry.tick + 1, fmt::format("Checksum {{ match: {:#018x} }}", *entry.checksum));
    }
    (void)log->writer.flush();
  }
  // How the link treated the match, once it is decided: what the prediction had to take back.
  for (const auto& entry : confirmed) {
    if (!entry.checksum) continue;
    engine::log::info("online",
                      "the match was decided at tick {}: {} rollbacks and {} states from the server, "
                      "{} ticks re-simulated, {} stalls at the lead limit",
                      entry.tick + 1, session->rollbacks, session->resyncs, session->resimulated,
                      session->stalls);
  }
  // The log is already written here, so a missing resource skips only the box score.
  auto* stats = world.find_resource<game::Stats>();
  const auto* players = world.find_resource<setup::PlayerNames>();
  const auto* teams = world.find_resource<setup::TeamNames>();
  if (stats == nullptr || players == nullptr || teams == nullptr) return;
  for (const auto& entry : confirmed) game::note_events(sim, *stats, entry.events, *players, *teams);
}

}  // namespace kovo_game::online
