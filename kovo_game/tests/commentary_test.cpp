/*
 * Runs the speech service in a small app and checks what becomes of a posted event: the line
 * chosen, its bank read, a voice started, the music lowered and the log written. ServiceApp reads
 * the disc in its constructor, so a test changes the disc's files before building it. After that
 * post() queues an event and step() serves it. The state sits in the app's resources, which the
 * tests both read and set between steps.
 */
#include "kovo_game/sound/commentary.hpp"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/state.hpp"
#include "engine/platform/audio.hpp"
#include "kovo_audio/speech/requests.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/sound/sources.hpp"
#include "kovo_game/sound/speech_manager.hpp"
#include "kovo_game/sound/volume.hpp"
#include "kovo_game/tests/sound_disc.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace commentary_test {
namespace {

using kovo_game::Screen;
using kovo_game::audio::CommentaryVoice;
using kovo_game::audio::MusicDuck;
using kovo_game::audio::Pcm;
using kovo_game::audio::Sounds;
using kovo_game::audio::SpeechManager;
using sound_disc::LogCapture;
using sound_disc::SoundDisc;
namespace speech = kovo_audio::speech;

TEST(CommentaryDuck, TheTargetOfEachMusicStep) {
  // Step 0 stays at 1, while steps 1 to 10 land between about 0.55 and 0.65. Steps past 10 are
  // held at the last entry, so 12 gives 63/98 as well.
  const float targets[] = {1.0f,       5.0f / 9,   12.0f / 19, 18.0f / 29, 25.0f / 39, 31.0f / 49,
                           37.0f / 58, 44.0f / 68, 50.0f / 78, 57.0f / 88, 63.0f / 98};
  for (std::uint8_t m = 0; m <= 10; ++m)
    EXPECT_FLOAT_EQ(kovo_game::audio::duck_target(m), targets[m]) << int(m);
  EXPECT_FLOAT_EQ(kovo_game::audio::duck_target(12), 63.0f / 98);
}

// A match app with the commentary service in its fixed step, the sounds loaded from the disc and
// the events log in a temporary folder.
struct ServiceApp {
  // Declared before app and so destroyed after it: the log held among the app's resources goes
  // before its folder is removed.
  kovo_testkit::TempDir dir;
  engine::App app;
  explicit ServiceApp(const SoundDisc& disc) {
    app.insert_resource(engine::TimeUpdate::manual(engine::seconds(0.02)));
    app.add_plugin(engine::AudioPlugin{});
    app.add_audio_source<Pcm>();
    app.init_state(Screen::Playing);
    app.insert_resource(disc.disc());
    Sounds sounds;
    auto& iso = app.world().resource_mut<kovo_game::setup::Disc>().iso;
    auto commentary = speech::Commentary::open(iso);
    EXPECT_TRUE(commentary) << commentary.error().to_string();
    sounds.commentary = std::move(*commentary);
    SpeechManager manager;
    manager.init(iso, &*sounds.commentary);
    manager.clock = 500;
    app.insert_resource(std::move(sounds));
    app.insert_resource(std::move(manager));
    app.insert_resource(kovo_game::audio::AudioSettings{});
    app.insert_resource(MusicDuck{});
    app.insert_resource(kovo_game::game::Sim{kovo_game_test::six_player_world()});
    auto log = kovo_game::game::EventLog::create(dir.path() / "events.txt");
    EXPECT_TRUE(log);
    app.insert_resource(std::move(*log));
    app.add_systems(engine::FixedUpdate, kovo_game::audio::speech_service);
    app.update();
  }
  SpeechManager& manager() { return app.world().resource_mut<SpeechManager>(); }
  Sounds& sounds() { return app.world().resource_mut<Sounds>(); }
  // Queues the event directly, without the filters of post_cues. The settings pointer is used
  // unchecked, so the event must be in the disc's event table. The result tells whether the
  // request was taken, not whether a line will be heard.
  bool post(std::uint16_t event) {
    SpeechManager& m = manager();
    const speech::SpeechEvent* settings = sounds().commentary->event(event);
    const std::array<std::uint32_t, 0> none{};
    return m.middleware.post(*settings, speech::kCommentaryChannel, m.clock,
                             speech::words_packet(event, none));
  }
  // Runs the fixed schedule alone. Starting the new voice and removing a finished one are left to
  // app.update().
  void step() { app.run_schedule(engine::FixedUpdate); }
  std::size_t voices() {
    return engine::Query<engine::Entity, engine::With<CommentaryVoice>>(app.world()).count();
  }
  std::string log_text() {
    std::ifstream in(dir.path() / "events.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST(CommentaryService, ALinePlaysDucksTheMusicIsLoggedAndItsEndBringsTheMusicBack) {
  const SoundDisc disc;
  LogCapture warnings;
  ServiceApp s(disc);
  ASSERT_TRUE(s.post(12));
  s.step();
  ASSERT_EQ(s.voices(), 1u);
  EXPECT_TRUE(s.manager().playing);
  engine::Query<const engine::AudioPlayer<Pcm>&, const kovo_game::audio::Part&,
                engine::With<CommentaryVoice>>(s.app.world())
      .each([](const engine::AudioPlayer<Pcm>& p, kovo_game::audio::Part part) {
        EXPECT_EQ(p.settings.mode, engine::PlaybackSettings::Mode::Despawn);
        EXPECT_FLOAT_EQ(p.settings.volume, 1.0f);
        EXPECT_EQ(part, kovo_game::audio::Part::Speech);
      });
  const MusicDuck& duck = s.app.world().resource<MusicDuck>();
  EXPECT_FLOAT_EQ(duck.target, 63.0f / 98);
  // The fall from 1 to 63/98 is 35/98, about 0.36; divided by 0.1 that makes a rate of about 3.57.
  EXPECT_FLOAT_EQ(duck.rate, (1.0f - 63.0f / 98) / 0.1f);
  EXPECT_EQ(s.manager().middleware.commentary_run, (speech::Run{true, 12, 1}));
  ASSERT_EQ(s.sounds().lines.count("PBP.dat"), 1u);
  const std::string first = s.log_text();
  EXPECT_NE(first.find("\tcommentary PBP.dat "), std::string::npos) << first;
  EXPECT_NE(first.find(" event 12 clock 500\n"), std::string::npos) << first;

  // The next line of the bank comes from the cache: an archive entry moved past the file would
  // fail a read.
  s.sounds().commentary->archive[0].offset = 1u << 30;
  s.app.update();  // the voice starts
  // Event 8 arrives while the line of event 12 still plays and cuts it: the count of voices stays
  // at one, and the run starts again at 1 for the new event.
  ASSERT_TRUE(s.post(8));
  s.step();
  EXPECT_EQ(s.voices(), 1u);
  EXPECT_EQ(s.manager().middleware.commentary_run, (speech::Run{true, 8, 1}));
  EXPECT_EQ(warnings.str().find("PBP.dat: "), std::string::npos) << warnings.str();
  EXPECT_EQ(s.log_text().find("commentary over"), std::string::npos);  // a cut line has no end

  // The line plays out: the next step un-ducks and logs its end.
  s.app.update();
  // The line is played out by hand: the update before starts the voice, mixing these 96000 samples
  // takes it past its end, and the update after removes its entity.
  std::vector<float> block(2 * 48000);
  s.app.world().resource<engine::AudioOutput>().mixer->mix(block);
  s.app.update();
  EXPECT_EQ(s.voices(), 0u);
  // Differs from the 500 of the start, so the log shows that the end is stamped with the clock of
  // the step that notices it.
  s.manager().clock = 640;
  s.step();
  EXPECT_FALSE(s.manager().playing);
  EXPECT_FLOAT_EQ(s.app.world().resource<MusicDuck>().target, 1.0f);
  EXPECT_NE(s.log_text().find("\tcommentary over clock 640\n"), std::string::npos) << s.log_text();
}

TEST(CommentaryService, ARepeatLimitDropsTheThirdRequestInARowOfOneEvent) {
  SoundDisc disc;
  std::vector<kovo_testkit::SpeechEventLayout> events;
  // Event 12 gets a repeat limit of 2 and the others 0. The table has to be on the disc before
  // ServiceApp opens the commentary.
  for (const std::uint16_t id : speech::kCommentaryEvents)
    events.push_back(kovo_testkit::sample_speech_event(id, id == 12 ? 2 : 0));
  disc.files["/SPEECH/COMNTARY.EVT"] = kovo_testkit::speech_events(events);
  ServiceApp s(disc);
  // The third request for 12 is dropped and leaves the run at 2. Event 8 then replaces the run, so
  // the last request counts 12 from 1 again.
  const speech::Run runs[] = {{true, 12, 1}, {true, 12, 2}, {true, 12, 2}, {true, 8, 1}, {true, 12, 1}};
  const std::uint16_t asked[] = {12, 12, 12, 8, 12};
  for (std::size_t k = 0; k < 5; ++k) {
    // The post succeeds for the dropped request too: the limit is applied when the step serves the
    // queue.
    ASSERT_TRUE(s.post(asked[k]));
    s.step();
    EXPECT_EQ(s.manager().middleware.commentary_run, runs[k]) << k;
  }
}

TEST(CommentaryService, ALineThatMayNotBeHeardIsStillCommitted) {
  struct Case {
    const char* name;
    std::uint8_t speech_step;
    bool held;
    bool playing_uncut;  // a line plays and may not be cut
  };
  for (const Case c : {Case{"speech step 0", 0, false, false}, Case{"held", 10, true, false},
                       Case{"a line plays", 10, false, true}}) {
    const SoundDisc disc;
    ServiceApp s(disc);
    s.app.world().resource_mut<kovo_game::audio::AudioSettings>().speech = c.speech_step;
    s.manager().held = c.held;
    s.manager().playing = c.playing_uncut;
    // True in the first two cases, where nothing plays either, so each case has a single reason
    // for silence.
    s.manager().may_interrupt = !c.playing_uncut;
    // A copy taken before the choice. That it differs afterwards shows the choice was recorded,
    // although no voice started and no bank was cached.
    const auto ring = s.sounds().commentary->headers.headers[0].recent;
    ASSERT_TRUE(s.post(12));
    s.step();
    EXPECT_EQ(s.voices(), 0u) << c.name;
    EXPECT_EQ(s.manager().middleware.commentary_run, (speech::Run{true, 12, 1})) << c.name;
    EXPECT_NE(s.sounds().commentary->headers.headers[0].recent, ring) << c.name;
    EXPECT_TRUE(s.sounds().lines.empty()) << c.name;
  }
}

TEST(CommentaryService, ABankThatDoesNotReadIsWarnedAboutAtEveryChoice) {
  SoundDisc disc;
  // A stream header whose chunk runs past the file.
  const sound_disc::Data bad = {'S', 'C', 'H', 'l', 0xFF, 0xFF, 0, 0, 'P', 'T', 0, 0};
  disc.files["/SPEECH/SPCHDATS.BIG"] = kovo_testkit::BigWriter().add("PBP.dat", bad).build();
  LogCapture warnings;
  ServiceApp s(disc);
  // A failed bank is not remembered: lines stays empty, so the second choice tries again and warns
  // again. Both choices still count, which brings the run to 2.
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(s.post(12));
    s.step();
  }
  EXPECT_EQ(s.voices(), 0u);
  EXPECT_EQ(s.manager().middleware.commentary_run, (speech::Run{true, 12, 2}));
  const std::string text = warnings.str();
  const std::size_t at = text.find("WARN audio: PBP.dat: ");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_NE(text.find("WARN audio: PBP.dat: ", at + 1), std::string::npos) << text;
  EXPECT_TRUE(s.sounds().lines.empty());
}

}  // namespace
}  // namespace commentary_test
