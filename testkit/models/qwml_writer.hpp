// A writer of the console's model containers for tests: 32-bit little-endian MIPS ELF relocatable
// objects with a `.data` section, a symbol table and the relocations of `.data`, laid out as a
// compiler would write them (binutils' readelf reads them without complaint).
//
//   kovo_testkit::ObjectBuilder b;
//   b.data().u32_le(0).u32_le(0);                       // .data contents
//   auto table = b.symbol("__Table:::a", 0);            // a global object in .data at offset 0
//   b.pointer(4, 0);                                    // the word at 4 points at offset 0
//   std::vector<std::uint8_t> elf = b.build().bytes;
//
// Sections, in index order: 0 null, 1 .text, 2 .data, 3 .rel.data, 4 .symtab, 5 .strtab,
// 6 .shstrtab, then any extra sections. Symbols: 0 null, 1 the local section symbol of .data
// (value 0), then those added, in order. File layout: ELF header, the sections' contents in index
// order (each 4-aligned, .data 16-aligned), then the section header table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/bytes/writer.hpp"

namespace kovo_testkit {

inline constexpr std::uint16_t kQwmlText = 1;
inline constexpr std::uint16_t kQwmlData = 2;
inline constexpr std::uint16_t kQwmlRelData = 3;
inline constexpr std::uint16_t kQwmlSymtab = 4;
inline constexpr std::uint16_t kQwmlStrtab = 5;
inline constexpr std::uint16_t kQwmlShstrtab = 6;
inline constexpr std::uint16_t kQwmlSections = 7;
// The local section symbol of .data, value 0.
inline constexpr std::uint32_t kQwmlDataSymbol = 1;
// MIPS relocation of a whole 32-bit word.
inline constexpr std::uint8_t kRMips32 = 2;

struct BuiltObject {
  std::vector<std::uint8_t> bytes;
  // File offsets: the section header table and the contents of the standard sections.
  std::size_t section_table = 0;
  std::size_t data = 0;
  std::size_t relocations = 0;
  std::size_t symbols = 0;
  std::size_t strings = 0;

  [[nodiscard]] std::size_t section_header(std::size_t index) const { return section_table + 40 * index; }
  // Overwrite a little-endian field of the file.
  void patch_u32(std::size_t at, std::uint32_t v);
  void patch_u16(std::size_t at, std::uint16_t v);
};

class ObjectBuilder {
 public:
  ObjectBuilder();

  // The contents of .data.
  Writer& data() { return data_; }
  const Writer& data() const { return data_; }

  // A global symbol (an object in .data unless `section` says otherwise); gives its index.
  std::uint32_t symbol(std::string_view name, std::uint32_t value, std::uint16_t section = kQwmlData);
  // An undefined global symbol (section 0).
  std::uint32_t undefined(std::string_view name);
  // A word relocation at `location` of .data against `symbol`; the word stored there is the addend.
  ObjectBuilder& relocate(std::uint32_t location, std::uint32_t symbol);
  // The word at `location` points at `target`: stores `target` there (little-endian) and relocates
  // it against the section symbol. Grows .data when `location` lies past its end.
  ObjectBuilder& pointer(std::uint32_t location, std::uint32_t target);

  // An extra section after the standard ones (index 7 on); gives its index.
  std::uint16_t section(std::string_view name, std::uint32_t type, std::vector<std::uint8_t> contents,
                        std::uint32_t link = 0, std::uint32_t info = 0, std::uint32_t entry_size = 0);
  // The name and type of the data section (".data" and 1 unless changed).
  ObjectBuilder& data_section(std::string_view name, std::uint32_t type);

  [[nodiscard]] BuiltObject build() const;

 private:
  struct Sym {
    std::string name;
    std::uint32_t value;
    std::uint16_t section;
    std::uint8_t info;
  };
  struct Rel {
    std::uint32_t location;
    std::uint32_t symbol;
  };
  struct Extra {
    std::string name;
    std::uint32_t type, link, info, entry_size;
    std::vector<std::uint8_t> contents;
  };

  Writer data_;
  std::vector<Sym> symbols_;
  std::vector<Rel> relocations_;
  std::vector<Extra> extra_;
  std::string data_name_ = ".data";
  std::uint32_t data_type_ = 1;
};

}  // namespace kovo_testkit
