// The end of a match and the in-match dialogs: compiling every channel program of the sample
// disc's executable (once at start: milliseconds), wrapping a 500-character text, building a
// five-row dialog box with a warm label cache and laying out the result pages of six players
// (per frame: microseconds), and a settled frame of the results system.
#include <string>
#include <vector>

#include "engine/app/time.hpp"
#include "engine/draw/transform.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/state.hpp"
#include "engine/platform/input.hpp"
#include "kovo_game/data/channel_programs.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/dialog.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/match/postgame.hpp"
#include "kovo_game/match/results.hpp"
#include "kovo_game/match/scene.hpp"
#include "kovo_game/shell/run.hpp"
#include "testkit/art/font_writer.hpp"
#include "testkit/samples/front_end_disc.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_CompileChannelPrograms(benchmark::State& state) {
  const auto disc = kovo_testkit::SamplePrimaryDisc::make();
  std::size_t programs = 0;
  for (auto _ : state) {
    auto compiled = kovo_game::channel::Programs::compile(disc.executable);
    // A failed compile ends the benchmark before the counter is set, so no program count is
    // reported beside the error.
    if (!compiled) {
      state.SkipWithError(compiled.error().to_string().c_str());
      return;
    }
    // Reset in each iteration so that the counter gives the programs of one compile, not a sum
    // that grows with the iteration count.
    programs = 0;
    for (const auto& kind : compiled->kinds) programs += kind.size();
    benchmark::DoNotOptimize(compiled);
  }
  state.counters["programs"] = static_cast<double>(programs);
}
BENCHMARK(BM_CompileChannelPrograms)->Unit(benchmark::kMillisecond);

struct Drawing {
  kovo_game::look::Look look;
  kovo_game::boards::Gm gm;
  kovo_game::look::Labels labels;
  kovo_game::boards::Panels panels;
  engine::Assets<engine::Image> images;

  Drawing() {
    auto font = kovo_assets::font::parse(kovo_testkit::block_font());
    // The same parsed font fills all three slots, so a dialog can ask for font 2, as
    // BM_DialogFiveRows does, without a second font being built.
    look.fonts = {*font, *font, *font};
    gm.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
  }
};

void BM_Wrap500(benchmark::State& state) {
  Drawing d;
  std::string text;
  while (text.size() < 500) text += "THE BALL GOES UP AND THE CROWD ROARS ";
  // The phrase is 37 characters long, so the loop stops after 14 copies at 518, and the cut to 500
  // ends the text inside the word AND. The text has no newline characters of its own.
  text.resize(500);
  for (auto _ : state) benchmark::DoNotOptimize(kovo_game::pause::wrap(d.look, text, 300.0f));
}
BENCHMARK(BM_Wrap500)->Unit(benchmark::kMicrosecond);

void BM_DialogFiveRows(benchmark::State& state) {
  Drawing d;
  kovo_game::pause::Dialog dialog;
  // The title contains a backslash followed by the letter n, two separate characters, and not a
  // newline character. Dropping one backslash here would change the string that is measured.
  dialog.title = "QUIT THE MATCH?\\nYOUR PROGRESS IS KEPT";
  dialog.rows = {"CONTINUE", "RESTART", "CONTROLS", "MUSIC", "QUIT"};
  dialog.font = 2;
  dialog.dim = 0.66f;
  for (auto _ : state) {
    // The frame count moves on with each iteration, so successive calls do not get an identical
    // dialog.
    ++dialog.frames;
    benchmark::DoNotOptimize(kovo_game::pause::dialog(d.look, d.gm, d.labels, d.images, d.panels, dialog));
    // Tidying the labels is part of every timed frame. No frame is drawn before the loop, so the
    // first iteration is the one that meets the labels still unused.
    d.labels.tidy();
  }
}
BENCHMARK(BM_DialogFiveRows)->Unit(benchmark::kMicrosecond);

// Three players a side on the court.
kovo_sim::World six_players() {
  std::vector<kovo_sim::body::player::Player> players;
  // i / 3 puts players 0 to 2 on side 0 and 3 to 5 on side 1. Their x runs from -10 to 10 in steps
  // of 4, evenly spread about the centre.
  for (std::size_t i = 0; i < 6; ++i)
    players.emplace_back(i / 3, std::array<float, 2>{static_cast<float>(i) * 4.0f - 10.0f, 0.0f}, 0.0f);
  kovo_sim::rules::Rules rules;
  rules.target = 21;
  return kovo_sim::World(kovo_sim::Hoop::native(), std::move(players), rules, 11);
}

