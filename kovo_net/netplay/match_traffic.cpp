/*
 * Feeds a running match from its peers' messages: inputs are stored under their ticks for
 * step_tick to play, and checksums are compared with the window of sums that finish_sums fills.
 * take_inputs also leaves confirm_from, latest and lead on the peer, which Server::confirm reads
 * when it builds the next Frames.
 */
#include "kovo_net/netplay/match_traffic.hpp"

#include <algorithm>
#include <limits>

#include "kovo_net/netplay/server.hpp"

namespace kovo_net::netplay::server {

using namespace protocol;

namespace {

constexpr std::int64_t kLeadClamp = 30000;

}  // namespace

std::int16_t clamped_lead(std::uint64_t last, std::uint64_t tick) {
  if (last >= tick) return static_cast<std::int16_t>(std::min<std::uint64_t>(last - tick, kLeadClamp));
  return static_cast<std::int16_t>(
      -static_cast<std::int64_t>(std::min<std::uint64_t>(tick - last, kLeadClamp)));
}

void take_inputs(Host& host, Remote& peer, const Inputs& m) {
  if (m.seats != peer.seats) return;
  peer.confirm_from = m.confirm_from;
  const std::uint64_t tick = host.game.tick();
  constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
  // The second condition stops before m.first + i could wrap past the largest tick back to 0.
  for (std::size_t i = 0; i < m.frames.size() && i <= kTop - m.first; ++i) {
    const std::uint64_t t = m.first + i;
    if (t >= tick && t - tick < Server::kInputReach && m.frames[i].size() == peer.seats.size())
      peer.hold_inputs(t, m.frames[i]);
  }
  if (!m.frames.empty() && host.started_at) {
    const std::uint64_t count = m.frames.size() - 1;
    const std::uint64_t last = m.first > kTop - count ? kTop : m.first + count;
    peer.latest = std::max(peer.latest, last);
    // Keeps the lowest lead since step_tick last reset it, every 20 ticks; confirm sends the lower
    // of this span's and the previous one's.
    peer.lead = std::min(peer.lead, clamped_lead(last, tick));
  }
  peer.advance_needed(tick);
}

bool drifted(const Host& host, const Remote& peer, const Checksums& m) {
  const std::uint64_t from = std::max(peer.compare_from, host.sums_from);
  const std::uint64_t end = host.sums_from + host.sums.size();
  for (const Checksum& c : m.entries) {
    if (c.tick < from || c.tick >= end) continue;
    if (host.sums[static_cast<std::size_t>(c.tick - host.sums_from)] != c.checksum) return true;
  }
  return false;
}

}  // namespace kovo_net::netplay::server
