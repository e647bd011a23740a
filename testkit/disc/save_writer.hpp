// Builders of the console game's saves for tests: MAX Drive archives (LZARI-packed bodies with a
// correct CRC-32), bare PlayStation 2 game data and GameCube memory-card files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovo_testkit {

// --- MAX Drive archives ---
struct MaxFileLayout {
  std::string name;
  std::vector<std::uint8_t> data;
};

// The unpacked body: each file's length, 32-byte name and data, records aligned so that each
// next start + 8 is a multiple of 16.
std::vector<std::uint8_t> max_body(std::span<const MaxFileLayout> files);

struct MaxHeaderLayout {
  std::string folder = "BASKPX-40873GAMEDATA";
  std::string title = "Saved game";
  std::uint32_t file_count = 0;
};

// A whole archive around `body`: header, LZARI stream, packed size = stream length + 4 (so that
// packed size + 88 is the file length) and the CRC-32.
std::vector<std::uint8_t> max_archive(const MaxHeaderLayout& header, std::span<const std::uint8_t> body);
// The usual archive of `files` under `folder`.
std::vector<std::uint8_t> max_archive(std::string_view folder, std::span<const MaxFileLayout> files);
// Recomputes the CRC-32 word after a test has patched the archive.
void max_fix_crc(std::vector<std::uint8_t>& archive);

// --- PlayStation 2 game data ---
inline constexpr std::array<std::size_t, 6> kPs2SectionLengths = {96, 24, 2660, 6016, 32080, 1120};
// Offset of each section's bytes in the 42,020-byte file (after its length word).
inline constexpr std::array<std::size_t, 6> kPs2SectionData = {4, 104, 132, 2796, 8816, 40900};

// 42,020 bytes of game data whose sections hold bytes drawn from `seed` (0 for all zero).
std::vector<std::uint8_t> ps2_game_data(std::uint32_t seed = 1);

// --- GameCube memory-card files ---
struct GciLayout {
  std::string game_code = "GQ8E";
  std::string maker_code = "69";
  // A 16-byte title and the closing "2", as the console game names its save.
  std::string file_name = "SAVE TITLE 16B..2";
  std::uint16_t blocks = 7;
  std::uint32_t seed = 1;  // section contents; 0 for all zero
  bool delimiters = true;  // write each section's delimiter
};
std::vector<std::uint8_t> gci_save(const GciLayout& layout = {});

}  // namespace kovo_testkit
