/*
 * Checks how animation clips are loaded from a disc and how they are sampled in time. The loading
 * tests encode banks with AnimBankBuilder, place them at the paths in kBankPaths, open the
 * finished image from memory and hand it to Clips::load_all, then compare the clips or the error
 * text with what was encoded. The sampling and skeleton tests need no disc: they fill a Clip by
 * hand, call index_bones() once its bone list is set, and ask it for rotations, root positions,
 * states or joint positions. Exact comparison is used where a stored value should come back
 * untouched, and a tolerance where rounding can enter.
 */
#include "kovo_assets/motion/clip.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/disc/iso_writer.hpp"
#include "testkit/meter/bounded_work.hpp"
#include "testkit/motion/anim_writer.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace clip_test {
namespace {

using namespace kovo_assets;
using namespace kovo_testkit;
using clip::Clip;
using clip::RotationSource;
using Quat = anim::Quat;
using Vec3 = anim::Vec3;

// Takes to_string() and not message(), so the expected texts include the kind of error, as in "not
// found: /ANIM/ANIFIG.BIN". A success yields a fixed text, which makes an unexpected success show
// up as a plain string mismatch.
template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("(no error)") : r.error().to_string();
}

// Compares component by component, so q and -q count as different although they are the same
// rotation. Tests that use it therefore fix the sign of the result too.
void expect_near(const Quat& got, const Quat& want, float tolerance = 1e-6f) {
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "component " << k;
}
// The default tolerance is ten times that for quaternions, because positions add up several
// rotated and scaled offsets.
void expect_near(const Vec3& got, const Vec3& want, float tolerance = 1e-5f) {
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "component " << k;
}

// Unwraps both steps without a check, so it is meant for images the tests expect to be well
// formed. Errors under test come later, from load_all.
iso::Iso open(const IsoImage& image) {
  return iso::Iso::open(iso::ImageReader::from_bytes(image.bytes)).value();
}

// A clip of one animated bone with the given frames.
Clip one_bone_clip(std::vector<Quat> frames, RotationSource source, std::uint8_t bone = 0) {
  // Each frame holds a single quaternion, so the track sits in slot 0 whatever the bone number is.
  // With bone = 3, rotation(3, ...) finds the frames and bone 0 has none.
  Clip c;
  c.name = "test";
  c.rotations.bones = {bone};
  for (const Quat& q : frames) c.rotations.frames.push_back({q});
  c.source = source;
  // Has to come after rotations.bones is filled, since sampling goes from a bone number to its
  // slot in the frames.
  c.index_bones();
  return c;
}

// Components are ordered x, y, z, w, so the 1 of the identity stands last.
const Quat kIdentity = {0, 0, 0, 1};
// A half turn has w = cos 90° = 0 and its axis times sin 90° = 1, which leaves only x.
const Quat kHalfTurnX = {1, 0, 0, 0};

// ---------------------------------------------------------------------------------------------
// Loading every clip of a disc
// ---------------------------------------------------------------------------------------------

TEST(Clips, LoadAllDecodesEveryAnimationOfTheSixBanks) {
  // Eight animations per bank and twelve frames in each. With the one extra name the disc holds 6
  // * 8 + 1 = 49 animations, and load_all must return as many clips.
  const SyntheticAnimDisc disc = synthetic_anim_disc(8, 12);
  iso::Iso image = open(disc.image);
  auto clips = clip::Clips::load_all(image);
  ASSERT_TRUE(clips) << clips.error().to_string();
  ASSERT_EQ(clips->size(), disc.names.size());
  EXPECT_EQ(disc.names.size(), 6u * 8u + 1u);

  // The bank is also opened directly, so the clips can be compared with the tracks the bank reader
  // gives for the same names.
  auto bank = anim::load(image, "/ANIM/ANIBIN.BIN").value();
  for (const std::string& name : disc.names) {
    const auto c = clips->get(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->name, name);
    EXPECT_EQ(c->frame_count(), 12u) << name;
    EXPECT_EQ(c->states.size(), 12u) << name;
    ASSERT_TRUE(c->root_track) << name;
    // 22 tracks, one for each bone of the canonical skeleton used further down.
    EXPECT_EQ(c->rotations.bones.size(), 22u) << name;
  }
  // The encodings: k % 4 picks fast deltas, raw poses, delta quaternions, fast + single-axis.
  EXPECT_EQ(clips->get("bin_0")->source, RotationSource::Native);
  EXPECT_EQ(clips->get("bin_1")->source, RotationSource::NativeRaw);
  EXPECT_EQ(clips->get("bin_2")->source, RotationSource::Native);
  EXPECT_EQ(clips->get("bin_3")->source, RotationSource::Normalized);
  // A Native clip is compared with the bank's native numbers, while the Normalized bin_3 below is
  // compared with bank.rotations(). The source field thus tells which of the two decodings a
  // clip's frames hold, and sampling depends on it.
  EXPECT_EQ(clips->get("bin_0")->rotations, bank.native_rotations("bin_0").value().rotations.value());
  EXPECT_EQ(clips->get("bin_3")->rotations, bank.rotations("bin_3").value().value());
  EXPECT_EQ(clips->get("bin_1")->states, bank.states("bin_1").value().value());
  // An unknown name is no error: get() answers with a null pointer, so callers have to test it.
  EXPECT_EQ(clips->get("missing"), nullptr);
  // The same record each time.
  EXPECT_EQ(clips->get("bin_0").get(), clips->get("bin_0").get());
}

