#include "kovo_net/netplay/transport.hpp"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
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

}  // namespace

UdpTransport::UdpTransport(int socket, Address local)
    : socket_(socket), local_(local), buffer_(kReceiveBuffer, std::uint8_t{0}) {}

UdpTransport::~UdpTransport() {
  if (socket_ >= 0) ::close(socket_);
}

kovo_base::Result<std::unique_ptr<UdpTransport>> UdpTransport::bind(std::string_view address) {
  auto parts = split(address);
  if (!parts) {
    return fail(Error::io("invalid socket address", std::make_error_code(std::errc::invalid_argument)));
  }
  return bind(parts->first, parts->second);
}

kovo_base::Result<std::unique_ptr<UdpTransport>> UdpTransport::bind(std::string_view host,
                                                                    std::uint16_t port) {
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
  return std::unique_ptr<UdpTransport>(new UdpTransport(bound, address));
}

kovo_base::Result<Address> UdpTransport::local_addr() const { return socket_address(socket_); }

void UdpTransport::send(const Address& to, std::span<const std::uint8_t> bytes) {
  sockaddr_storage target{};
  const std::size_t length = to.to_sockaddr(target);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const auto sent = ::sendto(socket_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&target), static_cast<socklen_t>(length));
    if (sent >= 0 || errno != EINTR) return;  // every failure loses the datagram
  }
}

std::optional<Datagram> UdpTransport::recv() {
  // Each refused or reset answer consumes one queued error; the cap only guards against a socket
  // that reports them forever.
  for (int attempt = 0; attempt < 1024; ++attempt) {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const auto got = ::recvfrom(socket_, buffer_.data(), buffer_.size(), MSG_DONTWAIT,
                                reinterpret_cast<sockaddr*>(&from), &length);
    if (got >= 0) {
      const auto sender = Address::from_sockaddr(reinterpret_cast<const sockaddr*>(&from), length);
      if (!sender) continue;  // not an IP sender; cannot be answered
      return Datagram{*sender, std::vector<std::uint8_t>(buffer_.begin(), buffer_.begin() + got)};
    }
    if (errno == ECONNREFUSED || errno == ECONNRESET || errno == EINTR) continue;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace kovo_net::netplay::transport
