// Join codes: a short text for a hosting game's IPv4 address and UDP port, typed by a friend in
// place of an address.
//
// Symbols "0123456789ABCDEFGHJKMNPQRSTVWXYZ" (digits and capitals without I, L, O, U), value k for
// the k-th. Value: with the default game port 7375 the address alone (big-endian), 7 symbols;
// otherwise the address shifted left 16 with the port below, 10 symbols. Written most significant
// 5 bits first, with a dash after the fourth symbol ("35G0-W87", "6B01-RGE6TR").
// Reading: lower case counts as upper, spaces and dashes are skipped anywhere, O reads 0 and I, L
// read 1; 7 symbols give a non-zero address on 7375, 10 symbols a value below 2^48 whose address
// and port are both non-zero.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kovo_net::netplay::code {

inline constexpr std::uint16_t kDefaultPort = 7375;

using Ipv4 = std::array<std::uint8_t, 4>;

[[nodiscard]] std::string encode(const Ipv4& address, std::uint16_t port);
[[nodiscard]] std::optional<std::pair<Ipv4, std::uint16_t>> decode(std::string_view text);
// False for 0.0.0.0, 255.255.255.255, 10/8, 127/8, 169.254/16, 172.16/12, 192.168/16 and
// 100.64/10; true for every other address.
[[nodiscard]] bool is_public(const Ipv4& address);

}  // namespace kovo_net::netplay::code
