// The match music's and commentary's costs: the path song's mix on the audio thread (a track-0
// segment streamed from the main file and three tracks of clip runs; frames per second, and
// allocations once playing: none, also when a segment is cued again), one fixed step of the
// match's commentary cues with ten events turned into requests and posted, and one step of the
// song's cues over the same events (allocations per step: 0 once the buffers have grown).
#include "kovo_audio/music/music.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/app/log.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_game/sound/commentary_cues.hpp"
#include "kovo_game/sound/song.hpp"
#include "kovo_game/sound/song_cues.hpp"
#include "kovo_game/tests/support.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/media/sound_writer.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>

namespace {

using namespace kovo_game;
namespace ev = kovo_sim::event;

const bool kQuiet = [] {
  engine::log::set_sink(std::make_shared<spdlog::sinks::null_sink_mt>());
  return true;
}();

// A song of four tracks: track 0 streams a two-second segment of the main file in four beats,
// looping; tracks 1 to 3 loop one-second runs of four quarter-second clips (WHOOSH's for track 1,
// TRICKS' for the others), resampled from 22050 Hz at load.
std::optional<std::pair<song::PathSong, song::MusicLink>> looping_song() {
  kovo_testkit::IsoBuilder b;
  b.add_file("/MUSIC/SONG1/SONG1.MPF", kovo_testkit::trvx_map(kovo_testkit::beat_song(3)));
  b.add_file("/MUSIC/SONG1/MAIN.MUS", kovo_testkit::schl_stream(32000, 1, 64000, 4096));
  b.add_file("/MUSIC/SONG1/WHOOSH.MUS", kovo_testkit::level_bank(4, 22050, 5512));
  b.add_file("/MUSIC/SONG1/TRICKS.MUS", kovo_testkit::level_bank(8, 22050, 5512));
  auto disc = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  if (!disc) return std::nullopt;
  return song::load(*disc, kovo_audio::music::Song{"song1", 1, "", "", ""}, 5);
}

// Ten seconds of the song at 32000 Hz, after its first second: track 0 is cued again five times,
// each clip track ten times.
void BM_PathSourceMix(benchmark::State& state) {
  auto made = looping_song();
  if (!made) {
    state.SkipWithError("the song did not load");
    return;
  }
  std::vector<float> out(2 * 32000 * 10);
  std::uint64_t allocations = 0;
  bool playing = false;
  for (auto _ : state) {
    made->second.inbox->commands = {song::Command::of(0)};  // each new source starts from event 0
    song::PathSource source(made->first);
    std::vector<float> first(2 * 32000);
    (void)source.read(first);
    const kovo_testkit::Meter meter;
    benchmark::DoNotOptimize(source.read(out));
    allocations += meter.count();
    const auto& lanes = source.lanes();
    playing = lanes.size() == 4 && lanes[0].active && lanes[0].content == song::Lane::Content::Reader;
    for (std::size_t t = 1; t < lanes.size(); ++t)
      playing = playing && lanes[t].active && lanes[t].content == song::Lane::Content::Clips;
  }
  if (!playing) state.SkipWithError("the song's four tracks are not all playing");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 32000 * 10);
  state.counters["allocs/10s"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PathSourceMix)->Unit(benchmark::kMillisecond);

kovo_sim::World match_world() {
  kovo_sim::World w = kovo_game_test::six_player_world();
  w.restart = 0;
  w.tick = 5000;
  w.goal_scores = {14, 12};
  w.teams[0].own = 1;
  return w;
}

std::vector<kovo_sim::Event> ten_events() {
  using B = kovo_sim::rules::kovo::Basket;
  return {kovo_sim::Event{ev::Shot{0, 0, 2}},
          kovo_sim::Event{ev::Score{0, 0, 2, B{B::kJumper, 0, 0}}},
          kovo_sim::Event{ev::Steal{3, 0, false}},
          kovo_sim::Event{ev::Block{1, 4}},
          kovo_sim::Event{ev::RimOut{}},
          kovo_sim::Event{ev::Rebound{2}},
          kovo_sim::Event{ev::Trick{4, 5, 0, {}, 0}},
          kovo_sim::Event{ev::Counter{0, 3}},
          kovo_sim::Event{ev::Slam{5, 0}},
          kovo_sim::Event{ev::ShotClockViolation{1}}};
}

void BM_MatchSoundsStep(benchmark::State& state) {
  const kovo_sim::World world = match_world();
  const std::vector<kovo_sim::Event> events = ten_events();
  std::vector<kovo_assets::db::Player> records(6);
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i].id = static_cast<std::int16_t>(140 + i);
    records[i].cells = {records[i].id, 0, 0, 0, 0, 0, 0};
  }
  const std::vector<kovo_assets::db::Nickname> nicknames(3);
  kovo_audio::speech::Commentary commentary;
  for (const std::uint16_t id : {0, 4, 8, 12, 13, 14, 17, 19}) {
    kovo_audio::speech::SpeechEvent e;
    e.id = id;
    e.chance = 99;
    e.priority = 3;
    commentary.events[id] = e;
  }
  audio::SpeechManager manager;
  manager.open = true;
  manager.opened = 1;
  std::vector<audio::Cue> cues;
  const audio::CueMatch match{world, events, records, nicknames, {{{0, 1, 2}, {3, 4, 5}}}, 2, false, true};
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    manager.middleware.clear();
    const kovo_testkit::Meter meter;
    audio::match_cues(match, manager, nullptr, cues);
    audio::post_cues(cues, manager, commentary, false, true, false);
    allocations += meter.count();
    benchmark::DoNotOptimize(manager.middleware.queue.slots);
  }
  state.counters["cues"] = static_cast<double>(cues.size());
  state.counters["allocs/step"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MatchSoundsStep)->Unit(benchmark::kMicrosecond);

void BM_SongCuesStep(benchmark::State& state) {
  kovo_sim::World world = match_world();
  std::vector<kovo_sim::Event> events = ten_events();
  events.push_back(kovo_sim::Event{ev::Brevanto{1, 2}});
  events.push_back(kovo_sim::Event{ev::Pocket{0}});
  song::MusicLink link;
  link.started = true;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    link.inbox->commands.clear();
    link.theme = true;
    link.last_trick = -1e9;
    const kovo_testkit::Meter meter;
    song::cue_tick(link, world, events, 0.0, true);
    allocations += meter.count();
  }
  state.counters["commands"] = static_cast<double>(link.inbox->commands.size());
  state.counters["allocs/step"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SongCuesStep)->Unit(benchmark::kMicrosecond);

}  // namespace
