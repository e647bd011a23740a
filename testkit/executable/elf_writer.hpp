// A writer of little-endian 32-bit MIPS ELF executables for tests: the console executable's
// tables, strings and code words placed at the console's own virtual addresses.
//
//   kovo_testkit::ElfBuilder b;
//   b.zero_segment(0x100000, 0x1000)                 // loadable, 4 KiB of zeros at 0x100000
//    .put_u32(0x100010, 0x3c081234)                  // a code word
//    .put_cstr(0x100100, "dunk");                    // a string
//   b.segment(0x400000, {1, 2, 3}, 0x100);           // 3 file bytes, 0x100 bytes in memory
//   std::vector<std::uint8_t> elf = b.build();
//
// Layout of the file: the 52-byte ELF header, the program header table right after it (one entry
// per segment or header added, in the order added), then each segment's bytes 16-byte aligned.
// No section headers are written. The header knobs (class, data, machine, entry size, count,
// table offset, truncation) make the malformed files of the reader's failure tests; they change
// only the field they name, the rest of the file is laid out as usual.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kovo_testkit {

// Program header types.
inline constexpr std::uint32_t kElfLoad = 1;
inline constexpr std::uint32_t kElfNote = 4;
inline constexpr std::uint32_t kElfMipsReginfo = 0x70000000;

class ElfBuilder {
 public:
  // ---- program headers, in file order ----

  // A loadable segment holding `data` at `address`. A `memory_size` above the data's size gives
  // it a memory-only tail (memory size > file size).
  ElfBuilder& segment(std::uint32_t address, std::vector<std::uint8_t> data, std::uint32_t memory_size = 0);
  // A loadable segment of `size` zero bytes, to be filled with the put_* calls.
  ElfBuilder& zero_segment(std::uint32_t address, std::size_t size, std::uint32_t memory_size = 0);
  // A header of another type (note, register info, ...) with its own bytes in the file.
  ElfBuilder& other(std::uint32_t type, std::vector<std::uint8_t> data = {}, std::uint32_t address = 0);
  // A header written exactly as given with no bytes behind it, e.g. one pointing past the file.
  ElfBuilder& raw_header(std::uint32_t type, std::uint32_t file_offset, std::uint32_t address,
                         std::uint32_t file_size);

  // A loadable header mapping, at `address` too, the file bytes that hold [of, of + size) of an
  // earlier segment (added with segment/zero_segment): segments that alias one another. Written
  // with no bytes of its own; put_* calls never write through it.
  ElfBuilder& alias(std::uint32_t address, std::uint32_t of, std::uint32_t size);

  // ---- contents by virtual address ----
  // Each writes into the first loadable segment (added with segment/zero_segment) whose bytes hold
  // the whole range; throws std::out_of_range when none does.
  ElfBuilder& put_u8(std::uint32_t address, std::uint8_t value);
  ElfBuilder& put_u16(std::uint32_t address, std::uint16_t value);
  ElfBuilder& put_u32(std::uint32_t address, std::uint32_t value);
  ElfBuilder& put_f32(std::uint32_t address, float value);
  ElfBuilder& put_words(std::uint32_t address, std::span<const std::uint32_t> words);
  ElfBuilder& put_bytes(std::uint32_t address, std::span<const std::uint8_t> data);
  // The text followed by a zero byte.
  ElfBuilder& put_cstr(std::uint32_t address, std::string_view text);

  // ---- header knobs for malformed files ----
  ElfBuilder& ident_class(std::uint8_t value);  // byte 4, normally 1
  ElfBuilder& ident_data(std::uint8_t value);   // byte 5, normally 1
  ElfBuilder& machine(std::uint16_t value);     // normally 8
  // The declared entry size; the table's stride is max(value, 32), so a small value changes only
  // the field.
  ElfBuilder& entry_size(std::uint16_t value);
  // The declared entry count, in place of the number of headers added.
  ElfBuilder& count(std::uint16_t value);
  // The declared table offset, in place of 52.
  ElfBuilder& table_offset(std::uint32_t value);
  // Cuts the built file to at most `size` bytes.
  ElfBuilder& truncate(std::size_t size);
  // The entry point field; normally the first loadable segment's address.
  ElfBuilder& entry(std::uint32_t address);

  // The file.
  [[nodiscard]] std::vector<std::uint8_t> build() const;

 private:
  struct Header {
    std::uint32_t type = kElfLoad;
    std::uint32_t address = 0;
    std::vector<std::uint8_t> data;
    std::uint32_t memory_size = 0;
    // Set for raw headers: the fields are written as given and `data` is not placed.
    std::optional<std::uint32_t> raw_offset;
    std::uint32_t raw_size = 0;
    // Set for aliases: the virtual address whose file bytes this header maps.
    std::optional<std::uint32_t> alias_of;
  };

  std::uint8_t* at(std::uint32_t address, std::size_t n);

  std::vector<Header> headers_;
  std::uint8_t class_ = 1;
  std::uint8_t data_ = 1;
  std::uint16_t machine_ = 8;
  std::uint16_t entry_size_ = 32;
  std::optional<std::uint16_t> count_;
  std::optional<std::uint32_t> table_offset_;
  std::optional<std::size_t> truncate_;
  std::optional<std::uint32_t> entry_;
};

}  // namespace kovo_testkit
