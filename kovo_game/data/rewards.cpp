/*
 * Turns cleared events, won games, cheats and purchases into owned reward cards, unlocked players
 * and open courts, by scanning the disc's card table and changing the story passed in. A card goes
 * from its cells to the static tables that give its players or its court, and from there to the
 * grant. Ownership is added through one helper that reports whether the card was new, so effects
 * that must happen once hang on its answer. Milestones take two steps: the finished match sets
 * bits and returns notices, and a separate call then owns the card and words the line. The
 * overloads taking the disc only pick out its tables and forward.
 */
#include "kovo_game/data/rewards.hpp"

#include <algorithm>
#include <string_view>

#include "kovo_game/data/ballers.hpp"
#include "kovo_game/data/cheats.hpp"
#include "kovo_game/data/modes.hpp"
#include "kovo_sim/career/unlocks.hpp"

#include <fmt/format.h>

namespace kovo_game::rewards {

namespace {

using kovo_assets::db::Card;
namespace notice = kovo_sim::career::story::notice;

// Bounds the event number before it indexes the story's EVENTS table.
constexpr std::size_t kCityEvents = 17;
constexpr std::uint8_t kCourtTen = 10;
// Milestone 4's card is 46 + 4 = 50, the card that decides whether its bit counts.
constexpr std::uint8_t kMaxedMilestone = 4;
constexpr std::uint8_t kAllModesMilestone = 18;
constexpr std::uint32_t kMillionTricks = 1000000;

// Compares as the signed 16-bit cell, so a kind outside the enum matches nothing instead of being
// cast into it.
bool is(const Card& c, CardKind k) { return kind(c) == static_cast<std::int16_t>(k); }

// A linear search, because the owned list is kept in the order cards were gained and is not
// sorted.
bool owns(const story::Story& story, std::uint16_t id) {
  return std::find(story.owned_cards.begin(), story.owned_cards.end(), id) != story.owned_cards.end();
}
// A negative id wraps here (-1 becomes 65535), so rules that must skip such cards test the sign of
// card.id before calling this.
std::uint16_t id_of(const Card& c) { return static_cast<std::uint16_t>(c.id); }

// Adds the card to the owned list when absent; true when it was added.
bool own(story::Story& story, std::uint16_t id) {
  if (owns(story, id)) return false;
  story.owned_cards.push_back(id);
  return true;
}

// The court of a court card, none for another kind or a value outside 0..10.
std::optional<std::uint16_t> court_of(const Card& c) {
  // The range is tested on the signed value before the cast to an index. Value 2 gives court 6 and
  // value 6 gives court 2.
  if (!is(c, CardKind::Court) || value(c) < 0 || value(c) >= std::ssize(COURT_OF_CARD)) return std::nullopt;
  return COURT_OF_CARD[static_cast<std::size_t>(value(c))];
}

void unlock_all(story::Story& story, std::span<const std::uint16_t> players) {
  for (const std::uint16_t p : players) story.unlock_player(p);
}

// A line of a text list, none past its end.
const std::string* line(std::span<const std::string> lines, std::size_t i) {
  // The pointer looks into the caller's list and is good only while that list lives unchanged.
  return i < lines.size() ? &lines[i] : nullptr;
}

std::string_view button_name(cheats::Button b) {
  switch (b) {
    case cheats::Button::Circle:
      return "Circle";
    case cheats::Button::Square:
      return "Square";
    case cheats::Button::Triangle:
      return "Triangle";
    case cheats::Button::Cross:
      return "Cross";
  }
  return "";
}

}  // namespace

// The spans look into the static tables, so they outlive the card. A legend-team card of value 2
// gives the five ids 153 to 157; a legend card of value 0 gives the single id 165.
std::span<const std::uint16_t> players_of(const Card& card) {
  const std::int16_t v = value(card);
  if (is(card, CardKind::KovoLegend) && v >= 0 && v < std::ssize(LEGEND_TEAM_PLAYERS))
    return LEGEND_TEAM_PLAYERS[static_cast<std::size_t>(v)];
  if (is(card, CardKind::Legend) && v >= 0 && v < std::ssize(LEGEND_PLAYERS))
    return std::span(LEGEND_PLAYERS).subspan(static_cast<std::size_t>(v), 1);
  return {};
}

// ---- Names ---------------------------------------------------------------------------------------

std::string card_name(std::span<const std::string> poster, const Card& card) {
  const std::size_t v = static_cast<std::size_t>(std::max<std::int16_t>(value(card), 0));
  std::optional<std::size_t> at;
  switch (kind(card)) {
    case 0:
      at = 52 + v;
      break;
    case 1:
      at = 61 + v;
      break;
    case 2:
      at = 41 + v;
      break;
    case 3:
      at = 94 + v;
      break;
    case 4:
      // Development points switch on the raw amount, since the amounts are not consecutive; an
      // unlisted one leaves the line unset and falls through to the numbered name.
      switch (value(card)) {
        case 100:
          at = 119;
          break;
        case 200:
          at = 120;
          break;
        case 300:
          at = 121;
          break;
        case 500:
          at = 122;
          break;
        case 1000:
          at = 123;
          break;
        default:
          break;
      }
      break;
    case 5:
      return fmt::format("Kovo Tip #{}", v + 1);
    case 6:
      return fmt::format("Cheat Code #{}", v + 1);
    default:
      break;
  }
  if (at) {
    if (const std::string* text = line(poster, *at)) return *text;
  }
  return fmt::format("Reward #{}", card.id);
}

std::string cheat_info(std::span<const std::string> common, std::span<const kovo_assets::db::Player> players,
                       const Card& card) {
  // The bound on the table's size also makes the narrowing of the value to 8 bits lossless.
  if (!is(card, CardKind::Cheat) || value(card) < 0 || value(card) >= std::ssize(cheats::CHEATS)) return {};
  const auto number = static_cast<std::uint8_t>(value(card));
  std::string name;
  if (number < 12) {
    if (const std::string* text = line(common, 27 + std::size_t{number}); text != nullptr && !text->empty())
      name = *text;
  }
  // Reached with an empty name for cheats 12 and up, and for a lower one whose page line is
  // missing or blank.
  if (name.empty()) name = cheats::name_of(number, players);
  std::string text = name + ": hold L1, press ";
  // Searched by number rather than indexed, so the order of the cheat table does not matter; the
  // first match supplies the code.
  for (const cheats::Cheat& c : cheats::CHEATS) {
    if (c.number != number) continue;
    const auto buttons = cheats::Cheat::button_sequence(c.code);
    for (std::size_t k = 0; k < buttons.size(); ++k) {
      if (k > 0) text += ", ";
      text += button_name(buttons[k]);
    }
    break;
  }
  return text;
}

std::string cheat_info(const setup::Disc& disc, const Card& card) {
  return cheat_info(disc.pages.common, disc.players, card);
}

// ---- Grants --------------------------------------------------------------------------------------

void grant_cheat(story::Story& story, std::span<const Card> cards, std::uint8_t number) {
  // Stays empty for cheat 16, which the loop reads as "the secret card alone"; unknown numbers
  // return before the loop.
  std::optional<CardKind> selected;
  switch (number) {
    case 12:
      selected = CardKind::Court;
      break;
    case 13:
      selected = CardKind::KovoLegend;
      break;
    case 14:
      selected = CardKind::Legend;
      break;
    case 15:
      selected = CardKind::Jersey;
      break;
    case 16:
      break;
    default:
      return;
  }
  for (const Card& card : cards) {
    const bool secret = id_of(card) == kSecretLegendCard;
    // With a kind selected, other kinds and the secret card are skipped; without one, everything
    // but the secret card is.
    if (selected ? (!is(card, *selected) || secret) : !secret) continue;
    // own() must stay first in this condition: it is what adds a selected card of any kind. A
    // court card owned before falls through harmlessly, since it has no players.
    if (own(story, id_of(card)) && is(card, CardKind::Court)) {
      if (court_of(card) == kCourtTen) kovo_sim::career::story::open_court_ten(story);
      continue;
    }
    unlock_all(story, players_of(card));
  }
}

void grant_cheat(story::Story& story, const setup::Disc& disc, std::uint8_t number) {
  grant_cheat(story, disc.cards, number);
}

bool court_unlocked(const story::Story& story, std::span<const Card> cards, std::size_t court) {
  for (const Card& card : cards) {
    // An optional without a court never equals a number, so cards of other kinds are passed over
    // here.
    if (court_of(card) != court) continue;
    return price(card) == 0 || owns(story, id_of(card));
  }
  return true;
}

bool court_unlocked(const story::Story& story, const setup::Disc& disc, std::size_t court) {
  return court_unlocked(story, disc.cards, court);
}

std::vector<std::uint16_t> pickup_rewards(story::Story& story, std::span<const Card> cards) {
  std::vector<std::uint16_t> granted;
  bool legend_team = false;
  for (const Card& card : cards) {
    // The sign tests come before the cast below, where a pick-up count of -1 would turn into
    // 4294967295 wins.
    if (card.id < 0 || pickup_wins(card) <= 0 || price(card) <= 0) continue;
    if (story.pickup_wins < static_cast<std::uint32_t>(pickup_wins(card)) || owns(story, id_of(card)))
      continue;
    // Checked after the ownership test, so a legend team owned earlier does not use up this call's
    // one place. With 10 wins and two unowned teams due at 5 and 10, the first in the table comes
    // now and the second at the next call.
    if (legend_team && is(card, CardKind::KovoLegend)) continue;
    own(story, id_of(card));
    if (is(card, CardKind::KovoLegend)) legend_team = true;
    unlock_all(story, players_of(card));
    granted.push_back(id_of(card));
  }
  return granted;
}

// The result must stay sorted, because buy_development looks the recipient up with a binary
// search.
std::vector<std::uint16_t> development_recipients(const story::Story& story) {
  std::vector<std::uint16_t> ids;
  for (const auto& baller : story.ballers)
    ids.push_back(static_cast<std::uint16_t>(kovo_sim::career::story::kFirstCreatedPlayer + baller.slot));
  // The leader is often a created baller already in the list; the sort and unique below drop the
  // repeat.
  if (!story.crew.empty()) ids.push_back(story.crew.front());
  for (const auto& career : story.careers) {
    if (career && !career->crew.empty()) ids.push_back(career->crew.front());
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

bool buy_development(story::Story& story, const Card& card, std::uint16_t recipient) {
  // Both signs are checked before the casts to unsigned below; a negative price would otherwise
  // become an enormous one.
  if (!is(card, CardKind::DevelopmentPoints) || price(card) < 0 || value(card) <= 0) return false;
  const std::vector<std::uint16_t> recipients = development_recipients(story);
  if (!std::binary_search(recipients.begin(), recipients.end(), recipient)) return false;
  // The points are spent and credited in this one call, whose answer is passed on; nothing in the
  // story has been touched before it.
  return story.spend_reward_points_for(recipient, static_cast<std::uint32_t>(price(card)),
                                       static_cast<std::uint32_t>(value(card)));
}

std::vector<Notice> game_milestones(story::Story& story, const kovo_sim::World& world,
                                    const game::Stats& stats, const setup::MatchSetup& setup,
                                    std::uint8_t winner, bool lesson, bool free_play) {
  std::vector<Notice> found;
  if (setup.demo || setup.online || lesson) return found;
  // The bit is tested and set together with the notice, so two human sides reaching the same mark
  // in one match give a single notice.
  const auto earn = [&](std::uint8_t n) {
    const std::uint32_t bit = 1u << n;
    if ((story.milestones & bit) != 0) return;
    story.milestones |= bit;
    found.emplace_back(notice::Milestone{n});
  };

  std::array<bool, 2> human{};
  for (const auto& seat : setup.seats) {
    // A seat whose side is not 0 or 1 is ignored, which also keeps the write inside the array.
    if (seat.side < human.size()) human[seat.side] = true;
  }
  if (setup.seats.empty()) human[0] = true;

  // The created-player editor sets milestone 4's bit itself when it commits a maxed baller, so the
  // console never granted its card; here the bit counts only once card 50 is owned too.
  const bool maxed = std::any_of(story.ballers.begin(), story.ballers.end(),
                                 [](const auto& b) { return ballers::max_skills(b); });
  const std::uint32_t maxed_bit = 1u << kMaxedMilestone;
  const bool maxed_owned = owns(story, kFirstMilestoneCard + kMaxedMilestone);
  // Runs when the milestone is due and not both marked and owned. With the bit set but card 50
  // missing it passes, and it passes again after each counted match until the card is owned.
  if ((maxed || (story.milestones & maxed_bit) != 0) &&
      !((story.milestones & maxed_bit) != 0 && maxed_owned)) {
    // earn() returns early on a set bit, so the bit is cleared first to let the notice through.
    story.milestones &= ~maxed_bit;
    earn(kMaxedMilestone);
  }

  // A side's sum of a per-player column; a player past the column counts 0.
  const auto side_sum = [&](const std::vector<std::uint32_t>& column, std::size_t side) {
    // Summed in 64 bits so that adding 32-bit counters cannot wrap.
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < world.players.size(); ++i) {
      if (world.players[i].team == side && i < column.size()) sum += column[i];
    }
    return sum;
  };
  for (std::size_t t = 0; t < 2; ++t) {
    if (!human[t]) continue;
    const std::size_t other = 1 - t;
    // Stands before the winner test, so a losing human side can earn it too.
    if (world.teams[t].trick_points >= kMillionTricks) earn(0);
    if (t != winner) continue;
    if (world.rules.goal == 0 && world.goal_scores[other] == 0) earn(1);
    if (side_sum(stats.alley_oops, t) >= 21) earn(2);
    if (side_sum(stats.blocks, other) == 0) earn(3);
    if (side_sum(stats.blocks, t) >= 20) earn(12);
    if (side_sum(stats.steals, t) >= 20) earn(13);
  }

  if (free_play) story.feats |= static_cast<std::uint8_t>(1u << mode_of(setup.rules));
  // Tested outside the free-play branch: a story whose eight bits are already full but lacks the
  // milestone earns it after any counted match.
  if (story.feats == 0xFF) earn(kAllModesMilestone);
  return found;
}

std::string grant_milestone(story::Story& story, std::span<const Card> cards,
                            std::span<const std::string> poster, std::uint8_t number) {
  // Milestone 4 owns card 50 and is shown as #5. The card is owned even when the table has no such
  // record, and a repeated call only gives the text again.
  const auto id = static_cast<std::uint16_t>(kFirstMilestoneCard + number);
  own(story, id);
  std::string name;
  for (const Card& card : cards) {
    if (id_of(card) == id) {
      name = card_name(poster, card);
      break;
    }
  }
  return fmt::format("KOVO MILESTONE #{}: you've unlocked the throwback jersey of {}", number + 1, name);
}

std::string grant_milestone(story::Story& story, const setup::Disc& disc, std::uint8_t number) {
  return grant_milestone(story, disc.cards, disc.pages.poster, number);
}

std::optional<Notice> grant_event_court(story::Story& story, std::span<const Card> cards,
                                        std::uint8_t event) {
  // The range test must come first, as the event number is then used to ask the story and to index
  // EVENTS.
  if (event >= kCityEvents || !story.cleared(event) || cards.empty()) return std::nullopt;
  const std::uint16_t court = kovo_sim::career::story::EVENTS[event].court;
  const auto card =
      std::find_if(cards.begin(), cards.end(), [&](const Card& c) { return court_of(c) == court; });
  // own() comes last because it changes the story: a missing or free card stops before it, and an
  // owned one yields no second notice.
  if (card == cards.end() || price(*card) == 0 || !own(story, id_of(*card))) return std::nullopt;
  if (event == kCourtTen) kovo_sim::career::story::open_court_ten(story);
  return notice::CourtUnlocked{court};
}

void grant_league_region(story::Story& story, std::span<const Card> cards,
                         std::span<const kovo_assets::db::Team> teams, std::uint8_t region) {
  if (region >= LEAGUE_REGION_REWARDS.size() || cards.empty()) return;
  // Region 1, for example, gives team 32 and court 2, and the card that stands for court 2 has
  // value 6.
  const RegionReward reward = LEAGUE_REGION_REWARDS[region];
  if (reward.team >= teams.size()) return;
  const auto& team = teams[reward.team].players;
  for (const Card& card : cards) {
    if (card.id < 0) continue;
    const bool court = court_of(card) == reward.court;
    // Left empty for every other kind, so a legend-team card cannot match through its players and
    // a court card unlocks nobody below.
    const std::span<const std::uint16_t> legend =
        is(card, CardKind::Legend) ? players_of(card) : std::span<const std::uint16_t>();
    const bool legend_here =
        !legend.empty() && std::find(team.begin(), team.end(), legend.front()) != team.end();
    if (!court && !legend_here) continue;
    // A free card is not added to the owned list, yet a free legend's player is still unlocked
    // after this.
    if (price(card) != 0 && own(story, id_of(card)) && court_of(card) == kCourtTen)
      kovo_sim::career::story::open_court_ten(story);
    unlock_all(story, legend);
  }
}

void grant_league_region(story::Story& story, const setup::Disc& disc, std::uint8_t region) {
  grant_league_region(story, disc.cards, disc.teams, region);
}

// ---- The start-up repair -------------------------------------------------------------------------

std::size_t repair(story::Story& story, std::span<const Card> cards) {
  std::size_t unlocked = 0;
  for (const Card& card : cards) {
    if (!owns(story, id_of(card))) continue;
    for (const std::uint16_t p : players_of(card)) {
      const auto& list = story.unlocked_players;
      // The player is looked up first so that only new unlocks are counted; a second run over the
      // same story therefore gives 0.
      if (std::find(list.begin(), list.end(), p) != list.end()) continue;
      story.unlock_player(p);
      ++unlocked;
    }
  }
  return unlocked;
}

void repair_card_unlocks(engine::OptRes<setup::Disc> disc, engine::OptResMut<story::Save> save,
                         engine::Local<bool> done) {
  // Waits until both the disc and the save exist; the flag is set only after that, so early frames
  // without them do not use up the single run.
  if (!disc || !save || *done) return;
  *done = true;
  repair(save->story, disc->cards);
}

}  // namespace kovo_game::rewards
