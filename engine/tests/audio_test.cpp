// The mixer: sources resampled to 48000 Hz stereo, volumes, ends; one-shot PCM entities.
#include "engine/platform/audio.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <random>
#include <samplerate.h>
#include <vector>

#include "engine/app/app.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <gtest/gtest.h>

namespace audio_test {
namespace {

using engine::Mixer;

// A source whose samples tell their own position: frame n holds n / 1000, so an output of 0.1 must
// come from frame 100. The channels after the first are negated, which shows up swapped or merged
// channels.
class Ramp final : public engine::AudioSource {
 public:
  Ramp(std::uint32_t rate, std::uint16_t channels, std::size_t frames)
      : rate_(rate), ch_(channels), left_(frames) {}
  std::uint16_t channels() const override { return ch_; }
  std::uint32_t sample_rate() const override { return rate_; }
  std::size_t read(std::span<float> out) override {
    // Only whole frames are written, and the result counts samples, not frames: three stereo
    // frames return 6. Once left_ is 0 the result is 0, which marks the end.
    std::size_t frames = std::min(out.size() / ch_, left_);
    for (std::size_t f = 0; f < frames; ++f, ++next_) {
      for (std::size_t c = 0; c < ch_; ++c)
        out[f * ch_ + c] = static_cast<float>(next_) / 1000.0f * (c == 0 ? 1 : -1);
    }
    left_ -= frames;
    return frames * ch_;
  }

 private:
  std::uint32_t rate_;
  std::uint16_t ch_;
  std::size_t left_;
  // Carries on across reads, so the values stay continuous however the mixer cuts its blocks.
  std::size_t next_ = 0;
};

// Plays the part of the audio device by pulling interleaved stereo, two floats per frame; the left
// sample of frame i is out[2 * i].
std::vector<float> mix(Mixer& m, std::size_t frames) {
  std::vector<float> out(frames * 2);
  m.mix(out);
  return out;
}

TEST(Mixer, SameRateStereoPassesThroughWithVolume) {
  Mixer m;
  auto voice = m.play(std::make_shared<Ramp>(48000, 2, 3), 0.5f);
  auto out = mix(m, 5);
  // At volume 0.5 frame 1 gives 0.001 * 0.5 = 0.0005. The source ends after three frames, so the
  // other two are silence, and the voice is already gone when this same call returns.
  EXPECT_EQ(out, (std::vector<float>{0, 0, 0.0005f, -0.0005f, 0.001f, -0.001f, 0, 0, 0, 0}));
  EXPECT_TRUE(voice->finished());
  EXPECT_EQ(m.voice_count(), 0u);
}

TEST(Mixer, HalfRateMonoIsInterpolatedIntoBothChannels) {
  Mixer m;
  // At 24000 Hz each source frame spans two output frames, so three source frames fill six and the
  // seventh is silent.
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
  // Two silent frames go out without using up the source, which is why playing on starts with
  // frame 0 and then 0.001.
  EXPECT_EQ(mix(m, 2), std::vector<float>(4, 0.0f));
  voice->play();
  auto out = mix(m, 2);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[2], 0.001f);
  voice->stop();
  // The stopped voice adds nothing to the next block, and after that block it counts as finished.
  EXPECT_EQ(mix(m, 2), std::vector<float>(4, 0.0f));
  EXPECT_TRUE(voice->finished());
}

// Two endless sources of 0.75 add up to 1.5, which must come out as exactly 1.0 instead of going
// past full scale.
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
  auto samples =
      std::make_shared<const std::vector<std::int16_t>>(std::vector<std::int16_t>{16384, -16384, 8192});
  auto sound = world.resource<engine::Assets<engine::PcmSound>>().add(engine::PcmSound{samples, 48000, 1});
  engine::Entity e = world.spawn(engine::PcmPlayer{sound, 0.5f}, engine::VolumeGroup{2});
  // The first update starts the sound and gives the entity its sink. The test then pulls the mixer
  // itself, and the second update finds the voice ended and despawns the entity.
  app.update();
  ASSERT_TRUE(world.has<engine::AudioSink>(e));
  auto mixer = world.resource<engine::AudioOutput>().mixer;
  auto out = mix(*mixer, 4);
  // 16-bit samples are divided by 32768: 16384 becomes 0.5, times the player's 0.5 and the group's
  // 0.25 is 0.0625. The fourth frame lies past the end.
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
  // A handle with no sound behind it yet. The player must stay without a sink and be tried again
  // at a later update, not dropped or treated as ended.
  auto handle = sounds.reserve();
  engine::Entity e = world.spawn(engine::PcmPlayer{handle});
  app.update();
  EXPECT_FALSE(world.has<engine::AudioSink>(e));
  sounds.insert(handle.id(),
                engine::PcmSound{std::make_shared<const std::vector<std::int16_t>>(4, 100), 22050, 2});
  app.update();
  EXPECT_TRUE(world.has<engine::AudioSink>(e));
  EXPECT_TRUE(world.alive(e));
}

}  // namespace
}  // namespace audio_test

