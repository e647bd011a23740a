// The match HUD's costs on the sample disc's full front end: the HUD's fixed step per tick (a
// steal every 30 ticks, the score and meter read-outs moving), a drawn frame with the full
// scoreboard, two pop-ups, the message panel and the replay banner (its pieces and the text
// images rendered after the first frame), the screen effects' fixed step with a glow fading,
// the banner's burst schedule at frame 50, and the replay art's start-up cut.
#include <memory>
#include <utility>
#include <vector>

#include "engine/app/log.hpp"
#include "kovo_assets/art/fe.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/match/effects/screen_fx.hpp"
#include "kovo_game/match/hud/art.hpp"
#include "kovo_game/match/hud/banner.hpp"
#include "kovo_game/match/hud/draw.hpp"
#include "kovo_game/match/hud/state.hpp"
#include "kovo_sim/world/world.hpp"
#include "testkit/meter/alloc_meter.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>

namespace {

using namespace kovo_game;

// The initialiser runs the lambda before the benchmarks start, so log lines go to a null sink and
// neither their writing nor their text mixes with the results. The bool is only there to carry the
// call.
const bool kQuiet = [] {
  engine::log::set_sink(std::make_shared<spdlog::sinks::null_sink_mt>());
  return true;
}();

// The state is set by hand on a world with a fixed seed, so each benchmark that calls this starts
// from the same match, with both scores short of the target of 21.
kovo_sim::World match_world() {
  std::vector<kovo_sim::body::player::Player> ps;
  // Integer division puts players 0 to 2 on side 0 and 3 to 5 on side 1, spaced 4 apart from x =
  // -10 to x = 10: player 4 is on side 1 at x = 6.
  for (int i = 0; i < 6; ++i)
    ps.emplace_back(static_cast<std::size_t>(i / 3),
                    std::array<float, 2>{static_cast<float>(i) * 4.0f - 10.0f, 0.0f}, 0.0f);
  kovo_sim::rules::Rules rules;
  rules.target = 21;
  rules.shot_clock_on = 1;
  kovo_sim::World w =
      kovo_sim::World::from_generator(kovo_sim::Hoop::native(), std::move(ps), rules, kovo_sim::rng::Rng(11));
  w.restart = 0;
  w.shot_clock = 24.0f;
  w.goal_scores = {14, 12};
  w.teams[0].meter = 31000;
  w.teams[1].meter = 50000;
  w.teams[0].trick_points = 1234567;
  return w;
}

// The sample disc's look, art and HUD art, read once.
struct Kit {
  // One image store serves the look, the art and the HUD art, and BM_HudFrame hands the same store
  // to its writer. Declared first, it is destroyed last, after the members built with it.
  engine::Assets<engine::Image> images;
  std::optional<look::Look> look;
  art::Art art;
  hud::HudArt hud_art;
  std::optional<setup::Disc> disc;

