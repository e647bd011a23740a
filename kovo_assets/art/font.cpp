/*
 * Decodes FNTS fonts and layout records from byte buffers, and measures and draws text with the
 * fonts. parse checks the header, then fills one Font from the glyph, kerning and texture tables;
 * any failed read discards it. Containers of fonts and of layouts both go through members_in,
 * which differs only in the reader, cost limit and error it is given. measure, ink_width and
 * render share walk, so measured and drawn text advance the pen alike. Layout elements keep their
 * raw property values, and the accessors decode them on demand.
 */
#include "kovo_assets/art/font.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

#include "base/text.hpp"
#include "kovo_assets/anim_scripts/executable.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/disc/locale.hpp"

namespace kovo_assets::font {

namespace {

// Two bytes of character code, then ten bytes of metrics.
constexpr std::size_t kGlyphRecord = 12;
constexpr std::size_t kTextureHeader = 16;
// Used for two kinds of record: an element (u16 property count, u32 list offset) and a property
// (u16 id, u32 value).
constexpr std::size_t kLayoutRecord = 6;
// Columns kept free left of the starting pen, so a first glyph with an x_offset down to -4 is not
// cut.
constexpr std::int32_t kOriginX = 4;
constexpr char kFontsPath[] = "/FE/XFONTSEN.BIN";

bool is_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Saturates instead of wrapping; pen positions are summed in 64 bits and narrowed only here.
std::int32_t clamp_i32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

Result<std::uint8_t> u8(bytes::Bytes buf, std::size_t offset) {
  KOVO_TRY(auto b, bytes::range(buf, offset, 1));
  return b[0];
}

// A character listed twice keeps its last record.
Result<void> read_glyphs(bytes::Bytes data, std::size_t table, std::uint16_t count, Font& font) {
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t at = table + kGlyphRecord * k;
    KOVO_TRY(std::uint16_t character, bytes::u16_le(data, at));
    // Checks the other ten bytes at once, so the unchecked loads and indexing below stay inside
    // the record. It runs before the surrogate test, so a truncated table fails whatever its
    // characters are.
    KOVO_TRY(auto r, bytes::range(data, at + 2, kGlyphRecord - 2));
    if (is_surrogate(character)) continue;
    Glyph g;
    g.width = r[0];
    g.height = r[1];
    g.x = bytes::load_u16_le(r.data() + 2);
    g.y = bytes::load_u16_le(r.data() + 4);
    g.advance = r[6];
    // Signed byte: 0xFF means -1, which shifts the glyph one column left of the pen.
    g.x_offset = static_cast<std::int8_t>(r[7]);
    g.top = static_cast<std::int8_t>(r[8]);
    font.glyphs.insert_or_assign(character, g);
  }
  return {};
}

Result<void> read_kerning(bytes::Bytes data, std::uint32_t table, std::uint32_t texture, Font& font) {
  // A font without kerning is valid, so these cases succeed with no pairs. The unsigned
  // subtraction below also relies on table being less than texture.
  if (table == 0 || table >= texture) return {};
  KOVO_TRY(std::uint32_t count, bytes::u32_le(data, table));
  const std::uint32_t entries = std::min(count, (texture - table) / 4);
  for (std::uint32_t e = 0; e < entries; ++e) {
    const std::size_t at = std::size_t{table} + 4 + 4 * std::size_t{e};
    KOVO_TRY(std::uint16_t first, bytes::u16_le(data, at));
    KOVO_TRY(auto rest, bytes::range(data, at + 2, 2));
    if (is_surrogate(first)) continue;
    // Packs the pair as Font::kern looks it up: 'A' (0x41) before 'V' (0x56) gives 0x00410056. The
    // amount is a signed byte, stored ahead of the second character.
    font.kerning.insert_or_assign((std::uint32_t{first} << 16) | rest[1], static_cast<std::int8_t>(rest[0]));
  }
  return {};
}

Result<void> read_texture(bytes::Bytes data, std::uint32_t offset, Font& font) {
  // Needed because the format byte below is indexed directly, without a checked read.
  if (offset >= data.size()) return fail(error::Error::format("font texture missing"));
  const std::uint8_t format = data[offset];
  KOVO_TRY(std::uint16_t width, bytes::u16_le(data, std::size_t{offset} + 4));
  KOVO_TRY(std::uint16_t height, bytes::u16_le(data, std::size_t{offset} + 6));
  const std::size_t count = std::size_t{width} * height;
  const std::size_t start = std::size_t{offset} + kTextureHeader;
  if (format == 1) {
    // Two pixels per byte, rounded up: 5 pixels take 3 bytes.
    KOVO_TRY(auto packed, bytes::range(data, start, (count + 1) / 2));
    font.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t byte = packed[i / 2];
      // The low nibble is the left pixel. Multiplying by 17 spreads 0..15 over 0..255, so the byte
      // 0x3F gives 255 and then 51.
      const std::uint8_t nibble = (i % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
      font.pixels[i] = static_cast<std::uint8_t>(nibble * 17);
    }
  } else if (format == 2) {
    KOVO_TRY(auto plain, bytes::range(data, start, count));
    font.pixels.assign(plain.begin(), plain.end());
  } else {
    return fail(error::Error::format("font texture format {} not handled", format));
  }
  // Set only once the pixels are in, so pixels holds exactly width x height bytes; render indexes
  // it on that promise.
  font.texture_width = width;
  font.texture_height = height;
  return {};
}

// One channel of a 0xAABBGGRR colour.
int channel(std::uint32_t colour, int index) { return static_cast<int>((colour >> (8 * index)) & 0xFF); }

}  // namespace

