/*
 * Checks how clips, animation records and move scripts become the gait configuration, using small
 * hand-made data and no disc image. The helper functions build single clips, script entries and
 * gait records, and the fixture joins them into one set whose names and numbers the expectations
 * rely on. State words become hand bytes, a trick row is resolved to the clip it shows, and the
 * last tests check both results again inside the finished tables. Changing a fixture clip or
 * record therefore shifts expectations in several tests.
 */
#include "kovo_matchdata/disc/gait.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gait_test {
namespace {

namespace gait = kovo_matchdata::disc::gait;
namespace scripts = kovo_assets::scripts;
using kovo_assets::clip::Clip;
using kovo_assets::clip::Clips;
using Hands = std::vector<std::uint8_t>;

// Gives the clip one empty rotation frame per state word, so both lists have the same length. The
// frames are sized before the states are moved out, since the parameter's size cannot be relied on
// afterwards.
std::shared_ptr<const Clip> clip_with(const std::string& name, std::vector<std::uint32_t> states) {
  auto c = std::make_shared<Clip>();
  c->name = name;
  c->rotations.frames.assign(states.size(), {});
  c->states = std::move(states);
  c->index_bones();
  return c;
}

// A target without a name stands for a reference that shows no clip.
scripts::ClipTarget target(std::optional<std::string> name, bool linked = false) {
  return {std::move(name), 0, linked};
}

scripts::Blend entry(std::vector<std::uint8_t> modifiers, std::vector<scripts::ClipTarget> clips) {
  scripts::Blend b;
  b.modifiers = std::move(modifiers);
  b.clips = std::move(clips);
  return b;
}

// Only the two animation numbers and the flags vary; the other fields are fixed values that the
// table test looks for again.
kovo_assets::gait::GaitRecord record(std::uint16_t a, std::uint16_t b, std::uint32_t flags) {
  kovo_assets::gait::GaitRecord r;
  r.address = 1;
  r.call = 2;
  r.program = 3;
  r.row_a = a;
  r.row_b = b;
  r.word_a = 0x11;
  // As a signed 32-bit number this is -2, the identity expected in the built record.
  r.word_b = 0xFFFFFFFE;
  r.word_c = 4;
  r.distance = 2.5f;
  r.float_b = 0.25f;
  r.float_c = 0.75f;
  r.word_d = flags;
  return r;
}

struct Fixture {
  Clips clips;
  kovo_assets::timeline::ScriptBank bank;
  scripts::MoveScripts moves;
  kovo_assets::gait::GaitData data;

  Fixture() {
    clips.insert(clip_with("left", {0x4, 0x8, 0xC, 0x0, 0x4 | 0x1}));
    clips.insert(clip_with("right", {0x8}));
    clips.insert(clip_with("dribble_stand_flair_5_r", {0xC, 0x4}));
    clips.insert(clip_with("still", {}));
    // Sized to the full record count first, so the numbered slots below exist. Slot 13 is left
    // without a name on purpose.
    bank.animations.assign(kovo_assets::timeline::kAnimations, {});
    bank.animations[10] = {"left", false};
    bank.animations[11] = {"left", true};
    bank.animations[12] = {"gone", false};
    bank.animations[14] = {"still", false};

    scripts::MoveScript row0;  // no usable entry
    // Three ways to be unusable: no references, a reference without a name, and a name that is not
    // among the clips.
    row0.blends = {entry({}, {}), entry({}, {target(std::nullopt)}), entry({}, {target("gone")})};
    scripts::MoveScript row1;  // the first usable entry decides, its 0xF8 alternative with follow
    row1.blends = {entry({}, {target("gone")}),
                   entry({0xF2, 0xF8}, {target("right"), target("gone"), target("left", true)}),
                   entry({}, {target("still")})};
    scripts::MoveScript row2;  // an alternative without a clip falls back to the entry's first
    row2.blends = {entry({0xF8}, {target("left", true), target("gone")})};
    moves.tricks = {row0, row1, row2};

    // Flags 2 and 3 have bit 1 set and 0 does not, so the second record adds no numbers. 11 occurs
    // twice and the last record gives 13 before 12, so the result also shows sorting and the
    // removal of duplicates.
    data.records = {record(10, 11, 2), record(12, 13, 0), record(11, 14, 3), record(13, 12, 2)};
  }
};

TEST(GaitHands, AreStateBitsTwoAndThreeMirroredWhenAsked) {
  const auto c = clip_with("c", {0x4, 0x8, 0xC, 0x0, 0x4 | 0x1 | 0x10});
  // The two bits move down by two: 0x4 gives 1, 0x8 gives 2 and 0xC gives 3. The last word, 0x15,
  // also gives 1 because its other bits are dropped. Mirroring swaps 1 and 2 and leaves 0 and 3 as
  // they are.
  EXPECT_EQ(gait::hand_bytes(*c, false), (Hands{1, 2, 3, 0, 1}));
  EXPECT_EQ(gait::hand_bytes(*c, true), (Hands{2, 1, 3, 0, 2}));
  EXPECT_TRUE(gait::hand_bytes(*clip_with("none", {}), false).empty());
}

TEST(GaitTrickTarget, SkipsEntriesWithoutAClipAndFollowsTheAlternative) {
  const Fixture f;
  EXPECT_EQ(gait::trick_target(f.moves, f.clips, 0, false), nullptr);
  EXPECT_EQ(gait::trick_target(f.moves, f.clips, 0, true), nullptr);
  EXPECT_EQ(gait::trick_target(f.moves, f.clips, 3, false), nullptr);  // no such row

  const scripts::ClipTarget* plain = gait::trick_target(f.moves, f.clips, 1, false);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->name, std::optional<std::string>("right"));
  // The modifier at position k belongs to reference k + 1, the first reference being the plain
  // one. 0xF8 is at position 1 here, so reference 2 is taken.
  const scripts::ClipTarget* follow = gait::trick_target(f.moves, f.clips, 1, true);
  ASSERT_NE(follow, nullptr);
  EXPECT_EQ(follow->name, std::optional<std::string>("left"));  // after 0xF8, the third reference

