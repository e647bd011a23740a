#include "testkit/gamecube/gcn_writer.hpp"

#include <algorithm>
#include <bzlib.h>
#include <cstring>
#include <lzma.h>
#include <stdexcept>
#include <zstd.h>

#include "kovo_assets/gamecube/gcn/junk.hpp"
#include "testkit/bytes/writer.hpp"
#include "testkit/disc/big_writer.hpp"

#include <openssl/evp.h>

namespace kovo_testkit {

namespace {

constexpr std::uint32_t kDolOffset = kGcnDolOffset;
constexpr std::uint64_t kBlock = 0x8000;

std::uint64_t align_up(std::uint64_t v, std::uint64_t a) { return a <= 1 ? v : (v + a - 1) / a * a; }

void put_u32_be(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::array<std::uint8_t, 20> sha1(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 20> out{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha1(), nullptr);
  return out;
}

// ---- the file-system table ----

struct TreeNode {
  std::string name;
  bool folder = false;
  std::size_t file = 0;
  std::vector<std::size_t> children;
};

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) out.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return out;
}

// ---- compression ----

struct Compressed {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> properties;
};

std::vector<std::uint8_t> purge(std::span<const std::uint8_t> data) {
  Writer w;
  std::size_t i = 0;
  while (i < data.size()) {
    while (i < data.size() && data[i] == 0) ++i;
    if (i == data.size()) break;
    const std::size_t start = i;
    std::size_t last = i;  // one past the last non-zero byte
    while (i < data.size() && i - last < 16) {
      if (data[i] != 0) last = i + 1;
      ++i;
    }
    w.u32_be(static_cast<std::uint32_t>(start)).u32_be(static_cast<std::uint32_t>(last - start));
    w.raw(data.subspan(start, last - start));
    i = last;
  }
  const auto hash = sha1(w.bytes());
  w.raw(hash);
  return w.bytes();
}

Compressed lzma(std::uint32_t method, std::span<const std::uint8_t> data, int level) {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, static_cast<std::uint32_t>(level));
  lzma_filter filters[2] = {{method == kLzma ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA2, &options},
                            {LZMA_VLI_UNKNOWN, nullptr}};
  std::vector<std::uint8_t> out(data.size() + data.size() / 2 + 4096);
  std::size_t written = 0;
  if (lzma_raw_buffer_encode(filters, nullptr, data.data(), data.size(), out.data(), &written, out.size()) !=
      LZMA_OK) {
    throw std::runtime_error("lzma encoder failed");
  }
  out.resize(written);
  Compressed c{std::move(out), {}};
  if (method == kLzma) {
    c.properties.push_back(static_cast<std::uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc));
    for (int i = 0; i < 4; ++i)
      c.properties.push_back(static_cast<std::uint8_t>(options.dict_size >> (8 * i)));
  } else {
    std::uint8_t p = 0;
    while (p < 40 && ((2u | (p & 1u)) << (p / 2 + 11)) < options.dict_size) ++p;
    c.properties.push_back(p);
  }
  return c;
}

Compressed compressed(std::uint32_t method, std::span<const std::uint8_t> data, int level) {
  switch (method) {
    case kStored:
      return {{data.begin(), data.end()}, {}};
    case kPurge:
      return {purge(data), {}};
    case kBzip2: {
      std::vector<std::uint8_t> out(data.size() + data.size() / 100 + 600);
      unsigned length = static_cast<unsigned>(out.size());
      if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &length,
                                   const_cast<char*>(reinterpret_cast<const char*>(data.data())),
                                   static_cast<unsigned>(data.size()), 9, 0, 0) != BZ_OK) {
        throw std::runtime_error("bzip2 encoder failed");
      }
      out.resize(length);
      return {std::move(out), {}};
    }
    case kLzma:
    case kLzma2:
      return lzma(method, data, level);
    case kZstd: {
      std::vector<std::uint8_t> out(ZSTD_compressBound(data.size()));
      const std::size_t n = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), level);
      if (ZSTD_isError(n)) throw std::runtime_error("zstd encoder failed");
      out.resize(n);
      return {std::move(out), {}};
    }
  }
  throw std::invalid_argument("unknown compression method");
}

