/*
 * Checks the SHA-256 code against published digests, through both the one-call `digest` and the
 * incremental `update` and `finish`, comparing lowercase hex text.
 */
#include "kovo_assets/io/sha256.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace sha256_test {
namespace {

using namespace kovo_assets;

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string hex(const sha256::Digest& d) {
  std::string out;
  // Two hex digits and the terminating null that `snprintf` writes.
  char buf[3];
  for (std::uint8_t b : d) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
  }
  return out;
}

TEST(Sha256, GivesTheStandardDigests) {
  EXPECT_EQ(hex(sha256::digest({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex(sha256::digest(bytes_of("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A million bytes are exactly 15625 blocks of 64, so the padding falls in a block of its own.
  const std::vector<std::uint8_t> million(1000000, 'a');
  EXPECT_EQ(hex(sha256::digest(million)), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, PiecesHashAsTheWholeString) {
  const std::string_view text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  sha256::Sha256 sha;
  // The 56 bytes go in as 5, 0, 50 and 1; the empty update with a null pointer must leave the
  // state unchanged.
  sha.update(bytes_of(text.substr(0, 5)));
  sha.update(nullptr, 0);
  sha.update(text.data() + 5, 50);
  sha.update(bytes_of(text.substr(55)));
  EXPECT_EQ(hex(sha.finish()), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(sha256::digest(bytes_of(text)), sha256::digest(bytes_of(std::string(text))));
}

}  // namespace
}  // namespace sha256_test
