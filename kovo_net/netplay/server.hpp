// The refereeing end of netplay: one transport on which up to 64 named matches are hosted, each
// played by the server itself on its own copy of the disc data, with every client's checksums
// compared against it and drifters resynchronised. The dedicated server program and a game whose
// player hosts run this same object.
//
// Call order: update(now) over and over, as often as the owner can (a match steps at most ten
// ticks a call, so at least six calls a second keep it on time); shutdown() once at the end.
//
// Rules:
// - No thread, no clock, no blocking: everything happens inside update, on the time it is given.
// - A sender proves its address by echoing its cookie (the current or the previous 30-second
//   slot's): in a Join or ListMatches, or at the end of the last piece of a split one (both end
//   in the cookie). A Join or ListMatches without it is answered with a Challenge and nothing is
//   recorded; its cookie is read from its last 16 bytes before anything else of it.
// - A sender that has not proved its address (not a peer, no proof in the last 30 s) gets no more
//   bytes than it sent and no more work: its datagrams over 1200 bytes and of any other kind are
//   dropped unread, its pieces are not kept, a foreign version of at least 4 bytes is answered
//   with a Refuse Version (4 bytes, no token) and a cookie-bearing kind with a Challenge (27
//   bytes) when it is at least that long. Together such senders are looked at at most 1024 times
//   an update.
// - A proof is not a seat, and neither is an address: every datagram ends in a token
//   (protocol.hpp). A seated peer's address is bound to the token its Join came with, another
//   proved address to the token of the request that proved it. A datagram whose token is not its
//   address's is read no further than its first three bytes and its token: from a seated peer's
//   address it is dropped and counted (forged), and only a Join or ListMatches goes on, as a
//   stranger's, whose cookie can bind the address to its token (the same player's game begun
//   again); from a proved address it is a stranger's.
// - Of the datagrams with the right token only the kinds the sender may send are read past the
//   kind byte: from a seated peer the kinds a client sends, from another the Join, the
//   ListMatches and the pieces of a Join; a Propose only from the match's owner when its lobby
//   would take one. The rest is dropped by its kind byte and counted (unwanted); the same holds
//   for an InRound's inner message and for a message put together from pieces.
// - Bounded work per update: at most 4096 datagrams taken, 320 from any one sender (a whole split
//   message of 255 pieces and then some). Only datagrams with a seat's token count against the
//   seat's share: whatever else comes from its address (another token, none, another version)
//   counts against the address's share as a stranger's, so that no one who writes the address can
//   crowd out the seat's own. Cookie-bearing requests at most 10 a second per sender; proofs held
//   for at most 4096 senders (a new one pushes out the one proved longest ago, in the same time
//   however many there are). What is over a limit is dropped and counted.
// - Answers to whoever writes an address, a Challenge, a refusal of a foreign version and every
//   Refuse, go out at most 4 a second to one address (4096 addresses kept, the least recent out);
//   the rest are dropped and counted (over a limit).
// - Matches: a Join creates at most 3 a minute from one address and from one token, and no address
//   or token owns more than 3 hosted matches at once; past either it is refused Busy. An empty
//   match is held 5 s for its creator to come back, and closed at once while its creator is
//   seated in another match.
// - Answers that cost more than their question are rationed per match and per address and token,
//   whoever asks and whatever record it has in a match: the rations belong to the server's
//   standing of the address and of the token (4096 of each kept, the least recent out), so a
//   Leave and a Join make a new peer, not a new allowance. A Welcome goes out at most every 250 ms
//   (a later one waits for its turn, with the latest seats), and one a peer's own message asks for
//   (its Join, a Join again, a Side) at most once a second; the owner's proposals are taken at
//   most every 250 ms, and one equal to the lobby's set-up changes nothing. A match's Lobby goes
//   out at most every 100 ms (the changes in between go out together in the next) and every second
//   without changes, and to one address at most every 100 ms; only a change the Lobby shows (a
//   seated peer's join, leave, ready flag, pick or side) counts as one, so a watcher's send
//   nothing. A State goes to one address and token at most once a second.
// - An address or token whose changes of a lobby come more than 10 times within a second gets a
//   strike for that second, and a strike wears off after 5 s without a new one; at its fifth it is
//   dropped from its match (Expelled, no Left), and neither the address nor the token may join
//   that match again for a minute (refused Invalid).
// - A failure while one match is run or one of its messages handled closes that match alone
//   (Faulted, Close Fault to its peers, Closed).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kovo_net/netplay/address.hpp"
#include "kovo_net/netplay/host.hpp"
#include "kovo_net/netplay/ledger.hpp"
#include "kovo_net/netplay/protocol.hpp"
#include "kovo_net/netplay/roster.hpp"
#include "kovo_net/netplay/time.hpp"
#include "kovo_net/netplay/transport.hpp"
#include "kovo_net/netplay/world.hpp"

