// How friends on the internet reach a hosting game: in the background, ask the router to forward
// the game's UDP port and report its public address, or ask a public STUN server which address
// our datagrams come from. The frame loop only polls for the outcome.
//
// STUN Binding request (20 bytes, big-endian):
//   offset  size  value
//   0       2     0x0001 Binding Request
//   2       2     0, no attributes
//   4       4     0x2112A442, the magic cookie
//   8       12    transaction id: random per probe run, the same for its one retry
// Answer as taken: at least 24 bytes, type 0x0101 (Binding Success), our transaction id at offset
// 8; its length field and cookie are not looked at. Attributes from offset 20: type (2), length L
// (2), L bytes padded to 4. The first XOR-MAPPED-ADDRESS (0x0020) of at least 8 bytes with family
// 0x01 gives the address: port = bytes 2..3 XOR 0x2112, address = bytes 4..7 XOR 21 12 A4 42.
//
// Threads: one probe thread per start and one removal thread per close that finds a mapping.
// They share with the frame loop only the outcome channel and the record of the mapping made.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <variant>

#include "kovo_net/netplay/address.hpp"

namespace kovo_game::reach {

using kovo_net::netplay::Address;

// --- Outcomes ------------------------------------------------------------------------------------

// The router forwards the game port; `public_` is its external address with the game port.
struct Open {
  Address public_;
  friend bool operator==(const Open&, const Open&) = default;
};
// No mapping in force; `public_` is the address a STUN server saw, when one answered.
struct Closed {
  std::optional<Address> public_;
  friend bool operator==(const Closed&, const Closed&) = default;
};
// Behind a further address translation: the router's external address is not public and the
// STUN server sees yet another one.
struct Shared {
  friend bool operator==(const Shared&, const Shared&) = default;
};
using Outcome = std::variant<Open, Closed, Shared>;

// The debug form the log shows: "Open { public: 1.2.3.4:7375 }", "Closed { public: None }",
// "Shared".
[[nodiscard]] std::string debug(const Outcome& outcome);

// --- The router and the STUN server, as the probe reaches them -------------------------------

inline constexpr std::uint32_t kLease = 7200;
inline constexpr const char* kDescription = "Zentho Marlo online";

// One UDP port-mapping request.
struct Mapping {
  std::uint16_t external_port = 0;
  std::uint16_t internal_port = 0;
  std::string internal_client;  // dotted IPv4
  std::string protocol = "UDP";
  std::string description = kDescription;
  std::uint32_t lease = kLease;  // seconds; 0 never expires
  friend bool operator==(const Mapping&, const Mapping&) = default;
};

// A gateway that answered the search. Every call may fail; failures only move the probe on.
class Gateway {
 public:
  virtual ~Gateway() = default;
  // The external address as the router gives it (text), or none.
  [[nodiscard]] virtual std::optional<std::string> external_ip() = 0;
  // This machine's address toward the router, as the search learned it (text), or none.
  [[nodiscard]] virtual std::optional<std::string> lan_ip() = 0;
  [[nodiscard]] virtual bool add(const Mapping& mapping) = 0;
  virtual void remove(std::uint16_t external_port, const std::string& protocol) = 0;
};

struct StunServer {
  std::string host;
  std::uint16_t port = 19302;
};

// Everything the probe reaches outside this process; tests replace every entry.
struct Net {
  // Searches for a gateway (the real one: SSDP, 3 s, or the description URL it was given);
  // nullptr when none answers.
  std::function<std::unique_ptr<Gateway>()> find_gateway;
  StunServer stun;
  std::chrono::milliseconds stun_wait{1500};  // per STUN attempt
};

// The real gateway search through the UPnP client: an SSDP search of 3 s, or, with a URL, the
// gateway description at that URL without any search.
[[nodiscard]] std::function<std::unique_ptr<Gateway>()> upnp_gateway(std::optional<std::string> url);

// --- STUN ----------------------------------------------------------------------------------------

using TransactionId = std::array<std::uint8_t, 12>;

[[nodiscard]] std::array<std::uint8_t, 20> stun_request(const TransactionId& id);
// The mapped IPv4 address of a Binding Success answer to `id`; none for anything else.
[[nodiscard]] std::optional<Address> stun_answer(std::span<const std::uint8_t> bytes,
                                                 const TransactionId& id);
// Twelve bytes from the operating system.
[[nodiscard]] TransactionId random_id();
// The probe: one request, a wait, the same request once more, a second wait. Only datagrams from
// the resolved server's address and port count. Blocks for at most two waits (and the lookup).
[[nodiscard]] std::optional<Address> stun(const StunServer& server, std::chrono::milliseconds wait);

// --- The probe -----------------------------------------------------------------------------------

namespace detail {
struct Channel;
}

class Reach {
 public:
  // Starts the probe thread for the game port. `local` is this machine's address toward the
  // internet; none lets the gateway's own view of it stand in.
  [[nodiscard]] static Reach start(std::uint16_t port, std::optional<Address> local, Net net);

  // Takes the outcome when it has arrived (never blocks); afterwards the outcome stays.
  // Returns true on the call that took it.
  bool poll();
  [[nodiscard]] const std::optional<Outcome>& outcome() const noexcept { return outcome_; }
  [[nodiscard]] std::uint16_t port() const noexcept { return port_; }

  // Hosting ends: the outcome channel is dropped and a mapping the probe made (whatever its
  // outcome) is removed on a thread of its own, whose handle comes back. A probe still running
  // removes the mapping it makes itself; the thread that comes back then waits for it too.
  [[nodiscard]] std::optional<std::thread> close();

  Reach(Reach&&) noexcept = default;
  // A probe still running here is told hosting ended and waited for first.
  Reach& operator=(Reach&& other) noexcept;
  // Waits for a probe still running (told first that hosting ended), so that no thread of the
  // probe outlives the game.
  ~Reach();

 private:
  Reach(std::uint16_t port, std::shared_ptr<detail::Channel> channel, Net net, std::thread probe)
      : port_(port), channel_(std::move(channel)), net_(std::move(net)), probe_(std::move(probe)) {}
  void finish_probe();
  std::uint16_t port_ = 0;
  std::shared_ptr<detail::Channel> channel_;
  Net net_;
  std::thread probe_;
  std::optional<Outcome> outcome_;
};

}  // namespace kovo_game::reach
