// GameCube character import: a cache hit from 1 and 8 threads; a miss (a fresh disc handle, the
// assembly, the height and the rebinding) for a character of 20 parts, 40,000 vertices and 6
// textures of two 512 x 512 layers, with its median and 95th percentile; the alpha-over
// composition per pixel; the rebinding per vertex; and the roster of 1,000 player records.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/disc/gcdisc.hpp"
#include "kovo_assets/gamecube/gc_character/assembly.hpp"
#include "kovo_assets/gamecube/gc_character/canonical.hpp"
#include "kovo_assets/gamecube/gc_character/library.hpp"
#include "kovo_assets/gamecube/gc_character/roster.hpp"
#include "kovo_assets/gamecube/gc_discs.hpp"
#include "kovo_assets/gamecube/gcn/image.hpp"
#include "testkit/gamecube/gc_title_writer.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/models/model_writer.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_assets;

constexpr std::size_t kParts = 20;
constexpr std::size_t kVertices = 40000;
constexpr std::size_t kGroups = 6;
// Held in 16 bits, so the size products below start from std::size_t{kSide}: one RGBA layer is 512
// * 512 * 4 = 1,048,576 bytes.
constexpr std::uint16_t kSide = 512;

const kovo_testkit::TempDir& temp() {
  static const kovo_testkit::TempDir dir;
  return dir;
}

// Made once and handed out by reference, so building the skeleton does not enter the timed loads
// after the first call.
const std::vector<qwml::Bone>& primary() {
  static const std::vector<qwml::Bone> bones = kovo_testkit::player_skeleton();
  return bones;
}

// One league player "Big" of PARTS parts (each its own look and slot), VERTICES vertices in all
// over the body rig's bones, and GROUPS texture groups of two full-size layers each.
std::vector<std::uint8_t> big_character_disc() {
  kovo_testkit::V3DiscBuilder d;
  d.member("player.o", kovo_testkit::gc_skeleton_object(kovo_testkit::gc_body_skeleton()), false);
  kovo_testkit::V3DiscBuilder::Player p{.id = 1, .last = "Kt_BIG", .height = 80};
  // Integer division: 40,000 / 20 / 3 gives 666 triangles a part, so 20 parts have 39,960 corners,
  // slightly under the round figure.
  const std::size_t triangles = kVertices / kParts / 3;
  for (std::size_t i = 0; i < kParts; ++i) {
    const std::string name = "part" + std::to_string(i);
    std::string text = "mod:" + name + "?skeletontype=player";
    // Only the first six parts carry textures. Part 0 ends up with the text
    // "mod:part0?skeletontype=player, tex:gra_1_base, tex:gra_2_over"; part 6 and later have the
    // model alone.
    if (i < kGroups) {
      const std::string group = "gr" + std::string(1, static_cast<char>('a' + i));
      text += ", tex:" + group + "_1_base, tex:" + group + "_2_over";
      std::vector<std::uint8_t> rgba(std::size_t{kSide} * kSide * 4);
      // The byte value wraps at 256, so the pattern repeats every 64 pixels; adding i makes the
      // base layers of the six groups differ.
      for (std::size_t k = 0; k < rgba.size(); ++k) rgba[k] = static_cast<std::uint8_t>(k * 7 + i);
      d.member(group + "_1_base.gsh",
               kovo_testkit::gc_sheet({{.name = "b", .width = kSide, .height = kSide, .rgba = rgba}}), false);
      // Alpha 100 is neither clear nor opaque, so this layer has to be blended with the base and
      // cannot simply replace it.
      d.member(
          group + "_2_over.gsh",
          kovo_testkit::gc_sheet({{.name = "o", .width = kSide, .height = kSide, .fill = {9, 9, 9, 100}}}),
          false);
    }
    d.look(static_cast<std::uint32_t>(i + 1), "slot" + std::to_string(i), name, text);
    // The look number must match the one registered just above: part 0 pairs 30 with look 1, part
    // 19 pairs 49 with look 20.
    p.looks.emplace_back(30 + i, static_cast<std::uint32_t>(i + 1));
    // The cap of 21,845 triangles means at most 65,535 corners, the largest 16-bit value. With 666
    // triangles a part it does not take effect, but it would if the constants above were raised
    // far enough.
    auto part = kovo_testkit::gc_column(name, std::min<std::size_t>(triangles, 21845), 0, 4);
    part.bones.resize(part.positions.size());
    // Three vertices in a row share a bone, and the part number shifts the start: in part 5
    // vertices 0 to 2 get bone 5 and vertices 3 to 5 bone 6. The remainder keeps the index within
    // the 22 body bones.
    for (std::size_t v = 0; v < part.bones.size(); ++v)
      part.bones[v] = static_cast<std::uint8_t>((v / 3 + i) % 22);
    d.member(name + ".o", kovo_testkit::gc_part(part));
  }
  d.player(p);
  return d.image();
}

