// A LAN finder's table fed the datagrams of many senders on the beacon port. Each record of the
// input: sender (1 byte, the last octet of its IPv4 address; its port is the next byte), time step
// in milliseconds (1 byte), length (1 byte), the datagram. The table keeps its bounds per sender
// and in all, and forgets everything three seconds after the last beacon.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kovo_net/netplay/lan.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_net::netplay;
  lan::Sightings table;
  Time now{0};
  std::size_t pos = 0;
  for (int records = 0; pos + 4 <= size && records < 8192; ++records) {
    const Address from = Address::v4({192, 168, 1, data[pos]}, data[pos + 1]);
    now += std::chrono::milliseconds(data[pos + 2]);
    const std::size_t length = std::min<std::size_t>(data[pos + 3], size - pos - 4);
    const std::span<const std::uint8_t> bytes(data + pos + 4, length);
    pos += 4 + length;
    if (auto beacon = lan::Beacon::decode(bytes)) table.hear(from, std::move(*beacon), now);
    if (table.from(from) > lan::Sightings::kPerSender || table.size() > lan::Sightings::kMaxMatches)
      std::abort();
    if (records % 16 == 15) table.forget(now);
  }
  table.forget(now + lan::Sightings::kForget);
  if (table.size() != 0) std::abort();
  return 0;
}
