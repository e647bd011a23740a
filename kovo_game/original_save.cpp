/*
 * Rebuilds the six sections of a GameCube save as PlayStation 2 sections by reversing the bytes of
 * each multi-byte field, and turns score rows into the story's records. A rebuild starts from a
 * blank save and checks the size of each section before its converter runs, as the converters
 * check nothing themselves; bytes that no converter touches stay zero. The default scores take
 * another path: their words are read from the executable, sorted table by table and then imported
 * like the score section of a save.
 */
#include "kovo_game/original_save.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/num.hpp"
#include "base/text.hpp"
#include "kovo_assets/scripts.hpp"

#include <fmt/format.h>

namespace kovo_game::original_save {

namespace {

using kovo_assets::save::GciSave;
using kovo_assets::save::Ps2Save;
using Error = kovo_base::error::Error;

tl::unexpected<Error> failure(std::string text) { return kovo_base::fail(Error::text(std::move(text))); }

// One GameCube section and the PlayStation 2 section it fills.
struct Converter {
  // Both spans use the same offsets: a field sits at one place in both saves and only its byte
  // order differs.
  std::span<const std::uint8_t> from;
  std::span<std::uint8_t> to;

  void swap16(std::size_t o) const {
    to[o] = from[o + 1];
    to[o + 1] = from[o];
  }
  void swap32(std::size_t o) const {
    for (std::size_t k = 0; k < 4; ++k) to[o + k] = from[o + 3 - k];
  }
  // Both arguments are offsets, the second one past the last byte copied; it is not a length.
  void copy(std::size_t a, std::size_t b) const {
    std::copy(from.begin() + a, from.begin() + b, to.begin() + a);
  }
  // Narrows both sides to one record, so offsets given to the result count from the start of that
  // record.
  [[nodiscard]] Converter at(std::size_t offset, std::size_t length) const {
    return {from.subspan(offset, length), to.subspan(offset, length)};
  }
};

void header(const Converter& c) {
  for (std::size_t o = 0; o <= 28; o += 4) c.swap32(o);
}

// Bytes 2 and 3 are not carried over and stay zero.
void options(const Converter& c) {
  c.swap16(0);
  for (std::size_t o : {4, 8, 12}) c.swap32(o);
}

void scores(const Converter& c) {
  // The copy must come before the swaps, which overwrite two words of each row; the other way
  // round it would undo them.
  c.copy(0, 2660);
  for (std::size_t row = 0; row < kScoreRows; ++row) {
    c.swap32(row * kScoreRow + 20);
    c.swap32(row * kScoreRow + 24);
  }
}

// Covers a 188-byte record except bytes 10, 11, 48 and 49, which stay zero.
void user(const Converter& c) {
  c.copy(0, 10);
  for (std::size_t o = 12; o <= 44; o += 4) c.swap32(o);
  for (std::size_t o : {52, 56, 60}) c.swap32(o);
  for (std::size_t o = 64; o <= 184; o += 4) c.swap32(o);
  c.swap16(50);
}

// The first 12 bytes of a career record are not carried over.
void career(const Converter& c) {
  for (std::size_t o = 12; o <= 24; o += 4) c.swap32(o);
  c.copy(28, 45);
  for (std::size_t t = 0; t < 6; ++t) {
    for (std::size_t s = 0; s < 16; ++s) {
      // The blocks start 260 bytes apart but their 16 slots fill 256, so four bytes follow the
      // slots of each. The last slot of block 5 ends at 52 + 1300 + 256 = 1608, where the single
      // byte copied below sits.
      const Converter slot = c.at(52 + 260 * t + 16 * s, 16);
      slot.swap16(0);
      slot.swap16(2);
      slot.swap32(4);
      slot.swap32(8);
      slot.copy(12, 14);
    }
  }
  c.copy(1608, 1609);
  for (std::size_t o : {1612, 1616, 1620}) c.swap32(o);
  const Converter team = c.at(1636, 112);
  team_scalars(team.from, team.to);
  // Five blocks, at 1748, 2040, 2332, 2624 and 2916; the last ends at 3208, the size of the
  // record.
  for (std::size_t block = 1748; block <= 2916; block += 292) {
    const Converter b = c.at(block, 292);
    b.copy(0, 292);
    b.swap16(0);
    for (std::size_t o = 66; o <= 116; o += 2) b.swap16(o);
    for (std::size_t o = 150; o <= 290; o += 2) b.swap16(o);
  }
}

// The blank game data: six sections, each its length and zeros.
std::vector<std::uint8_t> blank_game_data() {
  std::vector<std::uint8_t> out;
  out.reserve(Ps2Save::kSize);
  for (std::size_t length : Ps2Save::kSectionLengths) {
    // Lowest byte first, the byte order of the PlayStation 2.
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(length >> (8 * k)));
    out.resize(out.size() + length, 0);
  }
  return out;
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t o) {
  return static_cast<std::uint32_t>(b[o]) | static_cast<std::uint32_t>(b[o + 1]) << 8 |
         static_cast<std::uint32_t>(b[o + 2]) << 16 | static_cast<std::uint32_t>(b[o + 3]) << 24;
}

// A legend's or high-score row's name: the two name fields joined by a space, trimmed.
std::string joined_name(std::span<const std::uint8_t> row) {
  // The outer trim removes the joining space when one field is empty, so two empty fields give an
  // empty name, which import_scores skips.
  const std::string first = text(row.subspan(0, 9), 9);
  const std::string second = text(row.subspan(9, 9), 9);
  return std::string(kovo_base::trim(first + " " + second));
}

}  // namespace

