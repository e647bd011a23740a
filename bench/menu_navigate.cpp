// One frame of menu navigation (`menu::navigate_frame`, the system's work once its guards pass)
// with no press and with a press, on a 20-row list (the match list) and on the player pick of a
// pick-up game (a seated home side picking against a finished computer side). Per frame: the
// time (target well under 50 us) and the heap allocations (the item labels built to count them,
// and the frame's copy of the stack).
#include <string>
#include <utility>

#include "engine/ecs/ecs.hpp"
#include "engine/platform/input.hpp"
#include "kovo_game/menu/frame/navigate.hpp"
#include "kovo_game/menu/keys/pickers.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_game;
using K = menu::PageKind;

setup::Disc bench_disc() {
  kovo_testkit::IsoBuilder b;
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  setup::Disc disc{std::move(*iso), {}, {}, {}, {}, {}, {}, {}, {}, {}};
  for (std::size_t t = 0; t < 48; ++t) {
    kovo_assets::db::Team team;
    team.index = t;
    for (std::size_t k = 0; k < 5; ++k) team.players.push_back((5 * t + k) % 240);
    disc.teams.push_back(team);
  }
  disc.players.resize(240);
  disc.courts.resize(12);
  return disc;
}

struct Rig {
  engine::World world;
  engine::ButtonInput<engine::KeyCode> keys;
  pads::PadNav pad_nav;
  menu::MenuInput::Lock lock;
  menu::Menus menus;
  setup::MatchSetup setup;
  setup::Disc disc = bench_disc();
  story::Save save;
  story::Running running;
  menu::Message message;
  engine::NextState<Screen> next;
  audio::AudioSettings volumes;
  pads::PadSettings pads;
  options::Options options;
  ballers::Editing editing;
  teams::TeamEditing team_editing;
  audio::Preview preview;
  menu::CheatEntries cheat_entries;
  cheats::Settings cheats;
  typing::Typing typing;
  card::Card card;

  void frame(bool press) {
    keys = {};
    if (press) keys.press(engine::KeyCode::ArrowDown);
    menu::MenuInput input(keys, menu::MenuInput::Pads(world), pad_nav, lock);
    menu::Nav nav{input,   menus,   setup,   disc,    save,    running,      message, next,
                  nullptr, volumes, pads,    options, editing, team_editing, preview, cheat_entries,
                  cheats,  typing,  nullptr, nullptr, nullptr, &pad_nav,     nullptr};
    menu::navigate_frame(nav, card);
  }
};

void run(benchmark::State& state, Rig& rig, bool press) {
  std::size_t allocations = 0;
  std::size_t frames = 0;
  for (auto _ : state) {
    const kovo_testkit::Meter meter;
    rig.frame(press);
    allocations += meter.count();
    ++frames;
  }
  state.counters["allocs/frame"] = frames == 0 ? 0.0 : static_cast<double>(allocations) / frames;
}

void List(benchmark::State& state) {
  Rig rig;
  for (int i = 0; i < 19; ++i) rig.menus.matches.push_back({});
  rig.menus.stack = {{menu::Page(K::Title), 0}, {menu::Page(K::MainMenu), 0}, {menu::Page(K::Matches), 0}};
  run(state, rig, state.range(0) != 0);
}
BENCHMARK(List)->Arg(0)->Arg(1)->ArgNames({"press"});

void ChoosePlayers(benchmark::State& state) {
  Rig rig;
  rig.setup.teams = {3, 4};
  rig.setup.seats = {{controls::Device::keyboard(), 0}};
  menu::begin_players(rig.menus, rig.disc, rig.setup, rig.save.story);
  rig.menus.stack = {{menu::Page(K::Title), 0}, {menu::Page(K::ChoosePlayers), 0}};
  run(state, rig, state.range(0) != 0);
}
BENCHMARK(ChoosePlayers)->Arg(0)->Arg(1)->ArgNames({"press"});

}  // namespace
