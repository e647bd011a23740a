#include "kovo_assets/disc/locale.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "kovo_assets/disc/iso.hpp"

namespace kovo_assets::locale {

namespace {

constexpr std::size_t kC0fbTableStart = 6;
constexpr std::size_t kC0fbMinEntry = 7;  // offset, size and the name's NUL
constexpr std::uint32_t kReplacement = 0xFFFD;

Result<std::uint32_t> u24_be(bytes::Bytes buf, std::size_t offset) {
  KOVO_TRY(auto f, bytes::range(buf, offset, 3));
  return (std::uint32_t{f[0]} << 16) | (std::uint32_t{f[1]} << 8) | std::uint32_t{f[2]};
}

// The first position of "LOCL" in the member, or npos.
std::size_t find_tag(bytes::Bytes member) {
  static constexpr std::uint8_t tag[] = {'L', 'O', 'C', 'L'};
  auto it = std::search(member.begin(), member.end(), std::begin(tag), std::end(tag));
  return it == member.end() ? std::string::npos : static_cast<std::size_t>(it - member.begin());
}

// The decoded text of an archive may take this many bytes per byte of the archive, plus a
// constant. A table's lines each take four bytes of offset and at least a terminating unit, and
// a unit gives at most three bytes of UTF-8, so a table whose strings do not overlap costs about
// five times its bytes; offsets that share one long string are refused once they pass this.
constexpr std::uint64_t kTextFactor = 16;
constexpr std::uint64_t kTextAllowance = std::uint64_t{1} << 20;
// What one line costs besides its text.
constexpr std::uint64_t kLineCost = sizeof(std::string);

// The decoded text still allowed for the archive being parsed.
struct TextBudget {
  std::uint64_t total;
  std::uint64_t left;

  [[nodiscard]] error::Error spent() const {
    return error::Error::format("LOCL strings decode past {} bytes", total);
  }
  [[nodiscard]] Result<void> take(std::uint64_t bytes) {
    if (bytes > left) return fail(spent());
    left -= bytes;
    return {};
  }
};

// The zero-terminated UTF-16 LE string at `start` of the member, decoded.
Result<std::string> locl_string(bytes::Bytes member, std::uint64_t start, TextBudget& budget) {
  std::vector<std::uint16_t> units;
  for (std::uint64_t at = start;; at += 2) {
    if (at > member.size() || member.size() - at < 2)
      return fail(error::Error::format("unterminated LOCL string"));
    const std::uint16_t unit = bytes::load_u16_le(member.data() + at);
    if (unit == 0) break;
    // Every unit becomes at least one byte of text: stop scanning a string the budget cannot hold.
    if (units.size() >= budget.left) return fail(budget.spent());
    units.push_back(unit);
  }
  return utf16le(units);
}

Result<std::vector<std::string>> locl_lines(bytes::Bytes member, TextBudget& budget) {
  const std::size_t tag = find_tag(member);
  if (tag == std::string::npos) return fail(error::Error::format("no LOCL chunk"));
  KOVO_TRY(std::uint32_t count, bytes::u32_le(member, tag + 12));
  if (count > member.size() / 4) return fail(error::Error::format("LOCL string count {}", count));

  std::vector<std::string> lines;
  lines.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    KOVO_TRY(std::uint32_t offset, bytes::u32_le(member, tag + 16 + 4 * std::size_t{i}));
    KOVO_TRY(std::string text, locl_string(member, std::uint64_t{tag} + offset, budget));
    if (text.find("\\x") != std::string::npos) text = detail::expand_hex_escapes(text);
    KOVO_TRY_VOID(budget.take(kLineCost + text.size()));
    lines.push_back(std::move(text));
  }
  return lines;
}

}  // namespace

std::string C0fbEntry::debug() const {
  return fmt::format("C0fbEntry {{ name: {}, offset: {}, size: {} }}", kovo_base::debug_quote(name), offset,
                     size);
}

Result<std::vector<C0fbEntry>> c0fb(bytes::Bytes container) {
  KOVO_TRY(auto magic, bytes::range(container, 0, 2));
  if (magic[0] != 0xC0 || magic[1] != 0xFB) {
    return fail(error::Error::format("not a c0 fb archive (magic {})", kovo_base::hex_list(magic)));
  }
  // A container cut short before its count fails with the range message, as its fields do.
  KOVO_TRY(auto count_field, bytes::range(container, 4, 2));
  const std::uint16_t count = bytes::load_u16_be(count_field.data());
  if (count > container.size() / kC0fbMinEntry) {
    return fail(error::Error::format("c0 fb file count {} too large for {} bytes", count, container.size()));
  }

  std::vector<C0fbEntry> entries;
  entries.reserve(count);
  std::size_t pos = kC0fbTableStart;
  for (std::uint16_t i = 0; i < count; ++i) {
    KOVO_TRY(std::uint32_t offset, u24_be(container, pos));
    KOVO_TRY(std::uint32_t size, u24_be(container, pos + 3));
    const std::size_t name_at = pos + 6;
    KOVO_TRY(std::string name, bytes::cstr(container, name_at));
    const auto nul = std::find(container.begin() + static_cast<std::ptrdiff_t>(name_at), container.end(), 0);
    pos = static_cast<std::size_t>(nul - container.begin()) + 1;

    if (std::uint64_t{offset} + size > container.size()) {
      return fail(
          error::Error::format("c0 fb file {} lies outside the archive", kovo_base::debug_quote(name)));
    }
    entries.push_back(C0fbEntry{std::move(name), offset, size});
  }
  return entries;
}

Result<std::vector<LocaleText>> parse(bytes::Bytes archive) {
  KOVO_TRY(auto entries, c0fb(archive));
  // One budget for the whole archive: members may share bytes, and so may a member's strings.
  const std::uint64_t allowed = kTextFactor * archive.size() + kTextAllowance;
  TextBudget budget{allowed, allowed};
  std::vector<LocaleText> texts;
  texts.reserve(entries.size());
  for (C0fbEntry& e : entries) {
    KOVO_TRY(auto member, bytes::range(archive, e.offset, e.size));
    KOVO_TRY(auto lines, locl_lines(member, budget));
    texts.push_back(LocaleText{std::move(e.name), std::move(lines)});
  }
  return texts;
}

Result<std::vector<LocaleText>> read(iso::Iso& iso, std::string_view path) {
  KOVO_TRY(auto archive, iso.read(path));
  return parse(archive);
}

std::string utf16le(std::span<const std::uint16_t> units) {
  std::string out;
  out.reserve(units.size());
  for (std::uint16_t u : units) {
    kovo_base::append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
  }
  return out;
}

namespace detail {

std::string expand_hex_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      const int hi = kovo_base::hex_digit(text[i + 2]);
      const int lo = kovo_base::hex_digit(text[i + 3]);
      if (hi >= 0 && lo >= 0) {
        kovo_base::append_utf8(out, static_cast<std::uint32_t>(hi * 16 + lo));
        i += 4;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

}  // namespace detail

}  // namespace kovo_assets::locale