// ---------------------------------------------------------------------------------------------
// Bounded work on crafted banks
// ---------------------------------------------------------------------------------------------

// A disc whose first bank is `bank` and whose other five are empty.
IsoImage disc_of(const AnimBankBuilder& bank) {
  // The five empty banks are needed, because load_all fails with "not found" when a bank path is
  // absent from the disc.
  IsoBuilder iso;
  iso.add_file(anim::kBankPaths[0], bank.build().bytes);
  for (std::size_t b = 1; b < anim::kBankPaths.size(); ++b) {
    // substr(6, 6) skips "/ANIM/" and keeps six characters of the file name: "/ANIM/ANIBIN.BIN"
    // gives "ANIBIN".
    iso.add_file(anim::kBankPaths[b],
                 AnimBankBuilder(std::string(anim::kBankPaths[b]).substr(6, 6)).build().bytes);
  }
  return iso.build();
}

// Adds up the sizes of the six bank files only, not of the whole image, since the decoding budget
// is derived from the banks.
std::size_t bank_bytes(const IsoImage& image) {
  std::size_t n = 0;
  for (std::string_view path : anim::kBankPaths) n += image.files.at(std::string(path)).size;
  return n;
}

// Names that share one record trio, or records that share one long channel, would decode the
// shared tracks once per name: the clips of all banks are budgeted by the banks' bytes instead.
TEST(ClipsBoundedWork, SharedRecordsAndChannelsDecodeWithinTheBudgetOfTheBanks) {
  std::vector<std::pair<const char*, IsoImage>> shapes;
  {
    // Only the frame count is set. With no bones the channel costs hardly any bytes in the bank,
    // yet it still decodes to 65535 frames, the largest count 16 bits can hold.
    DeltaQFastChannel boneless;
    boneless.frames = 65535;
    AnimBankBuilder b("ANIBIG");
    b.animation("a", {boneless}, still_translation(65535), constant_states(65535, 0));
    // 281 names times 65535 frames is 18,415,335 frames. Their four-byte states alone would take
    // 73,661,340 bytes, about twice what the budget allows for banks of this size.
    for (int k = 0; k < 280; ++k) b.animation_alias("a" + std::to_string(k), "a");
    shapes.emplace_back("280 names sharing one trio of 65535 frames", disc_of(b));
  }
  {
    AnimBankBuilder b("ANIBIG");
    b.animation("a", {random_delta_q_fast(16000, {0}, 8, 5)}, still_translation(16000),
                constant_states(16000, 0));
    for (int k = 0; k < 150; ++k) {
      const std::string name = "s" + std::to_string(k);
      // The rotation record of each name is a record of its own that points at a's channel, while
      // the other two are plain aliases. Recognising repeated records would not be enough here;
      // the cost has to be counted per decoded track. 151 names times 16000 frames make 2,416,000
      // frames.
      b.record_sharing(name + "_r", "a_r").alias(name + "_t", "a_t").alias(name + "_X", "a_X");
    }
    shapes.emplace_back("150 rotation records sharing one channel of 16000 frames", disc_of(b));
  }
  for (const auto& [what, image] : shapes) {
    const std::size_t banks = bank_bytes(image);
    // Keeps the input small, so that a large decode can only come from sharing. At 70000 bytes the
    // budget is 32 * 70000 + 33,554,432 = 35,794,432 bytes.
    ASSERT_LE(banks, 70000u) << what;
    iso::Iso disc = open(image);
    // The lambda reduces both outcomes to a string, so a load that wrongly succeeds shows its clip
    // count in the failed comparison. It uses message(), which is why the expected text below has
    // no kind of error in front.
    const auto run = measure(banks, [&] {
      auto clips = clip::Clips::load_all(disc);
      return clips ? fmt::format("{} clips", clips->size()) : clips.error().message();
    });
    expect_bounded(run, what);
    // The text can be compared only if the measured run handed back a result.
    if (run.result) {
      // The limit grows with the banks, 32 bytes for each of theirs, on top of a fixed 32 MiB. The
      // fixed part lets small discs share records freely, as the next test shows.
      EXPECT_EQ(*run.result, fmt::format("clips decode to more than {} bytes", 32 * banks + (32 << 20)))
          << what;
    }
  }
}

