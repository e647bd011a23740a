/*
 * One plain sample disc is wrapped in each supported container by the testkit writers, and the
 * tests check that the library unwraps it to the same bytes. Data runs from raw bytes through
 * gcn::Image::from_bytes, which recognises the format and serves reads by offset, into
 * gcdisc::GcDisc::open, which takes the image over and finds files by path. Raw reads on an image
 * therefore have to come before it is moved into a disc. The other tests damage or mislabel a
 * container, or limit the memory a read may use, and expect an exact message or a failed read. The
 * padding generator is tested on its own against a second implementation written here.
 */
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kovo_assets/disc/gcdisc.hpp"
#include "kovo_assets/gamecube/gcn/disc.hpp"
#include "kovo_assets/gamecube/gcn/image.hpp"
#include "kovo_assets/gamecube/gcn/junk.hpp"
#include "testkit/bytes/writer.hpp"
#include "testkit/gamecube/gcn_writer.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/meter/alloc_meter.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <gtest/gtest.h>

namespace gcn_image_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::GcnDisc;
using kovo_testkit::WiaOptions;
using Bytes = std::vector<std::uint8_t>;

// Builds the sample on first use and shares it for the rest of the run. It is handed out as const,
// so a test that wants damage has to work on the copy a container writer returns.
const GcnDisc& sample() {
  static const GcnDisc disc = kovo_testkit::sample_gcn_disc().build();
  return disc;
}

// The message a refused image opens with, as the disc reader above reports it.
std::string refusal(Bytes bytes) {
  // An image can be turned down at two stages: here while the container is recognised, or below
  // while the disc's own tables are read. reader_error gives the first kind the same wrapping as
  // the second, so one expected prefix fits both.
  auto image = gcn::Image::from_bytes(std::move(bytes));
  if (!image) return gcdisc::reader_error(image.error()).to_string();
  auto disc = gcdisc::GcDisc::open(std::move(*image));
  return disc ? std::string("opened") : disc.error().to_string();
}

// For images that must open; use refusal() for the others. The check is EXPECT because ASSERT
// cannot be used in a function that returns a value.
gcn::Image image_of(Bytes bytes) {
  auto image = gcn::Image::from_bytes(std::move(bytes));
  EXPECT_TRUE(image) << image.error().message();
  return std::move(*image);
}

// ---- the padding generator, transcribed from the published description ----------------------

// Generates `count` bytes of padding for `seed` starting at the beginning of a 32 KiB block, by
// the description's own steps: fill 521 words, advance four times, then emit 521 words and
// advance again, each word as the bytes w >> 24, w >> 18, w >> 8, w.
Bytes reference_padding(const kovo_testkit::JunkSeed& seed, std::size_t count) {
  // The whole state is these 521 words, or 2084 bytes of output for each pass.
  std::uint32_t w[521];
  for (int i = 0; i < 17; ++i) w[i] = seed[i];
  // Each new word mixes the words 17, 16 and 1 places before it, so the loop has to run upwards
  // from the 17 seed words.
  for (int i = 17; i < 521; ++i) w[i] = (w[i - 17] << 23) ^ (w[i - 16] >> 9) ^ w[i - 1];
  // The order of the two loops matters. The first mixes the old last 32 words into the first 32,
  // and the second then uses those new values: w[32] takes the w[0] that was just changed.
  // Swapping the loops, or working from a copy of the old state, gives another sequence.
  const auto advance = [&] {
    for (int i = 0; i < 32; ++i) w[i] ^= w[i + 489];
    for (int i = 32; i < 521; ++i) w[i] ^= w[i - 32];
  };
  for (int k = 0; k < 4; ++k) advance();
  Bytes out;
  while (out.size() < count) {
    for (int i = 0; i < 521 && out.size() < count; ++i) {
      // The second byte is shifted by 18, not 16. The word 0x12345678 gives 12 8D 56 78, where a
      // plain big-endian store would give 12 34 56 78.
      const std::uint8_t word[4] = {static_cast<std::uint8_t>(w[i] >> 24),
                                    static_cast<std::uint8_t>(w[i] >> 18),
                                    static_cast<std::uint8_t>(w[i] >> 8), static_cast<std::uint8_t>(w[i])};
      for (int b = 0; b < 4 && out.size() < count; ++b) out.push_back(word[b]);
    }
    advance();
  }
  return out;
}

