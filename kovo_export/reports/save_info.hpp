// The save-info command: the game's own story save summarised as JSON, for people and outside
// tools. Only reads.
//
//   {"path", "modified" (UTC text or null), "users", "ballers", "teams", "progress"}
//
// A created baller plays as record 234 + slot and is based on the disc character "vexo2:" +
// min(record, 239); slots 6 and up are career-only. Move lists print at their fixed lengths (6,
// 11, 11) with -1 for an empty or missing place. "dp" is the shared pool plus the points credited
// to his record, saturating at 4294967295.
//
// Errors: "{path}: {system text}" for a file that cannot be read, "{path}: not a kovoplay save"
// for bytes that are not a story save.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kovo_export/files/json.hpp"
#include "kovo_sim/career/story.hpp"

#include <tl/expected.hpp>

namespace kovo_export::save_info {

[[nodiscard]] tl::expected<json::Value, std::string> read(const std::string& path);
// The summary of a decoded story; `path` as displayed, `modified` the time text or none.
[[nodiscard]] json::Value info(const kovo_sim::career::story::Story& story, const std::string& path,
                               const std::optional<std::string>& modified);

// Whole seconds since 1970-01-01 00:00:00 UTC as "YYYY-MM-DDTHH:MM:SSZ" on the proleptic
// Gregorian calendar (the year zero-padded to four digits).
[[nodiscard]] std::string utc_text(std::uint64_t seconds);

}  // namespace kovo_export::save_info
