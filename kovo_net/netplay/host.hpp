// One match a server hosts: the set-up its players agreed on, the refereed match built from it,
// its peers and the bookkeeping that takes it from the lobby through the game to a rematch or
// its end. The server (server.hpp) owns the hosts and drives them; the functions here change one
// host and send nothing.
//
// Seats are 0..5; the set-up's seat teams give each seat's team, three seats a team. A peer plays
// the seats of its `seats` list, one per name in `names`; a peer without seats watches.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_net/netplay/address.hpp"
#include "kovo_net/netplay/frame.hpp"
#include "kovo_net/netplay/game.hpp"
#include "kovo_net/netplay/protocol.hpp"
#include "kovo_net/netplay/time.hpp"
#include "kovo_net/netplay/world.hpp"

#include <tl/expected.hpp>

namespace kovo_net::netplay::server {

inline constexpr std::size_t kMaxRemotes = 32;
inline constexpr std::int16_t kNoLead = protocol::Frames::kNoLead;
inline constexpr std::uint32_t kNoStanding = 0xFFFF'FFFF;

// One connected peer of one match. What every datagram and every tick of a running match reads
// comes first, in the record's first cache lines: the server finds a peer by its address among
// the match's peers and goes on to its inputs and confirmations.
struct Remote {
  Address addr;
  protocol::Token token{};  // what its datagrams end in, and the server's to it
  std::vector<std::uint8_t> seats;
  Time last_heard{};
  std::uint64_t confirm_from = 0;
  std::uint64_t next_needed = 0;
  std::uint64_t latest = 0;
  std::uint64_t compare_from = 0;
  std::uint64_t missed = 0;
  std::int16_t lead = kNoLead;
  std::int16_t lead_before = kNoLead;
  std::map<std::uint64_t, std::vector<Input>> inputs;
  std::vector<std::string> names;
  protocol::Blob pick;
  std::optional<Time> setup_sent;
  // Where the server's standings of its address and of its token were last found (checked
  // before they are used): the rations of what it is sent live there, not here (Server::Standing).
  std::uint32_t by_address = kNoStanding;
  std::uint32_t by_token = kNoStanding;
  // A Welcome, and a Lobby, wait for their turn (Server::kWelcomeEvery, kLobbyAtMost); a Welcome
  // its own message asked for waits for the longer turn of those (Server::kAskedWelcomeEvery) once
  // the peer has spoken: sent anything but its Join, which a game sends only once welcomed. Until
  // then its repeated Joins ask for the Welcome that has not reached it, and they do not keep it
  // from timing out.
  bool welcome_due = false;
  bool welcome_asked = false;
  bool spoken = false;
  bool lobby_due = false;
  bool ready = false;
  bool rematch = false;
  bool has_setup = true;

  // Moves next_needed up to `floor` and on past every tick whose inputs are held.
  void advance_needed(std::uint64_t floor);
  // Holds `frame` as the inputs of `tick`, in place of any held for it.
  void hold_inputs(std::uint64_t tick, const std::vector<Input>& frame);
  // Lets go of the inputs of `tick` and every earlier tick.
  void drop_inputs_through(std::uint64_t tick);

 private:
  // One entry's room let go of, for the next inputs held: a peer's inputs of one tick go in and
  // out of the map every tick, and then no node and no list is made for them.
  std::map<std::uint64_t, std::vector<Input>>::node_type spare_;
};

// The coding of a match's frames from one tick on, for the peers confirmed from that tick, and
// the datagram last made from it. A held frame never changes (until the game is reset), so the
// run only grows as frames are stepped, and the datagram is sent again as it is while what its
// head and its wrapping carry is the same.
struct ConfirmRun {
  struct Head {
    std::uint64_t next_needed = 0;
    std::uint64_t latest = 0;
    std::int16_t lead = kNoLead;
    std::size_t count = 0;
    std::uint32_t round = 0;
    friend bool operator==(const Head&, const Head&) = default;
  };
  std::uint64_t first = 0;
  protocol::FrameRun run;
  bool used = false;  // by a peer in the running confirmation
  std::optional<Head> made_for;
  std::vector<std::uint8_t> datagram;
};

struct Host {
  Host(protocol::MatchSetup setup_, game::Match game_, std::string name_)
      : setup(std::move(setup_)), game(std::move(game_)), name(std::move(name_)) {}

