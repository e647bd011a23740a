// The methods of WIA and RVZ images, each unpacking into an output of exactly known size.
//
//   0 none    the stored bytes are the output
//   1 purge   segments (offset u32, size u32, bytes) in ascending order, zeros between them, then
//             the SHA-1 of everything before it
//   2 bzip2, 3 LZMA (properties: lc/lp/pb byte, dictionary size u32 LE), 4 LZMA2 (properties:
//             one dictionary byte), 5 zstd
//
// A decompressor never writes past the output it is given and stops when it is full, so a group
// that claims more than its size costs no more than its size. The LZMA dictionaries are never
// larger than the output (no distance can reach further back).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "kovo_assets/gamecube/gcn/error.hpp"

namespace kovo_assets::gcn::detail {

enum class Method : std::uint32_t { None = 0, Purge = 1, Bzip2 = 2, Lzma = 3, Lzma2 = 4, Zstd = 5 };

class Decompressor {
 public:
  // Checks the method's properties ("LZMA properties ...").
  [[nodiscard]] static Result<Decompressor> make(Method method, std::span<const std::uint8_t> properties);

  Decompressor(Decompressor&&) noexcept;
  Decompressor& operator=(Decompressor&&) noexcept;
  ~Decompressor();

  [[nodiscard]] Method method() const { return method_; }
  // Fills `out` exactly from `in`; "... data ends before {n} bytes" when it holds less, or the
  // library's complaint.
  [[nodiscard]] Result<void> unpack(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

 private:
  struct Zstd;
  Decompressor(Method method, std::uint32_t dictionary, std::uint8_t lc, std::uint8_t lp, std::uint8_t pb);

  Method method_ = Method::None;
  std::uint32_t dictionary_ = 0;
  std::uint8_t lc_ = 0, lp_ = 0, pb_ = 0;
  std::unique_ptr<Zstd> zstd_;
};

// The SHA-1 of some bytes.
[[nodiscard]] std::array<std::uint8_t, 20> sha1(std::span<const std::uint8_t> bytes);

}  // namespace kovo_assets::gcn::detail
