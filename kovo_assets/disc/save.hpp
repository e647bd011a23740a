// The console game's saves, as they reach the desktop, read into one in-memory form.
//
// MAX Drive archive (.max, little-endian):
//   0   12  "Ps2PowerSave"
//   12   4  CRC-32 of the whole file with these four bytes taken as zero
//   16  32  folder name, NUL-padded
//   48  32  title, NUL-padded
//   80   4  packed size C (C == U, or C + 88 == file length)
//   84   4  file count F (1..256)
//   88   4  unpacked size U (at most 16 MiB)
//   92  ..  LZARI stream unpacking to exactly U bytes: F records of
//           [0 4 data length L][4 32 file name][36 L data], each next record at the first
//           offset n >= end of the last with (n + 8) % 16 == 0; the body ends after the last.
//
// PlayStation 2 game data (42,020 bytes, little-endian): six sections, each a 4-byte length and
// that many bytes, with lengths 96, 24, 2660, 6016 (32 users of 188), 32080 (10 careers of 3208)
// and 1120 (10 created teams of 112).
//
// GameCube memory-card file (.gci): a 64-byte directory entry, then B blocks of 8192 bytes.
//   entry  0  4  game code      4  2  maker code      8  32  file name      56  2  B (big-endian)
//   body   the six sections at 12800, 13824, 14336, 17408, 23552, 55808 (lengths as above),
//          each followed by a big-endian delimiter equal to its length + 0xdeadfade
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_assets/io/error.hpp"

namespace kovo_assets::save {

using Bytes = std::span<const std::uint8_t>;

// --- Text fields -------------------------------------------------------------------------
// A fixed-width field up to its first zero byte (all of it when there is none), as UTF-8 with
// every invalid sequence replaced by U+FFFD.
[[nodiscard]] std::string text(Bytes field);
// text(field), refused with "unsafe MAX Drive filename" when empty, "." or "..", or holding any
// character outside printable ASCII or any of " * / : < > ? \ |.
[[nodiscard]] Result<std::string> safe_name(Bytes field);

// --- Record views (borrow from a Ps2Save; valid while its section is unchanged) ----------
struct ChallengeResult {
  std::uint8_t value = 0;  // 0..7
  bool flag = false;
  friend bool operator==(const ChallengeResult&, const ChallengeResult&) = default;
};

// One 188-byte user record.
class User {
 public:
  static constexpr std::size_t kSize = 188;
  explicit User(std::span<const std::uint8_t, kSize> bytes) : bytes_(bytes) {}

  std::string name() const;                                   // bytes 0..9
  std::optional<std::uint32_t> counter(std::size_t k) const;  // k = 0..8, at 12 + 4k
  std::uint16_t progress_flags() const;                       // 48
  std::uint16_t current_court() const;                        // 50
  std::uint32_t court_results() const;                        // 52
  std::uint32_t challenge_groups() const;                     // 56
  std::uint32_t school_flags() const;                         // 60
  // Result i (0..32): nibble 28 - 4 (i % 8) of the word at 80 - 4 (i / 8); low 3 bits the value.
  std::optional<ChallengeResult> challenge(std::size_t i) const;
  std::optional<std::int32_t> challenge_attempts(std::size_t k) const;  // k = 0..25, at 84 + 4k
  std::span<const std::uint8_t, kSize> bytes() const { return bytes_; }

 private:
  std::span<const std::uint8_t, kSize> bytes_;
};

// One 112-byte created-team record.
class Team {
 public:
  static constexpr std::size_t kSize = 112;
  explicit Team(std::span<const std::uint8_t, kSize> bytes) : bytes_(bytes) {}

  std::optional<std::string> name_part(std::size_t k) const;  // k = 0..2, 32 bytes at 2 + 32k
  std::array<std::uint16_t, 6> player_ids() const;            // 98
  std::uint16_t field_10() const;                             // 110
  std::span<const std::uint8_t, kSize> bytes() const { return bytes_; }