namespace audio_test {
namespace {

TEST(PcmPlayer, ASilentMixerLetsOneShotSoundsEndUnheard) {
  engine::App app;
  app.add_plugin(engine::AudioPlugin{});
  auto& world = app.world();
  // No one pulls the mixer in this test, yet a sound of one second must end. In silent mode two
  // updates are enough, one to start it and one to clear it away; without that, one-shot entities
  // would pile up.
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
}  // namespace audio_test

namespace audio_test {
namespace {

// The device's thread must not allocate: once a voice has its first block, mixing a long sound
// allocates nothing, however many samples it holds.
TEST(PcmSoundSource, MixingALongSoundAllocatesNothingAfterItsFirstBlock) {
  Mixer m;
  // 1048576 samples at 48000 Hz last almost 22 seconds, while the 17 blocks mixed here take 17408
  // frames, so the voice cannot have ended by the last check.
  auto samples = std::make_shared<const std::vector<std::int16_t>>(std::size_t{1} << 20, std::int16_t{1000});
  auto voice = m.play(std::make_shared<engine::PcmSoundSource>(engine::PcmSound{samples, 48000, 1}));
  std::vector<float> out(2 * 1024);
  // Buffers may still be allocated here, before the meter starts counting.
  m.mix(out);
  {
    kovo_testkit::Meter meter;
    for (int block = 0; block < 16; ++block) m.mix(out);
    // Read before any later expectation runs, so that only the mixing falls within the count.
    EXPECT_EQ(meter.count(), 0u);
  }
  EXPECT_FLOAT_EQ(out[0], 1000.0f / 32768.0f);
  EXPECT_FALSE(voice->finished());
}

}  // namespace
}  // namespace audio_test

namespace audio_test {
namespace {

using engine::PlaybackSettings;

// Output frames until the voice ended (frames whose left sample is not 0, for a source whose
// samples never are).
std::size_t sounding_frames(const std::vector<float>& out) {
  // Counts every left sample that is not 0, so a gap inside the sound makes the result smaller
  // too.
  std::size_t n = 0;
  for (std::size_t i = 0; i < out.size() / 2; ++i) n += out[2 * i] != 0.0f ? 1 : 0;
  return n;
}

// A constant, non-zero mono source. Interpolating between equal samples gives the same sample, so
// at any rate or speed the output is either 0.25 times its volume or silence, and its length can
// be counted.
class Steady final : public engine::AudioSource {
 public:
  Steady(std::uint32_t rate, std::size_t frames) : rate_(rate), left_(frames) {}
  std::uint16_t channels() const override { return 1; }
  std::uint32_t sample_rate() const override { return rate_; }
  std::size_t read(std::span<float> out) override {
    std::size_t n = std::min(out.size(), left_);
    std::fill_n(out.begin(), n, 0.25f);
    left_ -= n;
    return n;
  }