// A few names sharing a record, and records sharing a channel, load as clips of their own.
TEST(ClipsBoundedWork, AFewSharedRecordsAndChannelsLoadWhole) {
  // Three clips of twelve frames stay far below the fixed part of the budget, so sharing on its
  // own must not be refused.
  AnimBankBuilder b("ANIBIG");
  b.animation("a", {random_delta_q_fast(12, {0, 3}, 2, 5)}, still_translation(12), constant_states(12, 9));
  b.animation_alias("b", "a");
  // "b" above reuses all of a's records, whereas "c" has a rotation record of its own on a's
  // channel. Both ways of sharing must give the same tracks.
  b.record_sharing("c_r", "a_r").alias("c_t", "a_t").alias("c_X", "a_X");
  iso::Iso disc = open(disc_of(b));
  const auto clips = clip::Clips::load_all(disc);
  ASSERT_TRUE(clips) << clips.error().to_string();
  ASSERT_EQ(clips->size(), 3u);
  for (const char* name : {"b", "c"}) {
    const auto c = clips->get(name);
    ASSERT_NE(c, nullptr) << name;
    // The name comes from the entry being loaded, not from the record it shares; otherwise both
    // clips would be called "a".
    EXPECT_EQ(c->name, name);
    EXPECT_EQ(c->rotations, clips->get("a")->rotations) << name;
    EXPECT_EQ(c->states, clips->get("a")->states) << name;
  }
}

