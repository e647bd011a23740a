// Play points: tricks, steals, blocks and screens score on their own, enter their side's combo
// chain and fill the special-move meter; a matched combo is announced and broken down by kind.
#include <algorithm>
#include <limits>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim {

namespace {

using body::combo::Combo;
using body::combo::default_points;

// The box-score counter of each play kind's trick points.
constexpr std::array<std::size_t, body::combo::kKinds> kCategory{26, 27, 25, 24, 39, 34, 35, 30, 39, 39, 22,
                                                                 23, 31, 32, 39, 33, 36, 37, 39, 28, 29, 38};

// A trick's points by its class 0..4.
constexpr std::array<std::int32_t, 5> kTrickValues{500, 1000, 2000, 3000, 5000};

// Column shared by the player rows and by every play that pays points here.
constexpr std::size_t kPoints = 11;  // trick points of a player's and a team's row

// The kinds a lone play enters with.
constexpr std::int32_t kScreen = 12;
// These kinds index kCategory too: 19 gives counter 28, 20 gives 29 and 21 gives 38, the same
// counters the block and steal paths pass to credit_defence.
constexpr std::int32_t kBlock = 19;
constexpr std::int32_t kSteal = 20;
constexpr std::int32_t kSwipeSteal = 21;

// A base amount with the running combo bonus added when there is one (in 64 bits: the bonus is
// any i32).
std::int64_t with_bonus(std::int32_t base, std::int32_t bonus) {
  // A zero or negative bonus adds nothing, so the result is never below the base.
  return std::int64_t{base} + (bonus > 0 ? std::int64_t{bonus} : 0);
}

}  // namespace

bool World::in_play() const { return phase.state != 0 && phase.state != 9; }

bool World::staged_running() const { return staged.sequence.has_value(); }

// The sum is made in 64 bits and clamped, so a negative amount stops at 0 and a huge one at the
// 32-bit maximum instead of wrapping.
void World::add_trick_points(std::size_t team, std::int64_t amount) {
  std::uint32_t& points = teams.at(team).trick_points;
  const std::int64_t sum = std::int64_t{points} + amount;
  points =
      static_cast<std::uint32_t>(std::clamp<std::int64_t>(sum, 0, std::numeric_limits<std::uint32_t>::max()));
}

void World::enter_play(std::size_t team, std::int32_t kind, std::int32_t points) {
  if (team > 1) throw kovo_base::Panic(fmt::format("team index {} out of range (2 teams)", team));
  body::combo::Chain& c = combo;
  // The chain belongs to one side at a time. The first play by the other side wipes slots, pattern
  // and bonus, so callers must read combo.bonus after this call, not before.
  if (c.side != team) {
    c.side = team;
    c.pattern = -1;
    c.bonus = 0;
    c.slots = {};
  }
  if (!staged_running()) {
    // The oldest play, in slot 0, rotates to the back and is overwritten, so slot 5 always holds
    // the newest. During a staged sequence the slots stay as they are, though pending is still
    // set.
    std::rotate(c.slots.begin(), c.slots.begin() + 1, c.slots.end());
    // Points of -1 stand for the kind's default value, looked up when the combo is broken down.
    c.slots[5] = body::combo::Slot{kind, -1, static_cast<std::uint32_t>(tick + 1), points, 0};
  }
  c.pending = true;
}

// The same tick + 1 stamp that enter_play writes into a slot, so a play entered this tick has age
// zero when the chain is evaluated.
std::int32_t World::combo_now() const {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(tick + 1));
}

std::int32_t World::post_trick(std::size_t player, std::uint8_t cls, std::int32_t trick, bool full) {
  check_player(player);
  if (cls >= kTrickValues.size())
    throw kovo_base::Panic(fmt::format("trick class {} out of range (0 to 4)", cls));
  const std::size_t t = players[player].team;
  std::int32_t value = kTrickValues[cls];
  // Halved before the repeat decay below, so both reductions multiply.
  if (!full) value /= 2;
  // Only classes 2 to 4 lose value by repetition, and only they enter the team's list of four
  // recent tricks; classes 0 and 1 leave that list alone.
  if (cls >= 2) {
    std::array<std::int32_t, 4>& recent = teams.at(t).recent_tricks;
    // Counted before this trick is stored, so a first use has n = 0 and keeps its full value. A
    // half-value class 2 trick is worth 1000; with four repeats in the list it pays (1000 + 15) >>
    // 4 = 63.
    const auto n = static_cast<std::uint32_t>(std::count(recent.begin(), recent.end(), trick));
    std::rotate(recent.rbegin(), recent.rbegin() + 1, recent.rend());
    recent[0] = trick;
    // ceil(value x 0.5^n), at least 1
    value = std::max<std::int32_t>(1, static_cast<std::int32_t>((value + (1 << n) - 1) >> n));
  }
  // Kind 10 is the half-value trick and 11 the full one; kCategory maps them to the counters 22
  // and 23 used below.
  enter_play(t, 10 + (full ? 1 : 0), value);
  fill_meter(t, static_cast<float>(with_bonus(value, combo.bonus)));
  // The bonus goes to the meter only; the player's and team's points take the bare value.
  if (rules.game_flags[1] != 0 && value > 0 && in_play()) {
    stats.add_player(player, t, kPoints, value);
    add_trick_points(t, value);
  }
  // This counter does not depend on the game flag, but a staged sequence keeps it still.
  if (in_play() && !staged_running()) stats.add_team(t, full ? 23 : 22, value);
  return std::max(value, 0);
}

