// Any datagram on the LAN beacon port: it decodes or not, and a decoded beacon writes back within
// the 111-byte cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kovo_net/netplay/lan.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kovo_net::netplay::lan::Beacon;
  const auto b = Beacon::decode(std::span(data, size));
  if (b && (b->encode().size() > 111 || !Beacon::decode(b->encode()))) std::abort();
  return 0;
}
