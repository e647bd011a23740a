// Builds SHPS texture sheets for tests.
//
//   auto sheet = ssh_sheet({
//       {"logo", {ssh_picture(5, 2, 1, {255, 0, 0, 128, 0, 255, 0, 64})}},           // 32-bit
//       {"pal8", {ssh_picture(2, 2, 1, {8, 16}), ssh_palette(colours)}},               // 8-bit
//       {"btn", {ssh_picture(5, 1, 1, {1, 2, 3, 128}), ssh_corners({{0, 0}, {4, 0}, {4, 4}, {0, 4}})}},
//   });
//
// Layout: the 16-byte header ("SHPS", 4 zero bytes, the entry count, 4 zero bytes), the
// directory, then each entry's records one after another in entry order. Every record but an
// entry's last gives its own size as the distance to the next; the last gives 0, so its data runs
// to the next entry. Colours and alphas are written as stored (alpha 128 = opaque).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovo_testkit {

struct SshRecord {
  std::uint8_t code = 0;
  std::vector<std::uint8_t> body;                        // everything after the code and the 24-bit distance
  std::optional<std::uint32_t> distance = std::nullopt;  // written in place of the computed one
};

struct SshEntry {
  std::string name;  // the first four bytes are written, zero-padded
  std::vector<SshRecord> records;
  std::optional<std::uint32_t> offset = std::nullopt;  // written in place of the entry's real offset
};

// A picture record (codes 1, 2, 4, 5): width, height, 8 zero bytes, then `pixels` as given.
[[nodiscard]] SshRecord ssh_picture(std::uint8_t code, std::uint16_t width, std::uint16_t height,
                                    std::vector<std::uint8_t> pixels);
// A palette record (code 0x21) of stored RGBA colours.
[[nodiscard]] SshRecord ssh_palette(const std::vector<std::vector<std::uint8_t>>& colours);
// A sprite-corner record (code 0x7C): the count, then each corner's x and y.
[[nodiscard]] SshRecord ssh_corners(const std::vector<std::pair<std::int32_t, std::int32_t>>& corners,
                                    std::optional<std::uint32_t> count = std::nullopt);
// Any other record: a 16-byte header with the code and `data` after it.
[[nodiscard]] SshRecord ssh_record(std::uint8_t code, std::vector<std::uint8_t> data = {});

[[nodiscard]] std::vector<std::uint8_t> ssh_sheet(const std::vector<SshEntry>& entries);

}  // namespace kovo_testkit
