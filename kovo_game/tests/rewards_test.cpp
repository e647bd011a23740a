// The rewards rules: card names and cheat texts, unlock cheats, pick-up and development purchases,
// match milestones, event and region grants, and the start-up repair of legend cards.
#include "kovo_game/data/rewards.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "kovo_game/data/ballers.hpp"
#include "kovo_game/pages/play/myrules.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support.hpp"

namespace rewards_test {
namespace {

namespace rewards = kovo_game::rewards;
namespace career = kovo_sim::career::story;
using kovo_assets::db::Card;
using kovo_game::story::Story;
using Ids = std::vector<std::uint16_t>;

// Builds a card from the columns the rewards rules read: group holds the kind, column2 the value,
// unlock the price and column5 the pick-up wins needed. The defaults give a card that has a price
// and that pick-up wins do not grant.
Card card(std::int16_t id, std::int16_t kind, std::int16_t value, std::int16_t price = 100,
          std::int16_t pickup_wins = 0) {
  Card c;
  c.id = id;
  c.group = kind;
  c.column2 = value;
  c.unlock = price;
  c.column5 = pickup_wins;
  return c;
}

// "p0", "p1", ... for `count` lines.
std::vector<std::string> numbered(std::size_t count, char prefix) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < count; ++i) lines.push_back(fmt::format("{}{}", prefix, i));
  return lines;
}

// ---- Names ---------------------------------------------------------------------------------------

TEST(CardNames, ComeFromThePosterLinesByKindWithTheirFallbacks) {
  std::vector<std::string> poster = numbered(130, 'p');
  poster[45] = "";
  struct Case {
    Card card;
    std::string name;
  };
  // Kind 4 picks its line by the exact value, and 250 has none, so the id is used. Kinds 5 and 6
  // take no poster line: they print the value plus one, so 16 becomes #17.
  const std::vector<Case> cases{
      {card(7, 0, 2), "p54"},
      {card(7, 1, 25), "p86"},
      {card(7, 2, -3), "p41"},  // a negative value counts as 0
      {card(7, 2, 4), ""},      // an empty line stands as it is
      {card(7, 3, 1), "p95"},
      {card(7, 4, 100), "p119"},
      {card(7, 4, 500), "p122"},
      {card(7, 4, 1000), "p123"},
      {card(-12, 4, 250), "Reward #-12"},
      {card(7, 5, 0), "Kovo Tip #1"},
      {card(7, 6, 16), "Cheat Code #17"},
      {card(7, 7, 0), "Reward #7"},
      {card(7, -1, 0), "Reward #7"},
      {card(9, 3, 40), "Reward #9"},  // line 134 is past the list
  };
  for (const Case& c : cases)
    EXPECT_EQ(rewards::card_name(poster, c.card), c.name) << c.card.group << " " << c.card.column2;
  EXPECT_EQ(rewards::card_name({}, card(3, 0, 0)), "Reward #3");
}

TEST(CheatTexts, NameTheCheatAndSpellItsPressesInTypingOrder) {
  std::vector<std::string> common = numbered(40, 'c');
  common[32] = "Twos";
  EXPECT_EQ(rewards::cheat_info(common, {}, card(1, 6, 5)),
            "Twos: hold L1, press Circle, Circle, Square, Triangle");
  common[32] = "";
  EXPECT_EQ(rewards::cheat_info(common, {}, card(1, 6, 5)),
            "Easy 2 Pointers: hold L1, press Circle, Circle, Square, Triangle");
  EXPECT_EQ(rewards::cheat_info({}, {}, card(1, 6, 10)),
            "No Hud: hold L1, press Cross, Cross, Triangle, Triangle");
  // The unlock cheats keep their own names whatever the line says.
  EXPECT_EQ(rewards::cheat_info(common, {}, card(1, 6, 12)),
            "Unlock Courts: hold L1, press Square, Circle, Square, Circle");
  EXPECT_EQ(rewards::cheat_info(common, {}, card(1, 6, 16)),
            "Unlock Secret Legend: hold L1, press Circle, Square, Triangle, Cross");
  // Cheat 16 takes its name from player 167, so 168 entries is the shortest list that reaches it.
  // With no players the text says "Secret Legend".
  std::vector<kovo_assets::db::Player> players(168);
  players[167].firstName = "Ada";
  players[167].lastName = "Stone";
  EXPECT_EQ(rewards::cheat_info(common, players, card(1, 6, 16)),
            "Unlock Ada Stone: hold L1, press Circle, Square, Triangle, Cross");
  // Cheat 16 is the last with a text. A value past it, a negative value and a card of another kind
  // each give an empty text.
  EXPECT_EQ(rewards::cheat_info(common, {}, card(1, 6, 17)), "");
  EXPECT_EQ(rewards::cheat_info(common, {}, card(1, 6, -1)), "");
  EXPECT_EQ(rewards::cheat_info(common, {}, card(1, 5, 5)), "");
}

