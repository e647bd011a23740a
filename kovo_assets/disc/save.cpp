/*
 * Decodes console save files from byte spans into owned structures and hands out typed views of
 * their records. Ps2Save::read picks the route: an archive goes through MaxSave::parse, which
 * checks the CRC, unpacks the body and splits it into files, and game_data passes one of those to
 * Ps2Save::parse; other input goes there directly. GciSave::parse keeps the GameCube body whole,
 * and section checks identity and delimiter whenever a part is borrowed. User, Team and Career
 * copy nothing and read fields at fixed offsets, so the section's bytes must outlive them.
 */
#include "kovo_assets/disc/save.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/panic.hpp"
#include "base/text.hpp"
#include "kovo_assets/disc/lzari.hpp"
#include "kovo_assets/io/bytes.hpp"

#include <zlib.h>

namespace kovo_assets::save {

namespace {

using bytes::load_u16_be;
using bytes::load_u16_le;
using bytes::load_u32_be;
using bytes::load_u32_le;

constexpr std::string_view kMaxMagic = "Ps2PowerSave";
constexpr std::size_t kMaxHeader = 92;
constexpr std::size_t kRecordHeader = 36;
constexpr std::size_t kNameField = 32;

error::Error bad(const char* message) { return error::Error::format(std::string(message)); }

bool starts_with_magic(Bytes b) {
  // The size test comes first so that memcmp never reads past the end of a shorter input.
  return b.size() >= kMaxMagic.size() && std::memcmp(b.data(), kMaxMagic.data(), kMaxMagic.size()) == 0;
}

std::size_t count_scalars(std::string_view s) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts
  // characters: C3 A9 adds one, not two.
  for (char c : s) n += (static_cast<std::uint8_t>(c) & 0xC0) != 0x80;
  return n;
}

template <std::size_t N>
std::span<const std::uint8_t, N> fixed(Bytes b, std::size_t offset) {
  return b.subspan(offset).first<N>();
}

}  // namespace

// --- Text fields ---------------------------------------------------------------------------

std::string text(Bytes field) {
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return kovo_base::utf8_lossy(std::string_view(reinterpret_cast<const char*>(field.data()),
                                                static_cast<std::size_t>(end - field.begin())));
}

Result<std::string> safe_name(Bytes field) {
  std::string name = text(field);
  bool safe = !name.empty() && name != "." && name != "..";
  for (char ch : name) {
    const auto c = static_cast<std::uint8_t>(ch);
    // Bytes that were not valid UTF-8 are refused here too, because text has already turned them
    // into U+FFFD, whose encoded bytes all lie above 0x7E.
    if (c < 0x20 || c > 0x7E || std::string_view("\"*/:<>?\\|").find(ch) != std::string_view::npos)
      safe = false;
  }
  if (!safe) return fail(bad("unsafe MAX Drive filename"));
  return name;
}

// --- Record views --------------------------------------------------------------------------

std::string User::name() const { return text(bytes_.first<10>()); }

std::optional<std::uint32_t> User::counter(std::size_t k) const {
  if (k > 8) return std::nullopt;
  return load_u32_le(bytes_.data() + 12 + 4 * k);
}
std::uint16_t User::progress_flags() const { return load_u16_le(bytes_.data() + 48); }
std::uint16_t User::current_court() const { return load_u16_le(bytes_.data() + 50); }
std::uint32_t User::court_results() const { return load_u32_le(bytes_.data() + 52); }
std::uint32_t User::challenge_groups() const { return load_u32_le(bytes_.data() + 56); }
std::uint32_t User::school_flags() const { return load_u32_le(bytes_.data() + 60); }

// The words run backwards from offset 80 to 64, and each is read from its top nibble down. For i =
// 9 the word is at 76 and the shift is 24; a nibble of 0xB there gives value 3 with the flag set.
// Index 32 uses just the top nibble of the word at 64.
std::optional<ChallengeResult> User::challenge(std::size_t i) const {
  if (i > 32) return std::nullopt;
  const std::uint32_t word = load_u32_le(bytes_.data() + 80 - 4 * (i / 8));
  const std::uint32_t nibble = (word >> (28 - 4 * (i % 8))) & 0xF;
  return ChallengeResult{static_cast<std::uint8_t>(nibble & 7), (nibble & 8) != 0};
}

