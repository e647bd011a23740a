// The front end's drawing kit: a whole List page built and shown per frame with a warm label
// cache (it should stay well under 0.2 ms, and `show` spawns nothing once the page stands), one
// label cache miss for a 30-character line, the look's and the art's start-up reads of a small
// synthetic disc, and the hue turn of a 256 x 256 picture.
#include <string>
#include <vector>

#include "engine/app/log.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/query.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/build.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/rows.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>

namespace {

using namespace kovo_game::look;

// The start-ups' information lines stay out of the figures.
const bool kQuiet = [] {
  engine::log::set_sink(std::make_shared<spdlog::sinks::null_sink_mt>());
  return true;
}();

struct ListPage {
  engine::World world;
  engine::Assets<engine::Image> images;
  Look look;
  Labels labels;
  std::vector<std::string> rows;
  std::string help = "MOVE WITH THE PAD\nPRESS A TO CHOOSE";
  kovo_game::look::Page screen;

  bool ok = false;

  ListPage() {
    auto iso = kovo_testkit::FrontEndDisc::full().open();
    auto made = make(iso, images);
    if (!made) return;
    ok = true;
    look = std::move(*made);
    for (int i = 0; i < 20; ++i) rows.push_back("ROW " + std::to_string(i) + "  " + std::to_string(100 + i));
    rows[12] =
        "SPEED  \x01"
        "7/10";
    screen.kind = kind::List{};
    screen.title = "OPTIONS";
    screen.rows = rows;
    screen.help = help;
    screen.footer = "BACK";
    screen.cursor = 10;
    screen.indent = 100;
  }
  // The page and the legend at the foot of layout 5.
  std::size_t frame() {
    std::vector<Piece> pieces = build(screen, look, labels, images);
    legends(pieces, labels, look, images, look.layouts[1], screen.title);
    engine::Commands commands(world);
    SlotNodes nodes(world);
    show(commands, nodes, pieces, kovo_game::Screen::Menu);
    world.flush();
    return pieces.size();
  }
};

void BM_ListPageFrame(benchmark::State& state) {
  ListPage page;
  if (!page.ok) return state.SkipWithError("the synthetic disc gave no look");
  page.frame();  // the label cache and the nodes warm
  const std::size_t nodes = page.world.entity_count();
  for (auto _ : state) benchmark::DoNotOptimize(page.frame());
  if (page.world.entity_count() != nodes) state.SkipWithError("show spawned nodes in a steady page");
}
BENCHMARK(BM_ListPageFrame)->Unit(benchmark::kMicrosecond);

void BM_LabelMiss(benchmark::State& state) {
  ListPage page;
  if (!page.ok) return state.SkipWithError("the synthetic disc gave no look");
  const std::string line = "THIRTY CHARACTERS OF TEXT HERE";
  for (auto _ : state) {
    page.labels.cache.clear();
    benchmark::DoNotOptimize(
        page.labels.text(page.look, page.images, 1, line, 0, 0, 0xFFFFFFFF, std::nullopt, 0));
  }
}
BENCHMARK(BM_LabelMiss)->Unit(benchmark::kMicrosecond);

void BM_LookStart(benchmark::State& state) {
  auto iso = kovo_testkit::FrontEndDisc::full().open();
  for (auto _ : state) {
    engine::Assets<engine::Image> images;
    if (!make(iso, images)) return state.SkipWithError("the synthetic disc gave no look");
  }
}
BENCHMARK(BM_LookStart)->Unit(benchmark::kMillisecond);

void BM_ArtStart(benchmark::State& state) {
  auto iso = kovo_testkit::FrontEndDisc::full().open();
  for (auto _ : state) {
    engine::Assets<engine::Image> images;
    benchmark::DoNotOptimize(kovo_game::art::make(iso, images));
  }
}
BENCHMARK(BM_ArtStart)->Unit(benchmark::kMillisecond);

void BM_HueShift256(benchmark::State& state) {
  kovo_assets::ssh::Texture t;
  t.width = t.height = 256;
  for (std::uint32_t k = 0; k < 256 * 256; ++k) {
    t.rgba.insert(t.rgba.end(), {std::uint8_t(k), std::uint8_t(k >> 8), std::uint8_t(k * 7), 255});
  }
  for (auto _ : state) benchmark::DoNotOptimize(kovo_game::art::hue_shift(t, 48.0f));
}
BENCHMARK(BM_HueShift256)->Unit(benchmark::kMicrosecond);

}  // namespace
