/*
 * Checks what a disc's header and file table declare and reads those parts through an Image.
 * Disc::open validates the place and size of the file table and keeps the header; fst_bytes and
 * dol later take their offsets from that kept copy. The bytes from fst_bytes are meant for
 * Fst::parse, which proves that the node table fits, so node can index without a check of its own
 * and name can find where the names begin. Sizes are tested against fixed caps, the image's budget
 * and the disc before a buffer is allocated.
 */
#include "kovo_assets/gamecube/gcn/disc.hpp"

#include <algorithm>

#include "kovo_assets/io/bytes.hpp"

namespace kovo_assets::gcn {

namespace {

constexpr std::size_t kNode = 12;
constexpr std::size_t kDolHeader = 0x100;
constexpr std::size_t kDolSections = 18;

// Compares by subtraction so that huge values cannot wrap. With size 0x100, 0xF0+0x20 fails
// because 0x20 > 0x10, while an empty range at 0x100 itself fits.
bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

}  // namespace

Result<Fst> Fst::parse(std::vector<std::uint8_t> bytes) {
  if (bytes.size() < kNode) return fault("file table of {} bytes holds no root", bytes.size());
  if (bytes[0] != Node::Folder) return fault("root node is not a folder");
  // The root's third word is the total node count, itself included, so zero is impossible in a
  // valid table.
  const std::uint32_t count = bytes::load_u32_be(bytes.data() + 8);
  if (count == 0 || count > bytes.size() / kNode)
    return fault("{} nodes do not fit in {} bytes", count, bytes.size());
  return Fst(std::move(bytes), count);
}

// Precondition: index < count(). Nothing is checked here; parse has shown that count() records of
// 12 bytes lie inside bytes_.
Node Fst::node(std::size_t index) const {
  const std::uint8_t* p = bytes_.data() + kNode * index;
  // The first word holds the kind in its top byte and the name offset below it: bytes 01 00 01 2C
  // give kind 1 and name offset 0x12C.
  return Node{p[0], bytes::load_u32_be(p) & 0xFFFFFF, bytes::load_u32_be(p + 4), bytes::load_u32_be(p + 8)};
}

Result<std::string> Fst::name(const Node& node) const {
  const std::size_t names = kNode * count_;
  // Cannot wrap, since parse accepted no count whose nodes exceed the buffer.
  const std::size_t table = bytes_.size() - names;
  if (node.name_offset >= table)
    return fault("name offset {:#x} outside the names ({:#x})", node.name_offset, table);
  const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(names + node.name_offset);
  // The search stops at 256 bytes or at the end of the names, whichever comes first. The NUL must
  // lie in that window, so a name has at most 255 characters.
  const auto end = begin + static_cast<std::ptrdiff_t>(std::min(kMaxName, table - node.name_offset));
  const auto nul = std::find(begin, end, 0);
  if (nul == end) return fault("name at {:#x} not ended within 256 bytes", node.name_offset);
  return bytes::latin1(std::span(&*begin, static_cast<std::size_t>(nul - begin)));
}

Result<Disc> Disc::open(Image image) {
  std::array<std::uint8_t, kHeaderSize> header{};
  if (image.size() < kHeaderSize) return fault("disc of {:#x} bytes has no header", image.size());
  if (auto r = image.read(0, header); !r) return tl::unexpected(r.error());
  const std::uint32_t fst_offset = bytes::load_u32_be(header.data() + 0x424);
  const std::uint32_t fst_size = bytes::load_u32_be(header.data() + 0x428);
  if (fst_size > kMaxFstSize) return fault("file table of {} bytes too large", fst_size);
  // The table gets a 1/64 share: a budget of 640 MiB allows 10 MiB, even though the fixed cap is
  // 16 MiB.
  if (fst_size > image.budget() / kFstShare) {
    return fault("file table of {} bytes too large for an image file of {:#x} bytes", fst_size,
                 image.file_size());
  }
  if (!fits(fst_offset, fst_size, image.size())) {
    return fault("file table at {:#x}+{:#x} lies past the end of the disc ({:#x})", fst_offset, fst_size,
                 image.size());
  }
  return Disc(std::move(image), header);
}

Result<std::vector<std::uint8_t>> Disc::fst_bytes() {
  // Checked against the disc when it was opened.
  std::vector<std::uint8_t> out(bytes::load_u32_be(header_.data() + 0x428));
  if (auto r = image_.read(bytes::load_u32_be(header_.data() + 0x424), out); !r)
    return tl::unexpected(r.error());
  return out;
}

Result<std::vector<std::uint8_t>> Disc::dol() {
  const std::uint64_t offset = bytes::load_u32_be(header_.data() + 0x420);
  // The header alone is checked first, because the full size is known only after its section table
  // has been read.
  if (!fits(offset, kDolHeader, image_.size())) {
    return fault("main executable at {:#x} lies past the end of the disc ({:#x})", offset, image_.size());
  }
  std::array<std::uint8_t, kDolHeader> head{};
  if (auto r = image_.read(offset, head); !r) return tl::unexpected(r.error());
  std::uint64_t size = kDolHeader;
  for (std::size_t i = 0; i < kDolSections; ++i) {
    const std::uint64_t at = bytes::load_u32_be(head.data() + 4 * i);
    const std::uint64_t length = bytes::load_u32_be(head.data() + 0x90 + 4 * i);
    // Empty sections are skipped so that a leftover offset cannot stretch the file. Sections
    // 0x100+0x2000 and 0x2100+0x400 give a size of 0x2500. The 64-bit sum cannot wrap.
    if (length != 0) size = std::max(size, at + length);
  }
  if (size > kMaxDolSize) return fault("main executable of {} bytes too large", size);
  if (size > read_limit()) {
    return fault("main executable of {} bytes too large for an image file of {:#x} bytes", size,
                 image_.file_size());
  }
  if (!fits(offset, size, image_.size())) {
    return fault("main executable at {:#x}+{:#x} lies past the end of the disc ({:#x})", offset, size,
                 image_.size());
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
  if (auto r = image_.read(offset, out); !r) return tl::unexpected(r.error());
  return out;
}

Result<std::vector<std::uint8_t>> Disc::read_file(const FileNode& file, std::uint64_t offset,
                                                  std::uint64_t length) {
  // The caller may have built the FileNode from an unchecked table entry, so its place is tested
  // on every read. Together with the range check below, this also keeps file.offset + offset from
  // wrapping.
  if (!fits(file.offset, file.length, image_.size())) {
    return fault("file at {:#x}+{:#x} lies past the end of the disc ({:#x})", file.offset, file.length,
                 image_.size());
  }
  if (!fits(offset, length, file.length))
    return fault("read of {:#x}+{:#x} past the end of a {:#x}-byte file", offset, length, file.length);
  if (length > read_limit()) {
    return fault("read of {:#x} bytes too large for an image file of {:#x} bytes", length,
                 image_.file_size());
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(length));
  if (auto r = image_.read(file.offset + offset, out); !r) return tl::unexpected(r.error());
  return out;
}

}  // namespace kovo_assets::gcn