kovo_testkit::JunkSeed test_seed() {
  kovo_testkit::JunkSeed seed{};
  // The product is taken before the exclusive or. All of it is unsigned 32-bit arithmetic, so
  // overflow wraps in a defined way; for i = 16 the shifted term drops out entirely.
  for (std::uint32_t i = 0; i < 17; ++i) seed[i] = 0x9E3779B9u * (i + 1) ^ (i << 28);
  return seed;
}

TEST(GcnJunk, MatchesThePublishedGenerator) {
  const kovo_testkit::JunkSeed seed = test_seed();
  // That is 6352 bytes: three full passes of 2084 bytes and 100 bytes of a fourth, so the end of
  // the comparison depends on the state having been advanced correctly between passes.
  const Bytes reference = reference_padding(seed, 3 * 521 * 4 + 100);  // past two re-advances
  Bytes first(reference.size());
  gcn::Junk(seed).fill(first);
  EXPECT_EQ(first, reference);
  // 0x1234 bytes into the fourth 32 KiB block of the disc: the block's output, its head dropped.
  const Bytes block = reference_padding(seed, 0x8000);
  // Padding restarts with its seed at each 32 KiB block, so the reference covers one block and the
  // request stops exactly at that block's end: 0x8000 - 0x1234 = 0x6DCC bytes.
  Bytes inside(0x8000 - 0x1234);
  gcn::junk_at(seed, 3 * 0x8000 + 0x1234, inside);
  EXPECT_EQ(inside, Bytes(block.begin() + 0x1234, block.end()));
}

// ---- containers ------------------------------------------------------------------------------

struct Container {
  // `name` labels failures, and `format` is what Image::format() has to report for `bytes`.
  std::string name;
  Bytes bytes;
  gcn::Format format;
};

// Packs the same disc in twenty ways. The WIA and RVZ method lists differ: purge appears under WIA
// alone, because RVZ refuses it, as the refusal test below checks.
std::vector<Container> containers() {
  const GcnDisc& d = sample();
  std::vector<Container> out;
  out.push_back({"plain", d.bytes, gcn::Format::Plain});
  out.push_back({"CISO 32 KiB", kovo_testkit::ciso(d.bytes), gcn::Format::Ciso});
  out.push_back({"CISO 2 MiB", kovo_testkit::ciso(d.bytes, 2u << 20), gcn::Format::Ciso});
  const std::pair<const char*, std::uint32_t> wia_methods[] = {{"none", kovo_testkit::kStored},
                                                               {"purge", kovo_testkit::kPurge},
                                                               {"bzip2", kovo_testkit::kBzip2},
                                                               {"LZMA", kovo_testkit::kLzma},
                                                               {"LZMA2", kovo_testkit::kLzma2}};
  for (const auto& [name, method] : wia_methods) {
    out.push_back(
        {std::string("WIA ") + name, kovo_testkit::wia(d, {.method = method, .level = 1}), gcn::Format::Wia});
  }
  const std::pair<const char*, std::uint32_t> rvz_methods[] = {{"none", kovo_testkit::kStored},
                                                               {"bzip2", kovo_testkit::kBzip2},
                                                               {"LZMA", kovo_testkit::kLzma},
                                                               {"LZMA2", kovo_testkit::kLzma2},
                                                               {"zstd", kovo_testkit::kZstd}};
  for (const auto& [name, method] : rvz_methods) {
    // The small and the large chunk size both have to work in RVZ. 32 KiB splits the sample into
    // many groups, while at 2 MiB a single group covers most reads. WIA refuses the small one.
    for (std::uint32_t chunk : {0x8000u, 0x200000u}) {
      out.push_back({fmt::format("RVZ {} {:#x}", name, chunk),
                     kovo_testkit::wia(d, {.rvz = true, .method = method, .chunk_size = chunk, .level = 1}),
                     gcn::Format::Rvz});
    }
  }
  // The header names zstd while the groups hold plain bytes, so the reader has to decide group by
  // group whether to decompress.
  out.push_back(
      {"RVZ zstd groups stored as they are",
       kovo_testkit::wia(
           d, {.rvz = true, .method = kovo_testkit::kZstd, .chunk_size = 0x8000, .store_as_is = true}),
       gcn::Format::Rvz});
  out.push_back({"WIA 4 MiB chunks",
                 kovo_testkit::wia(d, {.method = kovo_testkit::kLzma2, .chunk_size = 4u << 20, .level = 1}),
                 gcn::Format::Wia});
  return out;
}

