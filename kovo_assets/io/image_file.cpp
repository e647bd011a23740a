/*
 * Wraps one POSIX descriptor whose single owner closes it, and reports failures as raw errno
 * values for the caller to word.
 */
#include "kovo_assets/io/image_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kovo_assets::image_file {

tl::expected<ImageFile, int> ImageFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return tl::unexpected(errno);
  return ImageFile(fd);
}

// The source is left with -1, which its destructor skips, so the descriptor is closed once.
ImageFile::ImageFile(ImageFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ImageFile& ImageFile::operator=(ImageFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ImageFile::~ImageFile() {
  if (fd_ >= 0) ::close(fd_);
}

tl::expected<Status, int> ImageFile::status() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return tl::unexpected(errno);
  return Status{S_ISREG(st.st_mode), S_ISDIR(st.st_mode), static_cast<std::uint64_t>(st.st_size)};
}

tl::expected<std::uint64_t, int> ImageFile::end() const {
  // This moves the descriptor's file position, which does no harm to read_exact because pread
  // ignores that position.
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) return tl::unexpected(errno);
  return static_cast<std::uint64_t>(end);
}

std::optional<Shortfall> ImageFile::read_exact(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    // Each pass asks only for what is left: after 300 of 512 bytes, the next call reads 212 at
    // offset + 300. An empty `out` makes no call at all.
    const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got == 0) {
      return Shortfall{offset + done, 0};
    } else if (errno != EINTR) {
      return Shortfall{offset + done, errno};
    }
  }
  return std::nullopt;
}

}  // namespace kovo_assets::image_file
