/*
 * Collects symbols, relocations, extra sections and the bytes of .data, then serialises them into
 * one 32-bit ELF relocatable object. The adding methods append to lists or patch .data; file
 * offsets, string tables and headers are worked out in build(), which fills a header in memory as
 * it lays down each section and writes the table of them last. Symbol and section indices are
 * positions in those lists, so they stay valid as more is added. build() is const and keeps its
 * working buffers local, so it can be called again after further additions.
 */
#include "testkit/models/qwml_writer.hpp"

#include <stdexcept>

namespace kovo_testkit {

namespace {

constexpr std::uint8_t kLocal = 0, kGlobal = 1;
constexpr std::uint8_t kNoType = 0, kObject = 1, kSectionType = 3;

// The field order matches the ten words of an ELF section header, 40 bytes in all. A default one
// serves as the null section's entry.
struct Header {
  std::uint32_t name = 0, type = 0, flags = 0, address = 0, offset = 0, size = 0, link = 0, info = 0,
                align = 0, entry_size = 0;
};

}  // namespace

// The lowest byte goes first: 0x11223344 is stored as 44 33 22 11. at() throws std::out_of_range
// past the end, and by then the bytes before the end have been changed.
void BuiltObject::patch_u32(std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
void BuiltObject::patch_u16(std::size_t at, std::uint16_t v) {
  bytes.at(at) = static_cast<std::uint8_t>(v);
  bytes.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

ObjectBuilder::ObjectBuilder() {
  // These two take indices 0 and 1 before a caller can add anything, which is what makes
  // kQwmlDataSymbol hold. Both are local, and ELF wants locals ahead of globals.
  symbols_.push_back({"", 0, 0, 0});
  symbols_.push_back({"", 0, kQwmlData, static_cast<std::uint8_t>((kLocal << 4) | kSectionType)});
}

std::uint32_t ObjectBuilder::symbol(std::string_view name, std::uint32_t value, std::uint16_t section) {
  symbols_.push_back(
      {std::string(name), value, section, static_cast<std::uint8_t>((kGlobal << 4) | kObject)});
  return static_cast<std::uint32_t>(symbols_.size() - 1);
}

std::uint32_t ObjectBuilder::undefined(std::string_view name) {
  symbols_.push_back({std::string(name), 0, 0, static_cast<std::uint8_t>((kGlobal << 4) | kNoType)});
  return static_cast<std::uint32_t>(symbols_.size() - 1);
}

ObjectBuilder& ObjectBuilder::relocate(std::uint32_t location, std::uint32_t symbol) {
  relocations_.push_back({location, symbol});
  return *this;
}

ObjectBuilder& ObjectBuilder::pointer(std::uint32_t location, std::uint32_t target) {
  // The word must exist before it is patched. Widening `location` first keeps the sum from
  // wrapping at 32 bits where size_t is larger.
  data_.pad_to(std::size_t{location} + 4);
  data_.patch_u32_le(location, target);
  return relocate(location, kQwmlDataSymbol);
}

std::uint16_t ObjectBuilder::section(std::string_view name, std::uint32_t type,
                                     std::vector<std::uint8_t> contents, std::uint32_t link,
                                     std::uint32_t info, std::uint32_t entry_size) {
  extra_.push_back({std::string(name), type, link, info, entry_size, std::move(contents)});
  // Counted after the push: the first extra section gives 7 + 1 - 1 = 7.
  return static_cast<std::uint16_t>(kQwmlSections + extra_.size() - 1);
}

ObjectBuilder& ObjectBuilder::data_section(std::string_view name, std::uint32_t type) {
  data_name_ = std::string(name);
  data_type_ = type;
  return *this;
}

BuiltObject ObjectBuilder::build() const {
  // Section names.
  Writer names;
  // Offset 0 has to be an empty name, since the null section's header keeps name 0.
  names.u8(0);
  auto name_of = [&](std::string_view n) {
    const auto at = static_cast<std::uint32_t>(names.size());
    names.cstr(n);
    return at;
  };
  std::vector<Header> headers(kQwmlSections + extra_.size());
  headers[kQwmlText].name = name_of(".text");
  headers[kQwmlData].name = name_of(data_name_);
  headers[kQwmlRelData].name = name_of(".rel.data");
  headers[kQwmlSymtab].name = name_of(".symtab");
  headers[kQwmlStrtab].name = name_of(".strtab");
  headers[kQwmlShstrtab].name = name_of(".shstrtab");
  for (std::size_t i = 0; i < extra_.size(); ++i) headers[kQwmlSections + i].name = name_of(extra_[i].name);

  // Symbols and their names.
  Writer strings, symtab, rel;
  strings.u8(0);
  // Starts one past the last symbol, which is right when there is no global, and drops to the
  // first symbol whose binding, the high four bits of info, is not local. The info field of
  // .symtab must hold this boundary.
  std::uint32_t first_global = static_cast<std::uint32_t>(symbols_.size());
  for (std::size_t i = 0; i < symbols_.size(); ++i) {
    const Sym& s = symbols_[i];
    std::uint32_t name = 0;
    if (!s.name.empty()) {
      name = static_cast<std::uint32_t>(strings.size());
      strings.cstr(s.name);
    }
    if ((s.info >> 4) != kLocal && i < first_global) first_global = static_cast<std::uint32_t>(i);
    symtab.u32_le(name).u32_le(s.value).u32_le(s.section == kQwmlData && (s.info & 0xF) == kObject ? 4 : 0);
    symtab.u8(s.info).u8(0).u16_le(s.section);
  }
  // The symbol index sits above the type byte: symbol 1 gives 0x102.
  for (const Rel& r : relocations_) rel.u32_le(r.location).u32_le((r.symbol << 8) | kRMips32);

  // File: header, contents, section table.
  Writer out;
  out.u8(0x7F).text("ELF").u8(1).u8(1).u8(1).u8(0).fill(8);
  out.u16_le(1).u16_le(8).u32_le(1).u32_le(0).u32_le(0);
  // The table's place is unknown until the contents are written, so this field, at offset 32, is
  // patched afterwards.
  const std::size_t shoff_at = out.size();
  out.u32_le(0);
  // Flags: no reorder, o32 ABI, MIPS III, the console's R5900.
  out.u32_le(0x20921001);
  out.u16_le(52).u16_le(0).u16_le(0).u16_le(40).u16_le(static_cast<std::uint16_t>(headers.size()));
  out.u16_le(kQwmlShstrtab);

  BuiltObject built;
  // Notes where a section lands while writing it, so the order of calls is the order in the file.
  // After the 52-byte header, .text takes 52 to 68, and aligning to 16 puts .data at 80.
  auto place = [&](std::size_t index, const std::vector<std::uint8_t>& bytes, std::size_t align) {
    out.align(align);
    headers[index].offset = static_cast<std::uint32_t>(out.size());
    headers[index].size = static_cast<std::uint32_t>(bytes.size());
    headers[index].align = static_cast<std::uint32_t>(align);
    out.raw(bytes);
    return headers[index].offset;
  };
  const std::vector<std::uint8_t> text(16, 0);
  place(kQwmlText, text, 4);
  headers[kQwmlText].type = 1;
  headers[kQwmlText].flags = 6;
  built.data = place(kQwmlData, data_.bytes(), 16);
  headers[kQwmlData].type = data_type_;
  headers[kQwmlData].flags = 3;
  built.relocations = place(kQwmlRelData, rel.bytes(), 4);
  headers[kQwmlRelData].type = 9;
  // link names the symbol table that the entries index and info the section they apply to; flag
  // 0x40 marks info as a section index.
  headers[kQwmlRelData].flags = 0x40;
  headers[kQwmlRelData].link = kQwmlSymtab;
  headers[kQwmlRelData].info = kQwmlData;
  headers[kQwmlRelData].entry_size = 8;
  built.symbols = place(kQwmlSymtab, symtab.bytes(), 4);
  headers[kQwmlSymtab].type = 2;
  headers[kQwmlSymtab].link = kQwmlStrtab;
  headers[kQwmlSymtab].info = first_global;
  headers[kQwmlSymtab].entry_size = 16;
  built.strings = place(kQwmlStrtab, strings.bytes(), 1);
  headers[kQwmlStrtab].type = 3;
  place(kQwmlShstrtab, names.bytes(), 1);
  headers[kQwmlShstrtab].type = 3;
  for (std::size_t i = 0; i < extra_.size(); ++i) {
    const Extra& e = extra_[i];
    Header& h = headers[kQwmlSections + i];
    // flags stays 0 for extra sections, so they are not marked as occupying memory.
    place(kQwmlSections + i, e.contents, 4);
    h.type = e.type;
    h.link = e.link;
    h.info = e.info;
    h.entry_size = e.entry_size;
  }

  out.align(4);
  built.section_table = out.size();
  out.patch_u32_le(shoff_at, static_cast<std::uint32_t>(built.section_table));
  for (const Header& h : headers) {
    out.u32_le(h.name).u32_le(h.type).u32_le(h.flags).u32_le(h.address).u32_le(h.offset).u32_le(h.size);
    out.u32_le(h.link).u32_le(h.info).u32_le(h.align).u32_le(h.entry_size);
  }
  built.bytes = std::move(out.bytes());
  return built;
}

}  // namespace kovo_testkit
