/*
 * Gives a test a scratch folder under a random name and deletes the whole tree in the destructor,
 * so files that write() puts there last no longer than the TempDir. shot_path() is separate: it
 * points into a folder that outlives the run.
 */
#include "testkit/host/temp.hpp"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace kovo_testkit {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = parent / ("kovo-test-" + std::to_string(rd()));
    // False means the name is already taken, so the loop draws another number; a missing parent
    // throws at once.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // Taking the error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(std::string_view relative, std::span<const std::uint8_t> data) const {
  auto full = path_ / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + full.string());
  return full;
}

std::optional<std::filesystem::path> shot_path(std::string_view name) {
  const char* dir = std::getenv("KOVO_TEST_SHOTS");
  if (dir == nullptr || *dir == '\0') return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return std::filesystem::path(dir) / name;
}

}  // namespace kovo_testkit