TEST(GcnImage, EveryContainerReadsBackThePlainDisc) {
  const GcnDisc& plain = sample();
  // The sample has what the containers must get right: padding at and off 32 KiB boundaries,
  // runs of zero blocks, and more than one group at 2 MiB.
  ASSERT_EQ(plain.junk.size(), 2u);
  ASSERT_EQ(plain.junk[0].offset % 0x8000, 0u);
  ASSERT_EQ(plain.junk[1].offset % 0x8000, 0x1234u);
  ASSERT_GT(plain.bytes.size(), 2u << 20);
  // Taken by non-const reference because the bytes are moved into the image; the name and the
  // format stay valid for the checks that follow.
  for (Container& c : containers()) {
    SCOPED_TRACE(c.name);
    gcn::Image image = image_of(std::move(c.bytes));
    EXPECT_EQ(image.format(), c.format);
    // A container may report more than the plain disc holds, so the size is only bounded from
    // below and the comparisons stay within the plain disc's length.
    EXPECT_GE(image.size(), plain.bytes.size());
    // The whole disc, then small reads across group and block edges, served from the cache.
    Bytes all(plain.bytes.size());
    ASSERT_TRUE(image.read(0, all));
    EXPECT_TRUE(all == plain.bytes);
    // Each piece of 0x40 bytes straddles an edge: 0x7FF0 crosses the 32 KiB boundary at 0x8000,
    // 0x1FFFF0 crosses the 2 MiB boundary at 0x200000, and the last starts three bytes before
    // padding that begins in the middle of a block.
    for (std::uint64_t at : {std::uint64_t{0x7FF0}, std::uint64_t{0x1FFFF0}, plain.junk[1].offset - 3}) {
      Bytes piece(0x40);
      ASSERT_TRUE(image.read(at, piece));
      EXPECT_TRUE(
          std::equal(piece.begin(), piece.end(), plain.bytes.begin() + static_cast<std::ptrdiff_t>(at)))
          << at;
    }

    auto disc = gcdisc::GcDisc::open(std::move(image));
    ASSERT_TRUE(disc) << disc.error().to_string();
    EXPECT_EQ(disc->game_id(), "GW4E69");
    EXPECT_EQ(disc->title(), "Kovo Street Three");
    // By path: of the two files at "dup.bin" the later is read.
    std::map<std::string, kovo_testkit::GcnPlaced> by_path;
    // insert_or_assign lets a later file replace an earlier one of the same path, which matches
    // the reader. With insert or emplace the earlier one would stay and its bytes would be
    // compared with the wrong file.
    for (const kovo_testkit::GcnPlaced& f : plain.files) by_path.insert_or_assign(f.path, f);
    for (const auto& [path, f] : by_path) {
      auto bytes = disc->read("/" + f.path);
      ASSERT_TRUE(bytes) << f.path;
      // The length has to be settled first: std::equal with three iterators walks the plain disc
      // for as many bytes as were read, whatever the file's real length.
      ASSERT_EQ(bytes->size(), f.length) << f.path;
      EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(),
                             plain.bytes.begin() + static_cast<std::ptrdiff_t>(f.offset)))
          << f.path;
    }
    auto dol = disc->main_dol();
    ASSERT_TRUE(dol) << dol.error().to_string();
    EXPECT_EQ(*dol, Bytes(plain.bytes.begin() + plain.dol_offset,
                          plain.bytes.begin() + plain.dol_offset + plain.dol_size));
  }
}

