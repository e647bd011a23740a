/*
 * Decodes the credits into styled rows and animates them as a roll. rows_of finds an entry in the
 * container and hands it to rows, which converts it to UTF-8 and cuts it into lines and cells.
 * Roll::step then moves, fades, drops and adds Line records, and Roll::pieces turns the visible
 * ones into drawable pieces. A Line refers to its row by index, so the row list must keep its
 * order while lines are on screen.
 */
#include "kovo_game/pages/options/credits_view.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "base/text.hpp"

namespace kovo_game::credits {

namespace {

constexpr std::uint64_t kPauseSteps = 18;
constexpr float kRise = 0.8f;
constexpr float kHeadingY = 530.0f;
constexpr float kMissingFontHeight = 20.0f;

// Spaces and carriage returns at both ends.
std::string_view trimmed(std::string_view s) {
  const auto keep = [](char c) { return c != ' ' && c != '\r'; };
  while (!s.empty() && !keep(s.front())) s.remove_prefix(1);
  while (!s.empty() && !keep(s.back())) s.remove_suffix(1);
  return s;
}

std::string utf16le(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint16_t> units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    units.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
  std::size_t i = !units.empty() && units[0] == 0xFEFF ? 1 : 0;
  std::string out;
  out.reserve(units.size());
  for (; i < units.size(); ++i) {
    const std::uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      kovo_base::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
      // The low half is used up as well; without this it would be read again as a lone surrogate
      // and add a U+FFFD.
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      kovo_base::append_utf8(out, 0xFFFD);
    } else {
      kovo_base::append_utf8(out, u);
    }
  }
  return out;
}

// The first character of a UTF-8 text as 16 bits and its length in bytes (a bad lead byte counts
// as U+FFFD of one byte).
std::pair<std::uint16_t, std::size_t> first_character(std::string_view s) {
  // Plain char may be signed, which would make lead bytes negative and break the comparisons
  // below.
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  // Needs a non-empty text; row_of ensures it by asking for more than one byte in the cell.
  const std::uint8_t lead = b(0);
  if (lead < 0x80) return {lead, 1};
  const std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (n == 1 || s.size() < n) return {0xFFFD, 1};
  // The mask leaves the lead byte's payload: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 82 AC thus
  // starts with 2 and ends as 0x20AC.
  std::uint32_t cp = lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) cp = cp << 6 | (b(i) & 0x3F);
  return {static_cast<std::uint16_t>(cp), n};
}

Row row_of(std::string_view line) {
  Row row;
  std::size_t from = 0;
  while (true) {
    const std::size_t tab = line.find('\t', from);
    std::string_view cell = trimmed(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
    // A cell "/T Name" sets style 'T' and leaves "Name", while a lone "/" stays as text. When
    // several cells carry a style, the last one wins for the whole row.
    if (cell.size() > 1 && cell.front() == '/') {
      const auto [style, length] = first_character(cell.substr(1));
      row.style = style;
      cell = trimmed(cell.substr(1 + length));
    }
    row.cells.emplace_back(cell);
    // The test comes after the cell is stored, so a blank line still gives one empty cell and
    // keeps its vertical space in the roll.
    if (tab == std::string_view::npos) break;
    from = tab + 1;
  }
  return row;
}

std::uint32_t be(std::span<const std::uint8_t> b, std::size_t at, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v << 8 | b[at + i];
  return v;
}

float font_height(const look::Look& look, std::size_t font) {
  if (font >= look.fonts.size()) return kMissingFontHeight;
  return static_cast<float>(look.fonts[font].line_height);
}

// Has to match the fonts chosen in Roll::pieces, because the row spacing is worked out from this
// font's height.
std::size_t font_of(std::uint16_t style) {
  if (style == kHeading) return 5;
  if (style == 'T') return 2;
  return 1;
}

// Opacity by distance to the nearer screen edge: none up to 50 units, full from 100. At y 75 the
// share is 0.5 and the result 128, and y 405 gives the same.
std::uint8_t alpha_at(float y) {
  const float edge = kovo_base::min_number(y, 480.0f - y);
  const float share = kovo_base::min_number(0.9999f, kovo_base::max_number(0.0f, (edge - 50.0f) / 50.0f));
  const float a = std::round(share * 256.0f);  // halves away from zero
  // A share of 0.9999 rounds to 256, which doesn't fit a byte, so the clamp brings it to 255.
  return static_cast<std::uint8_t>(kovo_base::clamp_number(a, 0.0f, 255.0f));
}

}  // namespace

