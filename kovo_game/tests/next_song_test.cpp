/*
 * Runs the next_song system inside a small engine app whose song loader is a lambda the tests
 * control. The app starts with song 1 current and the music link already finished, so the first
 * fixed step has to pick a successor. That pick is made within the step while the load runs on
 * another thread, so a test steps once, checks the pick, then keeps stepping until the link's
 * finished mark clears. One test calls the disc loader directly, with a path that cannot be
 * opened.
 */
#include "kovo_game/sound/next_song.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/state.hpp"
#include "engine/platform/audio.hpp"
#include "kovo_game/data/effect_rng.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/sound/song.hpp"
#include "kovo_game/sound/sources.hpp"
#include "kovo_game/tests/sound_disc.hpp"
#include "kovo_game/tests/support.hpp"

#include <gtest/gtest.h>

namespace next_song_test {
namespace {

using kovo_audio::music::Song;
using kovo_game::Screen;
using kovo_game::audio::kNoPathSong;
using kovo_game::audio::LoadedSong;
using kovo_game::audio::LoadResult;
using kovo_game::audio::MatchSong;
using kovo_game::audio::Sounds;
using kovo_game::song::MusicLink;
using sound_disc::LogCapture;

// The loader's stand-in: answers with `answer` once `release` is set, and counts its calls.
struct FakeLoads {
  // Atomic because the loader reads it off the test's thread; while it is false, a load stays in
  // flight.
  std::atomic<bool> release{true};
  std::atomic<int> calls{0};
  // Set before the step that starts a load, which then answers with nullopt.
  bool fail = false;
};

// Set the switches through sounds() first, then call step(): the choice reads them during that
// step.
struct RotationApp {
  engine::App app;
  std::shared_ptr<FakeLoads> loads = std::make_shared<FakeLoads>();
  explicit RotationApp(std::size_t songs) {
    app.insert_resource(engine::TimeUpdate::manual(engine::seconds(0.02)));
    app.add_plugin(engine::AudioPlugin{});
    app.add_audio_source<kovo_game::song::PathSong>();
    app.init_state(Screen::Playing);
    Sounds s;
    s.path_music = true;
    for (std::size_t i = 1; i <= songs; ++i)
      s.songs.push_back(Song{"song" + std::to_string(i), 1, "", "", ""});
    // Song numbers count from 1, so path_index 1 means songs[0].
    s.path_index = 1;
    app.insert_resource(std::move(s));
    app.insert_resource(kovo_game::setup::DiscPath{"/no/such/disc.iso"});
    kovo_game::game::Sim sim{kovo_game_test::six_player_world()};
    sim.world.tick = 900;
    app.insert_resource(std::move(sim));
    kovo_game::audio::SongLoader loader;
    // Captures its own shared_ptr, so the flags and the counter outlive the fixture if a load is
    // still running when it goes.
    loader.load = [loads = loads](const std::filesystem::path&, const Song& song,
                                  std::uint32_t) -> LoadResult {
      ++loads->calls;
      while (!loads->release.load()) std::this_thread::yield();
      if (loads->fail) return std::nullopt;
      kovo_game::song::PathSong made;
      made.rate = 32000;
      return LoadedSong{song.name, std::move(made), MusicLink{}};
    };
    app.insert_resource(std::move(loader));
    MusicLink link;
    // The finished mark is what makes next_song choose; without it a step starts no load.
    link.finished = true;
    app.insert_resource(std::move(link));
    app.world().spawn(MatchSong{});
    // Runs before next_song is added, so starting the app uses up neither the finished mark nor a
    // draw.
    app.update();
    app.add_systems(engine::FixedUpdate, kovo_game::audio::next_song);
  }
  Sounds& sounds() { return app.world().resource_mut<Sounds>(); }
  void step() { app.run_schedule(engine::FixedUpdate); }
  // Steps until the loader's result is picked up (a choice of none starts no load).
  void settle() {
    // The bound keeps a lost result from hanging the test; running out is not reported here, so
    // the caller's checks have to show it.
    for (int k = 0; k < 5000 && sounds().path_index != kNoPathSong && pending(); ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      step();
    }
  }
  // The mark stays set while a load is under way and clears once its result is handled, whether it
  // succeeded or failed.
  bool pending() { return app.world().find_resource<MusicLink>()->finished; }
};

TEST(NextSong, TheChoiceFollowsTheSwitchesInOrderOrAtRandom) {
  struct Case {
    const char* name;
    bool in_order;
    std::uint32_t mask;
    std::uint32_t path_index;
    std::uint32_t chosen;
    int draws;  // steps of the music's generator: the choice's and the seed's
  };
  // Bit n - 1 of the mask turns song n off: with 1u << 1 and song 1 current, song 2 is passed over
  // and 3 is chosen.
  const Case cases[] = {
      {"in order: the next", true, 0, 1, 2, 1},
      {"in order: an off one is passed", true, 1u << 1, 1, 3, 1},
      {"in order: past the list back to 1", true, 0, 4, 1, 1},
      {"all off: none", true, 0xFFFFFFFFu, 2, kNoPathSong, 0},
      {"at random, all off: none", false, 0xFFFFFFFFu, 2, kNoPathSong, 0},
      {"at random, only the current one on: it again", false, ~(1u << 2), 3, 3, 1},
      {"at random: one draw for the choice", false, 0, 1, 0, 2},
  };
  for (const Case& c : cases) {
    RotationApp r(4);
    Sounds& s = r.sounds();
    s.in_order = c.in_order;
    s.song_mask = c.mask;
    s.path_index = c.path_index;
    s.rng = 77;
    r.step();
    // 0 marks the random case, where the number is left open and only the draws are checked.
    if (c.chosen != 0) {
      EXPECT_EQ(r.sounds().path_index, c.chosen) << c.name;
    }
    // Steps the same generator from the same seed, so one draw too many or too few shows up. In
    // order costs one step, for the seed; a random pick costs two, but only one when a single song
    // is on.
    std::uint32_t rng = 77;
    for (int k = 0; k < c.draws; ++k) rng = kovo_game::effect_rng::step(rng);
    EXPECT_EQ(r.sounds().rng, rng) << c.name;
    r.settle();
  }
  // At random over four songs: never the playing one, always one that is on.
  RotationApp r(4);
  r.sounds().song_mask = 1u << 3;
  for (int k = 0; k < 20; ++k) {
    const std::uint32_t before = r.sounds().path_index;
    // The settled load cleared the mark, so it is set again to ask for another choice.
    r.app.world().resource_mut<MusicLink>().finished = true;
    r.step();
    EXPECT_NE(r.sounds().path_index, before);
    EXPECT_NE(r.sounds().path_index, 4u);
    r.settle();
  }
}

TEST(NextSong, ALoadedSongReplacesTheMusicAndAFailedOneResumesTheOld) {
  {
    RotationApp r(3);
    r.sounds().in_order = true;
    r.sounds().now_playing = Song{"song1", 1, "", "", ""};
    r.step();
    // The new name is in place before the load is done, which is why a failure has to put the old
    // one back.
    EXPECT_EQ(r.sounds().now_playing->name, "song2");
    r.settle();
    const MusicLink& link = r.app.world().resource<MusicLink>();
    EXPECT_FALSE(link.finished);
    EXPECT_TRUE(link.started && link.theme);
    EXPECT_EQ(link.started_tick, 900u);
    EXPECT_EQ(r.sounds().now_playing->name, "song2");
    std::size_t songs = 0;
    engine::Query<const engine::AudioPlayer<kovo_game::song::PathSong>&, engine::With<MatchSong>>(
        r.app.world())
        .each([&](const auto&) { ++songs; });
    EXPECT_EQ(songs, 1u);  // the old match song went, the new one plays
  }
  {
    RotationApp r(3);
    r.sounds().in_order = true;
    r.loads->fail = true;
    r.sounds().now_playing = Song{"song1", 1, "", "", ""};
    r.step();
    r.settle();
    const MusicLink& link = r.app.world().resource<MusicLink>();
    EXPECT_FALSE(link.finished);
    EXPECT_EQ(link.started_tick, 900u);
    EXPECT_EQ(r.sounds().now_playing->name, "song1");  // reverted
    // The number is not reverted, so in order the next try goes on from 2 to song 3.
    EXPECT_EQ(r.sounds().path_index, 2u);
    // The next try waits for the link to finish again.
    const int calls = r.loads->calls;
    r.step();
    EXPECT_EQ(r.loads->calls, calls);
  }
}

TEST(NextSong, AResultAfterTheMatchSongWentIsNeverStarted) {
  RotationApp r(3);
  r.loads->release = false;
  r.step();
  // The load starts on its own thread, so the test waits until it is really in flight before
  // taking the match song away.
  for (int k = 0; k < 5000 && r.loads->calls == 0; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(r.loads->calls, 1);
  r.step();  // the load is pending: nothing is waited for
  std::vector<engine::Entity> songs;
  engine::Query<engine::Entity, engine::With<MatchSong>>(r.app.world()).each([&](engine::Entity e) {
    songs.push_back(e);
  });
  // The entities are collected first so that nothing is despawned while the query is iterating.
  for (engine::Entity e : songs) r.app.world().despawn(e);
  r.step();  // the pending load is dropped
  r.loads->release = true;
  // The released loader needs time to answer; a single step could pass merely because the result
  // had not arrived yet.
  for (int k = 0; k < 50; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    r.step();
  }
  using Songs = engine::Query<engine::Entity, engine::With<MatchSong>>;
  EXPECT_EQ(Songs(r.app.world()).count(), 0u);
}

TEST(NextSong, ADiscThatDoesNotOpenIsAWarningAndTheFailureMark) {
  LogCapture log;
  EXPECT_FALSE(kovo_game::audio::load_from_disc("/no/such/disc.iso", Song{"a", 1, "", "", ""}, 1));
  EXPECT_NE(log.str().find("WARN audio: /no/such/disc.iso: "), std::string::npos) << log.str();
}

}  // namespace
}  // namespace next_song_test
