/*
 * Turns server events into log text and decides which of those lines may go out. The text
 * functions keep no state, while Rationed remembers when each kind of line last went out for an
 * address or match and how many lines the current minute has had. The caller asks admit first,
 * formats the event only if it agrees, and calls summary from time to time to report and clear the
 * count of lines held back.
 */
#include "kovo_server/log/log.hpp"

#include <type_traits>
#include <utility>

#include "base/text.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace kovo_server::log {

namespace sv = kovo_net::netplay::server;

// A negative time counts as zero and part seconds are cut off: 3725.9 s gives 3725, so 1 hour, 62
// % 60 = 2 minutes and 5 seconds, "[01:02:05] ".
std::string prefix(std::chrono::nanoseconds since_start) {
  const auto s = static_cast<std::uint64_t>(std::max<std::int64_t>(since_start.count(), 0) / 1'000'000'000);
  return fmt::format("[{:02}:{:02}:{:02}] ", s / 3600, (s / 60) % 60, s % 60);
}

std::string line(std::chrono::nanoseconds since_start, std::string_view text) {
  return prefix(since_start) + std::string(text);
}

std::string describe(const sv::ServerEvent& event) {
  const auto q = [](const std::string& name) {
    return kovo_base::debug_quote(name, kovo_base::Quote::log_line);
  };
  return std::visit(
      [&](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, sv::Created>) {
          return fmt::format("match {} created", q(e.name));
        } else if constexpr (std::is_same_v<E, sv::Joined>) {
          std::string seats;
          // Seats count from zero but are shown from one, so seats 0 and 5 read "1P 6P".
          for (std::size_t i = 0; i < e.seats.size(); ++i)
            seats += fmt::format("{}{}P", i == 0 ? "" : " ", unsigned{e.seats[i]} + 1);
          return fmt::format("{} joined {} as {}", e.addr.to_string(), q(e.name), seats);
        } else if constexpr (std::is_same_v<E, sv::Left>) {
          return fmt::format("{} {} {}", e.addr.to_string(), e.timed_out ? "timed out of" : "left",
                             q(e.name));
        } else if constexpr (std::is_same_v<E, sv::Started>) {
          return fmt::format("match {} started", q(e.name));
        } else if constexpr (std::is_same_v<E, sv::Reconfigured>) {
          return fmt::format("match {} set up as its lobby picked it", q(e.name));
        } else if constexpr (std::is_same_v<E, sv::Resynced>) {
          return fmt::format("{} in {} {}: sent the state at tick {}", e.addr.to_string(), q(e.name),
                             e.drifted ? "drifted" : "behind", e.tick);
        } else if constexpr (std::is_same_v<E, sv::Closed>) {
          return fmt::format("match {} closed", q(e.name));
        } else if constexpr (std::is_same_v<E, sv::Faulted>) {
          return fmt::format("match {} stopped after a fault: {}", q(e.name), e.reason);
        } else if constexpr (std::is_same_v<E, sv::Refused>) {
          return fmt::format("{} refused for {}: {}", e.addr.to_string(), q(e.name),
                             fmt::join(e.reasons, "; "));
        } else {
          // Makes a newly added event type fail to build until it has a branch of its own, instead
          // of being logged as an expulsion.
          static_assert(std::is_same_v<E, sv::Expelled>);
          return fmt::format("{} dropped from {}: it changed the lobby {} times past {} a second",
                             e.addr.to_string(), q(e.name), e.changes, sv::Server::kChangesPerSecond);
        }
      },
      event);
}

namespace {

// The address an event names; none for one that names only its match.
std::optional<kovo_net::netplay::Address> address_of(const sv::ServerEvent& event) {
  // The choice is made at compile time by whether the event type has an addr member, so a new type
  // with one is rationed by address without a change here.
  return std::visit(
      [](const auto& e) -> std::optional<kovo_net::netplay::Address> {
        if constexpr (requires { e.addr; }) {
          return e.addr;
        } else {
          return std::nullopt;
        }
      },
      event);
}

// The reference points into the event and must not outlive it.
const std::string& name_of(const sv::ServerEvent& event) {
  return std::visit([](const auto& e) -> const std::string& { return e.name; }, event);
}

}  // namespace

bool Rationed::admit(const sv::ServerEvent& event, std::chrono::nanoseconds now) {
  // The minute starts at the first event after the previous one ran out, not on a fixed beat. A
  // time earlier than its start also opens a new one, so a clock value that steps back cannot
  // leave the ration stuck.
  if (!minute_from_ || now - *minute_from_ >= kMinute || now < *minute_from_) {
    minute_from_ = now;
    in_minute_ = 0;
    // Keys younger than a minute survive the turn: a line let out at 50 s still blocks its like at
    // 60 s, and until 110 s.
    std::erase_if(last_, [&](const auto& a) { return now - a.second >= kPerKey || now < a.second; });
  }
  // The event kind is part of the key, so a join does not use up the same address's ration for a
  // leave.
  Key key{event.index(), std::string()};
  if (auto addr = address_of(event)) {
    key.second = *addr;
  } else {
    key.second = name_of(event);
  }
  const auto seen = last_.find(key);
  // A held line leaves the stored time alone; were it refreshed, a peer repeating itself steadily
  // would never be logged again.
  if (in_minute_ >= kPerMinute || (seen != last_.end() && now - seen->second < kPerKey)) {
    ++held_;
    return false;
  }
  ++in_minute_;
  // An expired key can still be in the table until the minute turns, so its time has to be
  // overwritten, which a plain insert would not do.
  last_.insert_or_assign(std::move(key), now);
  return true;
}

std::optional<std::string> Rationed::summary() {
  if (held_ == 0) return std::nullopt;
  const std::uint64_t held = std::exchange(held_, 0);
  return fmt::format("held back {} lines (one of a kind an address or a match a minute, {} a minute in all)",
                     held, kPerMinute);
}

}  // namespace kovo_server::log
