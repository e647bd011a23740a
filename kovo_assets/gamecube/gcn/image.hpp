// GameCube disc images: random access to a disc's bytes, whatever container holds them. The
// format is found by content, never by the file name:
//
//   plain    the disc as is (.iso, .gcm): magic C2 33 9F 3D at 0x1C
//   CISO     "CISO", block size u32 LE (32 KiB to 16 MiB), a 0x7FF8-byte block map (1 present,
//            0 absent), the present blocks from 0x8000 in map order; absent blocks read as zeros
//   WIA/RVZ  "WIA\1" / "RVZ\1": a hashed file head, a hashed disc struct holding the disc's first
//            0x80 bytes, compressed raw-data and group tables, and groups of `chunk_size` disc
//            bytes stored with the file's method (none, purge (WIA), bzip2, LZMA, LZMA2, zstd
//            (RVZ)); RVZ groups may be packed, their padding runs stored as generator seeds
//
// Refused, each with its own message: Wii discs in any container, GCZ images, anything else.
// Sizes taken from a header are checked before they are used: a compressed disc is at most
// 0x57058000 bytes (a whole GameCube disc), WIA chunks are multiples of 2 MiB and RVZ chunks also
// powers of two from 32 KiB, both at most 32 MiB, tables lie inside the file and every group
// decompresses into exactly its own size.
//
// Memory: a compressed image of a few kilobytes can stand for a whole disc of zeros, so nothing is
// sized by what the image declares alone. Every buffer the readers make for an image is held to a
// share of its budget, 64 MiB + 64 x the image file's size (`budget`): decoding one group at most
// an eighth (its stored bytes, its unpacked bytes and its output together), the decoded groups
// kept at most a sixteenth and at most 64 MiB in 8 groups (so the members of one archive read one
// after another decompress each group once), one read of a disc's file at most an eighth. Groups
// of zeros are never held: their reads are filled in place. A group is cached under its place on
// the disc and its length, so two stretches that name one group record never share its output.
//
// An Image has one reader state (file handle, group cache): a thread that reads a disc opens its
// own Image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "kovo_assets/gamecube/gcn/error.hpp"

namespace kovo_assets::gcn {

enum class Format { Plain, Ciso, Wia, Rvz };

// The largest disc a compressed image may stand for: a whole GameCube disc.
inline constexpr std::uint64_t kMaxDiscSize = 0x57058000;

// The house budget of an image file of `file_size` bytes: 64 MiB + 64 x its size, saturating.
[[nodiscard]] constexpr std::uint64_t budget_of(std::uint64_t file_size) {
  constexpr std::uint64_t kBase = std::uint64_t{64} << 20, kFactor = 64;
  if (file_size > (UINT64_MAX - kBase) / kFactor) return UINT64_MAX;
  return kBase + kFactor * file_size;
}

class Image {
 public:
  // Opens a regular file; its size is taken first and every later read is checked against it.
  [[nodiscard]] static Result<Image> open(const std::filesystem::path& path);
  // The same over image bytes held in memory (tests, fuzzing).
  [[nodiscard]] static Result<Image> from_bytes(std::vector<std::uint8_t> bytes);

  Image(Image&&) noexcept;
  Image& operator=(Image&&) noexcept;
  ~Image();

  [[nodiscard]] Format format() const;
  // Bytes of the disc the image stands for.
  [[nodiscard]] std::uint64_t size() const;
  // Bytes of the image file itself.
  [[nodiscard]] std::uint64_t file_size() const;
  // What reading this image may cost in memory: 64 MiB + 64 x file_size(), saturating.
  [[nodiscard]] std::uint64_t budget() const;
  // Exactly out.size() disc bytes from `offset`; "read of {n} bytes at {offset:#x} past the end
  // of the disc ({size:#x})" when the range is not inside the disc, or the container's error.
  [[nodiscard]] Result<void> read(std::uint64_t offset, std::span<std::uint8_t> out);

  struct Impl;

 private:
  explicit Image(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kovo_assets::gcn
