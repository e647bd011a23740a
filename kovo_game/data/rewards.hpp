// Rewards and unlocks: the rules that turn play and purchases into reward cards, unlocked players
// and open courts; the names of the cards and the spelled codes of the cheat cards; the milestones
// a finished match earns; and a start-up repair of legend cards that lack their players. Free
// functions over the story and the disc's reward-card table; only the in-memory story is ever
// changed here (the save file is written by story::Save::store_now).
//
// Reward cards (the disc's card table), as these rules read them (each cell a signed 16-bit value):
//   cell  field        meaning
//   0     id           the card id; the story's owned cards hold these; a negative id is never
//                      granted by the pick-up or region rules
//   1     kind         CardKind (the record's `group`)
//   2     value        the kind's value (the record's `column2`), see CardKind
//   3     price        reward points (the record's `unlock`); 0 is a free card
//   4     (unused)
//   5     pickup_wins  pick-up wins after which the card is granted (the record's `column5`);
//                      0 or less: never
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/ecs/system.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"

namespace kovo_game::rewards {

using Notice = kovo_sim::career::story::Notice;

// What a card stands for (its `kind` cell) and what its value means:
//   KovoLegend         row 0..8 of LEGEND_TEAM_PLAYERS, every player of it unlocked
//   Legend             row 0..25 of LEGEND_PLAYERS, that one player unlocked
//   Court              row 0..10 of COURT_OF_CARD, that court opened (court 10 also switches a song)
//   Jersey             the jersey's number in the poster texts
//   DevelopmentPoints  the amount (100, 200, 300, 500 or 1000), bought for a created baller
//   Tip                the tip's number from 0
//   Cheat              the cheat's number 0..16
enum class CardKind : std::uint8_t {
  KovoLegend = 0,
  Legend = 1,
  Court = 2,
  Jersey = 3,
  DevelopmentPoints = 4,
  Tip = 5,
  Cheat = 6,
};
inline constexpr std::int16_t kCourtCard = static_cast<std::int16_t>(CardKind::Court);

// The eight My Rules game modes, in the modes-played byte's bit order (myrules::mode_of).
enum class GameMode : std::uint8_t {
  Normal = 0,
  TrickPointChallenge = 1,
  DunksOnly = 2,
  NoBrevantos = 3,
  LeagueScoring = 4,
  OldSchoolScoring = 5,
  BrevantoWins = 6,
  BackToBasics = 7,
};

// The cells of a card by name.
[[nodiscard]] inline std::int16_t kind(const kovo_assets::db::Card& c) { return c.group; }
[[nodiscard]] inline std::int16_t value(const kovo_assets::db::Card& c) { return c.column2; }
[[nodiscard]] inline std::int16_t price(const kovo_assets::db::Card& c) { return c.unlock; }
[[nodiscard]] inline std::int16_t pickup_wins(const kovo_assets::db::Card& c) { return c.column5; }

// --- Built-in tables (player ids are records of the disc's player table) ---

inline constexpr std::array<std::uint16_t, 13> kLegendTeamIds{151, 152, 153, 154, 155, 156, 157,
                                                              145, 147, 149, 148, 150, 146};
// The players of each legend-team card's value 0..8; row 2 is the five-player team.
inline constexpr std::array<std::span<const std::uint16_t>, 9> LEGEND_TEAM_PLAYERS{
    std::span(kLegendTeamIds).subspan(0, 1),  std::span(kLegendTeamIds).subspan(1, 1),
    std::span(kLegendTeamIds).subspan(2, 5),  std::span(kLegendTeamIds).subspan(7, 1),
    std::span(kLegendTeamIds).subspan(8, 1),  std::span(kLegendTeamIds).subspan(9, 1),
    std::span(kLegendTeamIds).subspan(10, 1), std::span(kLegendTeamIds).subspan(11, 1),
    std::span(kLegendTeamIds).subspan(12, 1)};
// The player of each legend card's value 0..25.
inline constexpr std::array<std::uint16_t, 26> LEGEND_PLAYERS{165, 164, 162, 163, 161, 166, 168, 173, 177,
                                                              179, 183, 176, 182, 180, 174, 171, 175, 170,
                                                              160, 159, 181, 169, 178, 172, 158, 167};
// The court of a court card's value 0..10: values 2 and 6 are exchanged, the others stand for
// themselves.
inline constexpr std::array<std::uint16_t, 11> COURT_OF_CARD{0, 1, 6, 3, 4, 5, 2, 7, 8, 9, 10};
// Each league region's legends team (a record of the disc's team table) and the court it opens.
struct RegionReward {
  std::uint16_t team = 0;
  std::uint16_t court = 0;
};
inline constexpr std::array<RegionReward, 5> LEAGUE_REGION_REWARDS{
    {{31, 7}, {32, 2}, {33, 8}, {34, 4}, {35, 1}}};

// The secret legend's card (the top trophy's and cheat 16's); milestone n owns card 46 + n.
inline constexpr std::uint16_t kSecretLegendCard = 34;
inline constexpr std::uint16_t kFirstMilestoneCard = 46;

// The players a card unlocks: a legend-team card's row, a legend card's player; none for any
// other kind or a value outside its table.
[[nodiscard]] std::span<const std::uint16_t> players_of(const kovo_assets::db::Card& card);

// --- Names ---

// The display name of any card from the lines of "poster.txt": legend teams line 52 + v, legends
// 61 + v, courts 41 + v, jerseys 94 + v (v the value, 0 when negative); development points lines
// 119..123 for 100, 200, 300, 500 and 1000; "Kovo Tip #n" and "Cheat Code #n" (n = v + 1). A line
// past the list, any other amount or kind gives "Reward #" and the card's id. An existing line is
// taken as it stands, even when empty.
[[nodiscard]] std::string card_name(std::span<const std::string> poster, const kovo_assets::db::Card& card);
// A cheat card's name and code: "<name>: hold L1, press Square, Circle, Square, Circle". Cheats
// 0..11 are named by line 27 + n of "common.txt" when it is there and not empty; the unlock
// cheats always by their own names, cheat 16 by the secret legend's record in `players`. Empty for
// any other card or a cheat number past 16.
[[nodiscard]] std::string cheat_info(std::span<const std::string> common,
                                     std::span<const kovo_assets::db::Player> players,
                                     const kovo_assets::db::Card& card);
[[nodiscard]] std::string cheat_info(const setup::Disc& disc, const kovo_assets::db::Card& card);

// --- Grants ---
// Each adds a card to the owned list at most once; owned cards and unlocked players only grow.
// Adding court 10's card runs the story's open_court_ten.

// An unlock cheat: 12 every court card, 13 every legend-team card, 14 every legend card, 15 every
// jersey card (each without card 34), 16 card 34 alone, whatever the price. A card not yet owned
// is added; a court card stops there. The players of every other selected card are unlocked,
// also of cards owned before. Other numbers do nothing.
void grant_cheat(story::Story& story, std::span<const kovo_assets::db::Card> cards, std::uint8_t number);
void grant_cheat(story::Story& story, const setup::Disc& disc, std::uint8_t number);

// Whether a court may be played: the first court card whose value (0..10) stands for it decides:
// free, or owned by the story. A court without such a card is always open.
[[nodiscard]] bool court_unlocked(const story::Story& story, std::span<const kovo_assets::db::Card> cards,
                                  std::size_t court);
[[nodiscard]] bool court_unlocked(const story::Story& story, const setup::Disc& disc, std::size_t court);

// The cards a won pick-up game grants (called after Story::win_pickup), in table order: each card
// with an id of 0 or more, a positive price and positive pickup_wins reached by the story's
// pick-up wins, not yet owned; of the legend-team cards only the first. Their players are
// unlocked.
[[nodiscard]] std::vector<std::uint16_t> pickup_rewards(story::Story& story,
                                                        std::span<const kovo_assets::db::Card> cards);

// The created ballers who may receive bought development points: every created baller
// (234 + slot), the running career's baller and each stored career's, ascending, no repeats.
[[nodiscard]] std::vector<std::uint16_t> development_recipients(const story::Story& story);
// Buys a development-points card for a recipient: its price taken from the reward points, its
// amount credited to him; the card is never owned. False, and nothing changes, for another kind,
// a negative price, an amount of 0 or less, a recipient not eligible or too few reward points.
bool buy_development(story::Story& story, const kovo_assets::db::Card& card, std::uint16_t recipient);

// The milestones a finished match earned, in the order found, each setting its bit: none for a
// demo, online or lesson match; 4 for a created baller with maxed skills; per human side (the
// seats' sides, side 0 without seats) 0 for 1,000,000 trick points, and when that side won 1 (a
// points game the other side never scored in), 2 (21 alley-oops), 3 (no block by the other side),
// 12 (20 blocks) and 13 (20 steals); 18 once all eight game modes have been played in free play.
// `free_play` marks the set-up's game mode in the story's modes-played byte (`feats`).
[[nodiscard]] std::vector<Notice> game_milestones(story::Story& story, const kovo_sim::World& world,
                                                  const game::Stats& stats, const setup::MatchSetup& setup,
                                                  std::uint8_t winner, bool lesson, bool free_play);
// Owns milestone n's card (46 + n) and gives its board line: "KOVO MILESTONE #<n + 1>: you've
// unlocked the throwback jersey of <card name>" (an empty name without such a card).
std::string grant_milestone(story::Story& story, std::span<const kovo_assets::db::Card> cards,
                            std::span<const std::string> poster, std::uint8_t number);
std::string grant_milestone(story::Story& story, const setup::Disc& disc, std::uint8_t number);
// A cleared city event's court card (the first court card of the event's court), when it is for
// sale and not owned yet: owned now, with its court-unlocked notice. None past event 16, for an
// event not cleared or an empty card table.
[[nodiscard]] std::optional<Notice> grant_event_court(story::Story& story,
                                                      std::span<const kovo_assets::db::Card> cards,
                                                      std::uint8_t event);
// A cleared league region's rewards: every court card of its court and every legend card whose
// player is on its legends team (ids of 0 or more): owned when for sale; a legend's player
// unlocked either way. Nothing past region 4, for a team past the team table or no cards.
void grant_league_region(story::Story& story, std::span<const kovo_assets::db::Card> cards,
                         std::span<const kovo_assets::db::Team> teams, std::uint8_t region);
void grant_league_region(story::Story& story, const setup::Disc& disc, std::uint8_t region);

// --- The start-up repair ---

// Unlocks every player of the owned legend-team and legend cards that is not unlocked yet, in
// table order. Gives how many players it unlocked.
std::size_t repair(story::Story& story, std::span<const kovo_assets::db::Card> cards);
// Update, any screen: once per run, in the first frame the disc exists, repairs the save's story
// (and marks the save changed).
void repair_card_unlocks(engine::OptRes<setup::Disc> disc, engine::OptResMut<story::Save> save,
                         engine::Local<bool> done);

}  // namespace kovo_game::rewards
