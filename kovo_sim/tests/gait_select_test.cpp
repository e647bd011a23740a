#include "kovo_sim/body/gait_select.hpp"

#include <cstdint>
#include <vector>

#include "kovo_sim/core/rng.hpp"

#include <gtest/gtest.h>

namespace gait_select_test {
namespace {

using namespace kovo_sim::body::gait_select;

GaitRecord record(std::int32_t identity, std::int32_t handles, std::uint32_t flags = 0xFFFF,
                  std::array<std::uint16_t, 2> clips = {0, 0}) {
  GaitRecord r;
  r.category = 1;
  r.identity = identity;
  r.handles = handles;
  r.flags = flags;
  r.clips = clips;
  return r;
}

std::uint64_t roll(std::uint32_t pick, std::uint32_t tie) { return (std::uint64_t{pick} << 32) | tie; }

// The candidate list a profile gets, read back one pick at a time.
std::vector<std::size_t> candidates(const std::vector<GaitRecord>& records, const GaitProfile& profile,
                                    std::uint32_t tie, std::size_t count, std::uint32_t wanted = 1) {
  std::vector<std::size_t> out;
  for (std::uint32_t pick = 0; pick < count; ++pick) {
    out.push_back(select(records, false, 0, wanted, profile, roll(pick, tie)));
  }
  return out;
}

const GaitProfile kFamily5{1, 5, 10};

TEST(GaitSelect, OpenRecordsAfterAFamilyRecordYieldByTieAndLevel) {
  struct Case {
    std::int32_t c_level;
    std::uint32_t tie;
    std::vector<std::size_t> expected;  // A B C D = 0 1 2 3, read with picks 0..3
  };
  for (const Case& c : {Case{-1, 70, {0, 1, 3, 0}}, Case{-1, 20, {0, 1, 3, 0}}, Case{1, 70, {0, 1, 2, 3}},
                        Case{1, 20, {0, 1, 3, 0}}}) {
    const std::vector<GaitRecord> records = {record(0, 0), record(5, 0), record(0, c.c_level), record(5, -1)};
    EXPECT_EQ(candidates(records, kFamily5, c.tie, 4), c.expected)
        << "C level " << c.c_level << " tie " << c.tie;
  }
}

TEST(GaitSelect, PicksModuloTheCandidatesAndStartsAtTheFirst) {
  const std::vector<GaitRecord> records = {record(0, 0), record(3, 0), record(0, 0), record(0, 0)};
  const GaitProfile open{1, 0, 10};  // the identity-3 record is another player's: never a candidate
  EXPECT_EQ(select(records, false, 0, 1, open, roll(7, 50)), 2u);  // 7 of 3 is position 1
  EXPECT_EQ(select(records, false, 0, 1, open, 0), 0u);
  // Roll 0: tie 0 drops every open record after a family record.
  const GaitProfile three{1, 3, 10};
  EXPECT_EQ(candidates(records, three, 0, 3), (std::vector<std::size_t>{0, 1, 0}));
  EXPECT_EQ(select(records, false, 0, 1, three, roll(0, 100)), 0u);  // tie 100 % 100 is 0 too
}

TEST(GaitSelect, FitsByCategoryLevelAndTheComparedFlags) {
  EXPECT_EQ(select({}, false, 0, 1, kFamily5, roll(1, 0)), 0u);
  std::vector<GaitRecord> records = {record(0, 0, 0x0001), record(0, 3, 0x0103), record(0, -1, 0x0102)};
  records[0].category = 2;  // shares no bit with the profile
  const GaitProfile level2{1, 0, 2};
  // Record 1 needs level 3; record 2 (level -1) fits every level from -1. Wanted 0x0004 is met by
  // any record: bit 2 is not compared.
  EXPECT_EQ(candidates(records, level2, 50, 2, 0x0004), (std::vector<std::size_t>{2, 2}));
  EXPECT_EQ(select(records, false, 0, 0x0004, GaitProfile{1, 0, -1}, roll(0, 50)), 2u);
  EXPECT_EQ(select(records, false, 0, 0x0004, GaitProfile{1, 0, -2}, roll(0, 50)), 0u);
  // 0x0102 needs both of its bits; 0x0008 is offered by no record; bit 15 is not compared.
  EXPECT_EQ(select(records, false, 0, 0x0102, level2, roll(0, 50)), 2u);
  EXPECT_EQ(select(records, false, 0, 0x0008, GaitProfile{1, 0, 5}, roll(1, 50)), 0u);
  EXPECT_EQ(select(records, false, 0, 0x8104, GaitProfile{1, 0, 5}, roll(1, 50)), 2u);
}

TEST(GaitSelect, KeepingTheCurrentClipReturnsTheFirstFittingRecordPlayingIt) {
  std::vector<GaitRecord> records = {record(0, 0, 0xFFFF, {1, 2}), record(0, 9, 0xFFFF, {4, 7}),
                                     record(0, 0, 0xFFFF, {5, 7})};
  // Record 1 plays clip 7 but needs level 9; record 2 plays it second.
  EXPECT_EQ(select(records, true, 7, 1, GaitProfile{1, 0, 2}, roll(0, 50)), 2u);
  EXPECT_EQ(select(records, false, 7, 1, GaitProfile{1, 0, 2}, roll(0, 50)), 0u);
  EXPECT_EQ(select(records, true, 3, 1, GaitProfile{1, 0, 2}, roll(1, 50)), 2u);  // no match: the pick
}

// --- Drawing from the match generator -------------------------------------------------------------

using kovo_sim::rng::Rng;

// The generator after `draws` draws from `start`.
Rng after(Rng start, int draws) {
  for (int k = 0; k < draws; ++k) (void)start.next_u32();
  return start;
}

TEST(GaitSelectDrawing, OneDrawWithoutCandidatesOrForTheKeptClip) {
  const Rng start(77);
  Rng rng = start;
  EXPECT_EQ(select_drawing({}, false, 0, 0, kFamily5, rng), 0u);
  EXPECT_EQ(rng, after(start, 1));

  // Nothing fits: a profile of category 0, or a record level above the profile's.
  const std::vector<GaitRecord> records = {record(0, 0), record(0, 11), record(0, 0, 0xFFFF, {9, 12})};
  rng = start;
  EXPECT_EQ(select_drawing(records, false, 0, 0, GaitProfile{0, 5, 10}, rng), 0u);
  EXPECT_EQ(rng, after(start, 1));
  rng = start;
  EXPECT_EQ(select_drawing({records.begin() + 1, records.begin() + 2}, false, 0, 0, kFamily5, rng), 0u);
  EXPECT_EQ(rng, after(start, 1));

  // The third record plays the kept clip 12: it wins after the first draw, though records 0 and 1
  // would be candidates.
  const std::vector<GaitRecord> kept = {record(0, 0), record(5, 0), record(0, 0, 0xFFFF, {9, 12})};
  rng = start;
  EXPECT_EQ(select_drawing(kept, true, 12, 0, kFamily5, rng), 2u);
  EXPECT_EQ(rng, after(start, 1));
  // Without `keep` the clip is not looked at and the second draw picks.
  rng = start;
  const std::size_t picked = select_drawing(kept, false, 12, 0, kFamily5, rng);
  EXPECT_EQ(rng, after(start, 2));
  EXPECT_LT(picked, 3u);
}

// Identity 7 at level 0; records: general A (level 0), personal 7 B, general C (level `c_level`),
// every category matching, nothing needed. A comes before the personal record, so it always stays;
// C is dropped when the tie value is below 50 or when its level is -1.
TEST(GaitSelectDrawing, TieValueDecidesTheGeneralRecordsAfterAPersonalOne) {
  const GaitProfile seven{1, 7, 0};
  for (const std::int32_t c_level : {-1, 0}) {
    const std::vector<GaitRecord> records = {record(0, 0), record(7, 0), record(0, c_level)};
    bool c_seen = false;
    bool low_tie_seen = false;
    // Seeds spread over the words: neighbouring seeds give neighbouring first draws.
    for (std::uint32_t k = 0; k < 400; ++k) {
      const std::uint32_t seed = k * 2654435761u;
      Rng copy(seed);
      const std::uint32_t p = copy.next_u32() % 100;
      const std::uint32_t r2 = copy.next_u32();
      const bool c_stays = c_level == 0 && p >= 50;
      const std::size_t expected = c_stays ? r2 % 3 : r2 % 2;

      Rng rng(seed);
      const std::size_t got = select_drawing(records, false, 0, 0, seven, rng);
      ASSERT_EQ(got, expected) << "seed " << seed << " p " << p << " C level " << c_level;
      EXPECT_EQ(rng, copy) << "two draws";
      c_seen = c_seen || got == 2;
      low_tie_seen = low_tie_seen || p < 50;
    }
    EXPECT_EQ(c_seen, c_level == 0);  // C is picked for some generator states exactly when it can stay
    EXPECT_TRUE(low_tie_seen);
  }
}

}  // namespace
}  // namespace gait_select_test
