// What the server fuzz targets share: a Join's or a ListMatches' cookie written into an encoding,
// and the bounds the server's tables keep whatever it is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "kovo_net/netplay/server.hpp"
#include "testkit/net/net_world.hpp"

namespace kovo_net_fuzz {

namespace np = kovo_net::netplay;

// The encoding with `cookie` in place of its own when it is a Join or ListMatches; else as it was.
inline void with_cookie(std::vector<std::uint8_t>& bytes, const np::protocol::Cookie& cookie,
                        const kovo_testkit::TinyDisc& disc) {
  auto m = np::protocol::Message::decode(bytes, disc);
  if (!m) return;
  if (auto* j = std::get_if<np::protocol::Join>(static_cast<np::protocol::MessageValue*>(&*m))) {
    j->cookie = cookie;
  } else if (auto* l =
                 std::get_if<np::protocol::ListMatches>(static_cast<np::protocol::MessageValue*>(&*m))) {
    l->cookie = cookie;
  }
  bytes = m->encode();
}

// The matches, proofs, answered addresses, standings and pieces within their bounds (each of
// `senders` within its share), every peer in the match it is recorded in, and every match within
// its peers, frames and inputs held.
inline bool within_bounds(const np::server::Server& srv, std::span<const np::Address> senders) {
  namespace sv = np::server;
  using np::protocol::Reassembly;
  if (srv.hosts().size() > srv.config().max_matches || srv.proofs() > sv::Server::kMaxProven) return false;
  if (srv.answered() > sv::Server::kMaxAnswered || srv.standings() > 2 * sv::Server::kMaxStandings)
    return false;
  const Reassembly& r = srv.reassembly();
  if (r.pending() > Reassembly::kMaxPending || r.bytes() > Reassembly::kMaxBytes) return false;
  for (const np::Address& a : senders) {
    if (r.pending_from(a) > Reassembly::kPerSender || r.bytes_from(a) > Reassembly::kSenderBytes)
      return false;
  }
  for (const auto& [addr, name] : srv.peers()) {
    const auto h = srv.hosts().find(name);
    if (h == srv.hosts().end() || h->second.remote(addr) == nullptr) return false;
  }
  for (const auto& [name, host] : srv.hosts()) {
    if (host.remotes.size() > sv::kMaxRemotes || host.frames.size() > srv.config().history) return false;
    for (const sv::Remote& rem : host.remotes) {
      if (rem.inputs.size() > sv::Server::kInputReach) return false;
    }
  }
  return true;
}

}  // namespace kovo_net_fuzz