// RVZ packing of one group: the padding runs that start in it become seeds.
std::vector<std::uint8_t> packed(std::span<const std::uint8_t> group, std::uint64_t start,
                                 std::span<const GcnJunk> junk) {
  Writer w;
  std::uint64_t at = start;
  const std::uint64_t end = start + group.size();
  const auto literal = [&](std::uint64_t to) {
    if (to <= at) return;
    w.u32_be(static_cast<std::uint32_t>(to - at))
        .raw(group.subspan(static_cast<std::size_t>(at - start), static_cast<std::size_t>(to - at)));
    at = to;
  };
  for (const GcnJunk& run : junk) {
    if (run.offset < start || run.offset >= end || run.length == 0) continue;
    literal(run.offset);
    const std::uint64_t stop = std::min(end, run.offset + run.length);
    w.u32_be(static_cast<std::uint32_t>(0x80000000u | (stop - at)));
    for (std::uint32_t word : run.seed) w.u32_be(word);
    at = stop;
  }
  literal(end);
  return w.bytes();
}

bool starts_run(std::uint64_t start, std::uint64_t end, std::span<const GcnJunk> junk) {
  return std::any_of(junk.begin(), junk.end(),
                     [&](const GcnJunk& j) { return j.length != 0 && j.offset >= start && j.offset < end; });
}

}  // namespace

GcnWriter& GcnWriter::game_id(std::string_view id) {
  game_id_ = std::string(id);
  return *this;
}
GcnWriter& GcnWriter::title(std::string_view title) {
  title_.fill(0);
  std::copy_n(title.begin(), std::min<std::size_t>(title.size(), 63), title_.begin());
  return *this;
}
GcnWriter& GcnWriter::title_field(const std::array<std::uint8_t, 64>& field) {
  title_ = field;
  return *this;
}
GcnWriter& GcnWriter::dol_section(std::size_t index, std::vector<std::uint8_t> bytes) {
  sections_.at(index) = std::move(bytes);
  return *this;
}
GcnWriter& GcnWriter::file(std::string_view path, std::vector<std::uint8_t> data) {
  files_.push_back(File{std::string(path), std::move(data)});
  return *this;
}
GcnWriter& GcnWriter::junk(std::uint64_t length, const JunkSeed& seed, std::uint64_t misalign) {
  runs_.push_back(Run{length, seed, misalign});
  return *this;
}
GcnWriter& GcnWriter::zeros(std::uint64_t length) {
  zeros_ += length;
  return *this;
}
GcnWriter& GcnWriter::file_alignment(std::uint32_t alignment) {
  alignment_ = alignment;
  return *this;
}
GcnWriter& GcnWriter::fst_bytes(std::vector<std::uint8_t> table) {
  fst_ = std::move(table);
  return *this;
}
GcnWriter& GcnWriter::header_word(std::size_t at, std::uint32_t value) {
  words_.emplace_back(at, value);
  return *this;
}
GcnWriter& GcnWriter::declared_length(std::string_view path, std::uint32_t length) {
  lengths_.emplace_back(std::string(path), length);
  return *this;
}

