// One game's end of a connection to a netplay server: it joins a named match, keeps the lobby
// state the server hands it and the player's choices there, starts the match session when the
// server starts the match, sends the player's inputs and the session's checksums, paces the local
// simulation against the server's clock, measures the round trip, follows new rounds (rematches
// and restarts), takes full states from the server, and reports what happened as ClientEvents.
//
// Call order, per fixed 60 Hz step: ticks_due_fixed; then for each due tick add_local_input for
// every local seat and advance. Per frame: update, then read its events. The lobby operations
// and request_rematch may be called at any time.
//
// Rules:
// - No thread, no clock, no blocking: the owner gives "now" to update; the transport is polled.
// - Nothing received ever stops the process: malformed datagrams are dropped, and the only reported
//   decode failure is a foreign protocol version while joining (Refused with Version); once the
//   server has answered in this version, a datagram of another is dropped.
// - The client draws a random token when it is made and ends every datagram with it (protocol.hpp);
//   the server ends what it sends the client with the same token. From the server's address only
//   datagrams ending in it are read, and of those only the kinds a server sends, a Welcome only
//   while joining or in the lobby, a State or a Restart only in the lobby or playing: the rest is
//   dropped by its kind byte, before anything is decoded.
// - Datagrams from any address other than the server's are dropped; at most 1024 datagrams are
//   taken per update (the rest wait in the socket, or the kernel drops them), so a flood cannot
//   hold one update forever. A State behind the confirmed tick, or of another match, is dropped;
//   a fixed step spends at most four leads of match steps on confirmed frames, rollbacks and
//   resyncs (Session::grant), the rest waiting for the next.
// - Ticks are 64-bit. The one 32-bit counter is the Ping clock (milliseconds, wrapping every 49.7
//   days): a round trip is its wrapping difference, and a sample longer than the time-out is
//   dropped. Frames whose ticks would pass the top of the range are dropped, and an
//   acknowledgement never reaches past the inputs scheduled.
// - A server answers an unverified Join with a Challenge cookie; the client echoes it in every
//   later Join. A Join without a cookie leaves the proposed set-up out; one too long for a
//   datagram follows a ListMatches with the cookie, which proves the address so that the server
//   keeps its pieces. A Challenge with the cookie already held draws no Join.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "kovo_net/netplay/address.hpp"
#include "kovo_net/netplay/protocol.hpp"
#include "kovo_net/netplay/session.hpp"
#include "kovo_net/netplay/time.hpp"
#include "kovo_net/netplay/transport.hpp"
#include "kovo_net/netplay/world.hpp"

#include <tl/expected.hpp>

