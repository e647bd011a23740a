#include "kovo_net/netplay/address.hpp"

#include <arpa/inet.h>
#include <bit>
#include <charconv>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fmt/format.h>

namespace kovo_net::netplay {

Address Address::v4(std::array<std::uint8_t, 4> octets, std::uint16_t port) noexcept {
  Address a;
  a.family_ = Family::V4;
  std::memcpy(a.bytes_.data(), octets.data(), 4);
  a.port_ = port;
  return a;
}

Address Address::v6(const std::array<std::uint8_t, 16>& bytes, std::uint16_t port, std::uint32_t flow,
                    std::uint32_t scope) noexcept {
  Address a;
  a.family_ = Family::V6;
  a.bytes_ = bytes;
  a.port_ = port;
  a.flow_ = flow;
  a.scope_ = scope;
  return a;
}

Address Address::with_port(std::uint16_t port) const noexcept {
  Address a = *this;
  a.port_ = port;
  return a;
}

std::optional<Address> Address::parse(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view port_text = text.substr(colon + 1);
  std::uint16_t port = 0;
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (ec != std::errc{} || end != port_text.data() + port_text.size() || port_text.empty())
    return std::nullopt;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    std::string h(host);
    std::uint32_t scope = 0;
    if (const auto pct = h.find('%'); pct != std::string::npos) {
      const std::string_view s = std::string_view(h).substr(pct + 1);
      const auto [e, c] = std::from_chars(s.data(), s.data() + s.size(), scope);
      if (c != std::errc{} || e != s.data() + s.size() || s.empty()) return std::nullopt;
      h.resize(pct);
    }
    in6_addr six{};
    if (inet_pton(AF_INET6, h.c_str(), &six) != 1) return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), &six, 16);
    return v6(bytes, port, 0, scope);
  }
  const std::string h(host);
  in_addr four{};
  if (inet_pton(AF_INET, h.c_str(), &four) != 1) return std::nullopt;
  std::array<std::uint8_t, 4> octets{};
  std::memcpy(octets.data(), &four, 4);
  return v4(octets, port);
}

std::optional<Address> Address::from_sockaddr(const sockaddr* address, std::size_t length) noexcept {
  if (address == nullptr) return std::nullopt;
  if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    sockaddr_in in{};
    std::memcpy(&in, address, sizeof in);
    std::array<std::uint8_t, 4> octets{};
    std::memcpy(octets.data(), &in.sin_addr, 4);
    return v4(octets, ntohs(in.sin_port));
  }
  if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    sockaddr_in6 in{};
    std::memcpy(&in, address, sizeof in);
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), &in.sin6_addr, 16);
    return v6(bytes, ntohs(in.sin6_port), ntohl(in.sin6_flowinfo), in.sin6_scope_id);
  }
  return std::nullopt;
}

std::size_t Address::to_sockaddr(sockaddr_storage& out) const noexcept {
  std::memset(&out, 0, sizeof out);
  if (family_ == Family::V4) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port_);
    std::memcpy(&in.sin_addr, bytes_.data(), 4);
    std::memcpy(&out, &in, sizeof in);
    return sizeof in;
  }
  sockaddr_in6 in{};
  in.sin6_family = AF_INET6;
  in.sin6_port = htons(port_);
  in.sin6_flowinfo = htonl(flow_);
  in.sin6_scope_id = scope_;
  std::memcpy(&in.sin6_addr, bytes_.data(), 16);
  std::memcpy(&out, &in, sizeof in);
  return sizeof in;
}

std::string Address::to_string() const {
  if (family_ == Family::V4) {
    return fmt::format("{}.{}.{}.{}:{}", bytes_[0], bytes_[1], bytes_[2], bytes_[3], port_);
  }
  char text[INET6_ADDRSTRLEN] = {};
  in6_addr six{};
  std::memcpy(&six, bytes_.data(), 16);
  inet_ntop(AF_INET6, &six, text, sizeof text);
  if (scope_ != 0) return fmt::format("[{}%{}]:{}", text, scope_, port_);
  return fmt::format("[{}]:{}", text, port_);
}

namespace {

// Eight of an address's bytes from `at` as one big-endian number: comparing the two halves so
// compares the bytes in order, without a call to compare memory (the server's peer tables compare
// addresses on every datagram, and all of a machine's peers share their first bytes).
std::uint64_t big_endian(const std::array<std::uint8_t, 16>& bytes, std::size_t at) noexcept {
  // One load and a byte swap (the compiler keeps a loop over the bytes as a loop).
  std::uint64_t v = 0;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

}  // namespace

std::strong_ordering operator<=>(const Address& a, const Address& b) noexcept {
  if (a.family_ != b.family_)
    return a.family_ == Address::Family::V4 ? std::strong_ordering::less : std::strong_ordering::greater;
  // Address bytes are in network order, so comparing them byte by byte compares the big-endian number.
  if (auto c = big_endian(a.bytes_, 0) <=> big_endian(b.bytes_, 0); c != 0) return c;
  if (auto c = big_endian(a.bytes_, 8) <=> big_endian(b.bytes_, 8); c != 0) return c;
  if (auto c = a.port_ <=> b.port_; c != 0) return c;
  if (auto c = a.flow_ <=> b.flow_; c != 0) return c;
  return a.scope_ <=> b.scope_;
}

}  // namespace kovo_net::netplay

std::size_t std::hash<kovo_net::netplay::Address>::operator()(
    const kovo_net::netplay::Address& a) const noexcept {
  // The fields as four words, each spread by its own odd multiplier, and the sum's high bits
  // folded into its low ones, so that a table's bucket depends on every field; the test network's
  // queues use it, never an order.
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  std::memcpy(&head, a.bytes().data(), sizeof head);
  std::memcpy(&tail, a.bytes().data() + sizeof head, sizeof tail);
  const std::uint64_t rest = std::uint64_t{a.port()} | std::uint64_t{a.flow()} << 16 |
                             std::uint64_t{static_cast<std::uint8_t>(a.family())} << 48;
  std::uint64_t h = head * 0x9E3779B97F4A7C15ull + tail * 0xC2B2AE3D27D4EB4Full +
                    rest * 0x165667B19E3779F9ull + std::uint64_t{a.scope()} * 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return static_cast<std::size_t>(h);
}