// ---- Unlock cheats and courts ----------------------------------------------------------------------

TEST(UnlockCheats, LegendsGrantEveryLegendCardButTheSecretOneAndUnlockTheirPlayers) {
  const std::vector<Card> cards{card(10, 1, 0),  card(11, 1, 1, 0), card(34, 1, 25),
                                card(12, 1, 30), card(13, 0, 0),    card(14, 1, 2)};
  Story s;
  // Card 14 is owned beforehand but its player 162 is not unlocked. The cheat must not add the
  // card twice, yet must still unlock the player.
  s.owned_cards = {14};
  rewards::grant_cheat(s, cards, 14);
  // Owned ids keep the order in which they were granted, so 14 stays in front; the unlocked
  // players come out in ascending order. Card 34, value 25, waits for cheat 16, which unlocks
  // player 167.
  EXPECT_EQ(s.owned_cards, (Ids{14, 10, 11, 12}));
  EXPECT_EQ(s.unlocked_players, (Ids{162, 164, 165}));  // value 30 has no player

  rewards::grant_cheat(s, cards, 16);
  EXPECT_EQ(s.owned_cards, (Ids{14, 10, 11, 12, 34}));
  EXPECT_EQ(s.unlocked_players, (Ids{162, 164, 165, 167}));

  rewards::grant_cheat(s, cards, 13);
  EXPECT_EQ(s.unlocked_players, (Ids{151, 162, 164, 165, 167}));

  const Story before = s;
  // 11 and 17 sit just outside the unlock cheats tested here, 12 to 16; such numbers must leave
  // the whole story as it was.
  for (const std::uint8_t n : {0, 11, 17, 255}) rewards::grant_cheat(s, cards, n);
  EXPECT_EQ(s, before);
}

TEST(UnlockCheats, CourtsOnASaveWithoutSettingsSwitchCourtTensSongOnce) {
  std::vector<Card> cards;
  for (std::int16_t v = 0; v <= 10; ++v) cards.push_back(card(static_cast<std::int16_t>(20 + v), 2, v));
  // A jersey card beside the eleven court cards: the count of 11 owned cards below shows that the
  // courts cheat passes it over.
  cards.push_back(card(40, 3, 0));
  Story s;
  ASSERT_FALSE(s.settings);
  rewards::grant_cheat(s, cards, 12);
  EXPECT_EQ(s.owned_cards.size(), 11u);
  ASSERT_TRUE(s.settings);
  kovo_sim::career::records::Settings expected;
  // The grant has to create the missing settings from their defaults and clear just bit 11 of the
  // songs. The same bit in story_flags marks that the switch was made.
  expected.song_bits &= ~0x800u;
  EXPECT_EQ(*s.settings, expected);
  EXPECT_EQ(s.story_flags, 0x800u);
  EXPECT_TRUE(s.unlocked_players.empty());

  s.story_flags = 0;  // the options took the mark over
  const Story before = s;
  // With the mark cleared first, a second switch would show up as a changed story. The court cards
  // are already owned, so neither the songs nor the mark may be touched again.
  rewards::grant_cheat(s, cards, 12);
  EXPECT_EQ(s, before);
  for (std::size_t court = 0; court <= 10; ++court) EXPECT_TRUE(rewards::court_unlocked(s, cards, court));
}

