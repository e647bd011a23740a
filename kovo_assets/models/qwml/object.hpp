// The console's model containers: 32-bit little-endian ELF relocatable objects. Models,
// skeletons, morphs and animation banks are all compiled data objects whose structures live in
// `.data`, are found by symbol name, and point at one another through relocations (the stored
// pointer words are addends, never addresses).
//
// Fields read (little-endian, offsets into the file):
//
//   offset  size  field                            rule
//   0       4     magic 7F 45 4C 46                must match
//   4       1     class                            1 (32-bit)
//   5       1     data encoding                    1 (little-endian)
//   32      4     section header table offset
//   46      2     section header entry size        40
//   48      2     section header count             1 to 256
//   50      2     section-name string table index  below the count
//
// Section header (40 bytes at table offset + 40 x i):
//
//   +0   4  name offset in the section-name table
//   +4   4  type: 1 program data, 2 symbol table, 9 relocations without addends; others ignored
//   +16  4  file offset of the contents
//   +20  4  size
//   +24  4  link (symbol table: its string table)
//   +28  4  info (relocations: the section they patch)
//
// Symbol (16 bytes): +0 name offset in the linked string table, +4 value, +14 u16 section index.
// Relocation (8 bytes): +0 location in the patched section, +4 info (symbol index in bits 8-31).
//
// Failures are Format errors: "not a 32-bit little-endian ELF object", "unexpected ELF section
// header layout", "ELF object has no .data section", "symbol table without strings",
// "relocation names a missing symbol"; every other failure is a byte reader's message.
//
// Work and memory stay within a small multiple of the object's size, however its headers share
// their tables: more symbols than one per 16 bytes of the object fail with "symbol tables
// overlap", more relocations of .data than one per 8 bytes with "relocation tables overlap", and
// symbol names longer in all than twice the object plus 64 KiB with "symbol names hold more than
// {limit} bytes" (the names are copied per symbol, so many symbols naming one long string would
// otherwise cost its length each).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::qwml {

// The NUL-terminated strings of one buffer, each byte scanned at most once however many offsets
// name overlapping strings (tails of one long string). Borrows the buffer.
class Strings {
 public:
  explicit Strings(bytes::Bytes buffer) : buffer_(buffer) {}
  // The bytes at `offset` up to the next NUL, without it; fails with the messages of bytes::cstr.
  [[nodiscard]] Result<bytes::Bytes> at(std::size_t offset);

 private:
  bytes::Bytes buffer_;
  // Runs scanned so far, disjoint: first byte -> the NUL ending the run (the buffer size: none).
  std::map<std::size_t, std::size_t> runs_;
};

struct Symbol {
  // The stored bytes as Latin-1 text (UTF-8 in memory).
  std::string name;
  // For a `.data` symbol its offset inside `data`.
  std::uint32_t value = 0;
  std::uint16_t section = 0;
};

// A parsed object. It borrows the caller's bytes (`data` points into them) and must not outlive
// them. The maps' iteration order means nothing; readers that need an order sort what they take.
struct Object {
  // Every symbol table's entries, tables in section order; entry 0 (the null symbol) included.
  std::vector<Symbol> symbols;
  bytes::Bytes data;
  // Location in `data` -> target offset in `data` (stored word + symbol value, wrapping), for
  // every relocation of `.data` against a symbol defined in `.data`. A later one at the same
  // location wins.
  std::unordered_map<std::uint32_t, std::uint32_t> pointers;
  // Location in `data` -> symbol index, for relocations of `.data` against undefined symbols.
  std::unordered_map<std::uint32_t, std::uint32_t> externals;
  // Section index of `.data`: a symbol belongs to `.data` when its section equals it.
  std::uint16_t data_section = 0;

  [[nodiscard]] static Result<Object> read(bytes::Bytes bytes);
};

}  // namespace kovo_assets::qwml
