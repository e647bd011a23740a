// LAN beacons: a hosting game broadcasts one small datagram a second naming its match; a game
// showing the LAN match list listens, keeps what it hears and forgets a match silent for three
// seconds. Both sides own a plain non-blocking UDP socket (not the netplay transport), polled
// from the caller's loop.
//
// Beacon datagram (little-endian):
//   offset      size  field
//   0           6     "QKV2LB"
//   6           1     version
//   7           2     port, the host's game port
//   9           1     people
//   10          1     capacity
//   11          1     started (written 0 or 1; any non-zero reads true)
//   12          1     L1, then L1 bytes of host (UTF-8)
//   13+L1       1     L2, then L2 bytes of match_name
//   14+L1+L2    1     L3, then L3 bytes of code
// The writer keeps at most 32 bytes of each text (a cut by bytes); the reader takes any length
// byte, replaces bad UTF-8 with U+FFFD and ignores what follows the third text.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "kovo_net/netplay/address.hpp"
#include "kovo_net/netplay/time.hpp"

namespace kovo_net::netplay::lan {

inline constexpr std::uint16_t kBeaconPort = 7376;
inline constexpr std::size_t kMaxText = 32;

struct Beacon {
  std::uint8_t version = 0;
  std::uint16_t port = 0;
  std::uint8_t people = 0;
  std::uint8_t capacity = 0;
  bool started = false;
  std::string host;
  std::string match_name;
  std::string code;

  [[nodiscard]] std::vector<std::uint8_t> encode() const;
  // None when the bytes are not a beacon.
  [[nodiscard]] static std::optional<Beacon> decode(std::span<const std::uint8_t> bytes);
  friend bool operator==(const Beacon&, const Beacon&) = default;
};

// Sends the caller's beacon at most once a second from a socket bound to an ephemeral port of the
// IPv4 wildcard, with broadcast allowed.
class Announcer {
 public:
  [[nodiscard]] static kovo_base::Result<Announcer> make(
      Address destination = Address::v4({255, 255, 255, 255}, kBeaconPort));
  Announcer(Announcer&& other) noexcept;
  Announcer& operator=(Announcer&& other) noexcept;
  ~Announcer();

  // Sends when nothing was sent yet or a whole second has passed since the last send (a send
  // error is ignored; the time is kept all the same).
  void update(Time now, const Beacon& beacon);

 private:
  Announcer(int socket, Address destination) : socket_(socket), destination_(destination) {}
  int socket_ = -1;
  Address destination_;
  std::optional<Time> sent_;
};

// The matches a finder has heard: the latest beacon per match address (the sender's IP with the
// beacon's port), and when it came. Anyone on the network can send beacons with any port field
// and any source address, so the table is bounded: at most 8 matches per sender IP (its oldest
// goes first) and 256 in all (the sender's own oldest first, else the oldest of all). Oldest is
// the earliest heard; on equal times, the lower match address.
class Sightings {
 public:
  static constexpr std::size_t kPerSender = 8;
  static constexpr std::size_t kMaxMatches = 256;
  static constexpr Time kForget = std::chrono::seconds(3);

  // `sender` is the beacon's source address; its port is not part of the match address.
  void hear(const Address& sender, Beacon beacon, Time now);
  // Forgets entries heard three or more seconds before now (one heard after now stays).
  void forget(Time now);
  // The entries sorted by host name (bytes), then by match address.
  [[nodiscard]] std::vector<std::pair<Address, Beacon>> matches() const;
  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
  [[nodiscard]] std::size_t from(const Address& sender) const;

 private:
  struct Entry {
    Beacon beacon;
    Time heard{};
  };
  using Table = std::map<Address, Entry>;
  // The oldest entry, of the sender's IP alone or of all; end() when there is none.
  [[nodiscard]] Table::iterator oldest(const Address* sender);

  Table entries_;
};

// Listens on `port` of the IPv4 wildcard; keeps what it hears in a Sightings table.
class Finder {
 public:
  static constexpr std::size_t kBuffer = 256;
  static constexpr std::size_t kMaxPerUpdate = 4096;

  [[nodiscard]] static kovo_base::Result<Finder> make(std::uint16_t port = kBeaconPort);
  Finder(Finder&& other) noexcept;
  Finder& operator=(Finder&& other) noexcept;
  ~Finder();

  // Takes the pending beacons (at most 4096 datagrams), then forgets entries heard three or more
  // seconds before now.
  void update(Time now);
  // The entries sorted by host name (bytes), then by match address.
  [[nodiscard]] std::vector<std::pair<Address, Beacon>> matches() const { return heard_.matches(); }
  // The port bound (the system's choice when made with 0).
  [[nodiscard]] std::uint16_t port() const noexcept { return port_; }

 private:
  Finder(int socket, std::uint16_t port) : socket_(socket), port_(port) {}
  int socket_ = -1;
  std::uint16_t port_ = 0;
  Sightings heard_;
};

}  // namespace kovo_net::netplay::lan
