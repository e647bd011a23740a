// Where a player looks: a small attention machine of eight nodes over sixteen look kinds, moved by
// what happens to the ball and by the look's own timer, with its choices drawn from the match
// generator. The client turns the head toward what the record names (body/head.hpp); the record is
// part of the match, so its draws are part of the checksum.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/rules/shot_clock.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim::tick {

namespace {

using body::player::HeadLook;

// One attention node: its look kinds, and the triggers that leave it with the node each leads to.
struct Node {
  std::array<std::uint8_t, 4> kinds{};
  std::uint8_t kind_count = 0;
  std::array<std::uint8_t, 6> triggers{};
  std::array<std::uint8_t, 6> next{};
  std::uint8_t trigger_count = 0;
};

constexpr std::array<Node, 8> kNodes{{
    {{0}, 1, {7, 3, 8, 9}, {2, 5, 1, 6}, 4},
    {{1, 2, 3}, 3, {0, 2, 7, 9, 3}, {0, 4, 2, 6, 5}, 5},
    {{4, 5, 6, 7}, 4, {0, 1, 3, 9, 2, 8}, {0, 3, 5, 6, 4, 1}, 6},
    {{8}, 1, {0, 8, 9}, {0, 1, 6}, 3},
    {{9}, 1, {0, 7, 3, 9, 8}, {0, 2, 5, 6, 1}, 5},
    {{10, 11}, 2, {0, 9, 1, 4, 8, 2}, {0, 6, 3, 2, 1, 4}, 6},
    {{12, 13, 14}, 3, {0, 7, 8, 5}, {0, 2, 1, 7}, 4},
    {{15}, 1, {0, 7, 8, 6}, {0, 2, 1, 6}, 4},
}};

// One look kind: how long it lasts (-1: as long as its node holds) and where it looks.
struct Kind {
  std::int32_t min = -1;
  std::int32_t max = -1;
  std::uint8_t policy = 0;
};

constexpr std::array<Kind, 16> kKinds{{
    {-1, -1, 4},
    {60, 80, 0},
    {60, 80, 2},
    {60, 80, 4},
    {60, 80, 0},
    {60, 80, 2},
    {60, 80, 9},
    {60, 80, 6},
    {-1, -1, 1},
    {-1, -1, 5},
    {-1, -1, 0},
    {-1, -1, 7},
    {60, 80, 3},
    {60, 80, 8},
    {60, 80, 4},
    {-1, -1, 5},
}};

// The look kind that picks a team-mate by a further draw.
constexpr std::uint8_t kTeamMateKind = 7;

// Shooting, dunking or lay-up motion; a steal, a counter stance or a block jump.
constexpr std::uint32_t kShotMotion = 0xa088;
constexpr std::uint32_t kDefending = 0x11040;
constexpr std::uint32_t kNoCounterStance = 0x10000;

const Node& node_at(std::uint8_t node) {
  if (node >= kNodes.size())
    throw kovo_base::Panic(fmt::format("head look node {} out of range (8 nodes)", node));
  return kNodes[node];
}

const Kind& kind_at(std::uint8_t kind) {
  if (kind >= kKinds.size())
    throw kovo_base::Panic(fmt::format("head look kind {} out of range (16 kinds)", kind));
  return kKinds[kind];
}

// The state bits the look compares from tick to tick: what the lessons see him doing, and a steal
// stance that is not a counter stance.
std::uint32_t state_bits(const World& w, std::size_t i) {
  std::uint32_t bits = w.bits(i);
  const auto* stealing = w.players[i].action.get_if<body::player::Stealing>();
  if (stealing != nullptr && !stealing->stance) bits |= kNoCounterStance;
  return bits;
}

// The trigger of the bits that rose or fell since the last tick, none when none counts.
std::optional<std::uint8_t> bit_trigger(std::uint32_t now, std::uint32_t last) {
  const std::uint32_t rose = now & ~last;
  const std::uint32_t fell = last & ~now;
  if ((rose & kShotMotion) != 0) return 3;
  if ((rose & kDefending) != 0) return 5;
  if ((fell & kDefending) != 0) return 6;
  if ((fell & kShotMotion) != 0) return 4;
  return std::nullopt;
}

// The trigger of this tick: a new holder, the first tick of a pass, the ball leaving a holder or a
// pass, else the state bits. Remembers the holder seen.
std::optional<std::uint8_t> trigger(const World& w, std::size_t i, HeadLook& look, std::uint32_t situation,
                                    std::uint32_t bits) {
  const auto last = static_cast<std::uint32_t>(look.value);
  if (const auto holder = w.ball.holder()) {
    if (look.player && *look.player == *holder) return bit_trigger(bits, look.word);
    World::check_player(w.players, *holder);
    look.player = static_cast<std::uint8_t>(*holder);
    if (*holder == i) return (bits & kShotMotion) == 0 ? 7 : 3;
    return w.players[*holder].team == w.players[i].team ? 8 : 9;
  }
  // The ball is not held: the next holder is a new one.
  look.player.reset();
  if (std::holds_alternative<ball::Pass>(w.ball.state)) {
    if (situation == rules::shot_clock::kPassing && last != rules::shot_clock::kPassing && w.ball.pass) {
      if (w.ball.pass->receiver == i) return 2;
      if (w.ball.pass->thrower == i) return 1;
    }
  } else if (last == rules::shot_clock::kHeld || last == rules::shot_clock::kPassing) {
    return 0;
  }
  return bit_trigger(bits, look.word);
}

// The player at `place` among the members of `team` (counted in player order from 0); none when
// the team has fewer.
std::optional<std::size_t> member_at(const World& w, std::size_t team, std::size_t place) {
  for (std::size_t k = 0; k < w.players.size(); ++k) {
    if (w.players[k].team != team) continue;
    if (place == 0) return k;
    --place;
  }
  return std::nullopt;
}

std::optional<HeadLook::Aim> at_player(std::optional<std::size_t> p) {
  if (!p) return std::nullopt;
  return HeadLook::Aim{1, static_cast<std::uint8_t>(*p), {}};
}

// Where look kind `kind`'s policy looks; none is target kind 0. `d` is the further draw of the
// team-mate kind.
std::optional<HeadLook::Aim> aim_of(const World& w, std::size_t i, std::uint8_t policy, std::uint32_t d) {
  const body::player::Player& p = w.players[i];
  switch (policy) {
    case 1: {
      if (!w.ball.pass) return std::nullopt;
      const std::size_t target = w.ball.pass->receiver;
      World::check_player(w.players, target);
      const std::size_t sum = w.place_in_team(i) + w.place_in_team(target);
      // A pass-out's thrower looks at the third member of his side. A side without that member
      // (a side of two, or both at the first place of a side of three) gives no target.
      if (p.pass_kind == 2 && sum < 3) return at_player(member_at(w, p.team, 3 - sum));
      return at_player(target);
    }
    case 2:
      return at_player(w.nearest_opponent(i));
    case 3:
      return at_player(w.guard_of(i));
    case 4:
      return HeadLook::Aim{2, 1, {}};
    case 5:
      return HeadLook::Aim{2, 0, {}};
    case 6: {
      const std::size_t q = w.place_in_team(i) + 2 * ((d >> 1) & 1);
      const std::size_t r = q == 0 ? 2 : q - 1;
      return at_player(member_at(w, p.team, q >= 4 ? 0 : r));
    }
    case 7:
      return HeadLook::Aim{3, 0, {w.possession == 0 ? 36.75f : -36.75f, 11.956775f, 0.0f}};
    case 8:
      return HeadLook::Aim{4, 0, {}};
    case 9:
      return HeadLook::Aim{5, 0, {}};
    default:
      return std::nullopt;
  }
}

// A new look kind out of `candidates` (one draw), its duration (one draw) and its target (one more
// draw for the team-mate kind).
void choose(World& w, std::size_t i, HeadLook& look, std::span<const std::uint8_t> candidates) {
  const float t = angle::uniform(w.generator.next_u32()) * static_cast<float>(candidates.size());
  std::size_t pick = 0;
  for (std::size_t c = candidates.size(); c-- > 0;) {
    if (t >= static_cast<float>(c)) {
      pick = c;
      break;
    }
  }
  look.picks = candidates.empty() ? node_at(look.bits).kinds[0] : candidates[pick];
  const Kind& kind = kind_at(look.picks);
  const float u = angle::uniform(w.generator.next_u32());
  look.target = kovo_base::sat_cast<std::int32_t>(u * static_cast<float>(kind.max - kind.min)) + kind.min;
  std::uint8_t policy = kind.policy;
  std::uint32_t d = 0;
  if (look.picks == kTeamMateKind) {
    d = w.generator.next_u32();
    policy = 6;
  }
  // The aim keeps only what its kind carries; a kind without a target keeps nothing of the last.
  look.aim = aim_of(w, i, policy, d);
}

}  // namespace

