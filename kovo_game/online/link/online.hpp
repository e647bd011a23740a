// online/link/: what online play keeps while it lasts and what it is asked to do.
//
// The online resource: what hosting or joining keeps while it lasts (the embedded server, the
// client, the LAN announcer, the router probe), with the Online page's browser and LAN finder.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "engine/ecs/ecs.hpp"
#include "kovo_game/online/link/args.hpp"
#include "kovo_game/online/link/pick.hpp"
#include "kovo_game/online/link/reach.hpp"
#include "kovo_net/netplay/address.hpp"
#include "kovo_net/netplay/browser.hpp"
#include "kovo_net/netplay/client.hpp"
#include "kovo_net/netplay/lan.hpp"
#include "kovo_net/netplay/protocol.hpp"
#include "kovo_net/netplay/server.hpp"
#include "kovo_net/netplay/time.hpp"
#include "kovo_net/netplay/transport.hpp"
#include "kovo_net/netplay/world.hpp"

#include <tl/expected.hpp>

namespace kovo_game::roster {
struct Original;
}

namespace kovo_game::online {

namespace netplay = kovo_net::netplay;
using netplay::Address;

// --- Where online play reaches outside this process ---------------------------------------------
// Every outside address and every socket of the online front end comes from this one record, so
// that tests can aim it all at loopback.

// A bound transport and the port it is bound to (the system's choice when asked for 0).
struct Bound {
  std::unique_ptr<netplay::transport::Transport> transport;
  std::uint16_t port = 0;
};
using Bind = std::function<kovo_base::Result<Bound>(std::string_view host, std::uint16_t port)>;
// The system resolver: every address of `host`, or the system's error text.
using Lookup = std::function<tl::expected<std::vector<Address>, std::string>(const std::string& host,
                                                                             std::uint16_t port)>;
// The clock online play keeps its time by.
using Clock = std::function<std::chrono::steady_clock::time_point()>;

struct Outside {
  Address beacon_to = Address::v4({255, 255, 255, 255}, netplay::lan::kBeaconPort);  // the announcer's
  std::uint16_t beacon_port = netplay::lan::kBeaconPort;                             // the finder's
  // Only the connect target of a UDP socket whose local address we read: nothing is sent.
  Address public_probe = Address::v4({1, 1, 1, 1}, 80);
  reach::StunServer stun{"stun.l.google.com", 19302};
  // None searches the network for a gateway; a URL skips the search.
  std::optional<std::string> gateway_url;
  std::function<std::unique_ptr<reach::Gateway>()> gateway;  // none: the UPnP client's
  std::chrono::milliseconds stun_wait{1500};
  Bind bind;      // none: UDP sockets
  Lookup lookup;  // none: the system resolver
  Clock clock;    // none: the steady clock

  // The product's: KOVO_STUN=host:port names another STUN server.
  [[nodiscard]] static Outside product();
  [[nodiscard]] kovo_base::Result<Bound> bind_udp(std::string_view host, std::uint16_t port) const;
  [[nodiscard]] reach::Net net() const;
};

// The system resolver over getaddrinfo (brackets around an IPv6 literal are taken off).
[[nodiscard]] tl::expected<std::vector<Address>, std::string> system_lookup(const std::string& host,
                                                                            std::uint16_t port);

// A join code, or "host", "host:port" (a leading plus sign allowed on the port): the server's
// IPv4 address. Errors name the text as typed: "{}: no address", "{}: {}" (the resolver's text).
[[nodiscard]] tl::expected<Address, std::string> resolve(std::string_view text, const Lookup& lookup = {});

// The most seats one side may fill for a match of `players`: half of them, 1 to 3.
[[nodiscard]] std::uint8_t per_side(std::uint8_t players);

// --- The online resource --------------------------------------------------------------------------

// What this game last loaded locally: the court id in capitals, the teams and their players.
struct Loaded {
  std::string court;
  std::array<std::size_t, 2> teams{};
  std::array<std::array<std::size_t, 3>, 2> players{};
  friend bool operator==(const Loaded&, const Loaded&) = default;
};

// Present exactly while this game hosts or joins. Netplay objects own no clock: every update gets
// the time elapsed since `started`.
struct Online {
  netplay::protocol::Join join;
  std::optional<netplay::protocol::MatchSetup> proposal;
  std::shared_ptr<netplay::client::Client> client;  // none until the lobby makes it
  std::vector<netplay::client::ClientEvent> events;
  lobby::Duties duties;
  std::shared_ptr<netplay::server::Server> server;  // only when hosting
  std::optional<Loaded> loaded;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::shared_ptr<netplay::lan::Announcer> announcer;  // only when hosting and its socket opened
  Address server_addr;
  std::optional<reach::Reach> reach;  // only when hosting without bot; waiting while no outcome
  std::shared_ptr<const netplay::DiscData> disc;
  std::optional<std::uint16_t> host_port;
  bool creator = false;
  bool installed = false;
  bool ready = false;
  bool ready_switch = false;
  bool bot = false;
  std::uint8_t rematch_requested = 0;  // set by the results once the request went out
  bool picks = false;
  std::optional<Address> local_ip;  // this machine's address toward the internet
  lobby::LobbyStage stage = lobby::LobbyStage::ChoosingSide;
  std::uint8_t players = 6;
  Clock clock;  // none: the steady clock

  // Hosting (which wins over a join target) binds the game port on every interface and runs the
  // server here; joining resolves the target. Errors: "cannot host on port {}: {}", "neither
  // hosting nor joining", and resolve's.
  [[nodiscard]] static tl::expected<Online, std::string> make(const OnlineArgs& args,
                                                              const roster::Original* original,
                                                              std::shared_ptr<const netplay::DiscData> disc,
                                                              const Outside& outside = Outside::product());

  // Leaves the match, shuts the server down and closes the probe; gives the thread removing the
  // router's mapping, if one was started. A second call does nothing more.
  [[nodiscard]] std::optional<std::thread> shut();

  // The time elapsed since `started`.
  [[nodiscard]] netplay::Time now() const;
};

// The match browser the Online page asks for a server's match list.
struct MatchBrowser {
  std::shared_ptr<netplay::browser::Browser> browser;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  [[nodiscard]] static tl::expected<MatchBrowser, std::string> make(
      std::string_view text, const Outside& outside = Outside::product());
};

// The LAN listener of the Online page; its socket is open only while the page shows.
struct LanFinder {
  std::shared_ptr<netplay::lan::Finder> finder;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// Run condition: online play is on (Online exists).
[[nodiscard]] bool is_online(const engine::World& world);

// After a local load: records what was loaded in the resource and clears `installed`; true when
// the resource exists (the loader then goes to the lobby), false and nothing changed otherwise.
bool mark_loaded(engine::World& world);

}  // namespace kovo_game::online
