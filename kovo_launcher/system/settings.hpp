// The remembered disc: `launcher.json` in the user folder, one JSON object with one key.
//
//   {
//     "disc": "/home/me/discs/game.iso"
//   }
//
// Written with a two-space indent and no line feed at the end, through a temporary file renamed
// into place. Read back, only an object whose "disc" member is a text counts; anything else (no
// file, bad JSON, another type) means no disc is remembered.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace kovo_launcher::settings {

inline constexpr std::string_view kFileName = "launcher.json";

// Files larger than this are not settings the launcher wrote: they count as none.
inline constexpr std::uintmax_t kMaxFileSize = 1 << 20;

// "launcher.json" in the user folder, or in the working folder when there is no user folder.
[[nodiscard]] std::filesystem::path path();

// The remembered disc path of a launcher.json text, or nothing.
[[nodiscard]] std::optional<std::string> parse(std::string_view json);
// The remembered disc of the file at `settings`, or nothing (missing, unreadable, not a regular
// file, too large, or not the launcher's form).
[[nodiscard]] std::optional<std::filesystem::path> read(const std::filesystem::path& settings);

// The file's exact text for `disc`; nothing when the path is not valid UTF-8 (JSON holds only
// Unicode text, and a path with its bad bytes replaced would name another file).
[[nodiscard]] std::optional<std::string> encode(const std::filesystem::path& disc);

// Creates the settings folder with its parents and writes the file for `disc`. Fails with the
// system's text, or "its path is not valid UTF-8" (then nothing is created or written).
[[nodiscard]] tl::expected<void, std::string> remember(const std::filesystem::path& settings,
                                                       const std::filesystem::path& disc);

}  // namespace kovo_launcher::settings