  protocol::MatchSetup setup;
  game::Match game;
  std::string name;
  std::vector<Remote> remotes;
  std::deque<game::Frame> frames;
  // Beside each frame, its code against the frame before it (against none after a reset): a
  // confirmation from any held tick copies codes instead of coding its frames again.
  std::deque<protocol::FrameCode> frame_codes;
  std::uint64_t frames_from = 0;
  // At most one a peer confirmed in one update, their room kept (Server::confirm).
  std::vector<ConfirmRun> confirm_runs;
  std::deque<std::uint64_t> sums;
  std::uint64_t sums_from = 0;
  // The last sums stepped in this update wait for their hash (the server hashes every match's at
  // the end of the update, several at a time), one entry each, oldest first: where its bytes lie
  // in the server's room for them.
  struct PendingSum {
    std::size_t at = 0;
    std::size_t size = 0;
  };
  std::vector<PendingSum> sums_pending;
  game::Frame last_inputs;
  std::uint64_t stepped = 0;
  std::optional<Time> started_at;
  std::optional<Time> lobby_sent;
  std::optional<Time> over_since;
  std::optional<Time> empty_since;
  std::optional<Time> proposal_taken;  // when the owner's latest proposal was looked at
  std::optional<Address> owner;
  std::optional<protocol::Token> owner_token;  // the token of the Join that created it
  std::uint32_t round = 0;
  std::uint32_t version = 0;
  bool dirty = true;
  // Its place in the server's list of when each match is next run (Server::wakes_).
  std::size_t slot = 0;

  // Installs the disc data into the set-up's world and builds the match from a copy of it; the
  // install's text on failure. No peers, no owner, round and version 0, dirty.
  [[nodiscard]] static tl::expected<Host, std::string> make(std::string name, protocol::MatchSetup setup,
                                                            const DiscData& disc);

  // Seats for `requests` with every peer's seats taken (assign_seats).
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> assign(std::span<const protocol::Joiner> requests,
                                                                std::size_t limit) const;
  // One entry per (seat, name) pair of each peer, sorted by seat, stable.
  [[nodiscard]] std::vector<protocol::SeatEntry> seats() const;
  // Moves the peer at `addr` to `team` when every name finds a seat there; else nothing changes.
  void move_side(const Address& addr, std::uint8_t team, std::size_t limit);
  // A fresh game from the set-up's starting world (the rematch's reset and a new set-up's).
  void reset_game(game::Match fresh);

  // The run from `first` on, else one no peer has taken in the running confirmation (emptied for
  // `first`), else a new one.
  [[nodiscard]] ConfirmRun& confirm_run(std::uint64_t first);
  [[nodiscard]] Remote* remote(const Address& addr);
  [[nodiscard]] const Remote* remote(const Address& addr) const;
  // The same, looked for first at `at` among the remotes, and `at` set to where it is found: a
  // place kept from one datagram to the next saves the walk while the peers stay as they are.
  [[nodiscard]] Remote* remote(const Address& addr, std::size_t& at);
  [[nodiscard]] bool any_seated() const;
  // Whether some peer is seated and every seated peer has `flag` set.
  [[nodiscard]] bool seated_all(bool Remote::*flag) const;
  [[nodiscard]] bool game_over() const { return game.world().game_over(); }
  [[nodiscard]] protocol::MatchInfo info() const;
};

// A set-up that makes a playable match: a valid world of six players three a side, six player
// records each at most 307, team records at most 49, seat teams 0 or 1 three a team.
[[nodiscard]] bool valid_setup(const protocol::MatchSetup& setup);

// For each request in order: its side, else the team with fewer taken seats (a tie to team 0);
// fails when `taken` holds `limit` seats of that team already or it has no free seat. The result
// lists the seats in request order; nothing on failure.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> assign_seats(
    const std::array<std::uint8_t, game::kSeats>& seat_teams, std::vector<std::uint8_t> taken,
    std::span<const protocol::Joiner> requests, std::size_t limit);

}  // namespace kovo_net::netplay::server
