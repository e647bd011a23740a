// The dedicated server's log: one line per event, each prefixed with the time since the start.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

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

}  // namespace kovo_server::log
