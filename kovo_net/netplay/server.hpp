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
//   message of 255 pieces and then some); cookie-bearing requests at most 10 a second per sender;
//   proofs held for at most 4096 senders (a new one pushes out the oldest). What is over a limit
//   is dropped and counted.
// - Answers that cost more than their question are rationed per match and per peer, whoever asks.
//   A peer is sent a Welcome at most every 250 ms (a later one waits for its turn); a Side that
//   moves nobody is answered only when the peer's last Welcome is a second old; the owner's
//   proposals are taken at most every 250 ms, and one equal to the lobby's set-up changes nothing.
//   A match's Lobby goes out at most every 100 ms (the changes in between go out together in the
//   next) and every second without changes; a peer is sent a State at most once a second.
// - A peer whose messages change the lobby (its ready flag, its pick, its side) more than 10
//   times within a second gets a strike for that second; at its fifth strike it is dropped from
//   its match (Expelled, no Left).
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
#include <unordered_map>
#include <variant>
#include <vector>

#include "kovo_net/netplay/address.hpp"
#include "kovo_net/netplay/host.hpp"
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
// A peer dropped from its match for changing the lobby too often; `changes` counts its changes
// past 10 within a second.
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

class Server {
 public:
  static constexpr std::size_t kMaxDatagramsPerUpdate = 4096;
  static constexpr std::size_t kMaxFromOneSender = 320;
  static constexpr std::size_t kMaxFromStrangers = 1024;
  static constexpr std::uint32_t kRequestsPerSecond = 10;
  static constexpr std::size_t kMaxProven = 4096;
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
  static constexpr Time kWelcomeEvery = std::chrono::milliseconds(250);
  static constexpr Time kWelcomeAgain = std::chrono::seconds(1);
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
  [[nodiscard]] const protocol::Reassembly& reassembly() const noexcept { return reassembly_; }
  [[nodiscard]] std::uint16_t counter() const noexcept { return counter_; }
  // The earliest time from which an update has something to do that no datagram brings: a
  // match's tick, Lobby, Welcome, Restart or time-out (Time::max() with no match hosted).
  [[nodiscard]] Time next_due() const noexcept;
  // Its transport, for an owner that waits on it when nothing is due.
  [[nodiscard]] transport::Transport& transport() noexcept { return *transport_; }

 private:
  // A sender's latest proof of its address and its cookie-bearing requests in the current
  // one-second window.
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
  using PeerIndex = std::unordered_map<Address, Seat>;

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
  void unseat(PeerIndex::iterator seat);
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
  // Marks a Welcome due to the peer and sends it when its turn has come.
  void welcome(Host& host, Remote& peer);
  void send_welcome_when_due(Host& host, Remote& peer);
  // `report`: a Left event (an expelled peer has its own).
  void drop_remote(const std::string& name, const Address& addr, bool timed_out, bool report = true);
  void close_with_reason(const std::string& name, protocol::CloseReason reason);
  void fault(const std::string& name, std::string reason);
  [[nodiscard]] std::optional<std::string> setup_too_large(const protocol::MatchSetup& setup) const;

  // Lobby rules (host.cpp).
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

  // Refereeing (referee.cpp).
  // Steps the ticks due; true when any were due (confirmations go out). Throws on a fault.
  [[nodiscard]] bool step_match(Host& host);
  // When step_match will next step a tick of the started `host`.
  [[nodiscard]] Time next_tick(const Host& host) const;
  void step_tick(Host& host);
  void confirm(Host& host);
  void send_state(Host& host, const Address& addr, bool drifted);
  // The hashes of every match's sums stepped in this update, several matches at a time.
  void finish_sums();
  void inputs(Host& host, Remote& peer, const protocol::Inputs& m);
  void checksums(Host& host, Remote& peer, const protocol::Checksums& m);

  [[nodiscard]] std::size_t per_side() const;

  std::vector<ServerEvent> events_;
  Time now_{};
  ServerConfig config_;
  std::unique_ptr<transport::Transport> transport_;
  std::shared_ptr<const DiscData> disc_;
  // Ordered by address: it fixes the order of the shutdown's Closes.
  std::map<Address, std::string> peers_;
  // The same peers by address, each with its match's place in hosts_ (hosts_.end() once the match
  // is gone) and its token: the one look-up a datagram costs on its way to its match. Changed
  // with peers_.
  PeerIndex peer_matches_;
  protocol::Reassembly reassembly_;
  std::map<std::string, Host> hosts_;
  std::uint16_t counter_ = 0;
  Secret secret_{};
  std::map<Address, Proof> proofs_;
  std::optional<Time> proofs_pruned_;
  // The datagrams taken from senders that are not seated. The senders stay between updates (no
  // node is made again for one each update) until more have gathered than one update can take
  // from.
  std::unordered_map<Address, Taken> taken_;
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