namespace kovo_net::netplay::server {

using Secret = std::array<std::uint8_t, 32>;

struct ServerConfig {
  std::size_t max_matches = 64;
  std::size_t history = 600;
  std::uint8_t per_side = 3;  // used clamped to 1..3
  std::shared_ptr<const roster::Known> known = std::make_shared<const roster::Known>();
  Time peer_timeout = std::chrono::seconds(5);
  Time over_timeout = std::chrono::seconds(120);
  // The cookies' key; none draws one from the operating system at make.
  std::optional<Secret> secret;
};

// --- What a server reports -------------------------------------------------------------------
struct Created {
  std::string name;
  friend bool operator==(const Created&, const Created&) = default;
};
struct Joined {
  std::string name;
  Address addr;
  std::vector<std::uint8_t> seats;
  friend bool operator==(const Joined&, const Joined&) = default;
};
struct Left {
  std::string name;
  Address addr;
  bool timed_out = false;
  friend bool operator==(const Left&, const Left&) = default;
};
struct Started {
  std::string name;
  friend bool operator==(const Started&, const Started&) = default;
};
struct Reconfigured {
  std::string name;
  friend bool operator==(const Reconfigured&, const Reconfigured&) = default;
};
struct Resynced {
  std::string name;
  Address addr;
  std::uint64_t tick = 0;
  bool drifted = false;
  friend bool operator==(const Resynced&, const Resynced&) = default;
};
struct Closed {
  std::string name;
  friend bool operator==(const Closed&, const Closed&) = default;
};
struct Faulted {
  std::string name;
  std::string reason;
  friend bool operator==(const Faulted&, const Faulted&) = default;
};
struct Refused {
  std::string name;
  Address addr;
  std::vector<std::string> reasons;
  friend bool operator==(const Refused&, const Refused&) = default;
};
// A peer dropped from its match for changing the lobby too often; `changes` counts its address's
// (or its token's) changes past 10 within a second.
struct Expelled {
  std::string name;
  Address addr;
  std::uint64_t changes = 0;
  friend bool operator==(const Expelled&, const Expelled&) = default;
};

using ServerEvent =
    std::variant<Created, Joined, Left, Started, Reconfigured, Resynced, Closed, Faulted, Refused, Expelled>;

// Datagrams dropped unread: undecodable ones (not the protocol's, cut short, malformed; a
// foreign version is answered and not counted), those over a flood limit, those of senders that
// have not proved their address (other than the cookie-bearing kinds they may send), those from
// a seated peer's address without its token, and those of a kind their sender does not send.
struct Dropped {
  std::uint64_t undecodable = 0;
  std::uint64_t over_limit = 0;
  std::uint64_t unproved = 0;
  std::uint64_t forged = 0;
  std::uint64_t unwanted = 0;
  friend bool operator==(const Dropped&, const Dropped&) = default;
};

// What the server keeps of one address, and apart of one token, for as long as it is used
// (Server::kMaxStandings of each): a Leave and a Join make a new peer, not a new allowance.
struct Standing {
  // The latest Welcome, Welcome its own message asked for, State and Lobby sent to it.
  std::optional<Time> welcome_sent;
  std::optional<Time> asked_welcome_sent;
  std::optional<Time> state_sent;
  std::optional<Time> lobby_sent;
  // Its changes of a lobby: those in the one-second window from `changes_from`, and those past 10
  // in any window; its strikes, and when the latest was given or wore off.
  std::optional<Time> changes_from;
  std::uint32_t changes = 0;
  std::uint64_t changes_over = 0;
  std::uint32_t strikes = 0;
  std::optional<Time> struck;
  // The matches it created in the one-minute window from `creates_from`.
  std::optional<Time> creates_from;
  std::uint32_t creates = 0;
  // The matches it was last expelled from, each of which it may not join before its `until`.
  struct Bar {
    std::string match;
    std::optional<Time> until;
  };
  std::array<Bar, 3> bars;
};

class Server {
 public:
  static constexpr std::size_t kMaxDatagramsPerUpdate = 4096;
  static constexpr std::size_t kMaxFromOneSender = 320;
  static constexpr std::size_t kMaxFromStrangers = 1024;
  static constexpr std::uint32_t kRequestsPerSecond = 10;
  static constexpr std::size_t kMaxProven = 4096;
  static constexpr std::size_t kMaxAnswered = 4096;
  static constexpr std::uint32_t kAnswersPerSecond = 4;
  static constexpr std::size_t kMaxStandings = 4096;
  static constexpr std::uint32_t kCreatesPerMinute = 3;
  static constexpr std::size_t kMatchesPerCreator = 3;
  static constexpr Time kProvenFor = std::chrono::seconds(30);
  static constexpr std::size_t kMaxListed = 64;
  static constexpr std::uint64_t kCookieSlotSeconds = 30;
  static constexpr std::size_t kMaxFramesPerMessage = 64;
  static constexpr std::uint64_t kInputReach = 1000;
  static constexpr std::uint64_t kMaxTicksPerRun = 10;
  static constexpr Time kStateEvery = std::chrono::seconds(1);
  static constexpr Time kRestartEvery = std::chrono::milliseconds(250);
  static constexpr Time kLobbyEvery = std::chrono::seconds(1);
  static constexpr Time kLobbyAtMost = std::chrono::milliseconds(100);
  static constexpr std::uint32_t kChangesPerSecond = 10;
  static constexpr std::uint32_t kStrikes = 5;
  static constexpr Time kStrikeWearsOff = std::chrono::seconds(5);
  static constexpr Time kBarredFor = std::chrono::minutes(1);
  static constexpr Time kWelcomeEvery = std::chrono::milliseconds(250);
  static constexpr Time kAskedWelcomeEvery = std::chrono::seconds(1);
  static constexpr Time kProposeEvery = std::chrono::milliseconds(250);

