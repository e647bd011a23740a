#include "kovo_assets/motion/timeline.hpp"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace timeline_test {
namespace {

using namespace kovo_assets;
using timeline::Actor;
using timeline::Camera;
using timeline::Command;
using timeline::Effect;
using timeline::Key;
using timeline::Kind;
using timeline::Record;
using timeline::Timeline;

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// ---------------------------------------------------------------------------------------------
// Console arithmetic
// ---------------------------------------------------------------------------------------------

TEST(ConsoleArithmetic, AddsWithTruncatedAlignmentAndCutsTowardZero) {
  struct Case {
    float a, b;
    std::uint32_t sum;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      // 30 exponent steps apart: the small operand counts as zero.
      {1.0F, 0x1p-30F, 0x3F800000},
      {0x1p-30F, 1.0F, 0x3F800000},
      // 23 steps: IEEE would give 1 + 2^-22, the console 1 + 2^-23.
      {1.0F, 1.5F * 0x1p-23F, 0x3F800001},
      {1.5F * 0x1p-23F, 1.0F, 0x3F800001},
      {-1.0F, -1.5F * 0x1p-23F, 0xBF800001},
      // 25 steps apart: still zero; 24 steps: the low 23 bits dropped, leaving 2^-24.
      {1.0F, 0x1.FFFFFEp-25F, 0x3F800000},
      {1.0F, 0x1.FFFFFEp-24F, 0x3F800000},
      // Same exponent: the exact sum, cut.
      {1.0F, 1.0F + 0x1p-23F, 0x40000000},
      {1.5F, 1.5F + 0x1p-23F, 0x40400000},
      {1.0F, 1.0F + 3 * 0x1p-23F, 0x40000001},  // IEEE: 0x40000002
      {0.5F, -0.25F, 0x3E800000},
      {inf, 1.0F, 0x7F800000},
      {1.0F, -inf, 0xFF800000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " + " << c.b);
    EXPECT_EQ(bits(timeline::console_add(c.a, c.b)), c.sum);
  }
  EXPECT_TRUE(std::isnan(timeline::console_add(inf, -inf)));
}

TEST(ConsoleArithmetic, MultipliesAndCutsTowardZero) {
  // 0.1f x 3 lies just below 0x3E99999A, where IEEE rounds; the console gives the single below.
  EXPECT_EQ(bits(0.1F * 3.0F), 0x3E99999Au);
  EXPECT_EQ(bits(timeline::console_mul(0.1F, 3.0F)), 0x3E999999u);
  EXPECT_EQ(bits(timeline::console_mul(-0.1F, 3.0F)), 0xBE999999u);
  EXPECT_EQ(bits(timeline::console_mul(1.5F, 2.0F)), bits(3.0F));
  // Overflow stays infinite.
  EXPECT_EQ(bits(timeline::console_mul(0x1p100F, 0x1p100F)), 0x7F800000u);
}

// ---------------------------------------------------------------------------------------------
// Key interpolation
// ---------------------------------------------------------------------------------------------

Record actor(std::uint32_t frame, std::array<float, 3> position, std::int16_t facing = 0,
             std::uint16_t slot = 0) {
  Actor a;
  a.position = position;
  a.facing = facing;
  a.slot = slot;
  return {Kind::Actor, frame, 0, a};
}
Record key(std::uint32_t frame, float value, std::uint16_t reference, std::uint8_t channel, std::uint8_t mode,
           float slope = 0) {
  return {Kind::Key, frame, 0, Key{value, slope, reference, channel, mode}};
}
Record camera(std::uint32_t frame, std::array<float, 8> values, std::uint8_t id, std::uint8_t keep = 0) {
  Camera c;
  c.values = values;
  c.camera_id = id;
  c.keep = keep;
  c.word_32 = 0x3232;
  c.byte_35 = 0x35;
  c.bytes_37 = {1, 2, 3};
  return {Kind::Camera, frame, 0, c};
}
Record effect(std::uint32_t frame, std::array<std::int32_t, 4> color, std::uint8_t layer,
              std::uint8_t blend = 1) {
  Effect e;
  e.color = color;
  e.layer = layer;
  e.blend = blend;
  return {Kind::Effect, frame, 0, e};
}

TEST(KeyValue, InterpolatesStepLinearAndCubicKeysThroughTheConsoleArithmetic) {
  const std::vector<Record> records = {
      actor(0, {0, 0.1F, 0.25F}, 90),
      key(10, 10, 0, 0, 1),                 // 1: linear x 0 -> 10 over frames 0..10
      key(10, 5, 0, 0, 0),                  // 2: step
      key(10, 0.7F, 0, 1, 1),               // 3: linear y 0.1 -> 0.7
      key(9, 2.5F, 5, 0, 2, -0.5F),         // 4: cubic from key 5's value and slope
      key(0, 0.25F, 0xFFFF, 0, 0, 0.125F),  // 5: a start key without reference
      key(0, 42, 0, 3, 1),                  // 6: same frame as its start: its value
      key(20, 180, 0, 3, 1),                // 7: facing 90 -> 180
      key(10, 1, 0, 7, 1),                  // 8: an actor has no channel 7
  };
  auto value = [&](std::size_t i, float t) { return Timeline::key_value(records, i, t); };
  EXPECT_EQ(value(1, 0).value(), 0.0F);
  EXPECT_EQ(value(1, 5).value(), 5.0F);
  EXPECT_EQ(bits(value(1, 3.3F).value()), 0x40533332u);  // cut, not rounded
  EXPECT_EQ(value(1, 10).value(), 10.0F);
  EXPECT_EQ(value(1, 25).value(), 10.0F);  // u is cut to 1
  EXPECT_EQ(value(2, 9.99F).value(), 0.0F);
  EXPECT_EQ(value(2, 10).value(), 5.0F);
  // At u = 1 the linear key comes out one step below its own value.
  EXPECT_EQ(bits(value(3, 10).value()), 0x3F333332u);
  EXPECT_EQ(bits(0.7F), 0x3F333333u);
  EXPECT_EQ(bits(value(4, 4).value()), 0x3FF447A3u);
  EXPECT_EQ(value(6, 100).value(), 42.0F);
  EXPECT_EQ(value(7, 10).value(), 135.0F);
  EXPECT_FALSE(value(8, 5));
  EXPECT_FALSE(value(5, 0));   // reference 0xFFFF
  EXPECT_FALSE(value(0, 0));   // not a key
  EXPECT_FALSE(value(99, 0));  // out of range
  // A NaN time counts as the end of the segment.
  EXPECT_EQ(value(1, std::numeric_limits<float>::quiet_NaN()).value(), 10.0F);
}

TEST(KeyValue, InterpolatesAHermiteSegmentAndFallsBackToTheStartForOtherModes) {
  const Key smooth{1, 0, 0, 0, 2};
  EXPECT_EQ(smooth.interpolate(10, 0, 0, 0.5F), 0.5F);
  EXPECT_EQ(smooth.interpolate(10, 0, 0, 0), 0.0F);
  EXPECT_EQ(smooth.interpolate(10, 0, 0, 1), 1.0F);
  const Key other{7, 0, 0, 0, 3};
  EXPECT_EQ(other.interpolate(10, 2, 0, 0.5F), 2.0F);
  EXPECT_EQ(other.interpolate(10, 2, 0, 1), 2.0F);
}

// ---------------------------------------------------------------------------------------------
// Camera, effects, actors, sounds
// ---------------------------------------------------------------------------------------------

Timeline scene(std::vector<Record> records, std::uint32_t frames = 61) {
  Timeline t;
  t.records = std::move(records);
  t.frames = frames;
  return t;
}

TEST(StagedCamera, TakesTheLatestShotAndItsKeysAtAndBetweenKeyFrames) {
  const Timeline t = scene({
      camera(0, {1, 2, 3, 4, 5, 6, 7, 8}, 1),           // 0
      key(20, 21, 0, 0, 1),                             // 1: value 0: 1 -> 21 over frames 0..20
      camera(30, {10, 20, 30, 40, 50, 60, 70, 80}, 1),  // 2
      key(40, 90, 2, 6, 1),                             // 3: value 6: 70 -> 90 over frames 30..40
      camera(10, {-1, -1, -1, -1, -1, -1, -1, -1}, 2),  // 4: another camera
      key(50, 99, 2, 9, 1),                             // 5: channel 9 is not a camera value
  });
  auto at = [&](float time) { return t.camera(time, false, 1).value(); };
  EXPECT_EQ(at(0).values, (std::array<float, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(at(10).values[0], 11.0F);
  EXPECT_EQ(at(20).values[0], 21.0F);
  // The second shot replaces the keyed value: its frame is later than the key's.
  EXPECT_EQ(at(30).values, (std::array<float, 8>{10, 20, 30, 40, 50, 60, 70, 80}));
  EXPECT_EQ(at(35).values[6], 80.0F);
  EXPECT_EQ(at(40).values[6], 90.0F);
  const auto c = at(60);
  EXPECT_EQ(c.values[6], 90.0F);
  EXPECT_EQ(c.word_32, 0x3232);
  EXPECT_EQ(c.byte_35, 0x35);
  EXPECT_EQ(c.camera_id, 1);
  EXPECT_EQ(c.bytes_37, (std::array<std::uint8_t, 3>{1, 2, 3}));
  // Clamped to the scene: before it is frame 0, after it the last frame.
  EXPECT_EQ(t.camera(-5, false, 1), t.camera(0, false, 1));
  EXPECT_EQ(t.camera(1000, false, 1), t.camera(60, false, 1));
  EXPECT_EQ(t.camera(std::numeric_limits<float>::quiet_NaN(), false, 1), t.camera(0, false, 1));
  // Mirrored: both x values change sign.
  const auto m = t.camera(30, true, 1).value();
  EXPECT_EQ(m.values[0], -10.0F);
  EXPECT_EQ(m.values[3], -40.0F);
  EXPECT_EQ(m.values[1], 20.0F);
  // The other camera's shot, and no shot at all for a third.
  EXPECT_FALSE(t.camera(5, false, 2));
  EXPECT_EQ(t.camera(10, false, 2)->values[0], -1.0F);
  EXPECT_FALSE(t.camera(60, false, 3));
}

TEST(StagedCamera, AKeptShotHoldsTheEarlierPointAndItsKeys) {
  const Timeline t = scene({
      camera(0, {1, 2, 3, 4, 5, 6, 7, 8}, 1),              // 0
      key(20, 21, 0, 0, 1),                                // 1: point 0 x: 1 -> 21 over 0..20
      camera(10, {10, 20, 30, 40, 50, 60, 70, 80}, 1, 1),  // 2: keeps values 0 to 2
  });
  const auto c = t.camera(10, false, 1).value();
  // Values 0..2 of the earlier shot as taken, and the key on channel 0 still applies (its mark
  // stayed at frame 0).
  EXPECT_EQ(c.values, (std::array<float, 8>{11, 2, 3, 40, 50, 60, 70, 80}));
  EXPECT_EQ(t.camera(25, false, 1)->values[0], 21.0F);

  // A kept shot with no shot before it uses its own values, and every key on those channels may
  // apply.
  const Timeline alone = scene({
      camera(10, {10, 20, 30, 40, 50, 60, 70, 80}, 1, 1),
      key(20, 30, 0, 1, 1),
  });
  EXPECT_EQ(alone.camera(10, false, 1)->values[1], 20.0F);
  EXPECT_EQ(alone.camera(15, false, 1)->values[1], 25.0F);
  // With no camera record for the id there is no camera, keys or not.
  EXPECT_FALSE(alone.camera(15, false, 0));
}

TEST(StagedCamera, CutsOffAChainOfReferencesThatLoops) {
  // Only a timeline built in memory can hold this: the bank refuses forward references.
  const Timeline t = scene({
      camera(0, {1, 2, 3, 4, 5, 6, 7, 8}, 1),
      key(5, 9, 2, 0, 1),
      key(5, 9, 1, 0, 1),
  });
  EXPECT_EQ(t.camera(10, false, 1)->values[0], 1.0F);
  EXPECT_TRUE(t.actor_curves().empty());
  EXPECT_EQ(t.effect_layers(10), (std::array<std::optional<timeline::EffectLayer>, 4>{}));
}

TEST(StagedTimeline, LongChainsOfKeysCostTheirLengthOncePerQuery) {
  // 100000 keys, each taking its start from the one before, as a bank may hold them (2.4 MB of
  // records). Following each key's chain on its own would take five billion steps a query.
  constexpr std::uint32_t kKeys = 100000;
  const auto chain = [](Record root, std::uint8_t channel) {
    std::vector<Record> records = {std::move(root)};
    for (std::uint32_t i = 1; i <= kKeys; ++i) {
      records.push_back(
          key(i, static_cast<float>(i % 200), static_cast<std::uint16_t>((i - 1) % 65535), channel, 0));
    }
    return scene(std::move(records), kKeys + 1);
  };
  // References past 65534 wrap round to earlier keys: chains still end at the root.
  const Timeline lit = chain(effect(0, {1, 2, 3, 4}, 0), 6);
  const Timeline shot = chain(camera(0, {1, 2, 3, 4, 5, 6, 7, 8}, 1), 0);
  const Timeline moved = chain(actor(0, {1, 2, 3}), 0);
  const auto start = std::chrono::steady_clock::now();
  const auto layers = lit.effect_layers(static_cast<float>(kKeys));
  const auto camera_at_end = shot.camera(static_cast<float>(kKeys), false, 1);
  const auto curves = moved.actor_curves();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took.count(), 10.0);
  ASSERT_TRUE(layers[0]);
  EXPECT_EQ(layers[0]->color[0], static_cast<std::int32_t>(kKeys % 200));
  ASSERT_TRUE(camera_at_end);
  EXPECT_EQ(camera_at_end->values[0], static_cast<float>(kKeys % 200));
  EXPECT_EQ(curves.size(), std::size_t{kKeys});
}

TEST(EffectLayers, TakesEachLayersLatestEffectWithItsKeyedColours) {
  const Timeline t = scene({
      effect(0, {10, 20, 30, 40}, 0, 5),  // 0
      key(10, 300, 0, 6, 1),              // 1: red 10 -> 300 (shown at most 255)
      key(10, -20, 0, 7, 1),              // 2: green 20 -> -20 (negative stays)
      key(10, 2.5F, 0, 2, 1),             // 3: channel 2 is not part of the result
      effect(5, {1, 2, 3, 4}, 2, 7),      // 4: layer 2
      effect(20, {7, 7, 7, 7}, 0, 6),     // 5: layer 0 again, later
      effect(0, {9, 9, 9, 9}, 4),         // 6: layer 4 is never shown
  });
  const auto at0 = t.effect_layers(0);
  ASSERT_TRUE(at0[0]);
  EXPECT_EQ(at0[0]->color, (std::array<std::int32_t, 4>{10, 20, 30, 40}));
  EXPECT_EQ(at0[0]->blend, 5);
  EXPECT_FALSE(at0[1]);
  EXPECT_FALSE(at0[2]);
  EXPECT_FALSE(at0[3]);
  const auto at5 = t.effect_layers(5);
  EXPECT_EQ(at5[0]->color, (std::array<std::int32_t, 4>{155, 0, 30, 40}));
  EXPECT_EQ(at5[2]->color, (std::array<std::int32_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(at5[2]->blend, 7);
  EXPECT_EQ(t.effect_layers(2.5F)[0]->color, (std::array<std::int32_t, 4>{82, 10, 30, 40}));
  const auto at10 = t.effect_layers(10);
  EXPECT_EQ(at10[0]->color, (std::array<std::int32_t, 4>{255, -20, 30, 40}));
  EXPECT_EQ(t.effect_layers(15)[0]->color, at10[0]->color);
  // The later effect on layer 0 takes over with its own colours.
  const auto at20 = t.effect_layers(20);
  EXPECT_EQ(at20[0]->color, (std::array<std::int32_t, 4>{7, 7, 7, 7}));
  EXPECT_EQ(at20[0]->blend, 6);
  EXPECT_FALSE(t.effect_layers(-1)[0]);
}

TEST(EffectLayers, SaturatesHugeColoursAndZeroesNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Timeline t = scene({
      effect(0, {0, 0, 0, 0}, 1),
      key(1, 3e9F, 0, 6, 0),
      key(1, nan, 0, 7, 0),
      key(1, -3e9F, 0, 8, 0),
  });
  EXPECT_EQ(t.effect_layers(1)[1]->color,
            (std::array<std::int32_t, 4>{255, 0, std::numeric_limits<std::int32_t>::min(), 0}));
}

TEST(ActorCurves, ListsEveryKeyedSegmentOfTheActorsWithItsStart) {
  const Timeline t = scene({
      actor(0, {1, 2, 3}, 45, 7),  // 0
      key(10, 5, 0, 0, 1),         // 1: x from the actor
      key(20, 9, 1, 0, 2, 0.5F),   // 2: x from key 1 (its value and slope)
      key(30, 90, 0, 3, 1),        // 3: facing from the actor
      key(30, 1, 0, 4, 1),         // 4: channel 4: not a curve
      camera(0, {}, 1),            // 5
      key(10, 1, 5, 0, 1),         // 6: a camera key
      key(10, 1, 0xFFFF, 0, 1),    // 7: no reference
  });
  const auto curves = t.actor_curves();
  ASSERT_EQ(curves.size(), 3u);
  EXPECT_EQ(curves[0], (timeline::ActorCurve{0, 10, 1, 5, 0, 0, 7, 0, 1}));
  EXPECT_EQ(curves[1], (timeline::ActorCurve{10, 20, 5, 9, 0, 0.5F, 7, 0, 2}));
  EXPECT_EQ(curves[2], (timeline::ActorCurve{0, 30, 45, 90, 0, 0, 7, 3, 1}));
}

TEST(CommandSound, ReadsTheCueOfASoundCommandOnly) {
  std::vector<std::uint8_t> raw(36, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) raw[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  raw[0] = 0x34;
  raw[1] = 0x12;
  put32(8, 11);
  put32(12, 22);
  put32(16, 0);
  put32(20, bits(1.5F));
  put32(24, bits(-2.0F));
  put32(28, bits(8.0F));
  Command c{raw, 0x1234, 2};
  const auto cue = c.sound();
  ASSERT_TRUE(cue);
  EXPECT_EQ(*cue, (timeline::SoundCue{0x1234, {1.5F, -2.0F, 8.0F}, 1000, 11, 22}));
  put32(16, 77);
  EXPECT_EQ(Command({raw, 0x1234, 2}).sound()->value, 77u);
  EXPECT_FALSE(Command({raw, 0x1234, 1}).sound());
  raw.resize(31);
  EXPECT_FALSE(Command({raw, 0x1234, 2}).sound());
}

}  // namespace
}  // namespace timeline_test
