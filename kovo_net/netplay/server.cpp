#include "kovo_net/netplay/server.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <type_traits>
#include <utility>

#include "kovo_assets/io/sha256.hpp"
#include "kovo_assets/roster/roster_share.hpp"
#include "kovo_net/netplay/match_traffic.hpp"

#include <fmt/format.h>

namespace kovo_net::netplay::server {

namespace {

using namespace protocol;

constexpr Time kRateWindow = std::chrono::seconds(1);
constexpr Time kCreateWindow = std::chrono::minutes(1);

Secret secret_of(const ServerConfig& config) {
  if (config.secret) return *config.secret;
  Secret s{};
  random_bytes(s);
  return s;
}

// The seed of one of the server's tables, from its secret: a sender sees neither.
std::uint64_t table_seed(const Secret& secret, std::uint64_t table) {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::memcpy(&a, secret.data(), sizeof a);
  std::memcpy(&b, secret.data() + sizeof a, sizeof b);
  return mix64(a ^ mix64(b + table));
}

void put_le(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// HMAC-SHA-256 with a key shorter than the 64-byte block.
kovo_assets::sha256::Digest hmac(const Secret& key, std::span<const std::uint8_t> message) {
  std::array<std::uint8_t, 64> pad{};
  for (std::size_t i = 0; i < pad.size(); ++i)
    pad[i] = static_cast<std::uint8_t>((i < key.size() ? key[i] : 0) ^ 0x36);
  kovo_assets::sha256::Sha256 inner;
  inner.update(pad);
  inner.update(message);
  const auto inner_digest = inner.finish();
  for (std::size_t i = 0; i < pad.size(); ++i)
    pad[i] = static_cast<std::uint8_t>((i < key.size() ? key[i] : 0) ^ 0x5C);
  kovo_assets::sha256::Sha256 outer;
  outer.update(pad);
  outer.update(inner_digest);
  return outer.finish();
}

bool no_cookie(const Cookie& c) {
  return std::all_of(c.begin(), c.end(), [](std::uint8_t b) { return b == 0; });
}

// The header of a Part datagram and the last 16 bytes of its piece when it is the last piece of
// its message and holds at least a cookie; a split Join or ListMatches ends in its cookie there.
std::optional<Cookie> last_piece_cookie(std::span<const std::uint8_t> d) {
  constexpr std::size_t kPartHeader = 7;
  if (d.size() < kPartHeader + kCookieBytes || d[2] != kPartKind) return std::nullopt;
  const std::uint8_t index = d[5];
  const std::uint8_t count = d[6];
  if (count == 0 || index + 1 != count) return std::nullopt;
  Cookie c{};
  std::copy(d.end() - static_cast<std::ptrdiff_t>(kCookieBytes), d.end(), c.begin());
  return c;
}

}  // namespace

std::string fault_reason(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "referee panicked";
  }
}

Server::Server(std::unique_ptr<transport::Transport> transport, ServerConfig config,
               std::shared_ptr<const DiscData> disc)
    : config_(std::move(config)),
      transport_(std::move(transport)),
      disc_(std::move(disc)),
      secret_(secret_of(config_)),
      peer_matches_(KeyedAddressHash{table_seed(secret_, 6)}),
      proofs_(kMaxProven, KeyedAddressHash{table_seed(secret_, 1)}),
      taken_(2 * kMaxDatagramsPerUpdate, KeyedAddressHash{table_seed(secret_, 2)}),
      answered_(kMaxAnswered, KeyedAddressHash{table_seed(secret_, 3)}),
      standings_(kMaxStandings, KeyedAddressHash{table_seed(secret_, 4)}),
      token_standings_(kMaxStandings, KeyedTokenHash{table_seed(secret_, 5)}) {
  if (!config_.known) config_.known = std::make_shared<const roster::Known>();
}

std::size_t Server::per_side() const { return std::clamp<std::size_t>(config_.per_side, 1, 3); }

Cookie Server::cookie_for(const Address& addr, Time now) const {
  const std::int64_t ns = std::max<std::int64_t>(now.count(), 0);
  const auto slot = static_cast<std::uint64_t>(ns / 1'000'000'000) / kCookieSlotSeconds;
  std::vector<std::uint8_t> message;
  message.reserve(40);
  message.push_back(addr.family() == Address::Family::V4 ? 4 : 6);
  message.insert(message.end(), addr.bytes().begin(), addr.bytes().end());
  put_le(message, addr.port(), 2);
  put_le(message, addr.flow(), 4);
  put_le(message, addr.scope(), 4);
  put_le(message, slot, 8);
  const auto mac = hmac(secret_, message);
  Cookie c{};
  std::copy_n(mac.begin(), c.size(), c.begin());
  return c;
}

std::vector<ServerEvent> Server::update(Time now) {
  // What the update sends leaves in batches, the last of them when it returns.
  const transport::Held held(*transport_);
  now_ = now;
  // The proofs are in order of their latest: those that have expired are at the front.
  while (proofs_.oldest() != decltype(proofs_)::kNone &&
         elapsed(now_, proofs_[proofs_.oldest()].at) > kProvenFor)
    proofs_.erase(proofs_.oldest());
  receive();
  for (std::size_t i = 0; i < wakes_.size();) {
    if (now_ < wakes_[i].at) {
      ++i;
      continue;
    }
    // A run can close its match (and no other), which leaves the list one shorter at its place.
    const std::size_t before = wakes_.size();
    Host& host = wakes_[i].host->second;
    running_ = wakes_[i].host->first;
    try {
      run(running_, host);
    } catch (...) {
      fault(running_, fault_reason(std::current_exception()));
    }
    if (wakes_.size() == before) ++i;
  }
  finish_sums();
  return std::exchange(events_, {});
}

void Server::shutdown() {
  for (const auto& [addr, name] : peers_) {
    if (const Seat* p = peer_matches_.find(addr)) send(addr, p->token, Message{Close{CloseReason::Shutdown}});
  }
  wakes_.clear();
  summing_.clear();
  sum_room_end_ = 0;
  hosts_.clear();
  peers_.clear();
  peer_matches_.clear();
}

void Server::stir(const Host& host) noexcept { wakes_[host.slot].at = Time::min(); }

Time Server::next_due() const noexcept {
  Time at = Time::max();
  for (const Wake& w : wakes_) at = std::min(at, w.at);
  return at;
}

void Server::schedule(std::map<std::string, Host>::iterator host) {
  const auto at = static_cast<std::size_t>(std::distance(hosts_.begin(), host));
  wakes_.insert(wakes_.begin() + static_cast<std::ptrdiff_t>(at), Wake{Time::min(), host});
  for (std::size_t i = at; i < wakes_.size(); ++i) wakes_[i].host->second.slot = i;
}

void Server::unschedule(const Host& host) {
  const std::size_t at = host.slot;
  wakes_.erase(wakes_.begin() + static_cast<std::ptrdiff_t>(at));
  for (std::size_t i = at; i < wakes_.size(); ++i) wakes_[i].host->second.slot = i;
  std::erase(summing_, &host);
}

// --- Receiving -----------------------------------------------------------------------------------

void Server::receive() {
  // An update adds at most kMaxDatagramsPerUpdate senders to the counts.
  ++updates_;
  strangers_taken_ = 0;
  for (std::size_t taken = 0; taken < kMaxDatagramsPerUpdate; ++taken) {
    if (!transport_->recv_into(incoming_)) break;
    arrive(incoming_.from, incoming_.bytes);
    // What the socket held when it was last asked is taken: one more call would only say so.
    if (transport_->drained()) break;
  }
}

void Server::arrive(const Address& from, std::span<const std::uint8_t> bytes) {
  const bool ours = bytes.size() >= kHeader && bytes[0] == kMarker && bytes[1] == kVersion;
  const auto opened = ours ? open(bytes) : std::nullopt;
  Seat* const seat = peer_matches_.find(from);
  // Anyone can write a seated peer's address on a datagram, but only the peer knows the token
  // its Join came with. One of our version without it costs a look at its first three bytes and
  // its last eight, and is dropped, unless it is a Join or ListMatches: that is a stranger's, whose
  // cookie can bind the address to another token (the same player's game, begun again).
  const bool the_seats = seat != nullptr && opened && opened->token == seat->token;
  if (seat != nullptr && opened && !the_seats && bytes[2] != kJoinKind && bytes[2] != kListMatchesKind) {
    ++dropped_.forged;
    return;
  }
  // Only what carries the seat's token counts against the seat's share of the update; the rest
  // from its address (a stranger's Join or ListMatches, another version, a datagram too short for a
  // token) counts against the address's share as a stranger, which a forger fills in its stead.
  Taken& count = the_seats ? seat->taken : taken_[taken_.enter(from)];
  if (count.update != updates_) count = Taken{updates_, 0};
  if (++count.count > kMaxFromOneSender) {
    ++dropped_.over_limit;
    return;
  }
  const Token* bound = bound_token(from, seat);
  if (opened && bytes.size() <= kMaxDatagram && bound != nullptr && *bound == opened->token)
    return take(from, opened->body, opened->token, false, seat);
  stranger(from, bytes, seat);
}

const Token* Server::bound_token(const Address& from, const Seat* seat) const {
  if (seat != nullptr) return &seat->token;
  const auto p = proofs_.find(from);
  if (p != decltype(proofs_)::kNone && elapsed(now_, proofs_[p].at) <= kProvenFor) return &proofs_[p].token;
  return nullptr;
}

bool Server::proven(const Address& addr) const {
  return bound_token(addr, peer_matches_.find(addr)) != nullptr;
}

void Server::seat(const Address& from, std::map<std::string, Host>::iterator match, const Token& token) {
  const auto [at, fresh] = peer_matches_.emplace(from);
  at->match = match;
  at->token = token;
  if (const auto t = taken_.find(from); fresh && t != decltype(taken_)::kNone) at->taken = taken_[t];
}

void Server::unseat(const Address& from, const Seat& seat) {
  if (const Taken& seated = seat.taken; seated.update == updates_) {
    Taken& t = taken_[taken_.enter(from)];
    if (t.update != updates_ || t.count < seated.count) t = seated;
  }
  peer_matches_.erase(from);
}

void Server::stranger(const Address& from, std::span<const std::uint8_t> bytes, const Seat* seat) {
  // Anyone can write any source address on a datagram: until the address is proved (and from
  // then on without its token), what comes from it costs no more than a look at its header and
  // its token (and, for the kinds that carry a cookie, one keyed hash), and what goes back to it
  // is never longer than what it sent.
  if (bytes.size() > kMaxDatagram) {
    ++dropped_.unproved;
    return;
  }
  if (bytes.size() < kHeader || bytes[0] != kMarker) {
    ++dropped_.undecodable;
    return;
  }
  const bool foreign = bytes[1] != kVersion;
  const auto opened = foreign ? std::nullopt : open(bytes);
  if (!foreign && !opened) {
    ++dropped_.undecodable;
    return;
  }
  const std::uint8_t kind = bytes[2];
  const auto piece_cookie = opened ? last_piece_cookie(opened->body) : std::nullopt;
  const bool costs = foreign || kind == kJoinKind || kind == kListMatchesKind || piece_cookie;
  if (!costs) {
    ++dropped_.unproved;
    return;
  }
  // What costs an answer or a keyed hash has one share for all such senders together.
  if (++strangers_taken_ > kMaxFromStrangers) {
    ++dropped_.over_limit;
    return;
  }
  if (foreign) {
    // A peer of another version reads this as a refusal whatever its own layout; it is no
    // longer than what it answers, so a forged sender gains nothing by it.
    const auto refusal = version_refusal();
    if (bytes.size() < refusal.size()) {
      ++dropped_.undecodable;
      return;
    }
    if (!answerable(from)) return;
    ++counter_;
    return transport_->send(from, refusal);
  }
  if (kind == kJoinKind || kind == kListMatchesKind)
    return take(from, opened->body, opened->token, false, seat);
  if (cookie_ok(from, *piece_cookie) && admit(from, opened->token))
    return take(from, opened->body, opened->token, false, seat);
  ++dropped_.unproved;
}

bool Server::cookie_ok(const Address& from, const Cookie& cookie) const {
  return !no_cookie(cookie) && (cookie == cookie_for(from, now_) ||
                                cookie == cookie_for(from, now_ - std::chrono::seconds(kCookieSlotSeconds)));
}

bool Server::admit(const Address& from, const Token& token) {
  // The newest proof, a full table pushing out the one proved longest ago.
  bool made = false;
  Proof& proof = proofs_[proofs_.enter(from, &made)];
  if (made) proof = Proof{now_, now_, 0, token};
  proof.at = now_;
  // The proof holds for what comes with the token of the datagram that proved it.
  proof.token = token;
  if (elapsed(now_, proof.window) >= kRateWindow) {
    proof.window = now_;
    proof.requests = 0;
  }
  if (proof.requests >= kRequestsPerSecond) {
    ++dropped_.over_limit;
    return false;
  }
  ++proof.requests;
  return true;
}

bool Server::cookie_checked(const Address& from, std::span<const std::uint8_t> bytes, const Token& token) {
  const auto cookie = trailing_cookie(bytes);
  if (!cookie) {
    ++dropped_.undecodable;
    return false;
  }
  if (!cookie_ok(from, *cookie)) {
    // The answer is never longer than the datagram it answers (both end in a token), and goes to
    // one address a few times a second however often someone writes the address.
    if (bytes.size() >= kChallengeBytes && answerable(from))
      send_raw(from, token, Message{Challenge{cookie_for(from, now_)}});
    return false;
  }
  return admit(from, token);
}

bool Server::wanted(const Address& from, std::span<const std::uint8_t> encoding, const Seat* seat) const {
  const std::uint8_t kind = encoding[2];
  if (seat == nullptr || seat->match == hosts_.end())
    return kind == kJoinKind || kind == kListMatchesKind || kind == kPartKind;
  if (!sent_by_client(kind)) return false;
  // A set-up is a whole match world: read only when the lobby would take it.
  if (kind == kProposeKind) return takes_proposal(seat->match->second, from);
  return true;
}

bool Server::takes_proposal(const Host& host, const Address& from) const {
  return host.owner && *host.owner == from && !host.started_at && host.round == 0 &&
         (!host.proposal_taken || elapsed(now_, *host.proposal_taken) >= kProposeEvery);
}

void Server::take(const Address& from, std::span<const std::uint8_t> bytes, const Token& token, bool whole,
                  const Seat* seat) {
  if (bytes.size() >= kHeader && bytes[0] == kMarker && bytes[1] == kVersion) {
    const std::uint8_t kind = bytes[2];
    if (kind == kJoinKind || kind == kListMatchesKind) {
      // The cheap proof before the decode: a Join's set-up is a whole match world.
      if (!cookie_checked(from, bytes, token)) return;
    } else if (whole && kind == kPartKind) {
      return;  // a piece inside a put-together message is not a message
    }
    // Only the kinds this sender may send are read past the kind byte.
    if (!wanted(from, bytes, seat)) {
      ++dropped_.unwanted;
      return;
    }
  }
  // A datagram's message is read into the one kept for it, a put-together one (taken while the
  // piece that ended it is held there) into its own.
  if (whole) {
    auto m = Message::decode(bytes, *disc_);
    if (!m) {
      ++dropped_.undecodable;
      return;
    }
    return handle(from, token, *m, seat);
  }
  if (!Message::decode_into(bytes, *disc_, received_)) {
    ++dropped_.undecodable;
    return;
  }
  handle(from, token, received_, seat);
}

void Server::handle(const Address& from, const Token& token, const Message& m, const Seat* seat) {
  const auto match = seat == nullptr ? hosts_.end() : seat->match;
  if (const auto* wrapped = m.get_if<InRound>()) {
    if (match == hosts_.end() || match->second.round != wrapped->round) return;
    const std::span<const std::uint8_t> inner_bytes = wrapped->inner;
    if (inner_bytes.size() >= kHeader && inner_bytes[0] == kMarker && inner_bytes[1] == kVersion &&
        (!wrapped_in_round(inner_bytes[2]) || !wanted(from, inner_bytes, seat))) {
      ++dropped_.unwanted;
      return;
    }
    // The kept message for it (no inner message wraps another, so none is being read there).
    if (!Message::decode_into(inner_bytes, *disc_, received_inner_) ||
        !wrapped_in_round(received_inner_.kind()))
      return;
    handle_current(from, token, received_inner_, match, seat);
    return;
  }
  if (wrapped_in_round(m.kind()) && match != hosts_.end() && match->second.round != 0) return;
  handle_current(from, token, m, match, seat);
}

void Server::handle_current(const Address& from, const Token& token, const Message& m,
                            std::map<std::string, Host>::iterator match, const Seat* seat) {
  if (const auto* part = m.get_if<Part>()) {
    // Only senders that have proved their address, with the token bound to it, get here (arrive):
    // a forged flood of first pieces keeps nothing.
    auto whole = reassembly_.add(from, now_, part->id, part->index, part->count, part->piece);
    if (whole) take(from, *whole, token, true, seat);
    return;
  }
  // Their cookies were checked before they were decoded (take).
  if (const auto* list = m.get_if<ListMatches>()) return list_matches(from, token, *list);
  if (const auto* j = m.get_if<Join>()) return join(from, token, *j);
  if (match == hosts_.end()) return;
  Remote* peer = seat != nullptr ? match->second.remote(from, seat->remote) : match->second.remote(from);
  if (peer == nullptr) return;
  // A copy: the message can end the match.
  const std::string name = match->first;
  try {
    peer_message(from, name, match->second, *peer, m);
  } catch (...) {
    fault(name, fault_reason(std::current_exception()));
  }
}

void Server::list_matches(const Address& from, const Token& token, const ListMatches& m) {
  MatchList out{m.request, {}};
  for (const auto& [name, host] : hosts_) {
    if (out.rows.size() == kMaxListed) break;
    out.rows.push_back(host.info());
  }
  send(from, token, Message{std::move(out)});
}

void Server::peer_message(const Address& from, const std::string& name, Host& host, Remote& peer,
                          const Message& m) {
  peer.last_heard = now_;
  peer.spoken = true;
  if (const auto* ping = m.get_if<Ping>()) return send(peer, Message{Pong{ping->clock, host.game.tick()}});
  if (m.get_if<Leave>()) {
    // A seated peer's leave changes the lobby: a loop of leaves and joins earns strikes.
    if (!peer.seats.empty() && !lobby_changed(host, peer)) return;
    return drop_remote(name, from, false);
  }
  if (const auto* in = m.get_if<Inputs>()) return take_inputs(host, peer, *in);
  if (const auto* sums = m.get_if<Checksums>()) {
    if (drifted(host, peer, *sums)) send_state(host, peer.addr, true);
    return;
  }
  lobby_message(host, peer, m);
}

// --- Joining -------------------------------------------------------------------------------------

void Server::join(const Address& from, const Token& token, const Join& m) {
  if (const auto known = peers_.find(from); known != peers_.end()) {
    if (known->second == m.name) {
      if (const auto h = hosts_.find(m.name); h != hosts_.end()) {
        if (Remote* r = h->second.remote(from)) {
          // The Join's cookie proved the address: its token is the seat's from now on (a game
          // begun again on the same address draws a new one).
          r->token = token;
          seat(from, h, token);
          return welcome(h->second, *r, true);
        }
      }
    }
    const std::string old = known->second;
    drop_remote(old, from, false);
  }
  const bool bad_side =
      std::any_of(m.joiners.begin(), m.joiners.end(), [](const Joiner& j) { return j.side && *j.side > 1; });
  if (m.joiners.size() > kMaxPeople || bad_side) return refuse(from, token, Refusal::Invalid);
  // A set-up whose Welcome or Restart could not be sent would leave every joiner waiting.
  if (m.create && (!valid_setup(*m.create) || setup_too_large(*m.create)))
    return refuse(from, token, Refusal::Invalid);
  if (barred(from, token, m.name)) return refuse(from, token, Refusal::Invalid);
  if (m.disc != disc_->fingerprint()) {
    events_.push_back(
        Refused{m.name,
                from,
                {fmt::format("its disc data {} is not this server's {} (another region's disc, or a "
                             "modded one)",
                             kovo_assets::roster_share::hex(m.disc),
                             kovo_assets::roster_share::hex(disc_->fingerprint()))}});
    return refuse(from, token, Refusal::Disc);
  }
  auto h = hosts_.find(m.name);
  if (h == hosts_.end()) {
    if (m.joiners.empty()) return refuse(from, token, Refusal::Invalid);
    if (!m.create) return refuse(from, token, Refusal::NoMatch);
    if (hosts_.size() >= config_.max_matches || !may_create(from, token))
      return refuse(from, token, Refusal::Busy);
    if (auto bad = disc_->check_roster(*m.create, *config_.known)) {
      events_.push_back(Refused{m.name, from, bad->reasons});
      return refuse(from, token, bad->missing_mod ? Refusal::RosterMod : Refusal::Roster);
    }
    tl::expected<Host, std::string> made = tl::unexpected(std::string());
    try {
      made = Host::make(m.name, *m.create, *disc_);
    } catch (...) {
      made = tl::unexpected(fault_reason(std::current_exception()));
    }
    if (!made) {
      events_.push_back(Refused{m.name, from, {made.error()}});
      return refuse(from, token, Refusal::Invalid);
    }
    made->owner = from;
    made->owner_token = token;
    h = hosts_.emplace(m.name, std::move(*made)).first;
    schedule(h);
    events_.push_back(Created{m.name});
  }
  Host& host = h->second;
  stir(host);
  if (host.remotes.size() >= kMaxRemotes) return refuse(from, token, Refusal::Full);
  auto seats = host.assign(m.joiners, per_side());
  if (!seats) return refuse(from, token, Refusal::Full);
  Remote r;
  r.seats = *seats;
  for (const Joiner& j : m.joiners) r.names.push_back(j.name);
  r.last_heard = now_;
  r.addr = from;
  r.token = token;
  r.next_needed = r.latest = host.game.tick();
  // Its first Lobby at the next run, whether or not its seat changes the others'.
  r.lobby_due = true;
  host.remotes.push_back(std::move(r));
  host.empty_since.reset();
  // Recorded before the Welcome goes out, so that in a later round it travels in the round's
  // wrapping, which is all the joiner will take.
  peers_[from] = m.name;
  seat(from, h, token);
  welcome(host, host.remotes.back(), true);
  if (host.started_at) send(from, token, Message{Start{host.game.tick()}});
  events_.push_back(Joined{m.name, from, *seats});
  // A watcher is not in the Lobby; a player's seat is a change of it.
  if (!seats->empty()) (void)lobby_changed(host, host.remotes.back());
}

bool Server::barred(const Address& from, const Token& token, const std::string& name) const {
  const auto bars = [&](const Standing* s) {
    return s != nullptr && std::any_of(s->bars.begin(), s->bars.end(), [&](const Standing::Bar& b) {
             return b.until && now_ < *b.until && b.match == name;
           });
  };
  return bars(standing(from)) || bars(standing(token));
}

bool Server::may_create(const Address& from, const Token& token) {
  std::size_t owned = 0;
  for (const auto& [name, host] : hosts_) owned += host.owner == from || host.owner_token == token;
  if (owned >= kMatchesPerCreator) return false;
  Standing& a = standings_[standings_.enter(from)];
  Standing& t = token_standings_[token_standings_.enter(token)];
  for (Standing* s : {&a, &t}) {
    if (!waited(s->creates_from, kCreateWindow, now_)) continue;
    s->creates_from = now_;
    s->creates = 0;
  }
  if (a.creates >= kCreatesPerMinute || t.creates >= kCreatesPerMinute) return false;
  ++a.creates;
  ++t.creates;
  return true;
}

std::optional<std::string> Server::setup_too_large(const MatchSetup& setup) const {
  // The largest form the set-up travels in: a Welcome with six seats inside a round's wrapping
  // (a Restart is smaller).
  const Message welcome{Welcome{{0, 1, 2, 3, 4, 5}, setup, std::numeric_limits<std::uint32_t>::max()}};
  const Message wrapped{InRound{std::numeric_limits<std::uint32_t>::max(), welcome.encode()}};
  const std::size_t bytes = wrapped.encode().size();
  if (bytes > kMaxMessage) return TooLong{bytes}.to_string();
  return std::nullopt;
}

// --- Sending and closing -------------------------------------------------------------------------

void Server::send(const Address& to, const Token& token, const Message& m) {
  if (wrapped_in_round(m.kind())) {
    if (const Seat* p = peer_matches_.find(to)) {
      if (const auto h = p->match; h != hosts_.end() && h->second.round != 0)
        return send_raw(to, token, Message{InRound{h->second.round, m.encode()}});
    }
  }
  send_raw(to, token, m);
}

void Server::send(const Remote& to, const Message& m) { send(to.addr, to.token, m); }

void Server::send_raw(const Address& to, const Token& token, const Message& m) {
  send_bytes(to, token, m.encode());
}

void Server::send_bytes(const Address& to, const Token& token, std::span<const std::uint8_t> encoding) {
  ++counter_;
  // One datagram with the token after it; a longer message in pieces under the counter.
  if (encoding.size() <= kMaxUnsplit) {
    seal(encoding, token, sealed_);
    return transport_->send(to, sealed_);
  }
  auto ds = split(encoding, counter_, token);
  if (!ds) return;
  for (const auto& d : *ds) transport_->send(to, d);
}

void Server::send_sealed(const Address& to, const Token& token, std::vector<std::uint8_t>& datagram) {
  ++counter_;
  std::copy(token.begin(), token.end(), datagram.end() - static_cast<std::ptrdiff_t>(kTokenBytes));
  transport_->send(to, datagram);
}

void Server::refuse(const Address& to, const Token& token, Refusal refusal) {
  if (answerable(to)) send_raw(to, token, Message{Refuse{refusal}});
}

bool Server::answerable(const Address& to) {
  Answered& a = answered_[answered_.enter(to)];
  if (elapsed(now_, a.window) >= kRateWindow || a.count == 0) {
    a.window = now_;
    a.count = 0;
  }
  if (a.count >= kAnswersPerSecond) {
    ++dropped_.over_limit;
    return false;
  }
  ++a.count;
  return true;
}

void Server::welcome(Host& host, Remote& peer, bool asked) {
  // One due already for the server's own reason keeps its shorter turn.
  peer.welcome_asked = peer.welcome_due ? peer.welcome_asked && asked : asked;
  peer.welcome_due = true;
  stir(host);
  send_welcome_when_due(host, peer);
}

void Server::send_welcome_when_due(Host& host, Remote& peer) {
  // A Welcome carries the whole set-up: however often a peer asks, and whatever record it has,
  // one goes to its address and its token at most every 250 ms, and one its own messages asked
  // for at most once a second, the latest state when its turn comes.
  if (!peer.welcome_due) return;
  Standing& a = address_standing(peer);
  Standing& t = token_standing(peer);
  if (!waited(a.welcome_sent, kWelcomeEvery, now_) || !waited(t.welcome_sent, kWelcomeEvery, now_)) return;
  if (peer.welcome_asked && peer.spoken &&
      (!waited(a.asked_welcome_sent, kAskedWelcomeEvery, now_) ||
       !waited(t.asked_welcome_sent, kAskedWelcomeEvery, now_)))
    return;
  peer.welcome_due = false;
  a.welcome_sent = t.welcome_sent = now_;
  if (peer.welcome_asked) a.asked_welcome_sent = t.asked_welcome_sent = now_;
  send(peer, Message{Welcome{peer.seats, host.setup, host.version}});
}

Standing& Server::address_standing(Remote& peer) {
  if (standings_.holds(peer.by_address, peer.addr)) {
    standings_.renew(peer.by_address);
  } else {
    peer.by_address = standings_.enter(peer.addr);
  }
  return standings_[peer.by_address];
}

Standing& Server::token_standing(Remote& peer) {
  if (token_standings_.holds(peer.by_token, peer.token)) {
    token_standings_.renew(peer.by_token);
  } else {
    peer.by_token = token_standings_.enter(peer.token);
  }
  return token_standings_[peer.by_token];
}

const Standing* Server::address_standing(const Remote& peer) const {
  if (standings_.holds(peer.by_address, peer.addr)) return &standings_[peer.by_address];
  return standing(peer.addr);
}

const Standing* Server::token_standing(const Remote& peer) const {
  if (token_standings_.holds(peer.by_token, peer.token)) return &token_standings_[peer.by_token];
  return standing(peer.token);
}

const Standing* Server::standing(const Address& addr) const {
  const auto s = standings_.find(addr);
  return s == decltype(standings_)::kNone ? nullptr : &standings_[s];
}

const Standing* Server::standing(const Token& token) const {
  const auto s = token_standings_.find(token);
  return s == decltype(token_standings_)::kNone ? nullptr : &token_standings_[s];
}

void Server::drop_remote(const std::string& name, const Address& addr, bool timed_out, bool report) {
  Token token{};
  if (const Seat* p = peer_matches_.find(addr)) {
    token = p->token;
    unseat(addr, *p);
  }
  peers_.erase(addr);
  std::uint32_t round = 0;
  if (const auto h = hosts_.find(name); h != hosts_.end()) {
    if (const Remote* r = h->second.remote(addr)) token = r->token;
    // A watcher is not in the Lobby: its leaving changes nothing the peers are shown.
    std::erase_if(h->second.remotes, [&](const Remote& r) {
      if (r.addr != addr) return false;
      if (!r.seats.empty()) h->second.dirty = true;
      return true;
    });
    stir(h->second);
    round = h->second.round;
  }
  if (timed_out) {
    // The peer is already out of `peers`, so the round's wrapping is added here: a client in a
    // later round takes nothing unwrapped.
    const Message close{Close{CloseReason::TimedOut}};
    send_raw(addr, token, round != 0 ? Message{InRound{round, close.encode()}} : close);
  }
  if (report) events_.push_back(Left{name, addr, timed_out});
}

void Server::close_with_reason(const std::string& name, CloseReason reason) {
  const auto h = hosts_.find(name);
  if (h == hosts_.end()) return;
  // No entry of the index may keep the place of the match after it is gone.
  peer_matches_.for_each([&](const Address&, Seat& seat) {
    if (seat.match == h) seat.match = hosts_.end();
  });
  unschedule(h->second);
  Host host = std::move(h->second);
  hosts_.erase(h);
  const Message close{Close{reason}};
  for (const Remote& r : host.remotes) {
    if (const auto p = peers_.find(r.addr); p != peers_.end() && p->second == name) {
      peers_.erase(p);
      if (const Seat* seated = peer_matches_.find(r.addr)) unseat(r.addr, *seated);
    }
    send_raw(r.addr, r.token, host.round != 0 ? Message{InRound{host.round, close.encode()}} : close);
  }
  events_.push_back(Closed{name});
}

void Server::fault(const std::string& name, std::string reason) {
  if (!hosts_.contains(name)) return;
  events_.push_back(Faulted{name, std::move(reason)});
  close_with_reason(name, CloseReason::Fault);
}

}  // namespace kovo_net::netplay::server
