/*
 * Checks how a Story behaves as one record: a running career held live in its own fields, stored
 * copies of careers in numbered slots, and data shared between careers such as points, cards and
 * created players. The cases set fields directly, call a few methods and compare either single
 * fields or the whole record with a copy taken before. The whole-record comparison shows that a
 * refused or repeated call wrote nothing. The same event numbers, 0 to 16, run through the
 * clearing, opening, bracket, card and trophy cases, so a change to the event table reaches many
 * of them.
 */
#include "kovo_sim/career/story.hpp"

#include <algorithm>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/career/unlocks.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::career::story {
namespace story_test {
namespace {

using Ids = std::vector<std::uint16_t>;

// --- The record ---------------------------------------------------------------------------------

Story running_story() {
  // Nearly every value here differs from its default, so a career field lost on the way through
  // career() and set_career() shows up as an inequality.
  Story s;
  s.crew = {234, 5, 6, 7, 8, 9};
  s.crew_team = {"Gulls", "Harbor", 3};
  s.brackets.push_back({2, bracket::Bracket(0, true, 40, 77)});
  s.game = 12;
  s.wins = 4;
  s.losses = 2;
  s.special_cleared = 0x41;
  s.tournaments_won = 1u << 3;
  s.reputation = -7;
  s.boosts = {1, -2, 3, -4, 5, -6, 7, -8, 9};
  s.nickname = 40;
  s.has_nickname = true;
  s.nickname_flag = 1;
  s.event_points[16] = 200;
  s.development_points = 9;  // shared, never part of a career
  return s;
}

TEST(StoryRecord, ANewStoryIsEmptyWithTheLessonRewardOpen) {
  const Story s;
  EXPECT_FALSE(s.active_career);
  EXPECT_TRUE(std::none_of(s.careers.begin(), s.careers.end(), [](const auto& c) { return c.has_value(); }));
  EXPECT_EQ(s.school.reward_open, 1);
  EXPECT_FALSE(s.settings);
  EXPECT_TRUE(s.crew.empty());
}

TEST(StoryRecord, SetCareerOfCareerChangesNothingAndMovesOnlyCareerFields) {
  Story s = running_story();
  const Story before = s;
  s.set_career(s.career());
  EXPECT_EQ(s, before);

  Career other;
  other.crew = {235};
  other.game = 99;
  // Loading replaces the whole career, including fields the new one leaves at their defaults. The
  // team name and the bracket from running_story() must therefore vanish, while the shared pool
  // keeps its 9 points.
  s.set_career(other);
  EXPECT_EQ(s.career(), other);
  EXPECT_EQ(s.development_points, 9u);
  EXPECT_FALSE(s.crew_team.is_set());
  EXPECT_TRUE(s.brackets.empty());
}

// --- City events --------------------------------------------------------------------------------

TEST(CityEvents, AFreshCareerShowsZeroOneAndElevenAndOpensOnlyZero) {
  const Story s;
  // Visible and open are separate states: events 1 and 11 are shown from the start but stay locked
  // until something else is cleared.
  for (std::size_t e = 0; e < kEventsCount; ++e) {
    const bool shown = e == 0 || e == 1 || e == 11;
    EXPECT_EQ(s.visible(e), shown) << e;
    EXPECT_EQ(s.open(e), e == 0) << e;
  }
}

TEST(CityEvents, ClearingByKind) {
  Story s;
  // Event 0 clears on reaching its target, not on passing it: 14 points fall short and 15 are
  // enough.
  s.event_points[0] = 14;
  EXPECT_FALSE(s.cleared(0));
  s.event_points[0] = 15;
  EXPECT_TRUE(s.cleared(0));
  s.event_points[11] = 255;  // challenges never clear by points
  EXPECT_FALSE(s.cleared(11));
  // Bits of special_cleared don't follow event numbers directly. Bit 0 stands for event 11, bit 2
  // for 13 and bit 5 for 16, while bit 6 goes back to event 10.
  s.special_cleared = 1u << 0 | 1u << 6;
  EXPECT_TRUE(s.cleared(11));
  EXPECT_TRUE(s.cleared(10));
  // Tournament bits, by contrast, use the event number itself, so bit 9 is event 9.
  s.tournaments_won = 1u << 9;
  EXPECT_TRUE(s.cleared(9));
  EXPECT_FALSE(s.cleared(2));
  // Event 1 cleared opens event 11.
  s.event_points[1] = 20;
  EXPECT_TRUE(s.open(11));
  EXPECT_FALSE(s.legend_complete());
  // Valid events end at 16, and these queries panic beyond that instead of answering false.
  EXPECT_THROW((void)s.cleared(17), kovo_base::Panic);
  EXPECT_THROW((void)s.open(17), kovo_base::Panic);
}

TEST(CityEvents, ReputationLevelsAndOverallPoints) {
  Story s;
  struct Case {
    std::int16_t reputation;
    std::uint8_t level;
  };
  // The rows fit reputation divided by 11 and held to 0 through 5: 10 gives 0, 21 gives 1, 54
  // gives 4 and 55 gives 5. The two int16 extremes check that both ends clamp without overflow.
  for (const Case& c : {Case{-11, 0}, Case{-10, 0}, Case{10, 0}, Case{11, 1}, Case{21, 1}, Case{54, 4},
                        Case{55, 5}, Case{200, 5}, Case{-32768, 0}, Case{32767, 5}}) {
    s.reputation = c.reputation;
    EXPECT_EQ(s.reputation_level(), c.level) << c.reputation;
  }
  s.reputation = 33;
  s.event_points.fill(255);
  // Reputation 33 is level 3 and adds 30, ten per level, so the sum is 4335 + 30 = 4365. It must
  // be added in a type wider than the byte-sized event points, and it isn't capped at
  // overall_total().
  EXPECT_EQ(s.overall_points(), 17u * 255 + 30);
  EXPECT_EQ(overall_total(), 500u);
}

TEST(CityEvents, CitiesAndTheirEvents) {
  const std::array<std::uint8_t, 17> cities{0, 1, 0, 2, 0, 3, 0, 5, 4, 0, 0, 1, 0, 2, 3, 5, 4};
  for (std::size_t e = 0; e < 17; ++e) EXPECT_EQ(city_of(e), cities[e]) << e;
  // An event out of range reports city 0 rather than panicking, so a result of 0 doesn't prove
  // that the event exists.
  EXPECT_EQ(city_of(17), 0);
  EXPECT_EQ(city_of(1000), 0);
  // The order within a city is part of the result and isn't ascending: 12 follows 0, and 10 comes
  // before 9.
  EXPECT_EQ(city_events(0), (std::vector<std::uint8_t>{0, 12, 2, 4, 6, 10, 9}));
  EXPECT_EQ(city_events(5), (std::vector<std::uint8_t>{15, 7}));
  EXPECT_TRUE(city_events(6).empty());
}

TEST(CityEvents, EventRulesAreTheHouseRulesOfTheirRow) {
  rules::Rules base;
  base.setup_word = 0x01020304;
  base.setup_byte = 9;
  const rules::Rules sixteen = event_rules(16, base);
  EXPECT_EQ(sixteen, rules::Rules::from_setup(6, 2, 1, 0, base));
  EXPECT_EQ(sixteen.goal, 2);
  EXPECT_EQ(sixteen.goal_detail, 2);  // Brevanto Wins at level 2
  EXPECT_EQ(sixteen.shot_clock_seconds, 24.0f);
  const rules::Rules three = event_rules(3, base);
  EXPECT_EQ(three, rules::Rules::from_setup(0, 2, 21, 0, base));
  // For event 3 the third setup argument, 21, comes out as the target score.
  EXPECT_EQ(three.target, 21);
  EXPECT_EQ(event_rules(11, base), rules::Rules::from_setup(1, 2, 250000, 0, base));
  EXPECT_EQ(event_rules(13, base), rules::Rules::from_setup(2, 1, 12, 0, base));
  EXPECT_THROW((void)event_rules(17, base), kovo_base::Panic);
}

// --- Careers, crew and created players ----------------------------------------------------------

TEST(Careers, StartingACareerStoresTheRunningOne) {
  Story s;
  ASSERT_TRUE(s.start_career(0, 234));
  // These wins exist only in the live fields until the next start_career() writes them back to
  // slot 0 and resets the live career.
  s.wins = 5;
  ASSERT_TRUE(s.start_career(3, 236));
  EXPECT_EQ(s.active_career, 3);
  ASSERT_TRUE(s.careers[0]);
  EXPECT_EQ(s.careers[0]->wins, 5u);
  EXPECT_EQ(s.careers[3]->crew, (Ids{236}));
  EXPECT_EQ(s.crew, (Ids{236}));
  EXPECT_EQ(s.wins, 0u);
  // Slots run from 0 to 9, so 10 is refused.
  EXPECT_FALSE(s.start_career(10, 237));
}

TEST(Careers, SwitchingAndReadingBackSlots) {
  Story s;
  ASSERT_TRUE(s.start_career(0, 234));
  ASSERT_TRUE(s.start_career(1, 235));
  const Story before = s;
  // An empty slot and a slot out of range must both be refused before the running career is
  // stored; otherwise the comparison with the earlier copy would fail.
  EXPECT_FALSE(s.switch_career(5));
  EXPECT_FALSE(s.switch_career(10));
  EXPECT_EQ(s, before);
  s.wins = 3;
  // The running slot reads back live; its stored copy is older.
  EXPECT_EQ(s.career_at(1)->wins, 3u);
  EXPECT_EQ(s.careers[1]->wins, 0u);
  ASSERT_TRUE(s.switch_career(1));  // switching to itself stores and reloads
  EXPECT_EQ(s.careers[1]->wins, 3u);
  EXPECT_EQ(s.wins, 3u);
  ASSERT_TRUE(s.switch_career(0));
  EXPECT_EQ(s.crew, (Ids{234}));
  EXPECT_FALSE(s.career_at(4));
  EXPECT_FALSE(s.career_at(12));
  s.reputation = 22;
  s.event_points[0] = 15;
  // Standing is read from the live fields for the running slot: 15 event points plus 20 for
  // reputation level 2 (22 / 11) give 35.
  EXPECT_EQ(s.career_standing(0), (Story::Standing{35, false}));
  EXPECT_FALSE(s.career_standing(7));
}

TEST(Careers, UpdateTeamAndStarters) {
  Story s;
  EXPECT_FALSE(s.update_team(1, 5));  // no crew
  s.crew = {234, 1};
  // A position past the end of a short crew appends, so position 4 on a crew of two puts player 9
  // at index 2 and leaves no gap.
  EXPECT_TRUE(s.update_team(4, 9));
  EXPECT_EQ(s.crew, (Ids{234, 1, 9}));
  // Three refusals: player 9 is already in the crew, position 0 belongs to the career's own
  // player, and position 5 lies beyond the five places.
  EXPECT_FALSE(s.update_team(2, 9));
  EXPECT_FALSE(s.update_team(0, 7));
  EXPECT_FALSE(s.update_team(5, 7));
  EXPECT_TRUE(s.update_team(1, 7));
  EXPECT_EQ(s.crew, (Ids{234, 7, 9}));

  struct Case {
    Ids crew;
    std::size_t position;
    Ids after;
  };
  const Ids five{10, 11, 12, 13, 14};
  // The first three places are the starters. A starter at position 1 or 2 moves to the back and
  // the rest close up, so position 1 turns 10 11 12 13 14 into 10 12 13 14 11. A bench player at 3
  // or 4 swaps with index 2. Position 0, position 5 and a crew without a bench change nothing.
  for (const Case& c : {Case{{10, 11, 12}, 1, {10, 11, 12}}, Case{five, 1, {10, 12, 13, 14, 11}},
                        Case{five, 2, {10, 11, 13, 14, 12}}, Case{five, 4, {10, 11, 14, 13, 12}},
                        Case{five, 3, {10, 11, 13, 12, 14}}, Case{five, 0, five}, Case{five, 5, five},
                        Case{{10, 11, 12, 13}, 1, {10, 12, 13, 11}}}) {
    s.crew = c.crew;
    s.toggle_starter(c.position);
    EXPECT_EQ(s.crew, c.after) << "position " << c.position;
  }
}

TEST(Careers, SixthMenOnePerTeamAndPlayerKeptSorted) {
  Story s;
  s.join_team(7, 240);
  s.join_team(5, 238);
  s.join_team(9, 236);
  EXPECT_EQ(s.sixth_men, (std::vector<SixthMan>{{5, 238}, {7, 240}, {9, 236}}));
  // One call settles two conflicts: 240 replaces 238 on team 5 and also gives up its old place on
  // team 7. The list stays sorted by team.
  s.join_team(5, 240);
  EXPECT_EQ(s.sixth_men, (std::vector<SixthMan>{{5, 240}, {9, 236}}));
  EXPECT_EQ(s.sixth_man(5), 240);
  EXPECT_FALSE(s.sixth_man(7));
  s.leave_team(236);
  EXPECT_EQ(s.sixth_men, (std::vector<SixthMan>{{5, 240}}));
}

TEST(CreatedBaller, OutfitRowAndWornWardrobe) {
  CreatedBaller b;
  b.build = 2;
  b.clothing = 5;  // row 4 of build 2
  b.clothing_variant = 7;
  b.shoes = 2;
  EXPECT_EQ(b.outfit_row(), 4);
  // The first word has one bit per outfit row. The second has three bits per row, so the same
  // variant lands on bit 14 for row 4 and on bit 2 for row 0. Shoes 2 set bit 10 of the third
  // word, and shoes 0 set bit 0.
  EXPECT_EQ(b.worn_wardrobe(), (cab::Wardrobe{1u << 4, 1u << (2 + 12), 1u << 10}));
  b.build = 9;  // row 5's list
  b.clothing = 4;
  EXPECT_EQ(b.outfit_row(), 8);
  b.clothing = 60;
  b.shoes = 0;
  // Row 0 is also the answer when nothing matches, so outfit_row() alone can't tell whether
  // clothes are worn. Clothing 60 adds no clothing bits, while 53 below gives the same row and
  // does add them.
  EXPECT_EQ(b.outfit_row(), 0);
  EXPECT_EQ(b.worn_wardrobe(), (cab::Wardrobe{0, 0, 1}));
  b.clothing = 53;  // not in the list: row 0, still worn
  EXPECT_EQ(b.worn_wardrobe(), (cab::Wardrobe{1, 1u << 2, 1}));
}

TEST(CreatedBaller, AssignInSlotPadsUnlocksAndRefusesRepeats) {
  CreatedBaller b;
  // The arguments are list, slot and move. The first assignment fills the six layup slots with
  // 255, the empty marker, before writing 17 at index 2, and also records 17 as unlocked.
  ASSERT_TRUE(b.assign_in_slot(0, 2, 17));
  EXPECT_EQ(b.layups, (std::vector<std::uint8_t>{255, 255, 17, 255, 255, 255}));
  EXPECT_EQ(b.unlocked_moves, (std::vector<std::uint8_t>{17}));
  EXPECT_FALSE(b.assign_in_slot(0, 4, 17));
  // A repeat is refused only within the same list, so 17 may also be a dunk. It is already
  // unlocked and isn't recorded twice.
  EXPECT_TRUE(b.assign_in_slot(1, 10, 17));
  EXPECT_EQ(b.dunks.size(), 11u);
  EXPECT_EQ(b.unlocked_moves.size(), 1u);
  // Layup slots end at 5, the empty marker can't be assigned as a move, and there is no list 3.
  EXPECT_FALSE(b.assign_in_slot(0, 6, 3));
  EXPECT_FALSE(b.assign_in_slot(2, 0, 255));
  EXPECT_FALSE(b.assign_in_slot(3, 0, 3));
  EXPECT_TRUE(b.owns(17));
  // Ownership also counts moves sitting in a slot, so 17 survives the loss of its unlock entry.
  b.unlocked_moves.clear();
  EXPECT_TRUE(b.owns(17));
  EXPECT_FALSE(b.owns(18));
}

// --- Points, purchases and unlocks --------------------------------------------------------------

TEST(Points, CreditingHandsOverThePool) {
  Story s;
  s.development_points = 40;
  // Crediting moves the whole shared pool to the player along with the new points: 40 + 10 = 50,
  // leaving the pool at 0. The next player credited therefore gets just the 5 points given.
  s.credit_baller(236, 10);
  EXPECT_EQ(s.development_points, 0u);
  EXPECT_EQ(s.credits, (std::vector<Credit>{{236, 50}}));
  s.credit_baller(234, 5);
  EXPECT_EQ(s.credits, (std::vector<Credit>{{234, 5}, {236, 50}}));
  // Only 5 below the 32-bit maximum, so adding 10 must stop at the maximum instead of wrapping
  // round to 4.
  s.credits = {{234, 4294967290u}};
  s.credit_baller(234, 10);
  EXPECT_EQ(s.credits[0].points, 4294967295u);
  EXPECT_EQ(s.points_for(234), 4294967295u);
  s.development_points = 3;
  EXPECT_EQ(s.points_for(234), 4294967295u);
  // Available points are credit plus pool, so a player with no credit entry still sees the 3 in
  // the pool.
  EXPECT_EQ(s.points_for(240), 3u);
  EXPECT_EQ(s.star_points(), 3u);
  s.credit_star(4);  // no crew: into the pool
  EXPECT_EQ(s.development_points, 7u);
}

TEST(Points, SpendingNeedsCreditAndPool) {
  Story s;
  s.credits = {{235, 50}};
  s.development_points = 20;
  // Credit and pool are summed before paying: 50 + 20 - 60 leaves 10, kept as credit, and the pool
  // is emptied. With a pool of 5 the sum is 55, so the same price is refused and nothing is
  // touched.
  EXPECT_TRUE(s.spend_baller(235, 60));
  EXPECT_EQ(s.credits, (std::vector<Credit>{{235, 10}}));
  EXPECT_EQ(s.development_points, 0u);
  s.credits = {{235, 50}};
  s.development_points = 5;
  const Story before = s;
  EXPECT_FALSE(s.spend_baller(235, 60));
  EXPECT_EQ(s, before);
  // Paying from the pool alone still creates a credit entry for 237, holding 0.
  EXPECT_TRUE(s.spend_baller(237, 5));  // the pool alone covers it
  EXPECT_EQ(s.credits, (std::vector<Credit>{{235, 50}, {237, 0}}));
}

TEST(Points, RewardPointsBuyCardsOnce) {
  Story s;
  s.crew = {234};
  s.reward_points = 300;
  EXPECT_TRUE(s.spend_reward_points(100, 25));
  EXPECT_EQ(s.credits, (std::vector<Credit>{{234, 25}}));
  // After the first purchase 200 points remain, one short of the price of 201.
  EXPECT_FALSE(s.spend_reward_points_for(236, 201, 1));
  EXPECT_TRUE(s.spend_reward_points_for(236, 50, 1));
  EXPECT_EQ(s.reward_points, 150u);

  // The arguments are card, price, kind and value. Kind 0 unlocks the player given as value, and
  // unlocking a player brings team 29 with it.
  EXPECT_TRUE(s.buy(12, 150, 0, 200));
  EXPECT_EQ(s.reward_points, 0u);
  EXPECT_EQ(s.owned_cards, (Ids{12}));
  EXPECT_EQ(s.unlocked_players, (Ids{200}));
  EXPECT_EQ(s.unlocked_teams, (Ids{29}));
  s.reward_points = 1000;
  // A card already owned is refused even at price 0, and one point too few is enough to refuse a
  // new card.
  EXPECT_FALSE(s.buy(12, 0, 0, 201));
  EXPECT_FALSE(s.buy(13, 1001, 0, 201));

  // The song-switch card gives default settings with that song off, and marks it.
  EXPECT_TRUE(s.buy(20, 10, 1, 10));
  ASSERT_TRUE(s.settings);
  EXPECT_EQ(s.settings->song_bits, 0u);
  EXPECT_EQ(s.story_flags, 0x800u);
  EXPECT_TRUE(s.buy(21, 10, 1, 11));
  EXPECT_EQ(s.owned_cards, (Ids{12, 20, 21}));
}

TEST(Points, OpeningCourtTenSwitchesOnlyItsSongOffInKeptSettings) {
  Story s;
  s.settings = kovo_sim::career::records::Settings{};
  // Starting with all bits set makes the one cleared bit visible: 0xFFFFFFFF without 0x800 is
  // 0xFFFFF7FF. The second call below would turn the song back on if the bit were toggled rather
  // than cleared.
  s.settings->song_bits = 0xFFFFFFFFu;
  s.settings->level = 2;
  s.story_flags = 0x1u;
  open_court_ten(s);
  EXPECT_EQ(s.settings->song_bits, 0xFFFFF7FFu);
  EXPECT_EQ(s.settings->level, 2);
  EXPECT_EQ(s.story_flags, 0x801u);
  open_court_ten(s);
  EXPECT_EQ(s.settings->song_bits, 0xFFFFF7FFu);
  EXPECT_EQ(s.story_flags, 0x801u);
}

TEST(Points, UnlockingKeepsPlayersSortedAndAppendsTeam29Once) {
  Story s;
  // Team 40 is already there to show that teams keep the order they were gained in, with 29 after
  // 40, whereas players are sorted.
  s.unlocked_teams = {40};
  s.unlock_player(200);
  s.unlock_player(150);
  s.unlock_player(200);
  EXPECT_EQ(s.unlocked_players, (Ids{150, 200}));
  EXPECT_EQ(s.unlocked_teams, (Ids{40, 29}));
}

TEST(Points, PickupWinsPayByDifficultyAndSaturate) {
  Story s;
  EXPECT_EQ(s.win_pickup(0), 50u);
  EXPECT_EQ(s.win_pickup(1), 100u);
  // Difficulties above 2 pay the same as 2, here 150, which brings the total to 50 + 100 + 150 =
  // 300.
  EXPECT_EQ(s.win_pickup(5), 150u);
  EXPECT_EQ(s.reward_points, 300u);
  EXPECT_EQ(s.pickup_wins, 3u);
  // There is room for 15 more points, so a win worth 150 has to saturate. The win counter is
  // already at its maximum and must stay there.
  s.reward_points = 0xFFFFFFF0;
  s.pickup_wins = 0xFFFFFFFF;
  s.win_pickup(2);
  EXPECT_EQ(s.reward_points, 0xFFFFFFFFu);
  EXPECT_EQ(s.pickup_wins, 0xFFFFFFFFu);
}

// --- Tournaments, trophies and cleared cards ----------------------------------------------------

TEST(Tournament, ANewBracketIsSeededFromTheGameCounterAndTheEvent) {
  Story s;
  s.game = 1;
  const bracket::Bracket b = s.tournament(2);
  // The seed is the game counter times 0x9E3779B1 (2654435761 in decimal), XORed with the event
  // number shifted left by 20. The same game and event therefore always give the same bracket, and
  // changing either gives a different seed.
  EXPECT_EQ(b.seed, 0x9E3779B1u ^ (2u << 20));
  EXPECT_EQ(b, bracket::Bracket(0, true, 40, 0x9E3779B1u ^ (2u << 20)));
  s.tournaments_won = 1u << 2;  // cleared: no boss any more
  EXPECT_EQ(s.tournament(2), bracket::Bracket(0, false, 40, 0x9E3779B1u ^ (2u << 20)));
  EXPECT_EQ(s.tournament(7).shape, 4);

  // A bracket still being played is returned; a finished one is replaced.
  s.game = 5;
  bracket::Bracket going(0, true, 40, 3);
  s.brackets = {{2, going}};
  EXPECT_EQ(s.tournament(2), going);
  going.record(0, 1);
  s.brackets = {{2, going}};
  EXPECT_EQ(s.tournament(2).seed, (5u * 2654435761u) ^ (2u << 20));
  s.brackets.push_back({5, going});
  // Forfeiting drops the entry of the named event and leaves event 5's bracket in place.
  s.forfeit(2);
  ASSERT_EQ(s.brackets.size(), 1u);
  EXPECT_EQ(s.brackets[0].event, 5);
  EXPECT_THROW((void)s.tournament(17), kovo_base::Panic);
}

Story all_cleared() {
  Story s;
  // Three fields together cover all 17 events: six tournaments by event number, seven special bits
  // for events 10 to 16, and points for 0, 1, 4 and 6. An event added to the table needs its place
  // here, or legend_complete() would fail.
  s.tournaments_won = 1u << 2 | 1u << 3 | 1u << 5 | 1u << 7 | 1u << 8 | 1u << 9;
  s.special_cleared = 0x7F;
  for (const std::size_t e : {0, 1, 4, 6}) s.event_points[e] = static_cast<std::uint8_t>(EVENTS[e].target);
  return s;
}

TEST(Trophies, PackTheFourFlags) {
  Story s = all_cleared();
  EXPECT_TRUE(s.legend_complete());
  EXPECT_EQ(s.trophies(), 0x00010000u);
  // Each trophy is a flag in its own byte: lessons lowest, then league, then legend, with the top
  // one highest. The mask has 26 bits, one per lesson from 0 to 25.
  s.school_completed = 0x3FFFFFF;
  s.league_complete = true;
  EXPECT_EQ(s.trophies(), 0x00010101u);
  s.careers[4] = Career{};
  // Level 5 starts at 55, and any stored career can supply it as well as the running one.
  s.careers[4]->reputation = 55;
  EXPECT_EQ(s.trophies(), 0x01010101u);
  s.careers[4]->reputation = 54;
  s.reputation = 55;
  EXPECT_EQ(s.trophies(), 0x01010101u);
  // The top flag depends on the other three, so losing the lesson flag takes it away too:
  // 0x01010101 becomes 0x00010100. The separate school_trophy brings both back.
  s.school_user_selected = true;  // the lesson bits are a user's now
  EXPECT_EQ(s.trophies(), 0x00010100u);
  s.school_trophy = true;
  EXPECT_EQ(s.trophies(), 0x01010101u);
}

TEST(Trophies, TheTopTrophyRewardIsGrantedOnce) {
  Story s = all_cleared();
  s.school_trophy = true;
  s.league_complete = true;
  s.reputation = 60;
  s.unlocked_teams = {46};
  // The order of the notices is compared as well. In the team list 29 comes before 34, because
  // unlocking player 167 adds 29 first.
  const std::vector<Notice> want{notice::JerseyCard{34}, notice::BossMove{44}, notice::CardUnlocked{34}};
  EXPECT_EQ(s.trophy_rewards(), want);
  EXPECT_EQ(s.unlocked_players, (Ids{167}));
  EXPECT_EQ(s.unlocked_teams, (Ids{46, 29, 34}));
  EXPECT_TRUE(std::count(s.owned_cards.begin(), s.owned_cards.end(), 34) == 1);
  // Asking again must give no notices and leave the record equal, so callers may repeat the check
  // without paying out twice.
  const Story once = s;
  EXPECT_TRUE(s.trophy_rewards().empty());
  EXPECT_EQ(s, once);
  Story none;
  EXPECT_TRUE(none.trophy_rewards().empty());
}

TEST(ClearedCards, EveryCareerOwnsItsClearedEventsCardsInOrder) {
  Story s;
  s.tournaments_won = 1u << 3;            // boss 147: card 4
  s.special_cleared = 1u << 2 | 1u << 6;  // event 13: card 67; event 10 gives none
  s.careers[2] = Career{};
  s.careers[2]->tournaments_won = 1u << 2 | 1u << 3;  // card 3, and 4 again
  s.careers[0] = Career{};
  s.careers[0]->special_cleared = 1u << 5;  // event 16: card 70
  // Card 67 is owned beforehand, so event 13 must not add it again. New cards are appended from
  // the running career first and then by slot number: 4, then 70 from slot 0, then 3 from slot 2.
  s.owned_cards = {67, 99};
  s.own_cleared_cards();
  EXPECT_EQ(s.owned_cards, (Ids{67, 99, 4, 70, 3}));
  s.own_cleared_cards();
  EXPECT_EQ(s.owned_cards, (Ids{67, 99, 4, 70, 3}));
}

TEST(BossTables, RowsAndCards) {
  EXPECT_EQ(boss_row(10)->player, 158);
  EXPECT_EQ(boss_row(10)->team, 46);
  EXPECT_FALSE(boss_row(4));
  EXPECT_EQ(boss_card(146), 8);
  // Event 10 has a boss, player 158, but no card for him, so having a boss row doesn't imply a
  // card.
  EXPECT_FALSE(boss_card(158));
  EXPECT_TRUE(is_league_roster(Ids{1, 2, 3}));
  // A league roster needs three different ids: a repeat fails, and so do two players.
  EXPECT_FALSE(is_league_roster(Ids{5, 9, 5}));
  EXPECT_FALSE(is_league_roster(Ids{1, 2}));
}

// --- Lessons ------------------------------------------------------------------------------------

TEST(Lessons, SchoolProgressTakesThePassedBitsFromTheCompletedMask) {
  Story s;
  // Bit 8 marks a lesson as passed and is rebuilt from school_completed. Lesson 0 isn't in the
  // mask and drops from 12 to 4, while lesson 1 is and goes from 3 to 11. Pages keep their own 8.
  s.school.lessons[0] = 8 | 4;
  s.school.lessons[1] = 3;
  s.school.pages[2] = 8;
  s.school_completed = 1u << 1 | 1u << 25;
  const records::SchoolProgress p = s.school_progress();
  EXPECT_EQ(p.lessons[0], 4);
  EXPECT_EQ(p.lessons[1], 11);
  EXPECT_EQ(p.lessons[25], 8);
  EXPECT_EQ(p.pages[2], 8);
  EXPECT_EQ(p.completed(), 1u << 1 | 1u << 25);
  EXPECT_TRUE(p.failed());
}

// --- Repair against the roster ------------------------------------------------------------------

CreatedBaller baller(std::uint8_t slot, std::string name = {}) {
  // A created player's id is 234 plus the slot: slot 0 is 234 and slot 3 is 237.
  CreatedBaller b;
  b.slot = slot;
  b.first_name = std::move(name);
  return b;
}

TEST(Sanitize, AStoryThatFitsIsUnchanged) {
  Story s;
  s.ballers = {baller(0), baller(3)};
  s.crew = {234, 5, 237};
  s.unlocked_players = {1, 237};
  s.unlocked_teams = {29, 34};
  s.league_roster = {1, 2, 3};
  s.credits = {{234, 5}};
  s.sixth_men = {{28, 237}};
  s.created_teams = {CreatedTeam{"a", "b", {234, 1, 2, 3, 4}, 0}};
  s.ballers[0].dunks = {255, 3};
  const Story before = s;
  // The arguments are the limits for players, teams and moves, and the result counts repairs. The
  // 255 in the dunk list lies above the move limit of 100 but passes as an empty slot.
  EXPECT_EQ(s.sanitize(300, 47, 100), 0u);
  EXPECT_EQ(s, before);
}

TEST(Sanitize, RepeatedSlotsKeepTheFirstAndTheirIdsStayValid) {
  Story s;
  s.ballers = {baller(3, "first"), baller(3, "second"), baller(12)};
  s.crew = {237, 246};
  s.credits = {{237, 1}, {246, 2}};
  // Team 29 can't have a sixth man although the team limit is 40, while 28 passes in the case
  // above.
  s.sixth_men = {{4, 237}, {5, 246}, {29, 237}};
  s.careers[1] = Career{};
  s.careers[1]->crew = {246, 237};
  // Id 237 is above the player limit of 200 and stays valid only because a baller in slot 3
  // remains. Slot 12 is dropped, and every reference to 246 goes with it. Credits, sixth men and
  // stored careers are repaired without being counted.
  EXPECT_EQ(s.sanitize(200, 40, 100), 3u);  // two ballers and one crew entry
  ASSERT_EQ(s.ballers.size(), 1u);
  EXPECT_EQ(s.ballers[0].first_name, "first");
  EXPECT_EQ(s.crew, (Ids{237}));
  EXPECT_EQ(s.credits, (std::vector<Credit>{{237, 1}}));
  EXPECT_EQ(s.sixth_men, (std::vector<SixthMan>{{4, 237}}));
  EXPECT_EQ(s.careers[1]->crew, (Ids{237}));
}

TEST(Sanitize, CrewsRostersTeamsAndMoveLists) {
  Story s;
  s.ballers = {baller(0)};
  s.crew = {234, 5, 5, 9000, 6, 7, 8, 9};
  s.careers[0] = Career{};
  // Bad ids are removed before the crew is cut to five, so 5 still gets a place and only 6 falls
  // off the end.
  s.careers[0]->crew = {1, 9000, 2, 3, 4, 5, 6};
  s.league_roster = {1, 1, 2};  // only validity counts for the story's own
  (void)s.records.add_user("u");
  (void)s.records.add_user("v");
  // User rosters are held to the stricter rule: a repeated id empties the first, and id 300, equal
  // to the limit, empties the second.
  s.records.users[0].league_roster = {1, 1, 2};
  s.records.users[1].league_roster = {1, 299, 300};
  s.unlocked_teams = {3, 50, 46};
  // A bad move in a slot list is overwritten with 255 so the other slots keep their positions. In
  // unlocked_moves, which has no positions to keep, it is erased.
  s.ballers[0].dunks = {250, 1, 255};
  s.ballers[0].layups = std::vector<std::uint8_t>(8, 1);
  s.ballers[0].unlocked_moves = {250, 2};
  for (int i = 0; i < 11; ++i) s.created_teams.push_back(CreatedTeam{"", "", {1, 2, 3, 4, 234}, 0});
  s.created_teams.push_back(CreatedTeam{"", "", {1, 2, 3, 4, 300}, 0});
  // crew: 5 again, 9000, and 9 past the fifth (3); teams: 50 (1); dunk 250 (1); two layups cut
  // (2); the team with 300 and the eleventh team (2).
  EXPECT_EQ(s.sanitize(300, 47, 200), 9u);
  EXPECT_EQ(s.crew, (Ids{234, 5, 6, 7, 8}));
  EXPECT_EQ(s.careers[0]->crew, (Ids{1, 2, 3, 4, 5}));
  EXPECT_EQ(s.league_roster, (Ids{1, 1, 2}));
  EXPECT_TRUE(s.records.users[0].league_roster.empty());
  EXPECT_TRUE(s.records.users[1].league_roster.empty());
  EXPECT_EQ(s.unlocked_teams, (Ids{3, 46}));
  EXPECT_EQ(s.ballers[0].dunks, (std::vector<std::uint8_t>{255, 1, 255}));
  EXPECT_EQ(s.ballers[0].layups.size(), 6u);
  EXPECT_EQ(s.ballers[0].unlocked_moves, (std::vector<std::uint8_t>{2}));
  EXPECT_EQ(s.created_teams.size(), 10u);
  // One id out of range empties the whole roster, since removing just that id would leave fewer
  // than three players.
  s.league_roster = {1, 2, 301};
  s.sanitize(300, 47, 200);
  EXPECT_TRUE(s.league_roster.empty());
}

}  // namespace
}  // namespace story_test
}  // namespace kovo_sim::career::story
