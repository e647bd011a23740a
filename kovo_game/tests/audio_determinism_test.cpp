// The match's music and commentary never feed the world: a computer match stepped in the fixed
// step gives the same checksum every tick without the audio, with it, with the next song's loader
// done at once, late or failing, and with commentary lines playing over it.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/state.hpp"
#include "engine/platform/audio.hpp"
#include "kovo_audio/speech/requests.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/sound/next_song.hpp"
#include "kovo_game/sound/plugin.hpp"
#include "kovo_game/sound/song.hpp"
#include "kovo_game/sound/speech_manager.hpp"
#include "kovo_game/tests/sound_disc.hpp"
#include "kovo_matchdata/disc/disc.hpp"
#include "kovo_matchdata/match/match.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace audio_determinism_test {
namespace {

using kovo_game::Screen;
using kovo_game::audio::SpeechManager;

constexpr std::uint64_t kTicks = 720;
constexpr std::uint64_t kSongEnds = 120;      // the playing song's link is marked finished
constexpr std::uint64_t kLateLoadEnds = 480;  // a late loader gives its song back then
constexpr std::uint16_t kComputerBit = 0x8000;

// The test kit's match disc, whose first two full teams play as the self-play tool plays them.
const kovo_matchdata::disc::Disc& match_disc() {
  static const kovo_matchdata::disc::Disc disc = [] {
    auto image = kovo_assets::iso::Iso::open(
        kovo_assets::iso::ImageReader::from_bytes(kovo_testkit::MatchDisc::make().image()));
    if (!image) throw std::runtime_error(image.error().to_string());
    auto d = kovo_matchdata::disc::Disc::read(*image);
    if (!d) throw std::runtime_error(d.error().to_string());
    return std::move(*d);
  }();
  return disc;
}

kovo_sim::World match_world() {
  const auto& tables = match_disc().tables;
  std::vector<std::size_t> full;
  for (std::size_t t = 0; t < tables.teams.size() && full.size() < 2; ++t)
    if (tables.teams[t].players.size() >= 3) full.push_back(t);
  if (full.size() < 2) throw std::runtime_error("the match disc has fewer than two full teams");
  auto plan = kovo_matchdata::match::Plan::make(tables, full[0], full[1]);
  if (!plan) throw std::runtime_error(plan.error().to_string());
  auto world = kovo_matchdata::match::world(match_disc(), *plan);
  if (!world) throw std::runtime_error(world.error().to_string());
  return std::move(*world);
}

enum class Audio { None, Plain, LoadAtOnce, LoadLate, LoadFails, Commentary };

struct Outcome {
  std::vector<std::uint64_t> sums;  // the world's checksum after every tick
  bool next_song = false;           // a next song was loaded and started
  std::string log;
};

// Steps a computer match for kTicks fixed steps in the Playing screen, with the audio as `audio`
// says.
Outcome run(Audio audio) {
  const sound_disc::LogCapture log;
  const sound_disc::SoundDisc sounds_disc = [] {
    sound_disc::SoundDisc d;
    d.files["/MUSIC/SONG1/MAIN.MUS"] = kovo_testkit::schl_stream(32000, 1, 40, 8, 5);
    d.files["/MUSIC/SONG1/SONG1.MPF"] = kovo_testkit::trvx_map(kovo_testkit::beat_song());
    return d;
  }();
  auto release_late = std::make_shared<std::atomic<bool>>(false);
  auto late_loaded = std::make_shared<std::atomic<bool>>(false);  // a loader gave its song back
  std::vector<std::uint64_t> sums;
  {
    engine::App app;
    app.insert_resource(engine::TimeUpdate::manual(engine::seconds(1.0 / 60)));
    app.insert_resource(engine::FixedTime::from_hz(60.0));
    app.add_plugin(engine::AudioPlugin{});
    app.init_state(Screen::Boot);
    app.insert_resource(sounds_disc.disc());
    app.insert_resource(kovo_game::setup::DiscPath{std::filesystem::path("sound.iso")});
    app.insert_resource(kovo_game::setup::MatchSetup{});
    app.insert_resource(kovo_game::game::TickEvents{});
    kovo_game::game::Sim sim{match_world()};
    kovo_sim::input::Input computer;
    computer.buttons = kComputerBit;
    sim.inputs.assign(sim.world.players.size(), computer);
    app.insert_resource(std::move(sim));
    app.add_systems(engine::FixedUpdate,
                    engine::system([&sums](engine::ResMut<kovo_game::game::Sim> sim,
                                           engine::ResMut<kovo_game::game::TickEvents> events,
                                           engine::Res<engine::State<Screen>> screen) {
                      if (screen->get() != Screen::Playing) return;
                      sim->world.step(sim->inputs);
                      events->events = sim->world.events;
                      sums.push_back(sim->world.checksum());
                    }).in_set(kovo_game::game::SimStep));
    if (audio != Audio::None) {
      app.add_plugin(kovo_game::audio::AudioPlugin{});
      auto& loader = app.world().resource_mut<kovo_game::audio::SongLoader>();
      const auto iso_bytes = std::make_shared<const std::vector<std::uint8_t>>([&] {
        kovo_testkit::IsoBuilder b;
        b.add_folder("/MUSIC/FE_MUSIC");
        for (const auto& [path, bytes] : sounds_disc.files) b.add_file(path, bytes);
        return b.build().bytes;
      }());
      // Each load opens its own copy of the sound disc, as a loader thread does.
      auto load = [iso_bytes](const kovo_audio::music::Song& song,
                              std::uint32_t seed) -> kovo_game::audio::LoadResult {
        auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(*iso_bytes));
        if (!iso) return std::nullopt;
        auto loaded = kovo_game::song::load(*iso, song, seed);
        if (!loaded) return std::nullopt;
        return kovo_game::audio::LoadedSong{song.name, std::move(loaded->first), std::move(loaded->second)};
      };
      if (audio == Audio::LoadAtOnce) {
        loader.load = [load, late_loaded](const auto&, const auto& song, std::uint32_t seed) {
          auto loaded = load(song, seed);
          late_loaded->store(true);
          return loaded;
        };
      } else if (audio == Audio::LoadLate) {
        loader.load = [load, release_late, late_loaded](const auto&, const auto& song, std::uint32_t seed) {
          for (int k = 0; k < 20000 && !release_late->load(); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          auto loaded = load(song, seed);
          late_loaded->store(true);
          return loaded;
        };
      } else if (audio == Audio::LoadFails) {
        loader.load = [](const auto&, const auto&, std::uint32_t) { return kovo_game::audio::LoadResult{}; };
      }
      app.world().resource_mut<kovo_game::audio::Sounds>().path_music = true;
    }
    app.update();
    if (audio != Audio::None) app.world().resource_mut<kovo_game::audio::Sounds>().path_index = 1;
    app.world().resource_mut<engine::NextState<Screen>>().set(Screen::Playing);

    engine::World& w = app.world();
    bool song_ended = false;
    for (std::uint64_t frame = 0; sums.size() < kTicks && frame < 4 * kTicks; ++frame) {
      app.update();
      if (audio == Audio::None) continue;
      if (!song_ended && sums.size() >= kSongEnds && w.has_resource<kovo_game::song::MusicLink>()) {
        w.resource_mut<kovo_game::song::MusicLink>().finished = true;  // the next song is chosen
        song_ended = true;
      }
      if (sums.size() >= kLateLoadEnds && !release_late->exchange(true) &&
          (audio == Audio::LoadLate || audio == Audio::LoadAtOnce)) {
        // The song comes back within the match's next steps however busy the machine: the
        // steps do not wait on the real clock, so the loader gets the time it needs here.
        for (int k = 0; k < 30000 && !late_loaded->load(); ++k)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (audio == Audio::Commentary && sums.size() % 90 == 30) {
        SpeechManager& m = w.resource_mut<SpeechManager>();
        const auto& sounds = w.resource<kovo_game::audio::Sounds>();
        const std::array<std::uint32_t, 0> none{};
        EXPECT_TRUE(m.middleware.post(*sounds.commentary->event(12), kovo_audio::speech::kCommentaryChannel,
                                      m.clock, kovo_audio::speech::words_packet(12, none)));
      }
    }
    release_late->store(true);  // no loader waits past the app
  }
  const std::string text = log.str();
  return Outcome{std::move(sums), text.find("audio: next song") != std::string::npos, text};
}

TEST(AudioDeterminism, TheMatchStepsAlikeWithAndWithoutItsMusicAndCommentary) {
  const Outcome silent = run(Audio::None);
  ASSERT_EQ(silent.sums.size(), kTicks);
  EXPECT_NE(silent.sums.front(), silent.sums.back());  // the world moved
  struct Case {
    Audio audio;
    const char* name;
    bool next_song;
  };
  for (const Case c : {Case{Audio::Plain, "with the audio", false},
                       Case{Audio::LoadAtOnce, "a next song loaded at once", true},
                       Case{Audio::LoadLate, "a next song loaded late", true},
                       Case{Audio::LoadFails, "a next song that fails to load", false},
                       Case{Audio::Commentary, "commentary playing", false}}) {
    const Outcome r = run(c.audio);
    EXPECT_EQ(r.sums, silent.sums) << c.name;
    EXPECT_EQ(r.next_song, c.next_song) << c.name << "\n" << r.log;
  }
}

}  // namespace
}  // namespace audio_determinism_test
