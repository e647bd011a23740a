// The one progress line a run keeps on standard error while it works:
// "kovo-export: characters {done}/{total}", then "kovo-export: animation libraries {done}/{total}".
// It is rewritten in place at most ten times a second and cleared before any other line is
// printed. Nothing at all is drawn when standard error is not a terminal or TERM is "dumb", so
// redirected output holds exactly the program's own lines.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace kovo_export {

class Progress {
 public:
  // Drawing on `stream` (standard error) when it is a terminal and TERM is not "dumb".
  explicit Progress(std::FILE* stream = stderr);
  // A progress that never draws (tests, and the library used without a terminal).
  static Progress silent() { return Progress(nullptr); }

  // A new stage: "{what} 0/{total}" is due at once.
  void start(std::string_view what, std::size_t total);
  // One more item done; safe from any thread.
  void step();
  // Clears the line, so that the next line printed starts at the left margin.
  void clear();
  // Prints a line of its own (a line feed is added), with the progress line cleared first.
  void line(std::string_view text);

  [[nodiscard]] bool drawing() const { return stream_ != nullptr; }

 private:
  void draw_locked(bool force);
  void clear_locked();

  std::FILE* stream_;
  std::mutex mutex_;
  std::string what_;
  std::size_t done_ = 0;
  std::size_t total_ = 0;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace kovo_export
