/*
 * Writes containers of named members and tables of UTF-16 strings. Both formats put their offsets
 * ahead of the data, so the builders first work out how long the table is and then advance a
 * running offset while writing entries. Container offsets count from the container's first byte,
 * string offsets from the "LOCL" tag. The two sharing builders repeat a single offset in every
 * entry, so the payload is stored once.
 */
#include "testkit/disc/locale_writer.hpp"

#include <stdexcept>

#include "base/text.hpp"
#include "testkit/bytes/writer.hpp"

namespace kovo_testkit {

namespace {

// Two tag bytes, two zero bytes and the 16-bit count.
constexpr std::size_t kC0fbTableStart = 6;
constexpr std::size_t kU24Limit = std::size_t{1} << 24;

std::u16string to_utf16(const std::string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = 0;
    const std::size_t len = kovo_base::detail::utf8_scalar(text, i, cp);
    if (len == 0) throw std::invalid_argument("locl_table: text is not UTF-8");
    if (cp >= 0x10000) {
      cp -= 0x10000;
      // Splits the 20 bits left after the subtraction: U+1F600 leaves 0xF600, giving 0xD83D here
      // and 0xDE00 below.
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

// The largest value let through is 0xFFFFFF; checking here keeps a larger one from being cut to
// its low 24 bits.
std::uint32_t u24(std::size_t v) {
  if (v >= kU24Limit) throw std::invalid_argument("c0fb_container: offset or size past 24 bits");
  return static_cast<std::uint32_t>(v);
}

}  // namespace

std::vector<std::uint8_t> c0fb_container(const std::vector<Member>& members) {
  if (members.size() > 0xFFFF) throw std::invalid_argument("c0fb_container: too many members");
  std::size_t offset = kC0fbTableStart;
  // An entry is 3 offset bytes, 3 size bytes, the name and its NUL. A single member "a.txt"
  // therefore starts at 6 + 7 + 5 = 18.
  for (const Member& m : members) offset += 7 + m.name.size();
  Writer w;
  w.u8(0xC0).u8(0xFB).u16_be(0).u16_be(static_cast<std::uint16_t>(members.size()));
  for (const Member& m : members) {
    w.u24_be(u24(offset)).u24_be(u24(m.bytes.size())).cstr(m.name);
    offset += m.bytes.size();
  }
  // Must follow the order of the loop above, which assumed it when adding up offsets.
  for (const Member& m : members) w.raw(m.bytes);
  return std::move(w.bytes());
}

std::vector<std::uint8_t> locl_table_utf16(const std::vector<std::u16string>& lines,
                                           const std::vector<std::uint8_t>& prefix) {
  Writer w;
  w.raw(prefix).text("LOCL").fill(8).u32_le(static_cast<std::uint32_t>(lines.size()));
  // The tag, 8 filler bytes and the count make 16, and the prefix is not counted. For "Yes" and
  // "No" the offsets are 24 and 24 + 2 * 4 = 32.
  std::size_t offset = 16 + 4 * lines.size();
  for (const std::u16string& line : lines) {
    w.u32_le(static_cast<std::uint32_t>(offset));
    offset += 2 * (line.size() + 1);
  }
  for (const std::u16string& line : lines) {
    for (char16_t unit : line) w.u16_le(unit);
    w.u16_le(0);
  }
  return std::move(w.bytes());
}

std::vector<std::uint8_t> locl_table(const std::vector<std::string>& lines,
                                     const std::vector<std::uint8_t>& prefix) {
  std::vector<std::u16string> units;
  units.reserve(lines.size());
  for (const std::string& line : lines) units.push_back(to_utf16(line));
  return locl_table_utf16(units, prefix);
}

std::vector<std::uint8_t> c0fb_sharing(std::size_t entries, const std::vector<std::uint8_t>& member) {
  if (entries > 65535) throw std::invalid_argument("c0fb_sharing: more than 65535 entries");
  std::vector<std::string> names;
  std::size_t table = kC0fbTableStart;
  for (std::size_t i = 0; i < entries; ++i) {
    names.push_back("m" + std::to_string(i));
    // Names grow with the index ("m9", "m10"), so the table length has to be summed.
    table += 7 + names.back().size();
  }
  Writer w;
  w.u8(0xC0).u8(0xFB).u16_be(0).u16_be(static_cast<std::uint16_t>(entries));
  for (const auto& name : names) w.u24_be(u24(table)).u24_be(u24(member.size())).cstr(name);
  w.raw(member);
  return std::move(w.bytes());
}

std::vector<std::uint8_t> locl_shared(std::uint32_t count, std::size_t units, char16_t unit) {
  Writer w;
  w.text("LOCL").fill(8).u32_le(count);
  // Just past the offset array: 24 for a count of 2.
  const auto at = static_cast<std::uint32_t>(16 + 4 * std::size_t{count});
  for (std::uint32_t i = 0; i < count; ++i) w.u32_le(at);
  for (std::size_t i = 0; i < units; ++i) w.u16_le(unit);
  w.u16_le(0);
  return std::move(w.bytes());
}

}  // namespace kovo_testkit