// For unit quaternions this is the cosine of half the angle between the two rotations. Its sign
// flips when one of them is negated, so the caller below compares absolute values.
float dot(const Quat& a, const Quat& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

// The length divides each component, so q must not be all zeros. {0, 0, 2, 0} becomes {0, 0, 1,
// 0}.
Quat unit(const Quat& q) {
  const float l = std::sqrt(((q[0] * q[0] + q[1] * q[1]) + q[2] * q[2]) + q[3] * q[3]);
  return {q[0] / l, q[1] / l, q[2] / l, q[3] / l};
}

TEST(Clips, LoadedClipsSampleTheirFramesLoopClampAndMirror) {
  // Four animations per bank are enough for the names used below, big_0, big_1 and big_3, which
  // cover the three kinds of RotationSource. The ten frames are the 10 that the loops below count
  // with.
  const SyntheticAnimDisc disc = synthetic_anim_disc(4, 10);
  iso::Iso image = open(disc.image);
  const auto clips = clip::Clips::load_all(image).value();
  const auto skeleton = [] {
    std::vector<qwml::Bone> bones;
    for (const char* n : {"Root",        "LThigh",    "LLowLeg", "LFoot",      "LToe",        "RThigh",
                          "RLowLeg",     "RFoot",     "RToe",    "LowerTorso", "MidTorso",    "UpperTorso",
                          "LCollarBone", "LUpperArm", "LLowArm", "LHand",      "RCollarBone", "RUpperArm",
                          "RLowArm",     "RHand",     "Neck",    "Head"}) {
      qwml::Bone b;
      b.name = n;
      // The bone is not pushed yet, so size() - 1 is the index of the one before it. The first
      // bone gets no parent, where the subtraction would wrap around. The result is a single chain
      // of 22 bones, not the shape of a body.
      b.parent = bones.empty() ? std::nullopt : std::optional<std::size_t>(bones.size() - 1);
      b.translation = {0.5f, 1, 0};
      bones.push_back(b);
    }
    return bones;
  }();
  // Fast deltas (linear blend), raw poses (shorter side) and single-axis (spherical).
  for (const char* name : {"big_0", "big_1", "big_3"}) {
    const auto c = clips.get(name);
    ASSERT_NE(c, nullptr) << name;
    for (std::size_t bone = 0; bone < clip::kCanonicalBones; ++bone) {
      // Frames are stored by slot while rotation() takes a bone number, so reading the raw
      // neighbours needs this lookup. The cast relies on all canonical bones having a track in
      // these clips.
      const auto slot = static_cast<std::size_t>(c->slot_of_bone[bone]);
      // Stops one frame early so that f + 1 is a real frame and no wrapping enters these
      // comparisons.
      for (std::size_t f = 0; f + 1 < 10; ++f) {
        const Quat q0 = c->rotations.frames[f][slot], q1 = c->rotations.frames[f + 1][slot];
        // At a whole frame: the frame itself, brought to unit length.
        expect_near(c->rotation(bone, false, static_cast<float>(f)).value(), unit(q0));
        const Quat mid = c->rotation(bone, false, static_cast<float>(f) + 0.5f).value();
        // The squared length, which must be 1 for both ways of blending.
        EXPECT_NEAR(dot(mid, mid), 1.0f, 1e-5f);
        if (c->source == RotationSource::Native) {
          // The native numbers are blended first and only the blend is brought to unit length.
          const Quat sum = {q0[0] + q1[0], q0[1] + q1[1], q0[2] + q1[2], q0[3] + q1[3]};
          // The plain sum can stand for the average, because bringing it to unit length removes
          // the factor of two.
          expect_near(mid, unit(sum), 1e-5f);
        } else {
          // Unit frames: halfway is as close to one neighbour as to the other.
          EXPECT_NEAR(std::fabs(dot(mid, unit(q0))), std::fabs(dot(mid, unit(q1))), 1e-4f)
              << name << " " << bone;
        }
      }
      // Looping wraps by the frame count; clamping holds the last frame.
      EXPECT_EQ(c->rotation(bone, true, 10.25f), c->rotation(bone, true, 0.25f));
      // 14 lies beyond the last index, 9, so the clamped result is frame 9 brought to unit length.
      expect_near(c->rotation(bone, false, 14).value(), unit(c->rotations.frames[9][slot]));
    }
    // Runs two past the ten frames: 10 and 11 must read the states of frames 0 and 1, as states
    // wrap by their count.
    for (std::size_t f = 0; f < 12; ++f) {
      EXPECT_EQ(c->state_at_mirrored(f, true), clip::mirror_state(c->states[f % 10]));
    }
    // Mirroring negates the root's x; the joints follow the partner bones' tracks.
    const Vec3 root = c->joint_position(skeleton, 0, false, false, 2.5f).value();
    const Vec3 mirrored = c->joint_position(skeleton, 0, true, false, 2.5f).value();
    // Exact comparison is fine here, since changing the sign of a float loses nothing.
    EXPECT_EQ(mirrored[0], -root[0]);
    EXPECT_EQ(mirrored[1], root[1]);
    expect_near(root, c->root(false, false, 2.5f).value());
    // Joint 21 is the end of the chain, so its position goes through all 21 parents. Only the
    // presence of a result is checked.
    EXPECT_TRUE(c->joint_position(skeleton, 21, true, true, 7.75f).has_value());
  }
}

TEST(Clips, TheEarlierBankProvidesAnAnimationBothHold) {
  // Two different rotations show which bank a clip came from. The state value below is the bank's
  // index and serves the same purpose.
  const Quat first = {0, 0, 1, 0}, second = {0, 1, 0, 0};
  IsoBuilder iso;
  for (std::size_t b = 0; b < anim::kBankPaths.size(); ++b) {
    AnimBankBuilder bank("B" + std::to_string(b));
    if (b == 1 || b == 3) {
      bank.animation("idle", {raw_pose_quaternions({2}, {{b == 1 ? first : second}})}, still_translation(1),
                     constant_states(1, static_cast<std::uint32_t>(b)));
    }
    iso.add_file(anim::kBankPaths[b], bank.build().bytes);
  }
  iso::Iso image = open(iso.build());
  auto clips = clip::Clips::load_all(image);
  ASSERT_TRUE(clips) << clips.error().to_string();
  // The name counts once although two banks hold it; the copy in bank 3 neither replaces the clip
  // nor adds a second one.
  ASSERT_EQ(clips->size(), 1u);
  const auto idle = clips->get("idle");
  EXPECT_EQ(idle->rotations.frames[0][0], first);
  EXPECT_EQ(idle->states, std::vector<std::uint32_t>{1});
  EXPECT_EQ(idle->rotation(2, false, 0), first);
  // The channel animates bone 2 only, and a bone without a track gives no rotation rather than the
  // identity.
  EXPECT_FALSE(idle->rotation(0, false, 0));
}

TEST(Clips, LoadFailsOnTheFirstBadAnimationOrBank) {
  // fill puts one faulty animation into an otherwise empty bank, and message is the complete text
  // that load_all must return for it.
  struct Case {
    const char* name;
    std::function<void(AnimBankBuilder&)> fill;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"RotationTypeNotDecoded",
       [](AnimBankBuilder& b) {
         b.animation("odd", {OtherChannel{7, 0, std::vector<std::uint8_t>(8)}}, still_translation(1),
                     constant_states(1, 0));
       },
       "unexpected data: odd: rotation channel type not decoded yet"},
      {"NoStates",
       [](AnimBankBuilder& b) {
         // Without a value for the states the animation still has rotation and root, so the error
         // must name the part that is lacking.
         b.animation("mute", {raw_pose_quaternions({0}, {{kIdentity}})}, still_translation(1), std::nullopt);
       },
       "unexpected data: mute: state channel type not decoded"},
      {"NoRootRecord",
       [](AnimBankBuilder& b) {
         // Leaving out the translation means that no record "float_t" exists. The failed lookup is
         // reported under that record's name, not the animation's.
         b.animation("float", {raw_pose_quaternions({0}, {{kIdentity}})}, std::nullopt,
                     constant_states(1, 0));
       },
       "not found: animation record float_t"},
      {"BadChannel",
       [](AnimBankBuilder& b) {
         // Starts from a well-formed channel and then spoils only its shift, so no other check can
         // reject it first. The number 12 comes back in the message.
         auto ch = random_delta_q_fast(4, {0}, 1, 1);
         ch.shift = 12;
         b.animation("broken", {ch}, still_translation(4), constant_states(4, 0));
       },
       "unexpected data: FnDeltaQFast block shift 12"},
  };
  for (const Case& c : cases) {
    IsoBuilder iso;
    for (std::string_view path : anim::kBankPaths) {
      AnimBankBuilder bank;
      // The faulty bank replaces one of the six and the others stay empty, so the error can only
      // stem from it. The path has to match an entry of kBankPaths exactly, or nothing faulty
      // would be written.
      if (path == "/ANIM/ANIBOUT.BIN") c.fill(bank);
      iso.add_file(path, bank.build().bytes);
    }
    iso::Iso image = open(iso.build());
    EXPECT_EQ(error_of(clip::Clips::load_all(image)), c.message) << c.name;
  }

  IsoBuilder five;
  // The condition b + 1 < size() leaves out the last path, which is the one the expected message
  // names.
  for (std::size_t b = 0; b + 1 < anim::kBankPaths.size(); ++b)
    five.add_file(anim::kBankPaths[b], AnimBankBuilder().build().bytes);
  iso::Iso image = open(five.build());
  EXPECT_EQ(error_of(clip::Clips::load_all(image)), "not found: /ANIM/ANIFIG.BIN");
}

