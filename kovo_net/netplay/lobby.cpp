#include "kovo_net/netplay/lobby.hpp"

#include <algorithm>
#include <limits>

#include "kovo_net/netplay/server.hpp"

namespace kovo_net::netplay::server {

using namespace protocol;

bool take_ready(Remote& peer, const Ready& m) {
  if (!peer.has_setup || m.ready == peer.ready) return false;
  peer.ready = m.ready;
  return !peer.seats.empty();
}

bool take_pick(Remote& peer, const Pick& m) {
  if (m.pick == peer.pick) return false;
  peer.pick = m.pick;
  return !peer.seats.empty();
}

void take_rematch(const Host& host, Remote& peer, const protocol::Rematch& m) {
  if (m.round == host.round && !peer.seats.empty() && host.game_over()) peer.rematch = true;
}

void take_restart_ack(Host& host, Remote& peer, const RestartAck& m) {
  if (m.round != host.round || peer.has_setup) return;
  peer.has_setup = true;
  peer.ready = true;
  if (!peer.seats.empty()) host.dirty = true;
}

// --- The server's side of the lobby --------------------------------------------------------------

void Server::lobby_message(Host& host, Remote& peer, const Message& m) {
  stir(host);
  // The Lobby lists the seated peers alone: a watcher's flag or pick is kept, and shown nobody.
  if (const auto* ready = m.get_if<Ready>()) {
    if (take_ready(peer, *ready)) (void)lobby_changed(host, peer);
  } else if (const auto* pick = m.get_if<Pick>()) {
    if (take_pick(peer, *pick)) (void)lobby_changed(host, peer);
  } else if (const auto* side = m.get_if<Side>()) {
    if (side->side <= 1 && !host.started_at && !peer.seats.empty()) {
      const std::vector<std::uint8_t> before = peer.seats;
      host.move_side(peer.addr, side->side, per_side());
      // Answering every Side with the whole set-up would turn a loop of two-byte requests into a
      // stream of set-ups: the answer, moved or not (the last Welcome may have been lost, and the
      // peer's seats with it), goes out once a second at most, with the seats of its turn.
      if (peer.seats != before && !lobby_changed(host, peer)) return;
      welcome(host, peer, true);
    }
  } else if (const auto* propose = m.get_if<Propose>()) {
    if (takes_proposal(host, peer.addr)) {
      host.proposal_taken = now_;
      // The owner repeats its proposal until a Welcome of the new version reaches it: the same
      // set-up again is no change, and draws no new version and no Welcomes.
      if (!(propose->setup == host.setup)) reconfigure(host.name, peer.addr, propose->setup);
    }
  } else if (const auto* again = m.get_if<protocol::Rematch>()) {
    take_rematch(host, peer, *again);
  } else if (const auto* ack = m.get_if<RestartAck>()) {
    take_restart_ack(host, peer, *ack);
  }
}

bool Server::lobby_changed(Host& host, Remote& peer) {
  host.dirty = true;
  // The broadcast of the lobby is rationed whatever a peer does; one that keeps changing it
  // faster than a person could is a program, and is shown out. The count is its address's and
  // its token's, so a Leave and a Join start none afresh.
  Standing& a = address_standing(peer);
  Standing& t = token_standing(peer);
  count_change(a);
  count_change(t);
  if (a.strikes < kStrikes && t.strikes < kStrikes) return true;
  const Address addr = peer.addr;
  const std::uint64_t over = std::max(a.changes_over, t.changes_over);
  // Shown out of this match, and kept out of it for a while: the strikes are spent, and its next
  // match counts them afresh. A new bar takes the place of the one that ends first.
  for (Standing* s : {&a, &t}) {
    s->strikes = 0;
    s->struck.reset();
    s->changes_from.reset();
    auto bar = std::min_element(s->bars.begin(), s->bars.end(), [](const auto& x, const auto& y) {
      return x.until.value_or(Time::min()) < y.until.value_or(Time::min());
    });
    *bar = Standing::Bar{host.name, now_ + kBarredFor};
  }
  drop_remote(host.name, addr, false, false);
  events_.push_back(Expelled{host.name, addr, over});
  return false;
}

void Server::count_change(Standing& s) const {
  wear(s);
  if (!s.changes_from || elapsed(now_, *s.changes_from) >= std::chrono::seconds(1)) {
    s.changes_from = now_;
    s.changes = 0;
  }
  if (++s.changes <= kChangesPerSecond) return;
  ++s.changes_over;
  if (s.changes == kChangesPerSecond + 1) {
    ++s.strikes;
    s.struck = now_;
  }
}

void Server::wear(Standing& s) const {
  // A burst now and then is not a program that keeps at it: each quiet stretch of
  // kStrikeWearsOff since the latest strike (or the latest worn off) takes one away.
  if (s.strikes == 0 || !s.struck) return;
  const auto worn = static_cast<std::uint64_t>(elapsed(now_, *s.struck) / kStrikeWearsOff);
  if (worn >= s.strikes) {
    s.strikes = 0;
    s.struck.reset();
    return;
  }
  s.strikes -= static_cast<std::uint32_t>(worn);
  *s.struck += kStrikeWearsOff * static_cast<std::int64_t>(worn);
}

void Server::reconfigure(const std::string& name, const Address& from, const MatchSetup& setup) {
  if (!valid_setup(setup)) {
    events_.push_back(Refused{name, from, {"the lobby's setup is not a match"}});
    return;
  }
  if (setup_too_large(setup)) {
    events_.push_back(Refused{name, from, {"the lobby's setup is too large to send"}});
    return;
  }
  if (auto bad = disc_->check_roster(setup, *config_.known)) {
    events_.push_back(Refused{name, from, bad->reasons});
    return;
  }
  auto fresh = Host::make(name, setup, *disc_);
  if (!fresh) {
    events_.push_back(Refused{name, from, {fresh.error()}});
    return;
  }
  const auto h = hosts_.find(name);
  if (h == hosts_.end()) return;
  Host& host = h->second;
  ++host.version;
  host.setup = std::move(fresh->setup);
  host.reset_game(std::move(fresh->game));
  host.dirty = true;
  const std::uint64_t tick = host.game.tick();
  for (Remote& r : host.remotes) {
    r.ready = false;
    r.confirm_from = r.next_needed = r.latest = tick;
    r.inputs.clear();
  }
  for (Remote& r : host.remotes) welcome(host, r, false);
  events_.push_back(Reconfigured{name});
}

void Server::rematch(Host& host) {
  ++host.round;
  host.reset_game(game::Match(host.setup.world, host.setup.seat_teams));
  host.started_at.reset();
  host.over_since.reset();
  host.stepped = 0;
  host.dirty = true;
  const std::uint64_t tick = host.game.tick();
  for (Remote& r : host.remotes) {
    r.ready = r.rematch = r.has_setup = false;
    r.setup_sent.reset();
    r.confirm_from = r.next_needed = r.latest = r.compare_from = tick;
    r.inputs.clear();
    r.lead = r.lead_before = kNoLead;
    r.missed = 0;
  }
}

void Server::run(const std::string& name, Host& host) {
  std::vector<Address> silent;
  for (const Remote& r : host.remotes) {
    if (elapsed(now_, r.last_heard) > config_.peer_timeout) silent.push_back(r.addr);
  }
  for (const Address& a : silent) drop_remote(name, a, true);

  if (host.game_over() && host.seated_all(&Remote::rematch) &&
      host.round < std::numeric_limits<std::uint32_t>::max())
    rematch(host);

  std::vector<Address> restart;
  for (Remote& r : host.remotes) {
    if (!r.has_setup && waited(r.setup_sent, kRestartEvery, now_)) {
      r.setup_sent = now_;
      restart.push_back(r.addr);
    }
  }

  if (host.remotes.empty()) {
    if (!host.empty_since) host.empty_since = now_;
    // An empty match is held for its creator to come back, and no longer once it sits elsewhere.
    if (elapsed(now_, *host.empty_since) > config_.peer_timeout || creator_elsewhere(host))
      return close_with_reason(name, CloseReason::Over);
  }
  if (host.game_over() && host.game.world().at_rest()) {
    if (!host.over_since) host.over_since = now_;
    if (elapsed(now_, *host.over_since) > config_.over_timeout)
      return close_with_reason(name, CloseReason::Over);
  }

  bool start_now = false;
  if (!host.started_at && host.seated_all(&Remote::ready)) {
    host.started_at = now_;
    host.dirty = true;
    events_.push_back(Started{name});
    start_now = true;
  }

  // A change goes out at the next run at least 100 ms after the last Lobby, together with every
  // other change until then; without changes, a Lobby a second.
  if (!host.lobby_sent || elapsed(now_, *host.lobby_sent) >= kLobbyEvery ||
      (host.dirty && elapsed(now_, *host.lobby_sent) >= kLobbyAtMost)) {
    host.dirty = false;
    host.lobby_sent = now_;
    for (Remote& r : host.remotes) r.lobby_due = true;
  }

  const bool due = host.started_at && step_match(host);

  for (Remote& r : host.remotes) send_welcome_when_due(host, r);
  for (const Address& a : restart) {
    if (const Remote* r = host.remote(a)) send(*r, Message{Restart{host.round, host.setup}});
  }
  // An address gets a Lobby at most every 100 ms, from whichever match it is in: one that moves
  // from match to match gets its next when its turn comes.
  std::optional<Message> lobby;
  for (Remote& r : host.remotes) {
    if (r.lobby_due) {
      Standing& a = address_standing(r);
      Standing& t = token_standing(r);
      if (waited(a.lobby_sent, kLobbyAtMost, now_) && waited(t.lobby_sent, kLobbyAtMost, now_)) {
        if (!lobby) lobby = Message{Lobby{host.seats(), host.version}};
        r.lobby_due = false;
        a.lobby_sent = t.lobby_sent = now_;
        send(r, *lobby);
      }
    }
    if (start_now) send(r, Message{Start{host.game.tick()}});
  }
  if (due) confirm(host);
  wakes_[host.slot].at = next_run(host);
}

bool Server::creator_elsewhere(const Host& host) const {
  if (!host.owner) return false;
  const Seat* seat = peer_matches_.find(*host.owner);
  return seat != nullptr && seat->match != hosts_.end() && &seat->match->second != &host;
}

Time Server::next_run(const Host& host) const {
  // Each of run's steps waits for a time or a change; the changes come with messages, which stir
  // the match. A time reached already (or one that cannot be told) runs it at the next update.
  Time at = Time::max();
  const auto by = [&](Time t) { at = std::min(at, t); };
  // The first times from which elapsed(now, from) >= wait, and > wait, hold.
  const auto reached = [](Time from, Time wait) {
    if (wait <= Time{0}) return Time::min();
    return from > Time::max() - wait ? Time::max() : from + wait;
  };
  const auto past = [&](Time from, Time wait) {
    if (wait < Time{0}) return Time::min();
    return wait == Time::max() ? Time::max() : reached(from, wait + Time{1});
  };
  // The turn of a ration of both of a peer's standings (one it no longer has is no wait).
  const auto turn_of = [&](const Remote& r, std::optional<Time> Standing::*sent, Time every) {
    const Standing* a = address_standing(r);
    const Standing* t = token_standing(r);
    return std::max(a != nullptr ? turn(a->*sent, every) : Time::min(),
                    t != nullptr ? turn(t->*sent, every) : Time::min());
  };
  for (const Remote& r : host.remotes) {
    by(past(r.last_heard, config_.peer_timeout));
    if (!r.has_setup) by(turn(r.setup_sent, kRestartEvery));
    if (r.welcome_due) {
      Time at_least = turn_of(r, &Standing::welcome_sent, kWelcomeEvery);
      if (r.welcome_asked && r.spoken)
        at_least = std::max(at_least, turn_of(r, &Standing::asked_welcome_sent, kAskedWelcomeEvery));
      by(at_least);
    }
    if (r.lobby_due) by(turn_of(r, &Standing::lobby_sent, kLobbyAtMost));
  }
  if (host.remotes.empty())
    by(host.empty_since ? past(*host.empty_since, config_.peer_timeout) : Time::min());
  if (host.game_over()) {
    if (host.game.world().at_rest())
      by(host.over_since ? past(*host.over_since, config_.over_timeout) : Time::min());
    if (host.seated_all(&Remote::rematch) && host.round < std::numeric_limits<std::uint32_t>::max())
      by(Time::min());
  }
  if (!host.started_at && host.seated_all(&Remote::ready)) by(Time::min());
  if (!host.lobby_sent) {
    by(Time::min());
  } else {
    by(reached(*host.lobby_sent, kLobbyEvery));
    if (host.dirty) by(reached(*host.lobby_sent, kLobbyAtMost));
  }
  if (host.started_at) by(next_tick(host));
  return at;
}

}  // namespace kovo_net::netplay::server
