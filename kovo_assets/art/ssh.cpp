/*
 * Decodes SHPS texture sheets into RGBA textures, palettes and sprite frames, and cuts or
 * recolours the decoded pictures. parse() reads the directory, walks each entry's chain of records
 * and lets the first record's code choose the decoder; later records supply the palette and the
 * sprite corners. One Budget is shared by all entries of a sheet and limits the total output. Data
 * that does not fit its bounds fails the whole sheet, while an entry with an unknown code is only
 * listed as skipped.
 */
#include "kovo_assets/art/ssh.hpp"

#include <algorithm>
#include <cstring>

#include "base/num.hpp"
#include "kovo_assets/art/ssh_rows.hpp"

namespace kovo_assets::ssh {

namespace {

// Directory entries start here, eight bytes each: a four-byte name and a 32-bit offset.
constexpr std::size_t kDirectory = 16;
constexpr std::size_t kRecordHeader = 16;
constexpr std::size_t kMaxRecords = 65;  // the first record and at most 64 followers
constexpr std::uint8_t kCode4bit = 1;
constexpr std::uint8_t kCode8bit = 2;
constexpr std::uint8_t kCodeRgb = 4;
constexpr std::uint8_t kCodeRgba = 5;
constexpr std::uint8_t kCodePalette = 0x21;
constexpr std::uint8_t kCodeCorners = 0x7C;

// Offsets count from the start of the sheet. They are 64-bit so that sums with 32-bit file values
// cannot wrap.
struct Record {
  std::uint8_t code = 0;
  std::uint64_t header = 0;    // R
  std::uint64_t data_end = 0;  // may lie before the data start for a record shorter than its header
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  [[nodiscard]] bytes::Bytes data(bytes::Bytes sheet) const {
    const std::uint64_t start = header + kRecordHeader;
    // A record with header 32 and end 40 would start its data at 48; the result is empty and the
    // subtraction below cannot wrap. walk_records() has already clipped data_end to the sheet.
    if (data_end <= start) return {};
    return sheet.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(data_end - start));
  }
};

struct Entry {
  std::string name;
  std::uint32_t offset = 0;
};

// The entry's records, from `offset` up to `end` (end <= sheet length).
std::vector<Record> walk_records(bytes::Bytes sheet, std::uint64_t offset, std::uint64_t end) {
  std::vector<Record> records;
  std::uint64_t r = offset;
  // A header is read only if all 16 bytes lie before the end, so an offset beyond the sheet gives
  // no records.
  while (r + kRecordHeader <= end) {
    const std::uint8_t* h = sheet.data() + r;
    // A 24-bit little-endian distance from this header to the next: bytes 10 04 00 (hex) mean
    // 0x410, or 1040 bytes.
    const std::uint32_t distance =
        std::uint32_t{h[1]} | (std::uint32_t{h[2]} << 8) | (std::uint32_t{h[3]} << 16);
    Record rec;
    rec.code = h[0];
    rec.header = r;
    // Distance zero marks the last record, whose data runs to the end of the entry.
    rec.data_end = distance == 0 ? end : std::min<std::uint64_t>(r + distance, end);
    rec.width = bytes::load_u16_le(h + 4);
    rec.height = bytes::load_u16_le(h + 6);
    records.push_back(rec);
    // A nonzero distance moves forward by at least one byte, so the walk ends; the record cap
    // keeps tiny distances from building a long list.
    if (distance == 0 || records.size() >= kMaxRecords || r + distance + kRecordHeader > end) break;
    r += distance;
  }
  return records;
}

// Palette colours and 32-bit pixels both pass through here, so they share one alpha scaling.
Colour stored_colour(const std::uint8_t* p) { return {p[0], p[1], p[2], detail::scale_alpha(p[3])}; }

void put(std::vector<std::uint8_t>& rgba, const Colour& c) { rgba.insert(rgba.end(), c.begin(), c.end()); }

// Keeps the decoded totals of one sheet within what its bytes could hold without entries sharing
// their data.
struct Budget {
  std::uint64_t sheet_size = 0;
  std::uint64_t pixels = 0;
  std::uint64_t corners = 0;
  std::uint64_t palettes = 0;

