/*
 * Collects program headers and their bytes, lets callers patch those bytes by virtual address, and
 * lays everything out as an ELF file in build(). File offsets do not exist until then, so the
 * put_* calls work on the segments' own vectors through at(). A segment must therefore be added
 * before anything is written into it. The header knobs only store values that build() reads, and
 * since build() is const, a builder can be changed and built again.
 */
#include "testkit/executable/elf_writer.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

#include "testkit/bytes/writer.hpp"

#include <fmt/format.h>

namespace kovo_testkit {

namespace {

// The sizes the 32-bit ELF format gives its file header and one program header entry.
constexpr std::size_t kHeaderSize = 52;
constexpr std::size_t kEntrySize = 32;
constexpr std::size_t kSegmentAlign = 16;

}  // namespace

ElfBuilder& ElfBuilder::segment(std::uint32_t address, std::vector<std::uint8_t> data,
                                std::uint32_t memory_size) {
  Header h;
  h.type = kElfLoad;
  h.address = address;
  // Taken before the data is moved out. The default memory size of 0 becomes the data's size, so
  // memory is never smaller than the file bytes.
  h.memory_size = std::max<std::uint32_t>(memory_size, static_cast<std::uint32_t>(data.size()));
  h.data = std::move(data);
  headers_.push_back(std::move(h));
  return *this;
}

ElfBuilder& ElfBuilder::zero_segment(std::uint32_t address, std::size_t size, std::uint32_t memory_size) {
  return segment(address, std::vector<std::uint8_t>(size), memory_size);
}

ElfBuilder& ElfBuilder::other(std::uint32_t type, std::vector<std::uint8_t> data, std::uint32_t address) {
  Header h;
  h.type = type;
  h.address = address;
  h.memory_size = static_cast<std::uint32_t>(data.size());
  h.data = std::move(data);
  headers_.push_back(std::move(h));
  return *this;
}

ElfBuilder& ElfBuilder::raw_header(std::uint32_t type, std::uint32_t file_offset, std::uint32_t address,
                                   std::uint32_t file_size) {
  Header h;
  h.type = type;
  h.address = address;
  // Having raw_offset set is what marks a header as raw: at() passes over it, and build() neither
  // places bytes for it nor moves later segments.
  h.raw_offset = file_offset;
  h.raw_size = file_size;
  h.memory_size = file_size;
  headers_.push_back(std::move(h));
  return *this;
}

ElfBuilder& ElfBuilder::alias(std::uint32_t address, std::uint32_t of, std::uint32_t size) {
  // Offset 0 is a placeholder that build() replaces once the target's offset is known. A range
  // that no segment holds is therefore reported by build(), not here.
  raw_header(kElfLoad, 0, address, size);
  headers_.back().alias_of = of;
  return *this;
}

// Finds the first suitable segment in the order added, so where segments overlap, the earlier one
// receives the write. Only file bytes count: an address in a memory-only tail throws.
std::uint8_t* ElfBuilder::at(std::uint32_t address, std::size_t n) {
  for (Header& h : headers_) {
    // Headers above the address are skipped before the subtraction below, which would otherwise
    // wrap.
    if (h.type != kElfLoad || h.raw_offset || h.address > address) continue;
    const std::size_t delta = address - h.address;
    // Comparing n with the bytes left avoids an overflowing sum. In a 0x1000-byte segment at
    // 0x100000, four bytes at 0x100FFE fail, as only two are left.
    if (delta <= h.data.size() && n <= h.data.size() - delta) return h.data.data() + delta;
  }
  throw std::out_of_range(fmt::format("ElfBuilder: no segment holds {:#x}+{}", address, n));
}

ElfBuilder& ElfBuilder::put_u8(std::uint32_t address, std::uint8_t value) {
  *at(address, 1) = value;
  return *this;
}

ElfBuilder& ElfBuilder::put_u16(std::uint32_t address, std::uint16_t value) {
  std::uint8_t* p = at(address, 2);
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  return *this;
}

ElfBuilder& ElfBuilder::put_u32(std::uint32_t address, std::uint32_t value) {
  std::uint8_t* p = at(address, 4);
  // Least significant byte first, whatever the host's order: 0x3C081234 is stored as 34 12 08 3C.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return *this;
}

ElfBuilder& ElfBuilder::put_f32(std::uint32_t address, float value) {
  // Stores the float's bit pattern, with no numeric conversion.
  return put_u32(address, std::bit_cast<std::uint32_t>(value));
}

ElfBuilder& ElfBuilder::put_words(std::uint32_t address, std::span<const std::uint32_t> words) {
  at(address, 4 * words.size());  // the whole run in one segment, checked before writing any
  for (std::size_t i = 0; i < words.size(); ++i)
    put_u32(address + static_cast<std::uint32_t>(4 * i), words[i]);
  return *this;
}

ElfBuilder& ElfBuilder::put_bytes(std::uint32_t address, std::span<const std::uint8_t> data) {
  std::copy(data.begin(), data.end(), at(address, data.size()));
  return *this;
}

ElfBuilder& ElfBuilder::put_cstr(std::uint32_t address, std::string_view text) {
  // The terminator must fit in the segment too, so "dunk" needs five bytes.
  std::uint8_t* p = at(address, text.size() + 1);
  std::copy(text.begin(), text.end(), p);
  p[text.size()] = 0;
  return *this;
}

ElfBuilder& ElfBuilder::ident_class(std::uint8_t value) {
  class_ = value;
  return *this;
}
ElfBuilder& ElfBuilder::ident_data(std::uint8_t value) {
  data_ = value;
  return *this;
}
ElfBuilder& ElfBuilder::machine(std::uint16_t value) {
  machine_ = value;
  return *this;
}
ElfBuilder& ElfBuilder::entry_size(std::uint16_t value) {
  entry_size_ = value;
  return *this;
}
// Kept as an optional, like the table offset, so that a declared 0 differs from leaving the field
// to build().
ElfBuilder& ElfBuilder::count(std::uint16_t value) {
  count_ = value;
  return *this;
}
ElfBuilder& ElfBuilder::table_offset(std::uint32_t value) {
  table_offset_ = value;
  return *this;
}
ElfBuilder& ElfBuilder::truncate(std::size_t size) {
  truncate_ = size;
  return *this;
}
ElfBuilder& ElfBuilder::entry(std::uint32_t address) {
  entry_ = address;
  return *this;
}

// Works in passes: assign file offsets, resolve aliases against them, choose the entry point, then
// write the header, the table and the segment bytes. The offsets vector runs parallel to headers_,
// so both must keep the same order and length.
std::vector<std::uint8_t> ElfBuilder::build() const {
  // A declared size of 40 spaces the entries 40 bytes apart; one of 16 still leaves 32, so entries
  // never overlap.
  const std::size_t stride = std::max<std::size_t>(entry_size_, kEntrySize);
  const std::size_t table = kHeaderSize;

  // Where each header's bytes go: after the table, aligned.
  std::vector<std::uint32_t> offsets;
  std::size_t end = table + stride * headers_.size();
  for (const Header& h : headers_) {
    if (h.raw_offset) {
      offsets.push_back(*h.raw_offset);
      continue;
    }
    // Rounds up to the alignment. With three headers the table ends at 52 + 96 = 148, so the first
    // segment starts at 160.
    end = (end + kSegmentAlign - 1) / kSegmentAlign * kSegmentAlign;
    offsets.push_back(static_cast<std::uint32_t>(end));
    end += h.data.size();
  }

  // A second pass, because an alias needs the final offset of its target.
  for (std::size_t i = 0; i < headers_.size(); ++i) {
    const Header& a = headers_[i];
    if (!a.alias_of) continue;
    const std::uint32_t of = *a.alias_of;
    std::size_t k = 0;
    // Skips raw headers, other aliases included, and segments that do not hold the whole range.
    // The address test must come first, since it keeps the subtraction from wrapping.
    while (k < headers_.size() &&
           (headers_[k].raw_offset || headers_[k].type != kElfLoad || headers_[k].address > of ||
            of - headers_[k].address + std::size_t{a.raw_size} > headers_[k].data.size())) {
      ++k;
    }
    if (k == headers_.size())
      throw std::out_of_range(fmt::format("ElfBuilder: no segment to alias at {:#x}", of));
    // With a segment at 0x100000 placed at offset 160, an alias of 0x100010 gets 176.
    offsets[i] = offsets[k] + (of - headers_[k].address);
  }

  std::uint32_t entry_point = 0;
  if (entry_) {
    entry_point = *entry_;
  } else {
    // Only the type is tested, so a loadable raw header or alias can supply the entry point. With
    // no loadable header it stays 0.
    auto load =
        std::find_if(headers_.begin(), headers_.end(), [](const Header& h) { return h.type == kElfLoad; });
    if (load != headers_.end()) entry_point = load->address;
  }

  // Identification: magic, class, data, version 1, System V ABI, padding.
  const std::uint8_t ident[16] = {0x7F, 'E', 'L', 'F', class_, data_, 1, 0};
  Writer w;
  w.raw(ident);
  w.u16_le(2)  // type: executable
      .u16_le(machine_)
      .u32_le(1)  // version
      .u32_le(entry_point)
      .u32_le(table_offset_.value_or(static_cast<std::uint32_t>(table)))
      .u32_le(0)  // section header table: none
      .u32_le(0)  // flags
      .u16_le(kHeaderSize)
      .u16_le(entry_size_)
      .u16_le(count_.value_or(static_cast<std::uint16_t>(headers_.size())))
      .u16_le(40)  // section header entry size
      .u16_le(0)   // section header count
      .u16_le(0);  // section name table index

  for (std::size_t i = 0; i < headers_.size(); ++i) {
    const Header& h = headers_[i];
    const std::uint32_t file_size = h.raw_offset ? h.raw_size : static_cast<std::uint32_t>(h.data.size());
    w.u32_le(h.type)
        .u32_le(offsets[i])
        .u32_le(h.address)  // virtual address
        .u32_le(h.address)  // physical address
        .u32_le(file_size)
        .u32_le(h.memory_size)
        .u32_le(7)  // flags: read, write, execute
        .u32_le(kSegmentAlign)
        .fill(stride - kEntrySize);
  }
  // Placed offsets rise in header order, so padding forward to each one is enough.
  for (std::size_t i = 0; i < headers_.size(); ++i) {
    if (headers_[i].raw_offset) continue;
    w.pad_to(offsets[i]).raw(headers_[i].data);
  }

  std::vector<std::uint8_t> out = std::move(w.bytes());
  // Cutting comes last, so the headers still describe the full file. A limit above the file's size
  // changes nothing.
  if (truncate_ && out.size() > *truncate_) out.resize(*truncate_);
  return out;
}

}  // namespace kovo_testkit
