// The dedicated server's command line: its options, the usage text and the parse.
//
// Arguments are read left to right; the first problem ends the parse:
// - `--trust-roster-mods` takes no value; `-h` and `--help` end the parse with the usage.
// - An argument that is none of the options below is refused first: "unknown option X" when it
//   begins with '-', else "X is not an option: the disc image goes after --vexo2".
// - Every option below takes the next argument as its value, whatever it looks like ("X needs a
//   value" when it is the last): `--port` (unsigned decimal, an optional leading '+', at most
//   65535: "--port: not a number", "bad port"), `--max-matches` (any unsigned value), `--bind`,
//   `--vexo2`, `--roster-db` (repeatable, in order); the retired `--mode`, `--seed`, `--play-to`,
//   `--shot-clock`, `--difficulty` are refused. A later value replaces an earlier one.
// A missing `--vexo2` is no parse error: the start-up reports it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kovo_server::options {

struct Options {
  std::string bind = "0.0.0.0";
  std::uint16_t port = 7375;
  std::uint64_t max_matches = 64;
  std::optional<std::string> vexo2;
  std::vector<std::string> roster_dbs;
  bool trust_roster_mods = false;
  friend bool operator==(const Options&, const Options&) = default;
};

// The parse asked for the usage.
struct Help {
  friend bool operator==(const Help&, const Help&) = default;
};
// A parse problem: its message, without the program's prefix.
struct Problem {
  std::string message;
  friend bool operator==(const Problem&, const Problem&) = default;
};

using Parsed = std::variant<Options, Help, Problem>;

[[nodiscard]] Parsed parse(std::span<const std::string_view> args);

// The twelve usage lines, each ending in a line break.
[[nodiscard]] std::string_view usage();
// The five lines for a start without `--vexo2`, the last without a line break.
[[nodiscard]] std::string_view missing_disc();

}  // namespace kovo_server::options
