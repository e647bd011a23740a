// The match set-up reader on arbitrary bytes: whatever reads writes back to bytes that read back
// to the same set-up and write the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kovo_net/netplay/protocol.hpp"
#include "kovo_net/tests/fake_world.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace protocol = kovo_net::netplay::protocol;
  namespace wire = kovo_net::netplay::wire;
  static const kovo_net_test::FakeDisc disc;
  wire::Reader r(std::span<const std::uint8_t>(data, size));
  const auto setup = protocol::setup_in(r, disc);
  if (!setup) return 0;
  wire::Writer w;
  protocol::setup(w, *setup);
  wire::Reader again(w.data());
  const auto back = protocol::setup_in(again, disc);
  if (!back || !again.at_end() || !(*back == *setup)) std::abort();
  wire::Writer w2;
  protocol::setup(w2, *back);
  if (w2.data() != w.data()) std::abort();
  return 0;
}