// ---------------------------------------------------------------------------------------------
// Sampling
// ---------------------------------------------------------------------------------------------

// Ten frames alternating between the identity and a half turn about x.
Clip ten_frames(RotationSource source) {
  // Frame 9 would be a half turn about x by the alternation, so it is overwritten with one about
  // z. A blend of frames 9 and 0 then differs from that of any neighbours inside the clip.
  std::vector<Quat> frames;
  for (std::size_t f = 0; f < 10; ++f) frames.push_back(f % 2 ? kHalfTurnX : kIdentity);
  frames[9] = {0, 0, 1, 0};
  frames[0] = kIdentity;
  return one_bone_clip(frames, source, 3);
}

TEST(ClipSampling, FrameSelectionLoopsOrClamps) {
  const Clip c = ten_frames(RotationSource::Native);
  const float h = 0.70710677f;
  // Looped 9.5 and -0.5 lie halfway between frame 9 (half turn about z) and frame 0.
  expect_near(c.rotation(3, true, 9.5f).value(), {0, 0, h, h});
  // One added length takes -0.5 to 9.5, and one subtracted takes 19.5 to 9.5, so all three times
  // blend the same pair: (0, 0, 0.5, 0.5), which at unit length is (0, 0, h, h).
  expect_near(c.rotation(3, true, -0.5f).value(), {0, 0, h, h});
  expect_near(c.rotation(3, true, 19.5f).value(), {0, 0, h, h});
  // Clamped past the end is frame 9 exactly; before the start frame 0.
  EXPECT_EQ(c.rotation(3, false, 12).value(), (Quat{0, 0, 1, 0}));
  EXPECT_EQ(c.rotation(3, false, -3).value(), kIdentity);
  // Whole frames are the frames themselves.
  EXPECT_EQ(c.rotation(3, false, 1).value(), kHalfTurnX);
  // Looped, frame 10 is frame 0. Clamped it would have been frame 9, the half turn about z.
  EXPECT_EQ(c.rotation(3, true, 10).value(), kIdentity);
  // The clip animates bone 3 only, so there is no root rotation to return.
  EXPECT_EQ(c.root_rotation(false, 1), std::nullopt);
  // A bone number far outside the skeleton must give nothing instead of being used as an index.
  EXPECT_EQ(c.rotation(300, false, 1), std::nullopt);
  // A quarter of the way: (0.25, 0, 0, 0.75) renormalised.
  expect_near(c.rotation(3, false, 0.25f).value(), {0.31622776f, 0, 0, 0.94868330f});
}

TEST(ClipSampling, TheThreeInterpolationsDifferOnOppositeQuaternions) {
  // The identity with its sign flipped: the same rotation, but the sum of both is zero.
  const Quat minus = {0, 0, 0, -1};
  // Native blends linearly: the halfway point of q and -q has no direction, so the nearer frame
  // stands in (the console divided by zero there); two empty frames give the identity.
  const Clip native = one_bone_clip({kIdentity, minus}, RotationSource::Native);
  // At exactly one half the later frame is taken, so a tie goes to the end of the interval.
  EXPECT_EQ(native.rotation(0, false, 0.5f).value(), minus);
  // Before the middle the first frame outweighs the second: w = 0.75 - 0.25 = 0.5, which scales to
  // 1. At 0.4 it is 0.6 - 0.4 = 0.2 and scales to 1 as well.
  EXPECT_EQ(native.rotation(0, false, 0.25f).value(), (Quat{0, 0, 0, 1}));
  EXPECT_EQ(native.rotation(0, false, 0.4f).value(), (Quat{0, 0, 0, 1}));
  const Clip empty = one_bone_clip({{0, 0, 0, 0}, {0, 0, 0, 0}}, RotationSource::Native);
  // There is no nearer frame to fall back on when both are zero, hence the identity.
  EXPECT_EQ(empty.rotation(0, false, 0.5f).value(), kIdentity);
  // NativeRaw blends along the shorter side: q and -q are the same rotation.
  const Clip raw = one_bone_clip({kIdentity, minus}, RotationSource::NativeRaw);
  EXPECT_EQ(raw.rotation(0, false, 0.5f).value(), minus);
  // The earlier frame takes on the sign of the later one, not the reverse: 0.75 * -1 + 0.25 * -1 =
  // -1. The result is therefore -q even close to the first frame.
  EXPECT_EQ(raw.rotation(0, false, 0.25f).value(), minus);
  // Normalized interpolates spherically along the shorter arc.
  const Quat quarter_z = {0, 0, 0.70710677f, 0.70710677f};
  // The second end is the first one negated, so both must give the same samples. Half of a 90°
  // turn is 45°, with sin 22.5° = 0.3827 and cos 22.5° = 0.9239; a quarter of it is 22.5°, with
  // sin 11.25° = 0.1951.
  for (const Quat& end : {quarter_z, Quat{0, 0, -0.70710677f, -0.70710677f}}) {
    const Clip slerp = one_bone_clip({kIdentity, end}, RotationSource::Normalized);
    expect_near(slerp.rotation(0, false, 0.5f).value(), {0, 0, 0.38268343f, 0.92387953f});
    expect_near(slerp.rotation(0, false, 0.25f).value(), {0, 0, 0.19509032f, 0.98078528f});
  }
  // Nearly equal rotations blend linearly.
  const Clip close = one_bone_clip({kIdentity, kIdentity}, RotationSource::Normalized);
  // Equal ends enclose an angle of zero, where the spherical formula would divide by its sine. The
  // linear blend keeps the result finite.
  EXPECT_EQ(close.rotation(0, false, 0.5f).value(), kIdentity);
}

