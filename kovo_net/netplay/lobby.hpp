// A hosted match's lobby as its peers change it: their flags, picks, sides, proposals, rematch
// requests and acknowledged restarts. The rules here change one host and its peer and send
// nothing; the server's side of the lobby (lobby.cpp: the message dispatch, the rations and
// strikes of lobby changes, a new set-up, a rematch, and each run of a match with its time-outs,
// Restarts, Lobbies and start) sends what they call for.
#pragma once

#include "kovo_net/netplay/host.hpp"
#include "kovo_net/netplay/protocol.hpp"

namespace kovo_net::netplay::server {

// A Ready sets the peer's flag once it holds the match's set-up; true when the Lobby shows the
// change (the peer plays seats).
[[nodiscard]] bool take_ready(Remote& peer, const protocol::Ready& m);
// A Pick sets the peer's pick; true when the Lobby shows the change.
[[nodiscard]] bool take_pick(Remote& peer, const protocol::Pick& m);
// A Rematch of the current round from a seated peer once the game is over.
void take_rematch(const Host& host, Remote& peer, const protocol::Rematch& m);
// A RestartAck of the current round: the peer holds the new set-up and is ready.
void take_restart_ack(Host& host, Remote& peer, const protocol::RestartAck& m);

}  // namespace kovo_net::netplay::server
