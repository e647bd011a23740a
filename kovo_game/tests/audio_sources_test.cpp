/*
 * Checks the samples that clips and streamed songs hand to the mixer, and the entity that a
 * spawned song becomes. Clips are built straight from sample vectors, while most songs are written
 * to a disc image in memory, looked up by path and read through the source they create. Folding to
 * mono hangs on one process-wide flag, so a scoped switch sets it for the tests that need it. The
 * streaming tests also capture the engine log, because a skipped stream must stay silent while a
 * damaged or absent file must be reported. The last test runs an app for two updates, one to spawn
 * the song and one to leave its screen.
 */
#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/log.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_audio/sound/schl.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/sound/song.hpp"
#include "kovo_game/sound/sources.hpp"
#include "kovo_game/sound/volume.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/media/sound_writer.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace audio_sources_test {
namespace {

using kovo_game::audio::Pcm;
using kovo_game::audio::Streamed;

// Sets the shared mono flag for one scope. The destructor stores false rather than the earlier
// value, so an inner switch would also end the effect of an outer one.
struct MonoSwitch {
  explicit MonoSwitch(bool on) { kovo_game::audio::MONO.store(on); }
  ~MonoSwitch() { kovo_game::audio::MONO.store(false); }
};

// Makes a single read and shrinks the buffer to the count returned. The limit counts samples, not
// frames, and it is what bounds the result for a looping source.
std::vector<float> drain(engine::AudioSource& source, std::size_t at_most = 1u << 20) {
  std::vector<float> out(at_most);
  out.resize(source.read(out));
  return out;
}

// Full scale is 32768, so -32768 gives exactly -1 while 32767 gives 32767 / 32768 =
// 0.999969482421875, just short of 1.
TEST(PcmClipSource, SamplesScaleBy2PowMinus15AndStereoFoldsUnderMono) {
  struct Case {
    std::vector<std::int16_t> samples;
    std::uint16_t channels;
    bool mono;
    std::vector<float> out;
  };
  const Case cases[] = {
      {{-32768, 32767, 0}, 1, false, {-1.0f, 0.999969482421875f, 0.0f}},
      {{-32768, 32767, 0}, 1, true, {-1.0f, 0.999969482421875f, 0.0f}},  // mono plays unchanged
      {{1000, 3000}, 2, false, {1000.0f / 32768, 3000.0f / 32768}},
      // Both samples of a pair give the average; an odd last left sample plays at half level.
      {{1000, 3000, -32768, -32768, 4096},
       2,
       true,
       {2000.0f / 32768, 2000.0f / 32768, -1.0f, -1.0f, 2048.0f / 32768}},
  };
  for (const Case& c : cases) {
    MonoSwitch mono(c.mono);
    const Pcm clip{std::make_shared<const std::vector<std::int16_t>>(c.samples), 22050, c.channels};
    auto source = clip.source();
    EXPECT_EQ(drain(*source), c.out);
    std::vector<float> more(4);
    EXPECT_EQ(source->read(more), 0u);  // ended
    // The cast comes first so that a half frame survives: five stereo samples last 2.5 / 22050
    // seconds, not 2 / 22050.
    EXPECT_DOUBLE_EQ(*source->duration(), static_cast<double>(c.samples.size()) / c.channels / 22050);
  }
}

kovo_assets::iso::Iso iso_of(const kovo_testkit::IsoBuilder& b) {
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  EXPECT_TRUE(iso) << iso.error();
  return std::move(*iso);
}

// Sends the engine log to a string that the tests can search. The sink refers to this stream, so
// TearDown detaches it before the fixture and its stream are destroyed.
class Streaming : public ::testing::Test {
 protected:
  void SetUp() override { engine::log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(log)); }
  void TearDown() override { engine::log::set_sink(nullptr); }
  std::ostringstream log;
};

// A song of two streams: 22050 Hz stereo, then one at 32000 Hz (another format).
std::vector<std::uint8_t> two_rate_song() {
  // Zero bytes fill the gap up to the next multiple of 16, where the second stream starts; a first
  // stream of 100 bytes would be padded to 112.
  std::vector<std::uint8_t> file = kovo_testkit::schl_stream(22050, 2, 3, 2, 7);
  while (file.size() % 16 != 0) file.push_back(0);
  const auto second = kovo_testkit::schl_stream(32000, 2, 2, 2, 9);
  file.insert(file.end(), second.begin(), second.end());
  return file;
}

// The file lists both streams, yet the expected samples come from decoding the first alone.
// Matching them exactly shows that nothing of the second is played, and the empty log at the end
// shows that the skip is not reported as a fault.
TEST_F(Streaming, AStreamOfAnotherFormatIsSkippedAndTheSongEndsOrLoops) {
  kovo_testkit::IsoBuilder b;
  b.add_file("/MUSIC/SONG.ASF", two_rate_song());
  auto disc = iso_of(b);
  auto song = kovo_game::audio::streamed(disc, "/MUSIC/SONG.ASF");
  ASSERT_TRUE(song);
  ASSERT_EQ(song->streams->size(), 2u);
  EXPECT_TRUE(song->looping);
  const kovo_audio::Clip first = song->streams->front().decode(*song->bytes);
  std::vector<float> expected;
  for (std::int16_t s : first.samples) expected.push_back(static_cast<float>(s) / 32768.0f);
  ASSERT_FALSE(expected.empty());

  song->looping = false;
  auto once = song->source();
  EXPECT_EQ(once->channels(), 2);
  EXPECT_EQ(once->sample_rate(), 22050u);
  EXPECT_FALSE(once->duration());
  EXPECT_EQ(drain(*once), expected);

  song->looping = true;
  auto looping = song->source();
  // A looping song has no end, so the read is capped at three passes. Comparing by index modulo
  // one pass also proves that the second stream adds no gap between repeats.
  const std::vector<float> three = drain(*looping, expected.size() * 3);
  ASSERT_EQ(three.size(), expected.size() * 3);
  for (std::size_t i = 0; i < three.size(); ++i) EXPECT_EQ(three[i], expected[i % expected.size()]) << i;

  // Folded to mono, each pair plays twice as its average.
  MonoSwitch mono(true);
  // The switch lasts until the test returns, so the unfolded passes have to come before this one.
  song->looping = false;
  auto folded = song->source();
  const std::vector<float> m = drain(*folded);
  ASSERT_EQ(m.size(), expected.size());
  for (std::size_t i = 0; i + 1 < m.size(); i += 2) {
    EXPECT_EQ(m[i], (expected[i] + expected[i + 1]) * 0.5f);
    EXPECT_EQ(m[i + 1], m[i]);
  }
  EXPECT_EQ(log.str(), "");
}

