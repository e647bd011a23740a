#include "kovo_net/netplay/transport.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>

namespace kovo_net::netplay::transport {

namespace {

using kovo_base::fail;
using kovo_base::error::Error;

std::error_code last_error() { return {errno, std::system_category()}; }

// Splits "host:port" or "[v6]:port" at its last colon; none without a port.
std::optional<std::pair<std::string, std::uint16_t>> split(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return std::nullopt;
  std::string host(text.substr(0, colon));
  std::uint32_t port = 0;
  for (const char c : text.substr(colon + 1)) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    if (port > 65535) return std::nullopt;
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return std::pair{std::move(host), static_cast<std::uint16_t>(port)};
}

kovo_base::Result<Address> socket_address(int socket) {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    return fail(Error(last_error()));
  auto address = Address::from_sockaddr(reinterpret_cast<const sockaddr*>(&local), length);
  if (!address) return fail(Error(std::make_error_code(std::errc::address_family_not_supported)));
  return *address;
}

// A received datagram as the caller gets it, into `into`: its bytes are `head` and then `tail`;
// false for a sender that is not IP (it cannot be answered).
bool datagram(const sockaddr_storage& from, socklen_t length, std::span<const std::uint8_t> head,
              std::span<const std::uint8_t> tail, Datagram& into) {
  const auto sender = Address::from_sockaddr(reinterpret_cast<const sockaddr*>(&from), length);
  if (!sender) return false;
  into.from = *sender;
  into.bytes.assign(head.begin(), head.end());
  into.bytes.insert(into.bytes.end(), tail.begin(), tail.end());
  return true;
}

// Each refused or reset answer consumes one queued error; the cap only guards against a socket
// that reports them forever (or a flood of senders that are not IP).
constexpr int kReceiveAttempts = 1024;
// An interrupted send is tried again, up to this many calls for one datagram.
constexpr int kSendAttempts = 4;

bool skippable(int error) { return error == ECONNREFUSED || error == ECONNRESET || error == EINTR; }

}  // namespace

#if KOVO_NET_BATCHED_CALLS
// The messages of the batched calls, set up once: each received one has its own receive buffer
// (its slot, then its overflow room) and sender; the held sends keep their bytes end to end and
// are pointed at when they go.
struct UdpTransport::Batches {
  std::array<mmsghdr, kBatch> in{};
  std::array<std::array<iovec, 2>, kBatch> in_bytes{};
  std::array<sockaddr_storage, kBatch> from{};
  std::size_t received = 0;  // in the last call
  std::size_t given = 0;     // of those, given by recv
  // The last call gave fewer than it could take: the socket was empty then, or had an error to
  // report first (an earlier send's refusal), which the next call skips.
  bool short_call = false;

