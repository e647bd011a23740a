/*
 * Checks how a Baker turns joint rotations recorded on one skeleton into per-bone tracks for
 * another, and how an animation bank reports the rig id of a record. A Baker is built from the
 * source bones, the target bones and a measure that sets the root scale; bake then takes channel
 * numbers, frames of quaternions and an optional root path. Its tracks come out in the order of
 * keep(), whatever the order of the channels. The bank tests build a synthetic object file, parse
 * it and look rigs up by animation name.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kovo_assets/gamecube/gc_character/canonical.hpp"
#include "testkit/meter/alloc_meter.hpp"
#include "testkit/motion/anim_writer.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

namespace canonical_bake_test {
namespace {

using namespace kovo_assets;
using canonical::Baker;
using Quat = kovo_base::vec::Quat;

// Sine and cosine of 45 degrees. A quaternion holds the half angle, with w last, so the two
// constants below are turns of 90 degrees about y and z.
const float kHalf = std::sqrt(0.5f);
const Quat kQuarterY = {0, kHalf, 0, kHalf};
const Quat kQuarterZ = {0, 0, kHalf, kHalf};
const Quat kStill = {0, 0, 0, 1};

// Normalising a unit quaternion again may move its last bit.
::testing::AssertionResult near(const Quat& got, const Quat& want) {
  for (std::size_t i = 0; i < 4; ++i) {
    // Written as a negated <= so that a NaN component fails: every comparison with NaN is false,
    // and a plain > would let it through.
    if (!(std::fabs(got[i] - want[i]) <= 1e-6f)) {
      return ::testing::AssertionFailure()
             << fmt::format("({}) is not ({})", fmt::join(got, ", "), fmt::join(want, ", "));
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<qwml::Bone> named(const std::vector<std::string>& names) {
  std::vector<qwml::Bone> bones(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) bones[i].name = names[i];
  return bones;
}

// A 60-bone rig whose first bone is "root".
std::vector<qwml::Bone> big_rig() {
  std::vector<std::string> names = {"root"};
  for (int i = 1; i < 60; ++i) names.push_back("b" + std::to_string(i));
  return named(names);
}

TEST(Baker, ScalesTheRootByTheMeasureOrByOne) {
  struct Case {
    float measure;
    float scale;
  };
  // The scale is 4.05 divided by the measure, so 8.1 gives 0.5. Zero, negative, NaN and tiny
  // measures fall back to 1; 0.001 would otherwise scale the root by 4050.
  for (const Case& c : std::vector<Case>{{4.05f, 1.0f},
                                         {8.1f, 0.5f},
                                         {0.001f, 1.0f},
                                         {0.0f, 1.0f},
                                         {-1.0f, 1.0f},
                                         {std::numeric_limits<float>::quiet_NaN(), 1.0f}}) {
    const Baker baker(named({"root"}), named({"Root"}), c.measure);
    EXPECT_EQ(baker.scale(), c.scale) << c.measure;
  }
  const Baker half(named({"root"}), named({"Root"}), 8.1f);
  const std::vector<std::array<float, 3>> root = {{2, 4, -6}, {0, 1, 0}, {8, 0, 2}};
  // The root path keeps its own length whatever the frames.
  const canonical::Baked baked = half.bake({.bones = {0}, .frames = {{kStill}}}, root);
  EXPECT_EQ(baked.root, (std::vector<std::array<float, 3>>{{1, 2, -3}, {0, 0.5f, 0}, {4, 0, 1}}));
  EXPECT_TRUE(half.bake({.bones = {0}, .frames = {{kStill}}}).root.empty());
}

TEST(Baker, BakesTheTargetsBodyBonesInAnyLetterCase) {
  const Baker baker(named({"root", "tail", "neck"}), named({"root", "NECK", "Tail", "LThigh", "RThighX"}),
                    4.05f);
  // Indices into the target: root, NECK and LThigh. Tail is left out although the source has a
  // bone of that name, because it is no body bone, and RThighX shows that a body name must match
  // in full. LThigh is kept even though the source lacks it.
  EXPECT_EQ(baker.keep(), (std::vector<std::size_t>{0, 1, 3}));
  // No frames: one empty track per baked bone.
  const canonical::Baked none = baker.bake({.bones = {0, 1}, .frames = {}});
  ASSERT_EQ(none.tracks.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(none.tracks[i].first, baker.keep()[i]);
    EXPECT_TRUE(none.tracks[i].second.empty());
  }
  // Channel 0 drives source bone 2 (neck) and channel 1 drives bone 0 (root), so the first frame
  // turns neck about y and root about z. The tracks still follow keep(), with root first.
  const canonical::Baked two =
      baker.bake({.bones = {2, 0}, .frames = {{kQuarterY, kQuarterZ}, {kStill, kStill}}});
  ASSERT_EQ(two.tracks[0].second.size(), 2u);
  EXPECT_TRUE(near(two.tracks[0].second[0], kQuarterZ));  // root
  EXPECT_TRUE(near(two.tracks[1].second[0], kQuarterY));  // NECK, a root of its own
  EXPECT_EQ(two.tracks[2].second[1], kStill);             // LThigh, with no counterpart
}

TEST(Baker, ChannelsSetTheirBonesRotationsSkippingBonesPastTheRig) {
  const Baker baker(big_rig(), named({"Root"}), 4.05f);
  struct Case {
    std::vector<std::uint8_t> bones;
    std::vector<Quat> frame;
    Quat root;
  };
  for (const Case& c : std::vector<Case>{
           {{200}, {kQuarterY}, kStill},  // joint 200 names no bone of 60
           {{200, 0}, {kQuarterY, kQuarterZ}, kQuarterZ},
           {{0, 0}, {kQuarterY, kQuarterZ}, kQuarterZ},  // the later channel wins
           {{0, 0}, {kQuarterY}, kQuarterY},             // a short frame drives its first channels
           {{}, {kQuarterY}, kStill},
       }) {
    const canonical::Baked baked = baker.bake({.bones = c.bones, .frames = {c.frame}});
    ASSERT_EQ(baked.tracks.size(), 1u);
    EXPECT_TRUE(near(baked.tracks[0].second.at(0), c.root)) << c.bones.size();
  }
}

// A bake allocates its tracks once and reuses its working room: as many allocations for 200
// frames as for one.
TEST(Baker, AllocatesNothingPerFrame) {
  // The first 22 bones of the same rig, with one renamed to Neck. Only root and Neck are body
  // names here, which is why two tracks are expected below.
  std::vector<qwml::Bone> target = big_rig();
  target.resize(22);
  target[1].name = "Neck";
  const Baker baker(big_rig(), target, 4.05f);
  const auto animation = [](std::size_t frames) {
    anim::Rotations r;
    for (std::uint8_t b = 0; b < 60; ++b) r.bones.push_back(b);
    r.frames.assign(frames, std::vector<Quat>(60, kQuarterY));
    return r;
  };
  // Inputs are built before the meter exists, so their own allocations, which do grow with the
  // frame count, stay out of the measurement.
  const anim::Rotations one = animation(1), many = animation(200);
  const std::vector<std::array<float, 3>> root_one(1), root_many(200);
  std::size_t counts[2] = {};
  for (int k = 0; k < 2; ++k) {
    kovo_testkit::Meter meter;
    const canonical::Baked baked = k == 0 ? baker.bake(one, root_one) : baker.bake(many, root_many);
    // Read before the EXPECT below, so that nothing the assertion allocates is counted.
    counts[k] = meter.count();
    EXPECT_EQ(baked.tracks.size(), 2u);
  }
  EXPECT_EQ(counts[0], counts[1]);
}

TEST(AnimBankRig, ReadsTheRigIdOfTheRotationRecordInTheBanksByteOrder) {
  // The same bank is written in both byte orders; an id with two different bytes, 0xD423, would
  // come back as 0x23D4 if the order were ignored.
  for (const bool big : {false, true}) {
    kovo_testkit::AnimBankBuilder b("ANIBIG");
    b.big_endian(big);
    b.animation("run", {kovo_testkit::raw_pose_quaternions({0}, {{{0, 0, 0, 1}}})}, std::nullopt,
                std::nullopt);
    b.rig("run", 0xD423);
    b.animation("walk", {kovo_testkit::raw_pose_quaternions({0}, {{{0, 0, 0, 1}}})}, std::nullopt,
                std::nullopt);
    const auto bank = anim::Bank::parse(b.build().bytes);
    ASSERT_TRUE(bank) << bank.error().to_string();
    EXPECT_EQ(bank->rig("run"), 0xD423);
    // No rig was set for walk, and that reads as 0 rather than as an error. An unknown name is the
    // error case, and its message shows the record name looked up, with the suffix _r.
    EXPECT_EQ(bank->rig("walk"), 0);
    const auto missing = bank->rig("jog");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), kovo_base::error::Error::Kind::NotFound);
    EXPECT_EQ(missing.error().message(), "animation record jog_r");
  }
}

TEST(AnimBankRig, RefusesARecordWithinFourBytesOfTheEnd) {
  kovo_testkit::AnimBankBuilder b("ANIBIG");
  b.animation("run", {kovo_testkit::raw_pose_quaternions({0}, {{{0, 0, 0, 1}}})}, std::nullopt, std::nullopt);
  kovo_testkit::BuiltBank built = b.build();
  const std::uint32_t size = static_cast<std::uint32_t>(anim::Bank::parse(built.bytes).value().data().size());
  // The record-pointer array follows the 24-byte header; its one word holds the record's offset
  // from the bank symbol (the header), the relocation's addend: point it 3 bytes before the end.
  const std::size_t slot = built.object.data + built.header + 24;
  const auto& b8 = built.object.bytes;
  // Confirms that the slot really is the pointer to run's record, read as little-endian, before it
  // is overwritten.
  ASSERT_EQ(std::uint32_t{b8[slot]} | std::uint32_t{b8[slot + 1]} << 8 | std::uint32_t{b8[slot + 2]} << 16 |
                std::uint32_t{b8[slot + 3]} << 24,
            built.records.at("run_r") - built.header);
  // The addend counts from the header, so the header offset is taken off. The record now starts at
  // size - 3 and its rig word, two bytes in, at size - 1, where one byte is left of the two
  // needed.
  built.object.patch_u32(slot, size - 3 - built.header);
  const auto bank = anim::Bank::parse(built.object.bytes);
  // Parsing accepts the bad pointer; the error appears only when the rig is asked for.
  ASSERT_TRUE(bank) << bank.error().to_string();
  const auto rig = bank->rig("run");
  ASSERT_FALSE(rig);
  EXPECT_EQ(rig.error().kind(), kovo_base::error::Error::Kind::Format);
  EXPECT_EQ(rig.error().message(), fmt::format("read of 2 bytes at {:#x} past end ({:#x})", size - 1, size));
  built.object.patch_u32(slot, size - 4 - built.header);
  // Four bytes left: the word is the last two of the data (the high half of the pose's w, 1.0f).
  const auto fits = anim::Bank::parse(built.object.bytes).value();
  // 1.0f is 0x3F800000, stored little-endian as 00 00 80 3F. The last two bytes, 80 3F, read as
  // 0x3F80, which shows that a word ending exactly at the end of the data is accepted.
  EXPECT_EQ(fits.rig("run"), 0x3F80);
}

}  // namespace
}  // namespace canonical_bake_test