// Both spans must hold at least 112 bytes. The 16-bit fields at 0 and from 98 to 110 are swapped
// after the copy. The team inside a career record and the ten teams of section 5 share this
// layout.
void team_scalars(std::span<const std::uint8_t> gamecube, std::span<std::uint8_t> ps2) {
  const Converter c{gamecube.first(112), ps2.first(112)};
  c.copy(0, 112);
  c.swap16(0);
  for (std::size_t o = 98; o <= 110; o += 2) c.swap16(o);
}

kovo_base::Result<Ps2Save> gamecube_scalar_fields(const GciSave& save) {
  std::array<std::span<const std::uint8_t>, 6> sections;
  for (std::size_t i = 0; i < 6; ++i) {
    auto section = save.section(i);
    if (!section) return failure(section.error().to_string());
    sections[i] = *section;
  }
  return rebuild_sections(sections);
}

kovo_base::Result<Ps2Save> rebuild_sections(std::span<const std::span<const std::uint8_t>, 6> sections) {
  auto rebuilt = Ps2Save::parse(blank_game_data());
  if (!rebuilt) return failure(rebuilt.error().to_string());
  // What each conversion reads of its GameCube section.
  static constexpr std::array<std::size_t, 6> kNeeded = {32, 16, 2660, 32 * 188, 10 * 3208, 10 * 112};
  for (std::size_t i = 0; i < 6; ++i) {
    const std::span<const std::uint8_t> from = sections[i];
    // The console leaves short sections to chance; a rebuild from one would read past it.
    if (i == 2 && from.size() != 2660)
      return failure(fmt::format("GameCube save scores are {} bytes, not 2660", from.size()));
    // A longer section is accepted and its tail ignored: section 3 needs 32 * 188 = 6016 bytes,
    // and only these are read.
    if (from.size() < kNeeded[i]) {
      return failure(
          fmt::format("GameCube save section {} has {} bytes; {} needed", i, from.size(), kNeeded[i]));
    }
    const Converter c{from, rebuilt->sections[i]};
    switch (i) {
      case 0:
        header(c);
        break;
      case 1:
        options(c);
        break;
      case 2:
        scores(c);
        break;
      case 3:
        for (std::size_t r = 0; r < 32; ++r) user(c.at(188 * r, 188));
        break;
      case 4:
        for (std::size_t r = 0; r < 10; ++r) career(c.at(3208 * r, 3208));
        break;
      case 5:
        for (std::size_t r = 0; r < 10; ++r)
          team_scalars(from.subspan(112 * r, 112), c.to.subspan(112 * r, 112));
        break;
    }
  }
  return std::move(*rebuilt);
}

std::string text(std::span<const std::uint8_t> bytes, std::size_t length) {
  const auto field = bytes.first(std::min(length, bytes.size()));
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  // Each byte is taken as one code point, so 0xE9 comes out as the two UTF-8 bytes of U+00E9.
  std::vector<std::uint32_t> chars(field.begin(), end);
  auto first = std::find_if_not(chars.begin(), chars.end(), kovo_base::is_unicode_white_space);
  auto last = std::find_if_not(chars.rbegin(), chars.rend(), kovo_base::is_unicode_white_space).base();
  std::string out;
  // When the field holds only white space, first is the end and last the beginning. The < then
  // stops at once, where != would run past the end.
  for (auto it = first; it < last; ++it) kovo_base::append_utf8(out, *it);
  return out;
}