// The image is built and written on the first call only; the hit and the miss benchmarks then read
// the same file.
const std::filesystem::path& big_disc_path() {
  static const std::filesystem::path path = temp().write("big.iso", big_character_disc());
  return path;
}

void BM_CacheHit(benchmark::State& state) {
  // Only thread 0 prepares the cache. The library holds all threads at the start of the timed loop
  // until each has arrived, so the others do not load before the disc is added and the character
  // is warm.
  if (state.thread_index() == 0) {
    gc_discs::detail::reset();
    if (!gc_discs::add(big_disc_path()) || !gc_discs::load("v3gc:big", 0, primary())) {
      state.SkipWithError("the character did not load");
    }
  }
  for (auto _ : state) {
    auto hit = gc_discs::load("v3gc:big", 0, primary());
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CacheHit)->Threads(1)->Threads(8)->UseRealTime();

// Takes its own copy because it sorts, and needs at least one value. The rank is rounded down: of
// 20 values p = 0.95 gives 18.05, so index 18, the 19th smallest, and p = 0.5 gives index 9, the
// lower of the middle two.
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_CacheMiss(benchmark::State& state) {
  auto opened = gcdisc::GcDisc::open(big_disc_path());
  if (!opened) return state.SkipWithError(opened.error().to_string().c_str());
  auto library = gc_character::Library::open(*opened);
  if (!library) return state.SkipWithError(library.error().to_string().c_str());
  // The library, the stock units and the entry are shared by the loads and found before the timing
  // starts; the entry refers to the library, which must stay alive.
  const float units = library->stock_units(*opened);
  const gc_character::CharacterInfo& entry = *library->find("big");
  for (auto _ : state) {
    // What a load does on a miss: its own disc handle, the assembly, the height, the rebinding.
    auto disc = gcdisc::GcDisc::open(big_disc_path());
    auto character = library->assemble(*disc, "big", 0);
    if (!character) return state.SkipWithError(character.error().to_string().c_str());
    // The height has to be measured before the rebinding, which is given the character by move.
    benchmark::DoNotOptimize(gc_character::model_height_in(entry, *character, units));
    auto rebound = canonical::rebind(std::move(*character), primary());
    if (!rebound) return state.SkipWithError(rebound.error().to_string().c_str());
    benchmark::DoNotOptimize(rebound->model_height);
  }
}
// One iteration in each of 20 repetitions makes every sample a single load. With more iterations a
// sample would be an average, and the 95th percentile would hide the slow loads.
BENCHMARK(BM_CacheMiss)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p50", [](const std::vector<double>& v) { return percentile(v, 0.5); })
    ->ComputeStatistics("p95", [](const std::vector<double>& v) { return percentile(v, 0.95); });

void BM_ComposePerPixel(benchmark::State& state) {
  ssh::Texture base, over;
  base.width = over.width = kSide;
  base.height = over.height = kSide;
  base.rgba.assign(std::size_t{kSide} * kSide * 4, 200);
  over.rgba.assign(std::size_t{kSide} * kSide * 4, 100);
  // The layers hold the addresses of the two textures, which must outlive them. Both cover the
  // full square, so each pixel is composed from two.
  const std::vector<gc_character::Placed> layers = {{&base, 0, 0}, {&over, 0, 0}};
  for (auto _ : state) {
    auto picture = gc_character::compose("g", layers);
    benchmark::DoNotOptimize(picture.rgba.data());
  }
  // Counts the pixels of both layers: 2 * 512 * 512 = 524,288 an iteration.
  state.SetItemsProcessed(state.iterations() * 2 * kSide * kSide);
}
BENCHMARK(BM_ComposePerPixel)->Unit(benchmark::kMillisecond);

void BM_RebindPerVertex(benchmark::State& state) {
  character::Character c;
  c.id = "v3gc:big";
  c.bones = kovo_testkit::gc_body_skeleton();
  for (std::size_t p = 0; p < kParts; ++p) {
    character::Mesh m;
    for (std::size_t v = 0; v < kVertices / kParts; ++v) {
      const float t = static_cast<float>(v) / static_cast<float>(kVertices / kParts);
      m.positions.push_back({t, 4 * t, 1 - t});
      m.normals.push_back({0, 0, 1});
      // Two neighbouring bones, the second wrapping round: vertex 21 gets bones 21 and 0. The last
      // two entries are fillers with weight 0, and the weights 0.75 and 0.25 add up to 1.
      m.joints.push_back(
          {static_cast<std::uint16_t>(v % 22), static_cast<std::uint16_t>((v + 1) % 22), 0, 0});
      m.weights.push_back({0.75f, 0.25f, 0, 0});
    }
    // Of the 2,000 vertices in a mesh the last triangle starts at 1995, giving 666 triangles;
    // vertices 1998 and 1999 belong to none but still count as items.
    for (std::uint32_t v = 0; v + 2 < kVertices / kParts; v += 3)
      m.indices.insert(m.indices.end(), {v, v + 1, v + 2});
    c.meshes.push_back(std::move(m));
  }
  for (auto _ : state) {
    // Passed without a move, unlike in the miss benchmark, so each iteration starts from the same
    // whole character.
    auto r = canonical::rebind(c, primary());
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_RebindPerVertex)->Unit(benchmark::kMillisecond);

void BM_RosterOf1000(benchmark::State& state) {
  kovo_testkit::V3DiscBuilder d;
  for (int i = 0; i < 1000; ++i) {
    // The remainders make the records collide: players 0, 300, 600 and 900 share a last name, and
    // each of the 30 teams gets 33 or 34 players.
    d.player({.id = static_cast<std::int16_t>(i),
              .last = "Kt_PLAYER_" + std::to_string(i % 300),
              .first = "Kt_FIRST",
              .kind = static_cast<std::int16_t>(i % 6),
              .team = static_cast<std::int16_t>(i % 30),
              .looks = {{30, 1}}});
  }
  // The two listed players agree with their own team field: team 5 lists 5 and 35, and 35 % 30 is
  // 5.
  for (int t = 0; t < 30; ++t) {
    d.team({.id = static_cast<std::int16_t>(t),
            .key = "KtTEAM_" + std::to_string(t),
            .city = "City",
            .nickname = "Name",
            .players = {static_cast<std::int16_t>(t), static_cast<std::int16_t>(t + 30)}});
  }
  auto image = gcn::Image::from_bytes(d.image());
  auto disc = gcdisc::GcDisc::open(std::move(*image));
  auto v3 = gc_character::open_v3(*disc);
  if (!v3) return state.SkipWithError(v3.error().to_string().c_str());
  // The disc is opened before the loop, so only the building of the roster is timed.
  for (auto _ : state) {
    auto roster = v3->roster();
    benchmark::DoNotOptimize(roster);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RosterOf1000)->Unit(benchmark::kMillisecond);

}  // namespace
