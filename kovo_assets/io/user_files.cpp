#include "kovo_assets/io/user_files.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kovo_assets::user_files {

namespace {

std::optional<std::filesystem::path> home_folder() {
  for (const char* name : {"USERPROFILE", "HOME"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return std::filesystem::path(value);
  }
  return std::nullopt;
}

std::atomic<detail::BeforeRename> before_rename{nullptr};

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// Closes the descriptor when it goes; removes the temporary file unless it was renamed.
struct PendingFile {
  int fd = -1;
  std::filesystem::path path;
  bool renamed = false;
  ~PendingFile() {
    if (fd >= 0) ::close(fd);
    if (!renamed && !path.empty()) ::unlink(path.c_str());
  }
};

// A fresh name beside `target` that no other writer in this process or another is using.
std::filesystem::path temporary_name(const std::filesystem::path& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  std::string name = "." + target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                     std::to_string(counter.fetch_add(1)) + "-" + std::to_string(attempt) + ".tmp";
  return target.parent_path() / name;
}

// The pieces one after another, as few system calls as the system's vector limit allows; a short
// write goes on from the byte where it stopped.
Result<void> write_all(int fd, Pieces pieces) {
  constexpr std::size_t kBatch = 64;  // within every system's IOV_MAX
  std::array<::iovec, kBatch> batch{};
  std::size_t next = 0;    // the first piece not yet in a batch, less any begun one
  std::size_t offset = 0;  // the bytes already written of piece `next`
  while (true) {
    while (next < pieces.size() && offset == pieces[next].size()) {
      ++next;
      offset = 0;
    }
    if (next == pieces.size()) return {};
    std::size_t count = 0;
    for (std::size_t k = next; k < pieces.size() && count < kBatch; ++k) {
      const std::size_t skip = k == next ? offset : 0;
      if (pieces[k].size() == skip) continue;
      // writev takes non-const bases; nothing is written through them
      batch[count++] = {const_cast<std::uint8_t*>(pieces[k].data() + skip), pieces[k].size() - skip};
    }
    const ssize_t n = ::writev(fd, batch.data(), static_cast<int>(count));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(last_error());
    }
    // Nothing written of bytes asked for would only come back the same: stop.
    if (n == 0) return fail(std::make_error_code(std::errc::io_error));
    // Step past what was written.
    auto left = static_cast<std::size_t>(n);
    while (left > 0) {
      const std::size_t in_piece = std::min(left, pieces[next].size() - offset);
      offset += in_piece;
      left -= in_piece;
      if (offset == pieces[next].size()) {
        ++next;
        offset = 0;
      }
    }
  }
}

}  // namespace

std::optional<std::filesystem::path> user_folder() {
  const auto home = home_folder();
  if (home) {
    for (const auto& documents : {*home / "Documents", *home / "OneDrive" / "Documents"}) {
      std::error_code ec;
      if (std::filesystem::is_directory(documents, ec)) return documents / std::string(kFolderName);
    }
  }
  // No documents folder (a desktop without one, a server, a build machine): the platform's folder
  // for a program's own data, never the working folder, which may be a source checkout.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
    const std::filesystem::path folder(data);
    if (folder.is_absolute()) return folder / std::string(kFolderName);
  }
  if (home) return *home / ".local" / "share" / std::string(kFolderName);
  return std::nullopt;
}