namespace detail {

// Every text method splits its text here, so they agree on what counts as one character.
std::vector<std::uint32_t> characters(std::string_view text) {
  const std::vector<char32_t> scalars =
      kovo_base::utf8_decode_lossy(text, kovo_base::Utf8Lossy::lead_and_continuations);
  return std::vector<std::uint32_t>(scalars.begin(), scalars.end());
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------------------------

Result<Font> parse(bytes::Bytes data) {
  // Covers the magic only; each header read below checks its own range. The table offsets in the
  // header count from the start of data.
  if (data.size() < 4 || std::memcmp(data.data(), "FNTS", 4) != 0) {
    return fail(error::Error::format("not an FNTS font"));
  }
  KOVO_TRY(std::uint16_t glyph_count, bytes::u16_le(data, 10));
  KOVO_TRY(std::uint32_t glyph_table, bytes::u32_le(data, 20));
  KOVO_TRY(std::uint32_t kerning_table, bytes::u32_le(data, 24));
  KOVO_TRY(std::uint32_t texture, bytes::u32_le(data, 28));
  KOVO_TRY(std::uint32_t line_height, bytes::u32_le(data, 36));
  KOVO_TRY(std::uint8_t text_height, u8(data, 18));
  // The console never checked this. We refuse it: every rendered text is at least one line tall,
  // and a line height of billions of rows would make rendering allocate without bound.
  if (line_height > kMaxLineHeight)
    return fail(error::Error::format("font line height {} too large", line_height));

  Font font;
  font.line_height = line_height;
  font.text_height = text_height;
  KOVO_TRY_VOID(read_glyphs(data, glyph_table, glyph_count, font));
  KOVO_TRY_VOID(read_kerning(data, kerning_table, texture, font));
  KOVO_TRY_VOID(read_texture(data, texture, font));
  return font;
}

namespace {

// Every member of a C0FB container, each read by `read`, which gives the value and what it costs.
// Members that share their bytes (one offset and size) are read once and copied, a copy costing
// what the read did; past `limit` in all, the container fails with refuse(total).
template <typename T, typename Read, typename Refuse>
Result<std::vector<T>> members_in(bytes::Bytes container, Read read, std::size_t limit, Refuse refuse) {
  KOVO_TRY(auto entries, locale::c0fb(container));
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> done;  // (offset, size) -> member
  std::vector<T> out;
  std::vector<std::size_t> costs;
  out.reserve(entries.size());
  std::size_t total = 0;
  for (const locale::C0fbEntry& e : entries) {
    KOVO_TRY(auto member, bytes::range(container, e.offset, e.size));
    // Records the index this member is about to take in out. That holds because every pass that
    // continues adds exactly one entry to both out and costs.
    const auto [at, added] = done.try_emplace({e.offset, e.size}, out.size());
    if (added) {
      KOVO_TRY(auto read_one, read(member));
      out.push_back(std::move(read_one.first));
      costs.push_back(read_one.second);
    } else {
      costs.push_back(costs[at->second]);
      // A repeat is priced before it is copied, so one that would break the limit is never
      // allocated. With a limit of 100 and a cost of 40, the third use brings the total to 120: no
      // copy is made, and the check below returns the error.
      if (total + costs.back() <= limit) {
        T copy = out[at->second];
        out.push_back(std::move(copy));
      }
    }
    total += costs.back();
    if (total > limit) return fail(refuse(total));
  }
  return out;
}

// About the bytes a font holds in memory: map nodes of glyphs and kerning pairs, and its pixels.
std::size_t held_bytes(const Font& font) {
  return sizeof(Font) + 64 * font.glyphs.size() + 32 * font.kerning.size() + font.pixels.size();
}

}  // namespace

Result<std::vector<Font>> fonts_in(bytes::Bytes container) {
  // A font holds a few bytes per byte it reads; fonts sharing their bytes are copies, and all of
  // them together may hold at most 16 bytes per container byte plus 1 MiB.
  const std::size_t limit = 16 * container.size() + (std::size_t{1} << 20);
  return members_in<Font>(
      container,
      [](bytes::Bytes member) -> Result<std::pair<Font, std::size_t>> {
        KOVO_TRY(Font font, parse(member));
        // Must be taken before the move on the next line empties the font.
        const std::size_t held = held_bytes(font);
        return std::pair<Font, std::size_t>{std::move(font), held};
      },
      limit,
      [&](std::size_t) {
        return error::Error::format("fonts hold more than {} bytes for a container of {} bytes", limit,
                                    container.size());
      });
}

Result<std::vector<Font>> fonts(iso::Iso& iso) {
  KOVO_TRY(auto container, iso.read(kFontsPath));
  return fonts_in(container);
}

// Both overloads cut out the same address range and hand it to parse; they differ in whether the
// caller has raw bytes or an opened Executable.
Result<Font> system(bytes::Bytes executable) {
  KOVO_TRY(auto data,
           scripts::executable_bytes(executable, kSystemFontAddress, kSystemFontSize, "system font"));
  return parse(data);
}

Result<Font> system(const scripts::Executable& executable) {
  KOVO_TRY(auto data, executable.range(kSystemFontAddress, kSystemFontSize));
  return parse(data);
}

// Only a to z fall back to their capitals, and only when they have no glyph of their own. The
// pointer refers into this font's map; null means neither form exists.
const Glyph* Font::glyph(std::uint32_t character) const {
  auto it = glyphs.find(character);
  if (it == glyphs.end() && character >= 'a' && character <= 'z') it = glyphs.find(character - 'a' + 'A');
  return it == glyphs.end() ? nullptr : &it->second;
}

std::int32_t Font::kern(std::uint32_t first, std::uint32_t second) const {
  // Larger values would spill into the other half of the key: 0x10041 shifted left by 16 wraps to
  // the key of 0x41.
  if (first > 0xFFFF || second > 0xFF) return 0;
  auto it = kerning.find((first << 16) | second);
  return it == kerning.end() ? 0 : it->second;
}

namespace {

// Walks the glyphs of a text: calls draw(glyph, pen before the glyph) for each character with a
// glyph, kerning applied; returns the pen movement of the whole text.
template <typename Draw>
std::int64_t walk(const Font& font, const std::vector<std::uint32_t>& chars, std::int64_t pen, Draw&& draw) {
  const std::int64_t start = pen;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const Glyph* g = font.glyph(chars[i]);
    // A character without a glyph takes no room. Kerning still looks at the direct neighbour in
    // the text, and uses the character as written, not the capital that glyph may substitute.
    if (g == nullptr) continue;
    if (i > 0) pen += font.kern(chars[i - 1], chars[i]);
    draw(*g, pen);
    pen += g->advance;
  }
  return pen - start;
}

}  // namespace

std::int32_t Font::measure(std::string_view text) const {
  return clamp_i32(walk(*this, detail::characters(text), 0, [](const Glyph&, std::int64_t) {}));
}

std::int32_t Font::ink_width(std::string_view text) const {
  const auto chars = detail::characters(text);
  const Glyph* last = nullptr;
  // Searches backwards, since trailing characters without a glyph leave no ink.
  for (auto it = chars.rbegin(); it != chars.rend() && last == nullptr; ++it) last = glyph(*it);
  if (last == nullptr) return 0;
  const std::int64_t measured = walk(*this, chars, 0, [](const Glyph&, std::int64_t) {});
  // Swaps the last glyph's advance for its right ink edge: a measure of 30 with advance 10,
  // x_offset 1 and width 7 gives 28.
  return clamp_i32(measured - last->advance + last->x_offset + last->width);
}

Rendered Font::render(std::string_view text, std::uint32_t upper, std::uint32_t lower) const {
  const auto chars = detail::characters(text);
  // At least 1, because the gradient divides by it.
  const std::int64_t line = std::max<std::uint32_t>(line_height, 1);

  // The rows start as one line and grow to hold every glyph. With a line of 12, a top of -2 and
  // another glyph reaching row 15, they run from -2 to 15: height 17, origin_y 2.
  std::int64_t first_row = 0;
  std::int64_t end_row = line;
  for (std::uint32_t c : chars) {
    if (const Glyph* g = glyph(c)) {
      first_row = std::min<std::int64_t>(first_row, g->top);
      end_row = std::max<std::int64_t>(end_row, std::int64_t{g->top} + g->height);
    }
  }
  const std::int64_t measured = walk(*this, chars, 0, [](const Glyph&, std::int64_t) {});

  Rendered out;
  // Four columns on each side of the text, so 30 becomes 38. Empty text or a negative pen movement
  // still gets 9 columns.
  out.width = static_cast<std::uint32_t>(measured >= 2 ? measured + 8 : 9);
  out.height = static_cast<std::uint32_t>(end_row - first_row);
  out.origin_x = kOriginX;
  out.origin_y = static_cast<std::int32_t>(-first_row);
  out.rgba.assign(std::size_t{out.width} * out.height * 4, 0);

  // The gradient position is a real division, in double precision: in single precision 3 / 5
  // rounds up and 25 + (0 - 25) x t truncates to 9 where the exact value is 10.
  const auto line_d = static_cast<double>(line);
  walk(*this, chars, kOriginX, [&](const Glyph& g, std::int64_t pen) {
    for (int i = 0; i < g.height; ++i) {
      const std::uint32_t sy = std::uint32_t{g.y} + static_cast<std::uint32_t>(i);
      const std::int64_t dy = out.origin_y + g.top + i;
      // Rows above the line take the upper colour unchanged, rows below it the lower one.
      const double t = std::clamp(static_cast<double>(i + g.top) / line_d, 0.0, 1.0);
      int colour[4];
      for (int k = 0; k < 4; ++k) {
        const int u = channel(upper, k);
        const int l = channel(lower, k);
        const double v = static_cast<double>(u) + static_cast<double>(l - u) * t;
        // Truncates, and fades alpha along with the colours: from 200 to 100 at t = 0.5 gives 150.
        colour[k] = static_cast<int>(std::clamp(v, 0.0, 255.0));
      }
      for (int j = 0; j < g.width; ++j) {
        const std::int64_t dx = pen + g.x_offset + j;
        // Only columns need this test; the row range computed above already covers every row of
        // every glyph drawn.
        if (dx < 0 || dx >= out.width) continue;
        const std::uint32_t sx = std::uint32_t{g.x} + static_cast<std::uint32_t>(j);
        if (sx >= texture_width || sy >= texture_height) continue;
        const int texel = pixels[std::size_t{sy} * texture_width + sx];
        // The texel acts as coverage: 128 with a gradient alpha of 200 gives 100.
        const int alpha = texel * colour[3] / 255;
        std::uint8_t* px =
            &out.rgba[(static_cast<std::size_t>(dy) * out.width + static_cast<std::size_t>(dx)) * 4];
        // Where glyphs overlap, the stronger alpha wins without blending, and a tie keeps the
        // earlier glyph. Fully transparent pixels are never written.
        if (alpha <= px[3]) continue;
        px[0] = static_cast<std::uint8_t>(colour[0]);
        px[1] = static_cast<std::uint8_t>(colour[1]);
        px[2] = static_cast<std::uint8_t>(colour[2]);
        px[3] = static_cast<std::uint8_t>(alpha);
      }
    }
  });
  return out;
}

// ---------------------------------------------------------------------------------------------
// Layouts
// ---------------------------------------------------------------------------------------------

std::optional<Position> Element::position() const {
  auto it = props.find(3);
  if (it == props.end()) return std::nullopt;
  // The low half comes first: 0x00640032 gives 50, then 100. size unpacks property 4 the same way.
  return Position{static_cast<std::uint16_t>(it->second), static_cast<std::uint16_t>(it->second >> 16)};
}

std::optional<Size> Element::size() const {
  auto it = props.find(4);
  if (it == props.end()) return std::nullopt;
  return Size{static_cast<std::uint16_t>(it->second), static_cast<std::uint16_t>(it->second >> 16)};
}

std::optional<std::uint32_t> Element::colour(std::uint16_t property) const {
  auto it = props.find(property);
  if (it == props.end()) return std::nullopt;
  const std::uint32_t v = it->second;
  // Swaps the lowest and third bytes into the order channel reads: 0x80112233 becomes 0x80332211.
  return (v & 0xFF00FF00u) | ((v & 0xFF) << 16) | ((v >> 16) & 0xFF);
}

std::vector<std::uint16_t> Element::texts() const {
  std::vector<std::uint16_t> out;
  auto collect = [&](std::uint16_t first, std::uint16_t last) {
    for (auto it = props.lower_bound(first); it != props.end() && it->first <= last; ++it) {
      // Only the low 16 bits are the id, so 0x00010000 counts as no text.
      const auto id = static_cast<std::uint16_t>(it->second);
      if (id != 0) out.push_back(id);
    }
  };
  collect(14, 20);
  // The second range is a fallback, read only when the first gave no non-zero id.
  if (out.empty()) collect(56, 63);
  return out;
}

namespace {

// Property records of layouts read so far, and how many may be read: one per byte of the member
// (or of the container, for all its members together).
struct RecordBudget {
  std::size_t records = 0;
  std::size_t bytes = 0;