TEST(CourtRewards, OpenWithoutACardWhenFreeOrWhenOwned) {
  // Card values are not court numbers throughout: value 6 stands for court 2. That court stays
  // shut while its card has a price and is not owned, and the price of 0 opens court 3.
  const std::vector<Card> cards{card(20, 2, 6, 300), card(21, 2, 3, 0), card(22, 1, 4, 100)};
  Story s;
  EXPECT_FALSE(rewards::court_unlocked(s, cards, 2));  // value 6 is court 2
  EXPECT_TRUE(rewards::court_unlocked(s, cards, 3));
  EXPECT_TRUE(rewards::court_unlocked(s, cards, 4));  // only a legend card names value 4
  s.owned_cards = {20};
  EXPECT_TRUE(rewards::court_unlocked(s, cards, 2));
}

// ---- Pick-up rewards and development points ----------------------------------------------------

TEST(PickupRewards, GrantOneLegendTeamCardPerWinAndEveryOtherQualifyingCard) {
  const std::vector<Card> cards{
      card(1, 0, 0, 100, 3),  card(2, 1, 0, 100, 2), card(3, 0, 3, 100, 1),
      card(4, 1, 1, 100, 5),  card(5, 0, 4, 100, 2), card(6, 3, 0, 100, 0),  // never: no wins needed
      card(7, 3, 1, 0, 1),                                                   // never: free
      card(-8, 3, 2, 100, 1),                                                // never: negative id
      card(9, 3, 3, 100, 9),                                                 // not yet
  };
  Story s;
  s.pickup_wins = 5;
  // The legend team cards, kind 0, come one per call in list order, not by wins needed: card 1
  // needs 3 wins and still precedes card 3, which needs 1. Cards 2 and 4 are of another kind and
  // come together; card 4 needs exactly the 5 wins reached.
  EXPECT_EQ(rewards::pickup_rewards(s, cards), (Ids{1, 2, 4}));
  EXPECT_EQ(s.owned_cards, (Ids{1, 2, 4}));
  EXPECT_EQ(s.unlocked_players, (Ids{151, 164, 165}));
  // The win count stays at 5, so each further call hands out the next team card, 3 and then 5,
  // until none is left and the result is empty.
  EXPECT_EQ(rewards::pickup_rewards(s, cards), (Ids{3}));
  EXPECT_EQ(rewards::pickup_rewards(s, cards), (Ids{5}));
  EXPECT_EQ(rewards::pickup_rewards(s, cards), Ids{});
  EXPECT_EQ(s.unlocked_players, (Ids{145, 147, 151, 164, 165}));
}

TEST(DevelopmentPoints, GoToEligibleBallersOnlyAndAreNeverOwned) {
  Story s;
  s.ballers.resize(2);
  s.ballers[0].slot = 3;
  s.ballers[1].slot = 1;
  s.crew = {237};
  // Slots 1 and 3 are players 235 and 237. The current crew names 237 as well, which must not list
  // it twice, and the result is in ascending order.
  EXPECT_EQ(rewards::development_recipients(s), (Ids{235, 237}));
  career::Career stored;
  // Of this stored crew only 240 becomes a recipient; 7 does not.
  stored.crew = {240, 7};
  s.careers[4] = stored;
  s.careers[5] = career::Career{};  // no crew: no baller
  EXPECT_EQ(rewards::development_recipients(s), (Ids{235, 237, 240}));

  // 600 points cover the price of 400 but not 601. Each refusal below must leave both the points
  // and the credits alone, since they are checked only after the last one.
  s.reward_points = 600;
  const Card points = card(60, 4, 500, 400);
  EXPECT_FALSE(rewards::buy_development(s, points, 236));                 // not eligible
  EXPECT_FALSE(rewards::buy_development(s, card(61, 3, 500, 400), 235));  // not a development card
  EXPECT_FALSE(rewards::buy_development(s, card(62, 4, 0, 400), 235));
  EXPECT_FALSE(rewards::buy_development(s, card(63, 4, 500, -1), 235));
  EXPECT_FALSE(rewards::buy_development(s, card(64, 4, 500, 601), 235));  // too few points
  EXPECT_EQ(s.reward_points, 600u);
  EXPECT_TRUE(s.credits.empty());

  // The price leaves the reward points, 600 - 400 = 200, and the card's value of 500 is credited
  // to player 240. The card is not recorded as owned.
  EXPECT_TRUE(rewards::buy_development(s, points, 240));
  EXPECT_EQ(s.reward_points, 200u);
  EXPECT_EQ(s.points_for(240), 500u);
  EXPECT_TRUE(s.owned_cards.empty());
}