  // The densest format stores two pixels in a byte, so a sheet of 1000 bytes can hold 2000 pixels
  // at most. More means that entries share data, through which a small file could demand huge
  // output.
  Result<void> take_pixels(std::uint64_t n) {
    pixels += n;
    if (pixels > 2 * sheet_size) {
      return fail(error::Error::format("SHPS pixel count {} too large for {} bytes", pixels, sheet_size));
    }
    return {};
  }
  // A stand-alone palette is 256 colours whatever its record holds.
  Result<void> take_palette() {
    ++palettes;
    // Allows one palette for each 64 bytes of sheet: 640 bytes permit 10.
    if (palettes > sheet_size / 64) {
      return fail(error::Error::format("SHPS palette count {} too large for {} bytes", palettes, sheet_size));
    }
    return {};
  }
  Result<void> take_corners(std::uint64_t n) {
    corners += n;
    // A corner takes eight bytes, two 32-bit coordinates.
    if (corners > sheet_size / 8) {
      return fail(
          error::Error::format("SHPS sprite corner count {} too large for {} bytes", corners, sheet_size));
    }
    return {};
  }
};

Result<Texture> palettised(bytes::Bytes sheet, const std::vector<Record>& records, Budget& budget) {
  const Record& pic = records.front();
  // The first record is the picture, so the search starts after it, and the first palette found is
  // used. `records` must not be empty; parse() checks that.
  auto pal = std::find_if(records.begin() + 1, records.end(),
                          [](const Record& r) { return r.code == kCodePalette; });
  if (pal == records.end()) return fail(error::Error::format("palettised image without a 32-bit palette"));
  const bytes::Bytes pal_data = pal->data(sheet);
  // An incomplete colour at the end of the data is ignored.
  const std::size_t colours = std::min<std::size_t>(256, pal_data.size() / 4);

  const std::size_t count = std::size_t{pic.width} * pic.height;
  const bool four_bit = pic.code == kCode4bit;
  const bytes::Bytes data = pic.data(sheet);
  // An odd number of 4-bit pixels rounds up: 15 pixels need 8 bytes. This check and the budget
  // come before the reserves, so the dimensions alone cannot cause a large allocation.
  KOVO_TRY(auto pixels, bytes::range(data, 0, four_bit ? (count + 1) / 2 : count));
  KOVO_TRY_VOID(budget.take_pixels(count));

  Texture t;
  t.width = pic.width;
  t.height = pic.height;
  t.rgba.reserve(count * 4);
  std::vector<std::uint8_t> indices;
  indices.reserve(count);
  for (std::size_t j = 0; j < count; ++j) {
    std::uint8_t index = pixels[four_bit ? j / 2 : j];
    // The low half is the first pixel: byte 0x5A gives index 10, then 5.
    if (four_bit) index = (j % 2 == 0) ? (index & 0x0F) : (index >> 4);
    // The index is kept as stored, before reordering, because palette() reorders its colours to
    // suit stored indices.
    indices.push_back(index);
    // Only 8-bit indices go through the block order; 4-bit ones address the palette directly.
    const std::uint32_t number = four_bit ? index : detail::block_order(index);
    // An index past the stored colours shows as magenta and reads nothing beyond the palette.
    put(t.rgba, number < colours ? stored_colour(pal_data.data() + 4 * number) : kMagenta);
  }
  t.indices = std::move(indices);
  return t;
}

// Three-byte pixels have no alpha and become opaque; four-byte pixels have theirs scaled.
Result<Texture> direct(bytes::Bytes sheet, const Record& pic, Budget& budget) {
  const std::size_t count = std::size_t{pic.width} * pic.height;
  const std::size_t stride = pic.code == kCodeRgb ? 3 : 4;
  KOVO_TRY(auto pixels, bytes::range(pic.data(sheet), 0, count * stride));
  KOVO_TRY_VOID(budget.take_pixels(count));

  Texture t;
  t.width = pic.width;
  t.height = pic.height;
  t.rgba.reserve(count * 4);
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint8_t* p = pixels.data() + j * stride;
    put(t.rgba, stride == 3 ? Colour{p[0], p[1], p[2], 255} : stored_colour(p));
  }
  return t;
}

