// SHA-256 digests (through OpenSSL): the roster mod identity, the executable's fingerprint and
// the disc data's fingerprint all hash with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct evp_md_ctx_st;

namespace kovo_assets::sha256 {

using Digest = std::array<std::uint8_t, 32>;

// A digest fed piece by piece. A failure inside the library (never expected for in-memory data)
// is a broken invariant: it throws kovo_base::Panic.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  void update(const void* data, std::size_t size);
  // The digest of everything fed so far; feed nothing more afterwards.
  [[nodiscard]] Digest finish();

 private:
  evp_md_ctx_st* ctx_;
};

// The digest of one byte string.
[[nodiscard]] Digest digest(std::span<const std::uint8_t> bytes);

}  // namespace kovo_assets::sha256
