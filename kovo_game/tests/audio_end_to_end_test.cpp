// The music and the commentary on the sample disc, headless: the start-up's audio load, a menu
// song, a match with its path song, and a dunk that the commentary speaks under ducked music; the
// mixer is pulled by hand and its output recorded.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/state.hpp"
#include "engine/platform/audio.hpp"
#include "kovo_audio/speech/banks.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/sound/plugin.hpp"
#include "kovo_game/sound/song.hpp"
#include "kovo_game/sound/speech_manager.hpp"
#include "kovo_game/sound/volume.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/media/sound_writer.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace audio_end_to_end_test {
namespace {

using kovo_game::Screen;
namespace audio = kovo_game::audio;
namespace game = kovo_game::game;

TEST(AudioEndToEnd, TheSampleSpeechSetCarriesTheGamesEventNumbers) {
  EXPECT_TRUE(
      std::ranges::equal(kovo_testkit::kSampleCommentaryEvents, kovo_audio::speech::kCommentaryEvents));
  EXPECT_EQ(kovo_testkit::kSamplePlayerEvent, kovo_audio::speech::kPlayerEvent);
  EXPECT_EQ(kovo_testkit::kSampleOrdinaryLines, kovo_audio::speech::kOrdinaryLines);
}

// The root mean square of stereo frames [from, to) of `samples`.
double rms(const std::vector<float>& samples, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = 2 * from; i < 2 * to && i < samples.size(); ++i)
    sum += double{samples[i]} * samples[i];
  return to > from ? std::sqrt(sum / static_cast<double>(2 * (to - from))) : 0.0;
}

// The client's audio on the sample disc with the audio files, stepped a frame (1/60 s, one fixed
// step) at a time; each frame pulls its 800 frames from the mixer, which records them.
struct EndToEnd {
  kovo_testkit::TempDir dir;
  engine::App app;
  std::vector<float> recorded;
  bool dunk = false;

  EndToEnd() {
    kovo_testkit::SamplePrimaryDisc sample = kovo_testkit::SamplePrimaryDisc::make();
    sample.with_audio();
    auto disc = kovo_game::setup::Disc::read(sample.open());
    EXPECT_TRUE(disc) << disc.error().to_string();
    app.insert_resource(engine::TimeUpdate::manual(engine::seconds(1.0 / 60)));
    app.insert_resource(engine::FixedTime::from_hz(60.0));
    app.add_plugin(engine::AudioPlugin{});
    app.init_state(Screen::Boot);
    kovo_game::setup::MatchSetup setup;
    setup.court = disc->courts.empty() ? std::string() : disc->courts[0].archive;
    setup.players = {{{0, 1, 2}, {4, 5, 6}}};
    app.insert_resource(std::move(*disc));
    app.insert_resource(std::move(setup));
    app.insert_resource(game::Sim{kovo_game_test::six_player_world()});
    app.insert_resource(game::TickEvents{});
    auto log = game::EventLog::create(dir.path() / "events.txt");
    EXPECT_TRUE(log);
    app.insert_resource(std::move(*log));
    // The match step's stand-in: its tick events, with one dunk of player 0 when asked.
    app.add_systems(engine::FixedUpdate, engine::system([this](engine::ResMut<game::TickEvents> events) {
                                           events->events.clear();
                                           if (!dunk) return;
                                           dunk = false;
                                           using Basket = kovo_sim::rules::kovo::Basket;
                                           events->events.push_back(kovo_sim::Event{
                                               kovo_sim::event::Score{0, 0, 2, Basket{Basket::kDunk, 0, 0}}});
                                         }).in_set(game::SimStep));
    app.add_plugin(audio::AudioPlugin{});
    app.world().resource<engine::AudioOutput>().mixer->set_tap([this](std::span<const float> block) {
      recorded.insert(recorded.end(), block.begin(), block.end());
    });
  }