void World::post_steal(std::size_t player) {
  check_player(player);
  const std::size_t t = players[player].team;
  const auto* stealing = players[player].action.get_if<body::player::Stealing>();
  // A swipe counts only once it has been tested; otherwise the play is scored as a plain steal.
  const bool swipe = stealing != nullptr && stealing->swipe && stealing->swipe->tested;
  const std::int32_t kind = swipe ? kSwipeSteal : kSteal;
  const std::int32_t base = swipe ? 3000 : 1000;
  // Entered first so that the chain evaluated on the next line already ends with this steal.
  enter_play(t, kind, -1);
  const std::optional<Combo> found = combo.evaluate(combo_now(), static_cast<std::uint32_t>(kind));
  credit_defence(player, t, base, kind == kSteal ? 29 : 38, 5);
  combo_paid(t, found);
}

void World::post_block(std::size_t player, bool count) {
  check_player(player);
  const std::size_t t = players[player].team;
  enter_play(t, kBlock, -1);
  const std::optional<Combo> found = combo.evaluate_block(combo_now(), 40, 5);
  // The match is copied into the chain before credit_defence runs, because that reads combo.bonus
  // for the payment and combo.pattern for the breakdown.
  if (found) {
    combo.pattern = static_cast<std::int32_t>(found->pattern);
    combo.first_tick = found->start_tick;
    combo.bonus = found->points;
  }
  credit_defence(player, t, 2500, 28, 6);
  if (count && in_play()) stats.add_player(player, t, 10, 1);
  combo_paid(t, found);
}

// Shared payment of steals and blocks. With base 1000 and a bonus of 2500, the own meter and trick
// points gain 3500, the other side's meter loses 1000, and the two team counters each take only
// 1000. The other side is 1 - t, so t must be 0 or 1.
void World::credit_defence(std::size_t player, std::size_t t, std::int32_t base, std::size_t category,
                           std::size_t counter) {
  const std::size_t other = 1 - t;
  const std::int64_t paid = with_bonus(base, combo.bonus);
  fill_meter(t, static_cast<float>(paid));
  fill_meter(other, static_cast<float>(-base));
  teams[0].changed = true;
  teams[1].changed = true;
  const bool counted = in_play() && !staged_running();
  if (counted) stats.add_player(player, t, counter, 1);
  if (rules.game_flags[1] != 0) {
    if (in_play()) {
      stats.add_player(player, t, kPoints, static_cast<std::int32_t>(paid));
      add_trick_points(t, paid);
    }
    if (counted) stats.add_team(t, category, base);
    combo_breakdown(t, false);
    if (counted) stats.add_team(other, 16, base);
  }
  stats.change_credited = true;
}

void World::post_contact(std::size_t player, std::uint8_t kind) {
  check_player(player);
  // Kind 3 is what screen_kind returns for a real screen; every other contact scores nothing.
  if (kind != 3) return;
  const std::size_t t = players[player].team;
  enter_play(t, kScreen, -1);
  fill_meter(t, static_cast<float>(with_bonus(500, combo.bonus)));
  if (rules.game_flags[1] != 0 && in_play()) {
    stats.add_player(player, t, kPoints, 500);
    add_trick_points(t, 500);
    if (!staged_running()) stats.add_team(t, 32, 500);
  }
}

void World::combo_breakdown(std::size_t team, bool special) {
  if (combo.pattern < 0 || combo.pattern >= static_cast<std::int32_t>(body::combo::kPatternCount)) return;
  if (!in_play()) return;
  const bool staged_now = staged_running();
  // The pattern index modulo 5 is the first slot the combo uses, and it always runs to slot 5.
  // Pattern 7 starts at slot 2 and so covers four plays.
  for (std::size_t j = static_cast<std::size_t>(combo.pattern) % 5; j < 6; ++j) {
    const body::combo::Slot& s = combo.slots[j];
    if (s.kind < 0 || s.kind >= static_cast<std::int32_t>(body::combo::kKinds)) continue;
    const std::int32_t v = s.points == -1 ? default_points(s.kind) : s.points;
    // A special play of kind 6 is split over two counters: 40000 points become 25000 in 35 and
    // 15000 in 30. The subtraction wraps, so an extreme value cannot overflow.
    if (special && s.kind == 6) {
      stats.add_team(team, 35, 25000);
      stats.add_team(team, 30, kovo_base::wrapping_sub(v, 25000));
      continue;
    }
    const std::size_t category = kCategory[static_cast<std::size_t>(s.kind)];
    // In a staged sequence kinds 0 to 3 are still counted, but of the higher ones only 5, 6 and 7,
    // whose counters are 34, 35 and 30.
    if (staged_now && s.kind >= 4 && category != 30 && category != 34 && category != 35) continue;
    stats.add_team(team, category, v);
  }
}

