// An image file open for reading at absolute offsets (pread): no position or buffer is kept, so
// threads may read one file at once. The PlayStation 2 image (iso) and the GameCube images (gcn)
// both read their files through it, and each words its own errors from what it reports.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include <tl/expected.hpp>

namespace kovo_assets::image_file {

// What the file is, from the system's status of the open file.
struct Status {
  bool regular = false;
  bool directory = false;
  std::uint64_t size = 0;  // the status's size (a disc device gives 0: see ImageFile::end)
};

// Why a read fell short: the offset of the first byte it could not read, and the system's error
// number, 0 when the file ends there.
struct Shortfall {
  std::uint64_t at = 0;
  int error = 0;
};

class ImageFile {
 public:
  // The file at `path`, open read-only (and closed across exec); the system's error number when
  // it cannot be opened.
  [[nodiscard]] static tl::expected<ImageFile, int> open(const std::filesystem::path& path);

  ImageFile(ImageFile&& other) noexcept;
  ImageFile& operator=(ImageFile&& other) noexcept;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;
  ~ImageFile();  // closes the file

  // The descriptor, for a caller's own single pread on its fast path.
  [[nodiscard]] int fd() const { return fd_; }
  // The open file's status, or the system's error number.
  [[nodiscard]] tl::expected<Status, int> status() const;
  // The offset of the file's end, which a disc device has as well as a file; or the error number.
  [[nodiscard]] tl::expected<std::uint64_t, int> end() const;

  // Exactly out.size() bytes from `offset`: nearly always one call, more when the system hands
  // back less, and a call cut short by a signal is made again. Nothing when every byte was read.
  [[nodiscard]] std::optional<Shortfall> read_exact(std::uint64_t offset, std::span<std::uint8_t> out) const;

 private:
  explicit ImageFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace kovo_assets::image_file