namespace {

std::filesystem::path folder_of(const std::filesystem::path& path) {
  return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

// The rename lives in the folder's own data: flush it too (best effort, see the header).
void flush_folder(const std::filesystem::path& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
}

// Opens a nameless file in the folder of `path` (nothing when the file system has none). Its
// inode is allocated without holding the folder's lock, which a named create takes for the whole
// allocation: writers of many files into one folder wait far less on each other this way.
int open_nameless(const std::filesystem::path& path) {
#ifdef O_TMPFILE
  // 0666 lets the umask decide the permissions of a new file, as for any other file we create.
  return ::open(folder_of(path).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
#else
  (void)path;
  return -1;
#endif
}

// Names the nameless file `path`; false, with errno set, when it cannot be (the path is taken, or
// no /proc).
bool link_nameless(int fd, const std::filesystem::path& path) {
  // The descriptor's name in /proc, on the stack: nothing is freed between the link and the
  // caller's look at errno.
  constexpr std::string_view kSelf = "/proc/self/fd/";
  std::array<char, kSelf.size() + 16> self{};
  std::copy(kSelf.begin(), kSelf.end(), self.begin());
  std::to_chars(self.data() + kSelf.size(), self.data() + self.size() - 1, fd);
  return ::linkat(AT_FDCWD, self.data(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the nameless file a fresh temporary name beside `path`; false when the system offers no
// way to (no /proc), with `pending` left without a name.
Result<bool> name_nameless(PendingFile& pending, const std::filesystem::path& path) {
  for (unsigned attempt = 0;; ++attempt) {
    auto candidate = temporary_name(path, attempt);
    if (link_nameless(pending.fd, candidate)) {
      pending.path = std::move(candidate);
      return true;
    }
    if (errno == EEXIST && attempt < 100) continue;
    if (errno == ENOENT || errno == EPERM || errno == EACCES || errno == EOPNOTSUPP || errno == ENOTDIR)
      return false;
    return fail(last_error());
  }
}

// The permissions of the file standing at `path`, which a file replacing it keeps: none when
// nothing stands there, or something other than a file.
std::optional<mode_t> mode_to_keep(const std::filesystem::path& path) {
  struct stat old {};
  if (::lstat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return std::nullopt;
  return old.st_mode & 07777;
}

// Writes the pieces to a new file beside `path`, flushes it and renames it over `path`.
Result<void> replace_file(const std::filesystem::path& path, Pieces bytes) {
  if (path.filename().empty()) return fail(std::make_error_code(std::errc::is_a_directory));

  PendingFile pending;
  bool named = false;
  pending.fd = open_nameless(path);
  if (pending.fd >= 0) {
    KOVO_TRY_VOID(write_all(pending.fd, bytes));
    if (::fsync(pending.fd) != 0) return fail(last_error());
    // The file is whole and flushed, so it may take its name at once: it appears complete or not
    // at all. Where nothing stands at its path that is all, and the folder is changed once, not
    // twice (a temporary name, then the rename). The link is tried before anything is asked of
    // the path: asking after a name the folder does not hold takes the folder's lock, which
    // writers of other files into it then wait on.
    if (link_nameless(pending.fd, path)) {
      const int fd = pending.fd;
      pending.fd = -1;
      if (::close(fd) != 0) return fail(last_error());
      return {};
    }
    // The path is taken (or there is no /proc): renamed into place, keeping the permissions the
    // user gave the file it replaces. The change of mode comes before the rename, so the file
    // never stands at its path with other permissions; a journalling file system keeps it no
    // later than the rename.
    if (const auto mode = mode_to_keep(path); mode && ::fchmod(pending.fd, *mode) != 0)
      return fail(last_error());
    KOVO_TRY(named, name_nameless(pending, path));
    if (!named) {
      ::close(pending.fd);
      pending.fd = -1;
    }
  }
  if (!named) {
    const auto mode = mode_to_keep(path);
    for (unsigned attempt = 0; pending.fd < 0; ++attempt) {
      auto candidate = temporary_name(path, attempt);
      pending.fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (pending.fd >= 0) {
        pending.path = std::move(candidate);
      } else if (errno != EEXIST || attempt >= 100) {
        return fail(last_error());
      }
    }
    if (mode && ::fchmod(pending.fd, *mode) != 0) return fail(last_error());
    KOVO_TRY_VOID(write_all(pending.fd, bytes));
    if (::fsync(pending.fd) != 0) return fail(last_error());
  }
  const int fd = pending.fd;
  pending.fd = -1;
  if (::close(fd) != 0) return fail(last_error());
  if (const auto hook = before_rename.load()) hook(pending.path, path);
  if (::rename(pending.path.c_str(), path.c_str()) != 0) return fail(last_error());
  pending.renamed = true;
  return {};
}

}  // namespace

Result<void> write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  KOVO_TRY_VOID(replace_file(path, Pieces(&bytes, 1)));
  flush_folder(folder_of(path));
  return {};
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                   FolderSync& folders) {
  return write_file_atomically(path, Pieces(&bytes, 1), folders);
}

Result<void> write_file_atomically(const std::filesystem::path& path, Pieces pieces, FolderSync& folders) {
  KOVO_TRY_VOID(replace_file(path, pieces));
  folders.note(folder_of(path));
  return {};
}

void FolderSync::note(std::filesystem::path folder) {
  const std::lock_guard lock(mutex_);
  const auto at = std::lower_bound(folders_.begin(), folders_.end(), folder);
  if (at == folders_.end() || *at != folder) folders_.insert(at, std::move(folder));
}

void FolderSync::flush() {
  std::vector<std::filesystem::path> folders;
  {
    const std::lock_guard lock(mutex_);
    folders.swap(folders_);
  }
  if (folders.empty()) return;
  // The first here. Where it comes back at once (its files' own flushes already carried the
  // folder's entries, or the storage is memory) the others do too, and they follow it here:
  // a thread costs more to start than such a flush. A slow answer means the device waits on
  // each: the others go side by side, as the device takes the flushes of one moment together.
  constexpr auto kQuick = std::chrono::microseconds(200);
  const auto start = std::chrono::steady_clock::now();
  flush_folder(folders.front());
  const bool quick = std::chrono::steady_clock::now() - start < kQuick;
  std::vector<std::thread> flushers;
  for (std::size_t k = 1; k < folders.size(); ++k) {
    if (quick) {
      flush_folder(folders[k]);
      continue;
    }
    try {
      flushers.emplace_back(flush_folder, folders[k]);
    } catch (const std::system_error&) {
      flush_folder(folders[k]);  // no thread to be had: this one here
    }
  }
  for (auto& t : flushers) t.join();
}

void detail::set_before_rename(detail::BeforeRename hook) { before_rename.store(hook); }

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text) {
  return write_file_atomically(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace kovo_assets::user_files