// ---- Match milestones -----------------------------------------------------------------------------

// A finished match of one person on side 0 against the computer, won by side 0 by 21 to 5; the
// computer blocked once.
struct Match {
  kovo_sim::World world = kovo_game_test::six_player_world();
  kovo_game::game::Stats stats = kovo_game::game::Stats::make(6);
  kovo_game::setup::MatchSetup setup;
  Story story;
  std::uint8_t winner = 0;

  // The defaults earn nothing by themselves: the 5 points of side 1 rule out the shut-out,
  // milestone 1, and its one block, at index 3, rules out milestone 3. Tests remove one of these
  // to earn a milestone.
  Match() {
    setup.seats.push_back({kovo_game::controls::Device::keyboard(), 0});
    world.goal_scores = {21, 5};
    stats.blocks = {0, 0, 0, 1, 0, 0};
  }
  // Updates the story of this match, so a second call on the same Match sees what the first one
  // recorded. Tests rely on that for the once-only rules and make a new Match for a fresh story.
  std::vector<career::Notice> milestones(bool lesson = false, bool free_play = true) {
    return rewards::game_milestones(story, world, stats, setup, winner, lesson, free_play);
  }
};

std::vector<career::Notice> numbers(std::initializer_list<std::uint8_t> ns) {
  std::vector<career::Notice> out;
  for (const std::uint8_t n : ns) out.emplace_back(career::notice::Milestone{n});
  return out;
}

TEST(MatchMilestones, ShutOutCountsOnlyInPointGames) {
  for (const std::uint8_t goal : {0, 1, 2}) {
    Match m;
    m.world.goal_scores[1] = 0;
    m.world.rules.goal = goal;
    EXPECT_EQ(m.milestones(), goal == 0 ? numbers({1}) : numbers({})) << int{goal};
  }
  // No block by the losing side earns milestone 3 even though it scored.
  Match m;
  m.stats.blocks = {4, 0, 0, 0, 0, 0};
  EXPECT_EQ(m.milestones(), numbers({3}));
  // Milestone n is kept as bit n, so earning 3 sets the value 8.
  EXPECT_EQ(m.story.milestones, 1u << 3);
  EXPECT_EQ(m.milestones(), numbers({}));  // each once per story
}

TEST(MatchMilestones, SideTotalsReachTheirThresholdsForTheWinningHumanSide) {
  Match m;
  m.world.teams[0].trick_points = 1000000;
  // Players 0 to 2 are side 0, so its alley-oops add up to 10 + 10 + 1 = 21.
  m.stats.alley_oops = {10, 10, 1, 30, 0, 0};
  m.stats.blocks = {20, 0, 0, 1, 0, 0};
  m.stats.steals = {5, 5};  // the third player is past the column: 10 steals
  EXPECT_EQ(m.milestones(), numbers({0, 2, 12}));
  // 19 + 1 = 20 steals earn milestone 13, which 10 did not. The earlier three are not reported
  // again because the story already holds them.
  m.stats.steals = {19, 1};
  EXPECT_EQ(m.milestones(), numbers({13}));

  // The losing human side still earns the trick-point milestone, nothing else.
  Match lost;
  lost.winner = 1;
  lost.world.teams[0].trick_points = 1000001;
  // With no block by side 0 and 20 steals for it, milestones 3 and 13 would be due if the winner
  // were human. Their absence shows that they depend on winning, while the trick points do not.
  lost.stats.blocks = {0, 0, 0, 0, 0, 0};
  lost.stats.steals = {20, 0, 0, 0, 0, 0};
  EXPECT_EQ(lost.milestones(), numbers({0}));

  // A computer side earns nothing; with no seats side 0 is the human side.
  Match computer;
  computer.winner = 1;
  computer.world.teams[1].trick_points = 2000000;
  computer.stats.blocks = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(computer.milestones(), numbers({}));
  computer.setup.seats.clear();
  computer.world.teams[0].trick_points = 1000000;
  EXPECT_EQ(computer.milestones(), numbers({0}));
}

