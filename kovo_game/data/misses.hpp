// The disc files a reader on a frame's path could not read: each tried once, remembered and
// warned of once. The disc does not change under a running game, so a file that could not be read
// is not read again: a page or a movie panel that asks for it every frame gets nothing at once,
// and the log gets one line, not one a frame.
//
// An engine resource (the start-up inserts it, and so do the plugins whose readers use it); a
// reader without it reads and warns each time.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "engine/app/log.hpp"

#include <fmt/format.h>

namespace kovo_game::misses {

class Misses {
 public:
  // Whether reading `path` failed before.
  [[nodiscard]] bool known(std::string_view path) const { return paths_.find(path) != paths_.end(); }
  // Notes that reading `path` failed; the first time, warns `text` under `target`.
  void note(std::string_view target, std::string_view path, std::string_view text) {
    if (paths_.emplace(path).second) engine::log::warn(target, "{}", text);
  }
  // Notes that reading `path` failed where its reader has said why already.
  void keep(std::string_view path) { paths_.emplace(path); }

 private:
  std::set<std::string, std::less<>> paths_;
};

// `read()` (a Result) unless `path` failed before: its value, or none when it fails now (noted,
// and warned of as "<what>: <path>: <error>", or "<path>: <error>" without `what`) or failed
// before (not read again). Without `misses`, every failure is read and warned of.
template <class Read>
auto read_once(Misses* misses, std::string_view target, std::string_view what, std::string_view path,
               Read&& read) -> std::optional<typename decltype(read())::value_type> {
  if (misses != nullptr && misses->known(path)) return std::nullopt;
  auto got = std::forward<Read>(read)();
  if (got) return std::move(*got);
  const std::string error = got.error().to_string();
  const std::string text =
      what.empty() ? fmt::format("{}: {}", path, error) : fmt::format("{}: {}: {}", what, path, error);
  if (misses != nullptr) {
    misses->note(target, path, text);
  } else {
    engine::log::warn(target, "{}", text);
  }
  return std::nullopt;
}

}  // namespace kovo_game::misses
