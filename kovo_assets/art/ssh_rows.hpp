// Row copies out of a picture plane of a sheet picture (`ssh::Texture::rgba` or `indices`),
// shared by every cut of the front end and the exporter.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kovo_assets/io/bytes.hpp"

namespace kovo_assets::ssh {

// The block of a picture plane (`bytes_per_pixel` bytes a pixel, rows of `width` pixels) that
// starts at column x of row y and spans w x h pixels, copied row by row; none when a row would
// pass the end of `plane`. The caller decides which rectangles it accepts: this only keeps the
// copy inside the bytes it was given.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> copy_rows(bytes::Bytes plane, std::uint32_t width,
                                                                 std::uint32_t bytes_per_pixel,
                                                                 std::uint32_t x, std::uint32_t y,
                                                                 std::uint32_t w, std::uint32_t h);

}  // namespace kovo_assets::ssh
