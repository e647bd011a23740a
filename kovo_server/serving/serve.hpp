// The dedicated server's serving loop and how it stops.
//
// SIGINT and SIGTERM set the stop flag and put the default action back, so a second signal ends
// the process at once. The loop finishes the update that is running (a tick is never cut), tells
// every peer the server is closing, writes its stop line and returns.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string_view>

#include "kovo_net/netplay/server.hpp"

namespace kovo_server::serve {

using Clock = std::chrono::steady_clock;
using Sink = std::function<void(std::string_view line)>;
// Called on the serving thread after every update with the server, the time the update was given
// and the time it ended (both since the loop's start).
using Watch = std::function<void(const kovo_net::netplay::server::Server& server,
                                 kovo_net::netplay::Time given, kovo_net::netplay::Time ended)>;

// 0 while serving, else the number of the signal that asked the server to stop.
[[nodiscard]] std::atomic<int>& stop_signal();
// SIGINT and SIGTERM set stop_signal, once.
void install_signal_handlers();

inline constexpr auto kDroppedEvery = std::chrono::minutes(1);
inline constexpr auto kLongestWait = std::chrono::milliseconds(100);

// Until stop_signal is set: one Server::update on the time since `start`, one log line per event
// (log::describe, as log::Rationed lets them out), at most once a minute a line of the datagrams
// dropped in that minute when any were and one of the lines held back when any were, then a 1 ms
// sleep and, when the server has nothing due (Server::next_due), a wait on its transport until a
// datagram comes or it is due, at most kLongestWait: a datagram waits at most about a millisecond
// and an update, and a server with nothing to do does not wake every millisecond. Then
// Server::shutdown and "kovo-server stopping on SIGTERM" (or SIGINT). Every line goes to `out`
// with its time prefix. `watch`, when given, sees the server after each update (the lines of the
// update are out first).
void loop(kovo_net::netplay::server::Server& server, Clock::time_point start, const Sink& out,
          const Watch& watch = {});

}  // namespace kovo_server::serve
