// The mixer: sources resampled to 48000 Hz stereo, volumes, ends; one-shot PCM entities.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/app.hpp"
#include "engine/audio.hpp"
#include "testkit/alloc_meter.hpp"

namespace {

using engine::Mixer;

class Ramp final : public engine::AudioSource {
 public:
  Ramp(std::uint32_t rate, std::uint16_t channels, std::size_t frames) : rate_(rate), ch_(channels), left_(frames) {}
  std::uint16_t channels() const override { return ch_; }
  std::uint32_t sample_rate() const override { return rate_; }
  std::size_t read(std::span<float> out) override {
    std::size_t frames = std::min(out.size() / ch_, left_);
    for (std::size_t f = 0; f < frames; ++f, ++next_) {
      for (std::size_t c = 0; c < ch_; ++c) out[f * ch_ + c] = static_cast<float>(next_) / 1000.0f * (c == 0 ? 1 : -1);
    }
    left_ -= frames;
    return frames * ch_;
  }

 private:
  std::uint32_t rate_;
  std::uint16_t ch_;
  std::size_t left_;
  std::size_t next_ = 0;
};

std::vector<float> mix(Mixer& m, std::size_t frames) {
  std::vector<float> out(frames * 2);
  m.mix(out);
  return out;
}

TEST(Mixer, SameRateStereoPassesThroughWithVolume) {
  Mixer m;
  auto voice = m.play(std::make_shared<Ramp>(48000, 2, 3), 0.5f);
  auto out = mix(m, 5);
  EXPECT_EQ(out, (std::vector<float>{0, 0, 0.0005f, -0.0005f, 0.001f, -0.001f, 0, 0, 0, 0}));
  EXPECT_TRUE(voice->finished());
  EXPECT_EQ(m.voice_count(), 0u);
}

TEST(Mixer, HalfRateMonoIsInterpolatedIntoBothChannels) {
  Mixer m;
  m.play(std::make_shared<Ramp>(24000, 1, 3));
  auto out = mix(m, 7);
  // Frames 0, 1, 2 of the source at every other output frame, halves between, the last held once.
  const float want[] = {0, 0.0005f, 0.001f, 0.0015f, 0.002f, 0.002f, 0};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_FLOAT_EQ(out[2 * i], want[i]) << i;
    EXPECT_FLOAT_EQ(out[2 * i + 1], want[i]) << i;
  }
}

TEST(Mixer, PausedVoicesWaitAndStoppedVoicesGo) {
  Mixer m;
  auto voice = m.play(std::make_shared<Ramp>(48000, 1, 100));
  voice->pause();
  EXPECT_EQ(mix(m, 2), std::vector<float>(4, 0.0f));
  voice->play();
  auto out = mix(m, 2);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[2], 0.001f);
  voice->stop();
  EXPECT_EQ(mix(m, 2), std::vector<float>(4, 0.0f));
  EXPECT_TRUE(voice->finished());
}

TEST(Mixer, SumIsClampedToFullScale) {
  class Loud final : public engine::AudioSource {
   public:
    std::uint16_t channels() const override { return 1; }
    std::uint32_t sample_rate() const override { return 48000; }
    std::size_t read(std::span<float> out) override {
      std::fill(out.begin(), out.end(), 0.75f);
      return out.size();
    }
  };
  Mixer m;
  m.play(std::make_shared<Loud>());
  m.play(std::make_shared<Loud>());
  for (float s : mix(m, 4)) EXPECT_EQ(s, 1.0f);
}

TEST(PcmPlayer, PlaysOnceAtItsGroupsVolumeAndGoes) {
  engine::App app;
  app.add_plugin(engine::AudioPlugin{});
  auto& world = app.world();
  world.resource<engine::VolumeGroups>().gain[2] = 0.25f;
  auto samples = std::make_shared<const std::vector<std::int16_t>>(std::vector<std::int16_t>{16384, -16384, 8192});
  auto sound = world.resource<engine::Assets<engine::PcmSound>>().add(engine::PcmSound{samples, 48000, 1});
  engine::Entity e = world.spawn(engine::PcmPlayer{sound, 0.5f}, engine::VolumeGroup{2});
  app.update();
  ASSERT_TRUE(world.has<engine::AudioSink>(e));
  auto mixer = world.resource<engine::AudioOutput>().mixer;
  auto out = mix(*mixer, 4);
  const float want[] = {0.0625f, -0.0625f, 0.03125f, 0.0f};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[2 * i], want[i]) << i;
  app.update();
  EXPECT_FALSE(world.alive(e));
}

TEST(PcmPlayer, WaitsForItsSoundToLoad) {
  engine::App app;
  app.add_plugin(engine::AudioPlugin{});
  auto& world = app.world();
  auto& sounds = world.resource<engine::Assets<engine::PcmSound>>();
  auto handle = sounds.reserve();
  engine::Entity e = world.spawn(engine::PcmPlayer{handle});
  app.update();
  EXPECT_FALSE(world.has<engine::AudioSink>(e));
  sounds.insert(handle.id(), engine::PcmSound{std::make_shared<const std::vector<std::int16_t>>(4, 100), 22050, 2});
  app.update();
  EXPECT_TRUE(world.has<engine::AudioSink>(e));
  EXPECT_TRUE(world.alive(e));
}

}  // namespace

namespace {

TEST(PcmPlayer, ASilentMixerLetsOneShotSoundsEndUnheard) {
  engine::App app;
  app.add_plugin(engine::AudioPlugin{});
  auto& world = app.world();
  world.resource<engine::AudioOutput>().mixer->set_silent(true);
  auto sound = world.resource<engine::Assets<engine::PcmSound>>().add(
      engine::PcmSound{std::make_shared<const std::vector<std::int16_t>>(48000, 1000), 48000, 1});
  engine::Entity e = world.spawn(engine::PcmPlayer{sound});
  app.update();
  app.update();
  EXPECT_FALSE(world.alive(e));
  EXPECT_EQ(world.resource<engine::AudioOutput>().mixer->voice_count(), 0u);
}

}  // namespace

namespace {

// The device's thread must not allocate: once a voice has its first block, mixing a long sound
// allocates nothing, however many samples it holds.
TEST(PcmSource, MixingALongSoundAllocatesNothingAfterItsFirstBlock) {
  Mixer m;
  auto samples = std::make_shared<const std::vector<std::int16_t>>(std::size_t{1} << 20, std::int16_t{1000});
  auto voice = m.play(std::make_shared<engine::PcmSource>(engine::PcmSound{samples, 48000, 1}));
  std::vector<float> out(2 * 1024);
  m.mix(out);
  {
    kovo_testkit::Meter meter;
    for (int block = 0; block < 16; ++block) m.mix(out);
    EXPECT_EQ(meter.count(), 0u);
  }
  EXPECT_FLOAT_EQ(out[0], 1000.0f / 32768.0f);
  EXPECT_FALSE(voice->finished());
}

}  // namespace
