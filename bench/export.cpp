// The exporter's costs: PNG encoding, the two glTF writers, pretty JSON of a catalogue-sized
// document, and whole character runs on a 64-player sample disc by worker count: 1, 2, 4 and 8
// workers, and the speed-up of 2, 4 and 8 over one measured side by side (the goal: 0.8 N for N
// workers, 3.2 for four), with the output in the temporary folder and in memory.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "kovo_export/characters/hires.hpp"
#include "kovo_export/command/run.hpp"
#include "kovo_export/files/glb.hpp"
#include "kovo_export/files/json.hpp"
#include "kovo_export/files/picture.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace {

using namespace kovo_export;

// A picture with smooth gradients and some noise, like a skin or jersey sheet.
std::vector<std::uint8_t> picture(std::uint32_t side, bool see_through) {
  std::vector<std::uint8_t> rgba(std::size_t{side} * side * 4);
  std::uint32_t seed = 12345;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const std::size_t at = (std::size_t{y} * side + x) * 4;
      rgba[at] = static_cast<std::uint8_t>(x + (seed >> 29));
      rgba[at + 1] = static_cast<std::uint8_t>(y);
      rgba[at + 2] = static_cast<std::uint8_t>((x ^ y) + (seed >> 30));
      rgba[at + 3] = see_through && ((x + y) % 7 == 0) ? 128 : 255;
    }
  }
  return rgba;
}

void BM_PictureEncode(benchmark::State& state) {
  const auto side = static_cast<std::uint32_t>(state.range(0));
  const bool rgba = state.range(1) != 0;
  const auto pixels = picture(side, rgba);
  for (auto _ : state) benchmark::DoNotOptimize(picture::encode(side, side, pixels));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(pixels.size()));
  state.SetLabel(rgba ? "RGBA" : "RGB");
}
BENCHMARK(BM_PictureEncode)->Args({256, 0})->Args({256, 1})->Args({1024, 0})->Args({1024, 1});

std::vector<model::Joint> joints() {
  std::vector<model::Joint> out(22);
  for (std::size_t j = 0; j < out.size(); ++j) {
    out[j].name = fmt::format("joint{}", j);
    if (j > 0) out[j].parent = j - 1;
    out[j].translation = {0, 1, 0};
  }
  return out;
}

// About a player: eight primitives of 800 vertices, two 256-pixel sheets.
model::Character player_sized() {
  model::Character c;
  c.id = "vexo2:0";
  c.name = "Bench Player";
  c.skeleton = "vexo2";
  c.joints = joints();
  for (std::size_t p = 0; p < 8; ++p) {
    model::Primitive prim;
    prim.name = fmt::format("part{}", p);
    for (std::size_t v = 0; v < 800; ++v) {
      const float a = static_cast<float>(v) * 0.01f;
      prim.positions.push_back({std::cos(a), a, std::sin(a)});
      prim.normals.push_back({std::cos(a), 0, std::sin(a)});
      prim.uvs.push_back({a, 1 - a});
      prim.joints.push_back(
          {static_cast<std::uint16_t>(v % 22), static_cast<std::uint16_t>((v + 1) % 22), 0, 0});
      prim.weights.push_back({0.75f, 0.25f, 0, 0});
    }
    for (std::uint32_t t = 0; t + 2 < 800; ++t) prim.indices.insert(prim.indices.end(), {t, t + 1, t + 2});
    prim.material = p % 2;
    c.primitives.push_back(std::move(prim));
  }
  for (std::size_t m = 0; m < 2; ++m) {
    c.materials.push_back({fmt::format("sheet{}", m), m, {1, 1, 1, 1}, m == 1});
    c.images.push_back({fmt::format("sheet{}", m), picture(256, m == 1), 256, 256});
  }
  c.scale = 0.254f;
  return c;
}

void BM_GlbCharacter(benchmark::State& state) {
  const auto c = player_sized();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto file = glb::character(c);
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GlbCharacter)->Unit(benchmark::kMillisecond);

