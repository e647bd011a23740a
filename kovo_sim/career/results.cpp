// A career match's results in the story: the game counter, the event's tournament bracket, the
// development points, progress and reputation, clearing an event with its unlocks, the trophies
// and their reward, and the cards of cleared events.
#include <algorithm>
#include <limits>
#include <string>

#include "base/panic.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_sim::career::story {

// Each row is event, player, team: event 2 has player 145 and team 40. Event 10 is the one row
// here that play() treats as a challenge, and its player 158 has no row in BOSS_CARDS, so its card
// number comes from EVENTS instead.
const std::array<BossRow, 7> BOSS_ROWS{{
    {2, 145, 40},
    {3, 147, 42},
    {5, 149, 44},
    {7, 148, 43},
    {8, 146, 41},
    {9, 150, 45},
    {10, 158, 46},
}};

// Each row is player, card. Players 151 to 153 have no row in BOSS_ROWS, so clearing an event
// never reaches cards 0 to 2 through this table.
const std::array<BossCard, 9> BOSS_CARDS{{
    {151, 0},
    {152, 1},
    {153, 2},
    {145, 3},
    {147, 4},
    {149, 5},
    {148, 6},
    {150, 7},
    {146, 8},
}};

std::optional<BossRow> boss_row(std::size_t event) {
  for (const BossRow& r : BOSS_ROWS) {
    if (r.event == event) return r;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> boss_card(std::uint16_t player) {
  for (const BossCard& c : BOSS_CARDS) {
    if (c.player == player) return c.card;
  }
  return std::nullopt;
}

namespace {

// Guards the callers that use the event as an index into EVENTS and as a shift count.
void check_event(std::size_t event) {
  if (event >= kEventsCount) throw kovo_base::Panic("city event " + std::to_string(event) + " past event 16");
}

constexpr std::uint16_t kTopTrophyCard = 34;
constexpr std::uint16_t kTopTrophyPlayer = 167;
constexpr std::uint16_t kTopTrophyTeam = 34;
constexpr std::uint8_t kTopTrophyMove = 44;

// The card a cleared event gives: a challenge's jersey card, a tournament's boss card.
std::optional<std::uint16_t> cleared_card(const Career& c, std::size_t event) {
  // The index is used before cleared() is asked, so event must already be below kEventsCount;
  // own_cleared_cards() only passes such values.
  const EventRow& row = EVENTS[event];
  if (!c.cleared(event)) return std::nullopt;
  // For a challenge, row.boss is itself the card number and counts only from 65 to 70. For a
  // tournament the card is found in two steps, event to player and player to card: event 2 gives
  // player 145, who gives card 3.
  if (row.kind == EventKind::Challenge && row.boss >= 65 && row.boss <= 70) return row.boss;
  if (row.kind == EventKind::Tournament) {
    if (const auto boss = boss_row(event)) return boss_card(boss->player);
  }
  return std::nullopt;
}

}  // namespace

namespace {

// The boss move a cleared event teaches (0: none, for events 0, 1, 4, 6 and 10).
std::optional<std::uint8_t> boss_move(std::size_t event) {
  // Indexed by event, so event 2 teaches move 45 and event 16 teaches move 43. A new event needs
  // an entry at its own position.
  constexpr std::array<std::uint8_t, kEventsCount> moves{0,  0, 45, 78, 0,  8, 0,  79, 81,
                                                         39, 0, 42, 82, 46, 9, 80, 43};
  if (moves[event] == 0) return std::nullopt;
  return moves[event];
}

// The first tier whose minimum the trick points reach.
std::uint32_t tier_points(std::uint32_t trick_points) {
  struct Tier {
    std::uint32_t minimum;
    std::uint32_t points;
  };
  // The rows must stay in falling order, because the first minimum reached wins. 800000 trick
  // points give 100; exactly 1000000 gives 125 and one point more gives 150; 0 reaches no row and
  // gives 0.
  constexpr std::array<Tier, 14> tiers{{
      {3000001, 500},
      {2750001, 350},
      {2500001, 300},
      {2250001, 275},
      {2000001, 250},
      {1750001, 225},
      {1500001, 200},
      {1250001, 175},
      {1000001, 150},
      {1000000, 125},
      {750000, 100},
      {500000, 75},
      {250000, 50},
      {1, 25},
  }};
  for (const Tier& t : tiers) {
    if (trick_points >= t.minimum) return t.points;
  }
  return 0;
}

// Reputation change by the event's tier and the current level 0..5.
constexpr std::array<std::array<std::int8_t, 6>, 5> kWonChange{{
    {1, 1, 1, 0, 0, 0},
    {2, 1, 1, 1, 0, 0},
    {3, 2, 1, 1, 1, 0},
    {4, 3, 2, 1, 1, 0},
    {5, 4, 3, 2, 1, 0},
}};
// Read as [tier][level]. A loss in a tier 0 event costs 1 at level 0 and 5 at level 4. The last
// column is 0, as level 5 no longer changes.
constexpr std::array<std::array<std::int8_t, 6>, 5> kLostChange{{
    {-1, -2, -3, -4, -5, 0},
    {-1, -1, -2, -3, -4, 0},
    {0, -1, -1, -2, -3, 0},
    {0, -1, -1, -2, -3, 0},
    {0, 0, -1, -1, -2, 0},
}};
// The milestone given for leaving each level 0..4 (0: none).
constexpr std::array<std::uint8_t, 5> kLevelMilestone{14, 15, 0, 16, 17};

// Unsigned addition wraps round, so a sum smaller than an operand means overflow, and the result
// stays at the maximum. A counter that is full therefore does not start again at 0.
std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint32_t>::max() : sum;
}

template <class T>
bool holds(const std::vector<T>& list, T value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Inserts a missing value and leaves the list sorted.
void insert_sorted(std::vector<std::uint16_t>& list, std::uint16_t value) {
  // No check for a repeat is made here; callers test holds() first, otherwise the value would be
  // listed twice.
  list.push_back(value);
  std::stable_sort(list.begin(), list.end());
}

}  // namespace

// Books one finished match. It counts the result, works out the points, updates the bracket or
// clears the event according to its kind, then moves the reputation, and last compares which
// events are open with the state at the start. The returned notices are in the order they are to
// be read, which is why some are inserted at the front.
std::vector<Notice> Story::play(std::size_t event, const Outcome& outcome) {
  check_event(event);
  const EventRow& row = EVENTS[event];
  // Taken before anything changes, since the last loop reports only events that this match has
  // opened.
  std::array<bool, kEventsCount> was_open{};
  for (std::size_t e = 0; e < kEventsCount; ++e) was_open[e] = open(e);

  if (outcome.won) {
    wins = saturating_add(wins, 1);
  } else {
    losses = saturating_add(losses, 1);
  }
  std::vector<Notice> notices;
  // A difficulty above 2 is treated as 2, which keeps the index inside the three-entry tables
  // below.
  const std::size_t d = std::min<std::size_t>(outcome.difficulty, 2);
  constexpr std::array<std::uint32_t, 3> l1_cap{100, 250, 500}, l1_per{10, 25, 50};
  constexpr std::array<std::uint32_t, 3> l2_cap{225, 450, 900}, l2_per{25, 50, 100};
  constexpr std::array<std::uint32_t, 3> win_bonus{100, 150, 200};
  const std::uint32_t tier = tier_points(outcome.trick_points);
  // A rate per item with a ceiling: at difficulty 0, 7 items give 70 points, while 12 items would
  // give 120 and are held at 100.
  const std::uint32_t level1 = std::min(l1_cap[d], l1_per[d] * outcome.level1);
  const std::uint32_t level2 = std::min(l2_cap[d], l2_per[d] * outcome.level2);
  const std::uint32_t bonus = outcome.won ? win_bonus[d] : 0;

  std::uint32_t progress = 0;
  std::uint32_t court = 0;
  // Event points are stored in one byte, so a target outside 0 to 255 is clamped before it is used
  // as progress.
  const std::uint32_t full_progress =
      static_cast<std::uint32_t>(std::clamp<std::int32_t>(row.target, 0, 255));
  switch (row.kind) {
    case EventKind::Pickup: {
      game = saturating_add(game, 2);
      if (outcome.won) {
        // A win adds one step but never goes past the target: with a target of 10, 8 points and a
        // step of 5, progress is 2. Once the target is reached progress is 0, so the court bonus
        // is paid only by the win that gets there.
        const std::int32_t missing = std::max<std::int32_t>(row.target - event_points[event], 0);
        progress = static_cast<std::uint32_t>(std::min<std::int32_t>(missing, row.step));
        if (progress > 0 && event_points[event] + static_cast<std::int32_t>(progress) >= row.target)
          court = 100;
      }
      break;
    }
    case EventKind::Tournament: {
      // tournament() returns a copy, either the bracket in progress or a new one, so the changes
      // made here count only once it is stored again below.
      bracket::Bracket b = tournament(event);
      if (const auto now = b.current()) {
        // Sides are 0 and 1, so after a loss 1 - side names the opponent as the winner of the
        // match.
        b.record(now->slot, outcome.won ? now->side : 1u - now->side);
        b.play_out(b.rounds());
      }
      const auto next = b.current();
      // Neither won nor with a match left to play means the player is out. The 6 is added to the
      // game counter only when the tournament ends, here or by winning it, and not after each
      // round.
      if (!b.won() && !next) {
        game = saturating_add(game, 6);
        notices.emplace_back(notice::KnockedOut{});
      } else if (next) {
        notices.emplace_back(notice::NextRound{b.shape, static_cast<std::uint8_t>(next->round)});
      }
      // The old entry is removed before the new one is added, so play() leaves one bracket for
      // this event. A finished bracket is stored too: offers_update() looks for it after a win,
      // and tournament() passes it over and builds a new one.
      forfeit(event);
      brackets.push_back(EventBracket{static_cast<std::uint8_t>(event), b});
      if (b.won()) {
        game = saturating_add(game, 6);
        // Only the first win clears the event and pays progress and court points. Later wins still
        // add 6 to the game counter.
        if (((tournaments_won >> event) & 1u) == 0) {
          clear_event(event, notices);
          progress = full_progress;
          court = 100;
        }
      }
      break;
    }
    case EventKind::Challenge: {
      game = saturating_add(game, 2);
      // Events 11 to 16 use bits 0 to 5 and event 10 uses bit 6, so event 13 is bit 2.
      // clear_event() has to use the same mapping.
      const std::size_t bit = event == 10 ? 6 : event - 11;
      if (outcome.won && ((special_cleared >> bit) & 1u) == 0) {
        clear_event(event, notices);
        // Of the challenges, only event 10 also pays progress and court points.
        if (event == 10) {
          progress = full_progress;
          court = 100;
        }
      }
      break;
    }
  }

  event_points[event] =
      static_cast<std::uint8_t>(std::min<std::uint32_t>(event_points[event] + progress, 255));
  // Each insertion goes to the front, so the final order is breakdown, development points,
  // progress points, and then the notices collected above.
  if (progress > 0) notices.insert(notices.begin(), notice::ProgressPoints{progress});
  const std::uint32_t total = tier + level1 + level2 + court + bonus;
  if (total != 0) {
    credit_star(total);
    notices.insert(notices.begin(), notice::DevelopmentPoints{total});
    notices.insert(notices.begin(), notice::Breakdown{{tier, level1, level2, court, bonus}});
  }

  // A level is never lost, and one game moves at most one level.
  const std::uint8_t level = reputation_level();
  const std::int32_t change =
      (outcome.won ? kWonChange : kLostChange)[std::min<std::uint8_t>(row.tier, 4)][level];
  const std::int16_t before = reputation;
  if (level <= 4) {
    const std::int32_t base = 11 * level;
    // Each level spans 11 points, and the new value is held between this level's base and the next
    // one's. At level 2 the base is 22: reputation 31 with a change of +3 has 9 over, 12 is cut to
    // 11, and the result is 33. A large loss stops at 22. Level 5 skips this block.
    const std::int32_t over = std::max<std::int32_t>(reputation - base, 0);
    reputation = static_cast<std::int16_t>(base + std::clamp<std::int32_t>(over + change, 0, 11));
  }
  const std::uint8_t reached = reputation_level();
  if (reached > level) {
    notices.emplace_back(notice::Reputation{reached});
    for (std::uint8_t l = level; l < reached; ++l) {
      const std::uint8_t m = kLevelMilestone[l];
      // Each milestone is given once, as its bit is tested first. Leaving level 2 has the entry 0
      // and gives none.
      if (m != 0 && (milestones & (1u << m)) == 0) {
        milestones |= 1u << m;
        notices.emplace_back(notice::Milestone{m});
      }
    }
  } else if (change != 0 && reputation != before) {
    // Reports movement within a level, and only if the clamp above let the value change.
    notices.emplace_back(notice::Reputation{reached});
  }
  // Comparing with exactly 3 is enough, since a match cannot jump over a level. has_nickname keeps
  // it from being given again.
  if (reached == 3 && !has_nickname) {
    has_nickname = true;
    nickname_flag = 1;
    notices.emplace_back(notice::Nickname{});
  }
  for (const CityEvent& c : CITY_LIST) {
    if (!was_open[c.event] && open(c.event) && visible(c.event))
      notices.emplace_back(notice::EventUnlocked{c.event});
  }
  return notices;
}

// Marks an event as cleared and gives out what belongs to it. It does nothing for a pickup event.
// The holds() tests keep repeated calls from listing a card, player or team twice.
void Story::clear_event(std::size_t event, std::vector<Notice>& notices) {
  check_event(event);
  const EventRow& row = EVENTS[event];
  if (row.kind == EventKind::Pickup) return;
  if (row.kind == EventKind::Tournament) {
    tournaments_won |= 1u << event;
  } else {
    special_cleared |= 1u << (event == 10 ? 6 : event - 11);
  }
  const auto boss = boss_row(event);
  std::optional<std::uint16_t> card;
  if (row.kind == EventKind::Tournament) {
    if (boss) card = boss_card(boss->player);
  } else if (event >= 10) {
    card = row.boss;
  }
  // Must stay ahead of the code that adds cards: the move is announced only while the card is
  // still missing, so adding the card first would suppress the notice.
  if (const auto move = boss_move(event); move && card && !holds(owned_cards, *card)) {
    notices.emplace_back(notice::BossMove{*move});
  }
  if (event >= 10 && card && *card >= 65 && *card <= 70 && !holds(owned_cards, *card)) {
    owned_cards.push_back(*card);
    notices.emplace_back(notice::JerseyCard{*card});
  }
  // Challenges without a row in BOSS_ROWS end here, which is why the jersey card is handled above.
  if (!boss) return;
  if (!holds(unlocked_players, boss->player)) {
    insert_sorted(unlocked_players, boss->player);
    notices.emplace_back(notice::RivalJoins{boss->player});
    // The tournament card is added only together with a newly unlocked player; if the player was
    // unlocked already, this call adds no card.
    if (row.kind == EventKind::Tournament && card && !holds(owned_cards, *card)) owned_cards.push_back(*card);
  }
  // Only teams above 28 are unlocked this way, which includes all the teams in BOSS_ROWS (40 to
  // 46).
  if (boss->team > 28 && !holds(unlocked_teams, boss->team)) {
    insert_sorted(unlocked_teams, boss->team);
    notices.emplace_back(notice::TeamUnlocked{boss->team});
  }
}

// For a tournament the players do not matter, only whether the stored bracket has been won, so
// this must be asked after play() has stored it. For the other kinds, one player from outside the
// crew is enough. An event out of range gives false here, not a panic.
bool Story::offers_update(std::size_t event, bool won, std::span<const std::uint16_t> players) const {
  if (event >= kEventsCount || !won) return false;
  if (EVENTS[event].kind == EventKind::Tournament) {
    return std::any_of(brackets.begin(), brackets.end(),
                       [&](const EventBracket& b) { return b.event == event && b.bracket.won(); });
  }
  return std::any_of(players.begin(), players.end(), [&](std::uint16_t p) { return !holds(crew, p); });
}

// Continues the stored bracket while it still has a match to play, and otherwise builds a new one
// without storing it. The seed depends only on the game counter and the event, so repeated calls
// before play() start from the same seed.
bracket::Bracket Story::tournament(std::size_t event) const {
  check_event(event);
  for (const EventBracket& b : brackets) {
    if (b.event != event) continue;
    if (!b.bracket.won() && b.bracket.current()) return b.bracket;
    break;
  }
  const EventRow& row = EVENTS[event];
  // The boss is requested only until the event is cleared; 0 and 255 in the table mean there is
  // none.
  const bool boss = row.boss != 0 && row.boss != 255 && !cleared(event);
  const std::uint32_t seed = (game * 2654435761u) ^ (static_cast<std::uint32_t>(event) << 20);
  return bracket::Bracket(static_cast<std::uint8_t>(2 * row.bracket), boss, row.boss, seed);
}

void Story::forfeit(std::size_t event) {
  check_event(event);
  std::erase_if(brackets, [&](const EventBracket& b) { return b.event == event; });
}

// Packs four flags, one in the lowest bit of each byte: school in bit 0, league in bit 8, legend
// in bit 16 and top in bit 24. With all of them set the value is 0x01010101. The reputation
// condition has no bit of its own and counts only towards top, where a stored career can meet it
// as well as the running one.
std::uint32_t Story::trophies() const {
  const bool school = school_trophy || (!school_user_selected && (school_completed & 0x3FFFFFF) == 0x3FFFFFF);
  const bool league = league_complete;
  const bool legend = legend_complete();
  const bool famous =
      reputation_level() == 5 ||
      std::any_of(careers.begin(), careers.end(), [](const auto& c) { return c && c->reputation > 54; });
  const bool top = legend && school && league && famous;
  return std::uint32_t{school} | std::uint32_t{league} << 8 | std::uint32_t{legend} << 16 |
         std::uint32_t{top} << 24;
}

std::vector<Notice> Story::trophy_rewards() {
  if ((trophies() >> 24) == 0) return {};
  // The card doubles as the record that the reward was given, so a second call returns no notices.
  if (std::find(owned_cards.begin(), owned_cards.end(), kTopTrophyCard) != owned_cards.end()) return {};
  owned_cards.push_back(kTopTrophyCard);
  unlock_player(kTopTrophyPlayer);
  if (std::find(unlocked_teams.begin(), unlocked_teams.end(), kTopTrophyTeam) == unlocked_teams.end()) {
    unlocked_teams.push_back(kTopTrophyTeam);  // appended, not sorted
  }
  return {notice::JerseyCard{kTopTrophyCard}, notice::BossMove{kTopTrophyMove},
          notice::CardUnlocked{kTopTrophyCard}};
}

void Story::own_cleared_cards() {
  // The cards in the order they are collected, each once: the running career's first, then the
  // stored careers' in slot order.
  std::vector<std::uint16_t> collected;
  auto collect = [&](const Career& c) {
    for (std::size_t e = 0; e < kEventsCount; ++e) {
      const auto card = cleared_card(c, e);
      if (card && std::find(collected.begin(), collected.end(), *card) == collected.end())
        collected.push_back(*card);
    }
  };
  // The running career goes first because collected keeps the first appearance, and missing cards
  // are appended to owned_cards in that order.
  collect(career());
  for (const auto& c : careers) {
    if (c) collect(*c);
  }
  if (collected.empty()) return;
  // One pass over owned_cards marks what is already there. Only the missing cards are then
  // appended, so existing entries keep their places and a second call adds nothing.
  std::vector<bool> owned(collected.size(), false);
  for (const std::uint16_t card : owned_cards) {
    const auto at = std::find(collected.begin(), collected.end(), card);
    if (at != collected.end()) owned[static_cast<std::size_t>(at - collected.begin())] = true;
  }
  for (std::size_t i = 0; i < collected.size(); ++i) {
    if (!owned[i]) owned_cards.push_back(collected[i]);
  }
}

}  // namespace kovo_sim::career::story
