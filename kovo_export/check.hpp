// The check-roster command: whether a roster.json may be played online, as a JSON report. Not
// built yet: parsing fails with "check-roster is not built yet".
#pragma once

#include <optional>
#include <span>
#include <string>

#include "kovo_export/json.hpp"

#include <tl/expected.hpp>

namespace kovo_export::check {

struct Options {
  std::string roster;
  std::optional<std::string> iso;  // --vexo2, else KOVO_ISO
  std::optional<std::string> roster_db;
  std::optional<std::string> save;
};

// The report as the command prints it, and whether it lists no problem.
struct Report {
  json::Value json;
  bool legal = true;
};

[[nodiscard]] tl::expected<Options, std::string> parse(std::span<const std::string> arguments);
[[nodiscard]] tl::expected<Report, std::string> run(const Options& options);

}  // namespace kovo_export::check
