// GameCube discs and their formats: opening a disc of 5,000 files; 64 KiB file reads from plain,
// CISO and RVZ (zstd) images beside zstd alone decompressing the same groups; SHPG sheets per
// pixel format at 1024 x 1024; a model object of 300 display lists and 50,000 vertices; and each
// hostile shape the readers are guarded against, from 64 KiB to 1 MiB, whose fit must be linear.
#include <cstdint>
#include <string>
#include <vector>
#include <zstd.h>

#include "kovo_assets/art/gsh.hpp"
#include "kovo_assets/disc/gcdisc.hpp"
#include "kovo_assets/gamecube/qwml_gc/model.hpp"
#include "testkit/art/shpg_writer.hpp"
#include "testkit/bytes/writer.hpp"
#include "testkit/gamecube/gc_model_writer.hpp"
#include "testkit/gamecube/gcn_writer.hpp"
#include "testkit/host/temp.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kovo_assets;
using Bytes = std::vector<std::uint8_t>;

// Both sizes are powers of two and the movie holds exactly 512 reads of this size, which the
// wrap-around in read_ranges relies on.
constexpr std::size_t kRead = 64 << 10;
constexpr std::uint32_t kMovie = 32u << 20;

const kovo_testkit::TempDir& temp() {
  // One folder object for the whole program, made at the first call, so paths written by one
  // benchmark stay valid while others run.
  static const kovo_testkit::TempDir dir;
  return dir;
}

// ---- opening ----

