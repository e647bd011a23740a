// How netplay datagrams leave and arrive: an interface polled from its owner's loop (never waited
// on; no threads, no callbacks), and its one real implementation over a non-blocking UDP socket.
//
// Rules:
// - send never reports failure: a datagram that cannot go is lost, and the protocol's own
//   repetition covers it.
// - recv gives the next pending datagram (an owned copy) or nothing when none is pending; it never
//   waits and never reports failure.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "kovo_net/netplay/address.hpp"

namespace kovo_net::netplay::transport {

struct Datagram {
  Address from;
  std::vector<std::uint8_t> bytes;
};

class Transport {
 public:
  virtual ~Transport() = default;
  virtual void send(const Address& to, std::span<const std::uint8_t> bytes) = 0;
  [[nodiscard]] virtual std::optional<Datagram> recv() = 0;
};

// A bound UDP socket: non-blocking, 4 MiB kernel buffers asked for both ways (what the system
// grants does not matter), one 65536-byte receive buffer reused by every recv.
class UdpTransport final : public Transport {
 public:
  static constexpr std::size_t kReceiveBuffer = 65536;
  static constexpr int kKernelBuffer = 4 << 20;

  // "IP:port", "[IPv6]:port" or "host:port": the first resolved address that binds. Fails with
  // the operating system's error (resolving, binding or switching to non-blocking mode).
  [[nodiscard]] static kovo_base::Result<std::unique_ptr<UdpTransport>> bind(std::string_view address);
  [[nodiscard]] static kovo_base::Result<std::unique_ptr<UdpTransport>> bind(std::string_view host,
                                                                             std::uint16_t port);
  ~UdpTransport() override;
  UdpTransport(const UdpTransport&) = delete;
  UdpTransport& operator=(const UdpTransport&) = delete;

  void send(const Address& to, std::span<const std::uint8_t> bytes) override;
  // Skips the connection-refused and connection-reset answers that an earlier send can leave
  // queued (so the datagrams behind them still come) and retries an interrupted call; gives
  // nothing on an empty socket or any other error.
  [[nodiscard]] std::optional<Datagram> recv() override;

  // The address the socket is bound to (its port when the system chose one).
  [[nodiscard]] const Address& local() const noexcept { return local_; }
  // The local address as the system reports it now, or the operating system's error.
  [[nodiscard]] kovo_base::Result<Address> local_addr() const;

 private:
  UdpTransport(int socket, Address local);

  int socket_ = -1;
  Address local_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace kovo_net::netplay::transport