GcnDisc GcnWriter::build() const {
  GcnDisc out;
  // The DOL: header, then the sections.
  Writer dol;
  dol.fill(0x100);
  std::array<std::uint32_t, 18> section_offsets{};
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    if (sections_[i].empty()) continue;
    dol.align(0x20);
    section_offsets[i] = static_cast<std::uint32_t>(dol.size());
    dol.raw(sections_[i]);
  }
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    dol.patch_u32_be(4 * i, section_offsets[i]);
    dol.patch_u32_be(0x48 + 4 * i, 0x80003100u + section_offsets[i]);
    dol.patch_u32_be(0x90 + 4 * i, static_cast<std::uint32_t>(sections_[i].size()));
  }
  out.dol_offset = kDolOffset;
  out.dol_size = static_cast<std::uint32_t>(dol.size());

  // The tree, then the files' places, then the table.
  std::vector<TreeNode> tree(1, TreeNode{"", true, 0, {}});
  for (std::size_t f = 0; f < files_.size(); ++f) {
    std::vector<std::string> parts = components(files_[f].path);
    std::size_t folder = 0;
    for (std::size_t p = 0; p + 1 < parts.size(); ++p) {
      std::size_t found = 0;
      for (std::size_t child : tree[folder].children) {
        if (tree[child].folder && tree[child].name == parts[p]) found = child;
      }
      if (found == 0) {
        tree.push_back(TreeNode{parts[p], true, 0, {}});
        found = tree.size() - 1;
        tree[folder].children.push_back(found);
      }
      folder = found;
    }
    tree.push_back(TreeNode{parts.empty() ? std::string() : parts.back(), false, f, {}});
    tree[folder].children.push_back(tree.size() - 1);
  }
  std::vector<std::size_t> order;  // tree nodes in table order
  std::vector<std::uint32_t> parent_of, end_of;
  const auto walk = [&](auto&& self, std::size_t node, std::uint32_t parent) -> void {
    const std::size_t index = order.size();
    order.push_back(node);
    parent_of.push_back(parent);
    end_of.push_back(0);
    for (std::size_t child : tree[node].children) self(self, child, static_cast<std::uint32_t>(index));
    end_of[index] = static_cast<std::uint32_t>(order.size());
  };
  walk(walk, 0, 0);

  Writer names;
  std::vector<std::uint32_t> name_offsets;
  for (std::size_t node : order) {
    name_offsets.push_back(static_cast<std::uint32_t>(names.size()));
    if (node != 0) names.cstr(tree[node].name);
  }
  const std::uint64_t table_size = fst_ ? fst_->size() : 12 * order.size() + names.size();
  out.fst_offset = static_cast<std::uint32_t>(align_up(kDolOffset + dol.size(), 0x20));
  out.fst_size = static_cast<std::uint32_t>(table_size);

  std::uint64_t at = align_up(out.fst_offset + table_size, std::max<std::uint32_t>(alignment_, 4));
  std::vector<std::uint64_t> file_at(files_.size());
  for (std::size_t node : order) {
    if (tree[node].folder) continue;
    const File& f = files_[tree[node].file];
    at = align_up(at, alignment_);
    file_at[tree[node].file] = at;
    out.files.push_back(GcnPlaced{f.path, at, f.data.size()});
    at += f.data.size();
  }
  for (const Run& r : runs_) {
    at = align_up(at, kBlock) + r.misalign;
    out.junk.push_back(GcnJunk{at, r.length, r.seed});
    at += r.length;
  }
  at += zeros_;

  Writer fst;
  if (fst_) {
    fst.raw(*fst_);
  } else {
    for (std::size_t i = 0; i < order.size(); ++i) {
      const TreeNode& n = tree[order[i]];
      fst.u8(n.folder ? 1 : 0).u24_be(name_offsets[i]);
      if (i == 0) {
        fst.u32_be(0).u32_be(static_cast<std::uint32_t>(order.size()));
      } else if (n.folder) {
        fst.u32_be(parent_of[i]).u32_be(end_of[i]);
      } else {
        std::uint32_t length = static_cast<std::uint32_t>(files_[n.file].data.size());
        for (const auto& [path, declared] : lengths_) {
          if (path == files_[n.file].path) length = declared;
        }
        fst.u32_be(static_cast<std::uint32_t>(file_at[n.file])).u32_be(length);
      }
    }
    fst.raw(names.bytes());
  }

  std::vector<std::uint8_t>& disc = out.bytes;
  disc.assign(std::max<std::uint64_t>(at, out.fst_offset + table_size), 0);
  std::copy_n(game_id_.begin(), std::min<std::size_t>(game_id_.size(), 6), disc.begin());
  put_u32_be(disc, 0x1C, 0xC2339F3D);
  std::copy(title_.begin(), title_.end(), disc.begin() + 0x20);
  put_u32_be(disc, 0x420, out.dol_offset);
  put_u32_be(disc, 0x424, out.fst_offset);
  put_u32_be(disc, 0x428, out.fst_size);
  put_u32_be(disc, 0x42C, out.fst_size);
  std::copy(dol.bytes().begin(), dol.bytes().end(), disc.begin() + kDolOffset);
  std::copy(fst.bytes().begin(), fst.bytes().end(), disc.begin() + out.fst_offset);
  for (std::size_t f = 0; f < files_.size(); ++f) {
    std::copy(files_[f].data.begin(), files_[f].data.end(),
              disc.begin() + static_cast<std::ptrdiff_t>(file_at[f]));
  }
  for (const GcnJunk& j : out.junk) {
    kovo_assets::gcn::junk_at(j.seed, j.offset, std::span(disc).subspan(j.offset, j.length));
  }
  for (const auto& [where, value] : words_) put_u32_be(disc, where, value);
  return out;
}

