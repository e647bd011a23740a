/*
 * Turns host or join arguments into the state of online play, and gathers the sockets, name
 * lookups and clock that state depends on. Online::make either binds a port and starts a server in
 * this process, or resolves the typed target; in both cases server_addr ends up as the address to
 * talk to. The optional functions in Outside replace the system's own when set, and the
 * environment can redirect the beacon and the STUN server. The resource then lives in the engine
 * world, where a local load updates it, until shut ends the session.
 */
#include "kovo_game/online/link/online.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

#include "base/text.hpp"
#include "kovo_game/data/roster.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_net/netplay/code.hpp"

#include <fmt/format.h>

namespace kovo_game::online {

namespace {

// A decimal u16 with an optional leading plus sign, nothing else.
std::optional<std::uint16_t> port_of(std::string_view text) {
  // from_chars accepts no plus sign, so one is taken off by hand: "+7375" gives 7375, while
  // "++7375" is refused by the next line.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // Parsing stops at the first non-digit without an error, so the end check is what refuses "80x";
  // 65536 fails as out of range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return port;
}

// This machine's IPv4 address toward the internet: the local end of a UDP socket connected to a
// public address. Connecting a UDP socket sends nothing.
std::optional<Address> learn_local_ip(const Address& toward) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return std::nullopt;
  std::optional<Address> out;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  sockaddr_storage to{};
  const std::size_t to_len = toward.to_sockaddr(to);
  // Binding to the wildcard address leaves the choice open; connecting makes the system pick a
  // route and with it the source address, which getsockname reads back. A failure at any step
  // leaves the result empty and still reaches the close.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0 &&
      ::connect(fd, reinterpret_cast<const sockaddr*>(&to), static_cast<socklen_t>(to_len)) == 0) {
    sockaddr_storage local{};
    socklen_t local_len = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_len) == 0)
      out = Address::from_sockaddr(reinterpret_cast<const sockaddr*>(&local), local_len);
  }
  ::close(fd);
  // The port belonged to the socket just closed and means nothing any more, so only the address is
  // kept.
  if (out) out = out->with_port(0);
  return out;
}

}  // namespace

OnlineArgs OnlineArgs::make() {
  OnlineArgs args;
  args.name = "Player";
  for (const char* variable : {"USERNAME", "USER"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0' && kovo_base::utf8_valid(value)) {
      args.name = value;
      break;
    }
  }
  return args;
}

Outside Outside::product() {
  Outside outside;
  // KOVO_BEACON=a.b.c.d:port aims the host's LAN beacon elsewhere than this network's broadcast
  // address (another subnet's broadcast, or this machine's own for trying hosting out).
  if (const char* beacon = std::getenv("KOVO_BEACON"); beacon != nullptr && *beacon != '\0') {
    // Text that does not parse, or an address that is not IPv4, leaves the default broadcast
    // target in place.
    if (const auto to = Address::parse(beacon); to && to->family() == Address::Family::V4)
      outside.beacon_to = *to;
  }
  if (const char* stun = std::getenv("KOVO_STUN"); stun != nullptr && *stun != '\0') {
    const std::string_view text(stun);
    // Without a colon only the host changes and the port keeps its default. With one, the part
    // after the last colon must be a valid port, or the whole setting is ignored.
    const auto colon = text.rfind(':');
    if (colon != std::string_view::npos) {
      if (const auto port = port_of(text.substr(colon + 1)))
        outside.stun = {std::string(text.substr(0, colon)), *port};
    } else {
      outside.stun.host = std::string(text);
    }
  }
  return outside;
}

kovo_base::Result<Bound> Outside::bind_udp(std::string_view host, std::uint16_t port) const {
  // An injected bind replaces UDP entirely and must report the real port itself, because
  // Online::make relies on it when 0 was requested.
  if (bind) return bind(host, port);
  auto transport = netplay::transport::UdpTransport::bind(host, port);
  if (!transport) return tl::unexpected(transport.error());
  // Read before the transport is moved into the result; the braces evaluate left to right, so
  // reading it there would go through an emptied pointer.
  const std::uint16_t bound = (*transport)->local().port();
  return Bound{std::move(*transport), bound};
}

reach::Net Outside::net() const {
  reach::Net net;
  net.find_gateway = gateway ? gateway : reach::upnp_gateway(gateway_url);
  net.stun = stun;
  net.stun_wait = stun_wait;
  return net;
}

tl::expected<std::vector<Address>, std::string> system_lookup(const std::string& host, std::uint16_t port) {
  std::string name = host;
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int error = getaddrinfo(name.c_str(), service.c_str(), &hints, &found); error != 0)
    return tl::unexpected(std::string(gai_strerror(error)));
  std::vector<Address> out;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (auto address = Address::from_sockaddr(a->ai_addr, a->ai_addrlen)) out.push_back(*address);
  }
  freeaddrinfo(found);
  return out;
}