std::vector<Row> rows(std::span<const std::uint8_t> text) {
  const std::string all = utf16le(text);
  // These views point into `all`, which must live until row_of has copied the cells.
  std::vector<std::string_view> lines;
  std::string_view rest(all);
  while (true) {
    const std::size_t nl = rest.find('\n');
    lines.push_back(rest.substr(0, nl));
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  // A text ending in a newline leaves an empty last line. Just that one is dropped; blank lines
  // before it stay as spacers.
  if (trimmed(lines.back()).empty()) lines.pop_back();
  std::vector<Row> out;
  out.reserve(lines.size());
  for (std::string_view line : lines) out.push_back(row_of(line));
  return out;
}

std::vector<Row> rows_of(std::span<const std::uint8_t> file, std::uint8_t variant) {
  if (file.size() < 6 || file[0] != 0xC0 || file[1] != 0xFB) return {};
  const std::uint32_t count = be(file, 4, 2);
  const std::uint32_t wanted = (variant & 1) != 0 ? 0 : 2;
  std::optional<std::span<const std::uint8_t>> entry;
  std::size_t at = 6;
  for (std::uint32_t i = 0; i < count; ++i) {  // each entry takes at least 7 bytes: bounded by the file
    // The subtraction can't wrap: `at` is at most the file size, since it is set one past a
    // terminator found inside the file.
    if (file.size() - at < 6) return {};
    const std::uint32_t offset = be(file, at, 3);
    const std::uint32_t size = be(file, at + 3, 3);
    at += 6;
    const auto name_end = static_cast<std::size_t>(
        std::find(file.begin() + static_cast<std::ptrdiff_t>(at), file.end(), std::uint8_t{0}) -
        file.begin());
    if (name_end == file.size()) return {};  // the name runs past the end
    at = name_end + 1;
    if (static_cast<std::uint64_t>(offset) + size > file.size()) return {};
    // The loop goes on after the wanted entry, so a fault in a later entry still gives no rows.
    if (i == wanted) entry = file.subspan(offset, size);
  }
  if (!entry) return {};
  return rows(*entry);
}

void Roll::step(const look::Look& look) {
  ++ticks;
  if (ticks <= kPauseSteps) return;
  // From 0 the fade takes 43 steps, 42 reaching 252 and the last capped at 255. The sum is an int,
  // so it can't wrap before the cap.
  if (fade != 255) {
    fade = static_cast<std::uint8_t>(std::min(255, fade + 6));
    return;
  }
  if (!started) {
    // The heading seeds the roll: later rows take their position from the last line, so there must
    // be one.
    started = true;
    lines.push_back(Line{std::nullopt, 1, kHeadingY, font_height(look, 5), kHeading, 0});
    return;
  }
  for (Line& line : lines) {
    line.y -= kRise;
    line.alpha = alpha_at(line.y);
  }
  std::erase_if(lines, [](const Line& line) { return line.y + line.height < 50.0f; });
  // Must precede lines.back() below, which needs a line. The roll ends once every row has been
  // placed and the last line has left the top.
  if (lines.empty()) {
    if (next_row >= rows.size()) finished = true;
    return;
  }
  while (next_row < rows.size()) {
    const Line& last = lines.back();
    // Leaves a gap of 0.6 of the last line's height. With height 20 a row is added once the last
    // line is above y 398, so it starts just above 430, where alpha_at is close to 0.
    if (!(last.y + last.height + 0.6f * last.height < 430.0f)) break;
    // Computed before the push_back below, which may reallocate `lines` and leave `last` dangling.
    // All cells of the row share this y.
    const float y = last.y + 1.6f * last.height;
    const Row& row = rows[next_row];
    for (std::size_t c = 0; c < row.cells.size(); ++c)
      lines.push_back(Line{next_row, c + 1, y, font_height(look, font_of(row.style)), row.style, 0});
    ++next_row;
  }
}

std::vector<look::Piece> Roll::pieces(look::Labels& labels, const look::Look& look,
                                      engine::Assets<engine::Image>& images,
                                      const std::optional<engine::Handle<engine::Image>>& backdrop) const {
  std::vector<look::Piece> out;
  for (const Line& line : lines) {
    if (line.alpha == 0) continue;
    const std::uint32_t alpha = std::uint32_t{line.alpha} << 24;
    std::string text;
    std::size_t font = 1;
    std::uint32_t colour = 0xBBDCDC;
    float x = 320.0f;
    std::uint8_t align = 1;
    // A line whose row index is out of range is drawn as the heading too, which keeps the lookup
    // below in bounds.
    if (line.style == kHeading || !line.cell || *line.cell >= rows.size()) {
      text = look.text("credits.txt", 0).value_or("Credits");
      font = 5;
    } else {
      const Row& row = rows[*line.cell];
      if (line.column == 0 || line.column > row.cells.size()) continue;
      text = row.cells[line.column - 1];
      // Spreads the cells evenly: one cell sits at 320, two at about 213 and 427.
      const float slot = 640.0f / static_cast<float>(row.cells.size() + 1);
      x = static_cast<float>(line.column) * slot;
      if (line.style == 'T') {
        font = 2;
        colour = 0x00ACCB;
      } else if (line.style == 'H') {
        colour = 0x00ACCB;
      } else if (line.style == 'L') {
        // Style 'L' pushes the columns outwards by 120: with two cells they land at about 93 and
        // 547.
        align = line.column == 1 ? 0 : 2;
        x = line.column == 1 ? slot - 120.0f : x + 120.0f;
      }
    }
    if (auto piece = labels.text(look, images, font, text, x, line.y, colour | alpha, std::nullopt, align))
      out.push_back(std::move(*piece));
  }
  if (backdrop) {
    look::Piece under;
    under.rect = look::Rect{0.0f, 224.0f, 640.0f, 480.0f};
    under.image = *backdrop;
    under.tint = engine::Color::srgba(1.0f, 1.0f, 1.0f, static_cast<float>(fade) / 255.0f);
    under.group = look::kTitleGroup;
    out.push_back(std::move(under));
  }
  return out;
}

}  // namespace kovo_game::credits