  // The disc image is moved into Disc::read, so that read has to come last, after the three makers
  // that borrow it. A failed read leaves disc empty, which BM_HudFrame tests for.
  Kit() {
    auto sample = kovo_testkit::SamplePrimaryDisc::make();
    sample.full_front_end = true;
    auto iso = sample.open();
    look = look::make(iso, images);
    art = art::make(iso, images);
    hud_art = hud::make(iso, images).art;
    auto d = setup::Disc::read(std::move(iso));
    if (d) disc = std::move(*d);
  }
};
// Built on the first call and kept, so repeated runs of a benchmark don't read the disc again.
// Call it ahead of the timed loop, or the first iteration pays for the reading.
Kit& kit() {
  static Kit k;
  return k;
}

void BM_HudStep(benchmark::State& state) {
  kovo_sim::World world = match_world();
  hud::HudState hud;
  hud::StepInputs in;
  in.seat_sides = {0};
  const std::vector<kovo_sim::Event> steal = {kovo_sim::event::Steal{4, 0, false}};
  std::uint64_t n = 0;
  for (auto _ : state) {
    ++world.tick;
    // One tick is a sixtieth of a second, so a full 24 seconds lasts about 1440 iterations before
    // the clock wraps. However long the run, the step never sees a negative clock.
    world.shot_clock -= 1.0f / 60.0f;
    if (world.shot_clock < 0) world.shot_clock = 24.0f;
    // n is tested before it is raised, so the steal comes on iterations 0, 30, 60 and so on, and
    // the others get an empty span. The span only points into the vector, which must outlive the
    // loop.
    in.events = n++ % 30 == 0 ? std::span<const kovo_sim::Event>(steal) : std::span<const kovo_sim::Event>();
    hud::step(hud, world, in);
    benchmark::DoNotOptimize(hud);
  }
}
BENCHMARK(BM_HudStep);

void BM_HudFrame(benchmark::State& state) {
  Kit& k = kit();
  // Look, HUD art and disc are all dereferenced below, so a missing one ends the benchmark with an
  // error instead.
  if (!k.look || !k.art.hud || !k.disc) {
    state.SkipWithError("the sample disc's front end did not read");
    return;
  }
  kovo_sim::World world = match_world();
  hud::HudState hud;
  // No step runs in this benchmark: the pop-ups, panel, banner, score and meter are filled in by
  // hand and stay as they are, so each iteration draws from the same HUD state.
  hud.popups[0][0] = {"STEAL", "1000", hud::kOrange, 40, 30, true};
  hud.popups[1][0] = {"DUNK", "1500", hud::kGold, 80, 0, true};
  hud.panel = hud::Panel{{{"NOW PLAYING", hud::kCream}, {"\"SONG\"", hud::kCream}}, 50, false, true, false};
  hud.banner = {30, 4, 1};
  hud.scores[0] = {10, 12, 20, 0.5f};
  hud.meters[0].ready = hud.meters[0].glow = true;
  controls::Control controls;
  look::Labels labels;
  hud::Writer writer{labels, *k.look, k.images};
  const hud::FrameInputs in{hud,
                            world,
                            controls,
                            k.disc->courts.empty() ? "" : k.disc->courts[0].archive,
                            0,
                            1,
                            k.disc->courts,
                            k.disc->teams,
                            &k.hud_art,
                            *k.art.hud,
                            k.art.hud_tints,
                            nullptr,
                            "",
                            false,
                            true,
                            false,
                            false};
  std::vector<look::Piece> pieces;
  hud::frame(pieces, writer, in);  // the label cache warm
  const std::size_t drawn_before = labels.cache.size();
  // Started after the warming frame, so the first frame's label and vector allocations stay out of
  // the count.
  const kovo_testkit::Meter meter;
  std::size_t count = 0;
  for (auto _ : state) {
    labels.tidy();
    // Clearing keeps the vector's capacity, so a frame with as many pieces as the last needs no
    // new storage for them.
    pieces.clear();
    hud::frame(pieces, writer, in);
    count = pieces.size();
    benchmark::DoNotOptimize(pieces.data());
  }
  state.counters["pieces"] = static_cast<double>(count);
  state.counters["new_labels"] = static_cast<double>(labels.cache.size() - drawn_before);
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(meter.count()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HudFrame);

void BM_ScreenFxStep(benchmark::State& state) {
  kovo_sim::World world = match_world();
  screen_fx::ScreenFx fx;
  const std::vector<kovo_sim::Event> ready = {kovo_sim::event::BrevantoReady{1}};
  std::uint64_t n = 0;
  for (auto _ : state) {
    // The ready event comes on iteration 0 and again every 120, with empty spans between.
    fx.step(world,
            n++ % 120 == 0 ? std::span<const kovo_sim::Event>(ready) : std::span<const kovo_sim::Event>(),
            false, {});
    benchmark::DoNotOptimize(fx.layers);
  }
}
BENCHMARK(BM_ScreenFxStep);

void BM_BurstAtFifty(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(banner::burst(50));
}
BENCHMARK(BM_BurstAtFifty);

void BM_ReplayArtMake(benchmark::State& state) {
  auto sample = kovo_testkit::SamplePrimaryDisc::make();
  sample.full_front_end = true;
  auto iso = sample.open();
  // The sheet is read once outside the loop, so the timing covers the cut and not the disc access.
  auto sheet = kovo_assets::fe::sheet(iso, "/FE/REPLAY.SSH");
  if (!sheet) {
    state.SkipWithError("no replay sheet");
    return;
  }
  for (auto _ : state) {
    // A fresh store each time keeps images from piling up across iterations; making and destroying
    // it is part of the measured time.
    engine::Assets<engine::Image> images;
    benchmark::DoNotOptimize(banner::ReplayArt::make(*sheet, images));
  }
  state.SetLabel("a start-up cost, paid once");
}
BENCHMARK(BM_ReplayArtMake)->Unit(benchmark::kMillisecond);

}  // namespace