std::optional<std::int32_t> User::challenge_attempts(std::size_t k) const {
  if (k > 25) return std::nullopt;
  // The stored word is reinterpreted as signed, so 0xFFFFFFFF reads as -1.
  return static_cast<std::int32_t>(load_u32_le(bytes_.data() + 84 + 4 * k));
}

std::optional<std::string> Team::name_part(std::size_t k) const {
  if (k > 2) return std::nullopt;
  // The last part, k = 2, covers bytes 66 to 97 and ends right where the player ids begin.
  return text(bytes_.subspan(2 + 32 * k, 32));
}

std::array<std::uint16_t, 6> Team::player_ids() const {
  std::array<std::uint16_t, 6> ids{};
  for (std::size_t k = 0; k < 6; ++k) ids[k] = load_u16_le(bytes_.data() + 98 + 2 * k);
  return ids;
}
std::uint16_t Team::field_10() const { return load_u16_le(bytes_.data() + 110); }

std::optional<std::uint32_t> Career::counter(std::size_t k) const {
  if (k > 3) return std::nullopt;
  return load_u32_le(bytes_.data() + 12 + 4 * k);
}
// The view shares this career's bytes. Its ids sit at 1636 + 98 = 1734, the same place
// Career::player_ids reads, so the two offsets must change together.
Team Career::team() const { return Team(bytes_.subspan<1636, Team::kSize>()); }
std::array<std::uint16_t, 6> Career::player_ids() const {
  std::array<std::uint16_t, 6> ids{};
  for (std::size_t k = 0; k < 6; ++k) ids[k] = load_u16_le(bytes_.data() + 1734 + 2 * k);
  return ids;
}

// --- PlayStation 2 game data -----------------------------------------------------------------

Result<Ps2Save> Ps2Save::read(Bytes bytes) {
  // Valid bare game data cannot be taken for an archive: it starts with the length 96, byte 0x60,
  // while the magic starts with 'P', 0x50.
  if (starts_with_magic(bytes)) {
    KOVO_TRY(const MaxSave max, MaxSave::parse(bytes));
    return max.game_data();
  }
  return parse(bytes);
}

Result<Ps2Save> Ps2Save::parse(Bytes bytes) {
  if (bytes.size() != kSize)
    return fail(error::Error::format("PS2 game data is {} bytes; expected {}", bytes.size(), kSize));
  Ps2Save save;
  std::size_t pos = 0;
  for (std::size_t n = 0; n < kSectionLengths.size(); ++n) {
    const std::uint32_t length = load_u32_le(bytes.data() + pos);
    // Requiring the exact length before pos moves keeps every read in bounds: the six lengths plus
    // six 4-byte prefixes add up to kSize, which was checked above.
    if (length != kSectionLengths[n]) {
      return fail(error::Error::format("PS2 save section {} has length {:#x}; expected {:#x}", n, length,
                                       kSectionLengths[n]));
    }
    pos += 4;
    save.sections[n].assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                            bytes.begin() + static_cast<std::ptrdiff_t>(pos + length));
    pos += length;
  }
  return save;
}

