// C0FB containers and the locale text archives built on them.
//
// C0FB container (the front end's fonts, layouts, sheets and texts), numbers big-endian:
//   0    2   magic C0 FB
//   2    2   not read
//   4    2   entry count, u16 BE
//   6    ... entries, one after another:
//              0  3  member offset from the start of the container, u24 BE
//              3  3  member size, u24 BE
//              6  n  member name, NUL-terminated single-byte text
//
// A locale archive (/LOCALE/XLOC_FE.EUS, /LOCALE/XLOC_GM.EUS) is a C0FB container whose members
// are named text files ("common.txt", "main_help.txt"), each holding one LOCL string table.
// Numbers little-endian, positions from the first byte of the tag:
//   0    4   "LOCL" (its first occurrence in the member; bytes before it belong to another header)
//   4    8   not read
//   12   4   string count N, u32 LE
//   16   4N  string offsets from the tag, u32 LE
//   ...      strings: UTF-16 LE code units, each ended by a zero unit
// A text is addressed by member name and text id, the index of the string in its member's lines.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::iso {
class Iso;
}

namespace kovo_assets::locale {

struct C0fbEntry {
  std::string name;
  std::uint32_t offset = 0;  // from the start of the container
  std::uint32_t size = 0;

  // The form other readers put in their messages: C0fbEntry { name: "common.txt", offset: 6, size: 100 }
  [[nodiscard]] std::string debug() const;
  friend bool operator==(const C0fbEntry&, const C0fbEntry&) = default;
};

struct LocaleText {
  std::string name;                // the member name, e.g. "common.txt"
  std::vector<std::string> lines;  // the member's strings in table order; the text id is the index
  friend bool operator==(const LocaleText&, const LocaleText&) = default;
};

// --- C0FB containers ---------------------------------------------------------------------------
// The member list, every member checked to lie inside the container:
//   fewer than 2 bytes      the range message for 0+2
//   wrong magic             "not a c0 fb archive (magic [..])"
//   fewer than 6 bytes      the range message for 4+2
//   count > length / 7      "c0 fb file count {} too large for {} bytes"
//   field or name cut short the byte readers' messages
//   member past the end     "c0 fb file \"name\" lies outside the archive"
[[nodiscard]] Result<std::vector<C0fbEntry>> c0fb(bytes::Bytes container);

// --- Locale text archives ----------------------------------------------------------------------
// One LocaleText per member, in member order. Any failure fails the whole archive: "no LOCL chunk",
// "LOCL string count {}" (more strings than a quarter of the member's size), "unterminated LOCL
// string", or the byte readers' messages for a member too short to hold its table. Members and
// strings may share bytes, but the decoded text of the whole archive may take at most 16 bytes
// per archive byte plus 1 MiB (the lines' strings counted too): past that, "LOCL strings decode
// past {} bytes" with that budget. Tables whose strings do not overlap stay far below it.
[[nodiscard]] Result<std::vector<LocaleText>> parse(bytes::Bytes archive);
// Reads the whole disc file and parses it; a missing file is NotFound with `path` as written.
[[nodiscard]] Result<std::vector<LocaleText>> read(iso::Iso& iso, std::string_view path);

// Each 16-bit unit becomes one character; surrogate units (0xD800-0xDFFF, paired or not) become
// U+FFFD. No unit is dropped.
[[nodiscard]] std::string utf16le(std::span<const std::uint16_t> units);

namespace detail {
// The console writes characters it has no glyph code for as \xHH: each backslash, "x" and two
// hexadecimal digits becomes the character U+00HH; any other backslash is kept as it stands.
[[nodiscard]] std::string expand_hex_escapes(std::string_view text);
}  // namespace detail

}  // namespace kovo_assets::locale