void head_look(World& w, std::size_t i, Tick&) {
  w.check_player(i);
  const std::uint32_t bits = state_bits(w, i);
  HeadLook& look = w.players[i].head_look;
  const std::uint32_t state = w.phase.state;
  if (state == 0 || state == 8 || state == 9) {
    look.aim.reset();
    look.target = -1;
    look.value = static_cast<std::int32_t>(rules::shot_clock::kLooseBall);
    look.word = bits;
    look.bits = 0;
    look.picks = 0;
    look.player.reset();
    return;
  }

  const std::uint32_t situation = w.ball_situation(false);
  const std::optional<std::uint8_t> code = trigger(w, i, look, situation, bits);
  const Node& node = node_at(look.bits);
  std::optional<std::uint8_t> next;
  for (std::size_t k = 0; code && k < node.trigger_count; ++k) {
    if (node.triggers[k] == *code) next = node.next[k];
  }
  if (next) {
    look.bits = *next;
    const Node& to = node_at(*next);
    choose(w, i, look, std::span<const std::uint8_t>(to.kinds.data(), to.kind_count));
  } else if (look.target != -1 && --look.target == 0) {
    std::array<std::uint8_t, 4> others{};
    std::size_t n = 0;
    for (std::size_t k = 0; k < node.kind_count; ++k) {
      if (node.kinds[k] != look.picks) others[n++] = node.kinds[k];
    }
    choose(w, i, look, std::span<const std::uint8_t>(others.data(), n));
  }

  look.value = static_cast<std::int32_t>(situation);
  look.word = bits;
  ++look.serial;
}

}  // namespace kovo_sim::tick