 private:
  std::uint32_t rate_;
  std::size_t left_;
};

// The expected length is frames * 48000 / rate / speed: 4800 frames at 48000 Hz and speed 2 give
// 2400, and 9600 frames at 96000 Hz give 4800.
TEST(Mixer, LengthFollowsRateAndSpeed) {
  struct Case {
    std::uint32_t rate;
    float speed;
    std::size_t frames;
    std::size_t want;
  };
  const Case cases[] = {
      {48000, 1.0f, 4800, 4800},    // copied through
      {48000, 2.0f, 4800, 2400},    // twice as fast: half as long
      {48000, 0.5f, 4800, 9600},    // half as fast
      {22050, 1.0f, 22050, 48000},  // one second at any rate is one second
      {96000, 1.0f, 9600, 4800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz at speed " << c.speed);
    Mixer m;
    auto voice =
        m.play(std::make_shared<Steady>(c.rate, c.frames), PlaybackSettings::once().with_speed(c.speed));
    // The 4096 extra frames leave room for the voice to end and would show a sound that runs too
    // long.
    auto out = mix(m, c.want + 4096);
    // Two frames of slack, because the converter may hold the last source frame at the end.
    EXPECT_NEAR(double(sounding_frames(out)), double(c.want), 2.0);
    EXPECT_TRUE(voice->finished());
  }
}

// A source at the output rate and speed 1 reaches the output unchanged, bit for bit.
TEST(Mixer, SourceAtTheOutputRateIsCopiedBitForBit) {
  class Noise final : public engine::AudioSource {
   public:
    std::uint16_t channels() const override { return 2; }
    std::uint32_t sample_rate() const override { return 48000; }
    std::size_t read(std::span<float> out) override {
      // The sound is 3000 stereo frames, 6000 samples, and written_ counts samples; at 6000 the
      // read returns 0.
      std::size_t n = std::min(out.size(), 2 * 3000 - written_);
      for (std::size_t i = 0; i < n; ++i, ++written_) out[i] = sample(written_);
      return n;
    }
    // Depends on the index alone, so the expected output can be worked out again without storing
    // what was read.
    static float sample(std::size_t i) { return std::sin(float(i) * 0.731f) * 0.9f; }

   private:
    std::size_t written_ = 0;
  };
  Mixer m;
  m.play(std::make_shared<Noise>());
  std::vector<float> out(2 * 3000);
  for (std::size_t at = 0; at < out.size(); at += 2 * 700) {  // blocks that split the source's
    // 3000 frames in blocks of 700 make four full blocks and a last one of 200, which the minimum
    // provides for.
    std::vector<float> block(std::min<std::size_t>(2 * 700, out.size() - at));
    m.mix(block);
    std::copy(block.begin(), block.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  }
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], Noise::sample(i)) << i;
}

TEST(Mixer, MutedVoicesKeepTheirTimeAndPausedVoicesKeepTheirPlace) {
  Mixer m;
  auto muted = m.play(std::make_shared<Ramp>(48000, 1, 1000));
  muted->mute();
  // A muted voice still uses up its source: these 100 silent frames are frames 0 to 99, so frame
  // 100 is heard next.
  EXPECT_EQ(mix(m, 100), std::vector<float>(200, 0.0f));
  muted->unmute();
  EXPECT_FLOAT_EQ(mix(m, 1)[0], 0.1f);  // frame 100
  muted->pause();
  // A paused voice uses up nothing, so after another 100 output frames the next one heard is 101,
  // directly after the last.
  mix(m, 100);
  muted->play();
  EXPECT_FLOAT_EQ(mix(m, 1)[0], 0.101f);  // frame 101
}

TEST(Mixer, VolumeTimesGroupGain) {
  Mixer m;
  auto voice = m.play(std::make_shared<Steady>(48000, 100), 0.5f);
  voice->set_group_gain(0.5f);
  // The source's 0.25 times the volume 0.5 times the group gain 0.5 is 0.0625.
  EXPECT_FLOAT_EQ(mix(m, 1)[0], 0.0625f);
}

// 64 voices, a quarter of them at other rates or speeds: once started, mixing allocates
// nothing on the device's thread.
TEST(Mixer, ManyVoicesMixWithoutAllocating) {
  Mixer m;
  auto samples = std::make_shared<const std::vector<std::int16_t>>(std::size_t{48000}, std::int16_t{300});
  // Of each eight voices, number 0 runs at 22050 Hz and number 4 at speed 1.5, which makes 16 of
  // the 64 go through the converter. All of them loop, so none ends and the count stays at 64.
  for (int i = 0; i < 64; ++i) {
    engine::PcmSound sound{samples, i % 8 == 0 ? 22050u : 48000u, 1};
    m.play(sound.source(), PlaybackSettings::loop().with_speed(i % 8 == 4 ? 1.5f : 1.0f));
  }
  std::vector<float> out(2 * 1024);
  m.mix(out);
  // Created after the first block, so what the voices allocate when they start is not counted.
  kovo_testkit::Meter meter;
  for (int block = 0; block < 20; ++block) m.mix(out);
  EXPECT_EQ(meter.count(), 0u);
  EXPECT_EQ(m.voice_count(), 64u);
}

// Sound entities: what each mode does when the sound has played out, a loop going round
// again, and the sink's own volume next to the group's gain.
struct Sounds : ::testing::Test {
  // The shared sound is three mono frames that become 0.25, 0.5 and 0.75, short enough to play out
  // in a single small mix and distinct enough to show where a loop begins again.
  void SetUp() override {
    app.add_plugin(engine::AudioPlugin{});
    sound = app.world().resource<engine::Assets<engine::PcmSound>>().add(engine::PcmSound{
        std::make_shared<const std::vector<std::int16_t>>(std::vector<std::int16_t>{8192, 16384, 24576}),
        48000, 1});
  }
  engine::Mixer& mixer() { return *app.world().resource<engine::AudioOutput>().mixer; }
  engine::App app;
  engine::Handle<engine::PcmSound> sound;
};

// Eight frames outlast the three of the sound, so all three voices have ended before the second
// update, which applies the modes. "Once" keeps the entity with an empty sink, "despawn" takes the
// whole entity, and "remove" leaves the entity but takes its sink and player.
TEST_F(Sounds, EachModeEndsAsItSays) {
  auto& w = app.world();
  engine::Entity once = w.spawn(engine::PcmPlayer{sound, PlaybackSettings::once()});
  engine::Entity despawn = w.spawn(engine::PcmPlayer{sound, PlaybackSettings::despawn()});
  engine::Entity remove = w.spawn(engine::PcmPlayer{sound, PlaybackSettings::remove()});
  app.update();
  mix(mixer(), 8);
  app.update();
  EXPECT_TRUE(w.alive(once));
  ASSERT_TRUE(w.has<engine::AudioSink>(once));
  EXPECT_TRUE(w.get<engine::AudioSink>(once)->empty());
  EXPECT_FALSE(w.alive(despawn));
  EXPECT_TRUE(w.alive(remove));
  EXPECT_FALSE(w.has<engine::AudioSink>(remove));
  EXPECT_FALSE(w.has<engine::PcmPlayer>(remove));
}

TEST_F(Sounds, ALoopStartsAgainUntilStopped) {
  auto& w = app.world();
  engine::Entity e = w.spawn(engine::PcmPlayer{sound, PlaybackSettings::loop().with_volume(0.5f)});
  app.update();
  auto out = mix(mixer(), 7);
  // The sound at volume 0.5, twice through and begun a third time. The rounds follow each other
  // within one mix call, with no update or silent frame in between.
  const float want[] = {0.125f, 0.25f, 0.375f, 0.125f, 0.25f, 0.375f, 0.125f};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(out[2 * i], want[i]) << i;
  app.update();
  ASSERT_TRUE(w.has<engine::AudioSink>(e));
  const engine::AudioSink& sink = *w.get<engine::AudioSink>(e);
  EXPECT_FALSE(sink.empty());
  sink.stop();
  // One more block lets the mixer act on the stop before the update looks at the sink.
  mix(mixer(), 1);
  app.update();
  EXPECT_TRUE(w.get<engine::AudioSink>(e)->empty());
  // A stopped loop is neither started again nor despawned: its entity stays with an empty sink.
  EXPECT_TRUE(w.alive(e));
}

TEST_F(Sounds, TheSinksVolumeStaysWhileTheGroupGainFollowsItsGroup) {
  auto& w = app.world();
  w.resource<engine::VolumeGroups>().gain[1] = 0.5f;
  engine::Entity e = w.spawn(engine::PcmPlayer{sound, PlaybackSettings::loop()}, engine::VolumeGroup{1});
  app.update();
  w.get<engine::AudioSink>(e)->set_volume(0.5f);
  // Changed only after the sound has started, so the next update must pass the new gain on to a
  // voice that is already playing.
  w.resource<engine::VolumeGroups>().gain[1] = 0.25f;
  app.update();
  // First sample 0.25, sink volume 0.5, group gain 0.25: together 0.03125. The two factors are
  // kept apart, so volume() still reads 0.5 and not a product with the gain.
  EXPECT_FLOAT_EQ(mix(mixer(), 1)[0], 0.25f * 0.5f * 0.25f);
  EXPECT_FLOAT_EQ(w.get<engine::AudioSink>(e)->volume(), 0.5f);
}

// A looping source that cannot rewind is started afresh by the audio step, with the state its
// sink had.
struct Once {
  // Each call makes a new source of two frames, so starting again means asking the asset for
  // another one.
  std::unique_ptr<engine::AudioSource> source() const { return std::make_unique<Steady>(48000, 2); }
};

TEST_F(Sounds, ALoopOfASourceThatCannotRewindIsStartedAgain) {
  app.add_audio_source<Once>();
  auto& w = app.world();
  auto handle = w.resource<engine::Assets<Once>>().add(Once{});
  engine::Entity e = w.spawn(engine::AudioPlayer<Once>{handle, PlaybackSettings::loop()});
  app.update();
  w.get<engine::AudioSink>(e)->set_volume(2.0f);
  auto& mixer = *w.resource<engine::AudioOutput>().mixer;
  // Only two of the four frames sound, because the mixer cannot go round by itself with this
  // source; the next update has to supply a fresh one.
  EXPECT_EQ(sounding_frames(mix(mixer, 4)), 2u);
  app.update();
  EXPECT_FALSE(w.get<engine::AudioSink>(e)->empty());
  auto out = mix(mixer, 4);
  EXPECT_EQ(sounding_frames(out), 2u);
  // 0.25 * 2.0 = 0.5 shows that the volume set on the first voice has passed to the one that
  // replaced it.
  EXPECT_FLOAT_EQ(out[0], 0.5f);
}

// The mixer's converter computes as libsamplerate's linear converter does: the same samples to
// the bit and the same frames used and made, over inputs cut anywhere (one frame included, with
// the frame before it readable), outputs of any room, ratios held and changed (ramps), resets.
TEST(LinearConverter, AgreesWithLibsamplerateToTheBit) {
  // A fixed seed gives the same inputs on each run, so the call number in a failure message leads
  // back to the same case.
  std::mt19937 rng(48000);
  std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
  const double ratios[] = {
      48000.0 / 22050.0,         48000.0 / 44100.0, 48000.0 / 32000.0, 0.5, 2.0, 1.0, 1.0 / 255.0, 250.0,
      48000.0 / (22050.0 * 1.37)};
  int error = 0;
  SRC_STATE* reference = src_new(SRC_LINEAR, 2, &error);
  ASSERT_NE(reference, nullptr);
  engine::detail::LinearConverter ours;
  std::size_t made = 0;
  double ratio = 1.0;
  for (int call = 0; call < 6000; ++call) {
    if (rng() % 200 == 0) {
      // Both converters are reset at the same call, since each remembers its position and last
      // frame from one call to the next.
      src_reset(reference);
      ours.reset();
    }
    // Two frames in front of the input, as the mixer keeps them.
    const std::size_t frames = rng() % 5 == 0 ? 1 + rng() % 2 : 1 + rng() % 700;
    // One stereo frame, two floats, lies in front of the input that both converters are given, so
    // reading the frame before the start stays inside the buffer.
    std::vector<float> in(2 * (frames + 1));
    for (float& v : in) v = sample(rng);
    // About one call in seven offers no room at all, and the frames used and made must still
    // agree.
    const std::size_t room = rng() % 7 == 0 ? 0 : 1 + rng() % 900;
    // Filled with 7.0, which no sample between -1 and 1 can give, and one frame longer than the
    // room. As the whole buffers are compared, a write past the frames made or past the room shows
    // as a difference.
    std::vector<float> want(2 * room + 2, 7.0f), got(2 * room + 2, 7.0f);
    // Mostly held for a while (a voice's rate), at times changed (a speed change ramps).
    if (call == 0 || rng() % 6 == 0) {
      ratio = ratios[rng() % std::size(ratios)];
      // Shifts the ratio by a factor from 0.95 to 1.0499, so that changes to odd values are
      // covered as well as jumps within the table.
      if (rng() % 3 == 0) ratio *= 1.0 + (static_cast<double>(rng() % 1000) - 500.0) * 1e-4;
      // libsamplerate accepts ratios from 1/256 to 256 only, and the shift can leave that range:
      // 250 * 1.0499 is about 262.
      ratio = std::clamp(ratio, 1.0 / 256.0, 256.0);  // as the mixer gives it
    }
    // Zeroed fields leave end_of_input at 0, so the reference treats each block as part of a
    // longer stream and keeps its state.
    SRC_DATA data{};
    data.data_in = in.data() + 2;
    data.input_frames = static_cast<long>(frames);
    data.data_out = want.data();
    data.output_frames = static_cast<long>(room);
    data.src_ratio = ratio;
    ASSERT_EQ(src_process(reference, &data), 0);
    const auto step = ours.process(in.data() + 2, frames, got.data(), room, ratio);
    ASSERT_EQ(step.used, static_cast<std::size_t>(data.input_frames_used)) << "call " << call;
    ASSERT_EQ(step.made, static_cast<std::size_t>(data.output_frames_gen)) << "call " << call;
    for (std::size_t k = 0; k < want.size(); ++k) {
      // Comparing the bits is stricter than comparing floats, which would take 0.0 and -0.0 as
      // equal.
      ASSERT_EQ(std::bit_cast<std::uint32_t>(got[k]), std::bit_cast<std::uint32_t>(want[k]))
          << "call " << call << ", sample " << k;
    }
    made += step.made;
  }
  src_delete(reference);
  // Guards against a run that agrees only because hardly anything was converted.
  EXPECT_GT(made, 100000u);
}

}  // namespace
}  // namespace audio_test