  const scripts::ClipTarget* fallback = gait::trick_target(f.moves, f.clips, 2, true);
  ASSERT_NE(fallback, nullptr);
  // Compares addresses: both calls must return the very same target, not just one with an equal
  // name.
  EXPECT_EQ(fallback, gait::trick_target(f.moves, f.clips, 2, false));
}

TEST(GaitTables, BuildRecordsAndTheThreeHandTables) {
  const Fixture f;
  const auto config = gait::tables(f.clips, f.bank, f.moves, f.data);

  ASSERT_EQ(config.records.size(), 4u);
  const auto& r = config.records[0];
  EXPECT_EQ(r.clips, (std::array<std::uint16_t, 2>{10, 11}));
  EXPECT_EQ(r.category, 0x11u);
  EXPECT_EQ(r.identity, -2);
  EXPECT_EQ(r.handles, 4);
  EXPECT_EQ(r.stride, 2.5f);
  EXPECT_EQ(r.low, 0.25f);
  EXPECT_EQ(r.high, 0.75f);
  EXPECT_EQ(r.flags, 2u);
  EXPECT_TRUE(config.profiles.empty());

  // Numbers of the records with flag bit 1: 10, 11, 12, 13, 14 (12 and 13 once each). 12 names a
  // clip the disc lacks; 13 has no record name and gives no entry.
  ASSERT_EQ(config.record_hands.size(), 4u);
  EXPECT_EQ(config.record_hands[0].clip, 10);
  EXPECT_EQ(config.record_hands[0].hands, (Hands{1, 2, 3, 0, 1}));
  EXPECT_EQ(config.record_hands[1].clip, 11);
  EXPECT_EQ(config.record_hands[1].hands, (Hands{2, 1, 3, 0, 2}));  // the linked record plays mirrored
  // A named record whose clip is missing keeps an entry with no hands, unlike the unnamed 13,
  // which gets no entry.
  EXPECT_EQ(config.record_hands[2].clip, 12);
  EXPECT_TRUE(config.record_hands[2].hands.empty());
  EXPECT_EQ(config.record_hands[3].clip, 14);
  EXPECT_TRUE(config.record_hands[3].hands.empty());

  // The flair clip is found by its name and not through a record; its states 0xC and 0x4 give 3
  // and 1.
  EXPECT_EQ(config.flair_hands, (Hands{3, 1}));

  ASSERT_EQ(config.row_hands.size(), 3u);
  EXPECT_EQ(config.row_hands[0].row, 0);
  EXPECT_TRUE(config.row_hands[0].hands[0].empty());
  EXPECT_TRUE(config.row_hands[0].hands[1].empty());
  // Index 0 holds the plain hands and index 1 those of the followed alternative. The alternative
  // is a linked reference to "left", so its bytes come out mirrored.
  EXPECT_EQ(config.row_hands[1].hands[0], (Hands{2}));
  EXPECT_EQ(config.row_hands[1].hands[1], (Hands{2, 1, 3, 0, 2}));
  EXPECT_EQ(config.row_hands[2].hands[0], config.row_hands[2].hands[1]);
}

TEST(GaitTables, WithoutTheFlairClipItsListIsEmpty) {
  Fixture f;
  // This clip set replaces the fixture's and also lacks clips that the records and scripts name,
  // so the tables must still build without them.
  Clips clips;
  clips.insert(clip_with("left", {0x4}));
  EXPECT_TRUE(gait::tables(clips, f.bank, f.moves, f.data).flair_hands.empty());
}

}  // namespace
}  // namespace gait_test
