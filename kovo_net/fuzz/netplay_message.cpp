// The message reader on arbitrary bytes: it must fail cleanly or give a message whose encoding
// reads back as the same message and encodes to the same bytes again (the first encoding may be
// shorter than the input: over-long varints and presence bytes above 1 are written plainly).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kovo_net/netplay/protocol.hpp"
#include "kovo_net/tests/fake_world.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kovo_net::netplay::protocol::Message;
  static const kovo_net_test::FakeDisc disc;
  const auto message = Message::decode(std::span<const std::uint8_t>(data, size), disc);
  if (!message) return 0;
  const auto bytes = message->encode();
  const auto again = Message::decode(bytes, disc);
  if (!again || !(*again == *message) || again->encode() != bytes) std::abort();
  if (const auto* inner = message->get_if<kovo_net::netplay::protocol::InRound>()) {
    (void)Message::decode(inner->inner, disc);
  }
  return 0;
}
