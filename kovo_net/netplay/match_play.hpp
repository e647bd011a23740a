// A running match as the server plays it: paced by the owner's clock, one tick a time from the
// peers' inputs, the window of stepped frames and checksums, the confirmations each peer is sent
// and the whole state for one that cannot follow them (match_play.cpp: Server::step_match,
// next_tick, step_tick, confirm, send_state and finish_sums).
#pragma once

#include <cstdint>

#include "kovo_net/netplay/time.hpp"

namespace kovo_net::netplay::server {

// The ticks due `since` a match's start, at 60 a second: the elapsed nanoseconds over 1e9 plus
// the whole seconds, times 60, in double precision, cut to a whole number (0 when negative, the
// largest when too large).
[[nodiscard]] std::uint64_t ticks_due(Time since);

}  // namespace kovo_net::netplay::server
