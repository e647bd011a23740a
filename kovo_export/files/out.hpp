// The output folder of an export run: every file of the run is written through one Out, from any
// thread, which joins a relative path to the folder, makes the folders on the way and counts what
// it wrote.
//
// Paths are relative texts with "/" between components ("anims/vexo2/base.glb"). Some come from a
// disc (the GameCube roster keys), so a path is refused unless every component is a plain name:
// not empty, not "." or "..", and free of "\", ":", NUL and control characters; an absolute path
// is refused too. Nothing is written for a refused path.
//
// A file is written whole or not at all (kovo_assets' atomic writer: a temporary file beside it,
// flushed, then renamed over the name): a failed write leaves the name holding what it held
// before and removes its temporary file. The folders that the renames changed are flushed once
// each when the run is done (finish(), or at the latest when the Out goes), not once a file. Failures read
// "{path}: {the system's text}", the path being the folder joined with the relative path. The counters change
// only on success, each by one atomic addition.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/io/user_files.hpp"
#include "kovo_export/files/json.hpp"

namespace kovo_export::out {

using kovo_assets::Result;

class Out {
 public:
  explicit Out(std::filesystem::path root) : root_(std::move(root)) {}
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  [[nodiscard]] Result<void> bytes(std::string_view relative, std::span<const std::uint8_t> data);
  // A file of the texts one after another, written without joining them first.
  [[nodiscard]] Result<void> texts(std::string_view relative, std::span<const std::string_view> texts);
  // The value written pretty (json.hpp), then one line feed.
  [[nodiscard]] Result<void> json(std::string_view relative, const json::Value& value);
  // The picture as PNG (picture.hpp); a picture the encoder refuses (its pixels are not width x
  // height x 4 bytes) fails as "{path}: PNG data: ..." and nothing is written.
  [[nodiscard]] Result<void> png(std::string_view relative, const kovo_assets::ssh::Texture& texture);

  // Flushes the folders written into since the last call (see above).
  void finish() { folders_.flush(); }

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] std::uint64_t bytes_written() const { return bytes_written_.load(); }
  [[nodiscard]] std::uint64_t files_written() const { return files_written_.load(); }

 private:
  // Makes the folder and those above it once a run: every file after the first of a folder
  // skips the lookups, which wait behind the other workers' renames in that folder.
  Result<void> folder(const std::filesystem::path& folder);
  Result<void> pieces(std::string_view relative, kovo_assets::user_files::Pieces pieces);

  std::filesystem::path root_;
  std::mutex folders_made_mutex_;
  std::vector<std::filesystem::path> folders_made_;  // sorted
  kovo_assets::user_files::FolderSync folders_;
  std::atomic<std::uint64_t> bytes_written_{0};
  std::atomic<std::uint64_t> files_written_{0};
};

// Whether `relative` is a path Out writes (see above).
[[nodiscard]] bool safe_relative(std::string_view relative);

// The folder and every missing folder above it (0777 less the umask); "{path}: {system text}".
[[nodiscard]] Result<void> make_folder(const std::filesystem::path& folder);

}  // namespace kovo_export::out
