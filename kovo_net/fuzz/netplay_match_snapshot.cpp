// The match snapshot reader on arbitrary bytes: it must fail cleanly or give a match whose
// snapshot reads back to the same bytes and the same checksum.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kovo_net/netplay/game.hpp"
#include "kovo_net/tests/fake_world.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kovo_net::netplay::game::Match;
  static const kovo_net_test::FakeDisc disc;
  const auto match = Match::from_snapshot(std::span<const std::uint8_t>(data, size), disc);
  if (!match) return 0;
  const auto bytes = match->to_snapshot();
  const auto again = Match::from_snapshot(bytes, disc);
  if (!again || again->to_snapshot() != bytes || again->checksum() != match->checksum()) std::abort();
  return 0;
}
