/*
 * Runs SHA-256 through one OpenSSL context per object, set up on construction, fed by update() and
 * closed by finish(); digest() does all three for one buffer.
 */
#include "kovo_assets/io/sha256.hpp"

#include "base/panic.hpp"

#include <openssl/evp.h>

namespace kovo_assets::sha256 {

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (ctx_ == nullptr || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) {
    // The destructor does not run when a constructor throws, so the context is freed here; freeing
    // null does nothing.
    EVP_MD_CTX_free(ctx_);
    throw kovo_base::Panic("SHA-256 unavailable");
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::update(std::span<const std::uint8_t> bytes) { update(bytes.data(), bytes.size()); }

void Sha256::update(const void* data, std::size_t size) {
  // An empty span may hold a null pointer, so zero bytes skip OpenSSL and leave the digest
  // unchanged.
  if (size != 0 && EVP_DigestUpdate(ctx_, data, size) != 1) throw kovo_base::Panic("SHA-256 update failed");
}

Digest Sha256::finish() {
  Digest out{};
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx_, out.data(), &n) != 1 || n != out.size())
    throw kovo_base::Panic("SHA-256 failed");
  return out;
}

Digest digest(std::span<const std::uint8_t> bytes) {
  Sha256 sha;
  sha.update(bytes);
  return sha.finish();
}

}  // namespace kovo_assets::sha256