void BM_GlbLibrary(benchmark::State& state) {
  model::Library lib{"bench", "vexo2", joints(), {}, 0.3048f, true};
  for (std::size_t c = 0; c < 200; ++c) {
    model::Clip clip;
    clip.name = fmt::format("clip{}", c);
    clip.frames = 60;
    for (std::size_t j = 0; j < 22; ++j) {
      model::Track<4> track{j, {}};
      for (std::size_t f = 0; f < 60; ++f) {
        const float a = static_cast<float>(f + j) * 0.02f;
        track.keys.push_back({std::sin(a), 0, 0, std::cos(a)});
      }
      clip.rotations.push_back(std::move(track));
    }
    clip.translations.push_back({0, std::vector<std::array<float, 3>>(60, {0, 4.05f, 0})});
    lib.clips.push_back(std::move(clip));
  }
  for (auto _ : state) benchmark::DoNotOptimize(glb::library(lib));
}
BENCHMARK(BM_GlbLibrary)->Unit(benchmark::kMillisecond);

// A catalogue of about 5 MB written pretty: character records with their fields and lists.
void BM_JsonPrettyCatalogue(benchmark::State& state) {
  json::Value characters = json::Value::array();
  for (std::size_t i = 0; i < 4000; ++i) {
    json::Value c = json::Value::object();
    c["id"] = fmt::format("vexo2:{}", i);
    c["name"] = fmt::format("Player \"{}\" \u00e9", i);
    c["model"] = fmt::format("models/vexo2/{}.glb", i);
    json::Value raw = json::Value::array();
    for (std::int16_t k = 0; k < 101; ++k) raw.push_back(static_cast<std::int16_t>(k * 7 - 300));
    c["raw"] = std::move(raw);
    json::Value scales = json::Value::array();
    for (int k = 0; k < 8; ++k) scales.push_back(json::number(0.1f * static_cast<float>(k) + 0.3048f));
    c["scales"] = std::move(scales);
    characters.push_back(std::move(c));
  }
  const json::Value catalogue{{"version", 1}, {"characters", std::move(characters)}};
  std::size_t size = 0;
  for (auto _ : state) {
    const auto text = json::pretty(catalogue);
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
  state.counters["text_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_JsonPrettyCatalogue)->Unit(benchmark::kMillisecond);

// A sample disc of 64 players, their characters as `detail` says.
std::filesystem::path disc_of_64(const std::filesystem::path& image,
                                 const kovo_testkit::PlayerArchiveDetail& detail) {
  auto disc = kovo_testkit::SamplePrimaryDisc::make();
  while (disc.database.players.records() < 64) {
    disc.add_stock_player("Stock", fmt::format("Player{}", disc.database.players.records()), 0);
  }
  disc.player_archive = kovo_testkit::sample_player_archive(64, disc.skeleton, detail);
  return disc.write(image);
}

kovo_testkit::TempDir& disc_folder() {
  static kovo_testkit::TempDir dir;
  return dir;
}

// The plain sample's characters, a few vertices and 4 x 4 pictures each; written once.
const std::filesystem::path& sample_disc() {
  static const std::filesystem::path image = disc_of_64(disc_folder().path() / "sample64.iso", {});
  return image;
}

// Characters of about a console character's size; written once.
const std::filesystem::path& console_sized_disc() {
  static const std::filesystem::path image =
      disc_of_64(disc_folder().path() / "console64.iso", kovo_testkit::PlayerArchiveDetail::console_sized());
  return image;
}

// One whole character run with `threads` workers into `folder`; its time, or none with the
// benchmark skipped.
std::optional<std::chrono::duration<double>> characters_run(
    benchmark::State& state, const std::filesystem::path& folder, std::size_t threads,
    std::size_t& characters, const std::filesystem::path& image = sample_disc()) {
  hires::None_ hires;
  Options o;
  o.iso = image.string();
  o.out = folder.string();
  o.no_ui = true;
  o.threads = threads;
  auto progress = Progress::silent();
  const auto t0 = std::chrono::steady_clock::now();
  const auto report = kovo_export::characters(o, hires, progress);
  const auto took = std::chrono::steady_clock::now() - t0;
  if (!report) {
    state.SkipWithError(report.error().to_string().c_str());
    return std::nullopt;
  }
  characters += report->characters;
  return took;
}

void BM_CharactersRun(benchmark::State& state) {
  kovo_testkit::TempDir out;
  std::size_t characters = 0;
  for (auto _ : state) {
    if (!characters_run(state, out.path() / "out", static_cast<std::size_t>(state.range(0)), characters))
      return;
  }
  state.counters["characters_per_s"] =
      benchmark::Counter(static_cast<double>(characters), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CharactersRun)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// One worker and N workers in every iteration, in alternating order so that drift of the
// machine's load affects both alike: the speed-up of N workers over one, and the goal of 0.8 N.
// Every run writes into a folder of its own ("one0", "many0", "one1", ...) under `root`, and
// nothing is removed before the benchmark ends: a run into a folder just emptied would mostly
// measure the file system's handling of the thousands of files the last run replaced.
void characters_speed_up(benchmark::State& state, const std::filesystem::path& root,
                         const std::filesystem::path& image = sample_disc()) {
  const auto workers = static_cast<std::size_t>(state.range(0));
  kovo_testkit::TempDir out(root);
  std::size_t characters = 0;
  std::chrono::duration<double> one{}, many{};
  bool one_first = true;
  std::size_t run = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const bool alone = (k == 0) == one_first;
      const auto folder = out.path() / fmt::format("{}{}", alone ? "one" : "many", run);
      const auto took = characters_run(state, folder, alone ? 1 : workers, characters, image);
      if (!took) return;
      (alone ? one : many) += *took;
    }
    one_first = !one_first;
    ++run;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["one_ms"] = one.count() * 1e3 / n;
  state.counters["workers_ms"] = many.count() * 1e3 / n;
  state.counters["speedup"] = one.count() / many.count();
  state.counters["goal"] = 0.8 * static_cast<double>(workers);
  state.SetLabel(root.string());
}

// 2, 4 and 8 workers, three rounds each.
void speed_up_cases(benchmark::internal::Benchmark* b) {
  b->Arg(2)->Arg(4)->Arg(8)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The output in the system's temporary folder (on a disk, as a user's export would be).
void BM_CharactersSpeedUp(benchmark::State& state) {
  characters_speed_up(state, std::filesystem::temp_directory_path());
}
BENCHMARK(BM_CharactersSpeedUp)->Apply(speed_up_cases);

// The memory-backed folder (/dev/shm), or none with the benchmark skipped.
std::optional<std::filesystem::path> memory_folder(benchmark::State& state) {
  const std::filesystem::path shm = "/dev/shm";
  std::error_code code;
  if (std::filesystem::is_directory(shm, code)) return shm;
  state.SkipWithError("no memory-backed folder: /dev/shm is not a directory");
  return std::nullopt;
}

// The output in memory (/dev/shm): the program's own scaling, without the disk's.
void BM_CharactersSpeedUpInMemory(benchmark::State& state) {
  if (const auto shm = memory_folder(state)) characters_speed_up(state, *shm);
}
BENCHMARK(BM_CharactersSpeedUpInMemory)->Apply(speed_up_cases);

// Characters of a console character's size, each a few milliseconds' work, most of it their
// pictures' compression: the run's start and end, which no worker shares, weigh far less than
// with the plain sample's characters of a fifth of a millisecond. On the disk, then in memory.
void BM_CharactersSpeedUpConsoleSized(benchmark::State& state) {
  characters_speed_up(state, std::filesystem::temp_directory_path(), console_sized_disc());
}
BENCHMARK(BM_CharactersSpeedUpConsoleSized)->Apply(speed_up_cases);

void BM_CharactersSpeedUpConsoleSizedInMemory(benchmark::State& state) {
  if (const auto shm = memory_folder(state)) characters_speed_up(state, *shm, console_sized_disc());
}
BENCHMARK(BM_CharactersSpeedUpConsoleSizedInMemory)->Apply(speed_up_cases);

}  // namespace