  // Reaching the limit is allowed, passing it is not: a 60-byte member may read 60 records, though
  // only 10 fit in it without overlapping.
  Result<void> take(std::size_t n) {
    records += n;
    if (records > bytes) {
      return fail(error::Error::format("layout property records {} too many for {} bytes", records, bytes));
    }
    return {};
  }
};

// The element table and the property lists are both located by offsets from the start of the
// member.
Result<Layout> read_layout(bytes::Bytes member, RecordBudget& budget) {
  KOVO_TRY(std::uint16_t count, bytes::u16_le(member, 4));
  KOVO_TRY(std::uint16_t table, bytes::u16_le(member, 6));

  // Property lists may be shared by several elements; a layout that reads more property records
  // than it has bytes is sharing them only to make us allocate, and is refused.
  Layout out;
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t at = std::size_t{table} + kLayoutRecord * j;
    KOVO_TRY(std::uint16_t props, bytes::u16_le(member, at));
    KOVO_TRY(std::uint32_t list, bytes::u32_le(member, at + 2));
    Element e;
    for (std::size_t k = 0; k < props; ++k) {
      const std::size_t p = std::size_t{list} + kLayoutRecord * k;
      KOVO_TRY(std::uint16_t id, bytes::u16_le(member, p));
      KOVO_TRY(std::uint32_t value, bytes::u32_le(member, p + 2));
      KOVO_TRY_VOID(budget.take(1));
      // An id repeated within one list keeps its last value.
      e.props.insert_or_assign(id, value);
    }
    auto identity = e.props.find(0);
    // Without property 0, the id, kind and align are all 0. Otherwise 0x00012345 splits into id
    // 0x12, kind 0x34 and align 5.
    const std::uint32_t packed = identity == e.props.end() ? 0 : identity->second;
    e.id = static_cast<std::int32_t>(packed >> 12);
    e.kind = static_cast<std::uint8_t>(packed >> 4);
    e.align = static_cast<std::uint8_t>(packed & 0x0F);
    out.elements.push_back(std::move(e));
  }
  auto first_class =
      std::find_if(out.elements.begin(), out.elements.end(), [](const Element& e) { return e.kind == 0; });
  // The first element of kind 0 names the class. An id has at most 20 bits, so -1 cannot clash
  // with one.
  out.class_ = first_class == out.elements.end() ? -1 : first_class->id;
  return out;
}

}  // namespace