void World::combo_paid(std::size_t team, const std::optional<Combo>& result) {
  if (!result || result->points < 1) return;
  if (team > 1) throw kovo_base::Panic(fmt::format("team index {} out of range (2 teams)", team));
  const std::size_t p = result->pattern;
  std::array<std::int8_t, 6> walked{-1, -1, -1, -1, -1, -1};
  // An out-of-range pattern leaves all six walked entries at -1, as are the slots before the
  // pattern's start.
  if (p < body::combo::kPatternCount) {
    for (std::size_t s = p % 5; s < 6; ++s) walked[s] = static_cast<std::int8_t>(combo.slots[s].kind);
  }
  rules::kovo::TeamRecord& record = teams[team];
  // Both values are copied before the record is reset, since the event reports the totals that the
  // reset clears.
  const std::uint32_t m = record.combo_points;
  const std::uint32_t l = record.combo_multiplier;
  record.combo_points = 0;
  record.combo_multiplier = 1;
  record.combo_count = 0;
  // A multiplier of 0 counts as 1 in the product but is still reported as 0: 1200 points give 1200
  // and 0, while a multiplier of 3 gives 3600 and 3.
  events.push_back(event::Combo{team, m * std::max<std::uint32_t>(l, 1), l, walked,
                                static_cast<std::uint32_t>(result->points),
                                default_points(combo.slots[5].kind)});
}

std::pair<bool, bool> World::advanced_move(std::size_t player) const {
  const body::player::Player& p = player_at(player);
  if (!p.native_dunks) return {false, false};
  const std::uint16_t held = p.action_buttons & 0xF0;
  // The chords of two or more turbo buttons, by the bit of the advanced-move mask they name.
  constexpr std::array<std::uint16_t, 11> kChords{0xF0, 0x70, 0xB0, 0xD0, 0xE0, 0x30,
                                                  0x50, 0x90, 0x60, 0xA0, 0xC0};
  // The position in the table is the bit number: 0xB0 stands at index 2 and tests bit 2. A single
  // button such as 0x10 is not listed and gives {false, false}, whereas a listed chord without its
  // bit gives {false, true}.
  const auto at = std::find(kChords.begin(), kChords.end(), held);
  if (at == kChords.end()) return {false, false};
  const auto g = static_cast<unsigned>(at - kChords.begin());
  return {((*p.native_dunks >> g) & 1u) != 0, true};
}

// Measured to the hoop of the side in possession, whichever team the player is on. Players store
// the floor as two coordinates, so position[1] pairs with the hoop's centre[2].
float World::offence_rim_distance(std::size_t player) const {
  const body::player::Player& p = player_at(player);
  const Hoop& h = hoops[target_hoop(possession)];
  return kovo_base::vec::planar_distance(p.position[0], p.position[1], h.centre[0], h.centre[2]);
}

std::uint8_t World::screen_kind(std::size_t player) const {
  check_player(player);
  const std::optional<std::size_t> holder = ball.holder();
  // Only the man defending the ball holder can be screened; a loose ball or anyone else is
  // ordinary contact, 2.
  if (!holder || holder_defender(*holder) != player) return 2;
  const body::player::Player& h = players[*holder];
  const body::player::Player& m = players[player];
  const Hoop& hoop = hoops[target_hoop(h.team)];
  const float holder_rim =
      kovo_base::vec::planar_distance(h.position[0], h.position[1], hoop.centre[0], hoop.centre[2]);
  const float marker_rim =
      kovo_base::vec::planar_distance(m.position[0], m.position[1], hoop.centre[0], hoop.centre[2]);
  const float apart = kovo_base::vec::planar_distance(h.position, m.position);
  // With the holder 30 from the rim, the marker 20 and 12 between them, this is a screen. The
  // limits towards the rim are strict, but a gap of exactly 15 still passes.
  const bool screens = holder_rim < 33.75f && marker_rim < 33.75f && holder_rim > 15.0f &&
                       marker_rim > 12.0f && apart <= 15.0f;
  return screens ? 3 : 2;
}

}  // namespace kovo_sim
