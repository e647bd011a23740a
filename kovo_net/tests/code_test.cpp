// Join codes: the worked codes both ways, the reading rules and the public-address ranges.
#include "kovo_net/netplay/code.hpp"

#include <gtest/gtest.h>

namespace code_test {
namespace {

namespace code = kovo_net::netplay::code;
using code::Ipv4;

TEST(JoinCode, EncodesTheWorkedAddresses) {
  // Each symbol carries five bits, highest first. Port 7375 is left out, so the 32-bit address
  // alone fills seven symbols: 0xCB007107 splits into 3, 5, 16, 0, 28, 8, 7, written 35G0-W87.
  EXPECT_EQ(code::encode({203, 0, 113, 7}, 7375), "35G0-W87");
  // Another port takes ten symbols: 48 bits, the address above the 16-bit port.
  EXPECT_EQ(code::encode({203, 0, 113, 7}, 7000), "6B01-RGE6TR");
  EXPECT_EQ(code::encode({255, 255, 255, 255}, 7375), "3ZZZ-ZZZ");
  // The first symbol has only three bits to carry here and two in the short form, so 7 and 3 are
  // the highest it can be.
  EXPECT_EQ(code::encode({255, 255, 255, 255}, 65535), "7ZZZ-ZZZZZZ");
  // 40000 sets the port's top bit, which shares a symbol with the address's low four bits.
  for (const std::uint16_t port : {std::uint16_t{1}, std::uint16_t{7375}, std::uint16_t{40000}}) {
    const Ipv4 a{81, 2, 200, 9};
    EXPECT_EQ(code::decode(code::encode(a, port)), (std::pair{a, port})) << port;
  }
}

TEST(JoinCode, ReadsWhatPeopleType) {
  const std::pair<Ipv4, std::uint16_t> home{{203, 0, 113, 7}, 7375};
  struct Case {
    const char* text;
    std::optional<std::pair<Ipv4, std::uint16_t>> read;
  };
  const std::vector<Case> cases{
      {"35g0w87", home},
      {"35G0 W87", home},
      {"3-5-G-0-W-8-7", home},
      {"35GO-W87", home},
      {"6B01-RGE6TR", std::pair{Ipv4{203, 0, 113, 7}, std::uint16_t{7000}}},
      {"0000-00I", std::pair{Ipv4{0, 0, 0, 1}, std::uint16_t{7375}}},
      {"0000-00l", std::pair{Ipv4{0, 0, 0, 1}, std::uint16_t{7375}}},
      {"0000-001", std::pair{Ipv4{0, 0, 0, 1}, std::uint16_t{7375}}},
      {"35G0-W8U", std::nullopt},
      {"35G0-W8", std::nullopt},
      {"35G0-W870", std::nullopt},
      {"", std::nullopt},
      {" - -- ", std::nullopt},
      {"0000-000", std::nullopt},
      {"4000-000", std::nullopt},
      {"35G0-W87!", std::nullopt},
      {"35G0-W8\xC3\xA9", std::nullopt},
      {"0000-000001", std::nullopt},   // address 0
      {"0000-100000", std::nullopt},   // port 0
      {"8000-000001", std::nullopt},   // past 48 bits
      {"35G0-W870000", std::nullopt},  // eleven symbols
      {"0000-0020TQ", std::pair{Ipv4{0, 0, 0, 1}, std::uint16_t{0x0357}}},
      {"6B01-RGE76F", home},  // ten symbols for the default port read too
  };
  for (const Case& c : cases) EXPECT_EQ(code::decode(c.text), c.read) << c.text;
}

TEST(JoinCode, PublicAddressesLeaveOutThePrivateAndSpecialRanges) {
  // Neighbours pin the range edges: 100.64 to 100.127 and 172.16 to 172.31 are refused, the
  // addresses just outside pass. A leading 0 alone doesn't refuse an address.
  const std::vector<std::pair<Ipv4, bool>> cases{
      {{100, 63, 255, 255}, true},   {{100, 128, 0, 0}, true},     {{100, 64, 0, 1}, false},
      {{100, 127, 255, 255}, false}, {{172, 15, 0, 1}, true},      {{172, 32, 0, 1}, true},
      {{172, 16, 0, 1}, false},      {{172, 31, 255, 255}, false}, {{169, 254, 1, 1}, false},
      {{169, 253, 1, 1}, true},      {{0, 0, 0, 0}, false},        {{0, 1, 2, 3}, true},
      {{255, 255, 255, 255}, false}, {{10, 9, 8, 7}, false},       {{127, 0, 0, 1}, false},
      {{192, 168, 4, 4}, false},     {{192, 169, 0, 1}, true},     {{224, 0, 0, 1}, true},
      {{203, 0, 113, 7}, true},
  };
  // The casts print the octets as numbers, not characters.
  for (const auto& [a, open] : cases)
    EXPECT_EQ(code::is_public(a), open)
        << int(a[0]) << "." << int(a[1]) << "." << int(a[2]) << "." << int(a[3]);
}

}  // namespace
}  // namespace code_test
