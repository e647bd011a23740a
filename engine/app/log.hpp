// The levelled logger. Every message has a target (the subsystem that writes it: "menu",
// "sfx", "net") and a level; it is written as one line to the error stream:
//
//   2026-01-02T03:04:05.678 WARN sfx: bank 3 has no patch 12
//
// Line breaks inside a message are written as "\n" so that one message is always one line.
// A message below the level of its target (or the default level, info) costs one comparison
// and is never formatted.
//
// Levels come from the code (`set_level`) or from a filter text, as the KOVO_LOG variable
// holds it: "warn" sets the default, "menu=debug,net=trace" sets targets, and both mix
// ("info,net=debug"). Unknown words are ignored.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace spdlog::sinks {
class sink;
}

namespace engine {
class App;
}

namespace engine::log {

enum class Level : int { Trace = 0, Debug, Info, Warn, Error, Off };

void set_level(Level level);
void set_level(std::string_view target, Level level);
// Applies a filter text (see above).
void apply_filter(std::string_view filter);
// Forgets every per-target level and sets the default back to info.
void reset_levels();
bool enabled(Level level, std::string_view target);
// Sends every line to `sink` instead of the error stream (nullptr: back to the error stream).
void set_sink(std::shared_ptr<spdlog::sinks::sink> sink);

void write(Level level, std::string_view target, std::string_view text);

template <class... A>
void trace(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  if (enabled(Level::Trace, target)) write(Level::Trace, target, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void debug(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  if (enabled(Level::Debug, target)) write(Level::Debug, target, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void info(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  if (enabled(Level::Info, target)) write(Level::Info, target, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void warn(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  if (enabled(Level::Warn, target)) write(Level::Warn, target, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void error(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  if (enabled(Level::Error, target)) write(Level::Error, target, fmt::format(f, std::forward<A>(a)...));
}

// Applies KOVO_LOG when it is set.
struct LogPlugin {
  void build(App& app);
};

}  // namespace engine::log
