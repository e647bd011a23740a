// Reading one user-given file whole (a roster file, a console save): only a regular file, its size
// checked on the opened file before anything is read, opened so that a pipe put in the file's
// place does not wait.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace kovo_game::whole_file {

// The file's bytes. Fails with "<path>: <system text>", "<path>: not a regular file", or, past
// `limit` bytes, "<path>: <too_large>". A file that shrinks while it is read gives what it held.
[[nodiscard]] kovo_base::Result<std::vector<std::uint8_t>> read(const std::filesystem::path& path,
                                                                std::uintmax_t limit,
                                                                std::string_view too_large);
// The same as text.
[[nodiscard]] kovo_base::Result<std::string> read_text(const std::filesystem::path& path,
                                                       std::uintmax_t limit, std::string_view too_large);

}  // namespace kovo_game::whole_file
