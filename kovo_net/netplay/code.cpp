/*
 * Turns an IPv4 address and port into a short code that people can type, and back. Encoding packs
 * both into one integer and writes it five bits per symbol; decoding rebuilds the integer and lets
 * the symbol count alone decide whether a port is included. A separate check tells whether an
 * address lies outside the private and other special ranges.
 */
#include "kovo_net/netplay/code.hpp"

#include "base/text.hpp"

namespace kovo_net::netplay::code {

namespace {

// A symbol's position is its value. I, L, O and U are absent; symbol() reads the first three as 1,
// 1 and 0 and refuses U.
constexpr std::string_view kSymbols = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr std::size_t kShort = 7;
constexpr std::size_t kLong = 10;

std::uint32_t to_u32(const Ipv4& a) {
  return (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) | a[3];
}

Ipv4 from_u32(std::uint64_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// The symbol value of one character, or -1 for a character that is no symbol.
int symbol(char32_t c) {
  if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
  if (c == 'O') return 0;
  if (c == 'I' || c == 'L') return 1;
  // Must precede the cast to char, which would cut U+0141 down to 'A'.
  if (c >= 0x80) return -1;
  const auto at = kSymbols.find(static_cast<char>(c));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::string encode(const Ipv4& address, std::uint16_t port) {
  const bool plain = port == kDefaultPort;
  const std::uint64_t value = plain ? to_u32(address) : (std::uint64_t{to_u32(address)} << 16) | port;
  const std::size_t count = plain ? kShort : kLong;
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i == 4) out += '-';
    out += kSymbols[(value >> (5 * (count - 1 - i))) & 31];
  }
  return out;
}

std::optional<std::pair<Ipv4, std::uint16_t>> decode(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t count = 0;
  for (const char32_t c : kovo_base::utf8_decode_lossy(text)) {
    if (c == ' ' || c == '-') continue;
    const int v = symbol(c);
    // The limit of ten symbols keeps value within 50 bits, so the shift never overflows.
    if (v < 0 || ++count > kLong) return std::nullopt;
    value = (value << 5) | static_cast<std::uint64_t>(v);
  }
  if (count == kShort) {
    // Seven symbols hold 35 bits, so a first symbol above 3 exceeds an address.
    if (value == 0 || value > 0xFFFFFFFFu) return std::nullopt;
    return std::pair{from_u32(value), kDefaultPort};
  }
  if (count == kLong) {
    // Ten symbols hold 50 bits but address and port fill 48, so the first symbol may be at most 7.
    if (value >> 48 != 0) return std::nullopt;
    const std::uint64_t address = value >> 16;
    const auto port = static_cast<std::uint16_t>(value & 0xFFFF);
    if (address == 0 || port == 0) return std::nullopt;
    return std::pair{from_u32(address), port};
  }
  return std::nullopt;
}

bool is_public(const Ipv4& a) {
  const std::uint32_t v = to_u32(a);
  const auto in = [v](std::uint32_t net, int bits) { return (v >> (32 - bits)) == (net >> (32 - bits)); };
  if (v == 0 || v == 0xFFFFFFFFu) return false;
  return !(in(0x0A000000, 8) || in(0x7F000000, 8) || in(0xA9FE0000, 16) || in(0xAC100000, 12) ||
           in(0xC0A80000, 16) || in(0x64400000, 10));
}

}  // namespace kovo_net::netplay::code