  struct Out {
    std::size_t at = 0;
    std::size_t size = 0;
    sockaddr_storage to{};
    socklen_t to_length = 0;
  };
  std::vector<Out> out;  // at most kSendBatch
  std::vector<std::uint8_t> out_bytes;
  std::array<mmsghdr, kSendBatch> out_messages{};
  std::array<iovec, kSendBatch> out_pieces{};
};

bool UdpTransport::has_batched_calls() noexcept { return true; }
#else
struct UdpTransport::Batches {};

bool UdpTransport::has_batched_calls() noexcept { return false; }
#endif

UdpTransport::UdpTransport(int socket, Address local, Calls calls)
    : socket_(socket), local_(local), calls_(has_batched_calls() ? calls : Calls::Plain) {
  // Left unfilled: only bytes the system wrote are ever read, and the pages a large batch never
  // uses are never touched.
  const std::size_t buffers = calls_ == Calls::Batched ? kBatch : 1;
  buffers_.reset(new std::uint8_t[buffers * kReceiveBuffer]);
#if KOVO_NET_BATCHED_CALLS
  if (calls_ == Calls::Batched) {
    batches_ = std::make_unique<Batches>();
    for (std::size_t i = 0; i < kBatch; ++i) {
      batches_->in_bytes[i][0] = iovec{slot(i), kSlot};
      batches_->in_bytes[i][1] = iovec{overflow(i), kReceiveBuffer - kSlot};
      msghdr& h = batches_->in[i].msg_hdr;
      h.msg_name = &batches_->from[i];
      h.msg_iov = batches_->in_bytes[i].data();
      h.msg_iovlen = 2;
    }
    batches_->out.reserve(kSendBatch);
  }
#endif
}

UdpTransport::~UdpTransport() {
  flush();
  if (socket_ >= 0) ::close(socket_);
}

kovo_base::Result<std::unique_ptr<UdpTransport>> UdpTransport::bind(std::string_view address, Calls calls) {
  auto parts = split(address);
  if (!parts) {
    return fail(Error::io("invalid socket address", std::make_error_code(std::errc::invalid_argument)));
  }
  return bind(parts->first, parts->second, calls);
}

kovo_base::Result<std::unique_ptr<UdpTransport>> UdpTransport::bind(std::string_view host, std::uint16_t port,
                                                                    Calls calls) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  const std::string host_text(host);
  const std::string port_text = std::to_string(port);
  addrinfo* found = nullptr;
  if (const int rc =
          ::getaddrinfo(host_text.empty() ? nullptr : host_text.c_str(), port_text.c_str(), &hints, &found);
      rc != 0) {
    const std::error_code code =
        rc == EAI_SYSTEM ? last_error() : std::make_error_code(std::errc::address_not_available);
    return fail(Error::io(::gai_strerror(rc), code));
  }
  std::error_code error = std::make_error_code(std::errc::address_not_available);
  int bound = -1;
  for (const addrinfo* a = found; a != nullptr && bound < 0; a = a->ai_next) {
    const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0) {
      error = last_error();
      continue;
    }
    if (::bind(s, a->ai_addr, a->ai_addrlen) != 0) {
      error = last_error();
      ::close(s);
      continue;
    }
    bound = s;
  }
  ::freeaddrinfo(found);
  if (bound < 0) return fail(Error(error));

  const int flags = ::fcntl(bound, F_GETFL, 0);
  if (flags < 0 || ::fcntl(bound, F_SETFL, flags | O_NONBLOCK) != 0) {
    const std::error_code code = last_error();
    ::close(bound);
    return fail(Error(code));
  }
  // The system may cap these; the protocol does not depend on what it grants.
  const int size = kKernelBuffer;
  (void)::setsockopt(bound, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  (void)::setsockopt(bound, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);

  Address address;
  if (auto a = socket_address(bound)) address = *a;
  return std::unique_ptr<UdpTransport>(new UdpTransport(bound, address, calls));
}

kovo_base::Result<Address> UdpTransport::local_addr() const { return socket_address(socket_); }

void UdpTransport::send(const Address& to, std::span<const std::uint8_t> bytes) {
#if KOVO_NET_BATCHED_CALLS
  // Longer than any datagram, it cannot go; tried at once, it keeps the held bytes bounded.
  if (holding_ && bytes.size() <= kReceiveBuffer) {
    Batches& b = *batches_;
    if (b.out_bytes.size() + bytes.size() > kHeldBytes) send_held();
    Batches::Out& o = b.out.emplace_back();
    o.at = b.out_bytes.size();
    o.size = bytes.size();
    o.to_length = static_cast<socklen_t>(to.to_sockaddr(o.to));
    b.out_bytes.insert(b.out_bytes.end(), bytes.begin(), bytes.end());
    if (b.out.size() == kSendBatch) send_held();
    return;
  }
#endif
  send_now(to, bytes);
}

void UdpTransport::send_now(const Address& to, std::span<const std::uint8_t> bytes) {
  sockaddr_storage target{};
  const std::size_t length = to.to_sockaddr(target);
  for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
    const auto sent = ::sendto(socket_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&target), static_cast<socklen_t>(length));
    if (sent >= 0 || errno != EINTR) return;  // every failure loses the datagram
  }
}

void UdpTransport::hold() { holding_ = batches_ != nullptr; }