std::vector<std::uint8_t> gcn_pattern(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> out(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    if (i % 16 == 0) x = x * 1664525u + 1013904223u;
    out[i] = static_cast<std::uint8_t>((x >> 24) + (i % 16) * 3);
  }
  return out;
}

GcnWriter sample_gcn_disc() {
  const auto text = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  const std::vector<std::uint8_t> player = BigWriter("BIGF")
                                               .add("Face.gsh", gcn_pattern(300, 1))
                                               .add("face.gsh", gcn_pattern(200, 2))
                                               .add("skeleton.o", gcn_pattern(1000, 3))
                                               .build();
  JunkSeed aligned{}, unaligned{};
  for (std::uint32_t i = 0; i < 17; ++i) {
    aligned[i] = 0x01234567u * (i + 1);
    unaligned[i] = 0x89ABCDEFu ^ (i * 0x10101u);
  }
  GcnWriter w;
  w.game_id("GW4E69").title("Kovo Street Three");
  w.dol_section(0, gcn_pattern(0x1800, 10))
      .dol_section(1, gcn_pattern(0x300, 11))
      .dol_section(7, gcn_pattern(0x520, 12));
  w.file("XF/Player.VIV", player)
      .file("database/xdbplyr.ndf", gcn_pattern(5000, 4))
      .file("a/b/c/d/deep.bin", gcn_pattern(100, 5))
      .file("empty.bin", {})
      .file("dup.bin", text("first"))
      .file("dup.bin", text("second"))
      .file("movies/big.thp", gcn_pattern(0x240000, 6));
  w.junk(0x9000, aligned).junk(0x3000, unaligned, 0x1234).zeros(0x40000);
  return w;
}

std::vector<std::uint8_t> ciso(std::span<const std::uint8_t> disc, std::uint32_t block_size) {
  Writer w;
  w.text("CISO").u32_le(block_size);
  const std::size_t blocks = (disc.size() + block_size - 1) / block_size;
  if (blocks > 0x7FF8) throw std::invalid_argument("disc too large for the CISO block map");
  Writer data;
  for (std::size_t b = 0; b < 0x7FF8; ++b) {
    if (b >= blocks) {
      w.u8(0);
      continue;
    }
    std::vector<std::uint8_t> block(block_size, 0);
    const std::size_t n = std::min<std::size_t>(block_size, disc.size() - b * block_size);
    std::copy_n(disc.begin() + static_cast<std::ptrdiff_t>(b * block_size), n, block.begin());
    const bool zero = std::all_of(block.begin(), block.end(), [](std::uint8_t v) { return v == 0; });
    w.u8(zero ? 0 : 1);
    if (!zero) data.raw(block);
  }
  w.raw(data.bytes());
  return w.bytes();
}

std::vector<std::uint8_t> compress(std::uint32_t method, std::span<const std::uint8_t> bytes, int level) {
  return compressed(method, bytes, level).bytes;
}

