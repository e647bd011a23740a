/*
 * Runs the front-end and match music systems and the speech manager in a small app, against a disc
 * built in memory, and checks the state they leave. The path goes from loading (songs, seeds,
 * warnings) through choosing a song to the entity that plays it. Sounds is the shared state: its
 * mask, cursor and last song steer the choice, and its now_playing pair carries the title. Tests
 * that skip the loading step fill the song lists by hand before the first update, because the
 * systems read them from there. Playback is judged by counting entities that carry a song marker.
 */
#include "kovo_game/sound/menu_music.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/state.hpp"
#include "engine/platform/audio.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/sound/song.hpp"
#include "kovo_game/sound/sources.hpp"
#include "kovo_game/sound/speech_manager.hpp"
#include "kovo_game/tests/sound_disc.hpp"

#include <gtest/gtest.h>

namespace menu_music_test {
namespace {

using kovo_game::Screen;
using kovo_game::audio::kNoPathSong;
using kovo_game::audio::MatchSong;
using kovo_game::audio::MenuSong;
using kovo_game::audio::PlaylistSong;
using kovo_game::audio::Sounds;
using kovo_game::audio::SpeechManager;
using kovo_game::audio::Streamed;
using sound_disc::LogCapture;
using sound_disc::SoundDisc;

// An app on `screen` with the disc, the audio resources and the music's asset types.
struct MusicApp {
  // Each update advances time by a fixed 0.02 s instead of the wall clock, so results do not
  // depend on how fast the test runs.
  engine::App app;
  explicit MusicApp(const SoundDisc& disc, Screen screen = Screen::Menu) {
    app.insert_resource(engine::TimeUpdate::manual(engine::seconds(0.02)));
    app.add_plugin(engine::AudioPlugin{});
    app.add_audio_source<Streamed>();
    // Both asset types are registered because start_song takes the asset stores of streamed and
    // path songs alike.
    app.add_audio_source<kovo_game::song::PathSong>();
    app.init_state(screen);
    app.insert_resource(disc.disc());
    app.insert_resource(Sounds{});
    app.insert_resource(SpeechManager{});
    app.insert_resource(kovo_game::audio::AudioSettings{});
    app.insert_resource(kovo_game::audio::Preview{});
  }
  engine::World& world() { return app.world(); }
  Sounds& sounds() { return app.world().resource_mut<Sounds>(); }
  // Gives the entity and not its data, so a test can tell a song that plays on from one that was
  // replaced while the count stayed at one.
  engine::Entity menu_song() {
    return engine::Query<engine::Entity, engine::With<MenuSong>>(app.world()).single();
  }
  // Counting also covers the case of no song, which menu_song() is not meant for.
  template <class Marker>
  std::size_t count() {
    return engine::Query<engine::Entity, engine::With<Marker>>(app.world()).count();
  }
};

TEST(FrontEndLoad, SeedsTheMusicAndTheSpeechAndNamesTheFrontEndSongs) {
  const SoundDisc disc;
  LogCapture log;
  MusicApp m(disc);
  // Startup systems run within the first update, so the single update() below is enough to see the
  // finished load.
  m.app.add_systems(engine::Startup, kovo_game::audio::load_front_end);
  m.app.update();
  const Sounds& s = m.sounds();
  // Without a session: the run's seed is 2002, and the re-seed is 632.
  EXPECT_EQ(s.menu_cursor, 1359758873u);
  // Two steps of the generator written out in the next test take 2002 to 4017594272; its low 31
  // bits are 1870110624, which leaves 5 modulo 13, and adding 1 gives song 6.
  EXPECT_EQ(s.path_index, 6u);
  const SpeechManager& sm = m.world().resource<SpeechManager>();
  // The selector matches one seeded with 18 while the counter reads 19, so the seed is one below
  // the counter that is left behind.
  EXPECT_EQ(sm.middleware.selector.words, kovo_audio::speech::PlayerSelectorRandom(18).words);
  EXPECT_EQ(sm.counter, 19u);
  // Loaded and open are separate states: the speech data is in memory here, but the manager is not
  // open yet.
  EXPECT_TRUE(sm.loaded);
  EXPECT_FALSE(sm.open);
  ASSERT_EQ(s.songs.size(), 1u);
  EXPECT_EQ(s.songs[0].first, "First");
  EXPECT_TRUE(s.commentary.has_value());
  EXPECT_EQ(s.menu_songs, (std::vector<std::string>{"/MUSIC/FE_MUSIC/ALPHA.ASF", "/MUSIC/FE_MUSIC/BRAVO.ASF",
                                                    "/MUSIC/FE_MUSIC/CHARLIE.ASF"}));
  const std::string text = log.str();
  EXPECT_NE(text.find("INFO audio: front-end songs: ALPHA.ASF, BRAVO.ASF, CHARLIE.ASF"), std::string::npos)
      << text;
  // Guards against a message that repeats the prefix the log already puts in front of it.
  EXPECT_EQ(text.find("audio: audio:"), std::string::npos) << text;
  EXPECT_NE(text.find("front-end songs: 3 files in /MUSIC/FE_MUSIC/, 9 expected"), std::string::npos);
  EXPECT_NE(text.find("player speech: 4 of 3969 line-table rows known; players' own lines stay silent"),
            std::string::npos);
  EXPECT_NE(text.find("no menu sounds: "), std::string::npos);  // the disc has no front-end bank
  EXPECT_EQ(text.find("no song list"), std::string::npos);
  EXPECT_EQ(text.find("no commentary"), std::string::npos);
}

TEST(FrontEndLoad, EachMissingFileGivesItsOneWarningAndASessionGetsTheNewSeed) {
  SoundDisc disc;
  // Three files are taken away; the fourth warning, about menu sounds, comes without any removal
  // because this disc has no front-end bank to begin with.
  disc.files.erase("/CSCRIPTS/PATHSONG.CFG");
  disc.files.erase("/SPEECH/COMNTARY.EVT");
  disc.files.erase("/SPEECH/PLAYERS.EVT");
  LogCapture log;
  MusicApp m(disc);
  m.app.insert_resource(kovo_game::session::Session::fixed(7));
  m.app.add_systems(engine::Startup, kovo_game::audio::load_front_end);
  m.app.update();
  const std::string text = log.str();
  for (const char* warning : {"WARN audio: no song list: ", "WARN audio: no commentary: ",
                              "WARN audio: player speech: ", "WARN audio: no menu sounds: "}) {
    const std::size_t at = text.find(warning);
    EXPECT_NE(at, std::string::npos) << warning << "\n" << text;
    // The second search starts one past the first hit, so it finds only a repeat. If the first
    // search failed, npos + 1 wraps to 0 and this check passes, leaving one clear failure per
    // warning.
    EXPECT_EQ(text.find(warning, at + 1), std::string::npos) << warning;
  }
  EXPECT_FALSE(m.sounds().commentary.has_value());
  const auto& session = m.world().resource<kovo_game::session::Session>();
  EXPECT_EQ(session.seed, 632u);  // a fixed session has no start instant
  // The path song is drawn from the session's old seed 7, not from the 632 that replaces it. The
  // two steps end at 642666333, which leaves 10 modulo 13, so the expected song is 11.
  std::uint32_t x = 7;
  x = x * 1103515245u + 12345u;
  x = x * 1103515245u + 12345u;
  EXPECT_EQ(m.sounds().path_index, (x & 2147483647u) % 13 + 1);
}

TEST(MenuSongChoice, FollowsTheSwitchesInOrderOrAtRandom) {
  Sounds s;
  s.menu_songs = std::vector<std::string>(9);
  for (std::size_t i = 0; i < 9; ++i) s.menu_songs[i] = "song" + std::to_string(i);
  // A set bit switches a menu song off, and menu song i sits at bit 20 + i. The helper sets bits
  // 20 to 28 and clears the wanted ones, so only({4}) clears bit 24 alone.
  const auto only = [](std::initializer_list<int> on) {
    std::uint32_t mask = 0x1FFu << 20;
    for (const int i : on) mask &= ~(1u << (20 + i));
    return mask;
  };
  // Exactly one song on: it every time, also right after itself.
  s.song_mask = only({4});
  // The rule against repeating a song has to give way here, or the second call would find nothing
  // to play.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(s.next_menu_song(), "song4");
  // In order with songs 0 and 1: they take turns, from whichever the cursor reaches first.
  s.in_order = true;
  s.song_mask = only({0, 1});
  s.menu_cursor = 5;
  std::vector<std::string> played;
  // Dereferencing is valid because two songs are on; with none on, next_menu_song() returns an
  // empty optional.
  for (int k = 0; k < 4; ++k) played.push_back(*s.next_menu_song());
  EXPECT_EQ(played, (std::vector<std::string>{"song1", "song0", "song1", "song0"}));
  // At random: never the same song twice in a row.
  s.in_order = false;
  s.song_mask = only({2, 3, 5});
  // A fixed generator state makes the fifty draws the same on every run.
  s.rng = 99;
  std::optional<std::string> last;
  for (int k = 0; k < 50; ++k) {
    const auto next = s.next_menu_song();
    // Must stop the test here: two empty results would compare equal below and hide the real
    // failure. On the first pass last is empty, so any song differs from it.
    ASSERT_TRUE(next);
    EXPECT_NE(next, last);
    last = next;
  }
  // All off, or the disc holds only songs that are off: none.
  s.song_mask = only({});
  EXPECT_FALSE(s.next_menu_song());
  s.song_mask = only({7});
  // Leaves indexes 0 to 6, so song 7, the only one switched on, is no longer in the list.
  s.menu_songs.resize(7);
  EXPECT_FALSE(s.next_menu_song());
}

TEST(MenuMusic, ASongPlaysOnEnteringTheMenusAndTheNextFollowsWhenItEnds) {
  const SoundDisc disc;
  // Starting outside the menus matters: the first song hangs on entering Menu, so the test needs a
  // real transition into it.
  MusicApp m(disc, Screen::Boot);
  // No loading system runs in this app, so the list is built straight from the disc's files.
  m.sounds().menu_songs =
      kovo_game::audio::front_end_songs(m.world().resource<kovo_game::setup::Disc>().iso.files());
  m.sounds().in_order = true;
  m.app.add_systems(engine::OnEnter(Screen::Menu), kovo_game::audio::first_menu_song);
  m.app.add_systems(
      engine::Update,
      engine::system(kovo_game::audio::rotate_menu_music).run_if(engine::in_state(Screen::Menu)));
  m.app.add_systems(
      engine::Update,
      engine::system(kovo_game::audio::preview_menu_song).run_if(engine::in_state(Screen::Menu)));
  m.app.update();  // enters Boot
  // This only requests the change; the following update carries it out and runs the entry system.
  m.world().resource_mut<engine::NextState<Screen>>().set(Screen::Menu);
  m.app.update();
  ASSERT_EQ(m.count<MenuSong>(), 1u);
  engine::Query<const engine::AudioPlayer<Streamed>&, const kovo_game::audio::Part&, engine::With<MenuSong>>(
      m.world())
      .each([](const engine::AudioPlayer<Streamed>& p, kovo_game::audio::Part part) {
        EXPECT_EQ(p.settings.mode, engine::PlaybackSettings::Mode::Once);
        EXPECT_FLOAT_EQ(p.settings.volume, 1.0f);  // g(10), no match share
        EXPECT_EQ(part, kovo_game::audio::Part::Music);
      });
  EXPECT_EQ(m.sounds().last_menu_song, 1);  // the cursor started at 0: song 1 comes first

  // The song plays out (the mixer is pulled by hand): the next one starts.
  std::vector<float> block(2 * 4096);
  // Updates alone do not use up samples, so the mix has to come first. The short test song ends
  // within this one block, and the updates after it then see a finished player.
  m.world().resource<engine::AudioOutput>().mixer->mix(block);
  m.app.update();
  m.app.update();
  EXPECT_EQ(m.count<MenuSong>(), 1u);
  EXPECT_EQ(m.sounds().last_menu_song, 0);

  // A preview of a file that does not load is dropped and the song plays on; a good one replaces it.
  const engine::Entity playing = m.menu_song();
  m.world().resource_mut<kovo_game::audio::Preview>().path = "/MUSIC/FE_MUSIC/NONE.ASF";
  m.app.update();
  // The request is cleared even though the load failed, so a bad path is not tried again every
  // frame.
  EXPECT_FALSE(m.world().resource<kovo_game::audio::Preview>().path);
  EXPECT_EQ(m.menu_song(), playing);
  m.world().resource_mut<kovo_game::audio::Preview>().path = "/MUSIC/FE_MUSIC/CHARLIE.ASF";
  m.app.update();
  EXPECT_EQ(m.count<MenuSong>(), 1u);
  // The count alone would also be one if the preview had been ignored; the changed entity proves
  // the replacement.
  EXPECT_NE(m.menu_song(), playing);
  EXPECT_EQ(m.sounds().last_menu_song, 0);  // the preview is no choice

  // The attract demo's hold stops the music; leaving the menus ends it.
  m.app.insert_resource(kovo_game::audio::MenuSongCue{true});
  m.app.update();
  EXPECT_EQ(m.count<MenuSong>(), 0u);
  m.world().resource_mut<kovo_game::audio::MenuSongCue>().hold = false;
  m.app.update();
  EXPECT_EQ(m.count<MenuSong>(), 1u);
  // The test registers nothing for leaving Menu, so the song's removal does not rest on a system
  // added here.
  m.world().resource_mut<engine::NextState<Screen>>().set(Screen::Loading);
  m.app.update();
  EXPECT_EQ(m.count<MenuSong>(), 0u);
}

TEST(MatchMusic, ThePathSongNumberFollowsTheCourtTheSwitchesAndTheScan) {
  struct Case {
    const char* name;
    std::uint32_t path_index;
    // Same sense as for the menu songs, a set bit means off, but path song n sits at bit n - 1: 1u
    // << 11 switches off song 12.
    std::uint32_t mask;
    std::optional<std::size_t> court;
    std::uint32_t chosen;
  };
  // Bits 0 to 14 switch off songs 1 to 15 and leave 16 on. The scan still ends without a song, so
  // it covers 1 to 15 only.
  const std::uint32_t all_but_16 = 0x7FFFu;
  const Case cases[] = {
      {"the one chosen at start", 6, 0, 0, 6},
      {"court 10 gets song 12 though it is off", 3, 1u << 11, 10, 12},
      {"an off song: the next one on", 4, 1u << 3, std::nullopt, 5},
      {"the scan wraps to 1", 15, 1u << 14, 2, 1},
      {"none yet: from 1", kNoPathSong, 1u, 2, 2},
      {"song 16 is never reached by the scan", 5, all_but_16, 1, kNoPathSong},
  };
  for (const Case& c : cases) {
    const SoundDisc disc;
    LogCapture log;
    MusicApp m(disc, Screen::Playing);
    Sounds& s = m.sounds();
    s.path_music = true;
    s.path_index = c.path_index;
    s.song_mask = c.mask;
    // Twenty entries give every number in the table a record to read, so a missing song can only
    // come from the switches and the scan.
    s.songs = std::vector<kovo_audio::music::Song>(20, kovo_audio::music::Song{"gone", 1, "", "", ""});
    engine::Commands commands(m.world());
    kovo_game::audio::start_song(commands, m.world().resource_mut<kovo_game::setup::Disc>(), s,
                                 m.world().resource_mut<engine::Assets<Streamed>>(),
                                 m.world().resource_mut<engine::Assets<kovo_game::song::PathSong>>(), 10,
                                 c.court);
    // Commands are deferred. Without the flush the count of match songs would be zero whether or
    // not one had been spawned.
    m.world().flush();
    EXPECT_EQ(s.path_index, c.chosen) << c.name;
    // The title is noted as soon as a song is chosen, even when its files cannot be loaded; with
    // no song chosen there is no title.
    EXPECT_EQ(s.now_playing.has_value(), c.chosen != kNoPathSong) << c.name;
    EXPECT_EQ(m.count<MatchSong>(), 0u) << c.name;  // the song's files are not on the disc
  }
}

TEST(MatchMusic, WithPathMusicOffTheFrontEndSongsPlayAndASwitchReplacesTheMusicAtTheNextStep) {
  const SoundDisc disc;
  MusicApp m(disc, Screen::Playing);
  Sounds& s = m.sounds();
  s.menu_songs = kovo_game::audio::front_end_songs(m.world().resource<kovo_game::setup::Disc>().iso.files());
  s.in_order = true;
  s.path_music = false;
  s.path_index = 1;
  s.songs = {kovo_audio::music::Song{"gone", 1, "", "", ""}};
  // The title of menu song 1, the one picked below, is read from row 11, so the table needs at
  // least twelve rows.
  m.world().resource_mut<kovo_game::setup::Disc>().pages.bigradio = std::vector<std::string>(12, "");
  // The escaped backslash makes this a literal backslash followed by n, not a line break. The text
  // is split there into title and band.
  m.world().resource_mut<kovo_game::setup::Disc>().pages.bigradio[11] = "Title\\nBand";
  m.app.add_systems(engine::FixedUpdate, kovo_game::audio::playlist_music);
  // Running the schedule directly gives exactly one fixed step per call, whatever time has passed.
  m.app.run_schedule(engine::FixedUpdate);
  ASSERT_EQ(m.count<PlaylistSong>(), 1u);
  ASSERT_TRUE(m.sounds().now_playing);
  EXPECT_EQ(m.sounds().now_playing->first, "Title");
  EXPECT_EQ(m.sounds().now_playing->second, "Band");
  engine::Query<const engine::AudioPlayer<Streamed>&, engine::With<PlaylistSong>>(m.world()).each(
      [](const engine::AudioPlayer<Streamed>& p) {
        EXPECT_EQ(p.settings.mode, engine::PlaybackSettings::Mode::Once);
        // The same kind of song plays at 1.0 in the menus; during a match it is held down to 0.55.
        EXPECT_FLOAT_EQ(p.settings.volume, 0.55f);
      });
  // Nothing changes while it plays.
  m.app.run_schedule(engine::FixedUpdate);
  // An unchanged last song shows that no new choice was made while the first one still plays.
  EXPECT_EQ(m.sounds().last_menu_song, 1);
  // Path music switched on: the playlist song goes at the next step (the path song's files are
  // missing, so nothing replaces it) and the path song's title is noted.
  m.sounds().path_music = true;
  m.app.run_schedule(engine::FixedUpdate);
  EXPECT_EQ(m.count<MatchSong>(), 0u);
  EXPECT_EQ(m.sounds().path_index, 1u);
  // Path songs are numbered from 1, so path_index 1 reads songs[0].
  EXPECT_EQ(m.sounds().now_playing->name, "gone");
}

TEST(SpeechManager, TheClockCountsHundredthsAndASecondInitReadsNoFile) {
  const SoundDisc disc;
  auto iso = disc.iso();
  SpeechManager sm;
  // These three are given values of their own so the test can tell later that init() leaves them
  // alone.
  sm.steal_count = 4;
  sm.rebound_counter = 9;
  sm.last_shooter = 5;
  kovo_audio::speech::Commentary commentary;
  sm.init(iso, &commentary);
  EXPECT_TRUE(sm.loaded);
  EXPECT_EQ(sm.counter, 1u);
  ASSERT_EQ(sm.player_speech.lines.count(1), 1u);
  // The second init works on a disc without the speech files: it reads nothing.
  SoundDisc bare;
  bare.files.clear();
  auto empty = bare.iso();
  sm.player_speech.headers.headers[0].once = true;
  // From here to the next init() the per-match state is made dirty on purpose; otherwise the reset
  // checks could pass on untouched defaults.
  sm.player_target = kovo_game::audio::PlayerTarget{1, 2, 3};
  sm.playing = sm.held = sm.few_named = true;
  sm.opened = 1;
  sm.last_shot_kind = 0;
  // A null commentary and a disc without files are acceptable only because the first init()
  // already loaded the speech.
  sm.init(empty, nullptr);
  EXPECT_EQ(sm.counter, 2u);
  // The line table of the first init() is still there, as the second disc could not have supplied
  // it.
  EXPECT_EQ(sm.player_speech.lines.count(1), 1u);
  EXPECT_FALSE(sm.player_target);
  EXPECT_TRUE(sm.open && sm.may_interrupt);
  EXPECT_FALSE(sm.playing || sm.held || sm.few_named);
  EXPECT_EQ(sm.opened, 0u);
  EXPECT_EQ(sm.last_shot_kind, 255);
  EXPECT_EQ(sm.last_basket_code, 2u);
  // The run's counts stay.
  EXPECT_EQ(sm.steal_count, 4u);
  EXPECT_EQ(sm.rebound_counter, 9u);
  EXPECT_EQ(sm.last_shooter, 5u);

  engine::App app;
  app.insert_resource(SpeechManager{});
  app.add_systems(engine::FixedUpdate, kovo_game::audio::speech_clock);
  std::vector<std::uint32_t> clocks;
  // Sixty steps make one second, so a step is worth 100 / 60, or 5/3 hundredths. The whole-number
  // clock has to mix steps of 1 and 2: forty of 2 and twenty of 1 add up to 100.
  for (int k = 0; k < 60; ++k) {
    app.run_schedule(engine::FixedUpdate);
    clocks.push_back(app.world().resource<SpeechManager>().clock);
  }
  EXPECT_EQ(clocks.back(), 100u);
  for (std::size_t k = 1; k < clocks.size(); ++k) {
    const std::uint32_t step = clocks[k] - clocks[k - 1];
    EXPECT_TRUE(step == 1 || step == 2) << k;
  }
}

}  // namespace
}  // namespace menu_music_test
