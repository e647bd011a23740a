// The dedicated server's log: one line per event, each prefixed with the time since the start.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "kovo_net/netplay/server.hpp"

namespace kovo_server::log {

// "[hh:mm:ss] " for the whole seconds elapsed: hours not wrapped at 24, each field at least two
// digits ("[00:03:07] ", "[100:00:00] ").
[[nodiscard]] std::string prefix(std::chrono::nanoseconds since_start);
// The prefixed line, without its line break.
[[nodiscard]] std::string line(std::chrono::nanoseconds since_start, std::string_view text);

// The log text of one server event. Match names are quoted so that a peer's name can neither
// break a line nor reorder it.
[[nodiscard]] std::string describe(const kovo_net::netplay::server::ServerEvent& event);

// Every event's line is one a peer's datagrams can draw (its joins and leaves, its matches made
// and closed, its states, refusals, expulsions and time-outs), so each is rationed: a line of one
// kind at most once a minute for one address (or, for a line that names no address, one match
// name), and at most 60 lines a minute in all; the rest are counted, and the count goes out in the
// minute's summary. A key is kept for the minute after its line only, so the table holds no more
// keys than two minutes' lines, whatever block of addresses asks.
class Rationed {
 public:
  static constexpr std::chrono::nanoseconds kPerKey = std::chrono::minutes(1);
  static constexpr std::chrono::nanoseconds kMinute = std::chrono::minutes(1);
  static constexpr std::size_t kPerMinute = 60;

  // Whether the event's line goes out at `now`.
  [[nodiscard]] bool admit(const kovo_net::netplay::server::ServerEvent& event, std::chrono::nanoseconds now);
  // The text of the lines held back since the last summary, when any were; the count starts again.
  [[nodiscard]] std::optional<std::string> summary();
  [[nodiscard]] std::size_t keys() const noexcept { return last_.size(); }

 private:
  // The event's kind and the address it names, or its match's name.
  using Key = std::pair<std::size_t, std::variant<kovo_net::netplay::Address, std::string>>;
  std::map<Key, std::chrono::nanoseconds> last_;
  std::optional<std::chrono::nanoseconds> minute_from_;
  std::size_t in_minute_ = 0;
  std::uint64_t held_ = 0;
};

}  // namespace kovo_server::log
