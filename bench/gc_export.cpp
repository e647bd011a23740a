// The GameCube export's costs: a 128 x 128 head shot of a 20,000-triangle character (a few
// milliseconds), baking a 60-bone rig's frames onto the 22-bone primary skeleton (frames a
// second), decoding a first-title animation of 10,000 frames of 64 bones, and the model workers
// over a third-title disc of 32 characters by worker count (near-linear: the two lists' mutexes
// are taken once a character and must not show).
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/disc/gcdisc.hpp"
#include "kovo_assets/gamecube/gc_character/canonical.hpp"
#include "kovo_assets/gamecube/gc_character/gc_v1.hpp"
#include "kovo_assets/gamecube/gc_character/library.hpp"
#include "kovo_assets/gamecube/gcn/image.hpp"
#include "kovo_export/characters/gamecube.hpp"
#include "kovo_export/characters/headshot.hpp"
#include "kovo_export/files/out.hpp"
#include "testkit/gamecube/gc_sample_discs.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/models/model_writer.hpp"

#include <benchmark/benchmark.h>

namespace {

namespace ka = kovo_assets;

// The directory is made on the first call and lasts until the program exits, so the disc image and
// the output folders written below share it across benchmark runs.
const kovo_testkit::TempDir& temp() {
  static const kovo_testkit::TempDir dir;
  return dir;
}

// ---- the head shot ----

// A head of 100 x 100 quads (20,000 triangles) on a sphere of radius 1 around (0, 10, 0), facing
// +z, with a 64 x 64 texture, and the neck at y = 9.
ka::character::Character head_of_20000_triangles() {
  constexpr int kSide = 100;
  ka::character::Character c;
  ka::character::Mesh m;
  // An index into the textures of the character; the "face" texture pushed below becomes entry 0.
  m.texture = 0;
  for (int j = 0; j <= kSide; ++j) {
    for (int i = 0; i <= kSide; ++i) {
      const float u = static_cast<float>(i) / kSide, v = static_cast<float>(j) / kSide;
      // Both angles run from -1.5 to 1.5 radians, just short of a quarter turn either way, so z =
      // cos(a) * cos(b) stays positive and the whole patch faces +z. At i = j = 50 both are 0,
      // which gives the normal (0, 0, 1) and the position (0, 10, 1).
      const float a = (u - 0.5f) * 3.0f, b = (v - 0.5f) * 3.0f;
      const std::array<float, 3> n = {std::sin(a) * std::cos(b), std::sin(b), std::cos(a) * std::cos(b)};
      m.positions.push_back({n[0], 10 + n[1], n[2]});
      m.normals.push_back(n);
      m.uvs.push_back({u, v});
    }
  }
  for (std::uint32_t j = 0; j < kSide; ++j) {
    for (std::uint32_t i = 0; i < kSide; ++i) {
      // A row holds kSide + 1 = 101 vertices, one more than its quads. For j = 1, i = 0, k is 101
      // and the two triangles are (101, 102, 203) and (101, 203, 202), both anticlockwise seen
      // from +z.
      const std::uint32_t k = j * (kSide + 1) + i;
      m.indices.insert(m.indices.end(), {k, k + 1, k + kSide + 2, k, k + kSide + 2, k + kSide + 1});
    }
  }
  c.meshes.push_back(std::move(m));
  ka::character::Texture t;
  t.name = "face";
  t.width = t.height = 64;
  for (std::uint32_t p = 0; p < 64 * 64; ++p) {
    // Red wraps every 256 pixels and green is the row, 0 to 63. Every 11th pixel has alpha 0; as
    // 64 is no multiple of 11 these holes shift from row to row, so the picture mixes clear and
    // opaque pixels all over the face.
    t.rgba.insert(t.rgba.end(), {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 6), 90,
                                 static_cast<std::uint8_t>(p % 11 == 0 ? 0 : 255)});
  }
  c.textures.push_back(std::move(t));
  return c;
}

// The head is built once before the loop, so only the drawing is timed. The two points given to
// render are the neck at y = 9 and the sphere's centre at y = 10.
void BM_HeadshotRender(benchmark::State& state) {
  const ka::character::Character c = head_of_20000_triangles();
  for (auto _ : state) {
    auto picture = kovo_export::headshot::render(c, {0, 9, 0}, {0, 10, 0}, 128);
    if (!picture) {
      state.SkipWithError("nothing drawn");
      return;
    }
    benchmark::DoNotOptimize(picture->data());
  }
}
BENCHMARK(BM_HeadshotRender)->Unit(benchmark::kMillisecond);

// ---- baking ----

// The 22 body bones, then 38 more (face, cloth and props), each under the one before.
std::vector<ka::qwml::Bone> rig_of_60() {
  std::vector<ka::qwml::Bone> bones(60);
  for (std::size_t i = 0; i < bones.size(); ++i) {
    bones[i].name = i < 22 ? std::string(ka::canonical::kBodyBones[i]) : "extra" + std::to_string(i);
    // Bone 0 keeps its default parent; the others form a single chain 60 bones deep in which a
    // parent comes before its child.
    if (i > 0) bones[i].parent = i - 1;
    // A unit quaternion with w last, turning about y by twice the angle inside the sine: bone 10
    // has 0.1 there and so turns 0.2 radians.
    bones[i].rotation = {0, std::sin(0.01f * static_cast<float>(i)), 0,
                         std::cos(0.01f * static_cast<float>(i))};
  }
  return bones;
}