tl::expected<Address, std::string> resolve(std::string_view text, const Lookup& lookup) {
  // Join codes are tried first, so text that is a valid code is never looked up as a host name.
  if (const auto code = netplay::code::decode(text)) return Address::v4(code->first, code->second);
  std::string host(text);
  std::uint16_t port = kDefaultPort;
  const auto colon = text.rfind(':');
  // Only a valid port splits the text: "host:7400" gives host and 7400, whereas "host:abc" is
  // looked up whole with port 7375.
  if (colon != std::string_view::npos && port_of(text.substr(colon + 1))) {
    host = std::string(text.substr(0, colon));
    port = *port_of(text.substr(colon + 1));
  }
  const auto found = lookup ? lookup(host, port) : system_lookup(host, port);
  if (!found) return tl::unexpected(fmt::format("{}: {}", text, found.error()));
  // The first IPv4 address in the resolver's order wins. The port is set again here, so the result
  // does not depend on what the lookup put in its addresses.
  for (const Address& address : *found) {
    if (address.family() == Address::Family::V4) return address.with_port(port);
  }
  return tl::unexpected(fmt::format("{}: no address", text));
}

std::uint8_t per_side(std::uint8_t players) {
  // Examples: 6 gives 3, 2 gives 1, 0 still gives 1, and 8 is held to 3.
  return static_cast<std::uint8_t>(std::clamp(players / 2, 1, 3));
}

// Binding or resolving comes first, so a failure returns before any server, probe or announcer
// exists. `disc` must not be null, since its fingerprint is read below; `original` may be.
tl::expected<Online, std::string> Online::make(const OnlineArgs& args, const roster::Original* original,
                                               std::shared_ptr<const netplay::DiscData> disc,
                                               const Outside& outside) {
  Online online;
  if (args.host) {
    auto bound = outside.bind_udp("0.0.0.0", *args.host);
    if (!bound)
      return tl::unexpected(fmt::format("cannot host on port {}: {}", *args.host, bound.error().message()));
    netplay::server::ServerConfig config;
    config.per_side = per_side(args.players);
    if (original != nullptr && original->known) config.known = original->for_server();
    // A port of 0 leaves the choice to the system: from here on the bound one is the game port,
    // or our own client would be sent to port 0.
    const std::uint16_t port = bound->port;
    online.server = std::make_shared<netplay::server::Server>(std::move(bound->transport), config, disc);
    online.local_ip = learn_local_ip(outside.public_probe);
    // The hosting game's own client reaches its server over loopback, on the port really bound.
    online.server_addr = Address::loopback_v4(port);
    online.host_port = port;
  } else if (!args.join) {
    return tl::unexpected(std::string("neither hosting nor joining"));
  } else {
    auto address = resolve(*args.join, outside.lookup);
    if (!address) return tl::unexpected(address.error());
    online.server_addr = *address;
  }
  online.clock = outside.clock;
  // Taken from the same clock that now() reads; mixing two clocks would make the elapsed time
  // meaningless.
  online.started = online.clock ? online.clock() : std::chrono::steady_clock::now();
  online.join.name = args.match_name;
  // A watcher joins with an empty joiner list and so asks for no seat.
  if (!args.watch) online.join.joiners.push_back({args.name, args.side});
  online.join.disc = disc->fingerprint();
  // Hosting makes this game the creator even when `create` was not given.
  online.creator = args.create || args.host.has_value();
  if (online.host_port) {
    // A game the computer plays, or one hosted for this network alone, asks the world outside
    // nothing: neither the router nor the STUN server.
    if (!args.bot && !args.local)
      online.reach = reach::Reach::start(*online.host_port, online.local_ip, outside.net());
    // An announcer that cannot be made is not an error: hosting goes on without the LAN beacon.
    if (auto announcer = netplay::lan::Announcer::make(outside.beacon_to))
      online.announcer = std::make_shared<netplay::lan::Announcer>(std::move(*announcer));
  }
  // Moved only now, because the server's copy and the fingerprint above still needed it.
  online.disc = std::move(disc);
  online.ready_switch = args.ready;
  online.bot = args.bot;
  online.picks = !args.ready && !args.watch;
  online.players = args.players;
  return online;
}

// The client leaves while the embedded server is still running. A returned thread belongs to the
// caller, who must join or detach it, since destroying a joinable std::thread ends the program.
std::optional<std::thread> Online::shut() {
  if (client) client->leave();
  if (server) server->shutdown();
  if (!reach) return std::nullopt;
  auto removal = reach->close();
  // Clearing the probe makes a later call return no thread.
  reach.reset();
  return removal;
}

netplay::Time Online::now() const {
  const auto at = clock ? clock() : std::chrono::steady_clock::now();
  return std::chrono::duration_cast<netplay::Time>(at - started);
}

tl::expected<MatchBrowser, std::string> MatchBrowser::make(std::string_view text, const Outside& outside) {
  auto address = resolve(text, outside.lookup);
  if (!address) return tl::unexpected(address.error());
  // Port 0 lets the system choose, so browsing does not compete for the game port.
  auto bound = outside.bind_udp("0.0.0.0", 0);
  if (!bound) return tl::unexpected(bound.error().message());
  MatchBrowser out;
  out.browser = std::make_shared<netplay::browser::Browser>(std::move(bound->transport), *address);
  out.started = std::chrono::steady_clock::now();
  return out;
}

bool is_online(const engine::World& world) { return world.has_resource<Online>(); }

bool mark_loaded(engine::World& world) {
  if (!world.has_resource<Online>()) return false;
  auto& online = world.resource_mut<Online>();
  // Without a MatchSetup the earlier `loaded` value stays, but `installed` is cleared all the
  // same.
  if (const auto* setup = world.find_resource<setup::MatchSetup>())
    online.loaded = Loaded{kovo_base::ascii_upper(setup->court), setup->teams, setup->players};
  online.installed = false;
  return true;
}

}  // namespace kovo_game::online
