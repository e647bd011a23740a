// A GameCube disc read through an Image: its header, file-system table and main executable, and
// exact-range reads of its files. Numbers big-endian.
//
// Header, 0x440 bytes at 0:
//   0x000   6    game id: four-character game code and two-character maker code
//   0x01C   4    magic C2 33 9F 3D
//   0x020   64   title (NUL-terminated; the field runs on, only 64 bytes are read)
//   0x420   4    offset of the main executable (DOL)
//   0x424   4    offset of the file-system table (FST)
//   0x428   4    size of the FST (at most 16 MiB, inside the disc)
//
// FST: node 0 is the root folder, its length field the number of nodes n; the names follow the
// n 12-byte nodes:
//   +0   1    kind: 0 file, 1 folder (any other kind is neither)
//   +1   3    name offset into the names
//   +4   4    file: offset on the disc; folder: index of the parent
//   +8   4    file: length; folder: the index one past its last descendant
// A name is Latin-1, one character per byte, ended by a NUL within 256 bytes.
//
// DOL header, 0x100 bytes: 18 section file offsets (7 text, 11 data) at 0x00, their sizes at
// 0x90. The executable's length is the largest section end (at least its header), at most
// 32 MiB, inside the disc.
//
// What the header and the FST declare is held to the image's budget (Image::budget) before any
// byte is allocated: one read of a file, and the executable, at most an eighth of it, the FST at
// most a sixty-fourth (its path index costs a small multiple of it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/gamecube/gcn/error.hpp"
#include "kovo_assets/gamecube/gcn/image.hpp"

namespace kovo_assets::gcn {

inline constexpr std::size_t kHeaderSize = 0x440;
inline constexpr std::uint32_t kMaxFstSize = 16u << 20;
inline constexpr std::uint64_t kMaxDolSize = 32u << 20;
inline constexpr std::size_t kMaxName = 256;
inline constexpr std::uint64_t kReadShare = 8;
inline constexpr std::uint64_t kFstShare = 64;

// Where a file lies on the disc.
struct FileNode {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  friend bool operator==(const FileNode&, const FileNode&) = default;
};

struct Node {
  enum Kind : std::uint8_t { File = 0, Folder = 1 };
  std::uint8_t kind = 0;
  std::uint32_t name_offset = 0;
  std::uint32_t offset = 0;  // file: disc offset; folder: parent index
  std::uint32_t length = 0;  // file: length; folder: end index
};

class Fst {
 public:
  // Fails with "file table of {} bytes holds no root", "root node is not a folder" or "{n} nodes
  // do not fit in {} bytes".
  [[nodiscard]] static Result<Fst> parse(std::vector<std::uint8_t> bytes);

  // Nodes, the root (node 0) included.
  [[nodiscard]] std::size_t count() const { return count_; }
  [[nodiscard]] Node node(std::size_t index) const;
  // UTF-8 of the Latin-1 name; "name offset {:#x} outside the names ({:#x})" or "name at {:#x}
  // not ended within 256 bytes".
  [[nodiscard]] Result<std::string> name(const Node& node) const;
  [[nodiscard]] std::size_t size() const { return bytes_.size(); }

 private:
  Fst(std::vector<std::uint8_t> bytes, std::size_t count) : bytes_(std::move(bytes)), count_(count) {}
  std::vector<std::uint8_t> bytes_;
  std::size_t count_ = 0;
};

class Disc {
 public:
  // Reads and checks the header: the disc magic, and the FST's place and size ("file table of {}
  // bytes too large", also when it passes the image's share).
  [[nodiscard]] static Result<Disc> open(Image image);

  [[nodiscard]] const std::array<std::uint8_t, kHeaderSize>& header() const { return header_; }
  // The FST's bytes, read anew at each call.
  [[nodiscard]] Result<std::vector<std::uint8_t>> fst_bytes();
  // The main executable, read anew at each call.
  [[nodiscard]] Result<std::vector<std::uint8_t>> dol();
  // `length` bytes from `offset` within a file. The file must lie inside the disc, the range
  // inside the file and the length within read_limit() ("read of {:#x} bytes too large for an
  // image file of {:#x} bytes"); nothing is allocated before all three are checked.
  [[nodiscard]] Result<std::vector<std::uint8_t>> read_file(const FileNode& file, std::uint64_t offset,
                                                            std::uint64_t length);
  // The most one read may ask for: an eighth of the image's budget.
  [[nodiscard]] std::uint64_t read_limit() const { return image_.budget() / kReadShare; }
  [[nodiscard]] Image& image() { return image_; }
  [[nodiscard]] const Image& image() const { return image_; }

 private:
  Disc(Image image, const std::array<std::uint8_t, kHeaderSize>& header)
      : image_(std::move(image)), header_(header) {}
  Image image_;
  std::array<std::uint8_t, kHeaderSize> header_{};
};

}  // namespace kovo_assets::gcn
