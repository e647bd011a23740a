// The help box per frame: the box of the help page with the most rows, built on the test kit's full
// front end (its readable fonts and button atlas) with a warm label cache. It should stay well under
// 0.5 ms.
#include "kovo_game/menu/draw/help_view.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/log.hpp"
#include "kovo_game/look/build.hpp"
#include "kovo_game/look/look.hpp"
#include "testkit/samples/front_end_disc.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <spdlog/sinks/null_sink.h>

namespace {

using namespace kovo_game;

// The start-up's information lines stay out of the figures.
const bool kQuiet = [] {
  engine::log::set_sink(std::make_shared<spdlog::sinks::null_sink_mt>());
  return true;
}();

// The help page with the most rows (the first of them on a tie).
std::int32_t largest_key() {
  std::int32_t best = 0;
  std::size_t most = 0;
  for (const help_view::HelpRow& r : help_view::table()) {
    const std::size_t n = help_view::rows(r.key).size();
    if (n > most) {
      most = n;
      best = r.key;
    }
  }
  return best;
}

void HelpBoxOfTheLargestPage(benchmark::State& state) {
  engine::Assets<engine::Image> images;
  auto iso = kovo_testkit::FrontEndDisc::full().open();
  auto made = look::make(iso, images);
  if (!made || !made->buttons || made->fonts.size() < 6) {
    state.SkipWithError("the full front end gives no look with six fonts and the buttons");
    return;
  }
  look::Look look = std::move(*made);
  // Every row's text present, so that each row wraps and draws its lines.
  for (const help_view::HelpRow& r : help_view::table()) {
    if ((r.text >> 8) >= look::kTextFiles.size()) continue;
    auto& lines = look.texts[std::string(look::kTextFiles[r.text >> 8])];
    if (lines.size() <= (r.text & 0xFFu)) lines.resize((r.text & 0xFFu) + 1);
    lines[r.text & 0xFFu] = "MOVE THE CURSOR UP AND DOWN TO PICK A ROW OF THE PAGE";
  }
  boards::Gm gm;
  gm.white = images.add(engine::Image::filled(1, 1, 255, 255, 255));
  look::Labels labels;
  boards::Panels panels;
  const std::int32_t key = largest_key();
  state.SetLabel(fmt::format("page {}, {} rows", key, help_view::rows(key).size()));
  for (auto _ : state) {
    auto pieces = help_view::pieces(look, gm, labels, images, panels, key);
    benchmark::DoNotOptimize(pieces.data());
  }
}
BENCHMARK(HelpBoxOfTheLargestPage);

}  // namespace
