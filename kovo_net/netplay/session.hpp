// A client's running online match: the confirmed match, stepped only with frames the server
// confirmed, in tick order without gaps; and the predicted match that runs ahead of it on guesses
// and is what the player sees. Local inputs are scheduled a fixed delay ahead and kept until the
// server acknowledges them; remote seats are guessed by repeating the newest confirmed frame. A
// confirmed frame that differs from its guess rebuilds the prediction from the confirmed match
// (rollback); a snapshot from the server replaces the confirmed match (resync).
//
// No network and no clock: the client feeds frames, its acknowledgement and local inputs into the
// public fields, calls advance once per simulated tick and takes the checksums to send.
//
// Bounded work: the client grants a budget of match steps before each fixed step (grant); the
// confirmed frames applied and the ticks re-simulated by rollbacks and resyncs spend it, and what
// is over it waits for the next grant (the prediction is brought back to where it was over
// several frames). The one tick an advance predicts is not counted. A resync re-simulates at most
// the maximum lead. Without a grant nothing is bounded but the resync.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "kovo_net/netplay/frame.hpp"
#include "kovo_net/netplay/game.hpp"
#include "kovo_net/netplay/protocol.hpp"

namespace kovo_net::netplay::session {

struct SessionSettings {
  std::uint64_t checksum_interval = 30;  // 0: none recorded
  std::uint32_t input_delay = 2;
  std::uint32_t max_lead = 120;
};

struct TickEvents {
  std::uint64_t tick = 0;
  std::vector<Event> events;
  std::optional<std::uint64_t> checksum;  // the match's, on the tick whose events decide it
};

inline constexpr std::size_t kMaxEventTicks = 600;

class Session {
 public:
  Session(game::Match match, std::vector<std::uint8_t> local_seats, SessionSettings settings);

  // The frame used for `tick`: the latest confirmed frame received (all absent before one), with
  // each local seat's input from the history (the newest entry outside it, zero when empty).
  [[nodiscard]] game::Frame guess(std::uint64_t tick) const;
  // Applies the confirmed frames that are ready, rolls back when one differed from its guess and
  // predicts one more tick: (the tick just predicted, ticks re-simulated by a rollback in this
  // call), or nothing when the prediction is the maximum lead ahead.
  [[nodiscard]] std::optional<std::pair<std::uint64_t, std::uint64_t>> advance();
  // Replaces the confirmed match (its world installed) and brings the prediction back to where it
  // was, at most the maximum lead ahead of the new confirmed tick.
  void resync(game::Match match);
  // The match steps the next advances and resyncs may spend (see above).
  void grant(std::uint64_t steps) noexcept { budget_ = steps; }
  // The predicted tick a rollback or resync left the prediction short of; 0 when none.
  [[nodiscard]] std::uint64_t behind_to() const noexcept { return behind_to_; }

  game::Match confirmed;
  game::Match predicted;
  std::vector<std::uint8_t> local_seats;
  std::deque<game::Frame> guesses;            // front: the confirmed tick's
  std::deque<std::vector<Input>> history;     // front: history_start's; one input per local seat
  std::vector<Input> local_inputs;            // for the next advance
  std::vector<protocol::Checksum> checksums;  // recorded, not yet taken for sending
  std::deque<TickEvents> events;              // non-empty event lists of confirmed ticks
  std::uint64_t last_frame_tick = 0;
  std::optional<game::Frame> last_frame;
  SessionSettings settings;
  std::map<std::uint64_t, game::Frame> frames;  // confirmed, not yet applied
  std::uint64_t history_start = 0;
  std::uint64_t acked = 0;
  std::uint64_t advances = 0;
  std::uint64_t applied = 0;  // confirmed frames stepped
  std::uint64_t rollbacks = 0;
  std::uint64_t resimulated = 0;
  std::uint64_t resyncs = 0;
  std::uint64_t stalls = 0;

 private:
  // Steps `predicted` on guesses until it reaches `tick`; returns the steps taken.
  std::uint64_t predict_to(std::uint64_t tick);
  // Steps `predicted` towards behind_to_ within the budget; returns the steps taken.
  std::uint64_t catch_up();

  std::uint64_t budget_ = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t behind_to_ = 0;
};

}  // namespace kovo_net::netplay::session
