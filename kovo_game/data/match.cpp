/*
 * Buffers the events log and writes it to disk. Text goes from EventLog::line into the LogWriter's
 * buffer, and flush hands it to the descriptor when the buffer is full, when a commentary line
 * arrives or when the writer closes. One writer owns the descriptor at a time; -1 marks a writer
 * that owns none.
 */
#include "kovo_game/data/match.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

namespace kovo_game::game {

LogWriter::LogWriter(int fd) : fd_(fd) { buffer_.reserve(kBuffer); }

LogWriter::LogWriter(LogWriter&& other) noexcept : fd_(other.fd_), buffer_(std::move(other.buffer_)) {
  // Without this both destructors would close the same descriptor.
  other.fd_ = -1;
}

LogWriter& LogWriter::operator=(LogWriter&& other) noexcept {
  if (this != &other) {
    // What is buffered for the old descriptor goes out before the buffer is replaced.
    close();
    fd_ = other.fd_;
    buffer_ = std::move(other.buffer_);
    other.fd_ = -1;
  }
  return *this;
}

LogWriter::~LogWriter() { close(); }

void LogWriter::close() {
  if (fd_ < 0) return;
  (void)flush();
  ::close(fd_);
  fd_ = -1;
}

std::error_code LogWriter::write(std::string_view text) {
  std::error_code first;
  while (!text.empty()) {
    // At least 1 on each turn, since flush empties a full buffer even when it fails; so the loop
    // ends.
    const std::size_t room = kBuffer - buffer_.size();
    const std::size_t n = std::min(room, text.size());
    buffer_.insert(buffer_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    text.remove_prefix(n);
    if (buffer_.size() == kBuffer) {
      const std::error_code e = flush();
      if (e && !first) first = e;
    }
  }
  return first;
}

std::error_code LogWriter::flush() {
  if (fd_ < 0) {
    buffer_.clear();
    return std::make_error_code(std::errc::bad_file_descriptor);
  }
  std::size_t done = 0;
  std::error_code error;
  while (done < buffer_.size()) {
    const ::ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::error_code(errno, std::generic_category());
      break;
    }
    // The system may take fewer bytes than offered; the loop goes on from there.
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return error;
}

kovo_base::Result<EventLog> EventLog::create(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    // Saved first, as later library calls may change errno.
    const int e = errno;
    return kovo_base::fail(
        kovo_base::error::Error::io(std::strerror(e), std::error_code(e, std::generic_category())));
  }
  EventLog log;
  log.writer = LogWriter(fd);
  return log;
}

std::error_code EventLog::line(std::uint64_t count, std::string_view record) {
  const std::uint64_t tick = count == 0 ? 0 : count - 1;
  // A 64-bit tick has at most 20 digits, so with the tab it fits.
  std::array<char, 24> number{};
  const auto end = fmt::format_to_n(number.data(), number.size(), "{}\t", tick).out;
  std::error_code e = writer.write({number.data(), static_cast<std::size_t>(end - number.data())});
  const std::error_code e2 = writer.write(record);
  const std::error_code e3 = writer.write("\n");
  // All three pieces are tried, and the earliest error wins.
  if (!e) e = e2 ? e2 : e3;
  return e;
}

std::error_code EventLog::audio(const Sim& sim, std::string_view text) {
  std::error_code e = line(sim.world.tick, text);
  const std::error_code f = writer.flush();
  return e ? e : f;
}

}  // namespace kovo_game::game
