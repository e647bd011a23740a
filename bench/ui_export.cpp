// The front-end art export over the sample disc with a full kit archive (508 pictures) and its
// atlases: the whole export, and the part of it spent reading the kit's sheets from the disc (one
// read and parse per picture, no sheet kept between pictures).
#include <filesystem>
#include <string>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_export/art/ui.hpp"
#include "testkit/art/ssh_writer.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace {

using namespace kovo_export;

// Every kit entry a 32 x 32 picture, as the disc's hair and clothing sheets roughly are.
kovo_assets::iso::Iso full_kit_disc() {
  std::vector<std::uint8_t> rgba;
  for (int p = 0; p < 32 * 32; ++p) rgba.insert(rgba.end(), {static_cast<std::uint8_t>(p), 90, 40, 128});
  const auto sheet = kovo_testkit::ssh_sheet({{"hair", {kovo_testkit::ssh_picture(5, 32, 32, rgba)}}});
  kovo_testkit::BigWriter parts;
  for (std::size_t n = 0; n < 886; ++n) parts.add(fmt::format("p{}", n), sheet);
  auto b = kovo_testkit::SamplePrimaryDisc::make().builder();
  b.add_file("/XF/XF000001", parts.build());
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  return std::move(*iso);
}

void BM_UiExportFullKit(benchmark::State& state) {
  auto iso = full_kit_disc();
  const auto players = kovo_assets::db::players(iso).value();
  kovo_testkit::TempDir dir;
  for (auto _ : state) {
    out::Out out(dir.path());
    auto manifest = ui::export_(iso, out, players);
    if (!manifest) state.SkipWithError(manifest.error().to_string().c_str());
    state.counters["files"] = static_cast<double>(out.files_written());
  }
}
BENCHMARK(BM_UiExportFullKit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 508 sheet reads of the kit alone.
void BM_UiKitSheetReads(benchmark::State& state) {
  auto iso = full_kit_disc();
  const auto archive = ui::Archive::open(iso, "/XF/XF000001").value();
  for (auto _ : state) {
    for (std::size_t n = 0; n < 508; ++n) {
      auto sheet = archive.sheet(iso, 84 + n % 802);
      benchmark::DoNotOptimize(sheet);
    }
  }
}
BENCHMARK(BM_UiKitSheetReads)->Unit(benchmark::kMillisecond);

}  // namespace
