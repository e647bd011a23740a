// A UDP peer's socket address, IPv4 or IPv6, as a plain value: the key of the server's peers, the
// reassembly's senders and the LAN finder's matches.
//
// Order (a written contract: match lists and LAN lists sort by it): IPv4 before IPv6; IPv4 by the
// address read as a big-endian 32-bit number, then port; IPv6 by the sixteen address bytes, then
// port, then flow information, then scope identifier. Equality compares the same fields.
//
// Text: "a.b.c.d:port" and "[v6]:port" ("[v6%scope]:port" with a scope identifier).
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct sockaddr;
struct sockaddr_storage;

namespace kovo_net::netplay {

class Address {
 public:
  enum class Family : std::uint8_t { V4, V6 };

  // 0.0.0.0:0.
  Address() = default;
  [[nodiscard]] static Address v4(std::array<std::uint8_t, 4> octets, std::uint16_t port) noexcept;
  [[nodiscard]] static Address v6(const std::array<std::uint8_t, 16>& bytes, std::uint16_t port,
                                  std::uint32_t flow = 0, std::uint32_t scope = 0) noexcept;
  // 127.0.0.1 with a port.
  [[nodiscard]] static Address loopback_v4(std::uint16_t port) noexcept { return v4({127, 0, 0, 1}, port); }
  // A numeric "IP:port" or "[IPv6]:port"; none for anything else.
  [[nodiscard]] static std::optional<Address> parse(std::string_view text);
  // From an operating-system socket address; none for another family or a short length.
  [[nodiscard]] static std::optional<Address> from_sockaddr(const sockaddr* address,
                                                            std::size_t length) noexcept;
  // Fills an operating-system socket address; returns its length.
  std::size_t to_sockaddr(sockaddr_storage& out) const noexcept;

  [[nodiscard]] Family family() const noexcept { return family_; }
  [[nodiscard]] std::uint16_t port() const noexcept { return port_; }
  // The address bytes in network order: 4 used for IPv4, 16 for IPv6.
  [[nodiscard]] const std::array<std::uint8_t, 16>& bytes() const noexcept { return bytes_; }
  [[nodiscard]] std::uint32_t flow() const noexcept { return flow_; }
  [[nodiscard]] std::uint32_t scope() const noexcept { return scope_; }
  [[nodiscard]] Address with_port(std::uint16_t port) const noexcept;

  [[nodiscard]] std::string to_string() const;

  friend bool operator==(const Address&, const Address&) = default;
  friend std::strong_ordering operator<=>(const Address& a, const Address& b) noexcept;

 private:
  Family family_ = Family::V4;
  std::array<std::uint8_t, 16> bytes_{};  // IPv4 in the first four, the rest zero
  std::uint16_t port_ = 0;
  std::uint32_t flow_ = 0;   // IPv6 only
  std::uint32_t scope_ = 0;  // IPv6 only
};

}  // namespace kovo_net::netplay

template <>
struct std::hash<kovo_net::netplay::Address> {
  std::size_t operator()(const kovo_net::netplay::Address& a) const noexcept;
};
