#include "testkit/gamecube/gcn_hostile.hpp"

#include <algorithm>
#include <memory>
#include <span>

#include "kovo_assets/gamecube/gcn/image.hpp"
#include "testkit/bytes/writer.hpp"

#include <fmt/format.h>

namespace kovo_testkit {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kSmallChunk = 0x8000;
constexpr std::uint32_t kFstMax = 16u << 20;
constexpr std::uint32_t kDolMax = 32u << 20;

struct Container {
  std::string name;
  bool ciso = false;
  WiaOptions wia;
  std::uint32_t declared = 0x50000000;  // the table's declared length, inside the disc
};

std::vector<Container> containers() {
  const std::uint64_t disc = kovo_assets::gcn::kMaxDiscSize;
  // Groups stored as they are keep their records as they are too: 2048 of them for 64 MiB.
  constexpr std::uint32_t kStoredDisc = 64u << 20;
  return {
      {"CISO", true, {}, 0x30000000},
      {"WIA purge", false, {.method = kPurge, .disc_size = disc}},
      {"WIA LZMA2", false, {.method = kLzma2, .level = 1, .disc_size = disc}},
      {"RVZ zstd", false, {.rvz = true, .method = kZstd, .chunk_size = kSmallChunk, .disc_size = disc}},
      {"RVZ bzip2", false, {.rvz = true, .method = kBzip2, .chunk_size = kSmallChunk, .disc_size = disc}},
      {"RVZ stored",
       false,
       {.rvz = true, .method = kStored, .chunk_size = kSmallChunk, .disc_size = kStoredDisc},
       kStoredDisc - (1u << 20)},
  };
}

Bytes contain(const Container& c, const GcnDisc& disc) {
  return c.ciso ? ciso(disc.bytes) : wia(disc, c.wia);
}

// A packed group 0 of RVZ zstd: `runs` (the packed runs) and then the rest of the chunk as
// stored bytes.
Bytes packed_head(const GcnDisc& disc, Bytes runs) {
  Bytes chunk(kSmallChunk, 0);
  std::copy_n(disc.bytes.begin(), std::min<std::size_t>(disc.bytes.size(), kSmallChunk), chunk.begin());
  std::size_t filled = 0;
  for (std::size_t at = 0; at + 4 <= runs.size();) {
    const std::uint32_t word = (std::uint32_t{runs[at]} << 24) | (std::uint32_t{runs[at + 1]} << 16) |
                               (std::uint32_t{runs[at + 2]} << 8) | runs[at + 3];
    filled += word & 0x7FFFFFFFu;
    at += 4 + ((word & 0x80000000u) ? 68 : (word & 0x7FFFFFFFu));
  }
  Writer w;
  w.raw(runs);
  w.u32_be(static_cast<std::uint32_t>(kSmallChunk - filled));
  w.raw(std::span(chunk).subspan(filled));
  Bytes inner = w.bytes();
  WiaOptions o{.rvz = true, .method = kZstd, .chunk_size = kSmallChunk};
  const Bytes stored = compress(kZstd, inner, 3);
  o.rewrite = [&](std::size_t g, Bytes bytes) { return g == 0 ? stored : bytes; };
  o.group_record = [&](std::size_t g, WiaGroupRecord& r) {
    if (g == 0) r.packed = static_cast<std::uint32_t>(inner.size());
  };
  return wia(disc, o);
}

Bytes padding_run(std::uint32_t size) {
  Writer w;
  w.u32_be(0x80000000u | size);
  for (std::uint32_t k = 0; k < 17; ++k) w.u32_be(0x01000193u * (k + 1));
  return w.bytes();
}

}  // namespace