void BM_OpenDisc5000Files(benchmark::State& state) {
  kovo_testkit::GcnWriter w;
  // i / 100 spreads the files over 50 folders of 100: number 4999 becomes Folder49/File_4999.bin.
  for (int i = 0; i < 5000; ++i)
    w.file(fmt::format("Folder{:02}/File_{:04}.bin", i / 100, i), kovo_testkit::gcn_pattern(16, i));
  const auto path = temp().write("files.iso", w.build().bytes);
  // Only the opening is timed, along with the release of the disc at the end of the pass; building
  // and writing the image are done by now.
  for (auto _ : state) {
    auto disc = gcdisc::GcDisc::open(path);
    if (!disc) {
      state.SkipWithError(disc.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(disc->files().size());
  }
  state.counters["files/s"] =
      benchmark::Counter(5000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenDisc5000Files)->Unit(benchmark::kMillisecond);

// ---- reading ----

const kovo_testkit::GcnDisc& movie_disc() {
  // Built once and shared by the plain, CISO, RVZ and bare zstd benchmarks, so that their rates
  // are for the same content.
  static const kovo_testkit::GcnDisc disc = [] {
    kovo_testkit::GcnWriter w;
    w.file("movies/intro.thp", kovo_testkit::gcn_pattern(kMovie, 9));
    return w.build();
  }();
  return disc;
}

// Sequential 64 KiB reads through the whole file, as an archive's members are read.
void read_ranges(benchmark::State& state, const Bytes& image) {
  // The image's size in the name keeps the containers' files apart, as long as their sizes differ.
  const auto path = temp().write("movie." + std::to_string(image.size()), image);
  auto disc = gcdisc::GcDisc::open(path);
  if (!disc) {
    state.SkipWithError(disc.error().to_string().c_str());
    return;
  }
  // The disc is opened once, before the loop, so the rate covers the reads and not the opening.
  std::uint64_t at = 0;
  for (auto _ : state) {
    auto bytes = disc->read_range("/movies/intro.thp", at, kRead);
    if (!bytes) {
      state.SkipWithError(bytes.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(bytes->data());
    // The last read starts at 33,488,896 and ends exactly at the file's end; the next position
    // wraps to 0, so no read is cut short.
    at = (at + kRead) % kMovie;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRead));
}

void BM_ReadRangePlain(benchmark::State& state) { read_ranges(state, movie_disc().bytes); }
void BM_ReadRangeCiso(benchmark::State& state) {
  // Static because the benchmark library may call this function several times while it settles on
  // an iteration count; the image is converted only once.
  static const Bytes image = kovo_testkit::ciso(movie_disc().bytes, 2u << 20);
  read_ranges(state, image);
}
void BM_ReadRangeRvzZstd(benchmark::State& state) {
  // Level 3 is also what BM_ZstdAloneSameGroups compresses with; change both together or the two
  // rates no longer compare.
  static const Bytes image =
      kovo_testkit::wia(movie_disc(), {.rvz = true, .method = kovo_testkit::kZstd, .level = 3});
  read_ranges(state, image);
}
BENCHMARK(BM_ReadRangePlain);
BENCHMARK(BM_ReadRangeCiso);
BENCHMARK(BM_ReadRangeRvzZstd);

// zstd alone on the bytes of the RVZ groups: each 2 MiB chunk of the disc compressed on its own,
// decompressed one after another.
void BM_ZstdAloneSameGroups(benchmark::State& state) {
  const Bytes& disc = movie_disc().bytes;
  constexpr std::size_t kChunk = 2u << 20;
  std::vector<Bytes> chunks;
  // A tail shorter than a chunk is dropped, so out always has the right size. The 32 MiB movie
  // alone gives at least 16 chunks, which keeps the modulo below from dividing by zero.
  for (std::size_t at = 0; at + kChunk <= disc.size(); at += kChunk) {
    chunks.push_back(kovo_testkit::compress(kovo_testkit::kZstd, std::span(disc).subspan(at, kChunk), 3));
  }
  // One context serves all the passes, so creating it is not part of the time.
  ZSTD_DCtx* context = ZSTD_createDCtx();
  Bytes out(kChunk);
  std::size_t next = 0;
  for (auto _ : state) {
    const Bytes& c = chunks[next];
    benchmark::DoNotOptimize(ZSTD_decompressDCtx(context, out.data(), out.size(), c.data(), c.size()));
    next = (next + 1) % chunks.size();
  }
  ZSTD_freeDCtx(context);
  // Counts decompressed bytes, as read_ranges does, not the compressed input.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunk));
}
BENCHMARK(BM_ZstdAloneSameGroups);

// ---- texture sheets ----

void BM_GshDecode(benchmark::State& state) {
  const auto format = static_cast<std::uint8_t>(state.range(0));
  constexpr std::uint32_t kSide = 1024;
  // The data's size follows the format: 4 bytes a pixel make 4 MiB, 1 byte makes 1 MiB, and the
  // last case, half a byte, makes 512 KiB. A format added to the arguments below needs its own
  // case here unless it also takes half a byte.
  Bytes pixels = kovo_testkit::gcn_pattern(format == gsh::kFormatRgba8 ? kSide * kSide * 4
                                           : format == gsh::kFormatC8  ? kSide * kSide
                                                                       : kSide * kSide / 2,
                                           5);
  std::vector<kovo_testkit::ShpgBlock> blocks = {kovo_testkit::shpg_picture(format, kSide, kSide, pixels)};
  if (format == gsh::kFormatC8) {
    // The picture's 16-byte header plus its 1 MiB of indices: the palette block pushed below
    // follows 1,048,592 bytes after the picture's start.
    blocks[0].distance = static_cast<std::uint32_t>(16 + pixels.size());
    std::vector<std::uint16_t> palette(256);
    // The largest product is 255 * 97 = 24,735, below 0x8000, so the top bit comes from the OR
    // alone, the cast loses nothing and the 256 entries all differ.
    for (std::size_t i = 0; i < palette.size(); ++i)
      palette[i] = static_cast<std::uint16_t>(0x8000 | (i * 97));
    blocks.push_back(kovo_testkit::shpg_palette(16, 16, palette));
  }
  const Bytes sheet = kovo_testkit::shpg_sheet({{"pic_", blocks}});
  for (auto _ : state) {
    auto s = gsh::parse(sheet);
    if (!s) {
      state.SkipWithError(s.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(s->textures.front().rgba.data());
  }
  state.counters["MPixel/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSide * kSide / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GshDecode)
    ->Arg(gsh::kFormatRgba8)
    ->Arg(gsh::kFormatC8)
    ->Arg(gsh::kFormatCmpr)
    ->Unit(benchmark::kMillisecond);

// ---- model objects ----

// `lists` batches of the third title, each a strip over its own `vertices` vertices.
Bytes model_object(std::uint32_t lists, std::uint32_t vertices) {
  kovo_testkit::GcModelWriter m;
  m.symbol("__Model:::body", m.text("body"));
  std::vector<float> xyz;
  std::vector<std::int16_t> normals, uvs;
  for (std::uint32_t i = 0; i < vertices; ++i) {
    xyz.insert(xyz.end(), {static_cast<float>(i), static_cast<float>(i % 7), 0.5f});
    normals.insert(normals.end(), {0, 100, static_cast<std::int16_t>(i % 50)});
    // The negation is done unsigned and the cast brings it back into range: for i = 3,
    // 4,294,967,293 becomes -3.
    uvs.insert(uvs.end(), {static_cast<std::int16_t>(i), static_cast<std::int16_t>(-i)});
  }
  std::vector<std::uint32_t> arrays;
  std::vector<kovo_testkit::GcModelWriter::StreamEntry> c, n, u;
  for (std::uint32_t l = 0; l < lists; ++l) {
    // The arrays are written anew for each list, so no two lists share vertex data and the parser
    // has the full amount to read.
    const std::uint32_t p = m.floats(xyz), q = m.shorts(normals), r = m.shorts(uvs);
    arrays.push_back(p);
    // The third value is the array's size in bytes: 12 a vertex for three floats, 6 for three
    // shorts, 4 for two shorts. With 167 vertices that is 2004, 1002 and 668.
    c.push_back({l, static_cast<std::uint16_t>(vertices), vertices * 12, p});
    n.push_back({l, static_cast<std::uint16_t>(vertices), vertices * 6, q});
    u.push_back({l, static_cast<std::uint16_t>(vertices), vertices * 4, r});
  }
  m.stream_table("Coordinates", c);
  m.stream_table("Normals", n);
  m.stream_table("UV", u);
  // Stored once; all the batches point at these same eight rows.
  const auto rows =
      m.put(kovo_testkit::gx_rows(std::vector<kovo_testkit::GxRow>(8, {{{1, 0.5f}, {2, 0.5f}}})));
  for (std::uint32_t l = 0; l < lists; ++l) {
    kovo_testkit::GxPrimitive strip{0x98, {}};
    for (std::uint32_t i = 0; i < vertices; ++i) {
      const auto k = static_cast<std::uint16_t>(i);
      // The first value goes up in threes, 0, 3, ... 21, one step for each of the eight rows, and
      // starts again at vertex 8. The other three are equal because position, normal and UV of a
      // vertex sit at the same place in their arrays.
      strip.vertices.push_back({static_cast<std::uint8_t>(3 * (i % 8)), k, k, k});
    }
    // Below 256 vertices the first index fits in one byte; the benchmark's 167 vertices use 0 to
    // 166.
    const std::uint32_t list =
        m.put(kovo_testkit::gx_list({strip}, {vertices < 256 ? std::uint8_t{1} : std::uint8_t{2}, 1, 1}));
    // The list has to be stored first, since the batch holds its address. arrays[l] is the same
    // address that entry l of the Coordinates table holds, which ties the batch to its streams.
    m.v3_batch({.display_list = list,
                .coordinates = arrays[l],
                .texture = "__QWML::TAR:::SHAPENAME=skin",
                .rows = rows,
                .row_count = 8});
  }
  return m.build().bytes;
}

void BM_ParseModel300Lists(benchmark::State& state) {
  const Bytes object = model_object(300, 167);
  std::uint32_t triangles = 0;
  for (auto _ : state) {
    auto model = qwml_gc::parse(object);
    // The mesh count is checked in every pass, so a parse that gave up on some lists is reported
    // as an error and not as a fast result.
    if (!model || model->meshes.size() != 300) {
      state.SkipWithError(model ? "not every list decoded" : model.error().to_string().c_str());
      return;
    }
    triangles = model->triangle_count;
    benchmark::DoNotOptimize(model->meshes.data());
  }
  state.counters["vertices"] = 300.0 * 167;
  state.counters["triangles"] = triangles;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * object.size()));
}
BENCHMARK(BM_ParseModel300Lists)->Unit(benchmark::kMillisecond);

// ---- hostile shapes, sized by the input's bytes ----

// FST of one chain of nested folders.
Bytes deep_folders(std::size_t bytes) {
  // An FST entry takes 12 bytes, so 64 KiB gives a chain 5461 folders deep.
  const std::uint32_t depth = static_cast<std::uint32_t>(bytes / 12);
  kovo_testkit::Writer fst;
  fst.u8(1).u24_be(0).u32_be(0).u32_be(depth + 1);
  // Folder i names i - 1 as its parent and ends, like the root, at depth + 1, so it encloses all
  // the entries after it and the nesting grows by one at each entry.
  for (std::uint32_t i = 1; i <= depth; ++i) fst.u8(1).u24_be(0).u32_be(i - 1).u32_be(depth + 1);
  // All entries use name offset 0 and share this one name. The explicit length keeps the
  // terminating zero, which a view made from the bare literal would leave out.
  fst.text(std::string_view("d\0", 2));
  return kovo_testkit::GcnWriter().fst_bytes(fst.bytes()).build().bytes;
}
void BM_HostileDeepFolders(benchmark::State& state) {
  const Bytes image = deep_folders(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // Opening takes the image over, so each pass needs a new one, and making it is timed too.
    auto i = gcn::Image::from_bytes(image);
    benchmark::DoNotOptimize(gcdisc::GcDisc::open(std::move(*i)));
  }
  // The real image size, not the requested one: the builder adds bytes of its own, and the linear
  // fit must be against what was read.
  state.SetComplexityN(static_cast<std::int64_t>(image.size()));
}

// Pictures that all point at one picture's data.
Bytes shared_sheet(std::size_t bytes) {
  // A directory entry is 8 bytes, a four-letter name and an offset, so 64 KiB holds 8192 pictures.
  const std::uint32_t pictures = static_cast<std::uint32_t>(bytes / 8);
  kovo_testkit::Writer w;
  w.text("SHPG").fill(4).u32_be(pictures).fill(4);
  // The offset, 16 bytes of header plus the whole directory, is the same in each entry: 65,552 for
  // 8192 pictures.
  for (std::uint32_t i = 0; i < pictures; ++i) w.text("pic_").u32_be(16 + 8 * pictures);
  // The only picture: a 16-byte header and 2048 bytes for 64 x 64 pixels. Decoded to RGBA once per
  // entry, it would turn a 64 KiB directory into 128 MiB.
  w.u8(0x1E).u24_be(0).u16_be(64).u16_be(64).fill(8).fill(64 * 64 / 2);
  return w.bytes();
}
void BM_HostileSharedSheetData(benchmark::State& state) {
  const Bytes sheet = shared_sheet(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(gsh::parse(sheet));
  state.SetComplexityN(static_cast<std::int64_t>(sheet.size()));
}

// Stream tables 16 bytes apart reading one another's entries.
Bytes overlapping_tables(std::size_t bytes) {
  const std::uint32_t tables = static_cast<std::uint32_t>(bytes / 16);
  kovo_testkit::GcModelWriter m;
  const std::uint32_t name = m.text("Coordinates");
  // The region ends with 16 spare zero bytes after the last table. A reader that walked from each
  // table to the end would take about 8.4 million steps for the 4096 tables of 64 KiB, and four
  // times that for twice the bytes.
  const std::uint32_t base = m.zeros(16 * tables + 16);
  for (std::uint32_t i = 0; i < tables; ++i) {
    m.pointer(base + 16 * i, name);
    m.pointer(base + 16 * i + 4, 0x100000);
  }
  return m.build().bytes;
}
// Batch slots at every primitive of one long display list.
Bytes overlapping_lists(std::size_t bytes) {
  // 42 bytes are reckoned per primitive, 18 of them in the display list: an opcode, a two-byte
  // count and three vertices of 5 bytes. 64 KiB gives 1560 primitives.
  const std::uint32_t primitives = static_cast<std::uint32_t>(bytes / 42);
  kovo_testkit::GcModelWriter m;
  // Four vertices in each array, which match the byte sizes in the tables below (48, 24 and 16);
  // the triangle uses the first three.
  const std::uint32_t xyz = m.floats(std::vector<float>(12, 1));
  const std::uint32_t normals = m.shorts(std::vector<std::int16_t>(12, 1));
  const std::uint32_t uvs = m.shorts(std::vector<std::int16_t>(8, 1));
  m.stream_table("Coordinates", {{0, 4, 48, xyz}});
  m.stream_table("Normals", {{0, 4, 24, normals}});
  m.stream_table("UV", {{0, 4, 16, uvs}});
  const kovo_testkit::GxPrimitive triangle{0x90, {{0, 0, 0, 0}, {0, 1, 1, 1}, {0, 2, 2, 2}}};
  const std::uint32_t list =
      m.put(kovo_testkit::gx_list(std::vector<kovo_testkit::GxPrimitive>(primitives, triangle)));
  // Batch i starts 18 * i bytes into the list, exactly on primitive i, and from there the list
  // runs on to its end. Decoding each batch in full would take 1,217,580 triangles for 1560
  // primitives. The step must change if the vertex layout does.
  for (std::uint32_t i = 0; i < primitives; ++i)
    m.v3_batch({.display_list = list + 18 * i, .coordinates = xyz});
  return m.build().bytes;
}
// First-title records all on one position array.
Bytes shared_positions(std::size_t bytes) {
  kovo_testkit::GcModelWriter m;
  m.symbol("__Model::x", m.text("m"));
  // Vertices and records both grow with the size: 64 KiB gives 2048 vertices and 512 records.
  // Converting the whole array for each record would cost about a million vertices, and four times
  // as many at 128 KiB.
  const auto vertices = static_cast<std::uint32_t>(bytes / 32);
  const std::uint32_t positions = m.shorts(std::vector<std::int16_t>(3 * vertices, 7));
  const std::uint32_t normals = m.put(Bytes(3 * vertices, 1));
  const std::uint32_t uvs = m.shorts(std::vector<std::int16_t>(2 * vertices, 1));
  const kovo_testkit::GxPrimitive triangle{0x90, {{0, 0, 0, 0}, {0, 1, 1, 1}, {0, 2, 2, 2}}};
  for (std::size_t i = 0; i < bytes / 128; ++i) {
    kovo_testkit::GcModelWriter::V1Record r;
    // The record claims the full arrays although its one triangle uses only vertices 0 to 2.
    r.counts = {vertices, vertices, vertices};
    r.positions = positions;
    r.normals = normals;
    r.uvs = uvs;
    r.display_list = m.put(kovo_testkit::gx_list({triangle}, {2, 2, 2}, false));
    m.v1_record(r);
  }
  return m.build().bytes;
}
// The shape is a template argument so that each one is a benchmark function of its own, registered
// under its own name.
template <Bytes (*Shape)(std::size_t)>
void BM_HostileModel(benchmark::State& state) {
  const Bytes object = Shape(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qwml_gc::parse(object));
  state.SetComplexityN(static_cast<std::int64_t>(object.size()));
}

// RVZ groups that each decompress past their 2 MiB: bzip2 data of 8 MiB (a noisy head, then
// zeros) of about 2 KiB in every group, as many groups as the size asks.
Bytes bombs(std::size_t bytes) {
  // Compressing 8 MiB is done once and the result reused for all sizes.
  static const Bytes bomb = [] {
    Bytes plain(std::size_t{8} << 20, 0);
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < 1500; ++i) {
      x = x * 1103515245u + 12345u;
      // Takes bits 23 to 30, since the low bits of such a generator repeat after short periods and
      // would compress too well.
      plain[i] = static_cast<std::uint8_t>(x >> 23);
    }
    return kovo_testkit::compress(kovo_testkit::kBzip2, plain, 1);
  }();
  // At least two groups, because group 0 is left as it is and the reads below start at group 1. At
  // about 2 KiB a group, 64 KiB asks for some 32.
  const std::uint64_t groups = std::max<std::uint64_t>(2, bytes / bomb.size());
  kovo_testkit::WiaOptions o{.rvz = true, .method = kovo_testkit::kBzip2, .disc_size = groups * (2u << 20)};
  o.rewrite = [&](std::size_t g, Bytes stored) { return g == 0 ? stored : bomb; };
  return kovo_testkit::wia(kovo_testkit::GcnWriter().build().bytes, o);
}
void BM_HostileDecompressionBombs(benchmark::State& state) {
  const Bytes file = bombs(static_cast<std::size_t>(state.range(0)));
  // Tried once on the same bytes, so that the timed loop can use its image without checking.
  if (auto probe = gcn::Image::from_bytes(file); !probe) {
    state.SkipWithError(probe.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    // A new image in each pass, so that no group decompressed in an earlier pass can answer a
    // read.
    auto image = gcn::Image::from_bytes(file);
    Bytes one(1);
    // One byte from the start of each group after the first is enough to make the reader deal with
    // that group's data.
    for (std::uint64_t at = 2u << 20; at < image->size(); at += 2u << 20)
      benchmark::DoNotOptimize(image->read(at, one));
  }
  state.SetComplexityN(static_cast<std::int64_t>(file.size()));
}

// Five sizes, doubling from 64 KiB to 1 MiB. The fit is fixed to linear rather than chosen by the
// library, so a reader that grows faster shows up as a large RMS error.
#define HOSTILE(f)                \
  BENCHMARK(f)                    \
      ->RangeMultiplier(2)        \
      ->Range(64 << 10, 1 << 20)  \
      ->Complexity(benchmark::oN) \
      ->Unit(benchmark::kMillisecond)
HOSTILE(BM_HostileDeepFolders);
HOSTILE(BM_HostileSharedSheetData);
HOSTILE(BM_HostileModel<overlapping_tables>);
HOSTILE(BM_HostileModel<overlapping_lists>);
HOSTILE(BM_HostileModel<shared_positions>);
HOSTILE(BM_HostileDecompressionBombs);

}  // namespace