void BM_PostgamePagesSixPlayers(benchmark::State& state) {
  const kovo_sim::World world = six_players();
  kovo_game::game::Stats stats = kovo_game::game::Stats::make(6);
  // One entry per player, in the order of the names below. Side 0 leads 24 to 10 on points, with
  // players 0 and 2 level at 10, while the largest trick score belongs to player 5 on side 1.
  stats.points = {10, 4, 10, 2, 0, 8};
  stats.trick_points = {100, 2500, 0, 0, 0, 75000};
  const std::vector<std::string> names{"Ana Ruiz", "Bo", "Cy", "Dee", "Ed", "Flo"};
  const std::vector<std::string> notices{"Reward Points: 100", "+2 progress points"};
  const kovo_game::setup::TeamNames sides{{{{"Harbor", "Gulls"}, {"Summit", "Owls"}}}};
  for (auto _ : state)
    benchmark::DoNotOptimize(kovo_game::game::postgame_pages(world, stats, names, sides, 0, notices));
}
BENCHMARK(BM_PostgamePagesSixPlayers)->Unit(benchmark::kMicrosecond);

// A settled frame of the text presentation: the pages rebuilt, the rows, the page shown and joined.
void BM_ResultsFrame(benchmark::State& state) {
  const kovo_sim::World world = six_players();
  const kovo_game::game::Stats stats = kovo_game::game::Stats::make(6);
  const std::vector<std::string> names{"Ana Ruiz", "Bo", "Cy", "Dee", "Ed", "Flo"};
  const std::vector<std::string> notices{"Reward Points: 100"};
  const kovo_game::setup::TeamNames sides{{{{"Harbor", "Gulls"}, {"Summit", "Owls"}}}};
  std::uint64_t page = 0;
  for (auto _ : state) {
    const auto pages = kovo_game::game::postgame_pages(world, stats, names, sides, 0, notices);
    const auto rows = kovo_game::game::end_rows(true, false, false);
    // The page number cycles through 0 to 4, so the figure is an average over five pages and not
    // the cost of one.
    const auto lines = kovo_game::game::page_lines(pages, page++ % 5, "Gulls", rows, 1, false, "Enter");
    // The string starts empty in every iteration, so the allocations made as it grows are included
    // in the time.
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ResultsFrame)->Unit(benchmark::kMicrosecond);

// A settled frame of game::results itself, over a world that holds what a finished quick match
// leaves: the pages rebuilt, the end menu's rows, the text node written and the keys read.
void BM_ResultsSystemFrame(benchmark::State& state) {
  engine::World world;
  auto& sim = world.insert_resource(kovo_game::game::Sim(six_players()));
  sim.world.restart = 2;
  kovo_game::setup::MatchSetup setup;
  setup.seats.push_back({kovo_game::controls::Device::keyboard(), 0});
  world.insert_resource(std::move(setup));
  world.insert_resource(kovo_game::setup::TeamNames{{{{"Harbor", "Gulls"}, {"Summit", "Owls"}}}});
  world.insert_resource(kovo_game::setup::PlayerNames{{"Ana Ruiz", "Bo", "Cy", "Dee", "Ed", "Flo"}});
  world.insert_resource(kovo_game::game::Stats::make(6));
  // No key is ever pressed in this input, so the timed calls read the keys but find none to act
  // on.
  world.insert_resource(engine::ButtonInput<engine::KeyCode>{});
  world.insert_resource(engine::NextState<kovo_game::Screen>{});
  world.insert_resource(engine::RealTime{});
  auto& clock = world.insert_resource(engine::VirtualTime{});
  world.spawn(engine::TextNode{}, engine::Visibility::Hidden, kovo_game::game::ResultsText{});
  // Kept outside the loop because the function is called directly, without a schedule: each call
  // is handed a Local made from this one state.
  kovo_game::game::ResultsState results;
  // The clock is advanced once, by 0.25 s, and then left alone, so the twelve warm-up calls and
  // all the timed ones run against the same clock. The warm-up comes first to let the screen
  // settle; without it the opening frames would be mixed into the figure.
  clock.advance_from_real(engine::seconds(0.25));
  for (int i = 0; i < 12; ++i)
    kovo_game::game::results(world, engine::Local<kovo_game::game::ResultsState>(results));
  for (auto _ : state) {
    kovo_game::game::results(world, engine::Local<kovo_game::game::ResultsState>(results));
    benchmark::DoNotOptimize(results.page);
  }
}
BENCHMARK(BM_ResultsSystemFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
