/*
 * Picks the three players of a team, either from a pick-up pool or by the rules of the story.
 * choose lets pick_up or story_match collect a Draw of settled slots, candidates and fallback
 * players, and fill then completes the open slots from the end of the candidate list. All chance
 * comes from one seed owned by the caller, so the number and order of draws are part of the
 * result: adding or moving a shuffle changes the later picks. The Book answers by player and team
 * index, and Career::available decides who may enter a story pool.
 */
#include "kovo_game/data/lineup.hpp"

#include <algorithm>
#include <numeric>

#include "base/num.hpp"
#include "kovo_game/data/ballers.hpp"
#include "kovo_game/data/setup.hpp"

namespace kovo_game::lineup {

namespace {

namespace db = kovo_assets::db;
namespace career = kovo_sim::career::story;

constexpr std::size_t kLeagueTeams = 29;  // teams 0..28
constexpr std::size_t kWholeTeamFirst = 11;
constexpr std::size_t kDefaultOpponent = 36;
constexpr std::uint16_t kCreatedTeam = 37;
constexpr std::size_t kPoolTeam = 38;
constexpr std::size_t kStarTeam = 39;
constexpr std::size_t kEventTen = 10;
constexpr std::size_t kLastEvent = 16;
constexpr std::size_t kEventTenTeam = 46;
constexpr std::size_t kPoolFirst = 158, kPoolLast = 183;
constexpr std::size_t kSpecialFirst = 145, kSpecialLast = 157;
constexpr std::size_t kLocalFirst = 184, kLocalLast = 233;

// Players of a host team's first five slots play only once the story cleared its event. The
// gates of teams 41 and 45 are events 8 and 9, the other way round from the event table's hosts.
struct HostGate {
  std::size_t team;
  std::size_t event;
};
constexpr std::array<HostGate, 7> kHostGates{
    {{40, 2}, {42, 3}, {44, 5}, {43, 7}, {41, 8}, {45, 9}, {46, 10}}};

// Only these events draw the host's three first and honour the redraw count.
bool tournament(std::size_t event) {
  switch (event) {
    case 2:
    case 3:
    case 5:
    case 7:
    case 8:
    case 9:
      return true;
    default:
      return false;
  }
}

// Callers with a vector or an array name T outright, because deduction does not look through the
// conversion to a span.
template <typename T>
bool holds(std::span<const T> list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The C library's generator on the caller's state.
class Dice {
 public:
  // Keeps a reference, so every Dice on one seed shares its state and the caller's seed moves with
  // each step. The seed must outlive the object.
  explicit Dice(std::uint32_t& seed) : seed_(seed) {}
  // One step; the value is the low 31 bits of the new state.
  std::uint32_t advance() {
    seed_ = seed_ * 1103515245u + 12345u;
    return value();
  }
  [[nodiscard]] std::uint32_t value() const { return seed_ & 0x7FFF'FFFFu; }
  // Gives 0 to n - 1; n must not be 0.
  std::size_t draw(std::size_t n) { return advance() % n; }
  // Each position swaps with a drawn one at or before it. A list of n players takes n - 1 steps
  // and an empty or single one none, so list sizes also shift the later draws.
  void shuffle(std::vector<std::size_t>& list) {
    for (std::size_t i = 2; i <= list.size(); ++i) std::swap(list[i - 1], list[draw(i)]);
  }

 private:
  std::uint32_t& seed_;
};

// The working state of one choice.
struct Draw {
  // A slot left empty by the pool rules is one that fill has to decide.
  std::array<std::optional<std::size_t>, 3> slots{};
  std::vector<std::size_t> candidates;  // consumed from the end
  std::vector<std::size_t> fallback;
  // False when the candidates already stand in the order they are to be taken.
  bool shuffle_first = true;
  // Picks still to be made and thrown away, counted in slots.
  std::uint32_t restarts = 0;
};

// Both ends are included, so 145 to 157 gives 13 players; first must not exceed last.
std::vector<std::size_t> range(std::size_t first, std::size_t last) {
  std::vector<std::size_t> out(last - first + 1);
  std::iota(out.begin(), out.end(), first);
  return out;
}

// A team or position that the book lacks leaves the slot empty for fill.
void take_roster(const Book& book, std::size_t team, Draw& d, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) d.slots[k] = book.slot(team, k);
}

template <typename Test>
void add_if(std::span<const std::size_t> players, Test test, std::vector<std::size_t>& out) {
  for (std::size_t p : players)
    if (test(p)) out.push_back(p);
}

// Nobody is filtered here; the callers ask available for each player.
std::vector<std::size_t> story_pool(const Book& book, const Career& c) {
  std::vector<std::size_t> pool = league(book, 0, kLeagueTeams);
  for (std::size_t p = kLocalFirst; p <= kLocalLast; ++p) pool.push_back(p);
  for (std::size_t p = kSpecialFirst; p <= kSpecialLast; ++p) pool.push_back(p);
  pool.insert(pool.end(), c.others.begin(), c.others.end());
  return pool;
}

// Locked pool players and league players without a star are left out altogether, while kept-out
// ones wait in the fallback in case candidates run short. A team that brings its own three ignores
// keep_out.
void pick_up(const Book& book, const PickUp& pool, std::size_t team, const KeepOut& keep_out, Draw& d) {
  const auto kept_out = [&](std::size_t p) { return holds<std::optional<std::size_t>>(keep_out, p); };
  if (team == kPoolTeam) {
    for (std::size_t p = kPoolFirst; p <= kPoolLast; ++p) {
      if (!pool.unlocked(p)) continue;
      (kept_out(p) ? d.fallback : d.candidates).push_back(p);
    }
  } else if (team == kStarTeam) {
    for (std::size_t p : league(book, 0, kLeagueTeams)) {
      const Card* c = book.card(p);
      if (c == nullptr || !c->star) continue;
      (kept_out(p) ? d.fallback : d.candidates).push_back(p);
    }
  } else {
    take_roster(book, team, d, 3);
  }
}

// Court 1's pick: a style-1 lead takes two style-2 players; a style-2 lead takes one of style 1
// or 2 and then one of the other style. What does not fit is dropped.
void style_pick(const Book& book, Dice& dice, Draw& d) {
  dice.shuffle(d.candidates);
  const auto style = [&](std::size_t p) { return book.playing_style(p); };
  // Takes from the end and discards each player that does not fit, so someone passed over for one
  // slot cannot return for a later one. With a lead of style 2, a second of style 1 calls for a
  // third of style 2, and a second of style 2 for a third of style 1.
  const auto next = [&](auto fits) -> std::optional<std::size_t> {
    while (!d.candidates.empty()) {
      const std::size_t p = d.candidates.back();
      d.candidates.pop_back();
      if (fits(style(p))) return p;
    }
    return std::nullopt;
  };
  const auto either = [](std::optional<std::uint8_t> s) { return s == 1 || s == 2; };
  d.slots[0] = next(either);
  if (d.slots[0] && style(*d.slots[0]) == 1) {
    const auto two = [](std::optional<std::uint8_t> s) { return s == 2; };
    d.slots[1] = next(two);
    if (d.slots[1]) d.slots[2] = next(two);
  } else if (d.slots[0]) {
    d.slots[1] = next(either);
    if (d.slots[1]) {
      const std::uint8_t other = style(*d.slots[1]) == 1 ? 2 : 1;
      d.slots[2] = next([other](std::optional<std::uint8_t> s) { return s == other; });
    }
  }
  // The story rules set no fallback, so a slot still empty here becomes player 0 in fill.
  d.candidates.clear();
}

// Court 8: team 11, then the league teams from the strongest down (the higher team first among
// equals); the first whose starting three all may play.
void whole_team(const Book& book, const Career& c, Draw& d) {
  std::vector<std::size_t> order;
  for (std::size_t t = 0; t < kLeagueTeams; ++t)
    if (t != kWholeTeamFirst) order.push_back(t);
  // Sorted weakest first and read backwards. The stable sort keeps equal teams in rising order, so
  // if teams 3 and 7 tie, 7 is tried first.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return strength(book, a) < strength(book, b); });
  order.push_back(kWholeTeamFirst);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (*it >= book.rosters.size()) continue;
    std::array<std::optional<std::size_t>, 3> three;
    for (std::size_t k = 0; k < 3; ++k) three[k] = book.slot(*it, k);
    if (!std::all_of(three.begin(), three.end(), [&](const auto& p) { return p && c.available(book, *p); }))
      continue;
    for (std::size_t k = 0; k < 3; ++k) {
      d.slots[k] = three[k];
      // With all slots settled these three are not taken, but fill still shuffles them, which
      // moves the seed on by two steps.
      d.candidates.push_back(*three[k]);
    }
    return;
  }
}

// Event 10: team 46's three unless they are in the crew, then the league's top-tier stars ahead
// of players 145..157 (the candidates are taken from the end).
void event_ten(const Book& book, const Career& c, Dice& dice, Draw& d) {
  if (book.rosters.size() > kEventTenTeam) {
    for (std::size_t k = 0; k < 3; ++k) {
      const auto p = book.slot(kEventTenTeam, k);
      // Only the crew is checked, not the gate on team 46, so these three can appear before event
      // 10 is cleared. A slot left empty is filled from the candidates below.
      if (p && !holds<std::size_t>(c.crew, *p)) d.slots[k] = p;
    }
  }
  add_if(
      range(kSpecialFirst, kSpecialLast), [&](std::size_t p) { return c.available(book, p); }, d.candidates);
  dice.shuffle(d.candidates);
  std::vector<std::size_t> stars;
  add_if(
      league(book, 0, kLeagueTeams),
      [&](std::size_t p) {
        const Card* card = book.card(p);
        return c.available(book, p) && card != nullptr && card->star && book.tier(p) == 4;
      },
      stars);
  dice.shuffle(stars);
  // Appending puts the stars at the end, where fill takes first. The two groups were shuffled
  // apart, and another shuffle over the whole list would mix them, hence the flag below.
  d.candidates.insert(d.candidates.end(), stars.begin(), stars.end());
  d.shuffle_first = false;
}

void tiered_story_pool(const Book& book, const Career& c, std::optional<std::uint32_t> seed_override,
                       std::uint32_t& seed, Draw& d) {
  const std::size_t event = std::min<std::size_t>(c.event, kLastEvent);
  const career::EventRow& row = career::EVENTS[event];
  std::array<std::size_t, 3> host{};
  bool has_host = false;
  if (tournament(event)) {
    if (!c.cleared(event)) {
      // Finds out whom the host brings so that those three can be kept out of this team. row.boss
      // has to be one of teams 40 to 45, which story_match settles directly; another team would
      // lead back here with the same event.
      host = choose(book, Pool{c}, row.boss, KeepOut{}, seed_override, seed);
      has_host = true;
      // The nested choice moved the seed. With an override this draw starts again from the same
      // value; without one it carries on from where the host's draw ended.
      if (seed_override) seed = *seed_override;
    }
    // Each redraw discards one full set of three slots.
    d.restarts = 3 * c.redraws;
  }
  std::array<std::vector<std::size_t>, 5> buckets;
  for (std::size_t p : story_pool(book, c)) {
    if (!c.available(book, p)) continue;
    if (has_host && holds<std::size_t>(host, p)) continue;
    buckets[book.tier(p)].push_back(p);
  }
  // A court that the book lacks has zero shares, which leaves no candidates.
  const std::array<float, 5> shares =
      row.court < book.court_shares.size() ? book.court_shares[row.court] : std::array<float, 5>{};
  Dice dice(seed);
  for (std::size_t tier = 0; tier < buckets.size(); ++tier) {
    auto& bucket = buckets[tier];
    // The shuffle comes before the cut, so the share is a random part of the tier: 0.5 of a bucket
    // of 40 takes the first 20 after shuffling. A bucket is shuffled even if its share is 0, and
    // that moves the seed too.
    dice.shuffle(bucket);
    // A negative or undefined product takes nobody, an oversize one the whole bucket.
    const auto wanted = kovo_base::sat_cast<std::uint64_t>(shares[tier] * static_cast<float>(bucket.size()));
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, bucket.size()));
    d.candidates.insert(d.candidates.end(), bucket.begin(), bucket.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

void story_match(const Book& book, const Career& c, std::size_t team,
                 std::optional<std::uint32_t> seed_override, std::uint32_t& seed, Draw& d) {
  const auto available = [&](std::size_t p) { return c.available(book, p); };
  const std::size_t event = std::min<std::size_t>(c.event, kLastEvent);
  Dice dice(seed);
  if (event < kEventTen) {
    if (team == 40 || team == 42 || team == 43 || team == 44) {
      // These hosts bring only their first player, and the other two slots are drawn from the
      // available players 184 to 233 of one tier. Teams 41 and 45 bring all three. Neither case
      // asks available about the host's own players.
      take_roster(book, team, d, 1);
      const std::uint8_t tier = team == 40 || team == 42 ? 1 : 2;
      add_if(
          range(kLocalFirst, kLocalLast), [&](std::size_t p) { return available(p) && book.tier(p) == tier; },
          d.candidates);
    } else if (team == 41 || team == 45) {
      take_roster(book, team, d, 3);
    } else {
      tiered_story_pool(book, c, seed_override, seed, d);
    }
    return;
  }
  std::vector<std::size_t> league_pool = league(book, 0, kLeagueTeams);
  std::vector<std::size_t> league_then_locals = league_pool;
  for (std::size_t p = kLocalFirst; p <= kLocalLast; ++p) league_then_locals.push_back(p);
  const auto style = [&](std::size_t p) { return book.playing_style(p); };
  // From event 10 on the court selects the rule, and team matters only to fill. A court without a
  // case leaves no candidates, so each slot ends up as player 0.
  switch (career::EVENTS[event].court) {
    case 1:
      add_if(
          league_then_locals,
          [&](std::size_t p) {
            return available(p) && (style(p) == 1 || style(p) == 2) && book.tier(p) == 2;
          },
          d.candidates);
      style_pick(book, dice, d);
      break;
    case 3:
      add_if(
          league_pool, [&](std::size_t p) { return available(p) && book.tier(p) == 2; }, d.candidates);
      break;
    case 2:
      add_if(
          league_pool, [&](std::size_t p) { return available(p) && style(p) == 1 && book.tier(p) == 3; },
          d.candidates);
      break;
    case 7:
      // A player without a style passes as well, since an empty optional differs from 2.
      add_if(
          league_then_locals,
          [&](std::size_t p) { return available(p) && style(p) != 2 && book.tier(p) == 3; }, d.candidates);
      break;
    case 5:
      add_if(
          story_pool(book, c), [&](std::size_t p) { return available(p) && book.tier(p) == 4; },
          d.candidates);
      break;
    case 8:
      whole_team(book, c, d);
      break;
    case 10:
      event_ten(book, c, dice, d);
      break;
    default:
      break;
  }
}

// A slot with no candidate left: the fallback list comes back, last first, and the rest of the
// call takes from it in order; with nothing to fall back on the slot gets player 0.
std::size_t refill(Draw& d, bool& fallback_mode) {
  // Moving the list over from its end reverses it, so the player set aside first is taken first: a
  // fallback of 5, 8, 9 becomes 9, 8, 5, and 5 is popped.
  while (!d.fallback.empty()) {
    d.candidates.push_back(d.fallback.back());
    d.fallback.pop_back();
  }
  if (d.candidates.empty()) return 0;
  fallback_mode = true;
  const std::size_t p = d.candidates.back();
  d.candidates.pop_back();
  return p;
}

void fill(const Book& book, std::size_t team, Dice& dice, Draw& d) {
  // Tops up to three and no further: with one candidate and five in the fallback, two move over
  // and three stay behind.
  if (d.candidates.size() < 3 && !d.fallback.empty()) {
    dice.shuffle(d.fallback);
    while (d.candidates.size() < 3 && !d.fallback.empty()) {
      d.candidates.push_back(d.fallback.back());
      d.fallback.pop_back();
    }
  }
  if (d.shuffle_first) dice.shuffle(d.candidates);
  // For these teams a pick must differ in style from the slots already filled, and a female player
  // passes only on a roll divisible by 3. Both rules end once refill has brought the fallback
  // back, since those players have already been refused or kept out.
  const bool diverse = team == kDefaultOpponent || team == kPoolTeam || team == kStarTeam;
  // In the fill, a player without a card or a style plays as style 0.
  const auto style = [&](std::size_t p) { return book.playing_style(p).value_or(0); };
  bool fallback_mode = false;
  for (std::size_t k = 0; k < d.slots.size(); ++k) {
    // Slots settled by the pool rules are skipped and do not count towards the restarts.
    if (d.slots[k]) continue;
    std::size_t taken = 0;
    if (fallback_mode || !diverse) {
      if (d.candidates.empty()) {
        taken = refill(d, fallback_mode);
      } else {
        taken = d.candidates.back();
        d.candidates.pop_back();
      }
    } else if (d.candidates.empty()) {
      taken = refill(d, fallback_mode);
    } else {
      // One roll for the first candidate and a new one after each refusal. value only reads the
      // current roll, so testing a player does not move the seed.
      dice.advance();
      for (;;) {
        const std::size_t p = d.candidates.back();
        const Card* card = book.card(p);
        const bool female = card != nullptr && card->female;
        const bool same_style = std::any_of(d.slots.begin(), d.slots.end(),
                                            [&](const auto& s) { return s && style(*s) == style(p); });
        if (!(dice.value() % 3 != 0 && female) && !same_style) {
          taken = p;
          d.candidates.pop_back();
          break;
        }
        // A refused player is set aside rather than lost; if the candidates run out, refill can
        // still hand him to this slot.
        d.fallback.push_back(p);
        d.candidates.pop_back();
        dice.advance();
        if (d.candidates.empty()) {
          taken = refill(d, fallback_mode);
          break;
        }
      }
    }
    d.slots[k] = taken;
    // With two redraws the count starts at 6. The third pick brings it to 3 and clears the slots,
    // the sixth brings it to 0 and clears them again, and the next three picks stand. Discarded
    // players have left the candidate list, so a redraw moves on to others while candidates last.
    if (d.restarts > 0) {
      --d.restarts;
      if (d.restarts % 3 == 0) {
        d.slots = {};
        k = static_cast<std::size_t>(-1);  // the loop's step brings it back to slot 0
      }
    }
  }
}

}  // namespace

// -- Cards and the book -----------------------------------------------------------------------

Card Card::of(const db::Player& player) {
  Card c;
  c.id = static_cast<std::uint16_t>(player.id);
  c.team = static_cast<std::uint16_t>(player.team);
  c.style = player.style;
  for (std::size_t s = 0; s < db::kSkills.size(); ++s) {
    const std::int16_t rating = player.ratings[db::rating_index(db::kSkills[s])];
    // Every bound of the scale lies within 0..255, so clamping keeps the band of any rating.
    c.skills[s] =
        ballers::skill_level(s, static_cast<std::uint8_t>(std::clamp<std::int16_t>(rating, 0, 255)));
  }
  c.female = player.female;
  c.star = player.star;
  return c;
}

// The divisor is the number of skills, so both must change together.
float Card::average() const {
  std::uint32_t sum = 0;
  for (std::uint8_t band : skills) sum += band;
  return static_cast<float>(sum) / 7.0f;
}

// Upper bounds are inclusive. As a sum of seven bands, up to 12 gives tier 0, 13 to 17 tier 1, 18
// to 21 tier 2, 22 to 24 tier 3, and 25 or more tier 4.
std::uint8_t tier_of(float average) {
  if (average <= 1.75f) return 0;
  if (average <= 2.49f) return 1;
  if (average <= 3.0f) return 2;
  if (average <= 3.45f) return 3;
  return 4;
}

std::uint8_t Card::tier() const { return tier_of(average()); }

// A stored style of 0 to 4 is used as it is, a higher one means none, and a negative one is
// derived from the skills. Dunks win a tie with handles, and each later skill must be strictly
// higher to take over: dunks 3, handles 3, shots 4 and blocks 4 give style 0. Power and steals are
// not consulted.
std::optional<std::uint8_t> Card::playing_style() const {
  if (style >= 0) {
    if (style <= 4) return static_cast<std::uint8_t>(style);
    return std::nullopt;
  }
  enum : std::size_t { kShots, kDunks, kPower, kBlocks, kSteals, kHandles, kRebounds };
  std::uint8_t best = std::max(skills[kDunks], skills[kHandles]);
  std::uint8_t derived = skills[kDunks] >= skills[kHandles] ? 1 : 2;
  if (skills[kShots] > best) {
    derived = 0;
    best = skills[kShots];
  }
  if (skills[kBlocks] > best) {
    derived = 3;
    best = skills[kBlocks];
  }
  if (skills[kRebounds] > best) derived = 4;
  return derived;
}

Book Book::of(const setup::Disc& disc) { return of(disc.players, disc.teams, disc.courts); }

// Cards, rosters and shares keep the order of their sources, because every lookup goes by
// position. A longer team list is cut to the roster's size, and a shorter one leaves empty slots.
Book Book::of(std::span<const db::Player> players, std::span<const db::Team> teams,
              std::span<const db::Court> courts) {
  Book b;
  b.cards.reserve(players.size());
  for (const auto& p : players) b.cards.push_back(Card::of(p));
  b.rosters.reserve(teams.size());
  for (const auto& t : teams) {
    Roster r;
    for (std::size_t k = 0; k < r.size() && k < t.players.size(); ++k) r[k] = t.players[k];
    b.rosters.push_back(r);
  }
  b.court_shares.reserve(courts.size());
  for (const auto& c : courts) b.court_shares.push_back(c.values);
  return b;
}

// The pointer goes into cards and is void once that vector reallocates.
const Card* Book::card(std::size_t player) const { return player < cards.size() ? &cards[player] : nullptr; }

// A player without a card counts as tier 0.
std::uint8_t Book::tier(std::size_t player) const {
  const Card* c = card(player);
  return c != nullptr ? c->tier() : tier_of(0.0f);
}

std::optional<std::uint8_t> Book::playing_style(std::size_t player) const {
  const Card* c = card(player);
  if (c == nullptr) return std::nullopt;
  return c->playing_style();
}

std::optional<std::size_t> Book::slot(std::size_t team, std::size_t slot) const {
  if (team >= rosters.size() || slot >= rosters[team].size()) return std::nullopt;
  return rosters[team][slot];
}

// -- The shared rules -------------------------------------------------------------------------

bool unlocked(std::span<const db::Player> players, const career::Story& story, std::size_t player) {
  if (player >= players.size()) return true;
  const std::int16_t team = players[player].team;
  if (team < 29 || team > 35) return true;
  // The unlock list holds 16-bit numbers; without this test player 65541 would be cast to 5 and
  // pass for him.
  if (player >= 65536) return false;
  return holds<std::uint16_t>(story.unlocked_players, static_cast<std::uint16_t>(player));
}

// Covers teams first to end - 1 in roster order, skipping empty slots; the shuffles build on this
// order.
std::vector<std::size_t> league(const Book& book, std::size_t first, std::size_t end) {
  std::vector<std::size_t> out;
  for (std::size_t t = first; t < end && t < book.rosters.size(); ++t)
    for (const auto& p : book.rosters[t])
      if (p) out.push_back(*p);
  return out;
}

// Adds the tiers of the first three slots, 0 to 12; an empty slot adds nothing.
std::uint64_t strength(const Book& book, std::size_t team) {
  std::uint64_t sum = 0;
  for (std::size_t k = 0; k < 3; ++k)
    if (const auto p = book.slot(team, k)) sum += book.tier(*p);
  return sum;
}

bool Career::available(const Book& book, std::size_t player) const {
  if (holds<std::size_t>(crew, player)) return false;
  if (unlocked && !unlocked(player)) return false;
  const Card* card = book.card(player);
  // Without a card the team reads 0, so the created-team branch below can rely on card being set.
  const std::uint16_t team = card != nullptr ? card->team : 0;
  if (team == kCreatedTeam) {
    // A created player whose record stands for a crew member's baller is that baller.
    return std::none_of(crew.begin(), crew.end(), [&](std::size_t m) {
      const Card* c = book.card(m);
      return c != nullptr && c->team == kCreatedTeam && c->id == card->id;
    });
  }
  // The loop goes on after a passed gate, so a player on two host rosters needs both events
  // cleared. Without a cleared callback every host stays out.
  for (const HostGate& gate : kHostGates) {
    if (gate.team >= book.rosters.size()) continue;
    const Roster& r = book.rosters[gate.team];
    if (std::find(r.begin(), r.end(), std::optional<std::size_t>(player)) == r.end()) continue;
    if (!cleared || !cleared(gate.event)) return false;
  }
  if (team == kDefaultOpponent) {
    // The second and third players of teams 45 and 41 stay out even after their gates have opened,
    // if their card says team 36.
    const auto second_or_third = [&](std::size_t t) {
      return book.rosters.size() > t && (book.slot(t, 1) == player || book.slot(t, 2) == player);
    };
    return !second_or_third(45) && !second_or_third(41);
  }
  // Of players 145 to 157, this lets 145 to 150 and 153 through.
  switch (player) {
    case 151:
    case 152:
    case 154:
    case 155:
    case 156:
    case 157:
      return false;
    default:
      return true;
  }
}

// -- The choice -------------------------------------------------------------------------------

std::array<std::size_t, 3> choose(const Book& book, const Pool& pool, std::size_t team,
                                  const KeepOut& keep_out, std::optional<std::uint32_t> seed_override,
                                  std::uint32_t& seed) {
  // The override is written to the caller's seed, which the draws then advance; without one,
  // successive calls continue a single sequence.
  if (seed_override) seed = *seed_override;
  Draw d;
  if (const auto* p = std::get_if<PickUp>(&pool)) {
    pick_up(book, *p, team, keep_out, d);
  } else {
    story_match(book, std::get<Career>(pool), team, seed_override, seed, d);
  }
  Dice dice(seed);
  fill(book, team, dice, d);
  std::array<std::size_t, 3> three{};
  for (std::size_t k = 0; k < 3; ++k) three[k] = d.slots[k].value_or(0);
  return three;
}

}  // namespace kovo_game::lineup