  // Owns the transport (already bound); keeps the config and a share of the disc data.
  Server(std::unique_ptr<transport::Transport> transport, ServerConfig config,
         std::shared_ptr<const DiscData> disc);

  // One step on `now`; the events since the previous call.
  [[nodiscard]] std::vector<ServerEvent> update(Time now);
  // A Close with Shutdown to every peer, then no matches and no peers; no events.
  void shutdown();

  // The cookie a sender at `addr` must echo at `now`.
  [[nodiscard]] protocol::Cookie cookie_for(const Address& addr, Time now) const;

  [[nodiscard]] const std::map<std::string, Host>& hosts() const noexcept { return hosts_; }
  [[nodiscard]] const std::map<Address, std::string>& peers() const noexcept { return peers_; }
  [[nodiscard]] const ServerConfig& config() const noexcept { return config_; }
  [[nodiscard]] const DiscData& disc() const noexcept { return *disc_; }
  // Counted since the server was made.
  [[nodiscard]] const Dropped& dropped() const noexcept { return dropped_; }
  // Whether `addr` counts as having proved its address at the latest update: a peer, or a cookie
  // echoed in the last 30 s (with the token then bound to it).
  [[nodiscard]] bool proven(const Address& addr) const;
  [[nodiscard]] std::size_t proofs() const noexcept { return proofs_.size(); }
  // The standing kept of an address or of a token; none when the server keeps none.
  [[nodiscard]] const Standing* standing(const Address& addr) const;
  [[nodiscard]] const Standing* standing(const protocol::Token& token) const;
  [[nodiscard]] std::size_t standings() const noexcept { return standings_.size() + token_standings_.size(); }
  [[nodiscard]] std::size_t answered() const noexcept { return answered_.size(); }
  [[nodiscard]] const protocol::Reassembly& reassembly() const noexcept { return reassembly_; }
  [[nodiscard]] std::uint16_t counter() const noexcept { return counter_; }
  // The earliest time from which an update has something to do that no datagram brings: a
  // match's tick, Lobby, Welcome, Restart or time-out (Time::max() with no match hosted).
  [[nodiscard]] Time next_due() const noexcept;
  // Its transport, for an owner that waits on it when nothing is due.
  [[nodiscard]] transport::Transport& transport() noexcept { return *transport_; }