void BM_BakerFrames(benchmark::State& state) {
  const auto frames = static_cast<std::size_t>(state.range(0));
  const std::vector<ka::qwml::Bone> source = rig_of_60();
  const std::vector<ka::qwml::Bone> target = kovo_testkit::player_skeleton();
  // Built outside the loop, so the setup for this pair of skeletons is not part of the frame rate.
  const ka::canonical::Baker baker(source, target, 2.0f);
  ka::anim::Rotations rotations;
  // Track b belongs to source bone b. The index is stored in a byte, which 60 bones fit.
  for (std::size_t b = 0; b < source.size(); ++b) rotations.bones.push_back(static_cast<std::uint8_t>(b));
  for (std::size_t f = 0; f < frames; ++f) {
    std::vector<ka::anim::Quat> frame;
    for (std::size_t b = 0; b < source.size(); ++b) {
      // The half angle grows with both frame and bone, so neighbouring frames and tracks differ:
      // frame 299 of bone 59 has 0.358. Sine and cosine of the same value keep the quaternion at
      // unit length.
      const float h = 0.001f * static_cast<float>(f + b);
      frame.push_back({std::sin(h), 0, 0, std::cos(h)});
    }
    rotations.frames.push_back(std::move(frame));
  }
  for (auto _ : state) benchmark::DoNotOptimize(baker.bake(rotations).tracks.data());
  // kIsRate divides the total by the measured time: 300 frames an iteration times the iterations.
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(frames * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BakerFrames)->Arg(300)->Unit(benchmark::kMillisecond);

// ---- the first title's animations ----

void BM_V1Rotations10000x64(benchmark::State& state) {
  kovo_testkit::V1DiscBuilder d;
  std::vector<float> deltas(256);
  // The table runs from -128 / 4096 = -0.03125 to 127 / 4096, with exactly 0 at entry 128.
  for (int i = 0; i < 256; ++i) deltas[static_cast<std::size_t>(i)] = static_cast<float>(i - 128) / 4096.0f;
  d.deltas(deltas).mirror({{1, 0}, {0, 3}});
  // Four bytes a bone for 64 bones and 9,999 steps, 2,559,744 bytes in all. The first of the
  // 10,000 frames needs none, as the bank gets it whole as a pose of 64 identity rotations.
  std::vector<std::uint8_t> packed(std::size_t{4} * 64 * 9999);
  // The bytes cycle through 120 to 136. As entries of the table above these are -8 / 4096 to 8 /
  // 4096, and a full cycle of 17 sums to zero, so the steps stay small and balanced.
  for (std::size_t i = 0; i < packed.size(); ++i) packed[i] = static_cast<std::uint8_t>(120 + i % 17);
  d.bank("anifront.ani",
         kovo_testkit::v1_bank({{.flags = 3,
                                 .root = std::vector<std::array<float, 3>>(10000),
                                 .poses = {std::vector<std::array<float, 4>>(64, {0, 0, 0, 1})},
                                 .deltas = packed}}));
  auto disc = ka::gcdisc::GcDisc::open(ka::gcn::Image::from_bytes(d.image()).value());
  if (!disc) {
    state.SkipWithError(disc.error().to_string().c_str());
    return;
  }
  const auto bank = ka::gc_v1::V1Animations::load(*disc, "anifront.ani");
  if (!bank) {
    state.SkipWithError(bank.error().to_string().c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(bank->rotations(0)->frames.data());
  state.counters["frames/s"] =
      benchmark::Counter(10000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_V1Rotations10000x64)->Unit(benchmark::kMillisecond);

// ---- the model workers ----

void BM_GamecubeModels(benchmark::State& state) {
  // The library may call this function several times for each worker count; the static writes the
  // disc image only on the first call.
  static const std::string path =
      temp().write("v3.iso", kovo_testkit::gc_sample_v3_disc({.league = 32}).image());
  const std::vector<ka::qwml::Bone> skeleton = kovo_testkit::player_skeleton();
  auto disc = ka::gcdisc::GcDisc::open(path);
  if (!disc) {
    state.SkipWithError(disc.error().to_string().c_str());
    return;
  }
  const auto library = ka::gc_character::Library::open(*disc);
  if (!library) {
    state.SkipWithError(library.error().to_string().c_str());
    return;
  }
  // These point into the library's own list, so the library has to outlive them and its list must
  // not change while the workers run.
  std::vector<const ka::gc_character::CharacterInfo*> chosen;
  for (const auto& c : library->characters) chosen.push_back(&c);
  const float stock = library->stock_units(*disc);
  const auto threads = static_cast<std::size_t>(state.range(0));
  // Each worker count writes to a folder of its own: models1, models4 and models8.
  kovo_export::out::Out out(temp().path() / ("models" + std::to_string(threads)));
  for (auto _ : state) {
    kovo_export::gamecube::Models made;
    // The counter and the results start afresh in each iteration, so no pass begins from the count
    // or the results of the one before.
    std::atomic<std::size_t> counter{0};
    kovo_export::gamecube::models(chosen, threads, counter, *library, path, skeleton, stock, out, "v3gc",
                                  made);
    benchmark::DoNotOptimize(made.results.size());
  }
  state.counters["characters/s"] = benchmark::Counter(static_cast<double>(chosen.size() * state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
// The work is spread over threads, so wall time is what shows the gain from more workers; the
// calling thread's processor time would not.
BENCHMARK(BM_GamecubeModels)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
