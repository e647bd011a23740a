// A server on the in-process network fed datagrams from eight senders while time moves on. Each
// record of the input: flags (low 3 bits: the sender; bit 5: the bytes go as they are, else they
// are an encoding sent with the sender's token after it; bit 6: the sender first proves its
// address with a ListMatches carrying its cookie; bit 7: a Join or ListMatches of the record gets
// the sender's cookie), time step in milliseconds (1 byte), length (u16 little-endian, cut to
// what is left), the bytes. The server's tables must stay within their bounds, and a sender that
// has not proved its address must draw back no more bytes than it sent and make it decode no
// world.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "kovo_net/fuzz/server_checks.hpp"
#include "kovo_net/netplay/server.hpp"
#include "testkit/net/net_world.hpp"
#include "testkit/net/netsim.hpp"

namespace {

using namespace kovo_net::netplay;

// A sender that has not proved its address keeps nothing in the reassembly.
std::size_t r_pending_of(const server::Server& srv, const Address& a) {
  return srv.reassembly().pending_from(a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kovo_testkit::netsim::Network net(1);
  auto disc = std::make_shared<kovo_testkit::TinyDisc>();
  const Address at = Address::loopback_v4(7375);
  server::ServerConfig config;
  config.secret = server::Secret{};
  config.max_matches = 4;
  server::Server srv(net.endpoint(at), config, disc);
  std::map<std::uint8_t, std::unique_ptr<transport::Transport>> senders;
  std::map<std::uint8_t, std::size_t> received;
  std::size_t pos = 0;
  // At most 4096 records, so one input stays within the run's time-out.
  for (int records = 0; pos + 4 <= size && records < 4096; ++records) {
    const std::uint8_t who = data[pos] & 7;
    const bool raw = (data[pos] & 0x20) != 0;
    const bool prove = (data[pos] & 0x40) != 0;
    const bool cookie = (data[pos] & 0x80) != 0;
    net.advance(std::chrono::milliseconds(data[pos + 1]));
    const std::size_t length = std::min<std::size_t>(data[pos + 2] | data[pos + 3] << 8, size - pos - 4);
    std::vector<std::uint8_t> bytes(data + pos + 4, data + pos + 4 + length);
    pos += 4 + length;
    const Address from = Address::loopback_v4(static_cast<std::uint16_t>(40000 + who));
    auto& end = senders[who];
    if (!end) end = net.endpoint(from);
    const protocol::Token token{who, 1, 2, 3, 4, 5, 6, 7};
    if (cookie) kovo_net_fuzz::with_cookie(bytes, srv.cookie_for(from, net.now()), *disc);
    if (!raw) protocol::seal(std::vector<std::uint8_t>(bytes), token, bytes);
    if (prove) {
      const auto list = protocol::datagrams(
          protocol::Message{protocol::ListMatches{0, srv.cookie_for(from, net.now())}}, 0, token);
      end->send(at, list->front());
    }
    const bool was_proven = srv.proven(from) || prove;
    const std::size_t worlds = disc->worlds_read();
    if (bytes.size() <= protocol::kMaxDatagram) end->send(at, bytes);
    (void)srv.update(net.now());
    for (auto& [k, e] : senders) {
      received[k] = 0;
      while (auto d = e->recv()) received[k] += d->bytes.size();
    }

    if (!was_proven && !srv.proven(from)) {
      if (received[who] > bytes.size() || disc->worlds_read() != worlds) std::abort();
      if (r_pending_of(srv, from) != 0) std::abort();
    }
    std::vector<Address> heard_from;
    for (const auto& [k, e] : senders)
      heard_from.push_back(Address::loopback_v4(static_cast<std::uint16_t>(40000 + k)));
    if (!kovo_net_fuzz::within_bounds(srv, heard_from)) std::abort();
  }
  srv.shutdown();
  return 0;
}
