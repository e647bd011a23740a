/*
 * Opens an event log file, emptying any earlier content, and appends one text line per record to
 * it.
 */
#include "kovo_game/game.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace kovo_game::game {

namespace {
constexpr std::size_t kBuffer = 8 * 1024;
}  // namespace

kovo_base::Result<EventLog> EventLog::create(const std::filesystem::path& path) {
  EventLog log;
  log.buffer = std::make_unique<char[]>(kBuffer);
  log.writer = std::make_unique<std::ofstream>();
  // Set before the open, since some standard libraries ignore a buffer given to an open file. It
  // lives on the heap, so its address survives a move of the log.
  log.writer->rdbuf()->pubsetbuf(log.buffer.get(), kBuffer);
  errno = 0;
  log.writer->open(path, std::ios::binary | std::ios::trunc);
  if (!log.writer->is_open()) {
    const int e = errno != 0 ? errno : EIO;
    return kovo_base::fail(
        kovo_base::error::Error::io(std::strerror(e), std::error_code(e, std::generic_category())));
  }
  return log;
}

void EventLog::line(std::uint64_t tick, std::string_view record) {
  *writer << tick << '\t' << record << '\n';
}

}  // namespace kovo_game::game
