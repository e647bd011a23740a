// One frame of the menus drawn through the front-end look of the sample disc's full front end:
// `menu::draw` with the look's layout and its `look::show` of the pieces, on the main menu, the
// high scores, the options, the player pick and a list of 20 rows (the network's match list).
// Per frame: the time (target under 1 ms), the heap allocations, and the text images rendered
// after the first frame (0 on a page that does not change). The clock moves a 60th of a second a
// frame, so the highlight pulses as it does on screen.
#include <memory>
#include <string>
#include <utility>

#include "engine/app.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/window.hpp"
#include "kovo_game/art.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/menu/draw.hpp"
#include "kovo_game/menu/plugin.hpp"
#include "kovo_game/setup.hpp"
#include "kovo_game/story/save.hpp"
#include "testkit/alloc_meter.hpp"
#include "testkit/primary_disc.hpp"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>

namespace {

using namespace kovo_game;
using K = menu::PageKind;

const bool kQuiet = [] {
  engine::log::set_sink(std::make_shared<spdlog::sinks::null_sink_mt>());
  return true;
}();

// The menus over the sample disc with the full front end, one page on the title page.
struct MenuFrame {
  engine::App app;
  menu::PageTimer timer;
  bool ok = false;

  explicit MenuFrame(K kind) {
    auto sample = kovo_testkit::SamplePrimaryDisc::make();
    sample.full_front_end = true;
    auto iso = sample.open();
    engine::Assets<engine::Image> images;
    auto look = look::make(iso, images);
    art::Art art = art::make(iso, images);
    auto disc = setup::Disc::read(std::move(iso));
    if (!look || !disc) return;
    ok = true;
    app.add_plugin(engine::InputPlugin{});
    app.add_plugin(engine::WindowPlugin{});
    app.insert_resource(engine::TimeUpdate::manual(engine::seconds(1.0 / 60.0)));
    menu::Menus menus;
    menu::Page page;
    page.kind = kind;
    menus.stack.push_back(menu::Entry{page, 2});
    if (kind == K::Matches) {
      for (int i = 0; i < 20; ++i)
        menus.matches.push_back(
            {"MATCH " + std::to_string(i), "THE PIER", std::uint8_t(1 + i % 6), i % 3 == 0, false});
      menus.stack.back().cursor = 12;
    }
    app.insert_resource(std::move(menus));
    app.insert_resource(std::move(*disc));
    app.insert_resource(setup::MatchSetup{});
    app.insert_resource(story::Save{});
    app.insert_resource(std::move(images));
    app.insert_resource(look::Labels{});
    app.insert_resource(std::move(*look));
    app.insert_resource(std::move(art));
    app.init_state(Screen::Menu);
    app.add_systems(engine::OnEnter(Screen::Menu), menu::spawn_menu);
    app.add_systems(engine::Update, menu::menu_bg);
    app.update();  // the menu's nodes and its background
    frame();       // the label cache and the slot nodes warm
  }
  void frame() {
    engine::World& world = app.world();
    world.resource_mut<engine::RealTime>().advance(engine::seconds(1.0 / 60.0));
    menu::draw(world, engine::Local<menu::PageTimer>(timer));
    world.flush();
  }
};

void BM_MenuFrame(benchmark::State& state, K kind) {
  MenuFrame menus(kind);
  if (!menus.ok) return state.SkipWithError("the sample disc gave no look");
  auto& images = menus.app.world().resource_mut<engine::Assets<engine::Image>>();
  (void)images.take_events();
  const std::size_t nodes = menus.app.world().entity_count();
  std::size_t allocations = 0;
  {
    const kovo_testkit::Meter meter;
    for (auto _ : state) menus.frame();
    allocations = meter.count();
  }
  std::size_t rendered = 0;
  for (const auto& event : images.take_events())
    rendered += event.kind == engine::AssetEventKind::Added ? 1 : 0;
  const auto frames = static_cast<double>(state.iterations());
  state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
  state.counters["texts_rendered"] = static_cast<double>(rendered);
  if (menus.app.world().entity_count() != nodes)
    state.SkipWithError("the frame spawned nodes on a steady page");
}
BENCHMARK_CAPTURE(BM_MenuFrame, MainMenu, K::MainMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuFrame, HighScores, K::HighScores)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuFrame, Options, K::Options)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuFrame, ChoosePlayers, K::ChoosePlayers)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuFrame, ListOf20, K::Matches)->Unit(benchmark::kMicrosecond);

}  // namespace
