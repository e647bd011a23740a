// kovo-export's command line: the usage text, the choice of command, the characters options, the
// lines printed around a run, and the exit codes (0 done, 1 an error, 2 a roster that may not be
// played online).
//
// An error prints "kovo-export: {text}" on standard error, then the usage text there too when the
// text contains "usage" or "needs" or begins with "unknown" (check-roster: only "usage"); nothing
// goes to standard output then. The only environment variable is KOVO_ISO, the default disc
// image of characters (set but empty still counts as a path).
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_export/command/run.hpp"

#include <tl/expected.hpp>

namespace kovo_export::cli {

[[nodiscard]] std::string_view usage();

// The characters options after the command word; `kovo_iso` is the environment's KOVO_ISO and
// `cores` the default thread count.
[[nodiscard]] tl::expected<Options, std::string> parse_characters(std::span<const std::string> arguments,
                                                                  std::optional<std::string> kovo_iso,
                                                                  std::size_t cores);
// The machine's parallel threads, 4 when it does not say.
[[nodiscard]] std::size_t default_threads();

// "every character", or the ids joined by ",".
[[nodiscard]] std::string describe(std::span<const std::string> only);
// The time in UTC as 2026-12-16T08:34:22Z; before 1970, 1970-01-01T00:00:00Z.
[[nodiscard]] std::string time_now();
[[nodiscard]] std::string utc_stamp(std::chrono::system_clock::time_point when);
// Bytes as decimal megabytes with one decimal: 1234567 -> "1.2".
[[nodiscard]] std::string megabytes(std::uint64_t bytes);

// The whole program over its arguments (without the program name); the exit code.
[[nodiscard]] int main(std::span<const std::string> arguments);

}  // namespace kovo_export::cli