TEST(MatchMilestones, LessonsDemosAndOnlineMatchesEarnNothingAndRecordNoMode) {
  for (int k = 0; k < 3; ++k) {
    Match m;
    // No block by the losing side and a million trick points would earn milestones 3 and 0 in an
    // ordinary match, so the empty result comes from the one flag set in each pass: demo, online
    // or lesson.
    m.stats.blocks = {0, 0, 0, 0, 0, 0};
    m.world.teams[0].trick_points = 1000000;
    m.setup.demo = k == 0;
    m.setup.online = k == 1;
    EXPECT_EQ(m.milestones(k == 2), numbers({})) << k;
    EXPECT_EQ(m.story.milestones, 0u);
    EXPECT_EQ(m.story.feats, 0);
  }
  // A career match earns the match milestones but records no game mode.
  Match m;
  m.stats.blocks = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(m.milestones(false, false), numbers({3}));
  EXPECT_EQ(m.story.feats, 0);
}

TEST(MatchMilestones, AllEightGameModesEarnMilestoneEighteenOnce) {
  Match m;
  for (std::uint32_t mode = 0; mode < 8; ++mode) {
    kovo_game::myrules::Edit edit;
    edit.mode = mode;
    edit.apply(m.setup.rules);
    // Milestone 18 depends on the mode being recognised from the rules, so the edit has to read
    // back as the mode it was made from.
    ASSERT_EQ(kovo_game::myrules::mode_of(m.setup.rules), mode);
    EXPECT_EQ(m.milestones(), mode == 7 ? numbers({18}) : numbers({})) << mode;
    // Each mode adds its own bit: after mode 2 the value is (2 << 2) - 1 = 7, and after mode 7 it
    // is 255, the full byte that earns the milestone.
    EXPECT_EQ(m.story.feats, (2u << mode) - 1) << mode;
  }
  EXPECT_EQ(m.milestones(), numbers({}));
  // A full byte with the bit clear earns it in the next match that counts, career or not.
  m.story.milestones = 0;
  // The lesson goes first because it must leave the bit clear; otherwise the career match after it
  // would have nothing to earn.
  EXPECT_EQ(m.milestones(true), numbers({}));
  EXPECT_EQ(m.milestones(false, false), numbers({18}));
}

TEST(MatchMilestones, AMaxedBallerEarnsMilestoneFourUntilItsCardIsOwned) {
  Match m;
  career::CreatedBaller b;
  b.skills = {91, 91, 91, 91, 91, 91, 85};
  m.story.ballers = {b};
  EXPECT_EQ(m.milestones(), numbers({4}));
  // The card id follows from the milestone number, since card 50 is granted even with an empty
  // card list. Without cards and poster lines only the jersey's name is missing, and the text ends
  // after "of ".
  EXPECT_EQ(rewards::grant_milestone(m.story, std::span<const Card>(), {}, 4),
            "KOVO MILESTONE #5: you've unlocked the throwback jersey of ");
  EXPECT_EQ(m.story.owned_cards, (Ids{50}));
  EXPECT_EQ(m.milestones(), numbers({}));

  // The editor set the bit when it committed the baller; the card is still missing.
  Match edited;
  edited.story.milestones = 1u << 4;
  edited.story.ballers = {b};
  EXPECT_EQ(edited.milestones(), numbers({4}));
  EXPECT_EQ(edited.story.milestones, 1u << 4);
  // Owning card 50 is what ends the notices here. The milestone bit was set from the start and did
  // not hold the notice back.
  rewards::grant_milestone(edited.story, std::span<const Card>(), {}, 4);
  EXPECT_EQ(edited.milestones(), numbers({}));
}

TEST(MaxSkills, NeedEveryLevelFiveAndOneTopLevel) {
  struct Case {
    std::array<std::uint8_t, 7> skills;
    bool maxed;
  };
  // The cases sit on the edges: 81 is enough for level five and 80 is not, 91 is enough for the
  // top level and 90 is not. The low skill is tried first and last, so a check that skips either
  // end fails.
  for (const Case& c : {Case{{90, 90, 90, 90, 90, 90, 90}, false}, Case{{98, 81, 81, 81, 81, 81, 81}, true},
                        Case{{81, 81, 81, 81, 81, 81, 91}, true}, Case{{80, 98, 98, 98, 98, 98, 98}, false},
                        Case{{98, 98, 98, 98, 98, 98, 80}, false}}) {
    career::CreatedBaller b;
    b.skills = c.skills;
    EXPECT_EQ(kovo_game::ballers::max_skills(b), c.maxed) << int{c.skills[0]} << " " << int{c.skills[6]};
  }
}