namespace kovo_net::netplay::client {

struct ClientSettings {
  Time timeout = std::chrono::seconds(10);           // silence from the server before giving up
  Time resend = std::chrono::milliseconds(250);      // between Joins, and between Rematches
  Time ping_every = std::chrono::milliseconds(500);  // Ping and the lobby state
  session::SessionSettings session{30, 2, 120};
  std::int16_t target_lead = 2;  // input lead, in ticks, to keep at the server
  // The token that ends every datagram; none draws one from the operating system at make (a fixed
  // one is for a test that speaks for the server).
  std::optional<protocol::Token> token;
};

enum class ClientState : std::uint8_t { Joining = 0, InLobby = 1, Playing = 2, Ended = 3 };

// --- What a client reports -------------------------------------------------------------------
struct Welcome {  // the first Welcome, and a later one that changes the seats
  std::vector<std::uint8_t> seats;
  friend bool operator==(const Welcome&, const Welcome&) = default;
};
struct Setup {  // a Welcome in the lobby brought a new set-up version
  std::uint32_t version = 0;
  friend bool operator==(const Setup&, const Setup&) = default;
};
struct Lobby {  // the lobby's seat list changed
  std::vector<protocol::SeatEntry> seats;
  friend bool operator==(const Lobby&, const Lobby&) = default;
};
struct Started {  // a match session started at this tick
  std::uint64_t tick = 0;
  friend bool operator==(const Started&, const Started&) = default;
};
struct Resynced {  // a State replaced the confirmed match during play
  std::uint64_t tick = 0;
  friend bool operator==(const Resynced&, const Resynced&) = default;
};
struct Rematch {  // the round's first rematch request went out
  std::uint32_t round = 0;
  friend bool operator==(const Rematch&, const Rematch&) = default;
};
struct Restarted {  // a Restart of the next round was taken
  std::uint32_t round = 0;
  friend bool operator==(const Restarted&, const Restarted&) = default;
};
struct Refused {  // a Refuse while joining, a foreign version, a set-up world that does not fit
  protocol::Refusal refusal = protocol::Refusal::Version;
  friend bool operator==(const Refused&, const Refused&) = default;
};
struct Closed {  // the server closed the match
  protocol::CloseReason reason = protocol::CloseReason::Over;
  friend bool operator==(const Closed&, const Closed&) = default;
};
struct TimedOut {  // nothing from the server for longer than the time-out
  friend bool operator==(const TimedOut&, const TimedOut&) = default;
};

using ClientEvent =
    std::variant<Welcome, Setup, Lobby, Started, Resynced, Rematch, Restarted, Refused, Closed, TimedOut>;

class Client {
 public:
  static constexpr std::size_t kMaxDatagramsPerUpdate = 1024;
  static constexpr std::uint64_t kFrameReach = 100000;  // frames further ahead are dropped
  static constexpr std::size_t kMaxInputTicks = 32;
  // Match steps a fixed step may spend on confirmed frames, rollbacks and resyncs, in leads.
  static constexpr std::uint32_t kLeadsPerStep = 4;

  // A client in Joining that has sent nothing yet; the join's disc fingerprint becomes the disc
  // data's. Fails when the join's proposed set-up is too long to send (TooLong).
  [[nodiscard]] static tl::expected<Client, protocol::TooLong> make(
      std::unique_ptr<transport::Transport> transport, const Address& server, protocol::Join join,
      const ClientSettings& settings, std::shared_ptr<const DiscData> disc);

  // Receives and handles what is pending, sends what is due, checks the time-out; returns the
  // events gathered since the last call.
  [[nodiscard]] std::vector<ClientEvent> update(Time now);

  // Ticks to run in this fixed step, 0..30; 0 without a running match.
  [[nodiscard]] std::uint32_t ticks_due_fixed();
  // The input of one local seat for the next advance; ignored without a match or for another seat.
  void add_local_input(std::uint8_t seat, const Input& input);
  // The session's advance (the tick predicted, ticks re-simulated), then Inputs go out; nothing
  // without a match or when the prediction is at its lead limit.
  [[nodiscard]] std::optional<std::pair<std::uint64_t, std::uint64_t>> advance();

  // Lobby operations. A pick longer than 48 bytes, or equal to the current one, is ignored.
  // propose_setup is false, and keeps nothing, for a set-up too long to send.
  void choose_side(std::uint8_t side);
  void set_pick(std::vector<std::uint8_t> pick);
  void set_ready(bool ready);
  [[nodiscard]] bool propose_setup(protocol::MatchSetup setup);
  // Whether a rematch may be (or already was) requested: playing, seated, the predicted game over.
  [[nodiscard]] bool request_rematch();
  // Three Leaves, then Ended, with no event.
  void leave();