std::vector<HostileImage> hostile_gcn_images(const GcnWriter& base, std::string_view table) {
  std::vector<HostileImage> out;
  const GcnDisc plain = base.build();

  for (const Container& c : containers()) {
    const std::uint32_t declared = c.declared;
    out.push_back({c.name + ": a whole disc declared, and a table of nearly all of it",
                   contain(c, GcnWriter(base).declared_length(table, declared).build()),
                   fmt::format("read of {:#x} bytes too large for an image file of", declared)});
    out.push_back({c.name + ": the file table at its largest",
                   contain(c, GcnWriter(base).header_word(0x428, kFstMax).build()),
                   fmt::format("file table of {} bytes too large for an image file of", kFstMax)});
    out.push_back({c.name + ": the main executable at its largest",
                   contain(c, GcnWriter(base).header_word(kGcnDolOffset + 0x90, kDolMax - 0x100).build()),
                   fmt::format("main executable of {} bytes too large for an image file of", kDolMax)});
  }

  out.push_back({"WIA LZMA2: chunks of 32 MiB",
                 wia(plain, {.method = kLzma2, .chunk_size = 32u << 20, .level = 1, .disc_size = 64u << 20}),
                 "WIA group 0 needs"});
  {
    WiaOptions o{.rvz = true, .method = kZstd, .chunk_size = kSmallChunk};
    o.group_record = [](std::size_t g, WiaGroupRecord& r) {
      if (g == 0) r = {r.offset4, 0xFFFFFFFFu, 0xFFFFFFFFu};
    };
    out.push_back({"RVZ zstd: a group record at its fields' maxima", wia(plain, o),
                   "RVZ group 0 stores 0xffffffff bytes for"});
  }
  {
    WiaOptions o{.method = kLzma2, .level = 1};
    o.group_record = [](std::size_t g, WiaGroupRecord& r) {
      if (g == 0) r.offset4 = 0xFFFFFFFFu;
    };
    out.push_back(
        {"WIA LZMA2: a group record past the end of the file", wia(plain, o), "ends before 0x3fffffffc+"});
  }
  {
    auto first = std::make_shared<WiaGroupRecord>();
    WiaOptions o{.rvz = true, .method = kZstd, .chunk_size = kSmallChunk, .disc_size = 64 * kSmallChunk};
    o.group_record = [first](std::size_t g, WiaGroupRecord& r) {
      if (g == 0) *first = r;
      r = *first;
    };
    out.push_back({"RVZ zstd: every group record pointing at the first group", wia(plain, o), ""});
  }
  {
    WiaOptions o{.method = kPurge,
                 .disc_size = 4u << 20,
                 .raw_data = {{0x80, 0x100000 - 0x80, 0, 1}, {0x200000, 0x200000, 0, 1}}};
    out.push_back({"WIA purge: two stretches of other lengths on one group record", wia(plain, o), ""});
  }
  {
    WiaOptions o{.rvz = true,
                 .method = kZstd,
                 .chunk_size = kSmallChunk,
                 .disc_size = 0x21000,
                 .raw_data = {{0x80, 2 * kSmallChunk - 0x80, 0, 2}, {0x20000, 0x1000, 1, 1}}};
    out.push_back({"RVZ zstd: two stretches of other lengths on one group record", wia(plain, o), ""});
  }
  {
    Bytes runs;
    for (int i = 0; i < 800; ++i) {
      const Bytes run = padding_run(0);
      runs.insert(runs.end(), run.begin(), run.end());
    }
    out.push_back({"RVZ zstd: a packed group of 800 empty padding runs", packed_head(plain, runs),
                   "empty padding run at 0x0"});
  }
  {
    Bytes runs;
    for (int i = 0; i < 1000; ++i) {
      const Bytes run = padding_run(1);
      runs.insert(runs.end(), run.begin(), run.end());
    }
    out.push_back({"RVZ zstd: a packed group of 1000 one-byte padding runs", packed_head(plain, runs),
                   "packed runs regenerate too much padding"});
  }
  {
    Bytes big_blocks = ciso(plain.bytes);
    big_blocks[4] = 0;
    big_blocks[5] = 0;
    big_blocks[6] = 0;
    big_blocks[7] = 1;  // 16 MiB, little-endian
    out.push_back({"CISO: blocks of 16 MiB", big_blocks, "CISO image cut short"});
  }
  {
    Writer gcz;
    gcz.u32_le(0xB10BC001).u32_le(0);
    gcz.u32_le(0xFFFFFFFF).u32_le(0xFFFFFFFF).u32_le(0x57058000).u32_le(0);  // compressed and disc sizes
    gcz.u32_le(0x8000).u32_le(0xFFFFFFFF);                                   // block size, block count
    gcz.fill(0x100);
    out.push_back({"GCZ: a head declaring a whole disc", gcz.bytes(), "GCZ images are not supported"});
  }
  return out;
}

}  // namespace kovo_testkit