 private:
  // A sender's latest proof of its address, the token it came with, and its cookie-bearing
  // requests in the current one-second window.
  struct Proof {
    Time at{};
    Time window{};
    std::uint32_t requests = 0;
    protocol::Token token{};
  };
  // Datagrams taken per sender: a count stamped with an earlier update's number is none.
  struct Taken {
    std::uint64_t update = 0;
    std::uint32_t count = 0;
  };
  // A seated peer: its match's place in hosts_ (hosts_.end() once the match is gone), the token
  // its datagrams end in, and its datagrams taken (kept here while it is seated, in taken_ else).
  struct Seat {
    std::map<std::string, Host>::iterator match;
    protocol::Token token{};
    Taken taken;
    // Where its Remote was last found among its match's remotes (checked before it is used).
    mutable std::size_t remote = 0;
  };
  using PeerIndex = Directory<Address, Seat, KeyedAddressHash>;
  // The answers sent to an address in the current one-second window (answerable).
  struct Answered {
    Time window{};
    std::uint32_t count = 0;
  };

  void receive();
  // One datagram as it arrived.
  void arrive(const Address& from, std::span<const std::uint8_t> bytes);
  // The token `from` is bound to (`seat` is its entry in peer_matches_, or none): its seat's,
  // else a live proof's; none for a stranger.
  [[nodiscard]] const protocol::Token* bound_token(const Address& from, const Seat* seat) const;
  // One message's encoding from a datagram with its token, or one put together from pieces
  // (`whole`). `seat` is the sender's entry in peer_matches_ (none for a sender not seated), looked
  // up once for the datagram: nothing in between changes the index.
  void take(const Address& from, std::span<const std::uint8_t> bytes, const protocol::Token& token,
            bool whole, const Seat* seat);
  // A datagram of a sender not bound to its token: what such a sender may send goes on to take.
  void stranger(const Address& from, std::span<const std::uint8_t> bytes, const Seat* seat);
  // Seats `from` in the match `match` with `token`, its datagrams taken in this update moving with
  // it; unseat moves them back.
  void seat(const Address& from, std::map<std::string, Host>::iterator match, const protocol::Token& token);
  void unseat(const Address& from, const Seat& seat);
  [[nodiscard]] bool cookie_ok(const Address& from, const protocol::Cookie& cookie) const;
  // A cookie-bearing request whose cookie checked out: the proof is kept, bound to `token`, and
  // the request rate applied; false when it is over the rate.
  [[nodiscard]] bool admit(const Address& from, const protocol::Token& token);
  // Checks the cookie at the end of a Join or ListMatches, answering a wrong one; false when the
  // message goes no further.
  [[nodiscard]] bool cookie_checked(const Address& from, std::span<const std::uint8_t> bytes,
                                    const protocol::Token& token);
  // Whether an encoding of our version from `from` (seated at `seat`) is read past its kind byte.
  [[nodiscard]] bool wanted(const Address& from, std::span<const std::uint8_t> encoding,
                            const Seat* seat) const;
  // Whether the lobby of `host` takes a proposal from `from` now.
  [[nodiscard]] bool takes_proposal(const Host& host, const Address& from) const;
  void handle(const Address& from, const protocol::Token& token, const protocol::Message& m,
              const Seat* seat);
  // `match` is the sender's match (hosts_.end() for none).
  void handle_current(const Address& from, const protocol::Token& token, const protocol::Message& m,
                      std::map<std::string, Host>::iterator match, const Seat* seat);
  void list_matches(const Address& from, const protocol::Token& token, const protocol::ListMatches& m);
  void join(const Address& from, const protocol::Token& token, const protocol::Join& m);
  // A message from `peer`, a remote of the match `name` (`host`), at `from`.
  void peer_message(const Address& from, const std::string& name, Host& host, Remote& peer,
                    const protocol::Message& m);
  void send(const Address& to, const protocol::Token& token, const protocol::Message& m);
  void send(const Remote& to, const protocol::Message& m);
  void send_raw(const Address& to, const protocol::Token& token, const protocol::Message& m);
  // One encoding as its datagrams, each ending in `token`, under the next counter.
  void send_bytes(const Address& to, const protocol::Token& token, std::span<const std::uint8_t> encoding);
  // A datagram whose last 8 bytes are room for the token, under the next counter.
  void send_sealed(const Address& to, const protocol::Token& token, std::vector<std::uint8_t>& datagram);
  void refuse(const Address& to, const protocol::Token& token, protocol::Refusal refusal);
  // Whether an answer may go to `to` now, which anyone can write on a datagram (a Challenge, a
  // refusal): at most kAnswersPerSecond a second; false (and counted) past that.
  [[nodiscard]] bool answerable(const Address& to);
  // Marks a Welcome due to the peer and sends it when its turn has come; `asked` when the peer's
  // own message asked for it (its turns are a second apart).
  void welcome(Host& host, Remote& peer, bool asked);
  void send_welcome_when_due(Host& host, Remote& peer);
  // The standings of a peer's address and token, made when there are none (the places the peer
  // keeps are checked first); the standings found for them, none for one the server does not keep.
  [[nodiscard]] Standing& address_standing(Remote& peer);
  [[nodiscard]] Standing& token_standing(Remote& peer);
  [[nodiscard]] const Standing* address_standing(const Remote& peer) const;
  [[nodiscard]] const Standing* token_standing(const Remote& peer) const;
  // Whether a join of the match `name` by `from` with `token` is barred by an expulsion.
  [[nodiscard]] bool barred(const Address& from, const protocol::Token& token, const std::string& name) const;
  // Whether `from` with `token` may create a match now; counts the attempt when it may.
  [[nodiscard]] bool may_create(const Address& from, const protocol::Token& token);
  // The strikes of `s` that have worn off are taken away.
  void wear(Standing& s) const;
  // One change of a lobby counted in `s`, with the strike it earns.
  void count_change(Standing& s) const;
  // `report`: a Left event (an expelled peer has its own).
  void drop_remote(const std::string& name, const Address& addr, bool timed_out, bool report = true);
  void close_with_reason(const std::string& name, protocol::CloseReason reason);
  void fault(const std::string& name, std::string reason);
  [[nodiscard]] std::optional<std::string> setup_too_large(const protocol::MatchSetup& setup) const;

