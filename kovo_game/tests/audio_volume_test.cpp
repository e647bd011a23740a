#include <cstdint>
#include <memory>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/state.hpp"
#include "engine/platform/audio.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/sound/volume.hpp"

#include <gtest/gtest.h>

namespace audio_volume_test {
namespace {

using kovo_game::Screen;
using kovo_game::audio::AudioSettings;
using kovo_game::audio::MatchSong;
using kovo_game::audio::MusicDuck;
using kovo_game::audio::Part;

TEST(AudioGain, StepsAboveTenPlayAsTenAndZeroSilences) {
  struct Case {
    std::uint8_t step;
    float gain;
  };
  for (const Case c : {Case{12, 1.0f}, Case{255, 1.0f}, Case{10, 1.0f}, Case{5, 0.25f}, Case{0, 0.0f}})
    EXPECT_EQ(kovo_game::audio::gain(c.step), c.gain) << int(c.step);
}

// An app with looping sounds of every group and the two volume systems.
struct VolumeApp {
  engine::App app;
  engine::Entity menu_song, match_song, effects, speech, bus;

  explicit VolumeApp(Screen screen) {
    app.insert_resource(engine::TimeUpdate::manual(engine::seconds(0.025)));
    app.add_plugin(engine::AudioPlugin{});
    app.init_state(screen);
    app.insert_resource(AudioSettings{});
    app.insert_resource(MusicDuck{});
    app.add_systems(engine::Update, kovo_game::audio::apply_volumes);
    app.add_systems(engine::Update,
                    engine::system(kovo_game::audio::duck_music).run_if(engine::in_state(Screen::Playing)));
    engine::World& w = app.world();
    const auto sound = w.resource_mut<engine::Assets<engine::PcmSound>>().add(
        engine::PcmSound{std::make_shared<const std::vector<std::int16_t>>(480, 1000), 48000, 1});
    const auto player = [&] { return engine::PcmPlayer{sound, engine::PlaybackSettings::loop()}; };
    menu_song = w.spawn(player(), Part::Music);
    match_song = w.spawn(player(), Part::Music, MatchSong{});
    effects = w.spawn(player(), Part::Effects);
    speech = w.spawn(player(), Part::Speech);
    bus = w.spawn(player(), Part::Bus);
    app.update();  // the sinks start
  }
  float volume(engine::Entity e) { return app.world().get<engine::AudioSink>(e)->volume(); }
};

TEST(AudioVolumes, AChangedStepSetsEveryGroupAndMatchMusicCarriesTheDuck) {
  struct Case {
    Screen screen;
    float menu_song, match_song;
  };
  // Music step 5 (gain 0.25) with the duck at 0.5: in a match music plays at 55 per cent and
  // the match song is ducked too; elsewhere music plays at its gain.
  for (const Case c :
       {Case{Screen::Playing, 0.25f * 0.55f, 0.25f * 0.55f * 0.5f}, Case{Screen::Menu, 0.25f, 0.25f}}) {
    VolumeApp v(c.screen);
    engine::World& w = v.app.world();
    w.resource_mut<MusicDuck>() = MusicDuck{0.5f, 0.5f, 0.0f};
    w.resource_mut<AudioSettings>() = AudioSettings{5, 3, 8};
    v.app.update();
    EXPECT_FLOAT_EQ(v.volume(v.menu_song), c.menu_song);
    EXPECT_FLOAT_EQ(v.volume(v.match_song), c.match_song);
    EXPECT_FLOAT_EQ(v.volume(v.effects), 0.09f);
    EXPECT_FLOAT_EQ(v.volume(v.speech), 0.64f);
    EXPECT_EQ(v.volume(v.bus), 1.0f);
    // Nothing is set again while the settings stay as they are.
    w.get<engine::AudioSink>(v.effects)->set_volume(0.7f);
    v.app.update();
    EXPECT_EQ(v.volume(v.effects), 0.7f);
  }
}

TEST(AudioVolumes, TheDuckMovesByFrameTimeAndANewMatchSongResetsIt) {
  VolumeApp v(Screen::Playing);
  engine::World& w = v.app.world();
  // 5 multiplier units a second at 25 ms frames: the target is met on the fourth frame.
  w.resource_mut<MusicDuck>() = MusicDuck{1.0f, 0.5f, 5.0f};
  for (const float level : {0.875f, 0.75f, 0.625f, 0.5f, 0.5f}) {
    v.app.update();
    EXPECT_FLOAT_EQ(w.resource<MusicDuck>().level, level);
    EXPECT_FLOAT_EQ(v.volume(v.match_song), 0.55f * level);
  }
  EXPECT_EQ(v.volume(v.menu_song), 1.0f);  // only match music is ducked

  w.resource_mut<MusicDuck>() = MusicDuck{0.5f, 1.0f, 5.0f};
  v.app.update();
  EXPECT_FLOAT_EQ(w.resource<MusicDuck>().level, 0.625f);
  // A new match song mid-line puts the duck back to 1 and stops its move.
  w.spawn(engine::PcmPlayer{w.get<engine::PcmPlayer>(v.match_song)->source, engine::PlaybackSettings::loop()},
          Part::Music, MatchSong{});
  v.app.update();
  EXPECT_EQ(w.resource<MusicDuck>(), (MusicDuck{1.0f, 1.0f, 0.0f}));
}

}  // namespace
}  // namespace audio_volume_test