 private:
  std::span<const std::uint8_t, kSize> bytes_;
};

// One 3208-byte career record.
class Career {
 public:
  static constexpr std::size_t kSize = 3208;
  explicit Career(std::span<const std::uint8_t, kSize> bytes) : bytes_(bytes) {}

  std::optional<std::uint32_t> counter(std::size_t k) const;  // k = 0..3, at 12 + 4k
  Team team() const;                                          // the record at 1636
  std::array<std::uint16_t, 6> player_ids() const;            // 1734, the team's player ids
  std::span<const std::uint8_t, kSize> bytes() const { return bytes_; }

 private:
  std::span<const std::uint8_t, kSize> bytes_;
};

// --- PlayStation 2 game data ---------------------------------------------------------------
struct Ps2Save {
  static constexpr std::size_t kSize = 42020;
  static constexpr std::array<std::size_t, 6> kSectionLengths = {96, 24, 2660, 6016, 32080, 1120};

  // The six sections' bytes, in order. The import code may fill them in place; the record views
  // count only the whole records a section holds.
  std::array<std::vector<std::uint8_t>, 6> sections;

  // A MAX Drive archive (bytes starting "Ps2PowerSave") or bare game data.
  [[nodiscard]] static Result<Ps2Save> read(Bytes bytes);
  // Bare game data: exactly 42,020 bytes with the six fixed section lengths.
  [[nodiscard]] static Result<Ps2Save> parse(Bytes bytes);
  // Each section's length (4 bytes, little-endian) and bytes; reproduces a parsed file exactly.
  [[nodiscard]] std::vector<std::uint8_t> to_bytes() const;

  // Records; none when the index is past the section's records.
  std::optional<User> user_info(std::size_t i) const;      // section 3, i = 0..31
  std::optional<Career> career(std::size_t i) const;       // section 4, i = 0..9
  std::optional<Career> career_info(std::size_t i) const;  // the same as career(i)
  std::optional<Team> team_info(std::size_t i) const;      // section 5, i = 0..9
};

// --- MAX Drive archives ----------------------------------------------------------------------
struct SaveFile {
  std::string name;
  std::vector<std::uint8_t> data;
};

struct MaxSave {
  // The console game's save folder, and the name of its game-data file inside it.
  static constexpr const char* kGameDataFolder = "BASKPX-40873GAMEDATA";
  static constexpr std::size_t kMaxFileSize = std::size_t{16} << 20;
  static constexpr std::size_t kMaxFiles = 256;

  std::string folder;
  std::string title;
  std::vector<SaveFile> files;  // archive order, names unique

  [[nodiscard]] static Result<MaxSave> parse(Bytes bytes);
  // The game-data file of the console game's folder, parsed; NotFound (the folder name) when the
  // archive lacks it.
  [[nodiscard]] Result<Ps2Save> game_data() const;
};

// --- GameCube memory-card files --------------------------------------------------------------
struct GciSave {
  static constexpr std::size_t kEntrySize = 64;
  static constexpr std::size_t kBlockSize = 8192;
  static constexpr std::array<std::size_t, 6> kSectionOffsets = {12800, 13824, 14336, 17408, 23552, 55808};
  static constexpr std::uint32_t kDelimiterBias = 0xDEADFADE;

  std::string file_name;
  std::vector<std::uint8_t> body;  // everything after the directory entry
  std::array<std::uint8_t, 4> game_code{};
  std::array<std::uint8_t, 2> maker_code{};
  std::uint16_t blocks = 0;

  [[nodiscard]] static Result<GciSave> parse(Bytes bytes);
  // Section n (0..5) of the console game's save, borrowed from `body`, after checking the save's
  // identity and the section's delimiter. n above 5 is a caller bug (Panic).
  [[nodiscard]] Result<Bytes> section(std::size_t n) const;
  // section(0) .. section(5); the first failure is the result.
  [[nodiscard]] Result<void> validate_sections() const;
};

}  // namespace kovo_assets::save