  // The lobby and the run of a match (lobby.cpp).
  void lobby_message(Host& host, Remote& peer, const protocol::Message& m);
  // The lobby changed by a message of `peer`; false when the change expelled the peer (it is gone).
  [[nodiscard]] bool lobby_changed(Host& host, Remote& peer);
  void reconfigure(const std::string& name, const Address& from, const protocol::MatchSetup& setup);
  // `host` is the match `name` (a copy of its name, which the run may close).
  void run(const std::string& name, Host& host);
  // The earliest time at which a run of `host` would do anything, with no message in between.
  [[nodiscard]] Time next_run(const Host& host) const;
  // The match is run at the next update.
  void stir(const Host& host) noexcept;
  // Adds a match just put in hosts_ to wakes_, due at once, and takes one out before it leaves.
  void schedule(std::map<std::string, Host>::iterator host);
  void unschedule(const Host& host);
  void rematch(Host& host);
  // Whether the creator of `host` is seated in another match.
  [[nodiscard]] bool creator_elsewhere(const Host& host) const;

  // Playing a running match (match_play.cpp).
  // Steps the ticks due; true when any were due (confirmations go out). Throws on a fault.
  [[nodiscard]] bool step_match(Host& host);
  // When step_match will next step a tick of the started `host`.
  [[nodiscard]] Time next_tick(const Host& host) const;
  void step_tick(Host& host);
  void confirm(Host& host);
  void send_state(Host& host, const Address& addr, bool drifted);
  // The hashes of every match's sums stepped in this update, several matches at a time.
  void finish_sums();

