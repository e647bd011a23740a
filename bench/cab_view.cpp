// The create-a-player editor's skills section per frame with a warm label cache: its values, the
// panel's pieces and the header (it should stay well under 1 ms).
#include <memory>
#include <vector>

#include "engine/log.hpp"
#include "engine/material.hpp"
#include "engine/mesh.hpp"
#include "kovo_game/ballers/preview.hpp"
#include "kovo_game/ballers/prices.hpp"
#include "kovo_game/cab_view/header.hpp"
#include "kovo_game/cab_view/values.hpp"
#include "kovo_game/setup/clips.hpp"
#include "testkit/alloc_meter.hpp"
#include "testkit/front_end_disc.hpp"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>

namespace {

using namespace kovo_game;
using kovo_assets::font::Element;

const bool kQuiet = [] {
  engine::log::set_sink(std::make_shared<spdlog::sinks::null_sink_mt>());
  return true;
}();

std::uint32_t at(int x, int y) {
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) | static_cast<std::uint16_t>(x);
}

Element el(std::int32_t id, std::uint8_t kind, std::map<std::uint16_t, std::uint32_t> props) {
  Element e;
  e.id = id;
  e.kind = kind;
  e.props = std::move(props);
  return e;
}

struct SkillsPage {
  engine::Assets<engine::Image> images;
  look::Look look;
  look::Labels labels;
  portraits::Portraits portraits;
  cab_view::CabArt art;
  look::ImageHandle plain;
  cab_view::Elements layout;
  cab_view::WizardView view;
  bool ok = false;

  SkillsPage() {
    auto iso = kovo_testkit::FrontEndDisc::full().open();
    auto made = look::make(iso, images);
    if (!made) return;
    ok = true;
    look = std::move(*made);
    plain = images.add(engine::Image::filled(1, 1, 255, 255, 255));
    // The panel's bullets and meters, so that every pass draws.
    look::PanelBullets kit;
    for (auto& b : kit.bullets) b = plain;
    kit.meter = kit.meter_full = plain;
    for (auto& f : kit.fills) f = plain;
    kit.small_size = {8, 8};
    kit.large_size = {12, 12};
    kit.meter_size = {80, 30};
    kit.fill_size = {70, 8};
    look.panel_bullets = kit;
    for (std::uint32_t i = 0; i < 5; ++i) layout.push_back(el(90 + i, 3, {{3, at(40 + 60 * i, 60)}}));
    for (std::uint32_t i = 0; i < 21; ++i)
      layout.push_back(
          el(300 + i, 10, {{3, at(100 + 120 * (i % 3), 120 + 30 * (i / 3))}, {33, 20}, {34, i / 3}}));
    layout.push_back(el(152, 19, {{13, 1}}));
    layout.push_back(el(210, 19, {{13, 1}}));
    layout.push_back(el(3, 4, {{3, at(500, 40)}}));
    layout.push_back(el(21, 10, {{3, at(320, 30)}}));
    view.baller.skills = {50, 20, 40, 60, 0, 90, 98};
    view.skill_prices = ballers::skill_prices(view.baller);
    view.section = 4;
    view.step = 5;
    view.skill_row = 2;
    view.total = 1234;
  }

  std::size_t frame() {
    const cab_view::Values values = cab_view::wizard_values(look, layout, view, portraits, images);
    auto pieces = cab_view::panel_pieces(look, labels, images, art, plain, layout, values);
    cab_view::header(pieces, look, labels, images, layout, std::nullopt, true, true, cab_view::kEditorHeader,
                     cab_view::kEditorLegends);
    labels.tidy();
    return pieces.size();
  }
};

void BM_EditorSkillsFrame(benchmark::State& state) {
  SkillsPage page;
  if (!page.ok) {
    state.SkipWithError("the synthetic front end did not load");
    return;
  }
  page.frame();  // warms the label cache
  for (auto _ : state) benchmark::DoNotOptimize(page.frame());
}
BENCHMARK(BM_EditorSkillsFrame)->Unit(benchmark::kMicrosecond);

// The preview's run on a frame whose baller has not changed: the framing is checked and nothing
// is rebuilt (it should take microseconds and allocate nothing).
void BM_PreviewUnchanged(benchmark::State& state) {
  engine::World world;
  world.insert_resource(engine::Assets<engine::Image>{});
  world.insert_resource(engine::Assets<engine::Mesh>{});
  world.insert_resource(engine::Assets<engine::StandardMaterial>{});
  world.insert_resource(engine::Assets<engine::SkinnedMeshInverseBindposes>{});
  setup::Disc disc{kovo_testkit::FrontEndDisc::basic().open(), {}, {}, {}, {}, {}, {}, {}, {}, {}};
  disc.players.resize(240);
  world.insert_resource(std::move(disc));
  setup::GameClips clips;
  for (const std::string_view name : {ballers::kStandClip, ballers::kLookClip}) {
    auto clip = std::make_shared<kovo_assets::clip::Clip>();
    clip->name = std::string(name);
    clips.clips.insert(std::move(clip));
  }
  world.insert_resource(std::move(clips));
  world.insert_resource(menu::Menus{});
  ballers::Editing editing;
  editing.baller = ballers::CreatedBaller{};
  editing.baller->first_name = "A NAME LONGER THAN A SHORT STRING";
  editing.baller->layups = {0, 1, 2, 3, 4, 5};
  world.insert_resource(std::move(editing));
  world.insert_resource(ballers::Preview{});
  world.insert_resource(
      ballers::PreviewLoader{[](kovo_assets::iso::Iso&, const kovo_render::player::Choice&) {
        kovo_render::player::PlayerAssets a;
        a.models.emplace_back();
        return kovo_assets::Result<kovo_render::player::PlayerAssets>(std::move(a));
      }});
  ballers::preview(world);
  world.flush();
  ballers::preview(world);
  std::size_t allocations = 0;
  {
    const kovo_testkit::Meter meter;
    for (auto _ : state) ballers::preview(world);
    allocations = meter.count();
  }
  state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PreviewUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
