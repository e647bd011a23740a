// A server on the in-process network fed datagrams from four senders while time moves on. Each
// record of the input: sender (low 2 bits; bit 7 asks for the sender's cookie to be put into a
// Join or ListMatches), time step in milliseconds (1 byte), length (u16 little-endian, cut to what
// is left), the datagram. The server's bookkeeping must stay within its limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>

#include "kovo_net/netplay/server.hpp"
#include "testkit/net_world.hpp"
#include "testkit/netsim.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_net::netplay;
  kovo_testkit::netsim::Network net(1);
  auto disc = std::make_shared<kovo_testkit::TinyDisc>();
  const Address at = Address::loopback_v4(7375);
  server::ServerConfig config;
  config.secret = server::Secret{};
  config.max_matches = 4;
  server::Server srv(net.endpoint(at), config, disc);
  std::map<std::uint8_t, std::unique_ptr<transport::Transport>> senders;
  std::size_t pos = 0;
  // At most 4096 records, so one input stays within the run's time-out.
  for (int records = 0; pos + 4 <= size && records < 4096; ++records) {
    const std::uint8_t who = data[pos] & 3;
    const bool cookie = (data[pos] & 0x80) != 0;
    net.advance(std::chrono::milliseconds(data[pos + 1]));
    const std::size_t length = std::min<std::size_t>(data[pos + 2] | data[pos + 3] << 8, size - pos - 4);
    std::vector<std::uint8_t> bytes(data + pos + 4, data + pos + 4 + length);
    pos += 4 + length;
    const Address from = Address::loopback_v4(static_cast<std::uint16_t>(40000 + who));
    auto& end = senders[who];
    if (!end) end = net.endpoint(from);
    if (cookie) {
      if (auto m = protocol::Message::decode(bytes, *disc)) {
        if (auto* j = std::get_if<protocol::Join>(static_cast<protocol::MessageValue*>(&*m))) {
          j->cookie = srv.cookie_for(from, net.now());
        } else if (auto* l = std::get_if<protocol::ListMatches>(static_cast<protocol::MessageValue*>(&*m))) {
          l->cookie = srv.cookie_for(from, net.now());
        }
        bytes = m->encode();
      }
    }
    if (bytes.size() <= protocol::kMaxDatagram) end->send(at, bytes);
    (void)srv.update(net.now());
    while (end->recv()) {
    }
    if (srv.hosts().size() > config.max_matches) std::abort();
    for (const auto& [addr, name] : srv.peers()) {
      const auto h = srv.hosts().find(name);
      if (h == srv.hosts().end() || h->second.remote(addr) == nullptr) std::abort();
    }
    for (const auto& [name, host] : srv.hosts()) {
      if (host.remotes.size() > server::kMaxRemotes || host.frames.size() > config.history) std::abort();
    }
  }
  srv.shutdown();
  return 0;
}