TEST_F(Streaming, AFileWithoutAStreamGivesNoSongAndOnlyFaultsAreLogged) {
  kovo_testkit::IsoBuilder b;
  b.add_file("/MUSIC/EMPTY.ASF", std::vector<std::uint8_t>(64, 0));
  // The length is given explicitly because the text contains zero bytes; without it the view would
  // stop at the first of them.
  b.add_file("/MUSIC/BAD.ASF", std::string_view("SCHl\x08\x00\x00\x00", 8));
  auto disc = iso_of(b);
  EXPECT_FALSE(kovo_game::audio::streamed(disc, "/MUSIC/EMPTY.ASF"));
  EXPECT_EQ(log.str(), "");
  EXPECT_FALSE(kovo_game::audio::streamed(disc, "/MUSIC/BAD.ASF"));
  EXPECT_NE(log.str().find("/MUSIC/BAD.ASF: "), std::string::npos) << log.str();
  log.str("");
  EXPECT_FALSE(kovo_game::audio::streamed(disc, "/MUSIC/GONE.ASF"));
  EXPECT_NE(log.str().find("/MUSIC/GONE.ASF: "), std::string::npos) << log.str();
}

// A song whose every stream holds no samples ends at once, even looping.
TEST_F(Streaming, StreamsWithoutSamplesEndALoopingSong) {
  kovo_testkit::SchlWriter w;
  w.header(kovo_testkit::pt_xa_header(22050, 1, 0)).end();
  Streamed song;
  song.bytes = std::make_shared<const std::vector<std::uint8_t>>(w.bytes());
  auto streams = kovo_audio::schl::streams(*song.bytes);
  ASSERT_TRUE(streams);
  // One stream is present, so the song ends for want of samples and not for want of streams. A
  // source that kept restarting to fill the 16 samples asked for would never return.
  ASSERT_EQ(streams->size(), 1u);
  song.streams = std::make_shared<const std::vector<kovo_audio::schl::Stream>>(*streams);
  auto source = song.source();
  EXPECT_EQ(drain(*source, 16).size(), 0u);
}

TEST(SpawnSong, APathSongPlaysAsLoopingMatchMusicUntilThePlayingScreenIsLeft) {
  using kovo_game::song::PathSong;
  engine::App app;
  app.insert_resource(engine::TimeUpdate::manual(engine::seconds(0.025)));
  app.init_state(kovo_game::Screen::Playing);
  app.add_audio_source<PathSong>();
  app.add_systems(engine::Update, [](engine::Commands c, engine::ResMut<engine::Assets<PathSong>> songs,
                                     engine::Local<bool> done) {
    // The system runs on every update. Without this guard the second update would spawn another
    // song after the screen change, and the final count could not be zero.
    if (*done) return;
    *done = true;
    PathSong song;
    song.rate = 32000;
    kovo_game::song::MusicLink link;
    link.started_tick = 77;
    kovo_game::audio::spawn_song(c, *songs, 5, std::move(song), std::move(link));
  });
  app.update();
  engine::World& w = app.world();
  ASSERT_TRUE(w.find_resource<kovo_game::song::MusicLink>());
  EXPECT_EQ(w.resource<kovo_game::song::MusicLink>().started_tick, 77u);
  std::size_t n = 0;
  engine::Query<const engine::AudioPlayer<PathSong>&, const kovo_game::audio::Part&,
                const engine::DespawnOnExit<kovo_game::Screen>&, engine::With<kovo_game::audio::MatchSong>>(w)
      .each([&](const auto& player, kovo_game::audio::Part part, const auto& scope) {
        ++n;
        EXPECT_EQ(player.settings.mode, engine::PlaybackSettings::Mode::Loop);
        // Step 5 has gain 0.25 and match music plays at 55 per cent, which makes 0.1375.
        EXPECT_FLOAT_EQ(player.settings.volume, 0.25f * 0.55f);
        EXPECT_EQ(part, kovo_game::audio::Part::Music);
        EXPECT_EQ(scope.value, kovo_game::Screen::Playing);
      });
  // The checks above run only for entities that match the query, so the count proves that they
  // ran, and for one song.
  EXPECT_EQ(n, 1u);
  w.resource_mut<engine::NextState<kovo_game::Screen>>().set(kovo_game::Screen::Menu);
  app.update();
  using Songs = engine::Query<engine::Entity, engine::With<kovo_game::audio::MatchSong>>;
  EXPECT_EQ(Songs(w).count(), 0u);
}

}  // namespace
}  // namespace audio_sources_test