// The prefix is the section's current size, not the value from kSectionLengths, so a section that
// was resized after parsing gives output that parse refuses.
std::vector<std::uint8_t> Ps2Save::to_bytes() const {
  std::vector<std::uint8_t> out;
  for (const auto& s : sections) {
    const auto n = static_cast<std::uint32_t>(s.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

namespace {
template <typename View>
std::optional<View> record(const std::vector<std::uint8_t>& section, std::size_t i) {
  // The division rounds down, so leftover bytes too few for a record are ignored, and an empty
  // section has no records. A full user section holds 6016 / 188 = 32, the last one at 5828.
  if (i >= section.size() / View::kSize) return std::nullopt;
  return View(std::span<const std::uint8_t>(section).subspan(i * View::kSize).template first<View::kSize>());
}
}  // namespace

std::optional<User> Ps2Save::user_info(std::size_t i) const { return record<User>(sections[3], i); }
std::optional<Career> Ps2Save::career(std::size_t i) const { return record<Career>(sections[4], i); }
std::optional<Career> Ps2Save::career_info(std::size_t i) const { return career(i); }
std::optional<Team> Ps2Save::team_info(std::size_t i) const { return record<Team>(sections[5], i); }

// --- MAX Drive archives ------------------------------------------------------------------------

Result<MaxSave> MaxSave::parse(Bytes bytes) {
  const std::size_t length = bytes.size();
  // These limits must hold before the checksum: the minimum keeps length - 16 from wrapping and
  // the header loads in bounds, and the maximum keeps the length within zlib's uInt.
  if (length < kMaxHeader || length > kMaxFileSize || !starts_with_magic(bytes)) {
    return fail(bad("invalid MAX Drive archive header"));
  }
  static constexpr std::uint8_t kZeros[4] = {};
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, bytes.data(), 12);
  // Four zero bytes stand in for the stored checksum at 12, which cannot cover itself; the running
  // value then continues at 16.
  crc = crc32(crc, kZeros, 4);
  crc = crc32(crc, bytes.data() + 16, static_cast<uInt>(length - 16));
  if (static_cast<std::uint32_t>(crc) != load_u32_le(bytes.data() + 12))
    return fail(bad("MAX Drive CRC32 mismatch"));

  const std::uint64_t packed = load_u32_le(bytes.data() + 80);
  const std::uint64_t count = load_u32_le(bytes.data() + 84);
  const std::uint64_t unpacked = load_u32_le(bytes.data() + 88);
  // In the second accepted form the packed size also counts the 4-byte unpacked size at 88: a
  // 1000-byte file has C = 912, though its stream from 92 is 908 bytes.
  if (packed != unpacked && packed + 88 != length) return fail(bad("MAX Drive compressed length mismatch"));
  // Checked before decoding, so a header cannot ask for an output above the limit. Every file
  // needs at least its 36-byte record header, so three files need 108 bytes or more.
  if (count == 0 || count > kMaxFiles || unpacked > kMaxFileSize || unpacked < kRecordHeader * count) {
    return fail(bad("MAX Drive record/output limits exceeded"));
  }

  MaxSave save;
  KOVO_TRY(save.folder, safe_name(bytes.subspan(16, kNameField)));
  // The title goes through text alone, so characters that safe_name would refuse in the folder are
  // kept.
  save.title = text(bytes.subspan(48, kNameField));

  KOVO_TRY(const std::vector<std::uint8_t> body, lzari::decode(bytes.subspan(kMaxHeader), unpacked));
  std::size_t pos = 0;
  for (std::uint64_t f = 0; f < count; ++f) {
    // pos never exceeds the body size, because next is checked before it is stored, so this
    // subtraction cannot wrap.
    if (body.size() - pos < kRecordHeader) return fail(bad("truncated MAX Drive file header"));
    const std::uint64_t data_length = load_u32_le(body.data() + pos);
    KOVO_TRY(std::string name, safe_name(Bytes(body).subspan(pos + 4, kNameField)));
    // The comparison is exact, so names differing in case count as different. Each name is
    // compared with all earlier ones, which kMaxFiles keeps cheap.
    const bool seen =
        std::any_of(save.files.begin(), save.files.end(), [&](const SaveFile& s) { return s.name == name; });
    if (seen) return fail(bad("duplicate MAX Drive filename"));
    const std::uint64_t data_start = pos + kRecordHeader;
    // Comparing with the bytes that remain, rather than adding first, keeps a huge length from
    // passing.
    if (data_length > body.size() - data_start) return fail(bad("truncated MAX Drive file"));
    const auto first = body.begin() + static_cast<std::ptrdiff_t>(data_start);
    save.files.push_back({std::move(name), std::vector<std::uint8_t>(
                                               first, first + static_cast<std::ptrdiff_t>(data_length))});
    // The next record starts where its offset + 8 is a multiple of 16.
    const std::uint64_t end = data_start + data_length;
    // The outer % 16 leaves an aligned end where it is: 40 stays 40, since 48 is a multiple of 16,
    // while 41 moves up 15 to 56.
    const std::uint64_t next = end + (16 - (end + 8) % 16) % 16;
    if (next > body.size()) return fail(bad("truncated MAX Drive record alignment"));
    pos = static_cast<std::size_t>(next);
  }
  // The last record's padding must be present too, and nothing may follow it.
  if (pos != body.size()) return fail(bad("unaccounted MAX Drive archive bytes"));
  return save;
}

Result<Ps2Save> MaxSave::game_data() const {
  // The folder and the file inside it share one name, so both are compared with the same constant.
  if (folder != kGameDataFolder) return fail(bad("MAX archive is not SKPX-40873 game data"));
  for (const SaveFile& f : files) {
    if (f.name == kGameDataFolder) return Ps2Save::parse(f.data);
  }
  return fail(error::Error::not_found(folder));
}

// --- GameCube memory-card files ----------------------------------------------------------------

Result<GciSave> GciSave::parse(Bytes bytes) {
  if (bytes.size() < kEntrySize) return fail(bad("truncated GCI directory entry"));
  const std::uint16_t blocks = load_u16_be(bytes.data() + 56);
  // The length must match exactly, so trailing bytes are refused as well; seven blocks need 7 *
  // 8192 + 64 = 57408 bytes.
  if (blocks == 0 || bytes.size() != std::size_t{blocks} * kBlockSize + kEntrySize) {
    return fail(bad("GCI block count/length mismatch"));
  }
  auto alnum = [](std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  // The six bytes are the game code and the maker code, which lie next to each other. Which game
  // it is gets tested later, in section.
  if (!std::all_of(bytes.begin(), bytes.begin() + 6, alnum))
    return fail(bad("invalid GCI game/maker identity"));
  GciSave save;
  std::copy_n(bytes.begin(), 4, save.game_code.begin());
  std::copy_n(bytes.begin() + 4, 2, save.maker_code.begin());
  save.blocks = blocks;
  save.file_name = text(bytes.subspan(8, kNameField));
  save.body.assign(bytes.begin() + kEntrySize, bytes.end());
  return save;
}

Result<Bytes> GciSave::section(std::size_t n) const {
  if (n >= kSectionOffsets.size()) throw kovo_base::Panic(fmt::format("GameCube save has no section {}", n));
  // The file name is the console game's 16-byte save title and the character "2": 17 characters
  // that are 17 bytes. The title's text is not compared here, only its shape.
  const bool identity = std::memcmp(game_code.data(), "GQ8E", 4) == 0 &&
                        std::memcmp(maker_code.data(), "69", 2) == 0 && blocks == 7 &&
                        file_name.size() == 17 && count_scalars(file_name) == 17 && file_name.back() == '2';
  if (!identity) return fail(bad("unsupported GameCube save identity or layout"));
  const std::size_t offset = kSectionOffsets[n], length = Ps2Save::kSectionLengths[n];
  // A seven-block body from parse is 57344 bytes and has room for all six sections, but the fields
  // are public and can be changed, so the range is still checked.
  if (offset + length > body.size()) return fail(bad("truncated GameCube game section"));
  if (body.size() - (offset + length) < 4) return fail(bad("truncated GameCube section delimiter"));
  const std::uint32_t delimiter = load_u32_be(body.data() + offset + length);
  // For section 0 the length 96 is 0x60, so the expected word is 0xDEADFB3E.
  if (delimiter != static_cast<std::uint32_t>(length + kDelimiterBias))
    return fail(bad("invalid GameCube section delimiter"));
  return Bytes(body).subspan(offset, length);
}

Result<void> GciSave::validate_sections() const {
  for (std::size_t n = 0; n < kSectionOffsets.size(); ++n) KOVO_TRY_VOID(section(n));
  return {};
}

}  // namespace kovo_assets::save
