// The match traffic a peer sends while its match runs: its inputs for the ticks to come and the
// checksums of the ticks it has confirmed. The rules here change one host and its peer and send
// nothing; the server sends a drifted peer the whole state.
#pragma once

#include <cstdint>

#include "kovo_net/netplay/host.hpp"
#include "kovo_net/netplay/protocol.hpp"

namespace kovo_net::netplay::server {

// `last` - `tick` clamped to -30000..30000, without overflow for any two ticks: how far a peer's
// newest input runs ahead of its match.
[[nodiscard]] std::int16_t clamped_lead(std::uint64_t last, std::uint64_t tick);
// Inputs (kind 3) from `peer` of `host`, ignored whole when its seats are not the peer's: the
// next tick the peer needs confirmed, each list of one Input a seat stored under its tick from
// the match's tick on for the next 1000 ticks (others ignored), the peer's latest tick and lead
// once the match has started, and its next needed tick moved past what it holds.
void take_inputs(Host& host, Remote& peer, const protocol::Inputs& m);
// Checksums (kind 4) from `peer`: whether any pair for a tick inside the host's window, from the
// peer's compare_from on, differs from the host's checksum of that tick.
[[nodiscard]] bool drifted(const Host& host, const Remote& peer, const protocol::Checksums& m);

}  // namespace kovo_net::netplay::server