Result<std::vector<SpriteFrame>> sprite_frames(bytes::Bytes sheet, const std::vector<Record>& records,
                                               Budget& budget) {
  auto rec =
      std::find_if(records.begin(), records.end(), [](const Record& r) { return r.code == kCodeCorners; });
  // Having no corners is normal, and the texture then gets an empty frame list.
  if (rec == records.end()) return std::vector<SpriteFrame>{};
  // This record keeps a 32-bit count where pictures keep width and height, and its corners begin 8
  // bytes after the header's start, not 16. Hence data() is not used here.
  const std::uint32_t count = bytes::load_u32_le(sheet.data() + rec->header + 4);
  const std::uint64_t end = rec->header + 8 + 8 * std::uint64_t{count};
  // Sheet offsets are 32-bit on the console; a block ending past them cannot be real.
  if (end > 0xFFFFFFFFu) return fail(error::Error::format("sprite corners overflow"));
  if (end > rec->data_end) return fail(error::Error::format("sprite corners outside their metadata block"));
  KOVO_TRY_VOID(budget.take_corners(count));

  // Four corners make a frame and a remainder is dropped: 10 corners give 2 frames.
  std::vector<SpriteFrame> frames(count / 4);
  const std::uint8_t* p = sheet.data() + rec->header + 8;
  for (SpriteFrame& f : frames) {
    for (Corner& c : f.corners) {
      // Coordinates are signed, so the stored value 0xFFFFFFFF becomes -1.
      c.x = static_cast<std::int32_t>(bytes::load_u32_le(p));
      c.y = static_cast<std::int32_t>(bytes::load_u32_le(p + 4));
      p += 8;
    }
  }
  return frames;
}

}  // namespace

// The result has 256 colours whatever the input size; places without a stored colour stay magenta.
// Reordering here lets in_palette() look up a stored index directly.
Palette palette(bytes::Bytes data) {
  const std::size_t colours = std::min<std::size_t>(256, data.size() / 4);
  Palette out(256, kMagenta);
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t number = detail::block_order(i);
    if (number < colours) out[i] = stored_colour(data.data() + 4 * number);
  }
  return out;
}

Result<Sheet> parse(bytes::Bytes bytes) {
  KOVO_TRY(auto magic, bytes::range(bytes, 0, 4));
  if (std::memcmp(magic.data(), "SHPS", 4) != 0)
    return fail(error::Error::format("not an SHPS texture sheet"));
  KOVO_TRY(std::uint32_t count, bytes::u32_le(bytes, 8));
  // Each directory entry takes eight bytes, so 800 bytes cannot list more than 100 images. Checked
  // before the reserve below, which trusts the count.
  if (count > bytes.size() / 8) return fail(error::Error::format("SHPS image count {} too large", count));

  std::vector<Entry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kDirectory + 8 * i;
    KOVO_TRY(auto name, bytes::range(bytes, at, 4));
    KOVO_TRY(std::uint32_t offset, bytes::u32_le(bytes, at + 4));
    // Names shorter than four bytes end at a NUL; without one, all four bytes are the name.
    const auto nul = std::find(name.begin(), name.end(), 0);
    entries.push_back(Entry{bytes::latin1(name.first(static_cast<std::size_t>(nul - name.begin()))), offset});
  }

  Sheet sheet;
  Budget budget{bytes.size()};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    // An entry ends where the next one begins, or at the end of the sheet. If the next offset is
    // not higher than its own, no record fits and the entry is skipped with code 0. Clipping to
    // the sheet keeps the raw header reads in range.
    const std::uint64_t end =
        i + 1 < entries.size() ? std::min<std::uint64_t>(bytes.size(), entries[i + 1].offset) : bytes.size();
    const std::vector<Record> records = walk_records(bytes, e.offset, end);
    if (records.empty()) {
      sheet.skipped.push_back(Skipped{e.name, 0});
      continue;
    }
    const Record& first = records.front();
    Texture t;
    switch (first.code) {
      case kCodePalette:
        KOVO_TRY_VOID(budget.take_palette());
        sheet.palettes.push_back(palette(first.data(bytes)));
        // Goes on to the next entry, not just out of the switch, so a stand-alone palette adds no
        // texture and no frame list.
        continue;
      case kCode4bit:
      case kCode8bit: {
        KOVO_TRY(Texture p, palettised(bytes, records, budget));
        t = std::move(p);
        break;
      }
      case kCodeRgb:
      case kCodeRgba: {
        KOVO_TRY(Texture d, direct(bytes, first, budget));
        t = std::move(d);
        break;
      }
      default:
        sheet.skipped.push_back(Skipped{e.name, first.code});
        continue;
    }
    KOVO_TRY(auto frames, sprite_frames(bytes, records, budget));
    t.name = e.name;
    // Pushed together with the frames, so frames[i] belongs to textures[i].
    sheet.textures.push_back(std::move(t));
    sheet.frames.push_back(std::move(frames));
  }
  return sheet;
}

