/*
 * Keeps one terminal line redrawn from a stage name and two counts. The constructor decides once
 * whether to draw; with a null stream_, start, step and clear return at once, while line still
 * prints, to standard error. The mutex guards the counts and the writes, and the _locked methods
 * need their caller to hold it.
 */
#include "kovo_export/command/progress.hpp"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <fmt/format.h>

namespace kovo_export {

namespace {

constexpr auto kInterval = std::chrono::milliseconds(100);

bool terminal(std::FILE* stream) {
  // Null is tested first, since fileno needs a real stream.
  if (stream == nullptr || isatty(fileno(stream)) == 0) return false;
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

}  // namespace

Progress::Progress(std::FILE* stream) : stream_(terminal(stream) ? stream : nullptr) {}

void Progress::start(std::string_view what, std::size_t total) {
  if (stream_ == nullptr) return;
  const std::lock_guard lock(mutex_);
  what_ = what;
  done_ = 0;
  total_ = total;
  draw_locked(true);
}

void Progress::step() {
  if (stream_ == nullptr) return;
  const std::lock_guard lock(mutex_);
  ++done_;
  draw_locked(false);
}

void Progress::clear() {
  if (stream_ == nullptr) return;
  const std::lock_guard lock(mutex_);
  clear_locked();
}

void Progress::clear_locked() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", stream_);
  std::fflush(stream_);
  shown_ = false;
}

void Progress::line(std::string_view text) {
  // Cleared and written under one lock: a worker's step between the two would draw the line
  // again, and the text would follow it on the same row.
  const std::lock_guard lock(mutex_);
  if (stream_ != nullptr) clear_locked();
  std::FILE* to = stream_ != nullptr ? stream_ : stderr;
  std::fwrite(text.data(), 1, text.size(), to);
  std::fputc('\n', to);
  std::fflush(to);
}

void Progress::draw_locked(bool force) {
  const auto now = std::chrono::steady_clock::now();
  // A skipped draw loses no count: of steps 30 and 120 ms after a draw, the second shows both.
  if (!force && shown_ && now - last_ < kInterval) return;
  last_ = now;
  const std::string text = fmt::format("\rkovo-export: {} {}/{}\x1b[K", what_, done_, total_);
  std::fputs(text.c_str(), stream_);
  std::fflush(stream_);
  shown_ = true;
}

}  // namespace kovo_export