TEST(ClipSampling, RootIsScaledClampedToItsTrackAndCanStayInPlace) {
  Clip c = ten_frames(RotationSource::Native);
  // A clip without a root track has no root position, which is different from a position at the
  // origin.
  EXPECT_EQ(c.root(false, false, 0), std::nullopt);
  c.root_track = std::vector<Vec3>{{1, 2, 3}, {5, 6, 7}};
  // Hides the helper function unit() for the rest of this test.
  const float unit = clip::kRootUnit;
  // Fixes the constant itself, since the other expectations are written in terms of it and would
  // follow a changed value.
  EXPECT_EQ(unit, 0.32573292f);
  // Clamped 3.25: frames 3 and 4 both clamp to entry 1; t = 0.25.
  const Vec3 late = c.root(false, false, 3.25f).value();
  // The weighted sums come to exactly 5, 6 and 7, so the result can be compared without a
  // tolerance. The track has two entries while the clip has ten frames, so clamping must go by the
  // track's own length.
  EXPECT_EQ(late, (Vec3{(5 * 0.25f + 5 * 0.75f) * unit, (6 * 0.25f + 6 * 0.75f) * unit,
                        (0.25f * 7 + 0.75f * 7) * unit}));
  const Vec3 half = c.root(false, false, 0.5f).value();
  expect_near(half, {3 * unit, 4 * unit, 5 * unit});
  // In place: x and z of the first entry at every time.
  const Vec3 still = c.root(true, true, 0.5f).value();
  EXPECT_EQ(still[0], 1 * unit);
  EXPECT_EQ(still[2], 3 * unit);
  // Height still follows the track while in place: halfway between 2 and 6 is 4.
  EXPECT_NEAR(still[1], 4 * unit, 1e-6f);
  // An empty track counts as no track, so nothing is read from it.
  c.root_track = std::vector<Vec3>{};
  EXPECT_EQ(c.root(false, false, 1), std::nullopt);
}

TEST(ClipSampling, MirroredStatesExchangeLeftAndRightBits) {
  struct Case {
    std::uint32_t state, mirrored;
  };
  // The pairs that trade places are bits 0 and 1, 2 and 3, 6 and 9, 7 and 10, 8 and 11. Bits 4 and
  // 5 and those from 12 up stay. For 0b0110, bit 1 moves to 0 and bit 2 to 3, giving 0b1001.
  for (const Case c :
       {Case{0b01, 0b10}, Case{0b0110, 0b1001}, Case{1u << 6, 1u << 9}, Case{1u << 7, 1u << 10},
        Case{1u << 11, 1u << 8}, Case{0b110000, 0b110000}, Case{0xFFFFF000u, 0xFFFFF000u}}) {
    EXPECT_EQ(clip::mirror_state(c.state), c.mirrored) << c.state;
    // Mirroring twice must restore the state, so each pair is checked in both directions.
    EXPECT_EQ(clip::mirror_state(c.mirrored), c.state) << c.state;
  }
  Clip clip;
  // With no states at all the answer is 0 for any frame; wrapping by a count of zero must not be
  // attempted.
  EXPECT_EQ(clip.state_at_mirrored(4, true), 0u);
  clip.states = {1, 2, 64};
  EXPECT_EQ(clip.state_at_mirrored(2, false), 64u);
  // 5 wraps to index 2 of three states, which holds 64, bit 6. Mirrored it becomes bit 9, or 512.
  // Below, 3 wraps to index 0, and state 1 becomes 2.
  EXPECT_EQ(clip.state_at_mirrored(5, true), 512u);
  EXPECT_EQ(clip.state_at_mirrored(3, true), 2u);
}

