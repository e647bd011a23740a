// The effects mixer rendered offline: commands posted on the bus by hand (or by the mixer link),
// blocks pulled as the audio thread pulls them.
#include "kovo_game/sound/sfx_mixer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kovo_audio/sound/schl.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "testkit/media/sound_writer.hpp"

#include <gtest/gtest.h>

namespace sfx_mixer_test {
namespace {

using kovo_game::sfx::ClipSrc;
using kovo_game::sfx::LockedBus;
using kovo_game::sfx::SfxSource;
using kovo_game::sfx::StreamSrc;
using kovo_game::sfx::VoiceParams;
namespace cmd = kovo_game::sfx::cmd;

// One sample, through the block read the audio device calls.
float next(SfxSource& source) {
  float sample = 0.0f;
  source.read({&sample, 1});
  return sample;
}

// Full volume, full second volume, pan 0, pitch `pitch`.
VoiceParams params(std::uint16_t pitch = 4096, std::uint16_t pan = 0, std::uint16_t volume = 32767) {
  return VoiceParams{pitch, volume, pan, 0, 0, 32767};
}

// A mono clip whose frame i holds i / 1024.
ClipSrc ramp(std::size_t frames, std::uint32_t rate,
             std::optional<std::pair<std::uint32_t, std::uint32_t>> loop = std::nullopt) {
  auto s = std::make_shared<std::vector<float>>(frames);
  for (std::size_t i = 0; i < frames; ++i) (*s)[i] = static_cast<float>(i) / 1024.0f;
  return ClipSrc{s, frames, 1, rate, loop};
}
ClipSrc constant(std::size_t frames, float value) {
  return ClipSrc{std::make_shared<std::vector<float>>(frames, value), frames, 1, 48000, std::nullopt};
}

struct Mixer : testing::Test {
  void post(kovo_game::sfx::Cmd c) {
    std::lock_guard lock(bus->mutex);
    bus->bus.cmds.push_back(std::move(c));
  }
  void start(kovo_game::sfx::Src src, std::uint32_t id, std::uint32_t rate, VoiceParams p = params()) {
    post(cmd::Start{std::move(src), id, rate, p});
  }
  // The next `frames` stereo frames, left and right.
  std::vector<std::pair<float, float>> frames(std::size_t n) {
    std::vector<std::pair<float, float>> out;
    for (std::size_t i = 0; i < n; ++i) {
      const float l = next(source);
      out.emplace_back(l, next(source));
    }
    return out;
  }
  std::shared_ptr<LockedBus> bus = std::make_shared<LockedBus>();
  SfxSource source{bus};
};

TEST_F(Mixer, PitchStepsThroughTheClipAtItsRate) {
  // (pitch, rate, source frames per output frame)
  struct Case {
    std::uint16_t pitch;
    std::uint32_t rate;
    double step;
  };
  for (const Case c : {Case{4096, 48000, 1.0}, Case{0, 48000, 0.05f}, Case{65535, 48000, 8.0},
                       Case{4096, 22050, 0.459375}}) {
    auto b = std::make_shared<LockedBus>();
    SfxSource s(b);
    b->bus.cmds.emplace_back(std::in_place_type<cmd::Start>,
                             cmd::Start{ramp(4000, c.rate), 1, c.rate, params(c.pitch)});
    for (int j = 0; j < 4; ++j) {
      const float left = next(s);
      (void)next(s);
      EXPECT_NEAR(left, static_cast<float>(j * c.step / 1024.0), 1e-6)
          << c.pitch << " " << c.rate << " frame " << j;
    }
  }
}

TEST_F(Mixer, PanSharesTheGainBetweenTheSides) {
  struct Case {
    std::uint16_t pan;
    float left, right;
  };
  for (const Case c : {Case{0, 0.5f, 0.5f}, Case{0x4000, 0.5f, 0.0f}, Case{0xC000, 0.0f, 0.5f}}) {
    auto b = std::make_shared<LockedBus>();
    SfxSource s(b);
    b->bus.cmds.emplace_back(std::in_place_type<cmd::Start>,
                             cmd::Start{constant(1000, 0.5f), 1, 48000, params(4096, c.pan)});
    const float l = next(s);
    const float r = next(s);
    EXPECT_NEAR(l, c.left, 1e-6) << c.pan;
    EXPECT_NEAR(r, c.right, 1e-6) << c.pan;
  }
}

TEST_F(Mixer, LoopsJumpBackByTheLoopLengthAtTheClipsEnd) {
  // (loop end, the position the 100th frame plays)
  for (const auto& [end, back] : {std::pair{100u, 19}, std::pair{60u, 59}}) {
    auto b = std::make_shared<LockedBus>();
    SfxSource s(b);
    b->bus.cmds.emplace_back(std::in_place_type<cmd::Start>,
                             cmd::Start{ramp(100, 48000, std::pair{20u, end}), 1, 48000, params()});
    std::vector<int> positions;
    for (int j = 0; j < 102; ++j) {
      positions.push_back(static_cast<int>(std::lround(next(s) * 1024.0f)));
      (void)next(s);
    }
    for (int j = 0; j < 99; ++j) ASSERT_EQ(positions[j], j) << end;
    EXPECT_EQ(positions[99], back) << end;
    EXPECT_EQ(positions[100], back + 1) << end;
  }
}

TEST_F(Mixer, ALoopFromTheFirstFrameStepsBackBelowItWithoutLeavingTheClip) {
  // At a quarter step the position reaches 99 at frame 396 and steps back by the whole clip to
  // -1; the frames below 0 draw the ramp on from its first two frames until it is back at 0.
  start(ramp(100, 48000, std::pair{0u, 100u}), 1, 48000, params(1024));
  const auto out = frames(402);
  for (int j = 0; j < 396; ++j) ASSERT_NEAR(out[j].first, j * 0.25f / 1024.0f, 1e-6) << j;
  const float after[] = {-1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(out[396 + k].first, after[k] / 1024.0f, 1e-6) << k;
  EXPECT_EQ(source.voice_count(), 1u);
}

TEST_F(Mixer, AClipWithoutLoopEndsAtItsLastFrameAndReportsIt) {
  start(ramp(10, 48000), 7, 48000);
  const auto out = frames(12);
  for (int j = 0; j < 9; ++j) EXPECT_NEAR(out[j].first, j / 1024.0f, 1e-6);
  EXPECT_EQ(out[9].first, 0.0f);  // position 9 is the last frame: the voice has finished
  {
    std::lock_guard lock(bus->mutex);
    EXPECT_EQ(bus->bus.ended, (std::vector<std::uint32_t>{7}));
  }
  EXPECT_EQ(source.voice_count(), 0u);
  // A Stop for the finished voice changes nothing.
  start(constant(1000, 0.25f), 8, 48000);
  post(cmd::Stop{7});
  frames(512 - 12);
  EXPECT_NEAR(frames(1)[0].first, 0.25f * 0.70710677f * 1.4142135f, 1e-6);
  EXPECT_EQ(source.voice_count(), 1u);
}

TEST_F(Mixer, SidesAreClampedAndStatusCountsWholeMilliseconds) {
  start(constant(100000, 0.8f), 1, 48000, params(4096, 0x4000));
  start(constant(100000, 0.8f), 2, 48000, params(4096, 0x4000));
  const auto out = frames(256);
  EXPECT_EQ(out[0].first, 1.0f);
  EXPECT_NEAR(out[0].second, 0.0f, 1e-6);
  frames(1);  // the second block: status after 256 frames
  std::lock_guard lock(bus->mutex);
  using Status = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  EXPECT_EQ(bus->bus.status, (Status{{1, 5}, {2, 5}}));
}

TEST_F(Mixer, UpdatesAndStopsReachTheirVoice) {
  start(constant(100000, 0.5f), 1, 48000);
  start(constant(100000, 0.25f), 2, 48000);
  frames(256);
  post(cmd::Update{1, params(4096, 0x4000)});
  post(cmd::Stop{2});
  const auto out = frames(1)[0];
  EXPECT_NEAR(out.first, 0.5f, 1e-6);
  EXPECT_NEAR(out.second, 0.0f, 1e-6);
  frames(255);
  post(cmd::StopAll{});
  EXPECT_EQ(frames(1)[0].first, 0.0f);
  EXPECT_EQ(source.voice_count(), 0u);
}

TEST_F(Mixer, MonoFoldsBothSidesToTheirAverage) {
  start(constant(100000, 0.5f), 1, 48000, params(4096, 0x4000));
  kovo_game::audio::MONO = true;
  const auto out = frames(1)[0];
  kovo_game::audio::MONO = false;
  EXPECT_NEAR(out.first, 0.25f, 1e-6);
  EXPECT_NEAR(out.second, 0.25f, 1e-6);
}

TEST_F(Mixer, AStreamVoiceStartsFromSilenceAndEndsAtTheStreamsEnd) {
  // 24000 Hz at pitch 4096: half a stream frame per output frame.
  const auto bytes =
      std::make_shared<const std::vector<std::uint8_t>>(kovo_testkit::schl_stream(24000, 1, 2, 1, 5));
  auto stream = kovo_audio::schl::Stream::at(*bytes, 0);
  ASSERT_TRUE(stream) << stream.error();
  const auto clip = stream->decode(*bytes);
  ASSERT_EQ(clip.samples.size(), 56u);
  start(StreamSrc{kovo_audio::schl::Reader(*stream, bytes, false), 1}, 3, 24000);
  const auto out = frames(120);
  const float first = clip.samples[0] / 32768.0f;
  const float second = clip.samples[1] / 32768.0f;
  const float g = 0.70710677f * 1.4142135f;
  EXPECT_NEAR(out[0].first, 0.5f * first * g, 1e-6);
  EXPECT_NEAR(out[1].first, first * g, 1e-6);
  EXPECT_NEAR(out[2].first, (first + (second - first) * 0.5f) * g, 1e-6);
  // Frame 2k + 1 plays stream frame k whole; frame 111 would need a 57th stream frame.
  EXPECT_NEAR(out[109].first, clip.samples[54] / 32768.0f * g, 1e-6);
  EXPECT_NEAR(out[110].first, (clip.samples[54] + clip.samples[55]) / 65536.0f * g, 1e-6);
  EXPECT_EQ(out[111].first, 0.0f);
  std::lock_guard lock(bus->mutex);
  EXPECT_EQ(bus->bus.ended, (std::vector<std::uint32_t>{3}));
}

TEST_F(Mixer, AStreamOfThreeChannelsPlaysItsFirstTwoFrameByFrameToItsEnd) {
  // 48000 Hz at pitch 4096: output frame j plays stream frame j; 224 frames of three channels,
  // read well past the mixer's read-ahead.
  const auto bytes =
      std::make_shared<const std::vector<std::uint8_t>>(kovo_testkit::schl_stream(48000, 3, 8, 2, 9));
  auto stream = kovo_audio::schl::Stream::at(*bytes, 0);
  ASSERT_TRUE(stream) << stream.error();
  const auto clip = stream->decode(*bytes);
  ASSERT_EQ(clip.samples.size(), 3u * 224u);
  start(StreamSrc{kovo_audio::schl::Reader(*stream, bytes, false), 3}, 4, 48000);
  const auto out = frames(230);
  const float g = 0.70710677f * 1.4142135f;
  for (std::size_t j = 0; j < 223; ++j) {
    ASSERT_NEAR(out[j].first, clip.samples[3 * j] / 32768.0f * g, 1e-6) << j;
    ASSERT_NEAR(out[j].second, clip.samples[3 * j + 1] / 32768.0f * g, 1e-6) << j;
  }
  EXPECT_EQ(out[223], (std::pair{0.0f, 0.0f}));  // it would need a 225th frame
  std::lock_guard lock(bus->mutex);
  EXPECT_EQ(bus->bus.ended, (std::vector<std::uint32_t>{4}));
}

// The mixer's blocks against a plain mix of the same voices, frame by frame as the mixer's rules
// read: every sample must be the same float. The voices cover the mixer's paths: mono, stereo and
// three-channel clips, looped (from the first frame too, and with a loop end past the clip) and
// ending mid-block, pitches from a 20th of a frame to eight frames a step, and streams of one, two
// and three channels that pass several frames a step or end mid-block.
namespace plain {

struct Voice {
  std::vector<float> x;         // a clip's samples
  std::vector<std::int16_t> s;  // a stream's samples
  bool stream = false;
  std::size_t channels = 1;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> loop;
  double step = 0.0;
  float gain_l = 0.0f;
  float gain_r = 0.0f;
  double pos = 0.0;
  std::array<float, 2> prev{};
  std::array<float, 2> cur{};
  std::size_t next = 0;
  bool finished = false;

  Voice(std::uint32_t rate, const VoiceParams& p) {
    const float pitch = std::clamp(static_cast<float>(p[0]) * (1.0f / 4096.0f), 0.05f, 8.0f);
    step = static_cast<double>(pitch) * static_cast<double>(std::max<std::uint32_t>(rate, 1)) / 48000.0;
    const float gain = (static_cast<float>(p[5]) * (static_cast<float>(p[1]) / 32767.0f)) / 32767.0f;
    const float sn =
        std::clamp(std::sin(static_cast<float>(p[2]) * (-1.0f / 65536.0f) * 6.2831855f), -1.0f, 1.0f);
    const float a = (sn + 1.0f) * 0.7853982f;
    gain_l = gain * std::min(std::cos(a) * 1.4142135f, 1.0f);
    gain_r = gain * std::min(std::sin(a) * 1.4142135f, 1.0f);
  }

  // The next stream frame into `cur`; false when the stream has no more samples.
  bool stream_frame() {
    if (next >= s.size()) return false;
    prev = cur;
    const float left = static_cast<float>(s[next++]) * (1.0f / 32768.0f);
    float right = left;
    if (channels >= 2 && next < s.size()) right = static_cast<float>(s[next++]) * (1.0f / 32768.0f);
    next = std::min(s.size(), next + (channels > 2 ? channels - 2 : 0));
    cur = {left, right};
    return true;
  }

  // One output frame, or none when the voice ends there.
  std::optional<std::pair<float, float>> frame() {
    if (stream) {
      pos += step;
      while (pos >= 1.0) {
        pos -= 1.0;
        if (!stream_frame()) return std::nullopt;
      }
      const auto t = static_cast<float>(pos);
      return std::pair{prev[0] + (cur[0] - prev[0]) * t, prev[1] + (cur[1] - prev[1]) * t};
    }
    const std::size_t n = channels;
    const auto frames = static_cast<std::int64_t>(x.size() / n);
    const auto whole = [](double p) { return p > 0.0 ? static_cast<std::int64_t>(std::floor(p)) : 0; };
    std::int64_t i = whole(pos);
    if (i + 1 >= frames) {
      if (!loop || loop->first >= loop->second) return std::nullopt;
      pos -= static_cast<double>(std::min<std::int64_t>(frames, loop->second)) - loop->first;
      i = whole(pos);
    }
    const auto f = static_cast<float>(pos - static_cast<double>(i));
    const auto a = static_cast<std::size_t>(std::min(i, frames - 1));
    const auto b = static_cast<std::size_t>(std::min(i + 1, frames - 1));
    const std::size_t c1 = n > 1 ? 1 : 0;
    pos += step;
    return std::pair{x[n * a] + (x[n * b] - x[n * a]) * f,
                     x[n * a + c1] + (x[n * b + c1] - x[n * a + c1]) * f};
  }
};

}  // namespace plain

TEST_F(Mixer, BlocksMatchAPlainMixOfTheirVoicesToTheBit) {
  std::uint32_t seed = 12345;
  const auto noise = [&](std::size_t count) {
    std::vector<float> x(count);
    for (float& v : x) {
      seed = seed * 1664525u + 1013904223u;
      v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return x;
  };
  std::vector<plain::Voice> voices;
  std::uint32_t id = 0;
  const auto clip = [&](std::size_t frames, std::size_t channels, std::uint32_t rate, std::uint16_t pitch,
                        std::optional<std::pair<std::uint32_t, std::uint32_t>> loop, std::uint16_t pan) {
    const VoiceParams p{pitch, 6000, pan, 0, 0, 32767};
    plain::Voice v(rate, p);
    v.x = noise(frames * channels);
    v.channels = channels;
    v.loop = loop;
    const auto samples = std::make_shared<std::vector<float>>(v.x);
    start(ClipSrc{samples, samples->size(), channels, rate, loop}, ++id, rate, p);
    voices.push_back(std::move(v));
  };
  std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> files;
  const auto stream = [&](std::uint32_t rate, std::uint16_t channels, std::size_t frames, std::uint16_t pitch,
                          std::uint16_t pan) {
    const VoiceParams p{pitch, 6000, pan, 0, 0, 32767};
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
        kovo_testkit::schl_stream(rate, channels, frames, 3, static_cast<std::uint32_t>(files.size() + 7)));
    files.push_back(bytes);
    auto at = kovo_audio::schl::Stream::at(*bytes, 0);
    ASSERT_TRUE(at) << at.error();
    plain::Voice v(rate, p);
    v.stream = true;
    v.channels = channels;
    v.s = at->decode(*bytes).samples;
    if (!v.stream_frame()) v.finished = true;
    start(StreamSrc{kovo_audio::schl::Reader(*at, bytes, false), channels}, ++id, rate, p);
    voices.push_back(std::move(v));
  };
  clip(300, 1, 22050, 3000, std::pair{100u, 300u}, 0x1000);
  clip(60, 1, 22050, 20000, std::pair{0u, 50u}, 0);
  clip(500, 1, 48000, 200, std::nullopt, 0xC000);             // a 20th of a frame a step
  clip(400, 1, 48000, 65535, std::pair{3u, 10000u}, 0x2000);  // eight frames a step
  clip(400, 2, 44100, 4096, std::pair{10u, 400u}, 0x3000);
  clip(150, 2, 22050, 5000, std::nullopt, 0);     // ends in the second block
  clip(1, 2, 22050, 4096, std::pair{0u, 1u}, 0);  // turns its loop at every frame
  clip(200, 3, 32000, 4500, std::pair{5u, 180u}, 0xE000);
  // Stream lengths in coded frames of 28 samples, three to a chunk.
  stream(22050, 2, 100, 3000, 0x0800);
  stream(22050, 1, 40, 65535, 0);  // several frames a step, ends in the second block
  stream(48000, 3, 60, 2000, 0x9000);
  stream(24000, 2, 30, 4096, 0x4000);  // ends in the seventh block
  for (std::size_t block = 0; block < 8; ++block) {
    std::array<float, 2 * SfxSource::kBlockFrames> want{};
    for (plain::Voice& v : voices) {
      for (std::size_t j = 0; j < SfxSource::kBlockFrames && !v.finished; ++j) {
        const auto f = v.frame();
        if (!f) {
          v.finished = true;
          break;
        }
        want[2 * j] += f->first * v.gain_l;
        want[2 * j + 1] += f->second * v.gain_r;
      }
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
      const float got = next(source);
      ASSERT_EQ(std::bit_cast<std::uint32_t>(got),
                std::bit_cast<std::uint32_t>(std::clamp(want[i], -1.0f, 1.0f)))
          << "block " << block << " sample " << i << ": " << got << " against " << want[i];
    }
  }
  std::lock_guard lock(bus->mutex);
  EXPECT_EQ(bus->bus.ended, (std::vector<std::uint32_t>{6, 10, 12}));
}

}  // namespace
}  // namespace sfx_mixer_test
