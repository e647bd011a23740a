/*
 * Plays a toy match whose whole state follows from its seed, its knobs and the inputs it was
 * stepped with. TinyDisc::read_world turns snapshot bytes into a world, install marks it ready,
 * and only then will step() run. step() folds the inputs into `mix`, which alone decides when a
 * score falls; update_replays() reads the score events to time replays. World and replay state are
 * serialised separately, so the checksum covers the world but not the replay counters.
 */
#include "testkit/net/net_world.hpp"

#include <algorithm>

#include "base/panic.hpp"
#include "kovo_net/netplay/protocol.hpp"
#include "kovo_net/netplay/wire.hpp"
#include "kovo_sim/core/input.hpp"
#include "kovo_sim/snapshot/snapshot.hpp"

#include <fmt/format.h>

namespace kovo_testkit {

namespace {

using kovo_net::netplay::Event;
using kovo_net::netplay::Input;
namespace button = kovo_sim::input::button;
namespace ev = kovo_sim::event;

// Odd, so multiplying by it modulo 2^64 is reversible and loses none of the state folded into
// `mix`.
constexpr std::uint64_t kPrime = 0x100000001b3;

bool has_score(const std::vector<Event>& events) {
  return std::any_of(events.begin(), events.end(),
                     [](const Event& e) { return e.get_if<ev::Score>() != nullptr; });
}

}  // namespace

TinyWorld::TinyWorld(std::uint64_t seed) : mix(seed) {}

// The remainder keeps the index inside the team even for a steered value read from a bad snapshot.
// Team 1 with steered 2 gives player 5.
std::optional<std::size_t> TinyWorld::person_on(std::uint8_t t) const {
  if (t > 1) return std::nullopt;
  return std::size_t{t} * 3 + steered[t] % 3;
}

// True for the team that is behind; a tie gives false for both. The range test must come first, as
// it guards both array accesses.
bool TinyWorld::meter_fill(std::uint8_t t) const { return t <= 1 && score[t] < score[1 - t]; }

void TinyWorld::step(std::span<const Input> inputs) {
  // All three checks come before any change, so a throw leaves the state as it was, including the
  // tick.
  if (!installed) throw kovo_base::Panic("the tiny world was stepped before its disc data was installed");
  if (inputs.size() != kPlayers)
    throw kovo_base::Panic(fmt::format("the tiny world got {} inputs", inputs.size()));
  if (panic_at != 0 && tick_ == panic_at)
    throw kovo_base::Panic(fmt::format("the tiny world stops at tick {}", tick_));

  // Events and the staged flag last one tick. Clearing also gives the vector a known state after
  // take_events() has moved from it.
  events_.clear();
  staged_ = false;
  for (std::size_t p = 0; p < kPlayers; ++p) {
    // The player index in the top byte ties each input to its seat. A product carries bits only
    // upwards, so the shift below brings high bits back down for the next round.
    mix = (mix ^ kovo_sim::snapshot::pack_input(inputs[p]) ^ (std::uint64_t{p} << 56)) * kPrime;
    mix ^= mix >> 29;
  }
  for (std::uint8_t t = 0; t < 2; ++t) {
    const std::size_t p = std::size_t{t} * 3 + steered[t] % 3;
    // Only buttons that are down now and were up last tick count: 0b110 after 0b010 leaves 0b100.
    const auto pressed = static_cast<std::uint16_t>(inputs[p].buttons & ~last_buttons_[p]);
    if ((pressed & button::kPocket) != 0) {
      events_.push_back(Event{ev::Brevanto{p, 2}});
      staged_ = true;
    }
    // Handled after the pocket button, so when both are pressed in one tick the event still names
    // the player who pressed them.
    if ((pressed & button::kPass) != 0) steered[t] = static_cast<std::uint8_t>((steered[t] + 1) % 3);
  }
  // Every player's buttons are kept, not just the steered ones, so a button a team-mate already
  // holds is no new press when control passes to them.
  for (std::size_t p = 0; p < kPlayers; ++p) last_buttons_[p] = inputs[p].buttons;
  if ((mix >> 33) % 53 == 0) {
    // The scoring player is looked up after any pass of this tick, so the points go to the newly
    // steered one.
    const std::uint8_t t = (mix >> 7) & 1;
    score[t] += 2;
    events_.push_back(Event{ev::Score{t, std::size_t{t} * 3 + steered[t] % 3, 2, {}}});
  }
  ++tick_;
}

void TinyWorld::update_replays(std::vector<Event>& events, bool stepped,
                               std::span<const kovo_net::netplay::Press> presses) {
  // A running replay goes first, and a waiting countdown stands still meanwhile. After a score,
  // the 40th later call starts the replay and the 20th call after that ends it, unless a shoot
  // press from any player ends it sooner.
  if (replay_left_ > 0) {
    const bool cut = std::any_of(presses.begin(), presses.end(), [](const kovo_net::netplay::Press& p) {
      return (p.pressed & button::kShoot) != 0;
    });
    replay_left_ = cut ? 0 : static_cast<std::uint16_t>(replay_left_ - 1);
  } else if (replay_in_ > 0) {
    if (--replay_in_ == 0) replay_left_ = kReplayLength;
  }
  // Set after the countdown, so the full delay remains when this call returns. A new score
  // restarts a countdown under way, and `stepped` keeps events from a call without a step from
  // doing so.
  if (stepped && has_score(events)) replay_in_ = kReplayDelay;
}

std::vector<std::uint8_t> TinyWorld::world_bytes() const {
  // The order and widths must match read() and add up to kSnapshotSize. The knobs are included, so
  // worlds that differ only in a knob have different checksums; `installed` and the events are
  // left out.
  kovo_net::netplay::wire::Writer w;
  w.u8('T');
  w.u8('W');
  w.u64(tick_);
  w.u64(mix);
  w.u8(steered[0]);
  w.u8(steered[1]);
  w.u32(score[0]);
  w.u32(score[1]);
  for (const std::uint16_t b : last_buttons_) w.u16(b);
  w.flag(staged_);
  w.u64(over_at);
  w.u64(panic_at);
  w.u64(invalid_after);
  w.u8('T');
  w.u8('W');
  return std::move(w).take();
}

std::uint64_t TinyWorld::world_checksum() const { return kovo_sim::snapshot::fnv1a64(world_bytes()); }

std::vector<std::uint8_t> TinyWorld::replay_bytes() const {
  kovo_net::netplay::wire::Writer w;
  w.u16(replay_in_);
  w.u16(replay_left_);
  return std::move(w).take();
}

bool TinyWorld::read_replays(std::span<const std::uint8_t> bytes) {
  kovo_net::netplay::wire::Reader r(bytes);
  const auto in = r.u16();
  const auto left = in ? r.u16() : in;
  // Both values are read before either is stored, so short or overlong input leaves the counters
  // unchanged. Ranges are left to validate_replays().
  if (!left || !r.at_end()) return false;
  replay_in_ = *in;
  replay_left_ = *left;
  return true;
}

std::optional<std::string> TinyWorld::validate_world() const {
  if (steered[0] > 2 || steered[1] > 2) return "steered player out of its team";
  // With invalid_after 10, tick 10 still passes and tick 11 fails.
  if (invalid_after != 0 && tick_ > invalid_after)
    return fmt::format("tick {} is past the world's last valid tick", tick_);
  return std::nullopt;
}

std::optional<std::string> TinyWorld::validate_replays() const {
  if (replay_in_ > kReplayDelay || replay_left_ > kReplayLength) return "replay counters out of range";
  return std::nullopt;
}

tl::expected<std::unique_ptr<TinyWorld>, std::string> TinyWorld::read(std::span<const std::uint8_t> bytes) {
  using tl::unexpected;
  if (bytes.size() != kSnapshotSize) return unexpected(fmt::format("a tiny world of {} bytes", bytes.size()));
  kovo_net::netplay::wire::Reader r(bytes);
  auto w = std::make_unique<TinyWorld>();
  // The size is checked: none of the reads below can run short.
  const auto byte = [&r] { return *r.u8(); };
  if (byte() != 'T' || byte() != 'W') return unexpected(std::string("not a tiny world"));
  w->tick_ = *r.u64();
  w->mix = *r.u64();
  // Braced lists evaluate left to right, which keeps these reads in snapshot order.
  w->steered = {byte(), byte()};
  w->score = {*r.u32(), *r.u32()};
  for (std::uint16_t& b : w->last_buttons_) b = *r.u16();
  const auto staged = r.flag();
  if (!staged) return unexpected(std::string("staged flag"));
  w->staged_ = *staged;
  w->over_at = *r.u64();
  w->panic_at = *r.u64();
  w->invalid_after = *r.u64();
  if (byte() != 'T' || byte() != 'W') return unexpected(std::string("not a tiny world"));
  return w;
}

tl::expected<std::unique_ptr<kovo_net::netplay::MatchWorld>, std::string> TinyDisc::read_world(
    std::span<const std::uint8_t> bytes) const {
  // Counted before parsing, so refused bytes count too.
  ++worlds_read_;
  auto w = TinyWorld::read(bytes);
  if (!w) return tl::unexpected(std::move(w).error());
  return std::unique_ptr<kovo_net::netplay::MatchWorld>(std::move(*w));
}

tl::expected<void, std::string> TinyDisc::install(kovo_net::netplay::MatchWorld& world) const {
  auto* tiny = dynamic_cast<TinyWorld*>(&world);
  if (tiny == nullptr) return tl::unexpected(std::string("not a tiny world"));
  // Compares the current mix, which starts as the seed and changes with steps, so a rule set to a
  // seed is meant for a fresh world.
  if (refuse_mix && tiny->mix == *refuse_mix)
    return tl::unexpected(std::string("the world does not fit this disc"));
  tiny->installed = true;
  return {};
}

kovo_net::netplay::protocol::MatchSetup tiny_setup(std::uint64_t seed) {
  kovo_net::netplay::protocol::MatchSetup s;
  s.court = "Pier";
  s.teams = {3, 8};
  s.players = {10, 11, 12, 13, 14, 15};
  // The set-up keeps the low 32 bits of the seed, while the world's mix takes all 64.
  s.seed = static_cast<std::uint32_t>(seed);
  s.seat_teams = {0, 0, 0, 1, 1, 1};
  s.world = kovo_net::netplay::OwnedWorld(std::make_unique<TinyWorld>(seed));
  return s;
}

std::optional<kovo_net::netplay::RosterRefusal> TinyDisc::check_roster(
    const kovo_net::netplay::protocol::MatchSetup& setup, const kovo_net::netplay::roster::Known&) const {
  // A missing world or one of another type gives null here and is accepted.
  const auto* tiny = dynamic_cast<const TinyWorld*>(setup.world.get());
  if (refuse_roster && tiny != nullptr && tiny->mix == refuse_roster->mix) return refuse_roster->refusal;
  return std::nullopt;
}

}  // namespace kovo_testkit
