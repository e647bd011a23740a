// How netplay datagrams leave and arrive: an interface polled from its owner's loop (no threads,
// no callbacks; waited on only by a loop that has nothing else to do), and its one real
// implementation over a non-blocking UDP socket.
//
// Rules:
// - send never reports failure: a datagram that cannot go is lost, and the protocol's own
//   repetition covers it.
// - recv gives the next pending datagram (an owned copy) or nothing when none is pending; it never
//   waits and never reports failure. recv_into is the same into a datagram the caller keeps (its
//   room reused), false for none.
// - Between hold and flush, sends may wait in the transport and go together, at flush or sooner
//   (when a batch is full), in the order they were made. Outside that span nothing waits: a send
//   goes out before it returns. A transport that cannot batch ignores both.
// - drained tells, after a recv that gave a datagram, that the system had nothing more pending
//   when the transport last asked it: an owner that drains the transport stops there without one
//   more call to learn that it is empty (what came since, or waited behind an error the socket
//   had to report, comes at the next drain). A transport that cannot tell says false.
// - wait returns once a datagram is pending or `timeout` has passed, or sooner (a signal); a
//   transport that cannot wait returns at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "kovo_net/netplay/address.hpp"
#include "kovo_net/netplay/time.hpp"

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
  [[nodiscard]] virtual bool recv_into(Datagram& into) {
    auto d = recv();
    if (!d) return false;
    into = std::move(*d);
    return true;
  }
  [[nodiscard]] virtual bool drained() const { return false; }
  virtual void hold() {}
  virtual void flush() {}
  virtual void wait(Time timeout) { (void)timeout; }
};

// Holds a transport's sends for its own lifetime and flushes them when it ends, however it ends.
class Held {
 public:
  explicit Held(Transport& transport) : transport_(transport) { transport_.hold(); }
  ~Held() { transport_.flush(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  Transport& transport_;
};

// A bound UDP socket: non-blocking, 4 MiB kernel buffers asked for both ways (what the system
// grants does not matter), 65536-byte receive buffers reused by every recv.
//
// Calls: Batched reads up to kBatch datagrams a system call (recvmmsg) into kBatch receive
// buffers, each a kSlot-byte slot (the slots end to end, so that a batch of short datagrams lands
// in a few pages) and its own room for the rest of a longer datagram (never touched by a short
// one), and gives them one by one; a call that comes back short leaves it drained. It sends what
// is held in one call (sendmmsg) of up to kSendBatch datagrams and kHeldBytes bytes, the most one
// call takes, so that a server's update goes to all its peers in one call. Plain reads and writes
// one datagram a call (recvfrom, sendto) into one receive buffer. Both give the same datagrams in
// the same order and lose the same ones; Batched is used where the system has those calls
// (has_batched_calls), Plain elsewhere.
class UdpTransport final : public Transport {
 public:
  static constexpr std::size_t kReceiveBuffer = 65536;
  static constexpr std::size_t kBatch = 64;
  static constexpr std::size_t kSendBatch = 1024;  // the system's limit of one sendmmsg
  static constexpr std::size_t kHeldBytes = std::size_t{1} << 20;
  static constexpr std::size_t kSlot = 2048;
  static constexpr int kKernelBuffer = 4 << 20;

  enum class Calls : std::uint8_t { Batched, Plain };
  [[nodiscard]] static bool has_batched_calls() noexcept;

  // "IP:port", "[IPv6]:port" or "host:port": the first resolved address that binds. Fails with
  // the operating system's error (resolving, binding or switching to non-blocking mode).
  [[nodiscard]] static kovo_base::Result<std::unique_ptr<UdpTransport>> bind(std::string_view address,
                                                                             Calls calls = Calls::Batched);
  [[nodiscard]] static kovo_base::Result<std::unique_ptr<UdpTransport>> bind(std::string_view host,
                                                                             std::uint16_t port,
                                                                             Calls calls = Calls::Batched);
  // Sends what is held first.
  ~UdpTransport() override;
  UdpTransport(const UdpTransport&) = delete;
  UdpTransport& operator=(const UdpTransport&) = delete;

  // Each datagram is tried until it goes or fails with anything but an interruption (at most four
  // times); one that fails is lost and those after it still go.
  void send(const Address& to, std::span<const std::uint8_t> bytes) override;
  // Skips the connection-refused and connection-reset answers that an earlier send can leave
  // queued (so the datagrams behind them still come) and retries an interrupted call; gives
  // nothing on an empty socket or any other error.
  [[nodiscard]] std::optional<Datagram> recv() override;
  [[nodiscard]] bool recv_into(Datagram& into) override;
  [[nodiscard]] bool drained() const override;
  void hold() override;
  void flush() override;
  // Waits in whole milliseconds, the timeout rounded up.
  void wait(Time timeout) override;

  [[nodiscard]] Calls calls() const noexcept { return calls_; }

  // The address the socket is bound to (its port when the system chose one).
  [[nodiscard]] const Address& local() const noexcept { return local_; }
  // The local address as the system reports it now, or the operating system's error.
  [[nodiscard]] kovo_base::Result<Address> local_addr() const;

 private:
  struct Batches;

  UdpTransport(int socket, Address local, Calls calls);
  void send_now(const Address& to, std::span<const std::uint8_t> bytes);
  void send_held();

  int socket_ = -1;
  Address local_;
  Calls calls_ = Calls::Plain;
  bool holding_ = false;
  // Batched: the kBatch slots and then the kBatch rooms beyond them.
  [[nodiscard]] std::uint8_t* slot(std::size_t i) const noexcept { return buffers_.get() + i * kSlot; }
  [[nodiscard]] std::uint8_t* overflow(std::size_t i) const noexcept {
    return buffers_.get() + kBatch * kSlot + i * (kReceiveBuffer - kSlot);
  }

  std::unique_ptr<std::uint8_t[]> buffers_;  // one receive buffer, or kBatch of them
  std::unique_ptr<Batches> batches_;         // Batched only
};

}  // namespace kovo_net::netplay::transport
