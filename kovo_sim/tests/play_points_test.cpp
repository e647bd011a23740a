// Play points, combos and the special-move meter in the world.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace play_points_test {
namespace {

using body::combo::Combo;
using body::combo::Slot;

// Six players, three a side, in the rules of a points game whose meters fill (game flags 2, 3, 4)
// and with the ball in the front court (phase state 5).
World world() {
  // Players 0 to 2 land on team 0 and 3 to 5 on team 1 through the division by 3. Their x runs
  // from -10 to 10 in steps of 4, and the tests below pick player indices with this split in mind.
  std::vector<body::player::Player> ps;
  for (std::size_t i = 0; i < 6; ++i) {
    ps.emplace_back(i / 3, std::array<float, 2>{static_cast<float>(i) * 4.0f - 10.0f, 1.0f}, 0.0f);
  }
  rules::Rules r;
  r.target = 21;
  // The array counts from zero while the flags count from one, so game_flags[1] is flag 2,
  // game_flags[2] is flag 3 and game_flags[3] is flag 4.
  r.game_flags = {0, 1, 1, 1};
  World w(Hoop::native(), std::move(ps), r, 1);
  w.phase.state = 5;
  // Plays posted at tick 1000 enter the chain stamped 1001, one tick later, which is why the
  // expected slots and first_tick read 1001.
  w.tick = 1000;
  return w;
}

// E cannot be deduced from the argument, so callers name the event type. An event holding another
// type gives a null get_if and adds nothing.
template <class E>
std::size_t count_events(const World& w) {
  std::size_t n = 0;
  for (const Event& e : w.events) n += e.get_if<E>() != nullptr ? 1 : 0;
  return n;
}

// Joins the whole points and the fraction, which the team stores apart. The amounts compared here
// are small enough for a float to hold the sum exactly.
float meter(const World& w, std::size_t team) {
  return static_cast<float>(w.teams[team].meter) + w.teams[team].meter_fraction;
}

// --- Tricks -------------------------------------------------------------------------------------

TEST(PostTrick, RepeatsOfAClassTwoTrickHalveItsValue) {
  World w = world();
  // Players 1, 2 and 0 share team 0, so the history belongs to the team and not to the player:
  // each earlier 40 in it halves the next, 2000, 1000, 500.
  EXPECT_EQ(w.post_trick(1, 2, 40, true), 2000);
  EXPECT_EQ(w.post_trick(2, 2, 40, true), 1000);
  EXPECT_EQ(w.post_trick(0, 2, 40, true), 500);
  EXPECT_EQ(w.post_trick(0, 2, 41, true), 2000);  // another trick
  // The newest trick stands first. The history holds four entries, so the next 40 finds itself
  // three times and is divided by 8.
  EXPECT_EQ(w.teams[0].recent_tricks, (std::array<std::int32_t, 4>{41, 40, 40, 40}));
  EXPECT_EQ(w.post_trick(0, 2, 40, false), 125);  // half value 1000, seen three times: 1000 / 8
  // The total is 2000 + 1000 + 500 + 2000 + 125 = 5625. Team counter 23 takes the four full-value
  // tricks (5500) and counter 22 the half-value one (125).
  EXPECT_EQ(w.teams[0].trick_points, 5625u);
  EXPECT_EQ(w.stats.team(0, 11), 5625);
  EXPECT_EQ(w.stats.team(0, 23), 5500);
  EXPECT_EQ(w.stats.team(0, 22), 125);
  // Each entered the chain with its value as its points, kind 11 at full value, 10 at half.
  EXPECT_EQ(w.combo.slots[5], (Slot{10, -1, 1001, 125, 0}));
  // The newest play sits in slot 5 and older ones move down, so after five tricks the first is in
  // slot 1 and slot 0 is still unused.
  EXPECT_EQ(w.combo.slots[1], (Slot{11, -1, 1001, 2000, 0}));
  EXPECT_EQ(meter(w, 0), 5625.0f);
}

// Classes 0 and 1 stay out of recent_tricks, which keeps its -1 entries. With no history to match,
// the fifth repeat still earns 500.
TEST(PostTrick, LowClassesKeepTheirValueAndHalfValueRoundsDown) {
  World w = world();
  for (int k = 0; k < 5; ++k) EXPECT_EQ(w.post_trick(3, 0, 7, true), 500);
  EXPECT_EQ(w.post_trick(3, 0, 7, false), 250);
  EXPECT_EQ(w.post_trick(3, 1, 7, false), 500);
  EXPECT_EQ(w.teams[1].recent_tricks, (std::array<std::int32_t, 4>{-1, -1, -1, -1}));
  // Class 4 is accepted in the next test and class 5 panics, so the class is checked before it
  // selects a value.
  EXPECT_THROW((void)w.post_trick(3, 5, 7, true), kovo_base::Panic);
}

TEST(PostTrick, OutsidePlayNoTrickPointsAndUnderAStagedMoveNoSlot) {
  World w = world();
  w.phase.state = 9;
  // The returned value does not depend on the phase. State 9 only keeps it from the trick points
  // and the team counter.
  EXPECT_EQ(w.post_trick(0, 4, 1, true), 5000);
  EXPECT_EQ(w.teams[0].trick_points, 0u);
  EXPECT_EQ(w.stats.team(0, 23), 0);
  EXPECT_EQ(meter(w, 0), 5000.0f);  // the meter fills in any phase
  w = world();
  // An engaged sequence, even a default one, marks a move as staged. The trick points still grow
  // by 5000, but the counter and the chain slot stay untouched.
  w.staged.sequence = brevanto::Sequence{};
  // Cleared first so that the later check proves post_trick raises the flag itself, even though no
  // slot is written.
  w.combo.pending = false;
  EXPECT_EQ(w.post_trick(0, 4, 1, true), 5000);
  EXPECT_EQ(w.combo.slots[5], Slot{});
  EXPECT_TRUE(w.combo.pending);
  EXPECT_EQ(w.teams[0].trick_points, 5000u);
  EXPECT_EQ(w.stats.team(0, 23), 0);
}

// --- Blocks and steals --------------------------------------------------------------------------

TEST(PostDefence, BlocksAndStealsScoreByTheirConditions) {
  // One row per combination of conditions. The counter indexes both the player's row and the
  // team's counters, the category is the team counter that takes the points, and base is what the
  // play is worth before any combo.
  struct Case {
    const char* name;
    bool block;  // else a steal
    bool swipe;  // a steal out of a tested swipe
    bool flag2;
    std::uint32_t state;
    bool staged;
    std::int32_t base;
    std::size_t counter, category;
  };
  const Case cases[] = {
      {"block", true, false, true, 5, false, 2500, 6, 28},
      {"block without trick points", true, false, false, 5, false, 2500, 6, 28},
      {"block before play", true, false, true, 0, false, 2500, 6, 28},
      {"block after the match", true, false, true, 9, false, 2500, 6, 28},
      {"block while staged", true, false, true, 5, true, 2500, 6, 28},
      {"steal", false, false, true, 3, false, 1000, 5, 29},
      {"swipe steal", false, true, true, 3, false, 3000, 5, 38},
      {"steal while staged", false, false, true, 3, true, 1000, 5, 29},
      {"steal without trick points", false, true, false, 2, false, 3000, 5, 38},
  };
  for (const Case& k : cases) {
    World w = world();
    // Flags 3 and 4 stay set in every row and are enough for the meters to fill, so switching flag
    // 2 off affects the points but not the meter checks.
    w.rules.game_flags[1] = k.flag2 ? 1 : 0;
    w.phase.state = k.state;
    if (k.staged) w.staged.sequence = brevanto::Sequence{};
    // The losing side starts well above the largest base of 3000, so the drain shows in full
    // instead of stopping at zero: a block takes 10000 to 7500.
    w.teams[0].meter = 10000;
    w.teams[1].meter = 500;
    // The steal reads the thief's current action. A tested swipe raises the base from 1000 to 3000
    // and changes both the category (38 for 29) and the chain kind (21 for 20).
    if (k.swipe) {
      body::player::Stealing s;
      s.swipe = body::swipe::Swipe{};
      s.swipe->tested = true;
      w.players[4].action = s;
    }
    if (k.block) {
      w.post_block(4, true);
    } else {
      w.post_steal(4);
    }
    // Three gates of different width: the play counter needs play and no staged move, the player's
    // points need flag 2 and play, and the two category totals need all three conditions. The
    // meters need none of them.
    const bool in_play = k.state != 0 && k.state != 9;
    const bool counted = in_play && !k.staged;
    const bool points = k.flag2 && in_play;
    EXPECT_EQ(meter(w, 1), static_cast<float>(500 + k.base)) << k.name;
    EXPECT_EQ(meter(w, 0), static_cast<float>(10000 - k.base)) << k.name;
    EXPECT_TRUE(w.teams[0].changed && w.teams[1].changed) << k.name;
    EXPECT_TRUE(w.stats.change_credited) << k.name;
    EXPECT_EQ(w.stats.rows[4][k.counter], counted ? 1 : 0) << k.name;
    EXPECT_EQ(w.stats.team(1, k.counter), counted ? 1 : 0) << k.name;
    // Row entry 10 is wider than the block counter: a block made while a move is staged still
    // counts here.
    EXPECT_EQ(w.stats.rows[4][10], k.block && in_play ? 1 : 0) << k.name;
    EXPECT_EQ(w.stats.rows[4][11], points ? k.base : 0) << k.name;
    EXPECT_EQ(w.teams[1].trick_points, points ? static_cast<std::uint32_t>(k.base) : 0u) << k.name;
    EXPECT_EQ(w.stats.team(1, k.category), k.flag2 && counted ? k.base : 0) << k.name;
    // The side that lost the ball or shot is charged the same base in its own counter 16, under
    // the same gate as the category credit.
    EXPECT_EQ(w.stats.team(0, 16), k.flag2 && counted ? k.base : 0) << k.name;
    const std::int32_t kind = k.block ? 19 : k.swipe ? 21 : 20;
    // While staged the newest slot keeps the empty kind -1, yet the pending flag and the chain's
    // side are still updated.
    EXPECT_EQ(w.combo.slots[5].kind, k.staged ? -1 : kind) << k.name;
    EXPECT_TRUE(w.combo.pending) << k.name;
    EXPECT_EQ(w.combo.side, 1u) << k.name;
  }
}

TEST(PostDefence, AStealByTheOtherSideRestartsTheChainWithItAlone) {
  World w = world();
  w.post_trick(0, 1, 3, true);
  w.post_trick(1, 1, 3, true);
  // Set by hand, since the two tricks alone need not leave a pattern or a bonus, and the reset
  // would otherwise not show.
  w.combo.pattern = 12;
  w.combo.bonus = 800;
  w.post_steal(3);
  EXPECT_EQ(w.combo.side, 1u);
  EXPECT_EQ(w.combo.pattern, -1);
  EXPECT_EQ(w.combo.bonus, 0);
  EXPECT_EQ(w.combo.depth(), 1u);
  // Steals enter with -1 as their points, unlike tricks, which carry their value. The breakdown
  // falls back on a value by kind for such slots.
  EXPECT_EQ(w.combo.slots[5], (Slot{20, -1, 1001, -1, 0}));
  // Exactly 1000: the old side's bonus of 800 is dropped before the meter is filled and does not
  // pass to the stealing side.
  EXPECT_EQ(meter(w, 1), 1000.0f);
}

TEST(PostDefence, BlocksAfterBlocksPayTheirComboAndTheBonusRuns) {
  World w = world();
  w.post_block(3, false);
  EXPECT_EQ(w.combo.pattern, -1);
  EXPECT_TRUE(w.events.empty());
  w.tick = 1030;
  // The accumulator is loaded so that the event can be checked: it reports 700 x 3 = 2100, and the
  // payout then resets points to 0 and the multiplier to 1.
  w.teams[1].combo_points = 700;
  w.teams[1].combo_multiplier = 3;
  w.post_block(3, false);
  // Pattern 44: two blocks, column 0: 1.25 x 2500 twice.
  EXPECT_EQ(w.combo.pattern, 44);
  EXPECT_EQ(w.combo.first_tick, 1001);
  EXPECT_EQ(w.combo.bonus, 6250);
  EXPECT_EQ(meter(w, 1), 2500.0f + 2500.0f + 6250.0f);
  // The first block gives the player 2500, the second its own 2500 plus the 6250 bonus, hence
  // 8750.
  EXPECT_EQ(w.stats.rows[3][11], 2500 + 8750);
  ASSERT_EQ(count_events<event::Combo>(w), 1u);
  const auto& c = *w.events.back().get_if<event::Combo>();
  EXPECT_EQ(c.team, 1u);
  EXPECT_EQ(c.points, 2100u);
  EXPECT_EQ(c.multiplier, 3u);
  EXPECT_EQ(c.walked, (std::array<std::int8_t, 6>{-1, -1, -1, -1, 19, 19}));
  EXPECT_EQ(c.paid, 6250u);
  EXPECT_EQ(c.newest, 2500);
  EXPECT_EQ(w.teams[1].combo_points, 0u);
  EXPECT_EQ(w.teams[1].combo_multiplier, 1u);
  // The breakdown credited both blocks to the blocks' counter beside the block itself.
  EXPECT_EQ(w.stats.team(1, 28), 2500 + 2500 + 2500 + 2500);
  // A screen afterwards carries the running bonus into the meter.
  w.post_contact(4, 3);
  // The contact adds its 500 and the running 6250 again, reaching 18000, while the team's counter
  // 32 receives only the 500.
  EXPECT_EQ(meter(w, 1), 11250.0f + 500.0f + 6250.0f);
  EXPECT_EQ(w.stats.team(1, 32), 500);
  EXPECT_EQ(w.combo.slots[5].kind, 12);
  // Contact kind 2 must leave the whole world as it was, chain included. It is also what
  // screen_kind returns when there is no screen.
  const World before = w;
  w.post_contact(4, 2);
  EXPECT_EQ(w, before);
}

// --- Combo pay-outs and breakdown ---------------------------------------------------------------

TEST(ComboPaid, WalksTheMatchedSlotsAndReportsTheAccumulator) {
  World w = world();
  for (std::size_t s = 0; s < 6; ++s)
    w.combo.slots[s] = Slot{static_cast<std::int32_t>(s + 1), -1, 10, -1, 0};
  // Gives the newest slot a kind that also occurs in slot 0, so the walk must go by slot position
  // and not by kind.
  w.combo.slots[5].kind = 1;
  w.teams[0].combo_points = 900;
  w.teams[0].combo_multiplier = 0;
  w.teams[0].combo_count = 4;
  // The last member is the amount paid: 1 is the smallest that raises an event, and the 0 below
  // raises none. Pattern 7 walks slots 2 to 5, leaving -1 for the two outside it.
  w.combo_paid(0, Combo{7, 1, 10, 1});
  ASSERT_EQ(w.events.size(), 1u);
  const auto& c = *w.events[0].get_if<event::Combo>();
  EXPECT_EQ(c.walked, (std::array<std::int8_t, 6>{-1, -1, 3, 4, 5, 1}));
  EXPECT_EQ(c.points, 900u);  // multiplier 0 counts once
  EXPECT_EQ(c.multiplier, 0u);
  EXPECT_EQ(c.newest, 3000);
  EXPECT_EQ(w.teams[0].combo_count, 0u);
  // Nothing without a result or below one point.
  w.combo_paid(0, std::nullopt);
  w.combo_paid(0, Combo{7, 1, 10, 0});
  EXPECT_EQ(w.events.size(), 1u);
}

TEST(ComboBreakdown, CreditsTheMatchedPlaysByKind) {
  // Slots with -1 points test the default by kind and the others their stored points. Kinds 3 and
  // 23 are there to be left out, one by position and one by kind.
  World w = world();
  w.combo.slots = {Slot{3, -1, 1, -1, 0},    Slot{8, -1, 1, -1, 0},  Slot{12, -1, 1, 400, 0},
                   Slot{6, -1, 1, 30000, 0}, Slot{23, -1, 1, 99, 0}, Slot{0, 2, 1, 3000, 0}};
  w.combo.pattern = 1;  // slots 1..5
  w.combo_breakdown(0, false);
  EXPECT_EQ(w.stats.team(0, 24), 0);    // slot 0 lies outside the combo
  EXPECT_EQ(w.stats.team(0, 39), 750);  // kind 8's default
  EXPECT_EQ(w.stats.team(0, 31), 400);  // the screen's own points
  EXPECT_EQ(w.stats.team(0, 35), 30000);
  EXPECT_EQ(w.stats.team(0, 26), 3000);  // kind 23 is skipped
  World special = world();
  // Only the chain is copied, into a world with fresh counters, because the counters add up from
  // call to call.
  special.combo = w.combo;
  special.combo_breakdown(0, true);
  // With the flag true the 30000 of the kind 6 slot splits into 25000 for counter 35 and 5000 for
  // counter 30. With it false counter 35 took it all.
  EXPECT_EQ(special.stats.team(0, 35), 25000);
  EXPECT_EQ(special.stats.team(0, 30), 5000);
  // While staged only kinds 0..3 and the counters 30, 34 and 35 count.
  World staged = world();
  staged.combo = w.combo;
  staged.staged.sequence = brevanto::Sequence{};
  staged.combo_breakdown(0, false);
  EXPECT_EQ(staged.stats.team(0, 39), 0);
  EXPECT_EQ(staged.stats.team(0, 31), 0);
  EXPECT_EQ(staged.stats.team(0, 35), 30000);
  EXPECT_EQ(staged.stats.team(0, 26), 3000);
  // No pattern, or outside play: nothing.
  World none = world();
  none.combo = w.combo;
  // The two gates are tried one at a time: first no pattern during play, then the pattern restored
  // with the phase at 0.
  none.combo.pattern = -1;
  none.combo_breakdown(0, false);
  none.combo.pattern = 1;
  none.phase.state = 0;
  none.combo_breakdown(0, true);
  EXPECT_EQ(none.stats, world().stats);
}

// --- Readers ------------------------------------------------------------------------------------

TEST(AdvancedMove, TurboChordsNameTheMaskBits) {
  struct Case {
    std::uint16_t buttons;
    int bit;  // -1: no move
  };
  // The high four bits select the move: all four give bit 0, three give bits 1 to 4 and two give
  // bits 5 to 10. The single buttons listed and an empty chord name no move.
  const Case cases[] = {{0xF0, 0}, {0x70, 1}, {0xB0, 2}, {0xD0, 3},  {0xE0, 4},  {0x30, 5},  {0x50, 6},
                        {0x90, 7}, {0x60, 8}, {0xA0, 9}, {0xC0, 10}, {0x10, -1}, {0x80, -1}, {0x00, -1}};
  World w = world();
  EXPECT_EQ(w.advanced_move(0), (std::pair<bool, bool>{false, false}));  // no advanced moves
  for (const Case& k : cases) {
    for (const std::uint16_t mask : {std::uint16_t{0x7FF}, std::uint16_t{0}}) {
      w.players[0].native_dunks = mask;
      w.players[0].action_buttons = static_cast<std::uint16_t>(k.buttons | 0x0F);  // other buttons aside
      const auto got = w.advanced_move(0);
      if (k.bit < 0) {
        EXPECT_EQ(got, (std::pair<bool, bool>{false, false})) << std::hex << k.buttons;
      } else {
        // The first result says whether the player's mask allows the named move, the second
        // whether the chord names one at all. With an empty mask the pair is therefore false,
        // true.
        EXPECT_EQ(got, (std::pair<bool, bool>{mask != 0, true})) << std::hex << k.buttons;
      }
    }
    // Clears just the named bit, for example 0x7FB for bit 2. A lookup that tested any other bit
    // would still answer true.
    w.players[0].native_dunks = static_cast<std::uint16_t>(k.bit < 0 ? 0 : 0x7FF & ~(1u << k.bit));
    if (k.bit >= 0) {
      EXPECT_FALSE(w.advanced_move(0).first) << std::hex << k.buttons;
    }
  }
}

TEST(OffenceRimDistance, MeasuresToTheHoopOfTheSideInPossession) {
  World w = world();
  w.players[2].position = {33.75f, 4.0f};
  w.possession = 0;
  EXPECT_EQ(w.offence_rim_distance(2), 5.0f);  // (36.75 - 33.75, 4)
  // Player 2 belongs to team 0, but the hoop follows possession. The other hoop is at x = -36.75,
  // so dx is 33.75 + 36.75 = 70.5.
  w.possession = 1;
  EXPECT_EQ(w.offence_rim_distance(2), std::sqrt(70.5f * 70.5f + 16.0f));
  EXPECT_THROW((void)w.offence_rim_distance(6), kovo_base::Panic);
}

TEST(ScreenKind, TheHoldersMarkerScreensWithinTheRing) {
  // Holder 0 (team 0, attacking hoop 0 at x = 36.75) and his marker 3, both on the hoop's axis:
  // the distances are exact.
  struct Case {
    float holder_rim;
    float marker_rim;
    std::uint8_t kind;
  };
  // Neighbouring rows differ by a quarter or half foot to pin each limit. At 20 and 12 the marker
  // is too near the rim, at 12.5 he screens. At 33.75 and 20 the two are only 13.75 ft apart, so
  // the holder's own distance decides.
  const Case cases[] = {
      {20.0f, 14.0f, 3}, {33.75f, 20.0f, 2}, {20.0f, 33.75f, 2}, {33.5f, 20.0f, 3}, {15.0f, 13.0f, 2},
      {15.5f, 13.0f, 3}, {20.0f, 12.0f, 2},  {20.0f, 12.5f, 3},  {30.0f, 15.0f, 3},  // 15 ft apart
      {30.5f, 15.0f, 2},                                                             // 15.5 ft apart
  };
  for (const Case& k : cases) {
    World w = world();
    w.ball.state = ball::Held{0};
    w.players[0].position = {36.75f - k.holder_rim, 0.0f};
    w.players[3].position = {36.75f - k.marker_rim, 0.0f};
    EXPECT_EQ(w.screen_kind(3), k.kind) << k.holder_rim << " " << k.marker_rim;
    EXPECT_EQ(w.screen_kind(4), 2) << "not the marker";
    w.ball.state = ball::Loose{};
    EXPECT_EQ(w.screen_kind(3), 2) << "no holder";
  }
  World w = world();
  w.ball.state = ball::Held{0};
  // This assignment, not the default pairing by index, now makes player 4 the marker. The
  // positions below put the holder 20 ft and the marker 14 ft from the rim, as in the first row of
  // the table.
  w.ai.coaches[1].defence.men[1] = 0;  // the defending side's second man marks the holder
  w.players[0].position = {16.75f, 0.0f};
  w.players[4].position = {22.75f, 0.0f};
  EXPECT_EQ(w.screen_kind(4), 3);
  EXPECT_EQ(w.screen_kind(3), 2);
  EXPECT_THROW((void)w.screen_kind(6), kovo_base::Panic);
}

TEST(BrevantoBall, ShotLevelThenAShootingHolder) {
  World w = world();
  EXPECT_EQ(w.brevanto_ball(), 0);
  w.ball.state = ball::Held{2};
  body::player::Shooting s;
  s.brevanto = 2;
  w.players[2].action = s;
  EXPECT_EQ(w.brevanto_ball(), 2);
  // The holder is left shooting at level 2 so that precedence shows: a shot in flight with level 1
  // wins, and one with level 0 falls through to the holder.
  w.ball.shot = ball::ShotFlight{};
  w.ball.shot->level = 1;
  EXPECT_EQ(w.brevanto_ball(), 1);
  w.ball.shot->level = 0;
  EXPECT_EQ(w.brevanto_ball(), 2);
  w.players[2].action = body::player::None{};
  EXPECT_EQ(w.brevanto_ball(), 0);
}

// --- The meter ----------------------------------------------------------------------------------

TEST(FillMeter, AddsExactlyByBothWeights) {
  World w = world();
  // Small fills must not be lost to rounding down: they gather in the fraction while the whole
  // part stays 0.
  for (int k = 0; k < 3; ++k) w.fill_meter(0, 0.3f);
  EXPECT_EQ(w.teams[0].meter, 0u);
  EXPECT_EQ(w.teams[0].meter_fraction, 0.90000004f);
  w.teams[1].fill_weight = 0.5f;
  w.teams[1].second_weight = 3.0f;
  w.fill_meter(1, 1001.0f);
  // 1001 x 0.5 x 3 = 1501.5, split into 1501 and 0.5. The large drain that follows stops at zero
  // and clears the fraction too.
  EXPECT_EQ(w.teams[1].meter, 1501u);
  EXPECT_EQ(w.teams[1].meter_fraction, 0.5f);
  w.fill_meter(1, -5000.0f);
  EXPECT_EQ(meter(w, 1), 0.0f);
  EXPECT_THROW(w.fill_meter(2, 1.0f), kovo_base::Panic);
  EXPECT_THROW(w.fill_meter(0, std::numeric_limits<float>::quiet_NaN()), kovo_base::Panic);
  EXPECT_THROW(w.set_meter(0, std::numeric_limits<float>::infinity()), kovo_base::Panic);
}

TEST(FillMeter, OnlyUnderRulesThatFillIt) {
  struct Case {
    std::uint8_t goal;
    std::array<std::uint8_t, 4> flags;
    bool fills;
  };
  // Goals 1 and 2 fill with no flags. Goal 0 needs flag 1, or flag 4 together with flag 2 or 3;
  // flag 4 alone, or 2 and 3 without it, is not enough.
  const Case cases[] = {{0, {0, 0, 0, 0}, false}, {1, {0, 0, 0, 0}, true}, {2, {0, 0, 0, 0}, true},
                        {0, {1, 0, 0, 0}, true},  {0, {0, 1, 0, 1}, true}, {0, {0, 0, 1, 1}, true},
                        {0, {0, 1, 1, 0}, false}, {0, {0, 0, 0, 1}, false}};
  for (const Case& k : cases) {
    World w = world();
    w.rules.goal = k.goal;
    w.rules.game_flags = k.flags;
    w.fill_meter(0, 100.0f);
    EXPECT_EQ(w.teams[0].meter, k.fills ? 100u : 0u)
        << int{k.goal} << " " << int{k.flags[0]} << int{k.flags[1]} << int{k.flags[2]} << int{k.flags[3]};
  }
}

TEST(FillMeter, FullMeterHoldsAndCounts) {
  World w = world();
  w.goal_scores = {7, 4};
  w.teams[0].meter = 49000;
  w.teams[0].starter = 1;
  w.stats.meter_marks[0] = {1, 2};
  w.fill_meter(0, 1500.0f);
  // 49000 + 1500 passes the maximum of 50000. The surplus is discarded, fraction included, and the
  // hold starts at 1800.
  EXPECT_EQ(w.teams[0].meter, 50000u);
  EXPECT_EQ(w.teams[0].meter_fraction, 0.0f);
  EXPECT_EQ(w.teams[0].hold, 1800u);
  ASSERT_EQ(w.events.size(), 1u);
  EXPECT_EQ(w.events[0].get_if<event::BrevantoReady>()->team, 0u);
  EXPECT_EQ(w.stats.team(0, 17), 1);
  // The marks shift: the old second mark 2 becomes the first, and the team's goal score 7 takes
  // its place.
  EXPECT_EQ(w.stats.meter_marks[0], (rules::stats::MeterMarks{2, 7}));
  // During the hold nothing fills nor drains.
  w.fill_meter(0, 5000.0f);
  w.fill_meter(0, -12500.0f);
  EXPECT_EQ(w.teams[0].meter, 50000u);
  EXPECT_EQ(w.events.size(), 1u);
  // With a pocketed level a fill counts as level 2; trick-point games mark the trick points.
  World t = world();
  t.rules.goal = 1;
  t.teams[1].level = 1;
  t.stats.add_team(1, 11, 8800);
  t.fill_meter(1, 60000.0f);
  EXPECT_EQ(t.stats.team(1, 19), 1);
  EXPECT_EQ(t.stats.team(1, 17), 0);
  EXPECT_EQ(t.stats.meter_marks[1], (rules::stats::MeterMarks{0, 8800}));
}

TEST(FillMeter, CatchUpCapStopsShortUnlessTrailingByThree) {
  struct Case {
    std::array<std::uint32_t, 2> scores;  // team 0 fills
    std::uint32_t start;
    std::uint32_t end;
  };
  // The cap limits growth to 42500 but never pulls a meter down, so 43000 stays. Trailing by three
  // lifts it, and 42000 + 9000 then stops at the full 50000.
  const Case cases[] = {
      {{10, 8}, 42000, 42500},  // leading by 2
      {{8, 10}, 42000, 42500},  // trailing by 2
      {{7, 10}, 42000, 50000},  // trailing by 3
      {{10, 8}, 43000, 43000},  // already above the cap: no growth
      {{10, 8}, 30000, 39000},  // below the cap
  };
  for (const Case& k : cases) {
    World w = world();
    w.teams[0].cap = 1;
    w.goal_scores = k.scores;
    w.teams[0].meter = k.start;
    w.fill_meter(0, 9000.0f);
    EXPECT_EQ(w.teams[0].meter, k.end) << k.scores[0] << "-" << k.scores[1] << " from " << k.start;
  }
  // No cap in lessons or in other goals.
  World lesson = world();
  lesson.teams[0].cap = 1;
  lesson.lesson = {true, 14, 0};
  lesson.teams[0].meter = 40000;
  lesson.fill_meter(0, 9000.0f);
  EXPECT_EQ(lesson.teams[0].meter, 49000u);
}

TEST(FillMeter, LessonsBelowTheMeterLessonsStopOneShort) {
  for (const std::uint8_t kind : {std::uint8_t{3}, std::uint8_t{14}, std::uint8_t{23}, std::uint8_t{26}}) {
    World w = world();
    w.lesson = {true, kind, 0};
    w.teams[1].meter = 45000;
    w.fill_meter(1, 9000.0f);
    // Of the four kinds tried, 14 and 23 may fill up. The others stop at 49999, one point short,
    // so the hold does not start.
    const bool blocked = kind != 14 && kind != 23;
    EXPECT_EQ(w.teams[1].meter, blocked ? 49999u : 50000u) << int{kind};
    EXPECT_EQ(w.teams[1].hold, blocked ? 0u : 1800u) << int{kind};
  }
}

TEST(SetMeter, FillsDropsAndClearsTheHold) {
  World w = world();
  w.teams[0].meter = 50000;
  // Unlike a fill or drain, setting the meter works during the hold, and leaving the full value
  // clears both hold and starter.
  w.teams[0].hold = 900;
  w.teams[0].starter = 1;
  w.set_meter(0, 0.0f);
  EXPECT_EQ(count_events<event::MeterDropped>(w), 1u);
  EXPECT_EQ(w.stats.team(0, 18), 1);
  EXPECT_EQ(w.teams[0].hold, 0u);
  EXPECT_EQ(w.teams[0].starter, 0);
  w.teams[0].meter = 100;
  // Falling from 100 is not a drop from full, so no second event appears, and the negative value
  // is stored as 0.
  w.set_meter(0, -5.0f);
  EXPECT_EQ(w.events.size(), 1u);
  EXPECT_EQ(w.teams[0].meter, 0u);
  // Setting it full counts and marks as a fill does; setting a full meter full again does not.
  w.teams[0].level = 1;
  w.set_meter(0, 70000.0f);
  EXPECT_EQ(w.teams[0].meter, 50000u);
  EXPECT_EQ(w.teams[0].hold, 1800u);
  EXPECT_EQ(count_events<event::BrevantoReady>(w), 1u);
  EXPECT_EQ(w.stats.team(0, 19), 1);
  // A small remainder makes a restart visible: had the second call counted as a new fill, the hold
  // would be back at 1800.
  w.teams[0].hold = 5;
  w.set_meter(0, 50000.0f);
  EXPECT_EQ(count_events<event::BrevantoReady>(w), 1u);
  EXPECT_EQ(w.teams[0].hold, 5u);
  // With a level pocketed the drop is counted in 20 rather than 18, just as the fill went to 19
  // rather than 17.
  w.set_meter(0, 0.0f);
  EXPECT_EQ(w.stats.team(0, 20), 1);
  // Fractions are kept.
  w.set_meter(1, 12.75f);
  EXPECT_EQ(w.teams[1].meter, 12u);
  EXPECT_EQ(w.teams[1].meter_fraction, 0.75f);
  EXPECT_THROW(w.set_meter(2, 1.0f), kovo_base::Panic);
}

TEST(Pocket, PocketsAndCancelsOnlyAFullMeter) {
  World w = world();
  w.teams[0].meter = 50000;
  w.teams[0].hold = 1000;
  // Kept as the reference for calls that must change nothing and as the starting point for the
  // flag and lesson cases below.
  const World full = w;
  w.pocket(1, 1);  // a cancel with nothing pocketed opposite
  EXPECT_EQ(w, full);
  w.pocket(1, 2);  // two turbos
  EXPECT_EQ(w, full);
  w.pocket(1, 0);
  EXPECT_EQ(w.teams[0].level, 1);
  EXPECT_EQ(w.teams[0].meter, 0u);
  EXPECT_EQ(w.teams[0].hold, 0u);
  EXPECT_EQ(count_events<event::Pocket>(w), 1u);
  const World pocketed = w;
  w.pocket(1, 0);  // empty now
  EXPECT_EQ(w, pocketed);
  // The other side cancels the pocketed special move with its own full meter.
  w.teams[1].meter = 50000;
  w.pocket(4, 1);
  EXPECT_EQ(w.teams[0].level, 0);
  // The cancel earns 5000 trick points and a chain entry, but they do not flow back into the meter
  // it has just spent.
  EXPECT_EQ(w.teams[1].meter, 0u);
  EXPECT_EQ(count_events<event::Cancel>(w), 1u);
  EXPECT_EQ(w.combo.side, 1u);
  EXPECT_EQ(w.combo.slots[5].kind, 18);
  EXPECT_EQ(w.stats.rows[4][11], 5000);
  EXPECT_EQ(w.teams[1].trick_points, 5000u);
  // Without game flag 3 nothing.
  World off = full;
  off.rules.game_flags[2] = 0;
  off.pocket(1, 0);
  EXPECT_EQ(off.teams, full.teams);
  EXPECT_TRUE(off.events.empty());
  // In lessons only the pocket lesson pockets.
  World lesson = full;
  lesson.lesson = {true, 24, 0};
  lesson.pocket(1, 0);
  EXPECT_EQ(lesson.teams, full.teams);
  // The same world can be reused because the call under kind 24 left its teams unchanged, meter
  // still full.
  lesson.lesson.kind = 23;
  lesson.pocket(1, 0);
  EXPECT_EQ(lesson.teams[0].level, 1);
}

TEST(ConfigureMeterFill, WeightsAndFlagsPerTeam) {
  World w = world();
  w.rules.difficulty = rules::Difficulty::Easy;
  // Bit 0x0001 marks team 0 as a person's side and 0x0100 team 1. The last two arguments are
  // stored as given in story_weight.
  w.configure_meter_fill(0x0001, 0, 0.4f);
  EXPECT_EQ(w.teams[0].fill_weight, 0.9f);
  EXPECT_EQ(w.teams[0].own, 1);
  EXPECT_EQ(w.teams[1].own, 0);
  EXPECT_EQ(w.teams[0].cap, 0);
  EXPECT_EQ(w.teams[1].cap, 1);  // the computer side is capped against a person in easy games
  EXPECT_EQ(w.story_weight, (StoryWeight{0, 0.4f}));
  w.rules.difficulty = rules::Difficulty::Hard;
  w.configure_meter_fill(0x0001, 0, 0.0f);
  // Compared with a tolerance of a few units in the last place, as the computed weight may differ
  // from the literal by rounding.
  EXPECT_FLOAT_EQ(w.teams[0].fill_weight, 0.7375f);
  // The same world is configured again, so each call must also clear what no longer applies: the
  // cap set under Easy is gone under Hard.
  EXPECT_EQ(w.teams[1].cap, 0);
  w.configure_meter_fill(0x0000, 1, 0.25f);
  EXPECT_EQ(w.teams[0].fill_weight, 0.825f);
  EXPECT_EQ(w.teams[1].sequence_weight, 0.75f);
  EXPECT_EQ(w.story_weight, (StoryWeight{1, 0.25f}));
  // With the value 1 the factor is the progress: hard, progress 1 gives the high end.
  w.configure_meter_fill(0x0100, 1, 1.0f);
  EXPECT_EQ(w.teams[1].fill_weight, 0.7f);
  EXPECT_EQ(w.teams[0].fill_weight, 0.95f);
  EXPECT_EQ(w.teams[1].own, 1);
}

TEST(ShotClockViolation, DrainsAQuarterMeter) {
  World w = world();
  w.possession = 1;
  w.teams[1].meter = 20000;
  w.shot_clock_violation();
  // The quarter is of the full 50000, not of the present level: 20000 - 12500 = 7500. Possession
  // decides which team pays.
  EXPECT_EQ(w.teams[1].meter, 7500u);
}

}  // namespace
}  // namespace play_points_test
}  // namespace kovo_sim
