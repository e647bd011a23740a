#include "kovo_game/sound/song.hpp"

#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/app/log.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_audio/music/music.hpp"
#include "kovo_game/tests/sound_disc.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/media/sound_writer.hpp"
#include "testkit/meter/alloc_meter.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace song_test {
namespace {

using kovo_game::song::Command;
using kovo_game::song::MusicLink;

TEST(ToStereo, ResamplesLinearlyAndHoldsTheLastFrame) {
  // A mono ramp of 1000 a frame from 22050 to 32000 Hz: five frames at t = j x 22050 / 32000,
  // each the ramp's value at t.
  const std::vector<std::int16_t> ramp{0, 1000, 2000, 3000};
  const auto up = kovo_game::song::to_stereo(ramp, 1, 22050, 32000);
  const float at[] = {0.0f, 689.0625f, 1378.125f, 2067.1875f, 2756.25f};
  ASSERT_EQ(up->size(), 10u);
  for (std::size_t j = 0; j < 5; ++j) {
    EXPECT_FLOAT_EQ((*up)[2 * j], at[j] / 32768.0f) << j;
    EXPECT_EQ((*up)[2 * j + 1], (*up)[2 * j]) << j;
  }
  // Stereo at twice the rate: halfway frames, and the last frame held for the eighth.
  const std::vector<std::int16_t> both{0, 0, 1000, -1000, 2000, -2000, 3000, -3000};
  const auto twice = kovo_game::song::to_stereo(both, 2, 22050, 44100);
  const float left[] = {0, 500, 1000, 1500, 2000, 2500, 3000, 3000};
  ASSERT_EQ(twice->size(), 16u);
  for (std::size_t j = 0; j < 8; ++j) {
    EXPECT_FLOAT_EQ((*twice)[2 * j], left[j] / 32768.0f) << j;
    EXPECT_FLOAT_EQ((*twice)[2 * j + 1], -left[j] / 32768.0f) << j;
  }
  // Not one output frame: empty.
  EXPECT_TRUE(kovo_game::song::to_stereo(std::vector<std::int16_t>{5}, 1, 48000, 22050)->empty());
  EXPECT_TRUE(kovo_game::song::to_stereo({}, 0, 0, 32000)->empty());
}

kovo_assets::iso::Iso iso_of(const kovo_testkit::IsoBuilder& b) {
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  EXPECT_TRUE(iso) << iso.error();
  return std::move(*iso);
}

class PathSongs : public ::testing::Test {
 protected:
  void SetUp() override { engine::log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(log)); }
  void TearDown() override { engine::log::set_sink(nullptr); }
  std::ostringstream log;
  const kovo_audio::music::Song song{"song1", 1, "", "", ""};

  std::pair<kovo_game::song::PathSong, MusicLink> loaded(std::uint32_t rate = 32000) {
    kovo_testkit::IsoBuilder b;
    b.add_file("/MUSIC/SONG1/SONG1.MPF", kovo_testkit::trvx_map(kovo_testkit::beat_song()));
    b.add_file("/MUSIC/SONG1/MAIN.MUS", kovo_testkit::schl_stream(rate, 1, 4, 2));
    auto disc = iso_of(b);
    auto made = kovo_game::song::load(disc, song, 5);
    EXPECT_TRUE(made);
    return made ? std::move(*made) : std::pair<kovo_game::song::PathSong, MusicLink>{};
  }
};

// Plays `frames` frames (two samples each).
void play(kovo_game::song::PathSource& source, std::size_t frames) {
  for (std::size_t i = 0; i < 2 * frames; ++i) (void)source.next();
}

