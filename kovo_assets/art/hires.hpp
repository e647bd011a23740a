// The HD texture pack: a folder of PNG pictures made for the game's GameCube edition, named by
// GameCube texture keys, and a built-in table that ties those keys to the pictures of this disc.
//
// Pack file names: tex1_<W>x<H>_<HASH>[_<TLUT>]_<FMT>.png (extension in any case), W and H
// decimal, HASH and TLUT sixteen hexadecimal digits, FMT the GameCube format number (decimal).
//
// The table is text, one row a line, "#" lines and blank lines skipped, twelve tab-separated
// fields a row:
//   key  use  ps2 file  entry  image  name  size  ps2 rgba xxh64  gc file  entry  image  score
// key: a pack key without "tex1_"; use: "image" (found by the disc picture's size and the XXH64
// of its RGBA bytes) or "strip" (piece `image` of a loading-screen picture stored as strips);
// entry "-" for a file that is a sheet by itself; name "-" for none.
//
// A pack is opened once and then only read, from any thread; decoded pictures are cached and each
// file is decoded at most once, outside the cache's lock (a thread waits only for a picture that
// another is decoding). A picture that fails to decode is reported once, as the line
// "hires: <path>: <reason>" handed to the warning sink the program gave at open (which prints
// it: this package never does), and the disc's own picture stays.
#pragma once

#include <array>
#include <compare>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::hires {

struct Key {
  std::optional<std::uint64_t> tlut;  // palette hash of palettised formats
  std::uint64_t hash = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t format = 0;

  // A pack file name (or a table key with "tex1_" in front); none when it is not one.
  [[nodiscard]] static std::optional<Key> parse(std::string_view file_name);
  friend auto operator<=>(const Key&, const Key&) = default;
  friend bool operator==(const Key&, const Key&) = default;
};

enum class Use { Image, Strip };

struct Row {
  Key key;
  Use use = Use::Image;
  std::string ps2_file;
  std::optional<std::size_t> entry;
  std::size_t image = 0;
  std::string name;  // empty for "-"
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t ps2_hash = 0;
  std::string gc_file;
  std::optional<std::size_t> gc_entry;
  std::size_t gc_image = 0;
  double score = 0;
  friend bool operator==(const Row&, const Row&) = default;
};

// The table compiled into the program.
[[nodiscard]] std::string_view builtin_table();

// How much of the GameCube edition's table a table holds. The whole table has 1015 rows, each
// tying one pack picture to a picture of one file of this disc; the built-in one holds 7 of them
// so far, and a pack picture whose row is missing is never used (the disc's picture stays).
inline constexpr std::size_t kFullTableRows = 1015;
struct FileShare {
  std::string_view file;  // "a court archive" for the one row of a court's own archive
  std::size_t full = 0;   // rows of the whole table for the file
};
inline constexpr std::array<FileShare, 8> kFullTableFiles = {{{"/xf/xf000002", 715},
                                                              {"/fe/xaports.bin", 144},
                                                              {"/fe/xateams.bin", 136},
                                                              {"/fe/xafeload.bin", 14},
                                                              {"/fe/xafebg.bin", 3},
                                                              {"/fe/xafescrn.bin", 1},
                                                              {"a court archive", 1},
                                                              {"/xldscrn.bin", 1}}};
struct Coverage {
  std::size_t rows = 0;               // rows the table holds
  std::array<std::size_t, 8> held{};  // of them, per file of kFullTableFiles
};
// Rows of a file of none of kFullTableFiles count as the court archive's.
[[nodiscard]] Coverage coverage(const std::vector<Row>& rows);
// "the mapping table holds 7 of its 1015 rows: pack pictures for the other 1008 are not used
// (714 of /xf/xf000002's 715, ...)": the files with rows missing, in the table's order.
[[nodiscard]] std::string coverage_line(const Coverage& c);

// Every row; a malformed line fails with "hires table line {}" (lines counted from 1).
[[nodiscard]] Result<std::vector<Row>> parse_table(std::string_view text);

// Adds every PNG below `folder` whose name is a key to `files`, in sorted depth-first order; the
// first file of a key wins. A folder link that leads back to a folder already walked is not
// followed again. A folder that cannot be listed is an Io error.
[[nodiscard]] Result<void> walk(const std::filesystem::path& folder,
                                std::map<Key, std::filesystem::path>& files);

