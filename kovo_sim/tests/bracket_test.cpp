/*
 * Checks a tournament bracket from its first round to its champion, and its byte encoding. A
 * bracket is built from a shape, a boss flag, a boss team and a seed; record() enters a result and
 * moves entrants on, while play_out() draws the games between computer entrants from that same
 * seed. The tests read progress back through decided(), current(), out(), won() and champion(),
 * and look into the slots to see who moved where. Since the seed is part of the state, the order
 * in which games are drawn decides the results.
 */
#include "kovo_sim/career/bracket.hpp"

#include <vector>

#include "base/panic.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::career::bracket {
namespace bracket_test {
namespace {

using Tag = Entrant::Tag;

Entrant cpu(std::uint32_t n) { return Entrant::cpu(n); }

// Computer entrants are numbered upward from seed + 1. With a boss, seed 100 uses 101 to 106 in
// slot order. Without one, the boss's place takes 101 first and the rest start at 102, so the
// order of numbering is not the order of the slots. Building leaves the stored seed unchanged.
TEST(BracketNew, FillsTheFirstRoundFromTheSeedWithAndWithoutABoss) {
  struct Case {
    std::uint32_t seed;
    bool boss;
    std::array<std::array<Entrant, 2>, 4> first_round;
  };
  const std::uint32_t s = 0xFFFFFFFE;  // the numbers wrap past 0xFFFFFFFF
  const Case cases[] = {
      {100,
       true,
       {{{Entrant::user(), cpu(101)},
         {cpu(102), cpu(103)},
         {cpu(104), cpu(105)},
         {Entrant::of_team(40), cpu(106)}}}},
      {100,
       false,
       {{{Entrant::user(), cpu(102)}, {cpu(103), cpu(104)}, {cpu(105), cpu(106)}, {cpu(101), cpu(107)}}}},
      {s,
       true,
       {{{Entrant::user(), cpu(0xFFFFFFFF)},
         {cpu(0), cpu(1)},
         {cpu(2), cpu(3)},
         {Entrant::of_team(40), cpu(4)}}}},
      {s,
       false,
       {{{Entrant::user(), cpu(0)}, {cpu(1), cpu(2)}, {cpu(3), cpu(4)}, {cpu(0xFFFFFFFF), cpu(5)}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << (c.boss ? " with" : " without") << " a boss");
    const Bracket b(0, c.boss, 40, c.seed);
    EXPECT_EQ(b.seed, c.seed);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(b.slots[i].sides, c.first_round[i]) << "slot " << i;
    for (std::size_t i = 4; i < kSlotCount; ++i) EXPECT_EQ(b.slots[i], Slot{}) << "slot " << i;
  }
}

// Shape 4 is the highest, so 7 becomes 4. Shape 3 has one slot for the user, facing the boss or
// else computer entrant seed + 1, here 10.
TEST(BracketNew, ClampsTheShapeAndPutsASingleSlotAgainstTheBoss) {
  EXPECT_EQ(Bracket(7, false, 0, 0).shape, 4);
  const Bracket one(3, true, 41, 9);
  EXPECT_EQ(one.slots[0].sides, (std::array{Entrant::user(), Entrant::of_team(41)}));
  const Bracket no_boss(3, false, 41, 9);
  EXPECT_EQ(no_boss.slots[0].sides, (std::array{Entrant::user(), cpu(10)}));
}

// The payload that does not belong to the tag is ignored, so leftover values there cannot make two
// equal entrants differ.
TEST(Bracket, EntrantsCompareByTagAndThatTagsPayloadOnly) {
  EXPECT_EQ((Entrant{Tag::Open, 5, 9}), Entrant::open());
  EXPECT_EQ((Entrant{Tag::Team, 5, 9}), Entrant::of_team(5));
  EXPECT_NE(Entrant::of_team(5), Entrant::of_team(6));
  EXPECT_EQ((Entrant{Tag::Cpu, 5, 9}), cpu(9));
  EXPECT_NE(cpu(9), Entrant::of_team(9));
}

TEST(Bracket, BestOfThreeTitleWonInTwoGames) {
  Bracket b(3, true, 45, 1);
  EXPECT_EQ(b.current(), (Game{0, 0, 0}));
  b.record(0, 0);
  // One win does not settle a best of three, so the same slot stays current until the second.
  EXPECT_FALSE(b.decided(0));
  EXPECT_EQ(b.current(), (Game{0, 0, 0}));
  b.record(0, 0);
  EXPECT_EQ(b.decided(0), 0);
  EXPECT_EQ(b.champion(), Entrant::user());
  EXPECT_EQ(b.slots[8].sides[0], Entrant::user());
  EXPECT_TRUE(b.won());
  EXPECT_FALSE(b.current());
  EXPECT_FALSE(b.out());
}

TEST(Bracket, ASingleLossKnocksTheUserOut) {
  Bracket b(0, true, 40, 7);
  b.record(0, 1);
  EXPECT_FALSE(b.current());
  EXPECT_FALSE(b.won());
  EXPECT_TRUE(b.out());
  // The winner moves to slot 8 as part of record() itself, with no further call.
  EXPECT_EQ(b.slots[8].sides[0], cpu(8));
}

TEST(Bracket, DoubleKnockOutDropsTheLoserToTheLosersGame) {
  Bracket b(2, true, 43, 0);
  ASSERT_EQ(b.current(), (Game{0, 0, 0}));
  b.record(0, 1);
  // The first loss is not the end in this shape: the user goes to slot 2 while his opponent goes
  // on to slot 8. A second loss, in slot 2, puts him out.
  EXPECT_EQ(b.slots[2].sides[0], Entrant::user());
  EXPECT_EQ(b.slots[8].sides[0], cpu(1));
  // Waiting for the other first-round game to give him an opponent.
  EXPECT_FALSE(b.current());
  // Plays the remaining first-round game between computer entrants, whose loser fills the open
  // side of slot 2.
  b.play_out(0);
  EXPECT_NE(b.slots[2].sides[1], Entrant::open());
  EXPECT_EQ(b.current(), (Game{1, 2, 0}));
  b.record(2, 1);
  EXPECT_TRUE(b.out());
}

TEST(Bracket, RecordOnADecidedSlotChangesNothing) {
  Bracket b(0, true, 40, 7);
  b.record(0, 0);
  const Bracket before = b;
  b.record(0, 1);
  EXPECT_EQ(b, before);
}

TEST(Bracket, BestOfThreeGamesAreNumberedByGamesRecorded) {
  Bracket b(4, true, 40, 7);
  // Each side's wins are a bit mask with one bit per game. Side 0 holds game 1 and side 1 game 2,
  // so the next result goes to bit 2: 0b001 becomes 0b101, two bits, and the series is decided.
  b.slots[0].wins = {0b001, 0b010};
  EXPECT_FALSE(b.decided(0));
  b.record(0, 0);
  EXPECT_EQ(b.slots[0].wins[0], 0b101);
  EXPECT_EQ(b.decided(0), 0);
  EXPECT_EQ(b.slots[8].sides[0], Entrant::user());
}

TEST(Bracket, ComputerGamesTakeTheLowBitOfTheProduct) {
  // Each draw multiplies the seed, takes the winning side from the product's low bit, then adds
  // 12345 for the next seed. From 0 the product is 0, so side 0 wins and the seed becomes 12345.
  Bracket b(0, true, 40, 0);
  b.play_out(0);
  // Slot 1 draws first: x = 0, side 0 wins, seed 12345. Slot 2: the next product is odd.
  EXPECT_EQ(b.decided(1), 0);
  EXPECT_EQ(b.decided(2), 1);
  std::uint32_t seed = 12345u * 1103515245u + 12345u;
  const std::uint32_t x = seed * 1103515245u;
  EXPECT_EQ(b.decided(3), x & 1u);
  seed = x + 12345u;
  // Exactly three draws have been made, one for each first-round slot without the user.
  EXPECT_EQ(b.seed, seed);
  EXPECT_FALSE(b.decided(0));  // the user's game is never drawn
  EXPECT_EQ(b.slots[8].sides[1], cpu(2));
  EXPECT_EQ(b.slots[9].sides[0], cpu(5));
}

TEST(Bracket, PlayOutRunsLaterRoundsInTheSamePass) {
  Bracket b(1, false, 0, 3);
  b.record(0, 1);  // the user is out in the first round
  // A limit beyond the last round lets the results feed forward within one call: slots 8, 12 and
  // 14 get their entrants from games drawn just before.
  b.play_out(99);
  EXPECT_TRUE(b.out());
  EXPECT_EQ(b.champion().tag, Tag::Cpu);
  for (const std::uint8_t slot : {1, 2, 8, 12, 14}) EXPECT_TRUE(b.decided(slot)) << int{slot};
  EXPECT_TRUE(b.round_rows(4).empty());
}

// Win bits from a save may be such that no game adds one (the side that would take game 1
// already holds it); the draws stop rather than run forever.
TEST(Bracket, PlayOutGivesUpOnASeriesThatCanNeverBeDecided) {
  Bracket b(3, false, 0, 0);
  // The user is replaced first, because play_out() skips his games and would never reach the
  // series.
  b.slots[0].sides = {cpu(1), cpu(2)};
  b.slots[0].wins = {0b010, 0};
  b.play_out(0);
  EXPECT_FALSE(b.decided(0));
  // Both sides end up holding the same game bit, which is one win each, so neither has the two it
  // needs.
  EXPECT_EQ(b.slots[0].wins, (std::array<std::uint8_t, 2>{0b010, 0b010}));
}

// Slots run from 0 to 15 and sides from 0 to 1; 16 and 2 are the first values outside.
TEST(Bracket, SlotOrSideArgumentsPastTheTableAreOurBug) {
  Bracket b(0, true, 40, 0);
  EXPECT_THROW(b.record(16, 0), kovo_base::Panic);
  EXPECT_THROW(b.record(0, 2), kovo_base::Panic);
  EXPECT_THROW((void)b.decided(16), kovo_base::Panic);
}

// The 197 bytes are 1 for the shape, 4 for the seed and 16 slots of 12. A slot holds two sides,
// each a tag byte and a 4-byte payload, then two bytes of win bits.
TEST(BracketCodec, RoundTripsEveryEntrantKindIn197Bytes) {
  Bracket b(2, true, 0xBEEF, 0xDEADBEEF);
  b.record(0, 1);
  b.play_out(3);
  b.slots[15].wins = {0xFF, 0x80};
  // One byte is already there, so encode() has to append, and every offset below is shifted by
  // one.
  std::vector<std::uint8_t> bytes{0xAA};
  b.encode(bytes);
  ASSERT_EQ(bytes.size(), 1 + kEncodedSize);
  EXPECT_EQ(bytes[1], 2);
  EXPECT_EQ(bytes[2], b.seed & 0xFF);  // the seed as the draws left it
  EXPECT_EQ(bytes[5], b.seed >> 24);
  bytes.push_back(0x55);  // the bytes after the bracket are the caller's
  const auto d = Bracket::decode(std::span(bytes).subspan(1));
  ASSERT_TRUE(d) << d.error().to_string();
  EXPECT_EQ(d->used, kEncodedSize);
  EXPECT_EQ(d->bracket, b);
}

TEST(BracketCodec, ATeamPayloadReadsBackAsItsLow16Bits) {
  std::vector<std::uint8_t> bytes;
  Bracket(3, true, 7, 0).encode(bytes);
  // Slot 0 starts at byte 5 and its side 1 payload fills bytes 11 to 14, low byte first, so these
  // two are the upper half.
  bytes[13] = 0x34;  // slot 0 side 1 payload: 0x12340007
  bytes[14] = 0x12;
  bytes[8] = 0xFF;  // a User's payload is ignored
  const auto d = Bracket::decode(bytes);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->bracket.slots[0].sides[1], Entrant::of_team(7));
  EXPECT_EQ(d->bracket.slots[0].sides[0], Entrant::user());
}

TEST(BracketCodec, RefusesBadShapesTagsAndShortInput) {
  std::vector<std::uint8_t> good;
  Bracket(0, true, 40, 1).encode(good);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* error;
  };
  // Works on a copy, so each damaged input differs from a good bracket in one byte.
  auto with = [&](std::size_t at, std::uint8_t v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  // The tag offset is 5 header bytes, three slots of 12, then 5 for side 0 of slot 3, which makes
  // 46. The 196-byte input loses its last win byte, so the error names slot 15.
  const Case cases[] = {
      {"empty", {}, "bracket is empty"},
      {"shape 5", with(0, 5), "bracket shape 5; shapes go up to 4"},
      {"seed cut", {0, 1, 2, 3}, "bracket cut short in its seed"},
      {"196 bytes", std::vector(good.begin(), good.end() - 1), "bracket cut short in slot 15"},
      {"tag 4", with(5 + 12 * 3 + 5, 4), "bracket slot 3 side 1 has entrant tag 4"},
  };
  for (const Case& c : cases) {
    const auto d = Bracket::decode(c.bytes);
    ASSERT_FALSE(d) << c.what;
    EXPECT_EQ(d.error(), c.error) << c.what;
  }
}

}  // namespace
}  // namespace bracket_test
}  // namespace kovo_sim::career::bracket
