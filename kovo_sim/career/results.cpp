// The parts of a match's results that the save and the pages rely on: the event's tournament
// bracket, the trophies and their reward, and the cards of cleared events.
#include <algorithm>
#include <bitset>
#include <string>

#include "base/panic.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_sim::career::story {

const std::array<BossRow, 7> BOSS_ROWS{{
    {2, 145, 40},
    {3, 147, 42},
    {5, 149, 44},
    {7, 148, 43},
    {8, 146, 41},
    {9, 150, 45},
    {10, 158, 46},
}};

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

void check_event(std::size_t event) {
  if (event >= kEventsCount) throw kovo_base::Panic("city event " + std::to_string(event) + " past event 16");
}

constexpr std::uint16_t kTopTrophyCard = 34;
constexpr std::uint16_t kTopTrophyPlayer = 167;
constexpr std::uint16_t kTopTrophyTeam = 34;
constexpr std::uint8_t kTopTrophyMove = 44;

// The card a cleared event gives: a challenge's jersey card, a tournament's boss card.
std::optional<std::uint16_t> cleared_card(const Career& c, std::size_t event) {
  const EventRow& row = EVENTS[event];
  if (!c.cleared(event)) return std::nullopt;
  if (row.kind == EventKind::Challenge && row.boss >= 65 && row.boss <= 70) return row.boss;
  if (row.kind == EventKind::Tournament) {
    if (const auto boss = boss_row(event)) return boss_card(boss->player);
  }
  return std::nullopt;
}

}  // namespace

bracket::Bracket Story::tournament(std::size_t event) const {
  check_event(event);
  for (const EventBracket& b : brackets) {
    if (b.event != event) continue;
    if (!b.bracket.won() && b.bracket.current()) return b.bracket;
    break;
  }
  const EventRow& row = EVENTS[event];
  const bool boss = row.boss != 0 && row.boss != 255 && !cleared(event);
  const std::uint32_t seed = (game * 2654435761u) ^ (static_cast<std::uint32_t>(event) << 20);
  return bracket::Bracket(static_cast<std::uint8_t>(2 * row.bracket), boss, row.boss, seed);
}

void Story::forfeit(std::size_t event) {
  check_event(event);
  std::erase_if(brackets, [&](const EventBracket& b) { return b.event == event; });
}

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
  collect(career());
  for (const auto& c : careers) {
    if (c) collect(*c);
  }
  if (collected.empty()) return;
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