// An estimate from element counts; spare vector capacity and allocator overhead are not included.
std::size_t held_bytes(const Sheet& sheet) {
  std::size_t n = sizeof(Sheet);
  for (const Texture& t : sheet.textures) {
    n += sizeof(Texture) + t.name.size() + t.rgba.size() + (t.indices ? t.indices->size() : 0);
  }
  for (const auto& frames : sheet.frames) n += sizeof(frames) + frames.size() * sizeof(SpriteFrame);
  for (const Skipped& s : sheet.skipped) n += sizeof(Skipped) + s.name.size();
  for (const Palette& p : sheet.palettes) n += sizeof(Palette) + p.size() * sizeof(Colour);
  return n;
}

bool Texture::has_alpha() const {
  // Alpha is the fourth byte of each pixel. A texture without pixels has none.
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    if (rgba[i] != 255) return true;
  }
  return false;
}

// Recolours from the stored indices and keeps them, so the result can be recoloured again. Without
// indices, as for direct-colour pictures or those from Pack::replace(), the pixels come back
// unchanged.
Texture Texture::in_palette(const Palette& pal) const {
  Texture out = *this;
  if (!indices) return out;
  out.rgba.clear();
  out.rgba.reserve(indices->size() * 4);
  for (std::uint8_t k : *indices) put(out.rgba, k < pal.size() ? pal[k] : kMagenta);
  return out;
}

Bounds SpriteFrame::bounds() const {
  // Starting from a real corner needs no sentinel values, and the corners may come in any order.
  std::int32_t min_x = corners[0].x, max_x = corners[0].x, min_y = corners[0].y, max_y = corners[0].y;
  for (const Corner& c : corners) {
    min_x = std::min(min_x, c.x);
    max_x = std::max(max_x, c.x);
    min_y = std::min(min_y, c.y);
    max_y = std::max(max_y, c.y);
  }
  // Corners may lie anywhere in the 32-bit range, where a plain signed difference such as
  // 2147483647 - (-1) would overflow.
  return Bounds{min_x, min_y, kovo_base::wrapping_sub(max_x, min_x), kovo_base::wrapping_sub(max_y, min_y)};
}

std::optional<std::vector<std::uint8_t>> copy_rows(bytes::Bytes plane, std::uint32_t width,
                                                   std::uint32_t bytes_per_pixel, std::uint32_t x,
                                                   std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  // An empty request succeeds whatever its position, and h - 1 below is then known not to go under
  // zero.
  if (w == 0 || h == 0) return std::vector<std::uint8_t>{};
  // The last row's start is checked by division first, so no product below can wrap.
  const std::uint64_t last_row = std::uint64_t{y} + h - 1;
  if (width != 0 && last_row > plane.size() / width) return std::nullopt;
  const std::uint64_t row_bytes = std::uint64_t{w} * bytes_per_pixel;
  // In a 4 x 4 plane with 4 bytes a pixel, x 1, y 2, w 2, h 2 gives last row 3 and end (3 * 4 + 1)
  // * 4 + 8 = 60, within 64. The copied rows start at bytes 36 and 52. Whether x + w stays within
  // the width is for the caller to check, as block() does.
  const std::uint64_t last_end = (last_row * width + x) * bytes_per_pixel + row_bytes;
  if (last_end > plane.size()) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(row_bytes * h));
  for (std::uint64_t row = y; row < std::uint64_t{y} + h; ++row) {
    const auto from = plane.begin() + static_cast<std::ptrdiff_t>((row * width + x) * bytes_per_pixel);
    out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(row_bytes));
  }
  return out;
}

std::optional<Texture> Texture::block(std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                      std::uint32_t h) const {
  // Added in 64 bits, since x 4294967295 plus w 1 would wrap to 0 in 32 and pass.
  if (std::uint64_t{x} + w > width || std::uint64_t{y} + h > height) return std::nullopt;
  auto pixels = copy_rows(rgba, width, 4, x, y, w, h);
  if (!pixels) return std::nullopt;
  // The indices are not carried over, so in_palette() leaves a block's colours as they are.
  Texture out;
  out.name = name;
  out.rgba = std::move(*pixels);
  out.width = w;
  out.height = h;
  return out;
}

}  // namespace kovo_assets::ssh
