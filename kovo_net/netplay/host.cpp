/*
 * Keeps the state of one hosted match: who sits where, which inputs have arrived, and which frames
 * and checksums are held. Peers are found by address, and their seats are handed out by one shared
 * routine that both joining and changing sides go through. Inputs wait per peer in a map by tick
 * until they are dropped, while next_needed marks the first gap. Resetting the game restarts the
 * frame, code and checksum histories together, because they are counted from the same tick.
 */
#include "kovo_net/netplay/host.hpp"

#include <algorithm>
#include <limits>

#include "kovo_net/netplay/server.hpp"

namespace kovo_net::netplay::server {

namespace {

using namespace protocol;

// Seat numbers out of range are skipped rather than used as an index.
std::size_t on_team(const std::array<std::uint8_t, game::kSeats>& seat_teams,
                    std::span<const std::uint8_t> seats, std::uint8_t team) {
  return static_cast<std::size_t>(std::count_if(
      seats.begin(), seats.end(), [&](std::uint8_t s) { return s < game::kSeats && seat_teams[s] == team; }));
}

}  // namespace

// With ticks 5, 6 and 8 held, next_needed at 3 and a floor of 5, it ends at 7, the first tick
// still missing. It never moves back.
void Remote::advance_needed(std::uint64_t floor) {
  next_needed = std::max(next_needed, floor);
  while (inputs.contains(next_needed)) ++next_needed;
}

void Remote::hold_inputs(std::uint64_t tick, const std::vector<Input>& frame) {
  if (const auto at = inputs.find(tick); at != inputs.end()) {
    at->second = frame;
  } else if (spare_) {
    // Reuses the map node and the vector capacity of a dropped tick. The key may be changed
    // because an extracted node is outside the map's order, and the insert can't collide, as the
    // lookup above found no such tick.
    spare_.key() = tick;
    spare_.mapped() = frame;
    inputs.insert(std::move(spare_));
  } else {
    inputs.emplace(tick, frame);
  }
}

void Remote::drop_inputs_through(std::uint64_t tick) {
  // The map is ordered by tick, so the oldest entries are at the front and the loop can stop at
  // the first later one. One node is kept as the spare; further ones are freed.
  while (!inputs.empty() && inputs.begin()->first <= tick) {
    if (spare_) {
      inputs.erase(inputs.begin());
    } else {
      spare_ = inputs.extract(inputs.begin());
    }
  }
}

tl::expected<Host, std::string> Host::make(std::string name, MatchSetup setup, const DiscData& disc) {
  if (!setup.world) return tl::unexpected(std::string("the setup carries no world"));
  // Must come before the match is built, so that the match's copy of the world has its disc data
  // too.
  if (auto installed = disc.install(*setup.world); !installed)
    return tl::unexpected(std::move(installed).error());
  game::Match match(setup.world, setup.seat_teams);
  Host host(std::move(setup), std::move(match), std::move(name));
  // The parameter is taken by value, so the game moves out and back in again. The call is made for
  // its other effect: it starts the checksum list and sets the tick both histories count from.
  host.reset_game(std::move(host.game));
  return host;
}

void Host::reset_game(game::Match fresh) {
  game = std::move(fresh);
  frames.clear();
  frame_codes.clear();
  confirm_runs.clear();
  last_inputs = {};
  // One sum is there from the start, for the state before any frame. The list of sums thus begins
  // at the same tick as the frames but is one entry longer.
  sums.assign(1, game.checksum());
  sums_pending.clear();
  frames_from = sums_from = game.tick();
}

// A run already coded from `first` is shared, even if marked used. The insert may move the whole
// vector, so a reference from an earlier call must not be held across this one.
ConfirmRun& Host::confirm_run(std::uint64_t first) {
  const auto at = std::find_if(confirm_runs.begin(), confirm_runs.end(),
                               [&](const ConfirmRun& c) { return c.first == first; });
  if (at != confirm_runs.end()) return *at;
  // A run no peer has taken in this confirmation makes room: a peer takes one a confirmation, so
  // there are never more runs than the most peers a confirmation had.
  auto free =
      std::find_if(confirm_runs.begin(), confirm_runs.end(), [](const ConfirmRun& c) { return !c.used; });
  if (free == confirm_runs.end()) free = confirm_runs.insert(confirm_runs.end(), ConfirmRun{});
  free->first = first;
  free->run.clear();
  // The old datagram's bytes stay for their room; without a head to match, they can't pass for the
  // new run's.
  free->made_for.reset();
  return *free;
}

Remote* Host::remote(const Address& addr) {
  const auto r =
      std::find_if(remotes.begin(), remotes.end(), [&](const Remote& p) { return p.addr == addr; });
  return r == remotes.end() ? nullptr : &*r;
}

const Remote* Host::remote(const Address& addr) const { return const_cast<Host*>(this)->remote(addr); }

Remote* Host::remote(const Address& addr, std::size_t& at) {
  // The kept place is just a hint. Its address is compared before use, so a peer list that has
  // shifted costs a full search and no wrong peer.
  if (at < remotes.size() && remotes[at].addr == addr) return &remotes[at];
  Remote* found = remote(addr);
  if (found != nullptr) at = static_cast<std::size_t>(found - remotes.data());
  return found;
}

bool Host::any_seated() const {
  return std::any_of(remotes.begin(), remotes.end(), [](const Remote& r) { return !r.seats.empty(); });
}

bool Host::seated_all(bool Remote::*flag) const {
  // all_of holds for an empty list and for one of watchers alone, so without the first test a
  // match nobody plays would count as agreed.
  return any_seated() && std::all_of(remotes.begin(), remotes.end(),
                                     [&](const Remote& r) { return r.seats.empty() || r.*flag; });
}

std::optional<std::vector<std::uint8_t>> Host::assign(std::span<const Joiner> requests,
                                                      std::size_t limit) const {
  std::vector<std::uint8_t> taken;
  for (const Remote& r : remotes) taken.insert(taken.end(), r.seats.begin(), r.seats.end());
  return assign_seats(setup.seat_teams, std::move(taken), requests, limit);
}

std::vector<SeatEntry> Host::seats() const {
  std::vector<SeatEntry> out;
  for (const Remote& r : remotes) {
    // Stops at the shorter list, so a seat without a name, or a name without a seat, gives no
    // entry.
    for (std::size_t i = 0; i < std::min(r.seats.size(), r.names.size()); ++i) {
      const std::uint8_t seat = r.seats[i];
      out.push_back(SeatEntry{seat, seat < game::kSeats ? setup.seat_teams[seat] : std::uint8_t{0},
                              r.names[i], r.ready, r.pick});
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const SeatEntry& a, const SeatEntry& b) { return a.seat < b.seat; });
  return out;
}

void Host::move_side(const Address& addr, std::uint8_t team, std::size_t limit) {
  Remote* peer = remote(addr);
  if (peer == nullptr) return;
  // Nothing to do if the peer's seats are already on that side. A watcher has no seats, 0 equals
  // 0, and it leaves here too.
  if (on_team(setup.seat_teams, peer->seats, team) == peer->seats.size()) return;
  std::vector<std::uint8_t> taken;
  for (const Remote& r : remotes) {
    // The peer's own seats are left out, so it can be given them again and they don't count
    // against the limit.
    if (&r != peer) taken.insert(taken.end(), r.seats.begin(), r.seats.end());
  }
  std::vector<Joiner> requests;
  for (const std::string& n : peer->names) requests.push_back(Joiner{n, team});
  auto moved = assign_seats(setup.seat_teams, std::move(taken), requests, limit);
  if (!moved) return;
  peer->seats = std::move(*moved);
  // The new seats undo what was said for the old ones: the peer must ready up again, and inputs
  // held for its former seats are discarded.
  peer->ready = false;
  peer->inputs.clear();
  dirty = true;
}

MatchInfo Host::info() const {
  return MatchInfo{name, setup.court, static_cast<std::uint8_t>(seats().size()), started_at.has_value(),
                   game_over()};
}

bool valid_setup(const MatchSetup& setup) {
  const MatchWorld* world = setup.world.get();
  if (world == nullptr || world->validate_world()) return false;
  if (world->players() != game::kSeats) return false;
  std::size_t home = 0;
  for (std::size_t p = 0; p < world->players(); ++p) {
    const std::uint8_t t = world->team(p);
    if (t > 1) return false;
    home += t == 0;
  }
  // Six players on teams 0 or 1 with three at home leave three for the other side, so one count is
  // enough. The seat teams below are tested in the same way.
  if (home != 3) return false;
  if (setup.players.size() != game::kSeats) return false;
  if (std::any_of(setup.players.begin(), setup.players.end(),
                  [](std::uint16_t id) { return id > kMaxPlayerId; }))
    return false;
  if (setup.teams[0] > kMaxTeam || setup.teams[1] > kMaxTeam) return false;
  if (std::any_of(setup.seat_teams.begin(), setup.seat_teams.end(), [](std::uint8_t t) { return t > 1; }))
    return false;
  return std::count(setup.seat_teams.begin(), setup.seat_teams.end(), 0) == 3;
}

std::optional<std::vector<std::uint8_t>> assign_seats(
    const std::array<std::uint8_t, game::kSeats>& seat_teams, std::vector<std::uint8_t> taken,
    std::span<const Joiner> requests, std::size_t limit) {
  std::vector<std::uint8_t> out;
  for (const Joiner& j : requests) {
    // With seat teams 0,0,0,1,1,1 and seat 0 taken, two requests without a side get seats 3 and 1:
    // team 1 is behind at first, then the tie goes to team 0.
    const std::uint8_t team = j.side ? *j.side
                              : on_team(seat_teams, taken, 1) < on_team(seat_teams, taken, 0)
                                  ? std::uint8_t{1}
                                  : std::uint8_t{0};
    if (team > 1 || on_team(seat_teams, taken, team) >= limit) return std::nullopt;
    std::optional<std::uint8_t> seat;
    for (std::uint8_t s = 0; s < game::kSeats && !seat; ++s) {
      if (seat_teams[s] == team && std::find(taken.begin(), taken.end(), s) == taken.end()) seat = s;
    }
    if (!seat) return std::nullopt;
    // Recorded at once, so the next request sees this seat as gone and the balance changed.
    // `taken` is a copy, and a later failure leaves the caller's seats as they were.
    taken.push_back(*seat);
    out.push_back(*seat);
  }
  return out;
}

}  // namespace kovo_net::netplay::server
