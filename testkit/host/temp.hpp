// A temporary folder for tests, removed with everything in it when the value goes away.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace kovo_testkit {

class TempDir {
 public:
  // A new folder in the system's temporary folder, or in `parent` (which must exist).
  TempDir();
  explicit TempDir(const std::filesystem::path& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `data` to `relative` below the folder (creating parent folders); gives the full path.
  std::filesystem::path write(std::string_view relative, std::span<const std::uint8_t> data) const;

 private:
  std::filesystem::path path_;
};

// Where a test saves a picture for a person to look at: `name` in the folder that the environment
// variable KOVO_TEST_SHOTS names, or nothing when it is unset, so that test runs leave no files in
// the folder they run from.
std::optional<std::filesystem::path> shot_path(std::string_view name);

}  // namespace kovo_testkit
