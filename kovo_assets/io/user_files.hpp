// Where the game keeps the user's own files, and how it writes them.
//
// The user folder holds the story save and `launcher.json`; the exporter and the launcher find
// it by the same rule, so every program agrees where those files are.
//
// Every file the system writes goes through write_file_atomically(): readers of the file see
// either the old bytes or the new ones, never a torn mix, even when the process dies mid-write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kovo_assets/io/error.hpp"

namespace kovo_assets::user_files {

// The name of the game's own folder inside the user's documents folder.
inline constexpr std::string_view kFolderName = "Zentho Marlo";

// The user folder: the home folder is USERPROFILE, else HOME (a variable set to an empty text
// counts as unset); of "Documents" and "OneDrive/Documents" under it, the first that exists as a
// folder; then "Zentho Marlo" inside that. Without a documents folder, "Zentho Marlo" in the
// platform's data folder: $XDG_DATA_HOME when it is set to an absolute path, else
// ".local/share" under the home folder. Nothing when no home variable is set and XDG_DATA_HOME
// gives no folder; callers then use the working folder. The folder itself may not exist yet: the
// caller creates it before writing.
[[nodiscard]] std::optional<std::filesystem::path> user_folder();

// Replaces the file at `path` with `bytes`, whole or not at all:
//   1. a new file is created beside it (same folder, a hidden name ending in ".tmp"), with the
//      replaced file's permission bits when there is one, else 0666 less the umask;
//   2. the bytes are written and flushed to the device (fsync);
//   3. the new file is renamed over `path`, and the folder is flushed so the rename lasts.
// On any failure before the rename the new file is removed and the old one is left as it was;
// the error is an Io error carrying the system's text ("Permission denied"). A failure to flush
// the folder after the rename is not reported: the new bytes are in place by then. The folder
// must exist. A symbolic link at `path` is replaced by the file, not followed.
[[nodiscard]] Result<void> write_file_atomically(const std::filesystem::path& path,
                                                 std::span<const std::uint8_t> bytes);
[[nodiscard]] Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text);

// A file's bytes as pieces in order, written one after another without being joined first (a
// large document made of many texts).
using Pieces = std::span<const std::span<const std::uint8_t>>;

// The folders of renames not yet flushed, for a writer of many files into a few folders (an
// export): each file is still flushed before its rename, and each folder once when the writer is
// done, not once per file. Safe to share between threads.
class FolderSync {
 public:
  FolderSync() = default;
  FolderSync(const FolderSync&) = delete;
  FolderSync& operator=(const FolderSync&) = delete;
  // Flushes what is left.
  ~FolderSync() { flush(); }

  // Flushes every folder noted since the last call, each once, side by side where the device is
  // slow to answer (best effort, as write_file_atomically's own folder flush).
  void flush();

 private:
  friend Result<void> write_file_atomically(const std::filesystem::path&, Pieces, FolderSync&);
  void note(std::filesystem::path folder);

  std::mutex mutex_;
  std::vector<std::filesystem::path> folders_;  // sorted, each once
};

// As write_file_atomically above, but the folder is noted in `folders` and flushed by it later.
[[nodiscard]] Result<void> write_file_atomically(const std::filesystem::path& path,
                                                 std::span<const std::uint8_t> bytes, FolderSync& folders);
// The same for a file given as pieces.
[[nodiscard]] Result<void> write_file_atomically(const std::filesystem::path& path, Pieces pieces,
                                                 FolderSync& folders);

namespace detail {
// Called by write_file_atomically once the new file is flushed and closed and just before it is
// renamed over `target`; tests set it to stop a writer at that moment. None by default; one hook
// for the whole process.
using BeforeRename = void (*)(const std::filesystem::path& written, const std::filesystem::path& target);
void set_before_rename(BeforeRename hook);
}  // namespace detail

}  // namespace kovo_assets::user_files