TEST(ClipSampling, EmptyClipsSampleToNothing) {
  Clip c;
  c.rotations.bones = {0};
  c.index_bones();
  c.root_track = std::vector<Vec3>{};
  // The bone is known but has no frames. Looping would need a remainder by zero, so the empty
  // track has to be caught before the time is wrapped.
  EXPECT_EQ(c.rotation(0, true, 2), std::nullopt);
  EXPECT_EQ(c.root(true, false, 2), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Skeletons and joints
// ---------------------------------------------------------------------------------------------

std::vector<qwml::Bone> named(std::vector<std::string> names) {
  // Fills in names only. Tests that depend on parents or offsets set them afterwards.
  std::vector<qwml::Bone> bones;
  for (std::string& n : names) {
    qwml::Bone b;
    b.name = std::move(n);
    bones.push_back(std::move(b));
  }
  return bones;
}

// The order is part of the rule, because the tests address bones by number: 1 and 5 are the
// thighs, 2 is LLowLeg and 13 is LUpperArm.
std::vector<qwml::Bone> canonical() {
  return named({"Root",        "LThigh",    "LLowLeg", "LFoot",      "LToe",        "RThigh",
                "RLowLeg",     "RFoot",     "RToe",    "LowerTorso", "MidTorso",    "UpperTorso",
                "LCollarBone", "LUpperArm", "LLowArm", "LHand",      "RCollarBone", "RUpperArm",
                "RLowArm",     "RHand",     "Neck",    "Head"});
}

TEST(ClipSkeleton, MirrorLayoutUsesTheFixedTableOrPairsNames) {
  const auto by_name = clip::mirror_layout(named({"LHand", "RHand", "Spine", "", "Lx"}));
  EXPECT_FALSE(by_name.canonical);
  // Only LHand and RHand pair up. "Spine" and the empty name have no side, and "Lx" has no "Rx" to
  // go with, so these three are their own partners.
  EXPECT_EQ(by_name.partners, (std::vector<std::size_t>{1, 0, 2, 3, 4}));

  auto bones = canonical();
  // A bone after the 22 canonical ones does not spoil the layout; index 22 just becomes its own
  // partner.
  bones.push_back(named({"Prop"})[0]);
  const auto layout = clip::mirror_layout(bones);
  EXPECT_TRUE(layout.canonical);
  EXPECT_EQ(layout.partners, (std::vector<std::size_t>{0,  5,  6,  7,  8,  1,  2,  3,  4,  9,  10, 11,
                                                       16, 17, 18, 19, 12, 13, 14, 15, 20, 21, 22}));
  // Cuts off the added bone and Head, so the skeleton is one short of the canonical 22.
  bones.resize(21);
  EXPECT_FALSE(clip::is_canonical(bones));
}

// Bone i's parent is i - 1, every offset (1, 0, 0) except the root's.
std::vector<qwml::Bone> chain(std::vector<qwml::Bone> bones) {
  for (std::size_t i = 0; i < bones.size(); ++i) {
    // A parent always comes before its child, which is the order joint_position asks for.
    if (i > 0) bones[i].parent = i - 1;
    bones[i].translation = i > 0 ? Vec3{1, 0, 0} : Vec3{0, 0, 0};
  }
  return bones;
}

// Turns x into y, so an offset of (1, 0, 0) becomes (0, 1, 0).
const Quat kQuarterZ = {0, 0, 0.70710677f, 0.70710677f};

TEST(ClipSkeleton, JointPositionsComposeParentsRootTrackAndScales) {
  auto bones = chain(named({"A", "B", "C"}));
  Clip c = one_bone_clip({kQuarterZ}, RotationSource::Native, 0);
  // Unturned, joint 2 would lie at (2, 0, 0). The quarter turn of bone 0 carries both offsets
  // round to (0, 2, 0); B and C have no track and add no turn.
  expect_near(c.joint_position(bones, 2, false, false, 0).value(), {0, 2, 0});
  // The root's position is scaled by kRootUnit and not turned by the root's own rotation, so it
  // appears on x while the chain still points along y.
  c.root_track = std::vector<Vec3>{{10, 0, 0}};
  expect_near(c.joint_position(bones, 2, false, false, 0).value(), {10 * clip::kRootUnit, 2, 0});
  // Bone scales stretch the bone's axes (its children's offsets).
  bones[1].scale = {3, 1, 1};
  // Scaling B by 3 along x lengthens the offset of its child C, not B's own: 1 + 3 = 4.
  expect_near(c.joint_position(bones, 2, false, false, 0).value(), {10 * clip::kRootUnit, 4, 0});
  // Mirrored on a skeleton of other names: (x, -y, -z, w) and the root's x negated.
  bones[1].scale = {1, 1, 1};
  // Negating z turns the quarter turn the other way, so the chain points to -y.
  expect_near(c.joint_position(bones, 2, true, false, 0).value(), {-10 * clip::kRootUnit, -2, 0});
  // Out of range joints and parents that come later give nothing.
  EXPECT_EQ(c.joint_position(bones, 3, false, false, 0), std::nullopt);
  // B and C now name each other as parent. Following such links would never end, so a parent whose
  // index is not below its child's is refused.
  bones[1].parent = 2;
  EXPECT_EQ(c.joint_position(bones, 2, false, false, 0), std::nullopt);
  // A local offset is carried through the joint's transform.
  expect_near(c.sample_joint_position(bones, 0, false, false, 0, {1, 0, 0}, std::nullopt).value(),
              {10 * clip::kRootUnit, 1, 0});
}

TEST(ClipSkeleton, MirroredCanonicalJointsSampleTheirPartnersBones) {
  auto bones = chain(canonical());
  // Undoes the chain, after which only 0, 1 and 2 are linked again, so no other bone's turn can
  // reach joint 2.
  for (auto& b : bones) b.parent.reset();
  bones[1].parent = 0;
  bones[2].parent = 1;
  // With no offset of its own, LThigh affects joint 2 only by rotating the offset (1, 0, 0).
  bones[1].translation = {0, 0, 0};
  // Only RThigh (5) turns a quarter about z; unmirrored LLowLeg (2) does not move with it.
  const Clip c = one_bone_clip({kQuarterZ}, RotationSource::Native, 5);
  expect_near(c.joint_position(bones, 2, false, false, 0).value(), {1, 0, 0});
  // Mirrored, LThigh samples RThigh: (x, y, -z, -w) is the same rotation.
  expect_near(c.joint_position(bones, 2, true, false, 0).value(), {0, 1, 0});
  // The root's mirrored rotation is (z, w, x, y): the identity becomes a half turn about y.
  const Clip root = one_bone_clip({kIdentity}, RotationSource::Native, 0);
  // In (z, w, x, y) order the identity (0, 0, 0, 1) becomes (0, 1, 0, 0), and a half turn about y
  // takes x to -x.
  expect_near(root.joint_position(bones, 2, true, false, 0).value(), {-1, 0, 0});
}

TEST(ClipSkeleton, BodyScaleStretchesHipsAndShoulders) {
  auto bones = canonical();
  for (auto& b : bones) b.parent = 0;
  // The loop above made bone 0 its own parent, so this has to be cleared before a joint can be
  // resolved.
  bones[0].parent.reset();
  bones[1].translation = {0, 0, 3};
  bones[5].translation = {0, 0, -3};
  bones[13].translation = {2, 1, 0};
  // Gives LLowLeg the same offset as LThigh, to show that stretching depends on which bone it is
  // and not on the offset.
  bones[2].translation = {0, 0, 3};
  const Clip c = one_bone_clip({kIdentity}, RotationSource::Native, 0);
  const std::optional<Vec3> wide = Vec3{1, 2, 2};
  expect_near(c.joint_position_with_body_scale(bones, 1, false, false, 0, wide).value(), {0, 0, 6});
  expect_near(c.joint_position_with_body_scale(bones, 5, false, false, 0, wide).value(), {0, 0, -6});
  // LUpperArm is stretched along x only: 2 becomes 4 while y keeps its 1.
  expect_near(c.joint_position_with_body_scale(bones, 13, false, false, 0, wide).value(), {4, 1, 0});
  expect_near(c.joint_position_with_body_scale(bones, 2, false, false, 0, wide).value(), {0, 0, 3});
  // Neither scale changes the hip offset, whether its second component is 1 or its first is 0. The
  // third component, 5 in both, has no effect on it either.
  for (const Vec3 unchanged : {Vec3{2, 1, 5}, Vec3{0, 2, 5}}) {
    expect_near(c.joint_position_with_body_scale(bones, 1, false, false, 0, unchanged).value(), {0, 0, 3});
  }
}

TEST(RequiredClips, HoldEightyTwoNamesInOrderWithTheirRepeats) {
  const auto all = clip::required();
  // Counts the repeated names too. The positions checked below sit at the seams between groups, so
  // a name added or dropped shifts them and shows where the order broke.
  ASSERT_EQ(all.size(), 82u);
  EXPECT_EQ(all.front(), "createplayer_stand");
  EXPECT_EQ(all[16], "rebound_l_1");
  EXPECT_EQ(all[33], "diveforball_notrans");
  // The dribble groups: 1 and 2 whole, 3 and 5 without their standing crossover.
  EXPECT_EQ(all[34], "jogdribxover02_fin_r_switch");
  EXPECT_EQ(all[42], "standdrib360spinthrulegs_l");
  EXPECT_EQ(all[44], "jogdribxover07_killer2_r");
  EXPECT_EQ(all[45], "STANDDRIB_KICKTHRULEGS_4_R");
  // Entries 49 to 51 are the second occurrences of names that already stand earlier in the list.
  EXPECT_EQ(all[49], "standdrib360spinthrulegs_l");
  EXPECT_EQ(all[50], "standdribflair_jumpballxover_l");
  EXPECT_EQ(all[51], "STANDDRIB_KICKTHRULEGS_4_R");
  EXPECT_EQ(all[52], "celeb01_FINAL");
  EXPECT_EQ(all[73], "OUTRO_GENERIC_1_1_L");
  EXPECT_EQ(all.back(), "standfallbackward_notrans");

  // Repeats stay: group 5 names three moves of groups 3 and 4 again.
  for (const std::string_view name :
       {"standdrib360spinthrulegs_l", "standdribflair_jumpballxover_l", "STANDDRIB_KICKTHRULEGS_4_R"}) {
    EXPECT_EQ(std::count(all.begin(), all.end(), name), 2) << name;
  }
  // Works on a copy, as sorting would destroy the order being tested. std::unique only drops equal
  // neighbours, hence the sort first. 82 - 3 = 79 shows that no other name repeats.
  std::vector<std::string_view> distinct(all.begin(), all.end());
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_EQ(distinct.size(), 79u);
  EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](std::string_view n) { return n.empty(); }));

  // The test kit's disc carries each of them.
  const std::vector<std::string> on_disc = kovo_testkit::sample_game_clips();
  // Checked in one direction only: the disc may hold further clips. Names are compared with their
  // case, which the list mixes.
  for (const std::string_view name : all)
    EXPECT_NE(std::find(on_disc.begin(), on_disc.end(), name), on_disc.end()) << name;
}

}  // namespace
}  // namespace clip_test
