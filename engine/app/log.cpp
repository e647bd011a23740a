/*
 * Keeps the log levels and the logger behind one mutex, in a registry built on first use. Each
 * setter changes the levels and then refreshes an atomic minimum, which enabled() reads first so
 * that it takes the mutex only for messages the minimum cannot rule out. write() does no level
 * check itself; the header's templates ask enabled() before they format and call it.
 */
#include "engine/app/log.hpp"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

#include "engine/app/app.hpp"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace engine::log {
namespace {

struct Registry {
  std::mutex mutex;
  Level fallback = Level::Info;
  // The transparent comparator lets enabled() look up a string_view without building a string.
  std::map<std::string, Level, std::less<>> targets;
  std::atomic<int> lowest{static_cast<int>(Level::Info)};  // no target is below this
  std::shared_ptr<spdlog::logger> logger;

  // Call with the mutex held, after every change to fallback or targets. With fallback Info (2)
  // and one target at Debug (1) the minimum is 1: a Debug message for another target passes the
  // atomic check and is stopped by the lookup in enabled().
  void recompute() {
    int low = static_cast<int>(fallback);
    for (const auto& [_, l] : targets) low = std::min(low, static_cast<int>(l));
    lowest.store(low, std::memory_order_relaxed);
  }
  void use_sink(std::shared_ptr<spdlog::sinks::sink> sink) {
    if (!sink) sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    logger = std::make_shared<spdlog::logger>("kovo", std::move(sink));
    logger->set_pattern("%Y-%m-%dT%H:%M:%S.%e %v");
    logger->set_level(spdlog::level::trace);
    // write() logs every line at info, so this threshold flushes each one at once.
    logger->flush_on(spdlog::level::trace);
  }
};

Registry& registry() {
  static Registry r;
  return r;
}

const char* level_word(Level l) {
  switch (l) {
    case Level::Trace:
      return "TRACE";
    case Level::Debug:
      return "DEBUG";
    case Level::Info:
      return "INFO";
    case Level::Warn:
      return "WARN";
    case Level::Error:
      return "ERROR";
    case Level::Off:
      return "OFF";
  }
  return "?";
}

std::optional<Level> parse_level(std::string_view w) {
  if (w == "trace") return Level::Trace;
  if (w == "debug") return Level::Debug;
  if (w == "info") return Level::Info;
  if (w == "warn" || w == "warning") return Level::Warn;
  if (w == "error") return Level::Error;
  if (w == "off") return Level::Off;
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

void set_level(Level level) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.fallback = level;
  r.recompute();
}

void set_level(std::string_view target, Level level) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.targets[std::string(target)] = level;
  r.recompute();
}

void reset_levels() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.targets.clear();
  r.fallback = Level::Info;
  r.recompute();
}

void apply_filter(std::string_view filter) {
  while (!filter.empty()) {
    auto comma = filter.find(',');
    std::string_view part = trim(filter.substr(0, comma));
    // Moves past the comma before the part is parsed, so a skipped part cannot stall the loop.
    // "menu = debug,,warn" sets menu to Debug, ignores the empty part and sets the default to
    // Warn.
    filter = comma == std::string_view::npos ? std::string_view() : filter.substr(comma + 1);
    auto eq = part.find('=');
    if (eq == std::string_view::npos) {
      if (auto l = parse_level(part)) set_level(*l);
    } else if (auto l = parse_level(trim(part.substr(eq + 1)))) {
      std::string_view target = trim(part.substr(0, eq));
      if (!target.empty()) set_level(target, *l);
    }
  }
}

bool enabled(Level level, std::string_view target) {
  auto& r = registry();
  if (level == Level::Off) return false;
  if (static_cast<int>(level) < r.lowest.load(std::memory_order_relaxed)) return false;
  std::lock_guard lock(r.mutex);
  auto it = r.targets.find(target);
  // A target's own level replaces the default in both directions, stricter or looser.
  Level limit = it == r.targets.end() ? r.fallback : it->second;
  return static_cast<int>(level) >= static_cast<int>(limit);
}

void set_sink(std::shared_ptr<spdlog::sinks::sink> sink) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.use_sink(std::move(sink));
}

void write(Level level, std::string_view target, std::string_view text) {
  std::string line = fmt::format("{} {}: ", level_word(level), target);
  for (char c : text) {
    if (c == '\n') {
      line += "\\n";
    } else if (c != '\r') {
      // Carriage returns are dropped, so "a\r\nb" comes out as a, an escaped line break, b.
      line += c;
    }
  }
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  if (!r.logger) r.use_sink(nullptr);
  // The real level is already a word in the line; info here is only a carrier that passes the
  // logger's trace threshold.
  r.logger->log(spdlog::level::info, line);
}

void LogPlugin::build(App&) {
  if (const char* filter = std::getenv("KOVO_LOG")) apply_filter(filter);
}

}  // namespace engine::log