Result<Layout> layout(bytes::Bytes member) {
  RecordBudget budget{0, member.size()};
  return read_layout(member, budget);
}

// The first match wins, and the pointer refers into the caller's layouts. Searching for -1 finds a
// layout that has no kind 0 element.
const Layout* find_class(std::span<const Layout> layouts, std::int32_t class_) {
  for (const Layout& l : layouts)
    if (l.class_ == class_) return &l;
  return nullptr;
}

Result<std::vector<Layout>> layouts_in(bytes::Bytes container) {
  // The records read for all members together, a shared member counted once per member, may
  // number at most the container's bytes, as one member's may number at most its own.
  return members_in<Layout>(
      container,
      [](bytes::Bytes member) -> Result<std::pair<Layout, std::size_t>> {
        // Each member meets its own limit first, then its count is charged to the container. An
        // 80-record member listed twice in a 150-byte container reaches 160 and is refused.
        RecordBudget own{0, member.size()};
        KOVO_TRY(Layout l, read_layout(member, own));
        return std::pair<Layout, std::size_t>{std::move(l), own.records};
      },
      container.size(),
      [&](std::size_t records) {
        return error::Error::format("layout property records {} too many for {} bytes", records,
                                    container.size());
      });
}

Result<std::vector<Layout>> layouts(iso::Iso& iso, std::string_view path) {
  KOVO_TRY(auto container, iso.read(path));
  return layouts_in(container);
}

}  // namespace kovo_assets::font