  engine::World& world() { return app.world(); }
  void frame() {
    app.update();
    std::vector<float> block(2 * 800);
    world().resource<engine::AudioOutput>().mixer->mix(block);
  }
  void enter(Screen screen) {
    world().resource_mut<engine::NextState<Screen>>().set(screen);
    frame();
  }
  template <class Tag>
  std::vector<float> volumes() {
    std::vector<float> out;
    engine::Query<const engine::AudioSink&, engine::With<Tag>>(world()).each(
        [&](const engine::AudioSink& sink) { out.push_back(sink.volume()); });
    return out;
  }
  std::size_t voices() {
    return engine::Query<engine::Entity, engine::With<audio::CommentaryVoice>>(world()).count();
  }
  std::size_t frames() const { return recorded.size() / 2; }
  std::string log_text() const {
    std::ifstream in(dir.path() / "events.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST(AudioEndToEnd, AMenuSongAPathSongAndADunkSpokenUnderDuckedMusic) {
  EndToEnd e;
  e.frame();  // the start-up reads the audio files
  const audio::Sounds& sounds = e.world().resource<audio::Sounds>();
  EXPECT_EQ(sounds.menu_songs.size(), 9u);
  ASSERT_TRUE(sounds.commentary);
  ASSERT_EQ(sounds.songs.size(), 1u);
  EXPECT_TRUE(sounds.menu_bank.has_value());
  e.world().resource_mut<audio::Sounds>().path_music = true;
  e.world().resource_mut<audio::Sounds>().path_index = 1;  // the disc lists one path song

  // The menus: a front-end song at the music step's gain, g(10) = 1.
  e.enter(Screen::Menu);
  EXPECT_EQ(e.volumes<audio::MenuSong>(), (std::vector<float>{1.0f}));
  const std::size_t menu_from = e.frames();
  for (int k = 0; k < 12; ++k) e.frame();
  const std::size_t menu_to = e.frames();

  // The match: the path song at 55 per cent with its link, the menu song gone.
  e.enter(Screen::Playing);
  EXPECT_TRUE(e.volumes<audio::MenuSong>().empty());
  ASSERT_EQ(e.volumes<audio::MatchSong>(), (std::vector<float>{0.55f}));
  ASSERT_NE(e.world().find_resource<kovo_game::song::MusicLink>(), nullptr);
  const std::size_t song_from = e.frames();
  for (int k = 0; k < 12; ++k) e.frame();
  const std::size_t song_to = e.frames();

  // The dunk: its request is posted in the fixed step and served at once; within 0.1 s the music
  // sits at 0.55 x 63/98 under the line.
  e.dunk = true;
  e.frame();
  EXPECT_EQ(e.voices(), 1u);
  EXPECT_TRUE(e.world().resource<audio::SpeechManager>().playing);
  EXPECT_NE(e.log_text().find("commentary PBP.dat "), std::string::npos) << e.log_text();
  EXPECT_NE(e.log_text().find(" event 1 clock "), std::string::npos) << e.log_text();
  for (int k = 0; k < 6; ++k) e.frame();
  ASSERT_EQ(e.volumes<audio::MatchSong>().size(), 1u);
  EXPECT_FLOAT_EQ(e.volumes<audio::MatchSong>()[0], 0.55f * 63 / 98);

  // The line (0.2 s) ends: the next steps log its end and bring the music back.
  for (int k = 0; k < 12 && e.voices() != 0; ++k) e.frame();
  EXPECT_EQ(e.voices(), 0u);
  for (int k = 0; k < 8; ++k) e.frame();
  EXPECT_FALSE(e.world().resource<audio::SpeechManager>().playing);
  EXPECT_NE(e.log_text().find("commentary over clock "), std::string::npos) << e.log_text();
  EXPECT_FLOAT_EQ(e.volumes<audio::MatchSong>()[0], 0.55f);

  // The recording holds the menu song and the path song.
  EXPECT_GT(rms(e.recorded, menu_from, menu_to), 0.0);
  EXPECT_GT(rms(e.recorded, song_from, song_to), 0.0);
  if (const auto path = kovo_testkit::shot_path("audio_end_to_end.wav")) {
    const std::vector<std::uint8_t> wav = kovo_testkit::wav_file(e.recorded, engine::kOutputRate);
    std::ofstream(*path, std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  }
}

}  // namespace
}  // namespace audio_end_to_end_test
