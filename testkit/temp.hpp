// A temporary folder for tests, removed with everything in it when the value goes away.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace kovo_testkit {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `data` to `relative` below the folder (creating parent folders); gives the full path.
  std::filesystem::path write(std::string_view relative, std::span<const std::uint8_t> data) const;

 private:
  std::filesystem::path path_;
};

}  // namespace kovo_testkit