std::vector<std::uint8_t> wia(std::span<const std::uint8_t> disc, const WiaOptions& o,
                              std::span<const GcnJunk> junk) {
  const std::uint64_t chunk = o.chunk_size;
  const std::uint64_t disc_size = std::max<std::uint64_t>(disc.size(), o.disc_size);
  const std::size_t group_count = static_cast<std::size_t>((disc_size + chunk - 1) / chunk);
  const std::vector<std::uint8_t> properties =
      compressed(o.method, std::vector<std::uint8_t>(16, 1), o.level).properties;

  // The raw-data table: one stretch for the whole disc, said to start at 0x80, unless given.
  std::vector<WiaRawData> stretches = o.raw_data;
  if (stretches.empty())
    stretches.push_back({0x80, disc_size - 0x80, 0, static_cast<std::uint32_t>(group_count)});
  Writer raw;
  for (const WiaRawData& r : stretches) {
    raw.u32_be(static_cast<std::uint32_t>(r.offset >> 32)).u32_be(static_cast<std::uint32_t>(r.offset));
    raw.u32_be(static_cast<std::uint32_t>(r.size >> 32)).u32_be(static_cast<std::uint32_t>(r.size));
    raw.u32_be(r.first_group).u32_be(r.groups);
  }
  const std::vector<std::uint8_t> raw_stored = compressed(o.method, raw.bytes(), o.level).bytes;

  Writer file;
  file.fill(0x48 + 0xDC);
  const std::uint64_t raw_offset = file.size();
  file.raw(raw_stored);
  Writer groups;
  for (std::size_t g = 0; g < group_count; ++g) {
    const std::uint64_t start = g * chunk;
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, disc_size - start));
    // Past the bytes given the disc is zeros: no group of it is made, however large it is said to be.
    std::vector<std::uint8_t> bytes;
    if (start < disc.size()) {
      const auto given =
          disc.subspan(static_cast<std::size_t>(start),
                       static_cast<std::size_t>(std::min<std::uint64_t>(length, disc.size() - start)));
      bytes.assign(given.begin(), given.end());
      bytes.resize(length, 0);
    }
    const bool zero = std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t v) { return v == 0; });
    file.align(4);
    const std::uint32_t offset4 = static_cast<std::uint32_t>(file.size() / 4);
    const bool pack = o.rvz && !zero && starts_run(start, start + bytes.size(), junk);
    const std::vector<std::uint8_t> inner = pack ? packed(bytes, start, junk) : bytes;
    const bool as_is = o.rvz && (o.method == kStored || o.store_as_is);
    std::vector<std::uint8_t> stored;
    if (!zero) stored = as_is ? inner : compressed(o.method, inner, o.level).bytes;
    if (o.rewrite) stored = o.rewrite(g, std::move(stored));
    file.raw(stored);
    WiaGroupRecord record{offset4, static_cast<std::uint32_t>(stored.size()), 0};
    if (o.rvz) {
      const bool flagged = !stored.empty() && !as_is;
      if (flagged) record.size |= 0x80000000u;
      record.packed = pack && !stored.empty() ? static_cast<std::uint32_t>(inner.size()) : 0;
    }
    if (o.group_record) o.group_record(g, record);
    groups.u32_be(record.offset4).u32_be(record.size);
    if (o.rvz) groups.u32_be(record.packed);
  }
  file.align(4);
  const std::uint64_t group_offset = file.size();
  const std::vector<std::uint8_t> group_stored = compressed(o.method, groups.bytes(), o.level).bytes;
  file.raw(group_stored);

  // The disc struct.
  Writer d;
  d.u32_be(1).u32_be(o.method).u32_be(static_cast<std::uint32_t>(o.level)).u32_be(o.chunk_size);
  d.raw(disc.first(0x80));
  d.u32_be(0).u32_be(0).u32_be(0).u32_be(0).fill(20);
  d.u32_be(static_cast<std::uint32_t>(stretches.size()))
      .u32_be(static_cast<std::uint32_t>(raw_offset >> 32))
      .u32_be(static_cast<std::uint32_t>(raw_offset));
  d.u32_be(static_cast<std::uint32_t>(raw_stored.size()));
  d.u32_be(static_cast<std::uint32_t>(group_count)).u32_be(static_cast<std::uint32_t>(group_offset >> 32));
  d.u32_be(static_cast<std::uint32_t>(group_offset)).u32_be(static_cast<std::uint32_t>(group_stored.size()));
  d.u8(static_cast<std::uint8_t>(properties.size())).raw(properties).pad_to(0xDC);

  // The file head.
  Writer h;
  h.text(o.rvz ? std::string_view("RVZ\x01", 4) : std::string_view("WIA\x01", 4));
  h.u32_be(0x01000000).u32_be(o.rvz ? 0x00030000 : 0x00090000).u32_be(0xDC).raw(sha1(d.bytes()));
  const std::uint64_t iso = disc_size, total = file.size();
  h.u32_be(static_cast<std::uint32_t>(iso >> 32)).u32_be(static_cast<std::uint32_t>(iso));
  h.u32_be(static_cast<std::uint32_t>(total >> 32)).u32_be(static_cast<std::uint32_t>(total));
  h.raw(sha1(h.bytes()));

  std::vector<std::uint8_t> out = file.bytes();
  std::copy(h.bytes().begin(), h.bytes().end(), out.begin());
  std::copy(d.bytes().begin(), d.bytes().end(), out.begin() + 0x48);
  return out;
}

}  // namespace kovo_testkit