TEST_F(PathSongs, ASongWithoutBanksLoadsAndEventsSwitchAtTheBeatOrTheSegmentsEnd) {
  auto [path_song, link] = loaded();
  EXPECT_NE(log.str().find("/MUSIC/SONG1/WHOOSH.MUS: "), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("/MUSIC/SONG1/TRICKS.MUS: "), std::string::npos) << log.str();
  EXPECT_EQ(path_song.rate, 32000u);
  ASSERT_EQ(path_song.streams->size(), 2u);
  EXPECT_TRUE((*path_song.streams)[0]);
  EXPECT_FALSE((*path_song.streams)[1]);  // no stream starts at byte 400
  EXPECT_EQ(link.inbox, path_song.inbox);
  EXPECT_EQ(link.inbox->commands, (std::vector<Command>{Command::of(0)}));

  struct Case {
    std::uint8_t event;
    std::size_t switch_frame;  // the frame (from 0) at which node 1 takes over
  };
  for (const Case c : {Case{1, 16000}, Case{2, 64000}}) {
    kovo_game::song::PathSource source(path_song);
    play(source, 1);  // the first poll takes event 0: node 0, 64000 frames in periods of 16000
    ASSERT_EQ(source.player().tracks[0].current, std::uint16_t{0});
    EXPECT_EQ(source.lanes()[0].length, 64000u);
    EXPECT_EQ(source.lanes()[0].period, 16000u);
    MusicLink::post(*link.inbox, Command::of(c.event));
    play(source, c.switch_frame - 1);
    EXPECT_EQ(source.player().tracks[0].current, std::uint16_t{0}) << int(c.event);
    play(source, 1);
    EXPECT_EQ(source.player().tracks[0].current, std::uint16_t{1}) << int(c.event);
    // Node 1's segment has no stream: the lane stays idle.
    EXPECT_FALSE(source.lanes()[0].active);
    link.inbox->commands = {Command::of(0)};  // the next source starts from event 0 again
  }
}

TEST_F(PathSongs, AHeldInboxIsSkippedUntilTheNextPoll) {
  auto [path_song, link] = loaded();
  kovo_game::song::PathSource source(path_song);
  {
    std::lock_guard hold(link.inbox->mutex);
    play(source, 1);
  }
  EXPECT_FALSE(source.lanes()[0].active);
  play(source, 255);
  EXPECT_FALSE(source.lanes()[0].active);
  play(source, 1);  // frame 256 polls again
  EXPECT_TRUE(source.lanes()[0].active);
  EXPECT_TRUE(link.inbox->commands.empty());
  // The source never ends; the short stream plays silence to the segment's end.
  std::vector<float> block(4096);
  EXPECT_EQ(source.read(block), block.size());
}

TEST_F(PathSongs, ALaneCuedAgainStartsItsStreamOverWithoutAllocating) {
  auto [path_song, link] = loaded();
  kovo_game::song::PathSource source(path_song);
  std::vector<float> first(2 * 8), again(2 * 8), between(2 * (64000 - 8));
  ASSERT_EQ(source.read(first), first.size());  // event 0: node 0, its reader's buffer grown
  ASSERT_EQ(source.lanes()[0].content, kovo_game::song::Lane::Content::Reader);
  {
    const kovo_testkit::Meter meter;
    ASSERT_EQ(source.read(between), between.size());
    // Frame 64000 ends the segment: node 0 loops to itself and its stream starts over.
    ASSERT_EQ(source.read(again), again.size());
    EXPECT_EQ(meter.count(), 0u);
  }
  EXPECT_EQ(source.lanes()[0].count, 8u);
  EXPECT_EQ(again, first);
  EXPECT_NE(first, std::vector<float>(first.size(), 0.0f));
}

