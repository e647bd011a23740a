/*
 * Runs a knock-out tournament over sixteen game slots, with a table of shapes saying which slots
 * each round plays and in what order. The constructor seats the first round; record adds one game
 * at a time and, once decided reports a winner, writes the entrants into their next slots.
 * play_out sends seed-drawn results through the same record, so drawn games and the user's advance
 * the bracket alike. Earlier rounds have to be settled before current can offer a next game or
 * champion finds anyone. encode and decode carry seed, seats and win bits, so a restored bracket
 * continues with the same draws.
 */
#include "kovo_sim/career/bracket.hpp"

#include <algorithm>
#include <bit>
#include <string>

#include "base/panic.hpp"

namespace kovo_sim::career::bracket {

namespace {

struct Round {
  std::uint8_t series;  // games in the series: 1, or 3 for best of three
  std::span<const std::uint8_t> slots;
};

// Each list strings its rounds' slot numbers together and shapes() cuts it up: kShape0 yields 0 1
// 2 3, then 8 9, then 12.
constexpr std::uint8_t kShape0[] = {0, 1, 2, 3, 8, 9, 12};
constexpr std::uint8_t kShape1[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
constexpr std::uint8_t kShape2[] = {0, 1, 8, 2, 9, 12};
constexpr std::uint8_t kShape3[] = {0};
constexpr std::uint8_t kShape4[] = {0, 1, 8};

struct Shape {
  std::array<Round, 4> rounds;
  std::size_t count;
};

// The spans point into the constant arrays above, so views handed out by round_rows stay valid for
// the whole run.
const std::array<Shape, 5>& shapes() {
  static const std::array<Shape, 5> table{{
      {{{{1, std::span(kShape0).subspan(0, 4)},
         {1, std::span(kShape0).subspan(4, 2)},
         {1, std::span(kShape0).subspan(6, 1)},
         {}}},
       3},
      {{{{1, std::span(kShape1).subspan(0, 8)},
         {1, std::span(kShape1).subspan(8, 4)},
         {1, std::span(kShape1).subspan(12, 2)},
         {1, std::span(kShape1).subspan(14, 1)}}},
       4},
      {{{{1, std::span(kShape2).subspan(0, 2)},
         {1, std::span(kShape2).subspan(2, 2)},
         {1, std::span(kShape2).subspan(4, 1)},
         {1, std::span(kShape2).subspan(5, 1)}}},
       4},
      {{{{3, std::span(kShape3)}, {}, {}, {}}}, 1},
      {{{{3, std::span(kShape4).subspan(0, 2)}, {3, std::span(kShape4).subspan(2, 1)}, {}, {}}}, 2},
  }};
  return table;
}

struct Place {
  std::uint8_t slot;
  std::uint8_t side;
};

std::optional<Place> winner_place(std::size_t slot) {
  if (slot < 8) return Place{static_cast<std::uint8_t>(slot / 2 + 8), static_cast<std::uint8_t>(slot % 2)};
  if (slot < 12)
    return Place{static_cast<std::uint8_t>((slot - 8) / 2 + 12), static_cast<std::uint8_t>(slot % 2)};
  // Slot 12 is a semi-final in shape 1 but the last game in shapes 0 and 2, so slot 14 side 0
  // seats a finalist in the one and the champion in the others.
  if (slot == 12) return Place{14, 0};
  if (slot == 13) return Place{14, 1};
  if (slot == 14) return Place{15, 0};
  return std::nullopt;
}

std::optional<Place> loser_place(std::size_t slot) {
  if (slot == 0) return Place{2, 0};
  if (slot == 1) return Place{2, 1};
  if (slot == 8) return Place{9, 1};
  return std::nullopt;
}

void check_slot(std::size_t slot) {
  if (slot >= kSlotCount) throw kovo_base::Panic("bracket slot " + std::to_string(slot) + " past slot 15");
}

// A Team entrant passes, so the boss's games against computer crews are drawn too.
bool playable(const Entrant& e) { return e.tag != Entrant::Tag::User && e.tag != Entrant::Tag::Open; }

// A played series sets its win bits in order, so every game adds a bit. Win bits read from a save
// can overlap so that no game ever adds one, and the console drew for such a series forever; we
// stop after this many games of one slot in one pass, leaving the series undecided.
constexpr int kMostDrawsPerSlot = 64;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t get_u32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

}  // namespace

Bracket::Bracket(std::uint8_t shape_, bool boss, std::uint16_t team, std::uint32_t seed_)
    : seed(seed_), shape(std::min(shape_, kLastShape)) {
  const Entrant final_entrant = boss ? Entrant::of_team(team) : Entrant::cpu(seed + 1);
  const auto first = round_rows(0);
  // Without a boss the last slot already uses seed + 1, so counting starts one higher to keep the
  // numbers distinct. With seed 100 and shape 0, a boss bracket seats crews 101 to 106; a bossless
  // one puts 101 in slot 3 and 102 to 107 elsewhere.
  std::uint32_t k = boss ? seed : seed + 1;
  if (first.size() == 1) {
    slots[first[0]].sides = {Entrant::user(), final_entrant};
    return;
  }
  k += 1;
  slots[first[0]].sides = {Entrant::user(), Entrant::cpu(k)};
  for (std::size_t i = 1; i < first.size(); ++i) {
    Slot& s = slots[first[i]];
    if (i + 1 == first.size()) {
      s.sides[0] = final_entrant;
    } else {
      k += 1;
      s.sides[0] = Entrant::cpu(k);
    }
    k += 1;
    s.sides[1] = Entrant::cpu(k);
  }
}

std::size_t Bracket::rounds() const { return shapes()[std::min(shape, kLastShape)].count; }

std::span<const std::uint8_t> Bracket::round_rows(std::size_t round) const {
  const Shape& s = shapes()[std::min(shape, kLastShape)];
  if (round >= s.count) return {};
  return s.rounds[round].slots;
}

std::optional<std::uint8_t> Bracket::decided(std::size_t slot) const {
  check_slot(slot);
  const Shape& s = shapes()[std::min(shape, kLastShape)];
  for (std::size_t r = 0; r < s.count; ++r) {
    const auto& rows = s.rounds[r].slots;
    if (std::find(rows.begin(), rows.end(), slot) == rows.end()) continue;
    // Integer halves: a series of 1 needs more than 0 wins, a series of 3 more than 1, so two wins
    // settle it.
    const int half = s.rounds[r].series / 2;
    if (std::popcount(slots[slot].wins[0]) > half) return 0;
    if (std::popcount(slots[slot].wins[1]) > half) return 1;
    return std::nullopt;
  }
  return std::nullopt;
}

void Bracket::record(std::size_t slot, std::size_t side) {
  check_slot(slot);
  if (side > 1) throw kovo_base::Panic("bracket side " + std::to_string(side) + " past side 1");
  // Returning here keeps a surplus game from moving the entrants on a second time.
  if (decided(slot)) return;
  Slot& s = slots[slot];
  // The game's index is the number of distinct bits set so far: binary wins 01 and 10 give 2, so
  // bit 2 is set next. If both sides hold 10, the index is 1 again and neither set grows. The
  // remainder keeps the shift inside the byte when all eight bits are set.
  const int game = std::popcount(static_cast<std::uint8_t>(s.wins[0] | s.wins[1])) % 8;
  s.wins[side] = static_cast<std::uint8_t>(s.wins[side] | (1u << game));
  if (!decided(slot)) return;
  if (const auto to = winner_place(slot)) slots[to->slot].sides[to->side] = s.sides[side];
  if (shape == 2) {
    if (const auto to = loser_place(slot)) slots[to->slot].sides[to->side] = s.sides[1 - side];
  }
}

std::optional<Game> Bracket::current() const {
  for (std::size_t r = 0; r < rounds(); ++r) {
    for (const std::uint8_t slot : round_rows(r)) {
      const Slot& s = slots[slot];
      std::uint8_t side = 0;
      if (s.sides[0].tag == Entrant::Tag::User) {
        side = 0;
      } else if (s.sides[1].tag == Entrant::Tag::User) {
        side = 1;
      } else {
        continue;
      }
      if (decided(slot)) continue;
      // The opponent comes out of another series, so there is no game to offer until that one is
      // settled.
      if (s.sides[1 - side].tag == Entrant::Tag::Open) return std::nullopt;
      return Game{r, slot, side};
    }
  }
  return std::nullopt;
}

Entrant Bracket::champion() const {
  const auto last = round_rows(rounds() - 1);
  const auto place = winner_place(last[0]);
  return place ? slots[place->slot].sides[place->side] : Entrant::open();
}

bool Bracket::won() const { return champion().tag == Entrant::Tag::User; }

bool Bracket::out() const { return !won() && !current(); }

// Rounds run in order because each seats the next. Series with the user in them are passed over,
// and slots waiting on their result stay Open. Repeating a call draws nothing for decided slots,
// so the seed stays put for them.
void Bracket::play_out(std::size_t last_round) {
  const std::size_t end = std::min(last_round, rounds() - 1);
  for (std::size_t r = 0; r <= end; ++r) {
    for (const std::uint8_t slot : round_rows(r)) {
      for (int draws = 0; draws < kMostDrawsPerSlot; ++draws) {
        if (decided(slot)) break;
        const Slot& s = slots[slot];
        if (!playable(s.sides[0]) || !playable(s.sides[1])) break;
        // The winner is the product's lowest bit, so it alternates from one draw to the next.
        const std::uint32_t x = seed * 1103515245u;
        // The multiplier is odd, so x keeps the seed's lowest bit, and adding the odd 12345 flips
        // it for the next draw. An even seed gives a fresh best of three sides 0, 1, 0, so side 0
        // takes it.
        seed = x + 12345u;
        record(slot, x & 1u);
      }
    }
  }
}

void Bracket::encode(std::vector<std::uint8_t>& out) const {
  out.push_back(shape);
  put_u32(out, seed);
  for (const Slot& s : slots) {
    for (const Entrant& e : s.sides) {
      out.push_back(static_cast<std::uint8_t>(e.tag));
      put_u32(out, e.tag == Entrant::Tag::Team ? e.team : e.tag == Entrant::Tag::Cpu ? e.number : 0);
    }
    out.push_back(s.wins[0]);
    out.push_back(s.wins[1]);
  }
}

kovo_base::Result<Decoded> Bracket::decode(std::span<const std::uint8_t> bytes) {
  using kovo_base::error::Error;
  if (bytes.empty()) return kovo_base::fail(Error::text("bracket is empty"));
  if (bytes[0] > kLastShape)
    return kovo_base::fail(Error::text("bracket shape {}; shapes go up to 4", bytes[0]));
  if (bytes.size() < 5) return kovo_base::fail(Error::text("bracket cut short in its seed"));
  Decoded d;
  d.bracket.shape = bytes[0];
  d.bracket.seed = get_u32(bytes, 1);
  for (std::size_t i = 0; i < kSlotCount; ++i) {
    // Checking the length slot by slot keeps get_u32, which has no check of its own, inside the
    // bytes; slot 15 starts at 185 and needs all 197.
    const std::size_t at = 5 + 12 * i;
    if (bytes.size() < at + 12) return kovo_base::fail(Error::text("bracket cut short in slot {}", i));
    Slot& s = d.bracket.slots[i];
    for (std::size_t side = 0; side < 2; ++side) {
      const std::uint8_t tag = bytes[at + 5 * side];
      if (tag > 3)
        return kovo_base::fail(Error::text("bracket slot {} side {} has entrant tag {}", i, side, tag));
      const std::uint32_t payload = get_u32(bytes, at + 5 * side + 1);
      Entrant& e = s.sides[side];
      e.tag = static_cast<Entrant::Tag>(tag);
      // A payload stored with an Open or User tag is dropped, and encoding again writes 0 in its
      // place.
      if (e.tag == Entrant::Tag::Team) e.team = static_cast<std::uint16_t>(payload);
      if (e.tag == Entrant::Tag::Cpu) e.number = payload;
    }
    s.wins = {bytes[at + 10], bytes[at + 11]};
  }
  d.used = kEncodedSize;
  return d;
}

}  // namespace kovo_sim::career::bracket
