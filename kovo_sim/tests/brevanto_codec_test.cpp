/*
 * Pins the bytes that Config, Sequence and Variety write, and the texts with which the last two
 * refuse bad blobs. Expected bytes are spelled out by hand, appended with put_u32 or read at fixed
 * offsets with get_u32, so an encoder and decoder that share the same mistake still fail. The
 * refusal tables copy one good blob, change the copy and decode it, which ties the error text to
 * that change. Where a blob breaks two rules at once, the expected text also fixes the order of
 * the checks. The good sequence holds many values right at their limits, so several changes go
 * just one step past them.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kovo_sim/brevanto/brevanto.hpp"

#include <gtest/gtest.h>

namespace brevanto_codec_test {
namespace {

using namespace kovo_sim::brevanto;
using Bytes = std::vector<std::uint8_t>;

// Appends v lowest byte first, whatever the machine's own byte order: 0x01020304 becomes 04 03 02
// 01.
void put_u32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Reads what put_u32 writes. There is no bounds check, so at + 3 must lie inside b. Each byte is
// widened to an unsigned word before its shift, which keeps a byte of 0x80 or more out of the sign
// bit of an int.
std::uint32_t get_u32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// A clock that passes valid() with several fields at their limit: the final phase and the duration
// counter are -1, the incoming track is 1023 and the blend is 6. The refusal table uses -2, -2,
// 1024 and 7 for the same fields. If you change a value here, the offsets and values checked in
// the round-trip test must follow.
NativeClock a_clock() {
  NativeClock c;
  c.phase = 3.5f;
  c.shown = 3.25f;
  c.rate = 1.25f;
  c.next_rate = 0.8f;
  c.final_phase = -1.0f;
  c.next_phase = 2.0f;
  c.duration_counter = -1;
  c.manager_tick = 77;
  c.position = {1.0f, -0.0f, -3.5f};
  c.last_position = {0.5f, 0.0f, -3.0f};
  c.incoming_track = 1023;
  c.current_track = 4;
  c.blend = 6;
  c.delay = 7;
  c.active = true;
  return c;
}

// Fills roles 0 to 5 and leaves role 6 unbound, and gives clocks to roles 0 and 5, so present and
// absent entries are mixed in one blob. Script 69, frame 10000, freeze 600 and finishing 0x7F are
// the largest values that the refusal table leaves valid.
Sequence a_sequence() {
  Sequence s;
  s.actors = {3, 4, 5, 0, 1, 2, std::nullopt};
  s.clocks[0] = a_clock();
  s.clocks[5] = a_clock();
  s.clocks[5]->active = false;
  s.script = 69;
  s.shooter = 4;
  s.team = 1;
  s.frame = 10000;
  s.freeze = 600;
  s.resume = true;
  s.finishing = 0x7F;
  return s;
}

// --- "BVC" ------------------------------------------------------------------------------------

TEST(BrevantoConfigBytes, EmptyConfigurationIs232Bytes) {
  // 232 is 4 bytes of magic and version, 4 for the plan count, 52 variant slots of 4 bytes (13
  // regions with 4 slots each) and four counts of 4 bytes. The slots therefore run from offset 8
  // up to 216.
  const Bytes b = Config{}.encode_payload();
  ASSERT_EQ(b.size(), 232u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{'B', 'V', 'C', 9}));
  EXPECT_EQ(get_u32(b, 4), 0u);  // plans
  for (std::size_t i = 0; i < 52; ++i) EXPECT_EQ(get_u32(b, 8 + 4 * i), 0xFFFFFFFFu) << "slot " << i;
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(get_u32(b, 216 + 4 * i), 0u);  // rows, scales, ratios, hands
  EXPECT_EQ(Config{}.canonical(), b);
}

// A point block stores the lowest byte of the floats first, then the second byte of them all, and
// so on. Within a plane the order is x of both points, then y, then z. The bit patterns give each
// byte its own value, 0x10 for the lowest byte of the first x and 0x50 for that of the second, so
// a swapped loop shows at once.
TEST(BrevantoConfigBytes, PointBlocksAreWrittenBytePlaneByBytePlane) {
  Config c;
  HandTrack h;
  h.animation = 0x0102;
  h.points = {Point{std::bit_cast<float>(0x13121110u), std::bit_cast<float>(0x23222120u),
                    std::bit_cast<float>(0x33323130u)},
              Point{std::bit_cast<float>(0x53525150u), std::bit_cast<float>(0x63626160u),
                    std::bit_cast<float>(0x73727170u)}};
  c.hands.push_back(h);
  const Bytes b = c.encode_payload();
  ASSERT_EQ(b.size(), 232u + 2 + 4 + 24 + 4);
  const std::size_t at = 232;  // the hand-track count is the last of the empty layout's counts
  EXPECT_EQ(get_u32(b, at - 4), 1u);
  EXPECT_EQ(b[at], 0x02);
  EXPECT_EQ(b[at + 1], 0x01);
  EXPECT_EQ(get_u32(b, at + 2), 2u);
  const Bytes block(b.begin() + at + 6, b.begin() + at + 30);
  EXPECT_EQ(block, (Bytes{0x10, 0x50, 0x20, 0x60, 0x30, 0x70, 0x11, 0x51, 0x21, 0x61, 0x31, 0x71,
                          0x12, 0x52, 0x22, 0x62, 0x32, 0x72, 0x13, 0x53, 0x23, 0x63, 0x33, 0x73}));
  EXPECT_EQ(get_u32(b, at + 30), 0u);  // no width offsets, and no bytes for them
}

// Checks field widths through the total size, so two wrong widths that cancel out would pass. The
// reads at the end pin the places of the first three plan words.
TEST(BrevantoConfigBytes, PlanFieldsHaveTheirWidths) {
  Config c;
  SequencePlan p;
  p.id = 3;
  p.binding = 1;
  p.frames = 50;
  ActorTrack a;
  a.native = NativePlayback{};
  a.native->loop_distance = 2.5f;
  p.actors = {a, ActorTrack{}};
  p.curves.resize(2);
  p.ball_cues.resize(1);
  FinishTrack f;
  f.spans.resize(3);
  p.finishers = {f};
  c.plans.push_back(p);
  c.variants[0][0] = 3;
  c.regions.rows = {{{10, 1}, {20, 2}}, {}};
  c.scales = {1.0f};
  c.width_ratios = {1.0f};
  const std::size_t track = 4 + 4 + 2 + 3 * 4 + 4 + 2 + 4 + 4 + 1 + 1;  // 38 without playback
  // The first track has a playback and takes 38 + 31 = 69 bytes, the second takes 38. With two
  // curves of 27 bytes, one cue of 44 and a finisher of 16 + 3 x 16, the plan comes to 321 bytes.
  const std::size_t plan =
      12 + 4 + (track + 31) + track + 4 + 2 * 27 + 4 + 44 + 4 + 10 + 10 + 4 + (16 + 3 * 16);
  // A run takes 3 bytes, and a row without runs still writes its 4-byte count: 4 + 10 + 4 = 18.
  // The whole payload is then 575 bytes.
  const std::size_t regions = 4 + (4 + 2 * 3) + 4;
  EXPECT_EQ(c.encode_payload().size(), 4 + 4 + plan + 208 + regions + 8 + 8 + 4);
  const Bytes b = c.encode_payload();
  EXPECT_EQ(get_u32(b, 8), 3u);   // id
  EXPECT_EQ(get_u32(b, 12), 1u);  // binding
  EXPECT_EQ(get_u32(b, 16), 50u);
}

// --- "BVQ" ------------------------------------------------------------------------------------

TEST(BrevantoSequenceBytes, UnboundSequenceIs62BytesAndRoundTrips) {
  Sequence s;
  s.script = 12;
  s.frame = 40;
  s.team = 1;
  const Bytes b = s.encode();
  ASSERT_EQ(b.size(), 62u);
  // Word order after the magic is script, frame, freeze, shooter, team. The three single bytes
  // that follow are level, resume flag and finishing roles, at offsets 24 to 26, and the seven
  // role words start at 27.
  Bytes want = {'B', 'V', 'Q', 4};
  put_u32(want, 12);
  put_u32(want, 40);
  put_u32(want, 0);
  put_u32(want, 0);
  put_u32(want, 1);
  want.insert(want.end(), {2, 0, 0});
  // An unbound role is written as all ones, because 0 is a real player index. The seven zero bytes
  // after these words say that no role has a clock.
  for (int i = 0; i < 7; ++i) put_u32(want, 0xFFFFFFFF);
  want.insert(want.end(), 7, 0);
  EXPECT_EQ(b, want);
  EXPECT_EQ(Sequence::decode(b), s);
}

TEST(BrevantoSequenceBytes, FullSequenceRoundTrips) {
  const Sequence s = a_sequence();
  const Bytes b = s.encode();
  // A present clock adds 63 bytes after its presence byte: two 2-byte tracks, fourteen words and
  // the three bytes blend, delay and active.
  EXPECT_EQ(b.size(), 62u + 2 * 63);
  const auto back = Sequence::decode(b);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, s);
  // Comparing the re-encoded bytes catches what float equality hides: -0.0 in the clock's position
  // equals 0.0 as a number but has a different sign bit.
  EXPECT_EQ(back->encode(), b);
  // The clock's layout: incoming, current, then the fourteen words.
  EXPECT_EQ(b[55], 1);
  EXPECT_EQ(b[56] | (b[57] << 8), 1023);
  EXPECT_EQ(get_u32(b, 60), std::bit_cast<std::uint32_t>(3.5f));
  EXPECT_EQ(get_u32(b, 84), 0xFFFFFFFFu);  // duration counter -1
  EXPECT_EQ(b[56 + 61], 7);                // delay
}

// The cases follow the decoder's order: version, length, flags and clocks as they are read,
// left-over bytes, then the state as a whole. A blob too short for its magic gets the version
// text, not the truncation text.
TEST(BrevantoSequenceBytes, DecodeRefusesBadBlobsWithTheirTexts) {
  const Bytes good = a_sequence().encode();
  const std::size_t clock0 = 56;  // the first clock's bytes
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    const char* message;
  };
  const auto word = [](Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  const std::vector<Case> cases = {
      {"version 3, short",
       [](Bytes& b) {
         // Five bytes are too few for a sequence as well, yet the version text is expected, so the
         // version must be looked at before the length.
         b = {'B', 'V', 'Q', 3, 0};
       },
       "unsupported staged metadata version"},
      {"three bytes", [](Bytes& b) { b.resize(3); }, "unsupported staged metadata version"},
      {"other magic", [](Bytes& b) { b[0] = 'X'; }, "unsupported staged metadata version"},
      {"19 bytes", [](Bytes& b) { b.resize(19); }, "truncated staged metadata"},
      {"22 bytes", [](Bytes& b) { b.resize(22); }, "truncated staged metadata"},
      {"cut in a clock", [](Bytes& b) { b.resize(100); }, "truncated staged metadata"},
      {"cut before a presence byte", [](Bytes& b) { b.resize(55); }, "truncated staged metadata"},
      {"resume 2", [](Bytes& b) { b[25] = 2; }, "invalid native resume flag"},
      {"finishing bit 7", [](Bytes& b) { b[26] = 0x80; }, "invalid staged finishing roles"},
      {"presence 2", [](Bytes& b) { b[55] = 2; }, "invalid native clock presence flag"},
      {"active 2", [&](Bytes& b) { b[clock0 + 62] = 2; }, "invalid native clock active flag"},
      {"blend 7", [&](Bytes& b) { b[clock0 + 60] = 7; }, "invalid native staged clock"},
      {"track 1024",
       [&](Bytes& b) {
         // Low byte 0 and high byte 4 make 4 x 256 = 1024, one past the largest track accepted.
         b[clock0] = 0;
         b[clock0 + 1] = 4;
       },
       "invalid native staged clock"},
      {"NaN phase", [&](Bytes& b) { word(b, clock0 + 4, 0x7FC00000); }, "invalid native staged clock"},
      {"zero rate", [&](Bytes& b) { word(b, clock0 + 12, 0); }, "invalid native staged clock"},
      {"final phase -2", [&](Bytes& b) { word(b, clock0 + 20, std::bit_cast<std::uint32_t>(-2.0f)); },
       "invalid native staged clock"},
      {"counter -2", [&](Bytes& b) { word(b, clock0 + 28, 0xFFFFFFFE); }, "invalid native staged clock"},
      {"manager tick", [&](Bytes& b) { word(b, clock0 + 32, 10001); }, "invalid native staged clock"},
      {"far position", [&](Bytes& b) { word(b, clock0 + 36, std::bit_cast<std::uint32_t>(2e6f)); },
       "invalid native staged clock"},
      {"one byte more", [](Bytes& b) { b.push_back(0); }, "trailing staged metadata"},
      {"player 6", [](Bytes& b) { b[27] = 6; }, "invalid staged playback state"},
      {"level 1", [](Bytes& b) { b[24] = 1; }, "invalid staged playback state"},
      {"team 2", [&](Bytes& b) { word(b, 20, 2); }, "invalid staged playback state"},
      {"shooter 6", [&](Bytes& b) { word(b, 16, 6); }, "invalid staged playback state"},
      {"freeze 601", [&](Bytes& b) { word(b, 12, 601); }, "invalid staged playback state"},
      {"frame 10001", [&](Bytes& b) { word(b, 8, 10001); }, "invalid staged playback state"},
      {"script 70", [&](Bytes& b) { word(b, 4, 70); }, "invalid staged playback state"},
      {"twice player 3", [&](Bytes& b) { word(b, 27 + 4, 3); }, "duplicate staged actor binding"},
  };
  for (const Case& k : cases) {
    Bytes b = good;
    k.change(b);
    const auto r = Sequence::decode(b);
    ASSERT_FALSE(r) << k.what;
    EXPECT_EQ(r.error(), k.message) << k.what;
  }
  // Left-over bytes are found before the state checks.
  Bytes late = good;
  late[24] = 1;
  late.push_back(0);
  EXPECT_EQ(Sequence::decode(late).error(), "trailing staged metadata");
}

// Each of the six position components must be finite and at most 1000000 in magnitude; the
// bound itself passes.
TEST(BrevantoClockCheck, PositionComponentsAreFiniteAndBounded) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // The next float above the bound, 1000000.0625, since floats of this size are 1/16 apart. It is
  // the tightest value that must fail.
  const float past = std::nextafter(1'000'000.0f, kInf);
  struct Case {
    float value;
    bool valid;
  };
  const Case cases[] = {{1'000'000.0f, true},
                        {-1'000'000.0f, true},
                        {past, false},
                        {-past, false},
                        {kInf, false},
                        {-kInf, false},
                        {std::numeric_limits<float>::quiet_NaN(), false}};
  // The base clock has to pass first. Otherwise the refusals below could come from some other
  // field.
  ASSERT_TRUE(a_clock().valid());
  for (std::size_t component = 0; component < 6; ++component) {
    for (const Case& k : cases) {
      NativeClock c = a_clock();
      (component < 3 ? c.position : c.last_position)[component % 3] = k.value;
      EXPECT_EQ(c.valid(), k.valid) << "component " << component << " value " << k.value;
    }
  }
}

// Once one byte is read, adding the largest size to the offset would wrap round to 0 and look in
// range, so that case has a text of its own. A refused take must leave the offset alone: the u32
// afterwards still reads bytes 2 to 5.
TEST(BrevantoSequenceBytes, ReaderRefusesOverflowingAndShortReads) {
  const Bytes b = {1, 2, 3, 4, 5};
  Input in(b);
  EXPECT_EQ(*in.u8(), 1);
  EXPECT_EQ(in.take(std::numeric_limits<std::size_t>::max()).error(), "staged metadata offset overflow");
  EXPECT_EQ(in.take(5).error(), "truncated staged metadata");
  EXPECT_EQ(in.done().error(), "trailing staged metadata");
  EXPECT_EQ(*in.u32(), 0x05040302u);
  EXPECT_EQ(in.u8().error(), "truncated staged metadata");
  EXPECT_TRUE(in.done());
}

// --- "BVV" ------------------------------------------------------------------------------------

TEST(BrevantoVarietyBytes, SeventeenBytesRoundTrip) {
  Variety v;
  // Gives masks 3 to 15. The last is the largest allowed, as a mask has one bit for each of a
  // region's four variant slots.
  for (std::size_t i = 0; i < 13; ++i) v.masks[i] = static_cast<std::uint8_t>(i + 3);
  const Bytes b = v.encode();
  EXPECT_EQ(b, (Bytes{'B', 'V', 'V', 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(Variety::decode(b), v);
}

TEST(BrevantoVarietyBytes, DecodeRefusesBadBlobsWithTheirTexts) {
  const Bytes good = Variety{}.encode();
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"empty", [](Bytes& b) { b.clear(); }, "unsupported staged metadata version"},
      {"version 2", [](Bytes& b) { b[3] = 2; }, "unsupported staged metadata version"},
      {"16 bytes", [](Bytes& b) { b.pop_back(); }, "truncated staged metadata"},
      {"18 bytes", [](Bytes& b) { b.push_back(0); }, "trailing staged metadata"},
      {"mask 16", [](Bytes& b) { b[10] = 16; }, "invalid staged variant flags"},
      {"mask 16 and a byte more",
       [](Bytes& b) {
         // Here the bad mask is reported before the extra byte, the reverse of Sequence::decode,
         // where left-over bytes come before the state checks.
         b[16] = 16;
         b.push_back(0);
       },
       "invalid staged variant flags"},
  };
  for (const Case& k : cases) {
    Bytes b = good;
    k.change(b);
    const auto r = Variety::decode(b);
    ASSERT_FALSE(r) << k.what;
    EXPECT_EQ(r.error(), k.message) << k.what;
  }
}

}  // namespace
}  // namespace brevanto_codec_test