  [[nodiscard]] std::size_t per_side() const;

  std::vector<ServerEvent> events_;
  Time now_{};
  ServerConfig config_;
  std::unique_ptr<transport::Transport> transport_;
  std::shared_ptr<const DiscData> disc_;
  // Ordered by address: it fixes the order of the shutdown's Closes.
  std::map<Address, std::string> peers_;
  protocol::Reassembly reassembly_;
  std::map<std::string, Host> hosts_;
  std::uint16_t counter_ = 0;
  Secret secret_{};
  // The same peers by address, each with its match's place in hosts_ (hosts_.end() once the match
  // is gone) and its token: the one look-up a datagram costs on its way to its match, a keyed hash
  // and a flat index. Changed with peers_.
  PeerIndex peer_matches_;
  // Kept in order of their latest proof: the oldest is pushed out or expires first.
  Ledger<Address, Proof, KeyedAddressHash> proofs_;
  // The datagrams taken from senders as strangers (all but those with a seat's token). Twice as
  // many senders as one update can take from: an entry pushed out is one no datagram of this
  // update has used.
  Ledger<Address, Taken, KeyedAddressHash> taken_;
  Ledger<Address, Answered, KeyedAddressHash> answered_;
  Ledger<Address, Standing, KeyedAddressHash> standings_;
  Ledger<protocol::Token, Standing, KeyedTokenHash> token_standings_;
  // The datagram being taken and its message (and the message inside its round's wrapping),
  // their room kept between datagrams.
  transport::Datagram incoming_;
  protocol::Message received_;
  protocol::Message received_inner_;
  std::uint64_t updates_ = 0;
  std::size_t strangers_taken_ = 0;
  // Every match in the order of hosts_ with the time from which its run has something to do that
  // no message brings (a tick due, a Lobby, a Welcome or a Restart whose turn comes, a timeout):
  // an update runs only the matches whose time has come. A message that changes a match's lobby
  // or peers sets its time to the next update (stir); a run sets the next one (next_run).
  struct Wake {
    Time at{};
    std::map<std::string, Host>::iterator host;
  };
  std::vector<Wake> wakes_;
  // The name of the match being run, its room kept between runs.
  std::string running_;
  // The matches with sums stepped in this update (finish_sums), and the room of their bytes, end
  // to end up to sum_room_end_ (kept between updates at its largest size).
  std::vector<Host*> summing_;
  std::vector<std::uint8_t> sum_room_;
  std::size_t sum_room_end_ = 0;
  // finish_sums' lists, their room kept between updates.
  std::vector<std::span<const std::uint8_t>> sum_inputs_;
  std::vector<std::uint64_t*> sum_targets_;
  std::vector<std::uint64_t> sum_values_;
  // confirm's room for a Frames in the round's wrapping, kept between matches.
  std::vector<std::uint8_t> confirm_wrapped_;
  // send_bytes' room for one datagram with its token.
  std::vector<std::uint8_t> sealed_;
  Dropped dropped_;
};

// The reason of a Faulted match for a failure caught while it was run: the exception's own text,
// else "referee panicked".
[[nodiscard]] std::string fault_reason(std::exception_ptr failure);

}  // namespace kovo_net::netplay::server