  [[nodiscard]] ClientState state() const noexcept { return state_; }
  [[nodiscard]] std::uint32_t round() const noexcept { return round_; }
  [[nodiscard]] const std::vector<std::uint8_t>& seats() const noexcept { return seats_; }
  [[nodiscard]] const std::vector<protocol::SeatEntry>& lobby() const noexcept { return lobby_; }
  [[nodiscard]] const std::optional<protocol::MatchSetup>& setup() const noexcept { return setup_; }
  [[nodiscard]] std::uint32_t setup_version() const noexcept { return setup_version_; }
  [[nodiscard]] const std::optional<protocol::MatchSetup>& proposal() const noexcept { return proposal_; }
  [[nodiscard]] const session::Session* session() const noexcept { return session_ ? &*session_ : nullptr; }
  // For tests and tools that change the running match by hand.
  [[nodiscard]] session::Session* session() noexcept { return session_ ? &*session_ : nullptr; }
  [[nodiscard]] const std::optional<Time>& rtt() const noexcept { return rtt_; }
  [[nodiscard]] const protocol::Join& join() const noexcept { return join_; }
  [[nodiscard]] std::uint64_t settle_tick() const noexcept { return settle_tick_; }
  [[nodiscard]] double tick_budget() const noexcept { return tick_budget_; }
  [[nodiscard]] const std::optional<std::int16_t>& lead_sample() const noexcept { return lead_sample_; }
  [[nodiscard]] bool ready() const noexcept { return ready_; }

 private:
  Client(std::unique_ptr<transport::Transport> transport, const Address& server, protocol::Join join,
         const ClientSettings& settings, std::shared_ptr<const DiscData> disc);

  void send(const protocol::Message& message);
  void send_join();
  void send_lobby();
  void send_inputs();
  void rejoin();
  void start(std::uint64_t server_tick, std::optional<game::Match> match);
  void end(ClientEvent event);
  void sample_rtt(Time sample);
  // One datagram from the server's address.
  void take(std::span<const std::uint8_t> datagram);
  // Whether an encoding from the server is read past its kind byte (a foreign header is, for the
  // decoder to refuse).
  [[nodiscard]] bool wanted(std::span<const std::uint8_t> encoding) const;
  void handle(const protocol::Message& message);
  void handle_current(const protocol::Message& message);
  // Checks and installs a set-up's world; on failure ends the client (Refused) and is false.
  [[nodiscard]] bool take_world(protocol::MatchSetup& setup);
  // A decoded state belongs to our match: the set-up's seat teams and number of players.
  [[nodiscard]] bool of_our_match(const game::Match& match) const;
  [[nodiscard]] std::uint64_t round_trip_ticks() const;
  [[nodiscard]] std::uint64_t settle_margin() const;

  protocol::Join join_;
  std::optional<protocol::MatchSetup> setup_;
  std::optional<protocol::MatchSetup> proposal_;
  std::uint32_t proposal_version_ = 0;
  std::optional<session::Session> session_;
  std::vector<std::uint8_t> seats_;
  std::vector<protocol::SeatEntry> lobby_;
  std::vector<std::uint8_t> pick_;
  std::vector<ClientEvent> events_;
  ClientSettings settings_;
  Time now_{};
  Time last_heard_{};
  Time inputs_sent_{};
  std::optional<Time> proposal_sent_;
  std::optional<Time> rematch_sent_;
  std::optional<Time> join_sent_;
  std::optional<Time> ping_sent_;
  // When a datagram of another protocol version first came while joining, and whether the server
  // has answered in this version since the Join.
  std::optional<Time> other_version_since_;
  bool heard_this_version_ = false;
  std::optional<Time> rtt_;
  Address server_;
  std::unique_ptr<transport::Transport> transport_;
  std::shared_ptr<const DiscData> disc_;
  protocol::Reassembly reassembly_;
  protocol::Token token_{};
  std::uint64_t settle_tick_ = 0;
  double tick_budget_ = 0;
  std::optional<std::int16_t> lead_sample_;
  std::uint32_t setup_version_ = 0;
  std::uint32_t round_ = 0;
  std::optional<std::uint8_t> side_;
  std::uint16_t counter_ = 0;
  bool rejoin_ = false;
  bool ready_ = false;
  bool rematch_ = false;
  ClientState state_ = ClientState::Joining;
};

}  // namespace kovo_net::netplay::client
