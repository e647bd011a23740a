/*
 * Reads a regular file into a vector or string through one shared template. The file is opened
 * first, and its type and size are then taken from the open descriptor, so the checks and the
 * reads concern the same file even if the path is replaced meanwhile. The buffer is allocated only
 * after the limit check, which bounds its size.
 */
#include "kovo_game/data/whole_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kovo_game::whole_file {

namespace {

using kovo_base::error::Error;

tl::unexpected<Error> failure(std::string text) { return kovo_base::fail(Error::text(std::move(text))); }

std::string system_text(int code) { return std::error_code(code, std::generic_category()).message(); }

template <typename Buffer>
kovo_base::Result<Buffer> read_into(const std::filesystem::path& path, std::uintmax_t limit,
                                    std::string_view too_large) {
  // Without O_NONBLOCK, opening a pipe that has no writer would block here, before the
  // regular-file check could refuse it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failure(path.string() + ": " + system_text(errno));
  // Closes the descriptor on every return below. An error text is built before the destructor
  // runs, so the close cannot alter the errno it reports.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failure(path.string() + ": " + system_text(errno));
  // A directory can be opened read-only, so it is refused here with the system's own wording.
  if (S_ISDIR(st.st_mode)) return failure(path.string() + ": " + system_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return failure(path.string() + ": not a regular file");
  // A file of exactly `limit` bytes is accepted.
  if (static_cast<std::uintmax_t>(st.st_size) > limit)
    return failure(path.string() + ": " + std::string(too_large));
  Buffer out(static_cast<std::size_t>(st.st_size), typename Buffer::value_type{});
  std::size_t done = 0;
  // One read may return fewer bytes than asked for, so the loop goes on from `done`. Bytes added
  // after the measurement are not read, and an empty file skips the loop.
  while (done < out.size()) {
    const ssize_t got = ::read(fd, out.data() + done, out.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failure(path.string() + ": " + system_text(errno));
    if (got == 0) break;  // the file shrank since it was measured
    done += static_cast<std::size_t>(got);
  }
  out.resize(done);
  return out;
}

}  // namespace

kovo_base::Result<std::vector<std::uint8_t>> read(const std::filesystem::path& path, std::uintmax_t limit,
                                                  std::string_view too_large) {
  return read_into<std::vector<std::uint8_t>>(path, limit, too_large);
}

kovo_base::Result<std::string> read_text(const std::filesystem::path& path, std::uintmax_t limit,
                                         std::string_view too_large) {
  return read_into<std::string>(path, limit, too_large);
}

}  // namespace kovo_game::whole_file
