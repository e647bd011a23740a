// A stream of pieces from a few senders into one reassembly. Each record of the input: sender
// (1 byte), time step in milliseconds (1 byte), id (u16), index, count, piece length (u16
// little-endian, cut to what is left), the piece. The store must stay under its caps, in all and
// per sender, and a whole message is never longer than 255 pieces.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kovo_net/netplay/protocol.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_net::netplay;
  protocol::Reassembly store;
  Time now{0};
  std::size_t at = 0;
  while (at + 8 <= size) {
    const Address from = Address::v4({127, 0, 0, 1}, static_cast<std::uint16_t>(1000 + data[at]));
    now += std::chrono::milliseconds(data[at + 1]);
    const auto id = static_cast<std::uint16_t>(data[at + 2] | data[at + 3] << 8);
    const std::uint8_t index = data[at + 4];
    const std::uint8_t count = data[at + 5];
    const std::size_t length = std::min<std::size_t>(data[at + 6] | data[at + 7] << 8, size - at - 8);
    const auto piece = std::span<const std::uint8_t>(data + at + 8, length);
    at += 8 + length;
    const auto whole = store.add(from, now, id, index, count, piece);
    if (whole && whole->size() > protocol::kMaxMessage) std::abort();
    if (store.pending() > protocol::Reassembly::kMaxPending ||
        store.bytes() > protocol::Reassembly::kMaxBytes) {
      std::abort();
    }
    if (store.pending_from(from) > protocol::Reassembly::kPerSender ||
        store.bytes_from(from) > protocol::Reassembly::kSenderBytes) {
      std::abort();
    }
  }
  return 0;
}
