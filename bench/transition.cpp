// Screen changes and loading screens per frame: a 200-piece page moved in by an arriving change
// with the press queue, the loading screen's pieces, and one loading picture read and composed.
#include "kovo_game/transitions/transition.hpp"

#include <vector>

#include "kovo_game/match/loading_cards.hpp"
#include "kovo_game/match/loading_view.hpp"
#include "testkit/art/ssh_writer.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/disc/iso_writer.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_game;

// Piece i gets the rect {i, 2i, i + 40, 2i + 12}, so no two are alike: piece 5 is {5, 10, 45, 22}
// in group 5 % 3 = 2.
std::vector<look::Piece> page(std::size_t n) {
  std::vector<look::Piece> pieces(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto f = static_cast<float>(i);
    pieces[i].rect = look::Rect{f, f * 2.0f, f + 40.0f, f * 2.0f + 12.0f};
    pieces[i].group = static_cast<std::uint8_t>(i % 3);
  }
  return pieces;
}

void ArriveAndQueuePresses(benchmark::State& state) {
  transition::Transition t;
  transition::ScreenChange change;
  change.from = 3;
  change.to = 5;
  t.phase = transition::phase::Arriving{0.0, change};
  const std::vector<look::Piece> base = page(200);
  std::vector<look::Piece> drawn;
  engine::ButtonInput<engine::KeyCode> keys;
  double now = 0.0;
  for (auto _ : state) {
    now += 0.0001;
    // The copy hands each pass the same 200 pieces, whatever the last pass did to drawn. It is
    // part of the timed work.
    drawn = base;
    t.arrive(drawn, now);
    t.keep(drawn);
    keys.press(engine::KeyCode::ArrowDown);
    transition::queue_presses_on(t, keys, {});
    keys.release(engine::KeyCode::ArrowDown);
    // Emptied so that nothing a pass leaves in held carries over into the next.
    t.held.clear();
    benchmark::DoNotOptimize(drawn.data());
  }
}
BENCHMARK(ArriveAndQueuePresses);

void LoadingViewPieces(benchmark::State& state) {
  look::Look look;
  look::Labels labels;
  engine::Assets<engine::Image> images;
  loading_view::LoadingArt art;
  for (int i = 0; i < 19; ++i)
    art.sheet3.push_back(look::Picture{images.add(engine::Image::filled(1, 1, 0, 0, 0)), {32.0f, 32.0f}});
  art.common0_t1_f5 = {images.add(engine::Image::filled(1, 1, 0, 0, 0)), {8.0f, 8.0f}};
  art.common0_t1_f6 = art.common0_t1_f5;
  loading_view::LoadingScreen screen;
  screen.picture = images.add(engine::Image::filled(1, 1, 0, 0, 0));
  std::vector<look::Piece> pieces;
  double elapsed = 0.0;
  for (auto _ : state) {
    // Clearing keeps the vector's storage, so later passes need not grow it from nothing.
    pieces.clear();
    // Each pass asks for a later moment: 16.7, 33.4, 50.1 and so on.
    elapsed += 16.7;
    loading_view::pieces(pieces, look, labels, images, &art, std::nullopt, elapsed, screen);
    benchmark::DoNotOptimize(pieces.data());
  }
}
BENCHMARK(LoadingViewPieces);

void LoadingPicture(benchmark::State& state) {
  std::vector<kovo_testkit::SshEntry> entries;
  for (int i = 0; i < 10; ++i) {
    // Four bytes for each of 128 x 256 pixels, 131072 in all, set to one value per picture: 0, 20
    // and on to 180, which still fits a byte.
    std::vector<std::uint8_t> px(128 * 256 * 4, static_cast<std::uint8_t>(i * 20));
    entries.push_back({"t" + std::to_string(i), {kovo_testkit::ssh_picture(5, 128, 256, px)}, std::nullopt});
  }
  kovo_testkit::BigWriter big;
  big.add("P0.SSH", kovo_testkit::ssh_sheet(entries));
  kovo_testkit::IsoBuilder b;
  b.add_file("/FE/XAFELOAD.BIN", big.build());
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  // A disc that fails to open ends the benchmark here, because the loop dereferences iso.
  if (!iso) {
    state.SkipWithError("the test disc does not open");
    return;
  }
  for (auto _ : state) {
    // A new store per pass keeps images from piling up; making and destroying it is timed too.
    engine::Assets<engine::Image> images;
    auto handle = loading::picture(*iso, images, 0);
    benchmark::DoNotOptimize(handle);
  }
}
BENCHMARK(LoadingPicture);

}  // namespace