// ---- Milestone, event and region grants ---------------------------------------------------------

TEST(MilestoneGrant, OwnsTheCardOnceAndNamesItsJersey) {
  std::vector<std::string> poster = numbered(130, 'p');
  poster[99] = "Jim Tall";
  const std::vector<Card> cards{card(50, 3, 5), card(50, 3, 6)};
  Story s;
  // The second pass must return the same text but leave the card owned once.
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(rewards::grant_milestone(s, cards, poster, 4),
              "KOVO MILESTONE #5: you've unlocked the throwback jersey of Jim Tall");
  EXPECT_EQ(s.owned_cards, (Ids{50}));
}

TEST(EventCourts, EventTenOpensItsCourtAndSwitchesTheSongOnce) {
  std::vector<Card> cards;
  for (std::int16_t v = 0; v <= 10; ++v) cards.push_back(card(static_cast<std::int16_t>(20 + v), 2, v));
  Story s;
  EXPECT_EQ(rewards::grant_event_court(s, cards, 10), std::nullopt);  // not cleared
  // Event 10 counts as cleared through bit 6 of special_cleared, while events 2 and 3 in the next
  // test use bits 2 and 3 of tournaments_won.
  s.special_cleared = 1u << 6;
  EXPECT_EQ(rewards::grant_event_court(s, cards, 10), career::Notice(career::notice::CourtUnlocked{10}));
  EXPECT_EQ(s.owned_cards, (Ids{30}));
  ASSERT_TRUE(s.settings);
  EXPECT_EQ(s.settings->song_bits & 0x800u, 0u);
  EXPECT_EQ(s.story_flags, 0x800u);
  // Clearing the mark lets the comparison below catch a repeated song switch. The three calls then
  // cover an owned court card, an event past the last one, 16, and an empty card list.
  s.story_flags = 0;
  const Story before = s;
  EXPECT_EQ(rewards::grant_event_court(s, cards, 10), std::nullopt);
  EXPECT_EQ(rewards::grant_event_court(s, cards, 17), std::nullopt);
  EXPECT_EQ(rewards::grant_event_court(s, {}, 10), std::nullopt);
  EXPECT_EQ(s, before);
}

TEST(EventCourts, AnOwnedOrFreeCourtCardGrantsNothing) {
  // Event 2 plays court 3 and event 3 court 2 (card value 6).
  Story s;
  s.tournaments_won = (1u << 2) | (1u << 3);
  // Card 1 shares value 3 with court 3's card but is a legend card and must not be taken for it.
  // Cards 26 and 27 both name court 2, and a grant gives only the first.
  const std::vector<Card> cards{card(1, 1, 3), card(23, 2, 3, 0), card(26, 2, 6), card(27, 2, 6)};
  EXPECT_EQ(rewards::grant_event_court(s, cards, 2), std::nullopt);  // free
  s.owned_cards = {26};
  EXPECT_EQ(rewards::grant_event_court(s, cards, 3), std::nullopt);  // the first card of court 2 is owned
  EXPECT_EQ(s.owned_cards, (Ids{26}));
  s.owned_cards.clear();
  EXPECT_EQ(rewards::grant_event_court(s, cards, 3), career::Notice(career::notice::CourtUnlocked{2}));
  EXPECT_EQ(s.owned_cards, (Ids{26}));
}

TEST(EventCourts, TheTablesAgreeWithTheCityEventsAndLeagueRegions) {
  // Listed by event number: event 2 is on court 3 and event 3 on court 2, and events 11 to 16
  // return to earlier courts.
  const std::array<std::uint16_t, 17> courts{0, 1, 3, 2, 4, 7, 6, 8, 5, 9, 10, 1, 3, 2, 7, 8, 5};
  for (std::size_t e = 0; e < courts.size(); ++e) EXPECT_EQ(career::EVENTS[e].court, courts[e]) << e;
  for (std::size_t r = 0; r < rewards::LEAGUE_REGION_REWARDS.size(); ++r) {
    // Team and court of a region stand in both tables, so a change to one has to be made in the
    // other as well.
    EXPECT_EQ(rewards::LEAGUE_REGION_REWARDS[r].team, career::REGIONS[r].boss) << r;
    EXPECT_EQ(rewards::LEAGUE_REGION_REWARDS[r].court, career::REGIONS[r].court) << r;
  }
}

