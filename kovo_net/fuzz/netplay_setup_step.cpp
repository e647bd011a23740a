// A proposed match as the server takes one, on the simulation's world over the sample disc: the
// set-up read from the bytes, checked by valid_setup, installed, then stepped 60 ticks on the
// bytes after it (per tick a seat mask byte and a packed record for each seat it names; missing
// bytes are vacant seats) with the referee's check of the world after each tick. A stop of the
// simulation (an exception) or a failed check is a refused match; a sanitizer report is a fault.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "kovo_net/netplay/game.hpp"
#include "kovo_net/netplay/host.hpp"
#include "kovo_net/netplay/protocol.hpp"
#include "testkit/net/sim_match.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace netplay = kovo_net::netplay;
  static const auto disc = kovo_testkit::sample_sim_disc();
  netplay::wire::Reader r(std::span<const std::uint8_t>(data, size));
  auto setup = netplay::protocol::setup_in(r, *disc);
  if (!setup || !netplay::server::valid_setup(*setup)) return 0;
  auto host = netplay::server::Host::make("fuzz", std::move(*setup), *disc);
  if (!host) return 0;
  try {
    for (int t = 0; t < 60; ++t) {
      netplay::game::Frame f;
      const auto mask = r.u8();
      for (std::size_t s = 0; mask && s < netplay::game::kSeats; ++s) {
        if ((*mask >> s & 1) == 0) continue;
        if (const auto in = netplay::protocol::record_in(r)) f.seats[s] = *in;
      }
      host->game.step(f);
      if (host->game.world().validate_world()) return 0;
      (void)host->game.checksum();
    }
  } catch (const std::exception&) {
  }
  return 0;
}
