#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/time.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/state.hpp"
#include "engine/platform/audio.hpp"
#include "kovo_audio/speech/requests.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/match/plugin.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/sound/commentary.hpp"
#include "kovo_game/sound/match_events.hpp"
#include "kovo_game/sound/menu_music.hpp"
#include "kovo_game/sound/plugin.hpp"
#include "kovo_game/sound/sfx_plugin.hpp"
#include "kovo_game/sound/speech_manager.hpp"
#include "kovo_game/sound/volume.hpp"
#include "kovo_game/tests/sound_disc.hpp"
#include "kovo_game/tests/support.hpp"
#include "kovo_render/app/plugin.hpp"

#include <gtest/gtest.h>

namespace audio_plugin_test {
namespace {

using kovo_game::Screen;
using kovo_game::audio::CommentaryVoice;
using kovo_game::audio::Part;
using kovo_game::audio::SpeechManager;

// Looping sounds of the music, an effect and a commentary line, with the pause handling.
struct PauseApp {
  engine::App app;
  engine::Entity music, effect, voice;
  explicit PauseApp(bool loaded, bool path_music = true) {
    app.insert_resource(engine::TimeUpdate::manual(engine::seconds(0.02)));
    app.add_plugin(engine::AudioPlugin{});
    app.init_state(Screen::Playing);
    kovo_game::audio::Sounds sounds;
    sounds.path_music = path_music;
    app.insert_resource(std::move(sounds));
    SpeechManager m;
    m.loaded = loaded;
    app.insert_resource(std::move(m));
    app.insert_resource(kovo_game::game::Paused{});
    app.insert_resource(kovo_game::game::Sim{kovo_game_test::six_player_world()});
    app.add_systems(engine::Update, kovo_game::audio::pause_audio);
    engine::World& w = app.world();
    const auto sound = w.resource_mut<engine::Assets<engine::PcmSound>>().add(
        engine::PcmSound{std::make_shared<const std::vector<std::int16_t>>(480, 1000), 48000, 1});
    const auto player = [&] { return engine::PcmPlayer{sound, engine::PlaybackSettings::loop()}; };
    music = w.spawn(player(), Part::Music);
    effect = w.spawn(player(), Part::Bus);
    voice = w.spawn(player(), Part::Speech, CommentaryVoice{});
    app.update();
  }
  const engine::AudioSink* sink(engine::Entity e) { return app.world().get<engine::AudioSink>(e); }
  void pause(bool p) {
    app.world().resource_mut<kovo_game::game::Paused>().frozen = p;
    app.update();
  }
  SpeechManager& manager() { return app.world().resource_mut<SpeechManager>(); }
};

TEST(PauseAudio, APauseHoldsTheEffectsMutesTheLineAndAResumeDropsIt) {
  PauseApp a(true);
  a.pause(true);
  EXPECT_TRUE(a.sink(a.effect)->is_paused());
  EXPECT_FALSE(a.sink(a.music)->is_paused());  // music plays on under the pause menu
  EXPECT_EQ(a.sink(a.voice)->volume(), 0.0f);
  EXPECT_FALSE(a.sink(a.voice)->is_paused());
  EXPECT_TRUE(a.manager().held);
  // A second pause without a resume changes nothing.
  a.sink(a.effect)->play();
  a.pause(true);
  EXPECT_FALSE(a.sink(a.effect)->is_paused());
  a.pause(false);
  EXPECT_FALSE(a.sink(a.effect)->is_paused());
  EXPECT_FALSE(a.app.world().alive(a.voice));
  EXPECT_FALSE(a.manager().held);
}

TEST(PauseAudio, WithoutCommentaryOnlyTheEffectsPauseAndAFullMeterKeepsTheLineMuted) {
  PauseApp a(false);
  a.pause(true);
  EXPECT_TRUE(a.sink(a.effect)->is_paused());
  EXPECT_EQ(a.sink(a.voice)->volume(), 1.0f);
  EXPECT_FALSE(a.sink(a.voice)->is_paused());
  a.pause(false);
  EXPECT_TRUE(a.app.world().alive(a.voice));

  PauseApp full(true);
  full.app.world().resource_mut<kovo_game::game::Sim>().world.teams[1].meter = 50000;
  full.pause(true);
  full.pause(false);
  EXPECT_TRUE(full.app.world().alive(full.voice));
  EXPECT_EQ(full.sink(full.voice)->volume(), 0.0f);
  EXPECT_TRUE(full.manager().held);
  EXPECT_FALSE(full.sink(full.effect)->is_paused());

  // With path music off the line is not muted by the pause.
  PauseApp playlist(true, false);
  playlist.pause(true);
  EXPECT_EQ(playlist.sink(playlist.voice)->volume(), 1.0f);
  EXPECT_FALSE(playlist.manager().held);
}

// The plugin on the sample sound disc: start-up, a menu song, then a match with its path song's
// fallback, a commentary line served in the fixed step and the speech clock before the match step.
TEST(AudioPlugin, RunsTheMenusAndAMatchWithItsCommentary) {
  sound_disc::SoundDisc disc;
  disc.files["/MUSIC/SONG1/MAIN.MUS"] = kovo_testkit::schl_stream(32000, 1, 40, 8, 5);
  engine::App app;
  app.insert_resource(engine::TimeUpdate::manual(engine::seconds(1.0 / 60)));
  app.insert_resource(engine::FixedTime::from_hz(60.0));
  app.add_plugin(engine::AudioPlugin{});
  app.init_state(Screen::Boot);
  app.insert_resource(disc.disc());
  app.insert_resource(kovo_game::setup::MatchSetup{});
  app.insert_resource(kovo_game::game::Sim{kovo_game_test::six_player_world()});
  std::vector<std::uint32_t> clock_at_step;
  app.add_systems(engine::FixedUpdate, engine::system([&](engine::Res<SpeechManager> m) {
                                         clock_at_step.push_back(m->clock);
                                       }).in_set(kovo_game::game::SimStep));
  app.add_plugin(kovo_game::audio::AudioPlugin{});
  engine::World& w = app.world();
  w.resource_mut<kovo_game::audio::Sounds>().path_music = true;
  app.update();
  EXPECT_FALSE(w.resource<SpeechManager>().open);
  EXPECT_EQ(w.resource<kovo_game::audio::Sounds>().songs.size(), 1u);
  w.resource_mut<kovo_game::audio::Sounds>().path_index = 1;  // the disc lists one path song

  w.resource_mut<engine::NextState<Screen>>().set(Screen::Menu);
  app.update();
  using MenuSongs = engine::Query<const engine::AudioSink&, engine::With<kovo_game::audio::MenuSong>>;
  ASSERT_EQ(MenuSongs(w).count(), 1u);
  MenuSongs(w).each([](const engine::AudioSink& sink) { EXPECT_FLOAT_EQ(sink.volume(), 1.0f); });

  w.resource_mut<engine::NextState<Screen>>().set(Screen::Playing);
  app.update();
  EXPECT_EQ(MenuSongs(w).count(), 0u);
  EXPECT_TRUE(w.resource<SpeechManager>().open);
  using MatchSongs = engine::Query<const engine::AudioSink&, engine::With<kovo_game::audio::MatchSong>>;
  ASSERT_EQ(MatchSongs(w).count(), 1u);  // the song's map is missing: its main stream loops
  MatchSongs(w).each([](const engine::AudioSink& sink) { EXPECT_FLOAT_EQ(sink.volume(), 0.55f); });

  // A commentary request is served in the next fixed step and the music ducks under the line.
  SpeechManager& m = w.resource_mut<SpeechManager>();
  const auto& sounds = w.resource<kovo_game::audio::Sounds>();
  const std::array<std::uint32_t, 0> none{};
  ASSERT_TRUE(m.middleware.post(*sounds.commentary->event(12), kovo_audio::speech::kCommentaryChannel,
                                m.clock, kovo_audio::speech::words_packet(12, none)));
  for (int k = 0; k < 10; ++k) app.update();
  using Voices = engine::Query<engine::Entity, engine::With<CommentaryVoice>>;
  EXPECT_EQ(Voices(w).count(), 1u);
  EXPECT_FLOAT_EQ(w.resource<kovo_game::audio::MusicDuck>().level, 63.0f / 98);
  MatchSongs(w).each([](const engine::AudioSink& sink) { EXPECT_FLOAT_EQ(sink.volume(), 0.55f * 63 / 98); });
  // The speech clock runs before the match step.
  ASSERT_GE(clock_at_step.size(), 10u);
  for (std::size_t k = 0; k < clock_at_step.size(); ++k)
    EXPECT_EQ(clock_at_step[k], static_cast<std::uint32_t>((k + 1) * 100 / 60)) << k;
}

// The client's fixed step with the game's, the audio's and the effects' plugins, as the schedule
// lists it: the speech clock before the match step; after it the match's cues, the effects'
// events and the commentary service, and the music's cues, rotation and playlist, in Playing.
TEST(AudioPlugin, OneFixedStepRunsTheSpeechClockBeforeTheMatchStepAndTheCuesAfterIt) {
  engine::App app;
  kovo_game_test::core_app(app, 1.0 / 60.0);
  app.insert_resource(engine::FixedTime::from_hz(60.0));
  app.add_plugin(engine::TransformPlugin{});
  app.add_plugin(kovo_render::KovoRenderPlugin{});
  app.add_plugin(engine::AudioPlugin{});
  app.init_state(Screen::Menu);
  // The match step's own system, should the game plugin leave the set empty.
  app.add_systems(engine::FixedUpdate,
                  engine::system([] {}).named("test::match_step").in_set(kovo_game::game::SimStep));
  app.add_plugins(kovo_game::game::GamePlugin{}, kovo_game::audio::AudioPlugin{},
                  kovo_game::sfx::SfxPlugin{});
  const std::vector<engine::ListedSystem> fixed = app.schedule(engine::FixedUpdate).listing();
  const auto at = [&](const std::string& name) {
    const auto it = std::find_if(fixed.begin(), fixed.end(), [&](const auto& s) { return s.name == name; });
    EXPECT_NE(it, fixed.end()) << name;
    return static_cast<std::size_t>(it - fixed.begin());
  };
  const auto in_set = [&](const std::string& set) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < fixed.size(); ++i)
      if (std::find(fixed[i].sets.begin(), fixed[i].sets.end(), set) != fixed[i].sets.end()) out.push_back(i);
    return out;
  };
  const std::vector<std::size_t> step = in_set("game::SimStep"), events = in_set("sfx::MatchEvents");
  ASSERT_FALSE(step.empty());
  ASSERT_EQ(events.size(), 1u);  // the effects' sound events of the match
  EXPECT_LT(at("audio::speech_clock"), step.front());
  EXPECT_GT(at("audio::match_sounds"), step.back());
  EXPECT_LT(at("audio::match_sounds"), events.front());
  EXPECT_GT(at("audio::speech_service"), events.front());
  EXPECT_GT(at("song::cues"), step.back());
  EXPECT_LT(at("song::cues"), at("audio::next_song"));
  EXPECT_LT(at("audio::next_song"), at("audio::playlist_music"));
  // The clock runs in every screen; the rest only while a match plays.
  EXPECT_EQ(fixed[at("audio::speech_clock")], (engine::ListedSystem{"audio::speech_clock", {}, {}, {}}));
  for (const char* name : {"audio::match_sounds", "audio::speech_service", "song::cues", "audio::next_song",
                           "audio::playlist_music"})
    EXPECT_EQ(fixed[at(name)], (engine::ListedSystem{name, {}, {"in_state(Playing)"}, {}})) << name;
}

}  // namespace
}  // namespace audio_plugin_test