TEST(RegionGrants, OwnTheRegionsCourtAndLegendsAndUnlockFreeLegendsWithoutOwningThem) {
  std::vector<kovo_assets::db::Team> teams(32);
  teams[31].players = {165, 150, 163};  // region 0's legends team; region 0 opens court 7
  const std::vector<Card> cards{
      card(1, 2, 7),     // court 7
      card(2, 1, 0, 0),  // player 165, free
      card(3, 1, 3),     // player 163, owned before
      card(4, 1, 1),     // player 164: not on the team
      card(-5, 2, 7),    // a negative id never takes part
      card(6, 2, 8),     // court 8
      card(7, 3, 7),     // a jersey
      card(8, 1, 26),    // past the legends
  };
  Story s;
  s.owned_cards = {3};
  rewards::grant_league_region(s, cards, teams, 0);
  // The court card is added behind the card already owned. Free card 2 unlocks player 165 without
  // being owned, and card 3 unlocks 163 although it was owned before.
  EXPECT_EQ(s.owned_cards, (Ids{3, 1}));
  EXPECT_EQ(s.unlocked_players, (Ids{163, 165}));
  // Court 7 has no song to switch, unlike court 10, so no settings are created.
  EXPECT_FALSE(s.settings);

  Story none;
  rewards::grant_league_region(none, cards, teams, 5);
  rewards::grant_league_region(none, cards, teams, 1);  // team 32 is past the table
  rewards::grant_league_region(none, {}, teams, 0);
  EXPECT_EQ(none, Story{});
}

// ---- The start-up repair -------------------------------------------------------------------------

TEST(Repair, UnlocksTheOwnedLegendCardsPlayersWithoutRepeats) {
  const std::vector<Card> cards{card(1, 0, 2), card(2, 1, 4), card(3, 1, 5), card(4, 2, 0), card(5, 1, 99)};
  Story s;
  // Card 1 is a team card and stands for players 153 to 157; card 2 stands for 161. The court card
  // 4 and card 5 with value 99 unlock no one, and card 3 is not owned.
  s.owned_cards = {1, 2, 4, 5};
  s.unlocked_players = {155, 161};
  // Counts only players newly unlocked: of the six, 155 and 161 were there already, which leaves
  // 4. A second run therefore finds 0.
  EXPECT_EQ(rewards::repair(s, cards), 4u);
  EXPECT_EQ(s.unlocked_players, (Ids{153, 154, 155, 156, 157, 161}));
  EXPECT_EQ(rewards::repair(s, cards), 0u);
}

TEST(Repair, RunsInTheFirstFrameWithTheDiscAndNeverAgain) {
  engine::App app;
  kovo_game_test::core_app(app, 0.25);
  Story s;
  s.owned_cards = {2};
  kovo_game::story::Save save;
  save.story = s;
  // The local save keeps its owned card and its empty unlock list, so the same value can be put in
  // again at the end as a save that still lacks its player.
  app.insert_resource(save);
  app.add_systems(engine::Update, rewards::repair_card_unlocks);
  // A frame without the disc must not use up the single run, or the repair in the next frame would
  // not happen.
  app.update();  // no disc yet
  EXPECT_TRUE(app.world().resource<kovo_game::story::Save>().story.unlocked_players.empty());

  kovo_game::setup::Disc disc = kovo_game_test::empty_disc();
  disc.cards = {card(2, 1, 4)};
  app.insert_resource(std::move(disc));
  app.update();
  EXPECT_EQ(app.world().resource<kovo_game::story::Save>().story.unlocked_players, (Ids{161}));

  // A save put in later is left as it is.
  app.insert_resource(save);
  // Card 2 is owned and the disc is present, so a second run would unlock player 161 again; the
  // empty list shows that the system did not repeat its work.
  app.update();
  EXPECT_TRUE(app.world().resource<kovo_game::story::Save>().story.unlocked_players.empty());
}

}  // namespace
}  // namespace rewards_test