// A PNG file as RGBA: palettes and transparency expanded, samples to 8 bits, at most 64 MiB of
// decoded pixels. Only a regular file (or a link to one) is read, its size checked before any
// byte is: Io "<path>: cannot open", "<path>: not a regular file" (a pipe or a device waits for
// nothing and is never read), "<path>: read failed"; Format "<path>: <reason>" ("too large" for
// a file past kFileLimit or pixels past kDecodeLimit).
[[nodiscard]] Result<ssh::Texture> read_png(const std::filesystem::path& path);

inline constexpr std::size_t kDecodeLimit = 67108864;
// A PNG whose pixels fit kDecodeLimit is smaller than this even with 16-bit samples stored
// uncompressed.
inline constexpr std::size_t kFileLimit = 3 * kDecodeLimit;

// XXH64 (seed 0) of the texture's RGBA bytes.
[[nodiscard]] std::uint64_t rgba_hash(const ssh::Texture& texture);

// 16 x 16 cells of mean R, G, B, A on 0..1, row by row; and the mean absolute difference of two.
[[nodiscard]] std::array<float, 1024> thumb(const ssh::Texture& texture);
[[nodiscard]] float score(const ssh::Texture& a, const ssh::Texture& b);

class Pack {
 public:
  using ImageKey = std::tuple<std::uint32_t, std::uint32_t, std::uint64_t>;  // width, height, hash
  using StripKey = std::pair<std::string, std::optional<std::size_t>>;       // ps2 file, entry
  // Takes each warning line as it arises, on the thread that met it: the program's logger (or
  // standard error). It must be safe to call from any thread; it is never called under a lock.
  using Warn = std::function<void(std::string_view line)>;

  // The folder joined with the built-in table; warning lines go to `warn`.
  [[nodiscard]] static Result<Pack> open(const std::filesystem::path& folder, Warn warn);
  // The same with a table of the caller's.
  [[nodiscard]] static Result<Pack> open_with(const std::filesystem::path& folder, std::string_view table,
                                              Warn warn);

  // The HD picture of a disc texture, under the disc texture's name and without palette indices.
  [[nodiscard]] std::optional<ssh::Texture> replace(const ssh::Texture& disc) const;
  // The joined HD picture of the loading-screen strips of entry `entry` of /fe/xafeload.bin.
  [[nodiscard]] std::optional<ssh::Texture> picture(std::size_t entry) const;
  // picture(), kept only when at least as wide as `disc` or, narrower, clearly different from it.
  [[nodiscard]] std::optional<ssh::Texture> picture_over(std::size_t entry, const ssh::Texture& disc) const;
  // Every key the table ties to a disc picture.
  [[nodiscard]] std::set<Key> used() const;
  // How much of the whole table the pack's table holds.
  [[nodiscard]] const Coverage& coverage() const { return coverage_; }
  // The cached decode of one pack picture; none for a key without a file or a file that failed
  // (reported to the warning sink the first time).
  [[nodiscard]] std::shared_ptr<const ssh::Texture> load(const Key& key) const;

  [[nodiscard]] const std::map<Key, std::filesystem::path>& files() const { return files_; }
  [[nodiscard]] const std::map<ImageKey, Key>& images() const { return images_; }
  [[nodiscard]] const std::map<StripKey, std::vector<Key>>& strips() const { return strips_; }

 private:
  struct Slot {
    bool done = false;                            // decoded (or failed); else a thread is at it
    std::shared_ptr<const ssh::Texture> picture;  // null: the file failed
  };
  struct Cache {
    std::mutex mutex;
    std::condition_variable decoded;
    std::map<Key, Slot> pictures;
  };
  Pack() : cache_(std::make_unique<Cache>()) {}
  std::map<Key, std::filesystem::path> files_;
  std::map<ImageKey, Key> images_;
  std::map<StripKey, std::vector<Key>> strips_;
  std::unique_ptr<Cache> cache_;
  Warn warn_;
  Coverage coverage_;
};

}  // namespace kovo_assets::hires