void UdpTransport::wait(Time timeout) {
#if KOVO_NET_BATCHED_CALLS
  // Datagrams already read from the socket are pending.
  if (batches_ && batches_->given < batches_->received) return;
#endif
  if (timeout <= Time{0}) return;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  pollfd ready{socket_, POLLIN, 0};
  (void)::poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max())));
}

void UdpTransport::flush() {
  send_held();
  holding_ = false;
}

void UdpTransport::send_held() {
#if KOVO_NET_BATCHED_CALLS
  if (!batches_ || batches_->out.empty()) return;
  Batches& b = *batches_;
  const std::size_t count = b.out.size();
  for (std::size_t i = 0; i < count; ++i) {
    Batches::Out& o = b.out[i];
    b.out_pieces[i] = iovec{b.out_bytes.data() + o.at, o.size};
    b.out_messages[i] = mmsghdr{};
    msghdr& h = b.out_messages[i].msg_hdr;
    h.msg_name = &o.to;
    h.msg_namelen = o.to_length;
    h.msg_iov = &b.out_pieces[i];
    h.msg_iovlen = 1;
  }
  // A call stops at the first datagram that fails: that one is tried again as a plain send would
  // be (only when interrupted) or lost, and the call goes on from the one after it.
  std::size_t next = 0;
  int attempts = 0;
  while (next < count) {
    const int sent = ::sendmmsg(socket_, b.out_messages.data() + next, static_cast<unsigned>(count - next),
                                MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0) {
      next += static_cast<std::size_t>(sent);
      attempts = 0;
      continue;
    }
    if (sent < 0 && errno == EINTR && ++attempts < kSendAttempts) continue;
    ++next;
    attempts = 0;
  }
  b.out.clear();
  b.out_bytes.clear();
#endif
}

bool UdpTransport::drained() const {
#if KOVO_NET_BATCHED_CALLS
  if (batches_) return batches_->short_call && batches_->given == batches_->received;
#endif
  return false;
}

std::optional<Datagram> UdpTransport::recv() {
  Datagram d;
  if (!recv_into(d)) return std::nullopt;
  return d;
}

bool UdpTransport::recv_into(Datagram& into) {
#if KOVO_NET_BATCHED_CALLS
  if (batches_) {
    Batches& b = *batches_;
    for (int attempt = 0; attempt < kReceiveAttempts; ++attempt) {
      if (b.given == b.received) {
        for (std::size_t i = 0; i < kBatch; ++i) {
          b.in[i].msg_hdr.msg_namelen = sizeof(sockaddr_storage);
          b.in[i].msg_hdr.msg_flags = 0;
        }
        b.given = b.received = 0;
        b.short_call = false;
        // A call that has taken some datagrams when an error comes gives those; the error comes
        // with the next call.
        const int got = ::recvmmsg(socket_, b.in.data(), kBatch, MSG_DONTWAIT, nullptr);
        if (got > 0) {
          b.received = static_cast<std::size_t>(got);
          b.short_call = b.received < kBatch;
          continue;
        }
        if (got < 0 && skippable(errno)) continue;
        return false;
      }
      const std::size_t i = b.given++;
      const std::size_t size = b.in[i].msg_len;
      const std::span<const std::uint8_t> head(slot(i), std::min(size, kSlot));
      const std::span<const std::uint8_t> tail(overflow(i), size - head.size());
      if (datagram(b.from[i], b.in[i].msg_hdr.msg_namelen, head, tail, into)) return true;
    }
    return false;
  }
#endif
  for (int attempt = 0; attempt < kReceiveAttempts; ++attempt) {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const auto got = ::recvfrom(socket_, buffers_.get(), kReceiveBuffer, MSG_DONTWAIT,
                                reinterpret_cast<sockaddr*>(&from), &length);
    if (got >= 0) {
      if (datagram(from, length, {buffers_.get(), static_cast<std::size_t>(got)}, {}, into)) return true;
      continue;
    }
    if (skippable(errno)) continue;
    return false;
  }
  return false;
}

}  // namespace kovo_net::netplay::transport