std::optional<std::vector<std::uint8_t>> default_score_bytes(std::span<const std::uint8_t> executable) {
  auto words = kovo_assets::scripts::executable_words(executable, kDefaultScoresAddress, kDefaultScoresWords);
  if (!words) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(4 * words->size());
  for (std::uint32_t w : *words) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
  }
  return out;
}

std::int32_t ratio_key(std::span<const std::uint8_t> row) {
  return kovo_sim::career::records::win_ratio(le32(row, 20), le32(row, 24));
}

void import_scores(std::span<const std::uint8_t> section, kovo_sim::career::story::Story& story) {
  namespace records = kovo_sim::career::records;
  // Console table k is the story's table kTableOf[k].
  static constexpr std::array<std::size_t, 8> kTableOf = {0, 1, 2, 5, 4, 3, 6, 7};
  // Only whole rows are read: a short section yields fewer rows instead of an error. Rows are
  // appended, so whatever the story already holds stays in front.
  const std::size_t rows = std::min(kScoreRows, section.size() / kScoreRow);
  for (std::size_t r = 0; r < rows; ++r) {
    const auto row = section.subspan(r * kScoreRow, kScoreRow);
    // Rows 0 to 4 are legends, 5 to 14 win rows, and ten rows follow for each of eight tables. Row
    // 47 gives (47 - 15) / 10 = 3, which kTableOf sends to story table 5.
    if (r < 5) {
      std::string name = joined_name(row);
      if (!name.empty())
        story.records.legends.push_back(records::Legend{std::move(name), {}, le32(row, 20), le32(row, 24)});
    } else if (r < 15) {
      std::string name = text(row, 9);
      if (!name.empty())
        story.records.win_rows.push_back(records::WinRow{std::move(name), le32(row, 20), le32(row, 24)});
    } else {
      std::string name = joined_name(row);
      const std::size_t table = kTableOf[(r - 15) / 10];
      if (!name.empty())
        story.records.tables[table].push_back(records::Row{std::move(name), {}, le32(row, 20)});
    }
  }
}

std::optional<std::vector<std::uint8_t>> default_scores(std::span<const std::uint8_t> executable) {
  auto bytes = default_score_bytes(executable);
  if (!bytes) return std::nullopt;
  using RowBytes = std::array<std::uint8_t, kScoreRow>;
  // Rows become arrays so that the sort can move each as one value, names included; they are
  // written back over the same bytes below.
  std::vector<RowBytes> rows(kScoreRows);
  for (std::size_t r = 0; r < kScoreRows; ++r)
    std::memcpy(rows[r].data(), bytes->data() + r * kScoreRow, kScoreRow);
  const auto by = [](std::int32_t (*key)(std::span<const std::uint8_t>)) {
    return [key](const RowBytes& a, const RowBytes& b) { return compare_keys(key(a), key(b)); };
  };
  const std::span<RowBytes> all(rows);
  // Each table is sorted within its own rows, so no row changes table: the first two by win ratio,
  // the other eight by the word at 20.
  kovo_sim::career::records::c_qsort(all.subspan(0, 5), by(ratio_key));
  kovo_sim::career::records::c_qsort(all.subspan(5, 10), by(ratio_key));
  for (std::size_t t = 0; t < 8; ++t)
    kovo_sim::career::records::c_qsort(all.subspan(15 + 10 * t, 10), by(value_key));
  for (std::size_t r = 0; r < kScoreRows; ++r)
    std::memcpy(bytes->data() + r * kScoreRow, rows[r].data(), kScoreRow);
  return bytes;
}

std::optional<kovo_sim::career::records::Records> default_records(std::span<const std::uint8_t> executable) {
  const auto scores = default_scores(executable);
  if (!scores) return std::nullopt;
  kovo_sim::career::story::Story story;
  import_scores(*scores, story);
  return std::move(story.records);
}

std::int32_t value_key(std::span<const std::uint8_t> row) { return static_cast<std::int32_t>(le32(row, 20)); }

// Positive when b is larger, which puts larger keys first: keys 3 and 8 give 5, so 8 leads. The
// subtraction wraps, as signed overflow would be undefined.
std::int32_t compare_keys(std::int32_t a, std::int32_t b) { return kovo_base::wrapping_sub(b, a); }

}  // namespace kovo_game::original_save