TEST(GcnImage, RefusesOtherDiscsAndDamagedContainers) {
  const GcnDisc& d = sample();
  // The word at 0x18 marks a Wii disc, and the one at 0x1C is cleared so that the header does not
  // pass for a GameCube disc as well.
  Bytes wii = kovo_testkit::GcnWriter().header_word(0x18, 0x5D1C9EA3).header_word(0x1C, 0).build().bytes;
  Bytes gcz = kovo_testkit::Writer().u32_le(0xB10BC001).fill(0x40).bytes();
  Bytes cut_ciso = kovo_testkit::ciso(d.bytes);
  cut_ciso.resize(cut_ciso.size() - 1);
  // The block map starts at byte 8 and holds one byte per block, 1 for a block that is stored. The
  // file needs its 0x8000-byte head and those blocks: with 10 present that is 11 * 0x8000 =
  // 0x58000 bytes, and the cut file holds 0x57FFF.
  const auto present = std::count(cut_ciso.begin() + 8, cut_ciso.begin() + 0x8000, 1);
  Bytes small_blocks = kovo_testkit::ciso(d.bytes);
  // The block size is a little-endian word at byte 4, so changing byte 5 from 0x80 to 0x40 halves
  // it.
  small_blocks[5] = 0x40;  // 0x4000-byte blocks
  Bytes head_hash = kovo_testkit::wia(d, {.method = kovo_testkit::kStored});
  head_hash[0x2C + 7] ^= 1;  // the file size, covered by the head's hash
  Bytes disc_hash = kovo_testkit::wia(d, {.method = kovo_testkit::kStored});
  // The disc struct starts at 0x48, its header copy 0x10 further on and the title 0x20 into that,
  // so the flipped byte is at 0x78. A title may hold any text, which leaves the hash as the only
  // check that can object.
  disc_hash[0x48 + 0x10 + 0x20] ^= 1;  // the title inside the disc struct's copy of the header
  struct Case {
    const char* what;
    Bytes bytes;
    std::string message;
  };
  // Every message is compared in full, numbers included. The chunk sizes sit next to ones that are
  // accepted elsewhere in these tests: 32 KiB is fine for RVZ but not for WIA, and 16 KiB is one
  // step below RVZ's 32 KiB.
  const Case cases[] = {
      {"a Wii disc", wii, "Wii discs are not supported"},
      {"a Wii disc in a WIA file", kovo_testkit::wia(wii, {}), "Wii discs are not supported"},
      {"a GCZ image", gcz, "GCZ images are not supported"},
      {"no disc at all", kovo_testkit::Writer().text("PK\x03\x04").fill(0x500).bytes(),
       "not a GameCube disc image"},
      {"an empty file", {}, "not a GameCube disc image"},
      {"a cut CISO", cut_ciso,
       fmt::format("CISO image cut short: {} blocks need {:#x} bytes, the file holds {:#x}", present,
                   0x8000 * (present + 1), cut_ciso.size())},
      {"CISO blocks of 16 KiB", small_blocks, "CISO block size 0x4000 outside 32 KiB to 16 MiB"},
      {"a WIA with a wrong head hash", head_hash, "WIA file head fails its hash"},
      {"a WIA with a wrong disc hash", disc_hash, "WIA disc struct fails its hash"},
      {"WIA chunks of 32 KiB", kovo_testkit::wia(d, {.chunk_size = 0x8000}),
       "WIA chunk size 0x8000 not allowed"},
      {"RVZ chunks of 16 KiB", kovo_testkit::wia(d, {.rvz = true, .chunk_size = 0x4000}),
       "RVZ chunk size 0x4000 not allowed"},
      {"RVZ chunks of 3 MiB", kovo_testkit::wia(d, {.rvz = true, .chunk_size = 3u << 20}),
       "RVZ chunk size 0x300000 not allowed"},
      {"purge in RVZ", kovo_testkit::wia(d, {.rvz = true, .method = kovo_testkit::kPurge}),
       "RVZ compression method 1 unknown"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal(c.bytes), "unexpected data: GameCube disc: " + c.message) << c.what;
}

TEST(GcnImage, OpensRegularFilesOnly) {
  kovo_testkit::TempDir dir;
  const auto rvz =
      dir.write("disc.rvz", kovo_testkit::wia(sample(), {.rvz = true, .method = kovo_testkit::kZstd}));
  auto disc = gcdisc::GcDisc::open(rvz);
  ASSERT_TRUE(disc) << disc.error().to_string();
  // Reads four bytes out of the middle of the compressed disc, which shows that opening by path
  // gives the same view as opening from memory.
  auto member = disc->read_range("/xf/player.viv", 0, 4);
  ASSERT_TRUE(member);
  EXPECT_EQ(std::string(member->begin(), member->end()), "BIGF");
  const auto plain = dir.write("disc.iso", sample().bytes);
  EXPECT_TRUE(gcdisc::GcDisc::open(plain));

  const auto missing = gcdisc::GcDisc::open(dir.path() / "none.iso");
  ASSERT_FALSE(missing);
  // rfind with position 0 is a starts-with test. Only the fixed opening is compared, since the
  // rest names a temporary path.
  EXPECT_EQ(missing.error().message().rfind("GameCube disc: cannot open ", 0), 0u)
      << missing.error().message();
  // Some platforms let a folder be opened like a file and fail only at the first read, so a folder
  // gets a message of its own.
  const auto folder = gcdisc::GcDisc::open(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message(), "GameCube disc: " + dir.path().string() + " is not a regular file");
}

TEST(GcnImage, ChecksReadsAgainstTheDisc) {
  gcn::Image image = image_of(kovo_testkit::wia(sample(), {.rvz = true, .method = kovo_testkit::kZstd}));
  const std::uint64_t size = image.size();
  Bytes two(2);
  // A read may end exactly at the end of the disc; the next one, a byte longer from the same
  // offset, may not.
  EXPECT_TRUE(image.read(size - 2, two));
  Bytes three(3);
  EXPECT_EQ(image.read(size - 2, three).error().message(),
            fmt::format("read of 3 bytes at {:#x} past the end of the disc ({:#x})", size - 2, size));
  // Offset plus length wraps round to 1 in 64 bits here, so a check that simply adds them would
  // let this read through.
  EXPECT_EQ(image.read(~std::uint64_t{0}, two).error().message(),
            fmt::format("read of 2 bytes at 0xffffffffffffffff past the end of the disc ({:#x})", size));
}

TEST(GcnImage, DamagedGroupFailsItsReadsOnly) {
  const GcnDisc& d = sample();
  // Group 0 holds the header: nothing opens.
  WiaOptions options{.rvz = true, .method = kovo_testkit::kZstd, .chunk_size = 0x8000};
  // The garbage keeps the stored length, so the container's own tables still agree and only the
  // group's content is wrong.
  options.rewrite = [](std::size_t g, Bytes stored) { return g == 0 ? Bytes(stored.size(), 0x5A) : stored; };
  // image_of expects the container itself to open. Groups are decoded on demand, so the damage
  // shows only once GcDisc asks for the header.
  auto disc = gcdisc::GcDisc::open(image_of(kovo_testkit::wia(d, options)));
  ASSERT_FALSE(disc);
  EXPECT_EQ(disc.error().message().rfind("GameCube disc: RVZ group ", 0), 0u) << disc.error().message();

  // A group in the middle of one file: that file fails, the others read.
  const auto movie =
      std::find_if(d.files.begin(), d.files.end(), [](const auto& f) { return f.path == "movies/big.thp"; });
  ASSERT_NE(movie, d.files.end());
  // With 32 KiB chunks a group's number is its disc offset divided by 0x8000. The target lies 1
  // MiB into the file: a file at 0x48000 would give 0x148000 / 0x8000 = group 41.
  options.rewrite = [&](std::size_t g, Bytes stored) {
    return g == (movie->offset + 0x100000) / 0x8000 ? Bytes(stored.size(), 0x5A) : stored;
  };
  auto damaged = gcdisc::GcDisc::open(image_of(kovo_testkit::wia(d, options)));
  ASSERT_TRUE(damaged) << damaged.error().to_string();
  auto bad = damaged->read("/movies/big.thp");
  ASSERT_FALSE(bad);
  // A group that fails to decode during a read counts as an I/O error, unlike the refusals above,
  // which are reported as unexpected data.
  EXPECT_EQ(bad.error().kind(), error::Error::Kind::Io);
  EXPECT_TRUE(damaged->read("/a/b/c/d/deep.bin"));  // the disc stays usable
}

TEST(GcnImage, ReadsOfOneGroupDecompressItOnce) {
  gcn::Image image = image_of(kovo_testkit::wia(sample(), {.rvz = true, .method = kovo_testkit::kZstd}));
  Bytes piece(64);
  // This first read pays for decompressing the group, so it has to come before the meter starts.
  ASSERT_TRUE(image.read(0x100000, piece));
  kovo_testkit::Meter meter;
  // Sixty small reads between 1 MiB and 0x1F0000. The limit below applies to everything they
  // allocate together, which leaves no room for a second decompression.
  for (std::uint64_t at = 0x100000; at < 0x1F0000; at += 0x4000) ASSERT_TRUE(image.read(at, piece));
  EXPECT_LT(meter.total(), std::size_t{64} << 10);  // no group was decompressed again
}

// Groups whose data decompresses far past their size: each decoder stops at the group's size.
TEST(GcnBoundedWork, DecompressionBombsStopAtTheGroupSize) {
  const GcnDisc& d = sample();
  // Eight MiB of zeros shrink to very little under each of these methods, yet claim far more than
  // any group here may hold.
  const Bytes zeros(std::size_t{8} << 20, 0);
  struct Case {
    const char* what;
    WiaOptions options;
  };
  Case cases[] = {
      {"zstd", {.rvz = true, .method = kovo_testkit::kZstd, .chunk_size = 0x8000}},
      {"bzip2", {.rvz = true, .method = kovo_testkit::kBzip2, .chunk_size = 0x8000}},
      {"LZMA2", {.method = kovo_testkit::kLzma2}},
      {"LZMA", {.method = kovo_testkit::kLzma}},
  };
  for (Case& c : cases) {
    const Bytes bomb = kovo_testkit::compress(c.options.method, zeros, 1);
    // The lambda refers to this pass's `bomb`, so the container has to be written before the pass
    // ends. Only group 1 is replaced; group 0 stays intact and the image still opens.
    c.options.rewrite = [&](std::size_t g, Bytes stored) { return g == 1 ? bomb : stored; };
    auto image = gcn::Image::from_bytes(kovo_testkit::wia(d, c.options));
    ASSERT_TRUE(image) << c.what;
    Bytes piece(16);
    // Sixteen bytes past one chunk size falls inside group 1, at 0x8010 for 32 KiB chunks. Opening
    // is left out of the measurement, so the figures belong to this one read.
    const auto run =
        kovo_testkit::measure(bomb.size(), [&] { return image->read(c.options.chunk_size + 0x10, piece); });
    kovo_testkit::expect_bounded_work(run, c.what);
    // The group's output and its stored bytes, nothing in proportion to what the data claims.
    EXPECT_LE(run.peak, kovo_testkit::budget(bomb.size(), 4, 3 * c.options.chunk_size)) << c.what;
    // The read has to fail: output that runs past the group's size is an error and is not quietly
    // cut to fit.
    if (run.result) {
      EXPECT_FALSE(*run.result) << c.what;
    }
  }
}

}  // namespace
}  // namespace gcn_image_test