TEST_F(PathSongs, ClipTracksPlayTheirRunsBackToBackOverTheStreamedTrack) {
  const auto main = kovo_testkit::schl_stream(32000, 1, 4, 2);
  kovo_testkit::IsoBuilder b;
  b.add_file("/MUSIC/SONG1/SONG1.MPF", kovo_testkit::trvx_map(kovo_testkit::beat_song(3)));
  b.add_file("/MUSIC/SONG1/MAIN.MUS", main);
  b.add_file("/MUSIC/SONG1/WHOOSH.MUS", kovo_testkit::level_bank(4, 32000, 112));
  b.add_file("/MUSIC/SONG1/TRICKS.MUS", kovo_testkit::level_bank(8, 32000, 112));
  b.add_file("/MUSIC/SONG2/SONG2.MPF", kovo_testkit::trvx_map(kovo_testkit::beat_song()));
  b.add_file("/MUSIC/SONG2/MAIN.MUS", main);
  auto disc = iso_of(b);
  auto with_clips = kovo_game::song::load(disc, song, 5);
  auto stream_only = kovo_game::song::load(disc, kovo_audio::music::Song{"song2", 2, "", "", ""}, 5);
  ASSERT_TRUE(with_clips && stream_only) << log.str();
  kovo_game::song::PathSource source(with_clips->first), plain(stream_only->first);
  std::vector<float> mixed(2 * 32200), streamed(2 * 32200);
  ASSERT_EQ(source.read(mixed), mixed.size());
  ASSERT_EQ(plain.read(streamed), streamed.size());
  using Content = kovo_game::song::Lane::Content;
  ASSERT_EQ(source.lanes().size(), 4u);
  EXPECT_EQ(source.lanes()[0].content, Content::Reader);
  for (std::size_t t = 1; t < 4; ++t) {
    EXPECT_EQ(source.lanes()[t].content, Content::Clips) << t;
    EXPECT_EQ(source.lanes()[t].period, 8000u) << t;
  }
  // Clip k of each run plays for its 112 frames: whoosh k, tricks k and tricks k + 4 together,
  // 2^(k+1) + 2^(k+1) + 2^(k+5); after the four clips the run is silent until frame 32000, where
  // the tracks loop to their runs' first clips.
  const auto clips_at = [](std::size_t j) {
    const std::size_t at = j % 32000;
    if (at >= 4 * 112) return 0.0f;
    return static_cast<float>(18u << (at / 112 + 1)) / 32768.0f;
  };
  for (const std::size_t j : {0u, 111u, 112u, 300u, 447u, 448u, 31999u, 32000u, 32113u}) {
    EXPECT_FLOAT_EQ(mixed[2 * j] - streamed[2 * j], clips_at(j)) << j;
    EXPECT_FLOAT_EQ(mixed[2 * j + 1] - streamed[2 * j + 1], clips_at(j)) << j;
  }
}

TEST_F(PathSongs, MissingFilesAndUnplayableRatesGiveNoSong) {
  kovo_testkit::IsoBuilder b;
  b.add_file("/MUSIC/SONG1/SONG1.MPF", kovo_testkit::trvx_map(kovo_testkit::beat_song()));
  b.add_file("/MUSIC/SONG1/MAIN.MUS", kovo_testkit::schl_stream(4000000000u, 1, 4, 2));
  b.add_file("/MUSIC/SONG2/SONG2.MPF", std::string_view("TRVx"));
  auto disc = iso_of(b);
  // A stream at 4e9 Hz is refused before anything is resampled for it.
  const auto run =
      kovo_testkit::measure(4096, [&] { return kovo_game::song::load(disc, song, 1).has_value(); });
  kovo_testkit::expect_bounded_work(run, "a main stream at 4e9 Hz");
  EXPECT_EQ(run.result, false);
  EXPECT_NE(log.str().find("/MUSIC/SONG1/MAIN.MUS: sample rate 4000000000 not playable"), std::string::npos)
      << log.str();
  EXPECT_FALSE(kovo_game::song::load(disc, kovo_audio::music::Song{"song2", 2, "", "", ""}, 1));
  EXPECT_NE(log.str().find("/MUSIC/SONG2/SONG2.MPF: unexpected data: not a Trelvin 3.4 map (TRVx)"),
            std::string::npos)
      << log.str();
  EXPECT_FALSE(kovo_game::song::load(disc, kovo_audio::music::Song{"song3", 3, "", "", ""}, 1));
  EXPECT_NE(log.str().find("/MUSIC/SONG3/SONG3.MPF: "), std::string::npos) << log.str();
}

}  // namespace
}  // namespace song_test
