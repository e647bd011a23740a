// Builds synthetic GameCube discs for tests and writes them plain, as CISO, as WIA or as RVZ.
//
//   kovo_testkit::GcnWriter w;
//   w.game_id("GW4E69").title("Street Game");
//   w.dol_section(0, code).dol_section(7, data);          // text section 0, data section 0
//   w.file("XF/Player.VIV", big).file("empty.bin", {});   // folders come from the paths
//   w.junk(0x9000, seed, 0x1234);                          // a padding run 0x1234 past 32 KiB
//   GcnDisc disc = w.build();
//   auto rvz = kovo_testkit::wia(disc, {.rvz = true, .method = kovo_testkit::kZstd});
//
// Layout of the plain disc: the 0x440-byte header (game id at 0, magic at 0x1C, title field at
// 0x20, DOL, FST offset and size at 0x420), the DOL at 0x4000 (its 0x100-byte header, then the
// sections in section order, each 32-byte aligned), the FST after it, the files in FST order
// each aligned to `file_alignment`, then the padding runs, then `zeros`. The FST lists folders and
// files depth first, each folder's children in the order first named; a path added twice gives
// two file nodes of one name. Numbers big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovo_testkit {

using JunkSeed = std::array<std::uint32_t, 17>;

// Where every disc of the writer has its DOL.
inline constexpr std::uint32_t kGcnDolOffset = 0x4000;

// A run of the discs' padding: bytes [offset, offset + length) are the generator's output for
// `seed`, aligned to the run's 32 KiB block.
struct GcnJunk {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  JunkSeed seed{};
};

struct GcnPlaced {
  std::string path;  // as added
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct GcnDisc {
  std::vector<std::uint8_t> bytes;  // the plain disc
  std::vector<GcnJunk> junk;
  std::vector<GcnPlaced> files;  // in FST order
  std::uint32_t dol_offset = 0;
  std::uint32_t dol_size = 0;
  std::uint32_t fst_offset = 0;
  std::uint32_t fst_size = 0;
};

class GcnWriter {
 public:
  // The six bytes at 0 (game code and maker), written as given, cut or NUL-padded.
  GcnWriter& game_id(std::string_view id);
  // The title, NUL-terminated, at 0x20.
  GcnWriter& title(std::string_view title);
  // The 64-byte title field written as given (no NUL appended).
  GcnWriter& title_field(const std::array<std::uint8_t, 64>& field);
  // Section `index` of the DOL (0-6 text, 7-17 data).
  GcnWriter& dol_section(std::size_t index, std::vector<std::uint8_t> bytes);
  GcnWriter& file(std::string_view path, std::vector<std::uint8_t> data);
  // A padding run after the files, starting `misalign` bytes past a 32 KiB boundary.
  GcnWriter& junk(std::uint64_t length, const JunkSeed& seed, std::uint64_t misalign = 0);
  // Zero bytes at the end of the disc.
  GcnWriter& zeros(std::uint64_t length);
  GcnWriter& file_alignment(std::uint32_t alignment);

  // ---- knobs for bad tables ----
  // The FST written as these bytes (its size word follows them).
  GcnWriter& fst_bytes(std::vector<std::uint8_t> table);
  // A big-endian header word replaced after layout (0x1C magic, 0x420 DOL, 0x424/0x428 FST...).
  GcnWriter& header_word(std::size_t at, std::uint32_t value);
  // The FST says the files at `path` (as added) hold `length` bytes; their data is laid out as
  // given, so a file may be declared far past the disc's bytes.
  GcnWriter& declared_length(std::string_view path, std::uint32_t length);

  [[nodiscard]] GcnDisc build() const;

