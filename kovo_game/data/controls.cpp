/*
 * Deals the people of a set-up out to the world's players as local seats, then lists who steers
 * whom. make leaves the remotes empty, so people reports netplay peers only once a caller has
 * added them.
 */
#include "kovo_game/data/controls.hpp"

#include <algorithm>

#include "kovo_sim/world/world.hpp"

namespace kovo_game::controls {

namespace {

constexpr std::size_t kMaxPeople = 4;

}  // namespace

Control Control::make(std::span<const Person> people, bool demo, const kovo_sim::World& world) {
  static const Person everyone_at_home{};
  Control c;
  c.demo = demo;
  const bool nobody = people.empty();
  const std::size_t count = nobody ? 1 : std::min(people.size(), kMaxPeople);
  for (std::size_t n = 0; n < count; ++n) {
    const Person& p = nobody ? everyone_at_home : people[n];
    // The seats already dealt on this side tell how many of its players to pass over: the third
    // person on a side finds k = 2, skips two players of that team and takes the next.
    const auto k = static_cast<std::size_t>(
        std::count_if(c.seats.begin(), c.seats.end(), [&](const Seat& s) { return s.side == p.side; }));
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < world.players.size(); ++i) {
      if (world.players[i].team != p.side) continue;
      if (skipped++ < k) continue;
      Seat seat;
      if (!nobody) seat.device = p.device;
      seat.person = n;
      seat.side = p.side;
      seat.player = i;
      c.seats.push_back(seat);
      break;
    }
  }
  return c;
}

std::vector<PersonView> Control::people() const {
  std::vector<PersonView> out;
  if (demo) return out;
  for (const Seat& s : seats) out.push_back({s.person, s.side, s.player});
  for (const Remote& r : remotes) out.push_back({r.person, r.side, r.player});
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace kovo_game::controls
