/*
 * Steps a six-seat match one tick per frame and turns its whole state into bytes for checksums and
 * snapshots. A step first derives button presses from the stored inputs, then updates seat
 * ownership, then either advances the world or holds it, and last lets the replays see the result.
 * The seat table and the burst hold carry over from tick to tick, so both go into the checksum and
 * the snapshot beside the world, the replays and the tick. A snapshot is read back field by field
 * and then validated as a whole before a match is handed out.
 */
#include "kovo_net/netplay/game.hpp"

#include <algorithm>
#include <utility>

#include "base/error.hpp"
#include "kovo_net/netplay/protocol.hpp"
#include "kovo_sim/ai/pad.hpp"
#include "kovo_sim/snapshot/snapshot.hpp"

namespace kovo_net::netplay::game {

using wire::DecodeError;

namespace {

// Stands for a vacant seat in the byte encodings. The ownership searches therefore stop below 255,
// so that a real player index can't be read back as none.
constexpr std::uint8_t kNoPlayer = 255;

bool held_by_other(const std::array<Seat, kSeats>& seats, std::size_t self, std::uint8_t player) {
  for (std::size_t s = 0; s < kSeats; ++s) {
    if (s != self && seats[s].player == player) return true;
  }
  return false;
}

}  // namespace

// The choice of an undriven player's input is left to the simulation's own marker, so each use
// here agrees with it.
Input ai_input() { return kovo_sim::ai::input(); }

Match::Match(OwnedWorld world, const std::array<std::uint8_t, kSeats>& seat_teams)
    : world_(std::move(world)) {
  tick_ = world_->tick();
  for (std::size_t s = 0; s < kSeats; ++s) seats_[s].team = seat_teams[s];
}

// Fills the list with the AI input first and overwrites the driven players, so a player without a
// seat needs no case of its own. assign keeps the vector's capacity, which lets step reuse one
// buffer.
void Match::inputs_into(std::vector<Input>& out) const {
  const std::size_t n = world_->players();
  out.assign(n, ai_input());
  for (std::size_t p = 0; p < n; ++p) {
    for (const Seat& seat : seats_) {
      if (seat.player == p) {
        out[p] = seat.input;
        break;
      }
    }
  }
}

// The order of the stages matters: presses need the old inputs, the lone-seat rule needs finished
// ownership, and the world needs the inputs built from both. Peers that ran them in another order
// would drift apart.
void Match::step(const Frame& frame) {
  MatchWorld& world = *world_;

  // 1. Presses, from the stored inputs before they are replaced.
  std::array<Press, kSeats> presses{};
  std::size_t pressing = 0;
  for (std::size_t s = 0; s < kSeats; ++s) {
    if (!frame.seats[s]) continue;
    const Seat& seat = seats_[s];
    // Keeps the buttons that are down now and were up before: stored 0101 and new 0110 give 0010.
    // A vacant seat stores zeros, so on its first record each button held counts as pressed.
    const auto pressed = static_cast<std::uint16_t>(frame.seats[s]->buttons & ~seat.input.buttons);
    // Asks about the opposing team's meter. The test on the team comes first, as 1 - team would
    // wrap to a large index for a team above 1.
    const bool fill = seat.team <= 1 && world.meter_fill(static_cast<std::uint8_t>(1 - seat.team));
    presses[pressing++] = Press{seat.team, pressed, fill};
  }

  // 2. Seats take their inputs; a seat without a player takes the first free one of its team.
  const std::size_t players = world.players();
  for (std::size_t s = 0; s < kSeats; ++s) {
    Seat& seat = seats_[s];
    // A missing record vacates the seat at once. Its player falls to the AI, and the cleared input
    // makes the next record start from no buttons held.
    if (!frame.seats[s]) {
      seat.player.reset();
      seat.input = Input{};
      continue;
    }
    seat.input = *frame.seats[s];
    if (seat.player || players == 0) continue;
    for (std::size_t p = 0; p < players && p < kNoPlayer; ++p) {
      const auto candidate = static_cast<std::uint8_t>(p);
      // Earlier seats have already claimed their players in this loop, so two seats joining in one
      // tick get different ones, the lower seat the lower index.
      if (world.team(p) == seat.team && !held_by_other(seats_, s, candidate)) {
        seat.player = candidate;
        break;
      }
    }
  }

  // 3. A lone seat of its team follows the person-controlled player.
  for (std::size_t s = 0; s < kSeats; ++s) {
    Seat& seat = seats_[s];
    if (!seat.player) continue;
    bool alone = true;
    for (std::size_t o = 0; o < kSeats; ++o) {
      // A teammate counts only if it holds a player; a seat that found none free does not stop the
      // other from following.
      if (o != s && seats_[o].player && seats_[o].team == seat.team) alone = false;
    }
    if (!alone) continue;
    if (const auto on = world.person_on(seat.team); on && *on < kNoPlayer)
      seat.player = static_cast<std::uint8_t>(*on);
  }

  // 4-6. The world steps unless held or a replay has it.
  inputs_into(step_inputs_);
  const std::vector<Input>& in = step_inputs_;
  // The hold counts down once per step, even while replays are busy. Set to 31 on tick T, it keeps
  // the world still for T+1 to T+31, and T+32 may step again.
  const std::uint16_t held = burst_hold_;
  burst_hold_ = held > 0 ? static_cast<std::uint16_t>(held - 1) : 0;
  const bool stepped = held == 0 && !world.replays_busy();
  std::vector<Event> events;
  if (stepped) {
    world.step(in);
    events = world.take_events();
  } else {
    (void)world.take_events();
  }

  // 7. The replays see the tick's events; a big staged special move holds the world still.
  world.update_replays(events, stepped, std::span<const Press>(presses).first(pressing));
  if (stepped && world.staged_start_pending()) {
    const bool big = std::any_of(events.begin(), events.end(), [](const Event& e) {
      const auto* b = e.get_if<kovo_sim::event::Brevanto>();
      return b != nullptr && b->level >= 2;
    });
    if (big) burst_hold_ = kBurstHold;
  }
  // Comes after the replays and the burst test have read the list, since the move gives it away.
  // On a tick that did not step, the list is empty.
  world.put_events(std::move(events));

  // 8.
  ++tick_;
}

std::array<std::uint8_t, kSeats * 10> Match::seat_bytes() const {
  std::array<std::uint8_t, kSeats * 10> out{};
  std::size_t at = 0;
  for (const Seat& seat : seats_) {
    out[at++] = seat.team;
    out[at++] = seat.player.value_or(kNoPlayer);
    const std::uint64_t packed = kovo_sim::snapshot::pack_input(seat.input);
    // Shifting writes the lowest byte first on any machine, so peers of different byte order hash
    // the same bytes.
    for (int i = 0; i < 8; ++i) out[at++] = static_cast<std::uint8_t>(packed >> (8 * i));
  }
  return out;
}

std::array<std::uint8_t, 10> Match::tick_bytes() const {
  std::array<std::uint8_t, 10> out{};
  for (std::size_t i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(tick_ >> (8 * i));
  out[8] = static_cast<std::uint8_t>(burst_hold_);
  out[9] = static_cast<std::uint8_t>(burst_hold_ >> 8);
  return out;
}

void Match::write_seats(std::vector<std::uint8_t>& out) const {
  const auto seats = seat_bytes();
  out.insert(out.end(), seats.begin(), seats.end());
}

// Each part continues the hash of the one before, so the order is part of the result and must
// match put_checksum_bytes.
std::uint64_t Match::checksum() const {
  using kovo_sim::snapshot::fnv1a64;
  std::uint64_t h = fnv1a64(world_->world_checksum(), seat_bytes());
  h = fnv1a64(h, world_->replay_bytes());
  return fnv1a64(h, tick_bytes());
}

std::size_t Match::put_checksum_bytes(std::vector<std::uint8_t>& room, std::size_t at) const {
  std::size_t end = world_->put_world_bytes(room, at);
  end = put_bytes(room, end, seat_bytes());
  end = world_->put_replay_bytes(room, end);
  return put_bytes(room, end, tick_bytes());
}

std::optional<DecodeError> Match::validate() const {
  if (world_->validate_world()) return DecodeError::bad("world");
  return validate_beside_world();
}

std::optional<DecodeError> Match::validate_beside_world() const {
  const MatchWorld& world = *world_;
  const std::size_t players = world.players();
  for (std::size_t s = 0; s < kSeats; ++s) {
    const Seat& seat = seats_[s];
    if (seat.team > 1) return DecodeError::bad("seat team");
    if (!seat.player) continue;
    if (*seat.player >= players) return DecodeError::bad("seat player");
    bool earlier = false;
    // The seat at hand has a player here, so vacant earlier seats never compare equal to it.
    for (std::size_t o = 0; o < s; ++o) earlier = earlier || seats_[o].player == seat.player;
    if (world.team(*seat.player) != seat.team || earlier) return DecodeError::bad("seat ownership");
  }
  if (world.validate_replays()) return DecodeError::bad("replays");
  // The match tick may run ahead of the world's, as it also advances on held ticks, but it can't
  // lag behind.
  if (tick_ < world.tick()) return DecodeError::bad("match tick");
  return std::nullopt;
}

std::vector<std::uint8_t> Match::to_snapshot() const {
  wire::Writer w;
  w.bytes(world_->world_bytes());
  std::vector<std::uint8_t> seats;
  write_seats(seats);
  w.raw(seats);
  w.bytes(world_->replay_bytes());
  w.uv(tick_);
  w.uv(burst_hold_);
  return std::move(w).take();
}

wire::Result<Match> Match::from_snapshot(std::span<const std::uint8_t> bytes, const DiscData& disc) {
  wire::Reader r(bytes);
  KOVO_TRY(const auto world_bytes, r.bytes(kMaxSnapshotWorld));
  auto world = disc.read_world(world_bytes);
  if (!world || !*world) return wire::fail(DecodeError::bad("world"));
  Match m;
  m.world_ = OwnedWorld(std::move(*world));
  const std::size_t players = m.world_->players();
  for (Seat& seat : m.seats_) {
    KOVO_TRY(seat.team, r.u8());
    KOVO_TRY(const std::uint8_t player, r.u8());
    if (player != kNoPlayer) {
      // Checked before the replays and the rest are read; team and double ownership wait for
      // validate at the end.
      if (player >= players) return wire::fail(DecodeError::bad("seat player"));
      seat.player = player;
    }
    KOVO_TRY(seat.input, protocol::record_in(r));
  }
  KOVO_TRY(const auto replays, r.bytes(kMaxSnapshotReplays));
  if (!m.world_->read_replays(replays)) return wire::fail(DecodeError::bad("replays"));
  KOVO_TRY(m.tick_, r.uv());
  KOVO_TRY(const std::uint64_t hold, r.uv());
  // Tested at full width before the cast: 65537 would otherwise narrow to 1 and pass.
  if (hold > kBurstHold) return wire::fail(DecodeError::bad("burst hold"));
  m.burst_hold_ = static_cast<std::uint16_t>(hold);
  if (!r.at_end()) return wire::fail(DecodeError::bad("match snapshot length"));
  if (auto bad = m.validate()) return wire::fail(*bad);
  return m;
}

}  // namespace kovo_net::netplay::game