 private:
  struct File {
    std::string path;
    std::vector<std::uint8_t> data;
  };
  struct Run {
    std::uint64_t length;
    JunkSeed seed;
    std::uint64_t misalign;
  };
  std::string game_id_ = "GW4E69";
  std::array<std::uint8_t, 64> title_{};
  std::array<std::vector<std::uint8_t>, 18> sections_;
  std::vector<File> files_;
  std::vector<Run> runs_;
  std::uint64_t zeros_ = 0;
  std::uint32_t alignment_ = 4;
  std::optional<std::vector<std::uint8_t>> fst_;
  std::vector<std::pair<std::size_t, std::uint32_t>> words_;
  std::vector<std::pair<std::string, std::uint32_t>> lengths_;
};

// The sample disc of the tests: "GW4E69" titled "Kovo Street Three", a DOL of three sections
// (text 0 and 1, data 0), "XF/Player.VIV" holding a BIG with members "Face.gsh", "face.gsh"
// and "skeleton.o", "database/xdbplyr.ndf", "a/b/c/d/deep.bin", a zero-length "empty.bin", two
// files at "dup.bin" ("first", then "second"), a 2.25 MiB "movies/big.thp", an aligned and an
// unaligned padding run and 256 KiB of zeros at the end.
[[nodiscard]] GcnWriter sample_gcn_disc();
// Deterministic bytes, compressible but not trivially: byte i of stream `seed`.
[[nodiscard]] std::vector<std::uint8_t> gcn_pattern(std::size_t size, std::uint32_t seed);

// ---- containers ----

// CISO with blocks of `block_size`; blocks of zeros are left out of the file.
[[nodiscard]] std::vector<std::uint8_t> ciso(std::span<const std::uint8_t> disc,
                                             std::uint32_t block_size = 0x8000);

inline constexpr std::uint32_t kStored = 0, kPurge = 1, kBzip2 = 2, kLzma = 3, kLzma2 = 4, kZstd = 5;

// A raw-data record of a WIA or RVZ file: a stretch of the disc and the group records it uses.
struct WiaRawData {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint32_t first_group = 0;
  std::uint32_t groups = 0;
};

// A group record as written: file offset / 4, stored size (RVZ: top bit for the file's method)
// and, in RVZ, the packed size.
struct WiaGroupRecord {
  std::uint32_t offset4 = 0;
  std::uint32_t size = 0;
  std::uint32_t packed = 0;
};

struct WiaOptions {
  bool rvz = false;
  std::uint32_t method = kStored;
  std::uint32_t chunk_size = 2u << 20;
  int level = 5;
  // RVZ: groups written as they are (top bit of the size clear) even with a method.
  bool store_as_is = false;
  // The disc's size when larger than the bytes given: the disc goes on with zeros.
  std::uint64_t disc_size = 0;
  // Replaces the stored bytes of a group (its index, the bytes the writer made, empty for a group
  // of zeros; an empty result stores a group of zeros).
  std::function<std::vector<std::uint8_t>(std::size_t, std::vector<std::uint8_t>)> rewrite = nullptr;
  // The raw-data records in place of the one stretch over the whole disc (the groups are still
  // written one per chunk of the disc, in order).
  std::vector<WiaRawData> raw_data = {};
  // Changes a group record after its group is written (its index, the record).
  std::function<void(std::size_t, WiaGroupRecord&)> group_record = nullptr;
};

// WIA or RVZ of a plain disc. RVZ packs the disc's padding runs: a run is stored as a seed in
// the group where it starts, its bytes in later groups as they are. Groups of zeros store
// nothing.
[[nodiscard]] std::vector<std::uint8_t> wia(std::span<const std::uint8_t> disc, const WiaOptions& options,
                                            std::span<const GcnJunk> junk = {});
[[nodiscard]] inline std::vector<std::uint8_t> wia(const GcnDisc& disc, const WiaOptions& options) {
  return wia(disc.bytes, options, disc.junk);
}

// The same compression the containers use, for benchmarks that compare against it.
[[nodiscard]] std::vector<std::uint8_t> compress(std::uint32_t method, std::span<const std::uint8_t> bytes,
                                                 int level = 5);

}  // namespace kovo_testkit
