#include "kovo_audio/sound/adpcm.hpp"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "testkit/media/sound_writer.hpp"

#include <gtest/gtest.h>

namespace adpcm_test {
namespace {

using namespace kovo_audio::adpcm;
using kovo_testkit::vag_frame;
using kovo_testkit::xa_frame;
using kovo_testkit::xa_raw_frame;

std::array<std::int8_t, 28> codes_of(std::initializer_list<std::int8_t> first) {
  std::array<std::int8_t, 28> c{};
  std::copy(first.begin(), first.end(), c.begin());
  return c;
}

std::vector<std::uint8_t> join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(XaFrame, SaturatesAtBothEnds) {
  std::array<std::int16_t, 28> out{};
  QwXa low;
  // Code -8 at shift 8 with zero history: -2^31 >> 8 >> 8.
  ASSERT_EQ(low.frame(xa_frame(0, 0, codes_of({-8})), out), 15u);
  EXPECT_EQ(out[0], -32768);
  EXPECT_EQ(low.hist1, 0);  // the rest of the frame's codes are 0 over no prediction
  QwXa high{32767, 0};
  ASSERT_TRUE(high.frame(xa_frame(1, 0, codes_of({7})), out));
  EXPECT_EQ(out[0], 32767);
}

// A sample is clamped exactly past the ends of 16 bits, and the clamped sample is the history of
// the next. Predictor 1 (240, 0) at shift code 12: a sample is (240 * hist1) >> 8 plus its code.
TEST(XaFrame, SamplesClampJustPastSixteenBits) {
  struct Case {
    std::int32_t hist1;
    std::int8_t code;
    std::int16_t sample;
  };
  const Case cases[] = {
      {34952, 0, 32767},    // (240 * 34952) >> 8 is 32767
      {34952, 1, 32767},    // 32768
      {-34953, 1, -32768},  // (240 * -34953) >> 8 is -32769
      {-34953, 0, -32768},  // -32769
      {-34953, 2, -32767},
  };
  for (const Case& c : cases) {
    QwXa s{c.hist1, 0};
    std::array<std::int16_t, 28> out{};
    ASSERT_TRUE(s.frame(xa_frame(1, 12, codes_of({c.code})), out));
    EXPECT_EQ(out[0], c.sample) << c.hist1 << " " << int{c.code};
    EXPECT_EQ(out[1], static_cast<std::int16_t>((240 * c.sample) >> 8)) << c.hist1 << " " << int{c.code};
  }
}

TEST(XaFrame, RawFrameTakesItsHistoryFromItsHeader) {
  std::array<std::int16_t, 28> samples{};
  samples.fill(-5);
  // Predictor 1 (240, 0): with hist1 1000 from the raw frame's header, code 0 gives 240000 >> 8.
  const auto data = join({xa_raw_frame(1000, 77, samples), xa_frame(1, 4, codes_of({0}))});
  const auto out = qw_xa_frames(0, 0, data, 0, 30);
  ASSERT_EQ(out.size(), 30u);
  EXPECT_EQ(out[27], -5);
  EXPECT_EQ(out[28], 937);
  EXPECT_EQ(out[29], (240 * 937) >> 8);
}

TEST(XaFrame, PredictorsBeyondThreeReadOnInTheTable) {
  // Predictor 6: c1 = -208 (entry 6), c2 = 3 (entry 10).
  QwXa s{1000, 500};
  std::array<std::int16_t, 28> out{};
  ASSERT_TRUE(s.frame(xa_frame(6, 15, {}), out));
  EXPECT_EQ(out[0], (-208 * 1000 + 3 * 500) >> 8);
}

TEST(XaFrame, WholeFramesOnlyAndUnchangedStateOtherwise) {
  std::array<std::int16_t, 28> out{};
  QwXa s{12, 34};
  const auto frame = xa_frame(1, 4, codes_of({1, 2}));
  EXPECT_FALSE(s.frame({}, out));
  EXPECT_FALSE(s.frame(std::span(frame).first(14), out));
  const auto raw = xa_raw_frame(1, 2, {});
  EXPECT_FALSE(s.frame(std::span(raw).first(60), out));
  EXPECT_EQ(s.hist1, 12);
  EXPECT_EQ(s.hist2, 34);
}

// Two channels' frames decoded side by side are each what `frame` decodes alone, state and
// samples: over every predictor and shift with codes and histories that saturate both ways, and
// with a raw frame, a cut frame or no bytes on either side.
TEST(XaFrame, TwoChannelsSideBySideDecodeAsEachAlone) {
  std::vector<std::vector<std::uint8_t>> frames;
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (unsigned p = 0; p < 16; ++p) {
    for (unsigned shift = 0; shift < 16; ++shift) {
      std::array<std::int8_t, 28> codes{};
      for (auto& c : codes) c = static_cast<std::int8_t>(static_cast<int>(next() % 16) - 8);
      frames.push_back(xa_frame(p, shift, codes));
    }
  }
  std::array<std::int16_t, 28> raw{};
  raw.fill(-1234);
  frames.push_back(xa_raw_frame(-30000, 30000, raw));
  auto cut = xa_frame(2, 3, codes_of({7, -8}));
  cut.resize(14);
  frames.push_back(cut);
  frames.push_back({});
  const std::array<std::array<std::int32_t, 2>, 3> histories{{{0, 0}, {32767, 32767}, {-32768, 1000}}};
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const auto& a_bytes = frames[k];
    const auto& b_bytes = frames[(k * 7 + 3) % frames.size()];
    const auto& h = histories[k % histories.size()];
    QwXa a_alone{h[0], h[1]}, b_alone{h[1], h[0]};
    std::array<std::int16_t, 28> a_out{}, b_out{};
    const auto a_used = a_alone.frame(a_bytes, a_out);
    const auto b_used = b_alone.frame(b_bytes, b_out);
    QwXa a{h[0], h[1]}, b{h[1], h[0]};
    std::array<std::int16_t, 28> a_side{}, b_side{};
    const auto used = QwXa::frames({&a, &b}, {a_bytes, b_bytes}, {a_side, b_side});
    ASSERT_EQ(used[0], a_used) << k;
    ASSERT_EQ(used[1], b_used) << k;
    EXPECT_EQ(a_side, a_out) << k;
    EXPECT_EQ(b_side, b_out) << k;
    EXPECT_EQ(std::pair(a.hist1, a.hist2), std::pair(a_alone.hist1, a_alone.hist2)) << k;
    EXPECT_EQ(std::pair(b.hist1, b.hist2), std::pair(b_alone.hist1, b_alone.hist2)) << k;
  }
}

TEST(XaRuns, StopAtCountAndAtACutFrame) {
  const auto data =
      join({xa_frame(0, 12, codes_of({1, -1, 3})), xa_frame(0, 12, codes_of({2})), {0x00, 0x12}});
  EXPECT_TRUE(qw_xa_frames(0, 0, data, 0, 0).empty());
  EXPECT_EQ(qw_xa_frames(0, 0, data, 0, 3), (std::vector<std::int16_t>{1, -1, 3}));
  // Two whole frames, then two bytes that are no frame: the run ends with 56 samples.
  const auto all = qw_xa_frames(0, 0, data, 0, 1000);
  ASSERT_EQ(all.size(), 56u);
  EXPECT_EQ(all[28], 2);
  EXPECT_EQ(qw_xa_frames(0, 0, data, 15, 1000).size(), 28u);
  EXPECT_TRUE(qw_xa_frames(0, 0, data, data.size(), 10).empty());
}

TEST(Vag, PredictsFromTheHistoryAcrossFrames) {
  // Frame 1: predictor 0, shift 2: code 1 gives 4096 >> 2 = 1024. Frame 2: predictor 1 (60, 0).
  const auto data = join({vag_frame(0, 2, 0, codes_of({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})),
                          vag_frame(1, 12, 0x03, codes_of({0, 1}))});
  const auto out = vag(data, 56);
  ASSERT_EQ(out.size(), 56u);
  EXPECT_EQ(out[27], 1024);
  EXPECT_EQ(out[28], (60 * 1024) >> 6);
  EXPECT_EQ(out[29], 1 + ((60 * 960) >> 6));
}

TEST(Vag, HighPredictorsDecodeWithoutPrediction) {
  std::array<std::int8_t, 28> codes{};
  codes.fill(-8);
  // Byte 0 of 0x52: predictor 5 decodes with (0, 0) at shift 2.
  const auto out = vag(vag_frame(5, 2, 0, codes), 28);
  ASSERT_EQ(out.size(), 28u);
  for (std::int16_t s : out) EXPECT_EQ(s, -8192);
}

TEST(Vag, CountsAndTrailingBytes) {
  auto data = vag_frame(0, 0, 0, codes_of({1, 2, 3}));
  EXPECT_EQ(vag(data, 2), (std::vector<std::int16_t>{4096, 8192}));
  data.insert(data.end(), 15, 0x11);  // a frame short of its last byte
  EXPECT_EQ(vag(data, 1000).size(), 28u);
  EXPECT_TRUE(vag(std::span(data).first(15), 1000).empty());
}

}  // namespace
}  // namespace adpcm_test
