// A playing client on the in-process network fed datagrams from its server's address and from
// three strangers while time moves on. Each record of the input: flags (low 2 bits: the sender,
// 0 the server; bit 6: the bytes go as they are, else they are an encoding sent with the client's
// token after it; bit 7: a fixed step of the front end follows the datagram), time step in
// milliseconds (1 byte), length (u16 little-endian, cut to what is left), the bytes. Whatever
// comes, a fixed step with the update after it spends at most four leads of match steps on
// confirmed frames, rollbacks and resyncs, and the session's frame map stays within reach.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "kovo_net/netplay/client.hpp"
#include "testkit/net/net_world.hpp"
#include "testkit/net/netsim.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_net::netplay;
  kovo_testkit::netsim::Network net(1);
  auto disc = std::make_shared<kovo_testkit::TinyDisc>();
  const Address server_at = Address::loopback_v4(7375);
  const Address client_at = Address::loopback_v4(40000);
  std::unique_ptr<transport::Transport> ends[4];
  for (std::size_t k = 0; k < 4; ++k)
    ends[k] = net.endpoint(Address::loopback_v4(static_cast<std::uint16_t>(7375 + k * 100)));
  client::ClientSettings settings;
  const protocol::Token token{0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78};
  settings.token = token;
  auto made = client::Client::make(net.endpoint(client_at), server_at,
                                   protocol::Join{"F", {}, std::nullopt, {}, {}}, settings, disc);
  if (!made) std::abort();
  client::Client& c = *made;
  std::uint16_t id = 0;
  const auto from_server = [&](const protocol::Message& m) {
    const auto pieces = protocol::datagrams(m, ++id, token);
    if (!pieces) std::abort();
    for (const auto& d : *pieces) ends[0]->send(client_at, d);
  };
  from_server(protocol::Message{protocol::Welcome{{0, 4}, kovo_testkit::tiny_setup(9), 1}});
  net.advance(std::chrono::milliseconds(1));
  (void)c.update(net.now());
  from_server(protocol::Message{protocol::Start{0}});
  net.advance(std::chrono::milliseconds(1));
  (void)c.update(net.now());

  constexpr std::uint64_t kBound = std::uint64_t{client::Client::kLeadsPerStep} * 120;
  std::size_t pos = 0;
  for (int records = 0; pos + 4 <= size && records < 2048; ++records) {
    const std::uint8_t who = data[pos] & 3;
    const bool raw = (data[pos] & 0x40) != 0;
    const bool fixed = (data[pos] & 0x80) != 0;
    net.advance(std::chrono::milliseconds(data[pos + 1]));
    const std::size_t length = std::min<std::size_t>(data[pos + 2] | data[pos + 3] << 8, size - pos - 4);
    std::vector<std::uint8_t> bytes(data + pos + 4, data + pos + 4 + length);
    pos += 4 + length;
    if (!raw) protocol::seal(std::vector<std::uint8_t>(bytes), token, bytes);
    if (bytes.size() <= protocol::kMaxDatagram) ends[who]->send(client_at, bytes);
    const auto* s = c.session();
    const std::uint64_t before = s != nullptr ? s->applied + s->resimulated : 0;
    if (fixed && s != nullptr) {
      for (std::uint32_t n = c.ticks_due_fixed(); n > 0; --n) {
        c.add_local_input(0, Input{});
        (void)c.advance();
      }
    }
    (void)c.update(net.now());
    for (auto& e : ends) {
      while (e->recv()) {
      }
    }
    s = c.session();
    if (s == nullptr) continue;
    // A new session (a Restart and a new start) counts from zero.
    const std::uint64_t after = s->applied + s->resimulated;
    if (after >= before && after - before > kBound) std::abort();
    if (!s->frames.empty() && s->frames.rbegin()->first - s->confirmed.tick() > client::Client::kFrameReach)
      std::abort();
  }
  return 0;
}
